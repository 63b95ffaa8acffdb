/*
 * Keeps no state: each function takes the current angles and returns the new ones, both measuring
 * the gap as half the play on either side.
 */
#include "train/pair_motion.h"

#include <algorithm>
#include <cmath>

namespace cogsmith {
namespace {

// Zero, negative or non-finite play counts as none, so the clamp bounds below cannot cross.
double halfPlay(double play) { return std::isfinite(play) && play > 0 ? play / 2 : 0; }
int sense(int direction) { return direction < 0 ? -1 : 1; }

} // namespace

double followerOfDriver(double n, double theta, double play, bool lostMotion, int direction) {
    const double v = halfPlay(play);
    if (v == 0) return theta;
    if (lostMotion) return std::clamp(n, theta - v, theta + v);
    return theta - sense(direction) * v;
}

PairAngles followerByHand(double theta, double wanted, double play, bool lostMotion, int direction, bool selfLocking) {
    const double v = halfPlay(play);
    // Comes before the no-play case: without play the wheel stays pinned to θ instead of following
    // the hand.
    if (selfLocking) return {theta, std::clamp(wanted, theta - v, theta + v)};
    if (v == 0) return {wanted, wanted};
    if (lostMotion) return {std::clamp(theta, wanted - v, wanted + v), wanted};
    return {wanted - sense(direction) * v, wanted};
}

} // namespace cogsmith

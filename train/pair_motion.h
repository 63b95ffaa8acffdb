// How the two members of a crossed-axis pair follow each other across the
// backlash. The driver (the worm, the pinion, gear 1) stands at drive 1's
// angle θ; the follower is kept as a driver-equivalent angle n (the angle the
// driver would have if nothing were loose) and drawn at the pair's turn of n.
//
// Angles are radians of the driver. `play` is the driver's angle across the
// backlash (the pair model's play); v = play/2 on either side. `direction`
// is the sense of motion (+1 or −1): the last hand direction, else the sign of
// drive 1's speed, else +1.
#pragma once

namespace cogsmith {

// The driver moved (by the drive or by hand) to θ: without play n = θ; with
// lost motion shown the follower waits in the dead band (n clamped into
// [θ − v, θ + v]); without it the gap is taken up at once on the loaded side
// (n = θ − direction·v).
double followerOfDriver(double n, double theta, double play, bool lostMotion, int direction);

struct PairAngles {
    double theta = 0; // the driver
    double n = 0;     // the follower, driver-equivalent
};
// The follower turned by hand to `wanted` (driver-equivalent). A self-locking
// worm cannot be driven by its wheel: the wheel only crosses the backlash
// (n clamped into [θ − v, θ + v]) and the worm stays. Otherwise the driver is
// pushed: θ = clamp(θ, n − v, n + v) with lost motion shown, n − direction·v
// without it, n without play.
PairAngles followerByHand(double theta, double wanted, double play, bool lostMotion, int direction, bool selfLocking);

} // namespace cogsmith

// The frame clock as plain logic: the caller hands it the display refresh time
// in milliseconds; it eases the speed, advances the drives (turning back and
// forth where asked) and runs the lost-motion update. Drawing is the caller's.
#pragma once

#include "train/motion.h"

#include <optional>
#include <vector>

namespace cogsmith {

struct AnimationClock {
    double speed = 1;  // 0…1, applied to every drive
    double target = 1; // 0 or 1
    bool stopped = false;
    std::optional<double> lastTime; // ms of the previous frame
    std::vector<double> runTimes;   // back-and-forth run time per drive (s)
    std::vector<bool> backForthOn;  // last seen back-and-forth switch per drive
    bool throwing = false;          // a throw after a hand release is in progress
    std::optional<double> handCoordinate;
};

// Brings the drive angles to the document's drive count: new drives at 0,
// surplus entries cut from the end.
void syncDriveAngles(const Design& design, DriveAngles& angles);

// The back-and-forth factor of a drive's setting for one time step τ, advancing its run time.
double backForthFactor(const BackForth& backForth, double& runTime, double tau);

// One frame at `nowMs`: dt (clamped to 0.1 s), speed easing, the stopped
// state, then drives, direction overrides and the lost-motion update.
void frameStep(AnimationClock& clock, MotionState& state, double nowMs);

void togglePlay(AnimationClock& clock, MotionState& state);
void freeze(AnimationClock& clock);
void resetAnimation(AnimationClock& clock, MotionState& state);

} // namespace cogsmith

// The easing rules the 2D stage and the 3D view share: the frame-rate
// independent approach to a goal (panning, orbiting, the hand turning a wheel)
// and the ease-out cubic of a fitting glide.
//
// Times in seconds (dt) or as a fraction of the glide (u in 0 … 1).
#pragma once

#include <cmath>

namespace cogsmith {

// A fitting glide lasts this long.
inline constexpr double kFitGlideMs = 420;

// The share of the remaining distance an eased motion covers in dt seconds:
// half of it every 1/60 s, whatever the frame rate.
inline double easeShare(double dt) { return 1 - std::pow(0.5, 60 * dt); }

// The ease-out cubic: 0 at u = 0, 1 at u = 1, slowing into the end.
inline double easeOutCubic(double u) { return 1 - std::pow(1 - u, 3); }

} // namespace cogsmith

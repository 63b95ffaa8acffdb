// The sizes of the crossed-axis pairs whose axes cross at 90° without
// meeting: the worm gear (a worm and its wheel) and the screw gear (two
// helical gears), worked out from their records, and where each member of
// such a pair stands.
//
// Lengths are millimetres, angles radians. Pair frames: member 1 (the worm,
// or gear 1) has its axis along world +x and its origin at (0, −a, 0), its
// local x along world +y and local y along world +z; member 2 (the wheel, or
// gear 2) has its axis along world +z at the origin, its local axes the
// world's.
#pragma once

#include "document/gear_pair.h"

#include <array>

namespace cogsmith {

// μ of every crossed-axis pair's tooth contact.
inline constexpr double kPairFriction = 0.1;

struct WormSolution {
    double lead = 0;   // pz = starts·π·m
    double gamma = 0;  // lead angle atan(pz / (π·d1))
    double r1 = 0;     // worm reference radius d1/2
    double r2 = 0;     // wheel reference radius m·N/2
    double a = 0;      // centre distance r1 + r2
    double h = 1;      // hand sign: −1 left, +1 right
    double ratio = 0;  // wheel turns per worm turn, starts/N
    double k = 0;      // the wheel's turn per worm turn, signed: −h·ratio
    // The lead angle within the friction angle: tan γ ≤ μ (+1e-12). The
    // wheel cannot drive the worm.
    bool selfLocking = false;
};
WormSolution wormSolution(const GearPair& pair);

struct ScrewSolution {
    double beta1 = 0, beta2 = 0; // helix angles, β2 = π/2 − β1
    double d1 = 0, d2 = 0;       // pitch diameters N·m / cos β
    double a = 0;                // centre distance (d1 + d2)/2
    double h = 1;                // hand sign (both gears)
    double ratio = 0;            // N1/N2
    double k = 0;                // gear 2's turn per gear 1 turn, signed: −h·ratio
};
ScrewSolution screwSolution(const GearPair& pair);

// A member's placement: a local point (x, y, z) turned by φ goes to
// origin + x·(X cos φ + Y sin φ) + y·(−X sin φ + Y cos φ) + z·Z.
struct PairFrame {
    std::array<double, 3> origin{0, 0, 0};
    std::array<double, 3> X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};
};
// Member 1 and member 2 of a worm or screw pair with centre distance a.
std::array<PairFrame, 2> crossedFrames(double a);
std::array<double, 3> placePoint(const PairFrame& frame, double phi, const std::array<double, 3>& local);

} // namespace cogsmith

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

// A worm's thread section in numbers: its lead and radii, and half the
// thread's angle at a radius. `addendum` is 1 for the worm itself and 1.25
// for the hob that cuts a throated wheel.
struct WormThread {
    int starts = 1;
    double m = 0;
    double lead = 0;   // starts·π·m
    double r1 = 0;     // reference radius d1/2
    double rf = 0;     // root: max(0.2·r1, r1 − 1.25·m)
    double ra = 0;     // tip: r1 + addendum·m, lowered to where the thread is 0.05·m thick
    double rb = 0;     // base radius of the involute helicoid
    double alphaT = 0; // transverse pressure angle of the helicoid
    // Half the thread's angle at radius ρ: a quarter pitch at the reference
    // radius, narrowing along the involute outside the base circle, radial
    // below it.
    double halfAngle(double rho) const;
};
WormThread wormThread(int starts, double m, double alpha, double d1, double addendum = 1);
// The thread of a worm pair's worm (addendum 1) or of the hob for its wheel.
WormThread wormThread(const GearPair& pair, double addendum = 1);

// The radius of the throat of a throated wheel about the worm's axis:
// d1/2 − m (a quarter module clear of the worm's root), but at least half a
// module, so that the smallest worm (d1 = 2·m, whose throat would close)
// still cuts a wheel.
double throatRadius(const GearPair& pair);
// The face width a throated wheel can have: min(faceWidth, 1.8 × the throat
// radius).
double throatFace(const GearPair& pair);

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

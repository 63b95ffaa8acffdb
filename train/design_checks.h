// The warnings a design gets while its geometry is built: fixed texts attached
// to one object, in the order raised. The build calls these per object (in
// ascending id) and then per mesh connection (on the child, ascending id).
#pragma once

#include "document/design.h"
#include "geometry/external_gear.h"
#include "geometry/holes.h"

#include <string>
#include <vector>

namespace cogsmith {

using Warnings = std::vector<std::string>;

inline constexpr const char* kUndercutWarning = "Undercut: consider a profile shift";
inline constexpr const char* kModuleMismatchWarning = "Module / pressure angle differ from the mating gear";
inline constexpr const char* kHelixMismatchWarning = "Tooth form / helix angle differ from the mating gear";
inline constexpr const char* kPinionTipsWarning = "Pinion tips hit the bottom of the ring's tooth spaces";
inline constexpr const char* kRingTeethWarning = "Internal gear needs at least 8 more teeth than the pinion";

// A gear: dropped holes, then undercut (only when the involute starts more than
// 2 % above the base circle, so a hair of undercut on a large gear is quiet).
Warnings gearChecks(const GearOutline& gear, const HoleSet& holes);
// An internal gear: its rim screw holes.
Warnings internalChecks(const HoleSet& holes);
// A chain or belt set: each wheel's holes, then (chains) each wheel's hub.
struct WheelHubCheck {
    HubResult result;
    HubLimits limits;
};
Warnings wheelSetChecks(const HoleSet holes[2], const WheelHubCheck* hubs /* two entries, or null */);

inline constexpr const char* kPlanetRingTeethWarning = "Ring teeth must equal sun + 2 × planet teeth";
inline constexpr const char* kPlanetTipsWarning = "Planet tips hit the bottom of the ring's tooth spaces";
inline constexpr const char* kPlanetsCollideWarning = "Planets collide with each other";

// A planetary set: spacing, ring teeth, planet tips in the ring's roots,
// neighbouring planets (the closest pair as placed at `angles`), then the sun
// hole, planet holes and ring screws. `module` is the normal module.
struct PlanetaryCheck {
    int Ns = 0, Np = 0, Nr = 0;
    bool equal = true;
    std::vector<double> angles;
    double a = 0, planetTip = 0, ringRoot = 0, module = 0;
    const HoleSet* sunHoles = nullptr;
    const HoleSet* planetHoles = nullptr;
    const HoleSet* ringHoles = nullptr;
};
Warnings planetaryChecks(const PlanetaryCheck& set);

// The mismatch checks of a mesh connection: tooth systems (none on chain and
// belt sets) and helix form and angle.
Warnings meshMismatchChecks(const DesignObject& parent, const DesignObject& child);
// A gear with an internal gear, either way round.
Warnings ringPairChecks(double a, double pinionTip, double ringRoot, int pinionN, int ringN);
// "Contact ratio 0.93 < 1 with #2"; nothing at 1 or more.
Warnings contactRatioChecks(double contactRatio, int parentId);

} // namespace cogsmith

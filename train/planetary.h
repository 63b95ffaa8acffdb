// Planetary sets: a sun, equal planets on a carrier and a ring, built so that
// both meshes run at one centre distance; the planets' spacing on the carrier;
// the members' motion from their roles (a second drive makes a differential);
// and the tooth contacts of a placed set.
#pragma once

#include "document/design.h"
#include "train/mesh_pairs.h"
#include "train/placement.h"

#include <string>
#include <vector>

namespace cogsmith {

struct PlanetarySet {
    GearRef sun, planet;
    RingRef ring;
    ExternalPair sunPlanet;  // sun = gear 1, planet = gear 2
    InternalPair planetRing; // planet = pinion
    int n = 0;               // planets
    double a = 0;            // carrier radius
    double xr = 0;           // ring shift used
    double alphaW = 0;       // working pressure angle of both meshes
    double carrierRatio = 0; // Ns/(Ns + Nr)
    double ringRotation = 0; // the ring phase that lets planet 0 mesh with sun and ring at once
    bool assemblyOk = false;
    double lagPlanet = 0; // sun–planet half play, on the planet (rad)
    double lagRing = 0;   // planet–ring half play, on the ring (rad)
};

// Counts and teeth read from a file may be anything: clamped to what the
// editor allows, so nothing below divides by zero.
int clampPlanetCount(double planets); // 1..12
int clampSetTeeth(double teeth, int lo, int hi);

// m and lengths in mm; alphaDeg in degrees; rim and backlash in modules.
PlanetarySet buildPlanetarySet(int Ns, int Np, int Nr, int n, double m, double alphaDeg, double xs, double xp,
                               double tol, double rim, double backlash);

struct PlanetSpacing {
    std::vector<double> angles; // planet directions on the carrier (rad)
    bool equal = true;
};
// Planets snap to multiples of 2π/(Ns + Nr), the only positions where a
// planet meshes with sun and ring at once.
PlanetSpacing planetAngles(int Ns, int Nr, int n);

struct MemberForms {
    AngleForm sun, carrier, ring;
    Member outputMember = Member::Ring; // the first member whose role is output; the ring when none is
};
// `input` is the form the set receives; `ringOffset` the set's take-up on the
// ring. An input2 member turns with the drive that targets it. An object that
// is not a planetary set counts as the default set.
MemberForms solveMembers(const DesignObject& set, const AngleForm& input, const std::vector<Drive>& drives,
                         double ringOffset, int driveCount);

// The set's tooth contacts at the drive angles (0 while the set is inside its
// dead band). `placement` must be the set's own.
int countSetContacts(const PlanetarySet& set, const ObjectPlacement& placement, const std::vector<double>& driveAngles,
                     const std::vector<double>& driveDirs);

} // namespace cogsmith

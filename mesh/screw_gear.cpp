/*
 * Turns a screw pair's record into helical gears: screwMember picks one gear's numbers,
 * screwGearOutline converts the normal module and pressure angle to the transverse plane, and
 * screwGearMesh extrudes that outline along the helix.
 */
#include "mesh/screw_gear.h"

#include "mesh/worm_gear.h"
#include "train/pair_solution.h"

#include <algorithm>
#include <cmath>

namespace cogsmith {

ScrewMember screwMember(const GearPair& pair, int member) {
    const ScrewFields f = pair.screw() ? *pair.screw() : ScrewFields{};
    const ScrewSolution s = screwSolution(pair);
    if (member == 0) return {f.N1, s.beta1, f.face1, pair.bore1};
    return {f.N2, s.beta2, f.face2, pair.bore2};
}

GearOutline screwGearOutline(const GearPair& pair, int member, double tol, bool withBacklash) {
    const ScrewMember g = screwMember(pair, member);
    const double c = std::cos(g.beta);
    GearParams p;
    p.N = g.N;
    // The transverse module grows with the helix: a normal module of 2 at 60° gives 2 / 0.5 = 4,
    // and a tip reduction of 0.5 brings the addendum back to 2.
    p.m = pair.module / c;
    p.alpha = std::atan(std::tan(pair.pressureAngle) / c);
    p.tipReduction = 1 - c; // the addendum stays one normal module
    // The outline takes backlash as a fraction of the transverse module, hence the factor c.
    p.backlash = withBacklash ? (pair.backlash / 2) * c / pair.module : 0;
    p.tol = std::max(1e-4, tol) / 4;
    return externalGearOutline(p);
}

MeshData screwGearMesh(const GearPair& pair, int member, double tol) {
    tol = std::max(1e-4, tol);
    const ScrewMember g = screwMember(pair, member);
    return helicalGearSolid(screwGearOutline(pair, member, tol), g.bore, g.beta,
                            pair.screw() ? pair.screw()->hand : Hand::Right, g.faceWidth, tol);
}

} // namespace cogsmith

// The two members of a screw gear pair: helical gears on axes crossed at 90°,
// gear 1 with the record's helix angle β1 and gear 2 with β2 = 90° − β1, both
// of the record's hand, cut to the same normal module and pressure angle.
//
// Lengths in mm, angles in radians; each gear in its own frame (axis along z,
// mid-plane at z = 0, tooth 0 on +x). Each takes half the pair's backlash off
// its teeth.
#pragma once

#include "document/gear_pair.h"
#include "geometry/external_gear.h"
#include "mesh/mesh_builder.h"

namespace cogsmith {

// Member 0 (gear 1) or 1 (gear 2).
struct ScrewMember {
    int N = 0;
    double beta = 0;      // helix angle
    double faceWidth = 0;
    double bore = 0;      // diameter, 0: none
};
ScrewMember screwMember(const GearPair& pair, int member);

// The member's transverse outline; `withBacklash` false gives the outline the
// face guides are drawn from.
GearOutline screwGearOutline(const GearPair& pair, int member, double tol, bool withBacklash = true);

// The member's solid, with its bore when bore/2 < rf − 0.8.
MeshData screwGearMesh(const GearPair& pair, int member, double tol);

} // namespace cogsmith

// The solid of one member of a bevel gear pair: its teeth between the toe and
// heel spheres about the apex, the blank's back cone and flat back face, the
// toe face and the bore.
//
// Lengths in mm, angles in radians. The solid is in the member's own
// apex-centred frame (train/bevel_solution.h): the axis along z from the apex
// into the gear, tooth 0 on +x at the mean cone distance, so the back face
// looks towards +z and the toe face towards −z (for pitch cones below 90°).
// It is closed, its triangles counter-clockwise seen from outside, with the
// heel and toe rings, both faces' outlines, the bore rings and the tooth
// corners as feature edges.
#pragma once

#include "mesh/mesh_builder.h"
#include "train/bevel_profile.h"
#include "train/bevel_solution.h"

namespace cogsmith {

struct BevelSolid {
    MeshData mesh;
    BevelProfile profile; // the teeth on the unit sphere
    BevelBlank blank;
    double rIn = 0;           // the toe's root radius
    bool boreDropped = false; // the bore was asked for but left too little wall
};

// Straight teeth are one ring on the toe sphere and one on the heel sphere;
// spiral teeth are rings on as many spheres between them as keep the twist
// within `tol` at the tip, 2 to 160. The tooth profile is sampled within tol.
BevelSolid bevelSolid(const BevelMember& member, double tol);

} // namespace cogsmith

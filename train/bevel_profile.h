// A bevel gear's teeth on the sphere about its apex, and the blank they are
// cut from.
//
// The teeth are generated as a rack generates a spur gear, with a crown gear
// (a bevel gear whose pitch cone is a plane) in the rack's place: their
// flanks are spherical involutes, so two members mesh on every sphere about
// the apex, and the crown gear's tip corner rounds each root and undercuts
// the foot of a member with few teeth. Because the profile is the same on
// every sphere, it is given as angles on the unit sphere about the member's
// axis: ψ the polar angle from the axis, φ the azimuth, tooth 0 centred on
// φ = 0. A point (ψ, φ) at cone distance ρ lies at
// ρ·(sin ψ cos φ, sin ψ sin φ, cos ψ) in the member's frame.
//
// Angles in radians, lengths in mm (the outer module m, the cone distance R,
// the thinning and the sampling tolerance, which holds on the heel sphere).
#pragma once

#include "train/bevel_solution.h"

#include <vector>

namespace cogsmith {

// The azimuth of the spherical involute of base cone δb at polar angle ψ
// (0 at the base cone; ψ beyond the cone's reach is taken at its end).
double sphericalInvolute(double deltaB, double psi);

struct SpherePoint {
    double psi = 0; // polar angle from the member's axis
    double phi = 0; // azimuth
};

// One closed loop round the member, counter-clockwise seen from +z. Each
// tooth is the mirrored flank from root to tip, the tip circle, the flank
// from tip to root and the root circle (left out where the spaces close).
struct BevelProfile {
    std::vector<SpherePoint> pts;
    std::vector<int> corners; // per tooth: both ends of each flank
    std::vector<int> root;    // points on the root cone
    double da = 0;            // tip cone (lowered where the tooth comes to a point)
    double df = 0;            // root cone the generating corner actually reaches
    double db = 0;            // base cone
    bool undercut = false;    // the corner cuts into the involute
};

// The profile of a member of N teeth with outer transverse module m,
// transverse pressure angle α, pitch cone δ and outer cone distance R, its
// teeth thinned by `backlash` (mm at the heel pitch circle), sampled within
// `tol` on the heel sphere. Addendum m and dedendum 1.25·m at the heel; a
// tooth is at least 0.1·m thick at its tip. Where steep flanks would let the
// generating corners of two teeth overlap, the flanks end where they meet on
// the space's centre line.
BevelProfile bevelProfile(int N, double m, double alpha, double delta, double R, double backlash, double tol);
// Only the cones of that profile (da, df, db), without its points and the
// search for undercut: what the pair's placement and its line of action need.
BevelProfile bevelCones(int N, double m, double alpha, double delta, double R, double backlash);
// The profile of a member of a pair, and its cones.
BevelProfile bevelProfile(const BevelMember& member, double tol);
BevelProfile bevelCones(const BevelMember& member);

// The blank round the teeth: a toe face at the small end, a back cone
// perpendicular to the pitch cone from the heel's root circle to a flat back
// face, and the bore through both faces. Distances along the member's axis
// from its apex.
struct BevelBlank {
    double rhoIn = 0;  // toe cone distance
    double rIn = 0;    // root radius at the toe
    double boreR = 0;  // bore radius, 0: none
    double e = 0;      // back length along the back cone
    double rBack = 0;  // radius of the back face
    double zBack = 0;  // height of the back face
    double zToe = 0;   // height of the toe face
    bool boreDropped = false; // a bore asked for but leaving less than the wall to the toe's root
};

// The wall left round the bore is max(0.8, 0.6·m); the back is 2·m long
// unless the bore needs it shorter, or a pitch cone above 90° (whose heel
// lies below its toe) needs it longer to stand above the toe face.
BevelBlank bevelBlank(const BevelMember& member, const BevelProfile& profile);

} // namespace cogsmith

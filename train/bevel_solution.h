// The bevel gear pair worked out from its record: two toothed cones, the
// pinion and the gear, whose axes meet at the shaft angle (or, with an
// offset, pass each other), where their apexes and axes stand, how they turn
// together and the point where their teeth are fitted.
//
// Lengths in mm, angles in radians. World frame: the gear's axis points down
// (−z) from its apex; the pinion's axis makes the shaft angle with it. The
// whole pair is lifted so that the gear's lower flat face (its back) rests on
// z = 0. A member's frame (train/pair_solution.h) has its local z along the
// member's axis, pointing from the apex into the gear, and its origin at the
// apex: its teeth are made in those apex-centred coordinates, tooth 0 on
// local +x at the mean cone distance (the gear: a space there).
//
// Straight teeth point at the apex. Spiral teeth follow a logarithmic spiral
// on the pitch cone, turned by k·ln(ρ/rhoM) at cone distance ρ, so their
// spiral angle is the same along the whole face; β > 0 is a right hand. With
// an offset the pinion is tilted in the common pitch plane (by `eps`) until
// its axis passes the gear's at that distance, and fitted to the gear at the
// mean pitch point only: both members' teeth are thinned so that they clear.
#pragma once

#include "document/gear_pair.h"
#include "train/pair_solution.h"

#include <array>

namespace cogsmith {

struct BevelMember {
    int N = 0;
    double delta = 0;    // pitch cone angle
    double R = 0;        // outer (heel) cone distance
    double b = 0;        // face width along the cone
    double m = 0;        // outer transverse module (the gear's: the record's module)
    double alpha = 0;    // transverse pressure angle atan(tan α / cos β)
    double k = 0;        // spiral constant tan β / sin δ; 0 for straight teeth
    double rhoM = 0;     // mean cone distance: where the spiral angle is β and the teeth are fitted
    double beta = 0;     // spiral angle at the mean point, signed (positive: right hand)
    PairFrame frame;     // axes, and the apex as origin
    double rot0 = 0;     // turn that puts tooth 0 in phase at the mean pitch point
    double bore = 0;     // bore diameter, 0: none
    double backlash = 0; // thinning of this member's teeth, mm at its heel pitch circle
};

// How far a member's teeth are turned at cone distance ρ: k·ln(ρ/rhoM).
double bevelTwist(const BevelMember& member, double rho);

struct BevelSolution {
    std::array<BevelMember, 2> gears; // the pinion, then the gear
    double sign = -1;                 // the gear's turning sense relative to the pinion's
    double ratio = 0;                 // N1/N2
    double offset = 0;                // the offset reached (the tilt's range may not reach the record's)
    double eps = 0;                   // the pinion's tilt in the pitch plane
    std::array<double, 3> contact{};  // the mean pitch point
    std::array<double, 3> tooth{};    // the tooth direction there
    std::array<double, 3> normal{};   // the common pitch plane's normal, pointing from the gear to the pinion
};

// The pair of a bevel record (a record of another type reads as the bevel
// defaults). The tilt for an offset is sought in [−55°, 55°]; an offset out
// of its reach is met as closely as the end of the range allows.
BevelSolution bevelSolution(const GearPair& pair);

} // namespace cogsmith

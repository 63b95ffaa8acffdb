// What a crossed-axis pair does, worked out from its record: its sizes, the
// loads and efficiency of its tooth contact under drive 1, its line of action,
// and the words the panel, the pair list and the info box show for it.
//
// Lengths are millimetres, angles radians, torques N·m, forces N, speeds
// rev/min; the line of action is in world coordinates (the pair frames of
// pair_solution.h). The driver is member 0 (the worm, or gear 1), the follower
// member 1. Every number given here is finite: a pair that carries no torque
// has no forces and an efficiency of 0. Self-locking is one flag,
// WormSolution::selfLocking (tan γ ≤ μ), wherever it is shown.
//
// Worm and screw pairs are worked out from their sizes alone; bevel pairs
// from their solution (train/bevel_solution.h): the contact at the mean pitch
// point, each member's axis through its apex.
#pragma once

#include "document/gear_pair.h"
#include "document/units.h"

#include <array>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace cogsmith {

struct WormSizes {
    double ratio = 0;  // worm turns per wheel turn, N/starts
    double a = 0;      // centre distance
    double lead = 0;   // starts·π·m
    double gamma = 0;  // lead angle
    double wheelD = 0; // wheel reference diameter m·N
    bool selfLocking = false;
};

struct ScrewSizes {
    double ratio = 0; // gear 1 turns per gear 2 turn, N2/N1
    double a = 0;     // centre distance
    double d1 = 0, d2 = 0;       // pitch diameters
    double beta1 = 0, beta2 = 0; // helix angles
};

struct BevelSizes {
    double ratio = 0;              // pinion turns per gear turn, N2/N1
    double delta1 = 0, delta2 = 0; // pitch cones
    double R = 0;                  // the gear's outer cone distance
    double d1 = 0, d2 = 0;         // heel pitch diameters 2·R·sin δ of each member
    double beta1 = 0, beta2 = 0;   // spiral angles at the mean point, signed (positive: right hand)
    double offset = 0;             // the offset reached
    double b = 0;                  // face width used
};

using PairSizes = std::variant<WormSizes, ScrewSizes, BevelSizes>;
std::optional<PairSizes> pairSizes(const GearPair& pair);

// Follower turns per driver turn: starts/N, N1/N2.
double pairRatio(const GearPair& pair);
// "1:30" (starts:N); "N15/30", with " spiral" and " hypoid" for bevels; "N12/24".
std::string pairDesignation(const GearPair& pair);

// The tooth force on one member and its torque about the member's axis,
// positive when it turns the member the way it moves (so the driver's is
// negative: the follower holds it back). Ft along the member's pitch-point
// velocity, Fa along its axis, Fr along its radius at the contact, outwards
// positive.
struct MemberLoad {
    double T = 0;
    double Ft = 0, Fa = 0, Fr = 0;
};

struct PairLoads {
    std::array<MemberLoad, 2> members;
    double Fn = 0;         // normal force at the contact
    double efficiency = 0; // power out / power in, 0 when no torque goes in
    double sliding = 0;    // sliding at the pitch point, mm per radian of the driver
    double ratio = 0;      // follower turns per driver turn
};

// The loads with torque T (N·m, ≥ 0) on the driver, turned in `direction`
// (negative: backwards, else forwards), with the friction kPairFriction.
std::optional<PairLoads> pairLoads(const GearPair& pair, double T, int direction);

// The line of action as polylines: for worm and screw pairs one straight
// piece through the pitch point, inside both members' tip cylinders (empty
// when the line misses them); for bevel pairs two arcs of the plane of action,
// on the heel and toe spheres about the gear's apex, inside both members'
// tip cones. `direction` as for loads, reversed by the caller while the
// follower is turned by hand.
using Polyline3 = std::vector<std::array<double, 3>>;
std::vector<Polyline3> pairLineOfAction(const GearPair& pair, int direction);

// Drive 1 as it turns a pair: its speed, its torque (a power load turned
// into the torque it gives at that speed, 0 when it stands) and its
// direction (the sign of the speed, forwards when it stands).
struct PairDrive {
    double rpm = 0;
    double torque = 0;
    int direction = 1;
};
PairDrive pairDrive(const Design& design);

// ---- texts ----------------------------------------------------------------------

// A row of the pair list: "#1 - 1:30 - ratio: 0.0333 - RPM: 6.00/0.20 -
// Worm Gear"; `position` counts from 1, `rpm` is drive 1's.
std::string pairListText(const GearPair& pair, int position, double rpm);
// "Turned by the main drive (Animation · Speed) — Worm: 6 rpm, Wheel: 0.2 rpm."
std::string pairDriveText(const GearPair& pair, double rpm);
// The summary line under the panel's fields ("Ratio 30:1 · centre distance
// 40 mm · ...", "Ratio 2:1 · pitch cones 26.57° / 63.43° · ...").
std::string pairSummary(const GearPair& pair, const UnitContext& units);

// A line of the info box: a heading (label only) or a row of label and value.
struct PairInfoLine {
    bool heading = false;
    std::string label;
    std::string value;
    bool warning = false; // a value that points at a fault of the design
};
// The info box of a pair at list position `position` under drive 1.
std::vector<PairInfoLine> pairInfo(const GearPair& pair, int position, const PairDrive& drive,
                                   const UnitContext& units);

} // namespace cogsmith

// Placing a built train: every object's centre and its rotation (or a rack's
// travel) as an affine form of the drive angles, with the tooth phases that make
// every pair interlock, rack frames and display windows, chain and belt forms.
#pragma once

#include "curves/bezier.h"
#include "document/design.h"
#include "train/train_geometry.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace cogsmith {

// c + Σ k[i]·θ[i]: one coefficient per drive.
struct AngleForm {
    std::vector<double> k;
    double c = 0;
};
// Missing angles or coefficients count as 0.
double evaluateForm(const AngleForm& form, const std::vector<double>& angles);
// Σ k[i]·ω[i], without c.
double formRate(const AngleForm& form, const std::vector<double>& rates);

// How much of a rack is shown and exported, in rack coordinates (0 at the
// driving pinion's contact point).
struct RackWindow {
    RackDisplay mode = RackDisplay::Length;
    double x0 = 0, x1 = 0;
    int k0 = 0; // Length only
    double lo = 0, hi = 0;
    double margin = 0;
    double autoMargin = 0; // `auto`
    int teeth = 0;
};
std::optional<RackWindow> rackWindow(const Design& design, const TrainGeometry& geometry, int rackId);
struct ToothRange {
    int first = 0, last = 0;
};
ToothRange rackToothRange(const RackWindow& window, double pitch, double travel);
double wrapRackTravel(const RackWindow& window, double pitch, double travel);

struct RackFrame {
    Point O;       // on the reference line
    double psi = 0;
    Point ex, ey;  // along the rack; from the reference line towards the tips
    std::optional<RackWindow> window;
};

struct Attach {
    double x = 0, y = 0;
    AngleForm rot;
};

// One planet of a placed planetary set: its direction on the carrier and its
// own rotation.
struct PlanetPlacement {
    AngleForm phi, rot;
};

struct ObjectPlacement {
    int id = 0;
    ObjectType type = ObjectType::Gear;
    int level = 0;
    double x = 0, y = 0;
    AngleForm inForm;
    Attach attach;
    std::optional<AngleForm> rot; // gear, internal, chain, belt (wheel A)
    // Mesh children with a pair.
    std::optional<PairKind> pairKind;
    double meshLag = 0, meshTake = 0, meshRef = 0;
    int flank = 0;
    // Racks.
    std::optional<RackFrame> rack;
    std::optional<AngleForm> travel;
    std::optional<double> psi; // a rack's children, chain, belt
    // Chain and belt sets.
    std::optional<AngleForm> A, B, chainParam;
    double bx = 0, by = 0;
    // Planetary sets: member forms, planets, and the set's single dead band
    // (half play on the ring, the take-up in use and its reference, the
    // output's turn per unit of ring offset, the contact state).
    std::optional<AngleForm> sun, carrier, ring;
    std::vector<PlanetPlacement> planets;
    Member outputMember = Member::None;
    double loadDir = 0;
    double setLag = 0, setTake = 0, setRef = 0, setGain = 0;
    int flankSet = 0;
    std::optional<double> phase;
};

struct TrainKinematics {
    std::map<int, ObjectPlacement> states;
    std::vector<int> order; // depth first from the root, children ascending
    std::vector<double> rpms;
    std::vector<double> dirs;
    std::set<int> back;
    int drives = 0;
};

// The part a hand turns: an object, and for a planetary set the member held
// (none for anything else).
struct HandGrip {
    int id = 0;
    Member member = Member::None;
};

// The result of a lost-motion solve, as far as placement uses it.
struct PlacementSlack {
    std::map<int, double> pairs; // child id → take-up offset (rad of the child)
    std::map<int, double> phase; // id → coordinate
    std::map<int, double> sets;  // planetary id → take-up of the set (rad of the ring)
};

// Objects whose parents do not lead to the root are not placed. Linear in the
// number of objects: children come from the design's index.
TrainKinematics placeTrain(const Design& design, const TrainGeometry& geometry,
                           const std::vector<std::optional<double>>& directions = {},
                           const std::optional<HandGrip>& hand = std::nullopt,
                           const PlacementSlack* slack = nullptr);

} // namespace cogsmith

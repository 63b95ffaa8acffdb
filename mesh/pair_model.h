// The interface every crossed-axis gear pair offers the 3D view and the
// exports: the pair's solution, a mesh builder per member, how the members
// turn with the main drive and where they stand, the driver's play across the
// backlash, and the decorations drawn on the members' faces. Worm, screw and
// bevel pairs are made here; pairModel keeps the last one made so that a view
// asking frame after frame gets the same model and its cached meshes.
//
// Lengths in mm, angles in radians. Member 0 is the driver (the worm, gear 1,
// the pinion), member 1 the follower (the wheel, gear 2, the gear). A member's
// placement maps its own frame into the world as train/pair_solution.h
// describes: worms, wheels and screw gears have their axis along z, the
// mid-plane at z = 0 and tooth 0 on +x; a bevel member has its apex at the
// origin and its axis along z into the gear (train/bevel_solution.h).
// Matrices are 4 × 4, stored column by column (m[col * 4 + row]), as the 3D
// view takes them.
#pragma once

#include "curves/stroke_font.h"
#include "document/design.h"
#include "document/gear_pair.h"
#include "document/json.h"
#include "mesh/mesh_builder.h"
#include "train/bevel_solution.h"
#include "train/pair_solution.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace cogsmith {

enum class FaceGuideKind { Root, Base, Ref, Tip };
struct FaceGuide {
    FaceGuideKind kind = FaceGuideKind::Ref;
    double r = 0;
};
struct FaceMarker {
    Point centre; // the first tooth's marker, in the member's frame
    double r = 0;
};
// What is drawn on one face, in the member's frame. A bevel member's guide
// circles lie on its heel and toe spheres, each at its own height: they come
// as faces of one guide each.
struct FaceSpec {
    std::vector<FaceGuide> guides;
    std::optional<FaceMarker> marker;
    std::vector<Polyline> label; // strokes, centred on +y
    double mark = 0;             // centre mark half-length; 0: none
};
struct FaceDecor {
    double z = 0;      // the face's height in the member's frame
    double twist = 0;  // how far the teeth are turned at that face
    bool flip = false; // the face looks towards −z
    FaceSpec spec;
};
struct FaceContext {
    UnitSystem units = UnitSystem::Metric;
};
using PairFaces = std::array<std::vector<FaceDecor>, 2>;

using PairSolution = std::variant<WormSolution, ScrewSolution, BevelSolution>;
using PairMatrix = std::array<double, 16>;

// A member's angle: phase + rate·θ, θ the main drive's angle.
struct MemberTurn {
    double rate = 0, phase = 0;
};

struct PairModel {
    PairType type = PairType::Worm;
    PairSolution solution;
    double tol = 0.01; // the tolerance the model was asked for
    // Member 0 then member 1, at any tolerance; each mesh is built once per
    // tolerance and kept with the model.
    std::array<MeshBuild, 2> meshes;
    std::array<MemberTurn, 2> turns;
    std::array<PairFrame, 2> frames;
    double play = 0; // the driver's angle across the backlash
    std::function<PairFaces(const FaceContext&)> faces;
    bool selfLocking = false; // worms: the wheel cannot drive the worm

    std::array<double, 2> rots(double theta) const;
    std::array<PairMatrix, 2> place(double theta) const;
    // The member's mesh at `tol` (the model's when none), shared.
    std::shared_ptr<const MeshData> mesh(int member, std::optional<double> tol = std::nullopt) const;

    // Set by the makers: the builders behind `meshes`, and their cache.
    struct MeshStore;
    std::shared_ptr<MeshStore> store;
};

// The label on a member's face: "Worm M2 Z=1 D=20mm PA=20", "Wheel M2 N=30
// D=60mm PA=20", "Gear 1 M2 N=12 D=33.94mm PA=20", "Pinion M2 N=15 D=30mm
// PA=20" (a bevel member: its outer module and heel pitch diameter); in
// imperial units "Worm Z=1 Pitch D=0.787 P=12.7 PA=20".
std::string pairLabelText(const GearPair& pair, int member, UnitSystem units);

// The member frame turned by φ, as a matrix.
PairMatrix pairPlacement(const PairFrame& frame, double phi);

PairModel wormPair(const GearPair& pair, double tol);
PairModel screwPair(const GearPair& pair, double tol);
// Guides on the heel and toe spheres (flipped at the toe); the marker, label
// and centre mark on the pinion's back face and on the gear's toe face
// (flipped), the face that looks up when the gear rests on its back.
PairModel bevelPair(const GearPair& pair, double tol);

// A model of the pair's type made anew, for callers that keep their own
// (the exports, which leave the view's remembered model alone).
std::shared_ptr<const PairModel> makePairModel(const GearPair& pair, double tol);
// The model of the pair's type. The last model is handed back again while
// the record and the tolerance stay the same: the typed record compared field
// by field (its id aside), a JSON record by its text.
std::shared_ptr<const PairModel> pairModel(const GearPair& pair, double tol);
std::shared_ptr<const PairModel> pairModel(const Json& record, double tol);

} // namespace cogsmith

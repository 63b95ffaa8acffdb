// Closed triangle meshes from the 2D outlines: extruded wheels, racks and
// pulleys with the four tooth forms (spur, helical, double helical with a
// groove, herringbone), chain sprockets with chamfers and hubs, chain links, and
// the straight belt strip that the 3D view bends onto its run.
//
// Meshes are in the part's own frame: the wheel centre at the origin, the
// mid-plane at z = 0, tooth 0 on +x. Triangles run counter-clockwise seen from
// outside. Holes and rims never twist; teeth twist about the mid-plane, so the
// section at z = 0 is the 2D outline.
#pragma once

#include "curves/bezier.h"
#include "document/design.h"
#include "geometry/chain.h"
#include "train/wrap_path.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace cogsmith {

struct MeshEdge {
    std::vector<int> ids; // vertex index chain
    bool closed = false;
};

struct MeshData {
    std::vector<std::array<double, 3>> positions;
    std::vector<std::array<int, 3>> triangles;
    std::vector<MeshEdge> edges; // feature lines of the 3D view
    std::optional<double> z0, z1; // sprockets, links
    std::optional<double> y0, y1; // belt strips
    // Extruded solids: the twist of the teeth at height z (rad; mm of shift
    // along x for a rack), the form used (spur when the helix angle is 0) and
    // the groove width.
    std::function<double(double)> twistAt;
    HelixForm form = HelixForm::Spur;
    double gap = 0;
    bool empty() const { return triangles.empty(); }
};

// Gears, internal gears, racks, planetary members, belt pulleys. The helix's
// gap (the groove of a double helical form) defaults to 0.25 × thickness; the
// builder clamps it to [0.02, 0.8] × thickness.
struct SolidSpec {
    std::vector<Loop> teeth; // the toothed loops (a rack: the bar)
    std::vector<Loop> plain; // rim circles and hole loops, never twisted
    Helix helix;
    double radius = 0;                // reference radius r, for the twist rate
    std::optional<double> grooveR;    // wheels: groove bottom radius
    std::optional<double> grooveY;    // racks: groove bottom line
    bool rack = false;
};

struct HubSolid {
    double r = 0, width = 0;
    HubSide side = HubSide::One; // one or both
};

// Chain wheels.
struct SprocketSpec {
    Loop outline;             // the toothed loop
    std::vector<Loop> holes;  // hole loops
    double body = 0;          // tooth width, mm
    double chamfer = 0;       // rad
    double rStart = 0;        // where the chamfer begins: the flank radius
    std::optional<HubSolid> hub;
};

// Chain links (3D view only).
struct LinkSpec {
    LinkKind kind = LinkKind::Inner;
    ChainSize chain;
};

// The belt (3D view only): a straight strip of `count` elements.
struct BeltStripSpec {
    Loop tooth;        // beltToothOutline; empty for a flat belt
    double a = 0;      // pitch line to the tooth-side surface
    double back = 0;   // back thickness
    double pitch = 0;  // strip length per element
    int count = 0;     // elements
    double bendRadius = 0;
};

// A mesh its part builds itself (crossed-axis gear pair members).
using MeshBuild = std::function<MeshData(double tol)>;

// What a part's mesh is built from; monostate: nothing given.
using MeshSource = std::variant<std::monostate, SolidSpec, SprocketSpec, LinkSpec, BeltStripSpec, MeshBuild>;

// Dispatches on the source; an empty source (or an empty MeshBuild) extrudes
// `fallbackLoops` as spur teeth. tol is raised to at least 1e-4.
MeshData buildMesh(const MeshSource& source, double thickness, double tol,
                   const std::vector<Loop>& fallbackLoops = {});

// The groove between the two helices of a double helical part of face width
// `thickness`: the stored gap (a quarter of the face width when unset),
// kept within 2 % and 80 % of the face width.
double grooveWidth(const Helix& helix, double thickness);

MeshData extrudeSolid(const std::vector<Loop>& teeth, const std::vector<Loop>& plain, const Helix& helix,
                      double radius, std::optional<double> grooveR, std::optional<double> grooveY, bool rack,
                      double thickness, double tol);
MeshData buildSprocket(const Loop& outline, const std::vector<Loop>& holes, double body, double chamfer,
                       double rStart, const std::optional<HubSolid>& hub, double tol);
MeshData buildLink(LinkKind kind, const ChainSize& chain, double tol);
MeshData buildBeltStrip(const Loop& tooth, double a, double back, double pitch, int count, double thickness,
                        double tol, double bendRadius);

// A strip point and its normal bent onto a wrap path (frame of wheel A, the
// path running clockwise over the top from A to B); s0 the start offset in
// pitches.
struct BentPoint {
    std::array<double, 3> point, normal;
};
BentPoint bendStripPoint(const std::array<double, 3>& point, const std::array<double, 3>& normal,
                         const WrapPath& path, double s0);

// The flat unit normal of triangle (i, j, k); (0, 0, 0) when degenerate.
std::array<double, 3> faceNormal(const MeshData& mesh, const std::array<int, 3>& triangle);

} // namespace cogsmith

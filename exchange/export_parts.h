// The placed train as a flat list of rigid parts: each with its outline in its
// own frame and in the world, its centre marks, label strokes and guide circles,
// and what its solid is built from. Drawings, meshes and the 3D view all take
// their parts from here.
#pragma once

#include "curves/bezier.h"
#include "document/document.h"
#include "curves/stroke_font.h"
#include "train/motion.h"
#include "train/placement.h"
#include "train/train_geometry.h"
#include "train/wrap_path.h"
#include "mesh/mesh_builder.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace cogsmith {

struct GuideCircle {
    double x = 0, y = 0, r = 0;
};

using MarkSegment = std::array<Point, 2>;

// Where a part's solid stands: a wheel at (x, y) turned by rot; a rack by its
// frame and the shift of the shown teeth along it.
struct PartPose {
    double x = 0, y = 0, rot = 0;
    std::optional<RackFrame> frame;
    double shift = 0;
};

struct ExportPart {
    int id = 0;           // the document object the part belongs to
    std::string name;     // "Spur Gear 1", "Planetary Gear Set 2 planet 1", ...
    double thickness = 0; // face width for the solid, mm
    std::vector<Loop> localLoops; // outline loops, then hole loops; own frame
    std::vector<Loop> world;      // the same placed; empty in light mode
    std::vector<MarkSegment> marks;
    std::vector<Polyline> labels;
    std::vector<GuideCircle> guides;
    MeshSource source; // the solid descriptor
    PartPose pose;
    std::optional<double> topZ; // chain wheels: half the body width
    // The belt: the run it is bent onto (frame of wheel A, placed by `pose`)
    // and where the strip starts on it, in pitches.
    std::optional<WrapPath> path;
    double pathStart = 0;
    std::string key;            // identity of the solid for mesh caching
};

// Which objects: every object in tree order, the selected one, or a list.
struct PartSelection {
    enum class Kind { All, Selected, List } kind = Kind::All;
    std::optional<int> selected; // Selected
    std::vector<int> ids;        // List, in its own order
    static PartSelection all() { return {}; }
    static PartSelection selection(std::optional<int> id) { return {Kind::Selected, id, {}}; }
    static PartSelection list(std::vector<int> ids) { return {Kind::List, std::nullopt, std::move(ids)}; }
};

struct CollectFlags {
    bool light = false; // solids only: no world loops, marks, labels or guides
    bool belts = false; // also the chain links and the belt
    // Only where the parts stand, for moving parts collected before: each
    // part's id, name, pose and pathStart; its key is only a tail of the full
    // one, enough to tell when a rack shows other teeth ("|first..last").
    // No loops, solids or decor.
    bool posesOnly = false;
};

// `design` is the one `doc` reads as (the geometry and kinematics were made
// from it); `doc` gives the solids' cache keys. `angles`: the drive angles to
// place the parts at; empty (or zeros) gives the rest position.
std::vector<ExportPart> collectExportParts(const Document& doc, const Design& design, const TrainGeometry& geometry,
                                           const TrainKinematics& kinematics, const PartSelection& which,
                                           const DriveAngles& angles, CollectFlags flags = {});

} // namespace cogsmith

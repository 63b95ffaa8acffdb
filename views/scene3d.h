// What the 3D view shows and where: the layer on show, the parts of that layer
// placed as rigid solids (model matrices), the per-frame draw list, the box a
// fit shows, picking a part with the pointer ray and finding the first-tooth
// marker under the pointer.
//
// The parts come from the export-part collector, which lives above this layer:
// its caller copies each collected part into a Part3d (the fields keep the
// collector's names) and fills `mesh` from the cached mesh (meshFacts).
//
// Units: world millimetres, z up, the mid-plane of every solid at z = 0;
// angles in radians; canvas positions in CSS pixels from the top left.
#pragma once

#include "curves/stroke_font.h"
#include "mesh/mesh_builder.h"
#include "train/part_member.h"
#include "train/placement.h"
#include "train/wrap_path.h"
#include "views/camera3d.h"

#include <optional>
#include <string>
#include <vector>

namespace cogsmith {

// The layer shown: the selected object's layer, else the last one shown,
// else layer 0. A selection that is not placed counts as none.
int shownLayer(const TrainKinematics& kinematics, std::optional<int> selected, std::optional<int> lastShown);
// The objects placed on a layer, in tree order.
std::vector<int> layerObjects(const TrainKinematics& kinematics, int layer);

// The layer from one sync to the next, and whether a change of layer calls
// for a fresh fit (not when the camera was just restored with its own layer).
class LayerTracker {
public:
    struct Sync {
        int layer = 0;
        bool refit = false;
    };
    Sync sync(const TrainKinematics& kinematics, std::optional<int> selected);
    // A restored camera: `layer` is the one it was saved with; with
    // `refitOnLayerChange` off, the next sync keeps the camera.
    void cameraRestored(std::optional<int> layer, bool refitOnLayerChange);
    std::optional<int> last() const { return last_; }

private:
    std::optional<int> last_;
    bool keepCamera_ = false;
};

// The 3D view's mesh tolerance: max(0.01, 5 × curve precision) mm.
double meshTolerance3d(double curvePrecision);

// How a part is placed, bounded and picked: a wheel as a cylinder, a rack and
// a chain link as a box, the belt by its band along the wrap path.
enum class PartShape { Wheel, Rack, Link, Belt };
PartShape partShape(const MeshSource& source);

// What the view keeps of a part's mesh: its local bounds and the twist of the
// teeth at the top face.
struct MeshFacts {
    double radius = 0; // largest distance from the z axis
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0, z0 = 0, z1 = 0;
    double bandY0 = 0, bandY1 = 0; // a belt strip's extent across the strip
    double topTwist = 0;           // rad (mm along x for a rack)
};
// The twist is taken at thickness / 2; 0 for a mesh without one.
MeshFacts meshFacts(const MeshData& mesh, double thickness);

enum class GuideKind { Root, Base, Ref, Tip };

struct GuideRing {
    GuideKind kind = GuideKind::Ref;
    double r = 0;
};
// A rack's guide line "ref", "tip" or "root" at height y across the rack,
// drawn from the window's x0 to x1.
struct RackGuide {
    GuideKind kind = GuideKind::Ref;
    double y = 0;
};
struct FirstToothMarker {
    Point centre; // in the part's own frame
    double r = 0;
    PartMember member = PartMember::Body;
    bool fixed = false; // shown, never grabbed (planets)
};
// The 2D decor of a part, in its own frame (centre at the origin, tooth 0 on
// +x, unrotated).
struct PartDecor {
    std::vector<GuideRing> guides;
    std::vector<RackGuide> rackGuides;
    double rackX0 = 0, rackX1 = 0;
    bool rackGuidesMove = false; // mode "length": the lines move with the rack
    double markHalf = 0;         // centre mark half-length; 0: none
    std::optional<FirstToothMarker> marker;
    std::vector<Polyline> label; // label strokes
};

// One rigid part of the shown layer.
struct Part3d {
    int id = 0;          // the document object
    std::string key;     // identity of the solid (mesh cache)
    PartShape shape = PartShape::Wheel;
    double thickness = 0;
    double x = 0, y = 0, rot = 0; // centre and angle; the belt: wheel A's centre and ψ
    std::optional<RackFrame> frame; // racks
    double shift = 0;               // racks: of the shown teeth along the frame's ex
    std::optional<double> topZ;     // chain wheels: half the body width
    std::optional<WrapPath> path;   // the belt's run (frame of wheel A)
    double pathStart = 0;           // where the strip starts on it, pitches
    std::optional<PartDecor> decor;
    bool flagged = false; // drawn as selected whatever the selection (pair scenes)
    MeshFacts mesh;
};

// The height of the top face: topZ, else thickness / 2.
double topHeight(const Part3d& part);

// A rigid placement in the xy plane (z unchanged): a local point (u, v, w)
// goes to origin + u·ex + v·ey, at height w.
struct PlaneFrame {
    Point origin{0, 0}, ex{1, 0}, ey{0, 1};
};
// A rack: its frame with the origin moved by the shift along ex; any other
// part: turned by its angle about z and moved to its centre.
PlaneFrame partFrame(const Part3d& part);
Mat4 frameMatrix(const PlaneFrame& frame);
Mat4 modelMatrix(const Part3d& part);
// The frames decorations are drawn in: `position` at the part's centre, not
// turned; `turned` as the part plus the twist of its top face, so markers and
// labels stay on tooth 0. A rack's: its frame without and with the shift.
PlaneFrame positionFrame(const Part3d& part);
PlaneFrame turnedFrame(const Part3d& part);

enum class ColourRole { Fill, Sel, Belt };

// What the belt's vertex stage bends the straight strip onto.
struct BeltBend {
    WrapPath path;
    double start = 0;
};

struct DrawItem {
    size_t part = 0; // index into the parts given
    std::string key;
    Mat4 model;
    bool selected = false;
    ColourRole colour = ColourRole::Fill;
    std::optional<BeltBend> bend;
};
// One item per part, in order. A part of the selected object (or a flagged
// one) is selected and drawn in the selection colour; the belt always in the
// belt colour.
std::vector<DrawItem> buildDrawList(const std::vector<Part3d>& parts, std::optional<int> selected);

// The union of the parts' local xy bounds mapped to the world (the belt by
// its run: wheel A to wheel B, widened by its band) and the highest top of
// their meshes; none without parts.
std::optional<FitBox> partsFitBox(const std::vector<Part3d>& parts);

struct PartHit {
    size_t part = 0;
    int id = 0;
    double t = 0; // ray parameter
};
// The part the ray meets first (smallest parameter ≥ 0), each tested in its
// own frame.
std::optional<PartHit> pickPart(const std::vector<Part3d>& parts, const Ray& ray);

struct MarkerHit {
    size_t part = 0;
    int id = 0;
    PartMember member = PartMember::Body;
    Vec3 centre; // world, on the top face
    double top = 0; // the plane the turn runs in
};
// The grabbable marker nearest to the canvas position within max(7 pixels,
// its projected radius). Racks and fixed markers are skipped; the caller
// asks only while the train stands and centre marks are shown.
std::optional<MarkerHit> markerAt(const std::vector<Part3d>& parts, const Camera3d& camera, double canvasWidth,
                                  double canvasHeight, double x, double y);

} // namespace cogsmith

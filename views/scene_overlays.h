// The stage's overlays: the line of action with its contact points, the
// dimensions of the selected object, and overlay paths cut to the visible area
// so that huge circles and long lines cost only what shows.
#pragma once

#include "curves/bezier.h"
#include "document/design.h"
#include "train/motion.h"
#include "train/placement.h"
#include "train/train_geometry.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace cogsmith {

struct StageView;

// One mesh pair's line of action and the points where its teeth touch.
struct MeshContact {
    int child = 0, parent = 0;   // the pair: the child object and its parent
    int ref = 0;                 // the object whose angle sets the mesh phase
    Point a, b;                  // the line of action, world
    std::vector<Point> contacts; // the touching points, world (none inside the backlash gap)
};
// The mesh pairs in the geometry's order. `only`: the pairs (by child id) to
// take; all when empty. `phaseShift(child, ref)`: an angle (rad) added to the
// reference wheel's angle, which moves the contacts along the line of action
// and nothing else (the 3D view adds the twist of a helical wheel's teeth at
// the height it draws at); none: 0.
std::vector<MeshContact> meshContacts(const Design& design, const TrainGeometry& geometry,
                                      const TrainKinematics& kinematics, const DriveAngles& angles,
                                      const std::vector<int>& only = {},
                                      const std::function<double(int child, int ref)>& phaseShift = {});

// Path data in world coordinates: one segment per mesh pair, one dot per
// contact point (of meshContacts).
struct MeshOverlay {
    std::string loa;
    std::string contacts;
    int contactCount = 0;
};
// `only`: the pairs (by child id) to take; all when empty.
MeshOverlay meshOverlay(const Design& design, const TrainGeometry& geometry, const TrainKinematics& kinematics,
                        const DriveAngles& angles, const std::vector<int>& only = {});

struct DimensionLine {
    std::string cls; // "connection" for lines, "dimtext" for texts
    std::string d;
    std::vector<Point> line; // connection lines: the world points, for clipping
};
// The dimension lines and texts of the selected object, world coordinates.
std::vector<DimensionLine> dimensionLines(const Design& design, const TrainGeometry& geometry,
                                          const TrainKinematics& kinematics, const DriveAngles& angles, int selected,
                                          const StageView& view);

// The screen area overlay paths are cut to: the canvas grown by 24 pixels on
// each side, in pixels, y down.
struct ClipArea {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
ClipArea clipArea(double canvasWidth, double canvasHeight);

// Where a clipped path is written: an affine map (a b c d e f, as SVG's
// matrix()) from screen pixels into the frame of the node that draws it. It
// must be a similarity (turn, uniform scale, possibly a mirror) so circles
// stay circles.
using PathMap = std::array<double, 6>;
inline constexpr PathMap kScreenFrame{1, 0, 0, 1, 0, 0};

// A circle in screen pixels cut to the area: nothing when it misses, two
// half-circle arcs when wholly inside, else the visible arcs, each starting at
// a multiple of 180 pixels of arc length so dashes stay put while panning.
// Arcs are written as steps of at most 90°.
std::string clippedCirclePath(Point centre, double radius, const ClipArea& area, const PathMap& out = kScreenFrame);

// A polyline (closed: a polygon) in screen pixels cut to the area; touching
// visible stretches merge, each starting at a multiple of 180 pixels of path
// length.
std::string clippedPolylinePath(const std::vector<Point>& points, bool closed, const ClipArea& area,
                                const PathMap& out = kScreenFrame);

} // namespace cogsmith

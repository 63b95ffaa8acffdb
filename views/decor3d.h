// What the 3D view draws besides the solids: the 2D decorations laid on each
// part's top face (guide circles and rack guide lines, centre marks,
// first-tooth markers, labels) as line and triangle data with their alpha and
// dash, the ground grid's placement, and the view's colours.
//
// Units: decoration points in millimetres in the part's decoration frames
// (positionFrame / turnedFrame of scene3d.h), already at the top face's
// height; dashes in canvas pixels; colours as rgba in 0 … 1.
#pragma once

#include "views/camera3d.h"
#include "views/scene3d.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cogsmith {

// max(24, min(720, ceil(π / acos(max(−1, 1 − tol / max(r, tol)))))): the chord
// of a circle of radius r strays from it by at most tol.
int circlePointCount(double r, double tol);

// A dash pattern in canvas pixels, repeated along the line's running length.
struct Dash {
    double on = 0, off = 0;
};
struct DecorStyle {
    double alpha = 1;
    std::optional<Dash> dash;
};
// ref 0.5 (6 on, 4 off); base 0.3 (2, 3); tip and root 0.2 (1, 3).
DecorStyle guideStyle(GuideKind kind);

enum class DecorFrame { Position, Turned };

// An open polyline (a circle repeats its first point at the end) with the
// running length at each point, for the dash.
struct DecorLine {
    DecorFrame frame = DecorFrame::Position;
    std::vector<Vec3> points;
    std::vector<double> along;
    DecorStyle style;
};
// Filled triangles, three points each.
struct DecorFill {
    DecorFrame frame = DecorFrame::Turned;
    std::vector<Vec3> triangles;
    double alpha = 1;
};
struct DecorGeometry {
    std::vector<DecorLine> lines;
    std::vector<DecorFill> fills;
};

// The display settings that switch decorations on.
struct DecorSwitches {
    bool guides = true;
    bool centerMarks = true; // centre marks and first-tooth markers
    bool labels = true;
};
// One part's decorations at height `top`: guide circles and rack guide lines,
// the centre mark (the cross ±h and a circle of 0.35·h, alpha 0.85), the
// first-tooth marker as a disc of 24 triangles and the label strokes (both
// turned, alpha 1).
DecorGeometry decorGeometry(const PartDecor& decor, double top, double tol, DecorSwitches switches);

// The ground grid: a square about the target's (x, y) below the lowest part,
// with the 2D grid's spacing for the pixel size at the target.
struct GroundGrid {
    double cx = 0, cy = 0, z = 0;
    double halfSide = 0;
    double major = 10; // mm
    int count = 4;     // subdivisions per major cell
};
// None without parts.
std::optional<GroundGrid> groundGrid(const Camera3d& camera, double canvasWidth, double canvasHeight,
                                     const std::vector<Part3d>& parts, bool metric);
// The same below a given lowest point (a crossed-axis pair's).
GroundGrid groundGridBelow(const Camera3d& camera, double canvasWidth, double canvasHeight, double lowest, bool metric);

struct Rgba {
    double r = 0, g = 0, b = 0, a = 1;
};
// Until a theme is read: the defaults below (the belt as in the blueprint
// theme).
struct Colours3d {
    Rgba fill{0, 0.44, 0.72, 0.8};
    Rgba sel{0.2, 0.55, 0.8, 0.85};
    Rgba stroke{1, 1, 1, 1};
    Rgba grid{1, 1, 1, 0.2};
    Rgba accent{0.95, 0.6, 0.15, 0.85};
    Rgba belt{0, 40.0 / 255, 80.0 / 255, 0.55};
};
const Rgba& colourOf(const Colours3d& colours, ColourRole role);

// "#rgb", "#rrggbb", "rgb(r, g, b)" or "rgba(r, g, b, a)"; none otherwise.
std::optional<Rgba> parseCssColour(std::string_view text);
// The colours from a theme's properties (`property` gives a property's
// value, empty when unset): fill from --gear-fill-3d, else --gear-fill; sel
// --gear-sel; stroke --stroke; grid, accent and belt the rgb of --grid,
// --accent and --belt with alpha 0.2, 0.85 and 0.55. What is unset or
// unreadable keeps the value of `base`.
Colours3d coloursFromTheme(const std::function<std::string(std::string_view)>& property,
                           const Colours3d& base = {});

} // namespace cogsmith

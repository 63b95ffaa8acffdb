/*
 * Builds the line and triangle data laid on a part's top face, places the ground grid under the
 * parts and reads the view's colours from CSS text. decorGeometry gathers the decorations that the
 * switches allow; each line goes through polyline, which adds the running length that dashes need.
 * The grid functions derive size and spacing from the camera's distance and field of view. The
 * colour half parses a theme's properties one by one and falls back to a base set. Nothing here
 * keeps state or draws.
 */
#include "views/decor3d.h"

#include "views/scene_grid.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace cogsmith {

// Half a segment's angle is acos(1 − tol / r), so π over it is the number of segments. With r = 10
// and tol = 0.01 the angle is 0.0447 and the count 71; with r = 1 it would be 23, which the lower
// limit lifts to 24.
int circlePointCount(double r, double tol) {
    constexpr double kPi = std::numbers::pi;
    // Written as a negation so that a NaN tolerance is caught too.
    if (!(tol > 0) || !std::isfinite(r)) return 24;
    const double step = std::acos(std::max(-1.0, 1 - tol / std::max(r, tol)));
    // When tol / r is so small that 1 − tol / r rounds to 1, the angle is 0 and must not become a
    // divisor.
    if (!(step > 0)) return 720;
    return static_cast<int>(std::clamp(std::ceil(kPi / step), 24.0, 720.0));
}

DecorStyle guideStyle(GuideKind kind) {
    switch (kind) {
    case GuideKind::Ref: return {0.5, Dash{6, 4}};
    case GuideKind::Base: return {0.3, Dash{2, 3}};
    case GuideKind::Tip:
    case GuideKind::Root: return {0.2, Dash{1, 3}};
    }
    return {};
}

namespace {

constexpr double kPi = std::numbers::pi;

DecorLine polyline(DecorFrame frame, const std::vector<Vec3>& points, DecorStyle style) {
    DecorLine line{frame, points, {}, style};
    line.along.reserve(points.size());
    double run = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        // Measured along the chords, so a circle's dashes run on from segment to segment instead
        // of restarting at each point.
        if (i > 0) run += length(points[i] - points[i - 1]);
        line.along.push_back(run);
    }
    return line;
}

DecorLine circle(DecorFrame frame, Point centre, double r, double top, double tol, DecorStyle style) {
    const int n = circlePointCount(r, tol);
    std::vector<Vec3> points;
    points.reserve(static_cast<size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
        // The modulo makes the last point use the angle 0 again, so the ring closes on exactly the
        // same coordinates; sin(2π) in floating point would miss them slightly.
        const double a = 2 * kPi * (i % n) / n;
        points.push_back({centre.x + r * std::cos(a), centre.y + r * std::sin(a), top});
    }
    return polyline(frame, points, style);
}

DecorFill disc(Point centre, double r, double top) {
    constexpr int kTriangles = 24;
    // The frame and alpha stay at DecorFill's defaults, so the disc turns with the part and is
    // opaque before the stroke colour's own alpha.
    DecorFill fill;
    fill.triangles.reserve(3 * kTriangles);
    auto rim = [&](int i) {
        const double a = 2 * kPi * i / kTriangles;
        return Vec3{centre.x + r * std::cos(a), centre.y + r * std::sin(a), top};
    };
    for (int i = 0; i < kTriangles; ++i) {
        fill.triangles.push_back({centre.x, centre.y, top});
        fill.triangles.push_back(rim(i));
        fill.triangles.push_back(rim(i + 1));
    }
    return fill;
}

void addGuides(DecorGeometry& out, const PartDecor& d, double top, double tol) {
    for (const GuideRing& g : d.guides)
        if (g.r > 0 && std::isfinite(g.r))
            out.lines.push_back(circle(DecorFrame::Position, {0, 0}, g.r, top, tol, guideStyle(g.kind)));
    // Guide circles look the same at any turn and stay in the position frame; rack lines follow
    // the part only if rackGuidesMove says so.
    const DecorFrame rackFrame = d.rackGuidesMove ? DecorFrame::Turned : DecorFrame::Position;
    for (const RackGuide& g : d.rackGuides)
        out.lines.push_back(polyline(rackFrame, {{d.rackX0, g.y, top}, {d.rackX1, g.y, top}}, guideStyle(g.kind)));
}

void addCentreMark(DecorGeometry& out, double h, double top, double tol) {
    const DecorStyle style{0.85, std::nullopt};
    out.lines.push_back(polyline(DecorFrame::Position, {{-h, 0, top}, {h, 0, top}}, style));
    out.lines.push_back(polyline(DecorFrame::Position, {{0, -h, top}, {0, h, top}}, style));
    out.lines.push_back(circle(DecorFrame::Position, {0, 0}, 0.35 * h, top, tol, style));
}

void addLabel(DecorGeometry& out, const std::vector<Polyline>& strokes, double top) {
    for (const Polyline& stroke : strokes) {
        // A stroke of one point has no segment to draw.
        if (stroke.size() < 2) continue;
        std::vector<Vec3> points;
        points.reserve(stroke.size());
        for (const Point& p : stroke) points.push_back({p.x, p.y, top});
        out.lines.push_back(polyline(DecorFrame::Turned, points, {1, std::nullopt}));
    }
}

} // namespace

DecorGeometry decorGeometry(const PartDecor& decor, double top, double tol, DecorSwitches switches) {
    DecorGeometry out;
    if (switches.guides) addGuides(out, decor, top, tol);
    if (switches.centerMarks) {
        // The cross and the marker are tested separately, so a part can have either one without
        // the other.
        if (decor.markHalf > 0) addCentreMark(out, decor.markHalf, top, tol);
        if (decor.marker && decor.marker->r > 0) out.fills.push_back(disc(decor.marker->centre, decor.marker->r, top));
    }
    if (switches.labels) addLabel(out, decor.label, top);
    return out;
}

std::optional<GroundGrid> groundGrid(const Camera3d& camera, double canvasWidth, double canvasHeight,
                                     const std::vector<Part3d>& parts, bool metric) {
    if (parts.empty()) return std::nullopt;
    double lowest = parts.front().mesh.z0;
    for (const Part3d& p : parts) lowest = std::min(lowest, p.mesh.z0);
    return groundGridBelow(camera, canvasWidth, canvasHeight, lowest, metric);
}

GroundGrid groundGridBelow(const Camera3d& camera, double canvasWidth, double canvasHeight, double lowest, bool metric) {
    // Sizes below one pixel count as 1, which keeps the divisions by H defined before the canvas
    // has a size.
    const double W = std::max(1.0, canvasWidth), H = std::max(1.0, canvasHeight);
    const double h = camera.dist * std::tan(camera.fov / 2);
    const GridSpacing spacing = gridSpacing(2 * h / H, metric);
    // The plane sinks by a thousandth of the view's half-height so that it doesn't coincide with
    // the lowest faces. With dist 200 and a 35° field of view, h is about 63: on an 800 × 400
    // canvas a pixel is 0.315 mm, the drop 0.063 mm and the half side 3 · 63 · 2, about 378 mm.
    return GroundGrid{camera.target.x, camera.target.y, lowest - 0.001 * h, 3 * h * std::max(1.0, W / H),
                      spacing.spacing, spacing.count};
}

// Returns a reference into `colours`, which must outlive its use.
const Rgba& colourOf(const Colours3d& colours, ColourRole role) {
    switch (role) {
    case ColourRole::Sel: return colours.sel;
    case ColourRole::Belt: return colours.belt;
    case ColourRole::Fill: break;
    }
    return colours.fill;
}

namespace {

std::string trimmed(std::string_view text) {
    size_t a = 0, b = text.size();
    while (a < b && std::isspace(static_cast<unsigned char>(text[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1]))) --b;
    return std::string(text.substr(a, b - a));
}

std::optional<Rgba> parseHex(const std::string& hex) {
    // Checking every character first keeps signs, blanks and "0x", which strtol would accept, out
    // of the conversion.
    for (char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    const size_t n = hex.size();
    if (n != 3 && n != 4 && n != 6 && n != 8) return std::nullopt;
    const size_t width = n <= 4 ? 1 : 2;
    double channel[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < n / width; ++i) {
        const double v = static_cast<double>(std::strtol(hex.substr(i * width, width).c_str(), nullptr, 16));
        // One digit over 15 equals the doubled digit over 255: "8" gives 8 / 15, the same as 136 /
        // 255 for "88". Without a fourth channel alpha stays 1.
        channel[i] = width == 1 ? v / 15 : v / 255;
    }
    return Rgba{channel[0], channel[1], channel[2], channel[3]};
}

// "r, g, b" or "r, g, b, a": channels 0 … 255, alpha 0 … 1.
std::optional<Rgba> parseChannels(const std::string& body) {
    double v[4] = {0, 0, 0, 1};
    int count = 0;
    const char* p = body.c_str();
    while (*p && count < 4) {
        char* end = nullptr;
        v[count++] = std::strtod(p, &end);
        if (end == p) return std::nullopt;
        p = end;
        while (*p == ' ' || *p == ',' || *p == '/') ++p;
    }
    // Text left after the fourth number, such as a fifth channel or a percent sign, makes the
    // whole colour unreadable, as do fewer than three numbers.
    if (count < 3 || *p) return std::nullopt;
    auto unit = [](double c) { return std::clamp(c / 255, 0.0, 1.0); };
    return Rgba{unit(v[0]), unit(v[1]), unit(v[2]), std::clamp(v[3], 0.0, 1.0)};
}

} // namespace

std::optional<Rgba> parseCssColour(std::string_view text) {
    const std::string t = trimmed(text);
    if (t.size() > 1 && t[0] == '#') return parseHex(t.substr(1));
    for (const char* prefix : {"rgba(", "rgb("}) {
        const std::string_view head(prefix);
        // The size test leaves room for the closing bracket, so the length passed to substr can't
        // go below zero; "rgb()" yields an empty body, which parseChannels refuses.
        if (t.size() > head.size() && t.compare(0, head.size(), head) == 0 && t.back() == ')')
            return parseChannels(t.substr(head.size(), t.size() - head.size() - 1));
    }
    return std::nullopt;
}

Colours3d coloursFromTheme(const std::function<std::string(std::string_view)>& property, const Colours3d& base) {
    Colours3d out = base;
    auto read = [&](std::string_view name) { return parseCssColour(property(name)); };
    // Overwrites whatever alpha the theme gave; an unreadable colour passes through as none.
    auto withAlpha = [](std::optional<Rgba> c, double alpha) {
        if (c) c->a = alpha;
        return c;
    };
    // An unreadable --gear-fill-3d falls through to --gear-fill just as an unset one does.
    if (auto c = read("--gear-fill-3d")) out.fill = *c;
    else if (auto f = read("--gear-fill")) out.fill = *f;
    if (auto c = read("--gear-sel")) out.sel = *c;
    if (auto c = read("--stroke")) out.stroke = *c;
    if (auto c = withAlpha(read("--grid"), 0.2)) out.grid = *c;
    if (auto c = withAlpha(read("--accent"), 0.85)) out.accent = *c;
    if (auto c = withAlpha(read("--belt"), 0.55)) out.belt = *c;
    return out;
}

} // namespace cogsmith

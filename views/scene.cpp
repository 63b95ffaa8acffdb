/*
 * Builds and updates the 2D stage as a tree of SVG nodes. sync does the structural work: it
 * creates, rebuilds, reorders and removes one group per placed object, guided by a RebuildKey;
 * frame then moves and re-cuts what those groups hold for the current drive angles and view.
 * Dashed curves are carried to screen pixels, cut there and carried back, so Screen's two matrices
 * run through the frame code. Nodes are held as integer ids with -1 for none. sync has to run
 * before frame has any object to move, and again after dispose.
 */
#include "views/scene.h"

#include "document/numbers.h"
#include "curves/stroke_font.h"
#include "geometry/belt.h"
#include "train/planetary.h"
#include "views/part_decor.h"
#include "views/scene_grid.h"
#include "views/scene_overlays.h"
#include "views/scene_paths.h"
#include "views/scene_readouts.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

namespace cogsmith {

// World millimetres per canvas pixel. The larger of the two ratios wins, so the whole view box
// fits and the other direction shows extra: a 200 × 100 box on a 400 × 400 canvas gives max(0.5,
// 0.25) = 0.5. An empty canvas, an empty box or a non-finite ratio gives 1, so callers can divide
// by the result.
double StageView::px() const {
    const double a = canvasWidth > 0 ? w / canvasWidth : 0;
    const double b = canvasHeight > 0 ? h / canvasHeight : 0;
    const double p = std::max(a, b);
    return p > 0 && std::isfinite(p) ? p : 1;
}

namespace {

constexpr double kPi = std::numbers::pi;
using Matrix = std::array<double, 6>;

// Matrices use SVG's order {a, b, c, d, e, f}: the first two entries are the image of the x axis,
// the next two that of the y axis, the last two the origin's. compose, inverse and apply below all
// rely on this layout.
Matrix translation(double x, double y) { return {1, 0, 0, 1, x, y}; }

// Angles travel as degrees with 4 decimals, so a part at rest keeps the very
// same matrix from frame to frame.
Matrix rotation(double theta, double x = 0, double y = 0) {
    // The entries are computed from the rounded angle, not from theta, so two angles that round to
    // the same 4 decimals give bit-identical matrices.
    const double deg = roundHalfUp(theta * 180 / kPi, 4);
    const double r = deg * kPi / 180;
    return {std::cos(r), std::sin(r), -std::sin(r), std::cos(r), x, y};
}

// A ∘ B: B first.
Matrix compose(const Matrix& A, const Matrix& B) {
    return {A[0] * B[0] + A[2] * B[1], A[1] * B[0] + A[3] * B[1], A[0] * B[2] + A[2] * B[3],
            A[1] * B[2] + A[3] * B[3], A[0] * B[4] + A[2] * B[5] + A[4], A[1] * B[4] + A[3] * B[5] + A[5]};
}

// Inverts the 2 × 2 part and carries the translation back through it. A singular or non-finite
// matrix yields the identity, so callers get finite numbers but no true inverse in that case.
Matrix inverse(const Matrix& m) {
    const double det = m[0] * m[3] - m[1] * m[2];
    if (det == 0 || !std::isfinite(det)) return {1, 0, 0, 1, 0, 0};
    const double a = m[3] / det, b = -m[1] / det, c = -m[2] / det, d = m[0] / det;
    return {a, b, c, d, -(a * m[4] + c * m[5]), -(b * m[4] + d * m[5])};
}

Point apply(const Matrix& m, Point p) { return {m[0] * p.x + m[2] * p.y + m[4], m[1] * p.x + m[3] * p.y + m[5]}; }

// How world millimetres meet the screen this frame.
struct Screen {
    // The part of the screen, in pixels, that dashed paths are cut to.
    ClipArea area;
    Matrix toWorld{1, 0, 0, 1, 0, 0}; // pixels, y down → world, y up
    Matrix fromWorld{1, 0, 0, 1, 0, 0};
    double px = 1;
    double width = 0, height = 0;
};

// The view box is centred on the canvas and widened to the canvas's shape. For the box 0, 0, 200 ×
// 100 on a 400 × 400 canvas: px = 0.5, W = H = 200, left = 0, top = 50 - 100 = -50. Pixel (0, 0)
// then lands at world (0, 50) and pixel (200, 200) at (100, -50), the box's centre with y turned
// up.
Screen screenOf(const StageView& view) {
    Screen s;
    s.px = view.px();
    s.width = view.canvasWidth;
    s.height = view.canvasHeight;
    const double W = view.canvasWidth * s.px, H = view.canvasHeight * s.px;
    const double left = view.x + view.w / 2 - W / 2, top = view.y + view.h / 2 - H / 2;
    // The view's y runs down while the world's runs up, hence the negative scale and the negated
    // top.
    s.toWorld = {s.px, 0, 0, -s.px, left, -top};
    s.fromWorld = inverse(s.toWorld);
    s.area = clipArea(view.canvasWidth, view.canvasHeight);
    return s;
}

// A part that has no form for an angle stands at 0.
double value(const std::optional<AngleForm>& form, const DriveAngles& angles) {
    return form ? evaluateForm(*form, angles) : 0;
}

// What an object group was built from. Comparing it is the whole cost of a
// sync for the objects an edit did not touch, so the record is compared as a
// value and the geometry by identity; holding the geometry keeps its address
// from being reused by a newer result while compared.
struct RebuildKey {
    // Left default when the key is worked out for comparison and filled in only once a group is
    // really built; matches therefore takes the design's object as its own argument instead of
    // reading o.record.
    DesignObject record;
    UnitSystem unitSystem = UnitSystem::Metric;
    bool labels = false;
    // Entries are compared by position, so a null one stands for geometry the object lacks, and
    // gaining or losing it counts as a change.
    std::vector<std::shared_ptr<const void>> geometry;
    std::vector<double> numbers; // rounded to 6 decimals
    RackDisplay mode = RackDisplay::Length;

    // The record is compared with the design's own object, so that an
    // unchanged object costs no copy of it.
    bool matches(const RebuildKey& o, const DesignObject& objectRecord) const {
        // The cheap comparisons come first; the full record comparison runs only when everything
        // else agrees. The size check also keeps the loop below within the other key's list.
        if (labels != o.labels || unitSystem != o.unitSystem || mode != o.mode || numbers != o.numbers ||
            geometry.size() != o.geometry.size())
            return false;
        for (size_t i = 0; i < geometry.size(); ++i)
            if (geometry[i].get() != o.geometry[i].get()) return false;
        return record == objectRecord;
    }
};

// Everything a wheel's part node draws.
struct Decor {
    std::vector<std::pair<std::string, double>> guides; // class, radius
    double markHalf = 0;
    std::vector<Loop> body;
    // Not owned: it points into the geometry handed to the builder, so a Decor must not be kept
    // beyond the build.
    const ToothedOutline* outline = nullptr; // construction curves
    std::optional<double> hub;
    Point marker;
    double markerR = 0;
    std::string member;
    bool markerFixed = false; // never grabbed (planets)
    std::string label;        // path data of the label strokes; empty: none
};

// What the stage draws of a part: its decor, its outline with the holes, and
// its construction curves. The caller adds a hub, and a planet's index to its
// member ("planet:0").
Decor drawnDecor(const PartDecor& part, const std::vector<Loop>& loops, const HoleSet* holes,
                 const ToothedOutline& outline) {
    // The holes are appended to the same list as the outline's loops, because buildPart draws them
    // as one path with the even-odd rule, which is what turns a loop inside the outline into an
    // opening. The label's polylines are likewise joined into one path string.
    Decor d;
    for (const GuideRing& g : part.guides) d.guides.push_back({std::string(guideKindName(g.kind)), g.r});
    d.markHalf = part.markHalf;
    if (part.marker) {
        d.marker = part.marker->centre;
        d.markerR = part.marker->r;
        d.member = partMemberName(part.marker->member);
        d.markerFixed = part.marker->fixed;
    }
    for (const Polyline& line : part.label) d.label += polylinePathData(line, false);
    d.body = loops;
    if (holes) d.body.insert(d.body.end(), holes->loops.begin(), holes->loops.end());
    d.outline = &outline;
    return d;
}

// Rounding keeps noise in the last digits of a recomputed length from forcing a rebuild; a change
// that alters the sixth decimal still does.
double keyNumber(double v) { return roundHalfUp(v, 6); }

// The pitch run of a chain or belt, each cubic sampled finely enough that the
// dashes of the drawn polyline follow the curve.
std::vector<Point> pitchPolyline(const WrapPath& path) {
    // Samples each cubic by how far its control polygon exceeds its chord. An excess of 0.02 mm
    // gives ceil(sqrt(10)) = 4 steps; a straight segment gives 1; the cap is 200. The 1e-12 keeps
    // the root's argument from going negative when rounding makes a straight polygon a hair
    // shorter than its chord.
    std::vector<Point> out;
    for (const CubicSegment& s : path.offsetLoop(0)) {
        const double polygon = length(s[1] - s[0]) + length(s[2] - s[1]) + length(s[3] - s[2]);
        const double chord = length(s[3] - s[0]);
        const int n = std::max(1, std::min(200, static_cast<int>(std::ceil(std::sqrt((polygon - chord + 1e-12) / 0.002)))));
        // The end point at i = n is left out because the next segment starts there; the last
        // segment meets the first when the path is drawn closed.
        for (int i = 0; i < n; ++i) out.push_back(evalCubic(s, static_cast<double>(i) / n));
    }
    return out;
}

// The profile height of a rack at rack coordinate u.
double rackHeight(const RackGeometry& r, double u) {
    // Tooth centres lie at p/2 plus whole pitches, so delta is the distance to the nearest one:
    // tip height up to wt, root depth from wr on, a straight flank between. With p = 6, wt = 1, wr
    // = 2, ha = 2, hf = 2.5 and u = 4.5, delta is 1.5 and the height 2 - 0.5 × 4.5 = -0.25. fmod
    // keeps the sign of its argument, hence the correction for negative remainders.
    double rem = std::fmod(u - r.p / 2, r.p);
    if (rem < 0) rem += r.p;
    const double delta = std::min(rem, r.p - rem);
    if (delta <= r.wt) return r.ha;
    if (delta >= r.wr) return -r.hf;
    return r.ha - (delta - r.wt) / (r.wr - r.wt) * (r.ha + r.hf);
}

} // namespace

// The trapezoid rack shown in a "fade" or "cut" window with its teeth moved
// by o (0 ≤ o < p).
std::string trapezoidRackPath(const RackGeometry& r, double x0, double x1, double o) {
    // Walks the outline from the lower left corner up to the profile, along the teeth to x1 and
    // down again; closing the path draws the back. The profile at x0 and x1 comes from rackHeight,
    // so a window edge may cut through a flank or a tip.
    const double bottom = -r.hf - r.body;
    std::vector<Point> pts{{x0, bottom}, {x0, rackHeight(r, x0 - o)}};
    // One tooth more than needed is tried at either end, and the window test below discards what
    // falls outside. For p = 6, x0 = 0, x1 = 12, o = 0 the range is -1 … 3 with centres -3, 3, 9,
    // 15 and 21, of which those at 3 and 9 give points.
    const int jLo = static_cast<int>(std::floor((x0 - o) / r.p)) - 1;
    const int jHi = static_cast<int>(std::ceil((x1 - o) / r.p)) + 1;
    for (int j = jLo; j <= jHi; ++j) {
        const double c = r.p / 2 + j * r.p + o;
        // The strict comparisons drop corners lying exactly on a window edge, since the edge
        // points are added separately and would be doubled.
        for (Point q : {Point{c - r.wr, -r.hf}, Point{c - r.wt, r.ha}, Point{c + r.wt, r.ha}, Point{c + r.wr, -r.hf}})
            if (q.x > x0 && q.x < x1) pts.push_back(q);
    }
    pts.push_back({x1, rackHeight(r, x1 - o)});
    pts.push_back({x1, bottom});
    return polylinePathData(pts, true);
}

// The node ids and caches behind Scene2D. It holds the tree by reference, so the tree must outlive
// the scene. Cached values such as hudShown, scaleShown and gridSpacingShown describe what the
// nodes currently draw, and have to be reset together with the nodes, which setup does.
struct Scene2D::Impl {
    SceneTree& tree;
    SceneOptions options;

    int world = -1, gridRect = -1, defs = -1, gridPattern = -1;
    int readouts = -1, scaleText = -1, hint = -1;
    static constexpr const char* kHint2d = "wheel: zoom \u00b7 drag: pan \u00b7 double-click: fit";
    static constexpr const char* kHint3d =
        "wheel: zoom \u00b7 drag: rotate \u00b7 shift-drag: pan \u00b7 double-click: fit";
    // Compared by address, not by content: setHint is given one of the two constants above, so a
    // new text must be a constant with a lasting address too.
    const char* hintShown = nullptr;
    std::vector<int> hudNodes; // one path per HUD line, reused
    // The HUD as last drawn: its lines, when they were worked out, and the
    // canvas height they were placed for; the scale readout's text.
    std::vector<std::string> hudShown;
    std::optional<double> hudTime;
    double hudCanvasHeight = -1;
    std::string scaleShown;
    int objectsLayer = -1, overlayLayer = -1, meshGroup = -1, loa = -1, contacts = -1, dimensions = -1;
    double gridSpacingShown = 0;
    int gridCountShown = 0;
    // Not reset by setup, so ids made after the layers are recreated do not repeat earlier ones.
    int serial = 0; // makes the ids of shared definitions unique

    // A wheel's two nested nodes: pos carries the translation, spin inside it the rotation. What
    // must not turn hangs from pos, what turns with the wheel from spin. A default Part, with both
    // at -1, stands for a wheel that is absent. The zeros in clipped can match no real view, whose
    // scale entry is positive, so the first frame always cuts the guides.
    struct Part {
        int pos = -1, spin = -1;
        std::vector<std::pair<int, double>> guides; // node, radius
        std::array<double, 5> clipped{};           // screen centre, radius, canvas the guides were cut for
    };
    // The nodes of one object and what moving them needs. One struct serves all kinds, and the ids
    // a kind does not use stay -1, which frameObject tests. A rebuild replaces the whole struct,
    // so its caches start empty and the new nodes get their paths on the next frame.
    struct Group {
        int node = -1;
        RebuildKey key;
        ObjectType kind = ObjectType::Gear;
        int level = 0;
        std::vector<Part> parts; // gear: one; planetary: ring, sun, planets; chain, belt: A, B
        int carrier = -1;
        int set = -1;                      // chain, belt: the group turned by ψ
        std::vector<int> links, teeth;     // chain links; belt teeth (edge copies, then body copies)
        int edgeBand = -1, stripe = -1;
        double back = 0, radiusA = 0;
        // rack
        int rackFrame = -1, moving = -1, body = -1, consInner = -1;
        RackWindow window;
        // Dashed paths cut to the screen: the pitch run of a chain or belt, the
        // rack's guide lines; redone only when their screen placement changes.
        int pitch = -1;
        std::vector<Point> pitchPoints;
        std::vector<std::pair<int, double>> rackGuides; // node, height
        std::array<double, 8> clipped{};
    };
    std::map<int, Group> groups;
    std::vector<int> dimensionNodes; // reused frame to frame

    Impl(SceneTree& t, SceneOptions o) : tree(t), options(o) { setup(); }

    // False after dispose, and also when the tree itself has lost the world node; sync reacts by
    // running setup, the frame methods by doing nothing.
    bool live() const { return world >= 0 && tree.exists(world); }

    // Creates the fixed layers, from the constructor and again from sync when the world node is
    // gone. Caches are cleared first, as they describe nodes that no longer exist. Siblings paint
    // in the order they are created, so the grid lies under the objects and the overlays above
    // them. The world's flip lets everything inside it be written in millimetres with y up.
    void setup() {
        groups.clear();
        dimensionNodes.clear();
        hudNodes.clear();
        hudShown.clear();
        hudTime.reset();
        hudCanvasHeight = -1;
        scaleShown.clear();
        hintShown = nullptr;
        gridSpacingShown = 0;
        gridCountShown = 0;
        world = tree.create(SceneTree::kRoot, "g", {{"class", "world"}, {"transform", "scale(1,-1)"}});
        defs = tree.create(world, "defs");
        gridPattern = tree.create(defs, "pattern",
                                  {{"id", "gridpattern"}, {"patternUnits", "userSpaceOnUse"}, {"x", "0"}, {"y", "0"}});
        gridRect = tree.create(world, "rect", {{"class", "gridrect"}, {"fill", "url(#gridpattern)"}});
        objectsLayer = tree.create(world, "g", {{"class", "objectsLayer"}});
        overlayLayer = tree.create(world, "g", {{"class", "overlayLayer"}});
        meshGroup = tree.create(overlayLayer, "g", {{"class", "mesh"}});
        loa = tree.create(meshGroup, "path", {{"class", "loa"}});
        contacts = tree.create(meshGroup, "path", {{"class", "contacts"}});
        dimensions = tree.create(overlayLayer, "g", {{"class", "dimension"}});
        // The bottom line is drawn in screen pixels, y down, over the world.
        if (!options.readouts) return;
        readouts = tree.create(SceneTree::kRoot, "g", {{"class", "readouts"}});
        scaleText = tree.create(readouts, "path", {{"class", "readout scale"}});
        hint = tree.create(readouts, "path", {{"class", "readout hint"}});
        setHint(kHint2d);
    }

    void setHint(const char* text) {
        // Runs every frame, so the unchanged case returns before any glyph strokes are worked out.
        if (hintShown == text) return;
        tree.set(hint, "d", readoutPathData(text));
        hintShown = text;
    }

    // Whether the HUD lines are due again at `now` (ms): at most every 100 ms,
    // and at once when the clock went back.
    bool hudDue(std::optional<double> now) const {
        // A caller without a clock gets fresh lines on every call, and so does the first draw.
        if (!now || !hudTime) return true;
        return *now - *hudTime >= 100 || *now < *hudTime;
    }

    // The glyph strokes are worked out only when a text changed: a running
    // train changes its HUD every refresh, the scale only while zooming.
    void frameReadouts(const StageView& view, const std::vector<std::string>& lines, bool in3d = false) {
        // Without readouts setup made none of these nodes, so there is nothing to address below.
        if (!options.readouts) return;
        setHint(in3d ? kHint3d : kHint2d);
        // lines may be hudShown itself, passed in while the text is not yet due. Then only a
        // changed canvas height leads in here, no glyphs are redone, and the lines just get their
        // new positions. hudNodes and hudShown have the same length after each pass.
        if (lines != hudShown || view.canvasHeight != hudCanvasHeight) {
            // The HUD stands above the hint, one line every 14 pixels.
            while (hudNodes.size() > lines.size()) {
                tree.remove(hudNodes.back());
                hudNodes.pop_back();
            }
            for (size_t i = 0; i < lines.size(); ++i) {
                if (i == hudNodes.size()) hudNodes.push_back(tree.create(readouts, "path", {{"class", "readout hud"}}));
                if (i >= hudShown.size() || lines[i] != hudShown[i]) tree.set(hudNodes[i], "d", readoutPathData(lines[i]));
                // For a canvas 600 pixels high and two lines, the lines stand at 552 and 566,
                // above the hint at 580.
                const double y = view.canvasHeight - 20 - 14.0 * static_cast<double>(lines.size() - i);
                tree.set(hudNodes[i], "transform", "translate(8 " + sceneNumber(y) + ")");
            }
            hudShown = lines;
            hudCanvasHeight = view.canvasHeight;
        }
        const double px = view.px();
        const double W = view.canvasWidth * px * options.gridCover, H = view.canvasHeight * px * options.gridCover;
        const double left = view.x + view.w / 2 - W / 2, top = view.y + view.h / 2 - H / 2;
        // Scaling by px makes one unit in this layer one canvas pixel, so the text keeps its size
        // at any zoom. The layer hangs from the root, outside the world's flip, so its glyphs are
        // not mirrored.
        tree.setTransform(readouts, {px, 0, 0, px, left, top});
        const std::string bottom = sceneNumber(view.canvasHeight - 20);
        // The 3D view shows no scale; the empty text clears what a 2D frame left there, and the
        // comparison lets the text return on the next 2D frame.
        const std::string scale = in3d ? std::string() : scaleReadout(px);
        if (scale != scaleShown) {
            tree.set(scaleText, "d", readoutPathData(scale));
            scaleShown = scale;
        }
        tree.set(scaleText, "transform", "translate(" + sceneNumber(view.canvasWidth - 120) + " " + bottom + ")");
        tree.set(hint, "transform", "translate(8 " + bottom + ")");
    }

    // ---- building -------------------------------------------------------

    Part buildPart(int parent, int id, const Decor& d) {
        Part part;
        part.pos = tree.create(parent, "g", {{"class", "part"}});
        if (!d.guides.empty()) {
            // A radius that is zero, negative or not finite gets no node at all, so placePart need
            // not check it again.
            const int guides = tree.create(part.pos, "g", {{"class", "guides"}});
            // Cut to the screen every frame it moves (see placePart).
            for (const auto& [cls, r] : d.guides)
                if (r > 0 && std::isfinite(r)) part.guides.push_back({tree.create(guides, "path", {{"class", cls}}), r});
        }
        // The mark is a cross of half-length n with a circle of 0.35 n: for n = 4 the arms are 8
        // mm long and the circle's radius is 1.4 mm.
        const double n = d.markHalf;
        tree.create(part.pos, "path",
                    {{"class", "centermark"},
                     {"d", polylinePathData({{-n, 0}, {n, 0}}, false) + polylinePathData({{0, -n}, {0, n}}, false) +
                               circlePathData({0, 0}, 0.35 * n)}});
        part.spin = tree.create(part.pos, "g", {{"class", "spin"}});
        tree.create(part.spin, "path", {{"class", "body"}, {"fill-rule", "evenodd"}, {"d", loopsPathData(d.body)}});
        if (d.hub && *d.hub > 0)
            tree.create(part.spin, "circle", {{"class", "hub"}, {"cx", "0"}, {"cy", "0"}, {"r", sceneNumber(*d.hub)}});
        if (options.construction && d.outline)
            buildConstruction(part.spin, d.outline->outline, d.outline->types, "construction");
        // The marker carries the object's id and the member name as data attributes, which tie
        // this node to the wheel it belongs to.
        tree.create(part.spin, "circle",
                    {{"class", d.markerFixed ? "firstmarker fixed" : "firstmarker"},
                     {"cx", sceneNumber(d.marker.x)},
                     {"cy", sceneNumber(d.marker.y)},
                     {"r", sceneNumber(d.markerR)},
                     {"data-id", std::to_string(id)},
                     {"data-member", d.member}});
        if (!d.label.empty()) {
            const int label = tree.create(part.spin, "g", {{"class", "label"}});
            tree.create(label, "path", {{"d", d.label}});
        }
        return part;
    }

    // The curves by segment type, and the Bézier nodes.
    int buildConstruction(int parent, const Path& outline, const std::vector<SegmentType>& types,
                          const std::string& cls) {
        const int group = tree.create(parent, "g", {{"class", cls}});
        const int curves = tree.create(group, "g", {{"class", "curves"}});
        // Segments of one type share a single path, so the node count follows the number of types
        // rather than of segments. The separate order list keeps the types in order of first
        // appearance, which the map alone would sort by name.
        std::map<std::string, std::vector<CubicSegment>> byType;
        std::vector<std::string> order;
        for (size_t i = 0; i < outline.size(); ++i) {
            // A segment beyond the end of the types list is drawn as a tip.
            const std::string type(i < types.size() ? segmentTypeName(types[i]) : segmentTypeName(SegmentType::Tip));
            if (!byType.count(type)) order.push_back(type);
            byType[type].push_back(outline[i]);
        }
        for (const std::string& type : order)
            tree.create(curves, "path", {{"class", "seg " + type}, {"d", segmentsPathData(byType[type])}});
        const int nodes = tree.create(group, "g", {{"class", "nodes"}});
        std::string handles;
        std::vector<Point> ctrl, anchors;
        for (const CubicSegment& s : outline) {
            // Each segment contributes its start point only, since its end is the start of the
            // next. Straight segments get an anchor but no control points or handles.
            anchors.push_back(s[0]);
            if (isStraight(s)) continue;
            appendLine(handles, s[0], s[1]);
            appendLine(handles, s[3], s[2]);
            ctrl.push_back(s[1]);
            ctrl.push_back(s[2]);
        }
        tree.create(nodes, "path", {{"class", "handles"}, {"d", handles}});
        tree.create(nodes, "path", {{"class", "ctrl"}, {"d", dotsPathData(ctrl)}});
        tree.create(nodes, "path", {{"class", "anchors"}, {"d", dotsPathData(anchors)}});
        return group;
    }

    // Everything of the key but the record, which is added when the group is built.
    RebuildKey rebuildKey(const PartGeometry& g, const ObjectPlacement& s, UnitSystem unitSystem,
                          bool labels) const {
        RebuildKey key;
        key.unitSystem = unitSystem;
        key.labels = labels;
        // Held as shared pointers: null entries are kept so that the positions mean the same in
        // every key.
        key.geometry = {g.gear,        g.ring,        g.rack,        g.set,
                        g.sprockets[0], g.sprockets[1], g.pulleys[0], g.pulleys[1],
                        g.holes,        g.wheelHoles[0], g.wheelHoles[1],
                        g.sunHoles,     g.planetHoles,   g.ringHoles};
        // The pitch path is held by value and has no address to compare, so the lengths that shape
        // it are compared as rounded numbers. The count is included because it sets how many links
        // or belt teeth are created.
        if (g.kind == ObjectType::Chain || g.kind == ObjectType::Belt) {
            for (double v : {g.path.RA, g.path.RB, g.path.d, g.path.p, g.path.total}) key.numbers.push_back(keyNumber(v));
            key.numbers.push_back(g.count);
        }
        // The displayed window depends on the placement as well as on the geometry, so a move that
        // changes it must be caught here; the body, gradients and clip are all built for one
        // window.
        if (g.kind == ObjectType::Rack) {
            const RackWindow w = rackDisplayWindow(g, s);
            key.mode = w.mode;
            for (double v : {keyNumber(w.x0), keyNumber(w.x1), keyNumber(w.margin), double(w.teeth), double(w.k0)})
                key.numbers.push_back(v);
        }
        return key;
    }

    void buildObject(Group& G, const DesignObject& record, const PartGeometry& g, const ObjectPlacement& s,
                     UnitSystem unitSystem, bool labels, int before) {
        const int id = record.id;
        // Passing the old group's node as `before` gives the new one its place in the paint order.
        // The node is created even when the geometry for the kind is missing; the group then
        // simply stays empty.
        G.node = tree.create(objectsLayer, "g", {{"class", "obj"}, {"data-id", std::to_string(id)}}, before);
        G.kind = g.kind;
        // Guides, centre marks, markers and labels are the ones the 3D view shows.
        const std::vector<PartDecor> decors = objectDecors(record, g, s, unitSystem, labels);
        if (g.kind == ObjectType::Gear && g.gear && !decors.empty()) {
            G.parts.push_back(buildPart(G.node, id, drawnDecor(decors[0], g.gear->loops, g.holes.get(), *g.gear)));
        } else if (g.kind == ObjectType::Internal && g.ring && !decors.empty()) {
            G.parts.push_back(buildPart(G.node, id, drawnDecor(decors[0], g.ring->loops, g.holes.get(), *g.ring)));
        } else if (g.kind == ObjectType::Planetary && g.set && g.set->sun && g.set->planet && g.set->ring) {
            buildPlanetary(G, id, g, s, decors);
        } else if (g.kind == ObjectType::Chain && g.chain) {
            buildChain(G, id, g, decors);
        } else if (g.kind == ObjectType::Belt && g.belt) {
            buildBelt(G, id, g, decors);
        } else if (g.kind == ObjectType::Rack && g.rack) {
            buildRack(G, g, s, decors.empty() ? nullptr : &decors[0]);
        }
    }

    // Decors: ring, sun, then one per planet.
    void buildPlanetary(Group& G, int id, const PartGeometry& g, const ObjectPlacement& s,
                        const std::vector<PartDecor>& decors) {
        const PlanetarySet& set = *g.set;
        // decors[2 + k] is read for every planet, so a list of any other length draws nothing
        // rather than reading past its end.
        if (decors.size() != 2 + s.planets.size()) return;
        // The ring is built first, then the carrier, the sun and the planets, so the arms lie over
        // the ring and under the other wheels. parts gets only the wheels: planet k is parts[k +
        // 2].
        G.parts.push_back(buildPart(G.node, id, drawnDecor(decors[0], set.ring->loops, g.ringHoles.get(), *set.ring)));

        // The carrier arms, from the centre to each planet in the carrier frame.
        G.carrier = tree.create(G.node, "g", {{"class", "carrier"}});
        std::string arms;
        for (size_t k = 0; k < s.planets.size(); ++k) {
            // Without a mounting angle for a planet the arms are spaced evenly, at 0°, 120° and
            // 240° for three. The carrier group is turned as a whole each frame, so the arms are
            // drawn once.
            const double phi = k < g.angles.size() ? g.angles[k] : 2 * kPi * k / std::max<size_t>(1, s.planets.size());
            arms += polylinePathData({{0, 0}, {g.a * std::cos(phi), g.a * std::sin(phi)}}, false);
        }
        tree.create(G.carrier, "path", {{"class", "arms"}, {"d", arms}});

        G.parts.push_back(buildPart(G.node, id, drawnDecor(decors[1], set.sun->loops, g.sunHoles.get(), *set.sun)));
        for (size_t k = 0; k < s.planets.size(); ++k) {
            Decor d = drawnDecor(decors[2 + k], set.planet->loops, g.planetHoles.get(), *set.planet);
            d.member += ":" + std::to_string(k);
            G.parts.push_back(buildPart(G.node, id, d));
        }
    }

    // Decors: one per sprocket the set has, A before B.
    void buildChain(Group& G, int id, const PartGeometry& g, const std::vector<PartDecor>& decors) {
        const ChainSize& row = *g.chain;
        const double p = row.p;
        G.set = tree.create(G.node, "g", {{"class", "chainset"}});
        size_t next = 0;
        for (int i = 0; i < 2; ++i) {
            // An absent sprocket still takes a slot, so parts[0] stays wheel A and parts[1] wheel
            // B. next moves on only for a wheel that is drawn, because the decors leave absent
            // wheels out: with B alone, B uses decors[0].
            if (!g.sprockets[i] || next >= decors.size()) {
                G.parts.push_back({});
                continue;
            }
            const SprocketOutline& S = *g.sprockets[i];
            Decor d = drawnDecor(decors[next++], S.loops, g.wheelHoles[i].get(), S);
            if (g.hubs[i]) d.hub = g.hubs[i]->r;
            G.parts.push_back(buildPart(G.set, id, d));
        }
        // One outer and one inner link shape, used by every link.
        const std::string base = "link" + std::to_string(++serial);
        // Each link is a reference to one of two shared shapes, so a long chain costs one small
        // node per link and a frame only sets transforms. The shapes have their first pin at the
        // origin and the second at (p, 0), the frame in which frameObject places them.
        const int shapes = tree.create(G.node, "defs");
        const LinkStyle outer = linkStyle(row, LinkKind::Outer), inner = linkStyle(row, LinkKind::Inner);
        tree.create(shapes, "path",
                    {{"id", base + "o"}, {"class", "link outer"}, {"fill-rule", "evenodd"},
                     {"d", loopsPathData({linkPlateOutline(p, outer.depth, outer.waist)})}});
        std::string innerPath = loopsPathData({linkPlateOutline(p, inner.depth, inner.waist)});
        for (double x : {0.0, p}) {
            if (inner.roller > 0) innerPath += circlePathData({x, 0}, inner.roller / 2);
            if (inner.pin > 0) innerPath += circlePathData({x, 0}, inner.pin / 2);
        }
        tree.create(shapes, "path", {{"id", base + "i"}, {"class", "link inner"}, {"d", innerPath}});
        G.pitch = tree.create(G.set, "path", {{"class", "pitch-path mesh"}});
        G.pitchPoints = pitchPolyline(g.path);
        const int chain = tree.create(G.set, "g", {{"class", "chain"}});
        const int even = tree.create(chain, "g", {{"class", "links outer"}});
        const int odd = tree.create(chain, "g", {{"class", "links inner"}});
        // Even places hold outer links and odd ones inner links. All inner links are created in
        // the later group and so paint over the outer ones. The index in links is the position
        // along the chain, whichever group holds the node.
        G.links.assign(std::max(0, g.count), -1);
        for (int i = 0; i < g.count; i += 2) G.links[i] = tree.create(even, "use", {{"href", "#" + base + "o"}});
        for (int i = 1; i < g.count; i += 2) G.links[i] = tree.create(odd, "use", {{"href", "#" + base + "i"}});
    }

    // Decors: one per pulley the set has, A before B.
    void buildBelt(Group& G, int id, const PartGeometry& g, const std::vector<PartDecor>& decors) {
        const BeltProfile& profile = *g.belt;
        G.set = tree.create(G.node, "g", {{"class", "beltset"}});
        size_t next = 0;
        for (int i = 0; i < 2; ++i) {
            if (!g.pulleys[i] || next >= decors.size()) {
                G.parts.push_back({});
                continue;
            }
            const PulleyOutline& P = *g.pulleys[i];
            G.parts.push_back(buildPart(G.set, id, drawnDecor(decors[next++], P.loops, g.wheelHoles[i].get(), P)));
        }
        // Kept because frameObject needs them each frame, for the edge's width and the stripe's
        // offset.
        G.back = profile.back;
        G.radiusA = g.path.RA;
        const int belt = tree.create(G.set, "g", {{"class", "belt"}});
        // The belt is drawn twice: a slightly wider copy in the edge group first, then the body
        // over it, so the rim of the lower copy shows as an outline. The edge band gets its width
        // in frameObject, as it depends on the zoom.
        const int edge = tree.create(belt, "g", {{"class", "edge"}});
        const int body = tree.create(belt, "g", {{"class", "body"}});
        // The band is a centre line stroked with the thickness of the back, so its offset is that
        // of the middle of the back. For a flat belt that is the pitch line itself.
        const Loop band = g.path.offsetLoop(g.flat ? 0 : -profile.a + profile.back / 2);
        const std::string bandPath = loopsPathData({band});
        G.edgeBand = tree.create(edge, "path", {{"class", "band"}, {"d", bandPath}});
        tree.create(body, "path", {{"class", "band"}, {"d", bandPath}, {"stroke-width", sceneNumber(profile.back)}});
        // A flat belt has no teeth to show its motion, so a dashed stripe a quarter of the band's
        // width takes over that task.
        if (g.flat) {
            G.stripe = tree.create(body, "path",
                                   {{"class", "stripe"},
                                    {"d", bandPath},
                                    {"stroke-width", sceneNumber(0.25 * profile.back)},
                                    {"stroke-dasharray", "6 6"}});
        } else {
            const std::string shape = "tooth" + std::to_string(++serial);
            const int shapes = tree.create(G.node, "defs", {}, G.set);
            tree.create(shapes, "path", {{"id", shape}, {"d", loopsPathData({beltToothOutline(profile)})}});
            // teeth holds all edge copies first and then all body copies, so copy q of the body is
            // at q + count; frameObject splits the list in half on that basis.
            for (int sub : {edge, body})
                for (int q = 0; q < g.count; ++q)
                    G.teeth.push_back(tree.create(sub, "use", {{"class", "tooth"}, {"href", "#" + shape}}));
        }
        G.pitch = tree.create(G.set, "path", {{"class", "pitch-path mesh"}});
        G.pitchPoints = pitchPolyline(g.path);
    }

    // The guide lines come from the rack's decor; none without one.
    void buildRack(Group& G, const PartGeometry& g, const ObjectPlacement& s, const PartDecor* decor) {
        const RackGeometry& r = *g.rack;
        const RackWindow w = rackDisplayWindow(g, s);
        G.window = w;
        G.rackFrame = tree.create(G.node, "g", {{"class", "rackframe"}});
        // In Length mode the rack is a fixed piece that slides, so guides and body hang from a
        // moving group. In the other modes the window stands still in the rack's frame and the
        // teeth run through it, so the body's path is rewritten each frame.
        const bool length = w.mode == RackDisplay::Length;
        std::string lineStroke, fillRef;
        if (w.mode == RackDisplay::Fade) {
            // Both ends fade out over the margin.
            const std::string base = "fade" + std::to_string(++serial);
            const int shapes = tree.create(G.node, "defs", {}, G.rackFrame);
            const double span = w.x1 - w.x0;
            // The fade's share of the span at each end. With p = 6, a margin of 40 and a span of
            // 200: max(12, 20) = 20, so e = 0.1 and the stops lie at 0, 0.1, 0.9 and 1. Limiting
            // the inner stops to 0.5 keeps them in order when the span is short.
            const double e = span > 0 ? std::min(w.margin, std::max(2 * r.p, w.margin / 2)) / span : 0;
            const double offsets[4] = {0, std::min(0.5, e), std::max(0.5, 1 - e), 1};
            const char* opacity[4] = {"0", "1", "1", "0"};
            for (const char* which : {"fill", "line"}) {
                // userSpaceOnUse ties the gradient to the window's x0 and x1. With the default
                // bounding-box units a horizontal guide line, whose box has no height, would not
                // be painted.
                const int grad = tree.create(shapes, "linearGradient",
                                             {{"id", base + which},
                                              {"class", std::string("fade-") + which},
                                              {"gradientUnits", "userSpaceOnUse"},
                                              {"x1", sceneNumber(w.x0)},
                                              {"y1", "0"},
                                              {"x2", sceneNumber(w.x1)},
                                              {"y2", "0"}});
                for (int i = 0; i < 4; ++i)
                    tree.create(grad, "stop", {{"offset", sceneNumber(offsets[i])}, {"stop-opacity", opacity[i]}});
            }
            fillRef = "url(#" + base + "fill)";
            lineStroke = "url(#" + base + "line)";
        }
        if (length) G.moving = tree.create(G.rackFrame, "g", {{"class", "moving"}});
        const int holder = length ? G.moving : G.rackFrame;
        const int guides = tree.create(holder, "g", {{"class", "guides"}});
        if (decor)
            for (const RackGuide& line : decor->rackGuides)
                G.rackGuides.push_back(
                    {tree.create(guides, "path", {{"class", std::string(guideKindName(line.kind))}, {"stroke", lineStroke}}),
                     line.y});
        std::string bodyPath;
        RackOutline cons;
        if (length) {
            // Exactly the window's teeth, first to last: k0 = -5 with 10 teeth is the range -5 …
            // 4.
            cons = r.outline(w.k0, w.k0 + w.teeth - 1);
            bodyPath = loopsPathData({cons.segs});
        } else {
            bodyPath = trapezoidRackPath(r, w.x0, w.x1, 0);
            // More teeth than the window shows, as the curves slide to the right by up to one
            // pitch and the clip below removes the surplus. For p = 6 and a window from -20 to 20
            // the range is -6 … 5.
            cons = r.outline(static_cast<int>(std::floor(w.x0 / r.p)) - 2, static_cast<int>(std::ceil(w.x1 / r.p)) + 1);
        }
        G.body = tree.create(holder, "path",
                             {{"class", "body"}, {"fill-rule", "evenodd"}, {"d", bodyPath}, {"fill", fillRef}, {"stroke", lineStroke}});
        if (options.construction) {
            std::string clip;
            if (!length) {
                const std::string id = "rackclip" + std::to_string(++serial);
                const int shapes = tree.create(G.node, "defs", {}, G.rackFrame);
                const int path = tree.create(shapes, "clipPath", {{"id", id}});
                const double y0 = -r.hf - r.body - r.m, y1 = r.ha + r.m;
                tree.create(path, "rect",
                            {{"x", sceneNumber(w.x0)}, {"y", sceneNumber(y0)}, {"width", sceneNumber(w.x1 - w.x0)},
                             {"height", sceneNumber(y1 - y0)}});
                clip = "url(#" + id + ")";
            }
            // The clip sits on the outer group and the movement on the inner one, so the clip
            // stays with the window while the curves slide beneath it. Swapping them would drag
            // the clip along.
            const int outer = tree.create(G.rackFrame, "g", {{"class", "rackconstruction"}, {"clip-path", clip}});
            G.consInner = tree.create(outer, "g");
            buildConstruction(G.consInner, cons.segs, cons.types, "construction");
        }
    }

    // ---- per frame --------------------------------------------------------

    void placePart(Part& part, Point centre, double theta, const Screen& screen, const Matrix& parent = translation(0, 0)) {
        if (part.pos < 0) return;
        tree.setTransform(part.pos, translation(centre.x, centre.y));
        tree.setTransform(part.spin, rotation(theta));
        if (part.guides.empty()) return;
        const Matrix local = compose(parent, translation(centre.x, centre.y));
        const Point c = apply(screen.fromWorld, apply(local, {0, 0}));
        const std::array<double, 5> now{c.x, c.y, 1 / screen.px, screen.width, screen.height};
        if (now == part.clipped) return; // the guides are cut for this very view
        part.clipped = now;
        // The circle is cut in pixels, with a radius of r / px: 20 mm at 0.1 mm per pixel is 200.
        // `out` brings the pieces back to the frame of pos, where the guide nodes hang.
        const Matrix out = compose(inverse(local), screen.toWorld);
        for (const auto& [node, r] : part.guides) tree.set(node, "d", clippedCirclePath(c, r / screen.px, screen.area, out));
    }

    // Cuts the group's dashed paths for the screen when their placement
    // (`local`: their frame → world) changed.
    void clipGroupPaths(Group& G, const Matrix& local, const Screen& screen) {
        const Matrix toScreen = compose(screen.fromWorld, local);
        const std::array<double, 8> now{toScreen[0], toScreen[1], toScreen[2], toScreen[3],
                                        toScreen[4], toScreen[5], screen.width, screen.height};
        if (now == G.clipped) return;
        G.clipped = now;
        const Matrix back = inverse(toScreen);
        if (G.pitch >= 0) {
            std::vector<Point> pts;
            pts.reserve(G.pitchPoints.size());
            // The points stay as built and a transformed copy is cut, so no error builds up over
            // many frames.
            for (Point p : G.pitchPoints) pts.push_back(apply(toScreen, p));
            tree.set(G.pitch, "d", clippedPolylinePath(pts, true, screen.area, back));
        }
        for (const auto& [node, y] : G.rackGuides)
            tree.set(node, "d",
                     clippedPolylinePath({apply(toScreen, {G.window.x0, y}), apply(toScreen, {G.window.x1, y})}, false,
                                         screen.area, back));
    }

    // Moves one built group to the given drive angles. Nodes come from buildObject and are not
    // added or removed here. g and s must be those the group was last synced with, since indices
    // such as planet k at parts[k + 2] are taken over unchecked in kind.
    void frameObject(Group& G, const PartGeometry& g, const ObjectPlacement& s, const DriveAngles& angles,
                     const Screen& screen) {
        const double px = screen.px;
        if (G.kind == ObjectType::Gear || G.kind == ObjectType::Internal) {
            if (!G.parts.empty()) placePart(G.parts[0], {s.x, s.y}, value(s.rot, angles), screen);
        } else if (G.kind == ObjectType::Planetary) {
            if (G.parts.size() < 2) return;
            placePart(G.parts[0], {s.x, s.y}, value(s.ring, angles), screen);
            placePart(G.parts[1], {s.x, s.y}, value(s.sun, angles), screen);
            if (G.carrier >= 0) tree.setTransform(G.carrier, rotation(value(s.carrier, angles), s.x, s.y));
            // A planet's centre circles the set's centre at radius a by phi, while rot is its own
            // turn; the planets are not children of the carrier node, so the two angles are
            // applied separately. The double bound covers a group built without its planets.
            for (size_t k = 0; k < s.planets.size() && k + 2 < G.parts.size(); ++k) {
                const double phi = evaluateForm(s.planets[k].phi, angles);
                placePart(G.parts[k + 2], {s.x + g.a * std::cos(phi), s.y + g.a * std::sin(phi)},
                          evaluateForm(s.planets[k].rot, angles), screen);
            }
        } else if (G.kind == ObjectType::Chain || G.kind == ObjectType::Belt) {
            const double psi = s.psi.value_or(0);
            const Matrix set = rotation(psi, s.x, s.y);
            tree.setTransform(G.set, set);
            if (G.parts.size() == 2) {
                // The wheels hang inside the set's group, which is already turned by psi, so it is
                // subtracted from their angles: a wheel at 50° in a set at 30° is turned by 20°
                // here.
                placePart(G.parts[0], {0, 0}, value(s.A, angles) - psi, screen, set);
                placePart(G.parts[1], {g.path.d, 0}, value(s.B, angles) - psi, screen, set);
            }
            clipGroupPaths(G, set, screen);
            // The path's position in pitches: one tooth of wheel A feeds one link. With NA = 20,
            // an angle of π/10 gives 1, so each link stands where its neighbour was at 0.
            const double start = g.NA > 0 ? value(s.chainParam, angles) / (2 * kPi / g.NA) : 0;
            for (size_t i = 0; i < G.links.size(); ++i) {
                // A link spans two neighbouring pins. Its direction is taken from pin to pin
                // rather than from the path's tangent, so that both ends sit on the path where it
                // bends.
                const Point a = g.path.pos(start + i).point, b = g.path.pos(start + i + 1).point;
                tree.setTransform(G.links[i], rotation(std::atan2(b.y - a.y, b.x - a.x), a.x, a.y));
            }
            const size_t count = G.teeth.size() / 2;
            for (size_t q = 0; q < count; ++q) {
                const WrapPath::Position at = g.path.pos(start + q);
                const Point t = unit(at.tangent);
                // x runs along the belt and y along the normal to its right. For t = (1, 0) this
                // is {1, 0, 0, -1}, a mirror image rather than a turn, which is why rotation()
                // cannot be used here.
                const Matrix m{t.x, t.y, t.y, -t.x, at.point.x, at.point.y};
                tree.setTransform(G.teeth[q], m);
                tree.setTransform(G.teeth[q + count], m);
            }
            // One screen pixel of edge on either side at any zoom: with a back of 1.5 mm and 0.1
            // mm per pixel the width is 1.7 mm.
            if (G.edgeBand >= 0) tree.set(G.edgeBand, "stroke-width", sceneNumber(G.back + 2 * px));
            // An angle in radians times a radius is a length along the belt in mm, the unit the
            // dashes are measured in.
            if (G.stripe >= 0)
                tree.set(G.stripe, "stroke-dashoffset",
                         sceneNumber(value(s.chainParam, angles) * (G.radiusA + G.back / 2)));
        } else if (G.kind == ObjectType::Rack && s.rack && g.rack) {
            const RackFrame& f = *s.rack;
            const Matrix frame{f.ex.x, f.ex.y, f.ey.x, f.ey.y, f.O.x, f.O.y};
            tree.setTransform(G.rackFrame, frame);
            const double travel = value(s.travel, angles);
            const RackGeometry& r = *g.rack;
            if (G.moving < 0) clipGroupPaths(G, frame, screen);
            if (G.moving >= 0) {
                // The guide lines hang from the moving group, so their cutting frame has to
                // include the shift. The construction curves are not inside that group and get the
                // same shift of their own.
                const double shift = wrapRackTravel(G.window, r.p, travel);
                clipGroupPaths(G, compose(frame, translation(shift, 0)), screen);
                tree.setTransform(G.moving, translation(shift, 0));
                if (G.consInner >= 0) tree.setTransform(G.consInner, translation(shift, 0));
            } else {
                // The profile repeats every pitch, so only the remainder of the travel matters: -1
                // with p = 6 becomes 5. A remainder that is not finite is drawn as 0, which keeps
                // bad numbers out of the path and the transform.
                double o = std::fmod(travel, r.p);
                if (o < 0) o += r.p;
                if (!std::isfinite(o)) o = 0;
                tree.set(G.body, "d", trapezoidRackPath(r, G.window.x0, G.window.x1, o));
                if (G.consInner >= 0) tree.setTransform(G.consInner, translation(o, 0));
            }
        }
    }

    void frameGrid(const StageView& view, bool metric) {
        const double px = view.px();
        const double W = view.canvasWidth * px * options.gridCover, H = view.canvasHeight * px * options.gridCover;
        const double cx = view.x + view.w / 2, cy = view.y + view.h / 2;
        tree.set(gridRect, "x", sceneNumber(cx - W / 2));
        // The rectangle lies inside the flipped world, so its y is the lower edge there: a centre
        // of 50 and a height of 200 give -150, reaching up to 50.
        tree.set(gridRect, "y", sceneNumber(-(cy + H / 2)));
        tree.set(gridRect, "width", sceneNumber(W));
        tree.set(gridRect, "height", sceneNumber(H));
        const GridSpacing g = gridSpacing(px, metric);
        // Panning only moves the rectangle; the tile is redone when the zoom or the unit system
        // selects another spacing or division.
        if (g.spacing == gridSpacingShown && g.count == gridCountShown) return;
        gridSpacingShown = g.spacing;
        gridCountShown = g.count;
        // Iterates over a copy, because removing a child changes the list the tree holds.
        for (int child : std::vector<int>(tree.children(gridPattern))) tree.remove(child);
        const double S = g.spacing;
        tree.set(gridPattern, "width", sceneNumber(S));
        tree.set(gridPattern, "height", sceneNumber(S));
        std::string mid, minor;
        // Lines for the inner divisions of one tile. With S = 10 and a count of 10 they lie at 1 …
        // 9 and the one at 5 is the middle line; an odd count has none.
        for (int o = 1; o < g.count; ++o) {
            const double at = o * S / g.count;
            const std::string d = polylinePathData({{0, at}, {S, at}}, false) + polylinePathData({{at, 0}, {at, S}}, false);
            (2 * o == g.count ? mid : minor) += d;
        }
        tree.create(gridPattern, "path", {{"class", "g-minor"}, {"d", minor}});
        tree.create(gridPattern, "path", {{"class", "g-mid"}, {"d", mid}});
        // Only two sides of the tile are drawn, since the neighbouring tiles supply the others.
        tree.create(gridPattern, "path",
                    {{"class", "g-major"},
                     {"d", polylinePathData({{0, 0}, {S, 0}}, false) + polylinePathData({{0, 0}, {0, S}}, false)}});
    }
};

Scene2D::Scene2D(SceneTree& tree, SceneOptions options)
    : tree_(tree), options_(options), impl_(std::make_shared<Impl>(tree, options)) {}

// Brings the groups into line with the design: picks the objects, drops stale groups, builds or
// rebuilds, orders, then sets the classes. Groups whose key still matches keep their nodes.
// Positions are not set here, so a new group needs a following frame to be placed.
void Scene2D::sync(const Design& design, std::optional<int> selected, const TrainGeometry& geometry,
                   const TrainKinematics& kinematics) {
    Impl& I = *impl_;
    if (!I.live()) I.setup();
    const UnitSystem unitSystem = design.settings.unitSystem;
    const bool labels = design.settings.labels;
    const Visibility visibility = design.settings.visibility;

    // 1. The objects to show, by layer then tree order.
    struct Entry {
        int id, level;
        size_t rank;
    };
    std::vector<Entry> wanted;
    for (size_t rank = 0; rank < kinematics.order.size(); ++rank) {
        const int id = kinematics.order[rank];
        auto s = kinematics.states.find(id);
        // An object needs its record, its geometry and its placement. The lookups with at() and
        // the dereference of find() further down rely on this filter.
        if (!design.find(id) || !geometry.objects.count(id) || s == kinematics.states.end())
            continue;
        wanted.push_back({id, s->second.level, rank});
    }
    // Entries are collected in tree order and the sort is stable, so objects of equal level keep
    // that order: levels 1, 0, 1 for ids 5, 6, 7 give 6, 5, 7.
    std::stable_sort(wanted.begin(), wanted.end(), [](const Entry& a, const Entry& b) { return a.level < b.level; });

    // 2. Groups of objects that are gone.
    std::set<int> keep;
    for (const Entry& e : wanted) keep.insert(e.id);
    for (auto it = I.groups.begin(); it != I.groups.end();) {
        if (keep.count(it->first)) {
            ++it;
            continue;
        }
        tree_.remove(it->second.node);
        it = I.groups.erase(it);
    }

    // Create or rebuild.
    for (const Entry& e : wanted) {
        const DesignObject& o = *design.find(e.id);
        const PartGeometry& g = geometry.objects.at(e.id);
        const ObjectPlacement& s = kinematics.states.at(e.id);
        RebuildKey key = I.rebuildKey(g, s, unitSystem, labels);
        auto found = I.groups.find(e.id);
        if (found != I.groups.end() && found->second.key.matches(key, o)) {
            // The level is not part of the key: a new level changes the order and the dimming but
            // not the drawing, so it is just noted.
            found->second.level = e.level;
            continue;
        }
        Impl::Group fresh;
        fresh.key = std::move(key);
        fresh.key.record = o;
        fresh.level = e.level;
        const int old = found != I.groups.end() ? found->second.node : -1;
        // The old node marks the place for the new one, so it is removed only after the build.
        I.buildObject(fresh, o, g, s, unitSystem, labels, old);
        if (old >= 0) tree_.remove(old);
        I.groups[e.id] = std::move(fresh);
    }

    // Put the groups in layer order, moving only those out of place.
    for (size_t i = 0; i < wanted.size(); ++i) {
        const int node = I.groups[wanted[i].id].node;
        // At step i the first i children are already right. For children 3, 1, 2 and the order 1,
        // 2, 3, node 1 moves before 3, then 2 before 3, and 3 is left alone. The list is fetched
        // anew each time because a move changes it.
        const std::vector<int>& now = tree_.children(I.objectsLayer);
        if (i < now.size() && now[i] == node) continue;
        tree_.move(node, i < now.size() ? now[i] : -1);
    }

    // 3. State classes.
    if (selected && !I.groups.count(*selected)) {
        // A selected object that has no group but is still in the design stays selected, so its
        // level and parent keep counting below.
        if (!design.find(*selected)) selected.reset();
    }
    // Stays 0 without a selection or without a placement for it, so Level visibility then leaves
    // the objects of level 0 undimmed.
    int selectedLevel = 0;
    std::optional<int> selectedParent;
    if (selected) {
        auto s = kinematics.states.find(*selected);
        if (s != kinematics.states.end()) selectedLevel = s->second.level;
        if (const DesignObject* object = design.find(*selected))
            if (const DesignObject* parent = design.parentOf(*object)) selectedParent = parent->id;
    }
    for (auto& [id, G] : I.groups) {
        const DesignObject* o = design.find(id);
        const std::optional<int> parent = o ? o->parentId : std::nullopt;
        const bool isSelected = selected && *selected == id;
        // Related are the selected object itself, its parent and its direct children; more distant
        // relatives and siblings are not.
        const bool related = selected && (isSelected || (selectedParent && *selectedParent == id) || (parent && *parent == *selected));
        bool dimmed = false;
        if (visibility == Visibility::Level) dimmed = G.level != selectedLevel;
        else if (visibility == Visibility::Object) dimmed = !isSelected;
        std::string cls = "obj";
        if (isSelected) cls += " selected";
        if (related) cls += " related";
        if (dimmed) cls += " dimmed";
        tree_.set(G.node, "class", cls);
    }
}

// Updates the readouts alone. The lines come as a function so that their text is worked out only
// when due; between times the last ones are passed again, which still follows a resized canvas.
void Scene2D::frameHud3d(const StageView& view, const std::function<std::vector<std::string>()>& lines,
                         std::optional<double> nowMs) {
    Impl& I = *impl_;
    if (!I.live()) return;
    if (I.hudDue(nowMs)) {
        I.frameReadouts(view, lines(), true);
        I.hudTime = nowMs;
    } else {
        I.frameReadouts(view, I.hudShown, true);
    }
}

void Scene2D::frame(const Design& design, std::optional<int> selected, const TrainGeometry& geometry,
                    const TrainKinematics& kinematics, const DriveAngles& angles, const StageView& view, bool stopped,
                    std::optional<double> nowMs) {
    Impl& I = *impl_;
    // A missing world is not rebuilt here; that is left to sync, which also recreates the groups.
    if (!I.live()) return;
    const bool metric = design.settings.unitSystem == UnitSystem::Metric;
    const Screen screen = screenOf(view);
    tree_.set(I.world, "class", stopped ? "world stopped" : "world");
    for (auto& [id, G] : I.groups) {
        auto g = geometry.objects.find(id);
        auto s = kinematics.states.find(id);
        // A group may be older than the results passed in; without geometry or placement it keeps
        // its last position until the next sync.
        if (g == geometry.objects.end() || s == kinematics.states.end()) continue;
        I.frameObject(G, g->second, s->second, angles, screen);
    }
    I.frameGrid(view, metric);
    if (!options_.readouts) {
        // no bottom line
    } else if (I.hudDue(nowMs)) {
        I.frameReadouts(view, hudLines(design, selected, geometry, kinematics, angles));
        I.hudTime = nowMs;
    } else {
        // The text waits for its next due time, but the layer is still placed each frame, as
        // zooming and panning move it relative to the root.
        I.frameReadouts(view, I.hudShown);
    }

    if (design.settings.lineOfAction) {
        const MeshOverlay mesh = meshOverlay(design, geometry, kinematics, angles);
        tree_.set(I.loa, "d", mesh.loa);
        tree_.set(I.contacts, "d", mesh.contacts);
    } else {
        // The two nodes are permanent, so switching the overlay off means emptying their paths.
        tree_.set(I.loa, "d", "");
        tree_.set(I.contacts, "d", "");
    }

    std::vector<DimensionLine> lines;
    if (options_.dimensions && selected) lines = dimensionLines(design, geometry, kinematics, angles, *selected, view);
    // The dimension paths are redrawn in place; only their count changes the tree.
    while (I.dimensionNodes.size() > lines.size()) {
        tree_.remove(I.dimensionNodes.back());
        I.dimensionNodes.pop_back();
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        // Nodes are only ever added at the end and taken from the end, so node i belongs to line i
        // of this frame, not to a particular dimension; class and path are therefore both written
        // each time.
        if (i == I.dimensionNodes.size()) I.dimensionNodes.push_back(tree_.create(I.dimensions, "path"));
        tree_.set(I.dimensionNodes[i], "class", lines[i].cls);
        std::string d = lines[i].d;
        // A line given as points replaces the ready-made path. The overlay layer lies in the
        // world's frame, so the cut pieces return through toWorld.
        if (!lines[i].line.empty()) {
            // Dimension lines are dashed: cut them on the screen so the dashes hold still.
            std::vector<Point> onScreen;
            for (Point p : lines[i].line) onScreen.push_back(apply(screen.fromWorld, p));
            d = clippedPolylinePath(onScreen, false, screen.area, screen.toWorld);
        }
        tree_.set(I.dimensionNodes[i], "d", d);
    }
}

void Scene2D::dispose() {
    Impl& I = *impl_;
    if (I.live()) tree_.remove(I.world);
    // readouts hangs from the root and does not go with the world; its HUD lines, scale and hint
    // go with it. Setting world to -1 makes live() false, so the frame methods do nothing until a
    // sync runs setup again.
    if (tree_.exists(I.readouts)) tree_.remove(I.readouts);
    I.world = -1;
    I.groups.clear();
    I.dimensionNodes.clear();
    I.hudNodes.clear();
}

// The node of a shown object, or -1 if it has no group. A rebuild in sync replaces the node, so
// the id should be asked for again afterwards rather than kept.
int Scene2D::objectGroup(int id) const {
    auto it = impl_->groups.find(id);
    return it == impl_->groups.end() ? -1 : it->second.node;
}

// Gives a class for each switch that is off, separated by spaces: with only the grid and labels
// off the result is "hide-grid hide-labels", with all on it is empty. Guides and centre marks are
// in the tree regardless of their switches, so toggling them needs no rebuild.
std::string hideClasses(const Settings& settings) {
    const std::pair<bool, const char*> switches[] = {
        {settings.grid, "hide-grid"},          {settings.guides, "hide-guides"},
        {settings.labels, "hide-labels"},      {settings.centerMarks, "hide-marks"},
        {settings.curveTypes, "hide-curves"},  {settings.bezierNodes, "hide-nodes"},
        {settings.lineOfAction, "hide-loa"}};
    std::string out;
    for (const auto& [on, hide] : switches) {
        if (on) continue;
        if (!out.empty()) out += ' ';
        out += hide;
    }
    return out;
}

} // namespace cogsmith

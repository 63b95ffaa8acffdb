/*
 * Builds the stage's overlay paths in two coordinate systems. Contacts and dimensions are computed
 * in world millimetres from the design, its geometry and the kinematics at the given drive angles;
 * meshOverlay only gathers what meshContacts returns. The clipping functions work in screen pixels
 * instead and apply the output map after cutting, so their dash lengths are measured on screen.
 * All angles are in radians, and no function here keeps state between calls.
 */
#include "views/scene_overlays.h"

#include "document/numbers.h"
#include "document/units.h"
#include "curves/stroke_font.h"
#include "views/scene.h"
#include "views/scene_paths.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cogsmith {
namespace {

constexpr double kPi = std::numbers::pi;

// Flips points about the x axis, which turns contacts on one flank into contacts on the opposite
// flank.
std::vector<ContactPoint> mirroredPoints(std::vector<ContactPoint> points) {
    for (ContactPoint& c : points) c.y = -c.y;
    return points;
}

} // namespace

// Each pair is solved in the engine's own frame, then turned by refAngle and moved to the
// reference wheel's centre. A pair is left out when its child, parent or either placement is
// missing, or when the reference has no rotation. A pair that passes these checks but does not
// touch still yields its line of action, with an empty contact list.
std::vector<MeshContact> meshContacts(const Design& design, const TrainGeometry& geometry,
                                      const TrainKinematics& kinematics, const DriveAngles& angles,
                                      const std::vector<int>& only,
                                      const std::function<double(int child, int ref)>& phaseShift) {
    std::vector<MeshContact> out;
    for (const auto& [childId, pair] : geometry.pairs) {
        if (!only.empty() && std::find(only.begin(), only.end(), childId) == only.end()) continue;
        const DesignObject* child = design.find(childId);
        const DesignObject* parent = child ? design.parentOf(*child) : nullptr;
        if (!parent) continue;
        auto cs = kinematics.states.find(childId);
        auto ps = kinematics.states.find(parent->id);
        if (cs == kinematics.states.end() || ps == kinematics.states.end()) continue;
        const double k = child->angle;

        // The engine's frame has its toothed wheel at the origin; the mate
        // lies on +x (external, rack) or its ring centre on −x.
        const ObjectPlacement* ref = nullptr;
        int refId = 0;
        double refAngle = 0;
        if (pair.kind == PairKind::External || pair.kind == PairKind::RackChild) {
            ref = &ps->second;
            refId = parent->id;
            refAngle = k;
        } else if (pair.kind == PairKind::RingChild) {
            ref = &ps->second;
            refId = parent->id;
            // The ring's centre must lie on the frame's −x side, while the child's angle points
            // from the parent wheel to the ring. The half turn makes −x point that way: for k =
            // 30° the frame is turned by 210°, and its −x axis points to 30°.
            refAngle = k + kPi;
        } else if (pair.kind == PairKind::RingParent) {
            ref = &cs->second;
            refId = childId;
            // Here the child is the toothed wheel and k points from the ring to it, so the ring's
            // centre already lies on −x without the half turn.
            refAngle = k;
        } else if (pair.kind == PairKind::RackParent) {
            ref = &cs->second;
            refId = childId;
            refAngle = ps->second.psi.value_or(ps->second.rack ? ps->second.rack->psi : 0);
        }
        if (!ref || !ref->rot) continue;

        // The sign of the reference wheel's rate picks the flank that carries the load, and a rate
        // of zero counts as positive. A child listed in back and a negative flank each reverse the
        // choice, so both together cancel out.
        double dir = formRate(*ref->rot, kinematics.dirs) >= 0 ? 1 : -1;
        if (kinematics.back.count(childId)) dir = -dir;
        if (cs->second.flank < 0) dir = -dir;
        const bool loaded = dir > 0;
        // The engine expects the wheel's angle measured from its own x axis. A wheel at 50° in a
        // frame turned by 30° has a phase of 20°.
        double phase = evaluateForm(*ref->rot, angles) - refAngle;
        if (phaseShift) phase += phaseShift(childId, refId);

        std::vector<ContactPoint> points;
        Point a, b;
        if (const auto* e = std::get_if<ExternalPair>(&pair.engine)) {
            points = e->contacts(phase, loaded);
            auto line = e->lineOfAction();
            a = line["T1"];
            b = line["T2"];
            // This line of action is fetched without regard to the flank, so it is mirrored for
            // the other one. The contacts call above already took the flag, and mirroring its
            // points as well would undo that.
            if (!loaded) a = mirrorY(a), b = mirrorY(b);
        } else if (const auto* r = std::get_if<InternalPair>(&pair.engine)) {
            points = r->contactsLocal(phase, loaded);
            auto line = r->lineOfActionLocal(loaded);
            a = line["T1"];
            b = line["T2"];
        } else if (const auto* g = std::get_if<RackPair>(&pair.engine)) {
            if (!g->gear) continue;
            // The rack's contacts take no flank flag. The other flank is found by solving the
            // mirrored problem: negate the phase, then flip the points back.
            points = loaded ? g->contacts(phase) : mirroredPoints(g->contacts(-phase));
            auto line = lineOfActionPoints(*g->gear, g->alpha, {{"start", g->sLo}, {"end", g->sHi}});
            a = line["start"];
            b = line["end"];
            if (!loaded) a = mirrorY(a), b = mirrorY(b);
        }
        // Inside the backlash gap nothing touches.
        const bool touching = pair.lag ? cs->second.flank != 0 : true;
        const Point centre{ref->x, ref->y};
        auto toWorld = [&](Point p) { return rotatePoint(p, refAngle) + centre; };
        MeshContact contact;
        contact.child = childId;
        contact.parent = parent->id;
        contact.ref = refId;
        contact.a = toWorld(a);
        contact.b = toWorld(b);
        if (touching)
            for (const ContactPoint& c : points) contact.contacts.push_back(toWorld({c.x, c.y}));
        out.push_back(std::move(contact));
    }
    return out;
}

// The dots of all pairs go into one list first, so a single path holds them and the count matches
// what is drawn.
MeshOverlay meshOverlay(const Design& design, const TrainGeometry& geometry, const TrainKinematics& kinematics,
                        const DriveAngles& angles, const std::vector<int>& only) {
    MeshOverlay out;
    std::vector<Point> dots;
    for (const MeshContact& pair : meshContacts(design, geometry, kinematics, angles, only)) {
        out.loa += polylinePathData({pair.a, pair.b}, false);
        dots.insert(dots.end(), pair.contacts.begin(), pair.contacts.end());
    }
    out.contacts = dotsPathData(dots);
    out.contactCount = static_cast<int>(dots.size());
    return out;
}

// Draws the distance to a meshed parent and to each meshed child, the span of a chain or belt, and
// the planet spacing of a planetary. The result is empty when the object is unknown or has no
// placement. Text sizes and offsets are multiplied by the view's millimetres per pixel, so they
// keep their size on screen at any zoom.
std::vector<DimensionLine> dimensionLines(const Design& design, const TrainGeometry& geometry,
                                          const TrainKinematics& kinematics, const DriveAngles& angles, int selected,
                                          const StageView& view) {
    std::vector<DimensionLine> out;
    const DesignObject* object = design.find(selected);
    auto state = kinematics.states.find(selected);
    if (!object || state == kinematics.states.end()) return out;
    UnitContext units;
    units.quantity = Quantity::Length;
    units.unitSystem = std::string(unitSystemName(design.settings.unitSystem));
    const double px = view.px();

    // Straight stroke-font text centred on `at`, along `dir`, never upside down,
    // lifted off the line towards the tops of its letters.
    auto text = [&](const std::string& words, Point at, double angle, double lift) {
        double turn = angle;
        // Text that would read leftwards gets a half turn: 120° becomes 300°, which reads down to
        // the right. The small tolerance keeps rounding at exactly vertical from flipping it.
        if (std::cos(turn) < -1e-12) turn += kPi;
        const StrokeText t = strokeText(words, 2);
        const double s = 1.7 * px;
        std::string d;
        for (const Polyline& stroke : t.strokes) {
            std::vector<Point> pts;
            for (Point f : stroke)
                pts.push_back(at + rotatePoint({(f.x - t.width / 2) * s, (f.y - 5) * s + lift * px}, turn));
            d += polylinePathData(pts, false);
        }
        out.push_back({"dimtext", d, {}});
    };
    auto line = [&](Point a, Point b) {
        const double len = length(b - a);
        // Coincident centres give no direction to set the text along, so neither line nor text is
        // written.
        if (len < 1e-6) return;
        out.push_back({"connection", polylinePathData({a, b}, false), {a, b}});
        text(formatQuantity(len, Quantity::Length, units, 3), (a + b) * 0.5, std::atan2(b.y - a.y, b.x - a.x), 16);
    };

    const ObjectPlacement& s = state->second;
    const Point centre{s.x, s.y};
    if (object->connection == Connection::Mesh) {
        if (const DesignObject* parent = design.parentOf(*object)) {
            auto ps = kinematics.states.find(parent->id);
            if (ps != kinematics.states.end()) line({ps->second.x, ps->second.y}, centre);
        }
    }
    for (int child : design.childrenOf(selected)) {
        const DesignObject* c = design.find(child);
        auto cs = kinematics.states.find(child);
        if (!c || cs == kinematics.states.end() || c->connection != Connection::Mesh) continue;
        line(centre, {cs->second.x, cs->second.y});
    }
    if (object->type == ObjectType::Chain || object->type == ObjectType::Belt) line(centre, {s.bx, s.by});

    auto g = geometry.objects.find(selected);
    if (object->type == ObjectType::Planetary && g != geometry.objects.end() && !s.planets.empty()) {
        const double a = g->second.a;
        std::vector<double> phis;
        for (const PlanetPlacement& p : s.planets) {
            double phi = std::fmod(evaluateForm(p.phi, angles), 2 * kPi);
            // fmod keeps the sign, so −30° has to be lifted to 330° before sorting. The sorted
            // order is what makes neighbours in the list neighbours on the circle.
            if (phi < 0) phi += 2 * kPi;
            phis.push_back(phi);
        }
        std::sort(phis.begin(), phis.end());
        const Point arm = centre + a * Point{std::cos(phis[0]), std::sin(phis[0])};
        text(formatQuantity(a, Quantity::Length, units, 3), (centre + arm) * 0.5, phis[0], 12);
        const size_t n = phis.size();
        // Two planets get one arc, because the second gap is just the rest of the circle. A single
        // planet has no neighbour and gets none.
        const size_t arcs = n == 2 ? 1 : (n > 2 ? n : 0);
        for (size_t i = 0; i < arcs; ++i) {
            const double from = phis[i];
            double to = phis[(i + 1) % n];
            // The last arc runs past the full turn to the first planet: from 330° to 30° becomes
            // 330° to 390°, a gap of 60°.
            if (to <= from) to += 2 * kPi;
            std::vector<Point> pts;
            // Steps are at most 2°, so a 90° gap takes about 45 of them.
            const int steps = std::max(2, static_cast<int>(std::ceil((to - from) / (kPi / 90))));
            for (int j = 0; j <= steps; ++j) {
                const double t = from + (to - from) * j / steps;
                pts.push_back(centre + a * Point{std::cos(t), std::sin(t)});
            }
            out.push_back({"connection", polylinePathData(pts, false), pts});
            const double middle = (from + to) / 2;
            text(formatNumber((to - from) * 180 / kPi, 1) + " deg", centre + a * Point{std::cos(middle), std::sin(middle)},
                 middle - kPi / 2, 12);
        }
    }
    return out;
}

ClipArea clipArea(double canvasWidth, double canvasHeight) {
    return {-24, -24, canvasWidth + 24, canvasHeight + 24};
}

namespace {

// Entries 0 and 1 are the image of the x axis, 2 and 3 that of the y axis, and 4 and 5 the shift.
Point apply(const PathMap& m, Point p) { return {m[0] * p.x + m[2] * p.y + m[4], m[1] * p.x + m[3] * p.y + m[5]}; }

// Arc steps of at most 90° from t0 to t1 (screen angles), written through the map.
std::string mappedArc(Point c, double r, double t0, double t1, const PathMap& m) {
    // For a similarity the determinant is the squared scale, negative when mirrored. A map of {2,
    // 0, 0, -2, 0, 0} has −4, so radii double and the sweep flag turns to 0.
    const double det = m[0] * m[3] - m[1] * m[2];
    const double scale = std::sqrt(std::abs(det));
    const bool sweep = det > 0; // a mirror turns the direction round
    auto at = [&](double t) { return apply(m, {c.x + r * std::cos(t), c.y + r * std::sin(t)}); };
    std::string d = polylinePathData({at(t0)}, false);
    // The large-arc flag is written as 0, so each step must stay under 180°. The small subtraction
    // keeps rounding from splitting an exact 90° in two; 200° takes 3 steps.
    const int steps = std::max(1, static_cast<int>(std::ceil((t1 - t0) / (kPi / 2) - 1e-12)));
    const std::string rr = sceneNumber(r * scale);
    for (int i = 1; i <= steps; ++i) {
        const Point p = at(t0 + (t1 - t0) * i / steps);
        d += "A";
        d += rr;
        d += ' ';
        d += rr;
        d += sweep ? " 0 0 1 " : " 0 0 0 ";
        d += sceneNumber(p.x);
        d += ' ';
        d += sceneNumber(p.y);
    }
    return d;
}

bool inside(const ClipArea& a, Point p) { return p.x >= a.x0 && p.x <= a.x1 && p.y >= a.y0 && p.y <= a.y1; }

} // namespace

// Finds the angles where the circle crosses the area's sides, sorts them, and keeps the arcs
// between neighbours that lie inside. The early returns settle the cases without crossings. The
// negated comparison on the radius also rejects NaN.
std::string clippedCirclePath(Point c, double r, const ClipArea& area, const PathMap& out) {
    if (!(r >= 1e-9) || !std::isfinite(r)) return {};
    // Nearest point of the area to the centre.
    const Point near{std::clamp(c.x, area.x0, area.x1), std::clamp(c.y, area.y0, area.y1)};
    const double nearest = length(near - c);
    const double farthest = std::max({length(Point{area.x0, area.y0} - c), length(Point{area.x1, area.y0} - c),
                                      length(Point{area.x0, area.y1} - c), length(Point{area.x1, area.y1} - c)});
    if (r < nearest || r > farthest) return {}; // misses, or encloses the area
    if (c.x - r >= area.x0 && c.x + r <= area.x1 && c.y - r >= area.y0 && c.y + r <= area.y1)
        return circlePathData(apply(out, c), r * std::sqrt(std::abs(out[0] * out[3] - out[1] * out[2])));
    std::vector<double> cuts;
    // Each side is treated as an infinite line first; a crossing counts only if it falls within
    // the side's own range.
    auto crossX = [&](double x) {
        const double dx = x - c.x;
        if (std::abs(dx) > r) return;
        const double dy = std::sqrt(r * r - dx * dx);
        for (double y : {c.y - dy, c.y + dy})
            if (y >= area.y0 && y <= area.y1) cuts.push_back(std::atan2(y - c.y, dx));
    };
    auto crossY = [&](double y) {
        const double dy = y - c.y;
        if (std::abs(dy) > r) return;
        const double dx = std::sqrt(r * r - dy * dy);
        for (double x : {c.x - dx, c.x + dx})
            if (x >= area.x0 && x <= area.x1) cuts.push_back(std::atan2(dy, x - c.x));
    };
    crossX(area.x0);
    crossX(area.x1);
    crossY(area.y0);
    crossY(area.y1);
    // atan2 gives angles from −π to π. Moving them to one turn from 0 lets the sort put them in
    // order round the circle.
    for (double& t : cuts)
        if (t < 0) t += 2 * kPi;
    std::sort(cuts.begin(), cuts.end());
    if (cuts.empty()) return {};
    std::string d;
    const double period = 180 / r; // 180 pixels of arc, in radians
    for (size_t i = 0; i < cuts.size(); ++i) {
        const double from = cuts[i];
        const double to = i + 1 < cuts.size() ? cuts[i + 1] : cuts[0] + 2 * kPi;
        // A circle through a corner of the area is cut by two sides at the same angle, which
        // leaves an empty arc to skip.
        if (to - from < 1e-12) continue;
        // Visibility changes only at a cut, so the midpoint decides for the whole arc.
        const double mid = (from + to) / 2;
        if (!inside(area, {c.x + r * std::cos(mid), c.y + r * std::sin(mid)})) continue;
        // The start is moved back to a multiple of the period. With r = 1000 the period is 0.18,
        // so a cut at 1.0 starts at 0.9, and panning, which moves the cut, leaves the dash phase
        // alone.
        d += mappedArc(c, r, std::floor(from / period) * period, to, out);
    }
    return d;
}

// Works in three passes: clip each segment into runs of path length, join runs that continue
// across a corner, then turn the runs back into points. Keeping runs as lengths rather than points
// is what allows the dash alignment. Fewer than two points give an empty path.
std::string clippedPolylinePath(const std::vector<Point>& points, bool closed, const ClipArea& area,
                                const PathMap& out) {
    if (points.size() < 2) return {};
    std::vector<std::pair<Point, Point>> segments;
    for (size_t i = 0; i + 1 < points.size(); ++i) segments.push_back({points[i], points[i + 1]});
    if (closed) segments.push_back({points.back(), points.front()});

    // Visible stretches as runs of path length [s0, s1], merged where they touch.
    struct Run {
        double s0, s1;
    };
    std::vector<Run> runs;
    std::vector<double> starts;
    double total = 0;
    for (const auto& [a, b] : segments) {
        // Recorded for hidden and zero-length segments too, so that starts and segments share the
        // same index.
        starts.push_back(total);
        const Point d = b - a;
        const double len = length(d);
        double t0 = 0, t1 = 1;
        bool visible = len > 0;
        // Side i admits the part of the segment where p·t ≤ q. A negative p means entering, which
        // raises t0; a positive one means leaving, which lowers t1. In an area from 0 to 100, a
        // segment from (−50, 50) to (150, 50) gets t0 = 0.25 and t1 = 0.75, so with a length of
        // 200 its run is 50 to 150.
        const double p[4] = {-d.x, d.x, -d.y, d.y};
        const double q[4] = {a.x - area.x0, area.x1 - a.x, a.y - area.y0, area.y1 - a.y};
        for (int i = 0; i < 4 && visible; ++i) {
            // Parallel to this side: there is no crossing, and the segment lies wholly within or
            // wholly beyond it.
            if (p[i] == 0) {
                if (q[i] < 0) visible = false;
                continue;
            }
            const double t = q[i] / p[i];
            if (p[i] < 0) t0 = std::max(t0, t);
            else t1 = std::min(t1, t);
            if (t0 > t1) visible = false;
        }
        if (visible) {
            const Run run{total + t0 * len, total + t1 * len};
            if (!runs.empty() && run.s0 - runs.back().s1 < 1e-9) runs.back().s1 = run.s1;
            else runs.push_back(run);
        }
        total += len;
    }
    if (closed && runs.size() > 1 && runs.front().s0 < 1e-9 && total - runs.back().s1 < 1e-9) {
        // Across the closing point: the last stretch runs on into the first.
        runs.back().s1 = total + runs.front().s1;
        runs.erase(runs.begin());
    }
    auto pointAt = [&](double s) {
        if (closed) {
            s = std::fmod(s, total);
            if (s < 0) s += total;
        }
        // Takes the last segment that starts at or before s. The clamp below absorbs rounding at
        // the segment's ends.
        size_t i = std::upper_bound(starts.begin(), starts.end(), s) - starts.begin();
        i = i == 0 ? 0 : i - 1;
        const auto& [a, b] = segments[i];
        const double len = length(b - a);
        const double t = len > 0 ? std::clamp((s - starts[i]) / len, 0.0, 1.0) : 0;
        return a + (b - a) * t;
    };
    std::string d;
    for (const Run& run : runs) {
        double from = std::floor(run.s0 / 180) * 180;
        if (!closed) from = std::max(0.0, from);
        std::vector<Point> pts{pointAt(from)};
        // The second lap adds total to each start, which finds the corners of a joined run beyond
        // the closing point. In an open path no run reaches that far, so that lap adds nothing.
        for (size_t i = 0; i < starts.size() * 2; ++i) {
            const double corner = starts[i % starts.size()] + (i >= starts.size() ? total : 0);
            if (corner > from && corner < run.s1) pts.push_back(pointAt(corner));
        }
        pts.push_back(pointAt(run.s1));
        // Mapping comes last, so the multiples of 180 above are screen pixels whatever the map's
        // scale.
        for (Point& p : pts) p = apply(out, p);
        d += polylinePathData(pts, false);
    }
    return d;
}

} // namespace cogsmith

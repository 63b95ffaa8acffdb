// Extruded solids: wheels, ring gears, racks, planetary members and pulleys,
// with straight, helical, double helical (grooved) and herringbone teeth.
//
// Every polygon becomes a stack of rings, one per level of z, built once and
// shared by the walls, caps and groove faces that meet there, so the surface
// closes without T-junctions. Teeth turn (or, on a rack, slide) by the twist of
// their level; holes and rims never move.
#include "mesh/mesh_builder.h"

#include "geometry/triangulate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <utility>

namespace cogsmith {

namespace {

// The lowest tolerance any builder works with.
constexpr double kMinTol = 1e-4;
// The most slices a twisted level range is cut into.
constexpr int kMaxSlices = 400;
// Corners sharper than this get a feature line up the side.
const double kFeatureCos = std::cos(20 * std::numbers::pi / 180);

using Polygon = std::vector<Point>;

bool contains(const Polygon& poly, Point q) {
    bool inside = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Point& a = poly[i];
        const Point& b = poly[j];
        if ((a.y > q.y) != (b.y > q.y) && q.x < (b.x - a.x) * (q.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

double minRadius(const Polygon& p) {
    double r = std::numeric_limits<double>::infinity();
    for (const Point& q : p) r = std::min(r, length(q));
    return r;
}

double maxRadius(const Polygon& p) {
    double r = 0;
    for (const Point& q : p) r = std::max(r, length(q));
    return r;
}

// Chord angle whose sagitta at radius r is tol.
double chordAngle(double tol, double r) { return 2 * std::acos(std::max(-1.0, 1 - tol / r)); }

// A run of consecutive points (cyclic) of a rack polygon on one side of the
// groove line.
struct Run {
    int start = 0, count = 0;
};

// The first run of points passing `test`, starting where the previous point
// fails it; none when every point or no point passes.
template <class Test>
std::optional<Run> findRun(const Polygon& p, Test test) {
    const int n = static_cast<int>(p.size());
    for (int i = 0; i < n; ++i) {
        if (!test(p[static_cast<size_t>(i)]) || test(p[static_cast<size_t>((i + n - 1) % n)])) continue;
        Run run{i, 0};
        while (run.count < n && test(p[static_cast<size_t>((i + run.count) % n)])) ++run.count;
        return run;
    }
    return std::nullopt;
}

struct Shape {
    Polygon pts;
    bool teeth = false;
    double area = 0;
    int depth = 0;
    bool outer() const { return depth % 2 == 0; }
    // The double helical groove, when this teeth polygon gets one.
    bool grooved = false;
    Polygon grooveCircle;            // wheels
    std::optional<Run> below, above; // racks
};

class Extruder {
public:
    Extruder(const Helix& helix, double radius, bool rack, double thickness, double tol)
        : rack_(rack), t_(thickness), tol_(tol) {
        const double beta = helix.angle;
        const bool twisted = std::abs(std::tan(beta)) > 1e-12;
        if (twisted) form_ = helix.form;
        const double hand = helix.hand == Hand::Left ? -1 : 1;
        kappa_ = rack ? hand * std::tan(beta) : hand * std::tan(beta) / std::max(1e-9, radius);
        if (form_ == HelixForm::Double) f_ = grooveWidth(helix, t_);
    }

    std::function<double(double)> twistFunction() const {
        const HelixForm form = form_;
        const double kappa = kappa_, half = f_ / 2;
        return [form, kappa, half](double z) {
            switch (form) {
            case HelixForm::Helical: return kappa * z;
            case HelixForm::Herringbone: return kappa * std::abs(z);
            case HelixForm::Double: return kappa * std::max(0.0, std::abs(z) - half);
            case HelixForm::Spur: break;
            }
            return 0.0;
        };
    }

    MeshData build(const std::vector<Loop>& teeth, const std::vector<Loop>& plain, std::optional<double> grooveR,
                   std::optional<double> grooveY) {
        twist_ = twistFunction();
        for (const Loop& l : teeth) addShape(l, true);
        for (const Loop& l : plain) addShape(l, false);
        if (shapes_.empty() || !(t_ > 0)) return {};
        nest();
        if (form_ == HelixForm::Double) {
            for (size_t s = 0; s < shapes_.size(); ++s) {
                if (!shapes_[s].teeth) continue;
                if (rack_) {
                    if (grooveY) insertCrossings(shapes_[s], *grooveY);
                } else {
                    wheelGroove(s, grooveR);
                }
            }
        }
        for (Shape& s : shapes_) {
            double a = ringArea(s.pts);
            if (s.outer() ? a < 0 : a > 0) std::reverse(s.pts.begin(), s.pts.end());
        }
        if (form_ == HelixForm::Double && rack_ && grooveY) {
            for (Shape& s : shapes_)
                if (s.teeth) rackRuns(s, *grooveY);
        }
        makeLevels();
        for (size_t s = 0; s < shapes_.size(); ++s) {
            for (const auto& levels : levelLists(s)) {
                for (size_t k = 0; k + 1 < levels.size(); ++k) walls(ring(s, levels[k]), ring(s, levels[k + 1]));
                featureEdges(s, levels);
            }
            if (shapes_[s].teeth && form_ == HelixForm::Herringbone) closedEdge(ring(s, 0.0));
        }
        for (size_t s = 0; s < shapes_.size(); ++s)
            if (shapes_[s].grooved) grooveSurfaces(s);
        caps();

        mesh_.twistAt = twist_;
        mesh_.form = form_;
        mesh_.gap = f_;
        return std::move(mesh_);
    }

private:
    bool rack_;
    double t_, tol_;
    HelixForm form_ = HelixForm::Spur;
    double kappa_ = 0, f_ = 0;
    std::function<double(double)> twist_;
    std::vector<Shape> shapes_;
    std::vector<std::map<double, std::vector<int>>> rings_; // per shape: z → vertex ids
    std::vector<double> whole_, lower_, upper_, plainLevels_;
    MeshData mesh_;

    void addShape(const Loop& loop, bool teeth) {
        Shape s;
        s.pts = flattenPath(loop, tol_);
        if (s.pts.size() < 3) return;
        s.teeth = teeth;
        s.area = std::abs(ringArea(s.pts));
        shapes_.push_back(std::move(s));
    }

    // Depth: how many larger polygons hold a polygon's first point. Even
    // depths bound the solid from outside, odd ones are holes.
    void nest() {
        for (size_t i = 0; i < shapes_.size(); ++i) {
            int depth = 0;
            for (size_t j = 0; j < shapes_.size(); ++j)
                if (j != i && shapes_[j].area > shapes_[i].area && contains(shapes_[j].pts, shapes_[i].pts[0])) ++depth;
            shapes_[i].depth = depth;
        }
        rings_.assign(shapes_.size(), {});
    }

    // The polygons one level deeper than `s` that lie inside it.
    std::vector<size_t> holesOf(size_t s) const {
        std::vector<size_t> out;
        for (size_t j = 0; j < shapes_.size(); ++j)
            if (shapes_[j].depth == shapes_[s].depth + 1 && contains(shapes_[s].pts, shapes_[j].pts[0]))
                out.push_back(j);
        return out;
    }

    // The polygons one level shallower than `s` that hold it.
    std::vector<size_t> enclosersOf(size_t s) const {
        std::vector<size_t> out;
        for (size_t j = 0; j < shapes_.size(); ++j)
            if (shapes_[j].depth + 1 == shapes_[s].depth && contains(shapes_[j].pts, shapes_[s].pts[0]))
                out.push_back(j);
        return out;
    }

    // ---- the groove -------------------------------------------------------

    void insertCrossings(Shape& s, double gy) {
        Polygon out;
        const size_t n = s.pts.size();
        for (size_t i = 0; i < n; ++i) {
            const Point a = s.pts[i], b = s.pts[(i + 1) % n];
            out.push_back(a);
            if ((a.y - gy) * (b.y - gy) < 0) {
                double u = (gy - a.y) / (b.y - a.y);
                out.push_back({a.x + (b.x - a.x) * u, gy});
            }
        }
        s.pts = std::move(out);
    }

    void rackRuns(Shape& s, double gy) {
        s.below = findRun(s.pts, [gy](Point p) { return p.y <= gy + 1e-9; });
        s.above = findRun(s.pts, [gy](Point p) { return p.y >= gy - 1e-9; });
        s.grooved = s.below && s.above && s.below->count >= 3 && s.above->count >= 3;
    }

    // The groove bottom circle of a wheel's teeth polygon: inside the teeth
    // and clear of the polygons on the other side of it (bores, screw holes,
    // a ring's rim), else halfway between, else no groove at all.
    void wheelGroove(size_t i, std::optional<double> grooveR) {
        Shape& s = shapes_[i];
        const double rhoMin = minRadius(s.pts), rhoMax = maxRadius(s.pts);
        const bool outer = s.outer();
        double rg = grooveR ? *grooveR : outer ? rhoMin - 0.15 * (rhoMax - rhoMin) : rhoMax + 0.15 * (rhoMax - rhoMin);
        double limit = outer ? 0 : std::numeric_limits<double>::infinity();
        if (outer) {
            for (size_t j : holesOf(i)) limit = std::max(limit, maxRadius(shapes_[j].pts));
        } else {
            for (size_t j : enclosersOf(i)) limit = std::min(limit, minRadius(shapes_[j].pts));
        }
        auto fits = [&](double r) { return outer ? limit < r && r < rhoMin : rhoMax < r && r < limit; };
        if (!fits(rg)) rg = outer ? (limit + rhoMin) / 2 : (limit + rhoMax) / 2;
        if (!fits(rg)) return;
        const int n =
            std::max(32, std::min(720, static_cast<int>(std::ceil(2 * std::numbers::pi / chordAngle(tol_, rg)))));
        Polygon circle;
        circle.reserve(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k) {
            double a = 2 * std::numbers::pi * k / n * (outer ? 1 : -1);
            circle.push_back({rg * std::cos(a), rg * std::sin(a)});
        }
        s.grooveCircle = std::move(circle);
        s.grooved = true;
    }

    // ---- levels -----------------------------------------------------------

    // The levels from za to zb: enough slices that no twist step exceeds the
    // chord angle at the outermost tooth point; one for racks and straight teeth.
    std::vector<double> range(double za, double zb, double step) const {
        int n = 1;
        if (!rack_ && form_ != HelixForm::Spur) {
            double slices = std::ceil(std::abs(twist_(zb) - twist_(za)) / step);
            n = std::max(1, static_cast<int>(std::min<double>(kMaxSlices, slices)));
        }
        std::vector<double> z;
        for (int k = 0; k < n; ++k) z.push_back(za + (zb - za) * k / n);
        z.push_back(zb);
        return z;
    }

    void makeLevels() {
        double v = 1e-6;
        for (const Shape& s : shapes_)
            if (s.teeth) v = std::max(v, maxRadius(s.pts));
        const double step = chordAngle(tol_, v);
        const double h = t_ / 2;
        if (form_ == HelixForm::Herringbone) {
            whole_ = range(-h, 0, step);
            std::vector<double> top = range(0, h, step);
            whole_.insert(whole_.end(), top.begin() + 1, top.end());
        } else if (form_ == HelixForm::Double) {
            lower_ = range(-h, -f_ / 2, step);
            upper_ = range(f_ / 2, h, step);
            whole_ = lower_;
            whole_.insert(whole_.end(), upper_.begin(), upper_.end());
        } else {
            whole_ = range(-h, h, step);
        }
        plainLevels_ = form_ == HelixForm::Double ? std::vector<double>{-h, -f_ / 2, f_ / 2, h}
                                                  : std::vector<double>{-h, h};
    }

    std::vector<std::vector<double>> levelLists(size_t s) const {
        const Shape& sh = shapes_[s];
        if (!sh.teeth) return {plainLevels_};
        if (sh.grooved) return {lower_, upper_};
        return {whole_};
    }

    // ---- vertices and surfaces -------------------------------------------

    int vertex(double x, double y, double z) {
        mesh_.positions.push_back({x, y, z});
        return static_cast<int>(mesh_.positions.size()) - 1;
    }

    const std::vector<int>& ring(size_t s, double z) {
        auto& cache = rings_[s];
        auto found = cache.find(z);
        if (found != cache.end()) return found->second;
        const Shape& sh = shapes_[s];
        const double tw = sh.teeth ? twist_(z) : 0.0;
        std::vector<int> ids;
        ids.reserve(sh.pts.size());
        for (const Point& p : sh.pts) {
            Point q = p;
            if (tw != 0) q = rack_ ? Point{p.x + tw, p.y} : rotatePoint(p, tw);
            ids.push_back(vertex(q.x, q.y, z));
        }
        return cache.emplace(z, std::move(ids)).first->second;
    }

    std::vector<int> plainRing(const Polygon& pts, double z) {
        std::vector<int> ids;
        ids.reserve(pts.size());
        for (const Point& p : pts) ids.push_back(vertex(p.x, p.y, z));
        return ids;
    }

    void walls(const std::vector<int>& lo, const std::vector<int>& up) {
        const size_t n = lo.size();
        for (size_t i = 0; i < n; ++i) {
            size_t j = (i + 1) % n;
            mesh_.triangles.push_back({lo[i], lo[j], up[j]});
            mesh_.triangles.push_back({lo[i], up[j], up[i]});
        }
    }

    static std::vector<int> runOf(const std::vector<int>& ids, const Run& run) {
        std::vector<int> out;
        for (int k = 0; k < run.count; ++k)
            out.push_back(ids[static_cast<size_t>((run.start + k) % static_cast<int>(ids.size()))]);
        return out;
    }

    // A flat face at one level: `outer` counter-clockwise, `holes` clockwise
    // (vertex ids); its triangles face +z when `up`, else −z.
    void face(const std::vector<int>& outer, const std::vector<std::vector<int>>& holes, bool up) {
        auto xy = [&](const std::vector<int>& ids) {
            std::vector<Point> pts;
            pts.reserve(ids.size());
            for (int id : ids)
                pts.push_back(
                    {mesh_.positions[static_cast<size_t>(id)][0], mesh_.positions[static_cast<size_t>(id)][1]});
            return pts;
        };
        std::vector<int> ids = outer;
        std::vector<std::vector<Point>> holePts;
        for (const auto& h : holes) {
            holePts.push_back(xy(h));
            ids.insert(ids.end(), h.begin(), h.end());
        }
        for (auto t : triangulateFace(xy(outer), holePts)) {
            std::array<int, 3> tri{ids[static_cast<size_t>(t[0])], ids[static_cast<size_t>(t[1])],
                                   ids[static_cast<size_t>(t[2])]};
            if (!up) std::swap(tri[1], tri[2]);
            mesh_.triangles.push_back(tri);
        }
    }

    static std::vector<int> reversedIds(std::vector<int> ids) {
        std::reverse(ids.begin(), ids.end());
        return ids;
    }

    void caps() {
        const double h = t_ / 2;
        for (double z : {-h, h}) {
            for (size_t s = 0; s < shapes_.size(); ++s) {
                if (!shapes_[s].outer()) continue;
                std::vector<std::vector<int>> holes;
                for (size_t j : holesOf(s)) holes.push_back(ring(j, z));
                face(ring(s, z), holes, z > 0);
            }
        }
    }

    // The gap of a double helical teeth polygon: the groove bottom (a wheel's
    // circle, or the bar below the groove line of a rack) and the faces where
    // the teeth stop at either side of the gap.
    void grooveSurfaces(size_t s) {
        const Shape& sh = shapes_[s];
        const double zl = -f_ / 2, zu = f_ / 2;
        const std::vector<int>& lo = ring(s, zl);
        const std::vector<int>& up = ring(s, zu);
        if (rack_) {
            std::vector<int> bl = runOf(lo, *sh.below), bu = runOf(up, *sh.below);
            walls(bl, bu);
            mesh_.edges.push_back({bl, true});
            mesh_.edges.push_back({bu, true});
            face(runOf(lo, *sh.above), {}, true);
            face(runOf(up, *sh.above), {}, false);
            return;
        }
        std::vector<int> gl = plainRing(sh.grooveCircle, zl), gu = plainRing(sh.grooveCircle, zu);
        walls(gl, gu);
        mesh_.edges.push_back({gl, true});
        mesh_.edges.push_back({gu, true});
        if (sh.outer()) {
            face(lo, {reversedIds(gl)}, true);
            face(up, {reversedIds(gu)}, false);
        } else {
            face(reversedIds(gl), {lo}, true);
            face(reversedIds(gu), {up}, false);
        }
    }

    void closedEdge(const std::vector<int>& ids) { mesh_.edges.push_back({ids, true}); }

    // The rings at both ends of a level list, and a line up every corner that
    // turns by more than 20°.
    void featureEdges(size_t s, const std::vector<double>& levels) {
        closedEdge(ring(s, levels.front()));
        closedEdge(ring(s, levels.back()));
        const Polygon& p = shapes_[s].pts;
        const size_t n = p.size();
        for (size_t i = 0; i < n; ++i) {
            Point d1 = p[i] - p[(i + n - 1) % n], d2 = p[(i + 1) % n] - p[i];
            double l = length(d1) * length(d2);
            if (!(l > 0) || dot(d1, d2) >= kFeatureCos * l) continue;
            MeshEdge line;
            for (double z : levels) line.ids.push_back(ring(s, z)[i]);
            mesh_.edges.push_back(std::move(line));
        }
    }
};

} // namespace

double grooveWidth(const Helix& helix, double thickness) {
    double gap = helix.gap.value_or(0.25 * thickness);
    if (!std::isfinite(gap)) gap = 0.25 * thickness;
    return std::clamp(gap, 0.02 * thickness, 0.8 * thickness);
}

MeshData extrudeSolid(const std::vector<Loop>& teeth, const std::vector<Loop>& plain, const Helix& helix,
                      double radius, std::optional<double> grooveR, std::optional<double> grooveY, bool rack,
                      double thickness, double tol) {
    Extruder ex(helix, radius, rack, thickness, std::max(kMinTol, tol));
    return ex.build(teeth, plain, grooveR, grooveY);
}

} // namespace cogsmith

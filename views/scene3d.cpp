/*
 * Computes what the 3D view needs before it draws or reacts to the pointer: the layer to show,
 * each part's placement, the draw list, the fit box and the part or marker under a point. A part
 * is placed by a plane frame, an origin with two axes in x and y, which gives its model matrix,
 * its fit corners and the local ray for picking, while z passes through unchanged. Extents
 * measured once from a mesh serve both the hit tests and the fit box. The layer tracker carries
 * state from one sync to the next, so a restored camera has to be reported before the sync it
 * should affect.
 */
#include "views/scene3d.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cogsmith {

// A selected object without a kinematic state counts as no selection: the last shown layer stays,
// or layer 0 when none was shown yet.
int shownLayer(const TrainKinematics& kinematics, std::optional<int> selected, std::optional<int> lastShown) {
    if (selected) {
        auto it = kinematics.states.find(*selected);
        if (it != kinematics.states.end()) return it->second.level;
    }
    return lastShown.value_or(0);
}

// Ids come out in the kinematics' own order, and an id without a state is skipped.
std::vector<int> layerObjects(const TrainKinematics& kinematics, int layer) {
    std::vector<int> out;
    for (int id : kinematics.order) {
        auto it = kinematics.states.find(id);
        if (it != kinematics.states.end() && it->second.level == layer) out.push_back(id);
    }
    return out;
}

// The second result asks for a camera refit: true on the first sync or when the layer differs from
// the last one, unless a restored camera is to be kept. With last layer 0 and a selection on level
// 2 it returns {2, true}, and {2, false} when called again.
LayerTracker::Sync LayerTracker::sync(const TrainKinematics& kinematics, std::optional<int> selected) {
    const int layer = shownLayer(kinematics, selected, last_);
    const bool changed = !last_ || *last_ != layer;
    const Sync out{layer, changed && !keepCamera_};
    // Cleared even when the layer did not change, so a restored camera holds off the refit for one
    // sync only.
    keepCamera_ = false;
    last_ = layer;
    return out;
}

// Without a layer the last one stays, so the next sync still compares against what was shown
// before.
void LayerTracker::cameraRestored(std::optional<int> layer, bool refitOnLayerChange) {
    if (layer) last_ = layer;
    keepCamera_ = !refitOnLayerChange;
}

double meshTolerance3d(double curvePrecision) {
    const double tol = 5 * curvePrecision;
    return std::isfinite(tol) ? std::max(0.01, tol) : 0.01;
}

PartShape partShape(const MeshSource& source) {
    if (std::holds_alternative<LinkSpec>(source)) return PartShape::Link;
    if (std::holds_alternative<BeltStripSpec>(source)) return PartShape::Belt;
    if (const auto* solid = std::get_if<SolidSpec>(&source); solid && solid->rack) return PartShape::Rack;
    return PartShape::Wheel;
}

// The radius is measured from the local origin, which is the axis a wheel turns about, not from
// the middle of the box.
MeshFacts meshFacts(const MeshData& mesh, double thickness) {
    MeshFacts f;
    bool first = true;
    for (const auto& p : mesh.positions) {
        f.radius = std::max(f.radius, std::hypot(p[0], p[1]));
        // The first point sets both ends of each range, so the fields' starting values cannot
        // widen the box.
        if (first) {
            f.x0 = f.x1 = p[0];
            f.y0 = f.y1 = p[1];
            f.z0 = f.z1 = p[2];
            first = false;
            continue;
        }
        f.x0 = std::min(f.x0, p[0]);
        f.x1 = std::max(f.x1, p[0]);
        f.y0 = std::min(f.y0, p[1]);
        f.y1 = std::max(f.y1, p[1]);
        f.z0 = std::min(f.z0, p[2]);
        f.z1 = std::max(f.z1, p[2]);
    }
    f.bandY0 = mesh.y0.value_or(f.y0);
    f.bandY1 = mesh.y1.value_or(f.y1);
    // The twist at the top face, half the thickness above the middle plane; turnedFrame adds it so
    // that marks on that face follow the teeth there.
    if (mesh.twistAt) f.topTwist = mesh.twistAt(thickness / 2);
    return f;
}

double topHeight(const Part3d& part) { return part.topZ.value_or(part.thickness / 2); }

namespace {

PlaneFrame turnedAbout(Point centre, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return {centre, {c, s}, {-s, c}};
}

Point mapPoint(const PlaneFrame& f, Point p) { return f.origin + f.ex * p.x + f.ey * p.y; }

// The local coordinates of a world vector (no origin) in the frame's axes.
Point unmapVector(const PlaneFrame& f, Point v) {
    // Solved with the determinant rather than by projecting on the axes, so it also holds for
    // mirrored or skewed axes. Degenerate axes give the zero vector instead of a division by zero.
    const double det = f.ex.x * f.ey.y - f.ex.y * f.ey.x;
    if (std::fabs(det) < 1e-300) return {0, 0};
    return {(v.x * f.ey.y - v.y * f.ey.x) / det, (f.ex.x * v.y - f.ex.y * v.x) / det};
}

// The direction is not normalised, so t means the same along the local ray as along the world ray.
// Picking relies on this when it compares hits of parts with different frames.
Ray rayInFrame(const PlaneFrame& f, const Ray& ray) {
    const Point o = unmapVector(f, Point{ray.origin.x, ray.origin.y} - f.origin);
    const Point d = unmapVector(f, Point{ray.direction.x, ray.direction.y});
    return {{o.x, o.y, ray.origin.z}, {d.x, d.y, ray.direction.z}};
}

constexpr double kNoHit = std::numeric_limits<double>::infinity();

// A wheel: the cylinder of its largest radius between z0 and z1, its side and
// its two end discs.
double hitCylinder(const Ray& r, double R, double z0, double z1) {
    double best = kNoHit;
    const Vec3 o = r.origin, d = r.direction;
    const double a = d.x * d.x + d.y * d.y;
    // A ray parallel to the axis never crosses the side and can only meet the end discs. For R =
    // 5, origin (10, 0) and direction (-1, 0): a = 1, b = -20, c = 75, so t is 5 or 15 and the
    // nearer is kept if its height fits.
    if (a > 1e-300) {
        const double b = 2 * (o.x * d.x + o.y * d.y), c = o.x * o.x + o.y * o.y - R * R;
        const double disc = b * b - 4 * a * c;
        if (disc >= 0) {
            for (double sign : {-1.0, 1.0}) {
                const double t = (-b + sign * std::sqrt(disc)) / (2 * a);
                const double z = o.z + d.z * t;
                if (t >= 0 && z >= z0 && z <= z1) best = std::min(best, t);
            }
        }
    }
    if (std::fabs(d.z) > 1e-300) {
        for (double z : {z0, z1}) {
            const double t = (z - o.z) / d.z;
            const double x = o.x + d.x * t, y = o.y + d.y * t;
            if (t >= 0 && x * x + y * y <= R * R) best = std::min(best, t);
        }
    }
    return best;
}

// A rack or a link: the slab test on its local box.
double hitBox(const Ray& r, const MeshFacts& f) {
    const double o[3] = {r.origin.x, r.origin.y, r.origin.z};
    const double d[3] = {r.direction.x, r.direction.y, r.direction.z};
    const double lo[3] = {f.x0, f.y0, f.z0}, hi[3] = {f.x1, f.y1, f.z1};
    double tNear = -kNoHit, tFar = kNoHit;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this pair of faces has no crossing to divide for: it misses if it
        // starts outside them, otherwise this axis sets no limit.
        if (std::fabs(d[i]) < 1e-300) {
            if (o[i] < lo[i] || o[i] > hi[i]) return kNoHit;
            continue;
        }
        double t1 = (lo[i] - o[i]) / d[i], t2 = (hi[i] - o[i]) / d[i];
        if (t1 > t2) std::swap(t1, t2);
        tNear = std::max(tNear, t1);
        tFar = std::min(tFar, t2);
        if (tNear > tFar) return kNoHit;
    }
    if (tFar < 0) return kNoHit;
    // A negative entry means the ray starts inside the box, so the exit is the hit.
    return tNear >= 0 ? tNear : tFar;
}

struct PathSample {
    Point q, nu; // the pitch point and the normal towards the wheels
};

// The run sampled every quarter pitch (at most).
std::vector<PathSample> sampleRun(const WrapPath& path) {
    std::vector<PathSample> out;
    if (!(path.total > 0) || !(path.p > 0)) return out;
    // The total counts pitches: 10.1 gives 41 samples, about 0.246 pitch apart. The end of the run
    // itself is not sampled.
    const int n = static_cast<int>(std::ceil(path.total / 0.25));
    out.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const BentPoint b = bendStripPoint({0, 0, 0}, {0, 1, 0}, path, path.total * i / n);
        out.push_back({{b.point[0], b.point[1]}, {b.normal[0], b.normal[1]}});
    }
    return out;
}

// Whether a point of the path frame lies on the band: across the run within
// the strip's extent (±0.2 mm), and near enough to its nearest sample that the
// nearest one is not a stray from another stretch of the run.
bool onBand(const std::vector<PathSample>& samples, Point h, const MeshFacts& f, double pitch) {
    const PathSample* nearest = nullptr;
    double best = kNoHit;
    for (const PathSample& s : samples) {
        const double d = length(h - s.q);
        if (d < best) {
            best = d;
            nearest = &s;
        }
    }
    if (!nearest) return false;
    const double across = dot(h - nearest->q, nearest->nu);
    // The distance limit allows for the gap between samples. A band from -2 to 1 with pitch 8
    // accepts -2.2 to 1.2 across the run and at most 2 + 0.2 + 2 = 4.2 from the nearest sample.
    return across >= f.bandY0 - 0.2 && across <= f.bandY1 + 0.2 &&
           best <= std::max(-f.bandY0, f.bandY1) + 0.2 + 0.25 * pitch;
}

// The belt: its top, middle and bottom planes, where they cross the band. The
// strip's mesh carries no height range of its own: the faces lie at ±half the
// belt's width.
double hitBelt(const Ray& r, const Part3d& part) {
    if (!part.path) return kNoHit;
    const std::vector<PathSample> samples = sampleRun(*part.path);
    double best = kNoHit;
    if (std::fabs(r.direction.z) < 1e-300) return best;
    for (double z : {part.thickness / 2, 0.0, -part.thickness / 2}) {
        const double t = (z - r.origin.z) / r.direction.z;
        // A plane farther than the best hit is dropped before the search through the samples.
        if (!(t >= 0) || t >= best) continue;
        const Point h{r.origin.x + r.direction.x * t, r.origin.y + r.direction.y * t};
        if (onBand(samples, h, part.mesh, part.path->p)) best = t;
    }
    return best;
}

double hitPart(const Part3d& part, const Ray& world) {
    const Ray r = rayInFrame(partFrame(part), world);
    switch (part.shape) {
    case PartShape::Wheel: return hitCylinder(r, part.mesh.radius, part.mesh.z0, part.mesh.z1);
    case PartShape::Rack:
    case PartShape::Link: return hitBox(r, part.mesh);
    case PartShape::Belt: return hitBelt(r, part);
    }
    return kNoHit;
}

void addCorner(std::optional<FitBox>& box, Point p) {
    if (!box) {
        box = FitBox{p.x, p.y, p.x, p.y, 0};
        return;
    }
    box->x0 = std::min(box->x0, p.x);
    box->y0 = std::min(box->y0, p.y);
    box->x1 = std::max(box->x1, p.x);
    box->y1 = std::max(box->y1, p.y);
}

} // namespace

// A rack slides along its own x axis by its shift; anything else, including a rack without a
// frame, turns about its centre.
PlaneFrame partFrame(const Part3d& part) {
    if (part.shape == PartShape::Rack && part.frame)
        return {part.frame->O + part.frame->ex * part.shift, part.frame->ex, part.frame->ey};
    return turnedAbout({part.x, part.y}, part.rot);
}

// Writes only the in-plane axes and the origin; the other entries keep the values a new Mat4 has.
Mat4 frameMatrix(const PlaneFrame& f) {
    Mat4 m;
    m.at(0, 0) = f.ex.x;
    m.at(1, 0) = f.ex.y;
    m.at(0, 1) = f.ey.x;
    m.at(1, 1) = f.ey.y;
    m.at(0, 3) = f.origin.x;
    m.at(1, 3) = f.origin.y;
    return m;
}

Mat4 modelMatrix(const Part3d& part) { return frameMatrix(partFrame(part)); }

// Where the part sits without its motion: neither the rotation nor the rack's shift enters.
PlaneFrame positionFrame(const Part3d& part) {
    if (part.shape == PartShape::Rack && part.frame) return {part.frame->O, part.frame->ex, part.frame->ey};
    return {{part.x, part.y}, {1, 0}, {0, 1}};
}

PlaneFrame turnedFrame(const Part3d& part) {
    if (part.shape == PartShape::Rack) return partFrame(part);
    return turnedAbout({part.x, part.y}, part.rot + part.mesh.topTwist);
}

std::vector<DrawItem> buildDrawList(const std::vector<Part3d>& parts, std::optional<int> selected) {
    std::vector<DrawItem> out;
    out.reserve(parts.size());
    for (size_t i = 0; i < parts.size(); ++i) {
        const Part3d& p = parts[i];
        DrawItem item;
        // An index into the given list, so it holds only while that list keeps its order.
        item.part = i;
        item.key = p.key;
        item.model = modelMatrix(p);
        item.selected = p.flagged || (selected && *selected == p.id);
        item.colour = item.selected ? ColourRole::Sel : ColourRole::Fill;
        // A belt keeps its own colour even when selected; only the selected flag tells the
        // difference.
        if (p.shape == PartShape::Belt) {
            item.colour = ColourRole::Belt;
            if (p.path) item.bend = BeltBend{*p.path, p.pathStart};
        }
        out.push_back(std::move(item));
    }
    return out;
}

std::optional<FitBox> partsFitBox(const std::vector<Part3d>& parts) {
    std::optional<FitBox> box;
    double zTop = -kNoHit;
    for (const Part3d& p : parts) {
        const MeshFacts& f = p.mesh;
        double x0 = f.x0, x1 = f.x1, y0 = f.y0, y1 = f.y1;
        if (p.shape == PartShape::Belt && p.path) {
            // The straight strip says nothing about where it runs: take the run.
            const WrapPath& w = *p.path;
            // The farthest the band reaches to either side of the run. With RA = 10, RB = 20, d =
            // 50 and e = 2 the box spans x from -12 to 72 and y from -22 to 22.
            const double e = std::max(std::fabs(f.bandY0), std::fabs(f.bandY1));
            x0 = -w.RA - e;
            x1 = w.d + w.RB + e;
            y1 = std::max(w.RA, w.RB) + e;
            y0 = -y1;
        }
        const PlaneFrame frame = partFrame(p);
        for (double x : {x0, x1})
            for (double y : {y0, y1}) addCorner(box, mapPoint(frame, {x, y}));
        zTop = std::max(zTop, f.z1);
    }
    // No parts leave the box empty, so the infinite starting height never gets out.
    if (box) box->zTop = zTop;
    return box;
}

std::optional<PartHit> pickPart(const std::vector<Part3d>& parts, const Ray& ray) {
    std::optional<PartHit> best;
    for (size_t i = 0; i < parts.size(); ++i) {
        const double t = hitPart(parts[i], ray);
        // The strict comparison lets the earlier part win when two are hit at the same t.
        if (t < kNoHit && (!best || t < best->t)) best = PartHit{i, parts[i].id, t};
    }
    return best;
}

std::optional<MarkerHit> markerAt(const std::vector<Part3d>& parts, const Camera3d& camera, double canvasWidth,
                                  double canvasHeight, double x, double y) {
    std::optional<MarkerHit> best;
    double bestDistance = kNoHit;
    // Stepping the marker's radius along the camera's right axis measures its size on screen
    // without foreshortening by the tilt of the view.
    const Vec3 right = cameraBasis(camera).right;
    for (size_t i = 0; i < parts.size(); ++i) {
        const Part3d& p = parts[i];
        if (p.shape == PartShape::Rack || !p.decor || !p.decor->marker || p.decor->marker->fixed) continue;
        const FirstToothMarker& m = *p.decor->marker;
        const double top = topHeight(p);
        // Uses the frame with the top twist, since the marker lies on the top face.
        const Point c = mapPoint(turnedFrame(p), m.centre);
        const Vec3 centre{c.x, c.y, top};
        const auto at = projectToCanvas(camera, centre, canvasWidth, canvasHeight);
        const auto edge = projectToCanvas(camera, centre + right * m.r, canvasWidth, canvasHeight);
        if (!at) continue;
        const double radius = edge ? std::hypot(edge->x - at->x, edge->y - at->y) : 0;
        const double d = std::hypot(x - at->x, y - at->y);
        // Small markers stay easy to grab: one drawn 3 pixels in radius still answers within 7.
        // Where several are in reach, the nearest centre wins.
        if (d <= std::max(7.0, radius) && d < bestDistance) {
            bestDistance = d;
            best = MarkerHit{i, p.id, m.member, centre, top};
        }
    }
    return best;
}

} // namespace cogsmith

// Chain sprockets: a flat toothed body whose tooth edges are turned down by a
// cone (the chamfer) on both faces, an optional hub standing out of one or both
// faces, and holes bored through the body or, inside the hub, through the hub.
#include "mesh/mesh_builder.h"
#include "geometry/triangulate.h"
#include "mesh/solid_faces.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cogsmith {

namespace {

constexpr double kPi = std::numbers::pi;

// Flattened and turned the requested way; fewer than 3 points gives nothing.
std::vector<Point> flatRing(const Loop& loop, double tol, bool ccw) {
    std::vector<Point> pts = flattenPath(loop, tol);
    if (pts.size() < 3) return {};
    if ((ringArea(pts) > 0) != ccw) std::reverse(pts.begin(), pts.end());
    return pts;
}

// Indices of the points where the ring turns by more than 20°.
std::vector<size_t> corners(const std::vector<Point>& pts) {
    const double limit = std::cos(20 * kPi / 180);
    std::vector<size_t> out;
    const size_t n = pts.size();
    for (size_t i = 0; i < n; ++i) {
        Point in = unit(pts[i] - pts[(i + n - 1) % n]);
        Point outDir = unit(pts[(i + 1) % n] - pts[i]);
        if (dot(in, outDir) < limit) out.push_back(i);
    }
    return out;
}

using Ring = VertexRing;

int circlePointCount(double r, double tol) {
    const double step = std::acos(std::max(-1.0, 1 - tol / r));
    const double n = step > 0 ? std::ceil(kPi / step) : 360;
    return static_cast<int>(std::clamp(n, 24.0, 360.0));
}

struct BoredHole {
    std::vector<Point> pts; // clockwise
    Ring bottom, top;
    bool throughHub = false;
};

} // namespace

MeshData buildSprocket(const Loop& outline, const std::vector<Loop>& holes, double body, double chamfer,
                       double rStart, const std::optional<HubSolid>& hub, double tol) {
    const double tolP = std::max(1e-4, tol);
    const double a = std::max(1e-6, body);
    const double c = std::clamp(chamfer, 0.0, 1.4);
    MeshData m;
    m.z0 = -a / 2;
    m.z1 = a / 2;

    const std::vector<Point> full = flatRing(outline, tolP, true);
    if (full.empty()) return m;

    // Chamfer: each face point sinks onto the cone through the circle rStart,
    // capped so the two cones never eat more than 90% of the body.
    const bool chamfered = c > 0;
    const double tanC = std::tan(c);
    std::vector<Point> face = full;
    std::vector<double> depth(full.size(), 0.0);
    if (chamfered) {
        for (size_t i = 0; i < full.size(); ++i) {
            const double rho = length(full[i]);
            const double delta = std::min(0.45 * a, std::max(0.0, rho - rStart) * tanC);
            if (delta > 0.001) face[i] = full[i] * ((rho - delta / tanC) / rho);
            // Never 0, so the inner ring stays apart from the face ring.
            depth[i] = std::max(0.001, delta);
        }
    }

    std::vector<double> zInnerBottom(full.size()), zInnerTop(full.size());
    for (size_t i = 0; i < full.size(); ++i) {
        zInnerBottom[i] = -a / 2 + depth[i];
        zInnerTop[i] = a / 2 - depth[i];
    }
    const Ring faceBottom = addRing(m, face, -a / 2);
    const Ring innerBottom = chamfered ? addRing(m, full, zInnerBottom) : faceBottom;
    const Ring innerTop = chamfered ? addRing(m, full, zInnerTop) : Ring{};
    const Ring faceTop = addRing(m, face, a / 2);
    if (chamfered) {
        addWalls(m, faceBottom, innerBottom);
        addWalls(m, innerBottom, innerTop);
        addWalls(m, innerTop, faceTop);
    } else {
        addWalls(m, faceBottom, faceTop);
    }

    // Hub: a cylinder through the body, standing out below and above ("both")
    // or above only.
    const bool hasHub = hub && hub->r > 0 && hub->width > a + 1e-9;
    const double rHub = hasHub ? hub->r : 0;
    double hubBottom = -a / 2, hubTop = a / 2;
    std::vector<Point> hubPts;
    Ring hubLow, hubBodyLow, hubBodyHigh, hubHigh; // hub circle rings, bottom to top
    if (hasHub) {
        if (hub->side == HubSide::Both) {
            hubBottom = -hub->width / 2;
            hubTop = hub->width / 2;
        } else {
            hubTop = -a / 2 + hub->width;
        }
        const int n = circlePointCount(rHub, tolP);
        for (int k = 0; k < n; ++k) {
            const double t = 2 * kPi * k / n;
            hubPts.push_back({rHub * std::cos(t), rHub * std::sin(t)});
        }
        if (hubBottom < -a / 2) {
            hubLow = addRing(m, hubPts, hubBottom);
            hubBodyLow = addRing(m, hubPts, -a / 2);
            addWalls(m, hubLow, hubBodyLow);
        }
        hubBodyHigh = addRing(m, hubPts, a / 2);
        hubHigh = addRing(m, hubPts, hubTop);
        addWalls(m, hubBodyHigh, hubHigh);
    }
    const bool hubBelow = !hubLow.empty();
    const bool hubAbove = !hubHigh.empty();

    std::vector<BoredHole> bored;
    for (const Loop& loop : holes) {
        BoredHole h;
        h.pts = flatRing(loop, tolP, false);
        if (h.pts.empty()) continue;
        h.throughHub = hasHub && std::all_of(h.pts.begin(), h.pts.end(),
                                             [&](Point p) { return length(p) <= rHub - 1e-9; });
        h.bottom = addRing(m, h.pts, h.throughHub ? hubBottom : -a / 2);
        h.top = addRing(m, h.pts, h.throughHub ? hubTop : a / 2);
        addWalls(m, h.bottom, h.top);
        bored.push_back(std::move(h));
    }

    // Faces. A hole through a one-sided hub ends on the body's bottom face.
    std::vector<Ring> bottomHoles, topHoles, hubBottomHoles, hubTopHoles;
    if (hubBelow) bottomHoles.push_back(reversedRing(hubBodyLow));
    if (hubAbove) topHoles.push_back(reversedRing(hubBodyHigh));
    for (const BoredHole& h : bored) {
        if (h.throughHub && hubBelow) hubBottomHoles.push_back(h.bottom);
        else bottomHoles.push_back(h.bottom);
        if (h.throughHub && hubAbove) hubTopHoles.push_back(h.top);
        else topHoles.push_back(h.top);
    }
    addFace(m, faceBottom, bottomHoles, false);
    addFace(m, faceTop, topHoles, true);
    if (hubBelow) addFace(m, hubLow, hubBottomHoles, false);
    if (hubAbove) addFace(m, hubHigh, hubTopHoles, true);

    // Feature lines.
    m.edges.push_back({faceBottom, true});
    m.edges.push_back({faceTop, true});
    if (chamfered) {
        m.edges.push_back({innerBottom, true});
        m.edges.push_back({innerTop, true});
    }
    for (size_t i : corners(full)) {
        if (chamfered) m.edges.push_back({{faceBottom[i], innerBottom[i], innerTop[i], faceTop[i]}, false});
        else m.edges.push_back({{faceBottom[i], faceTop[i]}, false});
    }
    for (const Ring* r : {&hubLow, &hubBodyLow, &hubBodyHigh, &hubHigh})
        if (!r->empty()) m.edges.push_back({*r, true});
    for (const BoredHole& h : bored) {
        m.edges.push_back({h.bottom, true});
        m.edges.push_back({h.top, true});
        for (size_t i : corners(h.pts)) m.edges.push_back({{h.bottom[i], h.top[i]}, false});
    }

    m.z0 = std::min(-a / 2, hubBottom);
    m.z1 = std::max(a / 2, hubTop);
    return m;
}

} // namespace cogsmith

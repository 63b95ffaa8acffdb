// Chain links for the 3D view: two plates with rollers (inner links) or two
// plates with pins (outer links). Each plate, roller and pin is its own closed
// prism; they overlap where a pin passes through a plate, which is fine for
// drawing and keeps every piece a simple extrusion.
#include "mesh/mesh_builder.h"

#include "geometry/triangulate.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cogsmith {

namespace {

constexpr double kPi = std::numbers::pi;

std::vector<int> addRing(MeshData& m, const std::vector<Point>& pts, double z) {
    std::vector<int> ids;
    for (const Point& p : pts) {
        ids.push_back(static_cast<int>(m.positions.size()));
        m.positions.push_back({p.x, p.y, z});
    }
    return ids;
}

// A closed prism of a counter-clockwise polygon between z0 and z1: the two
// rings, the side wall and both caps, all facing outwards.
void addPrism(MeshData& m, const std::vector<Point>& pts, double z0, double z1) {
    if (pts.size() < 3 || !(z1 > z0)) return;
    const std::vector<int> lower = addRing(m, pts, z0);
    const std::vector<int> upper = addRing(m, pts, z1);
    const size_t n = pts.size();
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        m.triangles.push_back({lower[i], lower[j], upper[j]});
        m.triangles.push_back({lower[i], upper[j], upper[i]});
    }
    for (const auto& t : triangulateFace(pts, {})) {
        m.triangles.push_back({lower[t[0]], lower[t[2]], lower[t[1]]});
        m.triangles.push_back({upper[t[0]], upper[t[1]], upper[t[2]]});
    }
}

std::vector<Point> circle(Point centre, double radius, double tol) {
    const double step = std::acos(std::max(-1.0, 1 - tol / radius));
    const int n = static_cast<int>(std::clamp(step > 0 ? std::ceil(kPi / step) : 180.0, 12.0, 180.0));
    std::vector<Point> pts;
    for (int k = 0; k < n; ++k) {
        const double t = 2 * kPi * k / n;
        pts.push_back({centre.x + radius * std::cos(t), centre.y + radius * std::sin(t)});
    }
    return pts;
}

} // namespace

MeshData buildLink(LinkKind kind, const ChainSize& chain, double tol) {
    const double tolP = std::max(1e-4, tol);
    const bool outer = kind == LinkKind::Outer;
    const LinkStyle style = linkStyle(chain, kind);
    const double p = chain.p;
    const double half = chain.b1 / 2;
    const double s = chain.t;

    MeshData m;
    std::vector<Point> plate = flattenPath(linkPlateOutline(p, style.depth, style.waist), tolP);
    if (ringArea(plate) < 0) std::reverse(plate.begin(), plate.end());

    // Outer plates sit outside the inner plates they hold together.
    const double plateIn = outer ? half + s : half;
    addPrism(m, plate, plateIn, plateIn + s);
    addPrism(m, plate, -(plateIn + s), -plateIn);

    // Rollers fill the gap between the inner plates (a little short of them,
    // so they read as separate parts); pins run through all four plates.
    const double radius = (outer ? style.pin : style.roller) / 2;
    const double reach = outer ? half + 2.15 * s : half - 0.1 * s;
    const double zFrom = outer ? -reach : -half + 0.1 * s;
    if (radius > 0) {
        for (double x : {0.0, p}) addPrism(m, circle({x, 0}, radius, tolP), zFrom, reach);
    }

    const double extent = outer ? half + 2.15 * s : half + s;
    m.z0 = -extent;
    m.z1 = extent;
    return m;
}

} // namespace cogsmith

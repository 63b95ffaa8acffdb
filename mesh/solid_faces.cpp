/*
 * Builds triangle meshes by appending to one shared MeshData. addRing creates the vertices and
 * hands back their ids; walls, faces and edge chains only refer to those ids, so the rings must be
 * added before anything that joins them. Which way a surface faces follows from the order of its
 * ring, which is why circlePoints can run either way and boreRing settles on clockwise.
 */
#include "mesh/solid_faces.h"

#include "geometry/holes.h"
#include "geometry/triangulate.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace cogsmith {

VertexRing addRing(MeshData& mesh, const std::vector<Point>& points, const std::vector<double>& z) {
    VertexRing ids;
    ids.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        ids.push_back(static_cast<int>(mesh.positions.size()));
        // Points beyond the end of z fall back to height 0.
        mesh.positions.push_back({points[i].x, points[i].y, i < z.size() ? z[i] : 0.0});
    }
    return ids;
}

VertexRing addRing(MeshData& mesh, const std::vector<Point>& points, double z) {
    return addRing(mesh, points, std::vector<double>(points.size(), z));
}

void addWalls(MeshData& mesh, const VertexRing& lower, const VertexRing& upper) {
    const size_t n = lower.size();
    // j wraps to 0 so that the last quad closes the band. The count comes from lower alone, so
    // upper must hold at least as many ids.
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        mesh.triangles.push_back({lower[i], lower[j], upper[j]});
        mesh.triangles.push_back({lower[i], upper[j], upper[i]});
    }
}

void addFace(MeshData& mesh, const VertexRing& outer, const std::vector<VertexRing>& holes, bool up) {
    auto xy = [&mesh](const VertexRing& ids) {
        std::vector<Point> pts;
        pts.reserve(ids.size());
        for (int id : ids) {
            const auto& p = mesh.positions[static_cast<size_t>(id)];
            pts.push_back({p[0], p[1]});
        }
        return pts;
    };
    VertexRing ids = outer;
    std::vector<std::vector<Point>> holePoints;
    for (const VertexRing& h : holes) {
        holePoints.push_back(xy(h));
        ids.insert(ids.end(), h.begin(), h.end());
    }
    // The triangulation numbers the outer points first and then each hole in turn, the order in
    // which ids was joined. With 8 outer points, index 10 is the third point of the first hole.
    for (const auto& t : triangulateFace(xy(outer), holePoints)) {
        std::array<int, 3> tri{ids[static_cast<size_t>(t[0])], ids[static_cast<size_t>(t[1])],
                               ids[static_cast<size_t>(t[2])]};
        // Swapping two corners reverses the winding and turns the normal to −z.
        if (!up) std::swap(tri[1], tri[2]);
        mesh.triangles.push_back(tri);
    }
}

VertexRing reversedRing(VertexRing ring) {
    std::reverse(ring.begin(), ring.end());
    return ring;
}

void cornerChains(MeshData& mesh, const std::vector<VertexRing>& rings, const std::vector<int>& corners) {
    for (int c : corners) {
        MeshEdge line;
        line.ids.reserve(rings.size());
        for (const VertexRing& ring : rings) line.ids.push_back(ring[static_cast<size_t>(c)]);
        mesh.edges.push_back(std::move(line));
    }
}

std::vector<Point> circlePoints(double r, int n, bool clockwise) {
    std::vector<Point> pts;
    pts.reserve(static_cast<size_t>(n));
    const double sense = clockwise ? -1 : 1;
    for (int k = 0; k < n; ++k) {
        const double a = sense * 2 * std::numbers::pi * k / n;
        pts.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return pts;
}

std::vector<Point> boreRing(double d, double tol) {
    HoleSpec spec;
    spec.type = HoleType::Round;
    spec.d = d;
    std::vector<Point> pts;
    for (const Loop& loop : holeShape(spec).loops) {
        std::vector<Point> ring = flattenPath(loop, tol);
        pts.insert(pts.end(), ring.begin(), ring.end());
    }
    // A positive area means counter-clockwise; walls built on such a ring would face into the
    // material instead of into the bore.
    if (ringArea(pts) > 0) std::reverse(pts.begin(), pts.end());
    return pts;
}

} // namespace cogsmith

/*
 * Judges a mesh by its directed edges and measures volume and area as signed sums. In a closed
 * surface with consistent winding, each edge is run once in each direction, so sorting the
 * directed edges is enough to find holes and flipped triangles without building an adjacency
 * structure.
 */
#include "support/mesh_checks.h"

#include "geometry/triangulate.h"

#include <algorithm>
#include <utility>

namespace cogsmith::test {

std::vector<std::string> closedMeshProblems(const MeshData& mesh, size_t limit) {
    std::vector<std::string> problems;
    auto report = [&](std::string text) {
        if (problems.size() < limit) problems.push_back(std::move(text));
    };
    const int n = static_cast<int>(mesh.positions.size());
    // Every directed edge once per triangle using it, sorted: a closed,
    // consistently oriented surface has each exactly once, and its reverse too.
    std::vector<std::pair<int, int>> directed;
    directed.reserve(3 * mesh.triangles.size());
    for (size_t t = 0; t < mesh.triangles.size(); ++t) {
        const auto& tri = mesh.triangles[t];
        bool ok = true;
        for (int v : tri)
            if (v < 0 || v >= n) ok = false;
        // A bad triangle adds no edges, so its neighbours may also be reported as open.
        if (!ok) {
            report("triangle " + std::to_string(t) + " has an index out of range");
            continue;
        }
        for (int e = 0; e < 3; ++e) directed.emplace_back(tri[e], tri[(e + 1) % 3]);
    }
    // Sorting puts equal edges side by side for counting and allows the binary search for the
    // reverse.
    std::sort(directed.begin(), directed.end());
    for (size_t i = 0; i < directed.size();) {
        size_t j = i;
        while (j < directed.size() && directed[j] == directed[i]) ++j;
        const auto edge = directed[i];
        const size_t count = j - i;
        const bool reverse =
            std::binary_search(directed.begin(), directed.end(), std::make_pair(edge.second, edge.first));
        const std::string name = std::to_string(edge.first) + "-" + std::to_string(edge.second);
        // Triangles 0-1-2 and 0-1-3 both run 0 to 1, so that edge has count 2 and is reported
        // here; 0-1-2 and 1-0-3 run it in opposite directions and pass.
        if (count > 1) report("edge " + name + " runs the same way in " + std::to_string(count) + " triangles");
        else if (!reverse) report("edge " + name + " is open (no triangle runs back along it)");
        i = j;
    }
    return problems;
}

// Adds six times the signed volume of the tetrahedron each triangle forms with the origin; for a
// closed mesh the choice of origin cancels out. Corners (1,0,0), (0,1,0), (0,0,1) add 1, hence
// 1/6. Indices are used unchecked, so they must be in range.
double meshVolume(const MeshData& mesh) {
    double v = 0;
    for (const auto& t : mesh.triangles) {
        const auto& a = mesh.positions[t[0]];
        const auto& b = mesh.positions[t[1]];
        const auto& c = mesh.positions[t[2]];
        v += a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
             a[2] * (b[0] * c[1] - b[1] * c[0]);
    }
    return v / 6;
}

double loopArea(const Loop& loop, double tol) { return ringArea(flattenPath(loop, tol)); }

} // namespace cogsmith::test

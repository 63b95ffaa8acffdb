/*
 * Packs every directed edge of every triangle into one integer and sorts the lot, so that
 * duplicates become neighbours and an edge's reverse can be found by binary search. The work grows
 * as n log n, and the first problem met is returned as text.
 */
#include "fuzz/solid_checks.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace cogsmith::fuzz {

namespace {

// A directed edge as one number, from vertex << 32 | to vertex.
struct Edge {
    std::uint64_t key;
    bool operator<(const Edge& other) const { return key < other.key; }
    bool operator==(const Edge& other) const { return key == other.key; }
};

Edge edge(int from, int to) {
    return {static_cast<std::uint64_t>(static_cast<std::uint32_t>(from)) << 32 | static_cast<std::uint32_t>(to)};
}

std::string name(const Edge& e) {
    return std::to_string(e.key >> 32) + "-" + std::to_string(e.key & 0xFFFFFFFFu);
}

} // namespace

std::string openMeshProblem(const MeshData& mesh) {
    const int n = static_cast<int>(mesh.positions.size());
    std::vector<Edge> edges;
    edges.reserve(3 * mesh.triangles.size());
    for (const auto& t : mesh.triangles) {
        // Indices are checked before packing, since the cast in edge() would turn a negative one
        // into a large vertex number.
        for (int v : t)
            if (v < 0 || v >= n) return "a triangle has an index out of range";
        for (int k = 0; k < 3; ++k) edges.push_back(edge(t[k], t[(k + 1) % 3]));
    }
    std::sort(edges.begin(), edges.end());
    for (std::size_t i = 0; i < edges.size(); ++i) {
        if (i + 1 < edges.size() && edges[i + 1] == edges[i])
            return "edge " + name(edges[i]) + " runs the same way in two triangles";
        // If a triangle runs 3-7, another must run 7-3.
        const Edge back = edge(static_cast<int>(edges[i].key & 0xFFFFFFFFu), static_cast<int>(edges[i].key >> 32));
        if (!std::binary_search(edges.begin(), edges.end(), back)) return "edge " + name(edges[i]) + " is open";
    }
    return {};
}

} // namespace cogsmith::fuzz

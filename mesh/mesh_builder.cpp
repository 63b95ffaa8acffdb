/*
 * Picks the builder that matches the kind of source and passes it the source's fields, and
 * computes flat triangle normals. The tolerance is raised once, before the dispatch, so that every
 * builder gets the same bounded value.
 */
#include "mesh/mesh_builder.h"

#include <algorithm>
#include <cmath>

namespace cogsmith {

MeshData buildMesh(const MeshSource& source, double thickness, double tol, const std::vector<Loop>& fallbackLoops) {
    tol = std::max(1e-4, tol);
    // One overload per alternative of MeshSource, so a new alternative needs its own here.
    // Sprockets and links ignore `thickness`, as their sizes come from their specs.
    struct Builder {
        double thickness, tol;
        const std::vector<Loop>& fallbackLoops;
        MeshData operator()(std::monostate) const {
            return extrudeSolid(fallbackLoops, {}, Helix{}, 0, std::nullopt, std::nullopt, false, thickness, tol);
        }
        // Calling an empty std::function would throw, so it takes the monostate route.
        MeshData operator()(const MeshBuild& build) const { return build ? build(tol) : (*this)(std::monostate{}); }
        MeshData operator()(const SprocketSpec& s) const {
            return buildSprocket(s.outline, s.holes, s.body, s.chamfer, s.rStart, s.hub, tol);
        }
        MeshData operator()(const LinkSpec& l) const { return buildLink(l.kind, l.chain, tol); }
        MeshData operator()(const BeltStripSpec& b) const {
            return buildBeltStrip(b.tooth, b.a, b.back, b.pitch, b.count, thickness, tol, b.bendRadius);
        }
        MeshData operator()(const SolidSpec& s) const {
            return extrudeSolid(s.teeth, s.plain, s.helix, s.radius, s.grooveR, s.grooveY, s.rack, thickness, tol);
        }
    };
    return std::visit(Builder{thickness, tol, fallbackLoops}, source);
}

std::array<double, 3> faceNormal(const MeshData& mesh, const std::array<int, 3>& t) {
    const auto& a = mesh.positions[t[0]];
    const auto& b = mesh.positions[t[1]];
    const auto& c = mesh.positions[t[2]];
    double ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
    double vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
    // The cross product follows the vertex order: (0,0,0), (1,0,0), (0,1,0) gives (0,0,1), so
    // counter-clockwise triangles point outwards.
    double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    // The negated test also catches NaN, which compares false; isfinite catches an overflowed
    // length.
    if (!(len > 0) || !std::isfinite(len)) return {0, 0, 0};
    return {nx / len, ny / len, nz / len};
}

} // namespace cogsmith

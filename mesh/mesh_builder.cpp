#include "mesh/mesh_builder.h"

#include <algorithm>
#include <cmath>

namespace cogsmith {

MeshData buildMesh(const MeshSource& source, double thickness, double tol, const std::vector<Loop>& fallbackLoops) {
    tol = std::max(1e-4, tol);
    if (source.build) return source.build(tol);
    if (source.sprocket) {
        const SprocketSpec& s = *source.sprocket;
        return buildSprocket(s.outline, s.holes, s.body, s.chamfer, s.rStart, s.hub, tol);
    }
    if (source.link) return buildLink(source.link->kind, source.link->chain, tol);
    if (source.belt) {
        const BeltStripSpec& b = *source.belt;
        return buildBeltStrip(b.tooth, b.a, b.back, b.pitch, b.count, thickness, tol, b.bendRadius);
    }
    if (source.solid) {
        const SolidSpec& s = *source.solid;
        return extrudeSolid(s.teeth, s.plain, s.helix, s.radius, s.grooveR, s.grooveY, s.rack, thickness, tol);
    }
    return extrudeSolid(fallbackLoops, {}, HelixSpec{}, 0, std::nullopt, std::nullopt, false, thickness, tol);
}

std::array<double, 3> faceNormal(const MeshData& mesh, const std::array<int, 3>& t) {
    const auto& a = mesh.positions[t[0]];
    const auto& b = mesh.positions[t[1]];
    const auto& c = mesh.positions[t[2]];
    double ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
    double vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
    double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (!(len > 0) || !std::isfinite(len)) return {0, 0, 0};
    return {nx / len, ny / len, nz / len};
}

} // namespace cogsmith

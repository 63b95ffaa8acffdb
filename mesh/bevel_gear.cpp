// A bevel gear member from its profile and blank.
//
// The teeth are walls between rings of the profile on spheres about the apex.
// At both ends the ring is carried onto a circle of the blank (the back face's
// edge at the heel, the toe's root circle at the toe) at monotone azimuths:
// each point takes the largest azimuth so far round the ring, so that an
// undercut foot, whose azimuth turns back, folds onto one vertex and the
// face stays a simple polygon. Root points that already lie on that circle
// keep their own vertex.
#include "mesh/bevel_gear.h"

#include "mesh/solid_faces.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cogsmith {

namespace {

constexpr double kMinTol = 1e-4;
constexpr int kMaxSpheres = 160;

// The band between two rings of the same count, as addWalls makes it, but
// without the triangles that collapse where a ring reuses a vertex.
void addBand(MeshData& mesh, const VertexRing& lower, const VertexRing& upper) {
    const size_t n = lower.size();
    auto add = [&mesh](int a, int b, int c) {
        if (a != b && b != c && a != c) mesh.triangles.push_back({a, b, c});
    };
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        add(lower[i], lower[j], upper[j]);
        add(lower[i], upper[j], upper[i]);
    }
}

// The ring without repeats of a vertex next to itself (round the end too).
VertexRing distinct(const VertexRing& ring) {
    VertexRing out;
    for (int id : ring)
        if (out.empty() || out.back() != id) out.push_back(id);
    while (out.size() > 1 && out.back() == out.front()) out.pop_back();
    return out;
}

} // namespace

BevelSolid bevelSolid(const BevelMember& member, double tol) {
    BevelSolid out;
    tol = std::max(kMinTol, tol);
    out.profile = bevelProfile(member, tol);
    out.blank = bevelBlank(member, out.profile);
    out.rIn = out.blank.rIn;
    out.boreDropped = out.blank.boreDropped;
    const BevelProfile& profile = out.profile;
    const BevelBlank& blank = out.blank;
    const std::vector<SpherePoint>& pts = profile.pts;
    const size_t P = pts.size();
    const double R = member.R, rhoIn = blank.rhoIn;
    if (P < 3 || !(R > rhoIn)) return out;
    MeshData& mesh = out.mesh;

    // The teeth: rings on the spheres from the toe to the heel.
    const double wToe = bevelTwist(member, rhoIn), wHeel = bevelTwist(member, R);
    int spheres = 1;
    if (member.k != 0) {
        const double step = 2 * std::acos(std::max(-1.0, 1 - tol / std::max(tol, R * std::sin(profile.da))));
        spheres = static_cast<int>(
            std::clamp(std::ceil(std::abs(wHeel - wToe) / step), 2.0, static_cast<double>(kMaxSpheres)));
    }
    mesh.positions.reserve((static_cast<size_t>(spheres) + 3) * P + 2048);
    mesh.triangles.reserve(2 * (static_cast<size_t>(spheres) + 2) * P + 2 * P + 4096);
    std::vector<VertexRing> rings;
    for (int i = 0; i <= spheres; ++i) {
        const double rho = i == spheres ? R : rhoIn + (R - rhoIn) * i / spheres;
        const double w = bevelTwist(member, rho);
        VertexRing ring;
        ring.reserve(P);
        for (const SpherePoint& q : pts) {
            const double s = std::sin(q.psi);
            ring.push_back(static_cast<int>(mesh.positions.size()));
            mesh.positions.push_back({rho * s * std::cos(q.phi + w), rho * s * std::sin(q.phi + w), rho * std::cos(q.psi)});
        }
        rings.push_back(std::move(ring));
    }
    for (size_t i = 0; i + 1 < rings.size(); ++i) addWalls(mesh, rings[i], rings[i + 1]);
    const VertexRing& toe = rings.front();
    const VertexRing& heel = rings.back();

    // The ends carried onto the blank's circles.
    // A turn after the first point the ring is back at its start: a last foot
    // that reaches past it (steep, undercut flanks that meet) folds onto the
    // first vertex too, or the faces would overlap at the seam.
    std::vector<double> azimuth(P);
    std::vector<bool> onRoot(P, false);
    const double fullTurn = pts[0].phi + 2 * std::numbers::pi;
    for (size_t i = 0; i < P; ++i)
        azimuth[i] = i == 0 ? pts[0].phi : std::min(std::max(azimuth[i - 1], pts[i].phi), fullTurn);
    for (int i : profile.root) onRoot[static_cast<size_t>(i)] = pts[static_cast<size_t>(i)].psi == profile.df;
    auto carried = [&](const VertexRing& ring, double r, double z, double w, bool keepRoots) {
        VertexRing ids(P);
        for (size_t i = 0; i < P; ++i) {
            if (i > 0 && azimuth[i] >= fullTurn) {
                ids[i] = ids[0];
            } else if (keepRoots && onRoot[i] && std::abs(azimuth[i] - pts[i].phi) <= 1e-9) {
                ids[i] = ring[i];
            } else if (i > 0 && std::abs(azimuth[i] - azimuth[i - 1]) <= 1e-9) {
                ids[i] = ids[i - 1];
            } else {
                ids[i] = static_cast<int>(mesh.positions.size());
                mesh.positions.push_back({r * std::cos(azimuth[i] + w), r * std::sin(azimuth[i] + w), z});
            }
        }
        return ids;
    };
    const VertexRing back = carried(heel, blank.rBack, blank.zBack, wHeel, blank.e < 1e-9);
    const VertexRing toeEdge = carried(toe, blank.rIn, blank.zToe, wToe, true);
    addBand(mesh, heel, back);
    addBand(mesh, toeEdge, toe);

    // The faces and the bore.
    std::vector<VertexRing> backHole, toeHole;
    if (blank.boreR > 0) {
        const std::vector<Point> circle = boreRing(2 * blank.boreR, tol);
        toeHole.push_back(addRing(mesh, circle, blank.zToe));
        backHole.push_back(addRing(mesh, circle, blank.zBack));
        addWalls(mesh, toeHole[0], backHole[0]);
    }
    const VertexRing backFace = distinct(back), toeFace = distinct(toeEdge);
    addFace(mesh, backFace, backHole, true);
    addFace(mesh, toeFace, toeHole, false);

    for (const VertexRing* ring : {&heel, &toe, &backFace, &toeFace}) mesh.edges.push_back({*ring, true});
    if (blank.boreR > 0) {
        mesh.edges.push_back({toeHole[0], true});
        mesh.edges.push_back({backHole[0], true});
    }
    cornerChains(mesh, rings, profile.corners);
    return out;
}

} // namespace cogsmith

// The belt as a straight strip of equal elements, and the mapping that bends it
// onto its run round the two wheels. The strip is cut finely enough along x
// that it stays smooth on the smallest wheel once bent; its two ends are left
// open because, bent onto the run, they meet.
#include "mesh/mesh_builder.h"

#include "geometry/triangulate.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cogsmith {

namespace {

constexpr double kPi = std::numbers::pi;

// Cuts every edge of an open polyline into equal pieces no longer than f.
std::vector<Point> subdivide(const std::vector<Point>& pts, double f) {
    std::vector<Point> out;
    if (pts.empty()) return out;
    out.push_back(pts.front());
    for (size_t i = 1; i < pts.size(); ++i) {
        const Point a = pts[i - 1], b = pts[i];
        const int n = std::max(1, static_cast<int>(std::ceil(length(b - a) / f - 1e-9)));
        for (int k = 1; k <= n; ++k) out.push_back(a + (b - a) * (static_cast<double>(k) / n));
    }
    return out;
}

// `count` copies of one element's profile (running from -pitch/2 to pitch/2),
// each shifted by one pitch; neighbouring elements share their end point.
std::vector<Point> repeatProfile(const std::vector<Point>& element, double pitch, int count) {
    std::vector<Point> out;
    for (int k = 0; k < count; ++k)
        for (size_t i = (k == 0 ? 0 : 1); i < element.size(); ++i) out.push_back(element[i] + Point{k * pitch, 0});
    return out;
}

std::vector<int> addChain(MeshData& m, const std::vector<Point>& pts, double z) {
    std::vector<int> ids;
    for (const Point& p : pts) {
        ids.push_back(static_cast<int>(m.positions.size()));
        m.positions.push_back({p.x, p.y, z});
    }
    return ids;
}

} // namespace

MeshData buildBeltStrip(const Loop& tooth, double a, double back, double pitch, int count, double thickness,
                        double tol, double bendRadius) {
    MeshData m;
    const bool toothed = !tooth.empty();
    const double c = toothed ? a : back / 2; // the tooth-side surface
    const double yBack = c - back;
    double tip = c;
    for (const CubicSegment& seg : tooth)
        for (const Point& p : seg) tip = std::max(tip, p.y);
    m.y0 = yBack;
    m.y1 = tip;
    if (!(pitch > 0) || count < 1 || !(thickness > 0) || !(back > 0)) return m;

    // One element: the land, the tooth (its side and bottom pieces belong to
    // the drawn outline only, the strip has its own body), the land again.
    std::vector<Point> profile{{-pitch / 2, c}};
    if (toothed && tooth.size() > 3) {
        const Path flanks(tooth.begin() + 1, tooth.end() - 2);
        for (const Point& p : flattenPath(flanks, tol))
            if (length(p - profile.back()) >= 1e-9) profile.push_back(p);
    }
    if (length(Point{pitch / 2, c} - profile.back()) >= 1e-9) profile.push_back({pitch / 2, c});
    const std::vector<Point> backProfile{{-pitch / 2, yBack}, {pitch / 2, yBack}};

    // Pieces short enough that the back, bent on the smallest wheel, keeps
    // within the tolerance of the true arc.
    const double rhoB = std::max(bendRadius - yBack, 0.001);
    const double f =
        std::max(0.05, std::min(pitch / 2, bendRadius * 2 * std::acos(std::max(-1.0, 1 - tol / rhoB))));
    const std::vector<Point> toothElement = subdivide(profile, f);
    const std::vector<Point> backElement = subdivide(backProfile, f);
    const std::vector<Point> toothSide = repeatProfile(toothElement, pitch, count);
    const std::vector<Point> backSide = repeatProfile(backElement, pitch, count);

    const double w = thickness;
    const std::vector<int> toothLow = addChain(m, toothSide, -w / 2);
    const std::vector<int> toothHigh = addChain(m, toothSide, w / 2);
    const std::vector<int> backLow = addChain(m, backSide, -w / 2);
    const std::vector<int> backHigh = addChain(m, backSide, w / 2);

    // The tooth side faces +y (towards the wheels), the back faces -y.
    for (size_t i = 0; i + 1 < toothSide.size(); ++i) {
        m.triangles.push_back({toothLow[i], toothHigh[i + 1], toothLow[i + 1]});
        m.triangles.push_back({toothLow[i], toothHigh[i], toothHigh[i + 1]});
    }
    for (size_t i = 0; i + 1 < backSide.size(); ++i) {
        m.triangles.push_back({backLow[i], backLow[i + 1], backHigh[i + 1]});
        m.triangles.push_back({backLow[i], backHigh[i + 1], backHigh[i]});
    }

    // Side faces, one element at a time. Walked counter-clockwise in xy: the
    // back from left to right, then the tooth side back from right to left.
    const size_t nt = toothElement.size() - 1, nb = backElement.size() - 1;
    std::vector<Point> face;
    for (const Point& p : backElement) face.push_back(p);
    for (size_t i = nt + 1; i-- > 0;) face.push_back(toothElement[i]);
    const std::vector<std::array<int, 3>> faceTriangles = triangulateFace(face, {});
    for (int k = 0; k < count; ++k) {
        for (int side = 0; side < 2; ++side) {
            const std::vector<int>& tChain = side == 0 ? toothLow : toothHigh;
            const std::vector<int>& bChain = side == 0 ? backLow : backHigh;
            std::vector<int> ids;
            for (size_t i = 0; i <= nb; ++i) ids.push_back(bChain[k * nb + i]);
            for (size_t i = nt + 1; i-- > 0;) ids.push_back(tChain[k * nt + i]);
            for (const auto& t : faceTriangles) {
                if (side == 1) m.triangles.push_back({ids[t[0]], ids[t[1]], ids[t[2]]});
                else m.triangles.push_back({ids[t[0]], ids[t[2]], ids[t[1]]});
            }
        }
    }

    // Feature lines: the four chains and the tooth corners across the width.
    m.edges.push_back({toothLow, false});
    m.edges.push_back({toothHigh, false});
    m.edges.push_back({backLow, false});
    m.edges.push_back({backHigh, false});
    const double limit = std::cos(20 * kPi / 180);
    for (size_t i = 1; i + 1 < toothSide.size(); ++i) {
        const Point in = unit(toothSide[i] - toothSide[i - 1]);
        const Point out = unit(toothSide[i + 1] - toothSide[i]);
        if (dot(in, out) < limit) m.edges.push_back({{toothLow[i], toothHigh[i]}, false});
    }
    return m;
}

BentPoint bendStripPoint(const std::array<double, 3>& point, const std::array<double, 3>& normal,
                         const WrapPath& path, double s0) {
    if (!(path.total > 0) || !(path.p > 0)) return {point, normal};
    const double total = path.total;
    auto wrap = [total](double v) {
        v = std::fmod(v, total);
        return v < 0 ? v + total : v;
    };
    const double s = wrap(wrap(s0) + point[0] / path.p);

    Point q, tau;
    auto onWheel = [&](Point centre, double R, double gamma) {
        q = centre + R * Point{std::cos(gamma), std::sin(gamma)};
        tau = {std::sin(gamma), -std::cos(gamma)};
    };
    if (s < path.WA) {
        onWheel({0, 0}, path.RA, -path.phiT - s * path.uA);
    } else if (s < path.WA + path.L) {
        tau = {std::cos(path.beta), -std::sin(path.beta)};
        q = path.RA * Point{std::cos(path.phiT), std::sin(path.phiT)} + tau * ((s - path.WA) * path.p);
    } else if (s < path.WA + path.L + path.WB) {
        onWheel({path.d, 0}, path.RB, path.phiT - (s - path.WA - path.L) * path.uB);
    } else {
        tau = {-std::cos(path.beta), -std::sin(path.beta)};
        q = Point{path.d + path.RB * std::cos(path.phiT), -path.RB * std::sin(path.phiT)} +
            tau * ((s - path.WA - path.L - path.WB) * path.p);
    }
    // Strip y runs towards the wheel centres: a quarter turn clockwise from the run.
    const Point nu{tau.y, -tau.x};
    const Point bent = q + nu * point[1];
    const Point bentNormal = tau * normal[0] + nu * normal[1];
    return {{bent.x, bent.y, point[2]}, {bentNormal.x, bentNormal.y, normal[2]}};
}

} // namespace cogsmith

/*
 * Tests outlines as polygons: a Bezier loop is flattened first, then measured for turning sense,
 * crossings and containment. The sign of one cross product, orient(), underlies both the area and
 * the crossing test, while containment counts crossings of a ray. Results on curves therefore hold
 * to within the flattening tolerance.
 */
#include "support/loop_checks.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <unordered_map>

namespace cogsmith::testing_support {

namespace {

// Twice the signed area of triangle abc: positive when a, b, c turn counter-clockwise, zero when
// they lie on one line.
double orient(Point a, Point b, Point c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

// Each segment must have the other's ends strictly on opposite sides. Segments that only touch, or
// overlap along one line, give a zero and do not count.
bool properCross(Point a, Point b, Point c, Point d) {
    const double o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
    return ((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0));
}

} // namespace

// Sums the triangles each edge forms with the origin; parts outside the polygon cancel. The unit
// square taken counter-clockwise gives 0 + 1 + 1 + 0 = 2.
double signedArea2(const std::vector<Point>& p) {
    double area = 0;
    for (size_t i = 0; i < p.size(); ++i) area += orient({0, 0}, p[i], p[(i + 1) % p.size()]);
    return area;
}

int crossings(const std::vector<Point>& p) {
    const size_t n = p.size();
    // In a triangle every two edges are neighbours, so nothing can cross properly.
    if (n < 4) return 0;
    double minX = p[0].x, minY = p[0].y, perimeter = 0;
    for (size_t i = 0; i < n; ++i) {
        minX = std::min(minX, p[i].x);
        minY = std::min(minY, p[i].y);
        perimeter += length(p[(i + 1) % n] - p[i]);
    }
    // Cells twice the mean edge length keep a typical edge within a few of them. The floor avoids
    // dividing by zero when all points coincide.
    const double cell = std::max(2 * perimeter / n, 1e-12);
    std::unordered_map<long long, std::vector<int>> buckets;
    for (size_t i = 0; i < n; ++i) {
        const Point a = p[i], b = p[(i + 1) % n];
        const long long x0 = static_cast<long long>((std::min(a.x, b.x) - minX) / cell);
        const long long x1 = static_cast<long long>((std::max(a.x, b.x) - minX) / cell);
        const long long y0 = static_cast<long long>((std::min(a.y, b.y) - minY) / cell);
        const long long y1 = static_cast<long long>((std::max(a.y, b.y) - minY) / cell);
        // An edge enters every cell its bounding box touches, so two crossing edges share at least
        // the cell where they meet.
        for (long long X = x0; X <= x1; ++X)
            for (long long Y = y0; Y <= y1; ++Y) buckets[X * 4000037LL + Y].push_back(static_cast<int>(i));
    }
    int found = 0;
    for (const auto& [key, edges] : buckets)
        for (size_t a = 0; a < edges.size(); ++a)
            for (size_t b = a + 1; b < edges.size(); ++b) {
                const size_t i = edges[a], j = edges[b];
                const size_t gap = i > j ? i - j : j - i;
                // Neighbours share an end point. The gap n - 1 is the wrap-around pair: with four
                // edges, 3 and 0 meet at point 0.
                if (gap <= 1 || gap == n - 1) continue;
                if (properCross(p[i], p[(i + 1) % n], p[j], p[(j + 1) % n])) ++found;
            }
    return found;
}

bool insidePolygon(const std::vector<Point>& poly, Point p) {
    bool inside = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Point a = poly[i], b = poly[j];
        // Counts the edges a ray towards +x passes. Comparing with > on both ends counts a vertex
        // at the ray's height for just one of two edges passing through it, and skips horizontal
        // edges, which would divide by zero.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

std::vector<Point> placed(const Loop& loop, Point centre, double angle) {
    std::vector<Point> out;
    for (Point p : flattenPath(loop, 1e-3)) out.push_back(centre + rotatePoint(p, angle));
    return out;
}

int pointsInMaterial(const std::vector<Point>& probe, const std::vector<std::vector<Point>>& solid) {
    int n = 0;
    for (Point p : probe) {
        bool in = insidePolygon(solid[0], p);
        if (solid.size() > 1) in = insidePolygon(solid[1], p) && !in;
        n += in;
    }
    return n;
}

std::string loopProblems(const Loop& loop, Turn turn, double flattenTol, double gap) {
    std::ostringstream why;
    const size_t n = loop.size();
    if (n == 0) return "empty loop";
    double worstGap = 0;
    for (size_t i = 0; i < n; ++i) {
        // Checked before flattening, so no later measure has to deal with NaN or infinity.
        for (const Point& q : loop[i])
            if (!std::isfinite(q.x) || !std::isfinite(q.y)) return "not finite";
        worstGap = std::max(worstGap, length(loop[i][3] - loop[(i + 1) % n][0]));
    }
    if (worstGap > gap) why << " open by " << worstGap << ';';
    const std::vector<Point> flat = flattenPath(loop, flattenTol);
    const double area = signedArea2(flat);
    // Written as a negated comparison so that a zero area fails for either turning sense.
    if (turn == Turn::CounterClockwise ? !(area > 0) : !(area < 0))
        why << (turn == Turn::CounterClockwise ? " not counter-clockwise;" : " not clockwise;");
    if (const int c = crossings(flat)) why << ' ' << c << " crossings;";
    return why.str();
}

// Tests points, not edges, so the tolerance also sets how densely `inner` is sampled. An empty
// `inner` counts as inside.
bool loopInside(const Loop& inner, const Loop& outer, double flattenTol) {
    const std::vector<Point> poly = flattenPath(outer, flattenTol);
    for (const Point& p : flattenPath(inner, flattenTol))
        if (!insidePolygon(poly, p)) return false;
    return true;
}

} // namespace cogsmith::testing_support

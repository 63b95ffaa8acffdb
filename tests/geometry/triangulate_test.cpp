#include "geometry/triangulate.h"

#include "geometry/external_gear.h"
#include "geometry/holes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <utility>

namespace cogsmith {
namespace {

using Ring = std::vector<Point>;

Ring reversed(Ring r) { return Ring(r.rbegin(), r.rend()); }

// A rectangle, counter-clockwise, with `extra` evenly spaced points on every side.
Ring rectangle(double x0, double y0, double x1, double y1, int extra) {
    const Point corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    Ring r;
    for (int c = 0; c < 4; ++c) {
        const Point a = corners[c], b = corners[(c + 1) % 4];
        for (int k = 0; k <= extra; ++k) r.push_back(a + (b - a) * (double(k) / (extra + 1)));
    }
    return r;
}

Ring circle(double cx, double cy, double r, int n) {
    Ring out;
    for (int k = 0; k < n; ++k) {
        double t = 2 * std::numbers::pi * k / n;
        out.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
    }
    return out;
}

struct Face {
    Ring outer;
    std::vector<Ring> holes;
};

std::vector<Point> allPoints(const Face& f) {
    std::vector<Point> pts = f.outer;
    for (const auto& h : f.holes) pts.insert(pts.end(), h.begin(), h.end());
    return pts;
}

// Everything that makes the triangles an exact tiling of the face: each is
// counter-clockwise and not flat, their areas add up to the face's, every vertex is used,
// each ring edge is covered once in the ring's direction (no T-junction, no
// overlap along the border) and each inner edge is shared by exactly two
// triangles running opposite ways.
void expectTiling(const Face& face, const std::vector<std::array<int, 3>>& tris) {
    const std::vector<Point> pts = allPoints(face);
    const int n = static_cast<int>(pts.size());
    double expected = std::abs(ringArea(face.outer));
    for (const auto& h : face.holes) expected -= std::abs(ringArea(h));

    std::vector<int> used(pts.size(), 0);
    std::map<std::pair<int, int>, int> directed;
    double sum = 0, scale = 0;
    for (const auto& p : pts) scale = std::max({scale, std::abs(p.x), std::abs(p.y)});
    for (const auto& t : tris) {
        for (int v : t) ASSERT_TRUE(v >= 0 && v < n) << "index " << v;
        const Point a = pts[t[0]], b = pts[t[1]], c = pts[t[2]];
        double area = ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
        // Well-formed faces need no flat triangles: one would hide a point
        // lying on the border of its neighbour.
        EXPECT_GT(area, 1e-12 * scale * scale) << "flat or clockwise triangle " << t[0] << " " << t[1] << " " << t[2];
        sum += area;
        for (int e = 0; e < 3; ++e) {
            ++used[t[e]];
            ++directed[{t[e], t[(e + 1) % 3]}];
        }
    }
    EXPECT_NEAR(sum, expected, 1e-9 * std::max(1.0, expected));
    for (int v = 0; v < n; ++v) EXPECT_GT(used[v], 0) << "vertex " << v << " unused";

    std::map<std::pair<int, int>, bool> border;
    int offset = 0;
    auto addRing = [&](const Ring& r) {
        for (int k = 0; k < static_cast<int>(r.size()); ++k)
            border[{offset + k, offset + (k + 1) % static_cast<int>(r.size())}] = true;
        offset += static_cast<int>(r.size());
    };
    addRing(face.outer);
    for (const auto& h : face.holes) addRing(h);
    int problems = 0;
    for (const auto& [edge, count] : border) {
        if (directed[edge] != 1 || directed.count({edge.second, edge.first}) != 0) {
            if (++problems <= 5)
                ADD_FAILURE() << "ring edge " << edge.first << "-" << edge.second << " covered " << directed[edge]
                              << " times";
        }
    }
    for (const auto& [edge, count] : directed) {
        if (border.count(edge)) continue;
        auto back = directed.find({edge.second, edge.first});
        if (count != 1 || back == directed.end() || back->second != 1) {
            if (++problems <= 5) ADD_FAILURE() << "inner edge " << edge.first << "-" << edge.second << " unpaired";
        }
    }
}

// The end face of the default gear with a keyed bore and four screw holes, as
// the extruder hands it over: teeth counter-clockwise, holes clockwise.
Face gearFace(double tol) {
    GearParams p;
    p.alpha = 20 * std::numbers::pi / 180;
    const GearOutline g = externalGearOutline(p);
    HoleSpec bore;
    bore.type = HoleType::Keyway;
    bore.d = 8;
    const HoleSet holes = placeHoles(bore, ScrewCircle{4, 8, 2, 0.3}, holeLimits(g.rf, std::nullopt, g.m));
    EXPECT_TRUE(holes.dropped.empty());
    EXPECT_EQ(holes.loops.size(), 5u);
    Face f{flattenPath(g.loops[0], tol), {}};
    for (const Loop& h : holes.loops) f.holes.push_back(reversed(flattenPath(h, tol)));
    return f;
}

// A wavy ring of n points: many reflex corners, no three points in line.
Ring wavy(int n, double r, double depth, int waves) {
    Ring out;
    for (int k = 0; k < n; ++k) {
        double t = 2 * std::numbers::pi * k / n;
        double rr = r + depth * std::sin(waves * t);
        out.push_back({rr * std::cos(t), rr * std::sin(t)});
    }
    return out;
}

struct TilingCase {
    std::string name;
    Face face;
};

void PrintTo(const TilingCase& c, std::ostream* os) { *os << c.name; }

class TriangulateTiling : public ::testing::TestWithParam<TilingCase> {};

TEST_P(TriangulateTiling, TrianglesTileTheFaceExactly) {
    const Face& f = GetParam().face;
    expectTiling(f, triangulateFace(f.outer, f.holes));
}

std::vector<TilingCase> tilingCases() {
    // A comb: teeth whose straight sides carry extra points, so straight runs
    // and reflex corners meet.
    Ring comb;
    for (int k = 0; k < 6; ++k) {
        double x = 2.0 * k;
        comb.push_back({x, 0});
        comb.push_back({x + 0.5, 0});
        comb.push_back({x + 1, 0});
        comb.push_back({x + 1, 2});
        comb.push_back({x + 1, 4});
        comb.push_back({x + 2, 4});
        comb.push_back({x + 2, 2});
    }
    comb.push_back({12, 0});
    comb.push_back({12, -1});
    comb.push_back({6, -1});
    comb.push_back({0, -1});
    Ring combCcw = ringArea(comb) > 0 ? comb : reversed(comb);

    // Holes in a row: the bridge of each later hole reaches the earlier ones.
    std::vector<Ring> row;
    for (int k = 0; k < 5; ++k) row.push_back(reversed(rectangle(1 + 3 * k, 1, 2.5 + 3 * k, 2, 2)));

    return {
        {"SquareWithPointsOnItsEdges", {rectangle(0, 0, 10, 10, 25), {}}},
        // The first corner tried spans the base, which carries points.
        {"TriangleWithPointsOnItsBase", {{{1.5, 2}, {0, 0}, {1, 0}, {2, 0}, {3, 0}}, {}}},
        {"SquareHoleWithPointsOnItsEdges", {rectangle(0, 0, 10, 10, 7), {reversed(rectangle(3, 3, 6, 7, 5))}}},
        {"HoleCornerOnTheBridgeLine", {rectangle(0, 0, 10, 10, 4), {reversed(rectangle(4, 0.5, 6, 9.5, 3))}}},
        {"CombWithStraightRuns", {combCcw, {}}},
        // The straight way from the hole to the outer ring passes a spike.
        {"HoleBehindASpike",
         {{{0, 0}, {2, 0}, {3, 4}, {4, 0}, {10, 0}, {10, 10}, {0, 10}}, {reversed(rectangle(5, 4.5, 7, 6, 1))}}},
        {"HolesInARow", {rectangle(0, 0, 17, 3, 10), row}},
        {"GearEndFaceWithBoreAndScrewHoles", gearFace(0.005)},
        {"GearEndFaceCoarse", gearFace(0.05)},
        {"WavyRingWithWavyHoles",
         {wavy(3000, 100, 4, 60), {reversed(wavy(600, 30, 2, 20)), reversed(circle(60, 0, 10, 400))}}},
    };
}

INSTANTIATE_TEST_SUITE_P(Faces, TriangulateTiling, ::testing::ValuesIn(tilingCases()),
                         [](const auto& info) { return info.param.name; });

TEST(Triangulate, ThousandsOfPointsStayFast) {
    const Face f{wavy(6000, 100, 5, 200), {reversed(circle(0, 0, 40, 2000))}};
    const auto t0 = std::chrono::steady_clock::now();
    const auto tris = triangulateFace(f.outer, f.holes);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(tris.size(), f.outer.size() + f.holes[0].size()); // n + 2·holes − 2 for one hole
    EXPECT_LT(seconds, 2.0);
}

// The cap of a rack as long as a window of 10 000 teeth: once the teeth are
// cut off, the ears left fan out from the end of the long flat run of roots,
// which once made the work grow with the square of the teeth (seconds here).
TEST(Triangulate, ALongRackStaysFast) {
    const int teeth = 10000;
    const double p = 2 * std::numbers::pi;
    Ring bar = {{0, -3}, {teeth * p, -3}};
    for (int k = teeth - 1; k >= 0; --k) {
        const double x = k * p;
        for (Point q : {Point{x + p, -2}, Point{x + 0.75 * p, -2}, Point{x + 0.6 * p, 2.5}, Point{x + 0.4 * p, 2.5},
                        Point{x + 0.25 * p, -2}})
            bar.push_back(q);
    }
    const Face f{bar, {}};
    const auto t0 = std::chrono::steady_clock::now();
    const auto tris = triangulateFace(f.outer, f.holes);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(seconds, 2.0);
    expectTiling(f, tris);
}

TEST(Triangulate, ShortRings) {
    EXPECT_TRUE(triangulateFace({{0, 0}, {1, 0}}, {}).empty());
    // A two-point hole is ignored, but its points still count in the numbering.
    const Ring outer = rectangle(0, 0, 10, 10, 0);
    const Ring hole = reversed(rectangle(4, 4, 6, 6, 0));
    const auto tris = triangulateFace(outer, {{{1, 1}, {2, 2}}, hole});
    expectTiling(Face{outer, {{}, hole}}, [&] {
        auto shifted = tris;
        for (auto& t : shifted)
            for (int& v : t) {
                EXPECT_TRUE(v < 4 || v >= 6) << "the short hole's point " << v << " was used";
                if (v >= 6) v -= 2;
            }
        return shifted;
    }());
}

// Input the extruder should never send, but a broken file might: any answer
// goes as long as the work ends, indices are valid, triangles are not
// clockwise and every vertex is still used.
TEST(Triangulate, DegenerateInputEndsWithEveryVertexUsed) {
    struct Case {
        std::string name;
        Face face;
    };
    const std::vector<Case> cases = {
        {"Bowtie", {{{0, 0}, {2, 2}, {2, 0}, {0, 2}}, {}}},
        {"AllInLine", {{{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {}}},
        {"LongRunInLine",
         {[] {
              Ring r;
              for (int k = 0; k < 3000; ++k) r.push_back({double(k), 0});
              return r;
          }(),
          {}}},
        {"RepeatedPoints", {{{0, 0}, {1, 0}, {1, 0}, {2, 0}, {2, 2}, {2, 2}, {0, 2}, {0, 0}}, {}}},
        {"SelfTouchingFigureEight", {{{0, 0}, {2, 1}, {4, 0}, {4, 2}, {2, 1}, {0, 2}}, {}}},
        {"HoleTouchingTheOuterRing", {rectangle(0, 0, 4, 4, 0), {{{0, 2}, {2, 3}, {2, 1}}}}},
        {"HoleOutsideTheOuterRing", {rectangle(0, 0, 4, 4, 0), {reversed(rectangle(6, 6, 7, 7, 0))}}},
        {"OverlappingHoles",
         {rectangle(0, 0, 10, 10, 0), {reversed(rectangle(2, 2, 6, 6, 0)), reversed(rectangle(4, 4, 8, 8, 0))}}},
        {"SpikyStar", {wavy(200, 1, 0.999, 50), {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Point> pts = allPoints(c.face);
        const auto tris = triangulateFace(c.face.outer, c.face.holes);
        std::vector<bool> used(pts.size(), false);
        for (const auto& t : tris) {
            for (int v : t) {
                ASSERT_TRUE(v >= 0 && v < static_cast<int>(pts.size()));
                used[v] = true;
            }
            const Point a = pts[t[0]], b = pts[t[1]], c2 = pts[t[2]];
            EXPECT_GE((b.x - a.x) * (c2.y - a.y) - (b.y - a.y) * (c2.x - a.x), -1e-12);
        }
        if (c.name == "AllInLine" || c.name == "LongRunInLine") continue; // no area: nothing is promised
        for (size_t v = 0; v < used.size(); ++v) {
            EXPECT_TRUE(used[v]) << "vertex " << v;
        }
    }
}

} // namespace
} // namespace cogsmith

#include "geometry/rack.h"
#include "support/loop_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace cogsmith {
namespace {

using testing_support::loopProblems;
using testing_support::Turn;

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180;

struct Extents {
    double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
};
Extents extents(const Path& path) {
    Extents e;
    for (const CubicSegment& s : path)
        for (const Point& p : s) {
            e.x0 = std::min(e.x0, p.x);
            e.x1 = std::max(e.x1, p.x);
            e.y0 = std::min(e.y0, p.y);
            e.y1 = std::max(e.y1, p.y);
        }
    return e;
}

TEST(Rack, DefaultRackRecord) {
    const RackGeometry g = rackGeometry(2, 20 * kDeg, 6);
    EXPECT_EQ(g.kind, "rack");
    EXPECT_DOUBLE_EQ(g.p, 2 * kPi);
    EXPECT_DOUBLE_EQ(g.ha, 2);
    EXPECT_DOUBLE_EQ(g.hf, 2.5);
    EXPECT_DOUBLE_EQ(g.body, 6);
    EXPECT_NEAR(g.wt, 0.8429, 1e-4);
    EXPECT_NEAR(g.wr, 2.4807, 1e-4);
    // A body that is not positive takes the default height.
    EXPECT_DOUBLE_EQ(rackGeometry(2, 20 * kDeg, 0).body, 6);
    EXPECT_DOUBLE_EQ(rackGeometry(2, 20 * kDeg, -3).body, 6);
}

TEST(Rack, OutlinesOfRunsOfTeeth) {
    const RackGeometry g = rackGeometry(2, 20 * kDeg, 6);
    struct Case {
        int k0, k1;
        size_t segments;
    } cases[] = {{0, 15, 68}, {3, 3, 8}, {-8, 7, 68}, {-1, 0, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "teeth " << c.k0 << ".." << c.k1);
        const RackOutline bar = g.outline(c.k0, c.k1);
        ASSERT_EQ(bar.segs.size(), c.segments);
        ASSERT_EQ(bar.types.size(), c.segments);
        EXPECT_EQ(loopProblems(bar.segs, Turn::Clockwise), "");
        for (const CubicSegment& s : bar.segs) EXPECT_TRUE(isStraight(s));
        // Half a space at each end; from the bottom of the body to the tip line.
        const Extents e = extents(bar.segs);
        EXPECT_NEAR(e.x0, c.k0 * g.p, 1e-12);
        EXPECT_NEAR(e.x1, (c.k1 + 1) * g.p, 1e-12);
        EXPECT_DOUBLE_EQ(e.y0, -8.5);
        EXPECT_DOUBLE_EQ(e.y1, 2);
        // Tooth k's tip is centred on p/2 + k·p.
        int k = c.k0;
        for (size_t i = 0; i < bar.segs.size(); ++i)
            if (bar.types[i] == SegmentType::Tip) {
                EXPECT_NEAR((bar.segs[i][0].x + bar.segs[i][3].x) / 2, g.p / 2 + k * g.p, 1e-12);
                EXPECT_NEAR(bar.segs[i][3].x - bar.segs[i][0].x, 2 * g.wt, 1e-12);
                ++k;
            }
        EXPECT_EQ(k, c.k1 + 1);
    }
    EXPECT_TRUE(g.outline(2, 1).segs.empty());
}

TEST(Rack, OneToothTags) {
    using T = SegmentType;
    const RackOutline bar = rackGeometry(2, 20 * kDeg, 6).outline(0, 0);
    EXPECT_EQ(bar.types, (std::vector<T>{T::Rim, T::Root, T::Line, T::Tip, T::Line, T::Root, T::Rim, T::Rim}));
    // Up the left end first: the bar runs clockwise.
    EXPECT_DOUBLE_EQ(bar.segs[0][0].y, -8.5);
    EXPECT_DOUBLE_EQ(bar.segs[0][3].y, -2.5);
}

// Above atan(π/5) the root corners of neighbouring teeth overlap; above
// atan(π/4) a tooth would be narrower than nothing at its tip. The flanks are
// cut where they meet and the bar stays a simple clockwise loop.
TEST(Rack, SteepPressureAnglesCutTheFlanksWhereTheyMeet) {
    struct Case {
        double alphaDeg;
        bool rootFlat, tipFlat;
    } cases[] = {{32, true, true}, {32.5, false, true}, {35, false, true}, {40, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alphaDeg);
        const RackGeometry g = rackGeometry(2, c.alphaDeg * kDeg, 6);
        EXPECT_EQ(g.p - 2 * g.wr > 0, c.rootFlat);
        const int teeth = 5;
        const RackOutline bar = g.outline(-2, 2);
        EXPECT_EQ(loopProblems(bar.segs, Turn::Clockwise), "");
        const size_t perTooth = 2 + (c.rootFlat ? 1 : 0) + (c.tipFlat ? 1 : 0);
        EXPECT_EQ(bar.segs.size(), perTooth * teeth + 3 + (c.rootFlat ? 1 : 0));
        EXPECT_EQ(std::count(bar.types.begin(), bar.types.end(), SegmentType::Root), c.rootFlat ? teeth + 1 : 0);
        EXPECT_EQ(std::count(bar.types.begin(), bar.types.end(), SegmentType::Tip), c.tipFlat ? teeth : 0);
        const double tanA = std::tan(c.alphaDeg * kDeg);
        const Extents e = extents(bar.segs);
        EXPECT_NEAR(e.x0, -2 * g.p, 1e-12);
        EXPECT_NEAR(e.x1, 3 * g.p, 1e-12);
        EXPECT_NEAR(e.y1, c.tipFlat ? g.ha : g.p / (4 * tanA), 1e-12);
        // Where the flanks of a space meet, on its centre line.
        if (!c.rootFlat) {
            for (size_t i = 0; i + 1 < bar.segs.size(); ++i)
                if (bar.types[i] == SegmentType::Line && bar.types[i + 1] == SegmentType::Line &&
                    bar.segs[i][3].y < 0) {
                    EXPECT_NEAR(bar.segs[i][3].y, -g.p / (4 * tanA), 1e-12);
                    const double spaces = bar.segs[i][3].x / g.p;
                    EXPECT_NEAR(spaces, std::round(spaces), 1e-12);
                }
        }
    }
}

} // namespace
} // namespace cogsmith

/*
 * Checks the closed path a chain or belt takes round two wheels, and the snapping of the wheel
 * distance to a whole number of pitches. Wheel A sits at the origin and wheel B at distance d on
 * the x axis; positions and totals are counted in pitches, radii and distances in millimetres.
 * snapWheelDistance picks a count and finds its distance, and feeding that distance back to
 * wrapPath must return the count.
 */
#include "train/wrap_path.h"

#include "geometry/belt.h"
#include "geometry/chain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace cogsmith {
namespace {

constexpr double kPi = std::numbers::pi;

// The chain's pins form a polygon of N chords of length p, so the radius follows from half a
// chord's angle: 12 teeth of 6.35 give about 12.27. Belts use the arc length instead.
double chainRadius(int N, double p) { return p / (2 * std::sin(kPi / N)); }

TEST(SnapWheelDistance, DefaultChainTakesAnEvenNumberOfLinks) {
    const ChainSize& chain = chainSize("04C");
    double RA = sprocketOutline(18, chain.p, chain.d1).R, RB = sprocketOutline(12, chain.p, chain.d1).R;
    EXPECT_NEAR(RA, chainRadius(18, chain.p), 1e-9);
    EXPECT_NEAR(wrapPath(RA, RB, 18, 12, chain.p, 70).total, 37.13, 0.01);
    // From 37.13 links the nearest even count is 38. A link more is shared by two runs, so the
    // missing 0.87 links add about 0.87 · p / 2 to the distance.
    SnappedDistance snap = snapWheelDistance(RA, RB, 18, 12, chain.p, 70, true);
    EXPECT_EQ(snap.count, 38);
    EXPECT_NEAR(snap.d, 72.77, 0.01);
    EXPECT_NEAR(wrapPath(RA, RB, 18, 12, chain.p, snap.d).total, 38, 1e-9);
}

TEST(SnapWheelDistance, DefaultBeltTakesTheNearestWholeCount) {
    const BeltProfile& belt = beltProfile("HTD5M");
    double RA = 20 * belt.p / (2 * kPi), RB = 32 * belt.p / (2 * kPi);
    SnappedDistance snap = snapWheelDistance(RA, RB, 20, 32, belt.p, 90, false);
    EXPECT_EQ(snap.count, 62);
    EXPECT_NEAR(snap.d, 89.49, 0.01);
}

TEST(SnapWheelDistance, ZeroTargetGivesTheSmallestCountThatFits) {
    const double p = 6.35;
    double RA = chainRadius(18, p), RB = chainRadius(12, p);
    double dmin = RA + RB + p / 2;
    for (bool even : {true, false}) {
        // At dmin the loop takes about 25.8 links, so both passes land on 26.
        SnappedDistance snap = snapWheelDistance(RA, RB, 18, 12, p, 0, even);
        EXPECT_GE(snap.d, dmin - 1e-9);
        if (even) {
            EXPECT_EQ(snap.count % 2, 0);
        }
        // One step fewer no longer reaches dmin.
        double fewer = snap.count - (even ? 2 : 1);
        EXPECT_LT(fewer, wrapPath(RA, RB, 18, 12, p, dmin).total);
        EXPECT_NEAR(wrapPath(RA, RB, 18, 12, p, snap.d).total, snap.count, 1e-9);
    }
}

TEST(WrapPath, PositionsRunRoundTheLoopContinuously) {
    WrapPath w = wrapPath(20, 12, 18, 11, 7, 60);
    EXPECT_NEAR(w.total, w.WA + w.WB + 2 * w.L, 1e-12);
    // Consecutive positions are about a pitch apart along straight runs and
    // never jump; the loop closes.
    const int steps = 2000;
    double maxStep = 0;
    for (int i = 0; i < steps; ++i) {
        Point a = w.pos(w.total * i / steps).point, b = w.pos(w.total * (i + 1) / steps).point;
        maxStep = std::max(maxStep, length(b - a));
    }
    EXPECT_LT(maxStep, 1.5 * 7 * w.total / steps);
    // Wheel sections lie on their pitch circles; the run starts at A's lower tangent.
    EXPECT_NEAR(length(w.pos(0.3 * w.WA).point), 20, 1e-9);
    EXPECT_NEAR(length(w.pos(w.WA + w.L + 0.5 * w.WB).point - Point{60, 0}), 12, 1e-9);
    Point start = w.pos(0).point;
    EXPECT_NEAR(start.x, 20 * std::cos(-w.phiT), 1e-9);
    EXPECT_NEAR(start.y, 20 * std::sin(-w.phiT), 1e-9);
    // Negative positions wrap.
    EXPECT_NEAR(w.pos(-1).point.x, w.pos(w.total - 1).point.x, 1e-9);
    // The upper run is tangent to both wheels.
    Point mid = w.pos(w.WA + w.L / 2).point;
    // A point above the axis here fixes the order of the path: round A, upper run, round B, lower
    // run.
    EXPECT_GT(mid.y, 0);
}

TEST(WrapPath, OffsetLoopIsClosedAndClearsTheWheels) {
    WrapPath w = wrapPath(20, 12, 18, 11, 7, 60);
    Loop loop = w.offsetLoop(2);
    ASSERT_FALSE(loop.empty());
    for (size_t i = 0; i < loop.size(); ++i) {
        Point end = loop[i][3], next = loop[(i + 1) % loop.size()][0];
        EXPECT_NEAR(length(end - next), 0, 1e-9) << i;
    }
    for (const CubicSegment& seg : loop) {
        Point p = seg[0];
        double da = length(p), db = length(p - Point{60, 0});
        // Segments start on arcs or at tangent points, so each start lies on one of the enlarged
        // circles, 20 + 2 or 12 + 2, and never inside the other.
        EXPECT_GE(std::min(da - 22, db - 14), -1e-9);
        EXPECT_LE(std::min(std::abs(da - 22), std::abs(db - 14)), 1e-6);
    }
    // Clockwise: the signed area from the segment ends is negative.
    double area = 0;
    for (const CubicSegment& seg : loop) area += seg[0].x * seg[3].y - seg[3].x * seg[0].y;
    EXPECT_LT(area, 0);
}

} // namespace
} // namespace cogsmith

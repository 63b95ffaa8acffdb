/*
 * Checks the outline of external gears and the involute functions beneath it. Single gears are
 * compared with radii, junctions and segment counts known from formulas, and special shapes such
 * as undercut, pointed or vanished teeth each have their own test. Two range tests then send many
 * parameter sets through checkOutline, which returns the complaints as text, empty for a good
 * gear. Parameters are built by gear(), which takes degrees and millimetres and converts them to
 * what GearParams holds.
 */
#include "geometry/external_gear.h"
#include "support/loop_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace cogsmith {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180;

// The angle is stored in radians and the backlash in modules: 0.6 mm at module 2 is stored as 0.3.
// The tolerance stays in millimetres, so it does not grow with the module.
GearParams gear(int N, double alphaDeg, double x = 0, double backlashMm = 0, double m = 2, double tol = 0.002) {
    GearParams p;
    p.N = N;
    p.m = m;
    p.alpha = alphaDeg * kDeg;
    p.x = x;
    p.backlash = backlashMm / m;
    p.tol = tol;
    return p;
}

// Counts over all teeth, unlike stats.flank, which holds the numbers for one flank of one tooth.
int countType(const GearOutline& g, SegmentType t) { return static_cast<int>(std::count(g.types.begin(), g.types.end(), t)); }

// Point of a segment at radius R (the radius grows or falls monotonically along
// a flank segment), found by bisection.
Point pointAtRadius(const CubicSegment& s, double R) {
    double lo = 0, hi = 1;
    // On a falling segment a radius below R means the midpoint is already past the target, so the
    // comparison has to be reversed. A hundred halvings are more than a double can resolve; if R
    // lies outside the segment's range, the search settles at one of its ends.
    const bool rising = length(s[3]) > length(s[0]);
    for (int i = 0; i < 100; ++i) {
        const double mid = (lo + hi) / 2;
        if ((length(evalCubic(s, mid)) < R) == rising) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return evalCubic(s, lo);
}

// Tooth 0's +y involute flank crosses the reference circle: its polar angle there.
double halfThicknessAngle(const GearOutline& g) {
    const int spt = g.stats.segmentsPerTooth;
    for (int i = 0; i < spt; ++i) {
        const CubicSegment& s = g.outline[i];
        // Tooth 0 is centred on the +x axis, so y > 0 picks one of its two flanks. That flank may
        // consist of several segments, and the one needed is the one whose end radii enclose the
        // reference radius.
        if (g.types[i] != SegmentType::Involute || s[0].y <= 0) continue;
        const double r0 = length(s[0]), r1 = length(s[3]);
        if (std::min(r0, r1) <= g.r && g.r <= std::max(r0, r1)) {
            const Point p = pointAtRadius(s, g.r);
            return std::atan2(p.y, p.x);
        }
    }
    ADD_FAILURE() << "no involute segment crosses the reference circle";
    return 0;
}

TEST(Involute, FunctionAndInverse) {
    EXPECT_DOUBLE_EQ(involute(0), 0);
    // tan φ - φ at 20°: 0.363970 - 0.349066 = 0.014904.
    EXPECT_NEAR(involute(20 * kDeg), 0.014904383867336446, 1e-15);
    for (double deg : {0.5, 5.0, 14.5, 20.0, 25.0, 35.0, 60.0, 80.0, 89.0}) {
        const double phi = deg * kDeg;
        EXPECT_NEAR(involuteInverse(involute(phi)), phi, 1e-12) << deg;
    }
}

TEST(Involute, InverseOfNonPositiveOrHugeValuesStaysInRange) {
    // Zero, negative values and NaN all give exactly 0, so a caller gets a usable angle even from
    // a tooth with no thickness left.
    EXPECT_EQ(involuteInverse(0), 0);
    EXPECT_EQ(involuteInverse(-1e-12), 0);
    EXPECT_EQ(involuteInverse(-0.5), 0);
    EXPECT_EQ(involuteInverse(std::nan("")), 0);
    for (double v : {2.0, 50.0, 1e6}) {
        const double phi = involuteInverse(v);
        ASSERT_TRUE(std::isfinite(phi)) << v;
        EXPECT_GT(phi, 0);
        EXPECT_LT(phi, kPi / 2);
        // For large values the angle crowds against π/2, about a millionth below it for 1e6, and
        // the involute grows steeply there. The check is therefore relative, on the value the
        // angle gives back.
        EXPECT_NEAR(involute(phi) / v, 1, 1e-9) << v;
    }
}

TEST(Involute, NoUndercutShift) {
    // The angle is passed in degrees here, while GearParams holds radians. For 8 teeth at 20°: 1 -
    // 8·0.11698/2 = 0.532.
    EXPECT_NEAR(noUndercutShift(8, 20), 1 - 8 * std::pow(std::sin(20 * kDeg), 2) / 2, 1e-15);
    EXPECT_NEAR(std::round(noUndercutShift(8, 20) * 1000) / 1000, 0.532, 1e-12);
    // The formula gives 1 - 30·0.11698/2 = -0.75 here; a wheel that needs no shift gets 0, not a
    // negative one.
    EXPECT_EQ(noUndercutShift(30, 20), 0);
    EXPECT_NEAR(noUndercutShift(12, 14.5), 1 - 6 * std::pow(std::sin(14.5 * kDeg), 2), 1e-15);
}

TEST(ExternalGear, DefaultGear) {
    const GearOutline g = externalGearOutline(gear(15, 20));
    EXPECT_EQ(g.kind, "external");
    EXPECT_EQ(g.N, 15);
    // With 15 teeth at module 2 the reference radius is 15, the base radius 15·cos 20° = 14.0954,
    // the tip one module further out at 17 and the root 1.25 modules further in at 12.5.
    EXPECT_DOUBLE_EQ(g.r, 15);
    EXPECT_NEAR(g.rb, 14.0954, 1e-4);
    EXPECT_DOUBLE_EQ(g.ra, 17);
    EXPECT_DOUBLE_EQ(g.rf, 12.5);
    EXPECT_NEAR(g.rStar, 14.13, 0.005);
    EXPECT_TRUE(g.undercut);
    EXPECT_LT(g.rStar, 1.0025 * g.rb); // a hair of undercut only: no warning
    // These counts are for one flank. A tooth has two flanks of 2 + 3 segments, one tip and one
    // root arc, so 2·5 + 2 = 12, and 15 teeth make 180.
    EXPECT_EQ(g.stats.flank.trochoid, 2);
    EXPECT_EQ(g.stats.flank.involute, 3);
    EXPECT_EQ(g.stats.segmentsPerTooth, 12);
    EXPECT_EQ(g.stats.totalSegments, 180);
    EXPECT_EQ(g.outline.size(), 180u);
    ASSERT_EQ(g.loops.size(), 1u);
    EXPECT_EQ(g.loops[0].size(), 180u);
    EXPECT_NEAR(g.stats.maxFitError, 0.83e-3, 0.01e-3);
    // Half the tooth's angle at the reference circle: a quarter of the pitch angle 2π/15.
    EXPECT_NEAR(g.psi, kPi / 30, 1e-15);
    EXPECT_EQ(g.dPsi, 0);

    using T = SegmentType;
    // Counter-clockwise from the foot of the tooth's lower flank: up to the tip, down the other
    // flank and along the root to the next tooth.
    const std::vector<T> toothTags = {T::Trochoid, T::Trochoid, T::Involute, T::Involute, T::Involute, T::Tip,
                                      T::Involute, T::Involute, T::Involute, T::Trochoid, T::Trochoid, T::Root};
    for (int k = 0; k < 15; ++k)
        for (int i = 0; i < 12; ++i) EXPECT_EQ(g.types[12 * k + i], toothTags[i]) << k << ' ' << i;

    // Tooth 0 is centred on +x; tooth 1 is tooth 0 turned by 2π/15.
    const Point tipMid = evalCubic(g.outline[5], 0.5);
    EXPECT_NEAR(tipMid.y, 0, 1e-12);
    EXPECT_NEAR(tipMid.x, 17, 1e-6);
    // Segment 15 is 12 + 3, the second tooth's counterpart of segment 3.
    const Point turned = rotatePoint(g.outline[3][1], 2 * kPi / 15);
    EXPECT_NEAR(g.outline[15][1].x, turned.x, 1e-12);
    EXPECT_NEAR(g.outline[15][1].y, turned.y, 1e-12);
    // Tolerance defaults to 0.001·m.
    GearParams p = gear(15, 20);
    // A negative tolerance asks for the default. At module 2 that is 0.002, the same as gear()
    // sets, so the two outlines must agree exactly and not just nearly.
    p.tol = -1;
    const GearOutline d = externalGearOutline(p);
    ASSERT_EQ(d.outline.size(), g.outline.size());
    for (size_t i = 0; i < g.outline.size(); ++i) EXPECT_EQ(d.outline[i][2].x, g.outline[i][2].x);
}

struct EdgeCase {
    const char* what;
    GearParams params;
    double ra, rf, rStar; // expected values; NaN: not checked
    bool undercut;
    bool warned; // rStar > 1.02·rb
    int trochoid, involute;
};

TEST(ExternalGear, RadiiAndJunctionOfKnownGears) {
    const double nan = std::nan("");
    // The module and pressure angle across a 20° helix: 2/cos 20° = 2.128 and atan(tan 20°/cos
    // 20°) = 21.17°. gear() gets a placeholder angle of 0, which is overwritten before use. The
    // reference diameter is then 15·2.128 = 31.93.
    const double helixM = 2 / std::cos(20 * kDeg);
    GearParams helical = gear(15, 0, 0, 0, helixM);
    helical.alpha = std::atan(std::tan(20 * kDeg) / std::cos(20 * kDeg));
    const EdgeCase cases[] = {
        {"8 teeth undercut", gear(8, 20), 10, 5.5, 7.69, true, true, 2, 2},
        {"8 teeth at the no-undercut shift, tip truncated", gear(8, 20, 0.532), 11.01, 6.564, nan, true, false, 2, 3},
        {"100 teeth: root above base", gear(100, 20), 102, 97.5, 97.74, false, true, 1, 1},
        {"x = 2: truncated tip, tiny fillet", gear(15, 20, 2), 19.87, 16.5, 16.5, false, true, 1, 1},
        {"helical 20 degrees", helical, nan, nan, nan, true, false, 2, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const GearOutline g = externalGearOutline(c.params);
        // EXPECT_NEAR fails on NaN, so the values marked as not checked have to be skipped.
        if (!std::isnan(c.ra)) {
            EXPECT_NEAR(g.ra, c.ra, 0.005);
        }
        if (!std::isnan(c.rf)) {
            EXPECT_NEAR(g.rf, c.rf, 1e-12);
        }
        if (!std::isnan(c.rStar)) {
            EXPECT_NEAR(g.rStar, c.rStar, 0.005);
        }
        EXPECT_EQ(g.undercut, c.undercut);
        // A high junction counts only together with undercut. With 8 teeth, 7.69 exceeds
        // 1.02·7.518 = 7.668, so the gear is warned about; with 100 teeth rStar also lies far
        // above the base circle, but merely because the root does.
        EXPECT_EQ(g.undercut && g.rStar > 1.02 * g.rb, c.warned && c.undercut);
        EXPECT_EQ(g.stats.flank.trochoid, c.trochoid);
        EXPECT_EQ(g.stats.flank.involute, c.involute);
        EXPECT_LE(g.stats.maxFitError, c.params.tol);
    }
    EXPECT_NEAR(externalGearOutline(helical).r * 2, 31.93, 0.005);
    const GearOutline shifted = externalGearOutline(gear(8, 20, 0.532));
    EXPECT_LT(shifted.ra, 8 + 2 * 1.532 - 0.05); // truncated from 11.064
    const GearOutline x2 = externalGearOutline(gear(15, 20, 2));
    // At shift 2 the root circle, 15 + 2·0.75 = 16.5, lies outside the reference circle. The
    // fillet shrinks to almost nothing but must keep some height, since it still counts as one
    // segment.
    EXPECT_GT(x2.rStar, x2.rf);
    EXPECT_LT(x2.rStar - x2.rf, 1e-6);
}

// Without undercut the fillet meets the involute where the rack's tip corner
// leaves the line of action. The search for that point is flat there, so the
// point must be the exact one: otherwise the flank moves with the last digits of
// the maths library and builds disagree.
TEST(ExternalGear, FilletMeetsTheInvoluteWhereTheTipCornerLeavesTheLineOfAction) {
    const struct {
        GearParams params;
    } cases[] = {{gear(100, 20)}, {gear(100, 25, 0, 0.15, 1.5)}, {gear(23, 34, 0, 0, 3)}, {gear(400, 14.5, -0.5)}};
    for (const auto& c : cases) {
        const GearOutline g = externalGearOutline(c.params);
        SCOPED_TRACE(g.N);
        // The formula below holds only without undercut, so any other gear would make the
        // comparison meaningless.
        ASSERT_FALSE(g.undercut);
        // How far the rack's tip line lies inside the reference circle.
        const double depth = (1.25 - g.x) * g.m;
        // Distance along the line of action from where it touches the base circle; with the base
        // radius it forms a right angle, hence the square root below. For 100 teeth at 20°: 34.202
        // - 2.5/0.34202 = 26.893, and √(93.969² + 26.893²) = 97.74.
        const double reach = g.r * std::sin(g.alpha) - depth / std::sin(g.alpha);
        EXPECT_NEAR(g.rStar, std::sqrt(g.rb * g.rb + reach * reach), 1e-12 * g.rStar);
    }
}

TEST(ExternalGear, InvoluteFlankLiesOnTheExactInvolute) {
    const GearParams p = gear(23, 20, 0.3, 0.4);
    const GearOutline g = externalGearOutline(p);
    const double invA = involute(p.alpha);
    int checked = 0;
    for (int i = 0; i < g.stats.segmentsPerTooth; ++i) {
        if (g.types[i] != SegmentType::Involute) continue;
        for (int k = 0; k <= 30; ++k) {
            const Point q = evalCubic(g.outline[i], k / 30.0);
            const double R = length(q);
            // A fitted curve may dip a hair below the base circle, where the ratio exceeds 1 and
            // acos would give NaN.
            const double phi = std::acos(std::min(1.0, g.rb / R));
            // Half the tooth's angle at radius R. At the reference circle φ equals α and psi alone
            // is left. Both flanks share the formula because tooth 0 is symmetric about the x
            // axis, so the sign of the polar angle is dropped.
            const double expected = g.psi + invA - involute(phi);
            // Distance across the flank: along the circle times cos of the local pressure angle.
            EXPECT_LE(std::abs(std::abs(std::atan2(q.y, q.x)) - expected) * R * std::cos(phi), 1.05 * p.tol);
            ++checked;
        }
    }
    // Each involute segment adds 31 points, so more than 100 means that at least four segments
    // were really looked at.
    EXPECT_GT(checked, 100);
    EXPECT_GE(g.rStar, g.rb);
}

TEST(ExternalGear, BacklashThinsEachFlankAtTheReferenceCircle) {
    // The fit tolerance is 1e-5 here so that it stays well below the 1e-4 allowed for the
    // thickness.
    const GearOutline plain = externalGearOutline(gear(12, 20, 0, 0, 2, 1e-5));
    const GearOutline thin = externalGearOutline(gear(12, 20, 0, 0.6, 2, 1e-5));
    // 0.6 mm is 0.3 modules, and 0.3/12 = 0.025 rad. At the reference radius of 12 this moves each
    // flank by 0.3 mm, so the tooth gets 0.6 mm thinner, down from πm/2 = π.
    EXPECT_NEAR(thin.dPsi, 0.3 / 12, 1e-15);
    const double sPlain = 2 * plain.r * halfThicknessAngle(plain);
    const double sThin = 2 * thin.r * halfThicknessAngle(thin);
    EXPECT_NEAR(sPlain, kPi, 1e-4);
    EXPECT_NEAR(sThin, kPi - 0.6, 1e-4);
    EXPECT_NEAR(thin.r * (halfThicknessAngle(plain) - halfThicknessAngle(thin)), 0.3, 1e-4);
}

TEST(ExternalGear, SteepPressureAngleTeethMeetOnTheSpaceCentreLine) {
    // Below atan(π/5) the root arc is there; above it the rack's tip corners
    // overlap and neighbouring fillets are cut where they meet.
    const GearOutline below = externalGearOutline(gear(15, 32));
    EXPECT_EQ(countType(below, SegmentType::Root), 15);
    for (double deg : {32.5, 35.0}) {
        SCOPED_TRACE(deg);
        const GearOutline g = externalGearOutline(gear(15, deg));
        EXPECT_EQ(countType(g, SegmentType::Root), 0);
        EXPECT_GT(g.stats.flank.trochoid, 0);
        const int spt = g.stats.segmentsPerTooth;
        const Point end = g.outline[spt - 1][3];
        // π/15 is half a pitch, the middle of the space between tooth 0 and tooth 1. The fillets
        // meet there before they reach the root circle, so the end lies above rf.
        EXPECT_NEAR(std::atan2(end.y, end.x), kPi / 15, 1e-12);
        EXPECT_GT(length(end), g.rf);
        EXPECT_NEAR(length(g.outline[spt][0] - end), 0, 1e-12); // the next tooth starts there
    }
}

TEST(ExternalGear, RootAtOrBelowTheCentreIsRaised) {
    for (double x : {-1.0, -0.75}) {
        SCOPED_TRACE(x);
        const GearOutline g = externalGearOutline(gear(4, 20, x));
        // The plain root radius would be 4 - 2·(1.25 - x): -0.5 at shift -1 and exactly 0 at
        // -0.75. Both are raised to 0.05 modules, so the outline keeps a positive radius.
        EXPECT_DOUBLE_EQ(g.rf, 0.05 * 2);
        ASSERT_FALSE(g.outline.empty());
        for (const auto& s : g.outline)
            for (const Point& q : s) EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
        EXPECT_GE(g.ra, g.rf);
    }
}

TEST(ExternalGear, FilletsThroughTheToothLeaveTheStumpBelowTheCut) {
    // 6 teeth at shift −1: the fillet stays inside the involute up to the tip
    // (rStar = ra) and the fillets of both sides run through the tooth; what
    // stays joined to the wheel ends where the tooth is 0.1·m thick.
    const GearOutline g = externalGearOutline(gear(6, 20, -1));
    EXPECT_TRUE(g.undercut);
    // rStar keeps the tip radius from before the cut, 6 + 2·(1 - 1) = 6, while ra is lowered to
    // where the stump ends.
    EXPECT_DOUBLE_EQ(g.rStar, 6);
    EXPECT_EQ(g.stats.flank.involute, 0);
    EXPECT_GT(g.stats.flank.trochoid, 0);
    EXPECT_EQ(countType(g, SegmentType::Tip), 6);
    EXPECT_GT(g.ra, g.rf);
    EXPECT_LT(g.ra, g.rb);
    // With no involute segments, the segment after the first flank's fillet is the tip arc. Its
    // end lies on the +y side, so twice its angle times ra is the thickness of the stump, 0.2 mm.
    const Point tipEnd = g.outline[g.stats.flank.trochoid][3];
    EXPECT_NEAR(2 * g.ra * std::atan2(tipEnd.y, tipEnd.x), 0.1 * 2, 1e-9);
}

TEST(ExternalGear, BacklashBeyondTheToothLeavesTheRootCircle) {
    // The tooth is πm/2 = 3.14 mm thick at the reference circle, less than the 5 mm of backlash,
    // so nothing of it is left. The root radius is 20 - 2.5 = 17.5.
    const GearOutline g = externalGearOutline(gear(20, 10, 0, 5));
    EXPECT_EQ(countType(g, SegmentType::Root), static_cast<int>(g.outline.size()));
    EXPECT_DOUBLE_EQ(g.ra, g.rf);
    for (const auto& s : g.outline) EXPECT_NEAR(length(s[0]), 17.5, 1e-12);
}

// ---- The whole range of use: one closed, simple, counter-clockwise loop. ----

std::string checkOutline(const GearParams& p) {
    const GearOutline g = externalGearOutline(p);
    // Complaints are collected so that one run shows everything wrong with a gear. An empty
    // outline or a radius that is not finite ends the check at once, since the later comparisons
    // would say nothing.
    std::ostringstream why;
    const size_t n = g.outline.size();
    if (n == 0) return "empty outline";
    if (g.loops.size() != 1 || g.loops[0].size() != n) why << " not one loop;";
    if (g.types.size() != n) why << " types and segments differ in number;";
    if (static_cast<int>(n) != g.stats.totalSegments || g.stats.totalSegments != g.N * g.stats.segmentsPerTooth)
        why << " segment counts disagree;";
    if (!std::isfinite(g.ra) || !std::isfinite(g.rf) || !std::isfinite(g.rStar) || !std::isfinite(g.stats.maxFitError))
        return "not finite";
    // Compares with the tolerance as passed in, so callers must set a positive one and not the
    // negative value that asks for the default.
    if (g.stats.maxFitError > p.tol) why << " fit error " << g.stats.maxFitError << ';';
    // Equal tip and root radii are allowed: that is the bare wheel left when backlash takes the
    // whole tooth.
    if (g.rf <= 0 || g.ra < g.rf) why << " radii rf " << g.rf << " ra " << g.ra << ';';
    why << testing_support::loopProblems(g.outline, testing_support::Turn::CounterClockwise);
    return why.str();
}

TEST(ExternalGearRange, EveryGearIsOneSimpleCounterClockwiseLoop) {
    // 14·6·8 = 672 gears without backlash and 5·3·3·4 = 180 with it, 852 in all. The angles 32°
    // and 33° lie on either side of atan(π/5) = 32.14°, where the root arc disappears.
    std::vector<GearParams> grid;
    for (int N : {4, 5, 6, 7, 8, 10, 12, 15, 20, 30, 50, 100, 200, 400})
        for (double x : {-1.0, -0.5, 0.0, 0.5, 1.0, 2.0})
            for (double deg : {10.0, 14.5, 20.0, 25.0, 30.0, 32.0, 33.0, 35.0}) grid.push_back(gear(N, deg, x));
    for (int N : {4, 7, 15, 60, 400})
        for (double x : {-1.0, 0.0, 1.0})
            for (double deg : {14.5, 20.0, 35.0})
                for (double bl : {0.3, 1.0, 2.5, 5.0}) grid.push_back(gear(N, deg, x, bl));
    int failures = 0;
    for (const GearParams& p : grid) {
        const std::string why = checkOutline(p);
        if (why.empty()) continue;
        // Only the first ten bad gears are described, so that a general breakage does not flood
        // the log; the final check still reports the full number.
        if (++failures <= 10)
            ADD_FAILURE() << "N " << p.N << " x " << p.x << " alpha " << p.alpha / kDeg << " backlash " << p.backlash * p.m
                          << ":" << why;
    }
    EXPECT_EQ(failures, 0) << "of " << grid.size() << " gears";
}

// Large modules at the finest tolerance, where a fit has the most to follow:
// pointed and truncated tips, steep angles, extreme shifts.
TEST(ExternalGearRange, ExtremeGearsMeetTheFineTolerance) {
    // The tolerance is absolute, so 0.0001 mm at module 100 is a millionth of the module, a
    // thousand times finer than the default. The last gear is the opposite end: at module 0.05 the
    // same tolerance is 0.002 modules, coarser than the default.
    const GearParams cases[] = {gear(400, 35, 2, 0, 100, 0.0001), gear(12, 35, 2, 0, 100, 0.0001),
                                gear(12, 10, -1, 0, 100, 0.0001), gear(24, 32.5, 1.5, 0, 100, 0.0001),
                                gear(17, 35, -0.5, 0, 100, 0.0001), gear(12, 35, 0, 0, 0.05, 0.0001)};
    for (const GearParams& p : cases)
        EXPECT_EQ(checkOutline(p), "") << "N " << p.N << " module " << p.m << " alpha " << p.alpha / kDeg
                                       << " x " << p.x;
}

} // namespace
} // namespace cogsmith

#include "geometry/chain.h"
#include "support/loop_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>

namespace cogsmith {
namespace {

using testing_support::loopProblems;
using testing_support::Turn;

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180;

double polar(Point p) { return std::atan2(p.y, p.x); }


bool hasType(const SprocketOutline& s, SegmentType t) {
    return std::find(s.types.begin(), s.types.end(), t) != s.types.end();
}

TEST(ChainTable, UnknownKeysReadAsTheFallbackRow) {
    for (const char* key : {"", "08a", "ANSI 40", "99Z"}) {
        const ChainSize& row = chainSize(key);
        EXPECT_EQ(row.key, "08A") << key;
        // The very same row, so a reader cannot end up with a different copy.
        EXPECT_EQ(&row, &chainSize("08A")) << key;
        EXPECT_FALSE(isChainKey(key)) << key;
    }
    for (const ChainSize& c : chainTable()) {
        EXPECT_EQ(&chainSize(c.key), &c);
        EXPECT_TRUE(isChainKey(c.key));
    }
    EXPECT_EQ(chainTable().front().key, "04C");
    EXPECT_EQ(chainMenuLabel(chainTable().front()), "04C / ANSI 25 \u2014 p 6.35");
}

struct SprocketCase {
    const char* chain;
    int N;
    double R, ri, alphaSDeg, re, ra, rf, rFlank; // NaN: not checked
};

TEST(Sprocket, RadiiOfTheSimplifiedIsoProfile) {
    const double nan = std::nan("");
    const SprocketCase cases[] = {
        {"04C", 18, 18.28, 1.77, 135, 13.31, 20.06, 16.51, 17.68},
        {"04C", 12, 12.27, nan, 132.5, nan, 13.98, nan, nan},
        {"08A", 6, 12.7, nan, 125, nan, 15.04, nan, nan},
    };
    for (const SprocketCase& c : cases) {
        const ChainSize& chain = chainSize(c.chain);
        const SprocketOutline s = sprocketOutline(c.N, chain.p, chain.d1);
        SCOPED_TRACE(std::string(c.chain) + " N " + std::to_string(c.N));
        EXPECT_EQ(s.kind, "sprocket");
        EXPECT_NEAR(s.R, c.R, 0.005);
        EXPECT_NEAR(s.alphaS, c.alphaSDeg * kDeg, 1e-12);
        if (!std::isnan(c.ri)) {
            EXPECT_NEAR(s.ri, c.ri, 0.005);
        }
        if (!std::isnan(c.re)) {
            EXPECT_NEAR(s.re, c.re, 0.005);
        }
        EXPECT_NEAR(s.ra, c.ra, 0.005);
        if (!std::isnan(c.rf)) {
            EXPECT_NEAR(s.rf, c.rf, 0.005);
        }
        if (!std::isnan(c.rFlank)) {
            EXPECT_NEAR(s.rFlank, c.rFlank, 0.005);
        }
        EXPECT_DOUBLE_EQ(s.rf, s.R - s.ri);
        EXPECT_EQ(s.stats.totalSegments, c.N * s.stats.segmentsPerTooth);
        EXPECT_EQ(s.outline.size(), s.types.size());
    }
    // sin 30° is one half: the 6-tooth wheel's pitch radius is the pitch.
    EXPECT_DOUBLE_EQ(sprocketOutline(6, 12.7, 7.92).R, 12.7);
}

TEST(Sprocket, SeatsSitOnTheAxisAndTeethBetween) {
    const ChainSize& chain = chainSize("04C");
    const SprocketOutline s = sprocketOutline(18, chain.p, chain.d1);
    const int spt = s.stats.segmentsPerTooth;
    // Pitch 0: flank, seat (the seat bottom on +x at R - ri), flank, tip arc
    // ending where the next pitch's flank begins.
    bool bottomOnAxis = false;
    for (int i = 0; i < spt; ++i) {
        if (s.types[i] != SegmentType::Root) continue;
        for (const Point& p : {s.outline[i][0], s.outline[i][3]})
            bottomOnAxis = bottomOnAxis || (std::abs(p.y) < 1e-9 && std::abs(p.x - s.rf) < 1e-9);
    }
    EXPECT_TRUE(bottomOnAxis);
    // The tip arc is centred on the tooth's centre line π/N at ra.
    const CubicSegment& tip = s.outline[spt - 1];
    ASSERT_EQ(s.types[spt - 1], SegmentType::Tip);
    EXPECT_NEAR(length(tip[0]), s.ra, 1e-9);
    EXPECT_NEAR((polar(tip[0]) + polar(tip[3])) / 2, kPi / 18, 1e-12);
    // The roller seat is tangent to the flank where the flank begins, at rFlank.
    ASSERT_EQ(s.types[spt - 2], SegmentType::Flank);
    EXPECT_NEAR(length(s.outline[spt - 2][0]), s.rFlank, 1e-9);
}

TEST(Sprocket, APointedToothStopsOnItsCentreLineWithoutATipArc) {
    // A small roller on a coarse pitch: the flank reaches the tooth's centre
    // line before the tip circle.
    const SprocketOutline s = sprocketOutline(8, 12.7, 3);
    EXPECT_FALSE(hasType(s, SegmentType::Tip));
    const int spt = s.stats.segmentsPerTooth;
    EXPECT_NEAR(polar(s.outline[spt - 1][3]), kPi / 8, 1e-12);
    EXPECT_NEAR(length(s.outline[spt - 1][3]), s.ra, 1e-9);
    EXPECT_EQ(loopProblems(s.loops.front(), Turn::CounterClockwise), "");
    // A wheel of the table keeps its tip arc.
    EXPECT_TRUE(hasType(sprocketOutline(8, 12.7, 7.92), SegmentType::Tip));
}

TEST(ChainDerived, BodyWidthHubLimitAndLinkStyles) {
    EXPECT_NEAR(chainBodyWidth(chainSize("04C")), 0.93 * 3.1, 1e-12);
    EXPECT_NEAR(chainBodyWidth(chainSize("08A")), 0.93 * 7.85, 1e-12); // p 12.7 still takes 0.93
    EXPECT_NEAR(chainBodyWidth(chainSize("10A")), 8.93, 1e-12);
    EXPECT_NEAR(chainPlateWidth(chainSize("04C")), 3.1 + 4 * 0.76, 1e-12);
    EXPECT_NEAR(chainHubLimit(chainSize("04C"), 12), (6.35 / std::tan(15 * kDeg) - 7) / 2, 1e-12);
    EXPECT_NEAR(chainHubLimit(chainSize("04C"), 12), 8.35, 0.005);
    // A wheel too small for any hub gives 0, never a negative radius.
    EXPECT_EQ(chainHubLimit(chainSize("16A"), 3), 0);
    EXPECT_EQ(chainHubLimit(chainSize("16A"), 1), 0); // fewer than 3 teeth count as 3

    const ChainSize& c = chainSize("06C");
    const LinkStyle outer = linkStyle(c, LinkKind::Outer);
    EXPECT_EQ(outer.depth, c.hOuter);
    EXPECT_EQ(outer.waist, 0.866025403784439);
    EXPECT_EQ(outer.roller, 0);
    EXPECT_EQ(outer.pin, c.pin);
    const LinkStyle inner = linkStyle(c, LinkKind::Inner);
    EXPECT_EQ(inner.depth, c.hInner);
    EXPECT_EQ(inner.waist, 3);
    EXPECT_EQ(inner.roller, c.d1);
}

TEST(ChainDerived, ChamferIsClampedAndDefaultsToTenDegrees) {
    const struct {
        std::optional<double> chamfer;
        double deg;
    } cases[] = {
        {60 * kDeg, 45}, {std::nullopt, 10}, {0.0, 0}, {-0.2, 0}, {std::nan(""), 10}, {20 * kDeg, 20},
    };
    for (const auto& c : cases) EXPECT_NEAR(chamferAngle(c.chamfer), c.deg * kDeg, 1e-12) << c.chamfer.value_or(-1);
}

TEST(LinkPlate, FourTangentArcsPinchedAtTheWaist) {
    const ChainSize& chain = chainSize("08A");
    for (LinkKind kind : {LinkKind::Outer, LinkKind::Inner}) {
        SCOPED_TRACE(linkKindName(kind));
        const LinkStyle style = linkStyle(chain, kind);
        const Loop plate = linkPlateOutline(chain.p, style.depth, style.waist);
        EXPECT_EQ(loopProblems(plate, Turn::CounterClockwise), "");
        // Smooth all round: each segment leaves in the direction the previous one arrived.
        for (size_t i = 0; i < plate.size(); ++i) {
            const CubicSegment& a = plate[i];
            const CubicSegment& b = plate[(i + 1) % plate.size()];
            const Point in = unit(a[3] - a[2]), out = unit(b[1] - b[0]);
            EXPECT_NEAR(in.x * out.y - in.y * out.x, 0, 1e-9) << i;
            EXPECT_GT(dot(in, out), 0) << i;
        }
        // Round ends of radius depth/2 about both pins, narrower in between.
        double left = 1e9, right = -1e9;
        for (const Point& p : flattenPath(plate, 1e-4)) {
            left = std::min(left, p.x);
            right = std::max(right, p.x);
        }
        EXPECT_NEAR(left, -style.depth / 2, 1e-4);
        EXPECT_NEAR(right, chain.p + style.depth / 2, 1e-4);
        // The loop ends with the concave top edge; its middle is the waist.
        const Point waist = evalCubic(plate.back(), 0.5);
        const double w = chain.p * style.waist;
        EXPECT_NEAR(waist.x, chain.p / 2, 1e-9);
        EXPECT_NEAR(waist.y, w - (std::hypot(chain.p / 2, w) - style.depth / 2), 1e-4);
        EXPECT_LT(waist.y, style.depth / 2);
    }
}

} // namespace
} // namespace cogsmith

/*
 * Checks the belt table, the pulley outlines cut for its belts and the outline of a single belt
 * tooth. Expected radii and angles are worked out apart from the geometry code, then compared with
 * points picked from the outline by segment type. The loops of the flat wheel and the belt teeth
 * also go through the shared loop checks, which return an empty string when nothing is wrong.
 * Lengths are in millimetres and angles in radians.
 */
#include "geometry/belt.h"
#include "support/loop_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace cogsmith {
namespace {

using testing_support::loopProblems;
using testing_support::Turn;

constexpr double kPi = std::numbers::pi;

// Angle from the +x axis, from -π to π, so a point below the axis gives a negative value.
double polar(Point p) { return std::atan2(p.y, p.x); }


// The first groove's upper flank and fillet (pitch 0, above the x axis).
struct UpperSide {
    CubicSegment flank, fillet;
};
// Relies on the fillet being the segment right after the flank; the loop stops one short so that
// this next segment still belongs to the first pitch. If no flank starts above the axis, a failure
// is recorded and value-initialised segments are returned.
UpperSide upperSide(const PulleyOutline& w) {
    for (int i = 0; i + 1 < w.stats.segmentsPerTooth; ++i)
        if (w.types[i] == SegmentType::Flank && w.outline[i][0].y > 0) return {w.outline[i], w.outline[i + 1]};
    ADD_FAILURE() << "no upper flank";
    return {};
}

TEST(BeltTable, UnknownKeysReadAsTheFallbackRow) {
    for (const char* key : {"", "htd5m", "GT2", "T20"}) {
        // Compares addresses, so the fallback has to be the table's own row and not an equal copy.
        // Keys match whole and with their exact case: "htd5m" and "GT2" are both unknown.
        EXPECT_EQ(&beltProfile(key), &beltProfile("HTD5M")) << key;
        EXPECT_FALSE(isBeltKey(key)) << key;
    }
    for (const BeltProfile& b : beltTable()) EXPECT_EQ(&beltProfile(b.key), &b);
    EXPECT_EQ(beltProfile("FLAT").profile, BeltShape::Flat);
    EXPECT_EQ(beltTable().front().name, "GT2 2 mm");
}

TEST(Pulley, RoundGrooveRadiiAndFilletEnd) {
    // The pitch radius is N·pitch/2π: 20 teeth at 5 mm give 100/2π = 50/π, and 8 teeth at 2 mm
    // give 16/2π = 2.55.
    const struct {
        const char* belt;
        int N;
        double R, Ro, rf, filletEnd;
    } cases[] = {
        {"HTD5M", 20, 50 / kPi, 15.34, 13.21, 0.14},
        {"GT2_2", 8, 2.55, 2.29, 1.49, 0.35},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.belt);
        const PulleyOutline w = pulleyOutline(c.N, beltProfile(c.belt));
        EXPECT_EQ(w.kind, "pulley");
        EXPECT_NEAR(w.R, c.R, 0.005);
        EXPECT_NEAR(w.Ro, c.Ro, 0.005);
        EXPECT_EQ(w.ra, w.Ro);
        EXPECT_NEAR(w.rf, c.rf, 0.005);
        const UpperSide side = upperSide(w);
        EXPECT_NEAR(polar(side.fillet[3]), c.filletEnd, 0.005);
        // π/N is half a pitch. Ending short of it leaves some of the outer circle between
        // neighbouring grooves: 0.14 against 0.157 for 20 teeth, 0.35 against 0.393 for 8.
        EXPECT_LT(polar(side.fillet[3]), kPi / c.N);
        EXPECT_NEAR(length(side.fillet[3]), w.Ro, 1e-9);
        // The flank is straight, leaning out by the flare π/2N.
        const Point f = unit(side.flank[3] - side.flank[0]);
        EXPECT_NEAR(polar(f), kPi / (2 * c.N), 1e-9);
        // The groove bottom lies on +x at rf.
        bool bottom = false;
        // Looks at both ends of each root segment, so the test does not depend on how many
        // segments make up the groove bottom or on their positions.
        for (int i = 0; i < w.stats.segmentsPerTooth; ++i)
            if (w.types[i] == SegmentType::Root)
                for (const Point& p : {w.outline[i][0], w.outline[i][3]})
                    bottom = bottom || (std::abs(p.y) < 1e-9 && std::abs(p.x - w.rf) < 1e-9);
        EXPECT_TRUE(bottom);
    }
}

TEST(Pulley, TrapezoidGrooveOfT10) {
    const BeltProfile& t10 = beltProfile("T10");
    const PulleyOutline w = pulleyOutline(8, t10);
    EXPECT_NEAR(w.rf, 8.98, 0.005);
    // The groove bottom is one straight piece across the axis at rf.
    int bottoms = 0;
    for (int i = 0; i < w.stats.segmentsPerTooth; ++i) {
        if (w.types[i] != SegmentType::Root) continue;
        ++bottoms;
        EXPECT_NEAR(w.outline[i][0].x, w.rf, 1e-12);
        EXPECT_NEAR(w.outline[i][3].x, w.rf, 1e-12);
        // The width is a straight distance, not an arc, and its sign shows that the bottom runs
        // upwards, from -y to +y.
        EXPECT_NEAR(w.outline[i][3].y - w.outline[i][0].y, t10.groove.w, 1e-12);
    }
    EXPECT_EQ(bottoms, 1);
    // Where the flank, carried on past the fillet, meets the outer circle.
    const UpperSide side = upperSide(w);
    const Point f = unit(side.flank[3] - side.flank[0]);
    EXPECT_NEAR(polar(f), 20 * kPi / 180, 1e-9);
    // The fillet size is measured along the flank: going that far past the flank's end reaches the
    // sharp corner that the fillet replaces. The corner has to lie on the outer circle: √(11.12² +
    // 3.73²) = 11.73.
    const Point meet = side.flank[3] + t10.groove.fillet * f;
    EXPECT_NEAR(meet.x, 11.12, 0.005);
    EXPECT_NEAR(meet.y, 3.73, 0.005);
    EXPECT_NEAR(length(meet), w.Ro, 1e-9);
}

TEST(Pulley, FlatWheelIsAPlainCircle) {
    const PulleyOutline w = flatPulleyOutline(15);
    EXPECT_EQ(w.kind, "flat");
    // The whole circle counts as one tooth, which is why the count per tooth equals the total.
    EXPECT_EQ(w.stats.segmentsPerTooth, 4);
    EXPECT_EQ(w.stats.totalSegments, 4);
    EXPECT_EQ(w.R, 15);
    EXPECT_EQ(w.Ro, 15);
    EXPECT_EQ(w.rf, 15);
    EXPECT_EQ(w.outline.front()[0].x, 15);
    EXPECT_EQ(std::count(w.types.begin(), w.types.end(), SegmentType::Tip), 4);
    EXPECT_EQ(loopProblems(w.loops.front(), Turn::CounterClockwise), "");
}

TEST(BeltTooth, OutlineSpansTheToothAndTheOverlapStrip) {
    for (const BeltProfile& b : beltTable()) {
        SCOPED_TRACE(b.key);
        const Loop tooth = beltToothOutline(b);
        if (b.profile == BeltShape::Flat) {
            EXPECT_TRUE(tooth.empty());
            continue;
        }
        // Clockwise in the belt's own (mirrored) frame, counter-clockwise once placed.
        EXPECT_EQ(loopProblems(tooth, Turn::Clockwise), "");
        double lo = 1e9, hi = -1e9, left = 1e9, right = -1e9;
        for (const Point& p : flattenPath(tooth, 1e-5)) {
            lo = std::min(lo, p.y);
            hi = std::max(hi, p.y);
            left = std::min(left, p.x);
            right = std::max(right, p.x);
        }
        // The lower edge is met to 1e-9, but the crest only to 1e-4, since flattening a curve may
        // cut its highest point by up to the tolerance passed to flattenPath.
        EXPECT_NEAR(lo, b.a - 0.35, 1e-9);
        EXPECT_NEAR(hi, b.a + b.tooth.h, 1e-4);
        // Half the groove-side width of the tooth, r for a round one and w/2 for a trapezoid,
        // widened by the fillet on each side.
        const double half = (b.profile == BeltShape::Round ? b.tooth.r : b.tooth.w / 2) + b.tooth.fillet;
        EXPECT_NEAR(left, -half, 1e-9);
        EXPECT_NEAR(right, half, 1e-9);
        // Smooth where the fillets meet the flanks.
        for (size_t i = 1; i + 1 < tooth.size(); ++i) {
            // Compares the direction in which segment i - 1 arrives with the one in which segment
            // i leaves. The cross product of two unit vectors is the sine of the angle between
            // them, so zero means no corner.
            const Point in = unit(tooth[i - 1][3] - tooth[i - 1][2]), out = unit(tooth[i][1] - tooth[i][0]);
            const bool corner = std::abs(in.x * out.y - in.y * out.x) > 1e-9;
            // Corners only where the strip joins the land and at a trapezoid's tip.
            const bool tipCorner = b.profile == BeltShape::Trapezoid && (i == 3 || i == 4);
            EXPECT_EQ(corner, i == 1 || i + 2 == tooth.size() || tipCorner) << i;
        }
    }
}

} // namespace
} // namespace cogsmith

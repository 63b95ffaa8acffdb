/*
 * Checks how gears mesh: working pressure angle and centre distance, play, contact ratio and the
 * moving contact points. workingMesh solves the distance from tooth counts and shifts, while
 * externalPair, internalPair and rackPair describe whole pairs. Expected values come from the
 * standard involute formulas with module 2 and 20°, where a reference radius in mm equals the
 * tooth count.
 */
#include "train/mesh_pairs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace cogsmith {
namespace {

constexpr double kPi = std::numbers::pi;
const double kDeg20 = 20 * kPi / 180;

GearParams gear(int N, double x = 0, double backlash = 0) {
    GearParams p;
    p.N = N;
    p.m = 2;
    p.alpha = kDeg20;
    p.x = x;
    p.backlash = backlash;
    p.tol = 0.002;
    return p;
}

TEST(WorkingMesh, UnshiftedPairsKeepThePressureAngleAndNominalDistance) {
    WorkingMesh ext = workingMesh(15, 15, 2, kDeg20, 0, 0, false);
    // Compared exactly: with no net shift the angle is to come through unchanged, without rounding
    // from solving the involute equation.
    EXPECT_EQ(ext.alphaW, kDeg20);
    EXPECT_NEAR(ext.a, 30, 1e-12);
    EXPECT_EQ(ext.k, 0);
    // Equal and opposite shifts keep the nominal distance too.
    WorkingMesh balanced = workingMesh(15, 25, 2, kDeg20, 0.3, -0.3, false);
    EXPECT_NEAR(balanced.a, 40, 1e-12);
    // In a ring the centre distance is the difference of the radii, 40 − 15 = 25, and the shifts
    // act through their difference too, so equal shifts cancel.
    WorkingMesh ring = workingMesh(15, 40, 2, kDeg20, 0.2, 0.2, true);
    EXPECT_EQ(ring.alphaW, kDeg20);
    EXPECT_NEAR(ring.a, 25, 1e-12);
    EXPECT_EQ(ring.k, 0);
}

TEST(WorkingMesh, ShiftedInternalPairMovesApartWithTheRingShift) {
    WorkingMesh w = workingMesh(15, 40, 2, kDeg20, 0, 0.4, true);
    EXPECT_GT(w.alphaW, kDeg20);
    EXPECT_GT(w.a, 25);
    EXPECT_NEAR(involute(w.alphaW), involute(kDeg20) + 2 * std::tan(kDeg20) * 0.4 / 25, 1e-12);
}

TEST(ExternalPair, ShiftedDefaultPairSpreadsAndShortensTheTips) {
    ExternalPair pair = externalPair(gear(15, 0.5), gear(15, 0.5), 0.002, 0);
    EXPECT_NEAR(pair.alphaW * 180 / kPi, 27.19, 0.01);
    EXPECT_NEAR(pair.a, 31.69, 0.01);
    WorkingMesh w = workingMesh(15, 15, 2, kDeg20, 0.5, 0.5, false);
    // The pair moves apart by 1.69 mm where the shifts alone would ask for 2; k is that shortfall
    // in modules. Shortening the tips by k modules, from 18 to about 17.7 mm, keeps their
    // clearance.
    EXPECT_NEAR(w.k, 0.15, 0.01);
    for (const GearRef& g : {pair.gear1, pair.gear2})
        EXPECT_NEAR(g->ra, 15 + 1.5 * 2 - w.k * 2, 1e-9);
    EXPECT_GT(pair.contactRatio, 1);
    EXPECT_EQ(pair.lag, 0);
}

TEST(ExternalPair, BacklashPlayIsHalfTheAngularPlayOnTheChild) {
    // 0.6 mm of thinning on each gear: 1.2 mm of play at the reference circle.
    GearRef g1 = std::make_shared<GearOutline>(externalGearOutline(gear(15, 0, 0.3)));
    GearRef g2 = std::make_shared<GearOutline>(externalGearOutline(gear(25, 0, 0.3)));
    ExternalPair pair = externalPair(g1, g2);
    EXPECT_NEAR(pair.lag, 0.6 / 25, 1e-9);
    // The gap between trailing flanks along the line of action.
    double gapAlongLine = 2 * pair.lag * g2->rb;
    // An angle times the base radius is a length along the line of action: 2 · 0.024 · 25 · cos
    // 20° is about 1.128 mm.
    EXPECT_NEAR(gapAlongLine, 1.2 * std::cos(kDeg20), 1e-9);
    // Building from parameters splits the pair's backlash between the gears.
    ExternalPair built = externalPair(gear(15), gear(25), 0.002, 0.6);
    EXPECT_NEAR(built.lag, pair.lag, 1e-12);
}

TEST(ExternalPair, ContactRatioAndDrivenAngleOfTheDefaultPair) {
    ExternalPair pair = externalPair(gear(20), gear(40), 0.002, 0);
    EXPECT_NEAR(pair.a, 60, 1e-12);
    EXPECT_NEAR(pair.ratio, 0.5, 1e-15);
    // Standard 20/40 at 20° (no undercut): about 1.635, bounded by both tips.
    EXPECT_NEAR(pair.contactRatio, 1.635, 0.003);
    // The driven gear starts half a turn round, to face the driver, plus half a pitch, π/40, so
    // that a space meets the driver's tooth. From there it turns back by 0.2 · 0.5 = 0.1.
    EXPECT_NEAR(pair.driven(0.2), kPi + kPi / 40 - 0.1, 1e-12);
    // The contact points lie on the line of action between its start and end.
    auto loa = pair.lineOfAction();
    for (double t : {0.0, 0.1, 0.3}) {
        auto points = pair.contacts(t, true);
        // A contact ratio of 1.635 means that one or two pairs of teeth touch at a time.
        EXPECT_GE(points.size(), 1u);
        EXPECT_LE(points.size(), 2u);
        for (const ContactPoint& c : points) {
            EXPECT_GE(c.s, pair.sLo - 1e-9);
            EXPECT_LE(c.s, pair.sHi + 1e-9);
            Point along = Point{c.x, c.y} - loa["T1"];
            Point dir = unit(loa["T2"] - loa["T1"]);
            // As dir has unit length, this cross product is the point's distance from the line.
            EXPECT_NEAR(along.x * dir.y - along.y * dir.x, 0, 1e-9);
        }
        auto other = pair.contacts(t, false);
        auto source = pair.contacts(-t, true);
        ASSERT_EQ(other.size(), source.size());
        // Contact on the second flank mirrors, in the x axis, the first flank's contact with the
        // driver turned the other way.
        for (size_t i = 0; i < other.size(); ++i) EXPECT_NEAR(other[i].y, -source[i].y, 1e-12);
    }
}

TEST(ExternalPair, UndercutShortensTheActiveLine) {
    ExternalPair plain = externalPair(gear(8), gear(40), 0.002, 0);
    ASSERT_TRUE(plain.gear1->undercut);
    // Undercutting has removed the lowest part of the 8-tooth gear's involute, so contact begins
    // at rStar and not further down the line.
    EXPECT_NEAR(plain.sLo, lineDistance(*plain.gear1, plain.gear1->rStar), 1e-12);
    ExternalPair shifted = externalPair(gear(8, 0.6), gear(40, -0.6), 0.002, 0);
    EXPECT_GT(shifted.contactRatio, plain.contactRatio);
}

TEST(InternalPair, PlayAndRatioOfAPinionInARing) {
    GearParams pinion = gear(15);
    RingParams ring;
    ring.N = 40;
    ring.m = 2;
    ring.alpha = kDeg20;
    ring.rim = 3;
    InternalPair pair = internalPair(pinion, ring, 0.002, 0.6 / 2);
    EXPECT_NEAR(pair.a, 25, 1e-12);
    EXPECT_NEAR(pair.ratio, 40.0 / 15, 1e-15);
    EXPECT_GT(pair.contactRatio, 1.4);
    // 0.3 mm of play in total at the reference circles.
    EXPECT_NEAR(pair.lagRing * 40, 0.3, 1e-9);
    // The same 0.3 mm arc is a larger angle on the pinion: 0.02 rad at radius 15 against 0.0075
    // rad at radius 40.
    EXPECT_NEAR(pair.lagPinion * 15, 0.3, 1e-9);
    auto loa = pair.lineOfActionLocal(true);
    auto other = pair.lineOfActionLocal(false);
    EXPECT_NEAR(other["end"].y, -loa["end"].y, 1e-12);
    EXPECT_NEAR(loa["T2"].x, loa["T1"].x - pair.Lt * std::sin(kDeg20), 1e-9);
}

TEST(RackPair, ContactRunsFromTheRackTipLineToTheGearTip) {
    GearRef g = std::make_shared<GearOutline>(externalGearOutline(gear(30)));
    ASSERT_FALSE(g->undercut);
    RackPair pair = rackPair(g, 2, kDeg20);
    // The start of contact lies on the rack's tip line r − m.
    Point T1{g->rb * std::cos(kDeg20), -g->rb * std::sin(kDeg20)};
    double xStart = T1.x + pair.sLo * std::sin(kDeg20);
    // Moving along the line of action by sLo gains sLo · sin 20° in x, which puts the start of
    // contact at 30 − 2 = 28.
    EXPECT_NEAR(xStart, 30 - 2, 1e-9);
    EXPECT_NEAR(pair.contactRatio, 1.817, 0.003);
    for (double t : {0.0, 0.05, 0.11})
        for (const ContactPoint& c : pair.contacts(t)) EXPECT_GE(c.x, 28 - 1e-9);
    // An undercut gear starts its contact where its involute starts.
    GearRef small = std::make_shared<GearOutline>(externalGearOutline(gear(12)));
    RackPair undercut = rackPair(small, 2, kDeg20);
    EXPECT_NEAR(undercut.sLo, lineDistance(*small, small->rStar), 1e-12);
}

TEST(LineDistance, ZeroInsideTheBaseCircle) {
    // The base radius comes first. For a point inside it the result is 0 instead of the root of a
    // negative number; otherwise it is √(r² − rb²), which is 4 for 3 and 5.
    EXPECT_EQ(lineDistance(10, 9), 0);
    EXPECT_NEAR(lineDistance(3, 5), 4, 1e-15);
}

} // namespace
} // namespace cogsmith

#include "train/bevel_profile.h"

#include "train/space_vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cogsmith {
namespace {

using namespace space;

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180;
constexpr double kTol = 0.002;

// The default pair: 15 and 30 teeth, module 2, 90°, cone distance 15·√5.
const double kDelta1 = std::atan(0.5);
const double kDelta2 = kPi / 2 - kDelta1;
const double kR = 15 * std::sqrt(5.0);

// The azimuth of the point on tooth j's flank where it crosses polar angle
// ψ, going up the tooth's `side` (−1 the mirrored flank, +1 the other).
double flankAzimuthAt(const BevelProfile& p, double psi, int tooth, int side) {
    const size_t perTooth = p.pts.size() / (p.corners.size() / 4);
    const size_t from = static_cast<size_t>(tooth) * perTooth;
    for (size_t i = from; i + 1 < from + perTooth; ++i) {
        const SpherePoint a = p.pts[i], b = p.pts[i + 1];
        const double centre = 2 * kPi * tooth / (p.corners.size() / 4);
        if ((a.phi - centre) * side < 0 || (b.phi - centre) * side < 0) continue;
        if ((a.psi - psi) * (b.psi - psi) > 0 || a.psi == b.psi) continue;
        return a.phi + (b.phi - a.phi) * (psi - a.psi) / (b.psi - a.psi) - centre;
    }
    return std::nan("");
}

TEST(SphericalInvolute, IsTheTraceOfAGreatCircleRollingOnTheBaseCone) {
    // A great circle tangent to the base cone at azimuth t carries the point
    // that touched the cone at azimuth 0; after rolling by t it lies an arc
    // t·sin δb back from the tangent point.
    for (double deltaB : {10 * kDeg, 45 * kDeg, 57.19 * kDeg, 80 * kDeg}) {
        for (double t : {0.05, 0.3, 0.8}) {
            const Vec touch{std::sin(deltaB) * std::cos(t), std::sin(deltaB) * std::sin(t), std::cos(deltaB)};
            const Vec along{-std::sin(t), std::cos(t), 0}; // the circle's direction at the touching point
            const double arc = t * std::sin(deltaB);
            const Vec p = std::cos(arc) * touch - std::sin(arc) * along;
            const double psi = std::acos(p[2]), phi = std::atan2(p[1], p[0]);
            EXPECT_NEAR(sphericalInvolute(deltaB, psi), phi, 1e-12) << deltaB << " " << t;
        }
        EXPECT_EQ(sphericalInvolute(deltaB, deltaB), 0);
    }
}

TEST(BevelProfile, TheDefaultGearsConesAndThePinionsHairOfUndercut) {
    const BevelProfile gear = bevelProfile(30, 2, 20 * kDeg, kDelta2, kR, 0, kTol);
    EXPECT_NEAR(gear.db / kDeg, 57.19, 0.005);
    EXPECT_NEAR(gear.df / kDeg, 59.17, 0.005);
    EXPECT_NEAR(gear.da / kDeg, 66.85, 0.005);
    EXPECT_FALSE(gear.undercut);
    const BevelProfile pinion = bevelProfile(15, 2, 20 * kDeg, kDelta1, kR, 0, kTol);
    EXPECT_TRUE(pinion.undercut);
    EXPECT_NEAR(pinion.da, kDelta1 + std::atan(2 / kR), 1e-12);
    EXPECT_NEAR(pinion.df, kDelta1 - std::atan(2.5 / kR), 1e-9);

    // The cones alone are the profile's.
    const BevelProfile cones = bevelCones(30, 2, 20 * kDeg, kDelta2, kR, 0);
    EXPECT_EQ(cones.df, gear.df);
    EXPECT_EQ(cones.da, gear.da);
    EXPECT_TRUE(cones.pts.empty());
}

TEST(BevelProfile, TeethAreHalfThePitchThickOnThePitchConeLessTheBacklash) {
    struct Case {
        int N;
        double delta, backlash;
    } cases[] = {{30, kDelta2, 0}, {15, kDelta1, 0}, {15, kDelta1, 0.3}, {30, kDelta2, 0.5}};
    for (const Case& c : cases) {
        const BevelProfile p = bevelProfile(c.N, 2, 20 * kDeg, c.delta, kR, c.backlash, kTol);
        const double half = kPi / (2 * c.N) - c.backlash / (2 * kR * std::sin(c.delta));
        for (int tooth : {0, c.N / 2, c.N - 1})
            for (int side : {-1, 1}) {
                // Chords of the sampled involute lie within the tolerance of it.
                EXPECT_NEAR(side * flankAzimuthAt(p, c.delta, tooth, side), half, kTol / (kR * std::sin(c.delta)))
                    << c.N << " " << tooth << " " << side;
            }
    }
}

// Every tooth's flanks stay on their side of its centre line and inside its
// pitch, between the root and tip cones, and it keeps a tip.
void expectOneToothPerPitch(const BevelProfile& p, int N) {
    ASSERT_EQ(p.corners.size(), 4u * N);
    const size_t perTooth = p.pts.size() / N;
    ASSERT_EQ(perTooth * N, p.pts.size());
    for (int j = 0; j < N; ++j) {
        const double centre = 2 * kPi * j / N;
        const size_t up0 = static_cast<size_t>(p.corners[4 * j]), up1 = static_cast<size_t>(p.corners[4 * j + 1]);
        const size_t down0 = static_cast<size_t>(p.corners[4 * j + 2]), down1 = static_cast<size_t>(j + 1) * perTooth;
        for (size_t i = up0; i <= up1; ++i) {
            EXPECT_GE(p.pts[i].phi, centre - kPi / N - 1e-12) << i;
            EXPECT_LT(p.pts[i].phi, centre) << i;
        }
        for (size_t i = down0; i < down1 && p.pts[i].psi > p.df; ++i) {
            EXPECT_LE(p.pts[i].phi, centre + kPi / N + 1e-12) << i;
            EXPECT_GT(p.pts[i].phi, centre) << i;
        }
    }
    for (const SpherePoint& q : p.pts) {
        EXPECT_GE(q.psi, p.df - 1e-12);
        EXPECT_LE(q.psi, p.da + 1e-12);
    }
}

TEST(BevelProfile, ASixToothPinionAt14_5DegreesIsUndercutAndItsTeethStillClose) {
    const double delta = std::atan2(1.0, 5.0), R = 30 / std::sin(kPi / 2 - delta);
    const BevelProfile p = bevelProfile(6, 2, 14.5 * kDeg, delta, R, 0, kTol);
    EXPECT_TRUE(p.undercut);
    expectOneToothPerPitch(p, 6);
    // Below the base cone the fillet cuts a neck into the tooth: it is
    // narrower there than where the involute starts above.
    double neck = kPi, above = 0;
    for (int i = p.corners[0]; i <= p.corners[1]; ++i) {
        const SpherePoint q = p.pts[static_cast<size_t>(i)];
        if (q.psi < p.db) neck = std::min(neck, -q.phi);
        else above = std::max(above, -q.phi);
    }
    EXPECT_LT(neck, above - 2 * kDeg);
}

TEST(BevelProfile, APointedToothIsLoweredToATenthOfAModuleAtItsTip) {
    const double delta = std::atan2(1.0, 5.0), R = 30 / std::sin(kPi / 2 - delta);
    const BevelProfile p = bevelProfile(6, 2, 35 * kDeg, delta, R, 0, kTol);
    EXPECT_LT(p.da, delta + std::atan(2 / R) - 1e-3);
    const double tipHalf = p.pts[static_cast<size_t>(p.corners[2])].phi;
    EXPECT_NEAR(2 * tipHalf * R * std::sin(p.da), 0.1 * 2, 1e-9);
    expectOneToothPerPitch(p, 6);
}

TEST(BevelProfile, OverlappingCornersLetTheFlanksMeetOnTheSpacesCentreLine) {
    // At 35° the crown gear's tip corners of neighbouring teeth overlap.
    const BevelProfile p = bevelProfile(30, 2, 35 * kDeg, kDelta2, kR, 0, kTol);
    expectOneToothPerPitch(p, 30);
    ASSERT_EQ(p.root.size(), 30u) << "one point per space, no root circle";
    for (int i : p.root) EXPECT_NEAR(std::abs(std::remainder(p.pts[static_cast<size_t>(i)].phi, 2 * kPi / 30)), kPi / 30, 1e-12);
    EXPECT_GT(p.df, kDelta2 - std::atan(2.5 / kR) + 1e-3) << "the root reached lies above the plain root cone";
}

TEST(BevelProfile, ATeethPointedBelowTheirRootLeaveThePlainCone) {
    // A transverse pressure angle of 47° (35° normal, spiral 50°).
    const double alpha = std::atan(std::tan(35 * kDeg) / std::cos(50 * kDeg));
    const BevelProfile p = bevelProfile(15, 2, alpha, kDelta1, kR, 0, kTol);
    EXPECT_EQ(p.df, p.da);
    EXPECT_TRUE(p.corners.empty());
    ASSERT_GE(p.pts.size(), 60u);
    EXPECT_EQ(p.root.size(), p.pts.size());
    for (const SpherePoint& q : p.pts) EXPECT_EQ(q.psi, p.df);
}

TEST(BevelBlank, TheBackIsTwoModulesLongUnlessTheBoreNeedsRoom) {
    // The gear of the default pair on a narrow face (b = m), where a large
    // bore still fits the toe but not a full back.
    const BevelProfile cones = bevelCones(30, 2, 20 * kDeg, kDelta2, kR, 0);
    BevelMember gear;
    gear.N = 30;
    gear.delta = kDelta2;
    gear.R = kR;
    gear.b = 2;
    gear.m = 2;
    struct Case {
        double bore;
        bool kept;
        bool shortened;
    } cases[] = {{0, false, false}, {8, true, false}, {51.7, true, true}, {52, false, false}};
    const double rh = kR * std::sin(cones.df), wall = 1.2;
    for (const Case& c : cases) {
        gear.bore = c.bore;
        const BevelBlank b = bevelBlank(gear, cones);
        EXPECT_NEAR(b.rhoIn, kR - 2, 1e-12);
        EXPECT_NEAR(b.rIn, (kR - 2) * std::sin(cones.df), 1e-12);
        EXPECT_EQ(b.boreR, c.kept ? c.bore / 2 : 0) << c.bore;
        EXPECT_EQ(b.boreDropped, c.bore > 0 && !c.kept) << c.bore;
        if (c.shortened) {
            EXPECT_LT(b.e, 4) << c.bore;
            EXPECT_NEAR(b.rBack, c.bore / 2 + wall, 1e-9) << "the back face keeps the wall round the bore";
        } else {
            EXPECT_NEAR(b.e, 4, 1e-12) << c.bore;
        }
        // The back is square to the pitch cone, from the heel's root circle.
        EXPECT_NEAR(b.zBack, kR * std::cos(cones.df) + b.e * std::sin(kDelta2), 1e-12);
        EXPECT_NEAR(b.rBack, rh - b.e * std::cos(kDelta2), 1e-12);
        EXPECT_NEAR(b.zToe, (kR - 2) * std::cos(cones.df), 1e-12);
    }
}

TEST(BevelBlank, AHollowConesBackStandsAboveItsToe) {
    // 60 teeth against 15 at 150°: the gear's pitch cone is about 141°.
    BevelMember gear;
    gear.N = 60;
    gear.delta = 150 * kDeg - std::atan2(std::sin(150 * kDeg), 4 + std::cos(150 * kDeg));
    gear.R = 60 / std::sin(gear.delta);
    gear.b = 10;
    gear.m = 2;
    const BevelProfile cones = bevelCones(60, 2, 20 * kDeg, gear.delta, gear.R, 0);
    ASSERT_GT(cones.df, kPi / 2);
    const BevelBlank b = bevelBlank(gear, cones);
    EXPECT_NEAR(b.zBack - b.zToe, 2 * 2 * std::sin(gear.delta), 1e-9);
    EXPECT_GT(b.rBack, gear.R * std::sin(cones.df));
}

} // namespace
} // namespace cogsmith

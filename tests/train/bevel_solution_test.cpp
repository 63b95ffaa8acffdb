/*
 * Checks how a bevel pair's settings become the cones, frames, tooth angles and contact point of
 * its two members. Small builders make the fields, Bevel::pair wraps them in a GearPair, and
 * bevelSolution computes the result that the tests read. Where closed formulas exist the numbers
 * are compared directly; for offset axes the tests also check geometry and motion at the contact
 * point. In the solution gears[0] is the pinion and gears[1] the gear.
 */
#include "train/bevel_solution.h"

#include "train/space_vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace cogsmith {
namespace {

using namespace space;

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180;

// One input case. The name goes into failure messages, so a loop over many cases tells which one
// broke.
struct Bevel {
    const char* name;
    BevelFields fields;
    double backlash = 0;

    GearPair pair() const {
        GearPair p;
        p.fields = fields;
        p.backlash = backlash;
        return p;
    }
};

BevelFields spiral(Hand hand, double offset = 0) {
    BevelFields f;
    f.teeth = BevelTeeth::Spiral;
    f.hand = hand;
    f.offset = offset;
    return f;
}

// Sigma is in radians and N1 counts the pinion's teeth. The kind of teeth stays at its default,
// which is straight, as the default pair's zero spiral angle shows.
BevelFields shaft(double sigma, int N1, int N2, double offset = 0) {
    BevelFields f;
    f.shaftAngle = sigma;
    f.N1 = N1;
    f.N2 = N2;
    f.offset = offset;
    return f;
}

// The arguments need not be unit vectors, as both atan2 terms scale alike. The result is unsigned,
// from 0 to π, and stays accurate near both ends, where acos of a dot product loses digits.
double angleBetween(const Vec& a, const Vec& b) { return std::atan2(norm(cross(a, b)), dot(a, b)); }

TEST(BevelSolution, TheDefaultPair) {
    const BevelSolution s = bevelSolution(Bevel{"default", {}}.pair());
    const BevelMember &pinion = s.gears[0], &gear = s.gears[1];
    EXPECT_NEAR(pinion.delta, std::atan(0.5), 1e-12);
    EXPECT_NEAR(pinion.delta / kDeg, 26.57, 0.005);
    EXPECT_NEAR(gear.delta / kDeg, 63.43, 0.005);
    EXPECT_NEAR(gear.R, 15 * std::sqrt(5.0), 1e-12);
    EXPECT_NEAR(pinion.R, gear.R, 1e-9);
    EXPECT_EQ(gear.b, 10);
    EXPECT_NEAR(gear.rhoM, gear.R - 5, 1e-12);
    EXPECT_NEAR(pinion.m, 2, 1e-12);
    EXPECT_EQ(gear.m, 2);
    EXPECT_NEAR(2 * pinion.R * std::sin(pinion.delta), 30, 1e-9);
    EXPECT_NEAR(2 * gear.R * std::sin(gear.delta), 60, 1e-9);
    EXPECT_EQ(s.ratio, 0.5);
    EXPECT_EQ(s.sign, -1) << "the two turn opposite ways about their own axes";
    EXPECT_EQ(s.eps, 0);
    EXPECT_NEAR(s.offset, 0, 1e-12);
    for (const BevelMember* m : {&pinion, &gear}) {
        EXPECT_EQ(m->beta, 0);
        EXPECT_EQ(m->k, 0);
        EXPECT_NEAR(m->alpha, 20 * kDeg, 1e-15);
        EXPECT_EQ(m->backlash, 0);
    }
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(pinion.frame.origin[i], gear.frame.origin[i], 1e-12) << "one apex";
    EXPECT_EQ(gear.frame.Z, (Vec{0, 0, -1}));
    EXPECT_GT(gear.frame.origin[2], 0) << "lifted onto the ground";
}

TEST(BevelSolution, FaceWidthIsAtMostFortyFivePercentOfTheConeDistance) {
    const double R = 15 * std::sqrt(5.0);
    for (double asked : {2.0, 10.0, 15.0, 16.0, 200.0}) {
        BevelFields f;
        f.faceWidth = asked;
        const BevelSolution s = bevelSolution(Bevel{"", f}.pair());
        // R is about 33.54, so the limit is about 15.09: 15 passes unchanged, while 16 and 200 are
        // both cut to it.
        EXPECT_NEAR(s.gears[1].b, std::min(asked, 0.45 * R), 1e-12) << asked;
        EXPECT_EQ(s.gears[0].b, s.gears[1].b);
        EXPECT_NEAR(s.gears[1].rhoM, R - s.gears[1].b / 2, 1e-12);
    }
}

TEST(BevelSolution, SpiralHandsFollowThePinion) {
    // The normal pressure angle of 20° seen in the transverse section: tan 20° / cos 35° is about
    // 0.444, which gives about 23.96°.
    const double transverse = std::atan(std::tan(20 * kDeg) / std::cos(35 * kDeg));
    for (Hand hand : {Hand::Left, Hand::Right}) {
        const BevelSolution s = bevelSolution(Bevel{"", spiral(hand)}.pair());
        const double h = hand == Hand::Left ? -1 : 1;
        EXPECT_NEAR(s.gears[0].beta, h * 35 * kDeg, 1e-12);
        EXPECT_NEAR(s.gears[1].beta, -h * 35 * kDeg, 1e-12);
        for (const BevelMember& m : s.gears) {
            EXPECT_NEAR(m.k, std::tan(m.beta) / std::sin(m.delta), 1e-12);
            EXPECT_NEAR(m.alpha, transverse, 1e-12);
            // The twist is measured from the mean cone distance, so it vanishes there and its sign
            // at R shows which way the spiral turns.
            EXPECT_NEAR(bevelTwist(m, m.rhoM), 0, 1e-15);
        }
        // Logarithmic spirals: turned the same way along the face on both members' cones.
        EXPECT_GT(bevelTwist(s.gears[0], s.gears[0].R) * h, 0);
    }
}

// The mean pitch point lies on both pitch cones at their mean cone distances,
// both pitch surfaces move alike across the tooth there, and the axes make
// the shaft angle and pass each other at the offset reached.
TEST(BevelSolution, BothPitchConesRollOnEachOtherAtTheContact) {
    const Bevel cases[] = {
        {"default", {}},
        {"spiralLeft", spiral(Hand::Left)},
        {"spiralRight", spiral(Hand::Right)},
        {"shaft60", shaft(60 * kDeg, 11, 40)},
        {"shaft150", shaft(150 * kDeg, 20, 25)},
        {"hypoidSpiral", spiral(Hand::Left, 5)},
        {"hypoidStraight", shaft(kPi / 2, 15, 30, -4)},
        {"hypoidWide", shaft(120 * kDeg, 12, 40, 6)},
    };
    for (const Bevel& c : cases) {
        const BevelSolution s = bevelSolution(c.pair());
        const Vec C = s.contact;
        for (const BevelMember& m : s.gears) {
            EXPECT_NEAR(norm(C - m.frame.origin), m.rhoM, 1e-9) << c.name;
            EXPECT_NEAR(angleBetween(C - m.frame.origin, m.frame.Z), m.delta, 1e-9) << c.name;
            EXPECT_NEAR(norm(cross(m.frame.X, m.frame.Y) - m.frame.Z), 0, 1e-12) << c.name;
        }
        const PairFrame &a = s.gears[0].frame, &b = s.gears[1].frame;
        EXPECT_NEAR(angleBetween(a.Z, b.Z), c.fields.shaftAngle, 1e-9) << c.name;
        // The common perpendicular gives the distance between the axes whichever points on them
        // the origins are. Its sign depends on the order of the cross product, hence the absolute
        // values.
        EXPECT_NEAR(std::abs(dot(a.origin - b.origin, unit(cross(a.Z, b.Z)))), std::abs(s.offset), 1e-9) << c.name;
        EXPECT_NEAR(s.offset, c.fields.offset, 1e-6) << c.name;

        EXPECT_NEAR(dot(s.tooth, s.normal), 0, 1e-12) << c.name;
        // A direction in the tangent plane, square to the tooth. Teeth may slide along their
        // length, but a speed difference across it would part them or drive them into each other,
        // so the speeds are compared in this direction alone.
        const Vec across = unit(cross(s.normal, s.tooth));
        // With the pinion turning at unit rate, the gear turns at sign · ratio about its own Z,
        // which is −0.5 for the default pair.
        const Vec v1 = cross(a.Z, C - a.origin), v2 = (s.sign * s.ratio) * cross(b.Z, C - b.origin);
        EXPECT_NEAR(dot(v1, across), dot(v2, across), 1e-9) << c.name;
        // The gear's tooth makes its spiral angle with its pitch element.
        EXPECT_NEAR(angleBetween(s.tooth, C - b.origin), std::abs(s.gears[1].beta), 1e-9) << c.name;
    }
}

TEST(BevelSolution, AnOffsetTiltsThePinionAndThinsBothMembersTeeth) {
    BevelFields f = shaft(kPi / 2, 15, 30, 9); // the largest offset the record takes
    const BevelSolution s = bevelSolution(Bevel{"", f, 0.2}.pair());
    EXPECT_NEAR(s.offset, 9, 1e-9);
    EXPECT_GT(std::abs(s.eps), 10 * kDeg);
    // Each member takes half of the pair's 0.2 backlash plus 4·sin²ε modules. At a tilt of 10° and
    // module 2 that extra would be about 0.24 mm.
    const double thinning = 4 * std::sin(s.eps) * std::sin(s.eps);
    for (const BevelMember& m : s.gears) EXPECT_NEAR(m.backlash, 0.1 + thinning * m.m, 1e-12);
    EXPECT_NE(s.gears[0].beta, 0) << "a tilted straight pinion's teeth slant";
    EXPECT_EQ(s.gears[1].beta, 0);
}

TEST(BevelSolution, AnOffsetOutOfReachIsMetAtTheEndOfTheTilt) {
    // At 160° the tilt cannot carry the pinion's axis 9 mm past the gear's.
    const BevelSolution s = bevelSolution(Bevel{"", shaft(160 * kDeg, 15, 30, 9)}.pair());
    // The tilt stops at 55°, and the solution reports the offset which that tilt gives, between 0
    // and 8, instead of the 9 asked for.
    EXPECT_NEAR(std::abs(s.eps), 55 * kDeg, 1e-12);
    EXPECT_LT(s.offset, 8);
    EXPECT_GT(s.offset, 0);
    const PairFrame &a = s.gears[0].frame, &b = s.gears[1].frame;
    EXPECT_NEAR(std::abs(dot(a.origin - b.origin, unit(cross(a.Z, b.Z)))), s.offset, 1e-9) << "what it reports";
    // Asked for what it reached, it tilts the same.
    const BevelSolution again = bevelSolution(Bevel{"", shaft(160 * kDeg, 15, 30, s.offset)}.pair());
    EXPECT_NEAR(again.eps, s.eps, 1e-9);
}

} // namespace
} // namespace cogsmith

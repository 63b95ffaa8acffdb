/*
 * Checks the sizes, tooth forces, lines of action and display texts worked out for worm, screw and
 * bevel gear pairs. Apart from the drive test, which edits a document directly, the tests build
 * their pairs through pairOf, so the expected numbers rest on the default pair of each type plus a
 * small patch. Results are compared with hand-worked values, with closed formulas written out
 * again here, or with geometry taken from the solution functions. The tests share no mutable state
 * and can run in any order, but a changed default would shift expected values in many of them at
 * once.
 */
#include "train/pair_loads.h"

#include "train/bevel_profile.h"
#include "train/bevel_solution.h"
#include "train/pair_solution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace cogsmith {
namespace {

// Angles are in radians throughout; multiplying by kDeg turns degrees into radians, and dividing
// by it turns radians back into degrees.
constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180;

// A pair of `type` with its defaults, then `patch` set and clamped as an edit would.
GearPair pairOf(PairType type, const Json& patch = Json::object()) {
    Document doc = defaultDocument();
    const int id = addPair(doc, type);
    EXPECT_TRUE(setPairFields(doc, id, patch)) << patch.dump();
    return readPair(*findPair(doc, id));
}

// Closed form tan γ / tan(γ + ρ), where ρ is the friction angle widened by the flank's slope. The
// pair's pressure angle is first turned into the normal section through cos γ. For the default
// worm tan γ = 0.1, so the angle becomes about 19.9°, tan ρ = 0.1 / 0.940 = 0.1064, and the
// efficiency is 0.1 / 0.2086 = 0.479.
double wormEfficiencyByFormula(const GearPair& pair) {
    const double gamma = wormSolution(pair).gamma;
    const double alphaN = std::atan(std::tan(pair.pressureAngle) * std::cos(gamma));
    return std::tan(gamma) / std::tan(gamma + std::atan(kPairFriction / std::cos(alphaN)));
}

// Distance to a line through origin parallel to coordinate axis `axis` (0 is x, 2 is z). The
// coordinate along that axis is left out of the sum, so where on the axis the origin lies doesn't
// matter.
double distanceFromAxis(const std::array<double, 3>& p, const std::array<double, 3>& origin, int axis) {
    double sum = 0;
    for (int i = 0; i < 3; ++i)
        if (i != axis) sum += (p[i] - origin[i]) * (p[i] - origin[i]);
    return std::sqrt(sum);
}

// The numbers follow from module 2, one start, d1 = 20 and 30 wheel teeth: lead = π · 2 · 1, tan γ
// = 2 / 20 = 0.1, wheel diameter 30 · 2 = 60 and centre distance (20 + 60) / 2 = 40.
TEST(PairSizes, TheDefaultWormIsSelfLocking) {
    const GearPair worm = pairOf(PairType::Worm);
    const WormSizes s = std::get<WormSizes>(*pairSizes(worm));
    EXPECT_NEAR(s.lead, 2 * kPi, 1e-12);
    EXPECT_NEAR(s.gamma, std::atan(0.1), 1e-12);
    EXPECT_NEAR(s.gamma / kDeg, 5.71, 0.005);
    EXPECT_TRUE(s.selfLocking);
    EXPECT_DOUBLE_EQ(s.a, 40);
    EXPECT_DOUBLE_EQ(s.wheelD, 60);
    EXPECT_DOUBLE_EQ(s.ratio, 30);
    // The two ratios are reciprocal: the sizes hold wheel teeth per start (30), while pairRatio
    // gives the follower's turns for one turn of the driver (1/30).
    EXPECT_DOUBLE_EQ(pairRatio(worm), 1.0 / 30);
    EXPECT_DOUBLE_EQ(wormSolution(worm).r2, 30);
    EXPECT_EQ(pairDesignation(worm), "1:30");
    // A thinner worm is steeper: tan γ = 2 / 19 = 0.105, just beyond the friction coefficient of
    // 0.1, so the flag has to drop.
    EXPECT_FALSE(std::get<WormSizes>(*pairSizes(pairOf(PairType::Worm, {{"d1", 19}}))).selfLocking);
}

// A helical gear's pitch diameter is teeth · normal module / cos β. With 12 and 24 teeth, module 2
// and 45° on both gears that gives 33.94 and 67.88, and the centre distance is half their sum,
// 50.91.
TEST(PairSizes, TheDefaultScrewPair) {
    const GearPair screw = pairOf(PairType::Screw);
    const ScrewSizes s = std::get<ScrewSizes>(*pairSizes(screw));
    EXPECT_NEAR(s.d1, 24 / std::cos(kPi / 4), 1e-12);
    EXPECT_NEAR(s.d1, 33.94, 0.005);
    EXPECT_NEAR(s.d2, 67.88, 0.005);
    EXPECT_NEAR(s.a, 50.91, 0.005);
    EXPECT_NEAR(s.beta1, kPi / 4, 1e-15);
    EXPECT_NEAR(s.beta2, kPi / 4, 1e-15);
    EXPECT_DOUBLE_EQ(s.ratio, 2);
    EXPECT_DOUBLE_EQ(pairRatio(screw), 0.5);
    EXPECT_EQ(pairDesignation(screw), "N12/24");
}

// With 15 and 30 teeth at 90° the pinion's cone has tan δ1 = 15 / 30, and the two cone angles add
// up to the shaft angle. The cone distance is the pitch radius over its sine: 15 / sin 26.57° = 15
// · √5 = 33.54.
TEST(PairSizes, TheDefaultBevelPairAndItsNames) {
    const GearPair bevel = pairOf(PairType::Bevel);
    const BevelSizes s = std::get<BevelSizes>(*pairSizes(bevel));
    EXPECT_DOUBLE_EQ(s.ratio, 2);
    EXPECT_NEAR(s.delta1, std::atan(0.5), 1e-12);
    EXPECT_NEAR(s.delta2, kPi / 2 - std::atan(0.5), 1e-12);
    EXPECT_NEAR(s.R, 15 * std::sqrt(5.0), 1e-12);
    EXPECT_NEAR(s.d1, 30, 1e-9);
    EXPECT_NEAR(s.d2, 60, 1e-9);
    EXPECT_EQ(s.beta1, 0);
    EXPECT_EQ(s.beta2, 0);
    EXPECT_NEAR(s.offset, 0, 1e-12);
    EXPECT_EQ(s.b, 10);
    EXPECT_DOUBLE_EQ(pairRatio(bevel), 0.5);
    EXPECT_EQ(pairDesignation(bevel), "N15/30");
    EXPECT_EQ(pairDesignation(pairOf(PairType::Bevel, {{"teeth", "spiral"}, {"offset", 2}})), "N15/30 spiral hypoid");

    // Offset towards the side of its hand, a spiral pinion's spiral angle
    // grows and so does the pinion; with the other hand both shrink.
    const BevelSizes left = std::get<BevelSizes>(*pairSizes(pairOf(PairType::Bevel, {{"teeth", "spiral"}, {"offset", 5}})));
    // The offset is read back from the solved sizes, so this also shows that the solver reached
    // the offset asked for, within its tolerance.
    EXPECT_NEAR(left.offset, 5, 1e-9);
    // Spiral angles are signed by hand: the left-hand pinion is negative and its gear positive.
    // Growing therefore means falling below -35°, while the gear keeps exactly 35°.
    EXPECT_LT(left.beta1, -35 * kDeg);
    EXPECT_NEAR(left.beta2, 35 * kDeg, 1e-12);
    EXPECT_GT(left.d1, 30);
    const BevelSizes right = std::get<BevelSizes>(
        *pairSizes(pairOf(PairType::Bevel, {{"teeth", "spiral"}, {"offset", 5}, {"hand", "right"}})));
    EXPECT_GT(right.beta1, 0);
    EXPECT_LT(right.beta1, 35 * kDeg);
    EXPECT_LT(right.d1, 30);
    EXPECT_NEAR(right.d2, 60, 1e-9) << "the gear stays as it is";
}

// Traced through: 1 N·m on a 10 mm radius is 100 N of tangential force. The normal force is that
// over cos αn · sin γ + μ · cos γ = 0.0936 + 0.0995, which gives 517.97 N. The wheel receives 30 ·
// 0.4794 = 14.38 N·m.
TEST(PairLoads, TheDefaultWormUnderOneNewtonMetre) {
    const GearPair worm = pairOf(PairType::Worm);
    const PairLoads loads = *pairLoads(worm, 1, 1);
    EXPECT_NEAR(loads.efficiency, 0.4794, 0.00005);
    EXPECT_NEAR(loads.efficiency, wormEfficiencyByFormula(worm), 1e-9);
    EXPECT_NEAR(loads.members[1].T, 14.38, 0.005);
    EXPECT_NEAR(loads.members[1].T, 30 * loads.efficiency, 1e-9);
    EXPECT_NEAR(loads.members[0].T, -1, 1e-12) << "the wheel holds the worm back with the drive's torque";
    EXPECT_NEAR(loads.Fn, 517.97, 0.005);
    // Sliding is in mm per radian of the worm. The worm's surface moves 10 mm and the wheel's 30 /
    // 30 = 1 mm at right angles to it, so the relative speed is √(10² + 1²) = √101.
    EXPECT_NEAR(loads.sliding, std::sqrt(101.0), 1e-9);
    EXPECT_NEAR(loads.sliding, 10.05, 0.005);
    EXPECT_DOUBLE_EQ(loads.ratio, 1.0 / 30);
    // The worm's tangential force turns it: its torque over its radius.
    EXPECT_NEAR(std::abs(loads.members[0].Ft), 1000 * 1.0 / 10, 1e-9);
    // Both members are pushed towards their own axes.
    EXPECT_LT(loads.members[0].Fr, 0);
    EXPECT_LT(loads.members[1].Fr, 0);
    // The worm's axial force is the wheel's tangential one, and the other way round.
    EXPECT_NEAR(std::abs(loads.members[0].Fa), std::abs(loads.members[1].Ft), 1e-9);
    EXPECT_NEAR(std::abs(loads.members[1].Fa), std::abs(loads.members[0].Ft), 1e-9);
}

// Hand and direction of turning must not change the efficiency; only the lead angle, friction and
// pressure angle enter it. Four starts give tan γ = 4 · 2 / 20 = 0.4 and an efficiency of 0.758,
// against 0.479 for one start.
TEST(PairLoads, WormEfficiencyFollowsTheLeadAngleInEveryCase) {
    struct Case {
        Json patch;
        double efficiency; // 0: only the closed form is checked
    } cases[] = {
        {{{"starts", 4}}, 0.7578},
        {{{"hand", "left"}}, 0.4794},
        {{{"starts", 2}, {"d1", 30}, {"module", 3}}, 0},
        {{{"starts", 6}, {"d1", 24}, {"pressureAngle", 30 * kDeg}}, 0},
    };
    for (const Case& c : cases) {
        const GearPair worm = pairOf(PairType::Worm, c.patch);
        for (int direction : {1, -1}) {
            const PairLoads loads = *pairLoads(worm, 2, direction);
            EXPECT_NEAR(loads.efficiency, wormEfficiencyByFormula(worm), 1e-9) << c.patch.dump() << direction;
            // loads.ratio is follower speed over driver speed, so dividing by it multiplies the
            // torque. The efficiency is then the share of the 2 N·m drive's power that arrives at
            // the wheel.
            EXPECT_NEAR(loads.members[1].T, 2 * loads.efficiency / loads.ratio, 1e-9) << c.patch.dump();
            if (c.efficiency > 0) {
                EXPECT_NEAR(loads.efficiency, c.efficiency, 0.00005) << c.patch.dump();
            }
        }
    }
}

// For the default pair tan β2 = 1 and tan ρ = 0.1 / cos 20° = 0.1064, so the efficiency is (1 -
// 0.1064) / (1 + 0.1064) = 0.8076 and the follower gets 2 · 0.8076 = 1.615 N·m.
TEST(PairLoads, ScrewEfficiencyFollowsTheFollowersHelixAngle) {
    // Gear 1 drives: the contact is a worm's with gear 2's helix angle in
    // place of the lead angle and the normal pressure angle as given.
    struct Case {
        Json patch;
        double efficiency; // 0: only the closed form is checked
    } cases[] = {
        {Json::object(), 0.8076},
        {{{"helix", 30 * kDeg}, {"N1", 20}, {"hand", "left"}}, 0},
        {{{"helix", 50 * kDeg}, {"pressureAngle", 14.5 * kDeg}}, 0},
    };
    for (const Case& c : cases) {
        const GearPair screw = pairOf(PairType::Screw, c.patch);
        // β2 is taken from the solution because the patches set other fields, from which the
        // follower's angle has to be worked out.
        const double beta2 = screwSolution(screw).beta2;
        const double byFormula =
            std::tan(beta2) / std::tan(beta2 + std::atan(kPairFriction / std::cos(screw.pressureAngle)));
        for (int direction : {1, -1}) {
            const PairLoads loads = *pairLoads(screw, 1, direction);
            EXPECT_NEAR(loads.efficiency, byFormula, 1e-9) << c.patch.dump() << direction;
            EXPECT_NEAR(loads.members[1].T, loads.efficiency / loads.ratio, 1e-9) << c.patch.dump();
            if (c.efficiency > 0) {
                EXPECT_NEAR(loads.efficiency, c.efficiency, 0.00005) << c.patch.dump();
            }
        }
    }
}

TEST(PairLoads, AStraightBevelPairRollsAtThePitchPoint) {
    // No sliding at the mean pitch point, so nothing is lost there; the
    // forces are the textbook ones of a straight bevel pinion.
    const GearPair bevel = pairOf(PairType::Bevel);
    // The force acts at the middle of the face: half the 10 mm face width comes off the outer cone
    // distance, and sin δ1 turns the rest into a radius. That is 28.54 · 0.447 = 12.76 mm, so Ft
    // is about 78.3 N, with 12.8 N axial and 25.5 N radial on the pinion.
    const double delta1 = std::atan(0.5), rm = (15 * std::sqrt(5.0) - 5) * std::sin(delta1);
    const double tanA = std::tan(20 * kDeg);
    for (int direction : {1, -1}) {
        const PairLoads loads = *pairLoads(bevel, 1, direction);
        EXPECT_NEAR(loads.sliding, 0, 1e-9);
        EXPECT_NEAR(loads.efficiency, 1, 1e-12);
        EXPECT_NEAR(loads.members[0].T, -1, 1e-12);
        EXPECT_NEAR(loads.members[1].T, 2, 1e-12);
        const double Ft = 1000 / rm;
        EXPECT_NEAR(std::abs(loads.members[0].Ft), Ft, 1e-9);
        EXPECT_NEAR(loads.members[0].Fa, Ft * tanA * std::sin(delta1), 1e-9) << "away from the apex";
        EXPECT_NEAR(loads.members[0].Fr, -Ft * tanA * std::cos(delta1), 1e-9) << "towards its axis";
        // The shafts stand at 90°, so a push towards the pinion's axis runs along the gear's. The
        // signs differ because a negative Fr points towards the axis while a positive Fa points
        // away from the apex.
        EXPECT_NEAR(loads.members[1].Fa, -loads.members[0].Fr, 1e-9) << "the pinion's radial is the gear's axial";
        EXPECT_NEAR(loads.Fn, Ft / std::cos(20 * kDeg), 1e-9);
    }
}

// Crossing axes are what make bevel teeth slide at the pitch point: a spiral without offset still
// rolls, and straight teeth with an offset do slide. No force values are fixed here, only the
// rules that hold in both directions.
TEST(PairLoads, SpiralAndHypoidBevelPairs) {
    struct Case {
        Json patch;
        bool slides;
    } cases[] = {
        {{{"teeth", "spiral"}}, false},
        {{{"teeth", "spiral"}, {"hand", "right"}, {"shaftAngle", 70 * kDeg}}, false},
        {{{"teeth", "spiral"}, {"offset", 6}}, true},
        {{{"offset", -4}, {"N1", 11}}, true},
    };
    for (const Case& c : cases) {
        const GearPair bevel = pairOf(PairType::Bevel, c.patch);
        for (int direction : {1, -1}) {
            const PairLoads loads = *pairLoads(bevel, 1.5, direction);
            EXPECT_EQ(loads.sliding > 1e-6, c.slides) << c.patch.dump();
            EXPECT_GT(loads.efficiency, 0.9) << c.patch.dump();
            // A pair that rolls has an efficiency of 1, and rounding may leave it a hair above,
            // hence the small allowance.
            EXPECT_LE(loads.efficiency, 1 + 1e-12) << c.patch.dump();
            EXPECT_NEAR(loads.members[1].T, 1.5 * loads.efficiency / loads.ratio, 1e-9) << c.patch.dump();
            for (const MemberLoad& m : loads.members)
                for (double v : {m.Ft, m.Fa, m.Fr}) EXPECT_TRUE(std::isfinite(v)) << c.patch.dump();
        }
        // Turned the other way, a spiral's axial force changes side.
        if (!c.slides)
            EXPECT_LT(pairLoads(bevel, 1, 1)->members[0].Fa * pairLoads(bevel, 1, -1)->members[0].Fa, 0) << c.patch.dump();
    }
}

// At zero torque an efficiency taken as power out over power in would be 0 / 0, so the agreed
// result is a plain 0. Sliding comes from the motion alone and stays positive for worm and screw
// pairs; the default bevel pair is left out because it rolls.
TEST(PairLoads, NoTorqueGivesNoForcesAndNoEfficiency) {
    for (PairType type : {PairType::Worm, PairType::Screw, PairType::Bevel}) {
        const PairLoads loads = *pairLoads(pairOf(type), 0, 1);
        EXPECT_EQ(loads.Fn, 0);
        EXPECT_EQ(loads.efficiency, 0);
        for (const MemberLoad& m : loads.members) {
            EXPECT_EQ(m.T, 0);
            EXPECT_EQ(m.Ft, 0);
            EXPECT_EQ(m.Fa, 0);
            EXPECT_EQ(m.Fr, 0);
        }
        if (type != PairType::Bevel) EXPECT_GT(loads.sliding, 0) << "the teeth still slide";
    }
}

TEST(PairDrive, TakesDriveOnesSpeedTorqueAndDirection) {
    Document doc = defaultDocument();
    PairDrive drive = pairDrive(readDesign(doc));
    EXPECT_EQ(drive.rpm, 6);
    EXPECT_EQ(drive.torque, 1);
    EXPECT_EQ(drive.direction, 1);

    // A negative speed shows up only in the direction; the torque stays positive. At 60 rpm the
    // drive turns 2π rad/s, so 2π W is 1 N·m.
    doc["drives"][0]["rpm"] = -60;
    doc["drives"][0]["load"] = Json{{"mode", "power"}, {"value", 2 * kPi}};
    drive = pairDrive(readDesign(doc));
    EXPECT_EQ(drive.direction, -1);
    EXPECT_NEAR(drive.torque, 1, 1e-12) << "2π W at 2π rad/s";

    // Torque from power divides by the speed, so a standing drive needs its own answer: no torque,
    // and the positive direction by convention.
    doc["drives"][0]["rpm"] = 0;
    drive = pairDrive(readDesign(doc));
    EXPECT_EQ(drive.torque, 0) << "a power load on a drive that stands";
    EXPECT_EQ(drive.direction, 1);
}

// The first member's axis runs along x at y = -a and the second's along z through the origin, so
// the pitch point lies on the y axis between them. For the default worm a = 40 and r2 = 30 put it
// at y = -30, which is 10 mm from the worm's axis and so on its pitch cylinder.
TEST(PairLineOfAction, LiesInsideBothTipCylindersThroughThePitchPoint) {
    struct Case {
        PairType type;
        Json patch;
    } cases[] = {
        {PairType::Worm, Json::object()},
        {PairType::Worm, {{"hand", "left"}, {"starts", 3}}},
        {PairType::Screw, Json::object()},
        {PairType::Screw, {{"helix", 30 * kDeg}, {"N1", 20}}},
    };
    for (const Case& c : cases) {
        const GearPair pair = pairOf(c.type, c.patch);
        const double m = pair.module;
        double a = 0, tip1 = 0, tip2 = 0, pitchY = 0;
        if (pair.worm()) {
            // Tip radii are the pitch radii plus one module: 12 and 32 mm for the default worm
            // pair.
            const WormSolution s = wormSolution(pair);
            a = s.a, tip1 = s.r1 + m, tip2 = s.r2 + m, pitchY = -s.r2;
        } else {
            const ScrewSolution s = screwSolution(pair);
            a = s.a, tip1 = s.d1 / 2 + m, tip2 = s.d2 / 2 + m, pitchY = -s.d2 / 2;
        }
        std::vector<std::array<double, 3>> ends;
        for (int direction : {1, -1}) {
            const std::vector<Polyline3> lines = pairLineOfAction(pair, direction);
            ASSERT_EQ(lines.size(), 1u) << c.patch.dump();
            ASSERT_EQ(lines[0].size(), 2u);
            const auto &p = lines[0][0], &q = lines[0][1];
            // One end on a tip cylinder is enough here. Together with the two upper bounds it
            // rules out a segment that is cut short at both ends.
            bool onATip = false;
            for (const auto& end : {p, q}) {
                const double d1 = distanceFromAxis(end, {0, -a, 0}, 0), d2 = distanceFromAxis(end, {0, 0, 0}, 2);
                EXPECT_LE(d1, tip1 + 1e-9);
                EXPECT_LE(d2, tip2 + 1e-9);
                onATip = onATip || std::abs(d1 - tip1) < 1e-9 || std::abs(d2 - tip2) < 1e-9;
            }
            EXPECT_TRUE(onATip) << "clipped where it leaves a member";
            // The pitch point (0, pitchY, 0) lies on the segment.
            std::array<double, 3> pq, pc;
            for (int i = 0; i < 3; ++i) pq[i] = q[i] - p[i], pc[i] = (i == 1 ? pitchY : 0) - p[i];
            // t is where the pitch point projects onto p–q, 0 at p and 1 at q. A value strictly
            // between them puts the projection inside the segment, and the loop below then checks
            // that it coincides with the pitch point, so that the line really passes through it.
            const double t = (pq[0] * pc[0] + pq[1] * pc[1] + pq[2] * pc[2]) /
                             (pq[0] * pq[0] + pq[1] * pq[1] + pq[2] * pq[2]);
            EXPECT_GT(t, 0);
            EXPECT_LT(t, 1);
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i] + t * pq[i], i == 1 ? pitchY : 0, 1e-9);
            ends.push_back(q);
        }
        // Compares the q ends of the two directions by their x and z coordinates only.
        EXPECT_GT(std::abs(ends[0][0] - ends[1][0]) + std::abs(ends[0][2] - ends[1][2]), 1e-3)
            << "turning the other way loads the other flank";
    }
}

// The first arc belongs to the heel, at the gear's full cone distance R, and the second to the
// toe, at R - b: 33.54 and 23.54 mm for the default pair. Both spheres are centred on the gear's
// apex, also when an offset moves the pinion's apex away from it.
TEST(PairLineOfAction, BevelArcsLieOnTheHeelAndToeSpheresInsideBothTipCones) {
    for (const Json& patch : {Json::object(), Json{{"teeth", "spiral"}}, Json{{"teeth", "spiral"}, {"offset", 5}}}) {
        const GearPair bevel = pairOf(PairType::Bevel, patch);
        const BevelSolution s = bevelSolution(bevel);
        const auto& apex = s.gears[1].frame.origin;
        std::array<double, 2> tipCone = {bevelCones(s.gears[0]).da, bevelCones(s.gears[1]).da};
        std::vector<std::array<double, 3>> first;
        for (int direction : {1, -1}) {
            const std::vector<Polyline3> arcs = pairLineOfAction(bevel, direction);
            ASSERT_EQ(arcs.size(), 2u) << patch.dump();
            const double radii[2] = {s.gears[1].R, s.gears[1].R - s.gears[1].b};
            for (size_t k = 0; k < 2; ++k) {
                ASSERT_GT(arcs[k].size(), 10u);
                for (size_t i = 0; i < arcs[k].size(); ++i) {
                    const auto& p = arcs[k][i];
                    std::array<double, 3> d;
                    for (int j = 0; j < 3; ++j) d[j] = p[j] - apex[j];
                    EXPECT_NEAR(std::hypot(d[0], d[1], d[2]), radii[k], 1e-9);
                    // The cone angle is measured from each member's own origin and axis, since the
                    // two apexes differ on a hypoid pair. The formula relies on Z having unit
                    // length.
                    for (size_t m = 0; m < 2; ++m) {
                        const auto& o = s.gears[m].frame.origin;
                        const auto& z = s.gears[m].frame.Z;
                        const std::array<double, 3> r = {p[0] - o[0], p[1] - o[1], p[2] - o[2]};
                        const double cone = std::acos((r[0] * z[0] + r[1] * z[1] + r[2] * z[2]) / std::hypot(r[0], r[1], r[2]));
                        EXPECT_LE(cone, tipCone[m] + 1e-9) << patch.dump();
                    }
                    if (i > 0) {
                        const auto& q = arcs[k][i - 1];
                        // Bounds the spacing of the points so the polyline stays close to a smooth
                        // arc: at most 0.067 mm on a 33.54 mm sphere.
                        EXPECT_LE(std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]), 0.002 * radii[k] + 1e-9);
                    }
                }
            }
            // The heel arc passes the contact's direction.
            double closest = 1e300;
            for (const auto& p : arcs[0]) {
                std::array<double, 3> d, c;
                for (int j = 0; j < 3; ++j) d[j] = p[j] - apex[j], c[j] = s.contact[j] - apex[j];
                // The contact point lies at its own distance from the apex, so it is scaled out
                // along its ray to the heel sphere before distances are taken. The arc is only
                // sampled, which is why the nearest point may miss by up to one step.
                const double k = radii[0] / std::hypot(c[0], c[1], c[2]);
                closest = std::min(closest, std::hypot(d[0] - k * c[0], d[1] - k * c[1], d[2] - k * c[2]));
            }
            EXPECT_LT(closest, 0.002 * radii[0]);
            // The first pass keeps the arc's ends; the second compares its last point with the one
            // kept, which must be more than 1 mm away.
            if (first.empty()) first = {arcs[0].front(), arcs[0].back()};
            else
                EXPECT_GT(std::hypot(first[1][0] - arcs[0].back()[0], first[1][1] - arcs[0].back()[1],
                                     first[1][2] - arcs[0].back()[2]),
                          1)
                    << "turning the other way loads the other flank";
        }
    }
}

// The wheel's middle plane is z = 0, where the worm is cut along its axis and the pressure angle
// appears unchanged at 20°. Absolute differences make the check independent of which end comes
// first and which way the line leans.
TEST(PairLineOfAction, AThroatedWheelsLineLiesInItsMidPlaneAtThePressureAngle) {
    const GearPair worm = pairOf(PairType::Worm, {{"wheel", "throated"}});
    const std::vector<Polyline3> lines = pairLineOfAction(worm, 1);
    ASSERT_EQ(lines.size(), 1u);
    const auto &p = lines[0][0], &q = lines[0][1];
    EXPECT_EQ(p[2], 0);
    EXPECT_EQ(q[2], 0);
    EXPECT_NEAR(std::atan2(std::abs(q[1] - p[1]), std::abs(q[0] - p[0])), 20 * kDeg, 1e-12);
}

bool saysSelfLocking(const std::string& text) { return text.find("self-locking") != std::string::npos; }

// Returns the first row with this label, or null if there is none. Headings are skipped because
// they carry labels too. Labels such as "Teeth" occur once per member on bevel pairs, so the first
// member's row is found. The pointer refers into `lines`, which has to outlive it.
const PairInfoLine* rowOf(const std::vector<PairInfoLine>& lines, const std::string& label) {
    for (const PairInfoLine& line : lines)
        if (!line.heading && line.label == label) return &line;
    return nullptr;
}

TEST(PairTexts, SelfLockingIsOneFlagInEveryText) {
    // tan γ = 0.1 exactly is within the friction angle; a hair more is not.
    for (double d1 : {20.0, 19.99, 10.0, 40.0}) {
        const GearPair worm = pairOf(PairType::Worm, {{"d1", d1}});
        // The flag from pairSizes serves as the reference; the solution, the summary and the info
        // row must all agree with it. At 19.99 tan γ is 2 / 19.99 = 0.10005, just over the limit.
        const bool locking = std::get<WormSizes>(*pairSizes(worm)).selfLocking;
        EXPECT_EQ(locking, wormSolution(worm).selfLocking);
        EXPECT_EQ(saysSelfLocking(pairSummary(worm, UnitContext{})), locking) << d1;
        const std::vector<PairInfoLine> info = pairInfo(worm, 1, PairDrive{6, 1, 1}, UnitContext{});
        const PairInfoLine* row = rowOf(info, "Self-locking");
        ASSERT_TRUE(row);
        EXPECT_EQ(row->value, locking ? "yes: the wheel can't drive the worm" : "no") << d1;
        EXPECT_EQ(row->warning, locking);
    }
    EXPECT_EQ(pairSummary(pairOf(PairType::Worm), UnitContext{}),
              "Ratio 30:1 · centre distance 40 mm · lead 6.28 mm · lead angle 5.71° · wheel ⌀ 60 mm · "
              "self-locking (lead angle within the friction angle): the wheel can't drive the worm, turned by hand "
              "it stops at the thread");
    // Four starts give 30 / 4 = 7.5 and a lead of 4 · 6.283 = 25.13 mm. The worm no longer locks,
    // so the whole closing clause has to be missing.
    EXPECT_EQ(pairSummary(pairOf(PairType::Worm, {{"starts", 4}}), UnitContext{}),
              "Ratio 7.5:1 · centre distance 40 mm · lead 25.13 mm · lead angle 21.8° · wheel ⌀ 60 mm");
}

TEST(PairTexts, ScrewSummaryListAndDriveLine) {
    const GearPair screw = pairOf(PairType::Screw);
    EXPECT_EQ(pairSummary(screw, UnitContext{}),
              "Ratio 2:1 · centre distance 50.91 mm · helix 45° / 45° · pitch ⌀ 33.94 mm / 67.88 mm");
    // The imperial lengths are the metric ones over 25.4, rounded to two decimals with trailing
    // zeros dropped: 50.91 mm is 2.004 in and prints as "2".
    UnitContext imperial;
    imperial.unitSystem = "imperial";
    EXPECT_EQ(pairSummary(screw, imperial),
              "Ratio 2:1 · centre distance 2 in · helix 45° / 45° · pitch ⌀ 1.34 in / 2.67 in");
    // The speed is given as -6 but printed without its sign. List speeds keep two decimals, unlike
    // the drive line below, which prints 0.2.
    EXPECT_EQ(pairListText(screw, 2, -6), "#2 - N12/24 - ratio: 0.5 - RPM: 6.00/3.00 - Screw Gear");
    EXPECT_EQ(pairListText(pairOf(PairType::Worm), 1, 6), "#1 - 1:30 - ratio: 0.0333 - RPM: 6.00/0.20 - Worm Gear");
    EXPECT_EQ(pairDriveText(pairOf(PairType::Worm), 6),
              "Turned by the main drive (Animation · Speed) — Worm: 6 rpm, Wheel: 0.2 rpm.");
}

// Worked values behind some rows: the root diameter is 20 - 2 · 1.25 · 2 = 15 mm, and 0.1 mm of
// backlash along a 6.283 mm lead is 0.1 / 6.283 of a turn, or 5.73°.
TEST(PairTexts, TheWormsInfoBox) {
    const std::vector<PairInfoLine> info =
        pairInfo(pairOf(PairType::Worm, {{"backlash", 0.1}}), 3, PairDrive{6, 1, 1}, UnitContext{});
    struct Row {
        const char* label;
        const char* value;
    } rows[] = {
        {"Pair", "#3 Worm Gear"},
        {"Ratio", "0.0333 (30 : 1)"},
        {"Speed worm / wheel", "6 rpm / 0.2 rpm"},
        {"Centre distance", "40 mm"},
        {"Lead angle γ", "5.71°"},
        {"Starts", "1, right hand"},
        {"Reference Ø", "20 mm"},
        {"Tip Ø / Root Ø", "24 mm / 15 mm"},
        {"Axial pitch / Lead", "6.283 mm / 6.283 mm"},
        {"Threaded length", "36 mm"},
        {"Teeth", "30, helix 5.71° right hand"},
        {"Wheel", "cylindrical helical (point contact)"},
        {"Efficiency (μ 0.1)", "47.9 %"},
        {"Backlash", "0.1 mm: the worm turns 5.73° through it"},
        {"Torque worm", "1 N·m"},
        {"Torque wheel", "14.383 N·m"},
        {"Normal Fn", "517.97 N"},
    };
    for (const Row& r : rows) {
        const PairInfoLine* line = rowOf(info, r.label);
        ASSERT_TRUE(line) << r.label;
        EXPECT_EQ(line->value, r.value) << r.label;
    }
    EXPECT_TRUE(rowOf(info, "Efficiency (μ 0.1)")->warning) << "below 50 %";
    // The label occurs once for each member and rowOf would stop at the first, so the rows are
    // walked and counted.
    int radial = 0;
    for (const PairInfoLine& line : info)
        if (line.label == "Radial Fr") {
            ++radial;
            EXPECT_NE(line.value.find(" N towards its axis"), std::string::npos) << "pushed apart: " << line.value;
        }
    EXPECT_EQ(radial, 2);
    std::vector<std::string> headings;
    for (const PairInfoLine& line : info)
        if (line.heading) headings.push_back(line.label);
    EXPECT_EQ(headings, (std::vector<std::string>{"Worm", "Wheel", "Mesh", "Loads (from Drive 1)",
                                                  "Tooth force on the worm", "Tooth force on the wheel"}));
}

// In the middle plane the tip is 60 + 4 = 64 mm, and the 8 mm throat radius is the centre distance
// less the tip radius, 40 - 32. A face width of 20 mm is asked for, but the box shows 14.4 mm.
TEST(PairTexts, AThroatedWheelsRowsAndZeroTorque) {
    const std::vector<PairInfoLine> info =
        pairInfo(pairOf(PairType::Worm, {{"wheel", "throated"}, {"faceWidth", 20}}), 1, PairDrive{6, 0, 1},
                 UnitContext{});
    EXPECT_EQ(rowOf(info, "Tip Ø / Root Ø (mid-plane)")->value, "64 mm / 55 mm");
    EXPECT_EQ(rowOf(info, "Outer Ø / Throat radius")->value, "66 mm / 8 mm");
    EXPECT_EQ(rowOf(info, "Face width")->value, "14.4 mm");
    EXPECT_EQ(rowOf(info, "Efficiency (μ 0.1)")->value, "0 %");
    EXPECT_EQ(rowOf(info, "Normal Fn")->value, "0 N");
    // Without torque the load rows must still show numbers such as "0 N", never a dash in place of
    // a value.
    for (const PairInfoLine& line : info) EXPECT_EQ(line.value.find("—"), std::string::npos) << line.label;
}

TEST(PairTexts, BevelSummaries) {
    EXPECT_EQ(pairSummary(pairOf(PairType::Bevel), UnitContext{}),
              "Ratio 2:1 · pitch cones 26.57° / 63.43° · cone distance 33.54 mm · pitch ⌀ 30 mm / 60 mm");
    EXPECT_EQ(pairSummary(pairOf(PairType::Bevel, {{"teeth", "spiral"}}), UnitContext{}),
              "Ratio 2:1 · pitch cones 26.57° / 63.43° · cone distance 33.54 mm · pitch ⌀ 30 mm / 60 mm · "
              "spiral 35° / 35°");
    // The teeth are left straight here, yet the offset alone gives the pinion a spiral angle, so
    // the summary has to mention it. The exact angles are not fixed.
    const std::string hypoid = pairSummary(pairOf(PairType::Bevel, {{"offset", 3}}), UnitContext{});
    EXPECT_NE(hypoid.find(" · spiral "), std::string::npos) << hypoid;
    EXPECT_EQ(pairListText(pairOf(PairType::Bevel), 1, 6), "#1 - N15/30 - ratio: 0.5 - RPM: 6.00/3.00 - Bevel Gear");
    EXPECT_EQ(pairDriveText(pairOf(PairType::Bevel), 6),
              "Turned by the main drive (Animation · Speed) — Pinion: 6 rpm, Gear: 3 rpm.");
}

// The backlash row divides by the pinion's outer pitch radius: 0.15 / 15 = 0.01 rad, or 0.573°.
// Tip and root cones lie atan(2 / 33.54) = 3.41° outside and atan(2.5 / 33.54) = 4.26° inside the
// pitch cone.
TEST(PairTexts, TheBevelPairsInfoBox) {
    const std::vector<PairInfoLine> info =
        pairInfo(pairOf(PairType::Bevel, {{"backlash", 0.15}}), 2, PairDrive{6, 1, 1}, UnitContext{});
    struct Row {
        const char* label;
        const char* value;
    } rows[] = {
        {"Pair", "#2 Bevel Gear"},
        {"Ratio", "0.5 (2 : 1)"},
        {"Speed pinion / gear", "6 rpm / 3 rpm"},
        {"Shaft angle", "90°"},
        {"Offset", "none: the axes meet"},
        {"Efficiency (μ 0.1)", "100 %"},
        {"Backlash", "0.15 mm: the pinion turns 0.573° through it"},
        {"Torque pinion", "1 N·m"},
        {"Torque gear", "2 N·m"},
    };
    for (const Row& r : rows) {
        const PairInfoLine* line = rowOf(info, r.label);
        ASSERT_TRUE(line) << r.label;
        EXPECT_EQ(line->value, r.value) << r.label;
    }
    // The members, each under its heading.
    std::vector<std::string> values;
    for (const PairInfoLine& line : info)
        if (line.label == "Teeth" || line.label == "Outer reference Ø" || line.label == "Outer module" ||
            line.label == "Pitch cone / Tip / Root" || line.label == "Outer cone distance" ||
            line.label == "Face width" || line.label == "Undercut")
            values.push_back(line.value);
    EXPECT_EQ(values, (std::vector<std::string>{"15, straight", "30 mm", "2 mm", "26.57° / 29.98° / 22.3°",
                                                "33.541 mm", "10 mm", "yes", "30, straight", "60 mm", "2 mm",
                                                "63.43° / 66.85° / 59.17°", "33.541 mm", "10 mm", "no"}));
    std::vector<std::string> headings;
    for (const PairInfoLine& line : info)
        if (line.heading) headings.push_back(line.label);
    EXPECT_EQ(headings, (std::vector<std::string>{"Pinion", "Gear", "Mesh", "Loads (from Drive 1)",
                                                  "Tooth force on the pinion", "Tooth force on the gear"}));
    for (const PairInfoLine& line : info)
        if (line.label == "Axial Fa") {
            EXPECT_NE(line.value.find(" N away from the apex"), std::string::npos) << line.value;
            EXPECT_FALSE(line.warning);
        }

    const std::vector<PairInfoLine> hypoid =
        pairInfo(pairOf(PairType::Bevel, {{"teeth", "spiral"}, {"offset", 5}}), 1, PairDrive{6, 1, 1}, UnitContext{});
    // Solved again from the same patch as the box above; the two patches have to stay alike,
    // because the expected texts are built from this solution.
    const BevelSolution s = bevelSolution(pairOf(PairType::Bevel, {{"teeth", "spiral"}, {"offset", 5}}));
    EXPECT_EQ(rowOf(hypoid, "Offset (hypoid)")->value,
              "5 mm, pinion turned " + formatNumber(s.eps / kDeg, 2) + "°");
    // A left-hand pinion has a negative spiral angle, and the minus sign makes it positive as the
    // box prints it, with the hand given in words.
    EXPECT_EQ(rowOf(hypoid, "Teeth")->value, "15, spiral " + formatNumber(-s.gears[0].beta / kDeg, 2) + "° left hand");
    bool towards = false;
    for (const PairInfoLine& line : hypoid)
        if (line.label == "Axial Fa" && line.value.find("towards the apex") != std::string::npos) {
            towards = true;
            EXPECT_TRUE(line.warning);
        }
    EXPECT_TRUE(towards) << "a spiral pinion driven this way is drawn towards the apex";
}

TEST(PairTexts, TheScrewPairsInfoBox) {
    UnitContext imperial;
    imperial.unitSystem = "imperial";
    // The drive runs backwards at -60 rpm, but the speed row shows 60 and 30 without a sign. The
    // transverse module, 2 / cos 45° = 2.8284, stays in mm even with imperial units.
    const std::vector<PairInfoLine> info = pairInfo(pairOf(PairType::Screw), 1, PairDrive{-60, 1, -1}, imperial);
    EXPECT_EQ(rowOf(info, "Shaft angle")->value, "90°");
    EXPECT_EQ(rowOf(info, "Transverse module")->value, "2.8284 mm");
    EXPECT_EQ(rowOf(info, "Speed gear 1 / gear 2")->value, "60 rpm / 30 rpm");
    EXPECT_EQ(rowOf(info, "Backlash")->value, "none");
    // 60 rpm is 2π rad/s; the sliding at the pitch point in ft/min.
    const double sliding = pairLoads(pairOf(PairType::Screw), 1, -1)->sliding * 2 * kPi / 1000 * 196.85;
    EXPECT_EQ(rowOf(info, "Sliding speed at the pitch point")->value, formatNumber(sliding, 1) + " ft/min");
    int gears = 0;
    for (const PairInfoLine& line : info) gears += line.heading && (line.label == "Gear 1" || line.label == "Gear 2");
    EXPECT_EQ(gears, 2);
}

} // namespace
} // namespace cogsmith

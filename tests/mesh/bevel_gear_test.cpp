/*
 * Solves bevel pairs and checks them twice: first each member's mesh by itself, then the teeth of
 * both members against each other. The mesh tests build a solid per member and look at closure,
 * volume, bore, extent and the turn of spiral teeth. The meshing tests leave the meshes aside:
 * Teeth measures how deep a point lies inside a tooth profile, and Meshing carries sampled points
 * of each member through the pair's placements into the other's frame. A positive depth therefore
 * means overlap, a negative one clearance.
 */
#include "mesh/bevel_gear.h"

#include "mesh/pair_model.h"
#include "support/mesh_checks.h"
#include "train/space_vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace cogsmith {
namespace {

using namespace space;
using test::closedMeshProblems;
using test::meshVolume;

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180;
constexpr double kTol = 0.01; // the 3D view's tolerance

// A test case filled by position, so the order of the members matters: Bevel{"backlash", fields(),
// 5, 8, 0.3} sets both bores only to reach the backlash. The angle is in radians.
struct Bevel {
    const char* name;
    BevelFields fields;
    double bore1 = 5, bore2 = 8, backlash = 0, pressureAngle = 20 * kDeg;

    GearPair pair() const {
        GearPair p;
        p.fields = fields;
        p.bore1 = bore1;
        p.bore2 = bore2;
        p.backlash = backlash;
        p.pressureAngle = pressureAngle;
        return p;
    }
};

BevelFields fields(int N1 = 15, int N2 = 30, double sigma = kPi / 2, double offset = 0) {
    BevelFields f;
    f.N1 = N1;
    f.N2 = N2;
    f.shaftAngle = sigma;
    f.offset = offset;
    return f;
}

// An offset can be passed to fields only after the arguments before it, so its usual values are
// repeated here.
BevelFields spiral(Hand hand, double angle = 35 * kDeg, double offset = 0) {
    BevelFields f = fields(15, 30, kPi / 2, offset);
    f.teeth = BevelTeeth::Spiral;
    f.hand = hand;
    f.spiralAngle = angle;
    return f;
}

// ---- solids ---------------------------------------------------------------

class BevelSolids : public ::testing::TestWithParam<Bevel> {};

// Volume is checked as well as closure because its sign tells the winding: a closed mesh facing
// inwards would come out negative.
TEST_P(BevelSolids, BothMembersAreClosedOutwardFacingSolids) {
    const BevelSolution s = bevelSolution(GetParam().pair());
    for (const BevelMember& member : s.gears) {
        const BevelSolid solid = bevelSolid(member, kTol);
        ASSERT_FALSE(solid.mesh.empty()) << member.N;
        const auto problems = closedMeshProblems(solid.mesh);
        // front() is evaluated only when the expectation fails, that is, when the list has an
        // entry.
        EXPECT_TRUE(problems.empty()) << member.N << ": " << problems.front();
        EXPECT_GT(meshVolume(solid.mesh), 0) << member.N;
    }
}

// The names become parts of the test names, so they must be unique and hold only letters, digits
// and underscores, hence 14_5 for 14.5.
INSTANTIATE_TEST_SUITE_P(
    Pairs, BevelSolids,
    ::testing::Values(Bevel{"straight", fields()}, Bevel{"spiralLeft", spiral(Hand::Left)},
                      Bevel{"spiralRight50", spiral(Hand::Right, 50 * kDeg)},
                      Bevel{"hypoidSpiral", spiral(Hand::Left, 35 * kDeg, 6)},
                      Bevel{"hypoidStraightBacklash", fields(15, 30, kPi / 2, -9), 5, 8, 0.4},
                      Bevel{"boresLarge", fields(), 12, 20}, Bevel{"boresDropped", fields(), 100, 100},
                      Bevel{"noBores", fields(), 0, 0},
                      Bevel{"sixTeeth14_5", fields(6, 30), 5, 8, 0, 14.5 * kDeg},
                      Bevel{"steep35Spiral50", spiral(Hand::Left, 50 * kDeg), 5, 8, 0, 35 * kDeg},
                      Bevel{"shaft20", fields(15, 30, 20 * kDeg)}, Bevel{"shaft160", fields(15, 60, 160 * kDeg)},
                      // The pinion's last foot reaches past its first point.
                      Bevel{"shaft160Steep35", fields(15, 30, 160 * kDeg), 5, 8, 0, 35 * kDeg},
                      Bevel{"crownGear", fields(20, 40, 120 * kDeg)},
                      Bevel{"manyTeeth", fields(200, 300)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BevelSolid, TheBoreIsKeptWhileItLeavesTheWallAndDroppedOtherwise) {
    struct Case {
        double bore;
        bool kept;
    } cases[] = {{8, true}, {12, true}, {40, false}, {0, false}};
    // Solved once; the loop changes the bore on a copy, so every case starts from the same teeth.
    const BevelMember gear = bevelSolution(Bevel{"", fields()}.pair()).gears[1];
    for (const Case& c : cases) {
        BevelMember member = gear;
        member.bore = c.bore;
        const BevelSolid solid = bevelSolid(member, kTol);
        // A bore of 0 is not kept either, but it does not count as dropped since none was asked
        // for.
        EXPECT_EQ(solid.boreDropped, c.bore > 0 && !c.kept) << c.bore;
        double nearest = std::numeric_limits<double>::infinity();
        // The vertex nearest the axis shows which inner wall was built: bore 12 gives 6, while 40
        // is refused and leaves the solid's own rIn.
        for (const auto& p : solid.mesh.positions) nearest = std::min(nearest, std::hypot(p[0], p[1]));
        EXPECT_NEAR(nearest, c.kept ? c.bore / 2 : solid.rIn, 1e-9) << c.bore;
    }
}

TEST(BevelSolid, BackFaceOnTopAndTeethBetweenTheToeAndHeelSpheres) {
    const BevelMember gear = bevelSolution(Bevel{"", fields()}.pair()).gears[1];
    const BevelSolid solid = bevelSolid(gear, kTol);
    double top = -1e300, nearest = 1e300, farthest = 0;
    for (const auto& p : solid.mesh.positions) {
        top = std::max(top, p[2]);
        const double rho = norm(p);
        // Vertices on the inner wall are left out, as they would distort the distances measured
        // from the origin for the teeth.
        if (std::hypot(p[0], p[1]) > solid.rIn + 1e-6) {
            nearest = std::min(nearest, rho);
            farthest = std::max(farthest, rho);
        }
    }
    EXPECT_NEAR(top, solid.blank.zBack, 1e-9);
    EXPECT_NEAR(nearest, gear.R - 10, 1e-9);
    // The rim of the back face is the farthest any of these vertices may lie; the next check makes
    // sure that they do reach the sphere of radius R.
    EXPECT_LE(farthest, std::hypot(solid.blank.rBack, solid.blank.zBack) + 1e-9);
    EXPECT_GE(farthest, gear.R - 1e-9);
}

TEST(BevelSolid, SpiralTeethTurnAcrossRingsOnSeveralSpheres) {
    for (const Bevel& c : {Bevel{"straight", fields()}, Bevel{"spiral", spiral(Hand::Left)}}) {
        const BevelMember pinion = bevelSolution(c.pair()).gears[0];
        const BevelSolid solid = bevelSolid(pinion, kTol);
        // The corner chains run from the toe ring to the heel ring.
        const MeshEdge* chain = nullptr;
        // Closed edges are rings round the axis, so any open one will do; the last found is used.
        for (const MeshEdge& e : solid.mesh.edges)
            if (!e.closed) chain = &e;
        ASSERT_TRUE(chain) << c.name;
        const auto& toe = solid.mesh.positions[static_cast<size_t>(chain->ids.front())];
        const auto& heel = solid.mesh.positions[static_cast<size_t>(chain->ids.back())];
        // The remainder brings the difference into -π to π, so a chain crossing the cut of atan2
        // is measured rightly: from 3.1 to -3.1 is a turn of about 0.08, not -6.2.
        const double turned = std::remainder(std::atan2(heel[1], heel[0]) - std::atan2(toe[1], toe[0]), 2 * kPi);
        if (pinion.k == 0) {
            EXPECT_EQ(chain->ids.size(), 2u);
            EXPECT_NEAR(turned, 0, 1e-12);
        } else {
            EXPECT_GT(chain->ids.size(), 3u) << "rings on the spheres between";
            EXPECT_NEAR(turned, bevelTwist(pinion, pinion.R) - bevelTwist(pinion, solid.blank.rhoIn), 1e-12);
            // A logarithmic spiral through spheres evenly spaced: each step
            // turns less than the one before, towards the heel.
            double last = 1e300;
            for (size_t i = 0; i + 1 < chain->ids.size(); ++i) {
                const auto& a = solid.mesh.positions[static_cast<size_t>(chain->ids[i])];
                const auto& b = solid.mesh.positions[static_cast<size_t>(chain->ids[i + 1])];
                // The absolute value makes the comparison independent of the hand of the spiral.
                const double step = std::abs(std::remainder(std::atan2(b[1], b[0]) - std::atan2(a[1], a[0]), 2 * kPi));
                EXPECT_LT(step, last) << i;
                EXPECT_NEAR(norm(Vec{b[0], b[1], b[2]}) - norm(Vec{a[0], a[1], a[2]}),
                            (pinion.R - solid.blank.rhoIn) / static_cast<double>(chain->ids.size() - 1), 1e-9);
                last = step;
            }
        }
    }
}

// ---- the pair -------------------------------------------------------------

// A member's teeth on their spheres, as far as meshing goes.
struct Teeth {
    // The profile is given in angles and holds for every sphere; only bevelTwist, which depends on
    // the radius, turns it from one sphere to the next.
    BevelMember member;
    BevelProfile profile;
    double rhoIn = 0;

    // How far a point of the member's frame lies inside its teeth (mm on its
    // sphere; negative: outside, in a space); none off the face.
    std::optional<double> depth(const Vec& p) const {
        const double rho = norm(p);
        // The small margin also leaves out points lying on the end spheres themselves, where
        // rounding would decide.
        if (rho < rhoIn + 1e-6 || rho > member.R - 1e-6) return std::nullopt;
        const double psi = std::acos(p[2] / rho);
        const std::vector<SpherePoint>& loop = profile.pts;
        const double start = loop.front().phi;
        // Taking the twist off brings the point to the untwisted profile. The next line then
        // shifts it by whole turns into the one turn beginning at the loop's first point: with
        // start -0.1, an angle of -0.3 becomes about 5.98.
        double x = std::atan2(p[1], p[0]) - bevelTwist(member, rho);
        x = start + (x - start) - 2 * kPi * std::floor((x - start) / (2 * kPi));
        // A radian of phi is `across` mm long at this point, a radian of psi is rho mm. The window
        // skips edges too far round to matter; an edge spanning x is never skipped, so the
        // crossing count stays complete.
        const double across = rho * std::sin(psi), window = 3 * kPi / member.N;
        bool below = false; // a ray up from the point crosses the loop an odd number of times
        double nearest = std::numeric_limits<double>::infinity();
        for (int turn : {0, -1, 1}) // the loop, and its ends seen beyond each other
            for (size_t i = 0; i < loop.size(); ++i) {
                SpherePoint a = loop[i], b = loop[(i + 1) % loop.size()];
                // The edge from the last point back to the first closes the loop round the axis,
                // so its end lies a full turn on.
                if (i + 1 == loop.size()) b.phi += 2 * kPi;
                a.phi += 2 * kPi * turn;
                b.phi += 2 * kPi * turn;
                if (std::max(a.phi, b.phi) < x - window || std::min(a.phi, b.phi) > x + window) continue;
                // Only the unshifted loop counts crossings, as x already lies within its turn.
                // Comparing with > on both ends counts a shared corner once and rules out equal
                // phi, which would divide by zero.
                if (turn == 0 && (a.phi > x) != (b.phi > x) &&
                    a.psi + (x - a.phi) * (b.psi - a.psi) / (b.phi - a.phi) > psi)
                    below = !below;
                // Near the point the sphere is treated as flat, with both angles scaled to mm, so
                // the distance is an approximation that suits short distances.
                const Point A{a.phi * across, a.psi * rho}, B{b.phi * across, b.psi * rho}, Q{x * across, psi * rho};
                const Point ab = B - A;
                // Clamping keeps the foot of the perpendicular on the edge; the tiny lower bound
                // avoids dividing by zero when both ends coincide.
                const double t = std::clamp(dot(Q - A, ab) / std::max(1e-300, dot(ab, ab)), 0.0, 1.0);
                nearest = std::min(nearest, length(Q - (A + ab * t)));
            }
        return below ? nearest : -nearest;
    }

    // The tooth points on spheres across the face, in the member's frame.
    std::vector<Vec> points() const {
        std::vector<Vec> out;
        // The fractions stop short of both ends of the face, where depth gives no answer.
        for (double f : {0.02, 0.35, 0.7, 0.98}) {
            // The twist is added here and subtracted in depth, so the two must use the same
            // bevelTwist.
            const double rho = rhoIn + (member.R - rhoIn) * f, w = bevelTwist(member, rho);
            for (const SpherePoint& q : profile.pts)
                out.push_back({rho * std::sin(q.psi) * std::cos(q.phi + w), rho * std::sin(q.psi) * std::sin(q.phi + w),
                               rho * std::cos(q.psi)});
        }
        return out;
    }
};

// The matrix is stored column by column, with the shift in elements 12 to 14.
Vec placed(const PairMatrix& m, const Vec& p) {
    return {m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12], m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13],
            m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]};
}

// Inverse of placed. It multiplies by the transpose, which is right only while the matrix is a
// pure rotation and shift without scaling.
Vec unplaced(const PairMatrix& m, const Vec& p) {
    const Vec d{p[0] - m[12], p[1] - m[13], p[2] - m[14]};
    return {m[0] * d[0] + m[1] * d[1] + m[2] * d[2], m[4] * d[0] + m[5] * d[1] + m[6] * d[2],
            m[8] * d[0] + m[9] * d[1] + m[10] * d[2]};
}

// Both members of a pair, and how deep the teeth of either reach into the
// other near the contact.
class Meshing {
public:
    // The model must hold a BevelSolution, otherwise std::get throws.
    Meshing(const PairModel& model, double tol) : model_(model) {
        const BevelSolution& s = std::get<BevelSolution>(model.solution);
        contact_ = s.contact;
        for (size_t i = 0; i < 2; ++i) {
            teeth_[i].member = s.gears[i];
            teeth_[i].profile = bevelProfile(s.gears[i], tol);
            // The blank is computed from the same profile that depth uses, so the inner limit of
            // the face fits these teeth.
            teeth_[i].rhoIn = bevelBlank(s.gears[i], teeth_[i].profile).rhoIn;
            points_[i] = teeth_[i].points();
        }
        reach_ = 2 * kPi * s.gears[1].m + s.gears[1].b;
    }

    // With the pinion turned `ahead` of the pair's angle θ.
    double deepest(double theta, double ahead) const {
        // Only the pinion takes the extra turn; the gear stays where theta puts it, so `ahead` is
        // purely relative motion.
        const std::array<PairMatrix, 2> at = {pairPlacement(model_.frames[0], model_.rots(theta + ahead)[0]),
                                              model_.place(theta)[1]};
        // Stays at minus infinity if no point qualifies, which the lower bounds in the touching
        // test refuse.
        double deepest = -std::numeric_limits<double>::infinity();
        for (size_t i = 0; i < 2; ++i)
            for (const Vec& local : points_[i]) {
                const Vec world = placed(at[i], local);
                if (norm(world - contact_) > reach_) continue;
                // Each point goes from its own frame to the world and on into the other member's
                // frame. Both directions are needed, since a corner of either member can enter a
                // flank of the other.
                if (const auto d = teeth_[1 - i].depth(unplaced(at[1 - i], world))) deepest = std::max(deepest, *d);
            }
        return deepest;
    }

private:
    // Held by reference, so the model must outlive this object.
    const PairModel& model_;
    std::array<Teeth, 2> teeth_;
    std::array<std::vector<Vec>, 2> points_;
    Vec contact_{};
    double reach_ = 0;
};

class BevelMeshing : public ::testing::TestWithParam<Bevel> {};

// Turned together the teeth touch without reaching into each other; with
// backlash they stand clear, and half the play either way takes it up.
TEST_P(BevelMeshing, TeethTouchWithoutOverlapping) {
    // The same tolerance goes to the pair and to the sampled profiles.
    const double tol = 0.005;
    const GearPair pair = GetParam().pair();
    const PairModel model = bevelPair(pair, tol);
    const Meshing meshing(model, tol);
    for (double theta : {0.0, 0.37}) {
        const double deepest = meshing.deepest(theta, 0);
        EXPECT_LT(deepest, 0.003) << theta;
        if (pair.backlash == 0) {
            // The lower bound matters as much as the upper: without it, teeth standing well apart
            // would pass as touching.
            EXPECT_GT(deepest, -0.003) << theta;
        } else {
            EXPECT_LT(deepest, -0.05) << theta;
            for (double side : {-1.0, 1.0}) {
                // Turning by half the play to each side must bring the flanks into contact, within
                // the same 0.003 as a pair without backlash.
                const double taken = meshing.deepest(theta, side * model.play / 2);
                EXPECT_GT(taken, -0.003) << theta << " " << side;
                EXPECT_LT(taken, 0.003) << theta << " " << side;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pairs, BevelMeshing,
                         ::testing::Values(Bevel{"straight", fields()}, Bevel{"spiralLeft", spiral(Hand::Left)},
                                           Bevel{"spiralRight", spiral(Hand::Right, 25 * kDeg)},
                                           Bevel{"shaft69", fields(11, 20, 69 * kDeg)},
                                           Bevel{"backlash", fields(), 5, 8, 0.3},
                                           Bevel{"spiralBacklash", spiral(Hand::Left), 5, 8, 0.3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BevelMeshing, AnOffsetPairClearsEverywhere) {
    const double tol = 0.005;
    for (double offset : {6.0, -4.0}) {
        const PairModel model = bevelPair(Bevel{"", spiral(Hand::Left, 35 * kDeg, offset)}.pair(), tol);
        const Meshing meshing(model, tol);
        // With an offset only clearance is asked for, with no lower bound on how closely the teeth
        // approach.
        for (double theta : {0.0, 0.37}) EXPECT_LT(meshing.deepest(theta, 0), 0) << offset << " " << theta;
    }
}

} // namespace
} // namespace cogsmith

// The pair scene's motion and geometry: the follower on the driver across the
// backlash, hands on either member (the self-locking worm's wheel only
// crossing its backlash, a screw gear's follower pushing its driver), the
// throw after a quick release, the fit box round both members and the
// markers a hand grabs.
#include "views/pair_scene.h"

#include "document/gear_pair.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace cogsmith {
namespace {

constexpr double kTol = 0.05;

PairScene sceneOf(const Json& patch, double theta = 0, PairDriving driving = {}) {
    Json record = newPair(*pairTypeFromName(patch.value("type", "worm")), 1);
    for (auto it = patch.begin(); it != patch.end(); ++it) record[it.key()] = it.value();
    const GearPair pair = readPair(clampPair(record));
    return PairScene(pairModel(pair, kTol), pair, record.dump(), theta, driving);
}

// Holds member `member` by its marker and moves the pointer by `by` radians
// over `frames` frames of 16 ms; gives drive 1's angle after them.
double handTurn(PairScene& scene, int member, double by, int frames, double& theta, double& now,
                const PairDriving& driving = {}) {
    const double start = scene.angles(theta)[static_cast<size_t>(member)];
    EXPECT_TRUE(scene.startTurn(member, start, theta, driving, now));
    for (int i = 1; i <= frames; ++i) {
        now += 16;
        scene.moveTurn(start + by * i / frames, now);
        theta += scene.step(theta, 0.016, driving);
    }
    return theta;
}

TEST(PairScene, TheFollowerTurnsAtTheRatioWithTheDrive) {
    for (const char* type : {"worm", "screw"}) {
        PairScene scene = sceneOf(Json{{"type", type}});
        const std::array<double, 2> a0 = scene.angles(0);
        PairDriving running;
        running.stopped = false;
        EXPECT_EQ(scene.step(1.5, 0.016, running), 0) << type << ": the drive moves nothing by itself";
        const std::array<double, 2> a1 = scene.angles(1.5);
        EXPECT_NEAR(a1[0] - a0[0], 1.5 * scene.model().turns[0].rate, 1e-12) << type;
        EXPECT_NEAR(a1[1] - a0[1], 1.5 * scene.model().turns[1].rate, 1e-12) << type;
    }
}

TEST(PairScene, WithBacklashTheFollowerWaitsOrTakesUpTheGap) {
    // Lost motion shown: the driver crosses the gap before the follower moves.
    PairDriving waits;
    waits.lostMotion = true;
    PairScene scene = sceneOf(Json{{"type", "screw"}, {"backlash", 0.5}}, 0, waits);
    const double v = scene.model().play / 2;
    ASSERT_GT(v, 0.001);
    scene.step(0.5 * v, 0.016, waits);
    EXPECT_NEAR(scene.follower(), 0, 1e-12);
    scene.step(3 * v, 0.016, waits);
    EXPECT_NEAR(scene.follower(), 2 * v, 1e-12);
    // Without it the follower runs on the loaded flank at once.
    PairScene taut = sceneOf(Json{{"type", "screw"}, {"backlash", 0.5}});
    taut.step(0.25, 0.016, PairDriving{});
    EXPECT_NEAR(taut.follower(), 0.25 - v, 1e-12);
}

TEST(PairScene, ASelfLockingWormsWheelTurnedByHandOnlyCrossesItsBacklash) {
    for (double backlash : {0.0, 0.4}) {
        PairScene scene = sceneOf(Json{{"type", "worm"}, {"backlash", backlash}});
        ASSERT_TRUE(scene.model().selfLocking);
        double theta = 0, now = 0;
        handTurn(scene, 1, 0.5, 30, theta, now);
        EXPECT_EQ(theta, 0) << "the worm never moves";
        EXPECT_LE(std::fabs(scene.follower()), scene.model().play / 2 + 1e-12);
        if (backlash > 0) EXPECT_GT(std::fabs(scene.follower()), 0) << "the wheel crosses its gap";
    }
}

TEST(PairScene, HandsOnEitherMemberTurnThePair) {
    // The worm by hand drives the train's drive 1.
    {
        PairScene scene = sceneOf(Json{{"type", "worm"}});
        double theta = 0, now = 0;
        handTurn(scene, 0, 1.0, 60, theta, now);
        EXPECT_NEAR(theta, 1.0, 0.02);
        EXPECT_NEAR(scene.follower(), theta, 1e-12);
    }
    // A screw gear's follower pushes its driver: gear 2 a quarter turn takes
    // gear 1 through the ratio.
    {
        PairScene scene = sceneOf(Json{{"type", "screw"}});
        double theta = 0, now = 0;
        const double before = scene.angles(0)[1];
        handTurn(scene, 1, 0.5, 60, theta, now);
        EXPECT_NEAR(scene.angles(theta)[1] - before, 0.5, 0.02);
        EXPECT_NEAR(theta, 0.5 / scene.model().turns[1].rate, 0.05);
    }
}

TEST(PairScene, AQuickReleaseThrowsThePairUntilItDiesDown) {
    PairScene scene = sceneOf(Json{{"type", "screw"}});
    double theta = 0, now = 0;
    handTurn(scene, 0, 1.0, 10, theta, now);
    scene.endTurn(now + 20);
    ASSERT_TRUE(scene.throwing());
    const double released = theta;
    for (int i = 0; i < 600 && scene.throwing(); ++i) theta += scene.step(theta, 0.016, PairDriving{});
    EXPECT_FALSE(scene.throwing());
    EXPECT_GT(theta - released, 0.5) << "it ran on in the direction of the hand";
    // Let go after a pause: it stays.
    handTurn(scene, 0, 1.0, 10, theta, now);
    scene.endTurn(now + 200);
    EXPECT_FALSE(scene.throwing());
}

TEST(PairScene, TheLineOfActionFollowsTheDirectionOfMotion) {
    PairScene scene = sceneOf(Json{{"type", "screw"}});
    PairDriving backwards;
    backwards.driveDirection = -1;
    const auto forward = scene.lines(PairDriving{});
    ASSERT_EQ(forward.size(), 1u);
    EXPECT_NE(forward.front().front().x, scene.lines(backwards).front().front().x) << "drive 1 turning back";
    // A hand turning the driver forwards outranks the drive's direction.
    double theta = 0, now = 0;
    handTurn(scene, 0, 0.3, 20, theta, now, backwards);
    EXPECT_EQ(scene.lines(backwards).front().front().x, forward.front().front().x);
}

TEST(PairScene, StartingTheAnimationEndsTheHandAndNoHandTakesARunningPair) {
    PairScene scene = sceneOf(Json{{"type", "worm"}});
    PairDriving running;
    running.stopped = false;
    EXPECT_FALSE(scene.startTurn(0, 0, 0, running, 0));
    ASSERT_TRUE(scene.startTurn(0, 0, 0, PairDriving{}, 0));
    scene.step(0, 0.016, running);
    EXPECT_FALSE(scene.turning());
}

TEST(PairScene, TheFitBoxHoldsBothMembersAndEveryMarkerSitsOnItsMember) {
    for (const char* type : {"worm", "screw"}) {
        PairScene scene = sceneOf(Json{{"type", type}});
        const FitBox box = scene.fitBox();
        for (int member = 0; member < 2; ++member) {
            const PairMatrix m = pairPlacement(scene.model().frames[static_cast<size_t>(member)], 0.3);
            for (const auto& p : scene.mesh(member)->positions) {
                const double x = m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12];
                const double y = m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13];
                const double z = m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14];
                ASSERT_TRUE(x >= box.x0 - 1e-6 && x <= box.x1 + 1e-6 && y >= box.y0 - 1e-6 && y <= box.y1 + 1e-6 &&
                            z <= box.zTop + 1e-6 && z >= scene.lowestZ() - 1e-6)
                    << type << " member " << member;
            }
        }
        const std::vector<PairMarker> markers = scene.markers(0.7, FaceContext{});
        ASSERT_FALSE(markers.empty()) << type;
        for (int member = 0; member < 2; ++member) {
            bool found = false;
            for (const PairMarker& m : markers) found = found || m.member == member;
            EXPECT_TRUE(found) << type << ": a marker on member " << member;
        }
        // The pointer on a marker reads the angle the marker stands at: a
        // hand taking it there moves nothing.
        for (const PairMarker& m : markers) {
            PairScene held = sceneOf(Json{{"type", type}}, 0.7);
            double theta = 0.7, now = 0;
            ASSERT_TRUE(held.startTurn(m.member, held.pointerAngle(m.member, m.centre), theta, PairDriving{}, now));
            theta += held.step(theta, 0.016, PairDriving{});
            EXPECT_NEAR(theta, 0.7, 1e-9) << type;
        }
    }
}

} // namespace
} // namespace cogsmith

// The members of a crossed-axis pair across their backlash: the follower in
// the dead band or on the loaded flank, the driver pushed by a hand on the
// follower, and the self-locking worm that its wheel cannot turn.
#include "train/pair_motion.h"

#include <gtest/gtest.h>

namespace cogsmith {
namespace {

TEST(PairMotion, TheFollowerWaitsInTheDeadBandOrRidesTheLoadedFlank) {
    struct Case {
        double n, theta, play;
        bool lostMotion;
        int direction;
        double follower;
    } cases[] = {
        {0, 0.3, 0, true, 1, 0.3},      // no play: together
        {0, 0.03, 0.1, true, 1, 0},     // inside the gap: waits
        {0, 0.3, 0.1, true, 1, 0.25},   // past it: pushed, a half play behind
        {0, -0.3, 0.1, true, -1, -0.25}, // the other way, the other flank
        {0, 0.03, 0.1, false, 1, -0.02}, // lost motion hidden: the gap taken up at once
        {0, 0.03, 0.1, false, -1, 0.08},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(followerOfDriver(c.n, c.theta, c.play, c.lostMotion, c.direction), c.follower, 1e-12)
            << c.theta << " play " << c.play;
}

TEST(PairMotion, ASelfLockingWormsWheelTurnedByHandOnlyCrossesTheBacklash) {
    for (bool lostMotion : {true, false}) {
        const PairAngles moved = followerByHand(0.2, 1.5, 0.1, lostMotion, 1, true);
        EXPECT_EQ(moved.theta, 0.2); // the worm never moves
        EXPECT_NEAR(moved.n, 0.25, 1e-12);
        const PairAngles back = followerByHand(0.2, -3, 0.1, lostMotion, -1, true);
        EXPECT_EQ(back.theta, 0.2);
        EXPECT_NEAR(back.n, 0.15, 1e-12);
    }
    // Without backlash the wheel does not move at all.
    const PairAngles tight = followerByHand(0.2, 1.5, 0, true, 1, true);
    EXPECT_EQ(tight.theta, 0.2);
    EXPECT_EQ(tight.n, 0.2);
}

TEST(PairMotion, AFollowerTurnedByHandPushesADriverThatCanBeDriven) {
    struct Case {
        double play;
        bool lostMotion;
        int direction;
        double theta; // the driver after the hand took the follower from 0 to 1
    } cases[] = {{0, true, 1, 1}, {0.1, true, 1, 0.95}, {0.1, false, 1, 0.95}, {0.1, false, -1, 1.05}};
    for (const Case& c : cases) {
        const PairAngles a = followerByHand(0, 1, c.play, c.lostMotion, c.direction, false);
        EXPECT_NEAR(a.theta, c.theta, 1e-12) << c.play << " " << c.lostMotion << " " << c.direction;
        EXPECT_EQ(a.n, 1);
    }
    // Inside the gap the driver stays.
    EXPECT_EQ(followerByHand(0, 0.04, 0.1, true, 1, false).theta, 0);
}

} // namespace
} // namespace cogsmith

/*
 * Drives the animation clock with made-up frame times and checks the angles, speed and direction
 * overrides it leaves in the motion state. Each frame passes an absolute time in milliseconds to
 * frameStep(), so seconds of motion take no real waiting. Expected angles follow from the default
 * drive's speed multiplied by the effective running time.
 */
#include "train/animation_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace cogsmith {
namespace {

constexpr double kPi = std::numbers::pi;

// `state` points at this object's own `design` and `geometry`, so a copy would still refer to the
// original. edited() assigns into `design` in place, which keeps the pointer valid, but leaves
// `geometry` as first built.
struct Running {
    Document doc = defaultDocument(); // drive 1 at 6 rpm
    Design design;
    TrainGeometry geometry;
    MotionState state;
    AnimationClock clock;
    double now = 1000;
    Running() {
        GeometryCache cache;
        design = readDesign(doc);
        geometry = buildTrainGeometry(design, cache);
        state.design = &design;
        state.geometry = &geometry;
        state.kinematics = placeTrain(design, geometry);
        // The first frame only gives the clock its starting time; the angle is still 0 after it.
        frameStep(clock, state, now);
    }
    // After an edit of the document: the clock reads the design again.
    void edited() { design = readDesign(doc); }
    // Time moves before each step, and the frame count is rounded: 0.35 s at 60 fps is 21 frames.
    void run(double seconds, double fps = 60) {
        const int frames = static_cast<int>(std::lround(seconds * fps));
        for (int i = 0; i < frames; ++i) {
            now += 1000 / fps;
            frameStep(clock, state, now);
        }
    }
};

constexpr double kRate = 6 * 2 * kPi / 60; // rad/s of drive 1

TEST(AnimationClock, RunsAtOnceAndClampsLongPauses) {
    Running r;
    EXPECT_EQ(r.state.angles, DriveAngles{0});
    r.run(1);
    EXPECT_NEAR(r.state.angles[0], kRate, 1e-9);
    r.now += 60000; // hidden for a minute
    // One frame spans 60 s but may add only 0.1 s of motion, so the total is 1 + 0.1 s at full
    // rate.
    frameStep(r.clock, r.state, r.now);
    EXPECT_NEAR(r.state.angles[0], kRate * 1.1, 1e-9);
}

TEST(AnimationClock, StopEasesOutFreezeStopsAtOnce) {
    Running r;
    togglePlay(r.clock, r.state);
    r.run(0.35);
    // The speed decays with a time constant of 0.35 s. After 2.35 s it is about exp(-6.7) = 0.0012
    // and still counts as running; after 2.85 s, near 0.0003, it has been cut to exactly 0.
    EXPECT_NEAR(r.clock.speed, std::exp(-1), 0.01);
    EXPECT_FALSE(r.clock.stopped);
    r.run(2.0);
    EXPECT_FALSE(r.clock.stopped);
    r.run(0.5);
    EXPECT_TRUE(r.clock.stopped);
    EXPECT_EQ(r.clock.speed, 0);
    const double at = r.state.angles[0];
    r.run(1);
    EXPECT_EQ(r.state.angles[0], at);

    togglePlay(r.clock, r.state);
    r.run(3);
    // Exact equality: easing in must end at full speed, not just approach it.
    EXPECT_EQ(r.clock.speed, 1);
    freeze(r.clock);
    const double frozen = r.state.angles[0];
    r.run(0.5);
    EXPECT_EQ(r.state.angles[0], frozen);
    EXPECT_TRUE(r.clock.stopped);
}

TEST(AnimationClock, ResetReturnsToRestAndClearsOverrides) {
    Running r;
    r.doc["objects"]["1"]["backlash"] = 0.2;
    r.edited();
    r.run(1);
    // A direction, a hand grip and a hand coordinate are set by hand so that the reset has
    // something to clear.
    r.state.dirs = {-1.0};
    r.state.hand = HandGrip{1, Member::None};
    r.clock.handCoordinate = 0.3;
    resetAnimation(r.clock, r.state);
    EXPECT_EQ(r.state.angles, DriveAngles{0});
    EXPECT_TRUE(r.clock.stopped);
    EXPECT_FALSE(r.state.dirs[0]);
    EXPECT_FALSE(r.state.hand);
    EXPECT_FALSE(r.clock.handCoordinate);
    ASSERT_TRUE(r.state.play.ids.count(1));
    EXPECT_EQ(r.state.play.ids.at(1), 0);
}

TEST(AnimationClock, DriveListFollowsTheDocument) {
    Document doc = defaultDocument();
    DriveAngles angles{0.5};
    doc["drives"].push_back(Json{{"id", 2}, {"rpm", 3}});
    syncDriveAngles(readDesign(doc), angles);
    EXPECT_EQ(angles, (DriveAngles{0.5, 0}));
    // Index 1 is the second drive. The first keeps its 0.5 through both changes, while the added
    // one starts at 0.
    doc["drives"].erase(1);
    syncDriveAngles(readDesign(doc), angles);
    EXPECT_EQ(angles, DriveAngles{0.5});
}

TEST(AnimationClock, BackAndForthFactor) {
    BackForth drive{true, 2, 0.3};
    struct Case {
        double t, factor;
    };
    // Ramps of 0.3 s at each end of a 2 s run; every other run turns back.
    const Case cases[] = {{0.15, 0.5}, {0.3, 1}, {1.0, 1}, {1.85, 0.5}, {2.15, -0.5}, {3.0, -1}, {4.15, 0.5}};
    for (const Case& c : cases) {
        // `T` is the drive's own running time, advanced by the third argument. From 0, a step of
        // 2.15 s lands 0.15 s into the second run: half way up the ramp and reversed, so -0.5.
        double T = 0;
        EXPECT_NEAR(backForthFactor(drive, T, c.t), c.factor, 1e-9) << c.t;
        EXPECT_EQ(T, c.t);
    }
    // Without ramps the factor is full from the first instant, and the zero must not end up as a
    // divisor.
    drive.ease = 0;
    double T = 0;
    EXPECT_EQ(backForthFactor(drive, T, 0.001), 1);
}

TEST(AnimationClock, BackAndForthTurnsTheDriveAndItsFlanks) {
    Running r;
    r.doc["drives"][0]["backForth"] = Json{{"on", true}, {"interval", 2}, {"ease", 0.3}};
    r.edited();
    r.run(2);
    const double top = r.state.angles[0];
    // The ramps count 0.15 s each and the middle 1.4 s, so 2 s turn the drive as far as 1.7 s at
    // full rate.
    EXPECT_NEAR(top, kRate * (2 - 0.3), 0.01); // two ramps of half speed on average
    EXPECT_FALSE(r.state.dirs[0]);
    r.run(0.1);
    EXPECT_LT(r.state.angles[0], top);
    // The override appears only on the way back, and must reach the placed train as well as the
    // state.
    ASSERT_TRUE(r.state.dirs[0]);
    EXPECT_EQ(*r.state.dirs[0], -1);
    EXPECT_EQ(r.state.kinematics.dirs[0], -1);
    r.doc["drives"][0]["backForth"]["on"] = false;
    r.edited();
    r.run(0.1);
    // Switching the mode off must drop the override, or the drive would keep its reversed flanks.
    EXPECT_FALSE(r.state.dirs[0]);

    // A drive at 0 rpm with an ease longer than its whole run must stay at exactly 0, which a NaN
    // would fail.
    Running still;
    still.doc["drives"][0]["rpm"] = 0;
    still.doc["drives"][0]["backForth"] = Json{{"on", true}, {"interval", 0.5}, {"ease", 1}};
    still.edited();
    still.run(2);
    EXPECT_EQ(still.state.angles[0], 0);
}

} // namespace
} // namespace cogsmith

#include "views/navigation.h"

#include "support/train_document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace cogsmith {
namespace {

constexpr double kPi = std::numbers::pi;

Stage stage800x600() {
    Stage s;
    s.setCanvas(800, 600);
    s.setView({-50, -50, 50, 50}, false, 0, 1);
    return s;
}

TEST(Stage, WheelZoomKeepsThePointUnderThePointerAndStopsAtItsLimits) {
    Stage s = stage800x600();
    const Point before = s.clientToWorld(600, 150);
    s.wheel(120, false, 600, 150);
    EXPECT_GT(s.view().w, 100); // positive delta zooms out
    const Point after = s.clientToWorld(600, 150);
    EXPECT_NEAR(after.x, before.x, 1e-9);
    EXPECT_NEAR(after.y, before.y, 1e-9);

    // The pinch gesture (Ctrl) zooms faster.
    Stage pinch = stage800x600();
    pinch.wheel(120, true, 400, 300);
    EXPECT_NEAR(pinch.view().w, 100 * std::exp(1.2), 1e-9);

    for (int i = 0; i < 200; ++i) s.wheel(5000, false, 400, 300);
    EXPECT_NEAR(std::max(s.view().w, s.view().h), 1e5, 1e-6);
    for (int i = 0; i < 400; ++i) s.wheel(-5000, false, 400, 300);
    EXPECT_NEAR(std::min(s.view().w, s.view().h), 0.2, 1e-12);

    s.setLocked(true);
    const ViewBox locked = s.view();
    s.wheel(500, false, 10, 10);
    EXPECT_EQ(s.view().w, locked.w);
}

TEST(Stage, FitsScaleAndVisibleWorld) {
    Stage s;
    s.setCanvas(800, 400);
    s.setView({10, -20, 30, 40}, false, 0); // 20 × 60 mm, margin 1.12
    EXPECT_NEAR(s.view().w, 20 * 1.12, 1e-12);
    EXPECT_NEAR(s.view().h, 60 * 1.12, 1e-12);
    EXPECT_NEAR(s.view().x + s.view().w / 2, 20, 1e-12);
    EXPECT_NEAR(s.view().y + s.view().h / 2, -10, 1e-12); // scene y is mirrored
    // The taller side decides the scale; the visible world is centred on the box.
    EXPECT_NEAR(s.px(), 60 * 1.12 / 400, 1e-12);
    const WorldRect v = s.visibleWorld();
    EXPECT_NEAR((v.x0 + v.x1) / 2, 20, 1e-9);
    EXPECT_NEAR((v.y0 + v.y1) / 2, 10, 1e-9);
    EXPECT_NEAR(v.x1 - v.x0, 800 * s.px(), 1e-9);

    // 100 %: one millimetre shows as one on a 96 dpi screen, the centre kept.
    s.setScale(25.4 / 96, false, 0);
    EXPECT_NEAR(s.px(), 25.4 / 96, 1e-12);
    EXPECT_NEAR(s.view().x + s.view().w / 2, 20, 1e-9);

    // A crop frame: the rectangle fills the frame, the box covers the canvas.
    s.setFitArea(std::make_pair(200.0, 200.0));
    s.setView({0, 0, 100, 50}, false, 0, 1);
    EXPECT_NEAR(s.view().w, 800 * 0.5, 1e-9);
    EXPECT_NEAR(s.view().h, 400 * 0.5, 1e-9);

    // A canvas below 2 pixels is not taken.
    s.setCanvas(1, 300);
    EXPECT_EQ(s.canvasWidth(), 800);
}

TEST(Stage, ClickOrPanByTheFourPixelRule) {
    Stage s = stage800x600();
    s.press(0, 100, 100, false);
    s.move(103, 102); // 3.6 px
    EXPECT_TRUE(s.release().click);

    s.press(0, 100, 100, false);
    Stage::Move m = s.move(105, 100);
    EXPECT_TRUE(m.dragging);
    EXPECT_FALSE(s.release().click);
    // The grabbed world point follows the pointer once the pan has eased in.
    const ViewBox start = s.view();
    for (int i = 1; i < 120; ++i) s.step(i * 1000.0 / 60);
    EXPECT_NEAR(s.view().x, start.x - 5 * s.px(), 1e-6);

    // The right button starts nothing.
    s.press(2, 0, 0, false);
    EXPECT_FALSE(s.pressed());
}

// The eased pan reaches the same pose at the same time whatever the frame rate.
TEST(Stage, EasingDoesNotDependOnTheFrameRate) {
    std::vector<double> xs;
    for (double fps : {30.0, 60.0, 144.0}) {
        Stage s = stage800x600();
        s.press(0, 400, 300, false);
        s.move(600, 300);
        s.release();
        s.step(0);
        // 1/6 s: a whole number of frames at each rate, and not yet arrived.
        const int frames = static_cast<int>(std::lround(fps / 6));
        for (int i = 1; i <= frames; ++i) s.step(i * 1000.0 / fps);
        xs.push_back(s.view().x);
    }
    EXPECT_NEAR(xs[0], xs[1], 1e-9);
    EXPECT_NEAR(xs[1], xs[2], 1e-9);
    EXPECT_TRUE(std::fabs(xs[0] - (-50 - 200 * 100.0 / 600)) > 1e-3); // still on its way

    // A glide ends exactly on its target after 420 ms.
    Stage g = stage800x600();
    g.setView({0, 0, 10, 10}, true, 1000);
    g.step(1000 + 210);
    EXPECT_TRUE(g.gliding());
    g.step(1000 + 420);
    EXPECT_FALSE(g.gliding());
    EXPECT_NEAR(g.view().w, 11.2, 1e-12);
}

struct Train : testing_support::PlacedTrain {
    MotionState motion;
    AnimationClock clock;
    void place() {
        PlacedTrain::place();
        motion.design = &design;
        motion.geometry = &geometry;
        motion.kinematics = kin;
        syncDriveAngles(design, motion.angles);
    }
    void stop() {
        clock.speed = 0;
        clock.target = 0;
        clock.stopped = true;
    }
};

TEST(FitBounds, ObjectsSelectionAndConnection) {
    Train t;
    t.add(2, "gear", 1, "mesh")["N"] = 30;
    t.add(3, "gear", 2, "mesh", kPi / 2);
    Json& chain = t.add(4, "chain", 1, "axle");
    chain["wheels"][1]["N"] = 40; // wheel B larger than wheel A
    t.place();
    const TrainKinematics& kin = t.motion.kinematics;

    const WorldRect gear = *objectBounds(t.geometry, kin, 1);
    EXPECT_NEAR(gear.x1, t.geometry.objects.at(1).gear->ra, 1e-12);

    // Wheel B counts with its own tip radius (+2 mm), not with wheel A's.
    const WorldRect set = *objectBounds(t.geometry, kin, 4);
    const ObjectPlacement& s = kin.states.at(4);
    const double rb = t.geometry.objects.at(4).sprockets[1]->ra;
    EXPECT_NEAR(set.x1, std::max(s.x + t.geometry.objects.at(4).sprockets[0]->ra, s.bx + rb + 2), 1e-9);
    EXPECT_GE(set.y1, s.by + rb);

    auto fit = [&](FitScope scope, std::optional<int> selected) { return fitBounds(t.design, t.geometry, kin, scope, selected); };
    const WorldRect all = *fit(FitScope::All, 3);
    EXPECT_EQ(fit(FitScope::Selection, std::nullopt)->x0, all.x0); // nothing selected: all
    EXPECT_EQ(fit(FitScope::Connection, 42)->x0, all.x0);           // a selection that is gone: all
    const WorldRect one = *fit(FitScope::Selection, 3);
    const WorldRect three = *objectBounds(t.geometry, kin, 3);
    EXPECT_EQ(one.x0, three.x0);
    EXPECT_EQ(one.y1, three.y1);
    const WorldRect connection = *fit(FitScope::Connection, 3);
    const WorldRect two = *objectBounds(t.geometry, kin, 2);
    EXPECT_EQ(connection.x0, std::min(two.x0, three.x0));
    EXPECT_EQ(connection.y0, std::min(two.y0, three.y0));
}

TEST(HandTurn, OnlyAStoppedTrainTurnsByHand) {
    Train t;
    t.add(2, "gear", 1, "mesh")["N"] = 30;
    t.add(3, "planetary", 1, "axle");
    t.place();
    HandState hand;
    // Running: the press pans.
    EXPECT_FALSE(startTurn(hand, t.clock, t.motion, 2, "body", {20, 0}, 0));
    t.stop();
    EXPECT_FALSE(startTurn(hand, t.clock, t.motion, 3, "planet:0", {20, 0}, 0)); // planets cannot be grabbed
    ASSERT_TRUE(startTurn(hand, t.clock, t.motion, 2, "body", {30, 10}, 0));
    EXPECT_EQ(hand.turn->drive, 0);
    ASSERT_TRUE(t.motion.hand);
    EXPECT_EQ(t.motion.hand->id, 2);
}

// Every part the page names turns by hand about its own centre: the member the
// word names follows the pointer, and a planetary member is the one the train
// is driven from. A word that names no part is refused.
TEST(HandTurn, EachNamedPartFollowsThePointerAboutItsCentre) {
    struct Case {
        int id;
        const char* word;
        std::optional<AngleForm> ObjectPlacement::*form;
        bool atB; // turns about wheel B's centre
        Member grip;
    };
    const Case cases[] = {
        {1, "body", &ObjectPlacement::rot, false, Member::None},
        {2, "sun", &ObjectPlacement::sun, false, Member::Sun},
        {3, "A", &ObjectPlacement::A, false, Member::None},
        {3, "B", &ObjectPlacement::B, true, Member::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        Train t;
        t.add(2, "planetary", 1, "axle");
        t.add(3, "chain", 1, "axle", 0.4);
        t.place();
        t.stop();
        HandState hand;
        EXPECT_FALSE(startTurn(hand, t.clock, t.motion, c.id, "carrier", {30, 0}, 0));
        const ObjectPlacement& s = t.motion.kinematics.states.at(c.id);
        const Point pivot = c.atB ? Point{s.bx, s.by} : Point{s.x, s.y};
        ASSERT_TRUE(startTurn(hand, t.clock, t.motion, c.id, c.word, pivot + Point{30, 0}, 0));
        EXPECT_EQ(t.motion.hand->member, c.grip);
        const std::optional<AngleForm>& held = t.motion.kinematics.states.at(c.id).*c.form;
        const double start = evaluateForm(*held, t.motion.angles);
        moveTurn(hand, pivot + Point{0, 30}, 0); // a quarter turn about the part's centre
        for (int i = 0; i < 10; ++i) handStep(hand, t.clock, t.motion, 1.0 / 60);
        const std::optional<AngleForm>& now = t.motion.kinematics.states.at(c.id).*c.form;
        EXPECT_NEAR(evaluateForm(*now, t.motion.angles) - start, kPi / 2 * (1 - std::pow(0.5, 10)), 1e-9);
    }
}

// The member follows the pointer with the same easing at every frame rate,
// and a throw decays with a 0.7 s time constant until it stops.
TEST(HandTurn, FollowsThePointerAndThrows) {
    std::vector<double> angles;
    for (double fps : {30.0, 60.0, 144.0}) {
        Train t;
        t.add(2, "gear", 1, "mesh")["N"] = 30;
        t.place();
        t.stop();
        HandState hand;
        const ObjectPlacement& s = t.motion.kinematics.states.at(2);
        const Point pivot{s.x, s.y};
        const double start = evaluateForm(*s.rot, t.motion.angles);
        ASSERT_TRUE(startTurn(hand, t.clock, t.motion, 2, "body", pivot + Point{30, 0}, 0));
        moveTurn(hand, pivot + Point{0, 30}, 0); // a quarter turn
        const int frames = static_cast<int>(std::lround(fps / 6));
        for (int i = 1; i <= frames; ++i) handStep(hand, t.clock, t.motion, 1 / fps);
        angles.push_back(evaluateForm(*t.motion.kinematics.states.at(2).rot, t.motion.angles) - start);
    }
    EXPECT_NEAR(angles[0], angles[1], 1e-9);
    EXPECT_NEAR(angles[1], angles[2], 1e-9);
    // Half the remaining way per 1/60 s: after 1/6 s, ten halvings.
    EXPECT_NEAR(angles[1], kPi / 2 * (1 - std::pow(0.5, 10)), 1e-9);

    Train t;
    t.add(2, "gear", 1, "mesh")["N"] = 30;
    t.place();
    t.stop();
    HandState hand;
    // A copy: every step lays the train out anew, and a reference into the states would dangle.
    const ObjectPlacement s = t.motion.kinematics.states.at(2);
    ASSERT_TRUE(startTurn(hand, t.clock, t.motion, 2, "body", Point{s.x + 30, s.y}, 0));
    double now = 0;
    for (int i = 0; i < 10; ++i) { // a quick sweep
        now += 1000.0 / 60;
        moveTurn(hand, Point{s.x + 30 * std::cos(0.1 * (i + 1)), s.y + 30 * std::sin(0.1 * (i + 1))}, now);
        handStep(hand, t.clock, t.motion, 1.0 / 60);
    }
    endTurn(hand, t.clock, t.motion, now + 10);
    ASSERT_TRUE(hand.throwing);
    const double v0 = hand.throwing->v;
    EXPECT_NE(v0, 0);
    handStep(hand, t.clock, t.motion, 0.35);
    EXPECT_NEAR(hand.throwing->v, v0 * std::exp(-0.5), 1e-12);
    for (int i = 0; i < 600 && hand.throwing; ++i) handStep(hand, t.clock, t.motion, 1.0 / 60);
    EXPECT_FALSE(hand.throwing); // below 0.05 rad/s it ends

    // A release after the pointer rested for more than 0.08 s does not spin on.
    ASSERT_TRUE(startTurn(hand, t.clock, t.motion, 2, "body", Point{s.x + 30, s.y}, now));
    moveTurn(hand, Point{s.x, s.y + 30}, now);
    handStep(hand, t.clock, t.motion, 1.0 / 60);
    endTurn(hand, t.clock, t.motion, now + 200);
    EXPECT_FALSE(hand.throwing);
}

} // namespace
} // namespace cogsmith

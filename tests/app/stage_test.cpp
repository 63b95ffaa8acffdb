// The stage as the editor drives it: fitting, wheel zoom, clicks that select,
// and a drag on a first-tooth marker that turns the train or pans the view.
#include "app/editor.h"

#include "support/fake_platform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace cogsmith {
namespace {

using testing_support::FakePlatform;

constexpr double kPi = std::numbers::pi;

class StageTest : public ::testing::Test {
protected:
    StageTest() {
        editor.setCanvasSize(800, 600);
        editor.start();
    }

    void frameAt(double t) {
        fx.timers.time = t;
        editor.frame(t);
    }
    // Frames every 50 ms for `ms` milliseconds.
    void run(double ms) {
        const double end = fx.timers.time + ms;
        while (fx.timers.time < end) frameAt(fx.timers.time + 50);
    }
    void stopTrain() {
        editor.togglePlay();
        for (int i = 0; i < 200 && !editor.clock().stopped; ++i) frameAt(fx.timers.time + 50);
        ASSERT_TRUE(editor.clock().stopped);
    }

    // A world point to canvas pixels (the inverse of the stage's clientToWorld).
    Point toClient(Point world) const {
        const Stage& s = editor.navigation();
        const ViewBox& v = s.view();
        return {s.canvasWidth() / 2 + (world.x - (v.x + v.w / 2)) / s.px(),
                s.canvasHeight() / 2 + (-world.y - (v.y + v.h / 2)) / s.px()};
    }
    double bodyAngle(int id) const {
        return evaluateForm(*editor.kinematics().states.at(id).rot, editor.thetas());
    }
    // The default gear's first-tooth marker sits on its reference circle (r 15).
    Point marker(double extraTurn = 0) const {
        const double a = bodyAngle(1) + extraTurn;
        return {15 * std::cos(a), 15 * std::sin(a)};
    }
    void click(double x, double y, std::optional<int> id) {
        editor.pointerDown(0, x, y, id, "");
        editor.pointerUp();
    }
    std::optional<int> selected() const {
        const Json& s = editor.doc()["selectedId"];
        return s.is_number_integer() ? std::optional<int>(s.get<int>()) : std::nullopt;
    }

    FakePlatform fx;
    Editor editor{fx.platform};
};

TEST_F(StageTest, StartFitsTheDefaultGearWithTheMargin) {
    const double side = 34 * 1.12;
    ASSERT_FALSE(fx.page.viewBoxes.empty());
    const auto& box = fx.page.viewBoxes.back();
    EXPECT_NEAR(box.x, -side / 2, 1e-9);
    EXPECT_NEAR(box.y, -side / 2, 1e-9);
    EXPECT_NEAR(box.w, side, 1e-9);
    EXPECT_NEAR(box.h, side, 1e-9);
    // The scene draws with the stage's own view and canvas.
    EXPECT_NEAR(editor.stage().px(), side / 600, 1e-12);
    EXPECT_FALSE(editor.navigation().gliding()); // no animation at start
}

struct CanvasCase {
    double width, height;
};

class StartOnCanvas : public ::testing::TestWithParam<CanvasCase> {};

TEST_P(StartOnCanvas, TheLongerSideFollowsTheCanvasAspect) {
    FakePlatform fx;
    Editor editor(fx.platform);
    editor.setCanvasSize(GetParam().width, GetParam().height);
    editor.start();
    const double side = 34 * 1.12;
    const WorldRect seen = editor.navigation().visibleWorld();
    const double w = seen.x1 - seen.x0, h = seen.y1 - seen.y0;
    EXPECT_NEAR(std::min(w, h), side, 1e-9);
    EXPECT_NEAR(w / h, GetParam().width / GetParam().height, 1e-9);
    EXPECT_NEAR(seen.x0 + seen.x1, 0, 1e-9); // centred on the gear
    EXPECT_NEAR(seen.y0 + seen.y1, 0, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Canvases, StartOnCanvas,
                         ::testing::Values(CanvasCase{500, 500}, CanvasCase{1000, 500}, CanvasCase{300, 900}));

TEST_F(StageTest, WheelKeepsTheWorldPointUnderThePointer) {
    struct Case {
        double deltaY;
        bool ctrl;
        double factor;
    };
    for (const Case c : {Case{120, false, std::exp(0.18)}, Case{-240, false, std::exp(-0.36)},
                         Case{15, true, std::exp(0.15)}}) {
        SCOPED_TRACE(c.deltaY);
        const Point before = editor.navigation().clientToWorld(610, 170);
        const double w = editor.navigation().view().w;
        const size_t boxes = fx.page.viewBoxes.size();
        editor.wheel(c.deltaY, c.ctrl, 610, 170);
        const Point after = editor.navigation().clientToWorld(610, 170);
        EXPECT_NEAR(after.x, before.x, 1e-9);
        EXPECT_NEAR(after.y, before.y, 1e-9);
        EXPECT_NEAR(editor.navigation().view().w / w, c.factor, 1e-9);
        EXPECT_EQ(fx.page.viewBoxes.size(), boxes + 1); // shown at once, not on the next frame
    }
}

TEST_F(StageTest, ClicksSelectAndDeselect) {
    click(20, 20, std::nullopt); // empty stage
    EXPECT_EQ(selected(), std::nullopt);
    click(400, 300, 1);
    EXPECT_EQ(selected(), 1);
    click(400, 300, 1); // the selected object again
    EXPECT_EQ(selected(), std::nullopt);
    click(400, 300, 1);
    EXPECT_EQ(selected(), 1);
    click(20, 20, std::nullopt);
    EXPECT_EQ(selected(), std::nullopt);

    // Moving more than 4 pixels makes it a pan, not a click.
    editor.pointerDown(0, 400, 300, 1, "");
    editor.pointerMove(405, 300);
    editor.pointerUp();
    EXPECT_EQ(selected(), std::nullopt);
}

TEST_F(StageTest, DragOnTheMarkerTurnsTheStoppedTrain) {
    stopTrain();
    const std::optional<int> selection = selected();
    const double a0 = bodyAngle(1);
    const double theta0 = editor.thetas().at(0);
    const ViewBox view0 = editor.navigation().view();
    const Point press = toClient(marker());
    editor.pointerDown(0, press.x, press.y, 1, "body");
    // Round the gear by 30° in small steps, with frames in between.
    for (int i = 1; i <= 6; ++i) {
        const Point to = toClient(marker(i * kPi / 36 - (bodyAngle(1) - a0)));
        editor.pointerMove(to.x, to.y);
        run(100);
    }
    run(300);
    EXPECT_NEAR(bodyAngle(1) - a0, kPi / 6, 1e-3);
    EXPECT_NE(editor.thetas().at(0), theta0);
    EXPECT_DOUBLE_EQ(editor.navigation().view().x, view0.x); // the view stayed
    editor.pointerUp();
    EXPECT_FALSE(editor.hand().turn);
    EXPECT_EQ(selected(), selection); // a drag is no click
}

TEST_F(StageTest, TheSameDragOnARunningTrainPans) {
    // A twin gets the same frames without the drag: the drive angles must match.
    FakePlatform twinFx;
    Editor twin(twinFx.platform);
    twin.setCanvasSize(800, 600);
    twin.start();

    const ViewBox view0 = editor.navigation().view();
    const double px = editor.navigation().px();
    const Point press = toClient(marker());
    editor.pointerDown(0, press.x, press.y, 1, "body");
    EXPECT_FALSE(editor.hand().turn);
    editor.pointerMove(press.x + 60, press.y + 20);
    for (int i = 0; i < 20; ++i) {
        frameAt(fx.timers.time + 50);
        twin.frame(fx.timers.time);
    }
    // The grabbed point follows the pointer.
    EXPECT_NEAR(editor.navigation().view().x, view0.x - 60 * px, 0.02 * px);
    EXPECT_NEAR(editor.navigation().view().y, view0.y - 20 * px, 0.02 * px);
    EXPECT_EQ(fx.page.viewBoxes.back().x, editor.navigation().view().x);
    EXPECT_EQ(editor.thetas(), twin.thetas());
    editor.pointerUp();
}

TEST_F(StageTest, ZoomCommandsGlideFromTheUserInterface) {
    editor.addChild("gear"); // object 2, selected, beside the root
    const ViewBox start = editor.navigation().view();

    EXPECT_TRUE(editor.runCommand("zoom_100"));
    EXPECT_TRUE(editor.navigation().gliding());
    EXPECT_DOUBLE_EQ(editor.navigation().view().w, start.w); // nothing jumps
    run(500);
    EXPECT_FALSE(editor.navigation().gliding());
    EXPECT_NEAR(editor.navigation().px(), 25.4 / 96, 1e-12);
    EXPECT_NEAR(editor.navigation().view().x + editor.navigation().view().w / 2, start.x + start.w / 2, 1e-9);
    EXPECT_EQ(fx.page.viewBoxes.back().w, editor.navigation().view().w);

    // The selection alone, then with its parent: the parent widens the frame.
    EXPECT_TRUE(editor.runCommand("zoom_selection"));
    run(500);
    const ViewBox selection = editor.navigation().view();
    EXPECT_TRUE(editor.runCommand("zoom_connection"));
    run(500);
    EXPECT_GT(editor.navigation().view().w, selection.w);

    // A new document is fitted at once.
    editor.runCommand("new");
    EXPECT_FALSE(editor.navigation().gliding());
    EXPECT_NEAR(editor.navigation().view().w, 34 * 1.12, 1e-9);
}

} // namespace
} // namespace cogsmith

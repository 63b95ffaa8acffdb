// Web views in the editor: adding and naming, the drives each keeps, the
// framing recorded once the view settles (and not while locked), framing
// restored in 2D and 3D, motion, undo and Escape.
#include "app/web_view_editor.h"

#include "document/web_views.h"
#include "support/fake_platform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace cogsmith {
namespace {

using testing_support::FakePlatform;

// Runs the web views on a started editor whose animation stands still and whose scene can draw in
// 3D. The tests move the fake clock themselves, which makes it exact when a change of the view
// gets recorded.
class WebViewEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the start, so the editor meets a scene that can draw 3D from the beginning;
        // the 3D test needs a real camera instead of the note.
        fx.scene.drawsIn3d = true;
        editor.setCanvasSize(1000, 700);
        editor.start();
        // A new web view takes over whether the animation runs, so it has to stand still for the
        // tests that expect a speed of 0.
        editor.freeze();
        views.setToolsBottom(40);
    }
    // The loop's ticks, with display frames between them.
    void ticks(int n) {
        // One tick is 16 frames of 16 ms, which moves the clock by 256 ms. The clock is pushed on
        // by hand, which runs no timers; advance(0) then runs those that have come due.
        for (int i = 0; i < n; ++i) {
            for (int f = 0; f < 16; ++f) editor.frame(fx.timers.time += 16);
            fx.timers.advance(0); // the loop's timer
        }
    }
    // The id must belong to an existing web view, because the result of the lookup is used
    // unchecked. The reference leads into the live document, so a test that wants an earlier state
    // has to copy it.
    const Json& view(int id) const { return *findWebView(editor.doc(), id); }
    double rpm() const { return editor.doc()["drives"][0]["rpm"].get<double>(); }
    // Edits the drives of the document, not those of a web view. That the change also reaches the
    // selected web view is the work of the code under test.
    void setRpm(double value) {
        editor.edit("drive:1:rpm", [&](Document& d) { d["drives"][0]["rpm"] = value; });
    }

    FakePlatform fx;
    Editor editor{fx.platform};
    // Declared last, since it is built on both the editor and the platform, and so destroyed
    // first.
    WebViewEditor views{editor, fx.platform};
};

TEST_F(WebViewEditorTest, AddNewNamesTheFirstFreeViewAndSelectsIt) {
    for (int i = 0; i < 3; ++i) views.addNew();
    EXPECT_EQ(view(1)["name"], "view-1");
    EXPECT_EQ(view(3)["name"], "view-3");
    EXPECT_EQ(views.selected(), 3);
    views.select(2);
    views.removeSelected();
    EXPECT_FALSE(views.selected());
    views.addNew();
    // Removing view-2 frees its name but not its number as an id: the new web view goes on to id 4
    // and takes "view-2", the lowest free name.
    EXPECT_EQ(views.selected(), 4);
    EXPECT_EQ(view(4)["name"], "view-2");
    const Json& added = view(4);
    EXPECT_EQ(added["w"], 640);
    EXPECT_EQ(added["h"], 360);
    EXPECT_EQ(added["mode"], "2d");
    EXPECT_TRUE(added.contains("view2d"));
    EXPECT_EQ(added["drives"][0]["rpm"], 6);
}

TEST_F(WebViewEditorTest, EachWebViewKeepsItsOwnDrives) {
    views.addNew(); // view-1
    views.addNew(); // view-2, selected
    views.select(1);
    // Both web views start at 6 turns. The new speed must land in view-1, and selecting the other
    // one must bring its own 6 back into the document.
    setRpm(12);
    EXPECT_EQ(view(1)["drives"][0]["rpm"], 12) << "the edit went into the selected web view";
    views.select(2);
    EXPECT_DOUBLE_EQ(rpm(), 6) << "view-2 keeps its own speed";
    views.select(1);
    EXPECT_DOUBLE_EQ(rpm(), 12);
}

TEST_F(WebViewEditorTest, APanIsRecordedOnceTheViewSettlesAndNeverWhileLocked) {
    views.addNew();
    // A copy, not a reference, as the comparison below would otherwise hold the record against
    // itself.
    const Json before = view(1)["view2d"];
    // The rectangle is 64 × 36 mm around (70, 30), the same 16:9 as the 640 × 360 box. It
    // therefore fills the box without being widened, and the recorded width is exactly 64.
    editor.showWorld(WorldRect{38, 12, 102, 48}); // the user moved the view (the box's shape)
    ticks(1);
    EXPECT_EQ(view(1)["view2d"], before) << "one look is not enough: the view may still move";
    // The second look finds the view where the first one saw it, which counts as settled, and now
    // the framing is recorded.
    ticks(1);
    const Json& after = view(1)["view2d"];
    EXPECT_NEAR(after["c"][0].get<double>(), 70, 1e-6);
    EXPECT_NEAR(after["c"][1].get<double>(), 30, 1e-6);
    EXPECT_NEAR(after["w"].get<double>(), 64, 1e-6) << "the box shows exactly what was framed";

    views.setLocked(true);
    editor.showWorld(WorldRect{-100, -100, 100, 100});
    // Three ticks are more than the two an unlocked web view needs, so the unchanged centre is due
    // to the lock and not to a lack of time.
    ticks(3);
    EXPECT_NEAR(view(1)["view2d"]["c"][0].get<double>(), 70, 1e-6);
    const ViewBox shown = editor.navigation().view();
    editor.zoom("all", false);
    EXPECT_EQ(editor.navigation().view().w, shown.w) << "the zoom commands do nothing while locked";
}

TEST_F(WebViewEditorTest, SelectingRestoresThe2dFramingInTheBox) {
    views.addNew();
    editor.showWorld(WorldRect{38, 12, 102, 48});
    ticks(2);
    views.select(std::nullopt);
    // Moves the stage away while nothing is selected, so the framing checked below can only come
    // from the selection.
    editor.zoom("all", false);
    views.select(1);
    const std::optional<CropLayout> box = views.cropLayout();
    ASSERT_TRUE(box);
    // The box shows 64 mm across its width in pixels.
    EXPECT_NEAR(editor.navigation().px() * box->w, 64, 1e-6);
    const StageView s = editor.stage();
    EXPECT_NEAR(s.x + s.w / 2, 70, 1e-6);
}

TEST_F(WebViewEditorTest, A3dFramingCoversTheBoxAndComesBack) {
    editor.setViewMode("3d");
    editor.frame(fx.timers.time += 16);
    views.addNew();
    const Json& v3 = view(1)["view3d"];
    const Camera3d camera = editor.view3d().orbit().camera();
    const std::optional<CropLayout> box = views.cropLayout();
    ASSERT_TRUE(box);
    // tan(fov / 2) is half the visible height per unit of distance, and the box takes box->h of
    // the canvas height. With a 90° camera and a box half as high as the canvas, k is 1 × 0.5 and
    // the box's own angle 2 × atan(0.5), about 53°.
    const double k = std::tan(camera.fov / 2) * box->h / editor.view3d().orbit().canvasHeight();
    EXPECT_NEAR(v3["fov"].get<double>(), 2 * std::atan(k), 1e-9);
    // 2 × dist × k is the height seen at the camera's distance; the 16:9 shape turns it into a
    // width. The product is a double before it meets 640 / 360, so no whole-number division takes
    // place.
    EXPECT_NEAR(view(1)["fallback2d"]["w"].get<double>(), 2 * camera.dist * k * 640 / 360, 1e-6);

    views.select(std::nullopt);
    // Leaves 3D as well, so that selecting the web view has to bring back the mode along with the
    // camera.
    editor.setViewMode("2d");
    views.select(1);
    EXPECT_EQ(editor.viewMode(), "3d");
    const Camera3d back = editor.view3d().orbit().camera();
    EXPECT_NEAR(back.yaw, camera.yaw, 1e-9);
    // The field of view the box covered is the camera's own over the box.
    EXPECT_NEAR(back.dist * std::tan(back.fov / 2) * box->h / editor.view3d().orbit().canvasHeight(),
                v3["dist"].get<double>() * std::tan(v3["fov"].get<double>() / 2), 1e-6);
}

TEST_F(WebViewEditorTest, MotionFollowsTheAnimationBothWays) {
    views.addNew();
    EXPECT_EQ(view(1)["speed"], 0);
    editor.togglePlay();
    // The web view learns about the running animation from the loop, so a tick has to pass. In the
    // other direction setAnimated() stops the editor at once.
    ticks(1);
    EXPECT_EQ(view(1)["speed"], 1) << "starting the animation makes it animated";
    views.setAnimated(false);
    EXPECT_FALSE(editor.running());
    EXPECT_EQ(view(1)["speed"], 0);
}

TEST_F(WebViewEditorTest, UndoingTheCreationOrEscapeLetsItGo) {
    views.addNew();
    ASSERT_TRUE(views.selected());
    // Undo takes away the web view that is selected. The selection and the box's layout must go
    // with it, or they would refer to an id the document no longer has.
    editor.undo();
    EXPECT_FALSE(views.selected());
    EXPECT_FALSE(views.cropLayout());

    views.addNew();
    KeyPress escape;
    escape.key = "Escape";
    // The key is used up by letting go of the web view; the web view itself stays in the document.
    EXPECT_TRUE(editor.handleKey(escape));
    EXPECT_FALSE(views.selected());
    EXPECT_EQ(editor.viewMode(), "2d");
}

TEST_F(WebViewEditorTest, SizesAreClampedRememberedAndRenamesAreCleaned) {
    views.addNew();
    // Each side is clamped on its own: 10 is raised to 64 and 3000 lowered to 2560, with no regard
    // to the shape. The clamped numbers are the ones remembered.
    views.setSize(10, 3000);
    EXPECT_EQ(view(1)["w"], 64);
    EXPECT_EQ(view(1)["h"], 2560);
    EXPECT_EQ(fx.storage.values["cs3.pro.crop"], R"({"W":64,"H":2560})");
    // Letters become small, the space a hyphen, and the exclamation mark is dropped.
    views.rename("My Banner!");
    EXPECT_EQ(view(1)["name"], "my-banner");
    views.addNew();
    // Cleaning comes before the check for duplicates: "my banner" first turns into "my-banner",
    // which is taken, and then gets the number 2.
    views.rename("my banner");
    EXPECT_EQ(view(2)["name"], "my-banner-2");
    EXPECT_EQ(view(2)["w"], 64) << "a new web view takes the size set last";
}

} // namespace
} // namespace cogsmith

namespace cogsmith {
namespace {

TEST_F(WebViewEditorTest, RemovingAPairThatWebViewsShowAsksAndTakesThemAlong) {
    // Decides the type of the pair that addPair() makes, and with it the name "Worm Gear" in the
    // question below.
    fx.storage.values["cs3.pro.gear3dtype"] = "worm";
    editor.addPair();
    views.addNew(); // shows the worm pair
    views.addNew();
    views.rename("hero");
    views.select(std::nullopt);
    editor.selectPair(1);
    // The fake page answers questions from this list, so it has to be filled before the call that
    // asks.
    fx.page.answers = {"cancel"};
    editor.removeSelectedPair();
    ASSERT_EQ(fx.page.questions.size(), 1u);
    const auto& q = fx.page.questions.back();
    EXPECT_EQ(q.message, "Remove the 3D gear pair?");
    EXPECT_EQ(q.detail, "The web views \u201cview-1\u201d, \u201chero\u201d show #1 Worm Gear: they are removed too.\n"
                        "Undo brings them back.");
    EXPECT_EQ(q.yes, "Remove");
    EXPECT_TRUE(findWebView(editor.doc(), 1)) << "Cancel keeps everything";

    fx.page.answers = {"yes"};
    // The pair and both web views have to go in a single edit. Done in separate ones, the undo
    // below would bring back just a part of them.
    editor.removeSelectedPair();
    EXPECT_FALSE(editor.selectedPair());
    EXPECT_TRUE(editor.doc()["illustrations"].empty());
    editor.undo();
    EXPECT_EQ(editor.doc()["illustrations"].size(), 2u) << "one undo step brings pair and web views back";

    fx.page.answers = {"yes"};
    // Clearing can take several pairs, so its question speaks of "a 3D gear pair" where the
    // removal of one names it.
    editor.clearPairs();
    EXPECT_EQ(fx.page.questions.back().message, "Clear the 3D gears?");
    EXPECT_EQ(fx.page.questions.back().detail,
              "The web views \u201cview-1\u201d, \u201chero\u201d show a 3D gear pair: they are removed too.\n"
              "Undo brings them back.");
    EXPECT_TRUE(editor.doc()["illustrations"].empty());
}

} // namespace
} // namespace cogsmith

namespace cogsmith {
namespace {

TEST_F(WebViewEditorTest, WatchingAnUnchangedWebViewChangesNothingAndADisplaySwitchGoesIntoIt) {
    views.addNew();
    views.select(std::nullopt);
    // Counted after the deselection, so that creating the web view is already in the history and
    // any further step would come from selecting or watching.
    const size_t steps = editor.history().undoSize();
    const std::string before = writeJson(editor.doc()["illustrations"]);
    views.select(1);
    // Four ticks are enough for a settled view to be recorded. Applying a stored framing must
    // therefore give back the very same numbers, or mere looking would change the document.
    ticks(4);
    EXPECT_EQ(editor.history().undoSize(), steps) << "applying and watching records nothing";
    EXPECT_EQ(writeJson(editor.doc()["illustrations"]), before);

    editor.editSettings("grid", false);
    ticks(1);
    EXPECT_EQ(view(1)["display"]["grid"], false) << "the look is recorded into the web view";
    // The switch and its recording add one step together, so a single undo is enough for both.
    EXPECT_EQ(editor.history().undoSize(), steps + 1);
}

} // namespace
} // namespace cogsmith

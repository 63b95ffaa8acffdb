// The 3D view through the editor on the fake platform: entering and fitting,
// what a frame holds (meshes, colours, decorations, grid, line of action),
// when frames are drawn, picking, orbiting and panning, turning by a marker,
// layers, the zoom commands and the saved camera.
#include "app/editor.h"

#include "support/fake_platform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace cogsmith {
namespace {

using testing_support::FakePlatform;

// Every test starts with a canvas that can draw in 3D, a frozen train and nothing selected. A
// running train would ask for a new frame at each refresh and spoil the tests that count frames.
class View3dTest : public ::testing::Test {
protected:
    void SetUp() override {
        fx.scene.drawsIn3d = true;
        editor.setCanvasSize(800, 600);
        editor.start();
        editor.freeze(); // the train stands unless a test runs it
        editor.select(std::nullopt);
    }
    // One display refresh, 16 ms after the last.
    void tick(int frames = 1) {
        // The clock is the fixture's own and only moves forward, so ticks(n) of 16 ms each add up:
        // 60 of them are 960 ms of camera or train movement.
        for (int i = 0; i < frames; ++i) editor.frame(now += 16);
    }
    // The mode change needs one refresh before there is a frame to look at, so last() may be used
    // from here on.
    void enter3d() {
        editor.setViewMode("3d");
        tick();
    }
    // Needs at least one recorded frame. The reference points into the recorded list, so ask again
    // after a tick instead of keeping it.
    const Frame3d& last() const { return fx.scene.frames3d.back(); }
    const Camera3d& camera() const { return editor.view3d().orbit().camera(); }
    // Where a world point shows on the canvas.
    CanvasPoint onCanvas(Vec3 p) const { return projectToCanvas(camera(), p, 800, 600).value_or(CanvasPoint{-1, -1}); }
    // Press and release without a move between them, which is what separates a pick from a drag.
    void click(CanvasPoint at) {
        editor.view3d().press(0, false, at.x, at.y);
        editor.view3d().release();
    }
    // Adds a gear meshing with the selected object (the root when none).
    void addGear() { editor.addChild("gear"); }

    FakePlatform fx;
    Editor editor{fx.platform};
    double now = 1000;
};

TEST_F(View3dTest, EnteringShowsTheCanvasAndFitsTheLayerAtOnce) {
    enter3d();
    ASSERT_FALSE(fx.page.stages.empty());
    EXPECT_EQ(fx.page.stages.back(), std::make_pair(std::string("3d"), std::string()));
    ASSERT_EQ(fx.scene.frames3d.size(), 1u);
    const Frame3d& f = last();
    ASSERT_EQ(f.meshes.size(), 1u);
    EXPECT_FALSE(f.meshes[0].mesh->empty());
    EXPECT_DOUBLE_EQ(f.width, 800);
    EXPECT_DOUBLE_EQ(f.height, 600);
    // The default gear stands at the origin: the fit looks at it, and its
    // whole outline lies on the canvas.
    EXPECT_NEAR(f.camera.target.x, 0, 0.5);
    EXPECT_NEAR(f.camera.target.y, 0, 0.5);
    // The corners of the square around the gear are a stricter check than its outline: if they lie
    // on the canvas, so does the circle of radius r.
    const double r = editor.view3d().parts()[0].mesh.radius;
    for (Vec3 corner : {Vec3{-r, -r, 0}, Vec3{r, r, 0}, Vec3{-r, r, 0}, Vec3{r, -r, 0}}) {
        const CanvasPoint p = onCanvas(corner);
        EXPECT_GT(p.x, 0);
        EXPECT_LT(p.x, 800);
        EXPECT_GT(p.y, 0);
        EXPECT_LT(p.y, 600);
    }
    // Nothing changed: nothing is drawn again.
    tick(3);
    EXPECT_EQ(fx.scene.frames3d.size(), 1u);
}

// This test builds its own editor because the fixture turns 3D drawing on; here the fake keeps its
// default. The mode still changes to "3d", but the stage gets the note instead of frames.
TEST(View3d, WithoutWebGl2TheNoteShowsAndNothingIsDrawn) {
    FakePlatform fx;
    Editor editor{fx.platform};
    editor.setCanvasSize(800, 600);
    editor.start();
    editor.setViewMode("3d");
    editor.frame(1000);
    ASSERT_FALSE(fx.page.stages.empty());
    EXPECT_EQ(fx.page.stages.back().first, "3d");
    EXPECT_EQ(fx.page.stages.back().second,
              "This browser has no WebGL2, so the 3D preview can't be shown.\n"
              "The 3D properties on the left still work and are used by the exports.");
    EXPECT_TRUE(fx.scene.frames3d.empty());
    // Capturing the view must still work, but without a 3D camera to store.
    editor.captureView();
    EXPECT_FALSE(editor.doc()["view"].contains("v3"));
}

TEST_F(View3dTest, ThemeColoursAndTheSelectionColourTheSolids) {
    // The style is set before refresh(), and the 3D view is entered after it, so the first frame
    // already has these colours. The alpha of the selection colour must come through as well.
    fx.scene.style = {{"--gear-fill", "#ff0000"}, {"--gear-sel", "rgba(0, 255, 0, 0.5)"}};
    editor.refresh();
    enter3d();
    EXPECT_DOUBLE_EQ(last().meshes[0].colour.r, 1);
    EXPECT_DOUBLE_EQ(last().meshes[0].colour.g, 0);
    editor.select(1);
    tick();
    EXPECT_DOUBLE_EQ(last().meshes[0].colour.g, 1);
    EXPECT_DOUBLE_EQ(last().meshes[0].colour.a, 0.5);
}

// Each display switch takes its decorations (or the grid) out of the frame.
TEST_F(View3dTest, DisplaySwitchesTakeDecorationsAndTheGridAway) {
    enter3d();
    ASSERT_EQ(last().decors.size(), 1u);
    // The geometry with every switch on is the yardstick for the cases below.
    const DecorGeometry& all = *last().decors[0].geometry;
    EXPECT_TRUE(last().grid.has_value());
    EXPECT_FALSE(all.fills.empty()); // the first-tooth marker
    struct Case {
        const char* setting;
        bool grid, marker, lines; // what stays
    } cases[] = {{"grid", false, true, true},
                 {"centerMarks", true, false, false},
                 {"guides", true, true, false},
                 {"labels", true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        editor.editSettings(c.setting, false);
        tick();
        EXPECT_EQ(last().grid.has_value(), c.grid);
        ASSERT_EQ(last().decors.size(), 1u);
        const DecorGeometry& g = *last().decors[0].geometry;
        EXPECT_EQ(!g.fills.empty(), c.marker);
        // False in the lines column means that the number of lines changed, not that none are
        // left.
        EXPECT_EQ(g.lines.size() == all.lines.size(), c.lines);
        // Switched back on so that the cases do not add up.
        editor.editSettings(c.setting, true);
    }
}

TEST_F(View3dTest, LineOfActionLiesOnTheLowerTopFaceOfEachShownMesh) {
    addGear();
    editor.editSettings("lineOfAction", true);
    enter3d();
    const OverlayDraw& o = last().overlay;
    ASSERT_EQ(o.lines.size(), 1u);
    EXPECT_FALSE(o.discs.empty());
    // The two parts are the root and the added gear; the line has to lie on the lower of their top
    // faces.
    const double top = std::min(topHeight(editor.view3d().parts()[0]), topHeight(editor.view3d().parts()[1]));
    EXPECT_DOUBLE_EQ(o.lines[0][0].z, top);
    // The discs keep a radius of 4 pixels on screen, so their world size follows the camera's zoom
    // and the canvas height of 600.
    EXPECT_NEAR(o.discRadius, 4 * pixelSize(camera(), 600), 1e-12);
    editor.editSettings("lineOfAction", false);
    tick();
    EXPECT_TRUE(last().overlay.lines.empty());
}

TEST_F(View3dTest, TheTurningTrainIsDrawnEveryFrameWithItsNewAngles) {
    addGear();
    enter3d();
    const size_t drawn = fx.scene.frames3d.size();
    const Mat4 before = last().meshes[1].model;
    editor.togglePlay();
    tick(30);
    // A few of the 30 refreshes may pass without a frame, so the bound leaves some slack.
    EXPECT_GE(fx.scene.frames3d.size(), drawn + 25);
    EXPECT_NE(last().meshes[1].model.m, before.m);
    // Only the poses moved: the meshes are the very same.
    EXPECT_EQ(last().meshes[1].mesh.get(), fx.scene.frames3d[drawn - 1].meshes[1].mesh.get());
}

// Follows two meshes through weak pointers, so the test itself does not keep them alive.
TEST_F(View3dTest, AStillViewReleasesTheMeshesItNoLongerShowsAndKeepsItsOwn) {
    enter3d();
    std::weak_ptr<const MeshData> old = last().meshes[0].mesh;
    editor.edit("f:1:N", [](Document& d) { d["objects"]["1"]["N"] = 30; });
    tick();
    std::weak_ptr<const MeshData> shown = last().meshes[0].mesh;
    // The first recorded frame still holds the old mesh, so two living meshes are compared here.
    ASSERT_NE(shown.lock(), old.lock());
    // The recorded frames own their meshes too; while they are kept, the old one could never
    // expire.
    fx.scene.frames3d.clear(); // the page keeps no frames
    const size_t drawn = fx.scene.frames3d.size();
    tick(200); // a still view: nothing is drawn
    EXPECT_EQ(fx.scene.frames3d.size(), drawn);
    EXPECT_TRUE(old.expired()) << "the 15-tooth gear's mesh is released";
    editor.select(1); // the parts are gathered again
    tick();
    // Had the view let go of its mesh, lock() would give null here and the new frame would hold a
    // different one.
    EXPECT_EQ(last().meshes[0].mesh, shown.lock()) << "the shown gear's mesh is kept, not built again";
}

TEST_F(View3dTest, AfterALongChainTheViewHoldsRoomOnlyForWhatItShows) {
    editor.select(1);
    editor.addChild("chain");
    const int chain = *selectedObject(editor.doc());
    // The long distance is what brings the chain to more than 300 links, enough for leftover room
    // to show.
    editor.edit(std::nullopt, [chain](Document& d) { (*findObject(d, chain))["distanceTarget"] = 2000; });
    enter3d();
    ASSERT_GT(editor.view3d().parts().size(), 300u) << "every link is a part";
    editor.select(chain);
    editor.removeSelected();
    tick();
    ASSERT_EQ(editor.view3d().parts().size(), 1u);
    // The capacity is checked because a vector that shrinks in size normally keeps its storage.
    EXPECT_LT(editor.view3d().parts().capacity(), 8u) << "no room kept for the links that went";
}

TEST_F(View3dTest, AClickPicksThePartUnderThePointerAndEmptySpaceDeselects) {
    addGear();
    // An added gear comes selected, so without this the pick below would prove nothing.
    editor.select(std::nullopt);
    enter3d();
    const Part3d& second = editor.view3d().parts()[1];
    // Aims at the middle of the part's thickness, so the projected point falls on the solid from
    // the fitted camera.
    click(onCanvas({second.x, second.y, second.thickness / 2}));
    EXPECT_EQ(selectedObject(editor.doc()), second.id);
    click({3, 3});
    EXPECT_EQ(selectedObject(editor.doc()), std::nullopt);
}

TEST_F(View3dTest, DragsOrbitAndPanTheCameraTowardsTheirGoal) {
    enter3d();
    const Camera3d start = camera();
    View3d& v = editor.view3d();
    // Off the gear (a press on its marker would turn the train instead).
    v.press(0, false, 20, 20);
    v.move(70, 20);
    v.release();
    // The camera glides after the pointer, so it gets 960 ms to arrive before the exact angles are
    // checked.
    tick(60);
    // The drag went 50 px to the right, which turns the yaw by -0.4 rad; with no vertical movement
    // the pitch stays as it was.
    EXPECT_NEAR(camera().yaw, start.yaw - 0.008 * 50, 1e-6);
    EXPECT_NEAR(camera().pitch, start.pitch, 1e-9);
    const Vec3 target = camera().target;
    // Button 2 moves the camera's target where button 0 turned the camera around it.
    v.press(2, false, 20, 20);
    v.move(20, 80);
    v.release();
    tick(60);
    EXPECT_GT(length(camera().target - target), 1);
    EXPECT_EQ(selectedObject(editor.doc()), std::nullopt); // drags pick nothing
}

TEST_F(View3dTest, TheWheelZoomsAndEveryZoomCommandFitsTheLayer) {
    enter3d();
    const double fitted = camera().dist;
    editor.view3d().wheel(300, false);
    tick();
    // A wheel delta scales the distance exponentially: 300 gives exp(0.45), about 1.57 times as
    // far away.
    EXPECT_NEAR(camera().dist, fitted * std::exp(300 * 0.0015), 1e-6 * fitted);
    for (const char* command : {"zoom_all", "zoom_selection"}) {
        SCOPED_TRACE(command);
        // Moves the camera off the fit first, so that each command has something to restore.
        // Nothing is selected, and zoom_selection still has to fit the layer.
        editor.view3d().wheel(-200, false);
        editor.runCommand(command);
        tick(40); // the 420 ms glide
        EXPECT_NEAR(camera().dist, fitted, 1e-6 * fitted);
    }
}

// The lock covers drags, the wheel and the zoom commands. The camera is compared for exact
// equality, since it should not have been touched at all.
TEST_F(View3dTest, ALockedViewKeepsItsCameraButStillPicks) {
    enter3d();
    View3d& v = editor.view3d();
    v.setLocked(true);
    const Camera3d before = camera();
    v.press(0, false, 20, 20);
    v.move(90, 60);
    v.release();
    v.wheel(400, false);
    editor.runCommand("zoom_all");
    tick(40);
    EXPECT_EQ(camera().yaw, before.yaw);
    EXPECT_EQ(camera().dist, before.dist);
    EXPECT_EQ(camera().target.x, before.target.x);
    const Part3d& gear = v.parts()[0];
    // The camera has not moved, so the projected point is still right, and picking has to work in
    // spite of the lock.
    click(onCanvas({gear.x, gear.y, gear.thickness / 2}));
    EXPECT_EQ(selectedObject(editor.doc()), gear.id);
}

TEST_F(View3dTest, SelectingOnAnotherLayerShowsAndFitsThatLayer) {
    enter3d();
    editor.select(1);
    editor.addChild("gear");
    const int axleGear = *selectedObject(editor.doc());
    // Changing the connection puts the new gear on the root's axle and so on another layer, while
    // the 3D view is already open.
    editor.edit(std::nullopt, [&](Document& d) { d["objects"][std::to_string(axleGear)]["connection"] = "axle"; });
    editor.select(axleGear);
    tick();
    const std::optional<int> layer = editor.view3d().layer();
    ASSERT_TRUE(layer.has_value());
    EXPECT_NE(*layer, 0);
    // Only the axle gear is left in view; the root belongs to the other layer.
    ASSERT_EQ(editor.view3d().parts().size(), 1u);
    EXPECT_EQ(editor.view3d().parts()[0].id, axleGear);
    // Fitted at once: the target is the new part's box centre already.
    const std::optional<FitBox> box = partsFitBox(editor.view3d().parts());
    ASSERT_TRUE(box.has_value());
    EXPECT_NEAR(camera().target.x, (box->x0 + box->x1) / 2, 1e-6);
    EXPECT_NEAR(camera().target.y, (box->y0 + box->y1) / 2, 1e-6);
}

TEST_F(View3dTest, DraggingAFirstToothMarkerTurnsTheTrain) {
    enter3d();
    const Part3d& gear = editor.view3d().parts()[0];
    ASSERT_TRUE(gear.decor && gear.decor->marker);
    const PlaneFrame turned = turnedFrame(gear);
    const Point c = gear.decor->marker->centre;
    // The marker's centre is given in the gear's own plane, so it goes through the turned frame to
    // get its place in the world at the current angle.
    const Point world = turned.origin + c.x * turned.ex + c.y * turned.ey;
    const CanvasPoint at = onCanvas({world.x, world.y, topHeight(gear)});
    // Without a press this is only a hover; it has to report the same target as the press that
    // follows.
    EXPECT_EQ(editor.view3d().move(at.x, at.y), "handle");
    const double before = editor.thetas().empty() ? 0 : editor.thetas()[0];
    EXPECT_EQ(editor.view3d().press(0, false, at.x, at.y), "handle");
    // A quarter turn about the centre, in small steps.
    const double r = std::hypot(world.x - gear.x, world.y - gear.y);
    for (int i = 1; i <= 10; ++i) {
        // Each angle is taken from the marker's starting point, so the steps do not build up
        // errors: ten times 0.157 is 1.57 rad, a quarter turn.
        const double a = std::atan2(world.y - gear.y, world.x - gear.x) + 0.157 * i;
        const CanvasPoint q = onCanvas({gear.x + r * std::cos(a), gear.y + r * std::sin(a), topHeight(gear)});
        editor.view3d().move(q.x, q.y);
        // A refresh after every move lets the train follow the pointer bit by bit.
        tick();
    }
    editor.view3d().release();
    ASSERT_FALSE(editor.thetas().empty());
    // The bound is loose on purpose: it asks that the train really turned, not by exactly how
    // much.
    EXPECT_GT(std::fabs(editor.thetas()[0] - before), 1.0);
    EXPECT_NEAR(camera().yaw, 0, 1e-12); // a turn does not orbit
}

TEST_F(View3dTest, TheSavedViewKeepsTheCameraAndComesBackIn3d) {
    enter3d();
    // Zooming and orbiting take the camera away from the fit; otherwise a view that was merely
    // fitted again would pass as restored.
    editor.view3d().wheel(200, false);
    editor.view3d().press(0, false, 10, 10);
    editor.view3d().move(60, 30);
    editor.view3d().release();
    // Lets the glide end, so the saved camera is one at rest.
    tick(80);
    editor.captureView();
    const Json view = editor.doc()["view"];
    EXPECT_EQ(view["mode"], "3d");
    ASSERT_TRUE(view.contains("v3"));
    EXPECT_EQ(view["v3"]["t"].size(), 3u);

    // A second editor on its own platform shares nothing with the first but the saved view.
    FakePlatform other;
    other.scene.drawsIn3d = true;
    Editor restored{other.platform};
    restored.setCanvasSize(800, 600);
    restored.start();
    ASSERT_TRUE(restored.restoreView(view));
    restored.frame(5000);
    // The camera is read after two refreshes, so neither entering 3D nor a later frame may replace
    // it with a fit.
    restored.frame(5016);
    EXPECT_EQ(restored.viewMode(), "3d");
    const Camera3d& c = restored.view3d().orbit().camera();
    EXPECT_NEAR(c.dist, view["v3"]["d"].get<double>(), 1e-9);
    EXPECT_NEAR(c.yaw, view["v3"]["y"].get<double>(), 1e-9);
    EXPECT_NEAR(c.pitch, view["v3"]["p"].get<double>(), 1e-9);
}

TEST_F(View3dTest, TheProjectionSettingSwitchesThePerspective) {
    enter3d();
    // A new document starts with the parallel projection.
    EXPECT_TRUE(last().camera.ortho);
    editor.editSettings("projection", "perspective");
    tick();
    EXPECT_FALSE(last().camera.ortho);
}

// Racks, chain links and the belt keep moving frame after frame; a rack that
// comes to show other teeth gets its new solid.
TEST_F(View3dTest, RacksLinksAndBeltsFollowTheTurningTrain) {
    editor.select(1);
    editor.addChild("rack"); // meshes with the root: layer 0
    const int rack = *selectedObject(editor.doc());
    // A child is attached to the selected object, and adding one moves the selection to it, so the
    // root is selected again before each addition.
    editor.select(1);
    editor.addChild("belt"); // both sets sit on the root's axle: layer 1
    editor.select(1);
    editor.addChild("chain");
    const int chain = *selectedObject(editor.doc());
    struct Case {
        int select;
        PartShape moving;
    } cases[] = {{rack, PartShape::Rack}, {chain, PartShape::Belt}, {chain, PartShape::Link}};
    enter3d();
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.moving));
        // The case before left the train running, and togglePlay() below has to start it.
        editor.freeze();
        // Selecting the object brings its layer, and with it the shape to be watched, into view.
        editor.select(c.select);
        tick();
        // This has to be a copy: a reference would show the moved parts and the comparison would
        // find no difference.
        const std::vector<Part3d> before = editor.view3d().parts();
        auto find = [&](const std::vector<Part3d>& parts) {
            for (size_t i = 0; i < parts.size(); ++i)
                if (parts[i].shape == c.moving) return i;
            // The size stands for "not found" and fails the check below.
            return parts.size();
        };
        const size_t at = find(before);
        ASSERT_LT(at, before.size());
        editor.togglePlay();
        tick(90);
        const std::vector<Part3d>& after = editor.view3d().parts();
        // With the same number of parts, the index found before the run can be used again after
        // it.
        ASSERT_EQ(after.size(), before.size());
        const Part3d &p0 = before[at], &p1 = after[at];
        // Which value moves depends on the shape, so a change in one of them is enough.
        EXPECT_TRUE(p0.x != p1.x || p0.y != p1.y || p0.rot != p1.rot || p0.shift != p1.shift ||
                    p0.pathStart != p1.pathStart);
        for (const MeshDraw& m : last().meshes) {
            ASSERT_TRUE(m.mesh);
            EXPECT_FALSE(m.mesh->empty()) << m.key;
            // Belt meshes, told by their key, carry a bend, and no other mesh may have one.
            EXPECT_EQ(m.bend.has_value(), m.key.find("|belt") != std::string::npos) << m.key;
        }
    }
}

} // namespace
} // namespace cogsmith

// Crossed-axis pairs in the editor and the 3D view: the one-selection rule,
// "Add New" with the remembered type, the type change, removal and undo, the
// pair drawn in place of the layer, turned by the drive and by hand.
#include "app/editor.h"

#include "document/gear_pair.h"
#include "support/fake_platform.h"
#include "views/scene_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>
#include <string>

namespace cogsmith {
namespace {

using testing_support::FakePlatform;

// Runs a whole editor on a fake platform at a fixed canvas of 800 by 600 and steps its frames by
// hand, so results do not depend on real time.
class PairViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the editor starts, so the 3D view has a scene that takes its frames.
        fx.scene.drawsIn3d = true;
        editor.setCanvasSize(800, 600);
        editor.start();
        editor.freeze();
    }
    // The clock moves on by 16 per frame and is kept between calls, so time never runs backwards
    // within a test.
    void tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) editor.frame(now += 16);
    }
    // The type is read from storage when a pair is added, so it is written first. The frame
    // afterwards makes sure there is a drawn picture for last() to return.
    void addPair(const std::string& type) {
        fx.storage.values["cs3.pro.gear3dtype"] = type;
        editor.addPair();
        tick();
    }
    // Needs at least one 3D frame to have been drawn. It refers to the newest one at the time of
    // the call, so copy what must be compared after further frames.
    const Frame3d& last() const { return fx.scene.frames3d.back(); }
    const Camera3d& camera() const { return editor.view3d().orbit().camera(); }
    // A point that cannot be projected comes back as (-1, -1), which fails the inside-the-canvas
    // checks.
    CanvasPoint onCanvas(Vec3 p) const { return projectToCanvas(camera(), p, 800, 600).value_or(CanvasPoint{-1, -1}); }
    double theta() const { return editor.thetas().empty() ? 0 : editor.thetas()[0]; }

    // Declared ahead of the editor, which is built from its platform and must be destroyed first.
    FakePlatform fx;
    Editor editor{fx.platform};
    double now = 1000;
};

TEST_F(PairViewTest, AddNewTakesTheRememberedTypeSelectsItAndShowsItIn3d) {
    // Something is selected beforehand, so the check that the object lets go has something to
    // show.
    editor.select(editor.model().design().rootId);
    addPair("worm");
    ASSERT_TRUE(editor.selectedPair());
    EXPECT_EQ(findPair(editor.doc(), *editor.selectedPair())->at("type"), "worm");
    EXPECT_FALSE(selectedObject(editor.doc())) << "one thing is selected at a time";
    EXPECT_EQ(editor.viewMode(), "3d");
    ASSERT_TRUE(editor.view3d().pairScene());
    const Frame3d& f = last();
    ASSERT_EQ(f.meshes.size(), 2u) << "the pair in place of the layer";
    // The first member takes the selection colour and the second the fill colour; comparing the
    // blue part is enough to tell which was used.
    EXPECT_DOUBLE_EQ(f.meshes[0].colour.b, f.colours.sel.b);
    EXPECT_DOUBLE_EQ(f.meshes[1].colour.b, f.colours.fill.b);
    EXPECT_FALSE(f.decors.empty());
    // Fitted: both members' centres lie on the canvas.
    for (const PairFrame& frame : editor.view3d().pairScene()->model().frames) {
        const CanvasPoint p = onCanvas({frame.origin[0], frame.origin[1], frame.origin[2]});
        EXPECT_TRUE(p.x > 0 && p.x < 800 && p.y > 0 && p.y < 600);
    }
    // Without a remembered type (or a word that is none) a bevel pair comes.
    fx.storage.values["cs3.pro.gear3dtype"] = "helix";
    editor.addPair();
    EXPECT_EQ(findPair(editor.doc(), *editor.selectedPair())->at("type"), "bevel");
}

// Letting go ends the selection and the pair's scene, while the pair itself stays in the document
// and can be selected again by id.
TEST_F(PairViewTest, SelectingAnObjectOrGoingBackTo2dLetsThePairGo) {
    addPair("screw");
    editor.select(editor.model().design().rootId);
    EXPECT_FALSE(editor.selectedPair());
    EXPECT_FALSE(editor.view3d().pairScene());
    editor.selectPair(1);
    EXPECT_FALSE(selectedObject(editor.doc()));
    editor.setViewMode("2d");
    EXPECT_FALSE(editor.selectedPair());
    // The entry is taken out altogether, not left behind as null.
    EXPECT_FALSE(editor.doc().contains("selected3d"));
    EXPECT_EQ(readPairs(editor.doc()).size(), 1u) << "the pair itself stays";
}

// Undo restores an older document, which here held a selected pair; in 2D that selection must be
// dropped again or Delete would remove a pair nobody can see.
TEST_F(PairViewTest, UndoIn2dBringsNoHiddenPairSelectionBack) {
    addPair("worm");
    const int id = *editor.selectedPair();
    ASSERT_TRUE(editor.setPairField(id, "module", 3)); // recorded with the pair selected
    editor.setViewMode("2d");
    editor.undo();
    EXPECT_FALSE(editor.selectedPair());
    EXPECT_FALSE(editor.doc().contains("selected3d"));
    editor.handleKey(KeyPress{"Delete", false, false, false, false, "stage", false});
    EXPECT_EQ(readPairs(editor.doc()).size(), 1u) << "Delete in 2D leaves the pairs alone";
    editor.addChild("gear");
    EXPECT_TRUE(normaliseDocument(editor.doc())->contains("selectedId"));
    // Normalising must change nothing: identical text shows the document already obeys the rule of
    // one selection.
    EXPECT_EQ(writeJson(*normaliseDocument(editor.doc())), writeJson(editor.doc())) << "one thing selected";
}

// Each action is taken back by a single undo: the change of type, the removal and the clearing.
TEST_F(PairViewTest, TheTypeButtonsRemoveAndClearAreUndoableEdits) {
    addPair("worm");
    const int id = *editor.selectedPair();
    editor.changePairType("screw");
    EXPECT_EQ(findPair(editor.doc(), id)->at("type"), "screw");
    EXPECT_EQ(fx.storage.values["cs3.pro.gear3dtype"], "screw") << "remembered for the next Add New";
    editor.undo();
    EXPECT_EQ(findPair(editor.doc(), id)->at("type"), "worm");

    // Selected explicitly, so the removal does not depend on which selection the undo restored.
    editor.selectPair(id);
    editor.removeSelected(); // the remove key with a pair selected
    EXPECT_TRUE(readPairs(editor.doc()).empty());
    EXPECT_FALSE(editor.selectedPair());
    EXPECT_TRUE(findObject(editor.doc(), editor.model().design().rootId)) << "the train is untouched";
    editor.undo();
    EXPECT_EQ(readPairs(editor.doc()).size(), 1u);

    // One pair came back by undo and this makes two, so the last check shows that clearing both
    // was one step.
    addPair("screw");
    editor.clearPairs();
    EXPECT_TRUE(readPairs(editor.doc()).empty());
    editor.undo();
    EXPECT_EQ(readPairs(editor.doc()).size(), 2u);
}

TEST_F(PairViewTest, AFieldEditResizesTheShownPairAndMergesIntoOneStep) {
    addPair("screw");
    const int id = *editor.selectedPair();
    const size_t steps = editor.history().undoSize();
    EXPECT_TRUE(editor.setPairField(id, "N2", 30));
    // The second edit of the same field joins the first, so the history grows by one and not by
    // two.
    EXPECT_TRUE(editor.setPairField(id, "N2", 36));
    EXPECT_EQ(editor.history().undoSize(), steps + 1);
    EXPECT_FALSE(editor.setPairField(id, "starts", 2)) << "a screw pair has no starts";
    // The shown pair is read after a frame, once the scene has had the chance to take up the edit.
    tick();
    EXPECT_EQ(editor.view3d().pairScene()->pair().screw()->N2, 36);
}

TEST_F(PairViewTest, TheDriveTurnsBothMembersAtTheRatio) {
    addPair("screw");
    const PairScene& scene = *editor.view3d().pairScene();
    const std::array<double, 2> before = scene.angles(theta());
    // Copied, because last() will mean a later frame once the drive has run.
    const Mat4 model0 = last().meshes[1].model;
    editor.togglePlay();
    tick(40);
    const double turned = theta();
    // Fatal: without a turn the quotient below would be zero by zero.
    ASSERT_GT(std::fabs(turned), 0.01);
    const std::array<double, 2> after = scene.angles(turned);
    // Differences are used so that the members' starting angles cancel out and just the rate is
    // left.
    EXPECT_NEAR((after[1] - before[1]) / (after[0] - before[0]), scene.model().turns[1].rate, 1e-9);
    EXPECT_NE(last().meshes[1].model.m, model0.m) << "drawn at the new angles";
}

TEST_F(PairViewTest, ResettingTheAnimationPutsTheFollowerBackOnItsDriver) {
    addPair("screw");
    // Backlash gives the second member play to lag in; without it there would be no gap for the
    // reset to close.
    editor.setPairField(*editor.selectedPair(), "backlash", 1);
    tick();
    editor.togglePlay();
    tick(30);
    editor.togglePlay();
    tick(60);
    const PairScene& scene = *editor.view3d().pairScene();
    // Checked first, since a follower already on its driver would make the reset look right
    // without doing anything.
    ASSERT_NE(scene.follower(), theta()) << "the follower trails across the backlash";
    editor.resetAnimation();
    tick();
    EXPECT_EQ(theta(), 0);
    EXPECT_EQ(scene.follower(), 0);
}

// A self-locking worm cannot be driven from its wheel, so pulling the wheel's handle must leave
// the drive angle alone.
TEST_F(PairViewTest, AHandOnTheSelfLockingWormsWheelLeavesTheWormStanding) {
    addPair("worm");
    const PairScene& scene = *editor.view3d().pairScene();
    ASSERT_TRUE(scene.model().selfLocking);
    std::optional<PairMarker> wheel;
    // Member 0 is the worm and 1 the wheel; the first marker on the wheel will do as a handle.
    for (const PairMarker& m : scene.markers(theta(), FaceContext{}))
        if (m.member == 1 && !wheel) wheel = m;
    ASSERT_TRUE(wheel);
    const CanvasPoint at = onCanvas(wheel->centre);
    // Moving there reports a handle before anything is pressed, so the press that follows is known
    // to land on it.
    EXPECT_EQ(editor.view3d().move(at.x, at.y), "handle");
    ASSERT_EQ(editor.view3d().press(0, false, at.x, at.y), "handle");
    const double before = theta();
    // Ten moves of 8 across and 3 down, with a frame after each, end 80 and 30 away from the
    // press, far enough to turn a wheel that was free.
    for (int i = 1; i <= 10; ++i) {
        editor.view3d().move(at.x + 8 * i, at.y + 3 * i);
        tick();
    }
    editor.view3d().release();
    tick(5);
    // Exact equality on purpose: not even a small slip is allowed, nor any movement in the frames
    // after the release.
    EXPECT_EQ(theta(), before);
    EXPECT_TRUE(editor.selectedPair()) << "a press on the pair does not pick";
    EXPECT_NEAR(camera().yaw, 0, 1e-12) << "a turn does not orbit";
}

// The paths of the bottom line with that class ("readout hint", "readout hud").
std::vector<std::string> readouts(const SceneTree& tree, const std::string& cls) {
    // Looks two levels down, at the nodes inside the groups under node 0, and compares the whole
    // class text. A path without data still counts, as an empty string.
    std::vector<std::string> out;
    for (int group : tree.children(0))
        for (int node : tree.children(group))
            if (const std::string* c = tree.attribute(node, "class"); c && *c == cls)
                out.push_back(tree.attribute(node, "d") ? *tree.attribute(node, "d") : "");
    return out;
}

TEST_F(PairViewTest, TheBottomLineIn3dCountsEachMembersTurnsAndTheRatio) {
    addPair("worm");
    // The animation is not playing, so after ten frames both members still read 0.00 turns.
    tick(10);
    const SceneTree& tree = editor.sceneTree();
    // The line is drawn as outlines, so the expected words are turned into path data the same way
    // before comparing.
    EXPECT_EQ(readouts(tree, "readout hint"),
              std::vector<std::string>{readoutPathData("wheel: zoom \u00b7 drag: rotate \u00b7 shift-drag: pan \u00b7 "
                                                       "double-click: fit")});
    EXPECT_EQ(readouts(tree, "readout scale"), std::vector<std::string>{""}) << "no scale in 3D";
    // The ratio is wheel over worm, 1 / 30 = 0.0333, the inverse of the panel's 30:1.
    EXPECT_EQ(readouts(tree, "readout hud"),
              (std::vector<std::string>{readoutPathData("Worm 0.00 rev"), readoutPathData("Wheel 0.00 rev"),
                                        readoutPathData("ratio 0.0333")}));
    // Back in 2D: the 2D hint and the scale.
    editor.setViewMode("2d");
    tick();
    EXPECT_EQ(readouts(tree, "readout hint"),
              std::vector<std::string>{readoutPathData("wheel: zoom \u00b7 drag: pan \u00b7 double-click: fit")});
    EXPECT_NE(readouts(tree, "readout scale"), std::vector<std::string>{""});
}

TEST_F(PairViewTest, ExportingTheSelectedPairWritesBothMembersAsMeshesOnly) {
    addPair("screw");
    std::string name;
    size_t bytes = 0;
    // Catches the export in memory: the name and size are noted and nothing is written to disk.
    editor.setFileSaver([&](const std::string& file, const std::string&, const std::vector<std::uint8_t>& data) {
        name = file;
        bytes = data.size();
    });
    ASSERT_TRUE(editor.runCommand("export_stl_selected"));
    // The name is built from the pair itself: 12 and 24 teeth and module 2.
    EXPECT_EQ(name, "cs_screwgear N12-24 M2.stl");
    // A binary STL opens with an 80-byte header and a 4-byte count, so more than 84 bytes means
    // there are triangles in it.
    EXPECT_GT(bytes, 84u);
    // Emptied first, so a name left from the STL export cannot pass for a new file; the SVG
    // command must save nothing and show a message instead.
    name.clear();
    editor.runCommand("export_svg_selected");
    EXPECT_TRUE(name.empty());
    ASSERT_FALSE(fx.page.messages.empty());
    EXPECT_EQ(fx.page.messages.back(), std::make_pair(std::string("Export"),
                                                      std::string("A 3D gear pair is exported as STL or OBJ.")));
}

} // namespace
} // namespace cogsmith

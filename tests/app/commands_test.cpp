/*
 * Runs the editor's named commands and its keyboard handling against a fake platform, and checks
 * what reaches the document, the undo history, the page and the log. The command tests share a
 * fixture that starts the editor; the keyboard test builds its own editor for each row of a table.
 * Commands go in through runCommand and keys through handleKey, and their effects are read back
 * from the editor or from the lists the fake keeps. Zooms that glide show up there only after a
 * later frame.
 */
#include "app/editor.h"

#include "support/fake_platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cogsmith {
namespace {

using testing_support::FakePlatform;

class CommandTest : public ::testing::Test {
protected:
    void SetUp() override { editor.start(); }
    // Looked up afresh on each call, so no test holds a reference into the document across a
    // command that may replace it.
    const Json& settings() const { return editor.doc()["settings"]; }

    // Must stay declared before the editor: members are built in this order and destroyed in
    // reverse, so the platform exists for the editor's whole life.
    FakePlatform fx;
    Editor editor{fx.platform};
};

TEST_F(CommandTest, DisplaySwitchesInvertWithoutAnUndoStep) {
    // Each switch is run twice, so it ends where it began and the next key starts from untouched
    // settings.
    for (const char* key : {"grid", "guides", "labels", "centerMarks", "curveTypes", "bezierNodes", "lineOfAction",
                            "lostMotion"}) {
        SCOPED_TRACE(key);
        const bool before = settings()[key].get<bool>();
        EXPECT_TRUE(editor.runCommand(std::string("set_") + key));
        EXPECT_EQ(settings()[key], !before);
        EXPECT_TRUE(editor.runCommand(std::string("set_") + key));
        EXPECT_EQ(settings()[key], before);
    }
    EXPECT_EQ(editor.history().undoSize(), 0u);
}

TEST_F(CommandTest, AnAbsentLostMotionCountsAsOn) {
    Document doc = defaultDocument();
    // With the key gone, the toggle has no stored value to invert. Reading the gap as true makes
    // the first run write false; reading it as false would write true and fail here.
    doc["settings"].erase("lostMotion");
    editor.replaceDocument(doc, true, false);
    editor.runCommand("set_lostMotion");
    EXPECT_EQ(settings()["lostMotion"], false);
}

TEST_F(CommandTest, ThemesAndUnits) {
    EXPECT_TRUE(editor.runCommand("theme_dark"));
    EXPECT_EQ(settings()["theme"], "dark");
    EXPECT_EQ(editor.history().undoSize(), 0u);
    EXPECT_TRUE(editor.runCommand("units_imperial"));
    EXPECT_EQ(settings()["unitSystem"], "imperial");
    // The theme change left the history empty, and the units change adds the one step. Undo
    // therefore returns the units to metric while the theme stays dark.
    EXPECT_EQ(editor.history().undoSize(), 1u);
    EXPECT_TRUE(editor.runCommand("undo"));
    EXPECT_EQ(settings()["unitSystem"], "metric");
    EXPECT_EQ(settings()["theme"], "dark");
    EXPECT_TRUE(editor.runCommand("redo"));
    EXPECT_EQ(settings()["unitSystem"], "imperial");
}

TEST_F(CommandTest, NewAndCloseStartAFreshDesign) {
    for (const char* id : {"new", "close"}) {
        SCOPED_TRACE(id);
        editor.addChild("gear");
        // Guards the check below: with two objects here, a count of one afterwards can't come from
        // a command that did nothing.
        ASSERT_EQ(editor.doc()["objects"].size(), 2u);
        EXPECT_TRUE(editor.runCommand(id));
        EXPECT_EQ(editor.doc()["objects"].size(), 1u);
        EXPECT_EQ(editor.history().undoSize(), 0u);
    }
}

TEST_F(CommandTest, ExportsGoToThePageWithoutAHost) {
    struct Case {
        const char* id;
        const char* name;
        const char* mime;
    };
    // The _selected exports need a selection; without one the STL export gives a message and no
    // file, as the next test shows.
    editor.select(1);
    for (const Case c : {Case{"export_svg_all", "cs_gearset.svg", "image/svg+xml"},
                         Case{"export_dxf_all", "cs_gearset.dxf", "application/dxf"},
                         Case{"export_svg_selected", nullptr, "image/svg+xml"},
                         Case{"export_dxf_selected", nullptr, "application/dxf"},
                         Case{"export_stl_selected", nullptr, "model/stl"},
                         Case{"export_obj_selected", nullptr, "text/plain"}}) {
        SCOPED_TRACE(c.id);
        // Emptied on each pass so that the count of one below belongs to this export alone.
        fx.page.files.clear();
        EXPECT_TRUE(editor.runCommand(c.id));
        ASSERT_EQ(fx.page.files.size(), 1u);
        // A null name in the table leaves the file name unchecked; the type and non-empty data are
        // still required.
        if (c.name) {
            EXPECT_EQ(fx.page.files[0].name, c.name);
        }
        EXPECT_EQ(fx.page.files[0].mime, c.mime);
        EXPECT_FALSE(fx.page.files[0].data.empty());
    }
    EXPECT_TRUE(fx.page.messages.empty());
}

TEST_F(CommandTest, ExportOfNothingSelectedShowsTheMessage) {
    editor.select(std::nullopt);
    // True although nothing is exported: the result says that the id has an action, not that a
    // file came out.
    EXPECT_TRUE(editor.runCommand("export_stl_selected"));
    ASSERT_EQ(fx.page.messages.size(), 1u);
    EXPECT_EQ(fx.page.messages[0], (std::pair<std::string, std::string>{"Export", "Select an object first."}));
    EXPECT_TRUE(fx.page.files.empty());
}

TEST_F(CommandTest, ViewWebsiteAndZoom) {
    EXPECT_TRUE(editor.runCommand("view_2d"));
    EXPECT_TRUE(editor.runCommand("website"));
    EXPECT_EQ(fx.system.urls, std::vector<std::string>{"https://cogsmith.app/"});
    editor.addChild("gear"); // the fit changes
    // Counted after the child is added, so only the box sent by zoom_all makes up the difference
    // of one.
    const size_t boxes = fx.page.viewBoxes.size();
    EXPECT_TRUE(editor.runCommand("zoom_all"));
    editor.frame(fx.timers.time + 1000); // the glide has ended
    EXPECT_EQ(fx.page.viewBoxes.size(), boxes + 1);
}

TEST_F(CommandTest, IdsWithoutActionOnlyLog) {
    // The whole document is compared as text after the loop, so a change by any of the ids would
    // show. "set_" and "theme_neon" check that a known prefix alone is not enough.
    const std::string before = writeJson(editor.doc());
    for (const char* id : {"x", "open", "save", "save_as", "quit", "pro_new_view", "set_",
                           "theme_neon"}) {
        SCOPED_TRACE(id);
        fx.system.logLines.clear();
        EXPECT_FALSE(editor.runCommand(id));
        EXPECT_EQ(fx.system.logLines, std::vector<std::string>{std::string("menu: nothing for ") + id});
    }
    EXPECT_EQ(writeJson(editor.doc()), before);
}

TEST_F(CommandTest, FitKeepsEveryPartInsideTheCanvas) {
    editor.addChild("gear");
    // Twice as wide as high, which gives the ratio of 2.0 expected of the visible world at the
    // end.
    editor.setCanvasSize(1000, 500);
    editor.zoomToFitAll();
    const auto& box = fx.page.viewBoxes.back();
    // Root (15 teeth, module 2) at the origin: its tip circle of radius 17 lies
    // inside with the margin, in scene coordinates (y down).
    EXPECT_NEAR(box.y, -17 * 1.12, 1e-9);
    // The top edge is checked exactly at −17·1.12 = −19.04; the sides need only reach at least
    // that far from the origin.
    EXPECT_LT(box.x, -17 * 1.12 + 1e-9);
    EXPECT_GT(box.x + box.w, 17 * 1.12);
    const WorldRect seen = editor.navigation().visibleWorld();
    EXPECT_NEAR((seen.x1 - seen.x0) / (seen.y1 - seen.y0), 2.0, 1e-9);
}

// ---- Keyboard ----

enum class Effect { None, ClockToggled, Removed, Deselected, Fitted };

// One row of the keyboard table: the key, the result expected from handleKey, and the one effect
// it may have.
struct KeyCase {
    const char* name;
    KeyPress key;
    bool handled;
    Effect effect;
};

class Keyboard : public ::testing::TestWithParam<KeyCase> {};

TEST_P(Keyboard, ActsOnlyWhereItShould) {
    FakePlatform fx;
    Editor editor(fx.platform);
    editor.start();
    editor.addChild("gear"); // object 2, selected
    ASSERT_EQ(editor.doc()["selectedId"], 2);
    const double target = editor.clock().target;
    const size_t boxes = fx.page.viewBoxes.size();

    EXPECT_EQ(editor.handleKey(GetParam().key), GetParam().handled);
    const Effect e = GetParam().effect;
    // Each check compares two truths, so the expected effect must occur and the others must not.
    // For Deselected, the clock target, object 2 and the view boxes stay as they were and only
    // selectedId moves.
    EXPECT_EQ(editor.clock().target != target, e == Effect::ClockToggled);
    EXPECT_EQ(findObject(editor.doc(), 2) == nullptr, e == Effect::Removed);
    // Removing object 2 also takes the selection off it, so two effects satisfy this check.
    EXPECT_EQ(editor.doc()["selectedId"] != 2, e == Effect::Removed || e == Effect::Deselected);
    // The zooms glide: the view box reaches the page on the frames after the key.
    editor.frame(fx.timers.time + 1000);
    EXPECT_EQ(fx.page.viewBoxes.size() != boxes, e == Effect::Fitted);
}

// A plain key press with no modifier and no modal open. The values are given by position, so they
// depend on the field order of KeyPress.
KeyPress key(const char* name, const char* focus = "stage") { return KeyPress{name, false, false, false, false, focus, false}; }

// These helpers take the key by value and return the changed copy through the comma operator, so
// they wrap key() inside a table row.
KeyPress withCtrl(KeyPress k) { return k.ctrl = true, k; }
KeyPress withMeta(KeyPress k) { return k.meta = true, k; }
KeyPress withAlt(KeyPress k) { return k.alt = true, k; }
KeyPress withModal(KeyPress k) { return k.modalOpen = true, k; }

// The last argument turns each row's name into the test's name, so names must be unique and hold
// only letters and digits. Space acts with the focus on a button but not in text or a list.
INSTANTIATE_TEST_SUITE_P(
    Keys, Keyboard,
    ::testing::Values(KeyCase{"Space", key(" "), true, Effect::ClockToggled},
                      KeyCase{"SpaceOnAButton", key(" ", "button"), true, Effect::ClockToggled},
                      KeyCase{"SpaceInText", key(" ", "text"), false, Effect::None},
                      KeyCase{"SpaceInList", key(" ", "list"), false, Effect::None},
                      KeyCase{"Delete", key("Delete"), true, Effect::Removed},
                      KeyCase{"Backspace", key("Backspace"), true, Effect::Removed},
                      KeyCase{"BackspaceInText", key("Backspace", "text"), false, Effect::None},
                      KeyCase{"CtrlDelete", withCtrl(key("Delete")), false, Effect::None},
                      KeyCase{"MetaSpace", withMeta(key(" ")), false, Effect::None},
                      KeyCase{"AltF", withAlt(key("f")), false, Effect::None},
                      KeyCase{"DeleteUnderModal", withModal(key("Delete")), false, Effect::None},
                      KeyCase{"EscapeUnderModal", withModal(key("Escape")), false, Effect::None},
                      KeyCase{"LowerF", key("f"), true, Effect::Fitted},
                      KeyCase{"UpperF", key("F"), true, Effect::Fitted},
                      KeyCase{"Escape", key("Escape"), true, Effect::Deselected},
                      KeyCase{"ZoomSelection", key("s"), true, Effect::Fitted},
                      KeyCase{"ZoomConnection", key("C"), true, Effect::Fitted},
                      KeyCase{"Zoom100", key("1"), true, Effect::Fitted},
                      KeyCase{"ZoomInText", key("1", "text"), false, Effect::None},
                      KeyCase{"OtherKey", key("q"), false, Effect::None}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace cogsmith

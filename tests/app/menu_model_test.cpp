/*
 * Checks the menu without any window: its table of entries, the marks derived from the application
 * state, the accelerator texts and the window title. The mark tests feed a JSON state to menuMarks
 * and look up enabled and checked by id. The table test guards what those lookups rest on, namely
 * that an id occurs once.
 */
#include "app/menu_model.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>

namespace cogsmith {
namespace {

// Turns the list of marks into a map for lookup by id. A repeated id would silently replace the
// earlier mark.
std::map<std::string, MenuMark> marksById(const Json& state) {
    std::map<std::string, MenuMark> out;
    for (const MenuMark& m : menuMarks(state)) out[m.id] = m;
    return out;
}

// A full state in the 2D view with a mix of true and false settings. Each call parses a new
// object, so a test can change its copy freely.
Json state2d() {
    return Json::parse(R"({"canUndo": true, "canRedo": false, "hasSelection": false, "viewMode": "2d",
        "grid": true, "guides": false, "labels": true, "centerMarks": false, "curveTypes": true,
        "bezierNodes": false, "lineOfAction": true, "lostMotion": false, "theme": "dark",
        "unitSystem": "imperial", "info": true})");
}

TEST(MenuModel, MarksFollowTheReportedState) {
    const auto m = marksById(state2d());
    struct Case {
        const char* id;
        bool enabled;
        bool checked;
    };
    const Case cases[] = {
        {"undo", true, false},           {"redo", false, false},
        {"export_svg_selected", false, false}, {"export_obj_selected", false, false},
        {"export_svg_all", true, false}, {"zoom_selection", true, false},
        {"view_2d", true, true},         {"view_3d", true, false},
        {"info", true, true},            {"set_grid", true, true},
        {"set_guides", true, false},     {"set_curveTypes", true, true},
        {"set_lostMotion", true, false}, {"theme_dark", true, true},
        {"theme_light", true, false},    {"units_imperial", true, true},
        {"units_metric", true, false},   {"save", true, false},
        {"quit", true, false},
    };
    for (const Case& c : cases) {
        // Guards the lookups below, since at() throws for an unknown id.
        ASSERT_TRUE(m.count(c.id)) << c.id;
        EXPECT_EQ(m.at(c.id).enabled, c.enabled) << c.id;
        EXPECT_EQ(m.at(c.id).checked, c.checked) << c.id;
    }
}

TEST(MenuModel, ThreeDimensionalViewDisablesTheTwoDimensionalTools) {
    Json state = state2d();
    state["viewMode"] = "3d";
    // With a selection present, only the view mode can be the reason why "zoom_selection" is
    // disabled below. The same flag enables the export of the selection.
    state["hasSelection"] = true;
    const auto m = marksById(state);
    for (const char* id : {"zoom_selection", "zoom_connection", "zoom_100", "set_curveTypes", "set_bezierNodes"})
        EXPECT_FALSE(m.at(id).enabled) << id;
    EXPECT_TRUE(m.at("set_curveTypes").checked); // unavailable, yet still showing the setting
    EXPECT_TRUE(m.at("view_3d").checked);
    EXPECT_FALSE(m.at("view_2d").checked);
    EXPECT_TRUE(m.at("zoom_all").enabled);
    EXPECT_TRUE(m.at("export_stl_selected").enabled);
}

TEST(MenuModel, LostMotionIsOnWhenTheStateLeavesItOut) {
    // An empty object leaves out every key. The missing grid and canUndo read as false, while a
    // missing lostMotion reads as true.
    const auto m = marksById(Json::object());
    EXPECT_TRUE(m.at("set_lostMotion").checked);
    EXPECT_FALSE(m.at("set_grid").checked);
    EXPECT_FALSE(m.at("undo").enabled);
}

TEST(MenuModel, TableHasEveryIdOnceWithTheAccelerators) {
    std::set<std::string> ids;
    std::map<std::string, std::string> accelerators;
    for (const MenuEntry& e : menuEntries()) {
        // Entries may have an empty id, and more than one may do so; they are left out of the
        // uniqueness check.
        if (!e.id.empty()) {
            EXPECT_TRUE(ids.insert(e.id).second) << e.id;
        }
        if (!e.accelerator.empty() && !e.id.empty()) accelerators[e.id] = e.accelerator;
    }
    const std::map<std::string, std::string> expected = {
        {"new", "<Control>n"},   {"open", "<Control>o"}, {"close", "<Control>w"},
        {"save", "<Control>s"},  {"save_as", "<Control><Shift>s"}, {"quit", "<Control>q"},
        {"undo", "<Control>z"},  {"redo", "<Control><Shift>z"},
    };
    // Compares the whole map, so an accelerator added to an entry with an id fails the test until
    // it is listed here.
    EXPECT_EQ(accelerators, expected);
    EXPECT_EQ(menuEntries().front().id, "new");
    EXPECT_EQ(menuEntries().back().kind, MenuKind::About);
}

// Both functions have to agree on what is valid: where no chord can be parsed, the label is empty.
// The key is stored in lower case and shown in upper case, so "<Primary>Z" gives the key "z"
// without Shift and the label "Ctrl+Z". An unclosed modifier is refused like an unknown one.
TEST(MenuModel, AcceleratorsAsChordsAndHints) {
    struct Case {
        const char* accelerator;
        std::optional<KeyChord> chord;
        const char* label;
    };
    const Case cases[] = {
        {"<Control>n", KeyChord{true, false, "n"}, "Ctrl+N"},
        {"<Control><Shift>s", KeyChord{true, true, "s"}, "Ctrl+Shift+S"},
        {"<Primary>Z", KeyChord{true, false, "z"}, "Ctrl+Z"},
        {"", std::nullopt, ""},
        {"<Alt>x", std::nullopt, ""},     // a modifier the table does not use
        {"<Control>F10", std::nullopt, ""}, // a named key
        {"<Control", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseAccelerator(c.accelerator), c.chord) << c.accelerator;
        EXPECT_EQ(acceleratorLabel(c.accelerator), c.label) << c.accelerator;
    }
}

TEST(MenuModel, WindowTitle) {
    EXPECT_EQ(windowTitle("Untitled", false), "Untitled - Cogsmith Pro");
    // The star for unsaved changes follows the name directly, before the separator.
    EXPECT_EQ(windowTitle("Untitled", true), "Untitled* - Cogsmith Pro");
    EXPECT_EQ(windowTitle("gearset.cs", true), "gearset.cs* - Cogsmith Pro");
}

} // namespace
} // namespace cogsmith

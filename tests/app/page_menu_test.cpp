// The page's own menu bar in a plain browser: its model under a menu state,
// the keys it takes, and its items run on a real editor; with a desktop host
// it is absent.
#include "app/page_menu.h"

#include "app/desktop_bridge.h"
#include "app/menu_model.h"
#include "support/fake_platform.h"
#include "support/page_menu_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace cogsmith {
namespace {

using testing_support::FakePlatform;

// Returns a pointer into the list that was passed in, so that list has to outlive the result. Null
// means no menu has the label; the outline checks below dereference at once and so rely on the
// menu being there.
const Json* findMenu(const Json& menus, const std::string& label) {
    for (const Json& m : menus)
        if (m["label"] == label) return &m;
    return nullptr;
}

// Every item of a list, submenus' items included, in order.
void collect(const Json& items, std::vector<Json>& out) {
    // Depth first: a submenu's own entry is left out and its items take its place. Separators are
    // kept, so callers that want ids must skip them.
    for (const Json& item : items) {
        if (item["kind"] == "submenu") collect(item["items"], out);
        else out.push_back(item);
    }
}

// The items are copied out, so the flat list stays valid whatever happens to the menus it came
// from.
std::vector<Json> allItems(const Json& menus) {
    std::vector<Json> out;
    for (const Json& m : menus) collect(m["items"], out);
    return out;
}

// Gives a copy, because the flattened list lives only as long as the loop. The default "" in
// value() lets entries without an id be passed over instead of throwing.
Json itemById(const Json& menus, const std::string& id) {
    for (const Json& item : allItems(menus))
        if (item.value("id", "") == id) return item;
    // A null value stands for "not found"; callers can tell it from a real item with is_object().
    return Json();
}

// The kinds and ids (or submenu labels) of a list, as one readable line.
std::string outline(const Json& items) {
    // Recurses for submenus, so a submenu labelled Import that holds one item reads
    // "Import[import_link]". Comparing one line checks order, grouping and separators together.
    std::string out;
    for (const Json& item : items) {
        const std::string kind = item["kind"];
        if (!out.empty()) out += " ";
        // A separator has no id to read, so it must be told apart by its kind before the id is
        // fetched.
        if (kind == "separator") out += "|";
        else if (kind == "submenu") out += item["label"].get<std::string>() + "[" + outline(item["items"]) + "]";
        else out += item["id"].get<std::string>();
    }
    return out;
}

// Compares the page's menus with the shared table twice: by outline, for order and grouping, and
// by the full collection of ids, for anything lost or doubled.
TEST(PageMenus, TheNativeTableWithoutWhatOnlyTheDesktopProgramDoes) {
    const Json menus = pageMenus(menuStateJson(MenuState{}));
    std::vector<std::string> labels;
    for (const Json& m : menus) labels.push_back(m["label"].get<std::string>());
    // The order counts as well as the names, since whole vectors are compared.
    EXPECT_EQ(labels, (std::vector<std::string>{"File", "Edit", "View", "Web Views", "Help"}));

    // Quit and the trailing separator before it are gone; the submenus stay in place.
    EXPECT_EQ(outline((*findMenu(menus, "File"))["items"]),
              "new open | close | save save_as | Import[import_link] Export[export_svg_all export_svg_selected "
              "export_dxf_all export_dxf_selected export_stl_selected export_obj_selected] | share_link");
    // Cut, Copy, Paste and Select All are the browser's.
    EXPECT_EQ(outline((*findMenu(menus, "Edit"))["items"]), "undo redo");
    EXPECT_EQ(outline((*findMenu(menus, "Help"))["items"]), "help | website | about");

    // Every other id of the table is there exactly once.
    std::multiset<std::string> onPage, expected;
    // Multisets keep duplicates, so an id listed twice on the page fails the comparison; plain
    // sets would hide it.
    for (const Json& item : allItems(menus))
        if (item["kind"] != "separator") onPage.insert(item["id"].get<std::string>());
    // Table entries without an id have nothing to match on the page and are skipped; "quit" is the
    // one id left out by name.
    for (const MenuEntry& e : menuEntries())
        if (!e.id.empty() && e.id != "quit") expected.insert(e.id);
    EXPECT_EQ(onPage, expected);
}

// Sets a few fields away from their defaults and expects enabled, checked and the key hint to
// follow from that one state, with no editor involved.
TEST(PageMenus, MarksAndHintsFollowTheMenuState) {
    MenuState state;
    // Redo is not set here, so undo and redo are expected to differ: the first enabled, the second
    // disabled.
    state.canUndo = true;
    state.viewMode = "3d";
    state.grid = false;
    state.theme = Theme::Dark;
    state.unitSystem = UnitSystem::Imperial;
    const Json menus = pageMenus(menuStateJson(state));
    struct Case {
        const char* id;
        const char* kind;
        bool enabled, checked;
        const char* keys;
    };
    // Plain items report checked as false, and an item without a shortcut has an empty string as
    // its hint. In the either-or pairs the state picks one side: view mode "3d" checks view_3d and
    // leaves view_2d unchecked but enabled.
    const Case cases[] = {
        {"undo", "item", true, false, "Ctrl+Z"},
        {"redo", "item", false, false, "Ctrl+Shift+Z"},
        {"save_as", "item", true, false, "Ctrl+Shift+S"},
        {"close", "item", true, false, "Ctrl+W"},
        {"export_stl_selected", "item", false, false, ""},
        {"zoom_selection", "item", false, false, ""},
        {"view_3d", "check", true, true, ""},
        {"view_2d", "check", true, false, ""},
        {"set_grid", "check", true, false, ""},
        {"set_bezierNodes", "check", false, false, ""},
        {"set_lostMotion", "check", true, true, ""},
        {"theme_dark", "check", true, true, ""},
        {"theme_blueprint", "check", true, false, ""},
        {"units_imperial", "check", true, true, ""},
    };
    for (const Case& c : cases) {
        const Json item = itemById(menus, c.id);
        // Has to be fatal: an unknown id gives a null value, and reading its fields below would
        // throw. It ends the whole test, not just this case.
        ASSERT_TRUE(item.is_object()) << c.id;
        EXPECT_EQ(item["kind"], c.kind) << c.id;
        EXPECT_EQ(item["enabled"], c.enabled) << c.id;
        EXPECT_EQ(item["checked"], c.checked) << c.id;
        EXPECT_EQ(item["keys"], c.keys) << c.id;
    }
    EXPECT_EQ(itemById(menus, "save_as")["label"], "Save As…");
}

// The mapping needs just the key press, without menu state, so "undo" is returned whether or not
// there is anything to undo. Whether the item may run is settled later, by the menu itself.
TEST(PageMenus, KeysStandForTheTablesAccelerators) {
    struct Case {
        KeyPress key;
        std::optional<std::string> id;
    };
    // KeyPress is filled by position: key, Ctrl, Command, Alt, Shift, where the focus is, and
    // whether a dialog is open. Swapping two of the flags would still compile.
    auto ctrl = [](const char* k, bool shift = false) {
        return KeyPress{k, true, false, false, shift, "stage", false};
    };
    // Letters come in upper case with Shift, as a browser reports them. Shift has to match: Ctrl+N
    // gives "new", while Ctrl+Shift+N gives nothing. Redo answers to two presses, though its hint
    // names just one.
    const Case cases[] = {
        {ctrl("z"), "undo"},
        {ctrl("Z", true), "redo"},
        {ctrl("y"), "redo"},
        {ctrl("s"), "save"},
        {ctrl("S", true), "save_as"},
        {ctrl("o"), "open"},
        {ctrl("n"), "new"},
        {ctrl("w"), "close"},
        {KeyPress{"z", false, true, false, false, "stage", false}, "undo"}, // Command on a Mac keyboard
        {KeyPress{"z", true, false, false, false, "list", false}, "undo"},
        {KeyPress{"z", true, false, false, false, "text", false}, std::nullopt}, // the field's own undo
        {KeyPress{"s", true, false, false, false, "text", false}, "save"},       // saving while typing
        {KeyPress{"s", true, false, false, false, "stage", true}, std::nullopt},  // a dialog is open
        {KeyPress{"z", true, false, true, false, "stage", false}, std::nullopt},  // Alt held
        {KeyPress{"z", false, false, false, false, "stage", false}, std::nullopt},
        {ctrl("q"), std::nullopt}, // Quit is not on the page
        {ctrl("c"), std::nullopt}, // nor the browser's Copy
        {ctrl("n", true), std::nullopt},
        {ctrl("ArrowUp"), std::nullopt},
    };
    // An empty optional means the page leaves the key alone; the message names key, Shift and
    // focus so a failing row can be found.
    for (const Case& c : cases)
        EXPECT_EQ(pageMenuKey(c.key), c.id) << c.key.key << (c.key.shift ? " shift" : "") << " " << c.key.focus;
}

using PageMenuTest = testing_support::PageMenuFixture;

// Runs items by id and by key against a real editor, reading the model afresh after each change
// because enabled and checked follow the editor's state.
TEST_F(PageMenuTest, ItemsAndKeysRunTheEditorsCommands) {
    startApp();
    ASSERT_TRUE(menu->shown());
    EXPECT_EQ(menu->model()["menus"].size(), 5u);

    // activate() reports whether the item ran, so a disabled item answers false.
    EXPECT_FALSE(menu->activate("undo")); // nothing to undo: the item is disabled
    // The gear starts with 15 teeth, so this edit gives undo something to go back to: 30 to 15,
    // then 30 again by redo.
    setTeeth(30);
    EXPECT_TRUE(itemById(menu->model()["menus"], "undo")["enabled"].get<bool>());
    EXPECT_TRUE(menu->key(KeyPress{"z", true, false, false, false, "stage", false}));
    EXPECT_EQ(teeth(), 15);
    EXPECT_TRUE(menu->key(KeyPress{"y", true, false, false, false, "stage", false}));
    EXPECT_EQ(teeth(), 30);
    // Undo is available at this point, so the refusal comes from the text focus alone and the
    // teeth stay at 30.
    EXPECT_FALSE(menu->key(KeyPress{"z", true, false, false, false, "text", false}));
    EXPECT_EQ(teeth(), 30);

    // The item toggles: the grid was on, so one run leaves it unchecked.
    EXPECT_TRUE(menu->activate("set_grid"));
    EXPECT_FALSE(itemById(menu->model()["menus"], "set_grid")["checked"].get<bool>());
    EXPECT_TRUE(menu->activate("theme_light"));
    // Searching from position 0 tests for a prefix, so further classes may follow the theme's
    // name.
    EXPECT_EQ(fx.page.rootClasses.back().rfind("light", 0), 0u);

    EXPECT_TRUE(menu->activate("about"));
    // Fatal, because the next lines index the first message.
    ASSERT_EQ(fx.page.messages.size(), 1u);
    EXPECT_EQ(fx.page.messages[0].first, "About Cogsmith Pro");
    EXPECT_EQ(fx.page.messages[0].second, "Cogsmith Pro\nInvolute gear designer and simulator.\nhttps://cogsmith.app/");

    // What the page does not list is not run, even when the editor knows it.
    EXPECT_FALSE(menu->activate("quit"));
    // Unknown and empty ids get the same plain false as a disabled item; the result does not say
    // which it was.
    EXPECT_FALSE(menu->activate("no_such_item"));
    EXPECT_FALSE(menu->activate(""));
}

// With a host present the same calls as above must do nothing at all: no items, no keys, no
// message.
TEST_F(PageMenuTest, AbsentInTheDesktopWindow) {
    // Set before the app starts, so the menu meets the host from the beginning.
    fx.host.isPresent = true;
    startApp();
    EXPECT_FALSE(menu->shown());
    // The absent menu is still a full object with an empty list, so a reader can walk "menus"
    // without a special case.
    EXPECT_EQ(menu->model(), (Json{{"shown", false}, {"menus", Json::array()}}));
    // Makes an undoable edit first; otherwise undo would be refused for having nothing to undo,
    // and the test would prove nothing about the host.
    setTeeth(30);
    EXPECT_FALSE(menu->activate("undo"));
    EXPECT_FALSE(menu->key(KeyPress{"z", true, false, false, false, "stage", false}));
    EXPECT_EQ(teeth(), 30);
    // This item ran in the browser case without any preparation, so the host is what stops it
    // here.
    EXPECT_FALSE(menu->activate("about"));
    EXPECT_TRUE(fx.page.messages.empty());
}

} // namespace
} // namespace cogsmith

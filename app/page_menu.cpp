/*
 * Builds the page's own menu bar as JSON from the menu table and the current menu state, and turns
 * menu choices and key presses into editor commands. A key press is first matched to an item id
 * and then takes the same path as a choice from the menu: the id must be listed on the page and
 * its mark enabled before the command runs. With a desktop host present the menu list is empty and
 * each activation is turned down.
 */
#include "app/page_menu.h"

#include "app/desktop_bridge.h"
#include "app/menu_model.h"

#include <cctype>
#include <map>
#include <utility>

namespace cogsmith {

namespace {

// Chords a browser user expects besides the table's own.
constexpr std::pair<const char*, const char*> kExtraChords[] = {{"<Control>y", "redo"}};

// Leaves out Quit and the clipboard and selection entries, which have no id to run. Separators
// pass, and tidy removes those left without neighbours.
bool onPage(const MenuEntry& e) {
    switch (e.kind) {
    case MenuKind::Cut:
    case MenuKind::Copy:
    case MenuKind::Paste:
    case MenuKind::SelectAll:
        return false;
    default:
        return e.id != "quit";
    }
}

// A separator carries nothing but its kind, so test "kind" before reading other fields. About goes
// out as a plain item.
Json itemJson(const MenuEntry& e, const MenuMark& mark) {
    if (e.kind == MenuKind::Separator) return Json{{"kind", "separator"}};
    return Json{{"kind", e.kind == MenuKind::Check ? "check" : "item"},
                {"id", e.id},
                {"label", e.label},
                {"keys", acceleratorLabel(e.accelerator)},
                {"enabled", mark.enabled},
                {"checked", mark.checked}};
}

bool isSeparator(const Json& item) { return item["kind"] == "separator"; }

// No separator first, last or right after another, in submenus too.
void tidy(Json& items) {
    // A separator is kept only after something that isn't one, so the first of a run survives.
    Json kept = Json::array();
    for (Json& item : items) {
        if (item["kind"] == "submenu") tidy(item["items"]);
        if (isSeparator(item) && (kept.empty() || isSeparator(kept.back()))) continue;
        kept.push_back(std::move(item));
    }
    // A trailing separator shows only once the loop is done. In File, leaving out Quit strands the
    // one after Copy Share Link, which is erased here; the loop never keeps two in a row, so one
    // erase is enough.
    if (!kept.empty() && isSeparator(kept.back())) kept.erase(kept.size() - 1);
    items = std::move(kept);
}

// The list an entry goes into: its menu's, or its submenu's (consecutive
// entries of one submenu share it).
Json& listFor(Json& menus, const MenuEntry& e) {
    // Looks only at the last menu, which works because the table keeps each menu's entries
    // together.
    if (menus.empty() || menus.back()["label"] != e.menu)
        menus.push_back(Json{{"label", e.menu}, {"items", Json::array()}});
    Json& items = menus.back()["items"];
    if (e.submenu.empty()) return items;
    if (items.empty() || items.back()["kind"] != "submenu" || items.back()["label"] != e.submenu)
        items.push_back(Json{{"kind", "submenu"}, {"label", e.submenu}, {"items", Json::array()}});
    // The reference points into `menus` and may dangle after the next entry is added there, so it
    // has to be used at once.
    return items.back()["items"];
}

// An empty id matches nothing, so separators can't be activated.
bool listedOnPage(const std::string& id) {
    for (const MenuEntry& e : menuEntries())
        if (!id.empty() && e.id == id) return onPage(e);
    return false;
}

std::optional<MenuMark> markOf(const Json& menuState, const std::string& id) {
    for (const MenuMark& m : menuMarks(menuState))
        if (m.id == id) return m;
    return std::nullopt;
}

} // namespace

Json pageMenus(const Json& menuState) {
    std::map<std::string, MenuMark> marks;
    for (const MenuMark& m : menuMarks(menuState)) marks[m.id] = m;
    Json menus = Json::array();
    for (const MenuEntry& e : menuEntries()) {
        if (!onPage(e)) continue;
        // Separators have no mark; the lookup then creates a default one under "", which itemJson
        // doesn't read for them.
        listFor(menus, e).push_back(itemJson(e, marks[e.id]));
    }
    for (Json& menu : menus) tidy(menu["items"]);
    return menus;
}

std::optional<std::string> pageMenuKey(const KeyPress& key) {
    if (key.modalOpen || key.alt || !(key.ctrl || key.meta)) return std::nullopt;
    // Drops named keys such as "Enter", which are longer than one character.
    if (key.key.size() != 1) return std::nullopt;
    // Ctrl and Meta both count as the primary modifier. With Shift held the key may arrive as "Z",
    // so it is lowered: Ctrl+Shift+Z becomes the chord of Redo.
    const KeyChord pressed{true, key.shift,
                           std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(key.key[0]))))};
    // A text field keeps its own undo, selection and clipboard; Save, Open
    // and the other commands still work while typing.
    if (key.focus == "text" && std::string_view("zyacvx").find(pressed.key) != std::string_view::npos)
        return std::nullopt;
    // An entry without an accelerator parses to none, which never equals a chord.
    for (const MenuEntry& e : menuEntries())
        if (onPage(e) && !e.id.empty() && parseAccelerator(e.accelerator) == pressed) return e.id;
    for (const auto& [accelerator, id] : kExtraChords)
        if (parseAccelerator(accelerator) == pressed) return std::string(id);
    return std::nullopt;
}

PageMenu::PageMenu(Editor& editor, platform::Platform& platform)
    : editor_(editor), platform_(platform), shown_(!platform.host.present()), files_(editor, platform) {
    if (shown_) editor.addMenuActions({{"about", [this] { showAbout(); }}});
}

Json PageMenu::model() const {
    return Json{{"shown", shown_}, {"menus", shown_ ? pageMenus(menuStateJson(menuState(editor_))) : Json::array()}};
}

// Works out the mark afresh, so an item disabled since the page drew its menu isn't run.
bool PageMenu::activate(const std::string& id) {
    if (!shown_ || !listedOnPage(id)) return false;
    const std::optional<MenuMark> mark = markOf(menuStateJson(menuState(editor_)), id);
    return mark && mark->enabled && editor_.runCommand(id);
}

// False also when the chord belongs to a disabled item, not only when it is unknown.
bool PageMenu::key(const KeyPress& key) {
    const std::optional<std::string> id = pageMenuKey(key);
    return id && activate(*id);
}

void PageMenu::showAbout() {
    platform_.page.showMessage(std::string("About ") + kProductName,
                               std::string(kProductName) + "\n" + kProductPurpose + "\n" + kProductSite);
}

} // namespace cogsmith

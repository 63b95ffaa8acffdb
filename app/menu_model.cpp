/*
 * Keeps the application's menu as one fixed table and derives from it which items are enabled or
 * checked. The marks are decided by item id against a reported state, and fields that are absent
 * or of the wrong type fall back to a default, so ids and state keys have to change together.
 * Accelerators are parsed into key chords, and the text a menu shows is made from the parsed
 * chord, so an accelerator the parser refuses also shows no text. The table is built once and not
 * changed afterwards; the other functions keep no state.
 */
#include "app/menu_model.h"

#include <cctype>

namespace cogsmith {

namespace {

// The builders fill MenuEntry by position (menu, submenu, label, id, kind, accelerator), so a
// field added or moved in the struct must be followed in each of them.
MenuEntry item(const char* menu, const char* label, const char* id, const char* accel = "") {
    return {menu, "", label, id, MenuKind::Item, accel};
}
MenuEntry check(const char* menu, const char* label, const char* id) { return {menu, "", label, id, MenuKind::Check, ""}; }
MenuEntry separator(const char* menu) { return {menu, "", "", "", MenuKind::Separator, ""}; }
// Takes the entry by value, so it can wrap the result of either item() or check() and return the
// changed copy.
MenuEntry inSub(MenuEntry e, const char* submenu) {
    e.submenu = submenu;
    return e;
}
// The id stays empty, so menuMarks skips these entries; only their kind tells what they do.
MenuEntry standard(const char* menu, const char* label, MenuKind kind, const char* accel) {
    return {menu, "", label, "", kind, accel};
}

// `absent` is returned for a missing key and also for a value that isn't a boolean, so a number or
// text under the key can't make get throw.
bool flag(const Json& state, const char* key, bool absent = false) {
    const auto it = state.find(key);
    return it != state.end() && it->is_boolean() ? it->get<bool>() : absent;
}

std::string word(const Json& state, const char* key) {
    const auto it = state.find(key);
    return it != state.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Searching backwards from position 0 can match only at the start, so the rest of the string isn't
// scanned.
bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

} // namespace

// Built on the first call and kept until the program ends, so references into it stay valid.
// Entries of one menu, and of one submenu, must stay adjacent: the page's menu builder compares an
// entry only with the last list it opened and would otherwise start a second one with the same
// label.
const std::vector<MenuEntry>& menuEntries() {
    static const std::vector<MenuEntry> entries = {
        item("File", "New", "new", "<Control>n"),
        item("File", "Open…", "open", "<Control>o"),
        separator("File"),
        item("File", "Close", "close", "<Control>w"),
        separator("File"),
        item("File", "Save", "save", "<Control>s"),
        item("File", "Save As…", "save_as", "<Control><Shift>s"),
        separator("File"),
        inSub(item("File", "Share Link…", "import_link"), "Import"),
        inSub(item("File", "SVG – All Gears…", "export_svg_all"), "Export"),
        inSub(item("File", "SVG – Selected…", "export_svg_selected"), "Export"),
        inSub(item("File", "DXF – All Gears…", "export_dxf_all"), "Export"),
        inSub(item("File", "DXF – Selected…", "export_dxf_selected"), "Export"),
        inSub(item("File", "STL – Selected…", "export_stl_selected"), "Export"),
        inSub(item("File", "OBJ – Selected…", "export_obj_selected"), "Export"),
        separator("File"),
        item("File", "Copy Share Link", "share_link"),
        separator("File"),
        item("File", "Quit", "quit", "<Control>q"),
        item("Edit", "Undo", "undo", "<Control>z"),
        item("Edit", "Redo", "redo", "<Control><Shift>z"),
        separator("Edit"),
        standard("Edit", "Cut", MenuKind::Cut, "<Control>x"),
        standard("Edit", "Copy", MenuKind::Copy, "<Control>c"),
        standard("Edit", "Paste", MenuKind::Paste, "<Control>v"),
        standard("Edit", "Select All", MenuKind::SelectAll, "<Control>a"),
        check("View", "2D", "view_2d"),
        check("View", "3D", "view_3d"),
        separator("View"),
        item("View", "Fit All", "zoom_all"),
        item("View", "Zoom to Selection", "zoom_selection"),
        item("View", "Zoom to Connection", "zoom_connection"),
        item("View", "Real Size (100%)", "zoom_100"),
        separator("View"),
        check("View", "Info Box", "info"),
        separator("View"),
        check("View", "Grid", "set_grid"),
        check("View", "Gear Guides", "set_guides"),
        check("View", "Gear Labels", "set_labels"),
        check("View", "Center Marks", "set_centerMarks"),
        check("View", "Curve Types", "set_curveTypes"),
        check("View", "Bézier Nodes", "set_bezierNodes"),
        check("View", "Line of Action", "set_lineOfAction"),
        check("View", "Lost Motion", "set_lostMotion"),
        separator("View"),
        inSub(check("View", "Metric", "units_metric"), "Unit System"),
        inSub(check("View", "Imperial", "units_imperial"), "Unit System"),
        inSub(check("View", "Light", "theme_light"), "Color Theme"),
        inSub(check("View", "Blueprint", "theme_blueprint"), "Color Theme"),
        inSub(check("View", "Dark", "theme_dark"), "Color Theme"),
        item("Web Views", "New Web View", "pro_new_view"),
        separator("Web Views"),
        item("Web Views", "Websites…", "pro_websites"),
        item("Help", "Cogsmith Manual", "help"),
        separator("Help"),
        item("Help", "cogsmith.app", "website"),
        separator("Help"),
        MenuEntry{"Help", "", "About", "about", MenuKind::About, ""},
    };
    return entries;
}

// Each mark starts enabled and unchecked, and only the first matching branch changes it. A view
// mode other than "3d", or none at all, counts as 2D, so an empty state checks view_2d.
std::vector<MenuMark> menuMarks(const Json& state) {
    const bool is3d = word(state, "viewMode") == "3d";
    std::vector<MenuMark> marks;
    for (const MenuEntry& e : menuEntries()) {
        if (e.id.empty()) continue;
        MenuMark m{e.id, true, false};
        const std::string& id = e.id;
        // An export needs a selection only if its id ends in the 9 characters "_selected".
        // "export_svg_selected" has 19, so the comparison starts at 10 and matches, while
        // "export_svg_all" stays enabled. The length test comes first so that the subtraction
        // can't wrap around.
        if (id == "undo") m.enabled = flag(state, "canUndo");
        else if (id == "redo") m.enabled = flag(state, "canRedo");
        else if (startsWith(id, "export_") && id.size() > 9 && id.compare(id.size() - 9, 9, "_selected") == 0)
            m.enabled = flag(state, "hasSelection");
        else if (id == "zoom_selection" || id == "zoom_connection" || id == "zoom_100") m.enabled = !is3d;
        else if (id == "view_2d") m.checked = !is3d;
        else if (id == "view_3d") m.checked = is3d;
        else if (id == "info") m.checked = flag(state, "info");
        else if (startsWith(id, "set_")) {
            // Dropping the 4 characters of "set_" leaves the state's own key: "set_grid" reads
            // "grid", and letter case counts. Lost motion alone is checked when the state doesn't
            // report it.
            const std::string key = id.substr(4);
            m.checked = flag(state, key.c_str(), key == "lostMotion");
            if (key == "curveTypes" || key == "bezierNodes") m.enabled = !is3d;
        } else if (startsWith(id, "theme_")) m.checked = word(state, "theme") == id.substr(6);
        else if (startsWith(id, "units_")) m.checked = word(state, "unitSystem") == id.substr(6);
        marks.push_back(m);
    }
    return marks;
}

std::string windowTitle(const std::string& name, bool edited) {
    return name + (edited ? "*" : "") + " - " + kProductName;
}

// Strips modifiers from the front one by one, in whatever order they come, until the key is left.
// "<Control><Shift>z" closes its first bracket at 8, leaving "<Shift>z", and the next pass leaves
// "z".
std::optional<KeyChord> parseAccelerator(const std::string& accelerator) {
    KeyChord chord;
    std::string rest = accelerator;
    while (!rest.empty() && rest.front() == '<') {
        const size_t close = rest.find('>');
        // Without this test "<Control" would set the modifier, close + 1 would wrap to 0, nothing
        // would be erased and the loop would not end.
        if (close == std::string::npos) return std::nullopt;
        const std::string modifier = rest.substr(1, close - 1);
        if (modifier == "Control" || modifier == "Primary") chord.primary = true;
        else if (modifier == "Shift") chord.shift = true;
        else return std::nullopt;
        rest.erase(0, close + 1);
    }
    // Refuses an empty accelerator as well as named keys such as "F5", which are longer than one
    // character. The cast is needed because isalnum is undefined for negative char values.
    if (rest.size() != 1 || !std::isalnum(static_cast<unsigned char>(rest[0]))) return std::nullopt;
    // Lower case makes the chord comparable with the one pageMenuKey builds from a key press.
    chord.key = std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(rest[0]))));
    return chord;
}

// Rebuilds the text from the chord, so Ctrl comes before Shift whatever the order in the
// accelerator. The key's first character can be read without a test because a parsed chord has
// exactly one.
std::string acceleratorLabel(const std::string& accelerator) {
    const std::optional<KeyChord> chord = parseAccelerator(accelerator);
    if (!chord) return "";
    std::string label = chord->primary ? "Ctrl+" : "";
    if (chord->shift) label += "Shift+";
    return label + static_cast<char>(std::toupper(static_cast<unsigned char>(chord->key[0])));
}

} // namespace cogsmith

// The application's menu as data: its items in order, what a reported menu
// state means for each item's enabled and checked marks, and the accelerators
// as key chords and as the text a menu shows. The desktop host builds its
// native menu from this table; in a plain browser the page builds its own
// menu bar from it (app/page_menu.h). Every item with an id appears once.
#pragma once

#include "document/json.h"

#include <optional>
#include <string>
#include <vector>

namespace cogsmith {

inline constexpr const char* kProductName = "Cogsmith Pro";
inline constexpr const char* kProductPurpose = "Involute gear designer and simulator.";
inline constexpr const char* kProductSite = "https://cogsmith.app/";

enum class MenuKind { Item, Check, Separator, Cut, Copy, Paste, SelectAll, About };

struct MenuEntry {
    std::string menu;    // top-level menu label ("File")
    std::string submenu; // "" or the submenu label ("Export")
    std::string label;
    std::string id;      // "" for separators and the platform's standard items
    MenuKind kind = MenuKind::Item;
    std::string accelerator; // GTK accelerator syntax, "" for none
};

// Every entry in menu order.
const std::vector<MenuEntry>& menuEntries();

struct MenuMark {
    std::string id;
    bool enabled = true;
    bool checked = false;
};

// The marks of every item with an id (plain and check items) under `state`
// (the reported MenuState record). Items the state says nothing about stay
// enabled and unchecked.
std::vector<MenuMark> menuMarks(const Json& state);

// "gearset.cs* - Cogsmith Pro".
std::string windowTitle(const std::string& name, bool edited);

// An accelerator of the table ("<Control><Shift>s") as a key chord: the
// primary modifier (Ctrl, or Command on a Mac keyboard), Shift, and the key
// in lower case. None for an empty or unknown accelerator.
struct KeyChord {
    bool primary = false;
    bool shift = false;
    std::string key;
    bool operator==(const KeyChord&) const = default;
};
std::optional<KeyChord> parseAccelerator(const std::string& accelerator);
// How a menu shows an accelerator: "Ctrl+Shift+S"; "" for none.
std::string acceleratorLabel(const std::string& accelerator);

} // namespace cogsmith

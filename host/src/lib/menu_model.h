// The native menu as data: its items in order, and what a reported menu
// state means for each item's enabled and checked marks. The window code
// builds the widgets from this table and applies the marks it computes.
#pragma once

#include "document/json.h"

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

} // namespace cogsmith

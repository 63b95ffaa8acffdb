// The page's own menu bar, for a plain browser, where no desktop host shows
// the native menu. It is the native menu's table (app/menu_model.h) in the
// same order, without what only the desktop program can do: Quit (a page
// cannot end its browser) and the platform's Cut, Copy, Paste and Select All
// (the browser's own keys and context menu act on text). About shows the
// product's name and purpose in a message box. The marks come from the
// editor's menu state exactly as the native menu's do; the accelerators show
// as hints and work as keys (plus Ctrl+Y for Redo, as browsers have it); an
// item runs the same editor command as the native menu's "menu" event, and
// the file commands behind New, Open… and Save are the page's
// (app/page_files.h). With a desktop host present the bar is not shown and
// takes neither clicks nor keys.
//
// The page's model, as JSON: {"shown": bool, "menus": [{"label", "items"}]}.
// An item is {"kind": "item" or "check", "id", "label", "keys", "enabled",
// "checked"}, {"kind": "separator"} or {"kind": "submenu", "label", "items"}.
// A separator never starts or ends a list and never follows another one.
#pragma once

#include "app/editor.h"
#include "app/page_files.h"
#include "app/platform.h"
#include "document/json.h"

#include <optional>
#include <string>

namespace cogsmith {

// The page's menus under a reported menu state (menuStateJson).
Json pageMenus(const Json& menuState);

// The id a key press stands for, or none: a chord of the table's accelerators
// (or Ctrl+Y), never while the user types in a text field or a dialog is open.
std::optional<std::string> pageMenuKey(const KeyPress& key);

class PageMenu {
public:
    // Create it before Editor::start() (its file commands read a start step).
    PageMenu(Editor& editor, platform::Platform& platform);

    bool shown() const { return shown_; }
    const PageFiles& files() const { return files_; }
    Json model() const;
    // Runs an item of the page's menu when it is enabled; false otherwise.
    bool activate(const std::string& id);
    // Runs the item a key press stands for; true when it ran.
    bool key(const KeyPress& key);

private:
    void showAbout();

    Editor& editor_;
    platform::Platform& platform_;
    bool shown_;
    PageFiles files_;
};

} // namespace cogsmith

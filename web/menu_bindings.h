// The page's own menu bar (app/page_menu.h) for the page's script layer
// (assets/menu_bar.js), and the answers the page gives later to the file
// commands' questions and file chooser. The application hands the bar to the
// page (App.menuBar(), owned by the application: the page never deletes it);
// the page renders the bar's model, sends clicks and key presses to it, and
// answers the questions and the chooser through it.
//
// Nothing escapes into the page as an exception: every bound method catches
// and writes the failure to the log.
#pragma once

#include "app/editor.h"
#include "app/page_menu.h"
#include "app/platform.h"
#include "document/json.h"

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace cogsmith {

// Callbacks waiting for the page's answer, by number; each runs once.
class PageAnswers {
public:
    // A question's button: "yes", "no" or "cancel" (anything else is "cancel").
    int button(std::function<void(const std::string&)> done);
    // A chosen file {name, text}, or null when the chooser was cancelled.
    int file(std::function<void(std::optional<platform::Page::ChosenFile>)> done);
    // The answer as JSON text; an unknown or already answered number does nothing.
    void answer(int id, const std::string& json);

private:
    int wait(std::function<void(const Json&)> done);

    int next_ = 1;
    std::map<int, std::function<void(const Json&)>> waiting_;
};

class MenuBarBinding {
public:
    MenuBarBinding(Editor& editor, platform::Platform& platform, PageAnswers& answers);

    // The model as JSON text (app/page_menu.h describes it).
    std::string modelJson() const;
    // A click on an item; true when it ran.
    bool activate(const std::string& id);
    // A key press; true when an item ran (the page then suppresses the key's default).
    bool keyDown(const std::string& key, bool ctrl, bool meta, bool alt, bool shift, const std::string& focus,
                 bool modalOpen);
    // The page's answer to question or chooser number `id`, as JSON text.
    void answer(int id, const std::string& json);

private:
    template <typename F>
    void guard(const std::string& what, F&& body) const;

    platform::Platform& platform_;
    PageMenu menu_;
    PageAnswers& answers_;
};

} // namespace cogsmith

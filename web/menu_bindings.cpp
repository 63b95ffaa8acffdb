/*
 * Turns the page's calls into menu actions and its later JSON replies into typed callbacks. Asking
 * for a reply stores a callback under a fresh number; the reply must carry that number back
 * through the binding to the same PageAnswers. The binding holds that object and the platform by
 * reference, so both must outlive it.
 */
#include "web/menu_bindings.h"

#include <emscripten/bind.h>

#include <exception>
#include <utility>

namespace cogsmith {

int PageAnswers::wait(std::function<void(const Json&)> done) {
    const int id = next_++;
    waiting_[id] = std::move(done);
    return id;
}

int PageAnswers::button(std::function<void(const std::string&)> done) {
    return wait([done = std::move(done)](const Json& answer) {
        // Checked first, so the string conversion below never meets null, a number or an object.
        const bool known = answer == "yes" || answer == "no";
        done(known ? answer.get<std::string>() : "cancel");
    });
}

int PageAnswers::file(std::function<void(std::optional<platform::Page::ChosenFile>)> done) {
    return wait([done = std::move(done)](const Json& answer) {
        if (!answer.is_object()) {
            done(std::nullopt);
            return;
        }
        // Zero or a negative number becomes 0, as a negative double cannot be converted to size_t.
        const double tooLarge = numberOr(answer, "tooLarge", 0);
        done(platform::Page::ChosenFile{stringOr(answer, "name", ""), stringOr(answer, "text", ""),
                                        tooLarge > 0 ? static_cast<std::size_t>(tooLarge) : 0});
    });
}

void PageAnswers::answer(int id, const std::string& json) {
    auto it = waiting_.find(id);
    if (it == waiting_.end()) return;
    // Moved out and erased before it runs, so a callback may register another question, and a
    // repeated reply finds nothing.
    std::function<void(const Json&)> done = std::move(it->second);
    waiting_.erase(it);
    // Unparsable text becomes null, which button callbacks receive as "cancel" and file callbacks
    // as no file.
    done(parseJson(json).value_or(Json()));
}

MenuBarBinding::MenuBarBinding(Editor& editor, platform::Platform& platform, PageAnswers& answers)
    : platform_(platform), menu_(editor, platform), answers_(answers) {}

template <typename F>
void MenuBarBinding::guard(const std::string& what, F&& body) const {
    try {
        body();
    } catch (const std::exception& e) {
        platform_.system.log("cogsmith: menu " + what + " failed: " + e.what());
    } catch (...) {
        platform_.system.log("cogsmith: menu " + what + " failed");
    }
}

std::string MenuBarBinding::modelJson() const {
    // Stays the result if building the model throws, so the page still gets valid JSON.
    std::string out = R"({"shown":false,"menus":[]})";
    guard("model", [&] { out = writeJson(menu_.model()); });
    return out;
}

bool MenuBarBinding::activate(const std::string& id) {
    // Stays false when the action throws.
    bool ran = false;
    guard(id, [&] { ran = menu_.activate(id); });
    return ran;
}

bool MenuBarBinding::keyDown(const std::string& key, bool ctrl, bool meta, bool alt, bool shift,
                             const std::string& focus, bool modalOpen) {
    bool ran = false;
    guard("key", [&] { ran = menu_.key(KeyPress{key, ctrl, meta, alt, shift, focus, modalOpen}); });
    return ran;
}

void MenuBarBinding::answer(int id, const std::string& json) {
    guard("answer", [&] { answers_.answer(id, json); });
}

} // namespace cogsmith

EMSCRIPTEN_BINDINGS(cogsmith_menu_bar) {
    using cogsmith::MenuBarBinding;
    emscripten::class_<MenuBarBinding>("MenuBar")
        .function("modelJson", &MenuBarBinding::modelJson)
        .function("activate", &MenuBarBinding::activate)
        .function("keyDown", &MenuBarBinding::keyDown)
        .function("answer", &MenuBarBinding::answer);
}

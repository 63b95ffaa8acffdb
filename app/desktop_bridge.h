// The application's side of the desktop host: when the page runs inside the
// native window, the file commands, the menu's check marks, the window title,
// the session, the exports' save dialog, the clipboard and web addresses all
// go through the host's named commands, and the host's events (menu items,
// handed-over files, close requests) come in here. In an ordinary browser
// none of this is set up.
#pragma once

#include "app/editor.h"
#include "app/platform.h"
#include "exchange/file_flows.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace cogsmith {

class EditorFlowAdapter;

// What the native menu shows: enabled items and check marks.
struct MenuState {
    bool canUndo = false, canRedo = false;
    bool hasSelection = false;
    std::string viewMode = "2d";
    bool grid = true, guides = true, labels = true, centerMarks = true, curveTypes = false, bezierNodes = false,
         lineOfAction = false;
    bool lostMotion = true;
    Theme theme = Theme::Blueprint;
    UnitSystem unitSystem = UnitSystem::Metric;
    bool info = false;
};
MenuState menuState(const Editor& editor);
Json menuStateJson(const MenuState& state);

// A URI component as a web page's encodeURIComponent writes it: letters,
// digits and - _ . ! ~ * ' ( ) stay, every other UTF-8 byte becomes %XX
// (upper-case hexadecimal).
std::string encodeUriComponent(std::string_view text);

class DesktopBridge {
public:
    // Sets everything up when the platform's host is present; otherwise the
    // bridge stays inactive and touches nothing. Create it before
    // Editor::start(), so the session restore is the first start step.
    DesktopBridge(Editor& editor, platform::Platform& platform);
    ~DesktopBridge();
    DesktopBridge(const DesktopBridge&) = delete;
    DesktopBridge& operator=(const DesktopBridge&) = delete;

    bool active() const { return flows_ != nullptr; }
    // The file flows (none without a host).
    const FileFlows* flows() const { return flows_.get(); }

    // An event from the host: "menu" (payload: the id as a JSON string),
    // "open-file" ({path, name, text}) or "close-requested" (null).
    void hostEvent(const std::string& name, const std::string& payloadJson);

    // Sends "menu_state" when the state differs from the last one sent.
    void sendMenuState();

private:
    class HostAdapter;

    void command(const std::string& name, const Json& args);

    Editor& editor_;
    platform::Platform& platform_;
    std::unique_ptr<HostAdapter> host_;
    std::unique_ptr<EditorFlowAdapter> flowEditor_;
    std::unique_ptr<FileFlows> flows_;
    std::optional<std::string> lastMenuState_;
};

} // namespace cogsmith

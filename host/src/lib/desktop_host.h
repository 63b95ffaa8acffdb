// The running desktop program: its windows, the menu registry, the flags the
// host commands share, and the few operations the pieces call on each other.
#pragma once

#include "document/json.h"
#include "host/src/files/file_rules.h"
#include "host/src/lib/platform.h"
#include "host/src/lib/window_state.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace cogsmith {

inline constexpr const char* kAppId = "app.cogsmith.Cogsmith";
inline constexpr int kReadyTimeoutMs = 20000;
// The program's pages, served from the asset store.
inline constexpr const char* kPageRoot = "cogsmith://app/";
inline constexpr const char* kStartPage = "cogsmith://app/index.html";

// One answer to one command from the page; answered once, on the main thread.
class Reply {
public:
    Reply(WebKitScriptMessageReply* reply, JSCContext* context, std::string command, Trace& trace);
    ~Reply();
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    void resolve(const Json& value);
    void reject(const std::string& text);

private:
    WebKitScriptMessageReply* reply_;
    JSCContext* context_;
    std::string command_;
    Trace& trace_;
    bool answered_ = false;
};
using ReplyPtr = std::shared_ptr<Reply>;

struct HostCommand {
    std::string name;
    Json args = Json::object();
    std::optional<std::string> xName; // the "x-name" header
    std::optional<std::string> body;  // raw bytes, when the body was a byte array
};

struct DesktopHost {
    GtkApplication* app = nullptr;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    WebKitWebContext* context = nullptr;
    GtkWidget* helpWindow = nullptr;
    Platform platform; // dialogs, browser, trace and control, real or scripted

    std::atomic<bool> ready{false};
    std::atomic<bool> quitting{false};
    guint readyTimer = 0;

    std::mutex pendingLock;
    std::optional<std::string> pending;

    // The menu registry: plain and check items by id, and the last state.
    std::mutex menuLock;
    std::map<std::string, GtkWidget*> items;
    std::map<std::string, GtkWidget*> checks;
    std::optional<Json> menuState;
    bool applyingMenu = false;

    WritablePaths writable;
    WindowState windowState;
    std::string dataDir;   // session file
    std::string configDir; // window state
};

// main_window.cpp
void buildMainWindow(DesktopHost& host);
void sendEvent(DesktopHost& host, const std::string& name, const Json& payload);
void showMainWindow(DesktopHost& host, const char* reason);
void requestClose(DesktopHost& host);
void activateMenuItem(DesktopHost& host, const std::string& id);
void applyMenuState(DesktopHost& host);
void showHelpWindow(DesktopHost& host);
void saveWindowState(DesktopHost& host);
void quitNow(DesktopHost& host);
Json menuSnapshot(DesktopHost& host);

// desktop_host.cpp
void handleCommand(DesktopHost& host, HostCommand command, ReplyPtr reply);
void handOver(DesktopHost& host, const std::string& path);
void onScriptMessage(DesktopHost& host, JSCValue* message, WebKitScriptMessageReply* reply);

// file_commands.cpp: true when `command` is one of the file commands.
bool handleFileCommand(DesktopHost& host, const HostCommand& command, const ReplyPtr& reply);
// Reads a handed-over document and sends it to the page.
void openHandedOver(DesktopHost& host, const std::string& path);

// test_control.cpp: runs one record of the test's control channel.
void runControl(DesktopHost& host, const Json& record);

// assets.cpp
void registerAssetScheme(WebKitWebContext* context);

// Runs `work` on a worker thread, then `done` on the main thread.
void runInThread(std::function<void()> work, std::function<void()> done);

// The argument check of every command: an error text naming the first key
// that is missing or of the wrong kind.
std::optional<std::string> checkArgs(const HostCommand& command,
                                     std::initializer_list<std::pair<const char*, Json::value_t>> keys);

} // namespace cogsmith

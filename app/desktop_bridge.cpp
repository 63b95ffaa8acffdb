/*
 * Connects the editor to the native window's host when one is present, and does nothing otherwise.
 * The constructor puts the file flows between an adapter over the host and an adapter over the
 * editor, then hooks into the editor: a start step, change listeners, menu actions, and its own
 * ways to save, copy and open addresses. After that, editor changes go out as host commands and
 * host events come in through hostEvent(), which drops them until the editor is ready. The
 * callbacks given to the editor capture this bridge, so it must live as long as the editor may
 * call them.
 */
#include "app/desktop_bridge.h"

#include "app/flow_editor.h"

#include <cstdint>
#include <exception>
#include <utility>

namespace cogsmith {

namespace {

// A value that is not a boolean is treated like a missing key: both give `absent`, so a malformed
// setting can't make get<bool>() throw.
bool setting(const Json& settings, const char* key, bool absent) {
    auto it = settings.find(key);
    if (it != settings.end() && it->is_boolean()) return it->get<bool>();
    return absent;
}

} // namespace

MenuState menuState(const Editor& editor) {
    const Document& doc = editor.doc();
    const Json settings = doc.contains("settings") && doc["settings"].is_object() ? doc["settings"] : Json::object();
    const Json defaults = defaultSettings();
    MenuState s;
    s.canUndo = editor.history().undoSize() > 0;
    s.canRedo = editor.history().redoSize() > 0;
    // An id left over from an object that is gone does not count as a selection: it must be an
    // integer and findObject() must know it.
    const bool objectSelected = doc.contains("selectedId") && doc["selectedId"].is_number_integer() &&
                                findObject(doc, doc["selectedId"].get<int>()) != nullptr;
    // Here any value but null counts; the pair itself is not looked up.
    const bool pairSelected = doc.contains("selected3d") && !doc["selected3d"].is_null();
    s.hasSelection = objectSelected || pairSelected;
    s.viewMode = editor.viewMode();
    // A switch missing from the document stands as a new document has it.
    auto on = [&](const char* key) { return setting(settings, key, setting(defaults, key, false)); };
    s.grid = on("grid");
    s.guides = on("guides");
    s.labels = on("labels");
    s.centerMarks = on("centerMarks");
    s.curveTypes = on("curveTypes");
    s.bezierNodes = on("bezierNodes");
    s.lineOfAction = on("lineOfAction");
    // This one falls back to true directly, without asking the default settings as the switches
    // above do.
    s.lostMotion = setting(settings, "lostMotion", true);
    const Settings stored = readSettings(doc);
    s.theme = stored.theme;
    s.unitSystem = stored.unitSystem;
    s.info = editor.infoOpen();
    return s;
}

// sendMenuState() compares this record as text, so a field added here also causes a new message
// whenever its value changes.
Json menuStateJson(const MenuState& s) {
    return Json{{"canUndo", s.canUndo},
                {"canRedo", s.canRedo},
                {"hasSelection", s.hasSelection},
                {"viewMode", s.viewMode},
                {"grid", s.grid},
                {"guides", s.guides},
                {"labels", s.labels},
                {"centerMarks", s.centerMarks},
                {"curveTypes", s.curveTypes},
                {"bezierNodes", s.bezierNodes},
                {"lineOfAction", s.lineOfAction},
                {"lostMotion", s.lostMotion},
                {"theme", std::string(themeName(s.theme))},
                {"unitSystem", std::string(unitSystemName(s.unitSystem))},
                {"info", s.info}};
}

// Works on bytes, not characters, so one character can give several escapes: "é" is the bytes C3
// A9 and becomes %C3%A9, a space becomes %20.
std::string encodeUriComponent(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Where char is signed, a byte such as 0xC3 is negative, and the shift below would index
        // outside kHex.
        const auto byte = static_cast<unsigned char>(c);
        const bool keep = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                          (byte >= '0' && byte <= '9') || std::string_view("-_.!~*'()").find(c) != std::string_view::npos;
        if (keep) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out;
}

// The file flows' view of the host: the platform's commands, with the
// arguments always a JSON object (the transport's rule) and an error text
// turned into a failed answer.
class DesktopBridge::HostAdapter final : public Host {
public:
    explicit HostAdapter(platform::Host& host) : host_(host) {}
    void call(const std::string& command, const Json& args, std::function<void(HostAnswer)> answer) override {
        host_.command(command, args.is_null() ? Json::object() : args,
                      [answer = std::move(answer)](const Json& result, const std::string& error) {
                          if (!answer) return;
                          if (error.empty()) answer(HostAnswer(result));
                          else answer(HostAnswer(Refusal{error}));
                      });
    }

private:
    platform::Host& host_;
};

DesktopBridge::DesktopBridge(Editor& editor, platform::Platform& platform) : editor_(editor), platform_(platform) {
    // After this return flows_ stays null, which is what active(), sendMenuState() and hostEvent()
    // test.
    if (!platform.host.present()) return;
    // FileFlows is built on the two adapters, so they come first. The members are declared in the
    // same order, so it is also destroyed before them.
    host_ = std::make_unique<HostAdapter>(platform.host);
    flowEditor_ = std::make_unique<EditorFlowAdapter>(editor, platform);
    flows_ = std::make_unique<FileFlows>(*host_, *flowEditor_);

    // The host's session is the first thing the start waits for; without one,
    // the file record an older version kept in local storage.
    editor.addStartStep([this](std::function<void()> done) {
        // Stays empty when nothing is stored or the text does not parse. The start goes on only
        // when restoreSession() calls `done`.
        std::optional<Json> legacy;
        if (std::optional<std::string> text = platform_.storage.read("cs3.file")) legacy = parseJson(*text);
        flows_->restoreSession(legacy, std::move(done));
    });

    // Notifications during the start are the start's own; the first menu
    // state and title go out when it is ready.
    editor.onChange([this] {
        if (!editor_.ready()) return;
        sendMenuState();
        flows_->documentChanged();
    });
    // A pan or zoom changes no menu item, so only the session is scheduled. A switch between 2D
    // and 3D also reaches the listener above.
    editor.onViewChange([this] {
        if (editor_.ready()) flows_->scheduleSession();
    });

    editor.addMenuActions(fileMenuActions(*flows_));
    editor.addMenuActions({{"quit", [this] { flows_->quitCommand(); }}});

    // The host's save dialog instead of a download: the bytes as the raw
    // body, the proposed name in a header.
    editor.setFileSaver([this](const std::string& name, const std::string&, const std::vector<std::uint8_t>& data) {
        // Encoding the name keeps the header in ASCII, whatever characters the name has.
        platform::HostRequest request;
        request.headers["x-name"] = encodeUriComponent(name);
        request.body = data;
        platform_.host.send("save_export", Json::object(), request, [this](const Json&, const std::string& error) {
            if (!error.empty()) platform_.system.log("save_export: " + error);
        });
    });
    editor.setClipboard([this](const std::string& text, std::function<void(bool)> done) {
        platform_.host.command("copy_text", Json{{"text", text}},
                               [this, done = std::move(done)](const Json&, const std::string& error) {
                                   if (!error.empty()) platform_.system.log("copy_text: " + error);
                                   if (done) done(error.empty());
                               });
    });
    editor.setUrlOpener([this](const std::string& url) { command("open_url", Json{{"url", url}}); });

    // "frontend_ready" goes last, so the first menu state and the document report are sent before
    // the host hears that the page is up.
    editor.whenReady([this] {
        sendMenuState();
        flows_->reportDocument(true);
        command("frontend_ready", Json::object());
    });
}

// Defined here because unique_ptr needs the complete adapter types to delete them, and the header
// only declares them.
DesktopBridge::~DesktopBridge() = default;

void DesktopBridge::command(const std::string& name, const Json& args) {
    // The name is captured by value: the answer may arrive after the caller's string is gone.
    platform_.host.command(name, args, [this, name](const Json&, const std::string& error) {
        if (!error.empty()) platform_.system.log(name + ": " + error);
    });
}

void DesktopBridge::sendMenuState() {
    if (!flows_) return;
    const Json state = menuStateJson(menuState(editor_));
    std::string text = writeJson(state);
    // The text is remembered when the command goes out, not when the host answers it.
    if (lastMenuState_ == text) return;
    lastMenuState_ = std::move(text);
    command("menu_state", Json{{"state", state}});
}

void DesktopBridge::hostEvent(const std::string& name, const std::string& payloadJson) {
    if (!flows_) {
        platform_.system.log("host event without a host, dropped: " + name);
        return;
    }
    if (!editor_.ready()) {
        platform_.system.log("host event before the application is ready, dropped: " + name);
        return;
    }
    // A payload that does not parse becomes null, which the menu and open-file branches reject; a
    // close request does not look at it.
    const Json payload = parseJson(payloadJson).value_or(Json());
    if (name == "menu") {
        if (!payload.is_string()) {
            platform_.system.log("menu: no id");
            return;
        }
        editor_.runCommand(payload.get<std::string>());
        // If the command already sent the new state through the change listener, the comparison in
        // sendMenuState() stops this second message.
        sendMenuState();
    } else if (name == "open-file") {
        if (!payload.is_object()) {
            platform_.system.log("open-file: no file");
            return;
        }
        flows_->openFileEvent(stringOr(payload, "path", ""), stringOr(payload, "name", ""),
                              stringOr(payload, "text", ""));
    } else if (name == "close-requested") {
        flows_->quitCommand();
    } else {
        platform_.system.log("host event not handled: " + name);
    }
}

} // namespace cogsmith

// Everything the application needs from whatever runs it, as small interfaces.
// Each runtime implements them once: the page (WebAssembly + the script layer
// in assets/) and the fakes of the native tests. Nothing in the core includes a
// platform header; the application reaches its runtime only through these.
#pragma once

#include "app/panel_tree.h"
#include "document/json.h"
#include "views/render3d.h"
#include "views/scene_tree.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cogsmith::platform {

// The persistent key–value store (the page's local storage). Failures come
// back as none / false and are never thrown.
class Storage {
public:
    virtual ~Storage() = default;
    virtual std::optional<std::string> read(const std::string& key) = 0;
    virtual bool write(const std::string& key, const std::string& value) = 0;
};

// A monotonic clock and one-shot timers on the application's one thread.
class Timers {
public:
    virtual ~Timers() = default;
    virtual double now() = 0; // milliseconds; only differences matter
    virtual int start(double delayMs, std::function<void()> fire) = 0;
    virtual void cancel(int id) = 0;
};

// What a host command carries besides its JSON arguments: request headers
// and a raw body (an export's bytes travel this way, not inside the JSON).
struct HostRequest {
    std::map<std::string, std::string> headers;
    std::optional<std::vector<std::uint8_t>> body;
};

// The desktop host's command bridge. In an ordinary browser it is absent.
class Host {
public:
    virtual ~Host() = default;
    virtual bool present() const = 0;
    // `answer` runs later with the result (null for a cancelled dialog) or an error text.
    using Answer = std::function<void(const Json& result, const std::string& error)>;
    virtual void command(const std::string& name, const Json& args, Answer answer) = 0;
    // The same with headers and a body. A runtime whose transport cannot carry
    // them keeps this default, which sends the arguments alone.
    virtual void send(const std::string& name, const Json& args, const HostRequest& request, Answer answer) {
        (void)request;
        command(name, args, std::move(answer));
    }
};

// The system around the page: clipboard, web addresses, the diagnostic log.
class System {
public:
    virtual ~System() = default;
    virtual void copyText(const std::string& text) = 0;
    virtual void openUrl(const std::string& url) = 0;
    virtual void log(const std::string& line) = 0;
    // Copies and reports, later, whether the clipboard took it. The default
    // is for runtimes whose clipboard cannot fail.
    virtual void copyToClipboard(const std::string& text, std::function<void(bool copied)> done) {
        copyText(text);
        if (done) done(true);
    }
};

// The page itself: the root's classes (theme and hide classes), the stage's
// view box, message boxes and files handed to the user (a download in a
// browser; the host's save dialog comes through Host). The later additions
// have defaults so a runtime without them still builds.
class Page {
public:
    virtual ~Page() = default;
    virtual void setRootClass(const std::string& classes) = 0;
    virtual void setViewBox(double x, double y, double w, double h) = 0;
    virtual void showMessage(const std::string& title, const std::string& text) = 0;
    virtual void saveFile(const std::string& name, const std::string& mime, const std::vector<std::uint8_t>& data) = 0;
    // A message box with a selectable text below the message (a link to
    // copy by hand) and its one button's label.
    virtual void showDialog(const std::string& title, const std::string& text, const std::string& selectable,
                            const std::string& button) {
        (void)button;
        showMessage(title, selectable.empty() ? text : text + "\n" + selectable);
    }
    // The fragment of the address the page was opened with, without "#".
    virtual std::string locationFragment() { return {}; }
    // The share-link import dialog: a text area with the placeholder, a
    // message line, "Open" and "Cancel", and the note below. The page hands
    // the pasted text to the application, which answers whether it closes.
    virtual void showImportDialog(const std::string& title, const std::string& text, const std::string& placeholder,
                                  const std::string& note) {
        (void)title;
        (void)text;
        (void)placeholder;
        (void)note;
    }
    // What the stage shows: "2d" (the scene) or "3d"; `note` is the text shown
    // instead of a 3D view the runtime cannot draw (lines separated by "\n").
    virtual void showStage(const std::string& mode, const std::string& note) {
        (void)mode;
        (void)note;
    }

    // What the file commands need of a page that has no desktop host to ask
    // for them. A question with three buttons: `done` hears "yes", "no" or
    // "cancel" (also for Escape or a press beside the box), exactly once.
    struct Question {
        std::string message, detail, yes, no, cancel;
    };
    virtual void ask(const Question& question, std::function<void(const std::string& answer)> done) {
        (void)question;
        done("cancel");
    }
    // The file chooser for a document to open (`accept`: ".cs,.cs3"): `done`
    // hears the file's name and its text as UTF-8, or none when the user
    // cancels or the file cannot be read; exactly once. A file larger than
    // `maxBytes` is not read: `done` hears its name and its size in
    // `tooLarge`, with no text.
    struct ChosenFile {
        std::string name, text;
        std::size_t tooLarge = 0;
    };
    virtual void chooseFile(const std::string& accept, std::size_t maxBytes,
                            std::function<void(std::optional<ChosenFile>)> done) {
        (void)accept;
        (void)maxBytes;
        done(std::nullopt);
    }
    // The page's own title (a browser tab's label).
    virtual void setTitle(const std::string& title) { (void)title; }

    // The crop box of the selected web view over the stage, as JSON {x, y,
    // w, h (stage pixels), head, locked, lockTip}; "" hides it. The page
    // reports drags on its handles and clicks on its lock back.
    virtual void cropBox(const std::string& json) { (void)json; }
    // A file of the application's own assets ("embed/csview.js"): `done`
    // hears its text, or none when it cannot be read; exactly once.
    virtual void loadAsset(const std::string& path, std::function<void(std::optional<std::string>)> done) {
        (void)path;
        done(std::nullopt);
    }
    // A dialog titled `title` with the viewer (configured with `configJson`,
    // {theme, transparent}) showing one illustration of `width` × `height`
    // and `content`, and a "Close" button.
    virtual void showPreview(const std::string& title, int width, int height, const std::string& content,
                             const std::string& configJson) {
        (void)title, (void)width, (void)height, (void)content, (void)configJson;
    }
    // The Websites sheet as JSON (app/web_view_publisher.h); "" closes it.
    // The page reports its buttons as panel events with "sheet." keys.
    virtual void showSheet(const std::string& json) { (void)json; }
};

// The 2D scene's changes after a refresh or frame, and the packed per-frame
// transforms ([id, a, b, c, d, e, f] per node).
class SceneSink {
public:
    virtual ~SceneSink() = default;
    virtual void apply(const std::vector<SceneChange>& changes) = 0;
    virtual void transforms(const std::vector<double>& packed) = 0;

    // The 3D view: whether the runtime can draw it (a WebGL 2 context), and
    // each frame to draw. The canvas takes the frame's size × pixel ratio.
    virtual bool can3d() { return false; }
    virtual void draw3d(const Frame3d& frame) { (void)frame; }
    // A custom property of the page's theme ("--gear-fill"), "" when unset.
    virtual std::string styleProperty(const std::string& name) {
        (void)name;
        return {};
    }
};

// The side panel's changes (app/panel_tree.h); the page answers with events
// that reach the panel through the runtime's own entry point.
class PanelSink {
public:
    virtual ~PanelSink() = default;
    virtual void apply(const std::vector<PanelChange>& changes) = 0;
    // The row of tools over the stage, kept the same way.
    virtual void tools(const std::vector<PanelChange>& changes) { (void)changes; }
    // The stage's corner: the info box for the page (app/info_box.h; "" while
    // it is closed), and whether the manual panel is shown, in the colour
    // theme ("light", "blueprint" or "dark") the manual page takes.
    virtual void corner(const std::string& infoJson, bool manual, const std::string& theme) {
        (void)infoJson;
        (void)manual;
        (void)theme;
    }
};

struct Platform {
    Storage& storage;
    Timers& timers;
    Host& host;
    System& system;
    Page& page;
    SceneSink& scene;
};

} // namespace cogsmith::platform

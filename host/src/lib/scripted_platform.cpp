// The test mode's platform: dialogs answered from the test script (each one
// logged with its texts), web addresses logged instead of opened, the log of
// JSON lines, and the control FIFO.
#include "app/menu_model.h"
#include "document/version.h"
#include "host/src/lib/desktop_host.h"
#include "host/src/lib/test_script.h"

#include <fstream>
#include <iostream>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace cogsmith {

namespace {

// Calls `run` once the main loop is idle again, as a real dialog would.
void later(std::function<void()> run) {
    // The job lives on the heap because the idle callback runs after this function has returned.
    // It is freed by the destroy notify, which GLib calls once G_SOURCE_REMOVE ends the source, so
    // the callback itself must not delete it.
    auto* job = new std::function<void()>(std::move(run));
    g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        job, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// Starting from Json::array() makes an empty filter list log as [] and not as null.
Json filtersJson(const std::vector<FileFilter>& filters) {
    Json out = Json::array();
    for (const FileFilter& f : filters) out.push_back({{"name", f.name}, {"patterns", f.patterns}});
    return out;
}

std::string workingDir() {
    // GLib hands over a newly allocated string, so it is copied before being freed.
    gchar* cwd = g_get_current_dir();
    std::string out = cwd;
    g_free(cwd);
    return out;
}

// Opens the log anew for each line in append mode, so a line has left the program's buffers when
// log returns and a watching test can read it at once.
class JsonLinesTrace final : public Trace {
public:
    explicit JsonLinesTrace(std::string path) : path_(std::move(path)) {}

    void log(const std::string& event, Json fields) override {
        // The text is built before the lock is taken, so threads wait for each other only while
        // writing, and whole lines never interleave.
        const std::string text = testLogLine(event, fields);
        std::lock_guard<std::mutex> hold(lock_);
        if (path_.empty()) {
            std::cout << text << std::flush;
            return;
        }
        std::ofstream out(path_, std::ios::app | std::ios::binary);
        out << text;
    }

private:
    std::string path_;
    std::mutex lock_;
};

// Each dialog is logged first, then takes its script answer, and last hands it to the callback
// through later(). In the log, a dialog's own line therefore comes before any script-mismatch or
// script-empty it causes. message and about have no callback and use up no script line.
class ScriptedDialogs final : public Dialogs {
public:
    ScriptedDialogs(std::string script, Trace& trace) : script_(std::move(script)), trace_(trace) {}

    void ask(const Question& q, std::function<void(std::string)> done) override {
        trace_.log("dialog", {{"kind", "ask"},
                              {"message", q.message},
                              {"detail", q.detail},
                              {"buttons", {q.yes, q.no, q.cancel}}});
        // The answer is taken now and not when the callback runs, so two questions asked back to
        // back use the script's lines in the order they were asked.
        const std::string result = askAnswer(answer("ask"));
        later([done, result] { done(result); });
    }

    void save(const std::string& proposedName, const std::vector<FileFilter>& filters,
              std::function<void(std::optional<std::string>)> done) override {
        fileDialog("save", proposedName, filters, std::move(done));
    }

    void open(const std::vector<FileFilter>& filters, std::function<void(std::optional<std::string>)> done) override {
        fileDialog("open", "", filters, std::move(done));
    }

    void confirmReplace(const std::string& path, std::function<void(bool)> done) override {
        trace_.log("dialog", {{"kind", "replace"}, {"message", replaceQuestion(path)}, {"path", path}});
        const bool yes = replaceAnswer(answer("replace"));
        later([done, yes] { done(yes); });
    }

    void message(const std::string& title, const std::string& text) override {
        trace_.log("dialog", {{"kind", "message"}, {"title", title}, {"text", text}});
    }

    void about() override {
        trace_.log("dialog", {{"kind", "about"},
                              {"name", kProductName},
                              {"version", kProgramVersion},
                              {"comments", kProductPurpose},
                              {"website", kProductSite}});
    }

private:
    void fileDialog(const char* kind, const std::string& proposedName, const std::vector<FileFilter>& filters,
                    std::function<void(std::optional<std::string>)> done) {
        trace_.log("dialog", {{"kind", kind}, {"name", proposedName}, {"filters", filtersJson(filters)}});
        // The working directory is read again for each file dialog, so a change of directory
        // during the run counts from the next dialog on.
        const auto path = pathAnswer(answer(kind), workingDir());
        later([done, path] { done(path); });
    }

    // The script's next answer; a line for another dialog, or none, cancels.
    Json answer(const std::string& dialog) {
        // The status decides only what is logged. next.answer is returned in every case, and
        // askAnswer, replaceAnswer or pathAnswer turns it into the dialog's result.
        const ScriptAnswer next = script_.next(dialog);
        if (next.status == ScriptStatus::Mismatch) trace_.log("script-mismatch", {{"dialog", dialog}, {"line", next.line}});
        if (next.status == ScriptStatus::Empty) trace_.log("script-empty", {{"dialog", dialog}});
        return next.answer;
    }

    DialogScript script_;
    // Borrowed from the Platform that also owns these dialogs, so the trace must outlive them.
    Trace& trace_;
};

class LoggedBrowser final : public Browser {
public:
    explicit LoggedBrowser(Trace& trace) : trace_(trace) {}
    std::optional<std::string> open(const std::string& url) override {
        trace_.log("open_url", {{"url", url}});
        // No value means success to the caller, so no failure is reported for an address that was
        // only logged.
        return std::nullopt;
    }

private:
    Trace& trace_;
};

// Reads the FIFO's JSON lines as they come and runs each on the window.
class FifoControl final : public Control {
public:
    FifoControl(std::string path, Trace& trace) : path_(std::move(path)), trace_(trace) {}

    void listen(DesktopHost& host) override {
        if (path_.empty()) return;
        // Set before the watch is added, because onReadable dereferences it.
        host_ = &host;
        // Read and write, so the FIFO never reports end-of-file between writers.
        const int fd = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            trace_.log("control-failed", {{"path", path_}});
            return;
        }
        GIOChannel* channel = g_io_channel_unix_new(fd);
        // From here the channel owns the descriptor and closes it with its last reference.
        g_io_channel_set_close_on_unref(channel, TRUE);
        // A null encoding passes the bytes through unconverted, so invalid UTF-8 reaches the JSON
        // parser instead of failing the read.
        g_io_channel_set_encoding(channel, nullptr, nullptr);
        // The watch keeps a bare pointer to this object, which must stay alive and in place for as
        // long as the watch exists.
        g_io_add_watch(channel, G_IO_IN, &FifoControl::onReadable, this);
    }

private:
    static gboolean onReadable(GIOChannel* channel, GIOCondition, gpointer data) {
        auto* self = static_cast<FifoControl*>(data);
        // One wake-up may bring several lines, so it reads until none is left. The descriptor is
        // non-blocking, so the last read returns a status other than normal instead of hanging the
        // main loop.
        for (;;) {
            gchar* line = nullptr;
            gsize length = 0;
            const GIOStatus status = g_io_channel_read_line(channel, &line, &length, nullptr, nullptr);
            if (status != G_IO_STATUS_NORMAL || !line) {
                g_free(line);
                break;
            }
            // With exceptions off, bad JSON gives a discarded value, which is no object. A blank
            // line, or valid JSON such as 5, is therefore logged as control-unreadable too.
            const Json record = Json::parse(std::string(line, length), nullptr, false);
            g_free(line);
            if (record.is_object()) runControl(*self->host_, record);
            else self->trace_.log("control-unreadable");
        }
        return G_SOURCE_CONTINUE;
    }

    std::string path_;
    Trace& trace_;
    DesktopHost* host_ = nullptr;
};

} // namespace

Platform scriptedPlatform(const TestSettings& settings) {
    Platform p;
    // The trace comes first because the other three keep references to it. They refer to the heap
    // object, so moving the Platform leaves them valid, and as the first member it is destroyed
    // last.
    p.trace = std::make_unique<JsonLinesTrace>(settings.log);
    p.dialogs = std::make_unique<ScriptedDialogs>(settings.script, *p.trace);
    p.browser = std::make_unique<LoggedBrowser>(*p.trace);
    p.control = std::make_unique<FifoControl>(settings.control, *p.trace);
    // A page named in the settings is appended to kPageRoot as it stands, with no separator added.
    p.startPage = settings.page.empty() ? kStartPage : std::string(kPageRoot) + settings.page;
    p.readyTimeoutMs = settings.readyTimeoutMs.value_or(kReadyTimeoutMs);
    p.consoleToStdout = true;
    return p;
}

} // namespace cogsmith

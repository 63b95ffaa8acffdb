// The test mode, active only when COGSMITH_TEST_SCRIPT names a file: dialogs
// take their answers from that file instead of showing, what the tests watch
// is logged as JSON lines, and a control channel lets a test drive the window.
//
//   COGSMITH_TEST_SCRIPT   JSON lines, read one at a time as dialogs come:
//                          {"dialog": "save"|"open"|"ask"|"replace", "answer": ...}
//                          (a path, "yes"/"no"/"cancel", or null to cancel).
//                          Lines may be appended while the program runs.
//   COGSMITH_TEST_LOG      file the log lines go to (else standard output)
//   COGSMITH_TEST_CONTROL  a FIFO of JSON lines: {"do": "menu", "id": ...},
//                          {"do": "close"}, {"do": "resize", "width", "height"},
//                          {"do": "screenshot", "path"}, {"do": "state"},
//                          {"do": "invoke", "command", "args", "headers", "bodyText"}
//   COGSMITH_TEST_PAGE     page to load instead of index.html
//   COGSMITH_TEST_READY_TIMEOUT_MS  how long to wait for the page to be ready
#pragma once

#include "document/json.h"

#include <glib.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace cogsmith {

class TestMode {
public:
    static std::unique_ptr<TestMode> fromEnvironment();

    // Writes {"event": event, ...fields} as one line.
    void log(const std::string& event, Json fields = Json::object());

    // The next scripted answer; none when the script has no further line or
    // the line is for another kind of dialog (logged; the dialog is cancelled).
    Json nextAnswer(const std::string& dialog);

    // Starts reading the control channel; `run` gets each line's record.
    void listen(std::function<void(const Json&)> run);

    const std::string& page() const { return page_; }
    std::optional<int> readyTimeoutMs() const { return readyTimeoutMs_; }

private:
    static gboolean onControl(GIOChannel* channel, GIOCondition condition, gpointer self);

    std::string script_;
    std::uint64_t scriptOffset_ = 0;
    std::string logPath_;
    std::string controlPath_;
    std::string page_;
    std::optional<int> readyTimeoutMs_;
    std::mutex logLock_;
    std::function<void(const Json&)> run_;
    GIOChannel* control_ = nullptr;
};

} // namespace cogsmith

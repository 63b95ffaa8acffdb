// The test mode's rules, free of any toolkit so that they can be tested on
// their own: which variables switch it on and what they set, the script of
// dialog answers and what each kind of answer means, and the log's lines.
//
//   COGSMITH_TEST_SCRIPT   JSON lines, read one at a time as dialogs come:
//                          {"dialog": "save"|"open"|"ask"|"replace", "answer": ...}
//                          (a path, "yes"/"no"/"cancel", or null to cancel).
//                          Lines may be appended while the program runs.
//   COGSMITH_TEST_LOG      file the log lines go to (else standard output)
//   COGSMITH_TEST_CONTROL  a FIFO of JSON lines: {"do": "menu", "id": ...},
//                          {"do": "close"}, {"do": "resize", "width", "height"},
//                          {"do": "screenshot", "path"}, {"do": "state"},
//                          {"do": "view3d"} (logs what the 3D view reports),
//                          {"do": "frames"} (logs once the page has drawn twice),
//                          {"do": "webviews"} (logs the selected web view and its box),
//                          {"do": "document"} (logs the document the page holds),
//                          {"do": "click", "selector"} (clicks a page element),
//                          {"do": "invoke", "command", "args", "headers", "bodyText"}
//   COGSMITH_TEST_PAGE     page to load instead of index.html
//   COGSMITH_TEST_READY_TIMEOUT_MS  how long to wait for the page to be ready
//                          (milliseconds, 1 to 599999; anything else is ignored)
#pragma once

#include "document/json.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace cogsmith {

struct TestSettings {
    std::string script;  // never empty: an empty script leaves the test mode off
    std::string log;     // "" for standard output
    std::string control; // "" for no control channel
    std::string page;    // "" for the start page
    std::optional<int> readyTimeoutMs;
};

// The test mode's settings from the environment (`lookup` answers a
// variable's value, or null when it is unset); none when the test mode is off.
std::optional<TestSettings> testSettings(const std::function<const char*(const char*)>& lookup);

// {"event": event, ...fields} as one line of text, newline included.
std::string testLogLine(const std::string& event, const Json& fields);

enum class ScriptStatus {
    Answered,
    Mismatch, // the next line is for another kind of dialog, or unreadable (it is used up)
    Empty,    // no further whole line yet
};

struct ScriptAnswer {
    ScriptStatus status = ScriptStatus::Empty;
    Json answer;      // null unless answered (a null answer cancels too)
    std::string line; // the mismatching line
};

// The script file, read a line at a time from where the last answer ended.
// A last line without its newline is still being written: it is left for
// later. Blank lines are skipped.
class DialogScript {
public:
    explicit DialogScript(std::string path) : path_(std::move(path)) {}
    ScriptAnswer next(const std::string& dialog);

private:
    std::string path_;
    std::uint64_t offset_ = 0;
};

// What an answer means for each kind of dialog.
// ask: "yes" or "no" as given, anything else "cancel".
std::string askAnswer(const Json& answer);
// replace: only "yes" replaces.
bool replaceAnswer(const Json& answer);
// save and open: a non-empty path, made absolute against `workingDir`; none cancels.
std::optional<std::string> pathAnswer(const Json& answer, const std::string& workingDir);

} // namespace cogsmith

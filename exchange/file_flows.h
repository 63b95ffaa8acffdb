// The file commands (New, Close, Open…, Save, Save As…, Quit, a file handed
// over by the desktop) and the session record, as a state machine that talks
// to the desktop host through named commands with JSON arguments and answers
// that arrive later. The desktop bridge plugs a real host and editor in;
// tests plug in fakes that answer from a script.
#pragma once

#include "exchange/document_file.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cogsmith {

// A host command's answer: a result (null for a cancelled dialog) or an error text.
using HostAnswer = Result<Json>;

class Host {
public:
    virtual ~Host() = default;
    // Sends `command` with `args`; `answer` runs once, later, with the outcome.
    virtual void call(const std::string& command, const Json& args, std::function<void(HostAnswer)> answer) = 0;
};

// What the flows need of the editor and of the application's event loop.
class FlowEditor {
public:
    virtual ~FlowEditor() = default;
    virtual const Document& document() const = 0;
    virtual void replaceDocument(Document doc, bool resetHistory, bool fit) = 0;
    // The default document with the current view-only settings, history cleared, view fitted.
    virtual void newDocument() = 0;
    // Writes the current view into the document's `view`.
    virtual void captureView() = 0;
    virtual void showMessage(const std::string& title, const std::string& text, const std::string& button) = 0;
    virtual void log(const std::string& line) = 0;
    // One-shot timers on the application's event loop.
    virtual int startTimer(int milliseconds, std::function<void()> run) = 0;
    virtual void cancelTimer(int id) = 0;
};

inline constexpr int kSessionDelayMs = 1000;
inline constexpr int kReportDelayMs = 250;

inline constexpr std::string_view kOpenFailedText = "This file could not be read as a Cogsmith 3 or Cogsmith 2 document.";
// Shown when Quit cannot keep unsaved changes in the session.
inline constexpr std::string_view kQuitSessionFailedText =
    "Your unsaved changes could not be kept for the next start, so Cogsmith did not quit. "
    "Save the document, or try again.";

class FileFlows {
public:
    FileFlows(Host& host, FlowEditor& editor);

    const FileState& file() const { return file_; }
    bool busy() const { return busy_; }
    bool edited() const;

    // Start: take the host's session (or the legacy `cs3.file` record kept in
    // local storage), then make a fresh start not edited.
    void restoreSession(const std::optional<Json>& legacyFileRecord, std::function<void()> done);

    // Commands (ignored while another file command waits for an answer).
    void newDocumentCommand();
    void openCommand();
    void saveCommand(bool asNew);
    void quitCommand();
    void openFileEvent(const std::string& path, const std::string& name, const std::string& text);

    // Steps the commands are made of.
    bool openFromText(const std::string& path, const std::string& fileName, const std::string& text);
    // A chosen file the page left unread: `bytes` passes kMaxDocumentFileBytes.
    void refuseTooLarge(const std::string& path, std::size_t bytes);
    void saveDocument(bool asNew, std::function<void(bool saved)> done);
    void confirmDiscard(bool quitting, std::function<void(bool proceed)> done);

    // `done` (optional) hears whether the host stored it, and its error.
    // One write is with the host at a time: a write asked for meanwhile waits
    // and then sends the state of that moment, so an older record can never
    // land after a newer one.
    using SessionDone = std::function<void(bool ok, const std::string& error)>;
    void writeSession(SessionDone done = nullptr);
    void scheduleSession();
    void reportDocument(bool immediate);
    // The editor's change notifications (edits, undo, selection, view).
    void documentChanged();

private:
    bool begin();
    void end() { busy_ = false; }
    void saveInPlace(const std::string& text, std::uint64_t fingerprint, std::function<void(bool)> done);
    void saveAs(const std::string& text, std::uint64_t fingerprint, std::function<void(bool)> done);
    void afterSave(FileState state);
    void sendReport();
    void sendSession(std::vector<SessionDone> waiters);

    Host& host_;
    FlowEditor& editor_;
    FileState file_;
    bool busy_ = false;
    std::optional<int> sessionTimer_;
    bool sessionInFlight_ = false;
    bool sessionQueued_ = false;
    std::vector<SessionDone> queuedWaiters_;
    std::optional<int> reportTimer_;
    std::optional<std::pair<std::string, bool>> lastReport_;
};

} // namespace cogsmith

/*
 * Runs the file commands and the session record as chains of asynchronous host calls. A command
 * claims the single busy flag through begin(), asks about unsaved changes if it would replace or
 * leave the document, does its work in nested callbacks and calls end() where the chain stops. The
 * shared state is file_: path, name and the fingerprint of the content last counted as saved.
 * Opening, saving and starting anew set it first and only then write the session and report the
 * title, as both read it. Session writes go out one at a time, and requests made meanwhile are
 * merged.
 */
#include "exchange/file_flows.h"

#include <utility>

namespace cogsmith {

namespace {
std::string quoted(const std::string& name) { return "\"" + name + "\""; }

// A reason as a sentence of its own: "it has ..." -> "It has ....".
std::string sentenceOf(std::string reason) {
    if (!reason.empty() && reason[0] >= 'a' && reason[0] <= 'z') reason[0] = static_cast<char>(reason[0] - 'a' + 'A');
    if (!reason.empty() && reason.back() != '.') reason += '.';
    return reason;
}

// Callbacks compare the answer with the keys "yes" and "no", not with the labels, so a label can
// be reworded without touching them.
Json askArgs(const std::string& message, const std::string& detail, const char* yes, const char* no) {
    return Json{{"message", message}, {"detail", detail}, {"yes", yes}, {"no", no}, {"cancel", "Cancel"}};
}

// The button an "ask" answered; a failed question counts as Cancel.
std::string answerOf(const HostAnswer& answer) {
    if (!answer.ok() || !answer->is_string()) return "cancel";
    return answer->get<std::string>();
}
} // namespace

// Host calls and timers capture this, so the object has to outlive those still pending.
FileFlows::FileFlows(Host& host, FlowEditor& editor) : host_(host), editor_(editor) {}

bool FileFlows::edited() const { return isEdited(editor_.document(), file_); }

// A command that arrives while another is running gets false and is dropped, not queued. A true
// result must be paired with end() on each way out, including cancel and failure.
bool FileFlows::begin() {
    if (busy_) return false;
    busy_ = true;
    return true;
}

void FileFlows::restoreSession(const std::optional<Json>& legacyFileRecord, std::function<void()> done) {
    host_.call("session_load", Json(nullptr), [this, legacyFileRecord, done = std::move(done)](HostAnswer answer) {
        std::optional<SessionRecord> record;
        if (answer.ok() && answer->is_string()) record = readSessionRecord(answer->get<std::string>());
        if (record) {
            editor_.replaceDocument(std::move(record->doc), true, false);
            file_ = record->file;
        } else if (legacyFileRecord && legacyFileRecord->is_object() && legacyFileRecord->contains("path")) {
            // The legacy record supplies only the file state; the editor keeps the document it
            // already has.
            file_ = fileStateFromJson(*legacyFileRecord);
        }
        // A saved value of 0 is taken as no fingerprint recorded, so the present document counts
        // as saved. This has to follow replaceDocument(), which changes the document being
        // fingerprinted.
        if (file_.saved == 0) file_.saved = documentFingerprint(editor_.document());
        if (done) done();
    });
}

void FileFlows::refuseTooLarge(const std::string& path, std::size_t bytes) {
    editor_.log("open " + path + ": " + documentTooLargeText(bytes));
    editor_.showMessage("Open", std::string(kOpenFailedText) + " " + documentTooLargeText(bytes), "Close");
}

bool FileFlows::openFromText(const std::string& path, const std::string& fileName, const std::string& text) {
    // Parsing comes before any change, so a refused text leaves the open document and file_ as
    // they were.
    auto parsed = parseDocumentText(text);
    if (!parsed) {
        editor_.log("open " + path + ": " + parsed.message());
        std::string text = std::string(kOpenFailedText);
        // Only a limit refusal is explained to the user; other reasons go to the log alone.
        if (parsed.refusalKind() == RefusalKind::Limit) text += " " + sentenceOf(parsed.message());
        editor_.showMessage("Open", text, "Close");
        return false;
    }
    editor_.replaceDocument(std::move(parsed->document), true, true);
    // The fingerprint is taken from the editor after the replacement, not from the text, so that
    // whatever loading changed does not count as an edit.
    file_ = FileState{path, stripDocumentExtension(fileName), documentFingerprint(editor_.document()),
                      parsed->fromPreviousVersion};
    writeSession();
    reportDocument(true);
    return true;
}

// Passes true to done when the document may be given up: it is unedited, was saved, or the user
// chose not to save. Cancel and a failed or cancelled save pass false. For an unedited document
// done runs before this returns.
void FileFlows::confirmDiscard(bool quitting, std::function<void(bool)> done) {
    if (!edited()) {
        done(true);
        return;
    }
    const std::string detail = quitting
                                   ? "If you don't save them, they will be here again, still unsaved, the next "
                                     "time Cogsmith starts."
                                   : "Your changes will be lost if you don't save them.";
    host_.call("ask",
               askArgs("Do you want to save the changes you made to " + quoted(shownName(file_)) + "?", detail,
                       "Save", "Don't Save"),
               [this, done = std::move(done)](HostAnswer answer) {
                   const std::string button = answerOf(answer);
                   if (button == "yes")
                       saveDocument(false, done);
                   else
                       done(button == "no");
               });
}

void FileFlows::saveDocument(bool asNew, std::function<void(bool)> done) {
    editor_.captureView();
    // Text and fingerprint are taken together, before any question is shown. An edit made while a
    // dialog is open is then missing from both, so after the save the document still differs from
    // the recorded fingerprint.
    std::string text = documentText(editor_.document());
    const std::uint64_t fingerprint = documentFingerprint(editor_.document());
    if (!asNew && file_.path && file_.cs2) {
        host_.call("ask",
                   askArgs(quoted(shownName(file_)) + " is a Cogsmith 2 document.",
                           "Saving it here stores it in the Cogsmith 3 format, which Cogsmith 2 can't open. Save "
                           "it as a new file to keep the original as it is.",
                           "Convert", "Save As\u2026"),
                   [this, text = std::move(text), fingerprint, done = std::move(done)](HostAnswer answer) {
                       const std::string button = answerOf(answer);
                       if (button == "yes")
                           saveInPlace(text, fingerprint, done);
                       else if (button == "no")
                           saveAs(text, fingerprint, done);
                       else
                           done(false);
                   });
        return;
    }
    if (!asNew && file_.path)
        saveInPlace(text, fingerprint, std::move(done));
    else
        saveAs(text, fingerprint, std::move(done));
}

// Needs file_.path to be set. On failure the same text, fingerprint and done move on to saveAs(),
// so done is called once, by whichever save finishes.
void FileFlows::saveInPlace(const std::string& text, std::uint64_t fingerprint, std::function<void(bool)> done) {
    host_.call("save_document", Json{{"path", *file_.path}, {"text", text}},
               [this, text, fingerprint, done = std::move(done)](HostAnswer answer) {
                   if (!answer.ok()) {
                       // The user picks another place instead.
                       editor_.log("save_document: " + answer.message());
                       saveAs(text, fingerprint, done);
                       return;
                   }
                   // The last field clears the Cogsmith 2 mark, so the next save here no longer
                   // asks about converting.
                   afterSave(FileState{file_.path, file_.name, fingerprint, false});
                   done(true);
               });
}

void FileFlows::saveAs(const std::string& text, std::uint64_t fingerprint, std::function<void(bool)> done) {
    // A document with a path proposes its own name, "clock" giving "clock.cs"; one without
    // proposes "gearset.cs".
    const std::string defaultName = (file_.path ? file_.name : std::string("gearset")) + ".cs";
    host_.call("save_document_as", Json{{"defaultName", defaultName}, {"text", text}},
               [this, fingerprint, done = std::move(done)](HostAnswer answer) {
                   if (!answer.ok()) {
                       editor_.log("save_document_as: " + answer.message());
                       done(false);
                       return;
                   }
                   const Json& r = *answer;
                   if (!r.is_object() || !r.contains("path") || !r["path"].is_string()) {
                       done(false); // cancelled
                       return;
                   }
                   const std::string name = r.contains("name") && r["name"].is_string()
                                                ? r["name"].get<std::string>()
                                                : r["path"].get<std::string>();
                   afterSave(FileState{r["path"].get<std::string>(), stripDocumentExtension(name), fingerprint,
                                       false});
                   done(true);
               });
}

void FileFlows::afterSave(FileState state) {
    file_ = std::move(state);
    writeSession();
    reportDocument(true);
}

void FileFlows::saveCommand(bool asNew) {
    if (!begin()) return;
    saveDocument(asNew, [this](bool) { end(); });
}

void FileFlows::newDocumentCommand() {
    if (!begin()) return;
    confirmDiscard(false, [this](bool proceed) {
        if (proceed) {
            editor_.newDocument();
            file_ = FileState{std::nullopt, "Untitled", documentFingerprint(editor_.document()), false};
            writeSession();
            reportDocument(true);
        }
        end();
    });
}

void FileFlows::openCommand() {
    if (!begin()) return;
    confirmDiscard(false, [this](bool proceed) {
        if (!proceed) {
            end();
            return;
        }
        host_.call("open_document", Json(nullptr), [this](HostAnswer answer) {
            if (!answer.ok()) {
                editor_.log("open_document: " + answer.message());
            } else if (answer->is_object()) {
                const Json& r = *answer;
                // A positive tooLarge is a byte count and leads to a refusal without looking at
                // any text. An answer that is no object changes nothing.
                if (const double tooLarge = numberOr(r, "tooLarge", 0); tooLarge > 0)
                    refuseTooLarge(stringOr(r, "path", ""), static_cast<std::size_t>(tooLarge));
                else
                    openFromText(stringOr(r, "path", ""), stringOr(r, "name", ""), stringOr(r, "text", ""));
            }
            end();
        });
    });
}

void FileFlows::openFileEvent(const std::string& path, const std::string& name, const std::string& text) {
    if (!begin()) return;
    confirmDiscard(false, [this, path, name, text](bool proceed) {
        if (proceed) openFromText(path, name, text);
        end();
    });
}

void FileFlows::quitCommand() {
    if (!begin()) return;
    confirmDiscard(true, [this](bool proceed) {
        if (!proceed) {
            end();
            return;
        }
        // The session is written before quitting because the question shown on quit promises that
        // unsaved changes come back.
        writeSession([this](bool ok, const std::string& error) {
            // An edited document lives only in the session now: without it,
            // quitting would lose the work, so stay and say so.
            if (!ok && edited()) {
                editor_.showMessage("Quit", std::string(kQuitSessionFailedText) + " (" + error + ")", "Close");
                end();
                return;
            }
            host_.call("quit_now", Json(nullptr), [this](HostAnswer) { end(); });
        });
    });
}

void FileFlows::writeSession(SessionDone done) {
    // This write covers what the timer was waiting to save.
    if (sessionTimer_) {
        editor_.cancelTimer(*sessionTimer_);
        sessionTimer_.reset();
    }
    if (sessionInFlight_) {
        // One flag stands for any number of requests: three calls during a write lead to one
        // further write, which takes the document as it is when sent.
        sessionQueued_ = true;
        if (done) queuedWaiters_.push_back(std::move(done));
        return;
    }
    std::vector<SessionDone> waiters;
    if (done) waiters.push_back(std::move(done));
    sendSession(std::move(waiters));
}

void FileFlows::sendSession(std::vector<SessionDone> waiters) {
    sessionInFlight_ = true;
    editor_.captureView();
    const std::string json = sessionRecordText(SessionRecord{file_, editor_.document()});
    host_.call("session_save", Json{{"json", json}}, [this, waiters = std::move(waiters)](HostAnswer answer) {
        sessionInFlight_ = false;
        if (!answer.ok()) editor_.log("session_save: " + answer.message());
        // The next write goes out before anyone hears of this one, so a
        // waiter that writes again queues behind it.
        if (sessionQueued_) {
            sessionQueued_ = false;
            std::vector<SessionDone> next = std::move(queuedWaiters_);
            queuedWaiters_.clear();
            sendSession(std::move(next));
        }
        // These waiters belong to the write just answered; those queued meanwhile went along with
        // the next one.
        for (const SessionDone& done : waiters) done(answer.ok(), answer.message());
    });
}

void FileFlows::scheduleSession() {
    if (sessionTimer_) editor_.cancelTimer(*sessionTimer_);
    // Each change restarts the wait, so a run of quick edits ends in one write, kSessionDelayMs
    // after the last.
    sessionTimer_ = editor_.startTimer(kSessionDelayMs, [this] {
        // Cleared first, else writeSession() would cancel a timer that has already fired.
        sessionTimer_.reset();
        writeSession();
    });
}

void FileFlows::reportDocument(bool immediate) {
    if (reportTimer_) {
        editor_.cancelTimer(*reportTimer_);
        reportTimer_.reset();
    }
    if (immediate) {
        sendReport();
        return;
    }
    reportTimer_ = editor_.startTimer(kReportDelayMs, [this] {
        reportTimer_.reset();
        sendReport();
    });
}

void FileFlows::sendReport() {
    std::pair<std::string, bool> report{shownName(file_), edited()};
    // The host hears only of a change in name or edited state, so further edits to an already
    // edited document send nothing.
    if (lastReport_ == report) return;
    lastReport_ = report;
    host_.call("set_document", Json{{"name", report.first}, {"edited", report.second}}, [](HostAnswer) {});
}

void FileFlows::documentChanged() {
    scheduleSession();
    reportDocument(false);
}

} // namespace cogsmith

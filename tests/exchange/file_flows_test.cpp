// The file commands against a fake host that records every command and
// answers from a script, and a fake editor with manual timers.
#include "exchange/file_flows.h"

#include "exchange/legacy_encoder.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>

namespace cogsmith {
namespace {

struct SentCommand {
    std::string command;
    Json args;
};

// Calls are only recorded and queued; no callback runs until a test calls run(), answerFirst() or
// answerAt(). That lets a test look at the flows while a command is still waiting. Scripted
// answers are kept per command and picked when the reply is made, so they can be added after the
// call itself.
class FakeHost : public Host {
public:
    void call(const std::string& command, const Json& args, std::function<void(HostAnswer)> answer) override {
        sent.push_back({command, args});
        pending.push_back({command, std::move(answer)});
    }
    // The next answers to `command`, in order; unscripted commands answer null.
    void script(const std::string& command, HostAnswer answer) { answers[command].push_back(std::move(answer)); }
    void script(const std::string& command, Json result) { script(command, HostAnswer(std::move(result))); }
    // A refusal takes its turn in the same queue as ordinary answers, so successes and failures
    // can be mixed in order.
    void fail(const std::string& command, const std::string& error) {
        script(command, HostAnswer(Refusal{error}));
    }
    // Answers everything asked so far and whatever those answers lead to.
    void run() {
        while (!pending.empty()) answerAt(pending.begin());
    }
    // Answers the oldest waiting `command` alone, ahead of the others.
    void answerFirst(const std::string& command) {
        // Returns right after the first match, because answerAt erases the entry and the loop's
        // iterator can't be used any more.
        for (auto it = pending.begin(); it != pending.end(); ++it)
            if (it->first == command) return answerAt(it);
        ADD_FAILURE() << "no " << command << " waiting";
    }
    // The entry is moved out and erased before its callback runs. The callback may call the host
    // again and append to pending, which would invalidate the iterator.
    void answerAt(std::deque<std::pair<std::string, std::function<void(HostAnswer)>>>::iterator it) {
        auto [command, answer] = std::move(*it);
        pending.erase(it);
        // What null means depends on the command: save_document and session_save count as done,
        // while save_document_as counts as a cancelled dialog.
        HostAnswer reply = Json(nullptr);
        auto& queue = answers[command];
        // Each scripted answer is used once; after the last one the command goes back to answering
        // null.
        if (!queue.empty()) {
            reply = queue.front();
            queue.pop_front();
        }
        answer(reply);
    }
    std::vector<std::string> commands() const {
        std::vector<std::string> out;
        for (const SentCommand& c : sent) out.push_back(c.command);
        return out;
    }
    // Gives null when the command was never sent. The pointer leads into sent, so it holds only
    // until the next call or clear.
    const SentCommand* last(const std::string& command) const {
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (it->command == command) return &*it;
        return nullptr;
    }

    // Tests clear this to look at later commands alone; waiting callbacks and scripted answers are
    // not touched by that.
    std::vector<SentCommand> sent;
    std::deque<std::pair<std::string, std::function<void(HostAnswer)>>> pending;
    std::map<std::string, std::deque<HostAnswer>> answers;
};

// Holds a real document but keeps messages, log lines and timers in plain containers for the tests
// to inspect. Time never passes by itself: a timer runs only through fireTimers().
class FakeEditor : public FlowEditor {
public:
    const Document& document() const override { return doc; }
    // Keeps the two flags as a pair in the order resetHistory, fit, so a test can check how the
    // document was replaced and whether it was at all.
    void replaceDocument(Document d, bool resetHistory, bool fit) override {
        doc = std::move(d);
        replaced.push_back({resetHistory, fit});
    }
    // View settings are copied from the old document before it is overwritten. This path adds
    // nothing to replaced.
    void newDocument() override {
        Document fresh = defaultDocument();
        copyViewSettings(fresh["settings"], doc["settings"]);
        doc = std::move(fresh);
    }
    // Writes the same fixed view each time, so capturing it again leaves the document as it was.
    void captureView() override { doc["view"] = Json{{"mode", "2d"}, {"v2", Json{{"c", {0, 0}}, {"k", 0.5}}}}; }
    // Joins the parts as title|text|button so that a whole message compares as one string.
    void showMessage(const std::string& title, const std::string& text, const std::string& button) override {
        messages.push_back(title + "|" + text + "|" + button);
    }
    void log(const std::string& line) override { logs.push_back(line); }
    // Ids count up from 1 and are not reused, so a stale id can't cancel a newer timer.
    int startTimer(int ms, std::function<void()> run) override {
        timers[++lastTimer] = {ms, std::move(run)};
        return lastTimer;
    }
    void cancelTimer(int id) override { timers.erase(id); }
    // Fires every waiting timer in id order, whatever its delay. The map is moved out first, so
    // callbacks can start or cancel timers without disturbing the loop, and timers they start wait
    // for the next call.
    void fireTimers() {
        auto due = std::move(timers);
        timers.clear();
        for (auto& [id, timer] : due) timer.second();
    }

    Document doc = defaultDocument();
    std::vector<std::pair<bool, bool>> replaced;
    std::vector<std::string> messages, logs;
    std::map<int, std::pair<int, std::function<void()>>> timers;
    int lastTimer = 0;
};

class FileFlowsTest : public ::testing::Test {
protected:
    FakeHost host;
    FakeEditor editor;
    // Declared after host and editor, so it is built once they exist and destroyed before them.
    FileFlows flows{host, editor};

    // Goes through an ordinary start with nothing stored, since the unscripted session load
    // answers null. Clearing sent afterwards lets each test count its own commands from zero.
    void SetUp() override {
        flows.restoreSession(std::nullopt, [] {});
        host.run();
        host.sent.clear();
    }
    // Adds one tooth, so the default gear goes from 15 to 16 and the document counts as edited.
    void edit() { editor.doc["objects"]["1"]["N"] = editor.doc["objects"]["1"]["N"].get<int>() + 1; }
    // 42 teeth mark this document, so a test can tell it from the default with 15.
    Document other() {
        Document d = defaultDocument();
        d["objects"]["1"]["N"] = 42;
        return d;
    }
    // The answer has to be scripted before run(), which would otherwise reply null to the open
    // dialog.
    void openFile(const std::string& path, const std::string& name, const std::string& text) {
        host.script("open_document", Json{{"path", path}, {"name", name}, {"text", text}});
        flows.openCommand();
        host.run();
    }
    // Builds the full arguments expected of an "ask" command. The scripted replies "yes", "no" and
    // "cancel" name these buttons, whatever their labels say.
    static Json ask(const std::string& message, const std::string& detail, const char* yes, const char* no) {
        return Json{{"message", message}, {"detail", detail}, {"yes", yes}, {"no", no}, {"cancel", "Cancel"}};
    }
};

TEST_F(FileFlowsTest, FreshStartIsUntitledAndNotEdited) {
    EXPECT_EQ(flows.file(), (FileState{std::nullopt, "Untitled", documentFingerprint(editor.doc), false}));
    EXPECT_FALSE(flows.edited());
}

TEST_F(FileFlowsTest, OpenReplacesTheDocumentSetsTheFileAndReports) {
    openFile("/d/drive.cs3", "drive.cs3", documentText(other()));
    // The session is saved before the title is reported, and both happen only after the file has
    // been read.
    EXPECT_EQ(host.commands(), (std::vector<std::string>{"open_document", "session_save", "set_document"}));
    EXPECT_EQ(editor.doc["objects"]["1"]["N"], 42);
    EXPECT_EQ(editor.replaced.back(), (std::pair<bool, bool>{true, true}));
    // The file state drops the extension from the name, while the title sent below keeps it.
    EXPECT_EQ(flows.file(), (FileState{"/d/drive.cs3", "drive", documentFingerprint(editor.doc), false}));
    EXPECT_EQ(host.last("set_document")->args, (Json{{"name", "drive.cs3"}, {"edited", false}}));
    // Reads the session text back, which shows that the record carries the file state and not just
    // the document.
    auto session = readSessionRecord(host.last("session_save")->args["json"].get<std::string>());
    ASSERT_TRUE(session.has_value());
    EXPECT_EQ(session->file, flows.file());

    // Save writes in place; nothing changed, so the title is not sent again.
    host.sent.clear();
    // False is a plain Save, which writes to the known path; true asks for a path first.
    flows.saveCommand(false);
    host.run();
    EXPECT_EQ(host.commands(), (std::vector<std::string>{"save_document", "session_save"}));
    EXPECT_EQ(host.last("save_document")->args["path"], "/d/drive.cs3");
    EXPECT_EQ(host.last("save_document")->args["text"], documentText(editor.doc));
}

TEST_F(FileFlowsTest, AnUnreadableFileChangesNothing) {
    const Document before = editor.doc;
    openFile("/d/x.cs", "x.cs", "not a document");
    EXPECT_EQ(editor.messages,
              (std::vector<std::string>{
                  "Open|This file could not be read as a Cogsmith 3 or Cogsmith 2 document.|Close"}));
    EXPECT_EQ(editor.doc, before);
    EXPECT_EQ(flows.file().name, "Untitled");
    // Nothing follows the open: no session write and no new title, as neither the document nor the
    // file state changed.
    EXPECT_EQ(host.commands(), (std::vector<std::string>{"open_document"}));
    // A failed open must also end the command, or later file commands would be ignored.
    EXPECT_FALSE(flows.busy());
}

TEST_F(FileFlowsTest, AFilePastALimitSaysWhichLimitAndChangesNothing) {
    const Document before = editor.doc;
    Document crowded = defaultDocument();
    // Ids 2 to kMaxObjects + 1 add 2000 objects to the default gear, which makes 2001, one past
    // the limit.
    for (int id = 2; id <= kMaxObjects + 1; ++id) crowded["objects"][std::to_string(id)] = createObject("gear", id);
    // One byte over 16 MiB is reported as 16.1 MiB: the size is rounded up, so the message never
    // says that 16 is more than 16.
    const std::string huge(kMaxDocumentFileBytes + 1, ' ');
    const struct {
        std::string text, reason;
    } cases[] = {
        {documentText(crowded), "It has 2001 objects, and a document holds at most 2000."},
        {huge, "The file is 16.1 MiB; a document file holds at most 16 MiB."},
    };
    for (const auto& c : cases) {
        // Messages pile up in the fake editor, so they are cleared to compare each case alone.
        editor.messages.clear();
        openFile("/d/big.cs3", "big.cs3", c.text);
        EXPECT_EQ(editor.messages, (std::vector<std::string>{"Open|This file could not be read as a Cogsmith 3 or "
                                                             "Cogsmith 2 document. " + c.reason + "|Close"}));
        EXPECT_EQ(editor.doc, before);
        EXPECT_EQ(flows.file().name, "Untitled");
    }
}

TEST_F(FileFlowsTest, NewAsksAboutUnsavedChangesAndFollowsTheAnswer) {
    edit();
    host.script("ask", Json("cancel"));
    flows.newDocumentCommand();
    host.run();
    EXPECT_EQ(host.sent[0].args,
              ask("Do you want to save the changes you made to \"Untitled\"?",
                  "Your changes will be lost if you don't save them.", "Save", "Don't Save"));
    EXPECT_TRUE(flows.edited());
    EXPECT_EQ(host.commands(), (std::vector<std::string>{"ask"}));

    // Save: no file yet, so the save dialog proposes gearset.cs; then New goes on.
    host.script("ask", Json("yes"));
    // The dialog's answer gives the path and name of the saved file, and New carries on only after
    // it arrives.
    host.script("save_document_as", Json{{"path", "/x/box.cs"}, {"name", "box.cs"}});
    flows.newDocumentCommand();
    host.run();
    EXPECT_EQ(host.last("save_document_as")->args["defaultName"], "gearset.cs");
    // Back to the default 15 teeth, so New did go ahead after the save.
    EXPECT_EQ(editor.doc["objects"]["1"]["N"], 15);
    EXPECT_EQ(flows.file(), (FileState{std::nullopt, "Untitled", documentFingerprint(editor.doc), false}));

    // Don't Save discards; a cancelled save dialog stops New.
    edit();
    host.script("ask", Json("no"));
    flows.newDocumentCommand();
    host.run();
    EXPECT_FALSE(flows.edited());
    edit();
    host.script("ask", Json("yes"));
    host.script("save_document_as", Json(nullptr));
    flows.newDocumentCommand();
    host.run();
    EXPECT_TRUE(flows.edited());
    // The last New left 15 teeth and one edit made 16; had this New gone ahead, it would be 15
    // again.
    EXPECT_EQ(editor.doc["objects"]["1"]["N"], 16);
}

TEST_F(FileFlowsTest, ASaveThatFailsInPlaceFallsBackToSaveAs) {
    openFile("/gone/drive.cs3", "drive.cs3", documentText(other()));
    edit();
    host.sent.clear();
    // A refused write in place is not the end of the save: the flow goes on to the save dialog, so
    // the work can be stored elsewhere.
    host.fail("save_document", "No such file or directory");
    host.script("save_document_as", Json(nullptr));
    flows.saveCommand(false);
    host.run();
    EXPECT_EQ(host.commands(), (std::vector<std::string>{"save_document", "save_document_as"}));
    // The proposed name is the file's base name with .cs, even though the file was opened as .cs3.
    EXPECT_EQ(host.last("save_document_as")->args["defaultName"], "drive.cs");
    EXPECT_EQ(flows.file().path, "/gone/drive.cs3"); // cancelled: nothing changes
    EXPECT_TRUE(flows.edited());

    // The earlier refusal was used up by the first save, so it is scripted again.
    host.fail("save_document", "No such file or directory");
    host.script("save_document_as", Json{{"path", "/home/Box.CS3"}, {"name", "Box.CS3"}});
    flows.saveCommand(false);
    host.run();
    // The extension is stripped from the name whatever its case, while the title keeps "Box.CS3"
    // as the host gave it.
    EXPECT_EQ(flows.file(), (FileState{"/home/Box.CS3", "Box", documentFingerprint(editor.doc), false}));
    EXPECT_EQ(host.last("set_document")->args, (Json{{"name", "Box.CS3"}, {"edited", false}}));

    // Save As fails while writing: not saved, the error is logged.
    edit();
    // Unlike a refused save_document, a refusal here has no further fallback, so the document
    // stays edited.
    host.fail("save_document_as", "disk full");
    flows.saveCommand(true);
    host.run();
    EXPECT_TRUE(flows.edited());
    EXPECT_EQ(editor.logs.back(), "save_document_as: disk full");
}

TEST_F(FileFlowsTest, APreviousVersionFileAsksBeforeItIsConverted) {
    const std::string old = testing_support::packLegacy({}, "0,0,0,0,0,0,0,0,0,1,1,-1,0,0,20,20,.5,0,0,0,0");
    openFile("/d/old.cs", "old.cs", old);
    // The flag set on opening is what makes the next Save ask; it stays set until the document has
    // been stored in the new format.
    EXPECT_TRUE(flows.file().cs2);
    host.sent.clear();
    host.script("ask", Json("cancel"));
    flows.saveCommand(false);
    host.run();
    EXPECT_EQ(host.sent[0].args,
              ask("\"old.cs\" is a Cogsmith 2 document.",
                  "Saving it here stores it in the Cogsmith 3 format, which Cogsmith 2 can't open. Save it as a "
                  "new file to keep the original as it is.",
                  "Convert", "Save As\u2026"));
    EXPECT_EQ(host.commands(), (std::vector<std::string>{"ask"}));
    EXPECT_TRUE(flows.file().cs2);

    // "no" is the Save As button here, not a refusal to save, so the dialog opens and the original
    // file is left alone.
    host.script("ask", Json("no"));
    host.script("save_document_as", Json{{"path", "/d/new.cs"}, {"name", "new.cs"}});
    flows.saveCommand(false);
    host.run();
    EXPECT_EQ(host.last("save_document_as")->args["defaultName"], "old.cs");
    EXPECT_FALSE(flows.file().cs2);

    // Converted once, never asked again.
    host.sent.clear();
    flows.saveCommand(false);
    host.run();
    EXPECT_EQ(host.commands(), (std::vector<std::string>{"save_document", "session_save"}));

    openFile("/d/old.cs", "old.cs", old);
    host.script("ask", Json("yes"));
    // Clears only the record of sent commands; the "yes" scripted above still waits to be used.
    host.sent.clear();
    flows.saveCommand(false);
    host.run();
    // Convert writes straight to the old path with no dialog in between.
    EXPECT_EQ(host.commands(), (std::vector<std::string>{"ask", "save_document", "session_save"}));
    EXPECT_EQ(host.last("save_document")->args["path"], "/d/old.cs");
    EXPECT_FALSE(flows.file().cs2);
}

TEST_F(FileFlowsTest, QuitWithDontSaveKeepsTheEditedDocumentForTheNextStart) {
    openFile("/d/drive.cs", "drive.cs", documentText(other()));
    edit();
    host.sent.clear();
    host.script("ask", Json("no"));
    flows.quitCommand();
    host.run();
    // The session must be written before quit_now, because it is the only place that holds the
    // unsaved edit.
    EXPECT_EQ(host.commands(), (std::vector<std::string>{"ask", "session_save", "quit_now"}));
    // The detail differs from the one New shows: on quitting, unsaved work is kept for the next
    // start, not lost.
    EXPECT_EQ(host.sent[0].args["detail"],
              "If you don't save them, they will be here again, still unsaved, the next time Cogsmith starts.");
    const std::string session = host.last("session_save")->args["json"].get<std::string>();

    // Restart: a new editor with the default document takes the session.
    FakeHost nextHost;
    FakeEditor nextEditor;
    FileFlows next(nextHost, nextEditor);
    nextHost.script("session_load", Json(session));
    bool started = false;
    // The start is finished only when the host has answered session_load, so the callback has not
    // run until nextHost.run().
    next.restoreSession(std::nullopt, [&] { started = true; });
    nextHost.run();
    ASSERT_TRUE(started);
    // 42 teeth from the opened file plus one edit.
    EXPECT_EQ(nextEditor.doc["objects"]["1"]["N"], 43);
    // The restored state still has the fingerprint of the saved version, not of the edited
    // document, so edited() stays true after the restart.
    EXPECT_EQ(next.file(), flows.file());
    EXPECT_TRUE(next.edited());
    next.reportDocument(true);
    EXPECT_EQ(nextHost.last("set_document")->args, (Json{{"name", "drive.cs"}, {"edited", true}}));
}

TEST_F(FileFlowsTest, QuitDoesNotQuitWhenTheSessionCannotKeepUnsavedWork) {
    edit();
    host.script("ask", Json("no"));
    host.fail("session_save", "Permission denied");
    flows.quitCommand();
    host.run();
    // No quit_now: with the session write refused, quitting would lose the edit.
    EXPECT_EQ(host.commands(), (std::vector<std::string>{"ask", "session_save"}));
    ASSERT_EQ(editor.messages.size(), 1u);
    EXPECT_EQ(editor.messages[0], "Quit|" + std::string(kQuitSessionFailedText) + " (Permission denied)|Close");
    // The abandoned quit must free the flows for another command, such as a save.
    EXPECT_FALSE(flows.busy());

    // Nothing unsaved: a failed session write is only logged.
    host.sent.clear();
    host.script("save_document_as", Json{{"path", "/d/a.cs"}, {"name", "a.cs"}});
    flows.saveCommand(false);
    host.run();
    // Scripted only after the save has run; otherwise the save's own session write would use up
    // the refusal and the quit would succeed without it.
    host.fail("session_save", "Permission denied");
    flows.quitCommand();
    host.run();
    EXPECT_EQ(host.commands().back(), "quit_now");
    EXPECT_EQ(editor.logs.back(), "session_save: Permission denied");
}

TEST_F(FileFlowsTest, ASecondFileCommandWhileOneWaitsIsIgnored) {
    // host.run() is left out on purpose, so the command stays under way while the others are
    // tried.
    flows.saveCommand(true); // the save dialog is open
    flows.openCommand();
    flows.newDocumentCommand();
    flows.quitCommand();
    EXPECT_EQ(host.commands(), (std::vector<std::string>{"save_document_as"}));
    // The unscripted dialog answers null, as if cancelled, which ends the first command and lets
    // the next open through.
    host.run();
    flows.openCommand();
    EXPECT_EQ(host.commands().back(), "open_document");
}

TEST_F(FileFlowsTest, HandedOverFilesAskFirst) {
    edit();
    host.script("ask", Json("cancel"));
    // The text arrives with the event, so no open_document is needed, but unsaved changes are
    // still asked about first.
    flows.openFileEvent("/d/a.cs", "a.cs", documentText(other()));
    host.run();
    // 15 + 1: cancelling keeps the edited document and drops the file handed over.
    EXPECT_EQ(editor.doc["objects"]["1"]["N"], 16);
    host.script("ask", Json("no"));
    flows.openFileEvent("/d/a.cs", "a.cs", documentText(other()));
    host.run();
    EXPECT_EQ(editor.doc["objects"]["1"]["N"], 42);
    EXPECT_EQ(flows.file().name, "a");
}

TEST_F(FileFlowsTest, ChangesWriteTheSessionOnceAfterAPauseAndReportOnlyWhatChanged) {
    for (int i = 0; i < 3; ++i) {
        edit();
        flows.documentChanged();
    }
    // Three changes still leave one timer of each kind, so repeated changes don't stack up writes.
    ASSERT_EQ(editor.timers.size(), 2u); // one session timer, one report timer
    std::set<int> delays;
    for (const auto& [id, timer] : editor.timers) delays.insert(timer.first);
    EXPECT_EQ(delays, (std::set<int>{1000, 250}));
    EXPECT_TRUE(host.sent.empty());
    editor.fireTimers();
    host.run();
    // The order comes from the timer ids, since the fake fires by id and not by delay.
    EXPECT_EQ(host.commands(), (std::vector<std::string>{"session_save", "set_document"}));
    EXPECT_EQ(host.last("set_document")->args, (Json{{"name", "Untitled"}, {"edited", true}}));

    // Same name and flag: nothing is sent.
    host.sent.clear();
    // The document was already edited, so another edit changes neither the title nor the flag.
    edit();
    flows.reportDocument(true);
    EXPECT_TRUE(host.sent.empty());

    // A direct write cancels the pending one.
    flows.scheduleSession();
    // Writing at once makes the scheduled write needless; left in place, it would save the same
    // state again.
    flows.writeSession();
    EXPECT_TRUE(editor.timers.empty());
    EXPECT_EQ(host.commands(), (std::vector<std::string>{"session_save"}));
}

TEST_F(FileFlowsTest, SessionWritesGoOutOneAtATimeAndTheLatestStateWins) {
    // This write goes out at once and stays unanswered until host.run(), so the three below have
    // to wait behind it.
    flows.writeSession();
    for (int i = 0; i < 3; ++i) {
        edit();
        flows.writeSession();
    }
    ASSERT_EQ(host.commands(), (std::vector<std::string>{"session_save"}));
    host.run();
    // The three writes asked for meanwhile became one, with the last state.
    ASSERT_EQ(host.commands(), (std::vector<std::string>{"session_save", "session_save"}));
    auto last = readSessionRecord(host.sent[1].args["json"].get<std::string>());
    ASSERT_TRUE(last.has_value());
    // 15 + 3 edits; the states with 16 and 17 teeth were never written.
    EXPECT_EQ(last->doc["objects"]["1"]["N"], 18);

    // Quit waits for its own write, not for the one already under way.
    host.sent.clear();
    host.script("ask", Json("no"));
    flows.writeSession();
    flows.quitCommand();
    // Answers out of order on purpose: the quit is confirmed while the earlier session write is
    // still waiting.
    host.answerFirst("ask"); // Don't Save while the earlier write is still out
    // The quit's own write is held back until the earlier one has been answered.
    EXPECT_EQ(host.commands(), (std::vector<std::string>{"session_save", "ask"}));
    host.run();
    // The second session_save belongs to the quit, and quit_now follows it, so the answer to the
    // earlier write is not mistaken for it.
    EXPECT_EQ(host.commands(), (std::vector<std::string>{"session_save", "ask", "session_save", "quit_now"}));
}

TEST_F(FileFlowsTest, StartTakesTheOldFileRecordWhenThereIsNoSession) {
    // The fixture's flows have already started in SetUp, so this start needs its own host, editor
    // and flows.
    FakeHost h;
    FakeEditor e;
    FileFlows f(h, e);
    // Session text that can't be parsed counts as no session, so the old record passed below is
    // used.
    h.script("session_load", Json("{not json"));
    f.restoreSession(Json{{"path", "/d/b.cs"}, {"name", "b"}}, [] {});
    h.run();
    EXPECT_EQ(f.file(), (FileState{"/d/b.cs", "b", documentFingerprint(e.doc), false}));
    EXPECT_FALSE(f.edited());
    // Only the path and name are taken from the old record; the editor's document is not replaced.
    EXPECT_TRUE(e.replaced.empty());
}

} // namespace
} // namespace cogsmith

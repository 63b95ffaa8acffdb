// The desktop bridge against a scripted fake host: the start with the
// session, the menu state, menu events, handed-over files, the close request,
// the exports' save dialog, the clipboard and web addresses.
#include "app/desktop_bridge.h"

#include "exchange/document_file.h"
#include "exchange/export_file.h"
#include "exchange/share_link.h"
#include "support/fake_platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace cogsmith {
namespace {

using testing_support::FakeHost;
using testing_support::FakePlatform;

// The default document has 15 teeth on gear 1, so a different n tells a test which source the
// editor took its document from.
Document withTeeth(int n) {
    Document doc = defaultDocument();
    doc["objects"]["1"]["N"] = n;
    return doc;
}

// The text a host would hand back for session_load: the file state and the document packed into
// one record.
std::string sessionText(const Document& doc, const FileState& file) {
    return sessionRecordText(SessionRecord{file, doc});
}

int count(const std::vector<std::string>& names, const std::string& name) {
    return static_cast<int>(std::count(names.begin(), names.end(), name));
}

class Bridge : public ::testing::Test {
protected:
    // The host has to be present before startApp() builds the bridge; without one the bridge stays
    // inactive, as BridgeWithoutHost checks.
    Bridge() { fx.host.isPresent = true; }

    // The application as the page starts it: editor, bridge, start.
    void startApp() {
        // The order counts: the bridge is built between the editor and editor->start(), so it can
        // hold the start back until the host has answered session_load.
        editor = std::make_unique<Editor>(fx.platform);
        editor->setCanvasSize(800, 600);
        bridge = std::make_unique<DesktopBridge>(*editor, fx.platform);
        editor->start();
    }
    // A script entry is keyed by the command's name. The second field of the reply is the error,
    // empty here for success. The text is captured by value because the lambda runs after this
    // call has returned.
    void answerSession(const std::string& text) {
        fx.host.script["session_load"] = [text](const Json&) { return FakeHost::Reply{text, {}}; };
    }
    void answerAsk(const std::string& button) {
        fx.host.script["ask"] = [button](const Json&) { return FakeHost::Reply{button, {}}; };
    }
    // hostEvent() takes its payload as JSON text, so the plain string zoom_all goes out with its
    // quotes, as "\"zoom_all\"".
    void event(const std::string& name, const Json& payload) { bridge->hostEvent(name, writeJson(payload)); }
    // Edits the document behind the menu's back, which leaves it with unsaved changes. Calls close
    // together share the key and merge into one undo step.
    void edited(int n) {
        editor->edit("f:1:N", [n](Document& d) { d["objects"]["1"]["N"] = n; });
    }

    // Members are destroyed from the last to the first: the bridge goes before the editor it
    // refers to, and both go before the fake platform.
    FakePlatform fx;
    std::unique_ptr<Editor> editor;
    std::unique_ptr<DesktopBridge> bridge;
};

// ---- The start ----

TEST_F(Bridge, StartTakesTheSessionThenReportsAndSaysReadyLast) {
    // Local storage says 20 and the session says 40, so the 40 found below shows that the session
    // wins.
    fx.storage.values["cs3.document"] = writeJson(withTeeth(20));
    const Document session = withTeeth(40);
    // The saved fingerprint is that of the session's own document, so the two match and the title
    // must report no edits.
    answerSession(sessionText(session, FileState{"/designs/box.cs", "box", documentFingerprint(session), false}));
    fx.host.holding = true; // the session answers later
    startApp();
    EXPECT_FALSE(editor->ready());
    EXPECT_EQ(fx.host.names(), std::vector<std::string>{"session_load"});
    EXPECT_EQ(fx.host.commands[0].second, Json::object());

    // Releases the held answer. The rest of the start runs inside this call, so no timer has to be
    // advanced before the checks.
    fx.host.answerHeld();
    ASSERT_TRUE(editor->ready());
    EXPECT_EQ(editor->doc()["objects"]["1"]["N"], 40);
    EXPECT_EQ(bridge->flows()->file().path, std::optional<std::string>("/designs/box.cs"));
    EXPECT_EQ(fx.host.names(),
              (std::vector<std::string>{"session_load", "menu_state", "set_document", "frontend_ready"}));
    // The title carries the extension, "box.cs", although the file state's name is just "box".
    EXPECT_EQ(fx.host.last("set_document"), (Json{{"name", "box.cs"}, {"edited", false}}));
    EXPECT_EQ(fx.host.last("frontend_ready"), Json::object());
    EXPECT_EQ(fx.host.last("menu_state")["state"], menuStateJson(menuState(*editor)));
}

TEST_F(Bridge, ALinkInTheLocationReplacesTheSessionDocumentButKeepsItsFile) {
    const Document session = withTeeth(40);
    answerSession(sessionText(session, FileState{"/designs/box.cs", "box", documentFingerprint(session), false}));
    // The link's document has 50 teeth and the session's has 40. The session's file and
    // fingerprint stay, so the fingerprint no longer fits the document and the title reports it as
    // edited. The link still leaves no undo step.
    fx.page.fragment = makeShareLink(withTeeth(50));
    startApp();
    EXPECT_EQ(editor->doc()["objects"]["1"]["N"], 50);
    EXPECT_EQ(editor->history().undoSize(), 0u);
    EXPECT_EQ(bridge->flows()->file().name, "box");
    // The link is an edit of the open document.
    EXPECT_EQ(fx.host.last("set_document"), (Json{{"name", "box.cs"}, {"edited", true}}));
}

TEST_F(Bridge, AFreshStartIsUntitledAndNotEdited) {
    startApp(); // session_load answers null
    // There is no file to compare with, yet the untouched default document must not count as
    // unsaved work.
    EXPECT_EQ(fx.host.last("set_document"), (Json{{"name", "Untitled"}, {"edited", false}}));
    EXPECT_EQ(fx.host.names().back(), "frontend_ready");
}

// A plain TEST, because the fixture would mark the host as present. The editor must work by
// itself: New runs at once without an ask command, and gear 1 goes from 22 back to its default 15.
TEST(BridgeWithoutHost, SetsNothingUp) {
    FakePlatform fx;
    Editor editor(fx.platform);
    DesktopBridge bridge(editor, fx.platform);
    editor.start();
    EXPECT_FALSE(bridge.active());
    EXPECT_TRUE(editor.ready());
    editor.edit(std::nullopt, [](Document& d) { d["objects"]["1"]["N"] = 22; });
    bridge.hostEvent("menu", "\"units_imperial\"");
    editor.runCommand("new"); // the editor's own New
    // Five seconds are well past the 250 ms wait of the title and the one second of the session,
    // so a timer set by mistake would show up as a command.
    fx.timers.advance(5000);
    EXPECT_TRUE(fx.host.commands.empty());
    EXPECT_EQ(editor.doc()["settings"]["unitSystem"], "metric");
    EXPECT_EQ(editor.doc()["objects"]["1"]["N"], 15);
}

// ---- The menu state ----

struct MenuCase {
    const char* name;
    // Acts on a started editor that has no bridge, since menuState() reads the editor directly.
    std::function<void(Editor&)> act;
    Json expected; // the keys that differ from a fresh start
};

class MenuStateRecord : public ::testing::TestWithParam<MenuCase> {};

TEST_P(MenuStateRecord, FollowsTheEditor) {
    FakePlatform fx;
    Editor editor(fx.platform);
    editor.start();
    GetParam().act(editor);
    // The whole record of a fresh start. A case overwrites just the keys it names, so a side
    // effect on another key fails too: ThreeD expects viewMode "3d" and the other fourteen keys
    // unchanged.
    Json expected = {{"canUndo", false},   {"canRedo", false},      {"hasSelection", true},  {"viewMode", "2d"},
                     {"grid", true},       {"guides", true},        {"labels", true},        {"centerMarks", true},
                     {"curveTypes", false}, {"bezierNodes", false}, {"lineOfAction", false}, {"lostMotion", true},
                     {"theme", "blueprint"}, {"unitSystem", "metric"}, {"info", false}};
    for (auto it = GetParam().expected.begin(); it != GetParam().expected.end(); ++it) expected[it.key()] = it.value();
    const Json state = menuStateJson(menuState(editor));
    EXPECT_EQ(state, expected);
    // The keys in the record's own order.
    std::vector<std::string> keys;
    for (auto it = state.begin(); it != state.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"canUndo", "canRedo", "hasSelection", "viewMode", "grid", "guides",
                                              "labels", "centerMarks", "curveTypes", "bezierNodes", "lineOfAction",
                                              "lostMotion", "theme", "unitSystem", "info"}));
}

void setTeeth(Editor& e, int n) {
    e.edit("f:1:N", [n](Document& d) { d["objects"]["1"]["N"] = n; });
}

INSTANTIATE_TEST_SUITE_P(
    States, MenuStateRecord,
    ::testing::Values(
        MenuCase{"Fresh", [](Editor&) {}, Json::object()},
        MenuCase{"AfterAnEdit", [](Editor& e) { setTeeth(e, 20); }, {{"canUndo", true}}},
        MenuCase{"AfterUndo",
                 [](Editor& e) {
                     // One step done and undone leaves the undo side empty, so canUndo stays false
                     // and canRedo alone differs.
                     setTeeth(e, 20);
                     e.undo();
                 },
                 {{"canRedo", true}}},
        MenuCase{"NothingSelected", [](Editor& e) { e.select(std::nullopt); }, {{"hasSelection", false}}},
        MenuCase{"APairSelected",
                 [](Editor& e) {
                     // The selection is put straight into the document. With selectedId null,
                     // hasSelection can come true just through selected3d. The history is reset by
                     // the second argument, so canUndo stays false.
                     Document d = e.doc();
                     d["selectedId"] = nullptr;
                     d["selected3d"] = 1;
                     e.replaceDocument(d, true, false);
                 },
                 {{"hasSelection", true}}},
        MenuCase{"ThreeD", [](Editor& e) { e.setViewMode("3d"); }, {{"viewMode", "3d"}}},
        MenuCase{"Switches",
                 [](Editor& e) {
                     // Each command flips its switch from the fresh value: grid on to off,
                     // curveTypes off to on, lostMotion on to off. canUndo is missing from the
                     // expected keys because these switches leave no undo step.
                     e.runCommand("set_grid");
                     e.runCommand("set_curveTypes");
                     e.runCommand("set_lostMotion");
                 },
                 {{"grid", false}, {"curveTypes", true}, {"lostMotion", false}}},
        MenuCase{"LostMotionAbsentCountsAsOn",
                 [](Editor& e) {
                     Document d = e.doc();
                     d["settings"].erase("lostMotion");
                     e.replaceDocument(d, true, false);
                 },
                 Json::object()},
        MenuCase{"ThemeUnitsInfo",
                 [](Editor& e) {
                     // canUndo comes from the units, which belong to the design; a theme change
                     // leaves no undo step.
                     e.runCommand("theme_dark");
                     e.runCommand("units_imperial");
                     e.toggleInfo();
                 },
                 {{"theme", "dark"}, {"unitSystem", "imperial"}, {"info", true}, {"canUndo", true}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Bridge, TheMenuStateGoesOutOnlyWhenItChanged) {
    startApp();
    // The start itself sends one record. The counts below build on it: still 1 after two actions
    // that change nothing in the record, 2 after the grid switch, 3 after the selection is
    // cleared.
    ASSERT_EQ(count(fx.host.names(), "menu_state"), 1);
    editor->select(1);                              // already selected: the same state
    event("menu", "zoom_all");                      // a command that changes none of it
    EXPECT_EQ(count(fx.host.names(), "menu_state"), 1);

    event("menu", "set_grid");
    EXPECT_EQ(count(fx.host.names(), "menu_state"), 2);
    EXPECT_EQ(fx.host.last("menu_state")["state"]["grid"], false);

    editor->select(std::nullopt); // a change notification
    EXPECT_EQ(count(fx.host.names(), "menu_state"), 3);
    EXPECT_EQ(fx.host.last("menu_state")["state"]["hasSelection"], false);

    // A key changes the mode without a menu command: the marks follow.
    editor->handleKey(KeyPress{"i", false, false, false, false, "stage", false});
    EXPECT_EQ(fx.host.last("menu_state")["state"]["info"], true);
}

// ---- Host events ----

TEST_F(Bridge, EventsBeforeReadyAreDropped) {
    // With the answer to session_load held back, the editor is not ready while the events arrive.
    fx.host.holding = true;
    startApp();
    event("menu", "units_imperial");
    event("close-requested", nullptr);
    EXPECT_EQ(fx.host.names(), std::vector<std::string>{"session_load"});
    EXPECT_EQ(editor->doc()["settings"]["unitSystem"], "metric");
    // One line for each dropped event. The close request is dropped as well, so neither ask nor
    // quit_now may appear among the commands above.
    EXPECT_EQ(fx.system.logLines.size(), 2u);
}

TEST_F(Bridge, AMenuEditReportsTheTitleAfterAPauseAndWritesTheSession) {
    startApp();
    // Clears the commands of the start, so that the list below holds just what the edit causes.
    fx.host.commands.clear();
    event("menu", "units_imperial");
    EXPECT_EQ(editor->doc()["settings"]["unitSystem"], "imperial");
    EXPECT_EQ(fx.host.names(), std::vector<std::string>{"menu_state"}); // canUndo, unitSystem
    // 249 ms and then 1 ms pin the pause to exactly 250 ms. The menu state above went out without
    // waiting, while the title is held back.
    fx.timers.advance(249);
    EXPECT_EQ(count(fx.host.names(), "set_document"), 0);
    fx.timers.advance(1);
    EXPECT_EQ(fx.host.last("set_document"), (Json{{"name", "Untitled"}, {"edited", true}}));
    // 250 + 750 makes 1000 ms since the edit, by which time the session has been written exactly
    // once.
    fx.timers.advance(750);
    ASSERT_EQ(count(fx.host.names(), "session_save"), 1);
    const auto record = readSessionRecord(fx.host.last("session_save")["json"].get<std::string>());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->doc["settings"]["unitSystem"], "imperial");
}

TEST_F(Bridge, FileMenuIdsRunTheFileFlows) {
    startApp();
    fx.host.commands.clear();
    event("menu", "save_as");
    // An untitled document has no name to offer, so the dialog gets this default.
    EXPECT_EQ(fx.host.last("save_document_as")["defaultName"], "gearset.cs");

    fx.host.commands.clear();
    // The edit makes the document unsaved; without it New would have no reason to ask.
    edited(33);
    answerAsk("cancel");
    event("menu", "new");
    EXPECT_EQ(count(fx.host.names(), "ask"), 1);
    EXPECT_EQ(editor->doc()["objects"]["1"]["N"], 33); // cancelled

    fx.host.script["open_document"] = [](const Json&) {
        return FakeHost::Reply{Json{{"path", "/d/drive.cs3"}, {"name", "drive.cs3"}, {"text", writeJson(withTeeth(61))}},
                               {}};
    };
    // The 33 teeth are still unsaved. The answer changes from cancel to no, so that opening a file
    // may discard them and go on.
    answerAsk("no");
    event("menu", "open");
    EXPECT_EQ(editor->doc()["objects"]["1"]["N"], 61);
    // The file's name loses its extension here, while the title below keeps "drive.cs3".
    EXPECT_EQ(bridge->flows()->file().name, "drive");
    EXPECT_EQ(fx.host.last("set_document"), (Json{{"name", "drive.cs3"}, {"edited", false}}));
}

TEST_F(Bridge, AHandedOverFileOpens) {
    startApp();
    // The payload brings the file's text along with its path, so the bridge can open it without
    // asking the host to read it. The opened document starts with an empty history.
    event("open-file", Json{{"path", "/d/gears.cs"}, {"name", "gears.cs"}, {"text", writeJson(withTeeth(70))}});
    EXPECT_EQ(editor->doc()["objects"]["1"]["N"], 70);
    EXPECT_EQ(bridge->flows()->file().path, std::optional<std::string>("/d/gears.cs"));
    EXPECT_EQ(editor->history().undoSize(), 0u);
}

TEST_F(Bridge, ACloseRequestWithUnsavedChangesAsksThenKeepsThemInTheSessionAndQuits) {
    startApp();
    edited(25);
    // Cleared after the edit, because the edit itself sends a menu_state when canUndo turns true.
    fx.host.commands.clear();
    answerAsk("no");
    event("close-requested", nullptr);
    // The session has to be saved before quit_now, or the declined changes would be lost with the
    // application. No timer is advanced, so the save cannot wait for the usual pause.
    EXPECT_EQ(fx.host.names(), (std::vector<std::string>{"ask", "session_save", "quit_now"}));
    EXPECT_EQ(fx.host.commands[0].second,
              (Json{{"message", "Do you want to save the changes you made to \"Untitled\"?"},
                    {"detail", "If you don't save them, they will be here again, still unsaved, the next time "
                               "Cogsmith starts."},
                    {"yes", "Save"},
                    {"no", "Don't Save"},
                    {"cancel", "Cancel"}}));
    const auto record = readSessionRecord(fx.host.last("session_save")["json"].get<std::string>());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->doc["objects"]["1"]["N"], 25);
}

TEST_F(Bridge, AViewChangeWritesTheSessionASecondAfterThePollSawIt) {
    startApp();
    // Lets the writes that follow the start run out, so that the count taken next is stable.
    fx.timers.advance(5000);
    const int before = count(fx.host.names(), "session_save");
    editor->wheel(-100, false, 400, 300);
    // The first second brings the poll that notices the new view, the next one is the wait before
    // the write. So nothing is written after 1000 ms and exactly one session_save after 2000 ms.
    fx.timers.advance(1000); // the poll sees it
    EXPECT_EQ(count(fx.host.names(), "session_save"), before);
    fx.timers.advance(1000);
    ASSERT_EQ(count(fx.host.names(), "session_save"), before + 1);
    const auto record = readSessionRecord(fx.host.last("session_save")["json"].get<std::string>());
    ASSERT_TRUE(record);
    // The saved document must carry the view as zoomed, not the one it was loaded with.
    EXPECT_EQ(record->doc["view"], editor->currentView());
}

// ---- Exports, clipboard, web addresses ----

TEST_F(Bridge, ExportsGoToTheSaveDialogWithTheBytesAndTheEncodedName) {
    // The same export without a host is a download: the reference.
    FakePlatform plain;
    Editor reference(plain.platform);
    reference.start();
    reference.select(1);
    reference.runCommand("export_svg_selected");
    ASSERT_EQ(plain.page.files.size(), 1u);
    const auto& file = plain.page.files[0];
    // The name must contain a space, or the checks for %20 below would prove nothing.
    ASSERT_NE(file.name.find(' '), std::string::npos);

    startApp();
    editor->select(1);
    fx.host.commands.clear();
    // Commands and requests are cleared together, so that index 0 in both lists is this export.
    fx.host.requests.clear();
    event("menu", "export_svg_selected");
    ASSERT_EQ(fx.host.names(), std::vector<std::string>{"save_export"});
    EXPECT_TRUE(fx.page.files.empty());
    // The JSON arguments are empty: the bytes travel as the request's body and the file name in a
    // header, where it has to be encoded.
    EXPECT_EQ(fx.host.commands[0].second, Json::object());
    const platform::HostRequest& request = fx.host.requests[0];
    EXPECT_EQ(request.headers.at("x-name"), encodeUriComponent(file.name));
    EXPECT_EQ(request.headers.at("x-name").find(' '), std::string::npos);
    EXPECT_NE(request.headers.at("x-name").find("%20"), std::string::npos);
    ASSERT_TRUE(request.body);
    EXPECT_EQ(*request.body, file.data);
}

TEST(EncodeUriComponent, FollowsThePagesRules) {
    // The percent sign is escaped too, so "100%" becomes "100%25" and a decoder gets the same text
    // back. The third case holds the characters that pass through unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"gear N15.svg", "gear%20N15.svg"},
        {"a/b?c=d&e#f+g", "a%2Fb%3Fc%3Dd%26e%23f%2Bg"},
        {"AZaz09-_.!~*'()", "AZaz09-_.!~*'()"},
        {"100%", "100%25"},
        {"\xc3\xbc", "%C3%BC"}, // ü: each UTF-8 byte, upper-case hex
        {"", ""},
    };
    for (const auto& [text, encoded] : cases) EXPECT_EQ(encodeUriComponent(text), encoded) << text;
}

TEST_F(Bridge, ShareLinkAndWebsiteGoThroughTheHost) {
    startApp();
    event("menu", "share_link");
    const Json copied = fx.host.last("copy_text");
    ASSERT_TRUE(copied.is_object());
    const std::string link = copied["text"].get<std::string>();
    // rfind with position 0 can match just at the start, so a result of 0 means that the link
    // begins with this prefix.
    EXPECT_EQ(link.rfind("https://cogsmith.app/#c3:", 0), 0u);
    ASSERT_EQ(fx.page.dialogs.size(), 1u);
    EXPECT_EQ(fx.page.dialogs[0].selectable, link);
    EXPECT_EQ(fx.page.dialogs[0].text.rfind("Share URL copied", 0), 0u);
    // The platform's own clipboard must stay unused when a host is there; the same goes for its
    // web addresses further down.
    EXPECT_TRUE(fx.system.copied.empty());

    // An error text in the reply makes the command fail. The dialog then asks the user to copy the
    // link instead of claiming that it was copied.
    fx.host.script["copy_text"] = [](const Json&) { return FakeHost::Reply{nullptr, "no clipboard"}; };
    event("menu", "share_link");
    EXPECT_EQ(fx.page.dialogs.back().text.rfind("Copy the share URL (", 0), 0u);

    event("menu", "website");
    EXPECT_EQ(fx.host.last("open_url"), (Json{{"url", "https://cogsmith.app/"}}));
    EXPECT_TRUE(fx.system.urls.empty());
}

} // namespace
} // namespace cogsmith

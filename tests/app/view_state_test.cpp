// The editor's view record, its polling, the view mode, the info box and
// manual switches, the asynchronous start and Copy Share Link, through the
// fake platform.
#include "app/editor.h"

#include "exchange/share_link.h"
#include "support/fake_platform.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace cogsmith {
namespace {

using testing_support::FakePlatform;

// Builds a view record in the shape the document stores under "view": v2.c is the centre in world
// millimetres, v2.k the millimetres per pixel. Nothing is checked here, so cases can pass a zero
// or negative scale, or "3d" as the mode.
Json viewState(double cx, double cy, double k, const char* mode = "2d") {
    return Json{{"mode", mode}, {"v2", Json{{"c", Json::array({cx, cy})}, {"k", k}}}};
}

// The stage's centre in world millimetres (y up) and its mm per pixel.
struct Shown {
    double cx, cy, k;
};
// Reads back what the stage shows, in the same terms as viewState, so a restored record can be
// compared number by number. The view box has y pointing down, hence the minus: a box at (-70,
// -65) of 200 × 150 has its centre at x = -70 + 100 = 30 and y = -(-65 + 75) = -10.
Shown shown(const Editor& editor) {
    const ViewBox& v = editor.navigation().view();
    return {v.x + v.w / 2, -(v.y + v.h / 2), editor.navigation().px()};
}

// Gives each test an editor that has already started on an 800 × 600 stage. Tests that have to
// fill the storage, add start steps or leave the stage unsized can't use it, because those things
// must happen before start(); they build their own editor.
class Started : public ::testing::Test {
protected:
    void SetUp() override {
        editor.setCanvasSize(800, 600);
        editor.start();
    }
    // Declared before the editor, which is built on its platform; members are destroyed in reverse
    // order, so the platform outlives the editor.
    FakePlatform fx;
    Editor editor{fx.platform};
};

// ---- captureView / restoreView ----

struct RoundingCase {
    double value, rounded;
};

TEST_F(Started, CaptureRoundsEveryNumberToSevenSignificantDigits) {
    // Leading zeros don't count as digits, so -0.000123456789 keeps 1234568 after them, while
    // 123456789 loses its last two digits to 123456800. Values that are already short, 0.5 and 7,
    // must come back unchanged.
    const RoundingCase cases[] = {{12.3456789, 12.34568},          {-1234.56789, -1234.568},
                                  {123456789.0, 123456800.0},      {-0.000123456789, -0.0001234568},
                                  {0.5, 0.5},                      {7.0, 7.0}};
    for (const RoundingCase& c : cases) {
        SCOPED_TRACE(c.value);
        // The value goes in as x and its negative as y, so each case is rounded with both signs.
        // The assert ends the test if the view is refused, since the checks below would then look
        // at something else.
        ASSERT_TRUE(editor.restoreView(viewState(c.value, -c.value, 0.0123456789)));
        editor.captureView();
        const Json& view = editor.doc()["view"];
        EXPECT_EQ(view["mode"], "2d");
        EXPECT_DOUBLE_EQ(view["v2"]["c"][0].get<double>(), c.rounded);
        EXPECT_DOUBLE_EQ(view["v2"]["c"][1].get<double>(), -c.rounded);
        // The scale is the same in each round: 0.0123456789 has its seven digits counted from the
        // 1, which gives 0.01234568.
        EXPECT_DOUBLE_EQ(view["v2"]["k"].get<double>(), 0.01234568);
    }
}

TEST(ViewCapture, NothingIsCapturedBeforeTheStartHasFinished) {
    FakePlatform fx;
    Editor editor(fx.platform);
    editor.setCanvasSize(800, 600);
    // The step drops the callback it is handed, so the start waits for it for good and the editor
    // doesn't become ready.
    editor.addStartStep([](std::function<void()>) {}); // never finishes
    editor.start();
    editor.captureView();
    // The key itself must be absent. Capturing at this stage would put a view nobody has seen into
    // the document, and a stored one could be lost that way.
    EXPECT_FALSE(editor.doc().contains("view"));
}

TEST_F(Started, RestoreSetsTheStoredCentreAndScaleExactly) {
    ASSERT_TRUE(editor.restoreView(viewState(30, -10, 0.25)));
    const Shown s = shown(editor);
    EXPECT_NEAR(s.cx, 30, 1e-9);
    EXPECT_NEAR(s.cy, -10, 1e-9);
    EXPECT_NEAR(s.k, 0.25, 1e-12);
    // No margin: the canvas is exactly 800 × 0.25 mm wide.
    const auto& box = fx.page.viewBoxes.back();
    EXPECT_NEAR(box.w, 200, 1e-9);
    EXPECT_NEAR(box.h, 150, 1e-9);
    // The corner is the centre minus half the box: x = 30 - 100 = -70. For y the sign is turned
    // first, so 10 - 75 = -65.
    EXPECT_NEAR(box.x, -70, 1e-9);
    EXPECT_NEAR(box.y, -65, 1e-9);
}

// One stored document and stage set-up, with the outcome expected from the start. The name becomes
// part of the test's name, so it may hold only letters, digits and underscores.
struct StartViewCase {
    const char* name;
    Json view; // stored with the document; null: none
    bool sized; // the stage has a size before the start
    bool restored;
};

// Holds no editor of its own, because the storage and the stage size differ by case and have to be
// set before start().
class StartView : public ::testing::TestWithParam<StartViewCase> {};

// The start shows the stored view when it can, and fits the train otherwise.
TEST_P(StartView, RestoresOrFits) {
    FakePlatform fx;
    Document stored = defaultDocument();
    // A null view leaves the key out altogether, which is the state of a document saved without a
    // view.
    if (!GetParam().view.is_null()) stored["view"] = GetParam().view;
    fx.storage.values["cs3.document"] = writeJson(stored);
    Editor editor(fx.platform);
    if (GetParam().sized) editor.setCanvasSize(800, 600);
    editor.start();
    ASSERT_TRUE(editor.ready());
    // The checks below read the last view box, and back() on an empty vector is undefined, so the
    // test has to stop here if none was set.
    ASSERT_FALSE(fx.page.viewBoxes.empty());
    const Shown s = shown(editor);
    if (GetParam().restored) {
        EXPECT_NEAR(s.cx, 30, 1e-9);
        EXPECT_NEAR(s.cy, -10, 1e-9);
        EXPECT_NEAR(s.k, 0.25, 1e-12);
    } else {
        // Fitted: the root gear (tip radius 17) in the middle, with the margin.
        EXPECT_NEAR(s.cx, 0, 1e-9);
        EXPECT_NEAR(s.cy, 0, 1e-9);
        // The top edge lies at -17 × 1.12 = -19.04, so the margin is 12 % of the tip radius above
        // the gear. A stored view is restored without such a margin.
        EXPECT_NEAR(fx.page.viewBoxes.back().y, -17 * 1.12, 1e-9);
    }
    EXPECT_EQ(editor.viewMode(), "2d");
}

// A view counts as restorable when it has a centre, a scale above zero and a stage size to apply
// them to; each of the later cases breaks one of these and must end in the fit. The mode plays no
// part in that, and a stored "3d" still ends in 2D.
INSTANTIATE_TEST_SUITE_P(
    Stored, StartView,
    ::testing::Values(StartViewCase{"Restored", viewState(30, -10, 0.25), true, true},
                      // There is no 3D view to go back to: the 2D part still counts.
                      StartViewCase{"ThreeDComesBackIn2D", viewState(30, -10, 0.25, "3d"), true, true},
                      StartViewCase{"NoView", Json(), true, false},
                      StartViewCase{"ZeroScale", viewState(30, -10, 0), true, false},
                      StartViewCase{"NegativeScale", viewState(30, -10, -1), true, false},
                      StartViewCase{"NoCentre", Json{{"mode", "2d"}, {"v2", Json{{"k", 0.25}}}}, true, false},
                      StartViewCase{"NoStageSize", viewState(30, -10, 0.25), false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The view poll ----

TEST_F(Started, ThePollNotifiesAndStoresOnlyWhenTheViewChanged) {
    int changes = 0;
    editor.onViewChange([&] { ++changes; });
    // Three seconds without a change cover several looks of the poll, none of which may notify.
    // They also let writes left over from the start go through.
    fx.timers.advance(3000);
    EXPECT_EQ(changes, 0);
    // Taken after the quiet time, so the later counts measure just the writes that follow the
    // wheel.
    const int writes = fx.storage.writeCount("cs3.document");

    editor.wheel(-100, false, 400, 300); // zoom in about the middle
    // The poll looks once a second. The 3000 ms above end on a look, so the next one is due
    // exactly 1000 ms later: nothing at 999, the notification with the last millisecond.
    fx.timers.advance(999);
    EXPECT_EQ(changes, 0); // not looked at yet
    fx.timers.advance(1);
    EXPECT_EQ(changes, 1);
    // The write follows the notification with a delay of its own, which is over after 400 ms.
    fx.timers.advance(400);
    ASSERT_EQ(fx.storage.writeCount("cs3.document"), writes + 1);
    const Json stored = *parseJson(fx.storage.values["cs3.document"]);
    EXPECT_EQ(stored["view"], editor.currentView());

    // Five more looks find the view they already know. If the poll compared against an outdated
    // view, it would notify and write again each second.
    fx.timers.advance(5000);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(fx.storage.writeCount("cs3.document"), writes + 1);
}

// ---- View mode ----

TEST_F(Started, ThreeDShowsTheNoteAndEverythingElseKeepsWorking) {
    int notified = 0;
    editor.onChange([&] { ++notified; });
    EXPECT_TRUE(editor.runCommand("view_3d"));
    EXPECT_EQ(editor.viewMode(), "3d");
    ASSERT_EQ(fx.page.stages.size(), 1u);
    EXPECT_EQ(fx.page.stages[0].first, "3d");
    EXPECT_EQ(fx.page.stages[0].second,
              "This browser has no WebGL2, so the 3D preview can't be shown.\n"
              "The 3D properties on the left still work and are used by the exports.");
    EXPECT_EQ(notified, 1);

    // Both calls must return before they reach the page: the list of stages still has the one
    // entry from the command above.
    editor.setViewMode("3d"); // unchanged: nothing
    editor.setViewMode("4d"); // not a mode
    EXPECT_EQ(fx.page.stages.size(), 1u);

    editor.edit("f:1:N", [](Document& d) { d["objects"]["1"]["N"] = 20; });
    EXPECT_EQ(editor.doc()["objects"]["1"]["N"], 20);
    editor.captureView();
    // The mode is recorded as chosen, even though there is just a note to see on the stage.
    EXPECT_EQ(editor.doc()["view"]["mode"], "3d");

    EXPECT_TRUE(editor.runCommand("view_2d"));
    // The empty text takes the note away again when the 2D stage returns.
    EXPECT_EQ(fx.page.stages.back(), (std::pair<std::string, std::string>{"2d", ""}));
    EXPECT_EQ(editor.viewMode(), "2d");
}

// ---- Info box, manual and Escape ----

KeyPress press(const char* key) { return KeyPress{key, false, false, false, false, "stage", false}; }

// Each press undoes one layer, in a fixed order, and reports the key as handled. The set-up opens
// all three layers at once, so a press that closed two of them would show up in the checks on the
// mode and the selection.
TEST_F(Started, EscapeClosesTheManualThenLeaves3DThenDeselects) {
    editor.select(1);
    editor.setViewMode("3d");
    ASSERT_TRUE(editor.handleKey(press("H")));
    ASSERT_TRUE(editor.helpOpen());

    EXPECT_TRUE(editor.handleKey(press("Escape")));
    EXPECT_FALSE(editor.helpOpen());
    EXPECT_EQ(editor.viewMode(), "3d");
    EXPECT_EQ(editor.doc()["selectedId"], 1);

    EXPECT_TRUE(editor.handleKey(press("Escape")));
    EXPECT_EQ(editor.viewMode(), "2d");
    EXPECT_EQ(editor.doc()["selectedId"], 1);

    EXPECT_TRUE(editor.handleKey(press("Escape")));
    EXPECT_TRUE(editor.doc()["selectedId"].is_null());
}

TEST(InfoAndHelp, OpeningOneClosesTheOtherAndTheDesktopReadsThemBack) {
    FakePlatform fx;
    // A present host stands for the desktop program, which remembers both panels from one run to
    // the next.
    fx.host.isPresent = true;
    {
        // The block ends this editor before the next one is built on the same platform, so what
        // the second one knows about the panels comes from the storage alone.
        Editor editor(fx.platform);
        editor.start();
        EXPECT_FALSE(editor.infoOpen());
        EXPECT_FALSE(editor.helpOpen());
        EXPECT_TRUE(editor.handleKey(press("i")));
        EXPECT_TRUE(editor.infoOpen());
        EXPECT_TRUE(editor.runCommand("help"));
        EXPECT_TRUE(editor.manualShown());
        EXPECT_FALSE(editor.infoOpen()) << "they share the stage's corner";
        // Opening the manual has to write both keys. If the info box kept its "1", the next start
        // would find both panels marked open.
        EXPECT_EQ(fx.storage.values["cs3.info"], "0");
        EXPECT_EQ(fx.storage.values["cs3.help"], "1");
    }
    {
        Editor editor(fx.platform);
        editor.start();
        EXPECT_TRUE(editor.helpOpen()) << "the desktop program opens it again";
        // The argument is the state wanted, so the second call must leave the box open; a plain
        // flip would close it.
        editor.toggleInfo(true);
        editor.toggleInfo(true);
        EXPECT_TRUE(editor.infoOpen()) << "a wanted state is set, not flipped";
        EXPECT_FALSE(editor.helpOpen());
    }
    // The last editor ended with the info box open, so the storage isn't in its initial state.
    // Without a host the start has to leave that aside.
    fx.host.isPresent = false;
    Editor page(fx.platform);
    page.start();
    EXPECT_FALSE(page.infoOpen()) << "a web page starts with both closed";
}

TEST(InfoAndHelp, ANarrowWindowOpensTheManualOnItsOwn) {
    FakePlatform fx;
    Editor editor(fx.platform);
    editor.start();
    // Below 1000 pixels there is no room for the panel, so the manual opens at its own address and
    // helpOpen() stays false.
    editor.setWindowWidth(800);
    editor.toggleHelp();
    EXPECT_FALSE(editor.helpOpen()) << "nothing else changes";
    EXPECT_EQ(fx.system.urls, std::vector<std::string>{"help.html"});

    editor.setWindowWidth(1200);
    editor.toggleHelp();
    EXPECT_TRUE(editor.manualShown());
    // helpOpen() is what the user asked for, manualShown() is that and a window of at least 1000
    // pixels. Keeping them apart lets the panel return at 1000 without being opened again; 999 and
    // 1000 pin the limit.
    editor.setWindowWidth(999);
    EXPECT_FALSE(editor.manualShown()) << "the panel steps aside";
    EXPECT_TRUE(editor.helpOpen());
    editor.setWindowWidth(1000);
    EXPECT_TRUE(editor.manualShown()) << "and comes back";
    EXPECT_TRUE(editor.handleKey(press("Escape")));
    EXPECT_FALSE(editor.helpOpen()) << "Escape puts the manual away first";
}

// ---- The asynchronous start ----

TEST(AsyncStart, StepsRunInOrderAndReadyComesAfterTheLast) {
    FakePlatform fx;
    Editor editor(fx.platform);
    std::vector<std::string> order;
    // Keeps the first step's callback, so the test decides when that step ends and can look at the
    // editor while it waits.
    std::function<void()> finishFirst;
    editor.addStartStep([&](std::function<void()> done) {
        order.push_back("first");
        finishFirst = done;
    });
    editor.addStartStep([&](std::function<void()> done) {
        order.push_back("second");
        done();
        // If the second answer were counted, the start would finish twice and "ready" would appear
        // twice in the order checked below.
        done(); // a second answer changes nothing
    });
    editor.whenReady([&] { order.push_back("ready"); });
    editor.start();
    // The second step must not begin until the first has answered, although start() itself has
    // already returned.
    EXPECT_EQ(order, std::vector<std::string>{"first"});
    EXPECT_FALSE(editor.ready());
    editor.frame(100); // frames before the start has finished do nothing
    EXPECT_TRUE(fx.scene.transformBatches.empty());

    // The rest of the start runs inside this call: the second step answers at once, and the ready
    // callbacks follow before it returns.
    finishFirst();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "ready"}));
    EXPECT_TRUE(editor.ready());
    editor.whenReady([&] { order.push_back("late"); }); // runs at once
    EXPECT_EQ(order.back(), "late");
}

TEST(AsyncStart, AFailingStepStillEndsReady) {
    FakePlatform fx;
    Editor editor(fx.platform);
    // The step throws and leaves its callback uncalled. The start has to catch that, log the
    // message behind "start: " and go on, or the editor would stay unready because of one broken
    // step.
    editor.addStartStep([](std::function<void()>) { throw std::runtime_error("session broken"); });
    bool ready = false;
    editor.whenReady([&] { ready = true; });
    editor.start();
    EXPECT_TRUE(ready);
    EXPECT_EQ(fx.system.logLines, std::vector<std::string>{"start: session broken"});
}

// ---- A link in the location ----

TEST(LocationLink, ReplacesTheStoredDocumentClearsTheHistoryAndFits) {
    FakePlatform fx;
    Document linked = defaultDocument();
    linked["objects"]["1"]["N"] = 42;
    linked["settings"]["theme"] = "light"; // the viewer's own view settings win
    Document stored = defaultDocument();
    stored["settings"]["theme"] = "dark";
    stored["view"] = viewState(30, -10, 0.25);
    fx.storage.values["cs3.document"] = writeJson(stored);
    // The fragment is given without its leading "#" here; a test further down puts one in front,
    // and both forms must be read.
    fx.page.fragment = makeShareLink(linked);

    Editor editor(fx.platform);
    editor.setCanvasSize(800, 600);
    // A step that records an undo step: the link clears it.
    editor.addStartStep([&](std::function<void()> done) {
        // Sets 30 teeth and leaves one undo step while the start is still running. The end result
        // of 42 teeth and an empty history shows that the link is applied after the steps.
        editor.edit(std::nullopt, [](Document& d) { d["objects"]["1"]["N"] = 30; });
        done();
    });
    editor.start();
    EXPECT_EQ(editor.doc()["objects"]["1"]["N"], 42);
    // The linked document says "light" and the stored one "dark". The teeth come from the link,
    // the theme from the stored document.
    EXPECT_EQ(editor.doc()["settings"]["theme"], "dark");
    EXPECT_EQ(editor.history().undoSize(), 0u);
    EXPECT_NEAR(shown(editor).cx, 0, 1e-9); // fitted, not the stored view
}

TEST(LocationLink, AnUnreadableLinkOnlyLogs) {
    FakePlatform fx;
    fx.page.fragment = "c3:garbage";
    Editor editor(fx.platform);
    editor.start();
    // The 15 teeth are those of the default document, so the failed link has left it untouched.
    EXPECT_EQ(editor.doc()["objects"]["1"]["N"], 15);
    ASSERT_EQ(fx.system.logLines.size(), 1u);
    // rfind with position 0 tests for a prefix. The reason that follows it is left open, so its
    // wording can change.
    EXPECT_EQ(fx.system.logLines[0].rfind("Could not load the shared document:", 0), 0u);
}

TEST_F(Started, AChangedFragmentOpensTheLinkAsAFreshDocument) {
    // Puts a step into the history first; without it the empty history at the end would prove
    // nothing.
    editor.edit(std::nullopt, [](Document& d) { d["objects"]["1"]["N"] = 30; });
    Document linked = defaultDocument();
    linked["objects"]["1"]["N"] = 44;
    fx.page.fragment = "#" + makeShareLink(linked);
    EXPECT_TRUE(editor.openLinkFromLocation());
    EXPECT_EQ(editor.doc()["objects"]["1"]["N"], 44);
    EXPECT_EQ(editor.history().undoSize(), 0u);
}

// ---- Copy Share Link and the command table's additions ----

TEST_F(Started, ShareLinkCopiesTheAddressAndSaysSo) {
    editor.edit("f:1:N", [](Document& d) { d["objects"]["1"]["N"] = 27; });
    // The same platform serves both rounds, so the list of copies is emptied each time; otherwise
    // the link from the first round would still be there when the clipboard fails.
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        fx.system.clipboardFails = fails;
        fx.system.copied.clear();
        EXPECT_TRUE(editor.runCommand("share_link"));
        ASSERT_FALSE(fx.page.dialogs.empty());
        const auto& dialog = fx.page.dialogs.back();
        // The dialog offers the link for selecting in both rounds. When the clipboard fails, that
        // is how the user still gets it, and the text changes to ask for it.
        const std::string link = dialog.selectable;
        ASSERT_EQ(link.rfind("https://cogsmith.app/#c3:", 0), 0u);
        // The count in the text covers the whole address, including the part before the "#".
        const std::string n = std::to_string(link.size());
        EXPECT_EQ(dialog.title, "Share URL");
        EXPECT_EQ(dialog.button, "Close");
        EXPECT_EQ(dialog.text, fails ? "Copy the share URL (" + n + " characters):"
                                     : "Share URL copied to the clipboard (" + n + " characters).");
        EXPECT_EQ(fx.system.copied, fails ? std::vector<std::string>{} : std::vector<std::string>{link});
        // Reads the link back from the "#" on, to show that the address carries the edited
        // document with 27 teeth and not the default one.
        auto back = readShareLink(link.substr(link.find('#')));
        ASSERT_TRUE(back);
        EXPECT_EQ((*back)["objects"]["1"]["N"], 27);
    }
}

// ---- Import › Share Link… ----

TEST(ImportLink, TheDialogCarriesTheDesktopNoteOnlyWithAHost) {
    for (const bool host : {false, true}) {
        SCOPED_TRACE(host);
        // A fresh platform for each round keeps the count of import dialogs at one.
        FakePlatform fx;
        fx.host.isPresent = host;
        Editor editor{fx.platform};
        editor.setCanvasSize(800, 600);
        editor.start();
        EXPECT_TRUE(editor.runCommand("import_link"));
        ASSERT_EQ(fx.page.importDialogs.size(), 1u);
        const auto& dialog = fx.page.importDialogs.back();
        EXPECT_EQ(dialog.title, "Open a share link");
        EXPECT_EQ(dialog.text, "Paste a Cogsmith 3 or Cogsmith 2 share link (or just the part after the #).");
        EXPECT_EQ(dialog.placeholder, "https://cogsmith.app/#...");
        EXPECT_EQ(dialog.note, host ? "A Cogsmith 2 or 3 file goes through File · Open…" : "");
    }
}

TEST_F(Started, AnImportedLinkIsOneUndoableStepAndGarbageKeepsTheDialogOpen) {
    // Gives the user's theme a value that the linked document doesn't set. This change makes no
    // undo step: the history is still empty after the failed imports below.
    editor.editSettings("theme", "dark");
    Document linked = defaultDocument();
    linked["objects"]["1"]["N"] = 41;
    const std::string link = shareLinkAddress(makeShareLink(linked));

    // Nothing pasted: nothing happens; garbage: the message, the document untouched.
    const Editor::ImportAnswer blank = editor.importLink(" \n\t ");
    EXPECT_FALSE(blank.close);
    EXPECT_EQ(blank.message, "");
    const Editor::ImportAnswer bad = editor.importLink("c3:garbage!!");
    EXPECT_FALSE(bad.close);
    EXPECT_EQ(bad.message, "That doesn't look like a Cogsmith share link.");
    EXPECT_EQ(editor.doc()["objects"]["1"]["N"], 15);
    EXPECT_EQ(editor.history().undoSize(), 0u);

    // A whole address broken over lines still reads; the view settings stay ours.
    std::string pasted = link;
    // The break falls in the middle of the link, so trimming the ends is not enough: white space
    // has to be dropped inside as well.
    pasted.insert(pasted.size() / 2, "\n  ");
    const Editor::ImportAnswer good = editor.importLink(pasted);
    EXPECT_TRUE(good.close);
    EXPECT_EQ(editor.doc()["objects"]["1"]["N"], 41);
    EXPECT_EQ(editor.doc()["settings"]["theme"], "dark");
    // One undo leads straight back to 15 teeth. Unlike a link in the location, an import keeps the
    // history, so the user can take it back.
    editor.undo();
    EXPECT_EQ(editor.doc()["objects"]["1"]["N"], 15);
}

TEST_F(Started, AddedMenuActionsComeFirst) {
    std::vector<std::string> ran;
    // "zoom_all" is also a command of the editor's own table, so this entry has to win over it;
    // "pro_websites" is found through the added actions.
    editor.addMenuActions({{"zoom_all", [&] { ran.push_back("zoom_all"); }},
                           {"pro_websites", [&] { ran.push_back("pro_websites"); }}});
    const size_t boxes = fx.page.viewBoxes.size();
    EXPECT_TRUE(editor.runCommand("zoom_all"));
    EXPECT_TRUE(editor.runCommand("pro_websites"));
    // Draws a frame a second later, so that a zoom started by mistake would have had time to move
    // the view box before it is counted.
    editor.frame(fx.timers.time + 1000);
    EXPECT_EQ(ran, (std::vector<std::string>{"zoom_all", "pro_websites"}));
    EXPECT_EQ(fx.page.viewBoxes.size(), boxes); // the table's own zoom did not run
    EXPECT_TRUE(fx.system.logLines.empty());
}

} // namespace
} // namespace cogsmith

/*
 * Drives the editor directly over a fake platform and reads the outcome from the document, the
 * history and what the fakes recorded. The fixture starts the editor before a test body runs. The
 * storage and start tests build their own, because stored values and failures have to be in place
 * before start(). Time moves by hand in two separate ways: the fake timers release delayed storage
 * writes, while the value passed to frame() drives the animation. The two do not advance each
 * other here, so a test moves the one it needs.
 */
#include "app/editor.h"

#include "support/fake_platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cogsmith {
namespace {

using testing_support::FakePlatform;

// Objects are keyed by their id as text, so id 1 is looked up under "1".
int teeth(const Editor& editor, int id) { return editor.doc()["objects"][std::to_string(id)]["N"].get<int>(); }

// The key names the object and its field, such as "f:1:N", so quick repeats on one gear merge into
// one undo step. The lambda borrows id and n by reference, which holds because edit() has applied
// it by the time it returns.
void setTeeth(Editor& editor, int id, int n) {
    editor.edit("f:" + std::to_string(id) + ":N", [&](Document& d) { d["objects"][std::to_string(id)]["N"] = n; });
}

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override { editor.start(); }

    // Counts the batches sent to the scene so far. Tests compare it with an earlier count, since
    // the start already sends some.
    size_t sceneBatches() const { return fx.scene.changeBatches.size(); }

    // The platform is declared first because the editor is built on it and must be destroyed
    // before it.
    FakePlatform fx;
    Editor editor{fx.platform};
};

TEST_F(EditorTest, EditUndoAndRedoChangeTheDocumentAndTheScene) {
    ASSERT_TRUE(editor.ready());
    ASSERT_EQ(teeth(editor, 1), 15);
    size_t before = sceneBatches();
    setTeeth(editor, 1, 24);
    EXPECT_EQ(teeth(editor, 1), 24);
    EXPECT_GT(sceneBatches(), before);

    // The count is taken anew before each step, so that edit, undo and redo must each reach the
    // scene on their own.
    before = sceneBatches();
    editor.undo();
    EXPECT_EQ(teeth(editor, 1), 15);
    EXPECT_GT(sceneBatches(), before);

    before = sceneBatches();
    editor.redo();
    EXPECT_EQ(teeth(editor, 1), 24);
    EXPECT_GT(sceneBatches(), before);
}

TEST_F(EditorTest, UndoKeepsTheViewSettingsAsTheyAreNow) {
    setTeeth(editor, 1, 24);
    editor.editSettings("theme", "dark");
    EXPECT_EQ(editor.history().undoSize(), 1u); // the theme is no step of its own
    // The one step is the tooth count. Undo brings back 15 teeth but must not bring back the old
    // theme with them.
    editor.undo();
    EXPECT_EQ(teeth(editor, 1), 15);
    EXPECT_EQ(editor.doc()["settings"]["theme"], "dark");
    EXPECT_EQ(fx.page.rootClasses.back().rfind("dark", 0), 0u);
}

TEST_F(EditorTest, DesignSettingsAreUndoable) {
    // Unlike the theme, the unit system is part of the design, so changing it makes a step.
    editor.editSettings("unitSystem", "imperial");
    EXPECT_EQ(editor.history().undoSize(), 1u);
    editor.undo();
    EXPECT_EQ(editor.doc()["settings"]["unitSystem"], "metric");
}

TEST_F(EditorTest, SelectionIsNotUndoableAndOnlyNamesObjects) {
    editor.addChild("gear");
    const int child = editor.doc()["selectedId"].get<int>();
    ASSERT_NE(child, 1);
    // Taken after addChild(), which makes a step of its own and selects the new gear.
    const size_t steps = editor.history().undoSize();
    const size_t batches = sceneBatches();

    editor.select(1);
    EXPECT_EQ(editor.doc()["selectedId"], 1);
    EXPECT_GT(sceneBatches(), batches); // the selection shows on the stage
    // No object has the id 99, so the selection becomes null rather than naming something that
    // does not exist.
    editor.select(99);
    EXPECT_TRUE(editor.doc()["selectedId"].is_null());
    EXPECT_EQ(editor.history().undoSize(), steps);
}

TEST_F(EditorTest, RemoveSelectedLeavesTheRootAlone) {
    editor.select(1);
    // Removing the root and removing with nothing selected must both do nothing. The empty history
    // shows that they do not record an empty step either.
    editor.removeSelected();
    editor.select(std::nullopt);
    editor.removeSelected();
    EXPECT_EQ(editor.doc()["objects"].size(), 1u);
    EXPECT_EQ(editor.history().undoSize(), 0u);
}

TEST_F(EditorTest, RemoveSelectedTakesTheSubtreeInOneStep) {
    editor.addChild("gear"); // 2 on the root, selected
    editor.addChild("gear"); // 3 on 2
    ASSERT_EQ(editor.doc()["objects"].size(), 3u);
    editor.select(2);
    // Removing 2 takes 3 along, from three objects to one. A single undo must bring back both; two
    // separate steps would give two objects here.
    editor.removeSelected();
    EXPECT_EQ(editor.doc()["objects"].size(), 1u);
    editor.undo();
    EXPECT_EQ(editor.doc()["objects"].size(), 3u);
}

TEST_F(EditorTest, ReplaceDocumentResetsOrRecordsTheHistory) {
    struct Case {
        bool resetHistory;
        size_t steps;
    };
    // With a reset the history ends at 0 steps. Without it the edit to 30 teeth is one step and
    // the replacement another, which makes 2, and one undo leads back to 30.
    for (const Case c : {Case{true, 0}, Case{false, 2}}) {
        SCOPED_TRACE(c.resetHistory);
        editor.replaceDocument(defaultDocument(), true, false);
        setTeeth(editor, 1, 30);
        // Runs the drive for half a second so that its angle is no longer zero; otherwise the
        // check for zero after the replacement would prove nothing.
        for (double t = 0; t <= 500; t += 20) editor.frame(t);
        ASSERT_NE(editor.thetas().at(0), 0.0);

        Document other = defaultDocument();
        other["objects"]["1"]["N"] = 40;
        editor.replaceDocument(other, c.resetHistory, true);
        EXPECT_EQ(teeth(editor, 1), 40);
        EXPECT_EQ(editor.history().undoSize(), c.steps);
        EXPECT_EQ(editor.thetas(), DriveAngles{0.0});
        if (!c.resetHistory) {
            editor.undo();
            EXPECT_EQ(teeth(editor, 1), 30);
        }
    }
}

TEST_F(EditorTest, NewDocumentKeepsTheViewSettings) {
    setTeeth(editor, 1, 30);
    editor.editSettings("theme", "light");
    editor.editSettings("grid", false);
    // The design goes back to 15 teeth and the history is emptied, while theme and grid stay as
    // the user set them.
    editor.newDocument();
    EXPECT_EQ(teeth(editor, 1), 15);
    EXPECT_EQ(editor.doc()["settings"]["theme"], "light");
    EXPECT_EQ(editor.doc()["settings"]["grid"], false);
    EXPECT_EQ(editor.history().undoSize(), 0u);
}

TEST_F(EditorTest, ListenersRunInSubscriptionOrder) {
    std::vector<int> calls;
    editor.onChange([&] { calls.push_back(1); });
    editor.onChange([&] { calls.push_back(2); });
    setTeeth(editor, 1, 20);
    // Gear 1 is selected already, and the listeners are still called.
    editor.select(1);
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 1, 2}));
}

// ---- Local storage ----

TEST(EditorStorage, TheDocumentIsWrittenAfterTheLastChangeAndSurvivesARestart) {
    FakePlatform fx;
    {
        Editor editor(fx.platform);
        editor.start();
        // Lets the start's own write happen first, so that the counts below belong to the edits.
        fx.timers.advance(1000);
        fx.storage.writes.clear();

        setTeeth(editor, 1, 21);
        fx.timers.advance(300);
        setTeeth(editor, 1, 22); // restarts the wait
        fx.timers.advance(300);
        EXPECT_EQ(fx.storage.writeCount("cs3.document"), 0);
        // 600 ms after the first change nothing is written, because the second change restarted
        // the wait. These 100 ms complete 400 ms since the second change, and both changes go out
        // in one write.
        fx.timers.advance(100);
        EXPECT_EQ(fx.storage.writeCount("cs3.document"), 1);

        editor.select(std::nullopt); // a selection schedules a write too
        fx.timers.advance(399);
        EXPECT_EQ(fx.storage.writeCount("cs3.document"), 1);
        fx.timers.advance(1);
        EXPECT_EQ(fx.storage.writeCount("cs3.document"), 2);
    }
    FakePlatform next;
    // A new platform with just the stored values stands for a restart, so whatever survives must
    // have come from storage.
    next.storage.values = fx.storage.values;
    Editor restarted(next.platform);
    restarted.start();
    EXPECT_EQ(teeth(restarted, 1), 22);
    EXPECT_TRUE(restarted.doc()["selectedId"].is_null());
}

TEST(EditorStorage, HidingThePageWritesAtOnce) {
    FakePlatform fx;
    Editor editor(fx.platform);
    editor.start();
    setTeeth(editor, 1, 33);
    // No timer has been advanced, so the write counted next can come just from hiding the page.
    editor.pageHidden();
    ASSERT_EQ(fx.storage.writeCount("cs3.document"), 1);
    EXPECT_EQ(parseJson(fx.storage.values["cs3.document"])->at("objects").at("1").at("N"), 33);
    fx.timers.advance(1000); // the pending write was taken over
    EXPECT_EQ(fx.storage.writeCount("cs3.document"), 1);
}

TEST(EditorStorage, StartFallsBackToTheDefaultDocument) {
    // Text that is not JSON, a document whose objects are a number, and JSON that is not an object
    // at all.
    for (const char* stored : {"{not json", "{\"objects\": 5}", "[]"}) {
        SCOPED_TRACE(stored);
        FakePlatform fx;
        fx.storage.values["cs3.document"] = stored;
        Editor editor(fx.platform);
        editor.start();
        EXPECT_EQ(editor.doc()["objects"].size(), 1u);
        EXPECT_EQ(teeth(editor, 1), 15);
    }
}

TEST(EditorStorage, AFailingStorageIsHarmless) {
    FakePlatform fx;
    fx.storage.failing = true;
    Editor editor(fx.platform);
    editor.start();
    // With nothing readable in storage, the first class is the default theme.
    EXPECT_EQ(fx.page.rootClasses.front(), "blueprint");
    setTeeth(editor, 1, 18);
    editor.editSettings("theme", "dark");
    // The timer and pageHidden() cover both ways to a write. Each fails, and the edit stays in the
    // editor.
    fx.timers.advance(1000);
    editor.pageHidden();
    EXPECT_EQ(teeth(editor, 1), 18);
    EXPECT_TRUE(editor.ready());
    EXPECT_TRUE(fx.storage.values.empty());
}

TEST(EditorStart, RootClassFirstThenReady) {
    FakePlatform fx;
    // Only the class string is stored, no document. The page must get this look first, before the
    // loaded document settles the classes.
    fx.storage.values["cs3.viewclass"] = "dark hide-grid";
    Editor editor(fx.platform);
    bool readyFired = false;
    // Registered before start(), so the callback must be kept until the editor is ready.
    editor.whenReady([&] { readyFired = true; });
    editor.start();
    ASSERT_FALSE(fx.page.rootClasses.empty());
    EXPECT_EQ(fx.page.rootClasses.front(), "dark hide-grid");
    EXPECT_FALSE(fx.page.viewBoxes.empty()); // fitted
    EXPECT_TRUE(readyFired);
    EXPECT_TRUE(editor.ready());
}

TEST(EditorStart, TheEditorAloneSendsTheHostNothing) {
    FakePlatform fx;
    fx.host.isPresent = true; // the desktop bridge talks to the host, not the editor
    Editor editor(fx.platform);
    editor.start();
    EXPECT_TRUE(editor.ready());
    EXPECT_TRUE(fx.host.commands.empty());
}

// ---- Root classes ----

struct RootClassCase {
    const char* name;
    Json settings; // patched over the defaults; null removes a key
    const char* classes;
};

class RootClass : public ::testing::TestWithParam<RootClassCase> {};

TEST_P(RootClass, FollowsThemeAndDisplaySwitches) {
    FakePlatform fx;
    Editor editor(fx.platform);
    editor.start();
    Document doc = defaultDocument();
    // A null erases the key, so NoTheme tests a missing theme and not a theme that is null.
    for (auto it = GetParam().settings.begin(); it != GetParam().settings.end(); ++it) {
        if (it.value().is_null()) doc["settings"].erase(it.key());
        else doc["settings"][it.key()] = it.value();
    }
    editor.replaceDocument(doc, true, false);
    EXPECT_EQ(editor.rootClass(), GetParam().classes);
    EXPECT_EQ(fx.page.rootClasses.back(), GetParam().classes);
    EXPECT_EQ(fx.storage.values["cs3.viewclass"], GetParam().classes);

    // An unchanged class string is neither set again nor written again.
    const size_t sets = fx.page.rootClasses.size();
    const int writes = fx.storage.writeCount("cs3.viewclass");
    // Without a change in the document, refresh() must find the same class string and skip both
    // the page and the storage.
    editor.refresh();
    EXPECT_EQ(fx.page.rootClasses.size(), sets);
    EXPECT_EQ(fx.storage.writeCount("cs3.viewclass"), writes);
}

// With these switches on no hide- class remains, so a case shows just the classes of what it turns
// off. lostMotion is left out because it has no class: AllOff turns it off and the result does not
// mention it.
const Json kAllOn = {{"grid", true},       {"guides", true},      {"labels", true},      {"centerMarks", true},
                     {"curveTypes", true}, {"bezierNodes", true}, {"lineOfAction", true}};

Json allOnWith(Json patch) {
    Json out = kAllOn;
    for (auto it = patch.begin(); it != patch.end(); ++it) out[it.key()] = it.value();
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Settings, RootClass,
    ::testing::Values(
        RootClassCase{"Defaults", Json::object(), "blueprint hide-curves hide-nodes hide-loa"},
        RootClassCase{"DarkAllOn", allOnWith({{"theme", "dark"}}), "dark"},
        RootClassCase{"UnknownTheme", allOnWith({{"theme", "neon"}}), "blueprint"},
        RootClassCase{"NoTheme", allOnWith({{"theme", nullptr}}), "blueprint"},
        RootClassCase{"LightSomeOff", allOnWith({{"theme", "light"}, {"grid", false}, {"centerMarks", false}}),
                      "light hide-grid hide-marks"},
        RootClassCase{"AllOff",
                      {{"theme", "light"}, {"grid", false}, {"guides", false}, {"labels", false},
                       {"centerMarks", false}, {"curveTypes", false}, {"bezierNodes", false},
                       {"lineOfAction", false}, {"lostMotion", false}},
                      "light hide-grid hide-guides hide-labels hide-marks hide-curves hide-nodes hide-loa"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Frames ----

TEST_F(EditorTest, FramesHandTransformsToTheSinkUntilTheClockHasStopped) {
    // The time runs on through the three loops, as the clock would see it on a page; starting
    // again at 0 would send it backwards.
    double t = 0;
    for (; t <= 500; t += 16) editor.frame(t);
    EXPECT_FALSE(fx.scene.transformBatches.empty());
    const double turned = editor.thetas().at(0);
    EXPECT_GT(turned, 0.0);

    editor.togglePlay();
    // Pausing lets the drive run down, and four seconds are enough for it to come to rest.
    for (const double end = t + 4000; t <= end; t += 16) editor.frame(t);
    ASSERT_TRUE(editor.clock().stopped);
    const DriveAngles stopped = editor.thetas();
    EXPECT_GT(stopped.at(0), turned); // it ran down rather than stopping dead
    // Once the clock has stopped, another second of frames must not move the angles.
    for (const double end = t + 1000; t <= end; t += 16) editor.frame(t);
    EXPECT_EQ(editor.thetas(), stopped);
}

} // namespace
} // namespace cogsmith

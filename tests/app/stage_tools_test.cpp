/*
 * Exercises the stage's tool row through an editor on the fake platform. Events go in through
 * handlePanelEvent, and the outcome is read back from the widgets, the document or the fake
 * system. The widgets are asked for afresh at each look, so a check made after an event sees the
 * state that event left. The last test goes through a SidePanelView instead, with a recording sink
 * that shows what was sent and how often.
 */
#include "app/stage_tools.h"

#include "app/info_box.h"
#include "support/fake_platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cogsmith {
namespace {

using testing_support::FakePlatform;

class StageToolsTest : public ::testing::Test {
protected:
    void SetUp() override { editor.start(); }

    // A missing key records a failure but does not stop the test, because ADD_FAILURE is not
    // fatal: the caller goes on with a default widget. To assert that a tool is absent, use has().
    PanelWidget tool(const std::string& key) const {
        for (const PanelWidget& w : stageToolWidgets(editor))
            if (w.key == key) return w;
        ADD_FAILURE() << "no tool " << key;
        return {};
    }
    bool has(const std::string& key) const {
        for (const PanelWidget& w : stageToolWidgets(editor))
            if (w.key == key) return true;
        return false;
    }
    // The text carries the picked value of a "choose" event and stays empty for a click; a refused
    // event comes back as a false status.
    Status send(const std::string& key, const std::string& event, const std::string& text = "", bool shift = false) {
        return handlePanelEvent(editor, {key, event, text, shift});
    }

    FakePlatform fx;
    Editor editor{fx.platform};
};

TEST_F(StageToolsTest, UndoAndRedoFollowTheHistory) {
    // Starting the editor is not a step in the history, so the gear added below is the first thing
    // to undo.
    EXPECT_TRUE(tool("tools.undo").disabled);
    EXPECT_TRUE(tool("tools.redo").disabled);
    editor.addChild("gear");
    EXPECT_FALSE(tool("tools.undo").disabled);
    ASSERT_TRUE(send("tools.undo", "click"));
    EXPECT_EQ(editor.doc()["objects"].size(), 1u);
    EXPECT_TRUE(tool("tools.undo").disabled);
    EXPECT_FALSE(tool("tools.redo").disabled);
    ASSERT_TRUE(send("tools.redo", "click"));
    EXPECT_EQ(editor.doc()["objects"].size(), 2u);
    EXPECT_EQ(tool("tools.redo").tooltip, "Redo (Ctrl/Cmd+Shift+Z)");
}

TEST_F(StageToolsTest, EachViewHasItsOwnTools) {
    EXPECT_EQ(tool("tools.view").value, "2d");
    EXPECT_EQ(tool("tools.fit").tooltip, "Fit everything (F / double-click)");
    EXPECT_TRUE(has("tools.selection"));
    EXPECT_TRUE(has("tools.zoom100"));
    EXPECT_FALSE(has("tools.projection"));

    ASSERT_TRUE(send("tools.view", "choose", "3d"));
    EXPECT_EQ(editor.viewMode(), "3d");
    EXPECT_EQ(tool("tools.fit").tooltip, "Fit the layer (F)");
    EXPECT_FALSE(has("tools.selection"));
    EXPECT_EQ(tool("tools.projection").value, "axonometric");
    // Counted after the switch to 3D, so the comparison below measures the projection alone.
    const std::size_t steps = editor.history().undoSize();
    ASSERT_TRUE(send("tools.projection", "choose", "perspective"));
    EXPECT_EQ(editor.doc()["settings"]["projection"], "perspective");
    EXPECT_EQ(editor.history().undoSize(), steps) << "a view setting, not an edit";
    EXPECT_FALSE(send("tools.projection", "choose", "fisheye"));
    EXPECT_FALSE(send("tools.view", "choose", "4d"));
}

TEST_F(StageToolsTest, HelpAndInfoAreMarkedWhileOpen) {
    ASSERT_TRUE(send("tools.info", "click"));
    EXPECT_TRUE(tool("tools.info").marked);
    ASSERT_TRUE(send("tools.help", "click"));
    EXPECT_TRUE(tool("tools.help").marked);
    EXPECT_FALSE(tool("tools.info").marked) << "the manual took the corner";
    ASSERT_TRUE(send("tools.help", "click", "", true));
    // Comparing the whole list also proves that the plain click before opened no page.
    EXPECT_EQ(fx.system.urls, std::vector<std::string>{"help.html"}) << "Shift: the manual on its own";
    EXPECT_TRUE(tool("tools.help").marked) << "the panel stays";
    ASSERT_TRUE(send("manual.window", "click"));
    EXPECT_EQ(fx.system.urls.size(), 2u);
    EXPECT_FALSE(tool("tools.help").marked) << "open in new window puts the panel away";
}

// The view sends the tools row and the corner only when they change.
class Recorder : public platform::PanelSink {
public:
    std::vector<PanelChange> toolChanges;
    std::vector<std::string> infos;
    std::vector<bool> manuals;
    std::string theme;
    void apply(const std::vector<PanelChange>&) override {}
    // Changes pile up over all calls, so front() is the very first one sent.
    void tools(const std::vector<PanelChange>& c) override { toolChanges.insert(toolChanges.end(), c.begin(), c.end()); }
    // Each call adds one entry to both lists, so infos.size() counts the calls, while theme keeps
    // only the last value.
    void corner(const std::string& info, bool manual, const std::string& t) override {
        infos.push_back(info);
        manuals.push_back(manual);
        theme = t;
    }
};

TEST_F(StageToolsTest, TheViewKeepsTheCornerUpToDate) {
    Recorder sink;
    SidePanelView view(editor, sink);
    view.sync();
    ASSERT_EQ(sink.infos.size(), 1u);
    EXPECT_EQ(sink.infos[0], "") << "closed at the start";
    ASSERT_FALSE(sink.toolChanges.empty());
    EXPECT_EQ(sink.toolChanges.front().op, PanelChange::Op::Rebuild);

    // The view passes the new state on as part of the event; no sync() is needed in between.
    ASSERT_TRUE(view.event({"tools.info", "click", "", false}));
    ASSERT_EQ(sink.infos.size(), 2u);
    EXPECT_EQ(sink.infos[1], infoBoxJson(infoBox(editor)));
    EXPECT_NE(sink.infos[1].find("Reference"), std::string::npos);

    // This change is made on the editor and not through the view, yet it must reach the sink
    // without a sync().
    editor.select(std::nullopt);
    EXPECT_NE(sink.infos.back().find("Select an object to see its details."), std::string::npos);
    const std::size_t sent = sink.infos.size();
    view.sync();
    EXPECT_EQ(sink.infos.size(), sent) << "nothing new, nothing sent";

    editor.editSettings("theme", "dark");
    ASSERT_TRUE(view.event({"tools.help", "click", "", false}));
    EXPECT_TRUE(sink.manuals.back());
    EXPECT_EQ(sink.infos.back(), "") << "the info box made way";
    EXPECT_EQ(sink.theme, "dark");
}

} // namespace
} // namespace cogsmith

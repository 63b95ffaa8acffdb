/*
 * Tests the side panel from typed text and clicks down to the document, and from the document back
 * up to what the page is told. The SidePanelTest cases send events for widget keys to the editor
 * and read the widgets and the document afterwards. The SidePanelViewTest cases go through
 * SidePanelView, which also passes rebuilds and sets to a PanelSink and handles drags. Typed text
 * is parsed as an expression with units, then clamped and stored by the field's rules; a refusal
 * returns a message and leaves the document alone. The last test sends an event from inside the
 * sink to check that a nested report is refused.
 */
#include "app/side_panel.h"

#include "support/fake_platform.h"
#include "support/panel_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <string>

namespace cogsmith {
namespace {

using testing_support::FakePlatform;
using testing_support::PanelFixture;

constexpr double kDeg = std::numbers::pi / 180;

using SidePanelTest = PanelFixture;

TEST_F(SidePanelTest, TheDefaultDesignShowsItsSectionsAndFields) {
    EXPECT_EQ(shown("drive.1.rpm").value, "6 rpm");
    EXPECT_EQ(shown("drive.1.loadmode").value, "torque");
    EXPECT_EQ(shown("list.1").value, "#1 - N15 - ratio: 1:1 - RPM: 6.00 - Spur Gear");
    EXPECT_TRUE(shown("list.1").marked);
    EXPECT_TRUE(shown("gears.remove").disabled) << "the driver can't be removed";
    const PanelWidget rack = shown("type.rack");
    EXPECT_TRUE(rack.disabled);
    EXPECT_EQ(rack.tooltip, "Rack Gear: The driver can't be a rack");
    EXPECT_TRUE(shown("type.gear").marked);
    EXPECT_EQ(shown("obj.1.root").value, "This is the driver: it can be changed but not removed.");
    EXPECT_EQ(shown("obj.1.N").value, "15");
    EXPECT_EQ(shown("obj.1.module").value, "2 mm");
    EXPECT_EQ(shown("obj.1.D").value, "30 mm");
    EXPECT_EQ(shown("obj.1.pressureAngle").value, "20 deg");
    EXPECT_TRUE(shown("obj.1.N").steppers);
    EXPECT_EQ(shown("obj.1.D.remark").value, "* Shift + Enter: modifies the module");
}

TEST_F(SidePanelTest, TheThreeDimensionalViewKeepsOnlyTheDrivesAndTheList) {
    // Collected anew on each call, because the list of widgets depends on the view mode at that
    // moment.
    auto keys = [this] {
        std::set<std::string> k;
        for (const PanelWidget& w : sidePanelWidgets(editor)) k.insert(w.key);
        return k;
    };
    editor.setViewMode("3d");
    const std::set<std::string> in3d = keys();
    for (const char* kept : {"anim.play", "drive.1.rpm", "gears", "list.1"}) EXPECT_TRUE(in3d.count(kept)) << kept;
    for (const char* hidden : {"gears.add", "gears.remove", "gears.clear", "visibility", "type.gear", "obj.1.N",
                               "obj.1.connection.heading", "obj.1.properties"})
        EXPECT_FALSE(in3d.count(hidden)) << hidden;
    editor.setViewMode("2d");
    EXPECT_TRUE(keys().count("obj.1.N"));
}

TEST_F(SidePanelTest, TheCurvePrecisionIsShownAndTypedInMicrometres) {
    EXPECT_EQ(shown("doc.curveTolerance").value, "2 \xC2\xB5m");
    // The setting is stored in millimetres, but a bare number is read in micrometres: "5" becomes
    // 0.005. A unit in the text overrides that, so "0.001mm" below is 1 µm.
    ASSERT_TRUE(enter("doc.curveTolerance", "5").ok());
    EXPECT_DOUBLE_EQ(editor.doc()["settings"]["curveTolerance"].get<double>(), 0.005);
    ASSERT_TRUE(enter("doc.curveTolerance", "0.001mm").ok());
    EXPECT_DOUBLE_EQ(editor.doc()["settings"]["curveTolerance"].get<double>(), 0.001);
    ASSERT_TRUE(enter("doc.curveTolerance", "100").ok());
    EXPECT_DOUBLE_EQ(editor.doc()["settings"]["curveTolerance"].get<double>(), 0.05) << "at most 50 µm";
    // One undo goes from 0.05 straight back to the initial 0.002, not to the 0.001 in between: the
    // three quick entries in the same field merged into one step.
    editor.undo();
    EXPECT_DOUBLE_EQ(editor.doc()["settings"]["curveTolerance"].get<double>(), 0.002) << "one undoable field";
}

TEST_F(SidePanelTest, TypedValuesGoThroughTheFieldRules) {
    // The expression is worked out first, to 20 mm, and the result is then clamped to 5.
    ASSERT_TRUE(enter("obj.1.backlash", "2*10mm").ok());
    EXPECT_EQ(object(1)["backlash"], 5) << "clamped to the maximum";

    // 15 teeth of module 2 make 30 mm, so with 30 teeth the module must drop to 30 / 30 = 1. The
    // final argument of enter() stands for Shift.
    ASSERT_TRUE(enter("obj.1.N", "30", true).ok());
    EXPECT_EQ(object(1)["N"], 30);
    EXPECT_EQ(object(1)["module"], 1) << "Shift+Enter keeps the pitch diameter";

    // A copy of the whole document, so that both the failed entry and the one that repeats the
    // value can be compared with it.
    const Json before = editor.doc();
    Status bad = enter("obj.1.shift", "2*");
    EXPECT_FALSE(bad.ok());
    EXPECT_FALSE(bad.message().empty());
    EXPECT_EQ(editor.doc(), before) << "a bad expression changes nothing";
    EXPECT_TRUE(enter("obj.1.shift", "0 (was 0)").ok()) << "the text after \"(\" is ignored";
    EXPECT_EQ(editor.doc(), before) << "the same value writes nothing";
}

TEST_F(SidePanelTest, ImperialShowsTheDiametralPitch) {
    editor.editSettings("unitSystem", "imperial");
    const PanelWidget module = shown("obj.1.module");
    EXPECT_EQ(module.label, "Diametral pitch (P):");
    // The module stays in millimetres in the document and is converted for display: 25.4 / 2 =
    // 12.7 per inch. Typing goes the other way, 25.4 / 10 = 2.54 mm.
    EXPECT_EQ(module.value, "12.7 1/in");
    ASSERT_TRUE(enter("obj.1.module", "10").ok());
    EXPECT_NEAR(object(1)["module"].get<double>(), 2.54, 1e-12);
}

TEST_F(SidePanelTest, TheModuleSteppersFollowTheSequence) {
    // 0.9 isn't on the path checked below, so the first step up must land on 1 rather than add a
    // fixed amount. Steps are 0.2 up to 2 and then jump to 3, and going down retraces them: 3, 2,
    // 1.8.
    ASSERT_TRUE(enter("obj.1.module", "0.9").ok());
    std::vector<std::string> up;
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(send("obj.1.module", "step", "up").ok());
        up.push_back(shown("obj.1.module").value);
    }
    EXPECT_EQ(up, (std::vector<std::string>{"1 mm", "1.2 mm", "1.4 mm", "1.6 mm", "1.8 mm", "2 mm", "3 mm"}));
    ASSERT_TRUE(send("obj.1.module", "step", "down").ok());
    ASSERT_TRUE(send("obj.1.module", "step", "down").ok());
    EXPECT_EQ(shown("obj.1.module").value, "1.8 mm");
}

TEST_F(SidePanelTest, AnglesAreStoredWrappedAndTheRingRefusalSaysWhy) {
    ASSERT_TRUE(send("gears.add", "click").ok());
    ASSERT_EQ(editor.doc()["selectedId"], 2);
    ASSERT_TRUE(enter("obj.2.angle", "270").ok());
    // 270° is one turn more than -90°, and the wrapped form is what is stored and shown.
    EXPECT_NEAR(object(2)["angle"].get<double>(), -90 * kDeg, 1e-12);
    EXPECT_EQ(shown("obj.2.angle").value, "-90 deg");

    ASSERT_TRUE(send("type.planetary", "click").ok());
    ASSERT_EQ(object(2)["type"], "planetary");
    const Json before = editor.doc();
    // The planets have 9 teeth, so a ring of 20 leaves 20 - 2 × 9 = 2 for the sun, which is
    // refused.
    Status refused = enter("obj.2.ringN", "20");
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.message().find("sun gear 2 teeth"), std::string::npos) << refused.message();
    EXPECT_EQ(editor.doc(), before);
}

TEST_F(SidePanelTest, AddSelectRemoveAndUndoFromTheGearsSection) {
    ASSERT_TRUE(send("gears.add", "click").ok());
    ASSERT_TRUE(send("list.1", "click").ok());
    EXPECT_EQ(editor.doc()["selectedId"], 1);
    // Gear 1 is already selected here, so the same click that selected it now deselects it.
    ASSERT_TRUE(send("list.1", "click").ok());
    EXPECT_TRUE(editor.doc()["selectedId"].is_null()) << "a second click clears the selection";
    ASSERT_TRUE(send("list.2", "click").ok());
    EXPECT_FALSE(shown("gears.remove").disabled);
    ASSERT_TRUE(send("gears.remove", "click").ok());
    EXPECT_EQ(findObject(editor.doc(), 2), nullptr);
    editor.undo();
    EXPECT_NE(findObject(editor.doc(), 2), nullptr);
}

TEST_F(SidePanelTest, TwoEditsOfAFieldInQuickSuccessionUndoAsOne) {
    // Counted relative to the start, so the test doesn't depend on how many steps the set-up left
    // in the history.
    const std::size_t steps = editor.history().undoSize();
    ASSERT_TRUE(enter("obj.1.N", "20").ok());
    // The fake clock moves by less than it takes to separate two edits of the same field, so the
    // second entry joins the first. The undo then returns to 15, not to 20.
    fx.timers.advance(500);
    ASSERT_TRUE(enter("obj.1.N", "22").ok());
    EXPECT_EQ(editor.history().undoSize(), steps + 1);
    editor.undo();
    EXPECT_EQ(object(1)["N"], 15);
}

TEST_F(SidePanelTest, DriveSpeedAndItsShiftRule) {
    ASSERT_TRUE(enter("drive.1.rpm", "12").ok());
    EXPECT_EQ(editor.doc()["drives"][0]["rpm"], 12);
    ASSERT_TRUE(send("drive.1.rpm.rev", "click").ok());
    EXPECT_EQ(editor.doc()["drives"][0]["rpm"], -12);

    // A meshing gear of twice the teeth turns at half the speed: 10 rpm
    // typed for it with Shift turns drive 1 at -20.
    ASSERT_TRUE(send("gears.add", "click").ok());
    ASSERT_TRUE(enter("obj.2.N", "30").ok());
    // With Shift the speed is meant for the selected gear, which is gear 2 just after it was
    // added. Its ratio to the driver is -15 / 30, because a mesh reverses the turning, so the
    // drive needs 10 / (-1/2) = -20 rpm.
    ASSERT_TRUE(enter("drive.1.rpm", "10", true).ok());
    EXPECT_NEAR(editor.doc()["drives"][0]["rpm"].get<double>(), -20, 1e-9);

    // A rack travels: its speed can't set the drive's, which stays.
    ASSERT_TRUE(send("list.1", "click").ok());
    ASSERT_TRUE(send("type.gear", "click").ok());
    editor.addChild("rack");
    const Json before = editor.doc();
    Status refused = enter("drive.1.rpm", "10", true);
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(editor.doc()["drives"], before["drives"]);

    // Changing the mode changes what the number means, not the number: the stored 1 is then shown
    // as "1 W".
    ASSERT_TRUE(send("drive.1.loadmode", "choose", "power").ok());
    EXPECT_EQ(editor.doc()["drives"][0]["load"]["mode"], "power");
    EXPECT_EQ(editor.doc()["drives"][0]["load"]["value"], 1) << "the number stays";
    EXPECT_EQ(shown("drive.1.load").value, "1 W");
}

class RecordingSink : public platform::PanelSink {
public:
    // Gathers the changes of every apply() call, so a test clears it before an action to see what
    // that action caused.
    std::vector<PanelChange> changes;
    void apply(const std::vector<PanelChange>& c) override { changes.insert(changes.end(), c.begin(), c.end()); }
};

TEST_F(SidePanelTest, BackAndForthValuesAreUsedOnlyWhileItIsOn) {
    EXPECT_EQ(shown("drive.1.backforth").value, "off");
    EXPECT_TRUE(shown("drive.1.backforth.interval").disabled);
    ASSERT_TRUE(send("drive.1.backforth", "choose", "on").ok());
    EXPECT_FALSE(shown("drive.1.backforth.interval").disabled);
    EXPECT_EQ(shown("drive.1.backforth.interval").value, "2 s");
    ASSERT_TRUE(enter("drive.1.backforth.interval", "5 s").ok());
    // Typed as a percentage and stored as a fraction: 50 becomes 0.5 and is shown as "50 %".
    ASSERT_TRUE(enter("drive.1.backforth.ease", "50").ok());
    ASSERT_TRUE(enter("drive.1.backforth.interval", "0").ok());
    // Taken after the last edit of the test, so the reference isn't carried across a change of the
    // document.
    const Json& bf = editor.doc()["drives"][0]["backForth"];
    EXPECT_EQ(bf["on"], true);
    EXPECT_DOUBLE_EQ(bf["interval"].get<double>(), 0.1) << "at least 0.1 s";
    EXPECT_DOUBLE_EQ(bf["ease"].get<double>(), 0.5);
    EXPECT_EQ(shown("drive.1.backforth.ease").value, "50 %");
}

TEST_F(SidePanelTest, TheAutoButtonsBesideFields) {
    // No undercut: the least shift for 15 teeth at 20° (1 − 15·sin²20°/2 = 0.12267), to 3 decimals.
    ASSERT_TRUE(send("obj.1.shift.noUndercut", "click").ok());
    EXPECT_DOUBLE_EQ(object(1)["shift"].get<double>(), 0.123);

    // Load share: a stored share, then back to the equal split.
    ASSERT_TRUE(send("gears.add", "click").ok());
    // The field takes a percentage, so 40 is stored as 0.4. The auto button stores null, and the
    // panel then shows the share worked out from the split.
    ASSERT_TRUE(enter("obj.2.loadShare", "40").ok());
    EXPECT_DOUBLE_EQ(object(2)["loadShare"].get<double>(), 0.4);
    ASSERT_TRUE(send("obj.2.loadShare.auto", "click").ok());
    EXPECT_TRUE(object(2)["loadShare"].is_null());
    EXPECT_EQ(shown("obj.2.loadShare").value, "100 %") << "the automatic share of the only branch";

    // End margin: stored, then automatic again (the field shows the margin in use).
    ASSERT_TRUE(send("type.rack", "click").ok());
    ASSERT_TRUE(enter("obj.2.endMargin", "10").ok());
    EXPECT_EQ(object(2)["endMargin"], 10);
    // The field appends text in brackets after the margin, so just the start is compared. After
    // the auto button the same prefix test must fail, since the margin in use is no longer the 10
    // mm typed.
    EXPECT_EQ(shown("obj.2.endMargin").value.rfind("10 mm (", 0), 0u) << shown("obj.2.endMargin").value;
    ASSERT_TRUE(send("obj.2.endMargin.auto", "click").ok());
    EXPECT_TRUE(object(2)["endMargin"].is_null());
    EXPECT_NE(shown("obj.2.endMargin").value.rfind("10 mm (", 0), 0u);
}

TEST_F(SidePanelTest, SwitchesOfTheWrongKindReadAsTheirDefaults) {
    // A hand-edited file: the panel still shows, with the switches' defaults.
    Document doc = editor.doc();
    // The "on" switch holds text where the panel itself stores true, and autoShift below holds a
    // number. Reading such values as booleans unchecked would throw while the panel is built.
    doc["drives"][0]["backForth"] = Json{{"on", "yes"}, {"interval", 2}, {"ease", 0.3}};
    doc["objects"]["1"]["type"] = "planetary";
    doc["objects"]["1"]["autoShift"] = 1;
    editor.replaceDocument(normaliseDocument(doc).value(), true, false);
    EXPECT_EQ(shown("drive.1.backforth").value, "off");
    EXPECT_EQ(shown("obj.1.autoShift").value, "1");
}

TEST_F(SidePanelTest, PlanetaryRolesAddAndRemoveASecondDrive) {
    ASSERT_TRUE(send("type.planetary", "click").ok());
    EXPECT_EQ(shown("obj.1.roles.ring").value, "fixed");
    // Making the ring a second input adds a drive to the document. The link works both ways:
    // removing that drive below sets the ring back to "fixed".
    ASSERT_TRUE(send("obj.1.roles.ring", "choose", "input2").ok());
    ASSERT_EQ(editor.doc()["drives"].size(), 2u);
    // The key is built from the drive's own id, read from the document, and not from its place in
    // the list.
    const int second = editor.doc()["drives"][1]["id"].get<int>();
    const std::string prefix = "drive." + std::to_string(second);
    EXPECT_EQ(shown(prefix).label, "Drive 2: #1 Ring Gear");
    EXPECT_TRUE(shown(prefix + ".load").disabled) << "worked out from drive 1";
    ASSERT_TRUE(send(prefix + ".remove", "click").ok());
    EXPECT_EQ(editor.doc()["drives"].size(), 1u);
    EXPECT_EQ(object(1)["roles"]["ring"], "fixed");
}

TEST_F(SidePanelTest, ChainAndBeltAreChosenFromTheirTables) {
    ASSERT_TRUE(send("gears.add", "click").ok());
    ASSERT_TRUE(send("type.chain", "click").ok());
    const PanelWidget chain = shown("obj.2.chain");
    EXPECT_EQ(chain.kind, WidgetKind::Select);
    EXPECT_GT(chain.options.size(), 3u);
    ASSERT_TRUE(send("obj.2.chain", "choose", "08A").ok());
    EXPECT_EQ(object(2)["chain"], "08A");
    // A name that isn't in the table is refused even though the widget itself is shown.
    EXPECT_FALSE(send("obj.2.chain", "choose", "99Z").ok());
    ASSERT_TRUE(send("type.belt", "click").ok());
    ASSERT_TRUE(send("obj.2.belt", "choose", "FLAT").ok());
    // \xC3\x98 is Ø in UTF-8.
    EXPECT_EQ(shown("obj.2.wheels.0.D").label, "Primary wheel \xC3\x98:") << "a flat belt's wheels by diameter";
}

// The panel of a started editor, shown through a recording sink.
class SidePanelViewTest : public ::testing::Test {
protected:
    // The members below are built before SetUp() runs, so the view already exists when the editor
    // starts and the sink has received the first panel by the time a test begins.
    void SetUp() override { editor.start(); }

    // The order of declaration matters: the editor uses the platform, and the view uses the editor
    // and the sink, so each must be built before its user and destroyed after it.
    FakePlatform fx;
    Editor editor{fx.platform};
    RecordingSink sink;
    SidePanelView view{editor, sink};
};

TEST_F(SidePanelViewTest, RebuildsOnANewSelectionAndSetsValuesAfterAnEdit) {
    ASSERT_FALSE(sink.changes.empty());
    EXPECT_EQ(sink.changes.back().op, PanelChange::Op::Rebuild);

    sink.changes.clear();
    ASSERT_TRUE(view.event({"obj.1.N", "enter", "20"}).ok());
    ASSERT_FALSE(sink.changes.empty());
    // Changing the teeth may alter other widgets too, but the same widgets stay on show, so a
    // Rebuild here would mean the structure was wrongly taken as new.
    for (const PanelChange& c : sink.changes) EXPECT_EQ(c.op, PanelChange::Op::Set) << "an edit only sets values";
    EXPECT_EQ(view.tree().find("obj.1.N")->value, "20");

    sink.changes.clear();
    // Without a selection the widgets of gear 1 go away, which is a change of structure.
    editor.select(std::nullopt);
    ASSERT_FALSE(sink.changes.empty());
    EXPECT_EQ(sink.changes.back().op, PanelChange::Op::Rebuild);
    EXPECT_EQ(view.tree().find("obj.1.N"), nullptr);

    // A refused entry changes nothing and says why; the panel stays as it was.
    sink.changes.clear();
    // This click is accepted: it selects gear 1 again, so that obj.1.shift is on show and the text
    // "abc" is what gets refused.
    Status refused = view.event({"list.1", "click"});
    ASSERT_TRUE(refused.ok());
    EXPECT_FALSE(view.event({"obj.1.shift", "enter", "abc"}).ok());
}

TEST_F(SidePanelViewTest, ADragOnAStepperIsLiveEditsAndOneUndoStep) {
    const std::size_t steps = editor.history().undoSize();
    auto angle = [this] { return editor.doc()["objects"]["1"]["pressureAngle"].get<double>() / kDeg; };

    // Without a press a drag has nothing to start from.
    ASSERT_TRUE(view.event({"obj.1.pressureAngle", "drag", "40"}).ok());
    // The event reports success, but the angle stays at its initial 20°.
    EXPECT_NEAR(angle(), 20, 1e-9);

    // The press fixes the start value, 20°, that the following drags are measured from.
    ASSERT_TRUE(view.event({"obj.1.pressureAngle", "press"}).ok());
    // 40 px of 400 over the 14.5°…30° range: 21.55°, snapped to 21.5°.
    ASSERT_TRUE(view.event({"obj.1.pressureAngle", "drag", "40"}).ok());
    EXPECT_NEAR(angle(), 21.5, 1e-9);
    fx.timers.advance(16);
    ASSERT_TRUE(view.event({"obj.1.pressureAngle", "drag", "80"}).ok()); // from the press, not from 21.5°
    // 20 + 80 × 15.5 / 400 = 23.1, snapped to 23. Counting from the previous result of 21.5 would
    // give 24.5 instead.
    EXPECT_NEAR(angle(), 23, 1e-9);
    fx.timers.advance(16);
    // Shift makes the drag a tenth as fast: -400 px in effect, or 15.5° down to 4.5°, which the
    // field clamps to 10°. The 14.5° to 30° range therefore sets the speed of a drag and not its
    // limits.
    ASSERT_TRUE(view.event({"obj.1.pressureAngle", "drag", "-4000", true}).ok());
    EXPECT_NEAR(angle(), 10, 1e-9) << "clamped to the field's minimum";
    ASSERT_TRUE(view.event({"obj.1.pressureAngle", "release"}).ok());
    // The three drags between press and release each changed the document, yet they count as a
    // single step, and one undo returns to the angle before the press.
    EXPECT_EQ(editor.history().undoSize(), steps + 1);
    editor.undo();
    EXPECT_NEAR(angle(), 20, 1e-9);

    // A drive's speed drags over −60…60 rpm, snapped to 0.1: 40 px from 6 rpm
    // is 6 + 12 = 18 rpm.
    ASSERT_TRUE(view.event({"drive.1.rpm", "press"}).ok());
    ASSERT_TRUE(view.event({"drive.1.rpm", "drag", "40"}).ok());
    EXPECT_NEAR(editor.doc()["drives"][0]["rpm"].get<double>(), 18, 1e-9);
    ASSERT_TRUE(view.event({"drive.1.rpm", "drag", "-7", true}).ok()); // a tenth as fast with Shift: 6 − 0.21
    // 7 px at a tenth of 0.3 rpm per px is 0.21, and 5.79 snaps to 5.8. Again the start is the
    // pressed 6 rpm, not the 18 reached in between.
    EXPECT_NEAR(editor.doc()["drives"][0]["rpm"].get<double>(), 5.8, 1e-9);
    ASSERT_TRUE(view.event({"drive.1.rpm", "release"}).ok());
}

} // namespace
} // namespace cogsmith

namespace cogsmith {
namespace {

// A page whose widgets report again while it applies a rebuild, as a browser
// does when the focused field goes away holding a changed text.
class EchoingSink : public platform::PanelSink {
public:
    // The view takes the sink in its constructor, so the sink must exist first and gets this
    // pointer afterwards. While it is null, changes are accepted without an echo.
    SidePanelView* view = nullptr;
    std::vector<Status> echoes;
    void apply(const std::vector<PanelChange>& changes) override {
        // The echo is sent from inside apply(), so the call to the view that caused the rebuild is
        // still running when event() is entered a second time.
        if (view && !changes.empty() && changes.front().op == PanelChange::Op::Rebuild)
            echoes.push_back(view->event({"hole.1.screws.d", "enter", "2", false}));
    }
};

TEST(SidePanelViewReentry, AReportDuringTheAnswerIsRefusedAndChangesNothing) {
    testing_support::FakePlatform fx;
    Editor editor(fx.platform);
    editor.start();
    EchoingSink sink;
    SidePanelView view(editor, sink);
    sink.view = &view;
    ASSERT_TRUE(view.event({"hole.1.screws.count", "enter", "6", false}));
    // Copied after the count is set and before the edit under test, so the comparison below covers
    // that edit and its echo alone.
    const Json before = editor.doc()["objects"]["1"]["screws"];
    ASSERT_TRUE(view.event({"hole.1.screws.r", "enter", "11", false})) << "the dropped remark rebuilds the panel";
    ASSERT_FALSE(sink.echoes.empty());
    // A Status converts to false when refused. The echo tried to write 2 to the screws' d, so an
    // unchanged d shows that it had no effect, while the outer edit of r still went through.
    EXPECT_FALSE(sink.echoes.back());
    EXPECT_EQ(editor.doc()["objects"]["1"]["screws"]["d"], before["d"]);
    EXPECT_EQ(editor.doc()["objects"]["1"]["screws"]["r"], 11);
}

} // namespace
} // namespace cogsmith

/*
 * Drives the side panel's gear-pair section by widget key and event, then checks the document, the
 * shown widgets and the undo history. The first fixture makes pairs with the section's own buttons
 * and reads them back from the editor's document. The second adds a panel view on the same editor,
 * with a sink that records its changes, to tell rebuilds from small updates and to follow a drag.
 * Pair ids are part of the widget keys, and several tests count on the first pair being 1. Lengths
 * are stored in millimetres and angles in radians, whatever unit is shown.
 */
#include "app/side_panel.h"

#include "document/gear_pair.h"
#include "support/panel_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace cogsmith {
namespace {

using testing_support::PanelFixture;

// Degrees to radians: the panel shows and takes degrees, while the document holds radians, so
// expected angles are multiplied by this.
constexpr double kDeg = std::numbers::pi / 180;

// Keeps widget keys and document lookups in one place, so tests name a pair by id and a field by
// its document name.
class PairPanelTest : public PanelFixture {
protected:
    // The base must be set up first. The pairs section exists only in the 3D view, so without the
    // switch the "pairs." keys would find no widget.
    void SetUp() override {
        PanelFixture::SetUp();
        editor.setViewMode("3d");
    }

    // A new pair of `type`, selected, made through the section's buttons.
    int addPair(const std::string& type) {
        // EXPECT and not ASSERT, since a fatal check cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(send("pairs.add", "click"));
        // If adding failed, 0 is returned instead of an exception being thrown here, and the
        // EXPECT above has already recorded the failure.
        const int id = editor.selectedPair().value_or(0);
        // The new pair is retyped whatever type it was made with, so tests need not care which
        // type is remembered. The click also makes `type` the one for the next pair.
        EXPECT_TRUE(send("pairs.type." + type, "click"));
        return id;
    }

    // The pair must exist, as the lookup is dereferenced unchecked. What comes back refers into
    // the document, so it is asked for again after each edit.
    const Json& pair(int id) const { return *findPair(editor.doc(), id); }
    // Whole numbers convert too, so a module stored as 3 reads as 3.0.
    double number(int id, const char* field) const { return pair(id)[field].get<double>(); }
    // key(1, "module") is "pair.1.module".
    static std::string key(int id, const std::string& what) { return "pair." + std::to_string(id) + "." + what; }

    // The labels of the pair's value fields and choices, in order.
    std::vector<std::string> fieldLabels(int id) const {
        std::vector<std::string> labels;
        // With an empty name the prefix ends in a dot, "pair.1.", which keeps pair 10's widgets
        // out of pair 1's list.
        const std::string prefix = key(id, "");
        for (const PanelWidget& w : sidePanelWidgets(editor))
            if (w.key.rfind(prefix, 0) == 0 && (w.kind == WidgetKind::Value || w.kind == WidgetKind::Radio))
                labels.push_back(w.label);
        return labels;
    }
};

// The whole label list is compared, so a field that is missing, added or moved fails as surely as
// a wrong name.
TEST_F(PairPanelTest, EachTypeShowsItsFieldsInOrderWithItsNote) {
    struct Case {
        const char* type;
        const char* heading;
        const char* note;
        std::vector<std::string> labels;
    };
    const std::vector<Case> cases = {
        {"worm", "Worm Gear properties", "In the worm's axial section, as the wheel's teeth in its mid-plane.",
         {"Module (M):", "Pressure angle (PA):", "Worm starts:", "Wheel teeth:", "Worm diameter:", "Hand:",
          "Worm length:", "Wheel face width:", "Wheel:", "Shaft diameter:", "Shaft length:", "Worm bore:",
          "Wheel bore:", "Backlash:"}},
        {"bevel", "Bevel Gear properties", "At the large end of the teeth (the heel).",
         {"Module (M):", "Pressure angle (PA):", "Pinion teeth:", "Gear teeth:", "Shaft angle:", "Face width:",
          "Teeth:", "Offset:", "Pinion bore:", "Gear bore:", "Backlash:"}},
        {"screw", "Screw Gear properties", "Normal module and pressure angle, the same on both gears.",
         {"Module (M):", "Pressure angle (PA):", "Gear 1 teeth:", "Gear 2 teeth:", "Helix angle (1):",
          "Hand (both):", "Face width (1):", "Face width (2):", "Gear 1 bore:", "Gear 2 bore:", "Backlash:"}},
    };
    // Pairs pile up from case to case; as the keys carry the id, each pass looks at its own new
    // pair alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const int id = addPair(c.type);
        EXPECT_EQ(shown(key(id, "heading")).label, c.heading);
        EXPECT_EQ(shown(key(id, "note")).value, c.note);
        EXPECT_EQ(fieldLabels(id), c.labels);
        // Module 2 and 20 degrees are common to the three types, so one check serves them all.
        EXPECT_EQ(shown(key(id, "module")).value, "2 mm");
        EXPECT_EQ(shown(key(id, "pressureAngle")).value, "20 deg");
        EXPECT_EQ(find("3d.1.heading"), nullptr) << "the pair's properties stand in for the object's";
    }
}

// The angle and hand are absent, not disabled, while the teeth are straight; choosing spiral puts
// both right after "Teeth:".
TEST_F(PairPanelTest, SpiralTeethBringTheirAngleAndHand) {
    const int id = addPair("bevel");
    EXPECT_EQ(find(key(id, "spiralAngle")), nullptr);
    ASSERT_TRUE(send(key(id, "teeth"), "choose", "spiral"));
    EXPECT_EQ(pair(id)["teeth"], "spiral");
    EXPECT_EQ(fieldLabels(id),
              (std::vector<std::string>{"Module (M):", "Pressure angle (PA):", "Pinion teeth:", "Gear teeth:",
                                        "Shaft angle:", "Face width:", "Teeth:", "Spiral angle:", "Hand (pinion):",
                                        "Offset:", "Pinion bore:", "Gear bore:", "Backlash:"}));
    EXPECT_EQ(shown(key(id, "hand")).value, "left") << "the pinion's hand";
    ASSERT_TRUE(send(key(id, "hand"), "choose", "right"));
    EXPECT_EQ(pair(id)["hand"], "right");
}

// The document keeps the module in both unit systems; the imperial panel converts on the way out
// and on the way in.
TEST_F(PairPanelTest, ImperialShowsTheDiametralPitchAndTheModuleStopsAtATenth) {
    const int id = addPair("worm");
    editor.editSettings("unitSystem", "imperial");
    // The default module of 2 mm shows as 25.4 / 2 = 12.7 per inch.
    const PanelWidget module = shown(key(id, "module"));
    EXPECT_EQ(module.label, "Diametral pitch (P):");
    EXPECT_EQ(module.value, "12.7 1/in");
    // Typed as a diametral pitch, so 10 is stored as a module of 25.4 / 10 = 2.54 mm.
    ASSERT_TRUE(enter(key(id, "module"), "10"));
    EXPECT_NEAR(number(id, "module"), 2.54, 1e-12);

    editor.editSettings("unitSystem", "metric");
    // An entry below the limit is accepted and raised to it, not refused.
    ASSERT_TRUE(enter(key(id, "module"), "0.01"));
    EXPECT_DOUBLE_EQ(number(id, "module"), 0.1) << "no smaller module than 0.1";
    // Taken at the lower limit, where stepping down leaves the value as it was and so must add no
    // undo step, though the event itself succeeds.
    const std::size_t steps = editor.history().undoSize();
    ASSERT_TRUE(send(key(id, "module"), "step", "down"));
    EXPECT_EQ(editor.history().undoSize(), steps) << "a step past the limit writes nothing";
    ASSERT_TRUE(send(key(id, "module"), "step", "up"));
    EXPECT_DOUBLE_EQ(number(id, "module"), 0.2) << "the gears' module steps";
}

// Checks a plain step up, a step back, and a step with Shift for each field, then the limits that
// typed entries are held to.
TEST_F(PairPanelTest, AngleStepsAndRangesArePerField) {
    struct Case {
        const char* type;
        const char* field;
        double up, shiftUp; // degrees, each from the default
    };
    // Defaults are 20, 90, 35 and 45 degrees, so plain steps are 0.5, 15, 5 and 5. Shift widens
    // the pressure angle's step to 5 degrees but narrows the others to 1: 90 goes to 105 plainly
    // and to 91 with Shift.
    for (const Case c : {Case{"bevel", "pressureAngle", 20.5, 25}, Case{"bevel", "shaftAngle", 105, 91},
                         Case{"bevel", "spiralAngle", 40, 36}, Case{"screw", "helix", 50, 46}}) {
        SCOPED_TRACE(c.field);
        const int id = addPair(c.type);
        // The spiral angle has a widget only with spiral teeth, so they are chosen before it can
        // be stepped.
        if (std::string(c.field) == "spiralAngle") {
            ASSERT_TRUE(send(key(id, "teeth"), "choose", "spiral"));
        }
        const double start = number(id, c.field);
        ASSERT_TRUE(send(key(id, c.field), "step", "up"));
        EXPECT_NEAR(number(id, c.field), c.up * kDeg, 1e-9);
        // Going back to the start first means the Shift step below is measured from the default
        // too.
        ASSERT_TRUE(send(key(id, c.field), "step", "down"));
        EXPECT_NEAR(number(id, c.field), start, 1e-9);
        ASSERT_TRUE(send(key(id, c.field), "step", "up", true));
        EXPECT_NEAR(number(id, c.field), c.shiftUp * kDeg, 1e-9);
    }
    // The helix stops at 50°; a worm's diameter at 2 and 40 modules.
    const int screw = editor.selectedPair().value();
    ASSERT_TRUE(enter(key(screw, "helix"), "80"));
    EXPECT_NEAR(number(screw, "helix"), 50 * kDeg, 1e-9);
    const int worm = addPair("worm");
    // With the default module of 2 the smallest diameter is 2 × 2 = 4, so 1 becomes 4.
    ASSERT_TRUE(enter(key(worm, "d1"), "1"));
    EXPECT_DOUBLE_EQ(number(worm, "d1"), 4);
    // At module 1 the upper limit falls to 40 × 1 = 40; at module 2 it would have been 80.
    ASSERT_TRUE(enter(key(worm, "module"), "1"));
    ASSERT_TRUE(enter(key(worm, "d1"), "100"));
    EXPECT_DOUBLE_EQ(number(worm, "d1"), 40) << "the range follows the module";
    // Rounded to the nearest whole, not cut off: cutting would give 2.
    ASSERT_TRUE(enter(key(worm, "starts"), "2.6"));
    EXPECT_EQ(pair(worm)["starts"], 3) << "a count is whole";
}

// Edits of the same field within a short time share one history entry, so undo returns to the
// value before the first of them.
TEST_F(PairPanelTest, TypedEditsOfOneFieldUndoAsOneStep) {
    const int id = addPair("worm");
    const std::size_t steps = editor.history().undoSize();
    ASSERT_TRUE(enter(key(id, "N"), "40"));
    EXPECT_EQ(pair(id)["N"], 40);
    EXPECT_EQ(shown(key(id, "N")).value, "40");
    // A pause of 500 must still be short enough for the second entry to join the first.
    fx.timers.advance(500);
    ASSERT_TRUE(enter(key(id, "N"), "45"));
    EXPECT_EQ(editor.history().undoSize(), steps + 1);
    // Goes straight back to the default 30, passing over the 40 typed in between.
    editor.undo();
    EXPECT_EQ(pair(id)["N"], 30);
}

// A refusal must carry a message and leave the document exactly as it was.
TEST_F(PairPanelTest, RefusedEntriesSayWhyAndChangeNothing) {
    const int id = addPair("worm");
    // A copy, so the comparison below covers the whole document and not just the field that was
    // aimed at.
    const Json before = editor.doc();
    const Status bad = enter(key(id, "module"), "2*");
    EXPECT_FALSE(bad);
    EXPECT_FALSE(bad.message().empty());
    const Status word = send(key(id, "hand"), "choose", "sideways");
    EXPECT_FALSE(word);
    // The message has to name an accepted word in quotes, so the reader learns what may be chosen.
    EXPECT_NE(word.message().find("\"left\""), std::string::npos) << word.message();
    EXPECT_EQ(editor.doc(), before);

    // The pair stays in the document but its fields leave the panel, so the old key no longer
    // reaches it.
    editor.selectPair(std::nullopt);
    const Status gone = enter(key(id, "N"), "40");
    EXPECT_FALSE(gone) << "a field of a pair that is no longer selected";
    EXPECT_EQ(pair(id)["N"], 30);
}

// One long run through the list's buttons and rows; each block starts from the pairs and the
// selection the one before it left.
TEST_F(PairPanelTest, AddRemoveClearAndTheListRows) {
    // Both buttons stand there disabled while there are no pairs.
    EXPECT_TRUE(shown("pairs.remove").disabled);
    EXPECT_TRUE(shown("pairs.clear").disabled);
    ASSERT_TRUE(send("pairs.add", "click"));
    EXPECT_EQ(editor.selectedPair(), 1);
    EXPECT_EQ(pair(1)["type"], "bevel") << "bevel while no type was chosen";
    EXPECT_TRUE(editor.doc()["selectedId"].is_null()) << "the object lets go";
    ASSERT_TRUE(send("pairs.add", "click"));
    // Just the start of the row is compared: the id, then the bevel defaults of 15 and 30 teeth.
    // What follows differs with the drive.
    EXPECT_EQ(shown("pairs.list.1").value.rfind("#1 - N15/30 - ", 0), 0u) << shown("pairs.list.1").value;
    EXPECT_EQ(shown("pairs.list.2").value.rfind("#2 - ", 0), 0u);
    // Adding moves the selection to the new pair, and the marked row shows it.
    EXPECT_TRUE(shown("pairs.list.2").marked);
    EXPECT_FALSE(shown("pairs.list.1").marked);

    ASSERT_TRUE(send("pairs.list.1", "click"));
    EXPECT_EQ(editor.selectedPair(), 1);
    EXPECT_TRUE(shown("pairs.list.1").marked);
    ASSERT_TRUE(send("pairs.list.1", "click"));
    EXPECT_EQ(editor.selectedPair(), std::nullopt) << "a second click lets it go";
    EXPECT_TRUE(shown("pairs.remove").disabled);
    EXPECT_EQ(find("pair.1.heading"), nullptr);

    // Remove acts on the selected pair, so row 2 is clicked first. The remaining pair keeps its
    // id, and row 1 is still "#1".
    ASSERT_TRUE(send("pairs.list.2", "click"));
    ASSERT_TRUE(send("pairs.remove", "click"));
    EXPECT_EQ(findPair(editor.doc(), 2), nullptr);
    EXPECT_NE(findPair(editor.doc(), 1), nullptr);
    EXPECT_EQ(find("pairs.list.2"), nullptr);
    EXPECT_EQ(shown("pairs.list.1").value.rfind("#1 - ", 0), 0u);
    // The removed pair comes back under its old id, so keys such as "pairs.list.2" hold again.
    editor.undo();
    EXPECT_NE(findPair(editor.doc(), 2), nullptr);

    EXPECT_FALSE(shown("pairs.clear").disabled);
    // Clearing is one step however many pairs there are: a single undo brings both back.
    ASSERT_TRUE(send("pairs.clear", "click"));
    EXPECT_TRUE(readPairs(editor.doc()).empty());
    EXPECT_TRUE(shown("pairs.clear").disabled);
    editor.undo();
    EXPECT_EQ(readPairs(editor.doc()).size(), 2u);

    // Selecting an object lets the pair go, and its own 3D section is back.
    ASSERT_TRUE(send("pairs.list.1", "click"));
    ASSERT_TRUE(send("list.1", "click"));
    EXPECT_EQ(editor.selectedPair(), std::nullopt);
    EXPECT_EQ(find("pair.1.heading"), nullptr);
    EXPECT_EQ(shown("3d.1.heading").label, "Spur Gear 3D properties");
    editor.setViewMode("2d");
    EXPECT_EQ(find("pairs"), nullptr) << "the pairs belong to the 3D view";
}

// The type buttons change the selected pair and also set what the next "Add New" makes.
TEST_F(PairPanelTest, TheTypeButtonsRetypeTheSelectedPairAndAreRemembered) {
    for (const char* type : {"worm", "bevel", "screw"}) {
        EXPECT_TRUE(shown(std::string("pairs.type.") + type).disabled) << type;
        // The event is sent in spite of the disabled button, to show that the panel refuses it as
        // well as greying it out.
        EXPECT_FALSE(send(std::string("pairs.type.") + type, "click")) << type;
    }
    EXPECT_EQ(shown("pairs.type.worm").label, "Worm Gear");
    ASSERT_TRUE(send("pairs.add", "click"));
    EXPECT_TRUE(shown("pairs.type.bevel").marked);
    // A module other than the default, since keeping a value of 2 could not be told from resetting
    // it.
    ASSERT_TRUE(enter("pair.1.module", "3"));
    ASSERT_TRUE(send("pairs.type.worm", "click"));
    EXPECT_EQ(pair(1)["type"], "worm");
    EXPECT_EQ(number(1, "module"), 3) << "the module is kept";
    EXPECT_EQ(pair(1)["N"], 30) << "the rest are the worm's defaults";
    EXPECT_TRUE(shown("pairs.type.worm").marked);
    EXPECT_FALSE(shown("pairs.type.bevel").marked);
    EXPECT_EQ(shown("pair.1.heading").label, "Worm Gear properties");
    ASSERT_TRUE(send("pairs.add", "click"));
    EXPECT_EQ(pair(2)["type"], "worm") << "Add New takes the type chosen last";
}

// The list, the drive text and the summary are worked out from the main drive and the tooth
// counts, so they must change when the drive does.
TEST_F(PairPanelTest, TheDriveTextAndTheListFollowDriveOne) {
    const int id = addPair("worm");
    // One start against 30 wheel teeth: 6 rpm at the worm gives 6 / 30 = 0.20 at the wheel.
    EXPECT_NE(shown("pairs.list.1").value.find("RPM: 6.00/0.20"), std::string::npos) << shown("pairs.list.1").value;
    ASSERT_TRUE(enter("drive.1.rpm", "-12"));
    // Speeds are shown without their sign: -12 reads as 12.00, and the wheel as 12 / 30 = 0.40.
    EXPECT_NE(shown("pairs.list.1").value.find("RPM: 12.00/0.40"), std::string::npos) << shown("pairs.list.1").value;
    // The escapes are the UTF-8 bytes of a middle dot and an em dash, spelt out so the expected
    // text does not depend on the source file's encoding.
    EXPECT_EQ(shown(key(id, "drive")).value,
              "Turned by the main drive (Animation \xC2\xB7 Speed) \xE2\x80\x94 Worm: 12 rpm, Wheel: 0.4 rpm.");
    // Half the sum of the pitch diameters: the worm's 20 mm and the wheel's 2 × 30 = 60 mm give 40
    // mm.
    EXPECT_EQ(shown(key(id, "summary")).value.rfind("Ratio 30:1 \xC2\xB7 centre distance 40 mm", 0), 0u)
        << shown(key(id, "summary")).value;
}

// A warning's widget stays in place with empty text while there is nothing to warn of, so it can
// come and go without altering the panel's shape.
TEST_F(PairPanelTest, WarningsStandUnderTheirFields) {
    const int worm = addPair("worm");
    ASSERT_TRUE(send(key(worm, "wheel"), "choose", "throated"));
    EXPECT_EQ(shown(key(worm, "throat")).value, "") << "a 20 mm worm's throat takes the whole 12 mm face";
    // 8 mm is 4 modules, inside the allowed 2 to 40, so the entry is kept as typed and just the
    // throat is affected.
    ASSERT_TRUE(enter(key(worm, "d1"), "8"));
    const PanelWidget throat = shown(key(worm, "throat"));
    EXPECT_EQ(throat.value, "The throat takes a face of 3.6 mm at most: the wheel is made that wide.");
    EXPECT_TRUE(throat.marked);

    const int bevel = addPair("bevel");
    EXPECT_EQ(shown(key(bevel, "hypoid")).value, "");
    ASSERT_TRUE(enter(key(bevel, "offset"), "3"));
    EXPECT_DOUBLE_EQ(number(bevel, "offset"), 3);
    EXPECT_TRUE(shown(key(bevel, "hypoid")).marked);
    EXPECT_EQ(shown(key(bevel, "hypoid")).value.rfind("With an offset the tooth form is approximate", 0), 0u);
    // The limit follows the gear: 0.15 × 2 × 30 = 9, so 100 is lowered to 9 and still accepted.
    ASSERT_TRUE(enter(key(bevel, "offset"), "100"));
    EXPECT_DOUBLE_EQ(number(bevel, "offset"), 9) << "0.15 of the gear's pitch diameter (2 × 30)";
    // The extra button sets the offset to zero in one click, and the warning goes with it.
    ASSERT_TRUE(send(key(bevel, "offset.none"), "click"));
    EXPECT_EQ(number(bevel, "offset"), 0);
    EXPECT_EQ(shown(key(bevel, "hypoid")).value, "");
}

// Stands in for the page and keeps the changes the view sends, so a test can see how an update was
// made.
class RecordingSink : public platform::PanelSink {
public:
    std::vector<PanelChange> changes;
    // Appends across calls, since one event may send several batches; a test clears the list
    // before the step it wants to look at.
    void apply(const std::vector<PanelChange>& c) override { changes.insert(changes.end(), c.begin(), c.end()); }
};

// Here events go through the panel's view, which is what handles press, drag and release and sends
// changes to the sink.
class PairPanelViewTest : public PairPanelTest {
protected:
    // What the page reports, as the panel's view gets it.
    Status report(const std::string& key, const std::string& kind, const std::string& text = "") {
        PanelEvent e;
        e.key = key;
        e.event = kind;
        e.text = text;
        return view.event(e);
    }

    // Must be declared before the view, which is built with it and destroyed ahead of it.
    RecordingSink sink;
    SidePanelView view{editor, sink};
};

// A rebuild is expected when widgets appear, go or change their labels, and not when just a value
// or a warning text changes.
TEST_F(PairPanelViewTest, OnlyWhatChangesThePanelsShapeRebuildsIt) {
    struct Step {
        const char* what;
        std::function<Status()> act;
        bool rebuild;
    };
    // The strings are captured by value, because the returned function runs later, after these
    // arguments are gone.
    auto reported = [this](std::string key, std::string kind, std::string text = "") {
        return [this, key, kind, text] { return report(key, kind, text); };
    };
    // The steps build on one another and cannot be reordered: spiral teeth need the bevel pair
    // from the first step, and the last one returns to pair 1 after a second was added.
    const std::vector<Step> steps = {
        {"a pair is added and selected", reported("pairs.add", "click"), true},
        {"a value", reported("pair.1.module", "enter", "3"), false},
        {"an offset with its warning", reported("pair.1.offset", "enter", "5"), false},
        {"spiral teeth", reported("pair.1.teeth", "choose", "spiral"), true},
        {"a count", reported("pair.1.N1", "enter", "20"), false},
        {"the type", reported("pairs.type.screw", "click"), true},
        {"the unit system",
         [this] {
             // Not a panel event but a direct edit of the settings: the view has to notice it from
             // the editor, and success() gives it the same form as the others.
             editor.editSettings("unitSystem", "imperial");
             return success();
         },
         true},
        {"a second pair", reported("pairs.add", "click"), true},
        {"the other pair", reported("pairs.list.1", "click"), true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        sink.changes.clear();
        ASSERT_TRUE(step.act());
        // Even a small update must reach the page; without this check a step that sent nothing
        // would pass as "not rebuilt".
        ASSERT_FALSE(sink.changes.empty());
        bool rebuilt = false;
        for (const PanelChange& c : sink.changes) rebuilt = rebuilt || c.op == PanelChange::Op::Rebuild;
        EXPECT_EQ(rebuilt, step.rebuild);
    }
}

// The distance is counted from the press, not from the last report, so repeated reports do not add
// up.
TEST_F(PairPanelViewTest, ADragOnAPairFieldStepsFromThePressAsOneUndoStep) {
    ASSERT_TRUE(report("pairs.add", "click"));
    // Taken after the pair is added, so the whole drag should add exactly one.
    const std::size_t steps = editor.history().undoSize();
    ASSERT_TRUE(report("pair.1.shaftAngle", "press"));
    // 24 px is two steps: 90 + 2 × 15 = 120 degrees.
    ASSERT_TRUE(report("pair.1.shaftAngle", "drag", "24")); // a 15° step per 12 px
    EXPECT_NEAR(number(1, "shaftAngle"), 120 * kDeg, 1e-9);
    // Three steps from the press: 90 + 3 × 15 = 135. Counted from the 120 already reached it would
    // be 165.
    ASSERT_TRUE(report("pair.1.shaftAngle", "drag", "36"));
    EXPECT_NEAR(number(1, "shaftAngle"), 135 * kDeg, 1e-9) << "from the value at the press";
    ASSERT_TRUE(report("pair.1.shaftAngle", "release"));
    EXPECT_EQ(view.tree().find("pair.1.shaftAngle")->value, "135 deg");
    EXPECT_EQ(editor.history().undoSize(), steps + 1);
    editor.undo();
    EXPECT_NEAR(number(1, "shaftAngle"), 90 * kDeg, 1e-9);
}

} // namespace
} // namespace cogsmith

/*
 * Checks the text of the info box for gears, racks, planetary sets, chains, belts and gear pairs.
 * Most tests build a TrainDocument around a driver with id 1, load it into the editor, select an
 * object and look up rows of the InfoBox by label and section. The expected strings are final
 * display text, so they pin down units, rounding and signs as well as the calculation. Many values
 * follow from the default driver, which has module 2 and 15 teeth and turns at 6 rpm with a torque
 * of 1 N·m. Two tests also compare the complete JSON form of a box.
 */
#include "app/info_box.h"

#include "support/fake_platform.h"
#include "support/train_document.h"

#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>

namespace cogsmith {
namespace {

using testing_support::FakePlatform;
using testing_support::TrainDocument;

constexpr double kDeg = std::numbers::pi / 180;

// The first row labelled `label`; within the section under the heading
// `section` when one is given (a section runs to the next heading).
std::optional<InfoLine> rowOf(const InfoBox& box, std::string_view label, std::string_view section = {}) {
    // Without a section the search starts inside and no heading changes that, so the complete box
    // is searched.
    bool inside = section.empty();
    for (const InfoLine& line : box.lines) {
        if (line.kind == InfoLine::Kind::Heading) {
            // Recomputed at each heading: the wanted one opens the section and the next one with
            // another label closes it.
            if (!section.empty()) inside = line.label == section;
        } else if (inside && line.label == label) {
            return line;
        }
    }
    return std::nullopt;
}

// A missing row gives a readable text such as "<no row Speed>" instead of an exception, so a
// failed comparison names the row it looked for.
std::string valueOf(const InfoBox& box, std::string_view label, std::string_view section = {}) {
    const std::optional<InfoLine> row = rowOf(box, label, section);
    return row ? row->value : "<no row " + std::string(label) + ">";
}

bool hasHeading(const InfoBox& box, std::string_view label) {
    for (const InfoLine& line : box.lines)
        if (line.kind == InfoLine::Kind::Heading && line.label == label) return true;
    return false;
}

// Reads the number at the front and ignores the unit behind it: "66.67 N" gives 66.67. std::stod
// throws when the text starts with no number, as the "<no row" text does, so callers first make
// sure that the row exists.
double leadingNumber(const std::string& text) { return std::stod(text); }

// Runs the real editor on a fake platform. The editor is started before each test, which leaves
// the default document loaded and its driver selected.
class InfoBoxTest : public ::testing::Test {
protected:
    void SetUp() override { editor.start(); }

    // Replaces the document first and selects afterwards, because the id has to refer to an object
    // of the new train. The box is built last and describes that selection.
    InfoBox open(const TrainDocument& train, int selected) {
        editor.replaceDocument(train.doc, true, false);
        editor.select(selected);
        return infoBox(editor);
    }

    // Declared before the editor, which is constructed from its platform. Members are destroyed in
    // reverse order, so the platform also outlives the editor.
    FakePlatform fx;
    Editor editor{fx.platform};
};

TEST_F(InfoBoxTest, WithoutASelectionTheBoxIsOnlyThePrompt) {
    editor.select(std::nullopt);
    const InfoBox box = infoBox(editor);
    EXPECT_EQ(box.empty, "Select an object to see its details.");
    EXPECT_TRUE(box.lines.empty());
    EXPECT_TRUE(box.warnings.empty());
    EXPECT_EQ(infoBoxJson(box), R"({"empty":"Select an object to see its details.","lines":[],"warnings":[]})");
}

// The diameters follow from module 2 and 15 teeth: 2 * 15 = 30, the tip at 30 + 2 * 2 = 34 and the
// root at 30 - 2 * 2.5 = 25. The circular pitch is 2π = 6.283, and 12 curves on each of 15 teeth
// make 180. Power is torque times angular speed: 1 * 6 * 2π / 60 = 0.63 W.
TEST_F(InfoBoxTest, TheDefaultGearShowsItsOutlineMotionAndLoad) {
    const InfoBox box = infoBox(editor); // the start selects the driver
    EXPECT_EQ(box.empty, "");
    EXPECT_EQ(valueOf(box, "Object"), "#1 Spur Gear");
    EXPECT_EQ(valueOf(box, "Center"), "0, 0 mm");
    EXPECT_EQ(valueOf(box, "Speed"), "6 rpm ↺ CCW");
    EXPECT_EQ(valueOf(box, "Ratio to drive 1"), "1:1");
    EXPECT_EQ(valueOf(box, "Reference Ø", "Geometry"), "30 mm");
    EXPECT_EQ(valueOf(box, "Tip Ø", "Geometry"), "34 mm");
    EXPECT_EQ(valueOf(box, "Root Ø", "Geometry"), "25 mm");
    EXPECT_EQ(valueOf(box, "Circular pitch", "Geometry"), "6.283 mm");
    EXPECT_EQ(valueOf(box, "Béziers per tooth", "Geometry"), "12 (180 total)");
    const std::string fit = valueOf(box, "Max fit error", "Geometry");
    // Checked with ASSERT before the number is read: a missing row would not end in the unit, and
    // leadingNumber would throw on its text.
    ASSERT_TRUE(fit.ends_with(" µm")) << fit;
    EXPECT_NEAR(leadingNumber(fit), 0.83, 0.1) << "shown in µm, not mm";
    EXPECT_EQ(valueOf(box, "Tooth form", "3D"), "Spur");
    EXPECT_EQ(valueOf(box, "Face width", "3D"), "6 mm");
    EXPECT_FALSE(rowOf(box, "Helix angle")) << "spur gears have no helix rows";
    EXPECT_EQ(valueOf(box, "Torque", "Loads"), "1 N·m");
    EXPECT_EQ(valueOf(box, "Power", "Loads"), "0.63 W");
    EXPECT_FALSE(rowOf(box, "Load share")) << "the driver has no parent";
    EXPECT_TRUE(box.warnings.empty());
}

TEST_F(InfoBoxTest, ImperialShowsTheCentreAndLengthsInInches) {
    TrainDocument train;
    train.doc["settings"]["unitSystem"] = "imperial";
    // The document stays in millimetres whatever the display unit. Dividing by 25.4 gives 1 and -2
    // inches for the centre and 30 / 25.4 = 1.181 for the reference diameter.
    train.root()["x"] = 25.4;
    train.root()["y"] = -50.8;
    const InfoBox box = open(train, 1);
    EXPECT_EQ(valueOf(box, "Center"), "1, -2 in");
    EXPECT_EQ(valueOf(box, "Reference Ø"), "1.181 in");
}

TEST_F(InfoBoxTest, AMeshShowsOnBothSidesWithItsToothForces) {
    TrainDocument train;
    train.add(2, "gear", 1, "mesh");
    const InfoBox child = open(train, 2);
    // Two equal gears mesh at 1:1, so the child keeps the 6 rpm of the driver and turns the other
    // way; the sign and the arrow both show it.
    EXPECT_EQ(valueOf(child, "Speed"), "-6 rpm ↻ CW");
    EXPECT_EQ(valueOf(child, "Center distance", "Mesh with parent #1"), "30 mm");
    EXPECT_EQ(valueOf(child, "Working pressure angle", "Mesh with parent #1"), "20°");
    const std::optional<InfoLine> ratio = rowOf(child, "Contact ratio", "Mesh with parent #1");
    ASSERT_TRUE(ratio);
    EXPECT_NEAR(leadingNumber(ratio->value), 1.5, 0.15);
    EXPECT_FALSE(ratio->warning);
    // 1 N·m through the 15 mm working pitch radius.
    EXPECT_EQ(valueOf(child, "Tangential Ft", "Tooth forces with parent #1"), "66.67 N");
    // The radial force is the tangential force times the tangent of the working pressure angle:
    // 66.67 * tan 20° = 24.26.
    EXPECT_EQ(valueOf(child, "Radial Fr", "Tooth forces with parent #1"), "24.26 N");
    EXPECT_FALSE(rowOf(child, "Axial Fa")) << "spur teeth push no axial force";
    EXPECT_EQ(valueOf(child, "Load share", "Tooth forces with parent #1"), "100 %");

    // The same mesh seen from the driver: the distance and the force are equal, but the headings
    // name the child, and the row about the share has another label.
    editor.select(1);
    const InfoBox parent = infoBox(editor);
    EXPECT_EQ(valueOf(parent, "Center distance", "Mesh with child #2"), "30 mm");
    EXPECT_EQ(valueOf(parent, "Tangential Ft", "Tooth forces with child #2"), "66.67 N");
    EXPECT_EQ(valueOf(parent, "Share of torque", "Tooth forces with child #2"), "100 %");
    EXPECT_FALSE(hasHeading(parent, "Mesh with parent #1"));
}

// The parent's heading depends on its type, since the child of a planetary set sits on the output
// axle and that of a chain on the secondary wheel. The child's own heading has the same text for
// the three parent types.
TEST_F(InfoBoxTest, AxleNeighboursAreNamedByTheAxleTheyShare) {
    struct Case {
        const char* parentType;
        const char* heading;
    };
    for (const Case c : {Case{"gear", "Child #2 on the same axle"},
                         Case{"planetary", "Child #2 on the output axle"},
                         Case{"chain", "Child #2 on the secondary wheel axle"}}) {
        SCOPED_TRACE(c.parentType);
        TrainDocument train;
        // Replaces the driver as a whole but keeps id 1, so the child added next still finds its
        // parent.
        train.root() = createObject(c.parentType, 1);
        train.add(2, "gear", 1, "axle");
        EXPECT_TRUE(hasHeading(open(train, 1), c.heading));
        EXPECT_TRUE(hasHeading(open(train, 2), "Axle of parent #1"));
    }
}

TEST_F(InfoBoxTest, APlanetarySetShowsItsMembersAndSetGeometry) {
    TrainDocument train;
    train.add(2, "planetary", 1, "axle");
    const InfoBox box = open(train, 2);
    EXPECT_EQ(valueOf(box, "Sun", "Members"), "6 rpm");
    EXPECT_EQ(valueOf(box, "Carrier", "Members"), "1.714 rpm"); // 6·12/42
    EXPECT_EQ(valueOf(box, "Ring", "Members"), "0 rpm");
    // With 12 sun teeth, 30 ring teeth and the ring held, the ratio is (12 + 30) / 12 = 3.5, which
    // also gives the carrier speed above.
    EXPECT_EQ(valueOf(box, "Output / input", "Members"), "1:3.5");
    EXPECT_EQ(valueOf(box, "Shift sun / planet / ring", "Geometry"), "0.298 / 0.474 / 1.245");
    for (const char* label : {"Contact ratio sun–planet", "Contact ratio planet–ring"}) {
        const std::optional<InfoLine> ratio = rowOf(box, label, "Geometry");
        ASSERT_TRUE(ratio) << label;
        EXPECT_GT(leadingNumber(ratio->value), 1) << label;
        EXPECT_FALSE(ratio->warning) << label;
    }
    const std::optional<InfoLine> spaced = rowOf(box, "Planets equally spaced", "Geometry");
    ASSERT_TRUE(spaced);
    EXPECT_EQ(spaced->value, "yes");
    EXPECT_FALSE(spaced->warning);
    EXPECT_EQ(valueOf(box, "Sun torque", "Loads"), "1 N·m");
    // The torques follow the tooth numbers: the ring takes 30 / 12 = 2.5 times the torque of the
    // sun, and the carrier takes the sum, 1 + 2.5 = 3.5.
    EXPECT_EQ(valueOf(box, "Ring torque", "Loads"), "2.5 N·m");
    EXPECT_EQ(valueOf(box, "Carrier torque", "Loads"), "3.5 N·m");
    EXPECT_TRUE(box.warnings.empty());
}

// A fault has to appear twice: as a mark on its own row and as a text in the list of warnings.
// Four planets fail because (12 + 30) / 4 = 10.5 is not a whole number. The pinions with 8 teeth
// and a shift of 1 fail on the contact ratio of their mesh.
TEST_F(InfoBoxTest, FaultsOfTheDesignAreMarkedAndListed) {
    struct Case {
        const char* name;
        std::function<void(TrainDocument&)> build;
        int selected;
        const char* section;
        const char* label;
        const char* warning; // the start of the listed warning
    };
    const Case cases[] = {
        {"four planets", [](TrainDocument& t) { t.add(2, "planetary", 1, "axle")["planets"] = 4; }, 2, "Geometry",
         "Planets equally spaced", "Planets can't be equally spaced: (Ns+Nr)/n = 10.50"},
        {"pointed shifted pinions",
         [](TrainDocument& t) {
             t.add(2, "gear", 1, "mesh");
             for (const char* id : {"1", "2"}) {
                 t.doc["objects"][id]["N"] = 8;
                 t.doc["objects"][id]["shift"] = 1;
             }
         },
         2, "Mesh with parent #1", "Contact ratio", "Contact ratio "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrainDocument train;
        c.build(train);
        const InfoBox box = open(train, c.selected);
        const std::optional<InfoLine> row = rowOf(box, c.label, c.section);
        // Stops the test before the row is dereferenced. The trace set above tells which case it
        // was, and the cases after it are not run.
        ASSERT_TRUE(row);
        EXPECT_TRUE(row->warning) << row->value;
        bool listed = false;
        // Searches the list by the start of the text, so neither the order of the warnings, nor
        // further warnings, nor the computed end of a text can break the case.
        for (const std::string& w : box.warnings) listed = listed || w.starts_with(c.warning);
        EXPECT_TRUE(listed) << testing::PrintToString(box.warnings);
    }
}

TEST_F(InfoBoxTest, EachTypeShowsItsOwnRows) {
    struct Case {
        const char* type;
        const char* connection;
        const char* section;
        const char* label;
        const char* value;
    };
    // Some values by hand: the rack moves 6 * π * 30 = 565.5 mm/min, and its shown length is 2 *
    // (17 + 6.283) = 46.566 mm, which holds 7 full teeth. The chain has 38 links of 6.35 mm, 241.3
    // mm in all, and the belt has 62 teeth of 5 mm, 310 mm in all.
    const Case cases[] = {
        {"internal", "mesh", "Geometry", "Outer Ø", "77 mm"},
        {"rack", "mesh", "Geometry", "Pitch (π·m)", "6.283 mm"},
        // Fade: the pinion's tip radius and a pitch on each side of the contact.
        {"rack", "mesh", "Geometry", "Shown length", "46.566 mm (7 teeth)"},
        {"rack", "mesh", "Geometry", "Speed", "565.5 mm/min"},
        {"rack", "mesh", "Loads", "Force from pinion", "66.67 N"},
        {"chain", "axle", "Chain", "Chain", "04C / ANSI 25"},
        {"chain", "axle", "Chain", "Links", "38 (even)"},
        {"chain", "axle", "Chain", "Chain length", "241.3 mm"},
        {"chain", "axle", "Chain", "Wheel distance", "72.772 mm"}, // snapped to 38 links
        {"chain", "axle", "Sprockets", "Body width (ISO 606)", "2.88 mm"},
        {"chain", "axle", "Sprockets", "Tooth chamfer", "10° (0.42 mm deep)"},
        {"chain", "axle", "Sprockets", "Primary hub", "none (fits Ø 29.013 mm)"},
        {"chain", "axle", "Loads", "Chain tension", "54.69 N"}, // 1 N·m on the 18.28 mm pitch radius
        {"belt", "axle", "Belt", "Belt", "HTD 5M"},
        {"belt", "axle", "Belt", "Belt teeth", "62"},
        {"belt", "axle", "Belt", "Pitch length", "310 mm"},
        {"belt", "axle", "Belt", "Wheel distance", "89.49 mm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.label);
        TrainDocument train;
        train.add(2, c.type, 1, c.connection);
        // The added object always gets id 2 and hangs on the default driver, so the loads in the
        // table come from 1 N·m at 6 rpm.
        const InfoBox box = open(train, 2);
        EXPECT_EQ(valueOf(box, c.label, c.section), c.value);
    }
}

TEST_F(InfoBoxTest, RacksTravelAndWheelSetsHaveNoSolidRows) {
    struct Case {
        const char* type;
        const char* connection;
        bool speedRows; // "Speed" and "Ratio to drive 1" at the top
        bool solid;     // the "3D" section
    };
    for (const Case c : {Case{"rack", "mesh", false, true}, Case{"chain", "axle", true, false},
                         Case{"belt", "axle", true, false}, Case{"internal", "mesh", true, true}}) {
        SCOPED_TRACE(c.type);
        TrainDocument train;
        train.add(2, c.type, 1, c.connection);
        const InfoBox box = open(train, 2);
        EXPECT_EQ(rowOf(box, "Ratio to drive 1").has_value(), c.speedRows);
        EXPECT_EQ(hasHeading(box, "3D"), c.solid);
        // Tests the position too: index 2 follows the two rows that open the box. Comparing the
        // result with speedRows also proves that another row stands there for a rack. A box with
        // fewer rows makes at() throw, which fails the test.
        EXPECT_EQ(box.lines.at(2).label == "Speed", c.speedRows) << "the row after Object and Center";
    }
}

TEST_F(InfoBoxTest, ARackOfFixedLengthShowsItsLength) {
    TrainDocument train;
    // This display setting replaces the "Shown length" row by "Length". The default of 100.531 mm
    // is 16 pitches of 2π mm.
    train.add(2, "rack", 1, "mesh")["display"] = "length";
    const InfoBox box = open(train, 2);
    EXPECT_EQ(valueOf(box, "Length", "Geometry"), "100.531 mm");
    EXPECT_FALSE(rowOf(box, "Shown length"));
}

TEST_F(InfoBoxTest, AChainHubShowsItsSizeAfterTrimming) {
    TrainDocument train;
    // The wheels are counted from 0, so index 1 is the one the box calls "Secondary".
    train.add(2, "chain", 1, "axle")["wheels"][1]["hub"] = Json{{"side", "both"}, {"d", 20}, {"w", 12}};
    const InfoBox box = open(train, 2);
    // 20 mm asked, 2·rMax allowed.
    EXPECT_EQ(valueOf(box, "Secondary hub", "Sprockets"), "Ø 16.699 mm × 12 mm, both sides");
    // One warning is expected although the hub stands on both sides. It rounds the diameter to two
    // decimals, 16.70, where the row shows 16.699.
    ASSERT_EQ(box.warnings.size(), 1u);
    EXPECT_EQ(box.warnings[0], "Secondary wheel hub trimmed to Ø 16.70 mm: the chain needs the room");
}

TEST_F(InfoBoxTest, HelixFormsShowTheirSolidRowsAndAxialForce) {
    struct Case {
        const char* form;
        const char* axial;   // on the driver's mesh with its child
        const char* groove;  // "" when the form has none
        const char* overlap; // b·sin β/(π·m) with b the width on one helix
    };
    // The overlap uses the 6 mm face width. Helical: 6 * sin 20° / 2π = 0.327. The double form
    // loses its 1.5 mm groove and halves the rest, so b is 2.25 and the result 0.122. The
    // herringbone form has no groove, so b is 3 and the result 0.163. The two halves of the last
    // two forms push against each other, hence "balanced".
    const Case cases[] = {
        {"helical", "22.8 N", "", "0.327"},
        {"double", "balanced", "1.5 mm", "0.122"},
        {"herringbone", "balanced", "", "0.163"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        TrainDocument train;
        Json helix = {{"form", c.form}, {"angle", 20 * kDeg}, {"hand", "right"}, {"gap", nullptr}};
        train.root()["helix"] = helix;
        // Meshing external gears need equal helix angles of opposite hand. The driver has already
        // received its own copy, so changing the variable here affects the child alone.
        helix["hand"] = "left";
        train.add(2, "gear", 1, "mesh")["helix"] = helix;
        const InfoBox box = open(train, 1);
        EXPECT_EQ(valueOf(box, "Helix angle", "3D"), "20°");
        EXPECT_EQ(valueOf(box, "Hand", "3D"), "right");
        // Module and pressure angle are given normal to the tooth and converted to the transverse
        // plane: 2 / cos 20° = 2.1284, and atan(tan 20° / cos 20°) = 21.173°.
        EXPECT_EQ(valueOf(box, "Transverse module", "3D"), "2.1284 mm");
        EXPECT_EQ(valueOf(box, "Transverse pressure angle", "3D"), "21.173°");
        EXPECT_EQ(valueOf(box, "Overlap ratio εβ", "3D"), c.overlap);
        // A missing row falls back to an empty line, which lets the table say "" for a form
        // without a groove.
        EXPECT_EQ(rowOf(box, "Groove width", "3D").value_or(InfoLine{}).value, c.groove);
        EXPECT_EQ(valueOf(box, "Axial Fa", "Tooth forces with child #2"), c.axial);
    }
}

TEST_F(InfoBoxTest, APlanetarySetNamesTheHandOfEachMember) {
    TrainDocument train;
    train.add(2, "planetary", 1, "axle")["helix"] =
        Json{{"form", "helical"}, {"angle", 15 * kDeg}, {"hand", "left"}, {"gap", nullptr}};
    // Planets mesh externally with the sun and so take the opposite hand. They mesh internally
    // with the ring, where both hands are equal.
    EXPECT_EQ(valueOf(open(train, 2), "Hand", "3D"), "sun left, planets & ring right");
}

TEST_F(InfoBoxTest, ASelectedPairShowsItsOwnRowsWithItsFaultsMarked) {
    editor.addPair(); // pair 1
    editor.addPair(); // pair 2, selected
    // Acts on the selected pair, so it has to come before the selection moves to pair 1.
    editor.changePairType("worm");
    editor.selectPair(1);
    // Removing pair 1 moves the worm pair to the first place in the list while it keeps id 2.
    // Place and id now differ, and the checks below can tell them apart.
    editor.removeSelectedPair();
    editor.selectPair(2);
    const InfoBox box = infoBox(editor);
    EXPECT_EQ(box.empty, "");
    ASSERT_FALSE(box.lines.empty());
    EXPECT_EQ(box.lines.front().label, "Pair") << "the pair's rows, not the object's";
    EXPECT_EQ(box.lines.front().value, "#1 Worm Gear") << "its place in the list, not its id";
    EXPECT_FALSE(rowOf(box, "Object"));
    EXPECT_TRUE(hasHeading(box, "Wheel"));
    // The default worm's lead angle lies within the friction angle.
    const std::optional<InfoLine> locking = rowOf(box, "Self-locking");
    ASSERT_TRUE(locking);
    EXPECT_EQ(locking->value, "yes: the wheel can't drive the worm");
    EXPECT_TRUE(locking->warning);
    // The bytes CE BC are the Greek letter mu. The micro sign looks the same but has other bytes
    // and would not match. A missing row gives an unmarked line, so it fails here as well.
    EXPECT_TRUE(rowOf(box, "Efficiency (\xCE\xBC 0.1)", "Mesh").value_or(InfoLine{}).warning) << "below 50 %";
    EXPECT_TRUE(box.warnings.empty()) << "a pair's faults are marked on its rows";
    EXPECT_NE(infoBoxJson(box).find(R"({"kind":"row","label":"Self-locking","value":"yes: the wheel can't drive the )"
                                    R"(worm","warning":true})"),
              std::string::npos);

    // Four starts: the lead angle is past the friction angle.
    ASSERT_TRUE(editor.setPairField(2, "starts", 4));
    const InfoBox faster = infoBox(editor);
    EXPECT_EQ(valueOf(faster, "Self-locking"), "no");
    // A missing row would pass this check too; the comparison just above has already shown that
    // the row exists.
    EXPECT_FALSE(rowOf(faster, "Self-locking").value_or(InfoLine{}).warning);
    const std::optional<InfoLine> efficiency = rowOf(faster, "Efficiency (\xCE\xBC 0.1)", "Mesh");
    ASSERT_TRUE(efficiency);
    EXPECT_FALSE(efficiency->warning) << efficiency->value;

    editor.select(1);
    EXPECT_EQ(valueOf(infoBox(editor), "Object"), "#1 Spur Gear") << "an object selected lets the pair go";
}

// Uses a box built by hand, so no editor is involved. The comparison is on the text itself and
// therefore fixes the order of the keys, the lower-case names of the kinds and the absence of
// spaces.
TEST(InfoBoxJson, WritesHeadingsRowsMarksAndWarnings) {
    InfoBox box;
    box.lines = {{InfoLine::Kind::Heading, "Mesh with parent #1", "", false},
                 {InfoLine::Kind::Row, "Contact ratio", "0.9", true}};
    box.warnings = {"Contact ratio 0.90 < 1 with #1"};
    EXPECT_EQ(infoBoxJson(box),
              R"({"empty":"","lines":[{"kind":"heading","label":"Mesh with parent #1","value":"","warning":false},)"
              R"({"kind":"row","label":"Contact ratio","value":"0.9","warning":true}],)"
              R"("warnings":["Contact ratio 0.90 < 1 with #1"]})");
}

} // namespace
} // namespace cogsmith

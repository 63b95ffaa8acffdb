/*
 * Drives the hole part of the side panel through a live editor and checks both the widgets shown
 * and the values stored. A test sends an action to a widget key such as "hole.1.hole.d", where 1
 * is the object's id, then reads the result back through object(1) for the stored JSON and through
 * shown or find for the panel. Lengths are stored as plain millimetre numbers and angles in
 * radians, while the panel shows formatted text with units. Later steps build on the document left
 * by earlier ones, so their order within a test matters.
 */
#include "app/side_panel.h"

#include "document/units.h"
#include "support/panel_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace cogsmith {
namespace {

using testing_support::PanelFixture;

class HoleEditorsTest : public PanelFixture {
protected:
    // Collects the labels in panel order, keeping headings whose key starts with "hole"; rfind
    // with position 0 matches at the start alone. Headings from other parts of the panel are
    // skipped, so the tests can compare the complete list.
    std::vector<std::string> headings() const {
        std::vector<std::string> out;
        for (const PanelWidget& w : sidePanelWidgets(editor))
            if (w.kind == WidgetKind::Heading && w.key.rfind("hole", 0) == 0) out.push_back(w.label);
        return out;
    }
};

TEST_F(HoleEditorsTest, EveryTypeHasItsEditors) {
    struct Case {
        const char* type;
        std::vector<std::string> headings;
    };
    const std::vector<Case> cases = {
        {"gear", {"Holes & shaft joints", "Center hole", "Screw holes"}},
        {"internal", {"Holes & shaft joints", "Rim screw holes"}},
        {"planetary", {"Holes & shaft joints", "Sun gear hole", "Planet gear holes", "Ring gear screw holes"}},
        {"chain",
         {"Holes & shaft joints", "Primary wheel hole", "Primary wheel screw holes", "Secondary wheel hole",
          "Secondary wheel screw holes"}},
        {"belt",
         {"Holes & shaft joints", "Primary wheel hole", "Primary wheel screw holes", "Secondary wheel hole",
          "Secondary wheel screw holes"}},
    };
    for (const Case& c : cases) {
        // The new child is what the panel then shows. The undo after the comparison takes it away
        // again, so the next type is added to the same starting document.
        editor.addChild(c.type);
        EXPECT_EQ(headings(), c.headings) << c.type;
        editor.undo();
    }
    editor.addChild("rack");
    EXPECT_TRUE(headings().empty()) << "a rack has no holes";
}

TEST_F(HoleEditorsTest, AHoleTypeChangeKeepsTheOtherFields) {
    ASSERT_TRUE(send("hole.1.hole.d", "enter", "12"));
    ASSERT_TRUE(send("hole.1.hole.type", "choose", "keyway"));
    EXPECT_EQ(object(1)["hole"]["type"], "keyway");
    // The diameter typed before the type change is still there: 12 was entered and the keyway
    // shows it with its unit.
    EXPECT_EQ(shown("hole.1.hole.d").value, "12 mm");
    EXPECT_EQ(shown("hole.1.hole.note").value, "Key size follows DIN 6885 for the bore diameter.");
    ASSERT_TRUE(send("hole.1.hole.angle", "enter", "30deg"));

    ASSERT_TRUE(send("hole.1.hole.type", "choose", "hex"));
    EXPECT_EQ(object(1)["hole"]["d"], 12) << "kept through both changes";
    // The angle was typed as "30deg" but is stored in radians, about 0.5236, hence the tolerance
    // instead of an exact match.
    EXPECT_NEAR(object(1)["hole"]["angle"].get<double>(), 30 * std::numbers::pi / 180, 1e-12);
    EXPECT_EQ(shown("hole.1.hole.af").value, "12 mm") << "across flats follows the diameter while unset";
    EXPECT_EQ(find("hole.1.hole.d"), nullptr) << "a hex is sized across flats";
    EXPECT_EQ(find("hole.1.hole.note"), nullptr);

    editor.undo();
    EXPECT_EQ(object(1)["hole"]["type"], "keyway") << "a type change is one undo step";
}

TEST_F(HoleEditorsTest, ATypeChosenWithoutADiameterGetsFiveMillimetres) {
    // A diameter of 0 is accepted as input. Choosing a shaped hole afterwards needs a real size,
    // so d becomes 5 and the unset flat follows it: 0.85 * 5 = 4.25.
    ASSERT_TRUE(send("hole.1.hole.d", "enter", "0"));
    ASSERT_TRUE(send("hole.1.hole.type", "choose", "dflat"));
    EXPECT_EQ(object(1)["hole"]["d"], 5);
    EXPECT_EQ(shown("hole.1.hole.flat").value, "4.25 mm") << "0.85 of the diameter while unset";
    EXPECT_FALSE(send("hole.1.hole.type", "choose", "oval")) << "not a hole type";
}

TEST_F(HoleEditorsTest, NutTrapsOfferTheirSizesAndFields) {
    ASSERT_TRUE(send("hole.1.hole.type", "choose", "nutTrap"));
    const PanelWidget size = shown("hole.1.hole.size");
    EXPECT_EQ(size.value, "M3");
    ASSERT_FALSE(size.options.empty());
    EXPECT_EQ(size.options[2].label, "M3 (s 5.5)");
    for (const char* field : {"count", "bcd", "bore", "clearance", "angle"})
        EXPECT_NE(find(std::string("hole.1.hole.") + field), nullptr) << field;
    EXPECT_EQ(shown("hole.1.hole.clearance").value, "0.2 mm");
    ASSERT_TRUE(send("hole.1.hole.size", "choose", "M4"));
    EXPECT_EQ(object(1)["hole"]["size"], "M4");
    EXPECT_FALSE(send("hole.1.hole.size", "choose", "M7"));
    // A number out of range is accepted and clamped, so send still returns true, unlike the
    // unknown size "M7" above, which is refused.
    ASSERT_TRUE(send("hole.1.hole.count", "enter", "40"));
    EXPECT_EQ(object(1)["hole"]["count"], 24) << "clamped to the most nut traps";
}

TEST_F(HoleEditorsTest, ANewNumberOfScrewHolesProposesACircleThatFits) {
    // The default gear: root radius 12.5, module 2, a 5 mm bore.
    ASSERT_TRUE(send("hole.1.screws.count", "enter", "6"));
    const Json& screws = object(1)["screws"];
    EXPECT_EQ(screws["count"], 6);
    const double r = screws["r"].get<double>(), d = screws["d"].get<double>();
    // With the numbers above, the holes have to stay between 2.5 + 0.8 = 3.3 and 12.5 - 1.6 = 10.9
    // from the centre, measured at their edges and not at their centres.
    EXPECT_GT(r - d / 2, 2.5 + 0.8) << "clear of the bore and a wall";
    EXPECT_LT(r + d / 2, 12.5 - 1.6) << "inside the root less a margin";
    EXPECT_EQ(find("hole.1.screws.dropped"), nullptr);
    EXPECT_EQ(shown("hole.1.screws.r").value, formatNumber(r, 2) + " mm");

    // A radius of 11 already lies past the 10.9 limit before half the hole diameter is added. The
    // value is still taken, and the panel answers with a remark instead of refusing it.
    ASSERT_TRUE(send("hole.1.screws.r", "enter", "11"));
    const PanelWidget dropped = shown("hole.1.screws.dropped");
    EXPECT_TRUE(dropped.marked) << "a warning remark";
    EXPECT_EQ(dropped.value,
              "These holes don't fit: too close to the teeth, the centre hole or each other. They are left out.");

    // Changing the number again brings the circle back inside.
    ASSERT_TRUE(send("hole.1.screws.count", "enter", "4"));
    EXPECT_LT(object(1)["screws"]["r"].get<double>(), 11);
    EXPECT_EQ(find("hole.1.screws.dropped"), nullptr);
}

TEST_F(HoleEditorsTest, ScrewFieldsStepByTenthsOfAMillimetre) {
    ASSERT_TRUE(send("hole.1.screws.count", "enter", "3"));
    const double d = object(1)["screws"]["d"].get<double>();
    ASSERT_TRUE(send("hole.1.screws.d", "step", "up"));
    EXPECT_NEAR(object(1)["screws"]["d"].get<double>(), d + 0.1, 1e-9);
    // The extra true makes the step ten times as large: d + 0.1 from the first step plus 1.0 gives
    // d + 1.1.
    ASSERT_TRUE(send("hole.1.screws.d", "step", "up", true));
    EXPECT_NEAR(object(1)["screws"]["d"].get<double>(), d + 1.1, 1e-9);
    EXPECT_EQ(shown("hole.1.screws.count").tooltip, "0 = no screw holes");
}

TEST_F(HoleEditorsTest, AChainWheelWithAHubSaysWhereItsHolesAreBored) {
    editor.changeType("chain");
    EXPECT_EQ(find("hole.1.wheels.0.screws.hub"), nullptr) << "no hub yet";
    // The hub editor is reached under a "3d." key, so the test switches to the 3D view to set it
    // and back to 2D to read the remark among the hole editors.
    editor.setViewMode("3d");
    ASSERT_TRUE(send("3d.1.hub.0.side", "choose", "one"));
    editor.setViewMode("2d");
    const std::string hub = shown("hole.1.wheels.0.screws.hub").value;
    // The bytes C3 98 are the UTF-8 form of the diameter sign. The number after it is left
    // unchecked; the texts before and after it are matched separately.
    EXPECT_EQ(hub.rfind("The hub reaches \xC3\x98 ", 0), 0u) << hub;
    EXPECT_NE(hub.find(" mm: holes inside it are bored through the hub, ones outside it through the body alone."),
              std::string::npos)
        << hub;
    EXPECT_EQ(find("hole.1.wheels.1.screws.hub"), nullptr) << "the other wheel has none";
}

} // namespace
} // namespace cogsmith

/*
 * Drives the 3D properties section of the side panel as a user would and checks both the widgets
 * shown and the document behind them. Widget keys have the form "3d.<object id>.<field>". An event
 * sent to such a key edits the document through the editor, and the next lookup shows the panel
 * for the new state. Fields that can be automatic hold null in the document while the panel shows
 * the value in use. Angles are typed and shown in degrees but stored in radians.
 */
#include "app/side_panel.h"

#include "support/panel_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace cogsmith {
namespace {

using testing_support::PanelFixture;

constexpr double kDeg = std::numbers::pi / 180;

class Properties3dTest : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        // The section exists in the 3D view alone, so every test here needs this switch, made once
        // the base fixture has set up the editor.
        editor.setViewMode("3d");
    }
};

TEST_F(Properties3dTest, OnlyTheThreeDimensionalViewShowsTheSection) {
    EXPECT_EQ(shown("3d.1.heading").label, "Spur Gear 3D properties");
    EXPECT_EQ(shown("3d.1.helix.form").value, "spur");
    EXPECT_EQ(find("3d.1.helix.angle"), nullptr) << "spur teeth have no helix";
    EXPECT_EQ(shown("3d.1.thickness").label, "Face width:");
    EXPECT_EQ(shown("3d.1.thickness").tooltip, "Thickness of the part along its axis");
    editor.setViewMode("2d");
    EXPECT_EQ(find("3d.1.heading"), nullptr);
    EXPECT_EQ(find("3d.1.thickness"), nullptr);
}

TEST_F(Properties3dTest, AHelixIsSharedAcrossTheMeshWithOppositeHands) {
    editor.addChild("gear");
    // The new gear becomes the selected object, so its id can be read from the selection and its
    // widgets are the ones on show.
    const int child = editor.doc()["selectedId"].get<int>();
    ASSERT_TRUE(send("3d." + std::to_string(child) + ".helix.form", "choose", "helical"));
    const std::string prefix = "3d." + std::to_string(child) + ".";
    EXPECT_EQ(shown(prefix + "helix.angle").value, "20 deg");
    // \xCE\xB2 is β in UTF-8. The full stop after it ends the hex escape; a hex digit there would
    // be read as part of it.
    EXPECT_EQ(shown(prefix + "helix.angle").tooltip,
              "Normal module and pressure angle are kept; the transverse profile widens by 1 / cos \xCE\xB2. Shared by "
              "every gear meshing with it.");
    EXPECT_EQ(shown(prefix + "helix.hand").label, "Hand:");
    EXPECT_EQ(shown(prefix + "shared").value, "The tooth form is shared by every gear meshing with it; hands follow the meshes.");
    // The warning's key starts with "obj.", not "3d.", although it is looked up in the 3D view.
    EXPECT_TRUE(shown("obj." + std::to_string(child) + ".helix").marked) << "the helix warning stands in the section too";

    ASSERT_TRUE(send(prefix + "helix.hand", "choose", "left"));
    // 60 degrees is clamped to 45, and the clamped angle must reach gear 1 as well, since the two
    // mesh. The hand isn't copied but mirrored: left here makes gear 1 right.
    ASSERT_TRUE(send(prefix + "helix.angle", "enter", "60"));
    EXPECT_NEAR(object(child)["helix"]["angle"].get<double>(), 45 * kDeg, 1e-12) << "clamped to 45°";
    EXPECT_EQ(object(1)["helix"]["form"], "helical");
    EXPECT_NEAR(object(1)["helix"]["angle"].get<double>(), 45 * kDeg, 1e-12);
    EXPECT_EQ(object(1)["helix"]["hand"], "right") << "an external mesh flips the hand";
    EXPECT_FALSE(send(prefix + "helix.form", "choose", "spiral"));
}

TEST_F(Properties3dTest, TheGrooveShowsWhatIsInUseUntilItIsSet) {
    ASSERT_TRUE(send("3d.1.helix.form", "choose", "double"));
    EXPECT_EQ(shown("3d.1.helix.gap").value, "1.5 mm") << "a quarter of the 6 mm face";
    ASSERT_TRUE(send("3d.1.helix.gap", "enter", "2"));
    EXPECT_EQ(object(1)["helix"]["gap"], 2);
    // A wider face must not move a gap that was set: it stays 2 mm. Once the auto button has put
    // null back, the gap follows the face again, 10 / 4 = 2.5 mm.
    ASSERT_TRUE(send("3d.1.thickness", "enter", "10"));
    EXPECT_EQ(shown("3d.1.helix.gap").value, "2 mm");
    ASSERT_TRUE(send("3d.1.helix.gap.auto", "click"));
    EXPECT_TRUE(object(1)["helix"]["gap"].is_null());
    EXPECT_EQ(shown("3d.1.helix.gap").value, "2.5 mm");
}

TEST_F(Properties3dTest, SetsOfWheelsSayTheyAreSpur) {
    // Changing the type keeps the object's id, so the same "3d.1." keys serve for the belt and
    // then the planetary set.
    editor.changeType("belt");
    EXPECT_EQ(shown("3d.1.spur").value, "Belt pulleys are always spur: a timing belt can't run on helical teeth.");
    EXPECT_EQ(shown("3d.1.thickness").label, "Face width (all):");
    EXPECT_EQ(find("3d.1.helix.form"), nullptr);
    // The belt shows no form widget, and an event for its key must be refused rather than write a
    // helix.
    EXPECT_FALSE(send("3d.1.helix.form", "choose", "helical"));

    editor.changeType("planetary");
    EXPECT_EQ(shown("3d.1.thickness").label, "Face width (all):");
    ASSERT_TRUE(send("3d.1.helix.form", "choose", "herringbone"));
    EXPECT_EQ(shown("3d.1.helix.hand").label, "Hand (sun):");
    EXPECT_EQ(shown("3d.1.shared").value, "The tooth form is shared by the whole set; hands follow the meshes.");
}

TEST_F(Properties3dTest, AChainSetHasItsChamferAndHubs) {
    editor.changeType("chain");
    EXPECT_EQ(find("3d.1.thickness"), nullptr) << "the chain decides the width";
    const std::string body = shown("3d.1.body").value;
    // rfind(text, 0) can match at position 0 alone, so this tests how the sentence begins.
    EXPECT_EQ(body.rfind("The toothed body is ", 0), 0u) << body;
    EXPECT_NE(body.find(" wide: the ISO 606 tooth width for "), std::string::npos) << body;
    EXPECT_EQ(shown("3d.1.chamfer").value, "10 deg") << "the automatic chamfer while unset";
    ASSERT_TRUE(send("3d.1.chamfer", "enter", "20"));
    EXPECT_NEAR(object(1)["chamfer"].get<double>(), 20 * kDeg, 1e-12);
    ASSERT_TRUE(send("3d.1.chamfer.auto", "click"));
    EXPECT_TRUE(object(1)["chamfer"].is_null());

    EXPECT_EQ(shown("3d.1.hub.0").label, "Primary wheel hub");
    EXPECT_EQ(shown("3d.1.hub.0.side").value, "none");
    EXPECT_EQ(find("3d.1.hub.0.d"), nullptr);
    ASSERT_TRUE(send("3d.1.hub.0.side", "choose", "both"));
    // This reference is read before the next edit; the checks after later edits look the object up
    // afresh.
    const Json& hub = object(1)["wheels"][0]["hub"];
    EXPECT_EQ(hub["side"], "both");
    EXPECT_GT(hub["d"].get<double>(), 0) << "a side fills the diameter";
    EXPECT_GT(hub["w"].get<double>(), 0) << "and the width";
    const PanelWidget d = shown("3d.1.hub.0.d");
    EXPECT_NE(d.value.find("(max "), std::string::npos) << d.value;

    ASSERT_TRUE(send("3d.1.hub.0.d", "enter", "1000"));
    const double most = object(1)["wheels"][0]["hub"]["d"].get<double>();
    EXPECT_LT(most, 1000) << "held to what the chain plates clear";
    ASSERT_TRUE(send("3d.1.hub.0.w", "enter", "0"));
    EXPECT_GT(object(1)["wheels"][0]["hub"]["w"].get<double>(), 0) << "never below the toothed body";
    // Three undos take back the width, the diameter and then the side, in that order. Entries
    // merged into one step would make the undos reach further back, into the chamfer edits.
    editor.undo();
    editor.undo();
    editor.undo();
    EXPECT_EQ(object(1)["wheels"][0]["hub"]["side"], "none") << "each step undoes on its own";
}

} // namespace
} // namespace cogsmith

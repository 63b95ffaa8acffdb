/*
 * Checks the text drawn over the scene, first as the stroke path made for a string and then as the
 * list of lines chosen for a selection. The fixture takes a document through design, geometry and
 * placement to those lines, and keeps the geometry so that a test can compare a line with the
 * numbers behind it.
 */
#include "views/scene_grid.h"
#include "views/scene_readouts.h"

#include "support/train_document.h"

#include <gtest/gtest.h>

#include <numbers>
#include <regex>

namespace cogsmith {
namespace {

constexpr double kPi = std::numbers::pi;

TEST(ReadoutText, PercentGlyphAndSubstitutions) {
    // Three move commands make the glyph: two closed diamonds and one slanting stroke.
    EXPECT_EQ(readoutPathData("%"), "M0.5 1.5L1.5 0.5L2.5 1.5L1.5 2.5L0.5 1.5"
                                    "M3.5 5.5L4.5 4.5L5.5 5.5L4.5 6.5L3.5 5.5"
                                    "M0.5 6.5L5.5 0.5");
    // "A" is 4 units wide and glyphs stand 2 apart: the "%" starts at 6.
    EXPECT_EQ(readoutPathData("A%").find("M6.5 1.5"), readoutPathData("A").size());
    // Both strings of a pair must give the same path, so each row shows a substitution: small
    // letters become capitals, and signs without their own glyph are spelled with others.
    struct Case {
        const char* given;
        const char* drawn;
    } cases[] = {{"rev", "REV"}, {"#3", "*3"}, {"12\u00b0", "12 DEG"}, {"zoom \u00b7 drag", "ZOOM - DRAG"}};
    for (const Case& c : cases) EXPECT_EQ(readoutPathData(c.given), readoutPathData(c.drawn)) << c.drawn;
}

struct Hud : testing_support::TrainDocument {
    GeometryCache cache;
    TrainGeometry geometry;
    TrainKinematics kin;
    std::vector<std::string> lines(std::optional<int> selected, const DriveAngles& angles) {
        // The selection goes through the document, so it is read back by readDesign like the rest.
        if (selected) doc["selectedId"] = *selected;
        else doc["selectedId"] = nullptr;
        const Design design = readDesign(doc);
        geometry = buildTrainGeometry(design, cache);
        kin = placeTrain(design, geometry);
        return hudLines(design, design.selectedId, geometry, kin, angles);
    }
};

TEST(HudLines, DrivesWhenNothingIsSelected) {
    Hud h;
    EXPECT_EQ(h.lines(std::nullopt, {kPi}), (std::vector<std::string>{"D1 0.50 rev"}));
}

TEST(HudLines, AGearWithItsMeshes) {
    Hud h;
    h.add(2, "gear", 1, "mesh")["N"] = 30;
    const std::vector<std::string> lines = h.lines(1, {kPi});
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "#1 15T 0.50 rev");
    // 15 teeth driving 30 halve the turn, 0.50 × 15 / 30 = 0.25, and two outside gears turn
    // opposite ways, hence the minus.
    EXPECT_EQ(lines[1], "#2 30T -0.25 rev");
    // Only a count of one takes the singular, so zero reads "0 tooth pairs".
    EXPECT_TRUE(std::regex_match(lines[2], std::regex("(1 tooth pair|[02-9] tooth pairs) in contact"))) << lines[2];
    // From the child's side the parent comes second.
    const std::vector<std::string> child = h.lines(2, {kPi});
    ASSERT_EQ(child.size(), 3u);
    EXPECT_EQ(child[1], "#1 15T 0.50 rev");
}

TEST(HudLines, ChainAndPlanetarySets) {
    Hud h;
    h.add(2, "chain", 1, "axle");
    h.add(3, "planetary", 1, "axle");
    const std::vector<std::string> chain = h.lines(2, {0});
    ASSERT_EQ(chain.size(), 3u);
    // A minus in front of the zero would not match, so "-0.00" fails here.
    EXPECT_TRUE(std::regex_match(chain[0], std::regex("A \\d+T 0.00 rev"))) << chain[0];
    const std::string count = std::to_string(h.geometry.objects.at(2).count);
    EXPECT_TRUE(std::regex_match(chain[2], std::regex("\\d+ of " + count + " rollers seated"))) << chain[2];

    const std::vector<std::string> set = h.lines(3, {0});
    ASSERT_EQ(set.size(), 4u);
    EXPECT_EQ(set[0].rfind("sun ", 0), 0u);
    EXPECT_EQ(set[1].rfind("carrier ", 0), 0u);
    EXPECT_EQ(set[2].rfind("ring ", 0), 0u);
    EXPECT_TRUE(std::regex_match(set[3], std::regex("\\d+ contacts"))) << set[3];
}

} // namespace
} // namespace cogsmith

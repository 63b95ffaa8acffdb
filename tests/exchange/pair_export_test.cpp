/*
 * Checks how a gear pair becomes an export file: its name, the order and spacing of its two parts,
 * and the refusal of drawing formats. Small builders supply a worm or screw pair. Each goes either
 * through exportPairFile, which yields the bytes or a refusal message, or through pairExportParts
 * and layoutMeshes, which give positions that can be measured without parsing a file.
 */
#include "exchange/pair_export.h"

#include "exchange/mesh_export.h"

#include <gtest/gtest.h>

#include <string>

namespace cogsmith {
namespace {

GearPair worm() {
    GearPair pair;
    pair.fields = WormFields{};
    return pair;
}

GearPair screw() {
    GearPair pair;
    pair.fields = ScrewFields{};
    pair.bore2 = 6;
    return pair;
}

TEST(PairExport, FileIsNamedAfterThePair) {
    struct Case {
        GearPair pair;
        UnitSystem units;
        ExportFormat format;
        const char* name;
    };
    // The name follows the pair's own values: N1 becomes 9 while 24 stays, and in imperial units
    // the module turns into a diametral pitch, 25.4 / 1.25 = 20.32, hence P20.32 instead of M1.25.
    GearPair fine = screw();
    fine.module = 1.25;
    std::get<ScrewFields>(fine.fields).N1 = 9;
    for (const Case& c : {Case{worm(), UnitSystem::Metric, ExportFormat::Stl, "cs_wormgear Z1-N30 M2.stl"},
                          Case{screw(), UnitSystem::Metric, ExportFormat::Obj, "cs_screwgear N12-24 M2.obj"},
                          Case{fine, UnitSystem::Imperial, ExportFormat::Stl, "cs_screwgear N9-24 P20.32.stl"}})
        EXPECT_EQ(pairExportFileName(c.pair, c.units, c.format), c.name);
}

TEST(PairExport, BothMembersStandSideBySideNamedByThePair) {
    Settings settings;
    const ExportFileResult file = exportPairFile(settings, screw(), ExportFormat::Obj);
    ASSERT_TRUE(file.ok()) << file.message();
    EXPECT_EQ(file->fileName, "cs_screwgear N12-24 M2.obj");
    EXPECT_EQ(file->mime, "text/plain");
    const std::string text(file->data.begin(), file->data.end());
    // The newlines on both sides make each match a whole line, so a longer name that merely starts
    // with Gear_1 would not count.
    const size_t first = text.find("\no Gear_1\n"), second = text.find("\no Gear_2\n");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(first, second);

    // Laid out as every export lays out its parts: gear 2 right of gear 1.
    const std::vector<LaidOutMesh> meshes = layoutMeshes(pairExportParts(worm()), 0.01);
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_EQ(meshes[0].name, "Worm");
    EXPECT_EQ(meshes[1].name, "Wheel");
    // Both start values lie far outside the meshes, so the first vertex replaces them. The
    // difference below is then the clear gap along x, 5, not a distance between centres.
    double right = -1e300, left = 1e300;
    for (const auto& p : meshes[0].positions) right = std::max(right, p[0]);
    for (const auto& p : meshes[1].positions) left = std::min(left, p[0]);
    EXPECT_NEAR(left - right, 5, 1e-9);
}

TEST(PairExport, DrawingsWriteNothing) {
    Settings settings;
    for (ExportFormat format : {ExportFormat::Svg, ExportFormat::Dxf}) {
        const ExportFileResult refused = exportPairFile(settings, worm(), format);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.message(), kPairAsMeshMessage);
    }
}

TEST(PairExport, ABevelPairWritesItsPinionAndGear) {
    GearPair bevel;
    bevel.fields = BevelFields{};
    const ExportFileResult file = exportPairFile(Settings{}, bevel, ExportFormat::Stl);
    ASSERT_TRUE(file.ok()) << file.message();
    EXPECT_EQ(file->fileName, "cs_bevelgear N15-30 M2.stl");
    const std::vector<LaidOutMesh> meshes = layoutMeshes(pairExportParts(bevel), 0.01);
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_EQ(meshes[0].name, "Pinion");
    EXPECT_EQ(meshes[1].name, "Gear");
}

} // namespace
} // namespace cogsmith

/*
 * Runs exportFileName and exportFile over small gear trains built in memory and checks names, MIME
 * types, refusal messages and file contents. Each test fills a Train, calls place(), and then
 * exports from the placed state. The name test calls exportFileName directly with a design read
 * afresh from the document, while the others go through Train::run. Drawings and meshes are kept
 * apart throughout, because scope and drive angles change the first and not the second.
 */
#include "exchange/export_file.h"

#include "support/train_document.h"

#include <gtest/gtest.h>

#include <numbers>

namespace cogsmith {
namespace {

constexpr double kPi = std::numbers::pi;

struct Train : testing_support::PlacedTrain {
    // Both lookups are dereferenced unchecked, so format and scope must be names that
    // exportFormatFromName and exportScopeFromName know.
    ExportFileResult run(std::optional<int> selected, const char* format, const char* scope,
                         const DriveAngles& angles = {}) {
        return exportFile(doc, design, geometry, kin, angles, selected, *exportFormatFromName(format),
                          *exportScopeFromName(scope));
    }
};

// Reads the data without a check, so r must hold a file and not a refusal.
std::string text(const ExportFileResult& r) { return {r->data.begin(), r->data.end()}; }

TEST(ExportFileName, NamesFollowTheSelectedObject) {
    Train t;
    t.add(2, "internal", 1, "mesh");
    t.add(3, "rack", 1, "mesh", kPi / 2);
    t.add(4, "planetary", 1, "axle");
    t.add(5, "chain", 1, "axle");
    t.add(6, "belt", 1, "axle");
    // Differs from object 1 in the zero pressure angle, so the two expected names differ by the PA
    // group alone.
    t.add(7, "gear", 1, "axle")["pressureAngle"] = 0;
    t.place();
    // The rack's tooth count comes from the placed kinematics, so it can be read only after
    // place() and the expected name is built from it.
    const int rackTeeth = t.kin.states.at(3).rack->window->teeth;
    struct Case {
        std::optional<int> selected;
        const char* scope;
        // Serves both as the format name to look up and as the extension the expected name ends
        // in.
        const char* ext;
        std::string name;
    } cases[] = {
        {1, "selected", "svg", "cs_gear N15 M2 PA20.svg"},
        {2, "selected", "dxf", "cs_internalgear N30 M2 PA20.dxf"},
        {3, "selected", "svg", "cs_rack L" + std::to_string(rackTeeth) + " M2 PA20.svg"},
        {4, "selected", "stl", "cs_planetarygearset N12-9-30 M2 PA20.stl"},
        {5, "selected", "obj", "cs_chainwheelset N18-12 04C.obj"},
        {6, "selected", "svg", "cs_beltwheelset N20-32 HTD5M.svg"},
        {7, "selected", "svg", "cs_gear N15 M2.svg"}, // no pressure angle group at 0
        {1, "all", "svg", "cs_gearset.svg"},
        {std::nullopt, "selected", "dxf", "cs_gearset.dxf"},
        {42, "selected", "dxf", "cs_gearset.dxf"},
    };
    // The last three cases share the general name: one asks for everything, one has no selection,
    // and one selects id 42, which no object has.
    for (const Case& c : cases)
        EXPECT_EQ(exportFileName(readDesign(t.doc), t.kin, c.selected, *exportScopeFromName(c.scope),
                                 *exportFormatFromName(c.ext)),
                  c.name);

    // Imperial names carry the diametral pitch.
    t.doc["settings"]["unitSystem"] = "imperial";
    // The pitch is 25.4 / module, so 25.4 / 2.54 gives P10, and the module of 2 below gives 12.7,
    // which keeps its decimal. The document is read again for each name, so no new place() is
    // needed.
    t.root()["module"] = 2.54;
    EXPECT_EQ(exportFileName(readDesign(t.doc), t.kin, 1, ExportScope::Selected, ExportFormat::Svg), "cs_gear N15 P10 PA20.svg");
    t.root()["module"] = 2;
    EXPECT_EQ(exportFileName(readDesign(t.doc), t.kin, 1, ExportScope::Selected, ExportFormat::Svg), "cs_gear N15 P12.7 PA20.svg");
}

// Two refusals are told apart: no selection asks the user to select first, while an id that is not
// in the train, here 9, leaves nothing to export.
TEST(ExportFile, RefusalsAreMessagesAndWriteNothing) {
    Train t;
    t.place();
    struct Case {
        std::optional<int> selected;
        const char* format;
        const char* scope;
        std::string_view message;
    } cases[] = {
        {std::nullopt, "svg", "selected", kSelectFirstMessage},
        {std::nullopt, "dxf", "selected", kSelectFirstMessage},
        // Meshes are always of the selected object.
        {std::nullopt, "stl", "all", kSelectFirstMessage},
        {std::nullopt, "obj", "selected", kSelectFirstMessage},
        {9, "svg", "selected", kNothingToExportMessage},
        {9, "stl", "selected", kNothingToExportMessage},
    };
    for (const Case& c : cases) {
        const ExportFileResult r = t.run(c.selected, c.format, c.scope);
        EXPECT_FALSE(r.ok()) << c.format << " " << c.scope;
        EXPECT_EQ(r.message(), c.message) << c.format << " " << c.scope;
    }
}

TEST(ExportFile, DrawingsShowTheCurrentAnglesMeshesTheRest) {
    Train t;
    // 24 teeth against the default 15 make the two gears' file names distinct.
    t.add(2, "gear", 1, "mesh")["N"] = 24;
    t.place();
    const ExportFileResult svg = t.run(std::nullopt, "svg", "all");
    ASSERT_TRUE(svg.ok()) << svg.message();
    EXPECT_EQ(svg->fileName, "cs_gearset.svg");
    EXPECT_EQ(svg->mime, "image/svg+xml");
    EXPECT_NE(text(svg).find("<path id=\"Spur_Gear_2\""), std::string::npos);

    const ExportFileResult dxf = t.run(1, "dxf", "selected");
    ASSERT_TRUE(dxf.ok()) << dxf.message();
    EXPECT_EQ(dxf->mime, "application/dxf");
    EXPECT_EQ(dxf->fileName, "cs_gear N15 M2 PA20.dxf");
    EXPECT_EQ(text(dxf).find("Spur_Gear_2"), std::string::npos); // only the selected gear

    // A turned train draws differently, but its meshes are those at rest.
    EXPECT_NE(text(t.run(std::nullopt, "svg", "all", {0.4})), text(svg));
    // The same mesh is exported at rest and with the drive turned by 0.4; the bytes must match.
    const ExportFileResult stl = t.run(2, "stl", "selected");
    const ExportFileResult stlTurned = t.run(2, "stl", "selected", {0.4});
    ASSERT_TRUE(stl.ok());
    EXPECT_EQ(stl->mime, "model/stl");
    EXPECT_EQ(stl->fileName, "cs_gear N24 M2 PA20.stl");
    EXPECT_EQ(stl->data, stlTurned->data);
    // Scope "all" does not widen a mesh export: the name is still that of selected gear 2, not
    // cs_gearset.
    const ExportFileResult obj = t.run(2, "obj", "all");
    ASSERT_TRUE(obj.ok()) << obj.message();
    EXPECT_EQ(obj->mime, "text/plain");
    EXPECT_EQ(obj->fileName, "cs_gear N24 M2 PA20.obj");
}

} // namespace
} // namespace cogsmith

// The solids of every part the collector hands out, built by the mesh builder:
// each a closed, consistently oriented surface, and a straight extrusion holds
// its outline's area times its face width.
#include "exchange/export_parts.h"
#include "exchange/mesh_export.h"

#include "support/mesh_checks.h"
#include "support/train_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

namespace cogsmith {
namespace {

using test::closedMeshProblems;
using test::loopArea;
using test::meshVolume;

constexpr double kPi = std::numbers::pi;
constexpr double kTol = 0.005; // the export's mesh tolerance

struct Train : testing_support::PlacedTrain {
    std::vector<ExportPart> parts(CollectFlags flags = {}) {
        place();
        return collectExportParts(doc, design, geometry, kin, PartSelection::all(), {}, flags);
    }
};

// Every type, with a bore, a keyway and screw holes where the type has them.
Train everyType(const char* form) {
    Train t;
    Json helix = {{"form", form}, {"angle", 0.35}, {"hand", "right"}, {"gap", nullptr}};
    t.root()["helix"] = helix;
    t.root()["N"] = 30;
    t.root()["hole"] = Json{{"type", "keyway"}, {"d", 8}};
    t.root()["screws"] = Json{{"count", 4}, {"r", 9}, {"d", 2}, {"angle", 0}};
    t.add(2, "internal", 1, "mesh")["helix"] = helix;
    t.add(3, "rack", 1, "mesh", kPi / 2)["helix"] = helix;
    t.add(4, "planetary", 1, "axle")["helix"] = helix;
    Json& chain = t.add(5, "chain", 1, "axle");
    chain["wheels"][0]["hub"] = Json{{"side", "one"}, {"d", 16}, {"w", 9}};
    chain["wheels"][1]["hub"] = Json{{"side", "both"}, {"d", 12}, {"w", 10}};
    t.add(6, "belt", 1, "axle");
    return t;
}

// Outline area minus holes, from the part's own loops (outline first).
double materialArea(const ExportPart& part) {
    double area = 0;
    for (const Loop& loop : part.localLoops) area += std::fabs(loopArea(loop, kTol));
    // Every loop after the first is a hole, except an internal gear's rim,
    // which encloses the teeth: handled by the caller.
    return 2 * std::fabs(loopArea(part.localLoops[0], kTol)) - area;
}

class EveryForm : public ::testing::TestWithParam<const char*> {};

TEST_P(EveryForm, EveryPartIsAClosedSolid) {
    Train t = everyType(GetParam());
    const std::vector<ExportPart> parts = t.parts();
    ASSERT_EQ(parts.size(), 12u);
    for (const ExportPart& part : parts) {
        const MeshData mesh = buildPartMesh(part, kTol);
        ASSERT_FALSE(mesh.empty()) << part.name;
        EXPECT_EQ(closedMeshProblems(mesh), std::vector<std::string>{}) << part.name;
        const double volume = meshVolume(mesh);
        EXPECT_GT(volume, 0) << part.name;
        // Straight extrusions hold their outline's area times the face width;
        // twisting keeps every section's area, so helical and herringbone
        // teeth hold it too (to the flattening between slices).
        const SolidSpec* solid = std::get_if<SolidSpec>(&part.source);
        if (!solid || std::string(GetParam()) == "double") continue;
        double area = 0;
        if (part.name == "Internal Gear 2" || part.name == "Planetary Gear Set 4 ring") {
            area = std::fabs(loopArea(part.localLoops[1], kTol)) - std::fabs(loopArea(part.localLoops[0], kTol));
            for (size_t i = 2; i < part.localLoops.size(); ++i) area -= std::fabs(loopArea(part.localLoops[i], kTol));
        } else {
            area = materialArea(part);
        }
        const double relative = std::string(GetParam()) == "spur" || solid->rack ? 1e-6 : 1e-3;
        EXPECT_NEAR(volume, area * part.thickness, relative * area * part.thickness) << part.name;
    }
}

INSTANTIATE_TEST_SUITE_P(ToothForms, EveryForm, ::testing::Values("spur", "helical", "double", "herringbone"));

// Links are separate closed solids; the belt strip closes once it is bent onto
// its run and its two ends meet.
TEST(PartMeshes, LinksAndTheBentBeltClose) {
    Train t;
    t.add(2, "chain", 1, "axle");
    t.add(3, "belt", 1, "axle");
    Json& flat = t.add(4, "belt", 1, "axle");
    flat["belt"] = "FLAT";
    std::map<std::string, int> seen;
    for (const ExportPart& part : t.parts(CollectFlags{false, true})) {
        if (auto* link = std::get_if<LinkSpec>(&part.source)) {
            const MeshData mesh = buildPartMesh(part, kTol);
            ++seen[linkKindName(link->kind)];
            EXPECT_EQ(closedMeshProblems(mesh), std::vector<std::string>{}) << part.name;
            EXPECT_GT(meshVolume(mesh), 0) << part.name;
        }
        if (!std::holds_alternative<BeltStripSpec>(part.source)) continue;
        ++seen["belt"];
        MeshData mesh = buildPartMesh(part, kTol);
        ASSERT_FALSE(mesh.empty()) << part.name;
        ASSERT_TRUE(part.path);
        // Bend, then weld the points the two ends share (a sweep along x).
        std::vector<std::array<double, 3>> points;
        for (const auto& p : mesh.positions)
            points.push_back(bendStripPoint(p, {0, 0, 1}, *part.path, part.pathStart).point);
        std::vector<int> order(points.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
        std::sort(order.begin(), order.end(), [&](int a, int b) { return points[a][0] < points[b][0]; });
        std::vector<int> weld(points.size());
        for (size_t k = 0; k < order.size(); ++k) {
            const int i = order[k];
            weld[i] = i;
            for (size_t j = k; j-- > 0 && points[i][0] - points[order[j]][0] < 1e-6;) {
                const auto& q = points[order[j]];
                if (std::hypot(points[i][0] - q[0], points[i][1] - q[1], points[i][2] - q[2]) < 1e-6)
                    weld[i] = weld[order[j]];
            }
        }
        std::vector<std::array<double, 3>> welded = points;
        MeshData bent;
        bent.positions = welded;
        for (const auto& tri : mesh.triangles) bent.triangles.push_back({weld[tri[0]], weld[tri[1]], weld[tri[2]]});
        EXPECT_EQ(closedMeshProblems(bent), std::vector<std::string>{}) << part.name;
    }
    EXPECT_EQ(seen["belt"], 2);
    EXPECT_GT(seen["inner"], 0);
    EXPECT_GT(seen["outer"], 0);
}

} // namespace
} // namespace cogsmith

// STL and OBJ: the two-triangle example written exactly, the parts laid out
// in a row on the plate, imperial scaling that leaves the normals alone, and
// object names without white space.
#include "exchange/mesh_export.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace cogsmith {
namespace {

// Lies flat in z = 0 and runs counter-clockwise seen from above, so its normal is (0, 0, 1).
MeshData triangle() {
    MeshData m;
    m.positions = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}};
    m.triangles = {{0, 1, 2}};
    return m;
}

// A cube of side 2 about the origin, faces outwards.
MeshData cube() {
    MeshData m;
    // The three low bits of i choose the signs of x, y and z: corner 5 has bits 1 and 4 set and is
    // (1, -1, 1). The triangles below rely on this numbering.
    for (int i = 0; i < 8; ++i) m.positions.push_back({i & 1 ? 1.0 : -1.0, i & 2 ? 1.0 : -1.0, i & 4 ? 1.0 : -1.0});
    m.triangles = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                   {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    return m;
}

// A part whose solid is the given mesh, as a crossed-axis pair member is.
ExportPart meshPart(std::string name, MeshData mesh) {
    ExportPart part;
    part.name = std::move(name);
    // The builder ignores the tolerance it is called with and returns its own copy of the mesh, so
    // the results do not depend on the tolerance the tests pass.
    part.source = MeshBuild([mesh](double) { return mesh; });
    return part;
}

ExportOptions imperial() {
    ExportOptions o;
    o.unitSystem = UnitSystem::Imperial;
    return o;
}

// Puts the bytes together lowest first, as binary STL stores them, so the result does not depend
// on the byte order of the machine. The caller must make sure that four bytes are there.
float floatAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(bytes[at + static_cast<std::size_t>(i)]) << (8 * i);
    float f = 0;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

std::uint32_t u32At(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(bytes[at + static_cast<std::size_t>(i)]) << (8 * i);
    return v;
}

// Normal and three vertices of STL record j: twelve floats.
std::vector<float> stlRecord(const std::vector<std::uint8_t>& bytes, std::size_t j) {
    std::vector<float> out;
    // Records start after the 80-byte header and the 4-byte count, and each takes 50 bytes: twelve
    // floats and two attribute bytes. Record 1 therefore starts at 134.
    for (std::size_t i = 0; i < 12; ++i) out.push_back(floatAt(bytes, 84 + 50 * j + 4 * i));
    return out;
}

const std::vector<ExportPart> kTris{meshPart("Tri", triangle()), meshPart("Tri 2", triangle())};

TEST(MeshExportTest, TriExampleObjIsWrittenExactly) {
    // The second part starts at x = 15, after the first one's width of 10 and a gap of 5. Vertex
    // and normal numbers run on from the first part, as OBJ counts them over the whole file.
    EXPECT_EQ(writeObj(layoutMeshes(kTris, 0.005), {}),
              "# Cogsmith 3 OBJ (millimetres)\n"
              "o Tri\n"
              "v 0 0 0\n"
              "v 10 0 0\n"
              "v 0 10 0\n"
              "vn 0 0 1\n"
              "f 1//1 2//1 3//1\n"
              "o Tri_2\n"
              "v 15 0 0\n"
              "v 25 0 0\n"
              "v 15 10 0\n"
              "vn 0 0 1\n"
              "f 4//2 5//2 6//2\n");
}

TEST(MeshExportTest, TriExampleStlHoldsHeaderCountAndRecords) {
    const auto stl = writeStl(layoutMeshes(kTris, 0.005), {});
    // 84 bytes before the records and two records of 50. The size must be right before the checks
    // below index into the bytes.
    ASSERT_EQ(stl.size(), 184u);
    EXPECT_EQ(std::string(stl.begin(), stl.begin() + 14), "Cogsmith 3 STL");
    for (std::size_t i = 14; i < 80; ++i) ASSERT_EQ(stl[i], 0) << "header byte " << i;
    EXPECT_EQ(u32At(stl, 80), 2u);
    EXPECT_EQ(stlRecord(stl, 0), (std::vector<float>{0, 0, 1, 0, 0, 0, 10, 0, 0, 0, 10, 0}));
    EXPECT_EQ(stlRecord(stl, 1), (std::vector<float>{0, 0, 1, 15, 0, 0, 25, 0, 0, 15, 10, 0}));
    // The attribute bytes follow the 48 bytes of floats, so those of record 0 are at 132 and 133.
    for (std::size_t j = 0; j < 2; ++j) EXPECT_EQ(stl[132 + 50 * j] | stl[133 + 50 * j], 0) << "attribute " << j;
}

TEST(MeshExportTest, PartsStandInARowAndEmptyMeshesTakeNoRoom) {
    const std::vector<ExportPart> parts{meshPart("Cube", cube()), meshPart("Nothing", MeshData{}),
                                        meshPart("Tri", triangle())};
    const auto laid = layoutMeshes(parts, 0.005);
    // The empty part is gone from the list, so the triangle is at index 1 and not 2.
    ASSERT_EQ(laid.size(), 2u);
    EXPECT_EQ(laid[0].name, "Cube");
    EXPECT_EQ(laid[1].name, "Tri");
    const auto extent = [](const LaidOutMesh& m, int axis) {
        // Starts with the limits the wrong way round, so the first point sets both.
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (const auto& p : m.positions) {
            lo = std::min(lo, p[static_cast<std::size_t>(axis)]);
            hi = std::max(hi, p[static_cast<std::size_t>(axis)]);
        }
        return std::pair{lo, hi};
    };
    // The cube ran from -1 to 1 on each axis; x and z are moved up by 1 so that they start at 0.
    EXPECT_EQ(extent(laid[0], 0), (std::pair{0.0, 2.0}));
    EXPECT_EQ(extent(laid[0], 1), (std::pair{-1.0, 1.0})) << "y is left alone";
    EXPECT_EQ(extent(laid[0], 2), (std::pair{0.0, 2.0})) << "standing on z = 0";
    // The cube ends at 2 and the gap is 5, so the triangle starts at 7. A second gap for the empty
    // part would put it at 12.
    EXPECT_EQ(extent(laid[1], 0), (std::pair{7.0, 17.0})) << "5 mm after the cube, nothing for the empty part";

    const auto stl = writeStl(laid, {});
    EXPECT_EQ(stl.size(), 84u + 50u * 13u);
    EXPECT_EQ(u32At(stl, 80), 13u);
    const std::string obj = writeObj(laid, {});
    EXPECT_EQ(obj.find("Nothing"), std::string::npos);
    // The cube uses 8 vertices and one normal for each of its 12 triangles, so the next part
    // starts at vertex 9 and normal 13.
    EXPECT_NE(obj.find("\nf 9//13 10//13 11//13\n"), std::string::npos) << "numbering runs on across parts";
}

TEST(MeshExportTest, ImperialScalesVerticesButNotNormals) {
    const auto laid = layoutMeshes(kTris, 0.005);
    const auto stl = writeStl(laid, imperial());
    ASSERT_EQ(stl.size(), 184u);
    // Divided as a double and then narrowed. The comparison of whole records below is exact, so
    // even a last-bit difference would fail it.
    const float inch = static_cast<float>(10 / 25.4);
    EXPECT_EQ(stlRecord(stl, 0), (std::vector<float>{0, 0, 1, 0, 0, 0, inch, 0, 0, 0, inch, 0}));
    EXPECT_FLOAT_EQ(stlRecord(stl, 1)[3], static_cast<float>(15 / 25.4));

    const std::string obj = writeObj(laid, imperial());
    EXPECT_EQ(obj.substr(0, obj.find('\n')), "# Cogsmith 3 OBJ (inches)");
    // OBJ numbers are shortened: 10 / 25.4 = 0.393700... is written 0.3937, and 15 / 25.4 =
    // 0.590551... is written 0.59055. The normal stays at length 1.
    EXPECT_NE(obj.find("o Tri\nv 0 0 0\nv 0.3937 0 0\nv 0 0.3937 0\nvn 0 0 1\n"), std::string::npos) << obj;
    EXPECT_NE(obj.find("o Tri_2\nv 0.59055 0 0\nv 0.98425 0 0\nv 0.59055 0.3937 0\nvn 0 0 1\n"), std::string::npos)
        << obj;
}

TEST(MeshExportTest, ObjectNamesReplaceWhiteSpaceRuns) {
    // A run becomes one underscore, also at the start and end of the name, and Unicode spaces
    // count. The literals are split after the escapes because a hex escape would otherwise take in
    // the "b" or "2" that follows.
    const std::pair<std::string, std::string> cases[] = {
        {"Planetary Gear Set 2 planet 1", "Planetary_Gear_Set_2_planet_1"},
        {" a \t\n b ", "_a_b_"},
        {"no\xC2\xA0" "break", "no_break"},       // no-break space
        {"Rad\xE3\x80\x80" "2", "Rad_2"},         // ideographic space
        {"Zahnrad \xC3\xBC#(1)", "Zahnrad_\xC3\xBC#(1)"}, // everything else stays
    };
    for (const auto& [name, written] : cases) {
        // A mesh without triangles still gets its "o" line here: leaving out empty parts is done
        // by layoutMeshes, not by writeObj.
        const std::string obj = writeObj({LaidOutMesh{name, {}, {}}}, {});
        EXPECT_EQ(obj, "# Cogsmith 3 OBJ (millimetres)\no " + written + "\n") << name;
    }
}

TEST(MeshExportTest, MeshToleranceNeverFinerThanFiveMicrometres) {
    // Values below 0.005 are raised to it and 0.02 passes unchanged. NaN stands for a missing
    // precision and gives 0.01, not the lower limit.
    const std::pair<double, double> cases[] = {
        {0.0001, 0.005}, {0.002, 0.005}, {0.005, 0.005}, {0.02, 0.02},
        {std::numeric_limits<double>::quiet_NaN(), 0.01}, // precision missing
    };
    for (const auto& [precision, tol] : cases) {
        ExportOptions o;
        o.tolerance = precision;
        EXPECT_DOUBLE_EQ(meshExportTolerance(o), tol) << precision;
    }
}

} // namespace
} // namespace cogsmith

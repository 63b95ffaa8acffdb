// Hostile documents: files whose numbers are out of range, of the wrong kind or
// absurdly large, read and then exported and reported by the command line. Each
// must come back repaired (or be refused with its reason), and every command
// on it must end in bounded time with sane output or a clear error.
#include "document/document.h"
#include "exchange/export_file.h"
#include "support/cli_runner.h"
#include "support/train_document.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace cogsmith {
namespace {

using testing_support::runCli;
using testing_support::writeTempFile;

// Documents hold angles in radians; the expected values below are written in degrees times this
// factor.
constexpr double kDeg = std::numbers::pi / 180;
// A command that takes longer than this on a hostile file is working on something unbounded.
constexpr double kSecondsAllowed = 20;

using testing_support::readFile;

// runCli, failing the test when the command takes too long.
testing_support::CliRun timedRun(const std::vector<std::string>& args) {
    // The steady clock is used because it isn't moved when the system time is set.
    const auto start = std::chrono::steady_clock::now();
    testing_support::CliRun r = runCli(args);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The time is checked once the command has returned, and the test then goes on with its
    // result.
    EXPECT_LT(seconds, kSecondsAllowed) << args[0];
    return r;
}

// Where a report holds null: every value under objects and pairs is a number, text or record.
void collectNulls(const Json& v, const std::string& at, std::vector<std::string>& out) {
    // Records the path to the null, such as objects/1/x, so a failure names the field. Records and
    // lists are searched to any depth, and other values end the search.
    if (v.is_null()) out.push_back(at);
    if (v.is_object())
        for (auto it = v.begin(); it != v.end(); ++it) collectNulls(it.value(), at + "/" + it.key(), out);
    if (v.is_array())
        for (std::size_t i = 0; i < v.size(); ++i) collectNulls(v[i], at + "/" + std::to_string(i), out);
}

// One file and what reading must make of it. Without a refusal, the document has to hold each
// value of read at its pointer; with one, read is not looked at and stays empty.
struct Hostile {
    const char* name;
    std::string text;
    std::vector<std::pair<const char*, Json>> read; // JSON pointer in the read document → value
    const char* refusal = nullptr;                  // set: reading refuses the file for this reason
};

// Wraps the fields into a document with a single gear as its root. They follow the type directly,
// so the text passed in has to begin with a comma; the three closing braces end the gear, the
// objects and the document.
std::string gear(const std::string& fields) {
    return R"({"rootId":1,"objects":{"1":{"type":"gear")" + fields + "}}}";
}

const std::vector<Hostile>& hostileFiles() {
    // Two kinds of repair recur here. A number out of range goes to the nearest limit: 100000
    // teeth become 400, a module of -2 becomes 0.05. A value of the wrong kind gets the default:
    // teeth given as the text "20" become 15, not 20, and a null module becomes 2. Files whose
    // structure can't be kept, such as a rack as the driver, are refused.
    static const std::vector<Hostile> files = {
        {"teeth past int", gear(R"(,"N":2147483648)"), {{"/objects/1/N", 400}}},
        {"a hundred thousand teeth", gear(R"(,"N":100000)"), {{"/objects/1/N", 400}}},
        {"teeth as text", gear(R"(,"N":"20")"), {{"/objects/1/N", 15}}},
        {"module 1e308", gear(R"(,"module":1e308)"), {{"/objects/1/module", 100}}},
        {"negative module", gear(R"(,"module":-2)"), {{"/objects/1/module", 0.05}}},
        {"helix angle -78680343",
         gear(R"(,"helix":{"form":"helical","angle":-78680343})"),
         {{"/objects/1/helix/angle", 1 * kDeg}}},
        {"negative thickness", gear(R"(,"thickness":-6)"), {{"/objects/1/thickness", 0.1}}},
        {"face width a kilometre", gear(R"(,"thickness":1e6)"), {{"/objects/1/thickness", 1000}}},
        {"what a writer makes of NaN",
         gear(R"(,"module":null,"pressureAngle":null,"shift":null,"x":null)"),
         {{"/objects/1/module", 2}, {"/objects/1/pressureAngle", 20 * kDeg}, {"/objects/1/shift", 0},
          {"/objects/1/x", 0}}},
        {"screw and nut counts",
         gear(R"(,"hole":{"type":"nutTrap","count":1e9,"bcd":8},"screws":{"count":-3,"r":9})"),
         {{"/objects/1/hole/count", 24}, {"/objects/1/screws", Json{{"count", 0}, {"r", 9}}}}},
        {"id 2147483647",
         R"({"rootId":2147483647,"objects":{"2147483647":{"type":"gear"}}})",
         {},
         "object key \"2147483647\" is out of range"},
        {"nextId 2147483647",
         R"({"rootId":1,"nextId":2147483647,"nextDriveId":2147483647,"objects":{"1":{"type":"gear"}},
            "drives":[{"id":2147483647,"target":{"objectId":1,"member":null},"rpm":6,"load":{"mode":"torque","value":1}}]})",
         {{"/nextId", 1000000001}, {"/nextDriveId", 1000000001}, {"/drives/0/id", 1}}},
        {"a rack as the driver",
         R"({"rootId":1,"objects":{"1":{"type":"rack"},"2":{"type":"gear","parentId":1,"connection":"mesh"}}})",
         {},
         "the driver can't be a rack"},
        {"planetary counts",
         R"({"rootId":1,"objects":{"1":{"type":"planetary","sunN":0,"planetN":1e300,"ringN":-1,"planets":1e9}}})",
         {{"/objects/1/sunN", 4}, {"/objects/1/planetN", 300}, {"/objects/1/ringN", 12}, {"/objects/1/planets", 12}}},
        {"chain a kilometre long",
         R"({"rootId":1,"objects":{"1":{"type":"chain","distanceTarget":1e6,"wheels":[{"N":1e6},{"N":"x"}]}}})",
         {{"/objects/1/distanceTarget", 10000}, {"/objects/1/wheels/0/N", 200}, {"/objects/1/wheels/1/N", 12}}},
        {"belt wheels",
         R"({"rootId":1,"objects":{"1":{"type":"belt","wheels":[{"N":2,"D":-1},{"N":1e4,"D":1e300}]}}})",
         {{"/objects/1/wheels/0/N", 8}, {"/objects/1/wheels/1/N", 300}, {"/objects/1/wheels/0/D", 2},
          {"/objects/1/wheels/1/D", 100000}}},
        {"a rack's end margin and a gear far along it",
         R"({"rootId":1,"objects":{"1":{"type":"gear","module":0.05},
            "2":{"type":"rack","parentId":1,"connection":"mesh","module":0.05,"endMargin":1e308},
            "3":{"type":"gear","parentId":2,"connection":"mesh","module":0.05,"angle":-1e300}}})",
         {{"/objects/2/endMargin", 100000}, {"/objects/3/angle", -1000000}}},
        {"finest curves on the largest gear",
         R"({"rootId":1,"settings":{"curveTolerance":-1},"objects":{"1":{"type":"gear","module":1e9,"N":1e9}}})",
         {{"/settings/curveTolerance", 0.0001}, {"/objects/1/module", 100}, {"/objects/1/N", 400}}},
        {"drives out of range",
         R"({"rootId":1,"objects":{"1":{"type":"gear"}},"drives":[{"id":1,"target":{"objectId":1,"member":null},
            "rpm":1e308,"load":{"mode":"power","value":-5},"backForth":{"on":true,"interval":0,"ease":"x"}}]})",
         {{"/drives/0/rpm", 100000}, {"/drives/0/load/value", 0}, {"/drives/0/backForth/interval", 0.1},
          {"/drives/0/backForth/ease", 0.3}}},
        {"root far away", gear(R"(,"x":1e300,"y":-1e300)"), {{"/objects/1/x", 1000000}, {"/objects/1/y", -1000000}}},
    };
    return files;
}

TEST(HostileDocuments, AreRepairedOnReadingAndThenExportAndReportSanely) {
    for (const Hostile& h : hostileFiles()) {
        // Adds the name of the case to every failure below, as all cases share the same lines and
        // the same file name.
        SCOPED_TRACE(h.name);
        const std::string file = writeTempFile("hostile.cs", h.text);

        auto read = timedRun({"normalise", file});
        // A refused file has to be refused by export as well, in the same words, since both
        // commands read documents by the same rules. There is nothing left to export after that.
        if (h.refusal) {
            EXPECT_EQ(read.status, 1);
            EXPECT_EQ(read.err, "error: " + file + ": not a valid document: " + h.refusal + "\n");
            auto exported = timedRun({"export", file, "--format", "svg", "-o", writeTempFile("refused.svg", "")});
            EXPECT_EQ(exported.status, 1);
            EXPECT_EQ(exported.err, read.err);
            continue;
        }
        // The rest of the case works on the document that was read, so the test stops here if
        // there is none.
        ASSERT_EQ(read.status, 0) << read.err;
        const Json doc = testing_support::parsedOutput(read.out);
        for (const auto& [pointer, value] : h.read) {
            const Json::json_pointer at(pointer);
            // Checked before the value is taken, so a field lost in reading fails with its
            // pointer.
            ASSERT_TRUE(doc.contains(at)) << pointer;
            // Numbers with a fraction, such as 1 degree in radians, may differ in the last bits
            // after a trip through text. Whole numbers, texts and records must match exactly.
            if (value.is_number_float())
                EXPECT_DOUBLE_EQ(doc[at].get<double>(), value.get<double>()) << pointer;
            else
                EXPECT_EQ(doc[at], value) << pointer;
        }
        // What was read is what is kept: reading it again changes nothing.
        const std::string again = writeTempFile("again.cs", read.out);
        EXPECT_EQ(timedRun({"normalise", again}).out, read.out);

        const std::string svg = writeTempFile("hostile.svg", "");
        // Exports the hostile file itself and not the normalised copy, so each command has to
        // repair it on its own.
        auto drawing = timedRun({"export", file, "--format", "svg", "-o", svg});
        ASSERT_EQ(drawing.status, 0) << drawing.err;
        const std::string picture = readFile(svg);
        EXPECT_NE(picture.find("<path id="), std::string::npos);
        EXPECT_EQ(picture.find("L0 0L0 0L0 0"), std::string::npos); // no outline collapsed to a point

        const std::string stl = writeTempFile("hostile.stl", "");
        // Only the root is meshed, with its id taken from the document as it was read.
        auto mesh = timedRun({"export", file, "--format", "stl", "--object", doc["rootId"].dump(), "-o", stl});
        ASSERT_EQ(mesh.status, 0) << mesh.err;
        const std::string solid = readFile(stl);
        // The header and count take 84 bytes, which must be there before the count is read from
        // them.
        ASSERT_GE(solid.size(), 84u);
        std::uint32_t triangles = 0;
        // The count is stored lowest byte first, so it is built from byte 83 down to byte 80, each
        // step moving the earlier bytes up by eight bits.
        for (int i = 3; i >= 0; --i) triangles = triangles << 8 | static_cast<unsigned char>(solid[80 + i]);
        EXPECT_GT(triangles, 0u);
        // The size must match the count exactly, at 50 bytes a triangle, so a file cut short or
        // with data left over fails.
        EXPECT_EQ(solid.size(), 84u + 50u * triangles);

        auto info = timedRun({"info", file});
        ASSERT_EQ(info.status, 0) << info.err;
        const Json report = testing_support::parsedOutput(info.out);
        // JSON has no NaN or infinity, and the library writes both as null. A null in the report
        // is therefore the trace of a calculation that went wrong.
        std::vector<std::string> nulls;
        collectNulls(report["objects"], "objects", nulls);
        collectNulls(report["pairs"], "pairs", nulls);
        // Comparing with an empty list, and not just asking for its size, prints the paths of the
        // nulls on failure.
        EXPECT_EQ(nulls, std::vector<std::string>{});

        // Two seconds at 30 frames a second run the repaired train through its motion; what counts
        // is that it ends in time and without an error.
        auto run = timedRun({"simulate", file, "--seconds", "2", "--fps", "30"});
        EXPECT_EQ(run.status, 0) << run.err;
    }
}

// The exporter's own guard, for geometry that reaches it without being read
// from a file: outlines of no finite size are nothing to export, never a file
// of stray points or a mesh without triangles.
TEST(HostileDocuments, GeometryOfNoSizeIsNothingToExport) {
    testing_support::PlacedTrain t;
    // Set before place(), which works out the geometry from the document as it stands. Reading a
    // file would have brought this module down to 100.
    t.root()["module"] = 1e308; // past normalisation, straight into the geometry
    t.place();
    // The drawing and mesh formats must all give the same refusal, so that no writer relies on
    // another to catch such outlines.
    for (ExportFormat format : {ExportFormat::Svg, ExportFormat::Dxf, ExportFormat::Stl, ExportFormat::Obj}) {
        const ExportFileResult r = exportFile(t.doc, t.design, t.geometry, t.kin, {}, 1, format, ExportScope::All);
        EXPECT_FALSE(r.ok()) << exportFormatName(format);
        EXPECT_EQ(r.message(), kNothingToExportMessage) << exportFormatName(format);
    }
}

} // namespace
} // namespace cogsmith

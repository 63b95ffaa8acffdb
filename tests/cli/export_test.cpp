// cogsmith-cli export: drawings and meshes of a document from the command line.
#include "document/document.h"
#include "support/cli_runner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace cogsmith {
namespace {

using testing_support::runCli;
using testing_support::writeTempFile;

using testing_support::readFile;

// Built with the document library and not with the new command, so these tests don't depend on
// that command.
std::string defaultFile() { return writeTempFile("export.cs", writeJson(defaultDocument(), 1)); }

// An export that is refused: its arguments after the file, the exit status and
// the whole of standard error ("" when only the status matters).
struct Refusal {
    std::vector<std::string> args;
    int status;
    std::string err;
};

// N is deduced from the array, so a case added to a list runs without a count to keep in step.
template <size_t N>
void expectRefused(const std::string& doc, const Refusal (&cases)[N]) {
    for (const Refusal& c : cases) {
        std::vector<std::string> args = {"export", doc};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto r = runCli(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        // Standard output carries the path of a written file, so it must stay empty when nothing
        // was exported.
        EXPECT_EQ(r.out, "");
        if (!c.err.empty()) {
            EXPECT_EQ(r.err, c.err);
        }
    }
}

TEST(CliExport, WritesTheDrawingAndPrintsThePath) {
    const std::string doc = defaultFile();
    // Writing an empty file first yields a path in the temporary folder; the export then replaces
    // its content.
    const std::string svg = writeTempFile("out.svg", "");
    auto r = runCli({"export", doc, "--format", "svg", "-o", svg});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, svg + "\n");
    EXPECT_EQ(readFile(svg).rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n", 0), 0u);

    // Without -o the file takes the proposed name in the current folder.
    r = runCli({"export", doc, "--format", "dxf", "--object", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The proposed name is made from the gear itself: 15 teeth, module 2, pressure angle 20
    // degrees.
    EXPECT_EQ(r.out, "cs_gear N15 M2 PA20.dxf\n");
    EXPECT_EQ(readFile("cs_gear N15 M2 PA20.dxf").rfind("0\nSECTION\n2\nHEADER\n", 0), 0u);
    // This file lies in the current folder and not among the temporary ones, so the test removes
    // it.
    std::remove("cs_gear N15 M2 PA20.dxf");
}

TEST(CliExport, SecondsRunTheTrainBeforeTheDrawing) {
    const std::string doc = defaultFile();
    // Three separate names, because the files are compared only after all exports are done.
    const std::string rest = writeTempFile("rest.svg", ""), later = writeTempFile("later.svg", ""),
                      again = writeTempFile("again.svg", "");
    ASSERT_EQ(runCli({"export", doc, "--format", "svg", "-o", rest}).status, 0);
    ASSERT_EQ(runCli({"export", doc, "--format", "svg", "--seconds", "1.5", "-o", later}).status, 0);
    ASSERT_EQ(runCli({"export", doc, "--format", "svg", "--seconds", "1.5", "-o", again}).status, 0);
    // The gear has turned after 1.5 seconds, so the drawing must differ from the one at rest.
    EXPECT_NE(readFile(rest), readFile(later));
    // The same time gives the same bytes, so the motion depends on the seconds asked for and not
    // on the clock.
    EXPECT_EQ(readFile(later), readFile(again));
}

TEST(CliExport, RefusalsAndMistakes) {
    const std::string doc = defaultFile();
    // Status 1 is for a sound command line that fails on the document or the disk, with its exact
    // message. Status 2 is for a wrong command line, where the text isn't compared.
    const Refusal cases[] = {
        {{"--format", "svg", "--object", "9"}, 1, "error: " + doc + ": no object 9\n"},
        {{"--format", "svg", "-o", "/nonexistent-folder/x.svg"},
         1,
         "error: cannot write /nonexistent-folder/x.svg: No such file or directory\n"},
        {{"--format", "png"}, 2, ""},
        {{"--format", "svg", "--scope", "some"}, 2, ""},
        {{"--format", "svg", "--seconds", "-1"}, 2, ""},
        {{}, 2, ""},
    };
    expectRefused(doc, cases);
}

// The default document with a throated worm pair (1) and a screw pair (2).
std::string pairsFile(bool selectScrew = false) {
    Json doc = defaultDocument();
    doc["gears3d"] = Json::array({Json{{"id", 1}, {"type", "worm"}, {"wheel", "throated"}},
                                  Json{{"id", 2}, {"type", "screw"}}});
    if (selectScrew) {
        // Selecting a pair leaves no object selected, the same state the edit command produces
        // when it adds a pair.
        doc["selectedId"] = nullptr;
        doc["selected3d"] = 2;
    }
    // Two file names, since one test has both variants in use and the second must not overwrite
    // the first.
    return writeTempFile(selectScrew ? "selected-pair.cs" : "pairs.cs", writeJson(doc, 1));
}

TEST(CliExport, APairWritesBothMembersAsMeshes) {
    const std::string doc = pairsFile();
    auto r = runCli({"export", doc, "--format", "obj", "--pair", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    // Z1 is the worm's single start and N30 the teeth of its wheel.
    EXPECT_EQ(r.out, "cs_wormgear Z1-N30 M2.obj\n");
    const std::string obj = readFile("cs_wormgear Z1-N30 M2.obj");
    std::remove("cs_wormgear Z1-N30 M2.obj");
    // The newline before the o ties the match to the start of a line, where OBJ names an object.
    const size_t worm = obj.find("\no Worm\n"), wheel = obj.find("\no Wheel\n");
    // Both must be found before their order is compared, as npos would otherwise count as a very
    // late position.
    ASSERT_NE(worm, std::string::npos);
    ASSERT_NE(wheel, std::string::npos);
    EXPECT_LT(worm, wheel);

    // The document's own pair selection is exported as the program does.
    const std::string stl = writeTempFile("selected.stl", "");
    // No --pair is given here: the choice comes from selected3d in the document.
    r = runCli({"export", pairsFile(true), "--format", "stl", "-o", stl});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string bytes = readFile(stl);
    // A binary STL has an 80-byte header and a 4-byte triangle count, so more than 84 bytes means
    // at least some mesh data.
    ASSERT_GT(bytes.size(), 84u);
    // The count is stored lowest byte first in bytes 80 to 83, and each triangle takes 50 bytes.
    // Going through unsigned char keeps a byte above 127 from turning negative. Bytes 2, 1, 0, 0
    // give 258 triangles and 84 + 12900 bytes.
    EXPECT_EQ(bytes.size(), 84 + 50 * static_cast<size_t>(static_cast<unsigned char>(bytes[80]) |
                                                          static_cast<unsigned char>(bytes[81]) << 8 |
                                                          static_cast<unsigned char>(bytes[82]) << 16 |
                                                          static_cast<unsigned char>(bytes[83]) << 24));
}

TEST(CliExport, ABevelPairWritesPinionAndGear) {
    Json doc = defaultDocument();
    // The only pair has id 4, so --pair must look up the id and not the position.
    doc["gears3d"] = Json::array({Json{{"id", 4}, {"type", "bevel"}, {"teeth", "spiral"}, {"offset", 3}}});
    const std::string file = writeTempFile("bevel-pair.cs", writeJson(doc, 1));
    const std::string stl = writeTempFile("bevel.stl", "");
    auto r = runCli({"export", file, "--format", "stl", "--pair", "4", "-o", stl});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string bytes = readFile(stl);
    // Both members with curved teeth need well over 1000 triangles; a bare blank or an empty mesh
    // would stay below that.
    ASSERT_GT(bytes.size(), 84u + 50 * 1000);
    r = runCli({"export", file, "--format", "obj", "--pair", "4"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "cs_bevelgear N15-30 M2.obj\n");
    const std::string obj = readFile("cs_bevelgear N15-30 M2.obj");
    std::remove("cs_bevelgear N15-30 M2.obj");
    const size_t pinion = obj.find("\no Pinion\n"), gear = obj.find("\no Gear\n");
    ASSERT_NE(pinion, std::string::npos);
    ASSERT_NE(gear, std::string::npos);
    EXPECT_LT(pinion, gear);
}

TEST(CliExport, APairRefusesDrawingsAndUnknownIds) {
    const std::string doc = pairsFile();
    // A drawing format is refused for either type of pair. An id that is merely absent exits 1,
    // while id 0 or a pair together with an object is a usage error.
    const Refusal cases[] = {
        {{"--format", "svg", "--pair", "1"}, 1, "error: A 3D gear pair is exported as STL or OBJ.\n"},
        {{"--format", "dxf", "--pair", "2"}, 1, "error: A 3D gear pair is exported as STL or OBJ.\n"},
        {{"--format", "stl", "--pair", "3"}, 1, "error: " + doc + ": no 3D gear pair 3\n"},
        {{"--format", "stl", "--pair", "1", "--object", "1"}, 2, ""},
        {{"--format", "stl", "--pair", "0"}, 2, ""},
    };
    expectRefused(doc, cases);
}

} // namespace
} // namespace cogsmith

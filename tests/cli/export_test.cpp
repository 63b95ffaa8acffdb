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

std::string defaultFile() { return writeTempFile("export.cs", writeJson(defaultDocument(), 1)); }

TEST(CliExport, WritesTheDrawingAndPrintsThePath) {
    const std::string doc = defaultFile();
    const std::string svg = writeTempFile("out.svg", "");
    auto r = runCli({"export", doc, "--format", "svg", "-o", svg});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, svg + "\n");
    EXPECT_EQ(readFile(svg).rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n", 0), 0u);

    // Without -o the file takes the proposed name in the current folder.
    r = runCli({"export", doc, "--format", "dxf", "--object", "1"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "cs_gear N15 M2 PA20.dxf\n");
    EXPECT_EQ(readFile("cs_gear N15 M2 PA20.dxf").rfind("0\nSECTION\n2\nHEADER\n", 0), 0u);
    std::remove("cs_gear N15 M2 PA20.dxf");
}

TEST(CliExport, SecondsRunTheTrainBeforeTheDrawing) {
    const std::string doc = defaultFile();
    const std::string rest = writeTempFile("rest.svg", ""), later = writeTempFile("later.svg", ""),
                      again = writeTempFile("again.svg", "");
    ASSERT_EQ(runCli({"export", doc, "--format", "svg", "-o", rest}).status, 0);
    ASSERT_EQ(runCli({"export", doc, "--format", "svg", "--seconds", "1.5", "-o", later}).status, 0);
    ASSERT_EQ(runCli({"export", doc, "--format", "svg", "--seconds", "1.5", "-o", again}).status, 0);
    EXPECT_NE(readFile(rest), readFile(later));
    EXPECT_EQ(readFile(later), readFile(again));
}

TEST(CliExport, RefusalsAndMistakes) {
    const std::string doc = defaultFile();
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err; // the start of standard error
    } cases[] = {
        {{"--format", "svg", "--object", "9"}, 1, "error: " + doc + ": no object 9\n"},
        {{"--format", "svg", "-o", "/nonexistent-folder/x.svg"},
         1,
         "error: cannot write /nonexistent-folder/x.svg: No such file or directory\n"},
        {{"--format", "png"}, 2, ""},
        {{"--format", "svg", "--scope", "some"}, 2, ""},
        {{"--format", "svg", "--seconds", "-1"}, 2, ""},
        {{}, 2, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"export", doc};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto r = runCli(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out, "");
        if (!c.err.empty()) {
            EXPECT_EQ(r.err, c.err);
        }
    }
}

} // namespace
} // namespace cogsmith

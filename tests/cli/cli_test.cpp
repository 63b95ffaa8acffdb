// cogsmith-cli seen from outside: what scripts rely on (output, exit status,
// one-line errors) for each command.
#include "document/json.h"
#include "support/cli_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace cogsmith {
namespace {

using testing_support::CliRun;

// Runs the command line program as a script would and checks its output, exit status and error
// text. The helpers pass arguments and a standard input path to the shared runner, write input
// files and parse JSON output; without a path, standard input is /dev/null. The tests separate two
// kinds of failure: status 1 with an error line for input that cannot be used, and status 2 with
// the usage for a bad command line. Some feed one command's output to another, such as new into
// normalise.
CliRun cli(const std::vector<std::string>& args, const std::string& stdinPath = "/dev/null") {
    return testing_support::runCli(args, stdinPath);
}
std::string writeTemp(const std::string& name, const std::string& text) {
    return testing_support::writeTempFile(name, text);
}
Json parsed(const std::string& text) { return testing_support::parsedOutput(text); }

TEST(Cli, NewPrintsTheDefaultDocumentWhichNormalisesToItself) {
    CliRun created = cli({"new"});
    ASSERT_EQ(created.status, 0) << created.err;
    Json doc = parsed(created.out);
    EXPECT_EQ(doc["objects"]["1"]["N"], 15);
    EXPECT_EQ(doc["rootId"], 1);
    // The document file is indented by one space.
    EXPECT_NE(created.out.find("\n \"version\": 1"), std::string::npos);

    // Feeds the new document back through standard input. Equal bytes show that a fresh document
    // is already in normal form, with its layout and key order included.
    CliRun again = cli({"normalise", "-"}, writeTemp("new.cs", created.out));
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, created.out);
}

TEST(Cli, NormaliseKeepsFieldsOfANewerVersionInTheirOrder) {
    CliRun r = cli({"normalise", std::string(COGSMITH_TEST_DATA) + "/newer-version.cs"});
    ASSERT_EQ(r.status, 0) << r.err;
    Json doc = parsed(r.out);
    EXPECT_EQ(doc["future"], Json({{"b", 1}, {"a", 2}}));
    EXPECT_EQ(doc["version"], 1);
    const Json& gear = doc["objects"]["1"];
    EXPECT_EQ(gear["surfaceFinish"], "polished");
    // The stored keys keep their order; defaults fill in the rest.
    std::vector<std::string> stored;
    // Normalising may add other keys among the stored ones, so the walk keeps just these three and
    // compares their relative order.
    for (auto it = gear.begin(); it != gear.end(); ++it)
        if (it.key() == "surfaceFinish" || it.key() == "type" || it.key() == "N") stored.push_back(it.key());
    EXPECT_EQ(stored, (std::vector<std::string>{"surfaceFinish", "type", "N"}));
    EXPECT_EQ(gear["module"], 2);
}

TEST(Cli, UnusableInputsExitWithOneErrorLine) {
    struct Case {
        const char* name;
        std::string content; // empty: the file does not exist
    } cases[] = {
        {"missing", ""},
        {"not-json", "{\"objects\": "},
        {"not-a-document", "[1, 2, 3]"},
        {"no-root", "{\"objects\": {\"1\": {\"type\": \"gear\"}}, \"rootId\": 2}"},
        {"bad-key", "{\"objects\": {\"one\": {\"type\": \"gear\"}}, \"rootId\": 1}"},
    };
    for (const Case& c : cases) {
        // Writing the file first yields a usable path; for the "missing" case the file is then
        // deleted, so the path leads nowhere.
        std::string path = writeTemp(std::string("input-") + c.name, c.content);
        if (c.content.empty()) std::remove(path.c_str());
        CliRun r = cli({"normalise", path});
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_EQ(r.err.rfind("error: ", 0), 0u) << c.name << ": " << r.err;
        // Counts line breaks, so the error has to end with one and contain no other, even where a
        // parser's own message might run over several lines.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": " << r.err;
    }
}

TEST(Cli, BadCommandLinesExitTwoWithTheUsage) {
    // The cases go from no command at all to unknown words, missing or surplus arguments, values
    // that are no number or out of range, a repeated option, and --document without --object or
    // mixed with direct values. The name x.cs is never written by this test: the line has to be
    // refused for its form, with status 2, and not for an unreadable file, which would give 1.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"new", "extra"},
        {"normalise"},
        {"gear", "--module", "2", "--pressure-angle", "20"},
        {"gear", "--teeth", "15", "--module", "2", "--pressure-angle"},
        {"gear", "--teeth", "fifteen", "--module", "2", "--pressure-angle", "20"},
        {"gear", "--teeth", "15.5", "--module", "2", "--pressure-angle", "20"},
        {"gear", "--teeth", "3", "--module", "2", "--pressure-angle", "20"},
        {"gear", "--teeth", "15", "--module", "2", "--pressure-angle", "50"},
        {"gear", "--teeth", "15", "--module", "nan", "--pressure-angle", "20"},
        {"gear", "--teeth", "15", "--module", "2", "--pressure-angle", "20", "--colour", "red"},
        {"gear", "--teeth", "15", "--teeth", "16", "--module", "2", "--pressure-angle", "20"},
        {"gear", "--document", "x.cs"},
        {"gear", "--document", "x.cs", "--object", "1", "--teeth", "12"},
    };
    for (const auto& args : cases) {
        CliRun r = cli(args);
        std::string shown;
        for (const auto& a : args) shown += a + " ";
        EXPECT_EQ(r.status, 2) << shown;
        // The usage belongs on standard error. Standard output stays empty, so a script that reads
        // it cannot mistake the help for a result.
        EXPECT_NE(r.err.find("usage: cogsmith-cli"), std::string::npos) << shown << r.err;
        EXPECT_EQ(r.out, "") << shown;
    }
}

TEST(Cli, GearReportsTheGeneratorsRecord) {
    CliRun r = cli({"gear", "--teeth", "15", "--module", "2", "--pressure-angle", "20", "--tolerance", "0.002"});
    ASSERT_EQ(r.status, 0) << r.err;
    Json g = parsed(r.out);
    std::vector<std::string> keys;
    for (auto it = g.begin(); it != g.end(); ++it) keys.push_back(it.key());
    // The order of the keys is part of what is pinned here, not just their presence.
    EXPECT_EQ(keys, (std::vector<std::string>{"N", "m", "alpha", "x", "r", "rb", "ra", "rf", "psi", "dPsi",
                                              "rStar", "undercut", "stats"}));
    // The pitch radius is teeth times module over two: 15 * 2 / 2 = 15. The root lies 1.25 modules
    // further in, 15 - 2.5 = 12.5, and alpha is the 20 degrees in radians.
    EXPECT_DOUBLE_EQ(g["r"].get<double>(), 15);
    EXPECT_DOUBLE_EQ(g["rf"].get<double>(), 12.5);
    EXPECT_NEAR(g["alpha"].get<double>(), 0.3490658503988659, 1e-15);
    // 15 teeth of 12 segments each make 180.
    EXPECT_EQ(g["stats"]["totalSegments"], 180);
    EXPECT_EQ(g["stats"]["segmentsPerTooth"], 12);
    EXPECT_EQ(g["stats"]["flank"], Json({{"trochoid", 2}, {"involute", 3}}));
}

TEST(Cli, GearOutlineHasEightNumbersAndATagPerSegment) {
    CliRun r = cli({"gear", "--teeth", "12", "--module", "1", "--pressure-angle", "20", "--backlash", "0.1",
                 "--outline"});
    ASSERT_EQ(r.status, 0) << r.err;
    Json g = parsed(r.out);
    ASSERT_TRUE(g["outline"].is_array());
    // The outline and the types run in parallel, one tag for each segment, so their lengths must
    // agree before either is read by index.
    ASSERT_EQ(g["outline"].size(), g["types"].size());
    EXPECT_EQ(g["outline"].size(), g["stats"]["totalSegments"].get<size_t>());
    for (const Json& seg : g["outline"]) ASSERT_EQ(seg.size(), 8u);
    // Closed: the last segment ends where the first starts.
    const Json& first = g["outline"].front();
    const Json& last = g["outline"].back();
    // A segment's first two numbers are its start and its last two, at 6 and 7, its end. The
    // tolerance allows for rounding in computed coordinates.
    EXPECT_NEAR(last[6].get<double>(), first[0].get<double>(), 1e-9);
    EXPECT_NEAR(last[7].get<double>(), first[1].get<double>(), 1e-9);
}

TEST(Cli, GearFromADocumentUsesTheObjectsTransverseValuesAndTolerance) {
    std::string docPath = writeTemp("gear-doc.cs", cli({"new"}).out);
    CliRun fromDoc = cli({"gear", "--document", docPath, "--object", "1"});
    CliRun direct = cli({"gear", "--teeth", "15", "--module", "2", "--pressure-angle", "20", "--tolerance", "0.002"});
    ASSERT_EQ(fromDoc.status, 0) << fromDoc.err;
    // The default document describes the same gear as the options above, so the two outputs must
    // match byte for byte, tolerance included.
    EXPECT_EQ(fromDoc.out, direct.out);

    // A helical gear grows by 1/cos β.
    Json doc = parsed(cli({"new"}).out);
    doc["objects"]["1"]["helix"]["form"] = "helical";
    std::string helical = writeTemp("helical.cs", writeJson(doc, 1));
    Json g = parsed(cli({"gear", "--document", helical, "--object", "1"}).out);
    // The default helix angle takes effect once the form is helical. The plain pitch diameter is
    // 15 * 2 = 30, and 30 / cos 20° = 31.925, so r must be the transverse radius.
    EXPECT_NEAR(2 * g["r"].get<double>(), 31.925, 1e-3);

    CliRun missing = cli({"gear", "--document", docPath, "--object", "7"});
    // The command line is well formed and the document can be read, so an object that is not there
    // counts as unusable input: status 1, not 2.
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err.rfind("error: ", 0), 0u);
}

} // namespace
} // namespace cogsmith

// cogsmith-cli ring and rack: the records scripts read, and the command lines
// they refuse.
#include "document/json.h"
#include "support/cli_runner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace cogsmith {
namespace {

using testing_support::CliRun;
using testing_support::parsedOutput;
using testing_support::runCli;

// Runs the ring and rack commands and checks the records, the outlines and the refusals. Geometry
// is compared with closed formulas, and outlines are checked by segment count, tag and closure.
// This helper returns the keys of an object in the order they are stored, so comparing its result
// with a list pins the order of the printed record as well as its names: adding, renaming or
// moving a key fails the test.
std::vector<std::string> keysOf(const Json& j) {
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    return keys;
}

TEST(CliRing, ReportsTheDefaultInternalGear) {
    CliRun r = runCli({"ring", "--teeth", "30", "--module", "2", "--pressure-angle", "20", "--rim", "3"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json g = parsedOutput(r.out);
    EXPECT_EQ(keysOf(g), (std::vector<std::string>{"N", "m", "alpha", "x", "r", "rb", "ra", "rf", "rfNominal", "rOut",
                                                   "psi", "dPsi", "tipTrimmed", "pointed", "stats"}));
    // The root lies 1.25 modules outside the pitch radius: 30 + 2.5 = 32.5. The rim is given in
    // modules, not millimetres, so 3 adds 6 mm and rOut is 38.5.
    EXPECT_DOUBLE_EQ(g["rf"].get<double>(), 32.5);
    EXPECT_DOUBLE_EQ(g["rOut"].get<double>(), 38.5);
    // The tip of an internal gear points inwards and is held just outside the base circle: 30 *
    // cos(20°) = 28.19, times 1.0005 gives 28.205. That is why tipTrimmed is set.
    EXPECT_NEAR(g["ra"].get<double>(), 1.0005 * 30 * std::cos(20 * std::numbers::pi / 180), 1e-12);
    EXPECT_EQ(g["tipTrimmed"], true);
    EXPECT_EQ(g["pointed"], false);
    // Each tooth has the same number of segments, and the outer rim circle adds four more.
    EXPECT_EQ(g["stats"]["totalSegments"], 30 * g["stats"]["segmentsPerTooth"].get<int>() + 4);
}

TEST(CliRing, OutlineListsBothLoopsWithTheirTags) {
    // Both spellings of an option are used here, with the value as the next argument and after an
    // equals sign. The option may be repeated, one cutter each time.
    CliRun r = runCli({"ring", "--teeth", "24", "--module", "2", "--pressure-angle", "35", "--cutter", "6:0",
                       "--cutter=10:0.25", "--outline"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json g = parsedOutput(r.out);
    EXPECT_EQ(g["pointed"], true);
    ASSERT_EQ(g["outline"].size(), g["types"].size());
    ASSERT_EQ(g["loopSizes"].size(), 2u);
    // The outline is one flat list: the tooth loop first, then the four rim segments. The first
    // loop size is therefore the index where the rim begins, and the tag check below relies on it.
    const size_t teeth = g["loopSizes"][0].get<size_t>();
    EXPECT_EQ(g["loopSizes"][1], 4);
    EXPECT_EQ(g["outline"].size(), teeth + 4);
    for (size_t i = 0; i < g["types"].size(); ++i) EXPECT_EQ(g["types"][i] == "rim", i >= teeth) << i;
    EXPECT_GT(g["stats"]["flank"]["trochoid"].get<int>(), 0);
    // Each loop is closed on its own.
    for (auto [from, to] : {std::pair<size_t, size_t>{0, teeth - 1}, {teeth, teeth + 3}}) {
        // A segment starts at its numbers 0 and 1 and ends at 6 and 7. The end of a loop's last
        // segment must meet the start of its first, so a reader has to split the list by loopSizes
        // and not join the two loops.
        EXPECT_NEAR(g["outline"][to][6].get<double>(), g["outline"][from][0].get<double>(), 1e-9);
        EXPECT_NEAR(g["outline"][to][7].get<double>(), g["outline"][from][1].get<double>(), 1e-9);
    }
    // The order cutters are given in does not matter.
    CliRun swapped = runCli({"ring", "--teeth", "24", "--module", "2", "--pressure-angle", "35", "--cutter",
                             "10:0.25", "--cutter", "6", "--outline"});
    ASSERT_EQ(swapped.status, 0) << swapped.err;
    // The whole report is compared, not just the outline. The second run also writes the cutter as
    // 6 instead of 6:0, so a missing second value must read as 0.
    EXPECT_EQ(parsedOutput(swapped.out), g);
}

TEST(CliRack, ReportsTheRecordAndTheBar) {
    CliRun r = runCli({"rack", "--module", "2", "--pressure-angle", "20", "--from", "0", "--to", "15"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json g = parsedOutput(r.out);
    EXPECT_EQ(keysOf(g), (std::vector<std::string>{"m", "alpha", "p", "ha", "hf", "body", "wt", "wr"}));
    EXPECT_DOUBLE_EQ(g["body"].get<double>(), 6);
    EXPECT_DOUBLE_EQ(g["p"].get<double>(), 2 * std::numbers::pi);

    CliRun bar = runCli({"rack", "--module", "2", "--pressure-angle", "20", "--body", "4", "--from", "-2", "--to",
                         "2", "--outline"});
    ASSERT_EQ(bar.status, 0) << bar.err;
    const Json b = parsedOutput(bar.out);
    // The range includes both ends, so -2 to 2 is five teeth of four segments each, and four more
    // segments close the bar: 24.
    ASSERT_EQ(b["outline"].size(), 4u * 5 + 4);
    ASSERT_EQ(b["types"].size(), b["outline"].size());
    EXPECT_EQ(b["types"][0], "rim");
    EXPECT_EQ(b["types"][3], "tip");
    // The root is 1.25 * 2 = 2.5 below the pitch line and the body is taken in millimetres as
    // given, unlike the rim of a ring, which counts in modules.
    EXPECT_DOUBLE_EQ(b["outline"][0][1].get<double>(), -2.5 - 4); // the left end starts at the bottom
    // The bar starts at tooth index -2 times the pitch of 2π, which is -4π.
    EXPECT_DOUBLE_EQ(b["outline"][0][0].get<double>(), -4 * std::numbers::pi);
}

TEST(CliRingRack, BadCommandLinesExitTwoWithTheUsage) {
    // Each case spoils one thing in a command that would otherwise do: a missing option or value,
    // text that is no number, a cutter with as many teeth as the ring, a range that runs
    // backwards, or a tooth index that is not whole.
    const std::vector<std::vector<std::string>> cases = {
        {"ring", "--module", "2", "--pressure-angle", "20"},
        {"ring", "--teeth", "11", "--module", "2", "--pressure-angle", "20"},
        {"ring", "--teeth", "30", "--module", "2", "--pressure-angle", "20", "--cutter"},
        {"ring", "--teeth", "30", "--module", "2", "--pressure-angle", "20", "--cutter", "15:x"},
        {"ring", "--teeth", "30", "--module", "2", "--pressure-angle", "20", "--cutter", ":0.5"},
        {"ring", "--teeth", "30", "--module", "2", "--pressure-angle", "20", "--cutter", "30:0"},
        {"ring", "--teeth", "30", "--module", "2", "--pressure-angle", "20", "--cutter", "15:3"},
        {"ring", "--teeth", "30", "--module", "2", "--pressure-angle", "20", "--rim", "0"},
        {"rack", "--module", "2", "--pressure-angle", "20", "--from", "0"},
        {"rack", "--module", "2", "--pressure-angle", "20", "--from", "3", "--to", "2"},
        {"rack", "--module", "2", "--pressure-angle", "40", "--from", "0", "--to", "2"},
        {"rack", "--module", "2", "--pressure-angle", "20", "--from", "0.5", "--to", "2"},
    };
    for (const auto& args : cases) {
        CliRun r = runCli(args);
        // The joined arguments name the failing case in the message, since all cases share the
        // same checks.
        std::string shown;
        for (const auto& a : args) shown += a + " ";
        EXPECT_EQ(r.status, 2) << shown;
        EXPECT_NE(r.err.find("usage: cogsmith-cli"), std::string::npos) << shown << r.err;
        // The usage goes to standard error alone, so a script reading standard output gets nothing
        // to parse.
        EXPECT_EQ(r.out, "") << shown;
    }
}

} // namespace
} // namespace cogsmith

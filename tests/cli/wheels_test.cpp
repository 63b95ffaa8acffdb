// cogsmith-cli sprocket, pulley and holes, seen from outside.
#include "document/json.h"
#include "support/cli_runner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cogsmith {
namespace {

using testing_support::CliRun;
using testing_support::parsedOutput;
using testing_support::runCli;

// Runs the sprocket, pulley and holes commands and reads their JSON reports the way a script
// would. Radii are compared with rounded figures, outlines go through one shared closure check,
// and the holes cases vary the room left between parts until something is dropped. This helper
// lists the keys in stored order, so a comparison also pins the order of the printed record.
std::vector<std::string> keysOf(const Json& record) {
    std::vector<std::string> keys;
    for (auto it = record.begin(); it != record.end(); ++it) keys.push_back(it.key());
    return keys;
}

// Every segment has eight numbers, one tag each, and the loop closes.
void expectClosedOutline(const Json& report) {
    // A failed ASSERT leaves this helper but not the test that called it, so checks after the call
    // still run.
    ASSERT_TRUE(report["outline"].is_array());
    ASSERT_EQ(report["outline"].size(), report["types"].size());
    EXPECT_EQ(report["outline"].size(), report["stats"]["totalSegments"].get<size_t>());
    for (const Json& seg : report["outline"]) ASSERT_EQ(seg.size(), 8u);
    const Json& first = report["outline"].front();
    const Json& last = report["outline"].back();
    // Numbers 0 and 1 are the start of a segment, 6 and 7 its end. The last end has to meet the
    // first start. Joints in between are not compared.
    EXPECT_NEAR(last[6].get<double>(), first[0].get<double>(), 1e-9);
    EXPECT_NEAR(last[7].get<double>(), first[1].get<double>(), 1e-9);
}

TEST(CliWheels, SprocketReportsItsRadii) {
    CliRun r = runCli({"sprocket", "--chain", "04C", "--teeth", "18"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json s = parsedOutput(r.out);
    EXPECT_EQ(keysOf(s), (std::vector<std::string>{"chain", "name", "kind", "N", "p", "d1", "R", "ri", "alphaS", "re",
                                                   "ra", "rf", "rFlank", "body", "hubLimit", "stats"}));
    EXPECT_EQ(s["kind"], "sprocket");
    // The pitch radius is that of a polygon with the chain pitch as its side: 6.35 / (2 * sin(180°
    // / 18)) = 18.28.
    EXPECT_NEAR(s["R"].get<double>(), 18.28, 0.005);
    EXPECT_NEAR(s["ra"].get<double>(), 20.06, 0.005);
    EXPECT_NEAR(s["body"].get<double>(), 0.93 * 3.1, 1e-12);

    CliRun outlined = runCli({"sprocket", "--chain", "16A", "--teeth", "7", "--outline"});
    ASSERT_EQ(outlined.status, 0) << outlined.err;
    const Json o = parsedOutput(outlined.out);
    expectClosedOutline(o);
    // A sprocket outline has no rim tag, unlike the ring and rack outlines.
    for (const Json& t : o["types"]) EXPECT_TRUE(t == "flank" || t == "root" || t == "tip") << t;
}

TEST(CliWheels, UnknownKeysReadAsTheFallbackRows) {
    const Json unknownChain = parsedOutput(runCli({"sprocket", "--chain", "ANSI40", "--teeth", "15"}).out);
    const Json chain08A = parsedOutput(runCli({"sprocket", "--chain", "08A", "--teeth", "15"}).out);
    // An unknown key is not an error. The whole report equals that of the fallback row, and its
    // chain field names the row used, not the text typed, which is how a script can notice the
    // swap. Belts behave the same way, and a blank in the key is enough to miss the row.
    EXPECT_EQ(unknownChain, chain08A);
    EXPECT_EQ(unknownChain["chain"], "08A");

    const Json unknownBelt = parsedOutput(runCli({"pulley", "--belt", "HTD 5M", "--teeth", "20"}).out);
    const Json htd5m = parsedOutput(runCli({"pulley", "--belt", "HTD5M", "--teeth", "20"}).out);
    EXPECT_EQ(unknownBelt, htd5m);
    EXPECT_EQ(unknownBelt["belt"], "HTD5M");
}

TEST(CliWheels, PulleyToothedOrFlat) {
    CliRun toothed = runCli({"pulley", "--belt", "HTD5M", "--teeth", "20", "--outline"});
    ASSERT_EQ(toothed.status, 0) << toothed.err;
    const Json t = parsedOutput(toothed.out);
    EXPECT_EQ(t["kind"], "pulley");
    // Twenty teeth at 5 mm pitch give a pitch radius of 100 / (2π) = 15.92. The outside of the
    // pulley lies about 0.57 mm within that, since the belt's pitch line runs above the tooth
    // tips.
    EXPECT_NEAR(t["Ro"].get<double>(), 15.34, 0.005);
    EXPECT_NEAR(t["rf"].get<double>(), 13.21, 0.005);
    expectClosedOutline(t);

    CliRun flat = runCli({"pulley", "--belt", "FLAT", "--diameter", "30", "--outline"});
    ASSERT_EQ(flat.status, 0) << flat.err;
    const Json f = parsedOutput(flat.out);
    EXPECT_EQ(f["kind"], "flat");
    // A flat pulley is sized by diameter, so R is 30 / 2 and N is 0. With no teeth to divide by,
    // segmentsPerTooth holds the four segments of the whole circle.
    EXPECT_EQ(f["R"], 15);
    EXPECT_EQ(f["N"], 0);
    EXPECT_EQ(f["stats"], Json({{"segmentsPerTooth", 4}, {"totalSegments", 4}}));
    expectClosedOutline(f);
}

TEST(CliWheels, HolesReportsWhatIsKeptAndWhy) {
    const Json kept = parsedOutput(runCli({"holes", "--hole", R"({"type":"round","d":20})", "--r-max", "10.9"}).out);
    // The hole reaches a radius of 10, inside the limit of 10.9, so it stays. Nothing dropped and
    // no warnings are reported as empty arrays, while an absent screw circle is null.
    EXPECT_EQ(kept["loopCount"], 1);
    EXPECT_EQ(kept["extent"], 10);
    EXPECT_EQ(kept["dropped"], Json::array());
    EXPECT_EQ(kept["warnings"], Json::array());
    EXPECT_TRUE(kept["screwBand"].is_null());

    const Json keyed = parsedOutput(runCli({"holes", "--hole", R"({"type":"keyway","d":12})", "--screws",
                                            R"({"count":8,"r":5,"d":3})", "--r-max", "10.9", "--outline"})
                                        .out);
    EXPECT_EQ(keyed["key"], Json({{"b", 5}, {"h", 5}, {"t1", 3}, {"t2", 2.3}}));
    // The keyway reaches further out than the bore: radius 6 plus the hub depth t2 of 2.3 gives
    // 8.3. The screw holes begin at 5 - 1.5 = 3.5, inside that reach, so they are left out and the
    // centre hole is kept.
    EXPECT_EQ(keyed["centre"], 8.3);
    EXPECT_EQ(keyed["dropped"], Json({"screws"}));
    EXPECT_EQ(keyed["warnings"], Json({"No room for the screw holes: left out"}));
    ASSERT_EQ(keyed["loops"].size(), 1u);

    const Json screws = parsedOutput(runCli({"holes", "--hole", R"({"type":"round","d":5})", "--screws",
                                             R"({"count":8,"r":5,"d":3})", "--r-max", "10.9", "--module", "2",
                                             "--outline"})
                                         .out);
    // One centre hole and eight screw holes make nine loops. The band spans the circle radius plus
    // and minus the hole radius, 5 - 1.5 to 5 + 1.5, and its outer edge sets the extent.
    EXPECT_EQ(screws["loopCount"], 9);
    EXPECT_EQ(screws["loops"].size(), 9u);
    EXPECT_EQ(screws["screwBand"], Json({{"rIn", 3.5}, {"rOut", 6.5}}));
    EXPECT_EQ(screws["extent"], 6.5);
    // A wider wall (module 3: 1.2 mm) no longer leaves room between the holes.
    const Json wide = parsedOutput(runCli({"holes", "--hole", R"({"type":"round","d":5})", "--screws",
                                           R"({"count":8,"r":5,"d":3})", "--r-max", "10.9", "--module", "3"})
                                       .out);
    // Neighbouring hole centres are 2 * 5 * sin(22.5°) = 3.83 mm apart, which leaves 0.83 mm
    // between 3 mm holes. That is too little for 1.2 mm but enough for 0.8 mm, the same proportion
    // at module 2.
    EXPECT_EQ(wide["dropped"], Json({"screws"}));

    // No room at all: everything is dropped, with both warnings.
    const Json none = parsedOutput(runCli({"holes", "--hole", R"({"type":"round","d":1})", "--screws",
                                           R"({"count":3,"r":2,"d":1})", "--r-max", "-0.3"})
                                       .out);
    // A negative limit is a valid number, so the command still reports instead of refusing the
    // arguments. Dropped parts and warnings are listed in the same order, centre hole first.
    EXPECT_EQ(none["loopCount"], 0);
    EXPECT_EQ(none["dropped"], Json({"hole", "screws"}));
    EXPECT_EQ(none["warnings"], Json({"No room for the centre hole: left out", "No room for the screw holes: left out"}));
}

TEST(CliWheels, BadCommandLinesExitTwo) {
    // Toothed belts take teeth and FLAT takes a diameter: the wrong one, or both together, is
    // refused. Tooth counts are tried just beyond each end of the range, such as 5 and 201 for a
    // sprocket. The hole and screw arguments must be JSON objects, so broken JSON, an array and a
    // bare number all fail.
    const std::vector<std::vector<std::string>> cases = {
        {"sprocket", "--teeth", "18"},
        {"sprocket", "--chain", "04C"},
        {"sprocket", "--chain", "04C", "--teeth", "5"},
        {"sprocket", "--chain", "04C", "--teeth", "201"},
        {"pulley", "--teeth", "20"},
        {"pulley", "--belt", "HTD5M"},
        {"pulley", "--belt", "HTD5M", "--teeth", "7"},
        {"pulley", "--belt", "HTD5M", "--teeth", "301"},
        {"pulley", "--belt", "HTD5M", "--diameter", "30"},
        {"pulley", "--belt", "FLAT", "--teeth", "20"},
        {"pulley", "--belt", "FLAT", "--diameter", "1"},
        {"pulley", "--belt", "FLAT", "--diameter", "30", "--teeth", "20"},
        {"holes", "--r-max", "10"},
        {"holes", "--hole", R"({"type":"round"})"},
        {"holes", "--hole", "{type: round}", "--r-max", "10"},
        {"holes", "--hole", "[1]", "--r-max", "10"},
        {"holes", "--hole", "{}", "--screws", "3", "--r-max", "10"},
        {"holes", "--hole", "{}", "--r-max", "ten"},
    };
    for (const auto& args : cases) {
        CliRun r = runCli(args);
        std::string shown;
        for (const auto& a : args) shown += a + " ";
        // Bad JSON in an argument counts as a usage error with status 2, whereas a bad document
        // file gives 1.
        EXPECT_EQ(r.status, 2) << shown << r.err;
        EXPECT_NE(r.err.find("usage: cogsmith-cli"), std::string::npos) << shown << r.err;
        EXPECT_EQ(r.out, "") << shown;
    }
}

} // namespace
} // namespace cogsmith

// cogsmith-cli simulate (the frame clock over a document) and the motion and
// load figures of cogsmith-cli info.
#include "document/document.h"
#include "support/cli_runner.h"
#include "support/train_document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace cogsmith {
namespace {

using testing_support::parsedOutput;
using testing_support::runCli;
using testing_support::writeTempFile;

// Advances a train by a given time with simulate and checks the angles, flanks and stop state it
// ends in, then checks the speeds and loads that info prints. Events are given as time:action and
// take effect during the run. The expected angles are this rate times the time the drive has
// effectively run, about 0.628 rad for one second.
constexpr double kRate = 6 * 2 * std::numbers::pi / 60; // drive 1, rad/s

// Drive 1 and two 15-tooth gears in a row, 0.4 mm backlash on each.
std::string threeGears(bool lostMotion = true) {
    testing_support::TrainDocument t;
    t.addGearRow(0.4);
    t.doc["settings"]["lostMotion"] = lostMotion;
    // The two variants get different file names, so writing one does not replace the other when a
    // test uses both.
    return writeTempFile(lostMotion ? "three.cs" : "three-off.cs", writeJson(t.doc, 1));
}

TEST(CliSimulate, EventsDriveTheClock) {
    const std::string file = threeGears();
    struct Case {
        std::vector<std::string> events;
        double theta;
    };
    // All four runs last one second. Reversing halfway brings the drive back to 0, and freezing
    // halfway leaves half the angle. In the last case the reset comes while the clock is frozen
    // and must not restart it, or the drive would reach kRate / 2 by the end.
    const Case cases[] = {
        {{}, kRate},
        {{"--event", "0.5:reverse"}, 0},
        {{"--event", "0.5:freeze"}, kRate / 2},
        {{"--event", "0.25:freeze", "--event", "0.5:reset"}, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"simulate", file, "--seconds", "1"};
        args.insert(args.end(), c.events.begin(), c.events.end());
        auto run = runCli(args);
        ASSERT_EQ(run.status, 0) << run.err;
        Json r = parsedOutput(run.out);
        EXPECT_NEAR(r["thetas"][0].get<double>(), c.theta, 1e-9) << c.events.size();
        EXPECT_TRUE(r["objects"]["3"].contains("rotation"));
    }
}

TEST(CliSimulate, MeshesInsideTheirGapAfterAReversal) {
    // 0.01 s after the reversal drive 1 is still crossing mesh 1's gap.
    auto on = runCli({"simulate", threeGears(), "--seconds", "1.01", "--fps", "100", "--event", "1:reverse"});
    ASSERT_EQ(on.status, 0) << on.err;
    Json r = parsedOutput(on.out);
    // Flank 0 means no contact on either side. In 0.01 s the drive turns 0.0063 rad, which at a 15
    // mm pitch radius is about 0.09 mm, well short of 0.4 mm.
    EXPECT_EQ(r["objects"]["2"]["flank"], 0);
    EXPECT_EQ(r["objects"]["3"]["flank"], -1); // still pinned on the old flank
    auto off = runCli({"simulate", threeGears(false), "--seconds", "1.01", "--fps", "100", "--event", "1:reverse"});
    Json o = parsedOutput(off.out);
    // With lost motion switched off the gap takes no time to cross: both meshes are already on the
    // new flank, 1, one frame after the reversal.
    EXPECT_EQ(o["objects"]["2"]["flank"], 1);
    EXPECT_EQ(o["objects"]["3"]["flank"], 1);
}

TEST(CliSimulate, StopRunsDownStartRunsUp) {
    auto run = runCli({"simulate", threeGears(), "--seconds", "4", "--event", "0:stop"});
    Json r = parsedOutput(run.out);
    EXPECT_EQ(r["stopped"], true);
    // The expected angle is 0.628 * 0.35 = 0.22 rad. Four seconds are more than eleven times 0.35
    // s, so what is left of the run-down does not count against the tolerance.
    EXPECT_NEAR(r["thetas"][0].get<double>(), kRate * 0.35, 0.01); // the run-down integrates to τ
    auto again = runCli({"simulate", threeGears(), "--seconds", "1", "--event", "0:stop", "--event", "0.5:start"});
    EXPECT_EQ(parsedOutput(again.out)["stopped"], false);
}

TEST(CliSimulate, RefusesBadArguments) {
    const std::string file = threeGears();
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"simulate", file}, {"simulate", file, "--seconds", "-1"},
          {"simulate", file, "--seconds", "1", "--fps", "0"}, {"simulate", file, "--seconds", "1", "--event", "x"},
          {"simulate", file, "--seconds", "1", "--event", "1:jump"}, {"simulate", file, "--seconds", "1", "--event"}}) {
        auto run = runCli(args);
        EXPECT_EQ(run.status, 2) << args.back();
    }
    // The arguments are well formed here, so the unreadable file gives status 1, not the 2 of a
    // usage error.
    EXPECT_EQ(runCli({"simulate", "/nonexistent.cs", "--seconds", "1"}).status, 1);
}

TEST(CliInfo, ReportsSpeedsRatiosAndLoads) {
    testing_support::TrainDocument t;
    t.add(2, "gear", 1, "mesh")["N"] = 45;
    // The rack claims half the drive torque, which leaves the other half to gear 2, as the first
    // link shows.
    t.add(3, "rack", 1, "mesh", std::numbers::pi)["loadShare"] = 0.5;
    auto run = runCli({"info", writeTempFile("loads.cs", writeJson(t.doc, 1))});
    ASSERT_EQ(run.status, 0) << run.err;
    Json r = parsedOutput(run.out);
    const Json& g2 = r["objects"]["2"];
    // 45 teeth against 15 turn at a third of 6 rpm, the other way round. The ratio text leaves out
    // the sign.
    EXPECT_NEAR(g2["rpm"].get<double>(), -2, 1e-12);
    EXPECT_EQ(g2["ratio"], "1:3");
    EXPECT_EQ(r["objects"]["3"]["rpm"], 0);
    const Json& links = r["objects"]["1"]["load"]["links"];
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0]["childId"], 2);
    EXPECT_NEAR(links[0]["share"].get<double>(), 0.5, 1e-12);
    EXPECT_EQ(links[0]["kind"], "mesh");
    EXPECT_TRUE(links[0].contains("Fn"));
    // Force is torque over pitch radius, with 1000 turning N·m into N·mm: 0.5 * 1000 / 15 = 33.3
    // N. The rack reports the same force as its input.
    EXPECT_NEAR(links[1]["Ft"].get<double>(), 0.5 * 1000 / 15, 1e-9);
    EXPECT_NEAR(r["objects"]["3"]["load"]["Fin"].get<double>(), 0.5 * 1000 / 15, 1e-9);
    // Gear 2 receives 0.5 N·m, raised by its tooth ratio: 0.5 * 45 / 15 = 1.5.
    EXPECT_NEAR(g2["load"]["Tin"].get<double>(), 1.5, 1e-9);
    const Json& drive = r["drives"][0];
    EXPECT_EQ(drive["torque"], 1);
    EXPECT_TRUE(drive["required"].is_null());
    // The power is torque times speed: 1 N·m * 0.628 rad/s = 0.63 W.
    EXPECT_EQ(drive["note"], "Input: 1 N·m · 0.63 W");
}

} // namespace
} // namespace cogsmith

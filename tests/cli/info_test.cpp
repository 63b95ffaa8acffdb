// cogsmith-cli info: the laid-out train as scripts read it.
#include "document/document.h"
#include "support/cli_runner.h"
#include "support/train_document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace cogsmith {
namespace {

using testing_support::runCli;

// Builds small trains as JSON documents, writes them to temp files, runs the info command on them
// and checks what a script would see: exit status, error text and the printed report. The report
// is keyed by object id under objects, pairs and warnings, while gears3d is an array. Expected
// figures are worked out from the default drive gear, so a change to the default document moves
// most of them.
TEST(CliInfo, ReportsObjectsPairsAndWarnings) {
    testing_support::TrainDocument t;
    t.add(2, "gear", 1, "mesh")["N"] = 8;
    t.add(3, "rack", 1, "mesh", std::numbers::pi);
    auto run = runCli({"info", testing_support::writeTempFile("info.cs", writeJson(t.doc, 1))});
    ASSERT_EQ(run.status, 0) << run.err;
    Json r = testing_support::parsedOutput(run.out);
    const Json& g2 = r["objects"]["2"];
    EXPECT_EQ(g2["type"], "gear");
    EXPECT_EQ(g2["level"], 0);
    // The centre distance is half the module times the tooth sum: with gear 1 at 15 teeth and
    // module 2, 2 * (15 + 8) / 2 = 23.
    EXPECT_NEAR(g2["x"].get<double>(), 23, 1e-9);
    // The first entry of k is the turn per radian of drive 1. An external mesh reverses the
    // direction, and 8 teeth against 15 turn faster, hence -15/8.
    EXPECT_NEAR(g2["rot"]["k"][0].get<double>(), -15.0 / 8, 1e-12);
    EXPECT_EQ(g2["undercut"], true);
    EXPECT_TRUE(g2.contains("stats"));
    // A rack has travel where a gear has rot. One radian of drive 1 moves it by the pitch radius,
    // 2 * 15 / 2 = 15 mm.
    EXPECT_NEAR(r["objects"]["3"]["travel"]["k"][0].get<double>(), 15, 1e-12);
    EXPECT_EQ(r["objects"]["3"]["teeth"], 16);
    EXPECT_EQ(r["pairs"]["2"]["kind"], "external");
    EXPECT_NEAR(r["pairs"]["2"]["a"].get<double>(), 23, 1e-9);
    EXPECT_TRUE(r["pairs"]["2"].contains("lag"));
    EXPECT_EQ(r["pairs"]["3"]["kind"], "rackChild");
    EXPECT_FALSE(r["pairs"]["3"].contains("lag"));
    EXPECT_EQ(r["warnings"]["2"][0], "Undercut: consider a profile shift");
    // An object without warnings has no key at all, rather than an empty list, so scripts must
    // test for the key first.
    EXPECT_FALSE(r["warnings"].contains("1"));
}

// The pair kinds the first test does not reach, under the words scripts read.
TEST(CliInfo, NamesTheOtherPairKinds) {
    // The kind says which side of the mesh the ring or rack is on. Objects 3 and 5 sit on the axle
    // of gear 1 just to serve as parents: gear 4 meshing under rack 3 gives rackParent, and gear 6
    // under ring 5 gives ringParent. Ring 2 hangs under gear 1, so it is a ringChild.
    testing_support::TrainDocument t;
    t.add(2, "internal", 1, "mesh")["N"] = 40;
    t.add(3, "rack", 1, "axle");
    t.add(4, "gear", 3, "mesh", 12)["N"] = 20;
    t.add(5, "internal", 1, "axle");
    t.add(6, "gear", 5, "mesh");
    auto run = runCli({"info", testing_support::writeTempFile("pairs.cs", writeJson(t.doc, 1))});
    ASSERT_EQ(run.status, 0) << run.err;
    const Json pairs = testing_support::parsedOutput(run.out)["pairs"];
    EXPECT_EQ(pairs["2"]["kind"], "ringChild");
    EXPECT_EQ(pairs["4"]["kind"], "rackParent");
    EXPECT_EQ(pairs["6"]["kind"], "ringParent");
}

TEST(CliInfo, ReportsTheCrossedAxisPairsUnderDriveOne) {
    Document doc = defaultDocument();
    // The ids are out of order on purpose for the checks below: the report keeps the order of the
    // document (3, 1, 2) and does not sort by id. Sizes left out here come from defaults.
    doc["gears3d"] = Json::parse(R"([{"id":3,"type":"worm","rpm":6},{"id":1,"type":"screw","hand":"left"},
                                    {"id":2,"type":"bevel","teeth":"spiral"},{"id":4,"type":"helix"}])");
    auto run = runCli({"info", testing_support::writeTempFile("pairs3d.cs", writeJson(doc, 1))});
    ASSERT_EQ(run.status, 0) << run.err;
    const Json pairs = testing_support::parsedOutput(run.out)["gears3d"];
    // ASSERT stops the test here on a wrong count, because pairs[0] to pairs[2] are read below
    // without further checks.
    ASSERT_EQ(pairs.size(), 3u) << "the unknown type is dropped";

    const Json& worm = pairs[0];
    EXPECT_EQ(worm["id"], 3);
    EXPECT_EQ(worm["type"], "worm");
    EXPECT_EQ(worm["designation"], "1:30");
    // The outer ratio is output over input, 1/30, while sizes.ratio is the reduction, 30. The
    // screw pair follows the same rule with 0.5 and 2.
    EXPECT_NEAR(worm["ratio"].get<double>(), 1.0 / 30, 1e-15);
    const Json& sizes = worm["sizes"];
    EXPECT_EQ(sizes["ratio"], 30);
    // These sizes agree with a worm of 20 mm pitch diameter: the lead 2π over the circumference
    // 20π gives tan(gamma) = 0.1, and the centre distance is (20 + 60) / 2 = 40.
    EXPECT_EQ(sizes["a"], 40);
    EXPECT_NEAR(sizes["lead"].get<double>(), 2 * std::numbers::pi, 1e-12);
    EXPECT_NEAR(sizes["gamma"].get<double>(), std::atan(0.1), 1e-12);
    EXPECT_EQ(sizes["wheelD"], 60);
    EXPECT_EQ(sizes["selfLocking"], true);
    const Json& loads = worm["loads"];
    EXPECT_NEAR(loads["efficiency"].get<double>(), 0.4794, 5e-5);
    EXPECT_NEAR(loads["Fn"].get<double>(), 517.97, 0.005);
    // Sliding is per radian of the worm, not a speed at 6 rpm: radius 10 over cos(gamma) is 10 *
    // sqrt(1.01) = 10.05.
    EXPECT_NEAR(loads["sliding"].get<double>(), 10.05, 0.005);
    ASSERT_EQ(loads["members"].size(), 2u);
    EXPECT_NEAR(loads["members"][0]["T"].get<double>(), -1, 1e-12);
    // The output torque is the input times reduction times efficiency: 1 * 30 * 0.4794 = 14.38.
    EXPECT_NEAR(loads["members"][1]["T"].get<double>(), 14.38, 0.005);
    for (const char* key : {"T", "Ft", "Fa", "Fr"}) EXPECT_TRUE(loads["members"][1][key].is_number()) << key;

    const Json& screw = pairs[1];
    EXPECT_EQ(screw["designation"], "N12/24");
    EXPECT_EQ(screw["ratio"], 0.5);
    // At a 45° helix the pitch diameter is module * N / cos(45°): 2 * 12 * 1.4142 = 33.94. The
    // wheel has twice the teeth, so twice that, and a is half the sum.
    EXPECT_NEAR(screw["sizes"]["d1"].get<double>(), 33.94, 0.005);
    EXPECT_NEAR(screw["sizes"]["d2"].get<double>(), 67.88, 0.005);
    EXPECT_NEAR(screw["sizes"]["a"].get<double>(), 50.91, 0.005);
    EXPECT_NEAR(screw["sizes"]["beta2"].get<double>(), std::numbers::pi / 4, 1e-12);
    EXPECT_EQ(screw["sizes"]["ratio"], 2);

    const Json& bevel = pairs[2];
    EXPECT_EQ(bevel["designation"], "N15/30 spiral");
    const Json& cones = bevel["sizes"];
    EXPECT_EQ(cones["ratio"], 2);
    // The two cone angles add up to a right angle, and tan(delta1) is 15/30. The cone distance R
    // is the hypotenuse over the two pitch radii, sqrt(15² + 30²) = 15 * sqrt(5).
    EXPECT_NEAR(cones["delta1"].get<double>(), std::atan(0.5), 1e-12);
    EXPECT_NEAR(cones["delta2"].get<double>(), std::numbers::pi / 2 - std::atan(0.5), 1e-12);
    EXPECT_NEAR(cones["R"].get<double>(), 15 * std::sqrt(5.0), 1e-12);
    EXPECT_NEAR(cones["d1"].get<double>(), 30, 1e-9);
    EXPECT_NEAR(cones["d2"].get<double>(), 60, 1e-9);
    EXPECT_NEAR(cones["beta1"].get<double>(), -35 * std::numbers::pi / 180, 1e-12) << "the pinion's hand: left";
    EXPECT_NEAR(cones["beta2"].get<double>(), 35 * std::numbers::pi / 180, 1e-12);
    EXPECT_NEAR(cones["offset"].get<double>(), 0, 1e-12);
    EXPECT_EQ(cones["b"], 10);
    // The ten keys are the ones checked above, so a key added to the bevel sizes fails here until
    // the test names it.
    EXPECT_EQ(cones.size(), 10u);
    const Json& bevelLoads = bevel["loads"];
    EXPECT_NEAR(bevelLoads["efficiency"].get<double>(), 1, 1e-9) << "rolling at the mean pitch point";
    EXPECT_NEAR(bevelLoads["members"][0]["T"].get<double>(), -1, 1e-12);
    EXPECT_NEAR(bevelLoads["members"][1]["T"].get<double>(), 2, 1e-9);
    EXPECT_GT(bevelLoads["Fn"].get<double>(), 0);
}

TEST(CliInfo, PairsWithoutDriveTorqueCarryNoForces) {
    Document doc = defaultDocument();
    // With no torque on the drive there is nothing to divide by for an efficiency. The report must
    // then hold plain zeros, which scripts can read as numbers, and keep the member records.
    doc["drives"][0]["load"]["value"] = 0;
    doc["gears3d"] = Json::parse(R"([{"id":1,"type":"worm"}])");
    auto run = runCli({"info", testing_support::writeTempFile("idle3d.cs", writeJson(doc, 1))});
    ASSERT_EQ(run.status, 0) << run.err;
    const Json loads = testing_support::parsedOutput(run.out)["gears3d"][0]["loads"];
    EXPECT_EQ(loads["Fn"], 0);
    EXPECT_EQ(loads["efficiency"], 0);
    for (const Json& member : loads["members"])
        for (const char* key : {"T", "Ft", "Fa", "Fr"}) EXPECT_EQ(member[key], 0) << key;

    // A document without crossed-axis pairs still reports gears3d, as an empty array, so scripts
    // can loop over it without testing for the key.
    auto plain = runCli({"info", testing_support::writeTempFile("plain.cs", writeJson(defaultDocument(), 1))});
    EXPECT_EQ(testing_support::parsedOutput(plain.out)["gears3d"], Json::array());
}

TEST(CliInfo, RefusesWhatIsNotADocument) {
    // The text is valid JSON but an array, so it passes the parser and is refused as a document:
    // status 1. Leaving out the file argument is a usage error, status 2.
    auto run = runCli({"info", testing_support::writeTempFile("bad.cs", "[1, 2]")});
    EXPECT_EQ(run.status, 1);
    // Searching backwards from position 0 can match at the very start alone, which makes this a
    // prefix test.
    EXPECT_EQ(run.err.rfind("error: ", 0), 0u) << run.err;
    EXPECT_EQ(runCli({"info"}).status, 2);
}

} // namespace
} // namespace cogsmith

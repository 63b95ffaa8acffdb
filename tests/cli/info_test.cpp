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
    EXPECT_NEAR(g2["x"].get<double>(), 23, 1e-9);
    EXPECT_NEAR(g2["rot"]["k"][0].get<double>(), -15.0 / 8, 1e-12);
    EXPECT_EQ(g2["undercut"], true);
    EXPECT_TRUE(g2.contains("stats"));
    EXPECT_NEAR(r["objects"]["3"]["travel"]["k"][0].get<double>(), 15, 1e-12);
    EXPECT_EQ(r["objects"]["3"]["teeth"], 16);
    EXPECT_EQ(r["pairs"]["2"]["kind"], "external");
    EXPECT_NEAR(r["pairs"]["2"]["a"].get<double>(), 23, 1e-9);
    EXPECT_TRUE(r["pairs"]["2"].contains("lag"));
    EXPECT_EQ(r["pairs"]["3"]["kind"], "rackChild");
    EXPECT_FALSE(r["pairs"]["3"].contains("lag"));
    EXPECT_EQ(r["warnings"]["2"][0], "Undercut: consider a profile shift");
    EXPECT_FALSE(r["warnings"].contains("1"));
}

// The pair kinds the first test does not reach, under the words scripts read.
TEST(CliInfo, NamesTheOtherPairKinds) {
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

TEST(CliInfo, RefusesWhatIsNotADocument) {
    auto run = runCli({"info", testing_support::writeTempFile("bad.cs", "[1, 2]")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("error: ", 0), 0u) << run.err;
    EXPECT_EQ(runCli({"info"}).status, 2);
}

} // namespace
} // namespace cogsmith

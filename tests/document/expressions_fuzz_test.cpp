// Seeded random input for the two things a user feeds by hand: typed field
// text and sequences of tree edits. Neither may crash, hang or leave an
// inconsistent result. Kept short so that it runs on every test run.
#include "document/expressions.h"
#include "document/tree.h"
#include "support/cli_runner.h"
#include "support/sanitizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace cogsmith {
namespace {

using Clock = std::chrono::steady_clock;

TEST(ExpressionFuzz, RandomTextAlwaysGivesAFiniteValueOrAMessage) {
    // Valid numbers, units and operators are mixed with broken UTF-8, such as a lead byte without
    // its follower. Pieces are joined without separators, so they also combine: "\xC2" followed by
    // "\x80" makes a well-formed character.
    const std::vector<std::string> pieces = {
        "0", "1", "7", "42", ".", ",", ".5", "1,5", "+", "-", "*", "/", "(", ")", " ", "\t", "mm", "in",
        "\"", "ft", "px", "deg", "°", "rad", "rpm", "rps", "%", "N·m", "N.m", "kW", "hp", "lbf", "lbf·in",
        "µm", "μm", "kg", "e", "×", "÷", "·", "#", "\xC2", "\xFF", "\xE2\x82", "\x80", "1e308", "9999999999",
        "0mm", "/0", "((", "))"};
    // The fixed seed gives the same texts on each run. Values are drawn with % because the
    // standard fixes the generator's output but not that of its distributions.
    std::mt19937 random(20261215);
    const auto start = Clock::now();
    for (int i = 0; i < 30000; ++i) {
        std::string text;
        // 0 to 15 pieces, so empty text is tried as well.
        int n = static_cast<int>(random() % 16);
        for (int k = 0; k < n; ++k) text += pieces[random() % pieces.size()];
        UnitContext context;
        // Numbers 0 to 7 are cast straight to the enum. The 8 is written by hand, so a quantity
        // with a higher number would not be drawn.
        context.quantity = static_cast<Quantity>(random() % 8);
        context.unitSystem = random() % 2 ? "metric" : "imperial";
        // About one text in five gets this display unit whatever the quantity, so it also meets
        // fields that are not lengths.
        if (random() % 5 == 0) context.unit = "µm";
        ExpressionResult r = evaluateExpression(text, context);
        if (r.ok()) {
            // An overflow to infinity has to be reported as a problem, never returned as a value.
            ASSERT_TRUE(std::isfinite(r.value())) << text;
        } else {
            ASSERT_FALSE(r.message().empty()) << text;
        }
    }
#ifndef COGSMITH_WITH_ASAN // a sanitized build runs several times slower
    // 2 seconds for 30000 texts leaves about 67 microseconds for each.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
#endif
}

// Everything the tree operations promise to keep, checked after every step.
void expectConsistent(const Document& doc, const std::string& history) {
    const int rootId = doc["rootId"].get<int>();
    const Json* root = findObject(doc, rootId);
    // An ASSERT here leaves only this helper, not the test that called it, so the caller has to
    // look for failures itself.
    ASSERT_TRUE(root) << history;
    EXPECT_NE((*root)["type"], "rack") << history;
    // The root may lack the key or hold null; both mean that it is connected to nothing.
    EXPECT_TRUE(!root->contains("connection") || (*root)["connection"].is_null()) << history;
    int largest = 0;
    for (auto it = doc["objects"].begin(); it != doc["objects"].end(); ++it) {
        const Json& o = it.value();
        const int id = o["id"].get<int>();
        largest = std::max(largest, id);
        const std::string type = o["type"].get<std::string>();
        if (type == "gear" || type == "internal") {
            // The range is asked for this object in this document, not by type alone, so it is
            // looked up again after every step.
            TeethRange range = teethRange(doc, id);
            EXPECT_GE(o["N"].get<int>(), range.min) << history;
            EXPECT_LE(o["N"].get<int>(), range.max) << history;
        }
        // The remaining rules concern an object and its parent, which the root does not have.
        if (id == rootId) continue;
        const Json* parent = parentOf(doc, id);
        ASSERT_TRUE(parent) << "#" << id << " lost its parent: " << history;
        std::vector<std::string> allowed = allowedConnections((*parent)["type"].get<std::string>(), type);
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), o["connection"]), allowed.end())
            << "#" << id << ": " << history;
        // Two toothed objects in mesh must agree on module and pressure angle. Pairs joined in
        // another way may differ.
        if (o["connection"] == "mesh" && isToothed(type) && isToothed((*parent)["type"].get<std::string>())) {
            EXPECT_EQ(o["module"], (*parent)["module"]) << "#" << id << ": " << history;
            EXPECT_EQ(o["pressureAngle"], (*parent)["pressureAngle"]) << "#" << id << ": " << history;
        }
    }
    // nextId must stay above every id in use, or a new object would take the place of an existing
    // one.
    EXPECT_GT(doc["nextId"].get<int>(), largest) << history;
    ASSERT_GE(doc["drives"].size(), 1u) << history;
    EXPECT_EQ(doc["drives"][0]["target"]["objectId"], rootId) << history;
    // Drive 0 belongs to the root. Every later one must point at an existing object and name a
    // member whose role is "input2".
    for (std::size_t i = 1; i < doc["drives"].size(); ++i) {
        const Json& target = doc["drives"][i]["target"];
        const Json* planet = findObject(doc, target["objectId"].get<int>());
        ASSERT_TRUE(planet) << history;
        EXPECT_EQ((*planet)["roles"][target["member"].get<std::string>()], "input2") << history;
    }
}

TEST(TreeFuzz, RandomEditSequencesKeepTheTreeConsistent) {
    const char* types[] = {"gear", "internal", "rack", "planetary", "chain", "belt"};
    const char* members[] = {"sun", "carrier", "ring"};
    const char* roles[] = {"input", "output", "fixed", "input2"};
    const char* forms[] = {"spur", "helical", "double", "herringbone"};
    std::mt19937 random(7);
    const auto start = Clock::now();
    for (int run = 0; run < 250; ++run) {
        Document doc = defaultDocument();
        // One memory serves all type changes of a run, so a type can be left and returned to; each
        // run starts with an empty one.
        TypeMemory bank;
        std::string history;
        for (int step = 0; step < 40; ++step) {
            // Mostly ids that exist, sometimes ones that do not.
            int id = static_cast<int>(random() % (doc["nextId"].get<int>() + 1));
            const char* type = types[random() % 6];
            const std::string before = writeJson(doc);
            // Set only by adding, changing the type and connecting, whose results tell whether the
            // edit was refused.
            bool refused = false;
            // Adding gets three of the ten cases and removing one, so trees tend to grow. Clearing
            // happens in a quarter of the last case, one step in 40 or about once per run.
            switch (random() % 10) {
            case 0:
            case 1:
            case 2:
                refused = !addChild(doc, id, type);
                history += " add(" + std::to_string(id) + "," + type + ")";
                break;
            case 3:
                removeSubtree(doc, id);
                history += " remove(" + std::to_string(id) + ")";
                break;
            case 4:
            case 5:
                refused = !changeType(doc, id, type, bank).ok();
                history += " type(" + std::to_string(id) + "," + type + ")";
                break;
            case 6:
                refused = !setConnection(doc, id, random() % 2 ? "mesh" : "axle");
                history += " connection(" + std::to_string(id) + ")";
                break;
            case 7:
                // 0.5 to 4.5 goes to either field; as a pressure angle in radians that is well
                // above the default of about 0.35.
                setShared(doc, id, random() % 2 ? "module" : "pressureAngle", 0.5 + random() % 5);
                setHelix(doc, id, Json{{"form", forms[random() % 4]}, {"hand", random() % 2 ? "left" : "right"}});
                history += " shared+helix(" + std::to_string(id) + ")";
                break;
            case 8:
                setRole(doc, id, members[random() % 3], roles[random() % 4]);
                // Whatever is asked to go, the check below still expects the root's drive in first
                // place.
                removeDrive(doc, static_cast<int>(random() % 5));
                history += " role+drive(" + std::to_string(id) + ")";
                break;
            default:
                if (random() % 4 == 0) {
                    clearDocument(doc);
                    history += " clear";
                }
            }
            // A refused edit must leave the document exactly as it was, so the written text is
            // compared with the copy taken before the step.
            if (refused) {
                EXPECT_EQ(writeJson(doc), before) << "a refusal changed the document:" << history;
            }
            expectConsistent(doc, history);
            // Stops at the first broken step, so the printed history ends with the edit that
            // caused it.
            if (::testing::Test::HasFailure()) return;
        }
    }
#ifndef COGSMITH_WITH_ASAN // a sanitized build runs several times slower
    // Covers 250 × 40 = 10000 edits together with their checks.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
#endif
}

TEST(TreeFuzz, EditRefusesGarbageOperationsWithOneErrorLine) {
    // Fragments of JSON and of real operations, so that some texts get further than the JSON
    // parser.
    const std::vector<std::string> pieces = {
        "{", "}", "[", "]", ":", ",", "\"op\"", "\"addChild\"", "\"changeType\"", "\"setHelix\"", "\"patch\"",
        "\"id\"", "\"parent\"", "\"type\"", "\"rack\"", "\"gear\"", "1", "2", "-1", "1e9", "null", "true", "\"x\""};
    std::mt19937 random(99);
    std::string file = testing_support::writeTempFile("fuzz-edit.cs", writeJson(defaultDocument(), 1));
    for (int i = 0; i < 25; ++i) {
        std::string op;
        int n = 1 + static_cast<int>(random() % 12);
        // 1 to 12 pieces, so the operation is never empty.
        for (int k = 0; k < n; ++k) op += pieces[random() % pieces.size()];
        testing_support::CliRun r = testing_support::runCli({"edit", file, op});
        // Status 0 is allowed because the pieces may happen to form a valid operation. Anything
        // other than 0 or 1 fails.
        ASSERT_TRUE(r.status == 0 || r.status == 1) << op << ": " << r.err;
        if (r.status == 1) {
            EXPECT_EQ(r.out, "") << op;
            // rfind with position 0 tests only the start of the text, so this is a prefix check.
            EXPECT_EQ(r.err.rfind("error: ", 0), 0u) << op << ": " << r.err;
            // Exactly one line break: the message must not spill over several lines, even when it
            // quotes the input.
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << op << ": " << r.err;
        }
    }
}

} // namespace
} // namespace cogsmith

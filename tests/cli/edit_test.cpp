// cogsmith-cli edit, eval and format seen from outside.
#include "document/document.h"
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

// The starting document comes from the program's own new command, so the edits begin where a
// user's would: one spur gear with id 1 as the driver. Each call writes the same file name again.
std::string defaultFile() {
    CliRun created = runCli({"new"});
    EXPECT_EQ(created.status, 0);
    return testing_support::writeTempFile("edit-default.cs", created.out);
}

// Runs edit on a fresh default document with each operation as an argument of its own. No state
// passes from one call to the next.
CliRun edit(const std::vector<std::string>& ops) {
    std::vector<std::string> args = {"edit", defaultFile()};
    args.insert(args.end(), ops.begin(), ops.end());
    return runCli(args);
}

// Ids are handed out in order: the operations add gear 2, rack 3, gear 4 on the rack and planetary
// set 5 on gear 2. Later operations name these ids, so moving or removing an addition changes what
// the ones after it refer to.
TEST(EditCommand, AppliesTheOperationsInOrder) {
    CliRun r = edit({R"({"op":"addChild","parent":1,"type":"gear"})", R"({"op":"addChild","parent":1,"type":"rack"})",
                     R"({"op":"addChild","parent":3,"type":"gear"})",
                     R"({"op":"setShared","id":4,"key":"module","value":3})",
                     R"({"op":"setHelix","id":1,"patch":{"form":"helical"}})",
                     R"({"op":"addChild","parent":2,"type":"planetary"})",
                     R"({"op":"setRole","id":5,"member":"ring","role":"input2"})"});
    ASSERT_EQ(r.status, 0) << r.err;
    Json doc = parsedOutput(r.out);
    const Json& objects = doc["objects"];
    EXPECT_EQ(objects["4"]["angle"], 38) << "a contact distance along the rack";
    // The module was set on object 4 only. It spreads along the meshes, from 4 through rack 3 to
    // driver 1 and on to gear 2, because meshing teeth must share one module.
    for (const char* id : {"1", "2", "3", "4"}) EXPECT_EQ(objects[id]["module"], 3) << id;
    // The helix was set on driver 1 without touching gear 2 by name. Two external helical gears on
    // parallel shafts mesh only with opposite hands, so the partner has to follow with its own.
    EXPECT_EQ(objects["2"]["helix"]["hand"], "left");
    // The operation gave no connection; a planetary set added to a gear is placed on its axle.
    EXPECT_EQ(objects["5"]["connection"], "axle");
    // Giving the ring the role input2 adds a second drive to the one the document starts with.
    EXPECT_EQ(doc["drives"].size(), 2u);
    // The selection moves to the object added last.
    EXPECT_EQ(doc["selectedId"], 5);
    // Indented by one space, as every document file.
    EXPECT_NE(r.out.find("\n \"version\": 1"), std::string::npos);
}

TEST(EditCommand, OneTypeMemoryLivesThroughTheCall) {
    Json doc = parsedOutput(runCli({"new"}).out);
    // 23 teeth differ from the default 15, so a return to gear that merely filled in defaults
    // would show.
    doc["objects"]["1"]["N"] = 23;
    doc["objects"]["1"]["thickness"] = 9;
    std::string file = testing_support::writeTempFile("edit-memory.cs", writeJson(doc, 1));
    // All three operations run in one call, since the fields of the earlier type are remembered
    // within it. The module is changed while the object is a planetary set, to see which value
    // wins on the way back.
    CliRun r = runCli({"edit", file, R"({"op":"changeType","id":1,"type":"planetary"})",
                       R"({"op":"setShared","id":1,"key":"module","value":4})",
                       R"({"op":"changeType","id":1,"type":"gear"})"});
    ASSERT_EQ(r.status, 0) << r.err;
    Json back = parsedOutput(r.out)["objects"]["1"];
    EXPECT_EQ(back["N"], 23);
    EXPECT_EQ(back["thickness"], 9);
    // A shared value set in between is kept over the remembered one, while the gear's own fields
    // return as they were.
    EXPECT_EQ(back["module"], 4);
    // Fields that belong to the planetary set alone must not stay behind in a gear.
    EXPECT_FALSE(back.contains("sunN"));
}

TEST(EditCommand, ARefusalPrintsItsReasonAndNoDocument) {
    // On the default document this makes rack 2, the object the following operations in these
    // cases refer to.
    const std::string addRack = R"({"op":"addChild","parent":1,"type":"rack"})";
    // The operations before the last one in a case only prepare the document; the last is the one
    // refused for the given reason.
    struct Case {
        std::vector<std::string> ops;
        const char* reason;
    } cases[] = {
        {{R"({"op":"changeType","id":1,"type":"rack"})"}, "The driver can't be a rack"},
        {{addRack, R"({"op":"changeType","id":1,"type":"planetary"})"},
         "Child #2 (Rack Gear) can't connect to a Planetary Gear Set"},
        {{addRack, R"({"op":"addChild","parent":2,"type":"internal"})"}, "Internal Gear can't connect to a Rack Gear"},
        {{R"({"op":"addChild","parent":9,"type":"gear"})"}, "No object"},
        {{R"({"op":"changeType","id":9,"type":"gear"})"}, "No object"},
        {{R"({"op":"removeSubtree","id":1})"}, "The driver can't be removed"},
        {{R"({"op":"setConnection","id":1,"kind":"mesh"})"}, "The driver has no connection"},
        {{addRack, R"({"op":"setConnection","id":2,"kind":"axle"})"}, "Not possible for this pair"},
        {{R"({"op":"addChild","parent":1,"type":"chain"})", R"({"op":"setShared","id":2,"key":"module","value":3})"},
         "#2 Chain Wheel Set has no module"},
        {{R"({"op":"setRole","id":1,"member":"sun","role":"fixed"})"}, "#1 Spur Gear is not a Planetary Gear Set"},
        {{R"({"op":"removeDrive","id":1})"}, "Drive 1 can't be removed"},
        {{R"({"op":"removeDrive","id":5})"}, "No drive 5"},
    };
    for (const Case& c : cases) {
        CliRun r = edit(c.ops);
        EXPECT_EQ(r.status, 1) << c.reason;
        // Nothing is printed even where earlier operations succeeded, so a caller never receives a
        // half-edited document.
        EXPECT_EQ(r.out, "") << c.reason;
        // A refusal by the document's rules carries no operation number, while a malformed
        // operation is reported with one.
        EXPECT_EQ(r.err, std::string("error: ") + c.reason + "\n");
    }
}

TEST(EditCommand, SetAppliesThePanelFieldsRules) {
    // Shift+Enter of 30 teeth keeps the pitch diameter of the pair; a typed
    // angle is stored wrapped; the ring refusal names the sun's teeth.
    CliRun r = edit({R"({"op":"addChild","parent":1,"type":"gear"})",
                     R"({"op":"set","id":1,"field":"N","value":30,"shift":true})",
                     R"({"op":"set","id":2,"field":"angle","value":4.71238898038469})",
                     R"({"op":"set","id":2,"field":"backlash","value":20})"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json objects = parsedOutput(r.out)["objects"];
    // The pitch diameter was 15 × 2 = 30 mm. With 30 teeth the module becomes 30 / 30 = 1, and
    // gear 2 has to take the same module to stay in mesh.
    EXPECT_EQ(objects["1"]["N"], 30);
    EXPECT_EQ(objects["2"]["module"], 1);
    // The typed angle is 3π/2; less one full turn of 2π it is stored as -π/2.
    EXPECT_NEAR(objects["2"]["angle"].get<double>(), -1.5707963267948966, 1e-12);
    // A backlash of 20 is brought down to 5 and accepted, where a ring that doesn't fit is refused
    // below.
    EXPECT_EQ(objects["2"]["backlash"], 5);

    CliRun refused = edit({R"({"op":"changeType","id":1,"type":"planetary"})",
                           R"({"op":"set","id":1,"field":"ringN","value":20})"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("leaves the sun gear 2 teeth"), std::string::npos) << refused.err;
    // rfind with position 0 matches only at the very start, so this is a test for a prefix.
    // Operations are counted from 1.
    EXPECT_EQ(edit({R"({"op":"set","id":1,"field":"N","value":"many"})"}).err.rfind("error: op 1: \"value\" must be a number", 0),
              0u);
}

TEST(EditCommand, MalformedOperationsAreInputErrorsNamingTheOp) {
    // A valid operation goes first, so that each message has to name op 2 and a count from 0 would
    // fail.
    const std::string fine = R"({"op":"addChild","parent":1,"type":"gear"})";
    struct Case {
        std::string op;
        const char* start;
    } cases[] = {
        {"{op:1}", "error: op 2: not a JSON text"},
        {"[1,2]", "error: op 2: not a JSON object"},
        {R"({"op":"grow"})", "error: op 2: \"op\" must be one of"},
        {R"({"op":"addChild","type":"gear"})", "error: op 2: \"parent\" must be a whole number"},
        {R"({"op":"addChild","parent":1.5,"type":"gear"})", "error: op 2: \"parent\" must be a whole number"},
        {R"({"op":"addChild","parent":1,"type":"worm"})", "error: op 2: \"type\" must be one of"},
        {R"({"op":"setShared","id":1,"key":"N","value":3})", "error: op 2: \"key\" must be one of"},
        {R"({"op":"setShared","id":1,"key":"module","value":"3"})", "error: op 2: \"value\" must be a number"},
        {R"({"op":"setHelix","id":1,"patch":{"hand":"up"}})", "error: op 2: \"patch\" has an unusable value"},
        {R"({"op":"setHelix","id":1,"patch":{"colour":1}})", "error: op 2: \"patch\" has an unknown helix field"},
        {R"({"op":"setRole","id":1,"member":"planet","role":"input"})", "error: op 2: \"member\" must be one of"},
    };
    for (const Case& c : cases) {
        CliRun r = edit({fine, c.op});
        EXPECT_EQ(r.status, 1) << c.op;
        // The good first operation was already accepted, yet no document may come out of a call
        // that fails.
        EXPECT_EQ(r.out, "") << c.op;
        // Only the start is compared, which leaves the list of permitted names out of the expected
        // texts.
        EXPECT_EQ(r.err.rfind(c.start, 0), 0u) << c.op << ": " << r.err;
    }
    // A missing operation is a usage error with status 2; an unusable one is an input error with
    // status 1.
    EXPECT_EQ(runCli({"edit", defaultFile()}).status, 2) << "no OP at all";
}

TEST(EditCommand, AddsChangesSetsAndRemovesCrossedAxisPairs) {
    // The pairs get ids 1 to 3 in the order of adding. Pair 1 stays a worm, pair 2 turns into a
    // bevel after its patch, and screw 3 is removed again, so two pairs remain.
    CliRun r = edit({R"({"op":"addPair","type":"worm"})", R"({"op":"addPair","type":"worm"})",
                     R"({"op":"setPair","id":1,"patch":{"starts":2.6,"d1":1,"hand":"left"}})",
                     R"({"op":"setPair","id":2,"patch":{"module":3,"backlash":9,"bore1":7}})",
                     R"({"op":"changePairType","id":2,"type":"bevel"})", R"({"op":"addPair","type":"screw"})",
                     R"({"op":"removePair","id":3})"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json doc = parsedOutput(r.out);
    const Json& pairs = doc["gears3d"];
    ASSERT_EQ(pairs.size(), 2u);
    // A count of starts is whole, so 2.6 is rounded to 3.
    EXPECT_EQ(pairs[0]["starts"], 3);
    // A diameter of 1 is too small for this worm and is raised to 4; the patch is repaired, not
    // refused.
    EXPECT_EQ(pairs[0]["d1"], 4);
    EXPECT_EQ(pairs[0]["hand"], "left");
    EXPECT_EQ(pairs[1]["type"], "bevel");
    EXPECT_EQ(pairs[1]["id"], 2);
    // Module, backlash and bore exist in both types and survive the change from worm to bevel, as
    // does the id.
    EXPECT_EQ(pairs[1]["module"], 3);
    EXPECT_EQ(pairs[1]["backlash"], 3) << "at most the module";
    EXPECT_EQ(pairs[1]["bore1"], 7);
    // N1 was never set: the bevel brings it with its default, while the worm's own starts field
    // goes.
    EXPECT_EQ(pairs[1]["N1"], 15);
    EXPECT_FALSE(pairs[1].contains("starts"));
    // The last pair added was selected, and went with its removal; no object is selected.
    EXPECT_FALSE(doc.contains("selected3d"));
    // Adding a pair took the selection away from the object, and removing that pair doesn't give
    // it back.
    EXPECT_TRUE(doc["selectedId"].is_null());

    // A selected pair stays selected through the file: the document normalises to itself.
    CliRun added = edit({R"({"op":"addPair","type":"screw"})"});
    ASSERT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(parsedOutput(added.out)["selected3d"], 1);
    CliRun again = runCli({"normalise", testing_support::writeTempFile("pair-added.cs", added.out)});
    EXPECT_EQ(again.out, added.out);
}

TEST(EditCommand, PairRefusalsAndMalformedPairOperations) {
    // Makes pair 1, a worm, so that the operation under test is op 2 in each case.
    const std::string addWorm = R"({"op":"addPair","type":"worm"})";
    // The expected texts come in two kinds. Those with "op 2:" are found while the operation is
    // parsed; those without come from applying it to the document, where the pair's type decides
    // which fields and values exist.
    struct Case {
        std::string op;
        const char* error;
    } cases[] = {
        {R"({"op":"setPair","id":9,"patch":{"N":40}})", "error: No 3D gear pair 9\n"},
        {R"({"op":"changePairType","id":9,"type":"screw"})", "error: No 3D gear pair 9\n"},
        {R"({"op":"removePair","id":9})", "error: No 3D gear pair 9\n"},
        {R"({"op":"setPair","id":1,"patch":{"N":40,"N1":20}})",
         "error: 3D gear pair 1 (Worm Gear) has no field \"N1\"\n"},
        {R"({"op":"setPair","id":1,"patch":{"wheel":"round"}})",
         "error: \"wheel\" must be \"cylindrical\" or \"throated\"\n"},
        {R"({"op":"setPair","id":1,"patch":{"N":"40"}})", "error: \"N\" must be a number\n"},
        {R"({"op":"setPair","id":1,"patch":{"type":"bevel"}})",
         "error: op 2: \"patch\" can't set \"type\": use changePairType\n"},
        {R"({"op":"setPair","id":1,"patch":[1]})", "error: op 2: \"patch\" must be a record of pair fields\n"},
        {R"({"op":"addPair","type":"helix"})", "error: op 2: \"type\" must be one of worm, bevel, screw\n"},
        {R"({"op":"removePair"})", "error: op 2: \"id\" must be a whole number\n"},
    };
    for (const Case& c : cases) {
        CliRun r = edit({addWorm, c.op});
        EXPECT_EQ(r.status, 1) << c.op;
        EXPECT_EQ(r.out, "") << c.op;
        // The whole of standard error is compared here, so a further line of output would fail
        // too.
        EXPECT_EQ(r.err, c.error) << c.op;
    }
}

TEST(EditCommand, AdditionsStopAtTheDocumentsLimits) {
    Document full = defaultDocument();
    // Together with driver 1 this makes exactly kMaxObjects objects, a full document that can
    // still be read; one more is what the edit asks for.
    for (int id = 2; id <= kMaxObjects; ++id) {
        full["objects"][std::to_string(id)] = createObject("gear", id);
        full["objects"][std::to_string(id)]["parentId"] = 1;
        full["objects"][std::to_string(id)]["connection"] = "axle";
    }
    full["gears3d"] = Json::array();
    // Type and id are enough for a pair, as reading fills in the other fields.
    for (int id = 1; id <= kMaxPairs; ++id) full["gears3d"].push_back(Json{{"type", "worm"}, {"id", id}});
    const std::string file = testing_support::writeTempFile("full.cs", writeJson(full));
    const struct {
        const char* op;
        const char* error;
    } cases[] = {
        {R"({"op":"addChild","parent":1,"type":"gear"})", "error: A document holds at most 2000 objects.\n"},
        {R"({"op":"addPair","type":"bevel"})", "error: A document holds at most 200 3D gear pairs.\n"},
    };
    // The messages spell out 2000 and 200, so a change to either constant needs these texts
    // changed as well.
    for (const auto& c : cases) {
        CliRun r = runCli({"edit", file, c.op});
        EXPECT_EQ(r.status, 1) << c.op;
        EXPECT_EQ(r.err, c.error) << c.op;
    }
}

TEST(EvalCommand, PrintsTheValueOrTheMessageAndSucceedsEitherWay) {
    // Lengths are reported in millimetres: 10mm+0.5in is 10 + 12.7 = 22.7, a bare 1/2 in the
    // imperial system is half an inch or 12.7, and 25px at a scale of 10 is 25 / 10 = 2.5. A
    // percentage becomes a fraction, and one turn a second becomes 60 a minute.
    struct Case {
        std::vector<std::string> args;
        Json report;
    } cases[] = {
        {{"--quantity", "length", "10mm+0.5in"}, {{"ok", true}, {"value", 22.7}}},
        {{"--quantity", "length", "--system", "imperial", "1/2"}, {{"ok", true}, {"value", 12.7}}},
        {{"--quantity", "length", "--scale", "10", "25px"}, {{"ok", true}, {"value", 2.5}}},
        {{"--quantity", "length", "--unit", "µm", "2"}, {{"ok", true}, {"value", 0.002}}},
        {{"--quantity", "percent", "50"}, {{"ok", true}, {"value", 0.5}}},
        {{"--quantity", "speed", "1rps"}, {{"ok", true}, {"value", 60}}},
        {{"--quantity", "length", "20deg"}, {{"ok", false}, {"error", "\"deg\" is not a length unit"}}},
        {{"--quantity", "plain", "1.2.3"}, {{"ok", false}, {"error", "Unexpected \"1.2.3\""}}},
        {{"--quantity", "torque", ""}, {{"ok", false}, {"error", "Empty"}}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"eval"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        CliRun r = runCli(args);
        // An expression that can't be evaluated is still an answer: the report says ok false with
        // the message, and the exit status stays 0.
        EXPECT_EQ(r.status, 0) << c.args.back() << ": " << r.err;
        EXPECT_EQ(parsedOutput(r.out), c.report) << c.args.back();
    }
}

TEST(FormatCommand, PrintsTheDisplayText) {
    // The value goes in as stored and comes out in the unit shown: 25.4 mm is 1 in, 0.5 rad is
    // 28.6479 deg, and 1 W is about 0.00134 hp, which three decimals cut to 0.001. Trailing zeros
    // are dropped, so 30 has no decimal point.
    struct Case {
        std::vector<std::string> args;
        const char* text;
    } cases[] = {
        {{"--quantity", "length", "--value", "30"}, "30 mm\n"},
        {{"--quantity", "length", "--value", "25.4", "--system", "imperial"}, "1 in\n"},
        {{"--quantity", "torque", "--value", "1", "--system", "imperial"}, "8.8507 lbf·in\n"},
        {{"--quantity", "power", "--value", "1", "--system", "imperial", "--decimals", "3"}, "0.001 hp\n"},
        {{"--quantity", "angle", "--value", "0.5"}, "28.6479 deg\n"},
        {{"--quantity", "length", "--value", "0.002", "--unit", "µm"}, "2 µm\n"},
        {{"--quantity", "plain", "--value", "2.50", "--decimals", "1"}, "2.5\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"format"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        CliRun r = runCli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.text);
    }
}

TEST(EvalCommand, BadCommandLinesExitTwo) {
    // The rule for eval and format alike is that mistakes in the options exit 2. Among them are a
    // unit that belongs to another quantity, a scale of 0 and too many decimals, besides options
    // that are missing or unknown.
    const std::vector<std::vector<std::string>> cases = {
        {"eval", "2mm"},
        {"eval", "--quantity", "mass", "2"},
        {"eval", "--quantity", "length"},
        {"eval", "--quantity", "length", "--system", "nautical", "2"},
        {"eval", "--quantity", "length", "--unit", "deg", "2"},
        {"eval", "--quantity", "length", "--scale", "0", "2"},
        {"format", "--quantity", "length"},
        {"format", "--quantity", "length", "--value", "x"},
        {"format", "--quantity", "length", "--value", "1", "--decimals", "30"},
    };
    for (const auto& args : cases) {
        CliRun r = runCli(args);
        EXPECT_EQ(r.status, 2) << args.back();
        // Unlike an expression with an error in it, a bad command line puts no report on standard
        // output.
        EXPECT_EQ(r.out, "");
    }
}

} // namespace
} // namespace cogsmith

/*
 * Exercises normaliseDocument, which takes parsed JSON and returns either a completed document or
 * a refusal with a message and a kind. Most tests put a small fragment into a document with
 * withObjects, run it through normalised and check the fields; refusals are checked on the
 * NormaliseResult itself. The cases follow what normalising settles: defaults and key order, the
 * object tree under the root, ids and their counters, drives, number limits, gear pairs and
 * selections. A result that depends on another is tested together with it, such as nextId after
 * objects were dropped.
 */
#include "document/document.h"
#include "document/gear_pair.h"
#include "document/tree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace cogsmith {
namespace {

// 20 degrees in radians, spelled with the digits the writer produces. It is compared exactly, so
// the default must be this very double.
const double kDeg20 = 0.3490658503988659;

using Keys = std::vector<std::string>;

Keys keysOf(const Json& record) {
    Keys keys;
    for (auto it = record.begin(); it != record.end(); ++it) keys.push_back(it.key());
    return keys;
}

Json parsed(const std::string& text) {
    auto v = parseJson(text);
    EXPECT_TRUE(v) << text;
    return v ? *v : Json();
}

// A normalised document; the test fails when the record is refused.
Document normalised(const std::string& text) {
    NormaliseResult r = normaliseDocument(parsed(text));
    EXPECT_TRUE(r.ok()) << r.message() << "\n" << text;
    return r.value();
}

// The smallest valid document around a set of objects (and extra top-level text).
std::string withObjects(const std::string& objects, const std::string& extra = "") {
    // The root is fixed to 1, so the objects must include a key "1". The extra text must not begin
    // with a comma, since one is put in front of it here.
    return R"({"rootId":1,"objects":{)" + objects + "}" + (extra.empty() ? "" : "," + extra) + "}";
}

std::string readFile(const std::string& path) {
    // Binary mode keeps line endings as they are, which the byte comparison needs. A file that
    // cannot be opened gives an empty string, so callers have to check for that.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(NormaliseDocument, DefaultDocumentRoundTripsByteForByte) {
    // The default document must be a fixed point: written, parsed, normalised and written again,
    // it gives the same text, so opening and saving changes nothing.
    std::string text = writeJson(defaultDocument(), 1);
    NormaliseResult r = normaliseDocument(parsed(text));
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_EQ(writeJson(r.value(), 1), text);
    EXPECT_NE(text.find("\"pressureAngle\": 0.3490658503988659"), std::string::npos);
}

TEST(NormaliseDocument, UnknownFieldsSurviveInTheirPlaces) {
    // Written as a web page would write it, with fields this version does not
    // know at the top, in settings, drives, objects, holes and the helix.
    std::string text = readFile(COGSMITH_TEST_DATA "/document/round_trip.cs");
    // Stops here when the file could not be read, which would otherwise show up as a puzzling
    // parse failure.
    ASSERT_FALSE(text.empty());
    NormaliseResult r = normaliseDocument(parsed(text));
    ASSERT_TRUE(r.ok()) << r.message();
    EXPECT_EQ(writeJson(r.value(), 1), text);
}

TEST(NormaliseDocument, StoredKeysComeFirstAndMissingDefaultsFollow) {
    Document doc = normalised(R"({"zeta":1,"settings":{"scale":2,"mine":"x","theme":"dark"},
        "objects":{"1":{"type":"gear","N":20,"extra":true,"helix":{"hand":"left","tilt":3}}},
        "rootId":1,"alpha":2})");
    // The five stored keys keep their order, with the unknown "zeta" and "alpha" in place, and the
    // missing ones are appended after them.
    EXPECT_EQ(keysOf(doc), (Keys{"zeta", "settings", "objects", "rootId", "alpha", "version",
                                 "drives", "nextDriveId", "nextId"}));
    // The same rule applies inside settings: three stored keys first, then the missing settings in
    // their default order.
    EXPECT_EQ(keysOf(doc["settings"]),
              (Keys{"scale", "mine", "theme", "unitSystem", "grid", "guides", "labels",
                    "centerMarks", "curveTypes", "bezierNodes", "lineOfAction", "lostMotion",
                    "visibility", "projection", "curveTolerance"}));
    EXPECT_EQ(doc["settings"]["scale"], 2);
    EXPECT_EQ(doc["settings"]["theme"], "dark");

    const Json& gear = doc["objects"]["1"];
    // Common fields are not filled in; the id goes in front.
    EXPECT_EQ(keysOf(gear), (Keys{"id", "type", "N", "extra", "helix", "module", "pressureAngle",
                                  "shift", "backlash", "thickness", "hole", "screws"}));
    // The helix is completed key by key: the stored hand and the unknown tilt stay in front, the
    // missing fields follow.
    EXPECT_EQ(keysOf(gear["helix"]), (Keys{"hand", "tilt", "form", "angle", "gap"}));
    EXPECT_EQ(gear["helix"]["hand"], "left");
}

TEST(NormaliseDocument, StoredVersionBecomesOne) {
    // The stored number is not kept, whatever it says; the result carries the one that normalising
    // writes.
    EXPECT_EQ(normalised(withObjects(R"("1":{"type":"gear"})", R"("version":7)"))["version"], 1);
}

TEST(NormaliseDocument, MissingTypeFieldsTakeDefaultsButNestedRecordsAreKeptWhole) {
    // The two objects show both treatments of nested records. Object 1 has a partial "screws",
    // which stays partial; object 2 has a partial "helix", which is completed. Object 2 also
    // claims id 9 under the key "2".
    Document doc = normalised(withObjects(R"("1":{"type":"gear","N":20,"screws":{"count":3}},
        "2":{"type":"gear","id":9,"parentId":1,"connection":"mesh","helix":{"form":"helical"}})"));
    const Json& gear = doc["objects"]["1"];
    EXPECT_EQ(gear["N"], 20);
    EXPECT_EQ(gear["module"], 2);
    EXPECT_EQ(gear["pressureAngle"].get<double>(), kDeg20);
    EXPECT_EQ(gear["hole"], (Json{{"type", "round"}, {"d", 5}}));
    EXPECT_EQ(gear["helix"], defaultObjectFields("gear")["helix"]);
    EXPECT_EQ(gear["screws"], (Json{{"count", 3}})); // no r, d or angle added
    EXPECT_EQ(gear["id"], 1);

    EXPECT_EQ(doc["objects"]["2"]["id"], 2); // the key decides the id

    const Json& helix = doc["objects"]["2"]["helix"];
    EXPECT_EQ(helix, (Json{{"form", "helical"}, {"angle", kDeg20}, {"hand", "right"}, {"gap", nullptr}}));
}

TEST(NormaliseDocument, ChainHubsAreFilledAndSetsAreAlwaysSpur) {
    // The first wheel has no hub and gets a whole one; the second has part of a hub and gains just
    // the missing d, placed after its own fields. Both sets ask for a toothed helix form and are
    // put back to "spur".
    Document doc = normalised(withObjects(R"(
        "1":{"type":"chain","wheels":[{"N":20},{"N":10,"hub":{"side":"one","w":9}}],"helix":{"form":"helical"}},
        "2":{"type":"belt","parentId":1,"connection":"axle","helix":{"form":"herringbone","angle":0.3}})"));
    const Json& chain = doc["objects"]["1"];
    EXPECT_EQ(chain["wheels"][0], (Json{{"N", 20}, {"hub", {{"side", "none"}, {"d", 0}, {"w", 0}}}}));
    EXPECT_EQ(chain["wheels"][1]["hub"], (Json{{"side", "one"}, {"w", 9}, {"d", 0}}));
    EXPECT_EQ(chain["helix"]["form"], "spur");
    EXPECT_EQ(doc["objects"]["2"]["helix"]["form"], "spur");
    // Only the form is overruled: the stored angle stays although a spur set has no use for it.
    EXPECT_EQ(doc["objects"]["2"]["helix"]["angle"], 0.3);
}

TEST(NormaliseDocument, LegacyEndlessRackBecomesADisplay) {
    struct Case {
        const char* rack;
        const char* display;
    };
    // The old flag maps false to "length" and true to "fade", but a display that is already there
    // wins over it. With neither, the result is "fade". The flag itself is gone in each case.
    const Case cases[] = {
        {R"({"type":"rack","endless":false})", "length"},
        {R"({"type":"rack","endless":true})", "fade"},
        {R"({"type":"rack","endless":true,"display":"cut"})", "cut"},
        {R"({"type":"rack","endless":false,"display":"fade"})", "fade"},
        {R"({"type":"rack"})", "fade"},
    };
    for (const auto& c : cases) {
        std::string rack = c.rack;
        // Inserts just before the closing brace, so one table entry can be both readable and
        // complete. The rack has to hang on a gear because it may not be the root.
        rack.insert(rack.size() - 1, R"(,"parentId":1,"connection":"mesh")");
        Document doc = normalised(withObjects(R"("1":{"type":"gear"},"2":)" + rack));
        EXPECT_EQ(doc["objects"]["2"]["display"], c.display) << c.rack;
        EXPECT_FALSE(doc["objects"]["2"].contains("endless")) << c.rack;
    }
}

TEST(NormaliseDocument, NextIdEndsAboveEveryKeptId) {
    struct Case {
        const char* nextId;
        int expected;
    };
    // The kept ids are 1, 5 and 9, so the counter must be at least 10. A larger stored value such
    // as 12 stays, so ids already handed out are not given again; null, text and negative values
    // count as missing.
    const Case cases[] = {{"3", 10}, {"12", 12}, {"9", 10}, {"null", 10}, {"\"x\"", 10}, {"-4", 10}};
    for (const auto& c : cases) {
        Document doc = normalised(withObjects(R"("1":{"type":"gear"},"5":{"type":"gear","parentId":1},
            "9":{"type":"internal","parentId":5})", std::string(R"("nextId":)") + c.nextId));
        EXPECT_EQ(doc["nextId"], c.expected) << c.nextId;
    }
}

TEST(NormaliseDocument, SelectionOfAMissingObjectFallsBackToTheRoot) {
    struct Case {
        const char* selected;
        Json expected;
    };
    // null is a valid choice meaning nothing is selected, so it stays. A missing object, a text or
    // a fraction falls back to the root, which is 4 here so that it cannot be confused with a
    // fixed 1.
    const Case cases[] = {{"42", 4}, {"null", nullptr}, {"5", 5}, {"\"5\"", 4}, {"5.5", 4}};
    for (const auto& c : cases) {
        Document doc = normalised(R"({"rootId":4,"objects":{"4":{"type":"gear"},"5":{"type":"gear","parentId":4}},
            "selectedId":)" + std::string(c.selected) + "}");
        EXPECT_EQ(doc["selectedId"], c.expected) << c.selected;
    }
    // A document that stores no selection does not gain one.
    EXPECT_FALSE(normalised(withObjects(R"("1":{"type":"gear"})")).contains("selectedId"));
}

TEST(NormaliseDocument, RefusesRecordsThatAreNoDocument) {
    struct Case {
        const char* text;
        const char* reason;
    };
    // An object key must be a positive whole number in its plainest spelling. "01" is refused
    // since it would name the same object as "1". The root id is the other way round: it must be a
    // number, and the text "1" is not accepted. A missing root and a null one give the same
    // message as a root that is not among the objects.
    const Case cases[] = {
        {R"([1,2])", "not a document"},
        {R"("doc")", "not a document"},
        {R"({"rootId":1})", "no objects"},
        {R"({"rootId":1,"objects":[]})", "objects is not a record"},
        {R"({"rootId":1,"objects":null})", "objects is not a record"},
        {R"({"objects":{"1":{"type":"gear"}}})", "no root object"},
        {R"({"rootId":null,"objects":{"1":{"type":"gear"}}})", "no root object"},
        {R"({"rootId":"1","objects":{"1":{"type":"gear"}}})", "rootId is not a whole number"},
        {R"({"rootId":1.5,"objects":{"1":{"type":"gear"}}})", "rootId is not a whole number"},
        {R"({"rootId":2,"objects":{"1":{"type":"gear"}}})", "no root object"},
        {R"({"rootId":1,"objects":{"1":{"type":"worm"}}})", "root object has an unknown type"},
        {R"({"rootId":1,"objects":{"1":{"N":5}}})", "root object has an unknown type"},
        {R"({"rootId":1,"objects":{"1":{"type":"gear"},"2":7}})", "object 2 is not a record"},
        {R"({"rootId":1,"objects":{"1":{"type":"gear"},"abc":{"type":"gear"}}})", "object key \"abc\" is not a whole number"},
        {R"({"rootId":1,"objects":{"1":{"type":"gear"},"1.5":{"type":"gear"}}})", "object key \"1.5\" is not a whole number"},
        {R"({"rootId":1,"objects":{"1":{"type":"gear"},"-2":{"type":"gear"}}})", "object key \"-2\" is not a whole number"},
        {R"({"rootId":1,"objects":{"1":{"type":"gear"},"01":{"type":"gear"}}})", "object key \"01\" is not a whole number"},
        {R"({"rootId":1,"objects":{"1":{"type":"gear"},"0":{"type":"gear"}}})", "object key \"0\" is not a whole number"},
        {R"({"rootId":1,"objects":{"1":{"type":"gear"},"":{"type":"gear"}}})", "object key \"\" is not a whole number"},
        {R"({"rootId":1,"objects":{"1":{"type":"gear"},"99999999999":{"type":"gear"}}})", "object key \"99999999999\" is not a whole number"},
    };
    for (const auto& c : cases) {
        NormaliseResult r = normaliseDocument(parsed(c.text));
        EXPECT_FALSE(r.ok()) << c.text;
        // The message is compared in full, so rewording a refusal means changing this table too.
        EXPECT_EQ(r.message(), c.reason) << c.text;
    }
}

TEST(NormaliseDocument, ObjectsOfUnknownTypesAreDropped) {
    // An unknown type is grounds for refusal on the root alone; elsewhere the object is left out
    // and the rest is used.
    Document doc = normalised(withObjects(R"("1":{"type":"gear"},"2":{"type":"worm","parentId":1},
        "3":{"type":"gear","parentId":1})"));
    EXPECT_EQ(keysOf(doc["objects"]), (Keys{"1", "3"}));
}

TEST(NormaliseDocument, WholeFloatRootIdIsTakenAsAnInteger) {
    Document doc = normalised(R"({"rootId":1.0,"objects":{"1":{"type":"gear"}}})");
    // This is the line that tests the conversion: writeJson spells 1.0 as "1" as well, so the text
    // below would be the same without it.
    EXPECT_TRUE(doc["rootId"].is_number_integer());
    EXPECT_EQ(writeJson(doc["rootId"]), "1");
}

// Reachability is decided by following parentId from the root, so a group whose members name each
// other as parents is lost even though each parent exists. A whole double such as 1.0 works as a
// parent id, a text does not.
TEST(NormaliseDocument, BranchesNotReachedFromTheRootAreDropped) {
    // 2 and 4 hang on the root; 3 on a missing object, 6 under 3; 7 and 8 form
    // a cycle; 9 is its own parent; 10 has no parent; 11 hangs on a dropped worm;
    // 12 names its parent by text; 13 hangs on 4 and stays.
    Document doc = normalised(withObjects(R"(
        "1":{"type":"gear","parentId":null},
        "2":{"type":"gear","parentId":1,"connection":"mesh"},
        "3":{"type":"gear","parentId":30,"connection":"mesh"},
        "4":{"type":"gear","parentId":1.0,"connection":"axle"},
        "6":{"type":"gear","parentId":3,"connection":"mesh"},
        "7":{"type":"gear","parentId":8,"connection":"mesh"},
        "8":{"type":"gear","parentId":7,"connection":"mesh"},
        "9":{"type":"gear","parentId":9,"connection":"mesh"},
        "10":{"type":"gear","parentId":null},
        "11":{"type":"gear","parentId":20,"connection":"mesh"},
        "20":{"type":"worm","parentId":1},
        "12":{"type":"gear","parentId":"1","connection":"mesh"},
        "13":{"type":"gear","parentId":4,"connection":"mesh"})",
                                          R"("nextId":5,"selectedId":7)"));
    // The survivors keep their stored order, with 13 last as it was in the text.
    EXPECT_EQ(keysOf(doc["objects"]), (Keys{"1", "2", "4", "13"}));
    // Dropped objects do not count: 20 was the largest id in the text, but 13 is the largest kept,
    // so the counter is 14.
    EXPECT_EQ(doc["nextId"], 14); // above every id kept
    // The stored selection, 7, was dropped with its cycle, so the selection has to be settled
    // after the tree.
    EXPECT_EQ(doc["selectedId"], 1);
}

TEST(NormaliseDocument, TheRootLosesAnyParentLink) {
    // The root claims its own child as parent: the link is cut, the child stays.
    Document doc = normalised(withObjects(R"(
        "1":{"type":"gear","parentId":2,"connection":"mesh","angle":0},
        "2":{"type":"gear","parentId":1,"connection":"mesh"})"));
    const Json& root = doc["objects"]["1"];
    // The link is set to null and the key stays where it was, as the key list below confirms.
    EXPECT_TRUE(root["parentId"].is_null());
    EXPECT_TRUE(root["connection"].is_null());
    EXPECT_EQ(keysOf(root), (Keys{"id", "type", "parentId", "connection", "angle", "N", "module",
                                  "pressureAngle", "shift", "backlash", "thickness", "hole",
                                  "screws", "helix"}));
    EXPECT_EQ(keysOf(doc["objects"]), (Keys{"1", "2"}));

    // A root that names another object as parent keeps its place; the object
    // above it is no longer reachable.
    doc = normalised(R"({"rootId":2,"objects":{"1":{"type":"gear"},
        "2":{"type":"gear","parentId":1,"connection":"axle"}}})");
    EXPECT_EQ(keysOf(doc["objects"]), (Keys{"2"}));
    EXPECT_TRUE(doc["objects"]["2"]["parentId"].is_null());
    // The document has no drives, so the default one is made, and it must aim at the actual root
    // 2.
    EXPECT_EQ(doc["drives"][0]["target"]["objectId"], 2);
}

TEST(NormaliseDocument, NextDriveIdIsRaisedAboveEveryDriveId) {
    // Two drives with ids 1 and 4, so that the counter has to pass the largest id and not merely
    // the number of drives.
    const std::string drives =
        R"("drives":[{"id":1,"target":{"objectId":1,"member":null},"rpm":6,"load":{"mode":"torque","value":1}},
                     {"id":4,"target":{"objectId":2,"member":"ring"},"rpm":3,"load":{"mode":"torque","value":0}}])";
    // The role "input2" on the ring is what lets the second drive stay: it turns that member of
    // object 2.
    const std::string objects = R"("1":{"type":"gear"},"2":{"type":"planetary","parentId":1,"connection":"axle",
        "roles":{"sun":"input","carrier":"output","ring":"input2"}})";
    struct Case {
        const char* nextDriveId;
        int expected;
    };
    // The largest id is 4, so the result is 5 unless a larger number is stored. The text "7"
    // counts as missing and is not read as a number.
    const Case cases[] = {{"", 5}, {R"(,"nextDriveId":0)", 5}, {R"(,"nextDriveId":2)", 5},
                          {R"(,"nextDriveId":9)", 9}, {R"(,"nextDriveId":"7")", 5}, {R"(,"nextDriveId":null)", 5}};
    for (const auto& c : cases) {
        Document doc = normalised(withObjects(objects, drives + c.nextDriveId));
        EXPECT_EQ(doc["nextDriveId"], c.expected) << c.nextDriveId;
        ASSERT_EQ(doc["drives"].size(), 2u);
        EXPECT_EQ(doc["drives"][1]["id"], 4); // kept with its settings
        EXPECT_EQ(doc["drives"][1]["rpm"], 3);
    }
}

TEST(NormaliseDocument, DriveListsWithoutDrivesBecomeTheDefaultList) {
    // An empty list, a list without a single record, a value that is no list, and null are all
    // treated alike. The empty string stands for leaving the field out, which the test on *list
    // below handles.
    const char* lists[] = {R"("drives":[])", R"("drives":[5,"x",null])", R"("drives":{"id":1})",
                           R"("drives":null)", ""};
    for (const char* list : lists) {
        // Root 7 instead of 1 shows that the default drive's target follows the root, while the
        // drive's own id is still 1.
        std::string text = R"({"rootId":7,"objects":{"7":{"type":"gear"}})";
        if (*list) text += std::string(",") + list;
        Document doc = normalised(text + "}");
        EXPECT_EQ(doc["drives"], Json::parse(R"([{"id":1,"target":{"objectId":7,"member":null},
            "rpm":6,"load":{"mode":"torque","value":1}}])")) << list;
        EXPECT_EQ(doc["nextDriveId"], 2) << list;
    }
    // Entries that are not records are dropped; the records stay.
    Document doc = normalised(withObjects(R"("1":{"type":"gear"})",
        R"("drives":[3,{"id":2,"target":{"objectId":9,"member":null},"rpm":-4,"load":{"mode":"power","value":5}}])"));
    // Dropping the 3 leaves the record as the first drive. It keeps its own id 2, its negative
    // speed and its load, but its target 9 does not exist and is replaced.
    ASSERT_EQ(doc["drives"].size(), 1u);
    EXPECT_EQ(doc["drives"][0]["id"], 2);
    EXPECT_EQ(doc["drives"][0]["rpm"], -4);
    EXPECT_EQ(doc["drives"][0]["target"]["objectId"], 1); // drive 1 turns the root
    EXPECT_EQ(doc["nextDriveId"], 3);
}

TEST(NormaliseDocument, DrivesFollowThePlanetaryRoles) {
    // The planetary's ring is a second input and so needs a drive. The stored drive 2 aims at an
    // object that does not exist and cannot serve, so it is replaced with a new one for the ring.
    Document doc = normalised(withObjects(R"("1":{"type":"planetary","roles":{"sun":"input","carrier":"output","ring":"input2"}})",
        R"("drives":[{"id":1,"target":{"objectId":1,"member":null},"rpm":6,"load":{"mode":"torque","value":1}},
                     {"id":2,"target":{"objectId":5,"member":"sun"},"rpm":9,"load":{"mode":"torque","value":0}}],
           "nextDriveId":3)"));
    ASSERT_EQ(doc["drives"].size(), 2u);
    // The new drive takes id 3 from nextDriveId, not the 2 that became free, and starts at speed 0
    // without load; the rpm of 9 is not handed on. The counter then moves to 4.
    EXPECT_EQ(doc["drives"][1], Json::parse(R"({"id":3,"target":{"objectId":1,"member":"ring"},
        "rpm":0,"load":{"mode":"torque","value":0}})"));
    EXPECT_EQ(doc["nextDriveId"], 4);
}

TEST(NormaliseDocument, NumbersAreBroughtIntoTheirFieldsLimits) {
    // Holds one bad value for each kind of correction. A number outside its limits goes to the
    // nearest limit, however extreme; a value of the wrong kind takes the field's default. N of
    // 2147483648 is one more than a 32-bit int can hold, so it must be limited before it is
    // narrowed.
    Document doc = normalised(R"({"rootId":1,"nextId":3,
        "settings":{"curveTolerance":0,"scale":"big"},
        "drives":[{"id":1,"target":{"objectId":1,"member":null},"rpm":1e308,"load":{"mode":"torque","value":-5},
                   "backForth":{"on":true,"interval":0}}],
        "objects":{
          "1":{"type":"gear","N":2147483648,"module":1e308,"pressureAngle":null,"thickness":-4,"x":"left",
               "helix":{"form":"helical","angle":-78680343},"screws":{"count":300},"mine":-1},
          "2":{"type":"chain","parentId":1,"connection":"axle","distanceTarget":1e12,"loadShare":"all",
               "wheels":[{"N":100000,"hub":{"side":"one","d":-1}},{"N":12}]}}})");
    EXPECT_EQ(doc["settings"]["curveTolerance"], 0.0001);
    // Not a limit but the default, since "big" is no number.
    EXPECT_EQ(doc["settings"]["scale"], 4);
    EXPECT_EQ(doc["drives"][0]["rpm"], 100000);
    EXPECT_EQ(doc["drives"][0]["load"]["value"], 0);
    EXPECT_EQ(doc["drives"][0]["backForth"], (Json{{"on", true}, {"interval", 0.1}}));

    const Json& gear = doc["objects"]["1"];
    EXPECT_EQ(gear["N"], 400);
    EXPECT_EQ(gear["module"], 100);
    // null also counts as no number here, so the default comes back.
    EXPECT_EQ(gear["pressureAngle"].get<double>(), kDeg20);
    EXPECT_EQ(gear["thickness"], 0.1);
    EXPECT_EQ(gear["x"], 0);
    // The large negative angle goes to the lower limit of one degree; its sign is not turned
    // round.
    EXPECT_EQ(gear["helix"]["angle"].get<double>(), std::numbers::pi / 180);
    EXPECT_EQ(gear["screws"], (Json{{"count", 24}})); // still nothing added
    EXPECT_EQ(gear["mine"], -1);                      // not a field of ours
    // Correcting a value leaves its key in place. Just the fields that were missing are added, at
    // the end.
    EXPECT_EQ(keysOf(gear), (Keys{"id", "type", "N", "module", "pressureAngle", "thickness", "x", "helix",
                                  "screws", "mine", "shift", "backlash", "hole"}));

    const Json& chain = doc["objects"]["2"];
    EXPECT_EQ(chain["distanceTarget"], 10000);
    // null is itself a valid value for this field, and the unknown word falls back to it.
    EXPECT_TRUE(chain["loadShare"].is_null());
    EXPECT_EQ(chain["wheels"][0]["N"], 200);
    // Both corrections meet in one record: d is raised from -1 to 0 and the missing w is added.
    EXPECT_EQ(chain["wheels"][0]["hub"], (Json{{"side", "one"}, {"d", 0}, {"w", 0}}));
}

TEST(NormaliseDocument, IdsAndCountersStayWithinTheirRange) {
    // Ids run to a billion, so that the next id always fits.
    EXPECT_EQ(normaliseDocument(parsed(R"({"rootId":2147483647,"objects":{"2147483647":{"type":"gear"}}})")).message(),
              "object key \"2147483647\" is out of range");
    // One past the largest id is already refused. The message differs from the one for malformed
    // keys, because the key is a proper whole number.
    EXPECT_EQ(normaliseDocument(parsed(withObjects(R"("1":{"type":"gear"},"1000000001":{"type":"gear","parentId":1})")))
                  .message(),
              "object key \"1000000001\" is out of range");

    // The largest allowed id is in use, so nextId can be just one more, 1000000001. That is also
    // the ceiling for both counters: the stored 2147483647 and even 1e300 come down to it.
    Document doc = normalised(withObjects(R"("1":{"type":"gear"},"1000000000":{"type":"gear","parentId":1})",
                                          R"("nextId":2147483647,"nextDriveId":1e300)"));
    EXPECT_EQ(doc["nextId"], 1000000001);
    EXPECT_EQ(doc["nextDriveId"], 1000000001);
    // Values below the range are raised as well, to one above the single object 1 and the default
    // drive 1.
    doc = normalised(withObjects(R"("1":{"type":"gear"})", R"("nextId":-2147483648,"nextDriveId":-1)"));
    EXPECT_EQ(doc["nextId"], 2);
    EXPECT_EQ(doc["nextDriveId"], 2);

    // Drive 1 with an unusable id takes one that is free; a further drive with
    // one is made anew.
    doc = normalised(withObjects(
        R"("1":{"type":"planetary","roles":{"sun":"input","carrier":"output","ring":"input2"}})",
        R"("drives":[{"id":2147483647,"target":{"objectId":1,"member":null},"rpm":6,"load":{"mode":"torque","value":1}},
                     {"id":"x","target":{"objectId":1,"member":"ring"},"rpm":3,"load":{"mode":"torque","value":0}}])"));
    ASSERT_EQ(doc["drives"].size(), 2u);
    // The stored 2147483647 lies outside the id range, so the drive is renumbered to 1, the first
    // free id.
    EXPECT_EQ(doc["drives"][0]["id"], 1);
    EXPECT_EQ(doc["drives"][1]["id"], 2);
    // The speed of 3 is gone, which shows that the second drive was replaced by a new one and not
    // just renumbered.
    EXPECT_EQ(doc["drives"][1]["rpm"], 0);
    EXPECT_EQ(doc["nextDriveId"], 3);
}

TEST(NormaliseDocument, ARackCannotBeTheDriver) {
    // The rack is otherwise a sound root with a gear meshing on it, so its place as the driver is
    // the sole reason for the refusal.
    NormaliseResult r = normaliseDocument(parsed(withObjects(R"("1":{"type":"rack"},
        "2":{"type":"gear","parentId":1,"connection":"mesh"})")));
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.message(), "the driver can't be a rack");
}

TEST(NormaliseDocument, PassesWebViewsAndTheViewThroughAndNormalisesThePairs) {
    // The pair list is normalised along with the document: the helix entry is dropped, starts is
    // rounded from 2.6 to 3, and the missing d1 is filled in. The selection of pair 2 stays
    // because that pair survives and selectedId is null.
    Document doc = normalised(withObjects(R"("1":{"type":"gear"})",
        R"("selectedId":null,"selected3d":2,"gears3d":[{"type":"worm","id":2,"starts":2.6},{"type":"helix"}],
           "illustrations":[],"view":{"mode":"3d"})"));
    EXPECT_EQ(doc["selected3d"], 2);
    ASSERT_EQ(doc["gears3d"].size(), 1u);
    EXPECT_EQ(doc["gears3d"][0]["id"], 2);
    EXPECT_EQ(doc["gears3d"][0]["starts"], 3);
    EXPECT_EQ(doc["gears3d"][0]["d1"], 20);
    EXPECT_EQ(doc["illustrations"], Json::array());
    EXPECT_EQ(doc["view"], (Json{{"mode", "3d"}}));
    // Normalising a second time must change nothing, even with pairs and view fields present.
    EXPECT_EQ(normaliseDocument(doc).value(), doc) << "a document taken into use comes back as it is";
}

TEST(NormaliseDocument, KeepsAPairSelectionOnlyForAPairThatIsThereWithNoObjectSelected) {
    // The one pair has id 4. An object selection takes precedence, so with selectedId 1 the pair
    // selection is removed although the pair exists. An id that is not in the list or is given as
    // text is removed too, while a stored null names no pair and may stay.
    const std::string pairs = R"("gears3d":[{"type":"screw","id":4}])";
    struct Case {
        const char* selection;
        bool kept;
    } cases[] = {
        {R"("selectedId":null,"selected3d":4)", true},
        {R"("selectedId":1,"selected3d":4)", false},
        {R"("selectedId":null,"selected3d":5)", false},
        {R"("selectedId":null,"selected3d":"4")", false},
        {R"("selectedId":null,"selected3d":null)", true},
    };
    for (const Case& c : cases) {
        Document doc = normalised(withObjects(R"("1":{"type":"gear"})", pairs + "," + c.selection));
        EXPECT_EQ(doc.contains("selected3d"), c.kept) << c.selection;
    }
    // Here selected3d names a pair in a document that has no list at all, and normalising must not
    // create one for it.
    Document without = normalised(withObjects(R"("1":{"type":"gear"})", R"("selectedId":null,"selected3d":1)"));
    EXPECT_FALSE(without.contains("selected3d")) << "no pairs at all";
    EXPECT_FALSE(without.contains("gears3d")) << "a document without pairs gets no list";
}

TEST(NormaliseDocument, RefusesADocumentPastTheObjectOrPairLimitAsALimit) {
    Document doc = defaultDocument();
    // The default document already holds object 1, so starting at 2 ends with exactly kMaxObjects
    // objects.
    for (int id = 2; id <= kMaxObjects; ++id) doc["objects"][std::to_string(id)] = createObject("gear", id);
    doc["gears3d"] = Json::array();
    for (int id = 1; id <= kMaxPairs; ++id) doc["gears3d"].push_back(Json{{"type", "worm"}, {"id", id}});
    // Checked first, so that the refusals below can be put down to the single entry each copy
    // adds.
    ASSERT_TRUE(normaliseDocument(doc).ok()) << "the limits themselves are allowed";

    // Each case starts from its own copy of the full document, so just one of the two limits is
    // passed at a time.
    Document moreObjects = doc;
    moreObjects["objects"][std::to_string(kMaxObjects + 1)] = createObject("gear", kMaxObjects + 1);
    NormaliseResult refused = normaliseDocument(moreObjects);
    EXPECT_EQ(refused.refusalKind(), RefusalKind::Limit);
    EXPECT_EQ(refused.message(), "it has 2001 objects, and a document holds at most 2000");

    // The extra pair has no id, yet it counts: the limit goes by the number of entries.
    Document morePairs = doc;
    morePairs["gears3d"].push_back(Json{{"type", "bevel"}});
    refused = normaliseDocument(morePairs);
    EXPECT_EQ(refused.refusalKind(), RefusalKind::Limit);
    EXPECT_EQ(refused.message(), "it has 201 3D gear pairs, and a document holds at most 200");

    // The contrast to the two cases above: input that is no document gives the plain kind, so a
    // caller can tell it from a document that is too large.
    EXPECT_EQ(normaliseDocument(Json::array()).refusalKind(), RefusalKind::Plain);
}

} // namespace
} // namespace cogsmith

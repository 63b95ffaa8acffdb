/*
 * Pins the content of new documents and records, from key order and default values to the texts
 * shown for objects, lookup by id and the copying of view settings. Expected values are written
 * out in the tests, so changing a default in the document code means changing it here too. Records
 * are compared whole where possible, and their keys also as ordered lists, which makes an extra,
 * missing or moved key fail.
 */
#include "document/document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cogsmith {
namespace {

// 20 × π / 180 in radians. It is compared with exact equality, so a default that differs only in
// its last digit fails.
const double kDeg20 = 0.3490658503988659;
const double kDeg10 = 0.17453292519943295;

// Keys are collected in iteration order, so comparing the result with a list checks their order as
// well as their presence.
std::vector<std::string> keysOf(const Json& record) {
    std::vector<std::string> keys;
    for (auto it = record.begin(); it != record.end(); ++it) keys.push_back(it.key());
    return keys;
}

using Keys = std::vector<std::string>;

TEST(DefaultDocument, IsOneSelectedSpurGearDrivenAtSixRpm) {
    Document doc = defaultDocument();
    EXPECT_EQ(keysOf(doc), (Keys{"version", "settings", "drives", "objects", "rootId", "nextId",
                                 "nextDriveId", "selectedId"}));
    EXPECT_EQ(doc["version"], 1);
    EXPECT_EQ(doc["rootId"], 1);
    // Both counters stand one above the highest id in use: object 1 gives nextId 2, and drive 1
    // gives nextDriveId 2.
    EXPECT_EQ(doc["nextId"], 2);
    EXPECT_EQ(doc["nextDriveId"], 2);
    EXPECT_EQ(doc["selectedId"], 1);

    ASSERT_EQ(doc["objects"].size(), 1u);
    // Objects are stored under their id written as text, while the id field inside holds the
    // number.
    const Json& gear = doc["objects"]["1"];
    EXPECT_EQ(gear["id"], 1);
    EXPECT_EQ(gear["type"], "gear");
    EXPECT_EQ(gear["N"], 15);
    EXPECT_EQ(gear["module"], 2);
    EXPECT_EQ(gear["pressureAngle"].get<double>(), kDeg20);
    EXPECT_EQ(gear["hole"], (Json{{"type", "round"}, {"d", 5}}));
    EXPECT_EQ(gear["x"], 0);
    EXPECT_EQ(gear["y"], 0);
    // The root has no parent, stored as an explicit null.
    EXPECT_TRUE(gear["parentId"].is_null());

    EXPECT_EQ(doc["drives"], Json::parse(R"([{"id":1,"target":{"objectId":1,"member":null},
        "rpm":6,"load":{"mode":"torque","value":1}}])"));
    // defaultDrive() must equal the whole first drive, including its id 1 and its target, object
    // 1.
    EXPECT_EQ(defaultDrive(), doc["drives"][0]);

    EXPECT_EQ(keysOf(doc["settings"]),
              (Keys{"unitSystem", "scale", "theme", "grid", "guides", "labels", "centerMarks",
                    "curveTypes", "bezierNodes", "lineOfAction", "lostMotion", "visibility",
                    "projection", "curveTolerance"}));
    EXPECT_EQ(doc["settings"]["theme"], "blueprint");
    EXPECT_EQ(doc["settings"]["curveTolerance"], 0.002);
    EXPECT_EQ(doc["settings"]["scale"], 4);
}

// For each type, the type's own fields are checked first, then that createObject puts the shared
// keys in front of those same fields in the same order.
TEST(DefaultObjectFields, ListEachTypesOwnParametersInOrder) {
    struct Case {
        const char* type;
        Keys keys;
    };
    const Case cases[] = {
        {"gear", {"N", "module", "pressureAngle", "shift", "backlash", "thickness", "hole", "screws", "helix"}},
        {"internal", {"N", "module", "pressureAngle", "shift", "backlash", "rim", "thickness", "screws", "helix"}},
        {"rack", {"teeth", "module", "pressureAngle", "bodyHeight", "thickness", "display", "endMargin", "helix"}},
        {"planetary", {"sunN", "planetN", "ringN", "planets", "module", "pressureAngle", "backlash",
                       "autoShift", "rim", "thickness", "roles", "sunHole", "planetHole", "ringScrews", "helix"}},
        {"chain", {"chain", "wheels", "distanceTarget", "chamfer", "helix"}},
        {"belt", {"belt", "wheels", "distanceTarget", "thickness", "helix"}},
    };
    // One helix record is expected for all six types; gap is present but null.
    const Json helix = {{"form", "spur"}, {"angle", kDeg20}, {"hand", "right"}, {"gap", nullptr}};
    for (const auto& c : cases) {
        Json fields = defaultObjectFields(c.type);
        EXPECT_EQ(keysOf(fields), c.keys) << c.type;
        EXPECT_EQ(fields["helix"], helix) << c.type;
        Json object = createObject(c.type, 7);
        // The nine keys shared by every type. A new shared field has to be added here at the place
        // where createObject writes it.
        Keys expected = {"id", "type", "name", "parentId", "connection", "angle", "loadShare", "x", "y"};
        expected.insert(expected.end(), c.keys.begin(), c.keys.end());
        EXPECT_EQ(keysOf(object), expected) << c.type;
        EXPECT_EQ(object["id"], 7);
        EXPECT_EQ(object["type"], c.type);
    }
    // An unknown type gives null, not an empty record, so callers can tell it from a type without
    // fields.
    EXPECT_TRUE(defaultObjectFields("worm").is_null());
}

TEST(DefaultObjectFields, HoldTheDocumentedValues) {
    const Json screws = {{"count", 0}, {"r", 0}, {"d", 3}, {"angle", 0}};
    Json gear = defaultObjectFields("gear");
    EXPECT_EQ(gear["screws"], screws);

    Json planetary = defaultObjectFields("planetary");
    // The default set has one member in each of three roles, and none is "input2", the role that
    // asks for a drive of its own.
    EXPECT_EQ(planetary["roles"], (Json{{"sun", "input"}, {"carrier", "output"}, {"ring", "fixed"}}));
    EXPECT_EQ(planetary["sunHole"]["d"], 4);
    EXPECT_EQ(planetary["planetHole"]["d"], 3);
    EXPECT_EQ(planetary["ringScrews"], screws);

    Json chain = defaultObjectFields("chain");
    EXPECT_EQ(chain["chamfer"].get<double>(), kDeg10);
    // Whole wheels are compared, so the two may differ only as listed: 18 teeth with a 5 hole, and
    // 12 teeth with a 4 hole.
    EXPECT_EQ(chain["wheels"], Json::parse(R"([
        {"N":18,"hole":{"type":"round","d":5},"screws":{"count":0,"r":0,"d":3,"angle":0},"hub":{"side":"none","d":0,"w":0}},
        {"N":12,"hole":{"type":"round","d":4},"screws":{"count":0,"r":0,"d":3,"angle":0},"hub":{"side":"none","d":0,"w":0}}])"));

    Json belt = defaultObjectFields("belt");
    // Unlike chain wheels, belt wheels carry a diameter D next to N and have no hub record.
    EXPECT_EQ(belt["wheels"], Json::parse(R"([
        {"N":20,"D":30,"hole":{"type":"round","d":6},"screws":{"count":0,"r":0,"d":3,"angle":0}},
        {"N":32,"D":50,"hole":{"type":"round","d":8},"screws":{"count":0,"r":0,"d":3,"angle":0}}])"));

    Json rack = defaultObjectFields("rack");
    EXPECT_EQ(rack["display"], "fade");
    EXPECT_TRUE(rack["endMargin"].is_null());
}

// Two chains are created before one of them is edited, and a third is created afterwards. The
// second shows that existing objects share no nested records; the third shows that an edit cannot
// reach the defaults from which later objects are made.
TEST(CreateObject, NestedRecordsAreNotShared) {
    Json a = createObject("chain", 2);
    Json b = createObject("chain", 3);
    a["wheels"][0]["hub"]["side"] = "both";
    a["helix"]["form"] = "helical";
    EXPECT_EQ(b["wheels"][0]["hub"]["side"], "none");
    EXPECT_EQ(b["helix"]["form"], "spur");
    EXPECT_EQ(createObject("chain", 4)["wheels"][0]["hub"]["side"], "none");
}

TEST(ObjectNames, LabelsShortNamesAndReferences) {
    struct Case {
        const char* type;
        const char* label;
        const char* shortName;
    };
    // Short names come from the default fields: a gear with N 15 reads "N15", a rack with 16 teeth
    // "L16", and a chain lists both wheels as "N18/12".
    const Case cases[] = {
        {"gear", "Spur Gear", "N15"},
        {"internal", "Internal Gear", "N30"},
        {"rack", "Rack Gear", "L16"},
        {"planetary", "Planetary Gear Set", "N30-9-12"},
        {"chain", "Chain Wheel Set", "N18/12"},
        {"belt", "Belt Wheel Set", "N20/32"},
    };
    for (const auto& c : cases) {
        Json object = createObject(c.type, 3);
        EXPECT_EQ(typeLabel(c.type), c.label);
        EXPECT_EQ(shortName(object), c.shortName);
        // Without a name of its own an object shows its label and id, such as "Spur Gear 3". This
        // has to be checked before the name is set below.
        EXPECT_EQ(displayName(object), std::string(c.label) + " 3");
        EXPECT_EQ(objectReference(object), std::string("#3 ") + c.label);
        object["name"] = "Crank";
        // A name replaces the whole text, id included.
        EXPECT_EQ(displayName(object), "Crank");
    }
    // Unknown types give empty text rather than an error, both for the label and for the short
    // name.
    EXPECT_EQ(typeLabel("worm"), "");
    EXPECT_EQ(shortName(Json{{"type", "worm"}}), "");

    EXPECT_EQ(memberLabel("sun"), "Sun Gear");
    EXPECT_EQ(memberLabel("carrier"), "Planet Carrier");
    EXPECT_EQ(memberLabel("ring"), "Ring Gear");
}

TEST(ObjectTypes, AreTheSixKnownOnes) {
    for (auto type : kObjectTypes) EXPECT_TRUE(isObjectType(type));
    EXPECT_FALSE(isObjectType("worm"));
    // Matching is exact: empty text is no type, and "Gear" fails because case counts.
    EXPECT_FALSE(isObjectType(""));
    EXPECT_FALSE(isObjectType("Gear"));
}

TEST(FindObject, LooksUpByIdAndGivesNullOtherwise) {
    Document doc = defaultDocument();
    ASSERT_NE(findObject(doc, 1), nullptr);
    EXPECT_EQ((*findObject(doc, 1))["type"], "gear");
    // The pointer leads into the document itself, so a write through it must show up when the
    // object is read by its key.
    findObject(doc, 1)->operator[]("name") = "changed";
    EXPECT_EQ(doc["objects"]["1"]["name"], "changed");
    EXPECT_EQ(findObject(doc, 2), nullptr);
    const Document& constDoc = doc;
    EXPECT_NE(findObject(constDoc, 1), nullptr);
    // A document without objects, or with a list in their place, gives null like a missing id
    // does.
    EXPECT_EQ(findObject(Json::object(), 1), nullptr);
    EXPECT_EQ(findObject(Json{{"objects", Json::array()}}, 1), nullptr);
}

TEST(CopyViewSettings, CopiesOnlyTheElevenViewSettings) {
    Json target = defaultSettings();
    // The source differs from the defaults in unitSystem, scale and curveTolerance too, so copying
    // one of these by mistake would show. Its keys also stand in another order than in the
    // settings, which gives the last check something to catch.
    Json source = {{"unitSystem", "imperial"}, {"scale", 9}, {"curveTolerance", 0.01},
                   {"theme", "dark"},          {"visibility", "object"}, {"grid", false},
                   {"guides", false},          {"labels", false},        {"centerMarks", false},
                   {"curveTypes", true},       {"bezierNodes", true},    {"lineOfAction", true},
                   {"lostMotion", false},      {"projection", "perspective"}};
    copyViewSettings(target, source);
    for (auto key : kViewSettings) EXPECT_EQ(target[std::string(key)], source[std::string(key)]) << key;
    EXPECT_EQ(target["unitSystem"], "metric");
    EXPECT_EQ(target["scale"], 4);
    EXPECT_EQ(target["curveTolerance"], 0.002);
    EXPECT_EQ(keysOf(target), keysOf(defaultSettings())); // no key moved
}

} // namespace
} // namespace cogsmith

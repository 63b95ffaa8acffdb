/*
 * Exercises the worm, bevel and screw gear pair records that a document keeps as JSON in its
 * "gears3d" list. The record tests build a pair with newPair or parse one from text, pass it
 * through clampPair, normalisePair or normalisePairs, and check fields, key order or the typed
 * GearPair that readPair returns. The edit test instead works on one Document from start to end,
 * so each of its steps relies on the ids, types and modules the earlier steps left behind. Angles
 * are in radians throughout and are compared with a small tolerance.
 */
#include "document/gear_pair.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace cogsmith {
namespace {

constexpr double kDeg = std::numbers::pi / 180;

// Uses EXPECT_TRUE because the ASSERT macros need a function that returns void. After a failed
// parse the test therefore runs on with a null Json, and the later failures follow from the first.
Json parsed(const std::string& text) {
    auto v = parseJson(text);
    EXPECT_TRUE(v) << text;
    return v ? *v : Json();
}

// Reads the keys in iteration order, so that tests can pin where a field stands in the record as
// well as that it exists.
std::vector<std::string> keysOf(const Json& record) {
    std::vector<std::string> keys;
    for (auto it = record.begin(); it != record.end(); ++it) keys.push_back(it.key());
    return keys;
}

TEST(GearPairRecord, NewPairsHoldTheirTypesDefaults) {
    // The expected list fixes the order too: the fields up to "backlash" are shared by the pair
    // types and come first, the worm's own fields follow.
    const Json worm = newPair(PairType::Worm, 3);
    EXPECT_EQ(keysOf(worm), (std::vector<std::string>{"id", "type", "module", "pressureAngle", "bore1", "bore2",
                                                       "backlash", "starts", "N", "d1", "hand", "length", "faceWidth",
                                                       "wheel", "shaftD", "shaftLen"}));
    EXPECT_EQ(worm["id"], 3);
    EXPECT_EQ(worm["bore2"], 8);
    EXPECT_EQ(worm["wheel"], "cylindrical");
    EXPECT_NEAR(worm["pressureAngle"].get<double>(), 20 * kDeg, 1e-15);

    const Json bevel = newPair(PairType::Bevel, 1);
    EXPECT_EQ(bevel["hand"], "left");
    EXPECT_NEAR(bevel["shaftAngle"].get<double>(), std::numbers::pi / 2, 1e-15);
    EXPECT_FALSE(bevel.contains("starts"));

    // The default of a shared field can depend on the type: bore2 is 6 here and 8 for a worm.
    const Json screw = newPair(PairType::Screw, 1);
    EXPECT_EQ(screw["bore2"], 6);
    EXPECT_EQ(screw["face1"], 16);
    EXPECT_NEAR(screw["helix"].get<double>(), std::numbers::pi / 4, 1e-15);
    // Clamping must leave the defaults of each type alone, or a newly made pair would change the
    // first time it is clamped.
    for (PairType type : {PairType::Worm, PairType::Bevel, PairType::Screw})
        EXPECT_EQ(clampPair(newPair(type, 1)), newPair(type, 1)) << "the defaults lie within the limits";
}

TEST(GearPairRecord, ChangingTheTypeCarriesTheSharedFieldsOver) {
    // The worm gets values set by hand in both shared and worm fields, so that the comparison
    // below shows which of them travel.
    Json worm = newPair(PairType::Worm, 7);
    worm["module"] = 1.5;
    worm["pressureAngle"] = 25 * kDeg;
    worm["bore1"] = 6;
    worm["bore2"] = 9;
    worm["backlash"] = 0.2;
    worm["starts"] = 3;
    worm["faceWidth"] = 20;
    // The third argument is the record to take values from. Both types have a faceWidth, yet the
    // worm's 20 must not come through: sharing a name is not enough, a field has to be among the
    // five keys copied below.
    const Json bevel = newPair(PairType::Bevel, 7, &worm);
    Json expected = newPair(PairType::Bevel, 7);
    for (const char* key : {"module", "pressureAngle", "bore1", "bore2", "backlash"}) expected[key] = worm[key];
    EXPECT_EQ(bevel, expected) << "every other field takes the bevel default";

    // The defaults that depend on the module are brought into its limits.
    worm["module"] = 20;
    // The worm's default d1 of 20 is too small for module 20 and rises to 2 * 20 = 40. The length
    // likewise rises to its lower limit of pi times the module.
    const Json big = newPair(PairType::Worm, 7, &worm);
    EXPECT_EQ(big["d1"], 40);
    EXPECT_NEAR(big["length"].get<double>(), 20 * std::numbers::pi, 1e-12);
    EXPECT_EQ(big["faceWidth"], 20);
}

TEST(GearPairRecord, ClampingUsesTheRecordsModule) {
    // Limits that scale are worked out from the record's module, or from the default 2 when it has
    // none. So d1 of 1 rises to 2 * 2 = 4, while at module 0.5 a d1 of 30 falls to 20. The offset
    // may go 0.15 * module * N2 either way, here 0.15 * 2 * 40 = 12. The same record appears twice
    // where two of its fields are checked.
    struct Case {
        const char* record;
        const char* key;
        double expected;
    } cases[] = {
        {R"({"type":"worm","starts":2.6})", "starts", 3},
        {R"({"type":"worm","starts":2.5})", "starts", 3},
        {R"({"type":"worm","starts":9})", "starts", 6},
        {R"({"type":"worm","d1":1})", "d1", 4},
        {R"({"type":"worm","module":0.5,"d1":30})", "d1", 20},
        {R"({"type":"worm","module":0.5,"d1":30})", "module", 0.5},
        {R"({"type":"worm","module":80,"d1":30})", "d1", 100},
        {R"({"type":"worm","module":1,"backlash":3})", "backlash", 1},
        {R"({"type":"worm","length":1})", "length", 2 * std::numbers::pi},
        {R"({"type":"worm","shaftLen":-4})", "shaftLen", 0},
        {R"({"type":"worm","pressureAngle":1})", "pressureAngle", 35 * kDeg},
        {R"({"type":"worm","module":"big"})", "module", 2},
        {R"({"type":"worm","N":null})", "N", 30},
        {R"({"type":"bevel","N2":40,"offset":100})", "offset", 0.15 * 2 * 40},
        {R"({"type":"bevel","N2":40,"offset":-100})", "offset", -0.15 * 2 * 40},
        {R"({"type":"bevel","shaftAngle":3.5})", "shaftAngle", 160 * kDeg},
        {R"({"type":"screw","helix":0.1})", "helix", 25 * kDeg},
        {R"({"type":"screw","N1":3,"face2":1000})", "N1", 5},
        {R"({"type":"screw","N1":3,"face2":1000})", "face2", 200},
        {R"({"type":"screw","bore1":900})", "bore1", 500},
    };
    // A number outside its limits moves to the nearest one, but a value of the wrong kind takes
    // the default: module "big" gives 2 and N null gives 30. Counts are rounded with halves going
    // up, so 2.5 starts become 3. The angle limits are easy to misread in radians: 3.5 is about
    // 200 degrees and comes down to 160, and 0.1 is under 6 degrees and rises to 25.
    for (const Case& c : cases) {
        std::optional<Json> pair = normalisePair(parsed(c.record));
        ASSERT_TRUE(pair) << c.record;
        EXPECT_NEAR((*pair)[c.key].get<double>(), c.expected, 1e-12) << c.record;
    }
    // A word outside the allowed set falls back to the default, one inside it stays.
    const Json words = *normalisePair(parsed(R"({"type":"worm","hand":"up","wheel":"throated"})"));
    EXPECT_EQ(words["hand"], "right");
    EXPECT_EQ(words["wheel"], "throated");
    // The comparison above would also pass for 3.0, so the stored kind is checked here: a rounded
    // count must be an integer.
    EXPECT_TRUE(normalisePair(parsed(R"({"type":"worm","starts":2.6})"))->at("starts").is_number_integer());
}

TEST(GearPairRecord, NormalisingDropsUnknownTypesTheLegacySpeedAndOtherTypesFields) {
    // The type decides which fields a record has, so one without a known type name is dropped
    // whole, whatever else it holds.
    for (const char* dropped : {R"({"type":"helix","id":1})", R"({"id":1})", R"({"type":7})", "[1]", "null"})
        EXPECT_FALSE(normalisePair(parsed(dropped))) << dropped;

    // A bevel counts teeth in N1 and N2, so the worm's N goes although N1 stays. In the same way
    // face1 belongs to the screw, and starts and d1 to the worm.
    const Json pair = *normalisePair(parsed(R"({"id":2,"type":"bevel","rpm":30,"starts":2,"d1":20,"N":40,
                                                "N1":20,"face1":4,"colour":"red","hand":"right"})"));
    for (const char* gone : {"rpm", "starts", "d1", "N", "face1"}) EXPECT_FALSE(pair.contains(gone)) << gone;
    EXPECT_EQ(pair["N1"], 20);
    EXPECT_EQ(pair["hand"], "right");
    EXPECT_EQ(pair["colour"], "red") << "a field no type knows stays";
    EXPECT_EQ(pair["faceWidth"], 10);
    EXPECT_EQ(keysOf(pair).front(), "id");

    // Stored keys keep their place, the defaults missing follow in their order.
    const Json ordered = *normalisePair(parsed(R"({"type":"screw","N2":30,"id":3})"));
    EXPECT_EQ(keysOf(ordered), (std::vector<std::string>{"type", "N2", "id", "module", "pressureAngle", "bore1",
                                                          "bore2", "backlash", "N1", "helix", "hand", "face1",
                                                          "face2"}));
    EXPECT_EQ(keysOf(*normalisePair(parsed(R"({"type":"screw"})"))).front(), "id") << "a missing id goes in front";
}

TEST(GearPairRecord, TheListGetsUniqueIdsAndNormalisesToItself) {
    // Traced through: 4 is kept, the screw without an id gets 5, the second 4 becomes 6, 2.0
    // counts as 2, and -3 and "1" are unusable and become 7 and 8. The helix and the bare 5 are
    // dropped, and the helix's id 9 does not push the new ids up.
    const Json list = normalisePairs(parsed(R"([
        {"type":"worm","id":4}, {"type":"screw"}, {"type":"bevel","id":4}, {"type":"helix","id":9},
        {"type":"screw","id":2.0}, {"type":"worm","id":-3}, {"type":"worm","id":"1"}, 5])"));
    std::vector<int> ids;
    for (const Json& pair : list) ids.push_back(pair["id"].get<int>());
    EXPECT_EQ(ids, (std::vector<int>{4, 5, 6, 2, 7, 8}));
    EXPECT_EQ(normalisePairs(list), list);
    // Comparing the text as well catches a change in how a number or key is written.
    EXPECT_EQ(writeJson(normalisePairs(list)), writeJson(list));

    EXPECT_EQ(normalisePairs(parsed(R"({"type":"worm"})")), Json::array()) << "not a list";
    // Past the last id there is, a missing one takes the smallest free id.
    const Json top = normalisePairs(parsed(R"([{"type":"worm","id":1000000000},{"type":"worm"},{"type":"worm"}])"));
    EXPECT_EQ(top[1]["id"], 1);
    EXPECT_EQ(top[2]["id"], 2);
    EXPECT_EQ(normalisePairs(top), top);
}

TEST(GearPairRecord, ReadsTheTypedRecord) {
    // readPair is given a complete record here: bore2 is not in the text, and its 8 below is the
    // default that normalisePair filled in.
    const GearPair worm = readPair(*normalisePair(
        parsed(R"({"id":5,"type":"worm","module":1.5,"starts":2,"N":41,"hand":"left","wheel":"throated"})")));
    EXPECT_EQ(worm.id, 5);
    EXPECT_EQ(worm.type(), PairType::Worm);
    EXPECT_EQ(worm.module, 1.5);
    // An assertion, because the lines below dereference the result; type() tells which of the
    // accessors holds the fields.
    ASSERT_TRUE(worm.worm());
    EXPECT_EQ(worm.worm()->starts, 2);
    EXPECT_EQ(worm.worm()->N, 41);
    EXPECT_EQ(worm.worm()->hand, Hand::Left);
    EXPECT_EQ(worm.worm()->wheel, WormWheel::Throated);
    EXPECT_EQ(worm.bore2, 8);

    const GearPair bevel = readPair(newPair(PairType::Bevel, 1));
    ASSERT_TRUE(bevel.bevel());
    EXPECT_EQ(bevel.bevel()->hand, Hand::Left);
    EXPECT_EQ(bevel.bevel()->teeth, BevelTeeth::Straight);

    Document doc = defaultDocument();
    EXPECT_TRUE(readPairs(doc).empty());
    doc["gears3d"] = Json::array({newPair(PairType::Screw, 2), newPair(PairType::Worm, 1)});
    const std::vector<GearPair> pairs = readPairs(doc);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].type(), PairType::Screw);
    EXPECT_EQ(pairs[0].bore2, 6);
    // The search goes by id, not by place, and the result points into the document itself. Adding
    // or removing pairs can therefore leave such a pointer dangling.
    EXPECT_EQ(findPair(doc, 1), &doc["gears3d"][1]);
    EXPECT_EQ(findPair(doc, 3), nullptr);
}

TEST(GearPairRecord, NamesAndLabels) {
    EXPECT_EQ(pairTypeFromName("screw"), PairType::Screw);
    EXPECT_FALSE(pairTypeFromName("helix"));
    EXPECT_EQ(pairTypeLabel(PairType::Bevel), "Bevel Gear");
    // The second argument is the index of the member, 0 for the first gear and 1 for the second.
    EXPECT_EQ(pairMemberName(PairType::Worm, 1), "Wheel");
    EXPECT_EQ(pairMemberName(PairType::Bevel, 0), "Pinion");
    EXPECT_EQ(pairMemberName(PairType::Screw, 1), "Gear 2");
}

TEST(GearPairEdits, AddChangeSetAndRemove) {
    Document doc = defaultDocument();
    EXPECT_EQ(addPair(doc, PairType::Worm), 1);
    EXPECT_EQ(addPair(doc, PairType::Screw), 2);
    // Renumbering the first pair to 5 leaves ids 5 and 2. The next one must be 6, so the gap at 3
    // and 4 is not filled and the length of the list plays no part.
    doc["gears3d"][0]["id"] = 5;
    EXPECT_EQ(addPair(doc, PairType::Bevel), 6) << "the largest id + 1";

    doc["gears3d"][0]["module"] = 3;
    // The pair is replaced where it stands: it keeps its id and its index 0, and module 3 carries
    // over.
    ASSERT_TRUE(changePairType(doc, 5, PairType::Screw));
    EXPECT_EQ(doc["gears3d"][0]["type"], "screw");
    EXPECT_EQ(doc["gears3d"][0]["module"], 3);
    EXPECT_EQ(doc["gears3d"][0]["id"], 5);
    EXPECT_FALSE(changePairType(doc, 9, PairType::Worm));

    // Numbers in a patch are clamped, not refused. N1 of 2.6 would round to 3, but the least is 5,
    // and face1 stops at 300, which is 100 times the module of 3.
    ASSERT_TRUE(setPairFields(doc, 5, parsed(R"({"N1":2.6,"hand":"left","face1":1000})")));
    EXPECT_EQ(doc["gears3d"][0]["N1"], 5);
    EXPECT_EQ(doc["gears3d"][0]["hand"], "left");
    EXPECT_EQ(doc["gears3d"][0]["face1"], 300);

    // Refusals change nothing, even the fields of the patch that were fine.
    const Document before = doc;
    // Pair 5 is a screw by now and 6 is a bevel. Unlike normalising, a patch with a wrong word or
    // kind of value is refused instead of taking the default. The type is not a field to patch
    // either; changePairType is the way to change it.
    struct Case {
        int id;
        const char* patch;
        const char* reason;
    } cases[] = {
        {9, R"({"N1":20})", "No 3D gear pair 9"},
        {5, R"({"N1":20,"starts":2})", R"(3D gear pair 5 (Screw Gear) has no field "starts")"},
        {5, R"({"type":"worm"})", R"(3D gear pair 5 (Screw Gear) has no field "type")"},
        {5, R"({"N1":20,"hand":"up"})", R"("hand" must be "right" or "left")"},
        {5, R"({"N1":"20"})", R"("N1" must be a number)"},
        {6, R"({"teeth":true})", R"("teeth" must be "straight" or "spiral")"},
    };
    for (const Case& c : cases) {
        Status refused = setPairFields(doc, c.id, parsed(c.patch));
        EXPECT_FALSE(refused) << c.patch;
        EXPECT_EQ(refused.message(), c.reason);
        EXPECT_EQ(doc, before) << c.patch;
    }

    // Removing a pair must also clear what refers to it: the selection, and the illustration whose
    // sel3d names it. Illustrations of another pair, or of none, stay.
    doc["selected3d"] = 5;
    doc["illustrations"] = parsed(R"([{"id":1,"sel3d":5},{"id":2,"sel3d":2},{"id":3,"sel3d":null}])");
    ASSERT_TRUE(removePair(doc, 5));
    EXPECT_FALSE(doc.contains("selected3d"));
    EXPECT_EQ(doc["illustrations"], parsed(R"([{"id":2,"sel3d":2},{"id":3,"sel3d":null}])"));
    ASSERT_EQ(doc["gears3d"].size(), 2u);
    EXPECT_EQ(doc["gears3d"][0]["id"], 2);
    EXPECT_FALSE(removePair(doc, 5));
}

} // namespace
} // namespace cogsmith

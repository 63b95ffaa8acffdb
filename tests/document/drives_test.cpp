/*
 * Checks that syncDrives brings a document's drive list in line with its objects: the root's drive
 * first, then one drive for each planetary member whose role is "input2". Each test builds a
 * document, edits objects, roles or drives directly in the records, calls syncDrives and compares
 * the targets, ids and settings that result. Direct edits like these reach the drive list only
 * through that call.
 */
#include "document/drives.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace cogsmith {
namespace {

// Each set hangs on object 1 by an axle, so the tests differ only in ids and roles.
Json planetary(int id, const char* sun, const char* carrier, const char* ring) {
    Json p = createObject("planetary", id);
    p["parentId"] = 1;
    p["connection"] = "axle";
    p["roles"] = Json{{"sun", sun}, {"carrier", carrier}, {"ring", ring}};
    return p;
}

// Stores the object under its id as text. nextId is not raised, so it can end up below an id added
// here.
void add(Document& doc, const Json& object) {
    doc["objects"][std::to_string(object["id"].get<int>())] = object;
}

using Target = std::pair<int, std::string>;

// Flattens each target to an id and a member, with "" for a null member, so the root's drive reads
// {1, ""}.
std::vector<Target> targetsOf(const Document& doc) {
    std::vector<Target> out;
    for (const Json& d : doc["drives"])
        out.emplace_back(d["target"]["objectId"].get<int>(),
                         d["target"]["member"].is_null() ? "" : d["target"]["member"].get<std::string>());
    return out;
}

TEST(SyncDrives, OneDrivePerInput2MemberInIdAndMemberOrder) {
    Document doc = defaultDocument();
    // Stored out of id order on purpose: the drives follow ascending ids.
    add(doc, planetary(12, "output", "input2", "input"));
    // Ids must be ordered as numbers: compared as text, "12" would come before "3".
    add(doc, planetary(3, "input2", "output", "input2"));
    add(doc, planetary(5, "input", "output", "fixed"));
    syncDrives(doc);
    // Set 5 gets no drive because plain "input" does not ask for one. Within set 3 the sun comes
    // before the ring.
    EXPECT_EQ(targetsOf(doc),
              (std::vector<Target>{{1, ""}, {3, "sun"}, {3, "ring"}, {12, "carrier"}}));
    // New drives take ids 2 to 4 in list order and stand still without load, unlike the first
    // drive with its 6 rpm and torque 1.
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(doc["drives"][i]["id"], i + 1);
        EXPECT_EQ(doc["drives"][i]["rpm"], 0);
        EXPECT_EQ(doc["drives"][i]["load"], (Json{{"mode", "torque"}, {"value", 0}}));
    }
    EXPECT_EQ(doc["nextDriveId"], 5);

    // Running it again changes nothing.
    Document again = doc;
    syncDrives(again);
    // Comparing the written text catches a changed key order as well as changed values.
    EXPECT_EQ(writeJson(again), writeJson(doc));
}

TEST(SyncDrives, KeepsExistingDrivesWithTheirSettingsAndDropsStaleOnes) {
    Document doc = defaultDocument();
    add(doc, planetary(2, "input", "output", "input2"));
    add(doc, planetary(4, "input2", "output", "input"));
    // Drive 5 is the stale one, since the sun of set 2 is only "input". Drives 7 and 6 are both
    // wanted but stored in the wrong order.
    doc["drives"] = Json::parse(R"([
        {"id":1,"target":{"objectId":1,"member":null},"rpm":-3,"load":{"mode":"power","value":40},"backForth":{"on":true}},
        {"id":7,"target":{"objectId":4,"member":"sun"},"rpm":11,"load":{"mode":"torque","value":0},"backForth":{"on":true,"interval":5}},
        {"id":5,"target":{"objectId":2,"member":"sun"},"rpm":8,"load":{"mode":"torque","value":0}},
        {"id":6,"target":{"objectId":2,"member":"ring"},"rpm":2,"load":{"mode":"torque","value":0}}])");
    doc["nextDriveId"] = 8;
    Json drive7 = doc["drives"][1];
    Json drive6 = doc["drives"][3];
    syncDrives(doc);

    ASSERT_EQ(doc["drives"].size(), 3u);
    EXPECT_EQ(doc["drives"][0]["rpm"], -3);
    // The missing interval is not filled in: kept drives stay as they were stored.
    EXPECT_EQ(doc["drives"][0]["backForth"], (Json{{"on", true}}));
    EXPECT_EQ(doc["drives"][1], drive6); // object 2 before object 4
    EXPECT_EQ(doc["drives"][2], drive7);
    EXPECT_EQ(doc["nextDriveId"], 8); // nothing new handed out

    // The ring stops being driven: its drive goes, settings and all.
    doc["objects"]["2"]["roles"]["ring"] = "fixed";
    syncDrives(doc);
    EXPECT_EQ(targetsOf(doc), (std::vector<Target>{{1, ""}, {4, "sun"}}));
    // Driven again, it gets a fresh drive with a new id.
    doc["objects"]["2"]["roles"]["ring"] = "input2";
    syncDrives(doc);
    // The new drive takes 8 from nextDriveId; neither the old id 6 nor the old speed 2 comes back.
    EXPECT_EQ(doc["drives"][1]["id"], 8);
    EXPECT_EQ(doc["drives"][1]["rpm"], 0);
}

TEST(SyncDrives, DriveOneAlwaysTurnsTheRoot) {
    Document doc = defaultDocument();
    doc["drives"][0]["target"] = Json{{"objectId", 9}, {"member", "sun"}, {"note", "kept"}};
    doc["rootId"] = 1;
    syncDrives(doc);
    // Only objectId and member are corrected; other keys of the target survive.
    EXPECT_EQ(doc["drives"][0]["target"], (Json{{"objectId", 1}, {"member", nullptr}, {"note", "kept"}}));

    // A drive list that lost every drive gets one at full default speed.
    doc["drives"] = Json::array();
    doc["nextDriveId"] = 4;
    syncDrives(doc);
    // The new root drive takes its id from the counter, so the first drive need not have id 1.
    EXPECT_EQ(doc["drives"], Json::parse(R"([{"id":4,"target":{"objectId":1,"member":null},
        "rpm":6,"load":{"mode":"torque","value":1}}])"));
    EXPECT_EQ(doc["nextDriveId"], 5);
}

TEST(SyncDrives, NeverHandsOutADriveIdThatIsInUse) {
    Document doc = defaultDocument();
    add(doc, planetary(2, "input", "output", "input2"));
    doc["drives"].push_back(Json::parse(
        R"({"id":6,"target":{"objectId":2,"member":"ring"},"rpm":1,"load":{"mode":"torque","value":0}})"));
    doc["objects"]["2"]["roles"]["sun"] = "input2";
    // Ids 1 and 6 are in use. The new drive must get 7, one above the largest, although 2 is free,
    // and the counter moves on to 8.
    doc["nextDriveId"] = 2; // stale
    syncDrives(doc);
    // The list follows the members, not the ids, so new drive 7 stands before the older drive 6.
    EXPECT_EQ(targetsOf(doc), (std::vector<Target>{{1, ""}, {2, "sun"}, {2, "ring"}}));
    EXPECT_EQ(doc["drives"][1]["id"], 7);
    EXPECT_EQ(doc["drives"][2]["id"], 6);
    EXPECT_EQ(doc["nextDriveId"], 8);
}

} // namespace
} // namespace cogsmith

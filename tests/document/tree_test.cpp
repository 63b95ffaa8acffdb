/*
 * Grows small documents from the default one and checks the edits that keep an object tree
 * consistent: adding, retyping, reconnecting and removing objects, and sharing values between
 * meshing ones. Tests call addChild through the fixture, overwrite fields directly where they need
 * a special starting state, then run one edit and read the JSON back. The fixture's document and
 * type memory last for one test, so loops that need a clean start assign a new default document.
 * Expected angles depend on the order in which children were added, because each new child is
 * placed clear of the earlier ones.
 */
#include "document/tree.h"

#include "document/field_limits.h"
#include "document/gear_pair.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace cogsmith {
namespace {

constexpr double kPi = std::numbers::pi;
// Directions are stored in radians; the tests multiply by this to state them in degrees.
constexpr double kDeg = kPi / 180;

// The id must exist, as the pointer found is dereferenced at once.
Json& object(Document& doc, int id) { return *findObject(doc, id); }

// A document grown from the default one: each step adds `type` under `parent`
// and must be accepted.
class TreeTest : public ::testing::Test {
protected:
    Document doc = defaultDocument();
    // Remembers an object's fields by type, so that a later change back to that type can restore
    // them. Refused and accepted changes in a test share the same memory.
    TypeMemory bank;

    int add(int parent, const char* type) {
        // ASSERT macros need a function returning void, so a refusal is recorded with EXPECT and
        // -1 is handed back, an id that no object here has.
        std::optional<int> id = addChild(doc, parent, type);
        EXPECT_TRUE(id) << type << " under " << parent;
        return id.value_or(-1);
    }
    // Mostly a direction in radians, but for a gear meshing with a rack the same field holds its
    // distance along the rack in millimetres.
    double angle(int id) { return object(doc, id)["angle"].get<double>(); }
    std::string connection(int id) { return object(doc, id)["connection"].get<std::string>(); }
};

TEST(ConnectionRules, FollowTheTableForEveryPair) {
    // One row per parent type, columns in the type order gear, internal, rack,
    // planetary, chain, belt; "am" = axle, mesh.
    const char* table[6][6] = {
        {"am", "am", "m", "a", "a", "a"}, {"am", "a", "", "a", "a", "a"}, {"m", "", "", "", "", ""},
        {"a", "a", "", "a", "a", "a"},    {"a", "a", "", "a", "a", "a"},  {"a", "a", "", "a", "a", "a"},
    };
    for (int p = 0; p < 6; ++p) {
        for (int c = 0; c < 6; ++c) {
            std::vector<std::string> expected;
            // The letters also fix the order of the result: "am" must give axle before mesh, and
            // an empty string means that the pair can't be connected.
            for (const char* k = table[p][c]; *k; ++k) expected.push_back(*k == 'a' ? "axle" : "mesh");
            EXPECT_EQ(allowedConnections(kObjectTypes[p], kObjectTypes[c]), expected)
                << kObjectTypes[p] << " / " << kObjectTypes[c];
        }
    }
    EXPECT_TRUE(allowedConnections("gear", "worm").empty());
}

TEST(ConnectionRules, DefaultConnectionPrefersTheGivenKindThenMesh) {
    // The preferred kind counts only if the pair allows it. A gear and a rack can't share an axle,
    // so mesh is taken; two internal gears can't mesh, so axle is what remains; a pair with no
    // connection gives nullopt.
    EXPECT_EQ(defaultConnection("gear", "gear"), "mesh");
    EXPECT_EQ(defaultConnection("gear", "gear", "axle"), "axle");
    EXPECT_EQ(defaultConnection("gear", "rack", "axle"), "mesh");
    EXPECT_EQ(defaultConnection("internal", "internal", "mesh"), "axle");
    EXPECT_EQ(defaultConnection("rack", "planetary"), std::nullopt);
}

TEST_F(TreeTest, NewMeshChildrenSpreadAroundTheirParent) {
    int second = add(1, "gear");
    EXPECT_EQ(second, 2);
    EXPECT_EQ(connection(2), "mesh");
    EXPECT_EQ(angle(2), 0);
    EXPECT_EQ(doc["selectedId"], 2);
    EXPECT_EQ(doc["nextId"], 3);
    add(1, "gear"); // 0° to 45° are within 55° of the first child
    EXPECT_NEAR(angle(3), 60 * kDeg, 1e-12);

    // Axle children take no direction; chain sets do.
    EXPECT_EQ(angle(add(1, "planetary")), 0);
    // With 0° and 60° taken, 120° is the first candidate far enough from both.
    EXPECT_NEAR(angle(add(1, "chain")), 120 * kDeg, 1e-12);

    // A child of #2 keeps clear of the way back to #1.
    object(doc, 2)["angle"] = kPi;
    // #2 now lies at 180° from #1, so seen from #2 the way back is 0°. That direction blocks the
    // search just as a child at 0° would.
    EXPECT_NEAR(initialMeshAngle(doc, 2), 60 * kDeg, 1e-12);
}

TEST_F(TreeTest, CandidatesPastHalfATurnAreStoredWrapped) {
    // The angles are set outright after each add, so the search below starts from exact positions
    // and not from what addChild chose.
    for (double a : {0.0, 60.0, 120.0}) object(doc, add(1, "gear"))["angle"] = a * kDeg;
    // Half a turn is stored as +π, never −π.
    EXPECT_EQ(initialMeshAngle(doc, 1), kPi);
    object(doc, add(1, "gear"))["angle"] = kPi;
    // With 180° taken too the first clear candidate is 240°, stored as −120°.
    EXPECT_NEAR(initialMeshAngle(doc, 1), -120 * kDeg, 1e-12);
}

TEST_F(TreeTest, AParentSurroundedOnFourSidesGivesAngleZero) {
    // Every direction is now at most 45° from a child, less than the 55° wanted, so no candidate
    // is clear and the search falls back to 0.
    for (double a : {0.0, 90.0, 180.0, -90.0}) object(doc, add(1, "gear"))["angle"] = a * kDeg;
    EXPECT_EQ(initialMeshAngle(doc, 1), 0);
}

TEST_F(TreeTest, GearsOnARackGoBeyondTheOnesAlreadyThere) {
    int rack = add(1, "rack");
    int first = add(rack, "gear");
    EXPECT_EQ(connection(first), "mesh");
    EXPECT_EQ(angle(first), 38); // 17 + 17 + 2·2
    EXPECT_EQ(angle(add(rack, "gear")), 76);
    // A helical rack counts its teeth with the transverse module.
    object(doc, rack)["helix"]["form"] = "helical";
    // The probe is never put into the document, so it can't count as one of the gears already on
    // the rack.
    Json probe = createObject("gear", 99);
    double tip = 2 / std::cos(20 * kDeg) * 8.5;
    // Half of 17 teeth times the transverse module 2 / cos 20° is about 18.09. Added to the last
    // gear's position 76, its radius 17 and the gap of 4, that makes 115.09, rounded up to 116.
    EXPECT_EQ(initialRackDistance(doc, object(doc, rack), probe), std::ceil(76 + 17 + tip + 4));
}

TEST_F(TreeTest, AGearOnARackAvoidsTheRackNotItsContactDistance) {
    int rack = add(1, "rack"); // at angle 0: the rack lies to the right of #1
    int onRack = add(rack, "gear");
    ASSERT_EQ(angle(onRack), 38);
    // Direction back to the rack is the rack's direction (0), whatever 38 mm
    // would read as in radians.
    EXPECT_NEAR(initialMeshAngle(doc, onRack), 60 * kDeg, 1e-12);
    object(doc, rack)["angle"] = kPi;
    // With the rack turned to 180°, the way back no longer blocks 0°, which is tried first.
    EXPECT_EQ(initialMeshAngle(doc, onRack), 0);
}

TEST_F(TreeTest, APinionInARingIsKeptSmallerThanTheRing) {
    struct Case {
        int ringN;
        int pinionN;
    } cases[] = {{20, 12}, {12, 4}, {40, 15}};
    // Rings of 20 and 12 teeth start their pinion eight teeth lower, while a ring of 40 gives 15
    // and not 32. The document is renewed for each case so that no earlier pinion limits the ring.
    for (const Case& c : cases) {
        doc = defaultDocument();
        ASSERT_TRUE(changeType(doc, 1, "internal", bank).ok());
        object(doc, 1)["N"] = c.ringN;
        int pinion = add(1, "gear");
        EXPECT_EQ(object(doc, pinion)["N"], c.pinionN) << c.ringN;
        EXPECT_EQ(teethRange(doc, pinion).max, c.ringN - 1);
        // Written straight into the JSON to get past the limits; clampTeeth must then bring it
        // back, for example to 19 in a ring of 20.
        object(doc, pinion)["N"] = 500;
        clampTeeth(doc, pinion);
        EXPECT_EQ(object(doc, pinion)["N"], c.ringN - 1);
        // The ring in turn needs one tooth more than the pinion.
        EXPECT_EQ(teethRange(doc, 1).min, c.ringN);
    }
}

TEST_F(TreeTest, ARingAroundAGearWithTheMostTeethStaysWithinTheLimit) {
    const int most = static_cast<int>(fieldLimit("gear", "N")->max);
    object(doc, 1)["N"] = most;
    const int child = add(1, "gear");
    // A ring needs a tooth more than the gear inside it, but that gear already has the highest
    // count the field allows. The ring therefore stops at the limit and the gear gives up a tooth.
    ASSERT_TRUE(changeType(doc, child, "internal", bank).ok());
    EXPECT_EQ(object(doc, child)["N"], most) << "never past the field's limit";
    EXPECT_EQ(object(doc, 1)["N"], most - 1) << "the gear inside keeps a tooth fewer";
    EXPECT_EQ(teethRange(doc, child).min, most);
    // Through a connection made later, too.
    ASSERT_TRUE(setConnection(doc, child, "axle"));
    // On an axle the two counts are independent, so the gear can go back to the limit. Meshing
    // again has to settle the conflict a second time.
    object(doc, 1)["N"] = most;
    ASSERT_TRUE(setConnection(doc, child, "mesh"));
    EXPECT_EQ(object(doc, child)["N"], most);
    EXPECT_EQ(object(doc, 1)["N"], most - 1);
}

TEST_F(TreeTest, RefusedTypeChangesGiveTheirReasons) {
    int rack = add(1, "rack");
    int onRack = add(rack, "gear");
    int planet = add(1, "planetary");
    int underPlanet = add(planet, "gear");
    int ring = add(1, "internal");
    int underRing = add(ring, "gear");
    // The reasons name the object that blocks the change: for the driver it is the first child
    // that couldn't stay connected, otherwise the parent. The last case uses an id that doesn't
    // exist.
    struct Case {
        int id;
        const char* type;
        const char* reason;
    } cases[] = {
        {1, "rack", "The driver can't be a rack"},
        {1, "planetary", "Child #2 (Rack Gear) can't connect to a Planetary Gear Set"},
        {onRack, "internal", "Internal Gear can't connect to a Rack Gear"},
        {underPlanet, "rack", "Rack Gear can't connect to a Planetary Gear Set"},
        {underRing, "rack", "Rack Gear can't connect to an Internal Gear"},
        {42, "gear", "No object"},
    };
    for (const Case& c : cases) {
        // The whole document is compared as text, so an edit made before the refusal was found
        // would show up in whatever field it touched.
        const std::string before = writeJson(doc);
        Status r = changeType(doc, c.id, c.type, bank);
        EXPECT_FALSE(r.ok()) << c.id << " " << c.type;
        EXPECT_EQ(r.message(), c.reason);
        EXPECT_EQ(writeJson(doc), before) << "a refusal changes nothing";
    }
    // Asking for the type an object already has is not a refusal.
    EXPECT_TRUE(canChangeType(doc, 1, "gear").ok());
}

TEST_F(TreeTest, ARackCanBecomeAGearOrARingUnderItsPinion) {
    int rack = add(1, "rack");
    EXPECT_TRUE(canChangeType(doc, rack, "gear").ok());
    EXPECT_TRUE(canChangeType(doc, rack, "internal").ok());
}

TEST_F(TreeTest, TheRootCanBecomeEveryTypeButARack) {
    for (std::string_view type : kObjectTypes) {
        Document d = defaultDocument();
        Status r = changeType(d, 1, type, bank);
        EXPECT_EQ(r.ok(), type != "rack") << type;
        if (!r.ok()) continue;
        EXPECT_EQ(object(d, 1)["type"], std::string(type));
        // For gear the type stays as it was, so the absence of a connection is checked for real
        // changes only.
        if (type != "gear") {
            EXPECT_FALSE(object(d, 1).contains("connection")) << type;
        }
        EXPECT_EQ(object(d, 1)["x"], 0);
    }
}

TEST_F(TreeTest, ChangingTypeAndBackRestoresFieldsButKeepsTheSharedModule) {
    Json& root = object(doc, 1);
    root["N"] = 23;
    root["shift"] = 0.25;
    root["backlash"] = 0.1;
    root["thickness"] = 9;
    root["hole"] = Json{{"type", "hex"}, {"d", 4}};
    // Leaving the gear type stores its fields in the bank. The module and pressure angle are then
    // changed on the planetary set, and the change back must take the tooth count 23 from the bank
    // but module 3 from the current object, not the remembered 2.
    ASSERT_TRUE(changeType(doc, 1, "planetary", bank).ok());
    EXPECT_EQ(object(doc, 1)["sunN"], 12);
    EXPECT_FALSE(object(doc, 1).contains("N"));
    setShared(doc, 1, "module", 3);
    setShared(doc, 1, "pressureAngle", 25 * kDeg);
    ASSERT_TRUE(changeType(doc, 1, "gear", bank).ok());
    // Looked up again after the type changes, since `root` was taken before them.
    const Json& back = object(doc, 1);
    EXPECT_EQ(back["N"], 23);
    EXPECT_EQ(back["shift"], 0.25);
    EXPECT_EQ(back["backlash"], 0.1);
    EXPECT_EQ(back["thickness"], 9);
    EXPECT_EQ(back["hole"]["type"], "hex");
    EXPECT_EQ(back["module"], 3);
    EXPECT_EQ(back["pressureAngle"], 25 * kDeg);
    // Leaving the planetary type filled its own entry, with the module it had at that moment.
    EXPECT_EQ(bank.at("planetary")["module"], 3);
}

TEST_F(TreeTest, ChildrenOfAGearTurnedRackGetContactDistancesAndBackDirections) {
    int middle = add(1, "gear");
    int a = add(middle, "gear");
    int b = add(middle, "gear");
    ASSERT_TRUE(setConnection(doc, a, "axle"));
    // This value must not survive the change to a rack, where it would be read as half a
    // millimetre instead of an angle.
    object(doc, a)["angle"] = 0.5; // an axle phase

    // A rack allows no axle children, so the first child has to change from axle to mesh, and both
    // need new positions.
    ASSERT_TRUE(changeType(doc, middle, "rack", bank).ok());
    EXPECT_EQ(connection(a), "mesh");
    EXPECT_EQ(connection(b), "mesh");
    // Contact distances in mm, one beyond the other, as if added in id order.
    EXPECT_EQ(angle(a), 38);
    EXPECT_EQ(angle(b), 76);
    // The axle child now meshes: it takes the group's module.
    EXPECT_EQ(object(doc, a)["module"], 2);

    ASSERT_TRUE(changeType(doc, middle, "gear", bank).ok());
    // Directions again, clear of the way back to #1 (at π) and of each other.
    EXPECT_NEAR(angle(a), 0, 1e-12);
    // The middle gear is at 0° from #1, so its way back is 180°. The first child takes 0° and this
    // one the next clear direction, 60°.
    EXPECT_NEAR(angle(b), 60 * kDeg, 1e-12);
}

TEST_F(TreeTest, ChangingTypeKeepsTheConnectionWhereAllowed) {
    int child = add(1, "gear");
    ASSERT_TRUE(setConnection(doc, child, "axle"));
    int grandchild = add(child, "planetary");
    ASSERT_TRUE(changeType(doc, child, "internal", bank).ok());
    // Mesh would be the default between a gear and a ring; axle stays because the pair allows it
    // too.
    EXPECT_EQ(connection(child), "axle");
    EXPECT_EQ(connection(grandchild), "axle");
    // A chain set has neither teeth nor a helix, so the tooth count goes and the form returns to
    // spur.
    ASSERT_TRUE(changeType(doc, child, "chain", bank).ok());
    EXPECT_EQ(connection(child), "axle");
    EXPECT_EQ(object(doc, child)["helix"]["form"], "spur");
    EXPECT_FALSE(object(doc, child).contains("N"));
    EXPECT_EQ(object(doc, child)["distanceTarget"], 70);
}

TEST_F(TreeTest, MeshingAgainSharesTheParentsModuleWithTheWholeGroup) {
    int child = add(1, "gear");
    ASSERT_TRUE(setConnection(doc, child, "axle"));
    // The axle cuts the child off from its parent's mesh group, so module 3 stays on this side
    // while #1 keeps 2. The grandchild meshes with the child and starts with 3.
    setShared(doc, child, "module", 3);
    int grandchild = add(child, "gear");
    EXPECT_EQ(object(doc, grandchild)["module"], 3);
    EXPECT_EQ(object(doc, 1)["module"], 2);
    // Joining the two groups lets the parent's side win: module 2 passes to the child and on
    // through its mesh to the grandchild.
    ASSERT_TRUE(setConnection(doc, child, "mesh"));
    EXPECT_EQ(object(doc, child)["module"], 2);
    EXPECT_EQ(object(doc, grandchild)["module"], 2);
    // setShared on a group member reaches the whole group.
    setShared(doc, grandchild, "pressureAngle", 25 * kDeg);
    for (int id : {1, child, grandchild}) EXPECT_EQ(object(doc, id)["pressureAngle"], 25 * kDeg) << id;
}

TEST_F(TreeTest, SharedAndHelixValuesAreClampedAsTheirFieldsClampThem) {
    int child = add(1, "gear");
    int set = add(1, "planetary");
    struct Case {
        int id;
        const char* key;
        Json value;
        double stored;
    } cases[] = {
        {child, "module", -2, 0.05},         {child, "module", 1e308, 100},
        {1, "pressureAngle", 90 * kDeg, 35 * kDeg}, {set, "module", 0, 0.05},
        {child, "module", 2.5, 2.5},
    };
    // The planetary set sits on an axle, so its module is changed apart from the gears' shared
    // one. Values inside the range, such as 2.5, pass unchanged.
    for (const Case& c : cases) {
        setShared(doc, c.id, c.key, c.value);
        EXPECT_NEAR(object(doc, c.id)[c.key].get<double>(), c.stored, 1e-15) << c.key << " " << c.value;
    }
    // The whole mesh group takes the clamped value.
    setShared(doc, child, "module", -2);
    EXPECT_EQ(object(doc, 1)["module"], 0.05);

    // 90° comes down to 45° and the negative gap up to 0, on both meshing gears.
    setHelix(doc, 1, Json{{"form", "helical"}, {"angle", kPi / 2}, {"gap", -3}});
    for (int id : {1, child}) {
        EXPECT_NEAR(object(doc, id)["helix"]["angle"].get<double>(), 45 * kDeg, 1e-15) << id;
        EXPECT_EQ(object(doc, id)["helix"]["gap"], 0) << id;
    }
    // The lower end of the angle is 1° and not 0. The patch holds no other key, so a single helix
    // value can be changed by itself.
    setHelix(doc, 1, Json{{"angle", -78680343}});
    EXPECT_NEAR(object(doc, child)["helix"]["angle"].get<double>(), 1 * kDeg, 1e-15);
}

TEST_F(TreeTest, NoIdIsHandedOutPastTheLargest) {
    doc["nextId"] = kMaxId;
    // The largest id is still usable. Afterwards nextId stands one past it, which is how the
    // document shows that none are left, and the refused add doesn't move it further.
    EXPECT_EQ(addChild(doc, 1, "gear"), kMaxId);
    EXPECT_EQ(addChild(doc, 1, "gear"), std::nullopt); // none left
    EXPECT_EQ(doc["nextId"], kMaxId + 1);
}

TEST_F(TreeTest, RefusedConnections) {
    int rack = add(1, "rack");
    int internal = add(1, "internal");
    // In turn: the root has no parent to connect to, a rack can't share an axle, "belt" is no kind
    // of connection, and 77 doesn't exist. A ring may change from mesh to axle.
    EXPECT_FALSE(setConnection(doc, 1, "mesh"));
    EXPECT_FALSE(setConnection(doc, rack, "axle"));
    EXPECT_FALSE(setConnection(doc, internal, "belt"));
    EXPECT_FALSE(setConnection(doc, 77, "mesh"));
    EXPECT_TRUE(setConnection(doc, internal, "axle"));
}

TEST_F(TreeTest, MeshGroupFollowsMeshLinksOnly) {
    int a = add(1, "gear");
    int b = add(a, "gear");
    int c = add(1, "gear");
    ASSERT_TRUE(setConnection(doc, c, "axle"));
    int d = add(c, "gear");
    // The group starts with the object asked for and spreads out from it, so the same three
    // members come back in a different order from each end. The axle between #1 and c keeps c and
    // d out.
    EXPECT_EQ(meshGroup(doc, b), (std::vector<int>{b, a, 1}));
    EXPECT_EQ(meshGroup(doc, 1), (std::vector<int>{1, a, b}));
    EXPECT_EQ(meshGroup(doc, c), (std::vector<int>{c, d}));
    // The parent comes before the children here, whereas childrenOf leaves the parent out and
    // includes axle children as well.
    EXPECT_EQ(meshNeighbours(doc, a), (std::vector<int>{1, b}));
    EXPECT_EQ(childrenOf(doc, 1), (std::vector<int>{a, c}));
    EXPECT_EQ(parentOf(doc, 1), nullptr);
    EXPECT_EQ(parentOf(doc, d), findObject(doc, c));
}

TEST_F(TreeTest, HelixHandsFlipAcrossExternalMeshesOnly) {
    int partner = add(1, "gear");
    int ring = add(partner, "internal");
    int rack = add(partner, "rack");
    int beyondRing = add(ring, "gear");
    // No hand is given, so #1 counts as right-handed. The gear meshing outside it must be
    // left-handed; the ring around that gear, the rack on it and the gear inside the ring keep the
    // same hand, so the flip happens once.
    setHelix(doc, 1, Json{{"form", "helical"}, {"angle", 15 * kDeg}});
    struct Case {
        int id;
        const char* hand;
    } cases[] = {{1, "right"}, {partner, "left"}, {ring, "left"}, {rack, "left"}, {beyondRing, "left"}};
    for (const Case& c : cases) {
        EXPECT_EQ(object(doc, c.id)["helix"]["hand"], c.hand) << c.id;
        EXPECT_EQ(object(doc, c.id)["helix"]["form"], "helical") << c.id;
        EXPECT_EQ(object(doc, c.id)["helix"]["angle"], 15 * kDeg) << c.id;
    }
    // A chain set stays spur whatever it is given.
    int chain = add(1, "chain");
    setHelix(doc, chain, Json{{"form", "herringbone"}});
    EXPECT_EQ(object(doc, chain)["helix"]["form"], "spur");
}

TEST(PlanetHand, PlanetsAndRingTurnTheOtherWay) {
    Json p = createObject("planetary", 1);
    p["helix"]["hand"] = "left";
    EXPECT_EQ(planetHand(p, "sun"), "left");
    // A planet meshes outside the sun and takes the opposite hand. The ring meshes around the
    // planets and shares theirs. An object without a helix counts as having a right-handed sun.
    EXPECT_EQ(planetHand(p, "planet"), "right");
    EXPECT_EQ(planetHand(p, "ring"), "right");
    EXPECT_EQ(planetHand(Json::object(), "sun"), "right");
}

TEST_F(TreeTest, RoleChangesSwapToKeepTheSetConsistent) {
    struct Case {
        const char* member;
        const char* role;
        const char* sun;
        const char* carrier;
        const char* ring;
    } cases[] = {
        {"carrier", "input", "output", "input", "fixed"},
        {"ring", "input2", "input", "output", "input2"},
        {"sun", "fixed", "fixed", "output", "input"},
        {"sun", "input2", "input2", "output", "input"},
        {"carrier", "fixed", "input", "fixed", "output"},
        {"ring", "fixed", "input", "output", "fixed"},
    };
    // A new set has sun input, carrier output and ring fixed. Usually the member that held the
    // requested role takes the old one: carrier to input gives the sun output. Nobody holds
    // input2, so the ring taking it simply leaves no member fixed. If the sun takes it, the set
    // would lose its input, so the ring becomes the input instead.
    for (const Case& c : cases) {
        doc = defaultDocument();
        int planet = add(1, "planetary");
        setRole(doc, planet, c.member, c.role);
        const Json& roles = object(doc, planet)["roles"];
        EXPECT_EQ(roles, (Json{{"sun", c.sun}, {"carrier", c.carrier}, {"ring", c.ring}}))
            << c.member << " → " << c.role;
    }
}

TEST_F(TreeTest, InputTwoMembersHaveDrivesOfTheirOwn) {
    int planet = add(1, "planetary");
    // The second input needs a speed of its own, so a drive aimed at this member appears, standing
    // still at first. Giving the member another role takes the drive away again.
    setRole(doc, planet, "ring", "input2");
    ASSERT_EQ(doc["drives"].size(), 2u);
    EXPECT_EQ(doc["drives"][1]["rpm"], 0);
    EXPECT_EQ(doc["drives"][1]["target"], (Json{{"objectId", planet}, {"member", "ring"}}));
    setRole(doc, planet, "ring", "fixed");
    EXPECT_EQ(doc["drives"].size(), 1u);

    setRole(doc, planet, "ring", "input2");
    // Read after the role was set again, because the earlier second drive has gone and this one
    // was newly made.
    int driveId = doc["drives"][1]["id"].get<int>();
    removeDrive(doc, doc["drives"][0]["id"].get<int>()); // drive 1 stays
    EXPECT_EQ(doc["drives"].size(), 2u);
    removeDrive(doc, driveId);
    EXPECT_EQ(doc["drives"].size(), 1u);
    // Removing the drive also works in the other direction: the member can't stay a second input
    // without one, so it becomes fixed.
    EXPECT_EQ(object(doc, planet)["roles"]["ring"], "fixed");
}

TEST_F(TreeTest, RemovingASubtreeGoesChildrenFirstAndMovesTheSelection) {
    int a = add(1, "gear");
    int b = add(a, "gear");
    int planet = add(a, "planetary");
    int c = add(b, "gear");
    setRole(doc, planet, "ring", "input2");
    doc["selectedId"] = c;
    // Each branch is finished before its parent is listed, so c precedes b although it was created
    // last. No object is named after the one it hangs from.
    EXPECT_EQ(removeSubtree(doc, a), (std::vector<int>{c, b, planet, a}));
    EXPECT_EQ(doc["selectedId"], 1);
    EXPECT_EQ(doc["drives"].size(), 1u) << "the planetary set's drive goes with it";
    EXPECT_EQ(childrenOf(doc, 1), std::vector<int>{});
    // The root can't be removed, and the second call finds the subtree already gone; both give an
    // empty list.
    EXPECT_TRUE(removeSubtree(doc, 1).empty());
    EXPECT_TRUE(removeSubtree(doc, a).empty());
    // Ids are not handed out again.
    EXPECT_EQ(add(1, "gear"), c + 1);
}

TEST_F(TreeTest, ClearKeepsSettingsAndOtherMembers) {
    add(1, "gear");
    doc["settings"]["unitSystem"] = "imperial";
    doc["gears3d"] = Json::array({newPair(PairType::Worm, 1)});
    clearDocument(doc);
    Document fresh = defaultDocument();
    // These keys must equal those of a new document, while the unit system and the pair set above
    // must survive.
    for (const char* key : {"version", "drives", "objects", "rootId", "nextId", "nextDriveId", "selectedId"})
        EXPECT_EQ(doc[key], fresh[key]) << key;
    EXPECT_EQ(doc["settings"]["unitSystem"], "imperial");
    EXPECT_EQ(doc["gears3d"].size(), 1u);
}

// An object selection and a pair selection exclude each other: an edit that
// selects an object lets a selected pair go, so that Remove then removes the
// object, and the document is one that normalisation leaves as it is.
TEST_F(TreeTest, SelectingAnObjectLetsTheSelectedPairGo) {
    // The names serve the failure trace; each edit runs on its own document in which a pair is
    // selected and no object is.
    const std::vector<std::pair<const char*, std::function<void(Document&)>>> edits = {
        {"addChild", [](Document& d) { addChild(d, 1, "gear"); }},
        {"clear", [](Document& d) { clearDocument(d); }},
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        Document d = defaultDocument();
        d["gears3d"] = Json::array({newPair(PairType::Worm, 1)});
        d["selected3d"] = 1;
        d["selectedId"] = nullptr;
        edit(d);
        EXPECT_FALSE(d.contains("selected3d"));
        EXPECT_TRUE(d["selectedId"].is_number());
        EXPECT_EQ(d["gears3d"].size(), 1u);
        // If both selections remained, normalising would have something to change and this
        // comparison would fail.
        EXPECT_EQ(normaliseDocument(d).value(), d);
    }
}

TEST(HoleTypeChange, KeepsTheOtherKeysAndGivesAMissingDiameterFive) {
    // A diameter of 0 counts as missing and becomes 5, while 7 is kept below. A null hole is
    // accepted too and gets the same default.
    const Json changed = withHoleType({{"type", "round"}, {"d", 0}, {"angle", 1}}, "hex");
    EXPECT_EQ(changed["type"], "hex");
    EXPECT_EQ(changed["d"], 5);
    EXPECT_EQ(changed["angle"], 1);
    EXPECT_EQ(withHoleType({{"type", "round"}, {"d", 7}}, "keyway")["d"], 7);
    EXPECT_EQ(withHoleType(nullptr, "round")["d"], 5);
}

} // namespace
} // namespace cogsmith

/*
 * Checks how a JSON document becomes a typed Design: objects indexed as a tree, a record for each
 * object type, drives, settings and the values derived from them. Most tests pass a short JSON
 * text through parsing, normalising and reading in that order, then inspect the result. Others
 * call the readers of single records directly, to show what they do with absent or unknown input.
 */
#include "document/design.h"

#include "document/tree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace cogsmith {
namespace {

// The texts may leave out most fields, because normalising runs before reading. A text that
// normalising rejects is reported with its message.
Design designOf(const char* text) {
    auto json = parseJson(text);
    EXPECT_TRUE(json);
    NormaliseResult n = normaliseDocument(*json);
    EXPECT_TRUE(n.ok()) << n.message();
    return readDesign(n.value());
}

TEST(Design, DefaultDocumentReadsAsItsRecords) {
    Design d = readDesign(defaultDocument());
    ASSERT_EQ(d.objects().size(), 1u);
    const DesignObject& root = d.root();
    EXPECT_EQ(root.id, 1);
    EXPECT_EQ(root.type, ObjectType::Gear);
    EXPECT_EQ(root.connection, Connection::None);
    EXPECT_FALSE(root.parentId);
    const GearFields* gear = root.as<GearFields>();
    ASSERT_TRUE(gear);
    EXPECT_EQ(gear->N, 15);
    EXPECT_EQ(gear->teeth.module, 2);
    // The record holds the angle in radians, so 20° reads as about 0.349.
    EXPECT_DOUBLE_EQ(gear->teeth.pressureAngle, 20 * std::numbers::pi / 180);
    ASSERT_TRUE(gear->holes.hole);
    EXPECT_EQ(gear->holes.hole->type, HoleType::Round);
    EXPECT_EQ(gear->holes.hole->d, 5);
    // A screw circle that is present with a count of 0 differs from an absent one, which the sun
    // wheel of a planetary set shows further down.
    ASSERT_TRUE(gear->holes.screws);
    EXPECT_EQ(gear->holes.screws->count, 0);
    EXPECT_EQ(root.helix.form, HelixForm::Spur);
    ASSERT_EQ(d.drives.size(), 1u);
    EXPECT_EQ(d.drives[0].objectId, 1);
    EXPECT_EQ(d.drives[0].rpm, 6);
    EXPECT_EQ(d.drives[0].loadMode, LoadMode::Torque);
    EXPECT_EQ(d.settings.curveTolerance, 0.002);
    EXPECT_EQ(d.selectedId, 1);
}

// The tree index: children ascending whatever the stored order, parents
// found, unknown ids answered with nothing.
TEST(Design, TreeIsIndexedOnce) {
    Design d = designOf(R"({"rootId": 1, "objects": {
        "9": {"type": "gear", "parentId": 1, "connection": "mesh"},
        "1": {"type": "gear"},
        "4": {"type": "internal", "parentId": 1, "connection": "axle"},
        "6": {"type": "rack", "parentId": 9, "connection": "mesh"}}})");
    // The text stores 9 before 4, so this order can only come from sorting by id.
    EXPECT_EQ(d.childrenOf(1), (std::vector<int>{4, 9}));
    EXPECT_EQ(d.childrenOf(9), (std::vector<int>{6}));
    EXPECT_TRUE(d.childrenOf(6).empty());
    EXPECT_TRUE(d.childrenOf(42).empty());
    // parentOf takes an object, while find and childrenOf take ids. Both lookups return pointers
    // that are null when there is nothing to find, so only known ids may be dereferenced directly.
    EXPECT_EQ(d.parentOf(*d.find(6))->id, 9);
    EXPECT_EQ(d.parentOf(d.root()), nullptr);
    EXPECT_EQ(d.find(42), nullptr);
    EXPECT_EQ(d.find(4)->connection, Connection::Axle);
    std::vector<int> ids;
    for (const DesignObject& o : d.objects()) ids.push_back(o.id);
    EXPECT_EQ(ids, (std::vector<int>{1, 4, 6, 9}));
}

// Every type reads into its own record; words of the file become enums and
// missing optional records stay absent.
TEST(Design, EveryTypeReadsItsFields) {
    Design d = designOf(R"({"rootId": 1, "objects": {
        "1": {"type": "planetary", "roles": {"sun": "fixed", "carrier": "input2", "ring": "output"},
              "helix": {"form": "herringbone", "hand": "left", "gap": 1.5}},
        "2": {"type": "chain", "parentId": 1, "connection": "axle", "chamfer": null,
              "wheels": [{"N": 20, "hub": {"side": "both", "d": 12}}, {"N": 11}]},
        "3": {"type": "belt", "parentId": 1, "connection": "axle", "helix": {"form": "helical"}},
        "4": {"type": "rack", "parentId": 1, "connection": "mesh", "display": "cut", "endMargin": 3},
        "5": {"type": "internal", "parentId": 1, "connection": "axle"}}})");
    const DesignObject& set = *d.find(1);
    const PlanetaryFields* p = set.as<PlanetaryFields>();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->role(Member::Sun), Role::Fixed);
    EXPECT_EQ(p->role(Member::Carrier), Role::Input2);
    EXPECT_EQ(p->role(Member::Ring), Role::Output);
    EXPECT_EQ(set.helix.form, HelixForm::Herringbone);
    EXPECT_EQ(set.helix.hand, Hand::Left);
    EXPECT_EQ(set.helix.gap, 1.5);
    // The wheels of a set differ in what they can carry: the sun has a hole but no screw circle,
    // and the ring has no hole record.
    ASSERT_TRUE(p->sunHoles.hole);
    EXPECT_FALSE(p->sunHoles.screws);
    EXPECT_FALSE(p->ringHoles.hole);

    const ChainFields* chain = d.find(2)->as<ChainFields>();
    ASSERT_TRUE(chain);
    EXPECT_EQ(chain->wheels[0].N, 20);
    EXPECT_EQ(chain->wheels[0].hub.side, HubSide::Both);
    EXPECT_EQ(chain->wheels[0].hub.d, 12);
    // The second wheel names no hub, which reads as the value None, whereas the chamfer given as
    // null reads as an absent optional.
    EXPECT_EQ(chain->wheels[1].hub.side, HubSide::None);
    EXPECT_FALSE(chain->chamfer);
    EXPECT_FALSE(chain->wheels[1].holes.hole);

    EXPECT_EQ(d.find(3)->helix.form, HelixForm::Spur) << "belt sets are always spur";
    const RackFields* rack = d.find(4)->as<RackFields>();
    ASSERT_TRUE(rack);
    EXPECT_EQ(rack->display, RackDisplay::Cut);
    EXPECT_EQ(rack->endMargin, 3);
    // as returns null when the object is of another type, even a similar one: an internal gear
    // does not pass for a gear. Callers can use it as the type test.
    EXPECT_EQ(d.find(5)->as<GearFields>(), nullptr);
    EXPECT_NE(d.find(5)->as<InternalFields>(), nullptr);
    // Drive 2 follows the set's "input2" carrier.
    ASSERT_EQ(d.drives.size(), 2u);
    // The text lists no drives. The second one is there because a member has the role "input2",
    // and it points at that member.
    EXPECT_EQ(d.drives[1].member, Member::Carrier);
}

TEST(Design, HoleRecordsKeepTheirKeysAndPartialKeys) {
    HoleSpec spec = readHoleSpec(*parseJson(R"({"type": "keyway", "d": 12, "key": {"b": 5}})"));
    EXPECT_EQ(spec.type, HoleType::Keyway);
    ASSERT_TRUE(spec.key);
    EXPECT_EQ(spec.key->b, 5);
    EXPECT_FALSE(spec.key->t2) << "a size the record leaves out comes from the table";
    // An unknown word or a null record reads as no hole instead of failing.
    EXPECT_EQ(readHoleSpec(*parseJson(R"({"type": "oval"})")).type, HoleType::None);
    EXPECT_EQ(readHoleSpec(Json()).type, HoleType::None);
    // The record gives only a count, so the diameter of 3 is filled in by the reader.
    EXPECT_EQ(readScrewCircle(*parseJson(R"({"count": 3})")).d, 3);
}

TEST(Design, FileWordsRoundTripThroughTheEnums) {
    // Going from word to enum and back catches a name table whose two directions disagree. The
    // lookup returns an optional, so a word it does not know would leave nothing to dereference.
    for (std::string_view word : {"gear", "internal", "rack", "planetary", "chain", "belt"})
        EXPECT_EQ(objectTypeName(*objectTypeFromName(word)), word);
    for (std::string_view word : {"spur", "helical", "double", "herringbone"})
        EXPECT_EQ(helixFormName(*helixFormFromName(word)), word);
    for (std::string_view word : {"none", "round", "dflat", "doubleD", "keyway", "hex", "square", "nutTrap"})
        EXPECT_EQ(holeTypeName(*holeTypeFromName(word)), word);
    EXPECT_FALSE(objectTypeFromName("worm"));
    EXPECT_FALSE(objectTypeFromName(""));
}

// Settings words read as enums; a missing or unknown word reads as the default,
// and the names give the file's words back.
TEST(Design, SettingsWordsReadAsEnums) {
    // The last row mixes wrong capitals, unknown words and a number where a word belongs. Matching
    // is case-sensitive, and each bad entry falls back by itself to its default.
    struct Case {
        Json settings;
        UnitSystem units;
        Theme theme;
        Visibility visibility;
        Projection projection;
    } cases[] = {
        {Json::object(), UnitSystem::Metric, Theme::Blueprint, Visibility::All, Projection::Axonometric},
        {{{"unitSystem", "imperial"}, {"theme", "dark"}, {"visibility", "level"}, {"projection", "perspective"}},
         UnitSystem::Imperial, Theme::Dark, Visibility::Level, Projection::Perspective},
        {{{"unitSystem", "metric"}, {"theme", "light"}, {"visibility", "object"}, {"projection", "axonometric"}},
         UnitSystem::Metric, Theme::Light, Visibility::Object, Projection::Axonometric},
        {{{"unitSystem", "Imperial"}, {"theme", "neon"}, {"visibility", 2}, {"projection", "fisheye"}},
         UnitSystem::Metric, Theme::Blueprint, Visibility::All, Projection::Axonometric},
    };
    for (const Case& c : cases) {
        // readSettings takes the whole document and looks under "settings", so the case is wrapped
        // first.
        const Settings s = readSettings(Json{{"settings", c.settings}});
        EXPECT_EQ(s.unitSystem, c.units) << c.settings;
        EXPECT_EQ(s.theme, c.theme) << c.settings;
        EXPECT_EQ(s.visibility, c.visibility) << c.settings;
        EXPECT_EQ(s.projection, c.projection) << c.settings;
        // Only rows with recognised words can give them back. The theme serves as the marker: the
        // first row has none and the last falls back to Blueprint. A new row with valid words must
        // therefore use another theme, or its names go unchecked.
        if (c.settings.contains("theme") && c.theme != Theme::Blueprint) {
            EXPECT_EQ(unitSystemName(s.unitSystem), c.settings["unitSystem"].get<std::string>());
            EXPECT_EQ(themeName(s.theme), c.settings["theme"].get<std::string>());
            EXPECT_EQ(visibilityName(s.visibility), c.settings["visibility"].get<std::string>());
            EXPECT_EQ(projectionName(s.projection), c.settings["projection"].get<std::string>());
        }
    }
}

// Transverse values: a helical form divides module and tan(pressure angle) by
// cos β and multiplies the shift by it; spur forms and wheel sets use β = 0.
TEST(Design, TransverseValuesOfAHelicalGear) {
    Design d = designOf(R"({"rootId": 1, "objects": {
        "1": {"type": "gear", "module": 2, "shift": 0.5, "helix": {"form": "helical", "angle": 0.5}}}})");
    // The helix angle is in radians. With cos 0.5 ≈ 0.8776 the module grows from 2 to about 2.279,
    // the 20° pressure angle to about 22.5°, and the shift drops from 0.5 to about 0.439.
    TransverseValues t = transverseValues(d.root());
    const double c = std::cos(0.5);
    EXPECT_DOUBLE_EQ(t.beta, 0.5);
    EXPECT_DOUBLE_EQ(t.m, 2 / c);
    EXPECT_DOUBLE_EQ(t.alpha, std::atan(std::tan(20 * std::numbers::pi / 180) / c));
    EXPECT_DOUBLE_EQ(t.x, 0.5 * c);
    EXPECT_DOUBLE_EQ(partTolerance(d.settings, 2), 0.002);
    // Small modules tighten the tolerance below the setting: module 2 keeps the full 0.002, while
    // 0.05 gets 0.001.
    EXPECT_DOUBLE_EQ(partTolerance(d.settings, 0.05), 0.001);
}

} // namespace
} // namespace cogsmith

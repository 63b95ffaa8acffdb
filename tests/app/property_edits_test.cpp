/*
 * Tests setObjectField() directly on documents, with no editor or panel between. A FieldSet names
 * the object, the field, the number and, optionally, that Shift was held, which selects the other
 * way of deriving a value. An accepted edit is rounded, clamped and spread to whatever depends on
 * it, such as the gears in mesh or the third member of a planetary set. A refused edit returns a
 * message and leaves the document as it was. Lengths are in millimetres and angles in radians.
 */
#include "app/property_edits.h"

#include "document/tree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace cogsmith {
namespace {

constexpr double kDeg = std::numbers::pi / 180;

// The default gear (1) with a meshing gear (2), a planetary set on 2's axle
// (3), a rack meshing with 1 (4) with a gear on it (5), and a chain set on
// 1's axle (6).
Document train() {
    Document doc = defaultDocument();
    // The order fixes the ids: objects are numbered from 2 as they are added, and a parent must
    // exist before its child. EXPECT is used because ASSERT macros return without a value and
    // can't stand in a function that returns a Document.
    for (auto [parent, type] : {std::pair{1, "gear"}, {2, "planetary"}, {1, "rack"}, {4, "gear"}, {1, "chain"}})
        EXPECT_TRUE(addChild(doc, parent, type));
    return doc;
}

// The id must exist, because the result of findObject() is dereferenced unchecked.
const Json& object(const Document& doc, int id) { return *findObject(doc, id); }

TEST(PropertyEdits, ClampRoundAndDeriveAsThePanelFieldsDo) {
    // The object looked at may differ from the one set, which is how a case shows that an edit
    // spreads. Gear 1 starts with 15 teeth of module 2, a pitch diameter of 30: 30 teeth with
    // Shift give module 30 / 30 = 1, and a diameter of 45 with Shift gives 45 / 15 = 3. The
    // planetary set obeys ring = sun + 2 × planet and starts at 30 = 12 + 2 × 9: a sun of 14 gives
    // 32, planets of 10 give 32, and a ring of 40 gives a sun of 22.
    struct Case {
        const char* name;
        FieldSet set;
        int id;           // the object to look at afterwards
        const char* key;  // its field
        double expected;
    } cases[] = {
        {"teeth round half up", {1, "N", 20.5}, 1, "N", 21},
        {"teeth within the range", {1, "N", 3}, 1, "N", 4},
        {"Shift on teeth keeps the pitch diameter", {1, "N", 30, true}, 2, "module", 1},
        {"the module is shared by the mesh group", {1, "module", 3}, 2, "module", 3},
        {"the module within its limits", {1, "module", -2}, 1, "module", 0.05},
        {"pitch diameter sets the teeth", {1, "D", 44}, 1, "N", 22},
        {"Shift on the pitch diameter sets the module", {1, "D", 45, true}, 2, "module", 3},
        {"backlash at most 5 mm", {1, "backlash", 20}, 1, "backlash", 5},
        {"profile shift from -1", {1, "shift", -3}, 1, "shift", -1},
        {"pressure angle from 10 degrees", {1, "pressureAngle", 0}, 2, "pressureAngle", 10 * kDeg},
        {"an angle is stored wrapped", {2, "angle", 270 * kDeg}, 2, "angle", -90 * kDeg},
        {"a contact distance is not", {5, "angle", -500}, 5, "angle", -500},
        {"the sun's teeth make the ring's", {3, "sunN", 14}, 3, "ringN", 32},
        {"the planets' teeth make the ring's", {3, "planetN", 10}, 3, "ringN", 32},
        {"the ring's teeth make the sun's", {3, "ringN", 40}, 3, "sunN", 22},
        {"the planets' teeth stop where the ring would pass 400", {3, "planetN", 300}, 3, "ringN", 400},
        {"planets 1 to 12", {3, "planets", 40}, 3, "planets", 12},
        {"rack length in whole teeth", {4, "teeth", 7.4}, 4, "teeth", 7},
        {"chain wheel teeth", {6, "wheels.1.N", 500}, 6, "wheels", 200},
        {"wheel distance from 1 mm", {6, "distanceTarget", 0}, 6, "distanceTarget", 1},
        {"the driver's position", {1, "x", 12.5}, 1, "x", 12.5},
        {"load share 0 to 1", {2, "loadShare", 1.5}, 2, "loadShare", 1},
    };
    for (const Case& c : cases) {
        // A fresh train for every case, so no case depends on the edits of another.
        Document doc = train();
        Status done = setObjectField(doc, c.set);
        ASSERT_TRUE(done.ok()) << c.name << ": " << done.message();
        // "wheels" is an array in the document, so that key stands for the teeth of wheel 1, the
        // one the chain case sets.
        const Json& value = std::string(c.key) == "wheels" ? object(doc, c.id)["wheels"][1]["N"] : object(doc, c.id)[c.key];
        ASSERT_TRUE(value.is_number()) << c.name;
        EXPECT_NEAR(value.get<double>(), c.expected, 1e-9) << c.name;
    }
}

TEST(PropertyEdits, ShiftOnTheTeethOfAHelicalGearKeepsItsPitchDiameter) {
    Document doc = train();
    setHelix(doc, 1, Json{{"form", "helical"}, {"angle", 20 * kDeg}});
    auto pitchDiameter = [&doc] {
        const Json& g = object(doc, 1);
        // The stored module is the normal one; dividing by the cosine of the helix angle gives the
        // transverse module. With 15 teeth that is 2 / cos 20° × 15 ≈ 31.93 mm, and 30 teeth need
        // a normal module of 1 to keep it.
        return g["module"].get<double>() / std::cos(20 * kDeg) * g["N"].get<double>();
    };
    const double before = pitchDiameter();
    ASSERT_TRUE(setObjectField(doc, {1, "N", 30, true}).ok());
    EXPECT_EQ(object(doc, 1)["N"], 30);
    EXPECT_NEAR(pitchDiameter(), before, 1e-9);
}

TEST(PropertyEdits, RefusalsSayWhyAndChangeNothing) {
    struct Case {
        FieldSet set;
        const char* says;
    } cases[] = {
        // The default set: 30 teeth in the ring and 9 per planet leave the sun 2.
        {{3, "ringN", 20}, "leaves the sun gear 2 teeth"},
        {{3, "N", 20}, "has no field \"N\""},
        {{4, "rim", 2}, "has no field \"rim\""},
        {{1, "angle", 1}, "The driver has no connection angle"},
        {{1, "loadShare", 0.5}, "The driver has no load share"},
        {{2, "x", 3}, "Only the driver"},
        {{9, "N", 20}, "No object 9"},
        {{1, "N", NAN}, "not a number"},
    };
    for (const Case& c : cases) {
        Document doc = train();
        const Document before = doc;
        Status done = setObjectField(doc, c.set);
        ASSERT_FALSE(done.ok()) << c.set.field;
        EXPECT_NE(done.message().find(c.says), std::string::npos) << done.message();
        // Comparing the whole document also catches an edit that was partly written before it was
        // refused.
        EXPECT_EQ(doc, before) << c.set.field;
    }
}

TEST(PropertyEdits, BeltWheelsAreSetByTeethOrByDiameterAsTheBeltHasThem) {
    Document doc = train();
    ASSERT_TRUE(addChild(doc, 1, "belt"));
    // The train uses ids 1 to 6, so the next object added is 7.
    const int belt = 7;
    EXPECT_TRUE(setObjectField(doc, {belt, "wheels.0.N", 24}).ok());
    EXPECT_FALSE(setObjectField(doc, {belt, "wheels.0.D", 40}).ok());
    (*findObject(doc, belt))["belt"] = "FLAT";
    // With the belt now "FLAT" the rule turns round: the diameter is accepted and the teeth are
    // refused below.
    EXPECT_TRUE(setObjectField(doc, {belt, "wheels.0.D", 1}).ok());
    EXPECT_EQ(object(doc, belt)["wheels"][0]["D"], 2); // at least 2 mm
    EXPECT_FALSE(setObjectField(doc, {belt, "wheels.0.N", 24}).ok());
}

} // namespace
} // namespace cogsmith

// Part labels: the text of each kind of part in both unit systems, and where
// a text fits in a part's band(s).
#include "curves/label_layout.h"
#include "train/part_labels.h"

#include "document/design.h"
#include "document/document.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>

namespace cogsmith {
namespace {

// Angles in the document are in radians, so the degrees shown after PA= in a label have to be
// converted when a case sets pressureAngle or a helix angle.
constexpr double kDeg = std::numbers::pi / 180;
constexpr const char* kDefaultGearLabel = "*1 M2 N=15 D=30mm PA=20";

TEST(LabelText, DefaultGearMatchesTheDocumentedExample) {
    EXPECT_EQ(labelText(readDesign(defaultDocument()).root(), PartMember::Body, UnitSystem::Metric), kDefaultGearLabel);
}

// One label to check: the raw JSON object, the member of it that carries the label, and the exact
// text expected. An empty text means that the member gets no label.
struct TextCase {
    const char* what;
    Json object;
    PartMember member;
    const char* unitSystem;
    const char* text;
};

// Overrides replace whole top-level values and are not merged into the defaults. A nested value
// such as "wheels" or "helix" must therefore be passed complete.
Json object(std::string_view type, int id, const Json& changes) {
    Json o = createObject(type, id);
    for (auto it = changes.begin(); it != changes.end(); ++it) o[it.key()] = it.value();
    return o;
}

// Starts from the wheels of a default chain and changes only the tooth counts, so the other wheel
// fields survive when object() replaces the whole array.
Json chainWheels(int NA, int NB) {
    Json wheels = createObject("chain", 0)["wheels"];
    wheels[0]["N"] = NA;
    wheels[1]["N"] = NB;
    return wheels;
}

// The object as the design reads it, alone in a document.
DesignObject record(const Json& o) {
    // Replacing the whole "objects" map drops the default gear, so rootId has to be moved to the
    // new id for root() to find the object.
    Document doc = defaultDocument();
    const int id = o["id"].get<int>();
    doc["objects"] = Json{{std::to_string(id), o}};
    doc["rootId"] = id;
    return readDesign(doc).root();
}

// Expected values are worked out by hand from the inputs. In inches, a module 2 gear with 15 teeth
// has D = 30 / 25.4 = 1.181 and P = 25.4 / 2 = 12.7. The 14.5 degree case has D = 1.125 * 17 =
// 19.125, which must print as 19.13, just as its module prints as 1.13.
std::vector<TextCase> textCases() {
    using enum PartMember;
    // The helix enlarges the diameter but not the printed module: 2 * 15 / cos 20° = 31.93 for the
    // gear, and 2 * 30 / cos 20° = 63.85 for the ring.
    const Json helical = {{"form", "helical"}, {"angle", 20 * kDeg}, {"hand", "right"}, {"gap", nullptr}};
    const Json chain = object("chain", 5, Json::object());
    // Named so that the ring case shows the prefix while the sun and planet cases show that they
    // leave it out.
    const Json namedPlanetary = object("planetary", 4, {{"name", "Hub"}});
    return {
        {"imperial gear", object("gear", 1, Json::object()), Body, "imperial",
         "*1 N=15 Pitch D=1.181 P=12.7 PA=20"},
        {"named gear", object("gear", 1, {{"name", "Drive"}}), Body, "metric", "Drive *1 M2 N=15 D=30mm PA=20"},
        {"helical gear: transverse module in D only", object("gear", 3, {{"helix", helical}}), Body, "metric",
         "*3 M2 N=15 D=31.93mm PA=20"},
        {"halves round up", object("gear", 6, {{"module", 1.125}, {"N", 17}, {"pressureAngle", 14.5 * kDeg}}),
         Body, "metric", "*6 M1.13 N=17 D=19.13mm PA=14.5"},
        {"internal gear", object("internal", 2, Json::object()), Body, "metric", "*2 M2 N=30 D=60mm PA=20"},
        {"internal gear imperial", object("internal", 2, {{"module", 1.5875}}), Body, "imperial",
         "*2 N=30 Pitch D=1.875 P=16 PA=20"},
        {"ring", namedPlanetary, Ring, "metric", "Hub Planetary Gearset - *4 Ring - M2 N=30 D=60mm PA=20"},
        {"ring imperial", namedPlanetary, Ring, "imperial", "Hub Planetary Gearset - *4 Ring - N=30 D=2.362 PA=20"},
        {"helical ring", object("planetary", 4, {{"helix", helical}}), Ring, "metric",
         "Planetary Gearset - *4 Ring - M2 N=30 D=63.85mm PA=20"},
        {"sun: no name prefix", namedPlanetary, Sun, "metric", "*4 Sun - N=12"},
        {"planet", namedPlanetary, Planet, "imperial", "*4 Planet - N=9"},
        {"chain on the larger wheel A", chain, WheelA, "metric", "*5 N=18/12 P=6.35 mm"},
        {"chain: smaller wheel B bare", chain, WheelB, "metric", ""},
        {"chain imperial", chain, WheelA, "imperial", "*5 N=18/12 P=0.25 in"},
        {"chain on the larger wheel B", object("chain", 5, {{"wheels", chainWheels(12, 30)}, {"name", "Lift"}}),
         WheelB, "metric", "Lift *5 N=12/30"},
        {"chain: smaller wheel A bare", object("chain", 5, {{"wheels", chainWheels(12, 30)}}), WheelA, "metric", ""},
        {"chain tie goes to A", object("chain", 5, {{"wheels", chainWheels(15, 15)}, {"chain", "06B"}}), WheelA,
         "metric", "*5 N=15/15 P=9.525 mm"},
        {"chain tie: B bare", object("chain", 5, {{"wheels", chainWheels(15, 15)}}), WheelB, "metric", ""},
        {"chain 06B imperial", object("chain", 5, {{"chain", "06B"}}), WheelA, "imperial", "*5 N=18/12 P=0.375 in"},
        {"rack", object("rack", 7, Json::object()), Body, "metric", ""},
        {"belt A", object("belt", 8, Json::object()), WheelA, "metric", ""},
        {"belt B", object("belt", 8, Json::object()), WheelB, "metric", ""},
    };
}

TEST(LabelText, EveryKindOfPart) {
    for (const TextCase& c : textCases()) {
        SCOPED_TRACE(c.what);
        // Anything other than the exact string "imperial" selects metric, so a misspelt unit in
        // the table would not be noticed here.
        const UnitSystem units = std::string_view(c.unitSystem) == "imperial" ? UnitSystem::Imperial : UnitSystem::Metric;
        EXPECT_EQ(labelText(record(c.object), c.member, units), c.text);
    }
}

// The default gear: round 5 mm bore, root radius 12.5, module 2.
struct DefaultGearFit : testing::Test {
    // Works out at 0.7 * 2/3 = 0.4667, since 2/3 is below the 1.5 limit.
    const double sMax = 0.7 * std::min(1.5, 2.0 / 3.0);
    const std::vector<LabelBand> bands = labelBands(2.5, 12.5, std::nullopt, std::nullopt);
};

TEST_F(DefaultGearFit, PreferredRadiusIsClampedUnderTheMargin) {
    ASSERT_EQ(bands.size(), 1u);
    auto fit = fitLabel(kDefaultGearLabel, bands, sMax, 0.85 * 12.5 - 3 * sMax);
    ASSERT_TRUE(fit.has_value());
    EXPECT_EQ(fit->text, kDefaultGearLabel);
    EXPECT_DOUBLE_EQ(fit->size, sMax);
    EXPECT_NEAR(fit->radius, 8.3, 1e-12);
}

TEST_F(DefaultGearFit, WithoutPreferenceTheLabelIsCentred) {
    auto fit = fitLabel(kDefaultGearLabel, bands, sMax, std::nullopt);
    ASSERT_TRUE(fit.has_value());
    EXPECT_NEAR(fit->radius, 7.5, 1e-12); // the text spans y 2..8, centred on 5
}

// The mirror image of the upper clamp: the bore at 2.5 plus the 2.8 margin plus the 1.4 half
// height puts the lowest radius at 6.7.
TEST_F(DefaultGearFit, LowPreferenceIsLiftedOffTheBore) {
    auto fit = fitLabel(kDefaultGearLabel, bands, sMax, 0.0);
    ASSERT_TRUE(fit.has_value());
    EXPECT_NEAR(fit->radius, 2.5 + 6 * sMax + 3 * sMax, 1e-12);
}

// Bands for a text 6 units high with a generous sMax: q = 1 asks for
// 18 units of band per unit of size, q = 0.5 for 12.
struct FitCase {
    // The radius is the middle of the text's height. Size and radius are placeholders when fits is
    // false.
    const char* what;
    std::vector<LabelBand> bands;
    std::optional<double> preferred;
    bool fits;
    double size, radius;
};

// The full margin is tried first and the half margin only if the text would come out too small. A
// band 4.5 wide gives 4.5 / 18 = 0.25, which is just accepted. A band 4 wide gives 0.222, so it
// falls back to 4 / 12 = 1/3. A band 2.9 wide gives 0.242 even then and is refused. Text that
// fills its band leaves no room to move, so the preferences 100 and 0 both end at 7.
TEST(FitLabel, BandByBand) {
    const std::vector<FitCase> cases = {
        {"too narrow for either margin", {{2.5, 5.4}}, std::nullopt, false, 0, 0},
        {"inverted band", {{9, 5}}, std::nullopt, false, 0, 0},
        {"no bands", {}, std::nullopt, false, 0, 0},
        {"q = 1 exactly at the threshold", {{5, 9.5}}, std::nullopt, true, 0.25, 7.25},
        {"half margin when the full one is too small", {{5, 9}}, 100.0, true, 1.0 / 3.0, 7},
        {"half margin, preferring the bore side", {{5, 9}}, 0.0, true, 1.0 / 3.0, 7},
        {"split band: the wider half", labelBands(2.5, 20, 8, 11), std::nullopt, true, 0.5, 15.5},
        {"split band: the wider half first", labelBands(2, 21, 11, 14), std::nullopt, true, 0.5, 6.5},
        {"equal halves: the first", labelBands(2, 20, 10, 12), std::nullopt, true, 0.8 / 1.8, 6},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto fit = fitLabel("AB", c.bands, 2, c.preferred);
        ASSERT_EQ(fit.has_value(), c.fits);
        // Without a fit there is no value to dereference below.
        if (!c.fits) continue;
        EXPECT_NEAR(fit->size, c.size, 1e-12);
        EXPECT_NEAR(fit->radius, c.radius, 1e-12);
    }
}

// The band would allow 100 / 18 = 5.6, so the cap decides the size. The preferred 80 lies well
// inside the limits 6.3 and 93.7 and is kept unchanged.
TEST(FitLabel, SizeIsCappedAtSMax) {
    auto fit = fitLabel("AB", {{0, 100}}, 0.7, 80.0);
    ASSERT_TRUE(fit.has_value());
    EXPECT_DOUBLE_EQ(fit->size, 0.7);
    EXPECT_DOUBLE_EQ(fit->radius, 80);
}

TEST(LabelBands, SplitOnlyAroundAScrewBand) {
    auto whole = labelBands(3, 20, std::nullopt, std::nullopt);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0].inner, 3);
    EXPECT_EQ(whole[0].outer, 20);
    auto split = labelBands(3, 20, 9, 12);
    ASSERT_EQ(split.size(), 2u);
    EXPECT_EQ(split[0].inner, 3);
    EXPECT_EQ(split[0].outer, 9);
    EXPECT_EQ(split[1].inner, 12);
    EXPECT_EQ(split[1].outer, 20);
}

} // namespace
} // namespace cogsmith

/*
 * Checks how numbers and physical quantities become display text and how shown values convert
 * back. Tables feed an internal value, a quantity and a unit context through formatting, then send
 * the same value through a round trip that must return it almost unchanged. Further cases cover
 * reducing typed unit text to lookup keys and showing a gear module as a diametral pitch.
 */
#include "document/units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace cogsmith {
namespace {

// An empty unit leaves the choice to the unit system; a key such as nmm takes precedence when it
// measures the same quantity.
UnitContext field(Quantity q, const char* system = "metric", const char* unit = "") {
    UnitContext c;
    c.quantity = q;
    c.unitSystem = system;
    c.unit = unit;
    return c;
}

// Ties go towards positive infinity, so -2.5 becomes -2, not -3. As a double, 2.675 lies slightly
// below the tie, yet 2.68 is expected, so rounding the exact binary value would fail. Tiny
// negatives must lose their sign too.
TEST(FormatNumber, RoundsHalfUpAndStripsTrailingZeros) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {30, 4, "30"},          {2.5, 2, "2.5"},      {2.675, 2, "2.68"}, {-2.5, 0, "-2"},  {0.00004, 4, "0"},
        {-0.00004, 4, "0"},     {1.23456789, 4, "1.2346"}, {1234567.891, 2, "1234567.89"},
        {0.1 + 0.2, 4, "0.3"},  {inf, 4, "—"},        {-inf, 2, "—"},     {std::nan(""), 4, "—"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatNumber(c.value, c.decimals), c.text) << c.value;
    EXPECT_EQ(formatNumber(1.23456), "1.2346") << "four decimals unless told otherwise";
}

TEST(DisplayUnits, FollowTheUnitSystem) {
    // Internal values are in mm, radians, rpm, N·m, W and N, with percentages as fractions: 25.4
    // mm reads 1 in and 0.5 reads 50 %.
    struct Case {
        Quantity quantity;
        const char* system;
        double internal;
        int decimals;
        const char* text;
    } cases[] = {
        {Quantity::Length, "metric", 30, 4, "30 mm"},
        {Quantity::Length, "imperial", 25.4, 4, "1 in"},
        {Quantity::Angle, "metric", std::numbers::pi / 2, 4, "90 deg"},
        {Quantity::Angle, "imperial", std::numbers::pi, 2, "180 deg"},
        {Quantity::Speed, "imperial", -6, 4, "-6 rpm"},
        {Quantity::Percent, "metric", 0.5, 4, "50 %"},
        {Quantity::Torque, "metric", 1, 4, "1 N·m"},
        {Quantity::Torque, "imperial", 1, 4, "8.8507 lbf·in"},
        {Quantity::Power, "metric", 1, 4, "1 W"},
        {Quantity::Power, "imperial", 1, 3, "0.001 hp"},
        {Quantity::Force, "imperial", 4.44822162, 4, "1 lbf"},
        {Quantity::Plain, "imperial", 2.5, 4, "2.5"},
    };
    for (const Case& c : cases) {
        UnitContext ctx = field(c.quantity, c.system);
        EXPECT_EQ(formatQuantity(c.internal, c.quantity, ctx, c.decimals), c.text);
        EXPECT_NEAR(fromDisplay(toDisplay(c.internal, c.quantity, ctx), c.quantity, ctx), c.internal, 1e-12);
    }
    EXPECT_EQ(unitLabel(Quantity::Plain, field(Quantity::Plain)), "");
    EXPECT_NEAR(toDisplay(1, Quantity::Torque, field(Quantity::Torque, "imperial")), 8.85, 0.001);
}

TEST(DisplayUnits, AFixedUnitOverridesTheSystemWhenItFitsTheQuantity) {
    UnitContext precision = curvePrecisionContext("imperial");
    EXPECT_EQ(formatQuantity(0.002, Quantity::Length, precision, 4), "2 µm");
    EXPECT_NEAR(fromDisplay(2, Quantity::Length, precision), 0.002, 1e-15);
    EXPECT_EQ(formatQuantity(1, Quantity::Torque, field(Quantity::Torque, "metric", "nmm"), 4), "1000 N·mm");
    // A unit of another quantity is no display unit for this one.
    EXPECT_EQ(unitLabel(Quantity::Length, field(Quantity::Length, "metric", "deg")), "mm");
}

TEST(Units, KeysAreNormalisedAsTyped) {
    struct Case {
        const char* typed;
        const char* key;
    } cases[] = {{"N·m", "nm"}, {"N.m", "nm"}, {"Nm", "nm"}, {"kW", "kw"}, {"lbf·in", "lbfin"},
                 {"lbf*ft", "lbfft"}, {"μm", "µm"}, {"\"", "\""}, {"°", "°"}};
    for (const Case& c : cases) {
        // The two mu characters look alike but differ: the typed Greek letter must become the
        // micro sign used in the key.
        EXPECT_EQ(normaliseUnitKey(c.typed), c.key) << c.typed;
        EXPECT_TRUE(findUnit(c.key)) << c.key;
    }
    EXPECT_FALSE(findUnit("kg"));
    // A pixel is 1/scale mm, so 8 gives 0.125; a scale of 0 must never reach that division.
    EXPECT_DOUBLE_EQ(findUnit("px", 8)->factor, 0.125);
    EXPECT_DOUBLE_EQ(findUnit("px", 0)->factor, 0.25) << "an unset scale counts as 4 px per mm";
}

TEST(ModuleDisplay, ImperialShowsTheDiametralPitch) {
    EXPECT_DOUBLE_EQ(moduleToDisplay(2, "metric"), 2);
    // 25.4 / 2 = 12.7, and the same division undoes itself: 25.4 / 12.7 = 2.
    EXPECT_DOUBLE_EQ(moduleToDisplay(2, "imperial"), 12.7);
    EXPECT_DOUBLE_EQ(moduleFromDisplay(12.7, "imperial"), 2);
    EXPECT_EQ(moduleLabel("imperial"), "1/in");
    EXPECT_EQ(moduleLabel("metric"), "mm");
}

} // namespace
} // namespace cogsmith

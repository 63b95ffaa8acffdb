/*
 * Checks the arithmetic behind a numeric entry field without any editor: showing a value, reading
 * typed text, accepting an entry, stepping and dragging. Each function takes a ValueFieldSpec with
 * the quantity, limits and optional step, drag and display rules, so most tests are tables of a
 * spec, an input and the expected result. Values are held in one base unit (millimetres for
 * lengths, radians for angles, a fraction for percentages), and the display units matter only on
 * the way in and out and for the size of a step.
 */
#include "app/value_field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace cogsmith {
namespace {

// Degrees to radians: the tables are written in degrees, the values are radians.
constexpr double kDeg = std::numbers::pi / 180;
const DisplayUnits kMetric{"metric", 4};
const DisplayUnits kImperial{"imperial", 4};

ValueFieldSpec lengthField(double min, double max) {
    ValueFieldSpec s;
    s.quantity = Quantity::Length;
    s.min = min;
    s.max = max;
    return s;
}

// The stored value is the module in millimetres under both systems. Imperial shows 25.4 / m
// instead, so module 2 reads 12.7, and the same formula turns a typed 12.7 back into 2.
ValueFieldSpec moduleField(const DisplayUnits& units) {
    ValueFieldSpec s;
    s.min = 0.05;
    s.max = 100;
    s.step = moduleStep(units.unitSystem);
    // The drag range runs from 0.2 to 12 on a logarithmic scale without snapping. It is narrower
    // than the limits above and sets only the speed of a drag; the limits do the clamping.
    s.drag = DragRange{0.2, 12, true, 0};
    const bool imperial = units.unitSystem == "imperial";
    s.display = DisplayConversion{[imperial](double m) { return imperial ? 25.4 / m : m; },
                                  [imperial](double v) { return imperial ? 25.4 / v : v; }, imperial ? "1/in" : "mm"};
    return s;
}

ValueFieldSpec teethField() {
    ValueFieldSpec s;
    s.integer = true;
    s.min = 12;
    s.max = 400;
    s.decimals = 0;
    return s;
}

// An empty suffix adds no brackets, and trailing zeros are dropped even where decimals are set: 70
// with two decimals shows as "70 mm".
TEST(ValueField, ShowsTheValueInItsDisplayUnitWithLabelAndSuffix) {
    ValueFieldSpec angle;
    angle.quantity = Quantity::Angle;
    ValueFieldSpec share;
    share.quantity = Quantity::Percent;
    ValueFieldSpec distance = lengthField(1, 1e6);
    distance.decimals = 2;
    struct Case {
        ValueFieldSpec spec;
        double value;
        DisplayUnits units;
        const char* suffix;
        const char* text;
    } cases[] = {
        {moduleField(kMetric), 2, kMetric, "", "2 mm"},
        {moduleField(kImperial), 2, kImperial, "", "12.7 1/in"},
        {distance, 70, kMetric, "70.21", "70 mm (70.21)"},
        {distance, 25.4, kImperial, "", "1 in"},
        {teethField(), 15, kMetric, "", "15"},
        {angle, -std::numbers::pi / 2, kMetric, "", "-90 deg"},
        {share, 0.125, kMetric, "", "12.5 %"},
    };
    for (const Case& c : cases) EXPECT_EQ(fieldText(c.spec, c.value, c.units, c.suffix), c.text) << c.text;
}

// Stopping at the bracket lets the field read back its own text, suffix included. A bare number
// takes the display unit (1/4 in is 6.35 mm), and explicit units may be mixed: 10 mm + 12.7 mm
// gives 22.7. Angles are not wrapped here, so 270 stays 270 degrees.
TEST(ValueField, ReadsTypedTextWithUnitsUpToTheFirstBracket) {
    ValueFieldSpec angle;
    angle.quantity = Quantity::Angle;
    struct Case {
        ValueFieldSpec spec;
        const char* text;
        DisplayUnits units;
        double value;
    } cases[] = {
        {lengthField(0, 5), "2*10mm", kMetric, 20}, // clamping is the entry's business
        {lengthField(0, 5), " 12.5 mm (13 teeth)", kMetric, 12.5},
        {lengthField(0, 5), "1/4", kImperial, 6.35},
        {lengthField(0, 5), "10mm+0.5in", kMetric, 22.7},
        {moduleField(kImperial), "10", kImperial, 2.54},
        {moduleField(kImperial), "12.7 1/in", kImperial, 2},
        {moduleField(kMetric), "1.5 mm", kMetric, 1.5},
        {angle, "270", kMetric, 270 * kDeg},
    };
    for (const Case& c : cases) {
        Result<double> r = evaluateFieldText(c.spec, c.text, c.units);
        ASSERT_TRUE(r.ok()) << c.text << ": " << r.message();
        EXPECT_NEAR(*r, c.value, 1e-9) << c.text;
    }
    // In "(2)" the bracket comes first, so nothing is left to evaluate; "3 kg" has a unit that is
    // no length. Each refusal must bring a message.
    for (const char* bad : {"", "(2)", "2*", "3 kg", "abc"}) {
        Result<double> r = evaluateFieldText(lengthField(0, 5), bad, kMetric);
        EXPECT_FALSE(r.ok()) << bad;
        EXPECT_FALSE(r.message().empty()) << bad;
    }
}

// An empty result means that nothing is to be written. Without Shift that covers a value equal to
// the current one within rounding noise, such as 15 + 1e-13; values that are not finite are
// dropped even with Shift.
TEST(ValueField, EnteringRoundsClampsAndIgnoresNoChangeUnlessShifted) {
    struct Case {
        ValueFieldSpec spec;
        double current, typed;
        bool shift;
        std::optional<double> written;
    } cases[] = {
        {lengthField(0, 5), 0, 20, false, 5},       // "2*10mm" into the backlash
        {lengthField(0, 5), 1, -3, false, 0},
        {teethField(), 15, 14.5, false, 15},        // half rounds up
        {teethField(), 15, 16.49, false, 16},
        {teethField(), 15, 1000, false, 400},
        {teethField(), 15, 15 + 1e-13, false, std::nullopt},
        {teethField(), 15, 15, true, 15},           // Shift+Enter always applies
        {lengthField(0, 5), 1, NAN, false, std::nullopt},
        {lengthField(0, 5), 1, INFINITY, true, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto written = enteredValue(c.spec, c.current, c.typed, c.shift);
        EXPECT_EQ(written.has_value(), c.written.has_value()) << c.typed;
        // Reading an empty optional would be undefined, so a mismatch is left to the check above.
        if (written && c.written) EXPECT_DOUBLE_EQ(*written, *c.written) << c.typed;
    }
}

// Shift does not always mean a bigger step. It is finer for speed (0.1 instead of 1), percent (1
// point instead of 10) and angles (1 degree instead of 22.5), but ten times coarser for teeth,
// lengths, plain numbers and torque. An imperial length moves by 1/16 in, 1.5875 mm.
TEST(ValueField, StepsByQuantityInDisplayUnits) {
    auto field = [](Quantity q) {
        ValueFieldSpec s;
        s.quantity = q;
        return s;
    };
    ValueFieldSpec custom = field(Quantity::Angle);
    // A step function in the spec replaces the quantity's own step, here 22.5 degrees or 1 with
    // Shift.
    custom.step = [](double v, bool up, bool shift) { return v + (up ? 1 : -1) * (shift ? 5 : 0.5) * kDeg; };
    struct Case {
        ValueFieldSpec spec;
        DisplayUnits units;
        double value;
        bool up, shift;
        double expected;
    } cases[] = {
        {teethField(), kMetric, 15, true, false, 16},
        {teethField(), kMetric, 15, false, true, 12}, // 5, clamped to the minimum
        {field(Quantity::Speed), kMetric, 6, true, false, 7},
        {field(Quantity::Speed), kMetric, 6, false, true, 5.9},
        {field(Quantity::Percent), kMetric, 0.5, true, false, 0.6},
        {field(Quantity::Percent), kMetric, 0.5, false, true, 0.49},
        {field(Quantity::Angle), kMetric, 0, true, false, 22.5 * kDeg},
        {field(Quantity::Angle), kMetric, 0, false, true, -1 * kDeg},
        {field(Quantity::Length), kMetric, 10, true, false, 11},
        {field(Quantity::Length), kMetric, 10, false, true, 0},
        {field(Quantity::Length), kImperial, 25.4, true, false, 25.4 + 1.5875},
        {field(Quantity::Length), kImperial, 25.4, false, true, 25.4 - 15.875},
        {field(Quantity::Plain), kMetric, 0.5, true, false, 0.51},
        {field(Quantity::Plain), kMetric, 0.5, false, true, 0.4},
        {field(Quantity::Torque), kMetric, 1, true, true, 11},
        {field(Quantity::Power), kMetric, 1, false, false, 0},
        {field(Quantity::Force), kMetric, 1, true, false, 2},
        {custom, kMetric, 20 * kDeg, true, true, 25 * kDeg},
        {custom, kMetric, 20 * kDeg, false, false, 19.5 * kDeg},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(steppedValue(c.spec, c.value, c.up, c.shift, c.units), c.expected, 1e-9)
            << quantityName(c.spec.quantity) << " " << c.value << (c.up ? " up" : " down") << (c.shift ? " shift" : "");
}

// Each step starts from the result of the last, so a value stuck at a limit shows up as a repeat.
std::vector<double> stepping(const ValueFieldSpec& spec, double from, bool up, int count, const DisplayUnits& units) {
    std::vector<double> out;
    for (int i = 0; i < count; ++i) out.push_back(from = steppedValue(spec, from, up, false, units));
    return out;
}

// A wrong length ends only this helper, not the calling test, but keeps the loop from reading past
// the end.
void expectSequence(const std::vector<double>& got, const std::vector<double>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << "step " << i + 1;
}

// The step size depends on the direction as well as the value: from 2 the next module up is 3, the
// next one down 1.8.
TEST(ValueField, ModuleSteppersFollowTheMetricSequence) {
    const ValueFieldSpec m = moduleField(kMetric);
    expectSequence(stepping(m, 0.9, true, 7, kMetric), {1, 1.2, 1.4, 1.6, 1.8, 2, 3});
    expectSequence(stepping(m, 3, false, 2, kMetric), {2, 1.8});
    expectSequence(stepping(m, 1.2, false, 3, kMetric), {1, 0.9, 0.8});
    expectSequence(stepping(m, 0.1, false, 2, kMetric), {0.05, 0.05}); // never below 0.05
    expectSequence(stepping(m, 99.5, true, 2, kMetric), {100, 100});   // the field's maximum
    // Shift makes no difference.
    EXPECT_DOUBLE_EQ(steppedValue(m, 2, true, true, kMetric), 3);
}

TEST(ValueField, ModuleSteppersMoveTheDiametralPitchInImperial) {
    const ValueFieldSpec m = moduleField(kImperial);
    auto pitches = [](const std::vector<double>& modules) {
        std::vector<double> p;
        for (double module : modules) p.push_back(25.4 / module);
        return p;
    };
    // "+" lowers the pitch (a larger module): 1 above 10, 0.5 up to 10, 0.2 up to 5.
    expectSequence(pitches(stepping(m, 25.4 / 12, true, 4, kImperial)), {11, 10, 9.5, 9});
    expectSequence(pitches(stepping(m, 25.4 / 5, true, 2, kImperial)), {4.8, 4.6});
    // The floor of 0.5 belongs to the stepper: it is a module of 50.8, still well inside the
    // field's maximum of 100.
    expectSequence(pitches(stepping(m, 25.4 / 0.6, true, 2, kImperial)), {0.5, 0.5});
    // Going down raises the pitch: 10 still moves by 0.5, and 10.5 already by 1.
    expectSequence(pitches(stepping(m, 25.4 / 10, false, 2, kImperial)), {10.5, 11.5});
}

// The range is open at -180 and closed at 180, so both ends of the turn are stored as 180.
TEST(ValueField, AnglesAreStoredWrappedIntoTheHalfOpenTurn) {
    struct Case {
        double degrees, stored;
    } cases[] = {{270, -90}, {-270, 90}, {180, 180}, {-180, 180}, {540, 180}, {0, 0}, {-45, -45}, {720 + 30, 30}};
    for (const Case& c : cases) EXPECT_NEAR(wrappedAngle(c.degrees * kDeg) / kDeg, c.stored, 1e-9) << c.degrees;
}

// With a drag range, 400 px cover the whole range; a logarithmic one multiplies instead, so 40 px
// from module 2 give 2 * 60^0.1, where 60 is 12 / 0.2. Without one, whole 12 px stretches count
// and the rest is dropped: 30 px are two steps, -13 px one step back.
TEST(ValueField, DraggingMapsThePointerOntoTheDragRange) {
    ValueFieldSpec pa;
    pa.quantity = Quantity::Angle;
    pa.min = 10 * kDeg;
    // The limits reach beyond the drag range on both sides, so the far leftward drag ends at 10
    // degrees and not at 14.5.
    pa.max = 35 * kDeg;
    pa.drag = DragRange{14.5 * kDeg, 30 * kDeg, false, 0.5 * kDeg};
    ValueFieldSpec teeth = teethField();
    teeth.drag = DragRange{12, 200, false, 0};
    ValueFieldSpec modulesByStep = moduleField(kMetric);
    // Without its range the field falls back on the module steps.
    modulesByStep.drag.reset();
    struct Case {
        const char* name;
        ValueFieldSpec spec;
        double start, dx;
        bool shift;
        double expected;
    } cases[] = {
        // 40 px of 400 is a tenth of 15.5°: 21.55°, snapped to 21.5°.
        {"linear, snapped", pa, 20 * kDeg, 40, false, 21.5 * kDeg},
        {"Shift: a tenth as fast", pa, 20 * kDeg, 400, true, 21.5 * kDeg},
        {"clamped to the limits", pa, 20 * kDeg, -4000, false, 10 * kDeg},
        {"logarithmic", moduleField(kMetric), 2, 40, false, 2 * std::pow(60.0, 0.1)},
        {"logarithmic, clamped", moduleField(kMetric), 2, -400, false, 0.05}, // 2/60, below the minimum
        {"integer", teeth, 15, 40, false, 34}, // 15 + 18.8, rounded
        {"no range: a step per 12 px", teethField(), 15, 30, false, 17},
        {"no range, leftwards", teethField(), 15, -13, false, 14},
        {"no range, Shift steps", teethField(), 15, 25, true, 35},
        {"no range, module steps", modulesByStep, 1.6, 36, false, 3}, // 1.8, 2, 3
    };
    for (const Case& c : cases)
        EXPECT_NEAR(draggedValue(c.spec, c.start, c.dx, c.shift, kMetric), c.expected, 1e-9) << c.name;
}

} // namespace
} // namespace cogsmith

/*
 * Turns a field's internal value into display text and back, and works out the new value when the
 * user types, steps or drags. Values enter and leave in internal units, and a spec's own display
 * conversion takes precedence over the one for its quantity. Evaluating text does not apply the
 * field's limits; that happens when the result is passed on to enteredValue. Nothing is stored
 * here, so a drag is computed afresh from its start value and total distance.
 */
#include "app/value_field.h"

#include "document/expressions.h"
#include "document/numbers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cogsmith {
namespace {

UnitContext contextOf(Quantity quantity, const DisplayUnits& units, const std::string& unit = "") {
    UnitContext c;
    c.quantity = quantity;
    c.unitSystem = units.unitSystem;
    c.unit = unit;
    c.pxPerMm = units.pxPerMm;
    return c;
}

// The context of the field's own quantity and display unit.
UnitContext contextOf(const ValueFieldSpec& spec, const DisplayUnits& units) {
    return contextOf(spec.quantity, units, spec.unit);
}

// The result is a view into the caller's characters, so it must not outlive them.
std::string_view trimmed(std::string_view text) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

double shown(const ValueFieldSpec& spec, double value, const DisplayUnits& units) {
    if (spec.display) return spec.display->to(value);
    return toDisplay(value, spec.quantity, contextOf(spec, units));
}

double internal(const ValueFieldSpec& spec, double display, const DisplayUnits& units) {
    if (spec.display) return spec.display->from(display);
    return fromDisplay(display, spec.quantity, contextOf(spec, units));
}

// Rounded (integer fields) and clamped into the limits.
double limited(const ValueFieldSpec& spec, double value) {
    if (spec.integer) value = roundHalfUp(value, 0);
    // Either limit may be absent. The maximum is applied last, so it wins if the two ever cross.
    if (spec.min) value = std::max(value, *spec.min);
    if (spec.max) value = std::min(value, *spec.max);
    return value;
}

// The quantity's step in display units.
double quantityStep(Quantity quantity, bool shift, const DisplayUnits& units) {
    switch (quantity) {
    case Quantity::Speed: return shift ? 0.1 : 1;
    case Quantity::Percent: return shift ? 1 : 10;
    case Quantity::Angle: return shift ? 1 : 22.5;
    // Shift enlarges this step, while for speed, percent and angle it makes the step finer. An
    // imperial length moves by 0.0625, or 0.625 with Shift.
    case Quantity::Length: return (units.unitSystem == "imperial" ? 0.0625 : 1) * (shift ? 10 : 1);
    case Quantity::Plain: return shift ? 0.1 : 0.01;
    case Quantity::Torque:
    case Quantity::Power:
    case Quantity::Force: return shift ? 10 : 1;
    }
    return 1;
}

// Where `value` lies in the drag range: 0 at its start, 1 at its end.
double rangePosition(const DragRange& r, double value) {
    // Equal ratios take equal distances: on a range of 1 to 100, the value 10 lies at 0.5.
    if (r.logarithmic) return std::log(value / r.min) / std::log(r.max / r.min);
    return (value - r.min) / (r.max - r.min);
}

// Inverse of rangePosition. Positions outside 0 to 1 extrapolate beyond the range, and the
// caller's limits do the clamping.
double rangeValue(const DragRange& r, double position) {
    if (r.logarithmic) return r.min * std::pow(r.max / r.min, position);
    return r.min + position * (r.max - r.min);
}

bool usable(const DragRange& r) {
    // The negated comparison also rejects NaN ends, and an empty range would make rangePosition
    // divide by zero.
    if (!(r.max > r.min) || !std::isfinite(r.min) || !std::isfinite(r.max)) return false;
    return !r.logarithmic || r.min > 0;
}

} // namespace

std::string fieldText(const ValueFieldSpec& spec, double value, const DisplayUnits& units, std::string_view suffix) {
    std::string text = formatNumber(shown(spec, value, units), spec.decimals);
    const std::string label =
        spec.display ? spec.display->label : unitLabel(spec.quantity, contextOf(spec, units));
    if (!label.empty()) text += " " + label;
    if (!suffix.empty()) text += " (" + std::string(suffix) + ")";
    return text;
}

Result<double> evaluateFieldText(const ValueFieldSpec& spec, std::string_view text, const DisplayUnits& units) {
    text = trimmed(text.substr(0, text.find('(')));
    if (!spec.display) return evaluateExpression(text, contextOf(spec, units));
    const std::string& label = spec.display->label;
    if (!label.empty() && text.size() >= label.size() && text.substr(text.size() - label.size()) == label)
        text = trimmed(text.substr(0, text.size() - label.size()));
    // The label is gone by now, so the number is read as plain and the field's own conversion
    // makes it internal.
    Result<double> plain = evaluateExpression(text, contextOf(Quantity::Plain, units));
    if (!plain) return plain;
    return spec.display->from(*plain);
}

std::optional<double> enteredValue(const ValueFieldSpec& spec, double current, double typed, bool shift) {
    if (!std::isfinite(typed)) return std::nullopt;
    // An unchanged value is no edit, except with Shift, which lets it through.
    if (!shift && std::abs(typed - current) <= 1e-12) return std::nullopt;
    const double value = limited(spec, typed);
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

double steppedValue(const ValueFieldSpec& spec, double value, bool up, bool shift, const DisplayUnits& units) {
    if (spec.step) return limited(spec, spec.step(value, up, shift));
    const double step = spec.integer ? (shift ? 10 : 1) : quantityStep(spec.quantity, shift, units);
    // Whole-number fields step the internal value directly; the others step what is shown, so an
    // imperial length shown as 1 goes to 1.0625 before it is converted back.
    if (spec.integer) return limited(spec, value + (up ? step : -step));
    return limited(spec, internal(spec, shown(spec, value, units) + (up ? step : -step), units));
}

double draggedValue(const ValueFieldSpec& spec, double start, double dx, bool shift, const DisplayUnits& units) {
    if (spec.drag && usable(*spec.drag)) {
        const DragRange& r = *spec.drag;
        double position = rangePosition(r, start);
        // A start the range cannot place (0 on a logarithmic range) starts at its low end.
        if (!std::isfinite(position)) position = 0;
        // The full range takes 400 pixels, or 4000 with Shift. On a linear range of 0 to 10, a
        // start of 5 dragged by 80 gives position 0.7, which is 7.
        double value = rangeValue(r, position + dx / (shift ? 4000 : 400));
        if (r.snap > 0) value = std::round(value / r.snap) * r.snap;
        return limited(spec, value);
    }
    // One step per 12 pixels, cut towards zero: 30 gives 2 and -30 gives -2. The clamp keeps the
    // cast within int.
    const int steps = static_cast<int>(std::trunc(std::clamp(dx / 12, -1e6, 1e6)));
    double value = start;
    // Steps are taken one at a time because their size can depend on the value reached, as in
    // moduleStep.
    for (int i = 0; i < std::abs(steps); ++i) value = steppedValue(spec, value, steps > 0, shift, units);
    return value;
}

CustomStep moduleStep(std::string_view unitSystem) {
    if (unitSystem == "imperial")
        return [](double module, bool up, bool) {
            constexpr double eps = 1e-9;
            // Steps are made in 25.4 / module, which falls as the module grows, so up subtracts.
            // Module 2.54 gives 10, and up leads to 9.5, a module of about 2.674. The floor of 0.5
            // keeps the divisor positive.
            const double p = 25.4 / module;
            const double step = p <= 5 + eps ? 0.2 : p <= 10 + eps ? 0.5 : 1;
            const double next = std::max(0.5, roundHalfUp(up ? p - step : p + step, 9));
            return 25.4 / next;
        };
    return [](double module, bool up, bool) {
        constexpr double eps = 1e-9;
        double next;
        // At a boundary, up takes the step of the band above and down that of the band below, so
        // the same values are met both ways: 2 goes up to 3 or down to 1.8, and 3 comes down to 2.
        if (up) next = module + (module < 1 - eps ? 0.1 : module < 2 - eps ? 0.2 : 1);
        else next = module - (module > 2 + eps ? 1 : module > 1 + eps ? 0.2 : 0.1);
        return std::max(0.05, roundHalfUp(next, 2));
    };
}

double wrappedAngle(double radians) {
    // Going through sine and cosine drops whole turns, so 3π/2 becomes -π/2.
    const double a = std::atan2(std::sin(radians), std::cos(radians));
    // atan2 gives -π for a sine of -0 or just below it; the range is open there.
    return a <= -std::numbers::pi ? std::numbers::pi : a;
}

} // namespace cogsmith

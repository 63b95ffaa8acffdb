/*
 * Converts values between the one internal unit of each quantity and the unit shown or typed,
 * using a fixed table of factors. displayUnit picks the unit, and toDisplay, fromDisplay and
 * unitLabel each ask it again, so a number and its label agree as long as they get the same
 * quantity and context. findUnit compares keys exactly, so typed text has to pass through
 * normaliseUnitKey first. The module has its own pair of functions because its imperial form is a
 * reciprocal, not a factor.
 */
#include "document/units.h"

#include "document/numbers.h"

#include <array>
#include <cmath>
#include <numbers>

namespace cogsmith {

namespace {

struct UnitRow {
    // Has to be written as normaliseUnitKey leaves it (lower case, no dots or spaces), otherwise a
    // typed unit can never match the row.
    std::string_view key;
    Quantity quantity;
    // Internal values are divided by this for display and typed values multiplied by it: 120 rpm /
    // 60 shows as 2 rps.
    double factor;
    std::string_view label;
};

// The px factor is the document's scale and is filled in by findUnit.
const std::array<UnitRow, 28> kUnits = {{
    {"mm", Quantity::Length, 1, "mm"},
    {"cm", Quantity::Length, 10, "cm"},
    {"m", Quantity::Length, 1000, "m"},
    {"in", Quantity::Length, 25.4, "in"},
    {"\"", Quantity::Length, 25.4, "in"},
    {"ft", Quantity::Length, 304.8, "ft"},
    {"px", Quantity::Length, 0, "px"},
    // Shown for the curve precision, so it can be typed there too.
    {"\xC2\xB5m", Quantity::Length, 0.001, "\xC2\xB5m"},
    {"um", Quantity::Length, 0.001, "\xC2\xB5m"},
    {"deg", Quantity::Angle, std::numbers::pi / 180, "deg"},
    {"\xC2\xB0", Quantity::Angle, std::numbers::pi / 180, "deg"},
    {"rad", Quantity::Angle, 1, "rad"},
    {"rpm", Quantity::Speed, 1, "rpm"},
    {"rps", Quantity::Speed, 60, "rps"},
    {"%", Quantity::Percent, 0.01, "%"},
    {"nm", Quantity::Torque, 1, "N\xC2\xB7m"},
    {"nmm", Quantity::Torque, 0.001, "N\xC2\xB7mm"},
    {"ncm", Quantity::Torque, 0.01, "N\xC2\xB7" "cm"},
    {"knm", Quantity::Torque, 1000, "kN\xC2\xB7m"},
    {"lbfin", Quantity::Torque, 0.112984829, "lbf\xC2\xB7in"},
    {"lbfft", Quantity::Torque, 1.355817948, "lbf\xC2\xB7" "ft"},
    {"ozin", Quantity::Torque, 0.00706155183, "oz\xC2\xB7in"},
    {"w", Quantity::Power, 1, "W"},
    {"kw", Quantity::Power, 1000, "kW"},
    {"hp", Quantity::Power, 745.699872, "hp"},
    {"n", Quantity::Force, 1, "N"},
    {"kn", Quantity::Force, 1000, "kN"},
    {"lbf", Quantity::Force, 4.44822162, "lbf"},
}};

// The order must follow the Quantity enumerators, because the two functions below turn an
// enumerator into an index and an index back into an enumerator.
constexpr std::array<std::string_view, 8> kQuantityNames = {"plain",   "length", "angle", "speed",
                                                            "percent", "torque", "power", "force"};

} // namespace

std::string_view quantityName(Quantity quantity) { return kQuantityNames[static_cast<int>(quantity)]; }

std::optional<Quantity> quantityFromName(std::string_view name) {
    for (std::size_t i = 0; i < kQuantityNames.size(); ++i)
        if (kQuantityNames[i] == name) return static_cast<Quantity>(i);
    return std::nullopt;
}

std::string normaliseUnitKey(std::string_view typed) {
    std::string out;
    for (std::size_t i = 0; i < typed.size(); ++i) {
        char c = typed[i];
        if (c == '.' || c == ' ' || c == '*') continue;
        // The middle dot is two bytes in UTF-8, so the second is skipped as well; the length test
        // keeps a lone lead byte at the end from reading past the text.
        if (c == '\xC2' && i + 1 < typed.size() && typed[i + 1] == '\xB7') { // "·"
            ++i;
            continue;
        }
        if (c == '\xCE' && i + 1 < typed.size() && typed[i + 1] == '\xBC') { // Greek mu
            out += "\xC2\xB5";
            ++i;
            continue;
        }
        // Only ASCII letters are lowered; the bytes of other characters, such as the micro sign,
        // pass through unchanged.
        out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

std::optional<Unit> findUnit(std::string_view key, double pxPerMm) {
    for (const UnitRow& row : kUnits) {
        if (row.key != key) continue;
        double factor = row.factor;
        // At 4 px per mm one px is 0.25 mm, so 100 px are 25 mm. A scale that is zero, negative or
        // not finite counts as 4, which keeps the factor usable as a divisor.
        if (key == "px") factor = 1 / (pxPerMm > 0 && std::isfinite(pxPerMm) ? pxPerMm : 4);
        return Unit{std::string(row.key), row.quantity, factor, std::string(row.label)};
    }
    return std::nullopt;
}

std::optional<Unit> displayUnit(Quantity quantity, const UnitContext& context) {
    if (quantity == Quantity::Plain) return std::nullopt;
    if (!context.unit.empty()) {
        std::optional<Unit> fixed = findUnit(normaliseUnitKey(context.unit), context.pxPerMm);
        // A fixed unit of another quantity, or an unknown one, is ignored: "mm" on an angle falls
        // through to degrees.
        if (fixed && fixed->quantity == quantity) return fixed;
    }
    // Any other text, including an empty one, counts as metric.
    const bool imperial = context.unitSystem == "imperial";
    switch (quantity) {
    case Quantity::Length: return findUnit(imperial ? "in" : "mm");
    case Quantity::Angle: return findUnit("deg");
    case Quantity::Speed: return findUnit("rpm");
    case Quantity::Percent: return findUnit("%");
    case Quantity::Torque: return findUnit(imperial ? "lbfin" : "nm");
    case Quantity::Power: return findUnit(imperial ? "hp" : "w");
    case Quantity::Force: return findUnit(imperial ? "lbf" : "n");
    case Quantity::Plain: break;
    }
    return std::nullopt;
}

double toDisplay(double internal, Quantity quantity, const UnitContext& context) {
    std::optional<Unit> unit = displayUnit(quantity, context);
    return unit ? internal / unit->factor : internal;
}

double fromDisplay(double display, Quantity quantity, const UnitContext& context) {
    std::optional<Unit> unit = displayUnit(quantity, context);
    return unit ? display * unit->factor : display;
}

std::string unitLabel(Quantity quantity, const UnitContext& context) {
    std::optional<Unit> unit = displayUnit(quantity, context);
    return unit ? unit->label : std::string();
}

std::string formatNumber(double value, int decimals) {
    // Tested before rounding, so fixedNumber only ever gets finite values.
    if (!std::isfinite(value)) return "\xE2\x80\x94"; // "—"
    return fixedNumber(value, decimals);
}

std::string formatQuantity(double internal, Quantity quantity, const UnitContext& context, int decimals) {
    std::string text = formatNumber(toDisplay(internal, quantity, context), decimals);
    std::string label = unitLabel(quantity, context);
    // A plain quantity has no label and so gets no trailing space.
    return label.empty() ? text : text + " " + label;
}

double moduleToDisplay(double module, std::string_view unitSystem) {
    // The imperial form is its own inverse, which is why moduleFromDisplay has the same formula:
    // module 2.54 gives 10, and 10 gives 2.54 again.
    return unitSystem == "imperial" ? 25.4 / module : module;
}

double moduleFromDisplay(double shown, std::string_view unitSystem) {
    return unitSystem == "imperial" ? 25.4 / shown : shown;
}

std::string moduleLabel(std::string_view unitSystem) { return unitSystem == "imperial" ? "1/in" : "mm"; }

UnitContext curvePrecisionContext(std::string_view unitSystem) {
    UnitContext context;
    context.quantity = Quantity::Length;
    context.unitSystem = std::string(unitSystem);
    // A fixed unit wins over the unit system in displayUnit, so 0.01 mm shows as 10 µm under
    // imperial too.
    context.unit = "\xC2\xB5m";
    return context;
}

} // namespace cogsmith

// Units of what is shown and typed. Inside the program every quantity has one
// unit (mm, rad, rpm, fractions, N·m, W, N); the unit system only changes the
// display unit, which is also what a bare typed number means.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cogsmith {

enum class Quantity { Plain, Length, Angle, Speed, Percent, Torque, Power, Force };

// "plain", "length", "angle", "speed", "percent", "torque", "power", "force".
std::string_view quantityName(Quantity quantity);
std::optional<Quantity> quantityFromName(std::string_view name);

// What a field converts with: its quantity, the unit system, optionally a
// fixed display unit (a unit key such as "µm") and the document's px per mm.
struct UnitContext {
    Quantity quantity = Quantity::Plain;
    std::string unitSystem = "metric"; // or "imperial"
    std::string unit;                  // empty: the unit system's default
    double pxPerMm = 4;
};

struct Unit {
    std::string key;   // as typed after normaliseUnitKey
    Quantity quantity = Quantity::Plain;
    double factor = 1; // internal units per one of this unit
    std::string label; // how the unit is written next to a value
};

// Lower case, without "·", ".", spaces and "*" ("N·m" → "nm"); the Greek mu is
// read as the micro sign.
std::string normaliseUnitKey(std::string_view typed);
// A unit of the table by its normalised key; px takes its factor from pxPerMm.
std::optional<Unit> findUnit(std::string_view key, double pxPerMm = 4);
// The unit a field of `quantity` shows; nothing for "plain".
std::optional<Unit> displayUnit(Quantity quantity, const UnitContext& context);

double toDisplay(double internal, Quantity quantity, const UnitContext& context);
double fromDisplay(double display, Quantity quantity, const UnitContext& context);
std::string unitLabel(Quantity quantity, const UnitContext& context);

// Rounded half up to `decimals`, trailing zeros stripped; "—" when not finite.
std::string formatNumber(double value, int decimals = 4);
// The value in the display unit, a space and the unit's label ("30 mm").
std::string formatQuantity(double internal, Quantity quantity, const UnitContext& context, int decimals = 4);

// The module field: the module in mm (metric) or the diametral pitch
// 25.4/module in 1/in (imperial); a typed value goes back the same way.
double moduleToDisplay(double module, std::string_view unitSystem);
double moduleFromDisplay(double shown, std::string_view unitSystem);
std::string moduleLabel(std::string_view unitSystem);

// The curve precision is shown (and typed, when bare) in µm.
UnitContext curvePrecisionContext(std::string_view unitSystem);

} // namespace cogsmith

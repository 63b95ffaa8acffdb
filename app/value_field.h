// The behaviour of the side panel's value fields, apart from any widget: how
// a value is shown, how typed text becomes a value, and how the arrow keys,
// the stepper buttons and a sideways drag change it. The panel and the
// command line's field edits both go through here, so a value typed anywhere
// is read, rounded and clamped the same way.
//
// Values are in the document's internal units (mm, rad, rev/min, fractions,
// N·m, W, N) unless a name says "display"; steps are taken in display units,
// as the user sees them. Limits are internal; a field without a limit has
// none on that side.
#pragma once

#include "document/result.h"
#include "document/units.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace cogsmith {

// A display of the field's own in place of its quantity's unit (the module
// shown as a diametral pitch, the curve precision in µm).
struct DisplayConversion {
    std::function<double(double)> to;   // internal -> shown
    std::function<double(double)> from; // shown -> internal
    std::string label;                  // written after the value; may be empty
};

// What a sideways drag on a stepper covers: 400 px sweep the whole range
// (4000 px with Shift), evenly or evenly in the logarithm (both ends > 0).
struct DragRange {
    double min = 0;
    double max = 1;
    bool logarithmic = false;
    double snap = 0; // 0: no snapping
};

// up: "+" (or Arrow Up); shift: the other step. Gives the new internal value.
using CustomStep = std::function<double(double value, bool up, bool shift)>;

struct ValueFieldSpec {
    Quantity quantity = Quantity::Plain;
    std::optional<double> min, max;
    bool integer = false;
    int decimals = 4;
    std::optional<DragRange> drag;
    std::string unit;                         // a fixed display unit ("µm"); empty: the unit system's
    CustomStep step;                          // empty: the quantity's step
    std::optional<DisplayConversion> display; // empty: the quantity's unit
};

// The unit system and scale the document shows values in.
struct DisplayUnits {
    std::string unitSystem = "metric";
    double pxPerMm = 4;
};

// The text a field shows: the value in its display unit with the field's
// decimals, then " " + unit label, then " (" + suffix + ")" when the suffix
// is not empty.
std::string fieldText(const ValueFieldSpec& spec, double value, const DisplayUnits& units,
                      std::string_view suffix = "");

// The value typed text stands for. Only the text before the first "(" counts
// (so a shown suffix may stay in the field). With a display conversion its
// unit label may end the text; the rest is a plain expression. Otherwise the
// text is an expression of the field's quantity ("2*10mm", "1/4in").
Result<double> evaluateFieldText(const ValueFieldSpec& spec, std::string_view text, const DisplayUnits& units);

// What entering `typed` writes into a field showing `current`: integer fields
// round half up, every value is clamped into the limits. Nothing when the
// value is not finite, or lies within 1e-12 of the current one and Shift was
// not held (nothing changed, so nothing is written).
std::optional<double> enteredValue(const ValueFieldSpec& spec, double current, double typed, bool shift);

// One step up or down, in display units: the field's custom step, else ±1
// (Shift ±10) for integers, 1 rev/min (Shift 0.1), 10 % (Shift 1 %), 22.5°
// (Shift 1°), 1 mm or 0.0625 in (Shift ×10), 0.01 (Shift 0.1) for plain
// values, 1 (Shift 10) for torque, power and force. Rounded and clamped as an
// entered value is.
double steppedValue(const ValueFieldSpec& spec, double value, bool up, bool shift, const DisplayUnits& units);

// A pointer press on a stepper becomes a drag once it has moved this far sideways.
inline constexpr double kDragThresholdPx = 4;

// The value after dragging `dx` pixels sideways from where the drag started
// on `start`. With a drag range: the position in the range moves by dx/400
// (dx/4000 with Shift), then it is mapped back, snapped and clamped into the
// field's limits. Without one: one step per 12 px.
double draggedValue(const ValueFieldSpec& spec, double start, double dx, bool shift, const DisplayUnits& units);

// The module steppers: in metric +0.1 below 1, +0.2 below 2, else +1 (down:
// -1 above 2, -0.2 above 1, else -0.1), rounded to 0.01 and at least 0.05; in
// imperial the diametral pitch moves by 0.2 while it is at most 5, 0.5 while
// at most 10, else 1 ("+" lowering it), and never goes below 0.5. Shift makes
// no difference.
CustomStep moduleStep(std::string_view unitSystem);

// An angle as the angle fields store it: atan2(sin v, cos v), in (-π, π].
double wrappedAngle(double radians);

} // namespace cogsmith

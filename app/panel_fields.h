// The building blocks the side panel's sections share: widgets, the number
// field (what a value field shows and how an entered, stepped or dragged
// value is written), and the panel's reading of the document. Only the
// sections of the side panel use this header; the page sees PanelWidget.
//
// Values are in the document's internal units (mm, rad, fractions); a
// NumberField's `write` gets the value already rounded and clamped by its
// spec and works on a copy of the document, so a refusal changes nothing.
#pragma once

#include "app/editor.h"
#include "app/panel_tree.h"
#include "app/side_panel.h"
#include "app/value_field.h"
#include "document/document.h"
#include "document/result.h"

#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cogsmith::panel {

inline constexpr double kDeg = std::numbers::pi / 180;
inline constexpr const char* kMathTooltip = "Math with units allowed, e.g. 10mm+0.5in";

// ---- reading the document ------------------------------------------------------

DisplayUnits unitsOf(const Document& doc);
int rootId(const Document& doc);
std::string idText(int id); // "#3"
// A switch of a record; anything but true or false (a hand-edited file) reads as `fallback`.
bool flagOr(const Json& record, const char* key, bool fallback);
// The record at a dotted path of the object ("wheels.0.hole"); null when absent.
const Json& recordAt(const Json& object, std::string_view path);
// A length as a remark writes it: in the unit system's unit, with its label.
std::string lengthText(double mm, const DisplayUnits& units, int decimals);
// The key of a widget of the selected object: "obj." + id + "." + field.
std::string objectKey(int id, std::string_view field);
// "a.b.c" after `prefix`, split at the first dot into the id and the rest.
std::optional<std::pair<int, std::string>> idAndRest(const std::string& key, std::string_view prefix);

// ---- widgets ---------------------------------------------------------------------

PanelWidget widget(std::string key, WidgetKind kind, std::string label, std::string value = "");
PanelWidget button(std::string key, std::string label, std::string tooltip);
PanelWidget remark(std::string key, std::string text, bool warning = false);
// For teeth on a helix, the warning that every size is 1 / cos β larger than
// the normal module gives; none for spur teeth and for chain and belt sets.
std::optional<PanelWidget> helixRemark(int id, const Json& object);
PanelWidget radio(std::string key, std::string label, std::string value, std::vector<PanelOption> options);

// ---- number fields -----------------------------------------------------------------

struct NumberField {
    std::string key;
    std::string label;
    ValueFieldSpec spec;
    double value = 0; // as stored now (or what is in use while nothing is stored)
    std::string tooltip = kMathTooltip;
    std::string suffix;
    std::vector<PanelOption> buttons;
    bool steppers = true;
    bool readOnly = false;
    std::string remarkAfter;
    // Writes an entered, stepped or dragged value; `editKey` merges successive edits.
    std::string editKey;
    std::function<Status(Document&, double value, bool shift)> write;
};

ValueFieldSpec spec(Quantity q, std::optional<double> min, std::optional<double> max,
                    std::optional<DragRange> drag = {}, int decimals = 4);
ValueFieldSpec wholeSpec(double min, double max, std::optional<DragRange> drag = {});
// A field written through setObjectField under the object's own field name
// (a dotted path such as "wheels.0.N"); `editKey` names it in the undo history
// when it differs from the field.
NumberField objectField(int id, const Json& object, std::string field, std::string label, ValueFieldSpec s,
                        std::string editKey = "");

PanelWidget valueWidget(const NumberField& field, const DisplayUnits& units);
void addFields(std::vector<PanelWidget>& out, const std::vector<NumberField>& fields, const DisplayUnits& units);
const NumberField* findField(const std::vector<NumberField>& fields, const std::string& key);

// Applies an "enter", "step" or "drag" event to the field.
Status numberEvent(Editor& editor, const NumberField& field, const PanelEvent& event);
// Runs `change` on a copy of the document and keeps it as one edit under
// `editKey` (none: never merged) unless it refuses.
Status editChecked(Editor& editor, std::optional<std::string> editKey, const std::function<Status(Document&)>& change);

} // namespace cogsmith::panel

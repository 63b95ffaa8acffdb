/*
 * Gives the panel's sections tolerant reads of the document, constructors for their widgets, and
 * one path for changing a number. On that path numberEvent turns an event's text into a value by
 * the field's spec, then writeField passes the field's `write` to editChecked, which tries it on a
 * copy and hands the editor the result only if it succeeded. A NumberField is a snapshot: its
 * `value` is not updated by an edit, so callers build the fields anew for each event.
 */
#include "app/panel_fields.h"

#include "app/property_edits.h"
#include "document/design.h"
#include "document/numbers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace cogsmith::panel {

DisplayUnits unitsOf(const Document& doc) {
    const Json& s = doc.contains("settings") ? doc["settings"] : Json();
    // Missing settings read as metric with a scale of 4.
    return {stringOr(s, "unitSystem", "metric"), numberOr(s, "scale", 4)};
}

int rootId(const Document& doc) { return integerOr(doc, "rootId", 1); }

std::string idText(int id) { return "#" + std::to_string(id); }

bool flagOr(const Json& record, const char* key, bool fallback) {
    if (!record.is_object()) return fallback;
    auto it = record.find(key);
    return it != record.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// Follows one step per dot: "wheels.0.hole" takes the member `wheels`, its element 0, then the
// member `hole`. The result refers into `object`, so it must not outlive it.
const Json& recordAt(const Json& object, std::string_view path) {
    // Static, so that a reference to it can be returned for an absent path.
    static const Json kNull;
    const Json* at = &object;
    std::size_t start = 0;
    while (at && start <= path.size()) {
        const std::size_t dot = path.find('.', start);
        const std::string step(path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        // A step is an index only when the value reached is an array; on an object "0" is an
        // ordinary member name. An index past the end ends the walk with null.
        if (at->is_array() && !step.empty() && std::isdigit(static_cast<unsigned char>(step[0])))
            at = std::stoul(step) < at->size() ? &(*at)[std::stoul(step)] : nullptr;
        else
            at = at->is_object() && at->contains(step) ? &(*at)[step] : nullptr;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return at ? *at : kNull;
}

std::string lengthText(double mm, const DisplayUnits& units, int decimals) {
    UnitContext context;
    context.quantity = Quantity::Length;
    context.unitSystem = units.unitSystem;
    context.pxPerMm = units.pxPerMm;
    return formatQuantity(mm, Quantity::Length, context, decimals);
}

std::string objectKey(int id, std::string_view field) { return "obj." + std::to_string(id) + "." + std::string(field); }

// With the prefix "pair.", the key "pair.3.offset.none" gives 3 and "offset.none". Without a
// further dot the rest is empty, as for "pairs.list.7".
std::optional<std::pair<int, std::string>> idAndRest(const std::string& key, std::string_view prefix) {
    if (key.rfind(prefix, 0) != 0) return std::nullopt;
    const std::size_t dot = key.find('.', prefix.size());
    const std::string id = key.substr(prefix.size(), dot == std::string::npos ? std::string::npos : dot - prefix.size());
    // Nine digits at most keep std::stoi within a 32-bit int; signs and letters are rejected as
    // well.
    if (id.empty() || id.size() > 9 || !std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::pair{std::stoi(id), dot == std::string::npos ? std::string() : key.substr(dot + 1)};
}

// ---- widgets -------------------------------------------------------------------

PanelWidget widget(std::string key, WidgetKind kind, std::string label, std::string value) {
    PanelWidget w;
    w.key = std::move(key);
    w.kind = kind;
    w.label = std::move(label);
    w.value = std::move(value);
    return w;
}

PanelWidget button(std::string key, std::string label, std::string tooltip) {
    PanelWidget w = widget(std::move(key), WidgetKind::Button, std::move(label));
    w.tooltip = std::move(tooltip);
    return w;
}

PanelWidget remark(std::string key, std::string text, bool warning) {
    // The text goes into `value`, not `label`, because PanelTree rebuilds the panel when a label
    // changes but only sets a changed value.
    PanelWidget w = widget(std::move(key), WidgetKind::Remark, "", std::move(text));
    w.marked = warning;
    return w;
}

PanelWidget radio(std::string key, std::string label, std::string value, std::vector<PanelOption> options) {
    PanelWidget w = widget(std::move(key), WidgetKind::Radio, std::move(label), std::move(value));
    w.options = std::move(options);
    return w;
}

std::optional<PanelWidget> helixRemark(int id, const Json& object) {
    const std::string type = stringOr(object, "type", "");
    const Helix helix = readHelix(object.contains("helix") ? object["helix"] : Json());
    // At 30 degrees the factor 1 / cos β is about 1.155, so a diameter of 40 mm by the normal
    // module becomes about 46.2 mm.
    if (type == "chain" || type == "belt" || helix.spur()) return std::nullopt;
    const char* form = helix.form == HelixForm::Helical ? "Helical"
                       : helix.form == HelixForm::Double ? "Double helical"
                                                        : "Herringbone";
    return remark(objectKey(id, "helix"),
                  std::string(form) + " teeth (\xCE\xB2 = " + fixedNumber(helix.angle / kDeg, 1) +
                      "\xC2\xB0): every diameter and centre distance here is 1 / cos \xCE\xB2 larger than the normal "
                      "module gives. Tooth form and angle are 3D settings.",
                  true);
}

// ---- number fields ---------------------------------------------------------------

ValueFieldSpec spec(Quantity q, std::optional<double> min, std::optional<double> max, std::optional<DragRange> drag,
                    int decimals) {
    ValueFieldSpec s;
    s.quantity = q;
    s.min = min;
    s.max = max;
    s.drag = drag;
    s.decimals = decimals;
    return s;
}

ValueFieldSpec wholeSpec(double min, double max, std::optional<DragRange> drag) {
    ValueFieldSpec s = spec(Quantity::Plain, min, max, drag, 0);
    s.integer = true;
    return s;
}

NumberField objectField(int id, const Json& object, std::string field, std::string label, ValueFieldSpec s,
                        std::string editKey) {
    NumberField f;
    f.key = objectKey(id, field);
    f.label = std::move(label);
    f.spec = std::move(s);
    const Json& at = recordAt(object, field);
    f.value = at.is_number() ? at.get<double>() : 0;
    // Fields given the same `editKey` share one undo name; an empty one falls back to the field's
    // path.
    f.editKey = "f:" + std::to_string(id) + ":" + (editKey.empty() ? field : editKey);
    f.write = [id, field](Document& d, double v, bool shift) { return setObjectField(d, {id, field, v, shift}); };
    return f;
}

PanelWidget valueWidget(const NumberField& f, const DisplayUnits& units) {
    PanelWidget w = widget(f.key, WidgetKind::Value, f.label, fieldText(f.spec, f.value, units, f.suffix));
    w.tooltip = f.tooltip;
    w.steppers = f.steppers && !f.readOnly;
    w.disabled = f.readOnly;
    w.options = f.buttons;
    return w;
}

void addFields(std::vector<PanelWidget>& out, const std::vector<NumberField>& fields, const DisplayUnits& units) {
    for (const NumberField& f : fields) {
        out.push_back(valueWidget(f, units));
        if (!f.remarkAfter.empty()) out.push_back(remark(f.key + ".remark", f.remarkAfter));
    }
}

// The pointer refers into `fields`, so the vector must outlive its use.
const NumberField* findField(const std::vector<NumberField>& fields, const std::string& key) {
    for (const NumberField& f : fields)
        if (f.key == key) return &f;
    return nullptr;
}

Status editChecked(Editor& editor, std::optional<std::string> editKey, const std::function<Status(Document&)>& change) {
    // The change runs on a copy, so a refusal halfway through leaves the editor's document as it
    // was and makes no undo step.
    Document next = editor.doc();
    if (Status done = change(next); !done) return done;
    editor.edit(editKey, [&next](Document& d) { d = std::move(next); });
    return success();
}

namespace {

Status writeField(Editor& editor, const NumberField& field, double value, bool shift) {
    return editChecked(editor, field.editKey, [&](Document& d) { return field.write(d, value, shift); });
}

} // namespace

Status numberEvent(Editor& editor, const NumberField& field, const PanelEvent& e) {
    // Events on a read-only field are dropped without a refusal.
    if (field.readOnly) return success();
    const DisplayUnits units = unitsOf(editor.doc());
    if (e.event == "step") {
        // A step at a limit changes nothing and makes no undo step.
        const double value = steppedValue(field.spec, field.value, e.text == "up", e.shift, units);
        if (std::abs(value - field.value) <= 1e-12) return success();
        return writeField(editor, field, value, e.shift);
    }
    if (e.event == "drag") {
        char* end = nullptr;
        const double dx = std::strtod(e.text.c_str(), &end);
        // A drag without a start value, or with text that does not begin with a finite number, is
        // ignored.
        if (!e.dragStart || end == e.text.c_str() || !std::isfinite(dx)) return success();
        // Counted from the value at the drag's start, not from the stored one, so the rounding of
        // earlier moves does not build up.
        const double value = draggedValue(field.spec, *e.dragStart, dx, e.shift, units);
        if (std::abs(value - field.value) <= 1e-12) return success();
        // Shift has already gone into draggedValue, so the write is told false.
        return writeField(editor, field, value, false);
    }
    if (e.event != "enter") return success();
    Result<double> typed = evaluateFieldText(field.spec, e.text, units);
    if (!typed) return Refusal{typed.message()};
    // No value here means there is nothing to write, which is not an error.
    const std::optional<double> value = enteredValue(field.spec, field.value, *typed, e.shift);
    if (!value) return success();
    return writeField(editor, field, *value, e.shift);
}

} // namespace cogsmith::panel

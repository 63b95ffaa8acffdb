/*
 * Builds the side panel's widgets for gear pairs and turns the panel's events into edits of them.
 * Nothing is kept between calls: entriesOf reads a pair's record afresh and fills an Entries
 * builder with the list for its type, number fields and finished widgets mixed in display order.
 * pairPropertiesSection renders that list, while pairFields takes just the number fields from it,
 * which pairEvent searches by key to apply a typed, stepped or dragged value. A number field left
 * out of the list is therefore not found by its key either.
 */
#include "app/pair_panel.h"

#include "document/gear_pair.h"
#include "train/pair_loads.h"
#include "train/pair_solution.h"

#include <array>
#include <cmath>
#include <string_view>
#include <utility>
#include <variant>

namespace cogsmith::panel {
namespace {

constexpr std::array<PairType, 3> kPairTypes = {PairType::Worm, PairType::Bevel, PairType::Screw};

// For pair 3 and "bore1" this gives "pair.3.bore1", which pairEvent splits again with idAndRest.
std::string pairKey(int id, std::string_view what) { return "pair." + std::to_string(id) + "." + std::string(what); }

// The range clampPair holds a numeric field of this record in: the field
// pushed far below and far above its limits, clamped back. So the panel
// never keeps a second copy of the limits, and those that hang on the module
// (or, for the offset, on the gear's teeth) follow the record.
std::pair<double, double> rangeOf(const Json& record, const std::string& field) {
    // Both copies keep the record's other fields, so limits that depend on them come out right for
    // this pair. The field must be one that clampPair holds at both ends, or the huge values would
    // come back as its range.
    Json low = record, high = record;
    low[field] = -1e300;
    high[field] = 1e300;
    return {clampPair(low)[field].get<double>(), clampPair(high)[field].get<double>()};
}

// An angle field's steps: `step` degrees, `shiftStep` with Shift.
CustomStep degreeSteps(double step, double shiftStep) {
    // Values are in radians, steps in degrees. With steps 15 and 1, up adds 15 degrees and down
    // with Shift takes off 1. The result is not held to the field's limits here.
    return [step, shiftStep](double v, bool up, bool shift) {
        return v + (up ? 1 : -1) * (shift ? shiftStep : step) * kDeg;
    };
}

const PanelOption kRight{"right", "Right", "", false};
const PanelOption kLeft{"left", "Left", "", false};
constexpr const char* kBoreTooltip = "The bore's diameter; 0: none";

// The section's widgets in order, with the number fields kept as fields so
// that the event handler and the stepper lookup find them with their specs.
using Entry = std::variant<NumberField, PanelWidget>;

// Collects one pair's entries in the order of the calls. It holds the record by reference, so the
// document must not change while the builder is in use; the fields it makes hold copies and may
// outlive it.
class Entries {
public:
    Entries(int id, const Json& record, const DisplayUnits& units)
        : id_(id), record_(record), pair_(readPair(record)), units_(units) {}

    const GearPair& pair() const { return pair_; }

    // The returned reference points into `out_` and holds only until the next entry is added,
    // since the vector may then move its elements.
    NumberField& number(const std::string& field, std::string label, ValueFieldSpec s, std::string tooltip = "") {
        NumberField f;
        f.key = pairKey(id_, field);
        f.label = std::move(label);
        f.spec = std::move(s);
        // A missing or non-numeric field shows as 0, as recordAt gives null for an absent path.
        const Json& stored = recordAt(record_, field);
        f.value = stored.is_number() ? stored.get<double>() : 0;
        if (!tooltip.empty()) f.tooltip = std::move(tooltip);
        // The key names both pair and field, such as "pair:3:bore1", so edits of another field or
        // pair do not merge with these.
        f.editKey = "pair:" + std::to_string(id_) + ":" + field;
        // Clamped into the pair's ranges (counts rounded) as every pair edit is.
        f.write = [id = id_, field](Document& d, double value, bool) {
            // The lambda owns its id and field name because it runs after this builder is gone.
            return setPairFields(d, id, Json{{field, value}});
        };
        out_.emplace_back(std::move(f));
        return std::get<NumberField>(out_.back());
    }

    NumberField& length(const std::string& field, std::string label, std::string tooltip = "") {
        const auto [lo, hi] = rangeOf(record_, field);
        return number(field, std::move(label), spec(Quantity::Length, lo, hi), std::move(tooltip));
    }

    void count(const std::string& field, std::string label, std::string tooltip = "") {
        const auto [lo, hi] = rangeOf(record_, field);
        number(field, std::move(label), wholeSpec(lo, hi), std::move(tooltip));
    }

    // The steps are in degrees, whereas the range and `drag` are in radians like the stored value.
    void angle(const std::string& field, std::string label, double step, double shiftStep, std::string tooltip = "",
               std::optional<DragRange> drag = {}) {
        const auto [lo, hi] = rangeOf(record_, field);
        ValueFieldSpec s = spec(Quantity::Angle, lo, hi, drag);
        s.step = degreeSteps(step, shiftStep);
        number(field, std::move(label), std::move(s), std::move(tooltip));
    }

    // The module as the gears show it: in mm, or as the diametral pitch
    // 25.4/m in imperial, with the gears' steps and drag.
    void module() {
        const auto [lo, hi] = rangeOf(record_, "module");
        const std::string system = units_.unitSystem == "imperial" ? "imperial" : "metric";
        ValueFieldSpec s = spec(Quantity::Plain, lo, hi, DragRange{0.2, 12, true, 0});
        // The range and the stored value stay in mm; only the display is converted. A module of 2
        // mm reads as 25.4 / 2 = 12.7 in imperial, and a larger module gives a smaller number. The
        // lambdas copy `system` because the field outlives this call.
        s.display = DisplayConversion{[system](double m) { return moduleToDisplay(m, system); },
                                      [system](double v) { return moduleFromDisplay(v, system); }, moduleLabel(system)};
        s.step = moduleStep(system);
        number("module", system == "imperial" ? "Diametral pitch (P):" : "Module (M):", std::move(s));
    }

    void pressureAngle() {
        // Shift takes the larger step here, 5 degrees against 0.5, while for the other angles of
        // this panel it takes the finer one.
        angle("pressureAngle", "Pressure angle (PA):", 0.5, 5, "", DragRange{14.5 * kDeg, 30 * kDeg, false, 0.5 * kDeg});
    }

    void choice(const std::string& field, std::string label, std::vector<PanelOption> options) {
        // A radio goes in as a finished widget, so pairFields skips it and pairEvent has to handle
        // its field by name.
        out_.emplace_back(radio(pairKey(id_, field), std::move(label), stringOr(record_, field, ""), std::move(options)));
    }

    void note(std::string_view name, std::string text, bool warning = false) {
        out_.emplace_back(remark(pairKey(id_, name), std::move(text), warning));
    }

    void bores(std::string first, std::string second) {
        length("bore1", std::move(first), kBoreTooltip);
        length("bore2", std::move(second), kBoreTooltip);
    }

    std::string lengthWords(double mm) const { return lengthText(mm, units_, 2); }
    // Empties the builder, so it must be the last call.
    std::vector<Entry> take() { return std::move(out_); }

private:
    int id_;
    const Json& record_;
    GearPair pair_;
    DisplayUnits units_;
    std::vector<Entry> out_;
};

void wormEntries(Entries& e) {
    e.module();
    e.pressureAngle();
    e.note("note", "In the worm's axial section, as the wheel's teeth in its mid-plane.");
    e.count("starts", "Worm starts:",
            "Threads on the worm: the wheel turns one tooth per start on every turn of the worm");
    e.count("N", "Wheel teeth:");
    e.length("d1", "Worm diameter:", "The worm's pitch diameter");
    e.choice("hand", "Hand:", {kRight, kLeft});
    e.length("length", "Worm length:", "The threaded length");
    e.length("faceWidth", "Wheel face width:");
    e.choice("wheel", "Wheel:",
             {{"cylindrical", "Cylindrical", "A helical gear: the two touch at a point", false},
              {"throated", "Throated",
               "Cut by the worm itself: the teeth wrap round it in a throat, and touch it along a line", false}});
    // The unchecked dereference relies on entriesOf choosing this function by the pair's type;
    // bevelEntries does the same.
    const WormFields& w = *e.pair().worm();
    const double face = throatFace(e.pair());
    // The margin of 1e-9 mm keeps rounding from raising the warning when the two widths are equal.
    // A throated wheel 20 mm wide whose throat allows 18 is warned of; a cylindrical one never is.
    const bool limited = w.wheel == WormWheel::Throated && face < w.faceWidth - 1e-9;
    // The remark is added even without text. Its text is the widget's `value`, which sameStructure
    // in app/panel_tree.cpp does not compare, so the warning can come and go without a rebuild.
    e.note("throat",
           limited ? "The throat takes a face of " + e.lengthWords(face) + " at most: the wheel is made that wide." : "",
           true);
    e.length("shaftD", "Shaft diameter:",
             "The worm's shaft past both ends of the thread (no thicker than the thread's root)");
    e.length("shaftLen", "Shaft length:", "On each side; 0: none");
    e.bores("Worm bore:", "Wheel bore:");
    e.length("backlash", "Backlash:", "Off the wheel's teeth");
}

void bevelEntries(Entries& e) {
    const BevelFields& b = *e.pair().bevel();
    e.module();
    e.pressureAngle();
    e.note("note", "At the large end of the teeth (the heel).");
    e.count("N1", "Pinion teeth:");
    e.count("N2", "Gear teeth:");
    e.angle("shaftAngle", "Shaft angle:", 15, 1, "The angle between the two axes");
    e.length("faceWidth", "Face width:", "Along the cone; at most 45% of the cone distance");
    e.choice("teeth", "Teeth:",
             {{"straight", "Straight", "Straight teeth, pointing at the apex", false},
              {"spiral", "Spiral", "Curved teeth: smoother and quieter, with more axial force", false}});
    // These entries exist only for spiral teeth, so switching the choice changes the list's length
    // and makes PanelTree rebuild.
    if (b.teeth == BevelTeeth::Spiral) {
        e.angle("spiralAngle", "Spiral angle:", 5, 1);
        e.choice("hand", "Hand (pinion):", {kRight, kLeft});
    }
    NumberField& offset = e.length("offset", "Offset:",
                                   "The pinion's axis passes the gear's this far off (a hypoid pair); 0: the axes meet");
    // The reference is used at once, before the next note adds an entry that could move the field.
    offset.buttons = {{"none", "None", "The axes meet", false}};
    e.note("hypoid",
           b.offset != 0 ? "With an offset the tooth form is approximate (both gears' teeth are made a little thinner "
                           "so they clear): good to look at, less so to print."
                         : "",
           true);
    e.bores("Pinion bore:", "Gear bore:");
    e.length("backlash", "Backlash:", "Half off each gear");
}

void screwEntries(Entries& e) {
    e.module();
    e.pressureAngle();
    e.note("note", "Normal module and pressure angle, the same on both gears.");
    e.count("N1", "Gear 1 teeth:");
    e.count("N2", "Gear 2 teeth:");
    e.angle("helix", "Helix angle (1):", 5, 1, "Gear 1's, 25\xC2\xB0 to 50\xC2\xB0; gear 2 has the rest of the 90\xC2\xB0");
    e.choice("hand", "Hand (both):", {kRight, kLeft});
    e.length("face1", "Face width (1):");
    e.length("face2", "Face width (2):");
    e.bores("Gear 1 bore:", "Gear 2 bore:");
    e.length("backlash", "Backlash:", "Half off each gear");
}

// Gives an empty list when the pair is gone. The record pointer stays good throughout, as the
// editor is const here.
std::vector<Entry> entriesOf(const Editor& editor, int id) {
    const Json* record = findPair(editor.doc(), id);
    if (!record) return {};
    Entries e(id, *record, unitsOf(editor.doc()));
    switch (e.pair().type()) {
    case PairType::Worm: wormEntries(e); break;
    case PairType::Bevel: bevelEntries(e); break;
    case PairType::Screw: screwEntries(e); break;
    }
    return e.take();
}

} // namespace

void pairsSection(std::vector<PanelWidget>& out, const Editor& editor) {
    const std::vector<GearPair> pairs = readPairs(editor.doc());
    const std::optional<int> selected = editor.selectedPair();
    out.push_back(widget("pairs", WidgetKind::Heading, "3D Gears:"));
    out.push_back(button("pairs.add", "Add New", "A new 3D gear pair"));
    PanelWidget remove = button("pairs.remove", "Remove", "Remove the selected 3D gear pair");
    remove.disabled = !selected;
    out.push_back(remove);
    PanelWidget clear = button("pairs.clear", "Clear", "Remove every 3D gear pair of this document");
    clear.disabled = pairs.empty();
    out.push_back(clear);

    const double rpm = pairDrive(editor.model().design()).rpm;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        // The key carries the pair's id, by which pairEvent selects it, while the text gets the
        // position counted from 1.
        PanelWidget row = widget("pairs.list." + std::to_string(pairs[i].id), WidgetKind::Row, "",
                                 pairListText(pairs[i], static_cast<int>(i) + 1, rpm));
        row.marked = selected == pairs[i].id;
        out.push_back(row);
    }

    out.push_back(widget("pairs.types", WidgetKind::Heading, "3D gear type:"));
    // Null without a selection and also when the selected id has no record; the type buttons are
    // disabled in both cases.
    const Json* record = selected ? findPair(editor.doc(), *selected) : nullptr;
    for (PairType type : kPairTypes) {
        PanelWidget b = button("pairs.type." + std::string(pairTypeName(type)), std::string(pairTypeLabel(type)), "");
        b.marked = record && readPair(*record).type() == type;
        if (!record) {
            b.disabled = true;
            b.tooltip = "Select a 3D gear pair first";
        }
        out.push_back(b);
    }
}

void pairPropertiesSection(std::vector<PanelWidget>& out, const Editor& editor, int id) {
    const Json* record = findPair(editor.doc(), id);
    if (!record) return;
    const GearPair pair = readPair(*record);
    const DisplayUnits units = unitsOf(editor.doc());
    out.push_back(widget(pairKey(id, "heading"), WidgetKind::Heading,
                         std::string(pairTypeLabel(pair.type())) + " properties"));
    for (const Entry& entry : entriesOf(editor, id)) {
        // A number field is formatted only now, with the current units; the other entries were
        // finished when added.
        if (const NumberField* f = std::get_if<NumberField>(&entry)) out.push_back(valueWidget(*f, units));
        else out.push_back(std::get<PanelWidget>(entry));
    }
    UnitContext context;
    context.unitSystem = units.unitSystem;
    context.pxPerMm = units.pxPerMm;
    out.push_back(remark(pairKey(id, "drive"), pairDriveText(pair, pairDrive(editor.model().design()).rpm)));
    out.push_back(remark(pairKey(id, "summary"), pairSummary(pair, context)));
}

std::vector<NumberField> pairFields(const Editor& editor, int id) {
    std::vector<NumberField> out;
    for (Entry& entry : entriesOf(editor, id))
        if (NumberField* f = std::get_if<NumberField>(&entry)) out.push_back(std::move(*f));
    return out;
}

std::optional<Status> pairEvent(Editor& editor, const PanelEvent& e) {
    const std::optional<int> selected = editor.selectedPair();
    if (e.key == "pairs.add") {
        editor.addPair();
    } else if (e.key == "pairs.remove") {
        if (!selected) return Status(Refusal{"Select a 3D gear pair first"});
        editor.removeSelectedPair();
    } else if (e.key == "pairs.clear") {
        editor.clearPairs();
    } else if (e.key.rfind("pairs.type.", 0) == 0) {
        // 11 is the length of "pairs.type.", so "pairs.type.worm" leaves "worm". The name is
        // checked before the selection, so an unknown type is refused as such even with nothing
        // selected.
        const std::string type = e.key.substr(11);
        if (!pairTypeFromName(type)) return Status(Refusal{"No such 3D gear type \"" + type + "\""});
        if (!selected) return Status(Refusal{"Select a 3D gear pair first"});
        editor.changePairType(type);
    } else if (auto row = idAndRest(e.key, "pairs.list.")) {
        if (!findPair(editor.doc(), row->first)) return Status(Refusal{"No 3D gear pair " + std::to_string(row->first)});
        // An event on the row already selected clears the selection.
        editor.selectPair(selected == row->first ? std::nullopt : std::optional<int>(row->first));
    } else if (auto field = idAndRest(e.key, "pair.")) {
        // Keys such as "pairs.add" cannot land here, because the prefix needs a dot right after
        // "pair".
        const int id = field->first;
        const std::string& what = field->second;
        // Only the selected pair takes edits; an event for another one is refused even if that
        // pair still exists.
        if (selected != id) return Status(Refusal{"The 3D gear pair is no longer selected"});
        if (what == "offset.none") return editor.setPairField(id, "offset", 0);
        // A word the field does not take is refused by the editor, with the words it does.
        if (what == "hand" || what == "wheel" || what == "teeth") return editor.setPairField(id, what, Json(e.text));
        // Built from the document as it is now, so a step starts from the stored value. The vector
        // needs a name because findField returns a pointer into it.
        const std::vector<NumberField> fields = pairFields(editor, id);
        // A key that matches no number field, such as a remark's, changes nothing and still counts
        // as handled.
        if (const NumberField* f = findField(fields, e.key)) return numberEvent(editor, *f, e);
    } else {
        return std::nullopt;
    }
    return success();
}

} // namespace cogsmith::panel

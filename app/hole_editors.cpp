/*
 * Builds the side panel's hole and screw-hole widgets for one object and applies the events they
 * send back. Everything starts from a list of sites that pairs each hole record's path with the
 * radii, module and layout results of its wheel. Drawing, field listing and event handling each
 * rebuild that list, so their keys agree without any state kept between calls. An event's key is
 * matched to a site and then handled as a type choice, a nut choice or a number. A site borrows
 * pointers from the editor's geometry, so it and the fields made from it must be used before that
 * geometry is replaced.
 */
#include "app/hole_editors.h"

#include "app/property_edits.h"
#include "document/field_limits.h"
#include "document/numbers.h"
#include "geometry/belt.h"
#include "geometry/holes.h"
#include "train/planetary.h"

#include <algorithm>
#include <cmath>

namespace cogsmith::panel {
namespace {

// One hole or screw-hole editor: where its record is and what the wheel offers.
struct HoleSite {
    std::string heading; // "Center hole"
    std::string record;  // "hole", "wheels.1.screws"
    bool screws = false;
    // Borrowed from the part geometry, not owned; null when that wheel has no laid-out holes.
    const HoleSet* placed = nullptr; // what the wheel's holes came to, when laid out
    // The root radius for toothed wheels, R for a flat pulley and the outer radius for a ring. It
    // stays 0 for a chain or belt wheel that was not laid out.
    double outer = 0;                // the wheel's outer limit radius
    std::optional<double> inner;     // a ring's root radius
    double module = 2;
    // -1 for every site that is not on a chain; otherwise 0 or 1, the index into the part's hubs.
    int wheel = -1; // a chain wheel (for its hub)
};

// Keeps only the raw pointer of `placed`, so the geometry must go on holding the shared one.
HoleSite site(std::string heading, std::string record, bool screws, const std::shared_ptr<const HoleSet>& placed,
              double outer, std::optional<double> inner, double module, int wheel = -1) {
    return {std::move(heading), std::move(record), screws, placed.get(), outer, inner, module, wheel};
}

// Lists the sites in the order the panel shows them. The list is empty when the object is missing,
// has no geometry yet, or is of a type without holes. Callers rely on this: having a site means
// that both the object and its geometry entry were found.
std::vector<HoleSite> holeSites(const Editor& editor, int id) {
    const Json* object = findObject(editor.doc(), id);
    const auto found = editor.geometry().objects.find(id);
    if (!object || found == editor.geometry().objects.end()) return {};
    const PartGeometry& g = found->second;
    const std::string type = stringOr(*object, "type", "");
    const double module = numberOr(*object, "module", 2);
    std::vector<HoleSite> out;
    if (type == "gear") {
        out.push_back(site("Center hole", "hole", false, g.holes, g.rf, std::nullopt, module));
        out.push_back(site("Screw holes", "screws", true, g.holes, g.rf, std::nullopt, module));
    } else if (type == "internal") {
        // A ring has no centre hole. Its screw circle lies between the root radius and the outer
        // radius, so this site also carries an inner limit.
        out.push_back(site("Rim screw holes", "screws", true, g.holes, g.rOut, g.rf, module));
    } else if (type == "planetary" && g.set) {
        out.push_back(site("Sun gear hole", "sunHole", false, g.sunHoles, g.set->sun->rf, std::nullopt, module));
        out.push_back(site("Planet gear holes", "planetHole", false, g.planetHoles, g.set->planet->rf, std::nullopt, module));
        out.push_back(site("Ring gear screw holes", "ringScrews", true, g.ringHoles, g.set->ring->rOut, g.set->ring->rf,
                           module));
    } else if (type == "chain" || type == "belt") {
        // Wheels of chains and belts have no module of their own, so one is derived from the
        // pitch; the pitch is 0 when neither was laid out.
        const double pitch = g.chain ? g.chain->p : g.belt ? g.belt->p : 0;
        const double wheelModule = wheelSetModule(pitch);
        for (int i = 0; i < 2; ++i) {
            double outer = 0;
            if (g.chain && g.sprockets[i]) outer = g.sprockets[i]->rf;
            else if (g.pulleys[i]) outer = g.flat ? g.pulleys[i]->R : g.pulleys[i]->rf;
            const std::string name = i == 0 ? "Primary" : "Secondary";
            // The index becomes part of the record path: the secondary wheel's screws are at
            // "wheels.1.screws".
            const std::string wheel = "wheels." + std::to_string(i) + ".";
            const int chainWheel = type == "chain" ? i : -1;
            out.push_back(site(name + " wheel hole", wheel + "hole", false, g.wheelHoles[i], outer, std::nullopt,
                               wheelModule, chainWheel));
            out.push_back(site(name + " wheel screw holes", wheel + "screws", true, g.wheelHoles[i], outer,
                               std::nullopt, wheelModule, chainWheel));
        }
    }
    return out;
}

// The record at `path`, made a record when it is absent or null; null when
// the path names a wheel the object does not have.
Json* recordToWrite(Json& object, const std::string& path) {
    Json* at = fieldAt(object, path);
    if (at && !at->is_object()) *at = Json::object();
    return at;
}

// Object 7 with record "wheels.1.screws" gives "hole.7.wheels.1.screws"; a field's key adds a dot
// and the field name.
std::string siteKey(int id, const HoleSite& s) { return "hole." + std::to_string(id) + "." + s.record; }

// The key names the site and not the field, so changes to the diameter and then the flat of one
// hole carry the same key. UndoHistory joins changes whose key repeats within its time window.
std::string editKeyOf(int id, const HoleSite& s) {
    return std::string(s.screws ? "screws:" : "hole:") + std::to_string(id) + ":" + s.heading;
}

// Writes `value` (within the stored field's limits) into the site's record;
// a new number of screw holes also brings the proposed screw circle.
Status writeRecordField(Document& doc, int id, const HoleSite& s, const std::string& field, double value) {
    Json* object = findObject(doc, id);
    if (!object) return Refusal{"No object " + std::to_string(id)};
    const std::string type = stringOr(*object, "type", "");
    const std::string path = s.record + "." + field;
    // The limit table also decides which fields exist. This check comes before recordToWrite so
    // that a refused field leaves no empty record behind in the document.
    const std::optional<FieldLimit> limit = fieldLimit(type, path);
    if (!limit) return Refusal{objectReference(*object) + " has no " + path};
    Json* record = recordToWrite(*object, s.record);
    if (!record) return Refusal{objectReference(*object) + " has no " + s.record};
    // When clamping yields no value, the limit's fallback is stored instead.
    const double limited = clampToLimit(*limit, value).value_or(limit->fallback);
    // Must be read before the assignment below, or the count would never appear changed.
    const double before = numberOr(*record, field, 0);
    (*record)[field] = limit->integer ? Json(static_cast<int>(limited)) : Json(limited);
    // Only a count that changes to something above 0 brings a new circle. Entering 6 over 6, or
    // setting 0, leaves the stored radius and diameter alone.
    if (s.screws && field == "count" && limited > 0 && limited != before) {
        ScrewCircle current = readScrewCircle(*record);
        // A record without a numeric `d` passes 0 here, so that whatever readScrewCircle filled in
        // is not taken for a diameter the user chose.
        current.d = record->contains("d") && (*record)["d"].is_number() ? current.d : 0;
        const double centre = s.placed ? s.placed->centre : 0;
        const ScrewCircle proposed =
            applyScrewSuggestion(current, suggestScrewCircle(s.outer, s.inner, s.module, centre));
        (*record)["r"] = roundHalfUp(proposed.r, 2);
        (*record)["d"] = roundHalfUp(proposed.d, 2);
    }
    return success();
}

// Ties one key of the record to a panel field. The write callback holds a copy of the site, so it
// outlives the site list, but the copy's `placed` pointer still refers to the geometry of the time
// it was made. The stored limits are applied in writeRecordField, whatever the spec allows.
NumberField recordField(int id, const HoleSite& s, const std::string& field, std::string label, ValueFieldSpec spec,
                        double value) {
    NumberField f;
    f.key = siteKey(id, s) + "." + field;
    f.label = std::move(label);
    f.spec = std::move(spec);
    f.value = value;
    f.editKey = editKeyOf(id, s);
    f.write = [id, s, field](Document& d, double v, bool) { return writeRecordField(d, id, s, field, v); };
    return f;
}

// Lengths start at 0 and have no upper bound here; the upper end comes from the stored field's
// limit when the value is written.
ValueFieldSpec lengthSpec(std::optional<DragRange> drag = {}, int decimals = 4) {
    return spec(Quantity::Length, 0, std::nullopt, drag, decimals);
}

// The screw-hole editor's steps: 0.1 mm (Shift 1 mm), in imperial 1/64 in (Shift 1/16 in).
ValueFieldSpec screwLengthSpec(const DisplayUnits& units, DragRange drag) {
    ValueFieldSpec s = lengthSpec(drag, 2);
    const bool imperial = units.unitSystem == "imperial";
    // Steps are in mm whatever the display unit: 1/64 in is 25.4 / 64 = 0.396875 mm and 1/16 in is
    // 1.5875 mm. The step is added to the present value without snapping to a grid. The flag is
    // captured by value because `units` may be gone when the step runs.
    s.step = [imperial](double v, bool up, bool shift) {
        const double step = imperial ? 25.4 / (shift ? 16 : 64) : (shift ? 1 : 0.1);
        return v + (up ? step : -step);
    };
    return s;
}

NumberField rotationField(int id, const HoleSite& s, double angle) {
    return recordField(id, s, "angle", "Rotation:", spec(Quantity::Angle, std::nullopt, std::nullopt), angle);
}

// The hole type decides which fields exist, and holeEvent looks numbers up in this same list. A
// field left out here can therefore be neither seen nor edited for that type.
std::vector<NumberField> holeEditorFields(int id, const HoleSite& s, const HoleSpec& hole) {
    std::vector<NumberField> out;
    const DragRange diameters{1, 60, false, 0}, acrossFlats{1, 40, false, 0};
    auto diameter = [&] { out.push_back(recordField(id, s, "d", "Diameter:", lengthSpec(diameters), hole.d)); };
    switch (hole.type) {
    case HoleType::None: break;
    case HoleType::Round: diameter(); break;
    case HoleType::DFlat:
        diameter();
        // A record without `flat` shows a value derived from the diameter: 8.5 for a 10 mm hole.
        // It is only displayed, and reaches the record when the user edits the field.
        out.push_back(recordField(id, s, "flat", "Across the D:", lengthSpec(diameters), hole.flat.value_or(0.85 * hole.d)));
        break;
    case HoleType::DoubleD:
        diameter();
        // The derived value is smaller here, as both sides are cut: 7 for a 10 mm hole.
        out.push_back(recordField(id, s, "flat", "Across flats:", lengthSpec(acrossFlats), hole.flat.value_or(0.7 * hole.d)));
        break;
    case HoleType::Keyway: diameter(); break;
    case HoleType::Hex:
    case HoleType::Square:
        out.push_back(recordField(id, s, "af", "Across flats:", lengthSpec(acrossFlats), hole.af.value_or(hole.d)));
        break;
    case HoleType::NutTrap:
        // A nut trap shows at least one nut, even when the record holds 0.
        out.push_back(recordField(id, s, "count", "Count:", wholeSpec(1, 24), std::max(1.0, hole.count)));
        out.push_back(recordField(id, s, "bcd", "Bolt circle \xC3\x98:", lengthSpec(), hole.bcd));
        out.push_back(recordField(id, s, "bore", "Centre bore \xC3\x98:", lengthSpec(), hole.bore));
        out.push_back(recordField(id, s, "clearance", "Clearance:", lengthSpec(), hole.clearance));
        break;
    }
    // Turning a round hole changes nothing, so it gets no rotation field.
    if (hole.type != HoleType::None && hole.type != HoleType::Round) out.push_back(rotationField(id, s, hole.angle));
    return out;
}

std::vector<NumberField> screwEditorFields(int id, const HoleSite& s, const Json& record, const DisplayUnits& units) {
    const ScrewCircle screws = readScrewCircle(record);
    std::vector<NumberField> out;
    NumberField count = recordField(id, s, "count", "Number of holes:", wholeSpec(0, 24, DragRange{0, 12, false, 1}),
                                    screws.count);
    count.tooltip = "0 = no screw holes";
    out.push_back(std::move(count));
    out.push_back(recordField(id, s, "r", "Bolt circle radius:", screwLengthSpec(units, {1, 60, false, 0}), screws.r));
    out.push_back(recordField(id, s, "d", "Hole diameter:", screwLengthSpec(units, {1, 20, false, 0}), screws.d));
    out.push_back(rotationField(id, s, screws.angle));
    return out;
}

std::vector<NumberField> siteFields(const Editor& editor, int id, const HoleSite& s) {
    // The dereference relies on the site coming from holeSites for this same document, which
    // proves that the object exists.
    const Json& record = recordAt(*findObject(editor.doc(), id), s.record);
    if (s.screws) return screwEditorFields(id, s, record, unitsOf(editor.doc()));
    return holeEditorFields(id, s, readHoleSpec(record));
}

PanelWidget typeSelect(int id, const HoleSite& s, const HoleSpec& hole) {
    PanelWidget w = widget(siteKey(id, s) + ".type", WidgetKind::Select, "Type:", std::string(holeTypeName(hole.type)));
    // The options come from the same list that holeEvent checks a chosen type against.
    for (const std::string& type : holeTypes()) w.options.push_back({type, holeTypeLabel(type), "", false});
    return w;
}

PanelWidget nutSelect(int id, const HoleSite& s, const HoleSpec& hole) {
    PanelWidget w = widget(siteKey(id, s) + ".size", WidgetKind::Select, "Nut size:", nutSize(hole.size).key);
    for (const NutSize& nut : nutTable()) w.options.push_back({nut.key, nutMenuLabel(nut), "", false});
    return w;
}

// Puts the type first, then the nut size for a nut trap, then the numbers of that type. A hole of
// type None shows the type select alone.
void holeEditor(std::vector<PanelWidget>& out, const Editor& editor, int id, const HoleSite& s) {
    const DisplayUnits units = unitsOf(editor.doc());
    const HoleSpec hole = readHoleSpec(recordAt(*findObject(editor.doc(), id), s.record));
    out.push_back(typeSelect(id, s, hole));
    if (hole.type == HoleType::NutTrap) out.push_back(nutSelect(id, s, hole));
    addFields(out, holeEditorFields(id, s, hole), units);
    if (hole.type == HoleType::Keyway) out.push_back(remark(siteKey(id, s) + ".note", std::string(kKeywayNote)));
}

void screwEditor(std::vector<PanelWidget>& out, const Editor& editor, int id, const HoleSite& s) {
    const DisplayUnits units = unitsOf(editor.doc());
    addFields(out, siteFields(editor, id, s), units);
    // The layout records what it had to leave out by name; without a layout there is nothing to
    // warn about.
    const bool dropped =
        s.placed && std::find(s.placed->dropped.begin(), s.placed->dropped.end(), "screws") != s.placed->dropped.end();
    if (dropped) out.push_back(remark(siteKey(id, s) + ".dropped", std::string(kScrewHolesDontFitNote), true));
    if (s.wheel < 0) return;
    // `at` cannot throw here, since holeSites found this id in the same map.
    const PartGeometry& g = editor.geometry().objects.at(id);
    if (const std::optional<Hub>& hub = g.hubs[static_cast<std::size_t>(s.wheel)])
        out.push_back(remark(siteKey(id, s) + ".hub",
                             "The hub reaches \xC3\x98 " + lengthText(2 * hub->r, units, 2) +
                                 ": holes inside it are bored through the hub, ones outside it through the body "
                                 "alone."));
}

// Matches a key made of a site's key, a dot and one field name without dots. The dot in the prefix
// keeps object 1 from matching "hole.12.hole.d". The result points into `sites`, which must
// outlive it.
const HoleSite* findSite(const std::vector<HoleSite>& sites, int id, const std::string& key) {
    for (const HoleSite& s : sites)
        if (key.rfind(siteKey(id, s) + ".", 0) == 0 && key.find('.', siteKey(id, s).size() + 1) == std::string::npos)
            return &s;
    return nullptr;
}

} // namespace

void holesSection(std::vector<PanelWidget>& out, const Editor& editor, int id) {
    const std::vector<HoleSite> sites = holeSites(editor, id);
    if (sites.empty()) return;
    out.push_back(widget("holes." + std::to_string(id), WidgetKind::Heading, "Holes & shaft joints"));
    for (const HoleSite& s : sites) {
        out.push_back(widget(siteKey(id, s), WidgetKind::Heading, s.heading));
        if (s.screws) screwEditor(out, editor, id, s);
        else holeEditor(out, editor, id, s);
    }
}

std::vector<NumberField> holeFields(const Editor& editor, int id) {
    std::vector<NumberField> out;
    // Each inner list is a temporary that lives for its loop, so its fields can be moved out.
    for (const HoleSite& s : holeSites(editor, id))
        for (NumberField& f : siteFields(editor, id, s)) out.push_back(std::move(f));
    return out;
}

// Returns none for keys outside this section, so a caller can tell "not mine" from a refusal. Once
// the prefix and id parse, the event is answered here.
std::optional<Status> holeEvent(Editor& editor, const PanelEvent& e) {
    const auto parsed = idAndRest(e.key, "hole.");
    if (!parsed) return std::nullopt;
    const int id = parsed->first;
    // An event can arrive after the selection has moved on; it must not change an object the panel
    // no longer shows.
    if (selectedObject(editor.doc()) != id) return Status(Refusal{"The object is no longer selected"});
    const std::vector<HoleSite> sites = holeSites(editor, id);
    const HoleSite* s = findSite(sites, id, e.key);
    if (!s) return Status(Refusal{"No such hole field"});
    // For "hole.7.hole.d" the site key has 11 characters, so the field starts at 12 and is "d".
    const std::string field = e.key.substr(siteKey(id, *s).size() + 1);
    if (!s->screws && field == "type" && e.event == "choose") {
        const std::vector<std::string>& types = holeTypes();
        if (std::find(types.begin(), types.end(), e.text) == types.end()) return Status(Refusal{"No such hole type"});
        // Without an edit key a type change does not merge with the edits around it.
        return editChecked(editor, std::nullopt, [&](Document& d) -> Status {
            Json* record = recordToWrite(*findObject(d, id), s->record);
            if (!record) return Refusal{"No such hole"};
            *record = withHoleType(*record, e.text);
            return success();
        });
    }
    if (!s->screws && field == "size" && e.event == "choose") {
        const std::vector<NutSize>& nuts = nutTable();
        if (std::none_of(nuts.begin(), nuts.end(), [&](const NutSize& n) { return n.key == e.text; }))
            return Status(Refusal{"No such nut size"});
        // A nut size shares the site's edit key with the number fields, unlike a type change.
        return editChecked(editor, editKeyOf(id, *s), [&](Document& d) -> Status {
            Json* record = recordToWrite(*findObject(d, id), s->record);
            if (!record) return Refusal{"No such hole"};
            (*record)["size"] = e.text;
            return success();
        });
    }
    // Built from the present record, so a key belonging to another hole type finds no field and
    // falls through to success without an edit.
    const std::vector<NumberField> fields = siteFields(editor, id, *s);
    if (const NumberField* f = findField(fields, e.key)) return numberEvent(editor, *f, e);
    return success();
}

} // namespace cogsmith::panel

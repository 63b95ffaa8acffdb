/*
 * Builds the side panel as a flat list of widgets from the editor's state and turns the events
 * that come back into edits of the document. A number field is described as a NumberField holding
 * its key, limits, present value and, where needed, its own writer, and the same builder functions
 * serve drawing, the lookup on a stepper press and the handling of a typed number. SidePanelView
 * joins the two directions: a reported change rebuilds the list, and what the widget tree reports
 * as changed goes to the sink. Events are matched by key in a fixed order, so an earlier handler
 * wins. The helpers expect the id they are given to exist in the document.
 */
#include "app/side_panel.h"

#include "app/hole_editors.h"
#include "app/info_box.h"
#include "app/pair_panel.h"
#include "app/web_view_panel.h"
#include "app/panel_fields.h"
#include "app/properties_3d.h"
#include "app/stage_tools.h"
#include "app/property_edits.h"
#include "document/field_limits.h"
#include "document/numbers.h"
#include "document/tree.h"
#include "geometry/belt.h"
#include "geometry/chain.h"
#include "geometry/external_gear.h"
#include "train/loads.h"
#include "train/motion.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace cogsmith {
namespace {

using namespace panel;

// The limits 0.05 to 100 and the drag range 0.2 to 12 are modules in either unit system; only the
// converters, the label and the step depend on the units. The flag is captured by value because
// the converters live on in the returned spec, after the units reference may be gone.
ValueFieldSpec moduleSpec(const DisplayUnits& units) {
    ValueFieldSpec s = spec(Quantity::Plain, 0.05, 100, DragRange{0.2, 12, true, 0});
    const bool imperial = units.unitSystem == "imperial";
    s.display = DisplayConversion{[imperial](double m) { return moduleToDisplay(m, imperial ? "imperial" : "metric"); },
                                  [imperial](double v) { return moduleFromDisplay(v, imperial ? "imperial" : "metric"); },
                                  moduleLabel(units.unitSystem)};
    s.step = moduleStep(units.unitSystem);
    return s;
}

// Both labels edit the same stored field, "module". Diametral pitch is just another display of it,
// so switching the unit system changes no stored number.
void addToothSystem(std::vector<NumberField>& out, int id, const Json& object, const DisplayUnits& units) {
    const bool imperial = units.unitSystem == "imperial";
    NumberField m = objectField(id, object, "module", imperial ? "Diametral pitch (P):" : "Module (M):", moduleSpec(units));
    m.tooltip = "Shared by all gears meshing together";
    out.push_back(std::move(m));
}

// The angle is held in radians, hence the kDeg factors. An arrow step is half a degree, or five
// degrees with Shift: from 20° that gives 20.5° or 25°. The step function does not clamp; the 10°
// to 35° limits are given separately in the spec.
void addPressureAngle(std::vector<NumberField>& out, int id, const Json& object) {
    ValueFieldSpec s = spec(Quantity::Angle, 10 * kDeg, 35 * kDeg, DragRange{14.5 * kDeg, 30 * kDeg, false, 0.5 * kDeg});
    s.step = [](double v, bool up, bool shift) { return v + (up ? 1 : -1) * (shift ? 5 : 0.5) * kDeg; };
    out.push_back(objectField(id, object, "pressureAngle", "Pressure angle (PA):", std::move(s), "pa"));
}

// A missing helix is read as a null record, and a spur gear answers 0 whatever angle its record
// holds. Callers divide by the cosine of the result, so 0 leaves the module as it is.
double helixAngleOf(const Json& object) {
    const Helix h = readHelix(object.contains("helix") ? object["helix"] : Json());
    return h.spur() ? 0 : h.angle;
}

// Fields for a spur or internal gear, in the order the panel shows them. The tooth range is asked
// of the document for this very gear, so the limits can differ from one gear to the next, and the
// drag range starts at the same minimum.
void gearFields(std::vector<NumberField>& out, const Document& doc, int id, const Json& object, const DisplayUnits& units) {
    const TeethRange range = teethRange(doc, id);
    NumberField n = objectField(id, object, "N", "Number of teeth (N):",
                                wholeSpec(range.min, range.max, DragRange{double(range.min), 200, false, 1}));
    n.tooltip = "Shift+Enter keeps the pitch diameter (changes the module)";
    out.push_back(std::move(n));
    addToothSystem(out, id, object, units);
    NumberField d = objectField(id, object, "D", "Pitch diameter (D):", spec(Quantity::Length, 1, std::nullopt));
    // D is not stored, so its value is worked out here: the module divided by the cosine of the
    // helix angle, times the teeth. Module 2 with 15 teeth gives 30 mm for a spur gear and about
    // 34.64 mm at a 30° helix. Missing values count as module 2 and 15 teeth.
    d.value = numberOr(object, "module", 2) / std::cos(helixAngleOf(object)) * numberOr(object, "N", 15);
    d.tooltip = "Enter: changes the teeth count, Shift+Enter: changes the module";
    d.remarkAfter = std::string("* Shift + Enter: modifies the ") +
                    (units.unitSystem == "imperial" ? "diametral pitch" : "module");
    out.push_back(std::move(d));
    addPressureAngle(out, id, object);
    NumberField x = objectField(id, object, "shift", "Profile shift (x):",
                                spec(Quantity::Plain, -1, 2, DragRange{-0.5, 1.2, false, 0}, 3));
    // This button is no number field of its own: it reports with the field's key plus
    // ".noUndercut", and objectEvent works out the shift.
    x.buttons = {{"noUndercut", "No undercut", "Minimum shift that avoids undercut", false}};
    out.push_back(std::move(x));
    // The drag range for the backlash grows with the tooth size: at module 2 a drag reaches 1 mm,
    // while the field itself takes up to 5 mm.
    const double module = numberOr(object, "module", 2);
    NumberField b = objectField(id, object, "backlash", "Backlash:",
                                spec(Quantity::Length, 0, 5, DragRange{0, 0.5 * module, false, 0}));
    b.tooltip = "Circumferential tooth thinning of this gear";
    out.push_back(std::move(b));
    if (stringOr(object, "type", "") == "internal")
        out.push_back(objectField(id, object, "rim", "Rim thickness:",
                                  spec(Quantity::Length, 0.5, std::nullopt, DragRange{1, 30, false, 0})));
}

// The "display" choice decides which length the rack is edited by: a count of teeth for "length",
// or the margin past the outermost contact point for the other displays. The editor is needed
// because that margin may have to come from the computed geometry.
void rackFields(std::vector<NumberField>& out, const Editor& editor, int id, const Json& object,
                const DisplayUnits& units) {
    addToothSystem(out, id, object, units);
    addPressureAngle(out, id, object);
    if (stringOr(object, "display", "fade") == "length") {
        out.push_back(objectField(id, object, "teeth", "Length (teeth):", wholeSpec(1, 1000, DragRange{1, 200, false, 1})));
    } else {
        NumberField m = objectField(id, object, "endMargin", "End margin:",
                                    spec(Quantity::Length, 0, std::nullopt, DragRange{0, 200, false, 0}));
        // With Auto nothing is stored for the margin, so the field shows the one the geometry
        // arrived at, with the whole teeth as its suffix. If no window can be worked out, the
        // value objectField gave stays and there is no suffix.
        if (auto window = rackWindow(editor.model().design(), editor.geometry(), id)) {
            m.value = window->margin;
            m.suffix = std::to_string(window->teeth) + " teeth";
        }
        // Auto is handled in objectEvent, which stores null in "endMargin" and so hands the choice
        // back to the geometry.
        m.buttons = {{"auto", "Auto", "Largest tip radius + one pitch", false}};
        m.tooltip = "How far the rack reaches past the outermost contact point (Auto: largest tip radius + one pitch). "
                    "The value in brackets is the whole teeth used for export";
        out.push_back(std::move(m));
    }
    out.push_back(objectField(id, object, "bodyHeight", "Body height:",
                              spec(Quantity::Length, 0.5, std::nullopt, DragRange{1, 40, false, 0})));
}

// The module, pressure angle and backlash are those of the whole set, not of one member. The three
// tooth counts are separate fields although they depend on one another, so setting one can change
// another, and the rebuilt panel then shows both. The planet count is given no drag range, unlike
// the sun and ring.
void planetaryFields(std::vector<NumberField>& out, int id, const Json& object, const DisplayUnits& units) {
    addToothSystem(out, id, object, units);
    addPressureAngle(out, id, object);
    out.push_back(objectField(id, object, "sunN", "Sun gear (SN):", wholeSpec(4, 300, DragRange{4, 200, false, 1})));
    out.push_back(objectField(id, object, "planetN", "Planet gears (PN):", wholeSpec(4, 300)));
    out.push_back(objectField(id, object, "ringN", "Ring gear (RN):", wholeSpec(12, 400, DragRange{12, 200, false, 1})));
    out.push_back(objectField(id, object, "planets", "Number of planets:", wholeSpec(1, 12, DragRange{1, 8, false, 1})));
    const double module = numberOr(object, "module", 2);
    NumberField b = objectField(id, object, "backlash", "Backlash:",
                                spec(Quantity::Length, 0, 5, DragRange{0, 0.5 * module, false, 0}));
    b.tooltip = "Circumferential tooth thinning, shared by both meshes of the set";
    out.push_back(std::move(b));
    out.push_back(objectField(id, object, "rim", "Ring rim:",
                              spec(Quantity::Length, 0.5, std::nullopt, DragRange{1, 30, false, 0})));
}

// Fields of a chain or belt: one size per wheel, then the distance between them. Wheels are
// addressed by dotted paths such as "wheels.0.N", with 0 the primary and 1 the secondary, and each
// gets a short name such as "w0N" as well.
void wheelSetFields(std::vector<NumberField>& out, const Editor& editor, int id, const Json& object) {
    const std::string type = stringOr(object, "type", "");
    const auto g = editor.geometry().objects.find(id);
    // Whether a belt is flat is read from the computed geometry, not from the stored profile key.
    // An object with no geometry entry is treated as toothed; the test against end() has to stay
    // before the access to g->second.
    const bool flat = type == "belt" && g != editor.geometry().objects.end() && g->second.flat;
    const char* names[] = {"Primary", "Secondary"};
    for (int i = 0; i < 2; ++i) {
        const std::string wheel = "wheels." + std::to_string(i);
        const std::string w = "w" + std::to_string(i);
        // A flat belt's wheels are set by diameter, the others by a tooth count.
        if (flat) {
            out.push_back(objectField(id, object, wheel + ".D", std::string(names[i]) + " wheel \xC3\x98:",
                                      spec(Quantity::Length, 2, std::nullopt, DragRange{5, 400, false, 0}), w + "D"));
        } else {
            // Chain wheels take 6 to 200 teeth and belt wheels 8 to 300. The drag stops at 120 for
            // both, so larger counts have to be typed.
            const double most = type == "chain" ? 200 : 300;
            out.push_back(objectField(id, object, wheel + ".N",
                                      std::string(names[i]) + " wheel (" + (i ? "SN" : "PN") + "):",
                                      wholeSpec(type == "chain" ? 6 : 8, most, DragRange{type == "chain" ? 6.0 : 8.0, 120, false, 1}),
                                      w + "N"));
        }
    }
    // The field edits the target, which is what the document stores. The suffix is the distance
    // the geometry could really reach, left out while there is no geometry for the object.
    NumberField d = objectField(id, object, "distanceTarget", "Wheel distance (D):",
                                spec(Quantity::Length, 1, std::nullopt, DragRange{20, 1000, false, 0}, 2));
    if (g != editor.geometry().objects.end()) d.suffix = formatNumber(g->second.d, 2);
    d.tooltip = type == "chain" ? "Target distance; the value in brackets is the real one, snapped to a whole, even "
                                  "number of links"
                : flat ? "Target distance; the value in brackets is the real one"
                       : "Target distance; the value in brackets is the real one, snapped to a whole number of belt "
                         "teeth";
    out.push_back(std::move(d));
}

// Picks the property fields by the stored type; a type not named here gives an empty list. The
// object is dereferenced unchecked, so the id must exist. This runs again for a press and for a
// typed number, so the keys it makes have to stay the same between calls.
std::vector<NumberField> propertyFields(const Editor& editor, int id) {
    const Document& doc = editor.doc();
    const Json& object = *findObject(doc, id);
    const DisplayUnits units = unitsOf(doc);
    const std::string type = stringOr(object, "type", "");
    std::vector<NumberField> out;
    if (type == "gear" || type == "internal") gearFields(out, doc, id, object, units);
    else if (type == "rack") rackFields(out, editor, id, object, units);
    else if (type == "planetary") planetaryFields(out, id, object, units);
    else if (type == "chain" || type == "belt") wheelSetFields(out, editor, id, object);
    return out;
}

// The share of the parent's torque this object gets now (the automatic one
// while none is stored).
double loadShareNow(const Editor& editor, int id, int parentId) {
    const LoadFlow& loads = editor.model().loads();
    if (auto p = loads.byId.find(parentId); p != loads.byId.end())
        for (const LoadLink& l : p->second.links)
            if (l.childId == id) return l.share;
    // The parent has no load entry, or none of its links leads to this object: the share shows as
    // 0.
    return 0;
}

// The root has a position and, for a chain or belt, a direction. Other objects have a load share
// and at most one field for the stored "angle", whose label and even unit depend on the parent,
// the type and the connection.
std::vector<NumberField> connectionFields(const Editor& editor, int id) {
    const Document& doc = editor.doc();
    const Json& object = *findObject(doc, id);
    const std::string type = stringOr(object, "type", "");
    std::vector<NumberField> out;
    ValueFieldSpec angle = spec(Quantity::Angle, std::nullopt, std::nullopt,
                                DragRange{-180 * kDeg, 180 * kDeg, false, 0.5 * kDeg});
    // The root has no parent, so there is no torque to share and no contact to place: it returns
    // here, before the parent is looked up.
    if (id == rootId(doc)) {
        out.push_back(objectField(id, object, "x", "X position:", spec(Quantity::Length, -1000000, std::nullopt)));
        out.push_back(objectField(id, object, "y", "Y position:", spec(Quantity::Length, -1000000, std::nullopt)));
        if (type == "chain" || type == "belt") {
            NumberField dir = objectField(id, object, "angle", "Direction:", angle);
            dir.tooltip = "Direction of the second wheel";
            out.push_back(std::move(dir));
        }
        return out;
    }
    const Json* parent = parentOf(doc, id);
    NumberField share = objectField(id, object, "loadShare", "Load share:",
                                    spec(Quantity::Percent, 0, 1, DragRange{0, 1, false, 0.01}));
    // Auto stores null rather than removing the key, so the presence of the key is not enough;
    // only a number counts as a stored share. Otherwise the field shows the share that the load
    // calculation gives at present.
    const bool shareStored = object.contains("loadShare") && object["loadShare"].is_number();
    if (!shareStored && parent) share.value = loadShareNow(editor, id, integerOr(*parent, "id", 0));
    share.buttons = {{"auto", "Auto", "Equal split between the branches", false}};
    share.tooltip = "Part of the parent's torque that goes into this branch (Auto = equal split)";
    out.push_back(std::move(share));
    // The order of the cases below matters. A parent rack comes first, whatever the child is; a
    // chain or belt shows its direction even when it sits on an axle; then come meshing objects.
    // On an axle only gears and internal gears have a phase, so a planetary set there gets no
    // angle field.
    const bool onRack = parent && stringOr(*parent, "type", "") == "rack";
    const bool axle = stringOr(object, "connection", "") == "axle";
    if (onRack) {
        // On a rack the stored "angle" holds a length along it instead of radians, hence a length
        // spec for the same field. The large negative minimum leaves room for the other side of
        // the contact point.
        NumberField d = objectField(id, object, "angle", "Contact distance:",
                                    spec(Quantity::Length, -1000000, std::nullopt, DragRange{-200, 200, false, 0}));
        d.tooltip = "Distance along the rack from the parent gear's contact point (negative: the other side)";
        out.push_back(std::move(d));
    } else if (type == "chain" || type == "belt") {
        out.push_back(objectField(id, object, "angle", "Direction:", angle));
    } else if (!axle) {
        out.push_back(objectField(id, object, "angle", "Connection angle:", angle));
    } else if (type == "gear" || type == "internal") {
        NumberField phase = objectField(id, object, "angle", "Axle phase:", angle);
        phase.tooltip = "Rotation offset relative to the parent on the shared axle";
        out.push_back(std::move(phase));
    }
    return out;
}

// ---- drives ----------------------------------------------------------------------

const Json* driveById(const Document& doc, int driveId) {
    // A document without a drives list has no drives, which is not an error here. The pointer
    // leads into the document, so it holds only until the list is changed, and the first drive
    // with a matching id is taken.
    if (!doc.contains("drives") || !doc["drives"].is_array()) return nullptr;
    for (const Json& d : doc["drives"])
        if (integerOr(d, "id", 0) == driveId) return &d;
    return nullptr;
}

// Casting const away is allowed because the document came in as non-const; the overload exists so
// that the search is written once. The inner cast selects the const version, without which this
// would call itself forever.
Json* driveById(Document& doc, int driveId) {
    return const_cast<Json*>(driveById(static_cast<const Document&>(doc), driveId));
}

// Returns four fields in a fixed order: speed, load, interval and ease. animationSection picks
// them by index, so a new field belongs at the end. The index is the place in the list and decides
// what drive 1 alone may do; the writers keep the drive's id instead and look the drive up again
// when they run, in the document they are handed.
std::vector<NumberField> driveFields(const Editor& editor, int index) {
    const Document& doc = editor.doc();
    const Json& drive = doc["drives"][static_cast<std::size_t>(index)];
    const int driveId = integerOr(drive, "id", index + 1);
    const std::string prefix = "drive." + std::to_string(driveId) + ".";
    std::vector<NumberField> out;

    NumberField speed;
    speed.key = prefix + "rpm";
    speed.label = "Speed:";
    speed.spec = spec(Quantity::Speed, std::nullopt, std::nullopt, DragRange{-60, 60, false, 0.1});
    speed.value = numberOr(drive, "rpm", 0);
    speed.buttons = {{"rev", "Rev", "Reverse the direction", false}};
    if (index == 0) speed.tooltip = "Shift+Enter: set the RPM of the selected object";
    speed.editKey = "drive:" + std::to_string(driveId) + ":rpm";
    // The writer holds a reference to the editor, so the field must not outlive it. Shift has a
    // meaning only for the first drive; for a further drive the typed speed is simply its own.
    speed.write = [driveId, index, &editor](Document& d, double rpm, bool shift) -> Status {
        if (shift && index == 0) {
            // The typed speed is the selected object's: drive 1 turns so that it has it.
            const std::optional<int> selected = selectedObject(d);
            if (!selected) return Refusal{"Select an object first."};
            // The speed is worked back through the kinematics the editor has now. With a single
            // drive and an object turning at half its speed, 30 typed with Shift sets the drive to
            // 60. No answer means the object does not follow drive 1, and the edit is refused
            // before anything is written.
            const std::optional<double> driveRpm = driveRpmForObjectSpeed(editor.kinematics(), *selected, 0, rpm);
            if (!driveRpm)
                return Refusal{objectReference(*findObject(d, *selected)) + " does not turn with drive 1: the speed stays"};
            rpm = *driveRpm;
        }
        // Clamping comes last, so a speed worked back from the selected object is limited as well,
        // and the object may then turn slower than typed. The first drive and the further ones
        // have their limits under separate scopes.
        Json* target = driveById(d, driveId);
        if (!target) return Refusal{"No drive " + std::to_string(driveId)};
        (*target)["rpm"] = clampToLimit(*fieldLimit(index == 0 ? kFirstDriveScope : kFurtherDriveScope, "rpm"), rpm)
                               .value_or(0);
        return success();
    };
    out.push_back(std::move(speed));

    // A drive without a load reads as a null record, which gives the torque mode and the value 0.
    // The conditional yields a copy in either case; the const reference keeps it alive to the end
    // of the function.
    const Json& load = drive.contains("load") ? drive["load"] : Json();
    const bool power = stringOr(load, "mode", "torque") == "power";
    NumberField value;
    value.key = prefix + "load"; // under the radio that says "Load:"
    value.spec = spec(power ? Quantity::Power : Quantity::Torque, 0, std::nullopt);
    value.steppers = false;
    value.editKey = "drive:" + std::to_string(driveId) + ":load";
    // Only the first drive's load is typed in. The load of a further drive is a result, so its
    // field gets no writer and is read-only.
    if (index == 0) {
        value.value = numberOr(load, "value", 0);
        value.write = [driveId](Document& d, double v, bool) -> Status {
            Json* target = driveById(d, driveId);
            if (!target) return Refusal{"No drive " + std::to_string(driveId)};
            (*target)["load"]["value"] = clampToLimit(*fieldLimit(kFirstDriveScope, "load.value"), v).value_or(0);
            return success();
        };
    } else {
        const LoadFlow& loads = editor.model().loads();
        // The load results may have fewer entries than the document has drives, or no required
        // load for this one; both show as 0. The sign is dropped below, so the field gives the
        // size of the load and not its direction.
        const DriveLoad* dl = static_cast<std::size_t>(index) < loads.drives.size() ? &loads.drives[index] : nullptr;
        const double required = dl && dl->required ? (power ? dl->required->power : dl->required->torque) : 0;
        value.value = std::abs(required);
        value.readOnly = true;
        value.tooltip = "Worked out from Drive 1: the member torques of a planetary set are coupled";
    }
    out.push_back(std::move(value));

    // Back & forth: the run each way and its easing, used while it is on.
    const Json& bf = drive.contains("backForth") ? drive["backForth"] : Json();
    const bool on = flagOr(bf, "on", false);
    // Made into a string of its own because the writers below copy it and run after this function
    // has returned.
    const std::string scope(index == 0 ? kFirstDriveScope : kFurtherDriveScope);
    // Adds one back-and-forth field. The lambda itself may capture by reference since it is used
    // only here, but the writer it stores captures copies. While back and forth is off the field
    // is read-only yet still shows its value, so the settings stay visible.
    auto backForthField = [&](const std::string& name, ValueFieldSpec s, double fallback, std::string tooltip) {
        NumberField f;
        f.key = prefix + "backforth." + name;
        f.spec = std::move(s);
        f.value = numberOr(bf, name, fallback);
        f.tooltip = std::move(tooltip);
        f.steppers = false;
        f.readOnly = !on;
        f.editKey = "drive:" + std::to_string(driveId) + ":backforth:" + name;
        f.write = [driveId, name, scope](Document& d, double v, bool) -> Status {
            Json* target = driveById(d, driveId);
            if (!target) return Refusal{"No drive " + std::to_string(driveId)};
            (*target)["backForth"][name] = clampToLimit(*fieldLimit(scope, "backForth." + name), v).value_or(0);
            return success();
        };
        out.push_back(std::move(f));
    };
    // Seconds are a plain number with a unit: both converters return the value unchanged and are
    // there to carry the "s" label. The fallbacks of 2 s and 0.3 are the ones driveEvent stores
    // when back and forth is first switched, so the numbers don't jump.
    ValueFieldSpec seconds = spec(Quantity::Plain, 0.1, 3600);
    seconds.display = DisplayConversion{[](double v) { return v; }, [](double v) { return v; }, "s"};
    backForthField("interval", std::move(seconds), 2, "How long it turns each way (s)");
    backForthField("ease", spec(Quantity::Percent, 0, 1), 0.3,
                   "Easing: how much of each run is spent speeding up and slowing down \xE2\x80\x94 0 %: it turns "
                   "round at once, 100 %: a smooth swing");
    return out;
}

// ---- sections ----------------------------------------------------------------------

void animationSection(std::vector<PanelWidget>& out, const Editor& editor) {
    const Document& doc = editor.doc();
    const DisplayUnits units = unitsOf(doc);
    out.push_back(widget("anim", WidgetKind::Heading, "Animation:"));
    PanelWidget play = button("anim.play", "Start/Stop", "Start or stop the animation");
    play.marked = !editor.clock().stopped;
    out.push_back(play);
    out.push_back(button("anim.freeze", "Freeze", "Stop at once and keep the positions"));
    out.push_back(button("anim.reset", "Reset", "Back to the start positions"));
    const Json& drives = doc["drives"];
    const Design& design = editor.model().design();
    for (std::size_t i = 0; i < drives.size(); ++i) {
        const Json& d = drives[i];
        const int driveId = integerOr(d, "id", static_cast<int>(i) + 1);
        const std::string prefix = "drive." + std::to_string(driveId);
        // A single drive needs no heading. With several, the first is named after its object's
        // type and the others after the planetary member they turn; a drive without a target is
        // taken to act on the root.
        if (drives.size() > 1) {
            const Json& target = d.contains("target") ? d["target"] : Json();
            const int objectId = integerOr(target, "objectId", rootId(doc));
            const Json* object = findObject(doc, objectId);
            std::string heading = "Drive " + std::to_string(i + 1) + ": ";
            if (i == 0) heading += "driver " + idText(objectId) + " " + (object ? typeLabel(stringOr(*object, "type", "")) : "");
            else heading += idText(objectId) + " " + memberLabel(stringOr(target, "member", ""));
            out.push_back(widget(prefix, WidgetKind::Heading, heading));
        }
        // By index: 0 is the speed, 1 the load, 2 the interval and 3 the ease, as driveFields lays
        // them out. The load's radio goes in before its field because the field has no label and
        // relies on the radio's "Load:".
        const std::vector<NumberField> fields = driveFields(editor, static_cast<int>(i));
        out.push_back(valueWidget(fields[0], units));
        PanelWidget mode = widget(prefix + ".loadmode", WidgetKind::Radio, "Load:",
                                  stringOr(d.contains("load") ? d["load"] : Json(), "mode", "torque"));
        // The choices are disabled for further drives, whose load is worked out from the first;
        // driveEvent ignores such a change too.
        mode.options = {{"torque", "Torque", "", i > 0}, {"power", "Power", "", i > 0}};
        out.push_back(mode);
        out.push_back(valueWidget(fields[1], units));
        const Json& bf = d.contains("backForth") ? d["backForth"] : Json();
        PanelWidget backForth = widget(prefix + ".backforth", WidgetKind::Radio, "Back & forth:",
                                       flagOr(bf, "on", false) ? "on" : "off");
        backForth.options = {{"on", "On", "Turn the drive back and forth", false}, {"off", "Off", "", false}};
        out.push_back(backForth);
        out.push_back(valueWidget(fields[2], units));
        out.push_back(valueWidget(fields[3], units));
        if (i > 0) out.push_back(button(prefix + ".remove", "Remove drive", "The member becomes fixed again"));
        const std::string note = driveNote(design, editor.model().loads(), static_cast<int>(i));
        if (!note.empty()) out.push_back(remark(prefix + ".note", note));
    }
}

// In 3D the list stays; adding, removing, clearing, the visibility and the
// type buttons belong to the 2D editor.
void gearsSection(std::vector<PanelWidget>& out, const Editor& editor, bool in3d) {
    const Document& doc = editor.doc();
    const std::optional<int> selected = selectedObject(doc);
    out.push_back(widget("gears", WidgetKind::Heading, "Gears:"));
    if (!in3d) {
        out.push_back(button("gears.add", "Add New", "Add a spur gear connected to the selected object"));
        PanelWidget remove =
            button("gears.remove", "Remove", "Remove the selected object and everything connected to it");
        // The root can't be removed, since the rest of the train hangs from it.
        remove.disabled = !selected || *selected == rootId(doc);
        out.push_back(remove);
        out.push_back(button("gears.clear", "Clear", "Start again with a single driver gear"));
    }

    const TrainKinematics& kin = editor.kinematics();
    // Ratios are taken against drive 1's speed, so with no drive or a standing one a dash is shown
    // instead of dividing by zero.
    const bool driveTurns = !kin.rpms.empty() && kin.rpms[0] != 0;
    for (int id : kin.order) {
        const Json* object = findObject(doc, id);
        auto state = kin.states.find(id);
        // The order comes from the kinematics and the names from the document; an id missing from
        // either gets no row.
        if (!object || state == kin.states.end()) continue;
        const std::string type = stringOr(*object, "type", "");
        std::string text = idText(id) + " - " + shortName(*object) + " - ratio: ";
        // A rack travels instead of turning: it has no ratio, and its speed is given in mm per
        // minute.
        if (type == "rack") {
            text += "\xE2\x80\x94 - RPM: " + fixedNumber(rackSpeed(state->second, kin.rpms), 1) + " mm/min";
        } else {
            // The ratio is the object's speed over drive 1's: 30 against 60 hands 0.5 to
            // ratioText. The sign is kept, so an object turning the other way has a negative
            // quotient.
            const double rpm = objectRpm(state->second, kin.rpms);
            text += (driveTurns ? ratioText(rpm / kin.rpms[0]) : "\xE2\x80\x94") + " - RPM: " + twoDecimals(rpm);
        }
        text += " - " + typeLabel(type);
        PanelWidget row = widget("list." + std::to_string(id), WidgetKind::Row, "", text);
        row.marked = selected && *selected == id;
        auto w = editor.geometry().warnings.find(id);
        // The row only flags that there are warnings; their text is not put in the list.
        if (w != editor.geometry().warnings.end() && !w->second.empty()) {
            row.tooltip = "Warning";
            row.options = {{"warning", "\xE2\x9A\xA0", "Warning", false}};
        }
        out.push_back(row);
    }
    if (in3d) return;

    PanelWidget visibility = widget("visibility", WidgetKind::Radio, "Visibility:",
                                    stringOr(doc["settings"], "visibility", "all"));
    visibility.options = {{"all", "All", "All layers are visible", false},
                          {"same", "Same layer", "Selected object's layer only", false},
                          {"object", "Object", "Selected object only", false}};
    out.push_back(visibility);

    out.push_back(widget("types", WidgetKind::Heading, "Gear type:"));
    // With nothing selected this is empty and so matches no type button, leaving them all
    // unmarked.
    const std::string selectedType = selected ? stringOr(*findObject(doc, *selected), "type", "") : "";
    for (std::string_view type : kObjectTypes) {
        PanelWidget b = button("type." + std::string(type), "", typeLabel(type));
        b.icon = std::string(type);
        b.marked = selectedType == type;
        // The buttons stay in place when they can't be used, with the reason as the tooltip: no
        // selection first, then whatever canChangeType answers. handlePanelEvent asks the same
        // question again before the type is changed.
        if (!selected) {
            b.disabled = true;
            b.tooltip = typeLabel(type) + ": select an object first";
        } else if (Status allowed = canChangeType(doc, *selected, type); !allowed) {
            b.disabled = true;
            b.tooltip = typeLabel(type) + ": " + allowed.message();
        }
        out.push_back(b);
    }
}

// Shows how the object hangs on its parent. The root gets a remark in place of the parent and
// connection rows, but the fields at the end are added for it too, and there they are its
// position.
void connectionSection(std::vector<PanelWidget>& out, const Editor& editor, int id) {
    const Document& doc = editor.doc();
    const Json& object = *findObject(doc, id);
    const DisplayUnits units = unitsOf(doc);
    out.push_back(widget(objectKey(id, "connection.heading"), WidgetKind::Heading, "Connection properties"));
    if (id == rootId(doc)) {
        out.push_back(remark(objectKey(id, "root"), "This is the driver: it can be changed but not removed."));
    } else if (const Json* parent = parentOf(doc, id)) {
        const std::string parentType = stringOr(*parent, "type", "");
        PanelWidget p = widget(objectKey(id, "parent"), WidgetKind::Row, "Parent:",
                               idText(integerOr(*parent, "id", 0)) + " " + typeLabel(parentType));
        p.options = {{"select", "Select", "Select the parent", false}};
        out.push_back(p);
        const auto allowed = allowedConnections(parentType, stringOr(object, "type", ""));
        // A connection the pair doesn't allow is still listed, disabled and with the reason in
        // place of its usual tooltip. The value compared is the stored name: "mesh" is what the
        // panel calls "Gear".
        auto option = [&allowed](const char* value, const char* label, const char* tooltip) {
            const bool ok = std::find(allowed.begin(), allowed.end(), value) != allowed.end();
            return PanelOption{value, label, ok ? tooltip : "Not possible for this pair", !ok};
        };
        PanelWidget c = widget(objectKey(id, "connection"), WidgetKind::Radio, "Connection:",
                               stringOr(object, "connection", ""));
        c.options = {option("axle", "Axle", "Shares the parent's axle"),
                     option("mesh", "Gear", "Meshes with the parent's teeth")};
        out.push_back(c);
    }
    addFields(out, connectionFields(editor, id), units);
}

// Builds the selected object's own properties: name, choices that depend on the type, number
// fields, then the extras of planetary sets, chains and belts. The choices here are not number
// fields, so their events end up in objectEvent under the same key endings, which have to match.
void propertiesSection(std::vector<PanelWidget>& out, const Editor& editor, int id) {
    const Document& doc = editor.doc();
    const Json& object = *findObject(doc, id);
    const std::string type = stringOr(object, "type", "");
    out.push_back(widget(objectKey(id, "properties"), WidgetKind::Heading, typeLabel(type) + " properties"));
    out.push_back(widget(objectKey(id, "name"), WidgetKind::Text, "Name (optional):", stringOr(object, "name", "")));
    if (type == "rack") {
        PanelWidget ends = widget(objectKey(id, "rackDisplay"), WidgetKind::Radio, "Rack ends:",
                                  stringOr(object, "display", "fade"));
        ends.options = {
            {"fade", "Fade", "The rack fades out past the outermost contact points", false},
            {"cut", "Cut", "The rack is cut at fixed lines past the outermost contact points; the teeth slide through",
             false},
            {"length", "Length", "A rack with a fixed number of teeth that travels", false}};
        out.push_back(ends);
    }
    if (type == "chain") {
        // The selected key is that of the table entry the lookup returns, not the stored text, so
        // the menu shows the size that is looked up for it. The belt menu does the same.
        PanelWidget chain = widget(objectKey(id, "chain"), WidgetKind::Select, "Chain:",
                                   chainSize(stringOr(object, "chain", "")).key);
        for (const ChainSize& c : chainTable()) chain.options.push_back({c.key, chainMenuLabel(c), "", false});
        out.push_back(chain);
    } else if (type == "belt") {
        PanelWidget belt = widget(objectKey(id, "belt"), WidgetKind::Select, "Belt:",
                                  beltProfile(stringOr(object, "belt", "")).key);
        for (const BeltProfile& b : beltTable()) belt.options.push_back({b.key, b.name, "", false});
        out.push_back(belt);
    }
    addFields(out, propertyFields(editor, id), unitsOf(doc));
    if (type == "planetary") {
        // A set that stores nothing for this counts as ticked.
        PanelWidget autoShift = widget(objectKey(id, "autoShift"), WidgetKind::Checkbox, "Auto profile shift:",
                                       flagOr(object, "autoShift", true) ? "1" : "0");
        out.push_back(autoShift);
        out.push_back(widget(objectKey(id, "setup"), WidgetKind::Heading, "Planetary setup"));
        // Each member has its own radio, but a change goes through setRole with the member and the
        // role, not through a plain write to the record.
        const Json& roles = object.contains("roles") ? object["roles"] : Json();
        for (const char* member : {"sun", "carrier", "ring"}) {
            PanelWidget role = widget(objectKey(id, std::string("roles.") + member), WidgetKind::Radio,
                                      memberLabel(member) + ":", stringOr(roles, member, ""));
            role.options = {{"input", "Input", "Driven by the parent / driver", false},
                            {"fixed", "Fixed", "", false},
                            {"input2", "Drive", "Driven by its own drive (differential)", false},
                            {"output", "Output", "Children connect here", false}};
            out.push_back(role);
        }
    }
    if (type == "chain" || type == "belt")
        out.push_back(button(objectKey(id, "swap"), "Swap wheels", "Swap the primary and the secondary wheel"));
    if (std::optional<PanelWidget> helix = helixRemark(id, object)) out.push_back(std::move(*helix));
}

// "Document": the curve precision, shown and typed in µm, an undoable edit.
NumberField curvePrecisionField(const Editor& editor) {
    NumberField f;
    f.key = "doc.curveTolerance";
    f.label = "Curve precision:";
    // The range comes from the same limit table the writer clamps with, so the field can't offer a
    // value that the edit would then change.
    const FieldLimit limit = *fieldLimit(kSettingsScope, "curveTolerance");
    // These numbers are mm like the stored value, although the label says µm: a drag runs from
    // 0.0002 to 0.02 mm, which is 0.2 to 20 µm.
    f.spec = spec(Quantity::Length, limit.min, limit.max, DragRange{0.0002, 0.02, true, 0}, 2);
    f.spec.unit = "\xC2\xB5m";
    f.value = numberOr(editor.doc()["settings"], "curveTolerance", limit.fallback);
    f.tooltip = "Largest distance between the B\xC3\xA9zier curves and the exact tooth shape (used by the stage and "
                "every export)";
    f.editKey = "settings:curveTolerance";
    f.write = [](Document& d, double v, bool) -> Status {
        // If clamping gives no value, 0.002 mm is stored, that is 2 µm.
        d["settings"]["curveTolerance"] = clampToLimit(*fieldLimit(kSettingsScope, "curveTolerance"), v).value_or(0.002);
        return success();
    };
    return f;
}

// ---- events ------------------------------------------------------------------------

// Edits of the selected object that are not number fields.
Status objectEvent(Editor& editor, int id, const std::string& what, const PanelEvent& e) {
    // The selected object's id must exist here; handlePanelEvent has checked the selection. The
    // edit callbacks below capture the event and local copies by reference, so they rely on
    // running inside the call to edit. Texts come from outside and are compared with the known
    // words before anything is written.
    const Document& doc = editor.doc();
    const Json& object = *findObject(doc, id);
    const std::string key = "f:" + std::to_string(id) + ":";
    if (what == "parent.select") {
        if (const Json* parent = parentOf(doc, id)) editor.select(integerOr(*parent, "id", 0));
    } else if (what == "connection") {
        if (!parentOf(doc, id)) return Refusal{"The driver has no connection"};
        // The change is tried on a copy first: the edit callback has no way to refuse, and a
        // failed attempt must not leave a half-changed document or an edit behind. On success the
        // finished copy is moved in.
        Document next = doc;
        if (!setConnection(next, id, e.text)) return Refusal{"Not possible for this pair"};
        editor.edit(std::nullopt, [&next](Document& d) { d = std::move(next); });
    } else if (what == "name") {
        editor.edit(key + "name", [id, &e](Document& d) { (*findObject(d, id))["name"] = e.text; });
    } else if (what == "rackDisplay") {
        if (e.text != "fade" && e.text != "cut" && e.text != "length") return Refusal{"No such rack display"};
        editor.edit(key + "rackDisplay", [id, &e](Document& d) { (*findObject(d, id))["display"] = e.text; });
    } else if (what == "chain" || what == "belt") {
        const bool known = what == "chain" ? isChainKey(e.text) : isBeltKey(e.text);
        if (!known) return Refusal{"No such " + what + " \"" + e.text + "\""};
        editor.edit(key + what, [id, &e, &what](Document& d) { (*findObject(d, id))[what] = e.text; });
    } else if (what.rfind("roles.", 0) == 0) {
        const std::string member = what.substr(6);
        const bool memberOk = member == "sun" || member == "carrier" || member == "ring";
        const bool roleOk = e.text == "input" || e.text == "fixed" || e.text == "input2" || e.text == "output";
        if (!memberOk || !roleOk) return Refusal{"No such role"};
        editor.edit(key + "roles", [id, member, &e](Document& d) { setRole(d, id, member, e.text); });
    } else if (what == "autoShift") {
        editor.edit(key + "autoShift", [id, &e](Document& d) { (*findObject(d, id))["autoShift"] = e.text == "1"; });
    } else if (what == "swap") {
        editor.edit(key + "swap", [id](Document& d) {
            Json& wheels = (*findObject(d, id))["wheels"];
            // Swapping exchanges the whole wheel records, so whatever is stored with a wheel moves
            // along with it. Anything but a list of exactly two is left alone.
            if (wheels.is_array() && wheels.size() == 2) std::swap(wheels[0], wheels[1]);
        });
    } else if (what == "loadShare.auto") {
        // Null stands for Auto: connectionFields takes a value that isn't a number as not stored
        // and shows the computed share.
        editor.edit(key + "loadShare", [id](Document& d) { (*findObject(d, id))["loadShare"] = nullptr; });
    } else if (what == "endMargin.auto") {
        editor.edit(key + "endMargin", [id](Document& d) { (*findObject(d, id))["endMargin"] = nullptr; });
    } else if (what == "shift.noUndercut") {
        const Helix helix = readHelix(object.contains("helix") ? object["helix"] : Json());
        const double beta = helix.spur() ? 0 : helix.angle;
        // The undercut test works on the transverse section, so the stored pressure angle is
        // converted with tan(a) / cos(helix). For 20° and a 30° helix that is 0.36397 / 0.86603 =
        // 0.42027, or about 22.8°; for a spur gear the angle stays 20°.
        const double alphaT = std::atan(std::tan(numberOr(object, "pressureAngle", 20 * kDeg)) / std::cos(beta));
        // noUndercutShift is given the angle in degrees. Its answer is a multiple of the
        // transverse module, which is the stored module divided by cos(helix); dividing by the
        // same cosine expresses the same length in stored modules. The result is rounded to three
        // decimals, as the shift field shows it.
        const double x = roundHalfUp(noUndercutShift(integerOr(object, "N", 15), alphaT / kDeg) / std::cos(beta), 3);
        Document next = doc;
        // Going through setObjectField applies the same limits and refusals as typing the number
        // would, again on a copy so that a refusal changes nothing.
        if (Status done = setObjectField(next, {id, "shift", x}); !done) return done;
        editor.edit(key + "shift", [&next](Document& d) { d = std::move(next); });
    }
    return success();
}

// Finds the drive's place in the list before anything else, because the place decides what is
// allowed: the first drive can't be removed, and the others have no load mode of their own. Button
// and radio keys are tried first; what is left is looked up among the number fields, and a key
// that matches nothing there is ignored without an error.
Status driveEvent(Editor& editor, int driveId, const std::string& what, const PanelEvent& e) {
    const Document& doc = editor.doc();
    const Json& drives = doc["drives"];
    int index = -1;
    for (std::size_t i = 0; i < drives.size(); ++i)
        if (integerOr(drives[i], "id", 0) == driveId) index = static_cast<int>(i);
    if (index < 0) return Refusal{"No drive " + std::to_string(driveId)};
    const std::string key = "drive:" + std::to_string(driveId) + ":";
    if (what == "rpm.rev") {
        editor.edit(key + "rev", [driveId](Document& d) {
            Json& drive = *driveById(d, driveId);
            drive["rpm"] = -numberOr(drive, "rpm", 0);
        });
    } else if (what == "loadmode") {
        if (index > 0) return success(); // worked out from drive 1
        if (e.text != "torque" && e.text != "power") return Refusal{"No such load mode"};
        // The number stays: 1 N·m becomes 1 W.
        editor.edit(key + "loadmode", [driveId, &e](Document& d) { (*driveById(d, driveId))["load"]["mode"] = e.text; });
    } else if (what == "backforth") {
        if (e.text != "on" && e.text != "off") return Refusal{"Back & forth is on or off"};
        editor.edit(key + "backforth:on", [driveId, &e](Document& d) {
            Json& bf = (*driveById(d, driveId))["backForth"];
            // The first use creates the whole record with the defaults the fields already show, so
            // switching on gives 2 s runs with 0.3 easing. A record that is already there keeps
            // its interval and ease.
            if (!bf.is_object()) bf = Json{{"on", false}, {"interval", 2}, {"ease", 0.3}};
            bf["on"] = e.text == "on";
        });
    } else if (what == "remove") {
        if (index == 0) return Refusal{"Drive 1 can't be removed"};
        editor.edit("removeDrive", [driveId](Document& d) { removeDrive(d, driveId); });
    } else {
        // The fields are built afresh so that the number is handled with the limits and read-only
        // state of this moment, not those of the last drawing.
        const std::vector<NumberField> fields = driveFields(editor, index);
        if (const NumberField* f = findField(fields, e.key)) return numberEvent(editor, *f, e);
    }
    return success();
}

// The number field a key names, with its value now; none for other widgets.
std::optional<NumberField> numberField(const Editor& editor, const std::string& key) {
    // Stays empty when the key's prefix is unknown or its drive doesn't exist, and the search at
    // the end then finds nothing.
    std::vector<NumberField> fields;
    if (auto drive = idAndRest(key, "drive.")) {
        const Json& drives = editor.doc()["drives"];
        for (std::size_t i = 0; i < drives.size(); ++i)
            if (integerOr(drives[i], "id", 0) == drive->first) fields = driveFields(editor, static_cast<int>(i));
    } else if (auto object = idAndRest(key, "obj.")) {
        // Only the selected object's fields are in the panel, so a key for another object names no
        // field. The holes, 3D and pair keys below follow the same rule.
        if (selectedObject(editor.doc()) != object->first) return std::nullopt;
        fields = propertyFields(editor, object->first);
        for (NumberField& f : connectionFields(editor, object->first)) fields.push_back(std::move(f));
    } else if (auto holes = idAndRest(key, "hole.")) {
        if (selectedObject(editor.doc()) != holes->first) return std::nullopt;
        fields = holeFields(editor, holes->first);
    } else if (auto solid = idAndRest(key, "3d.")) {
        if (selectedObject(editor.doc()) != solid->first) return std::nullopt;
        fields = properties3dFields(editor, solid->first);
    } else if (auto pair = idAndRest(key, "pair.")) {
        if (editor.selectedPair() != pair->first) return std::nullopt;
        fields = pairFields(editor, pair->first);
    }
    if (key == "doc.curveTolerance") return curvePrecisionField(editor);
    // findField points into the local list, so the field is copied out before the list goes away.
    if (const NumberField* f = findField(fields, key)) return *f;
    return std::nullopt;
}

} // namespace

// Lists the whole panel from top to bottom; the order of the calls is the order on screen. It only
// reads the editor, so it can be called as often as needed.
std::vector<PanelWidget> sidePanelWidgets(const Editor& editor) {
    std::vector<PanelWidget> out;
    const bool in3d = editor.viewMode() == "3d";
    animationSection(out, editor);
    gearsSection(out, editor, in3d);
    // In 3D the crossed-axis pairs follow the objects list; a selected pair's
    // properties take the place of the object's.
    if (in3d) pairsSection(out, editor);
    // A selected pair counts only in 3D. In 2D the selected object's sections are shown even if a
    // pair is still selected.
    if (const std::optional<int> pair = in3d ? editor.selectedPair() : std::nullopt) {
        pairPropertiesSection(out, editor, *pair);
    } else if (const std::optional<int> id = selectedObject(editor.doc())) {
        if (in3d) {
            properties3dSection(out, editor, *id);
        } else {
            connectionSection(out, editor, *id);
            propertiesSection(out, editor, *id);
            holesSection(out, editor, *id);
        }
    }
    out.push_back(widget("doc", WidgetKind::Heading, "Document"));
    out.push_back(valueWidget(curvePrecisionField(editor), unitsOf(editor.doc())));
    return out;
}

// Sends an event to the first handler that takes it: fixed keys, then the tools and pairs, then
// prefixes. The handlers that return an optional answer nothing when the key isn't theirs, so a
// handler moved up may take keys from a later one. An unknown key ends in success without a
// change.
Status handlePanelEvent(Editor& editor, const PanelEvent& e) {
    const Document& doc = editor.doc();
    if (e.key == "anim.play") editor.togglePlay();
    else if (e.key == "anim.freeze") editor.freeze();
    else if (e.key == "anim.reset") editor.resetAnimation();
    else if (e.key == "gears.add") editor.addChild("gear");
    else if (e.key == "gears.remove") editor.removeSelected();
    else if (e.key == "gears.clear") editor.clearAll();
    else if (e.key == "visibility") editor.editSettings("visibility", e.text);
    else if (std::optional<Status> tool = stageToolEvent(editor, e)) return *tool;
    else if (std::optional<Status> pair = pairEvent(editor, e)) return *pair;
    else if (e.key == "manual.window") {
        editor.openManualWindow();
        editor.toggleHelp(false);
    }
    else if (e.key.rfind("type.", 0) == 0) {
        const std::string type = e.key.substr(5);
        const std::optional<int> selected = selectedObject(doc);
        if (!selected) return Refusal{"Select an object first."};
        // Checked again although the button is disabled when the change isn't possible: the event
        // may come from a panel drawn before the last edit.
        if (Status allowed = canChangeType(doc, *selected, type); !allowed) return allowed;
        editor.changeType(type);
    } else if (auto row = idAndRest(e.key, "list.")) {
        const std::optional<int> selected = selectedObject(doc);
        // Clicking the row that is already selected clears the selection. With nothing selected
        // the comparison is false, so the clicked object is selected.
        editor.select(selected == row->first ? std::nullopt : std::optional<int>(row->first));
    } else if (e.key == "doc.curveTolerance") {
        return numberEvent(editor, curvePrecisionField(editor), e);
    } else if (auto drive = idAndRest(e.key, "drive.")) {
        return driveEvent(editor, drive->first, drive->second, e);
    } else if (std::optional<Status> hole = holeEvent(editor, e)) {
        return *hole;
    } else if (std::optional<Status> solid = properties3dEvent(editor, e)) {
        return *solid;
    } else if (auto field = idAndRest(e.key, "obj.")) {
        const int id = field->first;
        // An event that was on its way while the selection changed must not edit an object whose
        // fields are no longer shown.
        if (selectedObject(doc) != id) return Refusal{"The object is no longer selected"};
        const std::string& what = field->second;
        // A button beside a value field reports as "obj.ID.FIELD.BUTTON".
        const std::vector<NumberField> properties = propertyFields(editor, id);
        // Fields are matched by their full key, so "obj.5.shift" is a number while
        // "obj.5.shift.noUndercut" matches no field and falls through to objectEvent. The lists
        // must stay alive while f is used, as it points into them.
        if (const NumberField* f = findField(properties, e.key)) return numberEvent(editor, *f, e);
        const std::vector<NumberField> connection = connectionFields(editor, id);
        if (const NumberField* f = findField(connection, e.key)) return numberEvent(editor, *f, e);
        return objectEvent(editor, id, what, e);
    }
    return success();
}

// The callback keeps a pointer to this view, so the view must stay at its address for as long as
// the editor may report changes. The constructor doesn't draw anything itself; the sink gets its
// first widgets with the first sync.
SidePanelView::SidePanelView(Editor& editor, platform::PanelSink& sink) : editor_(editor), sink_(sink) {
    editor_.onChange([this] { sync(); });
}

// The two pointers are set together, and the rest of the class tests only views_ before using
// both. Neither object is owned here, so both must live as long as the view. The sync at the end
// brings their sections into the panel at once.
void SidePanelView::attachWebViews(WebViewEditor& views, WebViewPublisher& publisher) {
    views_ = &views;
    publisher_ = &publisher;
    views.onChange([this] { sync(); });
    publisher.onChange([this] { sync(); });
    sync();
}

// Rebuilds the widgets in full and lets the trees work out what is different; the sink is left
// alone when nothing is. It runs on every reported change, so it must not edit the document
// itself.
void SidePanelView::sync() {
    ++syncs_;
    std::vector<PanelWidget> widgets = sidePanelWidgets(editor_);
    if (views_) webViewSections(widgets, editor_, *views_, *publisher_);
    tree_.show(std::move(widgets));
    std::vector<PanelChange> changes = tree_.takeChanges();
    if (!changes.empty()) sink_.apply(changes);
    tools_.show(stageToolWidgets(editor_));
    std::vector<PanelChange> tools = tools_.takeChanges();
    if (!tools.empty()) sink_.tools(tools);
    const std::string theme = stringOr(editor_.doc()["settings"], "theme", "blueprint");
    // The info box is worked out only while it is open; closed, it counts as an empty text. A
    // theme other than "light" or "dark" is passed on as "blueprint", so the sink sees one of
    // three names. The tuple is kept so that the sink hears of the corner only when one of its
    // parts changes.
    auto corner = std::tuple(editor_.infoOpen() ? infoBoxJson(infoBox(editor_)) : std::string(), editor_.manualShown(),
                             theme == "light" || theme == "dark" ? theme : std::string("blueprint"));
    if (corner_ != corner) {
        corner_ = corner;
        sink_.corner(std::get<0>(corner), std::get<1>(corner), std::get<2>(corner));
    }
}

Status SidePanelView::event(const PanelEvent& e) {
    // The page's answer to a change (a rebuild) may make its widgets report
    // again while this event is still being applied; that report is stale.
    if (busy_) return Refusal{"The panel is busy"};
    busy_ = true;
    // Clears the flag on every way out of the function, including the early returns and an
    // exception; a flag left set would make the panel refuse all later events.
    struct Done {
        bool& busy;
        ~Done() { busy = false; }
    } done{busy_};
    // A drag on a stepper moves from the value the press found.
    if (e.event == "press") {
        std::optional<NumberField> field = numberField(editor_, e.key);
        // Web view fields are asked for only when the panel's own lookup finds nothing. If neither
        // knows the key, the remembered value is dropped, so a later drag can't start from an
        // older press.
        if (!field && views_) field = webViewField(editor_, *views_, e.key);
        pressed_ = field ? std::optional(std::pair{e.key, field->value}) : std::nullopt;
        return success();
    }
    if (e.event == "release") {
        pressed_.reset();
        return success();
    }
    PanelEvent withStart = e;
    // The start value is passed on only if the drag belongs to the widget that was pressed.
    // Measuring from the press keeps moves from adding up: pressed at 20, a drag of 3 and then 5
    // steps of one ends at 25, not 28.
    if (e.event == "drag" && pressed_ && pressed_->first == e.key) withStart.dragStart = pressed_->second;
    // Remembered so that the end of this function can tell whether the event already led to a sync
    // through a change callback, which saves a second rebuild.
    const unsigned before = syncs_;
    // The web views see the event first, and only what they don't take goes to the panel's own
    // handler. A refusal from them counts as taken.
    std::optional<Status> web = views_ ? webViewEvent(editor_, *views_, *publisher_, withStart) : std::nullopt;
    Status applied = web ? std::move(*web) : handlePanelEvent(editor_, withStart);
    if (syncs_ == before) sync(); // the animation buttons change nothing the editor reports
    return applied;
}

} // namespace cogsmith

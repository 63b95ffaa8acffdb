/*
 * Turns the computed results of the train into labelled text lines for the selected object or gear
 * pair, and writes those lines as JSON. For an object, the model, part, placement and units are
 * bundled once, and the sections then append to one list in display order: identity, geometry,
 * solid, connections and loads. Each section checks the optional results it needs and leaves out
 * what it cannot show, so a partly broken design still gets a box. A selected pair takes a
 * separate path, with its lines read from the document. Nothing here changes the model or the
 * document.
 */
#include "app/info_box.h"

#include "document/gear_pair.h"
#include "document/numbers.h"
#include "document/units.h"
#include "mesh/mesh_builder.h"
#include "train/motion.h"
#include "train/pair_loads.h"
#include "train/planetary.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cogsmith {
namespace {

// Radians in one degree. Angles are held in radians and divided by this for display: π/2 gives 90.
constexpr double kDeg = std::numbers::pi / 180;
constexpr const char* kNothingSelected = "Select an object to see its details.";

// What every section reads: the train, the object, its part and placement
// (either may be missing for a broken file) and the display units.
struct Subject {
    // Held by reference, so a Subject may not outlive the model or the object it was made from.
    const TrainModel& model;
    const DesignObject& object;
    const PartGeometry* part;
    const ObjectPlacement* placement;
    UnitContext units;

    const Design& design() const { return model.design(); }
    // One entry per drive; index 0 is drive 1.
    const std::vector<double>& rpms() const { return model.kinematics().rpms; }
};

using Lines = std::vector<InfoLine>;

void heading(Lines& out, std::string label) { out.push_back({InfoLine::Kind::Heading, std::move(label), "", false}); }

void row(Lines& out, std::string label, std::string value, bool warning = false) {
    out.push_back({InfoLine::Kind::Row, std::move(label), std::move(value), warning});
}

std::string idText(int id) {
    std::string text = "#";
    return text += std::to_string(id);
}

// Takes mm whatever the display system; the conversion and the unit label come from the formatter.
std::string length(const Subject& s, double mm, int decimals = 3) {
    return formatQuantity(mm, Quantity::Length, s.units, decimals);
}
std::string degrees(double rad, int decimals) { return formatNumber(rad / kDeg, decimals) + "°"; }
std::string speed(const Subject& s, double rpm) { return formatQuantity(rpm, Quantity::Speed, s.units, 3); }
// Torque, power and force are shown as magnitudes, so -3.2 appears as 3.2. Speed keeps the sign it
// is given.
std::string torque(const Subject& s, double nm) { return formatQuantity(std::abs(nm), Quantity::Torque, s.units, 3); }
std::string power(const Subject& s, double w) { return formatQuantity(std::abs(w), Quantity::Power, s.units, 2); }
std::string force(const Subject& s, double n) { return formatQuantity(std::abs(n), Quantity::Force, s.units, 2); }
std::string percent(const Subject& s, double share) { return formatQuantity(share, Quantity::Percent, s.units, 1); }

std::string bothWheels(const Subject& s, double primary, double secondary, int decimals) {
    return length(s, primary, decimals) + " / " + length(s, secondary, decimals);
}

// ---- what the object is, where it stands, how fast it turns ----------------------

void identityRows(Lines& out, const Subject& s) {
    const DesignObject& o = s.object;
    row(out, "Object", idText(o.id) + " " + typeLabel(objectTypeName(o.type)));
    // Without a placement there is no position or speed, so the box names the object and stops.
    if (!s.placement) return;
    // The unit is written once after both coordinates, so they are converted as bare numbers and
    // not through length().
    const std::string unit = unitLabel(Quantity::Length, s.units);
    row(out, "Center",
        formatNumber(toDisplay(s.placement->x, Quantity::Length, s.units), 3) + ", " +
            formatNumber(toDisplay(s.placement->y, Quantity::Length, s.units), 3) + " " + unit);
    if (o.type == ObjectType::Rack) return; // a rack travels: its speed is a geometry row
    const double rpm = objectRpm(*s.placement, s.rpms());
    // The text can be empty, in which case no trailing space is added.
    const std::string direction = directionText(rpm);
    row(out, "Speed", speed(s, rpm) + (direction.empty() ? "" : " " + direction));
    // Guards the division: there may be no drives, or drive 1 may stand still. An object at 50 rpm
    // with drive 1 at 100 rpm gives the ratio 0.5.
    if (!s.rpms().empty() && s.rpms()[0] != 0) row(out, "Ratio to drive 1", ratioText(rpm / s.rpms()[0]));
}

// ---- the part itself ----------------------------------------------------------------

// The rows an external and an internal gear share; `fifth` is the one row
// that differs (the involute start of a gear, the rim of an internal gear).
template <class Outline>
void toothedGeometryRows(Lines& out, const Subject& s, const Outline& g, const char* fifth, double fifthDiameter) {
    // A template because the two outlines are separate types that share these member names. Radii
    // are doubled for display: r = 20 shows as Ø 40.
    heading(out, "Geometry");
    row(out, "Reference Ø", length(s, 2 * g.r));
    row(out, "Base Ø", length(s, 2 * g.rb));
    row(out, "Tip Ø", length(s, 2 * g.ra));
    row(out, "Root Ø", length(s, 2 * g.rf));
    row(out, fifth, length(s, fifthDiameter));
    // The arc between neighbouring teeth on the reference circle: module 2 gives about 6.283 mm.
    row(out, "Circular pitch", length(s, std::numbers::pi * g.m));
    row(out, "Béziers per tooth",
        std::to_string(g.stats.segmentsPerTooth) + " (" + std::to_string(g.stats.totalSegments) + " total)");
    // The fit error has its own unit context instead of the one used for the other lengths.
    row(out, "Max fit error",
        formatQuantity(g.stats.maxFitError, Quantity::Length, curvePrecisionContext(s.units.unitSystem), 2));
}

void rackRows(Lines& out, const Subject& s) {
    // The pitch and length come from the part and the visible window from the placement, so both
    // must be there.
    if (!s.part || !s.part->rack || !s.placement) return;
    heading(out, "Geometry");
    row(out, "Pitch (π·m)", length(s, s.part->pitch));
    const std::optional<RackWindow> window = s.placement->rack ? s.placement->rack->window : std::nullopt;
    // In Length mode the rack has a length of its own. In the other modes the row tells how much
    // is drawn: a window from -10 to 30 mm shows as 40 mm, followed by its tooth count.
    if (window && window->mode == RackDisplay::Length) {
        row(out, "Length", length(s, s.part->length));
    } else if (window) {
        row(out, "Shown length",
            length(s, window->x1 - window->x0) + " (" + std::to_string(window->teeth) + " teeth)");
    }
    // Always in mm/min, whatever the display units.
    row(out, "Speed", formatNumber(rackSpeed(*s.placement, s.rpms()), 1) + " mm/min");
}

void memberRows(Lines& out, const Subject& s, const PlanetaryFields& fields) {
    const ObjectPlacement* p = s.placement;
    // The lambda below dereferences all three forms, so one missing form drops the whole section.
    if (!p || !p->sun || !p->carrier || !p->ring) return;
    // Each member's speed is held as a form over the drive speeds and is worked out here from
    // their present values.
    auto rate = [&](Member m) {
        return formRate(m == Member::Sun ? *p->sun : m == Member::Carrier ? *p->carrier : *p->ring, s.rpms());
    };
    heading(out, "Members");
    row(out, "Sun", speed(s, rate(Member::Sun)));
    row(out, "Carrier", speed(s, rate(Member::Carrier)));
    row(out, "Ring", speed(s, rate(Member::Ring)));
    // The first member with the input role wins, in the order sun, carrier, ring. The sun stands
    // in when none has it.
    Member input = Member::Sun;
    for (Member m : {Member::Sun, Member::Carrier, Member::Ring})
        if (fields.role(m) == Role::Input) {
            input = m;
            break;
        }
    // With no output member recorded, the ring is taken as the output.
    const Member output = p->outputMember == Member::None ? Member::Ring : p->outputMember;
    // A standing input would make the division meaningless, so the row is left out. An input of
    // 100 rpm and an output of 25 rpm give the ratio 0.25.
    if (std::abs(rate(input)) > 1e-12) row(out, "Output / input", ratioText(rate(output) / rate(input)));
}

void contactRatioRow(Lines& out, const char* label, double ratio) {
    // Below 1 a tooth pair parts before the next one meets, so 0.98 is marked as a warning and
    // exactly 1 is not.
    row(out, label, formatNumber(ratio, 3), ratio < 1);
}

void planetaryRows(Lines& out, const Subject& s) {
    // Member speeds need no tooth geometry, so they are shown even when the set could not be laid
    // out.
    if (const PlanetaryFields* fields = s.object.as<PlanetaryFields>()) memberRows(out, s, *fields);
    if (!s.part || !s.part->set) return;
    const PartGeometry& g = *s.part;
    heading(out, "Geometry");
    row(out, "Center distance", length(s, g.set->a));
    row(out, "Shift sun / planet / ring",
        formatNumber(g.xs, 3) + " / " + formatNumber(g.xp, 3) + " / " + formatNumber(g.xr, 3));
    contactRatioRow(out, "Contact ratio sun–planet", g.set->sunPlanet.contactRatio);
    contactRatioRow(out, "Contact ratio planet–ring", g.set->planetRing.contactRatio);
    // Unequal spacing is shown as a warning on the row, not as an error.
    row(out, "Planets equally spaced", g.equal ? "yes" : "no", !g.equal);
}

std::string hubText(const Subject& s, const std::optional<Hub>& hub, const HubLimits& limits) {
    // Without a hub, the row tells the largest one there is room for: rMax = 15 shows as Ø 30.
    if (!hub) return "none (fits Ø " + length(s, 2 * limits.rMax) + ")";
    return "Ø " + length(s, 2 * hub->r) + " × " + length(s, hub->w) + ", " +
           (hub->side == HubSide::Both ? "both sides" : "one side");
}

void chainRows(Lines& out, const Subject& s) {
    const PartGeometry* g = s.part;
    // Both sprockets are needed because the paired rows below read the two together.
    if (!g || !g->chain || !g->sprockets[0] || !g->sprockets[1]) return;
    const SprocketOutline& primary = *g->sprockets[0];
    heading(out, "Chain");
    row(out, "Chain", g->chain->name);
    row(out, "Links", std::to_string(g->count) + " (even)");
    // Links times pitch: 100 links of 12.7 mm make 1270 mm.
    row(out, "Chain length", length(s, g->count * g->chain->p, 1));
    row(out, "Wheel distance", length(s, g->d));
    row(out, "Pitch Ø primary / secondary", bothWheels(s, 2 * primary.R, 2 * g->sprockets[1]->R, 2));
    heading(out, "Sprockets");
    row(out, "Body width (ISO 606)", length(s, g->body, 2));
    // The chamfer runs over the radial height from rFlank to the tip. A height of 3 mm at 15° is 3
    // · tan 15° ≈ 0.80 mm deep. The primary sprocket stands for both.
    const double depth = (primary.ra - primary.rFlank) * std::tan(g->chamfer);
    row(out, "Tooth chamfer", degrees(g->chamfer, 1) + " (" + length(s, depth, 2) + " deep)");
    row(out, "Primary hub", hubText(s, g->hubs[0], g->hubLimits[0]));
    row(out, "Secondary hub", hubText(s, g->hubs[1], g->hubLimits[1]));
}

void beltRows(Lines& out, const Subject& s) {
    const PartGeometry* g = s.part;
    if (!g || !g->belt) return;
    heading(out, "Belt");
    row(out, "Belt", g->belt->name);
    // A flat belt has no teeth to count, so it shows only its name and the wheel distance.
    if (!g->flat && g->pulleys[0] && g->pulleys[1]) {
        row(out, "Belt teeth", std::to_string(g->count));
        row(out, "Pitch length", length(s, g->count * g->belt->p, 1));
        row(out, "Pitch Ø primary / secondary", bothWheels(s, 2 * g->pulleys[0]->R, 2 * g->pulleys[1]->R, 2));
    }
    row(out, "Wheel distance", length(s, g->d));
}

void partRows(Lines& out, const Subject& s) {
    // Each type reads its own outline, which is null when that part could not be built; the
    // section is then left out.
    switch (s.object.type) {
    case ObjectType::Gear:
        if (s.part && s.part->gear)
            toothedGeometryRows(out, s, *s.part->gear, "Involute starts Ø", 2 * s.part->gear->rStar);
        break;
    case ObjectType::Internal:
        if (s.part && s.part->ring) toothedGeometryRows(out, s, *s.part->ring, "Outer Ø", 2 * s.part->ring->rOut);
        break;
    case ObjectType::Rack: rackRows(out, s); break;
    case ObjectType::Planetary: planetaryRows(out, s); break;
    case ObjectType::Chain: chainRows(out, s); break;
    case ObjectType::Belt: beltRows(out, s); break;
    }
}

// ---- the solid ------------------------------------------------------------------

double faceWidth(const DesignObject& object) {
    // Decided at compile time for each field type: one without a `thickness` member gives 0, so a
    // new type needs no case here.
    return std::visit(
        [](const auto& fields) -> double {
            if constexpr (requires { fields.thickness; }) return fields.thickness;
            else return 0;
        },
        object.fields);
}

const char* formText(HelixForm form) {
    switch (form) {
    case HelixForm::Spur: return "Spur";
    case HelixForm::Helical: return "Helical";
    case HelixForm::Double: return "Double helical";
    case HelixForm::Herringbone: return "Herringbone";
    }
    return "";
}

std::string handText(const DesignObject& object) {
    const std::string hand(handName(object.helix.hand));
    if (object.type != ObjectType::Planetary) return hand;
    // Gears meshing from outside need opposite hands, while a ring and the planet inside it need
    // the same one. The stored hand is the sun's, so planets and ring both get the other.
    const Hand other = object.helix.hand == Hand::Right ? Hand::Left : Hand::Right;
    return "sun " + hand + ", planets & ring " + std::string(handName(other));
}

// How much of the face width runs on one helix: all of it for a helical
// gear, each half (less the groove) for the two-helix forms.
double helixWidth(HelixForm form, double width, double groove) {
    // A face 20 mm wide with a 4 mm groove gives 20 for helical, (20 - 4) / 2 = 8 for double
    // helical and 10 for herringbone.
    if (form == HelixForm::Helical) return width;
    if (form == HelixForm::Double) return (width - groove) / 2;
    return width / 2;
}

void solidRows(Lines& out, const Subject& s) {
    const DesignObject& o = s.object;
    const double width = faceWidth(o);
    heading(out, "3D");
    row(out, "Tooth form", formText(o.helix.form));
    row(out, "Face width", length(s, width, 2));
    // The rows below describe a helix, which a spur gear does not have.
    if (o.helix.spur()) return;
    row(out, "Helix angle", degrees(o.helix.angle, 2));
    row(out, "Hand", handText(o));
    // Stays 0 for the forms without a groove, so helixWidth subtracts nothing for them.
    double groove = 0;
    if (o.helix.form == HelixForm::Double) {
        groove = grooveWidth(o.helix, width);
        row(out, "Groove width", length(s, groove));
    }
    const TransverseValues t = transverseValues(o);
    row(out, "Transverse module", formatNumber(t.m, 4) + " mm");
    row(out, "Transverse pressure angle", degrees(t.alpha, 3));
    const ToothSystem* teeth = o.toothSystem();
    // Written as a negated test so that a NaN module is turned away along with zero and negative
    // ones before the division.
    if (!teeth || !(teeth->module > 0)) return;
    // The overlap ratio is b · sin β / (π · m), with b the width on one helix. For b = 20, β = 30°
    // and m = 2 it is 10 / 6.283 ≈ 1.592.
    const double overlap = helixWidth(o.helix.form, width, groove) * std::sin(t.beta) / (std::numbers::pi * teeth->module);
    row(out, "Overlap ratio εβ", formatNumber(overlap, 3));
}

// ---- connections ------------------------------------------------------------------

void pairRows(Lines& out, const Subject& s, int childId) {
    // Pairs are filed under the child's id. The box of the parent and the box of the child
    // therefore both pass the child's id and show the same values.
    const auto pair = s.model.geometry().pairs.find(childId);
    if (pair == s.model.geometry().pairs.end()) return;
    row(out, "Center distance", length(s, pair->second.a));
    row(out, "Working pressure angle", degrees(pair->second.alphaW, 3));
    contactRatioRow(out, "Contact ratio", pair->second.contactRatio);
}

// Where the children of each type sit when they share its axle.
const char* childAxle(ObjectType type) {
    if (type == ObjectType::Chain || type == ObjectType::Belt) return "secondary wheel";
    if (type == ObjectType::Planetary) return "output";
    return "same";
}

void connectionRows(Lines& out, const Subject& s) {
    const DesignObject& o = s.object;
    if (const DesignObject* parent = s.design().parentOf(o)) {
        // The object's own connection says how it hangs on its parent; a child's connection is
        // read from the child further down.
        const bool mesh = o.connection == Connection::Mesh;
        heading(out, (mesh ? "Mesh with parent " : "Axle of parent ") + idText(parent->id));
        // Only a mesh has pair values; a shared axle is fully told by its heading.
        if (mesh) pairRows(out, s, o.id);
    }
    for (int childId : s.design().childrenOf(o.id)) {
        const DesignObject* child = s.design().find(childId);
        // Skips ids that no longer resolve, and the object itself.
        if (!child || childId == o.id) continue;
        if (child->connection == Connection::Mesh) {
            heading(out, "Mesh with child " + idText(childId));
            pairRows(out, s, childId);
        } else {
            heading(out, "Child " + idText(childId) + " on the " + childAxle(o.type) + " axle");
        }
    }
}

// ---- loads --------------------------------------------------------------------------

// Pairs join gears, internal gears and racks, and the axial force of a pair
// follows the parent's tooth form; a spur pair has no axial row.
void toothForceRows(Lines& out, const Subject& s, const LoadLink& link, HelixForm parentForm) {
    row(out, "Tangential Ft", force(s, link.Ft));
    row(out, "Radial Fr", force(s, link.Fr));
    // A balanced link says so in words in place of a force, and this is tested before the tooth
    // form.
    if (link.balanced) row(out, "Axial Fa", "balanced");
    else if (parentForm != HelixForm::Spur) row(out, "Axial Fa", force(s, link.Fa));
    row(out, "Normal Fn (bearing)", force(s, link.Fn));
}

void ownLoadRows(Lines& out, const Subject& s, const ObjectLoad& load) {
    const ObjectType type = s.object.type;
    if (type == ObjectType::Rack) {
        // A rack takes a force instead of a torque. It shows 0 when it has no link to a parent.
        row(out, "Force from pinion", force(s, load.parentLink ? load.parentLink->Ft : 0));
    } else {
        row(out, "Torque", torque(s, load.Tin));
        row(out, "Power", power(s, load.power));
    }
    // These three belong together and are present only when the object carries a drive tension, so
    // they are shown as a group or not at all.
    if (load.tension && load.TB && load.shaftLoad) {
        row(out, type == ObjectType::Chain ? "Chain tension" : "Belt tension", force(s, *load.tension));
        row(out, "Secondary wheel torque", torque(s, *load.TB));
        row(out, "Shaft load (approx.)", force(s, *load.shaftLoad));
    }
    if (load.members) {
        row(out, "Sun torque", torque(s, load.members->sun));
        row(out, "Carrier torque", torque(s, load.members->carrier));
        row(out, "Ring torque", torque(s, load.members->ring));
        row(out, "Force per planet mesh", force(s, load.planetForce.value_or(0)));
    }
}

// The object is the child here, so the axial row follows the parent's tooth form. In loadRows the
// object is the parent of each link and passes its own form.
void parentLoadRows(Lines& out, const Subject& s, const LoadLink& link) {
    const DesignObject* parent = s.design().parentOf(s.object);
    if (parent && s.object.connection == Connection::Mesh) {
        heading(out, "Tooth forces with parent " + idText(parent->id));
        if (link.forces) toothForceRows(out, s, link, parent->helix.form);
    }
    // Shown for an axle connection too, where there are no tooth forces.
    row(out, "Load share", percent(s, link.share));
}

void loadRows(Lines& out, const Subject& s) {
    const LoadFlow& loads = s.model.loads();
    const auto found = loads.byId.find(s.object.id);
    // An object the load calculation did not reach gets no section, instead of a list of zeros.
    if (found == loads.byId.end()) return;
    const ObjectLoad& load = found->second;
    heading(out, "Loads");
    ownLoadRows(out, s, load);
    if (load.parentLink) parentLoadRows(out, s, *load.parentLink);
    for (const LoadLink& link : load.links) {
        // Children on a shared axle pass torque without tooth forces, and a mesh link may lack
        // computed forces; both are skipped.
        if (link.kind != "mesh" || !link.forces) continue;
        heading(out, "Tooth forces with child " + idText(link.childId));
        toothForceRows(out, s, link, s.object.helix.form);
        row(out, "Share of torque", percent(s, link.share));
    }
}

// The result points into the map without copying and is valid only while the map stays unchanged.
// Null is what the sections test for a missing part or placement.
template <class Map> auto findOrNull(const Map& map, int id) -> const typename Map::mapped_type* {
    const auto it = map.find(id);
    return it == map.end() ? nullptr : &it->second;
}

} // namespace

InfoBox infoBox(const TrainModel& model, std::optional<int> selectedId) {
    InfoBox box;
    // No selection and an id the design does not have end the same way: the box carries only the
    // hint text.
    const DesignObject* object = selectedId ? model.design().find(*selectedId) : nullptr;
    if (!object) {
        box.empty = kNothingSelected;
        return box;
    }
    UnitContext units;
    units.unitSystem = std::string(unitSystemName(model.design().settings.unitSystem));
    const Subject s{model, *object, findOrNull(model.geometry().objects, object->id),
                    findOrNull(model.kinematics().states, object->id), units};
    identityRows(box.lines, s);
    partRows(box.lines, s);
    // A chain or belt set has no tooth form or helix to describe, so it skips the 3D section.
    if (object->type != ObjectType::Chain && object->type != ObjectType::Belt) solidRows(box.lines, s);
    connectionRows(box.lines, s);
    loadRows(box.lines, s);
    if (const Warnings* warnings = findOrNull(model.geometry().warnings, object->id))
        box.warnings.assign(warnings->begin(), warnings->end());
    return box;
}

// Looks the pair up by id but also needs its place in the list, since the number passed on is the
// position counted from 1. The third pair gets 3 whatever its id.
InfoBox pairInfoBox(const Document& doc, const Design& design, int pairId) {
    InfoBox box;
    const std::vector<GearPair> pairs = readPairs(doc);
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (pairs[i].id != pairId) continue;
        UnitContext units;
        units.unitSystem = std::string(unitSystemName(design.settings.unitSystem));
        for (const PairInfoLine& line : pairInfo(pairs[i], static_cast<int>(i) + 1, pairDrive(design), units))
            box.lines.push_back({line.heading ? InfoLine::Kind::Heading : InfoLine::Kind::Row, line.label, line.value,
                                 line.warning});
        return box;
    }
    // Reached when the id is not in the document, for example after the pair was removed.
    box.empty = kNothingSelected;
    return box;
}

// Selecting does not rebuild the train, so the selection is read from the document.
InfoBox infoBox(const Editor& editor) {
    // A selected pair is tried first, and the object selection is read only when there is none.
    if (const std::optional<int> pair = editor.selectedPair())
        return pairInfoBox(editor.doc(), editor.model().design(), *pair);
    return infoBox(editor.model(), selectedObject(editor.doc()));
}

std::string infoBoxJson(const InfoBox& box) {
    // The writer appends to this string as it goes, so the text is complete only after the
    // outermost object is closed.
    std::string text;
    JsonWriter json(text);
    // "empty" is a text and not a flag: it holds the hint when nothing is selected. All three
    // members are written in either case, so a reader need not test whether they exist.
    json.beginObject().member("empty", box.empty).key("lines").beginArray();
    for (const InfoLine& line : box.lines) {
        json.beginObject()
            .member("kind", line.kind == InfoLine::Kind::Heading ? "heading" : "row")
            .member("label", line.label)
            .member("value", line.value)
            .member("warning", line.warning)
            .endObject();
    }
    json.endArray().member("warnings", box.warnings).endObject();
    return text;
}

} // namespace cogsmith

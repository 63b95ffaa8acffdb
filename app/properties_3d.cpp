/*
 * Turns one object's 3D settings into side panel widgets and applies the events that come back. A
 * chain set gets a chamfer and two hubs, a belt just a face width, and other types a tooth form as
 * well. The builders of number fields serve both directions: properties3dSection draws their
 * fields, and properties3dEvent builds them again to find the one whose key an event names.
 * Nothing is kept between calls, so values come from the editor's document and geometry each time.
 * Radios and "auto" buttons are handled by name in properties3dEvent before the number fields are
 * tried.
 */
#include "app/properties_3d.h"

#include "app/property_edits.h"
#include "document/design.h"
#include "document/field_limits.h"
#include "document/tree.h"
#include "geometry/chain.h"
#include "geometry/holes.h"
#include "mesh/mesh_builder.h"

#include <algorithm>
#include <cmath>

namespace cogsmith::panel {
namespace {

// key3d(3, "helix.angle") gives "3d.3.helix.angle"; properties3dEvent splits the same form back
// into the id and the rest.
std::string key3d(int id, std::string_view field) { return "3d." + std::to_string(id) + "." + std::string(field); }

// The object is const, so a missing "helix" can't be looked up directly; readHelix gets a null
// record instead.
Helix helixOf(const Json& object) { return readHelix(object.contains("helix") ? object["helix"] : Json()); }

// Who shares the tooth form: the words of the tooltip and the remark.
std::string sharedBy(const std::string& type) {
    return type == "planetary" ? "the whole set" : "every gear meshing with it";
}

// Builds a field for one number of the helix record. For object 3 and "gap" the widget key is
// "3d.3.helix.gap" and the edit key "f:3:helix:gap". The write hands setHelix a record with just
// this one field, and it captures id and field by value because it runs after this function has
// returned.
NumberField helixField(int id, std::string field, std::string label, ValueFieldSpec s, double value) {
    NumberField f;
    f.key = key3d(id, "helix." + field);
    f.label = std::move(label);
    f.spec = std::move(s);
    f.value = value;
    f.editKey = "f:" + std::to_string(id) + ":helix:" + field;
    f.write = [id, field](Document& d, double v, bool) {
        setHelix(d, id, Json{{field, v}});
        return success();
    };
    return f;
}

// Starts from the general object field and replaces its key, since properties3dEvent takes keys
// beginning with "3d." and looks fields up by the whole key. Typed widths start at 0.1 with no
// upper bound; the range 1 to 80 applies to dragging.
NumberField faceWidthField(int id, const Json& object, const std::string& type) {
    const bool all = type == "planetary" || type == "belt";
    NumberField f = objectField(id, object, "thickness", all ? "Face width (all):" : "Face width:",
                                spec(Quantity::Length, 0.1, std::nullopt, DragRange{1, 80, false, 0}));
    f.key = key3d(id, "thickness");
    f.tooltip = "Thickness of the part along its axis";
    return f;
}

// Empty for spur teeth; otherwise the angle comes first, and the groove follows for the double
// form alone. toothedSection relies on that order to put the hand between the two.
std::vector<NumberField> helixFields(int id, const Json& object, const std::string& type) {
    const Helix helix = helixOf(object);
    std::vector<NumberField> out;
    if (helix.spur()) return out;
    NumberField angle = helixField(id, "angle", "Helix angle:",
                                   spec(Quantity::Angle, 1 * kDeg, 45 * kDeg, DragRange{0, 45 * kDeg, false, 0.5 * kDeg}),
                                   helix.angle);
    angle.tooltip = "Normal module and pressure angle are kept; the transverse profile widens by 1 / cos \xCE\xB2. "
                    "Shared by " + sharedBy(type) + ".";
    out.push_back(std::move(angle));
    // A herringbone has no groove, so the field is left out there. The drag range ends at the face
    // width but never below 1: a width of 6 gives 0 to 6, a width of 0.5 gives 0 to 1.
    if (helix.form == HelixForm::Double) {
        const double width = numberOr(object, "thickness", 6);
        NumberField gap = helixField(id, "gap", "Groove width:",
                                     spec(Quantity::Length, 0, std::nullopt, DragRange{0, std::max(1.0, width), false, 0}),
                                     grooveWidth(helix, width));
        // This button reports as "helix.gap.auto", which properties3dEvent answers by storing null
        // as the gap.
        gap.buttons = {{"auto", "Auto", "A quarter of the face width", false}};
        out.push_back(std::move(gap));
    }
    return out;
}

// ---- chain sets ----------------------------------------------------------------

struct WheelHub {
    // 0 is the primary wheel, 1 the secondary; also the index into the object's "wheels" array.
    int wheel = 0;
    // The hub as read from the document, before any limit from the geometry is applied.
    HubSpec spec;
    // Comes from the computed geometry, not the document; rMax is a radius, which hubFields
    // doubles for its diameter field.
    HubLimits limits;
    // Width of the toothed body, the same for both wheels, and the least a hub's whole width can
    // be.
    double body = 0;
};

// Joins the stored hub records with the limits of the computed geometry. The result has either two
// entries, primary first, or none when the geometry doesn't know the object or holds no chain for
// it. Callers loop over it without a check, or test for a size of 2.
std::vector<WheelHub> wheelHubs(const Editor& editor, int id, const Json& object) {
    const auto found = editor.geometry().objects.find(id);
    if (found == editor.geometry().objects.end() || !found->second.chain) return {};
    const PartGeometry& g = found->second;
    std::vector<WheelHub> out;
    for (int i = 0; i < 2; ++i) {
        const Json& hub = recordAt(object, "wheels." + std::to_string(i) + ".hub");
        out.push_back({i, readHubSpec(hub), g.hubLimits[static_cast<std::size_t>(i)], g.body});
    }
    return out;
}

// The record's path in the object, such as "wheels.1.hub"; writeHub adds ".d" or ".w" to look up
// the field's limit.
std::string hubPath(int wheel) { return "wheels." + std::to_string(wheel) + ".hub"; }
// For object 3, wheel 1 and "d": "3d.3.hub.1.d". The digit's fixed place after "hub." is what
// properties3dEvent reads the wheel from.
std::string hubKey(int id, int wheel, std::string_view field) {
    return key3d(id, "hub." + std::to_string(wheel) + "." + std::string(field));
}
// Has the form "hub:3:1:d", apart from the "f:" edit keys of the object's other fields.
std::string hubEditKey(int id, int wheel, std::string_view field) {
    return "hub:" + std::to_string(id) + ":" + std::to_string(wheel) + ":" + std::string(field);
}

// Writes one number of a wheel's hub record.
Status writeHub(Document& d, int id, int wheel, const std::string& field, double value) {
    Json* object = findObject(d, id);
    if (!object) return Refusal{"No object " + std::to_string(id)};
    Json& wheels = (*object)["wheels"];
    // A wheel is never added here: a missing array or too short a one is refused, while a missing
    // hub record is filled in below.
    if (!wheels.is_array() || wheels.size() <= static_cast<std::size_t>(wheel)) return Refusal{"No such wheel"};
    Json& hub = wheels[static_cast<std::size_t>(wheel)]["hub"];
    // The number needs a record to go into. Side "none" keeps a hub that was absent from appearing
    // just because its width or diameter was written.
    if (!hub.is_object()) hub = Json{{"side", "none"}, {"d", 0}, {"w", 0}};
    // With a limit, the value is clamped, and 0 is stored if clamping yields nothing; without one,
    // the value is stored as given.
    const std::optional<FieldLimit> limit = fieldLimit("chain", hubPath(wheel) + "." + field);
    hub[field] = limit ? clampToLimit(*limit, value).value_or(0) : value;
    return success();
}

// No fields while the wheel has no hub, so typing a diameter can't be what turns a hub on; that is
// left to the "side" radio.
std::vector<NumberField> hubFields(int id, const WheelHub& h, const DisplayUnits& units) {
    std::vector<NumberField> out;
    if (h.spec.side == HubSide::None) return out;
    // The limit is a radius and the field shows a diameter: an rMax of 9 allows up to 18.
    const double most = 2 * h.limits.rMax;
    auto field = [&](std::string name, std::string label, ValueFieldSpec s, double value) {
        NumberField f;
        f.key = hubKey(id, h.wheel, name);
        f.label = std::move(label);
        f.spec = std::move(s);
        f.value = value;
        f.editKey = hubEditKey(id, h.wheel, name);
        // Copies the wheel number instead of holding on to h, because the list h belongs to is
        // gone by the time properties3dEvent runs the write.
        f.write = [id, wheel = h.wheel, name](Document& d, double v, bool) { return writeHub(d, id, wheel, name, v); };
        return f;
    };
    NumberField d = field("d", "Hub \xC3\x98:", spec(Quantity::Length, 0, most, std::nullopt, 2), h.spec.d);
    d.suffix = "max " + lengthText(most, units, 2);
    d.tooltip = "The chain plates have to pass over it where they wrap on: ISO 606 puts the limit at "
                "p\xC2\xB7" "cot(\xCF\x80/N) \xE2\x88\x92 1 \xE2\x88\x92 h\xE2\x82\x82";
    out.push_back(std::move(d));
    // The shown width is never below the toothed body: with a body of 2.5, a stored 0 shows as
    // 2.5. The stored number itself stays as it is until the field is edited.
    NumberField w = field("w", "Hub width:", spec(Quantity::Length, h.body, std::nullopt, DragRange{0, 60, false, 0}, 2),
                          std::max(h.spec.w, h.body));
    w.tooltip = "The whole width of the wheel at the hub, the toothed body included";
    out.push_back(std::move(w));
    return out;
}

// The value from objectField is replaced, because a chamfer may be stored as null. Anything but a
// number reaches chamferAngle as none, so the field shows the angle in effect and not an empty
// value.
NumberField chamferField(int id, const Json& object) {
    NumberField f = objectField(id, object, "chamfer", "Tooth chamfer:",
                                spec(Quantity::Angle, 0, 45 * kDeg, DragRange{0, 45 * kDeg, false, 0.5 * kDeg}));
    f.key = key3d(id, "chamfer");
    const Json& stored = recordAt(object, "chamfer");
    f.value = chamferAngle(stored.is_number() ? std::optional<double>(stored.get<double>()) : std::nullopt);
    f.buttons = {{"auto", "Auto", "10\xC2\xB0, a workshop chamfer", false}};
    f.tooltip = "The angle of the chamfer to the face. It is turned onto the outer edge of the wheel, from where the "
                "roller seats end out to the tips, so the chain rolls on and off instead of catching a square corner. "
                "3D only";
    return f;
}

// There is no tooth form and no face width for a chain, since the chain's size fixes the body's
// width. Each wheel then gets a heading and a side radio, with fields and a note following only
// when it has a hub.
void chainSection(std::vector<PanelWidget>& out, const Editor& editor, int id, const Json& object) {
    const DisplayUnits units = unitsOf(editor.doc());
    // The fallback "04C" has to match the one properties3dEvent uses, or the section and the hub
    // defaults would be worked out for different chains.
    const ChainSize& chain = chainSize(stringOr(object, "chain", "04C"));
    out.push_back(remark(key3d(id, "spur"), "Chain sprockets are always spur: a roller chain can't run on helical teeth."));
    out.push_back(remark(key3d(id, "body"),
                         "The toothed body is " + lengthText(chainBodyWidth(chain), units, 2) +
                             " wide: the ISO 606 tooth width for " + chain.name +
                             ", so it runs between the chain's inner plates. The chain decides that much \xE2\x80\x94 "
                             "the chamfer on the teeth and the hubs below are yours."));
    out.push_back(valueWidget(chamferField(id, object), units));
    for (const WheelHub& h : wheelHubs(editor, id, object)) {
        out.push_back(widget(key3d(id, "hub." + std::to_string(h.wheel)), WidgetKind::Heading,
                             std::string(h.wheel == 0 ? "Primary" : "Secondary") + " wheel hub"));
        out.push_back(radio(hubKey(id, h.wheel, "side"), "Hub:", std::string(hubSideName(h.spec.side)),
                            {{"none", "None", "The wheel is the toothed body alone", false},
                             {"one", "One side", "The hub stands out on one face, the other flush with the teeth", false},
                             {"both", "Both sides", "The hub is centred on the body", false}}));
        if (h.spec.side == HubSide::None) continue;
        addFields(out, hubFields(id, h, units), units);
        out.push_back(remark(hubKey(id, h.wheel, "note"),
                             "Holes are set in the 2D view: the ones that fit inside the hub are bored through it, the "
                             "rest through the body alone."));
    }
}

// Spur teeth end the section after the form radio, as angle, hand and groove mean nothing for
// them.
void toothedSection(std::vector<PanelWidget>& out, const Editor& editor, int id, const Json& object,
                    const std::string& type) {
    const DisplayUnits units = unitsOf(editor.doc());
    const Helix helix = helixOf(object);
    out.push_back(radio(key3d(id, "helix.form"), "Tooth form:", std::string(helixFormName(helix.form)),
                        {{"spur", "Spur", "Straight teeth", false},
                         {"helical", "Helical", "Teeth on a helix: quieter, with an axial force", false},
                         {"double", "Double", "Double helical: two opposite helices with a groove between them", false},
                         {"herringbone", "Herringbone", "Two opposite helices meeting in the middle", false}}));
    if (helix.spur()) return;
    const std::vector<NumberField> fields = helixFields(id, object, type);
    // Index 0 is there because helixFields returns nothing only for spur teeth, which have already
    // left above. The remaining fields are drawn after the hand.
    out.push_back(valueWidget(fields[0], units));
    out.push_back(radio(key3d(id, "helix.hand"), type == "planetary" ? "Hand (sun):" : "Hand:",
                        std::string(handName(helix.hand)), {{"right", "Right", "", false}, {"left", "Left", "", false}}));
    for (std::size_t i = 1; i < fields.size(); ++i) out.push_back(valueWidget(fields[i], units));
    out.push_back(remark(key3d(id, "shared"), "The tooth form is shared by " + sharedBy(type) + "; hands follow the meshes."));
}

} // namespace

// Draws nothing but the heading's section for the given object, and nothing at all if the id isn't
// in the document. Chains return early, so the face width at the end is for the other types.
void properties3dSection(std::vector<PanelWidget>& out, const Editor& editor, int id) {
    const Json* object = findObject(editor.doc(), id);
    if (!object) return;
    const std::string type = stringOr(*object, "type", "");
    out.push_back(widget(key3d(id, "heading"), WidgetKind::Heading, typeLabel(type) + " 3D properties"));
    if (type == "chain") {
        chainSection(out, editor, id, *object);
        return;
    }
    if (type == "belt")
        out.push_back(remark(key3d(id, "spur"), "Belt pulleys are always spur: a timing belt can't run on helical teeth."));
    else
        toothedSection(out, editor, id, *object, type);
    if (std::optional<PanelWidget> helix = helixRemark(id, *object)) out.push_back(std::move(*helix));
    out.push_back(valueWidget(faceWidthField(id, *object, type), unitsOf(editor.doc())));
}

// Has to offer the same number fields as properties3dSection draws: a field drawn there but left
// out here would take its events without any effect. The radios aren't included, as they hold no
// numbers.
std::vector<NumberField> properties3dFields(const Editor& editor, int id) {
    const Json* object = findObject(editor.doc(), id);
    if (!object) return {};
    const std::string type = stringOr(*object, "type", "");
    std::vector<NumberField> out;
    if (type == "chain") {
        out.push_back(chamferField(id, *object));
        for (const WheelHub& h : wheelHubs(editor, id, *object))
            for (NumberField& f : hubFields(id, h, unitsOf(editor.doc()))) out.push_back(std::move(f));
        return out;
    }
    if (type != "belt") out = helixFields(id, *object, type);
    out.push_back(faceWidthField(id, *object, type));
    return out;
}

// None means the key has no "3d." id in it and belongs to someone else; from there on a status
// comes back, be it success or a refusal.
std::optional<Status> properties3dEvent(Editor& editor, const PanelEvent& e) {
    const auto parsed = idAndRest(e.key, "3d.");
    if (!parsed) return std::nullopt;
    const int id = parsed->first;
    const std::string& what = parsed->second;
    // An event can arrive after the selection has moved on; it is refused so that it doesn't edit
    // an object the panel no longer shows. The dereference below counts on the selected object
    // being in the document.
    if (selectedObject(editor.doc()) != id) return Status(Refusal{"The object is no longer selected"});
    const Json& object = *findObject(editor.doc(), id);
    const std::string type = stringOr(object, "type", "");
    const std::string key = "f:" + std::to_string(id) + ":";
    // Form and hand share one path: the name is checked first, then the type, and only then is an
    // edit started. Chains and belts never show these radios but are still refused here.
    if (what == "helix.form" || what == "helix.hand") {
        const bool form = what == "helix.form";
        const bool known = form ? helixFormFromName(e.text).has_value() : (e.text == "right" || e.text == "left");
        if (!known) return Status(Refusal{form ? "No such tooth form" : "A hand is right or left"});
        if (type == "chain" || type == "belt") return Status(Refusal{typeLabel(type) + " wheels are always spur"});
        return editChecked(editor, key + (form ? "helix:form" : "helix:hand"), [&](Document& d) {
            setHelix(d, id, Json{{form ? "form" : "hand", e.text}});
            return success();
        });
    }
    // Null takes the place of a typed width. The edit key is the one helixField builds for the
    // gap, so button and typing count as edits of the same thing.
    if (what == "helix.gap.auto")
        return editChecked(editor, key + "helix:gap", [&](Document& d) {
            setHelix(d, id, Json{{"gap", nullptr}});
            return success();
        });
    // Stores the null that chamferField reads as the automatic angle.
    if (what == "chamfer.auto")
        return editChecked(editor, key + "chamfer", [&](Document& d) {
            (*findObject(d, id))["chamfer"] = nullptr;
            return success();
        });
    // In "hub.1.side" the wheel's digit is at index 4 and ".side" starts at 5; the size test comes
    // first because substr throws when it starts past the end.
    if (what.rfind("hub.", 0) == 0 && what.size() > 6 && what.substr(5) == ".side") {
        const int wheel = what[4] == '1' ? 1 : 0;
        if (e.text != "none" && e.text != "one" && e.text != "both") return Status(Refusal{"No such hub side"});
        const std::vector<WheelHub> hubs = wheelHubs(editor, id, object);
        if (hubs.size() != 2) return Status(Refusal{"Only a chain wheel has a hub"});
        HubSpec spec = hubs[static_cast<std::size_t>(wheel)].spec;
        spec.side = e.text == "one" ? HubSide::One : e.text == "both" ? HubSide::Both : HubSide::None;
        // Turning a hub on, or switching its side, passes the stored diameter and width through
        // hubEditorDefaults with the chain and this wheel's limits. For "none" they are left as
        // read.
        if (spec.side != HubSide::None)
            spec = hubEditorDefaults(spec, chainSize(stringOr(object, "chain", "04C")), hubs[static_cast<std::size_t>(wheel)].limits);
        // Replaces the whole hub record, so side, diameter and width change in one edit. The
        // lambda holds local variables by reference and must therefore run before this function
        // returns.
        return editChecked(editor, hubEditKey(id, wheel, "side"), [&](Document& d) {
            Json* o = findObject(d, id);
            Json& wheels = (*o)["wheels"];
            if (!wheels.is_array() || wheels.size() != 2) return Status(Refusal{"No such wheel"});
            wheels[static_cast<std::size_t>(wheel)]["hub"] = Json{{"side", e.text}, {"d", spec.d}, {"w", spec.w}};
            return success();
        });
    }
    // Built afresh from the document as it is now, so a field that has since gone, such as the
    // angle after a change to spur, isn't found.
    const std::vector<NumberField> fields = properties3dFields(editor, id);
    if (const NumberField* f = findField(fields, e.key)) return numberEvent(editor, *f, e);
    // The key belongs to this section but names nothing that can be edited now, so it counts as
    // handled without a change.
    return success();
}

} // namespace cogsmith::panel

/*
 * Turns a normalised JSON document into typed records in one pass, and maps between the file's
 * words and enums. Small tolerant readers sit at the bottom: each takes a record and a key and
 * falls back when the value is missing or mistyped, so the record readers above them simply nest
 * calls. `readDesign` drives these over settings, drives and objects, then sorts the objects and
 * builds the id and child lookups that the `Design` accessors depend on. The closing functions
 * derive transverse values and a part tolerance from the records, and a cache key straight from
 * the JSON.
 */
#include "document/design.h"

#include <algorithm>
#include <cmath>

namespace cogsmith {

namespace {

// A closed set's file words, in the enum's order.
template <class E, std::size_t N>
struct Words {
    // Position i holds the word of the enumerator with value i. A list shorter than N still
    // compiles and leaves empty names at the end, so a new enumerator needs both its word and a
    // larger N.
    std::array<std::string_view, N> names;
    // An empty name is an ordinary word here: it finds None in the connection and member tables,
    // which list "" first, and finds nothing in the others.
    std::optional<E> find(std::string_view name) const {
        for (std::size_t i = 0; i < N; ++i)
            if (names[i] == name) return static_cast<E>(i);
        return std::nullopt;
    }
    // Indexes without a range check, so the value must be a declared enumerator.
    std::string_view name(E value) const { return names[static_cast<std::size_t>(value)]; }
};

// Each table must keep the order of its enum in the header. Swapping two words still compiles but
// changes what stored files mean and what gets written.
constexpr Words<ObjectType, 6> kTypes{{"gear", "internal", "rack", "planetary", "chain", "belt"}};
constexpr Words<Connection, 3> kConnections{{"", "mesh", "axle"}};
constexpr Words<HelixForm, 4> kForms{{"spur", "helical", "double", "herringbone"}};
constexpr Words<Hand, 2> kHands{{"right", "left"}};
constexpr Words<HoleType, 8> kHoleTypes{{"none", "round", "dflat", "doubleD", "keyway", "hex", "square", "nutTrap"}};
constexpr Words<HubSide, 3> kHubSides{{"none", "one", "both"}};
constexpr Words<Role, 4> kRoles{{"input", "fixed", "input2", "output"}};
constexpr Words<Member, 4> kMembers{{"", "sun", "carrier", "ring"}};
constexpr Words<RackDisplay, 3> kDisplays{{"fade", "cut", "length"}};
constexpr Words<UnitSystem, 2> kUnitSystems{{"metric", "imperial"}};
constexpr Words<Theme, 3> kThemes{{"blueprint", "light", "dark"}};
constexpr Words<Visibility, 3> kVisibilities{{"all", "level", "object"}};
constexpr Words<Projection, 2> kProjections{{"axonometric", "perspective"}};

// Yields a shared null when the record is not an object or lacks the key, so lookups can be
// chained through absent records without a test at each level. Otherwise the reference points into
// `record`, which has to outlive it.
const Json& field(const Json& record, std::string_view key) {
    static const Json null;
    if (!record.is_object()) return null;
    auto it = record.find(key);
    return it == record.end() ? null : *it;
}

// Integers and floating-point values both count as numbers. The finite check keeps infinities and
// NaN out of the geometry, but zero and negative values pass through unchanged.
double number(const Json& record, std::string_view key, double fallback) {
    const Json& v = field(record, key);
    if (!v.is_number()) return fallback;
    double d = v.get<double>();
    return std::isfinite(d) ? d : fallback;
}

int integer(const Json& record, std::string_view key, int fallback) {
    return integerOr(record, key, fallback);
}

std::optional<double> optionalNumber(const Json& record, std::string_view key) {
    const Json& v = field(record, key);
    if (!v.is_number()) return std::nullopt;
    double d = v.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

// The type test comes first so that a missing or non-numeric value stays distinguishable from a
// stored 0, which is a possible id.
std::optional<int> optionalInteger(const Json& record, std::string_view key) {
    const Json& v = field(record, key);
    if (!v.is_number()) return std::nullopt;
    return integerOr(record, key, 0);
}

std::string text(const Json& record, std::string_view key, std::string_view fallback) {
    return stringOr(record, key, fallback);
}

bool flag(const Json& record, std::string_view key, bool fallback) {
    const Json& v = field(record, key);
    return v.is_boolean() ? v.get<bool>() : fallback;
}

// An absent key is looked up as "". For connections that finds None directly; for tables without
// an empty word, an absent key and an unknown word both end in `fallback`.
template <class E, std::size_t N>
E word(const Json& record, std::string_view key, const Words<E, N>& words, E fallback) {
    return words.find(text(record, key, "")).value_or(fallback);
}

// Presence is tested with `contains` and not by comparing with null, so a key stored as null gives
// an engaged default record, while an absent key leaves the optional empty and its cache key at
// "null". An empty `holeKey` means this wheel has no hole record to read; an empty `screwsKey` is
// looked up like any other key.
WheelHoles readWheelHoles(const Json& record, std::string_view holeKey, std::string_view screwsKey) {
    WheelHoles holes;
    if (!holeKey.empty()) {
        const Json& hole = field(record, holeKey);
        if (record.is_object() && record.contains(holeKey)) {
            holes.hole = readHoleSpec(hole);
            holes.holeKey = writeJson(hole);
        }
    }
    const Json& screws = field(record, screwsKey);
    if (record.is_object() && record.contains(screwsKey)) {
        holes.screws = readScrewCircle(screws);
        holes.screwsKey = writeJson(screws);
    }
    return holes;
}

ToothSystem readToothSystem(const Json& o) {
    return {number(o, "module", 0), number(o, "pressureAngle", 0)};
}

// Falls back to an empty object when the list is too short or the entry is not a record, so the
// caller's own defaults fill the wheel. The static object keeps the returned reference valid.
const Json& wheel(const Json& o, std::size_t i) {
    const Json& wheels = field(o, "wheels");
    static const Json empty = Json::object();
    if (!wheels.is_array() || wheels.size() <= i || !wheels[i].is_object()) return empty;
    return wheels[i];
}

// The alternative returned has to belong to `type`, because `DesignObject::as` goes by the variant
// alone. The braces initialise by position: shift, backlash, rim and thickness are all doubles, so
// reordering them in the header would mix them up here without a compile error. The tooth count
// defaults differ from the zeros in the structs, which apply only to records built without a
// reader.
ObjectFields readFields(ObjectType type, const Json& o) {
    switch (type) {
    case ObjectType::Gear:
        return GearFields{integer(o, "N", 15),          readToothSystem(o), number(o, "shift", 0),
                          number(o, "backlash", 0),     number(o, "thickness", 0),
                          readWheelHoles(o, "hole", "screws")};
    case ObjectType::Internal:
        return InternalFields{integer(o, "N", 30),      readToothSystem(o),         number(o, "shift", 0),
                              number(o, "backlash", 0), number(o, "rim", 0),         number(o, "thickness", 0),
                              readWheelHoles(o, "", "screws")};
    case ObjectType::Rack:
        return RackFields{integer(o, "teeth", 16), readToothSystem(o), number(o, "bodyHeight", 0),
                          number(o, "thickness", 0), word(o, "display", kDisplays, RackDisplay::Fade),
                          optionalNumber(o, "endMargin")};
    case ObjectType::Planetary: {
        PlanetaryFields p;
        p.sunN = integer(o, "sunN", 12);
        p.planetN = integer(o, "planetN", 9);
        p.ringN = integer(o, "ringN", 30);
        p.planets = integer(o, "planets", 3);
        p.teeth = readToothSystem(o);
        p.backlash = number(o, "backlash", 0);
        p.rim = number(o, "rim", 0);
        p.thickness = number(o, "thickness", 0);
        p.autoShift = flag(o, "autoShift", true);
        const Json& roles = field(o, "roles");
        // A role the stored record leaves out holds its member fixed.
        p.sunRole = word(roles, "sun", kRoles, Role::Fixed);
        p.carrierRole = word(roles, "carrier", kRoles, Role::Fixed);
        p.ringRole = word(roles, "ring", kRoles, Role::Fixed);
        // Sun and planets read a centre hole and the ring reads only its screws; the empty key
        // marks the half that does not apply.
        p.sunHoles = readWheelHoles(o, "sunHole", "");
        p.planetHoles = readWheelHoles(o, "planetHole", "");
        p.ringHoles = readWheelHoles(o, "", "ringScrews");
        return p;
    }
    case ObjectType::Chain: {
        ChainFields c;
        c.chain = text(o, "chain", "");
        for (std::size_t i = 0; i < 2; ++i) {
            const Json& w = wheel(o, i);
            // The defaults depend on the position: 18 teeth for the first wheel and 12 for the
            // second.
            c.wheels[i] = ChainWheel{integer(w, "N", i == 0 ? 18 : 12), readWheelHoles(w, "hole", "screws"),
                                     readHubSpec(field(w, "hub"))};
        }
        c.distanceTarget = number(o, "distanceTarget", 0);
        c.chamfer = optionalNumber(o, "chamfer");
        return c;
    }
    case ObjectType::Belt: {
        BeltFields b;
        b.belt = text(o, "belt", "");
        for (std::size_t i = 0; i < 2; ++i) {
            const Json& w = wheel(o, i);
            b.wheels[i] = BeltWheel{integer(w, "N", i == 0 ? 20 : 32), number(w, "D", i == 0 ? 30 : 50),
                                    readWheelHoles(w, "hole", "screws")};
        }
        b.distanceTarget = number(o, "distanceTarget", 0);
        b.thickness = number(o, "thickness", 0);
        return b;
    }
    }
    // Reached only for a value outside the enum, since every enumerator returns above.
    return GearFields{};
}

DesignObject readObject(ObjectType type, const Json& o) {
    DesignObject object;
    object.id = integer(o, "id", 0);
    object.type = type;
    object.name = text(o, "name", "");
    object.parentId = optionalInteger(o, "parentId");
    object.connection = word(o, "connection", kConnections, Connection::None);
    object.angle = number(o, "angle", 0);
    object.loadShare = optionalNumber(o, "loadShare");
    object.x = number(o, "x", 0);
    object.y = number(o, "y", 0);
    object.helix = readHelix(field(o, "helix"));
    // Only the form is overridden, after the helix has been read. A stored angle stays in the
    // record, but `transverseValues` ignores it because `spur()` is now true.
    if (type == ObjectType::Chain || type == ObjectType::Belt) object.helix.form = HelixForm::Spur;
    object.fields = readFields(type, o);
    return object;
}

Drive readDrive(const Json& d) {
    Drive drive;
    drive.id = integer(d, "id", 0);
    const Json& target = field(d, "target");
    drive.objectId = integer(target, "objectId", 0);
    // Both an empty and an unknown member name end as None: the first is found in the table, the
    // second takes the fallback.
    drive.member = memberFromName(text(target, "member", "")).value_or(Member::None);
    drive.rpm = number(d, "rpm", 0);
    const Json& load = field(d, "load");
    // Any mode other than "power" reads as torque, including a missing load record.
    drive.loadMode = text(load, "mode", "torque") == "power" ? LoadMode::Power : LoadMode::Torque;
    drive.loadValue = number(load, "value", 0);
    const Json& backForth = field(d, "backForth");
    // The optional is filled whenever the record exists, even with `on` false, so a switched-off
    // motion keeps its interval and ease.
    if (backForth.is_object())
        drive.backForth = BackForth{flag(backForth, "on", false), number(backForth, "interval", 2),
                                    number(backForth, "ease", 0.3)};
    return drive;
}

} // namespace

// Reading and writing share one table per enum and the words within a table are distinct, so a
// word written by a `...Name` function reads back as the same value.
std::optional<ObjectType> objectTypeFromName(std::string_view name) { return kTypes.find(name); }
std::string_view objectTypeName(ObjectType type) { return kTypes.name(type); }
std::string_view connectionName(Connection connection) { return kConnections.name(connection); }
std::optional<HelixForm> helixFormFromName(std::string_view name) { return kForms.find(name); }
std::string_view helixFormName(HelixForm form) { return kForms.name(form); }
std::string_view handName(Hand hand) { return kHands.name(hand); }
std::optional<HoleType> holeTypeFromName(std::string_view name) { return kHoleTypes.find(name); }
std::string_view holeTypeName(HoleType type) { return kHoleTypes.name(type); }
std::string_view hubSideName(HubSide side) { return kHubSides.name(side); }
std::string_view roleName(Role role) { return kRoles.name(role); }
std::optional<Member> memberFromName(std::string_view name) { return kMembers.find(name); }
std::string_view memberName(Member member) { return kMembers.name(member); }
std::string_view unitSystemName(UnitSystem system) { return kUnitSystems.name(system); }
std::string_view themeName(Theme theme) { return kThemes.name(theme); }
std::string_view visibilityName(Visibility visibility) { return kVisibilities.name(visibility); }
std::string_view projectionName(Projection projection) { return kProjections.name(projection); }

// These are the same four types for which `toothSystem` returns a record; a new toothed type has
// to be added in both places.
bool isToothedType(ObjectType type) {
    return type == ObjectType::Gear || type == ObjectType::Internal || type == ObjectType::Rack ||
           type == ObjectType::Planetary;
}

Role PlanetaryFields::role(Member member) const {
    switch (member) {
    case Member::Sun: return sunRole;
    case Member::Carrier: return carrierRole;
    case Member::Ring: return ringRole;
    case Member::None: break;
    }
    // None, which names no member of the set, counts as fixed.
    return Role::Fixed;
}

// Decides by the alternative held in `fields`, not by `type`; `readObject` sets both from the same
// value. The pointer refers into this object and is valid only as long as it is.
const ToothSystem* DesignObject::toothSystem() const {
    if (auto* g = as<GearFields>()) return &g->teeth;
    if (auto* i = as<InternalFields>()) return &i->teeth;
    if (auto* r = as<RackFields>()) return &r->tooth;
    if (auto* p = as<PlanetaryFields>()) return &p->teeth;
    return nullptr;
}

std::string DesignObject::displayName() const {
    if (!name.empty()) return name;
    return typeLabel(objectTypeName(type)) + " " + std::to_string(id);
}

Helix readHelix(const Json& helix) {
    Helix h;
    h.form = word(helix, "form", kForms, HelixForm::Spur);
    h.angle = number(helix, "angle", 0);
    h.hand = word(helix, "hand", kHands, Hand::Right);
    h.gap = optionalNumber(helix, "gap");
    return h;
}

HoleSpec readHoleSpec(const Json& hole) {
    HoleSpec spec;
    if (!hole.is_object()) return spec;
    spec.type = word(hole, "type", kHoleTypes, HoleType::None);
    spec.d = number(hole, "d", 0);
    spec.flat = optionalNumber(hole, "flat");
    spec.af = optionalNumber(hole, "af");
    const Json& key = field(hole, "key");
    // An empty key record still engages the override with all four sizes unset, which is not the
    // same as having no override. Each size is optional on its own, so a record may give just the
    // width.
    if (key.is_object())
        spec.key = KeyOverride{optionalNumber(key, "b"), optionalNumber(key, "h"), optionalNumber(key, "t1"),
                               optionalNumber(key, "t2")};
    spec.size = text(hole, "size", "M3");
    spec.count = number(hole, "count", 1);
    spec.bcd = number(hole, "bcd", 0);
    spec.bore = number(hole, "bore", 0);
    spec.clearance = number(hole, "clearance", 0.2);
    spec.angle = number(hole, "angle", 0);
    return spec;
}

ScrewCircle readScrewCircle(const Json& screws) {
    ScrewCircle circle;
    if (!screws.is_object()) return circle;
    circle.count = number(screws, "count", 0);
    circle.r = number(screws, "r", 0);
    circle.d = number(screws, "d", 3);
    circle.angle = number(screws, "angle", 0);
    return circle;
}

// The fallbacks repeat the member defaults of `Settings`, so an empty document and a
// default-constructed `Settings` agree. Change them together.
Settings readSettings(const Document& doc) {
    const Json& s = field(doc, "settings");
    Settings settings;
    settings.unitSystem = word(s, "unitSystem", kUnitSystems, UnitSystem::Metric);
    settings.scale = number(s, "scale", 4);
    settings.theme = word(s, "theme", kThemes, Theme::Blueprint);
    settings.visibility = word(s, "visibility", kVisibilities, Visibility::All);
    settings.projection = word(s, "projection", kProjections, Projection::Axonometric);
    settings.grid = flag(s, "grid", true);
    settings.guides = flag(s, "guides", true);
    settings.labels = flag(s, "labels", true);
    settings.centerMarks = flag(s, "centerMarks", true);
    settings.curveTypes = flag(s, "curveTypes", false);
    settings.bezierNodes = flag(s, "bezierNodes", false);
    settings.lineOfAction = flag(s, "lineOfAction", false);
    settings.lostMotion = flag(s, "lostMotion", true);
    settings.curveTolerance = number(s, "curveTolerance", 0.002);
    return settings;
}

HubSpec readHubSpec(const Json& hub) {
    HubSpec spec;
    if (!hub.is_object()) return spec;
    spec.side = word(hub, "side", kHubSides, HubSide::None);
    spec.d = number(hub, "d", 0);
    spec.w = number(hub, "w", 0);
    return spec;
}

Design readDesign(const Document& doc) {
    Design design;
    design.settings = readSettings(doc);
    // Entries that are not records are skipped, which moves later drives forward in the list.
    for (const Json& d : field(doc, "drives"))
        if (d.is_object()) design.drives.push_back(readDrive(d));
    // Has to be read before the child lists are built below, because the loop there leaves the
    // root out by this id.
    design.rootId = integer(doc, "rootId", 1);
    design.selectedId = optionalInteger(doc, "selectedId");

    const Json& objects = field(doc, "objects");
    if (objects.is_object()) {
        design.objects_.reserve(objects.size());
        for (auto it = objects.begin(); it != objects.end(); ++it) {
            // An object whose type is missing or unknown is left out. The id comes from the record
            // itself, not from the key it is stored under.
            auto type = objectTypeFromName(text(it.value(), "type", ""));
            if (type) design.objects_.push_back(readObject(*type, it.value()));
        }
    }
    // Files keep their objects in ascending id as a rule; records are large,
    // so they are only moved when they are not.
    auto byId = [](const DesignObject& a, const DesignObject& b) { return a.id < b.id; };
    if (!std::is_sorted(design.objects_.begin(), design.objects_.end(), byId))
        std::sort(design.objects_.begin(), design.objects_.end(), byId);
    // Built after sorting, because it stores positions in `objects_`. Positions, unlike pointers,
    // stay right when a Design is copied. `emplace` keeps the first entry for an id, so if an id
    // occurs twice `find` sees only the first of them, while `objects()` still lists both.
    design.index_.reserve(design.objects_.size());
    for (std::size_t i = 0; i < design.objects_.size(); ++i) design.index_.emplace(design.objects_[i].id, i);
    // Objects are in ascending id, so every child list comes out ascending.
    for (const DesignObject& o : design.objects_)
        if (o.parentId && o.id != design.rootId) design.children_[*o.parentId].push_back(o.id);
    return design;
}

// The pointer refers into this Design's own storage and must not outlive it. `root()` dereferences
// the result unchecked, so `rootId` has to name an object that was read.
const DesignObject* Design::find(int id) const {
    auto it = index_.find(id);
    return it == index_.end() ? nullptr : &objects_[it->second];
}

const std::vector<int>& Design::childrenOf(int id) const {
    static const std::vector<int> none;
    auto it = children_.find(id);
    return it == children_.end() ? none : it->second;
}

// A parent stored on the root is ignored, matching the child lists, so a walk upwards stops there.
// The result is also null when the parent id names no object in the design.
const DesignObject* Design::parentOf(const DesignObject& object) const {
    return object.parentId && object.id != rootId ? find(*object.parentId) : nullptr;
}

// With β = 30°, module 2, pressure angle 20° and shift 0.5, cos β is 0.866, giving m = 2.309,
// alpha of about 22.8° and x = 0.433. The product x·m stays 1 mm, as 0.5·2 was, so the shift as a
// length is unchanged. Chain and belt sets have no tooth system and come out as zeros; racks and
// planetary sets have no shift of their own and get x = 0.
TransverseValues transverseValues(const DesignObject& object) {
    const ToothSystem* teeth = object.toothSystem();
    double module = teeth ? teeth->module : 0;
    double pressureAngle = teeth ? teeth->pressureAngle : 0;
    double shift = 0;
    if (auto* g = object.as<GearFields>()) shift = g->shift;
    if (auto* i = object.as<InternalFields>()) shift = i->shift;
    double beta = object.helix.spur() ? 0 : object.helix.angle;

    TransverseValues t;
    t.beta = beta;
    double c = std::cos(beta);
    t.m = module / c;
    // Without a helix the angle is passed on as it is, since a round trip through tan and atan
    // could alter its last digits.
    t.alpha = beta != 0 ? std::atan(std::tan(pressureAngle) / c) : pressureAngle;
    t.x = shift * c;
    return t;
}

std::string solidKey(const Document& doc, int id) {
    const Json* object = findObject(doc, id);
    if (!object) return "";
    Json k = *object;
    // Works on a copy, so the document keeps these fields. Everything else stays in the key,
    // including the id and fields the typed records don't know, so equal parts with different ids
    // get different keys. Document settings such as the curve tolerance are not part of it.
    for (const char* field : {"name", "x", "y", "angle", "parentId", "connection", "loadShare"}) k.erase(field);
    return writeJson(k);
}

// With the default 0.002 the module takes over below 0.1: module 1 gives min(0.002, 0.02) = 0.002,
// module 0.05 gives 0.001. The floor is applied last, so a zero module or a zero or negative
// setting still gives 0.0001.
double partTolerance(const Settings& settings, double module) {
    return std::max(0.0001, std::min(settings.curveTolerance, 0.02 * module));
}

} // namespace cogsmith

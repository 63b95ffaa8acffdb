/*
 * Applies a single number to one field of an object in the document. setObjectField checks the
 * object, the field's name for its type and the number, then chooses a route. Teeth, diameters,
 * planetary counts and positions go to setters that keep related values in step, module and
 * pressure angle go to the objects that share them, and the rest is limited and written by its
 * dotted path. A request that makes no sense for the object is answered with a Refusal that says
 * why.
 */
#include "app/property_edits.h"

#include "app/value_field.h"
#include "document/design.h"
#include "document/field_limits.h"
#include "document/numbers.h"
#include "document/tree.h"
#include "geometry/belt.h"

#include <algorithm>
#include <cmath>

namespace cogsmith {
namespace {

// The fewest teeth a planetary set's sun may have.
constexpr int kLeastSunTeeth = 4;

// Decides whether a belt's wheels are set by diameter or by teeth; a missing belt name counts as
// the fallback belt.
bool flatBelt(const Json& object) {
    return beltProfile(stringOr(object, "belt", std::string(kFallbackBeltKey))).profile == BeltShape::Flat;
}

// β of a toothed object (0 for spur teeth).
double helixAngle(const Json& object) {
    // An angle left in the record of a spur gear is ignored. Returning 0 makes cos β equal 1, so
    // the diameter formulas need no case of their own for spur teeth.
    const Helix h = readHelix(object.contains("helix") ? object["helix"] : Json());
    return h.spur() ? 0 : h.angle;
}

// The value within the stored field's limits: rounded when whole, clamped.
double limitedTo(std::string_view type, const std::string& path, double value) {
    // A field without a limit passes unchanged; one whose value can't be clamped takes the limit's
    // fallback.
    const std::optional<FieldLimit> limit = fieldLimit(type, path);
    if (!limit) return value;
    return clampToLimit(*limit, value).value_or(limit->fallback);
}

// Rounds before clamping, so the result can't be rounded past a bound: 12.6 within 4 to 12 becomes
// 13, then 12. lo must not exceed hi.
double clampedWhole(double value, double lo, double hi) { return std::clamp(roundHalfUp(value, 0), lo, hi); }

// Writes `value` at a dotted path of the object ("wheels.1.N"); false when
// the path leads nowhere (a wheel the object does not have).
bool writePath(Json& object, const std::string& path, double value, bool whole) {
    // The cast to int cuts off decimals, so a whole field's value has to be rounded before it gets
    // here.
    Json* at = fieldAt(object, path);
    if (!at) return false;
    *at = whole ? Json(static_cast<int>(value)) : Json(value);
    return true;
}

// The module of `id`'s whole mesh group (Shift+Enter on the teeth and on D).
void setGroupModule(Document& doc, int id, double module) { setShared(doc, id, "module", Json(module)); }

// The old tooth count and module are read before N is overwritten, as Shift needs both. With 20
// teeth of module 2, Shift and 40 teeth give module 2 × 20 / 40 = 1, and the pitch diameter is
// unchanged. The clamped count is used, not the typed one.
Status setTeeth(Document& doc, int id, double value, bool shift) {
    Json& object = *findObject(doc, id);
    const TeethRange range = teethRange(doc, id);
    const int oldN = integerOr(object, "N", 15);
    const int newN = static_cast<int>(clampedWhole(value, range.min, range.max));
    const double module = numberOr(object, "module", 2);
    object["N"] = newN;
    // Shift: the pitch diameter stays, so the module follows the teeth.
    if (shift && newN > 0) setGroupModule(doc, id, module * oldN / newN);
    return success();
}

// Rests on D = module × N / cos β. Shift keeps the teeth and changes the module of the whole mesh
// group: D 50 on 20 spur teeth gives 2.5. Otherwise the module stays and the teeth follow.
Status setPitchDiameter(Document& doc, int id, double D, bool shift) {
    Json& object = *findObject(doc, id);
    D = std::max(D, 1.0);
    const double cosBeta = std::cos(helixAngle(object));
    const double module = numberOr(object, "module", 2);
    if (shift) {
        const int N = integerOr(object, "N", 15);
        if (N > 0) setGroupModule(doc, id, D * cosBeta / N);
        return success();
    }
    const TeethRange range = teethRange(doc, id);
    // Teeth are whole, so the diameter reached may differ from the one asked for: 51 at module 2
    // gives 25.5, hence 26 teeth and a diameter of 52.
    object["N"] = static_cast<int>(clampedWhole(D * cosBeta / module, range.min, range.max));
    return success();
}

// A planetary set's teeth: the ring has the sun's and twice the planets'.
Status setPlanetaryTeeth(Json& object, const std::string& field, double value) {
    // The three limits are dereferenced unchecked, so the limits table must keep these entries for
    // "planetary".
    const FieldLimit ringLimit = *fieldLimit("planetary", "ringN");
    const FieldLimit sunLimit = *fieldLimit("planetary", "sunN");
    const FieldLimit planetLimit = *fieldLimit("planetary", "planetN");
    int sun = integerOr(object, "sunN", 12);
    int planet = integerOr(object, "planetN", 9);
    if (field == "sunN") {
        // The planets stay as they are, so the sun may grow only until the ring reaches its own
        // limit.
        sun = static_cast<int>(clampedWhole(value, sunLimit.min, std::min(sunLimit.max, ringLimit.max - 2.0 * planet)));
    } else if (field == "planetN") {
        // Rounded down because each planet tooth adds two to the ring: with a ring limit of 100
        // and a sun of 13, 43.5 becomes 43.
        const double most = std::floor((ringLimit.max - sun) / 2);
        planet = static_cast<int>(clampedWhole(value, planetLimit.min, std::min(planetLimit.max, most)));
    } else {
        // The planets stay and the sun takes what is left: a ring of 30 with planets of 9 leaves
        // 12, while a ring of 21 leaves 3 and is refused.
        const int ring = static_cast<int>(clampedWhole(value, ringLimit.min, ringLimit.max));
        if (ring - 2 * planet < kLeastSunTeeth)
            return Refusal{"A ring gear of " + std::to_string(ring) + " teeth leaves the sun gear " +
                           std::to_string(ring - 2 * planet) + " teeth (the planets take " + std::to_string(planet) +
                           " each): it needs at least " + std::to_string(kLeastSunTeeth)};
        // If the sun is cut to its limit here, the ring stored below comes out smaller than the
        // one asked for.
        sun = std::min(ring - 2 * planet, static_cast<int>(sunLimit.max));
    }
    // Written together after the checks, so a refusal leaves the set untouched and the ring always
    // equals sun + 2 × planet.
    object["sunN"] = sun;
    object["planetN"] = planet;
    object["ringN"] = sun + 2 * planet;
    return success();
}

// The position field of a non-root object: a contact distance on a rack, an
// angle (wrapped) for meshes, sets and gears on an axle; none otherwise.
Status setPosition(Document& doc, Json& object, double value) {
    const int id = integerOr(object, "id", 0);
    const Json* parent = parentOf(doc, id);
    const std::string type = stringOr(object, "type", "");
    if (!parent) {
        // A chain or belt set still has a direction of its own when it is the driver, so its angle
        // can be set.
        if (type != "chain" && type != "belt") return Refusal{"The driver has no connection angle"};
        object["angle"] = wrappedAngle(value);
        return success();
    }
    // On a rack "angle" holds a distance, which must be limited and not wrapped like a turn.
    if (stringOr(*parent, "type", "") == "rack") {
        object["angle"] = limitedTo(type, "angle", value);
        return success();
    }
    const bool axle = stringOr(object, "connection", "") == "axle";
    if (axle && type != "gear" && type != "internal" && type != "chain" && type != "belt")
        return Refusal{objectReference(object) + " has no axle phase"};
    object["angle"] = wrappedAngle(value);
    return success();
}

bool isRoot(const Document& doc, int id) { return integerOr(doc, "rootId", 1) == id; }

} // namespace

// Walks the path one step at a time: "wheels.1.N" goes to the key "wheels", element 1, then the
// key "N". Null means an index outside its array or a step into a value that can't hold it. Arrays
// are never extended.
Json* fieldAt(Json& object, std::string_view path) {
    Json* at = &object;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = path.find('.', start);
        const std::string step(path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        const bool index = !step.empty() && std::all_of(step.begin(), step.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (index) {
            const std::size_t i = std::stoul(step);
            if (!at->is_array() || i >= at->size()) return nullptr;
            at = &(*at)[i];
        } else {
            // A null on the way becomes an object, and looking up a missing key adds it as null.
            // That lets an optional field be written for the first time, but it also means that a
            // lookup alone can change the object.
            if (at->is_null()) *at = Json::object();
            if (!at->is_object()) return nullptr;
            at = &(*at)[step];
        }
        if (dot == std::string_view::npos) return at;
        start = dot + 1;
    }
}

// The first four names are offered for each known type, and setObjectField then narrows them by
// whether the object is the driver. An unknown type clears them too, so nothing can be set on it.
std::vector<std::string> settableFields(std::string_view type) {
    std::vector<std::string> fields = {"angle", "x", "y", "loadShare"};
    auto add = [&fields](std::initializer_list<const char*> more) { fields.insert(fields.end(), more.begin(), more.end()); };
    if (type == "gear") add({"N", "module", "D", "pressureAngle", "shift", "backlash", "thickness"});
    else if (type == "internal") add({"N", "module", "D", "pressureAngle", "shift", "backlash", "rim", "thickness"});
    else if (type == "rack") add({"module", "pressureAngle", "teeth", "endMargin", "bodyHeight", "thickness"});
    else if (type == "planetary")
        add({"module", "pressureAngle", "sunN", "planetN", "ringN", "planets", "backlash", "rim", "thickness"});
    else if (type == "chain") add({"wheels.0.N", "wheels.1.N", "distanceTarget", "chamfer"});
    else if (type == "belt") add({"wheels.0.N", "wheels.1.N", "wheels.0.D", "wheels.1.D", "distanceTarget", "thickness"});
    else fields.clear();
    return fields;
}

Status setObjectField(Document& doc, const FieldSet& set) {
    Json* found = findObject(doc, set.id);
    if (!found) return Refusal{"No object " + std::to_string(set.id)};
    Json& object = *found;
    const std::string type = stringOr(object, "type", "");
    const std::vector<std::string> fields = settableFields(type);
    if (std::find(fields.begin(), fields.end(), set.field) == fields.end())
        return Refusal{objectReference(object) + " has no field \"" + set.field + "\""};
    // Must come before the setters: a NaN would pass through clamping, and casting it to int is
    // undefined.
    if (!std::isfinite(set.value)) return Refusal{"The value is not a number"};
    const std::string& f = set.field;
    const bool root = isRoot(doc, set.id);

    // Position and load share are only checked here and then go on to the general write at the
    // end, whereas the branches that return do their own writing.
    if (f == "x" || f == "y") {
        if (!root) return Refusal{"Only the driver has a position of its own"};
    } else if (f == "loadShare") {
        if (root) return Refusal{"The driver has no load share"};
    } else if (f == "angle") {
        return setPosition(doc, object, set.value);
    } else if (f == "N") {
        return setTeeth(doc, set.id, set.value, set.shift);
    } else if (f == "D") {
        return setPitchDiameter(doc, set.id, set.value, set.shift);
    } else if (f == "module" || f == "pressureAngle") {
        setShared(doc, set.id, f, Json(set.value));
        return success();
    } else if (f == "sunN" || f == "planetN" || f == "ringN") {
        return setPlanetaryTeeth(object, f, set.value);
    } else if (type == "belt" && f.rfind("wheels.", 0) == 0) {
        // The last letter tells "wheels.0.D" from "wheels.0.N". Both are in the list for belts,
        // but a flat belt takes only the first and a toothed one only the second.
        const bool diameter = f.back() == 'D';
        if (diameter != flatBelt(object))
            return Refusal{diameter ? "A toothed belt's wheels are set by their teeth"
                                    : "A flat belt's wheels are set by their diameters"};
    }
    // The limit also tells whether the field is stored as a whole number, so a field without one
    // is refused, not written unchecked.
    const std::optional<FieldLimit> limit = fieldLimit(type, f);
    if (!limit) return Refusal{objectReference(object) + " has no field \"" + f + "\""};
    if (!writePath(object, f, limitedTo(type, f, set.value), limit->integer))
        return Refusal{objectReference(object) + " has no " + f};
    return success();
}

} // namespace cogsmith

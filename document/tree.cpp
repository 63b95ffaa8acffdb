/*
 * Reads and edits the tree of driving objects that a document keeps as JSON: records under
 * "objects", keyed by id in decimal text, with each link stored on the child as "parentId" and
 * "connection". Queries look everything up again through findObject, so an edit shows in the next
 * query. Edits write the link first, then copy module, pressure angle and helix across the meshing
 * objects, and clamp tooth counts last, because each step reads the links the earlier ones left.
 * Those that can alter which drives are needed finish with syncDrives. Angles are in radians,
 * except under a rack, where a child's "angle" is a distance along it.
 */
#include "document/tree.h"

#include "document/drives.h"
#include "document/field_limits.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <numbers>
#include <set>
#include <utility>

namespace cogsmith {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDegree = kPi / 180;
// The order in which setRole looks for the member that has to give up its role.
constexpr const char* kMembers[] = {"sun", "carrier", "ring"};

std::string typeOf(const Json& object) { return stringOr(object, "type", ""); }

// A parentId that is missing, null or not a number gives no id at all rather than 0, so such an
// object is never taken for a child of object 0.
std::optional<int> parentIdOf(const Json& object) {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find("parentId");
    if (it == object.end() || !it->is_number()) return std::nullopt;
    return integerOr(object, "parentId", 0);
}

bool isRoot(const Document& doc, int id) { return integerOr(doc, "rootId", 0) == id; }

// The gear's record serves every type, so a helix that lacks fields is filled up the same way
// wherever it is stored.
Json defaultHelixRecord() {
    Json fields = defaultObjectFields("gear");
    return fields["helix"];
}

// (−π, π]
double wrapAngle(double a) {
    // Sine and cosine drop whole turns: 270° comes back as -90°.
    double w = std::atan2(std::sin(a), std::cos(a));
    // atan2 can return -π itself; folding it onto π leaves one number for that direction.
    return w == -kPi ? kPi : w;
}

// The shorter way round, from 0 to π: 350° and 10° are 20° apart, not 340°.
double angleDistance(double a, double b) { return std::abs(std::atan2(std::sin(a - b), std::cos(a - b))); }

// The direction from a gear hanging on `rack` back to the rack: the rack's own
// direction, which a rack takes from its mesh with its parent (straight down
// for a rack without one).
double directionToRack(const Document& doc, const Json& rack) {
    int rackId = integerOr(rack, "id", 0);
    return parentOf(doc, rackId) ? numberOr(rack, "angle", 0) : -kPi / 2;
}

// initialMeshAngle, counting only the children `counts` admits as already placed.
double meshAngleAmong(const Document& doc, int parentId, const std::function<bool(int)>& counts) {
    const Json* parent = findObject(doc, parentId);
    if (!parent || typeOf(*parent) == "rack") return 0; // a rack's children sit at distances, not directions
    std::vector<double> occupied;
    for (int childId : childrenOf(doc, parentId)) {
        const Json& child = *findObject(doc, childId);
        std::string type = typeOf(child);
        // A chain or belt set joins by axle and still reaches out in a direction of its own, so it
        // occupies one; other axle children take up none.
        if ((stringOr(child, "connection", "") == "mesh" || type == "chain" || type == "belt") && counts(childId))
            occupied.push_back(numberOr(child, "angle", 0));
    }
    // The parent's angle points from the grandparent to the parent. Seen from the parent that
    // contact lies the opposite way, hence the half turn: a parent placed at 0° has 180° taken.
    if (stringOr(*parent, "connection", "") == "mesh") {
        // On a rack the parent's angle is a distance along it, not a direction.
        if (const Json* grandparent = parentOf(doc, parentId))
            occupied.push_back(typeOf(*grandparent) == "rack" ? directionToRack(doc, *grandparent)
                                                              : numberOr(*parent, "angle", 0) + kPi);
    }
    // Takes the first multiple of 15° that is more than 55° from everything occupied. With nothing
    // in the way the children land at 0°, 60°, 120°, 180°, -120° and -60°: after the one at 0°,
    // 45° is still too close and 60° is the first to pass. A seventh finds no room and falls
    // through to 0.
    for (int s = 0; s < 24; ++s) {
        double candidate = s * 15 * kDegree;
        bool clear = std::all_of(occupied.begin(), occupied.end(),
                                 [&](double o) { return angleDistance(candidate, o) > 55 * kDegree; });
        if (clear) return wrapAngle(candidate);
    }
    return 0;
}

// Pitch radius plus one module, with the module widened by 1/cos of the helix angle: module 2 and
// 20 teeth without a helix give 2 · (10 + 1) = 22. Anything without a tooth count adds nothing to
// the distance.
double tipRadiusEstimate(const Json* q) {
    if (!q || !q->is_object() || !q->contains("N")) return 0;
    double beta = 0;
    // A spur form may still store an angle; it has no effect on the size.
    if (q->contains("helix") && (*q)["helix"].is_object() && stringOr((*q)["helix"], "form", "spur") != "spur")
        beta = numberOr((*q)["helix"], "angle", 0);
    return numberOr(*q, "module", 0) / std::cos(beta) * (numberOr(*q, "N", 0) / 2 + 1);
}

// initialRackDistance, counting only the mesh children `counts` admits.
double rackDistanceAmong(const Document& doc, const Json& rack, const Json& child,
                         const std::function<bool(int)>& counts) {
    // Looks for the outermost gear already on the rack and places the new one beyond it. The
    // search starts at distance 0 with the rack's own parent, which touches the rack there. For
    // module 2 and 20-tooth spur gears the first child goes to 0 + 22 + 22 + 4 = 48 and the second
    // to 48 + 22 + 22 + 4 = 96.
    int rackId = integerOr(rack, "id", 0);
    double s = 0;
    const Json* q = parentOf(doc, rackId);
    for (int childId : childrenOf(doc, rackId)) {
        const Json& c = *findObject(doc, childId);
        if (stringOr(c, "connection", "") != "mesh" || !counts(childId)) continue;
        double a = numberOr(c, "angle", 0);
        // Equality counts, so a child at distance 0 takes over from the rack's parent as the gear
        // to clear, and of two at one distance the higher id is used.
        if (a >= s) {
            s = a;
            q = &c;
        }
    }
    // The child may not have taken on the rack's module and helix yet, so its size is worked out
    // with the values it will have once meshed, keeping only its own tooth count.
    Json probe = Json::object();
    probe["N"] = child.contains("N") ? child["N"] : Json(0);
    probe["module"] = rack.contains("module") ? rack["module"] : Json(0);
    probe["helix"] = rack.contains("helix") ? rack["helix"] : Json(nullptr);
    double d = std::ceil(s + tipRadiusEstimate(q) + tipRadiusEstimate(&probe) + 2 * numberOr(rack, "module", 0));
    // Extreme stored numbers can make the sum infinite or NaN; neither may end up as a stored
    // angle.
    return std::isfinite(d) ? d : 0;
}

// The children of `id` get placements in the unit their parent's type gives
// them: contact distances along a rack, directions around anything else.
void replaceChildren(Document& doc, int id) {
    // The old angles are in the wrong unit, so a sibling counts only once it has its new angle.
    // Children are handled by ascending id: the first is placed as if alone, the next clears the
    // first, and so on. An axle child of anything but a rack gets 0.
    std::set<int> placed;
    auto counts = [&](int c) { return placed.count(c) > 0; };
    for (int childId : childrenOf(doc, id)) {
        const Json& parent = *findObject(doc, id);
        Json& child = *findObject(doc, childId);
        std::string type = typeOf(child);
        double angle = 0;
        if (typeOf(parent) == "rack")
            angle = rackDistanceAmong(doc, parent, child, counts);
        else if (stringOr(child, "connection", "") == "mesh" || type == "chain" || type == "belt")
            angle = meshAngleAmong(doc, id, counts);
        findObject(doc, childId)->operator[]("angle") = angle;
        placed.insert(childId);
    }
}

// setHelix needs this before the definition further down.
void spreadHelix(Document& doc, int id);

} // namespace

// An empty list means the two types can't be joined, which is also the answer for an unknown type.
// A rack joins only with a gear, as parent or as child, and only by mesh; two internal gears can
// share an axle but not mesh.
std::vector<std::string> allowedConnections(std::string_view parentType, std::string_view childType) {
    if (!isObjectType(parentType) || !isObjectType(childType)) return {};
    if (parentType == "rack" || childType == "rack") {
        if ((parentType == "gear" && childType == "rack") || (parentType == "rack" && childType == "gear"))
            return {"mesh"};
        return {};
    }
    auto gearLike = [](std::string_view t) { return t == "gear" || t == "internal"; };
    if (gearLike(parentType) && gearLike(childType)) {
        if (parentType == "internal" && childType == "internal") return {"axle"};
        return {"axle", "mesh"};
    }
    return {"axle"}; // one of them is a planetary, chain or belt set
}

// The preferred kind wins if the pair allows it, then mesh, then what is left. There is no value
// only when the pair can't be joined, so a caller that has already checked the pair may
// dereference the result.
std::optional<std::string> defaultConnection(std::string_view parentType, std::string_view childType,
                                             std::optional<std::string_view> preferred) {
    std::vector<std::string> allowed = allowedConnections(parentType, childType);
    if (allowed.empty()) return std::nullopt;
    auto has = [&](std::string_view kind) { return std::find(allowed.begin(), allowed.end(), kind) != allowed.end(); };
    if (preferred && has(*preferred)) return std::string(*preferred);
    if (has("mesh")) return std::string("mesh");
    // Reached only when axle is the sole entry.
    return allowed.front();
}

// These are the types that can mesh, so module, pressure angle and helix pass between them;
// planetary, chain and belt sets join by axle alone.
bool isToothed(std::string_view type) { return type == "gear" || type == "internal" || type == "rack"; }

// Scans all objects on each call, since a parent holds no list of its children.
std::vector<int> childrenOf(const Document& doc, int id) {
    std::vector<int> out;
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_object()) return out;
    for (auto it = doc["objects"].begin(); it != doc["objects"].end(); ++it) {
        int childId = std::atoi(it.key().c_str());
        // The findObject test guarantees that each id returned leads to an object; callers
        // dereference the lookup without checking.
        if (childId != id && parentIdOf(it.value()) == id && findObject(doc, childId)) out.push_back(childId);
    }
    // Numeric order, where the keys as text would put "10" before "2". Placement and the walks
    // over the tree depend on this order being stable.
    std::sort(out.begin(), out.end());
    return out;
}

// Null for the root whatever parentId it stores, for a parent that doesn't exist and for an object
// naming itself. Longer loops are not detected here; meshGroup, removeSubtree and spreadHelix each
// keep a set of visited ids, which ends their walk.
const Json* parentOf(const Document& doc, int id) {
    const Json* object = findObject(doc, id);
    if (!object || isRoot(doc, id)) return nullptr;
    std::optional<int> parentId = parentIdOf(*object);
    if (!parentId || *parentId == id) return nullptr;
    return findObject(doc, *parentId);
}

// A mesh is recorded only on its child end, so the way up is read from the object's own connection
// and the way down from each child's. The parent comes first, then the children by ascending id.
std::vector<int> meshNeighbours(const Document& doc, int id) {
    std::vector<int> out;
    const Json* object = findObject(doc, id);
    if (!object) return out;
    if (stringOr(*object, "connection", "") == "mesh")
        if (const Json* parent = parentOf(doc, id)) out.push_back(integerOr(*parent, "id", 0));
    for (int childId : childrenOf(doc, id))
        if (stringOr(*findObject(doc, childId), "connection", "") == "mesh") out.push_back(childId);
    return out;
}

// Collects what can be reached over mesh links, with a stack of its own instead of recursion. The
// starting object is included whatever its type; the others must be toothed. Ids are marked when
// pushed, so none is listed twice.
std::vector<int> meshGroup(const Document& doc, int id) {
    std::vector<int> out;
    if (!findObject(doc, id)) return out;
    std::set<int> seen{id};
    std::vector<int> stack{id};
    while (!stack.empty()) {
        int current = stack.back();
        stack.pop_back();
        out.push_back(current);
        std::vector<int> next = meshNeighbours(doc, current);
        // Pushed in reverse so that the first neighbour is visited first.
        for (auto it = next.rbegin(); it != next.rend(); ++it) {
            const Json* n = findObject(doc, *it);
            if (n && isToothed(typeOf(*n)) && seen.insert(*it).second) stack.push_back(*it);
        }
    }
    return out;
}

// Tests the new type against the link up to the parent and every link down to a child, and changes
// nothing. A gear that carries a belt set can't become a rack, for instance, since rack and belt
// have no connection in common.
Status canChangeType(const Document& doc, int id, std::string_view newType) {
    const Json* object = findObject(doc, id);
    if (!object) return Refusal{"No object"};
    if (!isObjectType(newType)) return Refusal{"Unknown type"};
    std::string type = typeOf(*object);
    if (type == newType) return success();
    const Json* parent = parentOf(doc, id);
    // A rack only exists in mesh with a gear, so it can't stand without a parent.
    if (!parent && newType == "rack") return Refusal{"The driver can't be a rack"};
    if (parent && allowedConnections(typeOf(*parent), newType).empty())
        return Refusal{typeLabel(newType) + " can't connect to " + withArticle(typeLabel(typeOf(*parent)))};
    for (int childId : childrenOf(doc, id)) {
        std::string childType = typeOf(*findObject(doc, childId));
        if (allowedConnections(newType, childType).empty())
            return Refusal{"Child #" + std::to_string(childId) + " (" + typeLabel(childType) + ") can't connect to " +
                           withArticle(typeLabel(newType))};
    }
    return success();
}

// Every refusal comes before the first write, so a call that returns no id leaves the document as
// it was.
std::optional<int> addChild(Document& doc, int parentId, std::string_view type) {
    const Json* parent = findObject(doc, parentId);
    if (!parent) return std::nullopt;
    std::string parentType = typeOf(*parent);
    std::optional<std::string> connection = defaultConnection(parentType, type);
    if (!connection) return std::nullopt;
    if (doc["objects"].size() >= static_cast<std::size_t>(kMaxObjects)) return std::nullopt;

    // The stored counter can hold any number: below 1 it starts at 1, and kMaxId + 1 is what
    // remains after the last id was given out, which leads to the refusal below.
    int id = std::clamp(integerOr(doc, "nextId", 0), 1, kMaxId + 1);
    while (id <= kMaxId && findObject(doc, id)) ++id; // a counter behind the objects must not overwrite one
    if (id > kMaxId) return std::nullopt;             // no id left to hand out
    doc["nextId"] = id + 1;
    Json object = createObject(type, id);
    object["parentId"] = parentId;
    object["connection"] = *connection;
    // Placed while the object is still outside the document, so only its future siblings count as
    // occupying room.
    if (parentType == "rack")
        object["angle"] = initialRackDistance(doc, *parent, object);
    else if (*connection == "mesh" || type == "chain" || type == "belt")
        object["angle"] = initialMeshAngle(doc, parentId);
    doc["objects"][std::to_string(id)] = std::move(object);
    // The walk over mesh links starts from the stored object, so this has to follow the insertion.
    if (*connection == "mesh") syncMeshGroup(doc, id);

    Json& added = *findObject(doc, id);
    // Looked up afresh instead of relying on a pointer taken before the insertion.
    parent = findObject(doc, parentId);
    if (type == "gear" && *connection == "mesh" && typeOf(*parent) == "internal") {
        int ringN = integerOr(*parent, "N", 30);
        // A new gear in a ring starts with at least 8 teeth fewer than the ring, though not below
        // 4: a ring of 20 brings 15 down to 12, a ring of 30 leaves it at 15. The hard limit, one
        // tooth fewer, is clampTeeth's.
        added["N"] = std::min(integerOr(added, "N", 15), std::max(4, ringN - 8));
    }
    clampTeeth(doc, id);
    doc["selectedId"] = id;
    doc.erase("selected3d"); // an object selection and a pair selection exclude each other
    syncDrives(doc);
    return id;
}

double initialMeshAngle(const Document& doc, int parentId) {
    return meshAngleAmong(doc, parentId, [](int) { return true; });
}

// Leaves the child itself out, so a gear already on the rack can be placed anew without having to
// clear its own old position.
double initialRackDistance(const Document& doc, const Json& rack, const Json& child) {
    int childId = integerOr(child, "id", 0);
    return rackDistanceAmong(doc, rack, child, [childId](int c) { return c != childId; });
}

// Returns the removed ids with children ahead of their parents. The root and an unknown id give an
// empty list and no change.
std::vector<int> removeSubtree(Document& doc, int id) {
    std::vector<int> removed;
    if (!findObject(doc, id) || isRoot(doc, id)) return removed;
    const Json* parent = parentOf(doc, id);
    // Kept as a plain id, because it is needed after the objects are erased.
    Json parentId = parent ? Json(integerOr(*parent, "id", 0)) : Json(nullptr);

    // Post-order without recursion: a long chain of objects must not exhaust the stack.
    std::set<int> seen{id};
    // The flag tells the two visits apart: the first puts the object back underneath its children,
    // the second lists it. An object 2 with children 3 and 4 comes out as 3, 4, 2.
    std::vector<std::pair<int, bool>> stack{{id, false}};
    while (!stack.empty()) {
        auto [current, expanded] = stack.back();
        stack.pop_back();
        if (expanded) {
            removed.push_back(current);
            continue;
        }
        stack.emplace_back(current, true);
        std::vector<int> children = childrenOf(doc, current);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (seen.insert(*it).second) stack.emplace_back(*it, false);
    }
    bool selectionRemoved = false;
    int selected = doc.contains("selectedId") && doc["selectedId"].is_number() ? integerOr(doc, "selectedId", 0) : -1;
    // Erasing waits until the walk is over, since childrenOf finds the descendants through the
    // records themselves.
    for (int r : removed) {
        doc["objects"].erase(std::to_string(r));
        if (r == selected) selectionRemoved = true;
    }
    // The selection moves up to the parent of the removed branch, or to null if there was none.
    if (selectionRemoved) doc["selectedId"] = parentId;
    syncDrives(doc);
    return removed;
}

// Only these keys are reset; whatever else the document holds at its top level stays.
void clearDocument(Document& doc) {
    Document fresh = defaultDocument();
    for (const char* key : {"version", "drives", "objects", "rootId", "nextId", "nextDriveId", "selectedId"})
        doc[key] = fresh[key];
    doc.erase("selected3d"); // the root is selected now
}

// Builds a new record for the object and swaps it in under the same id, so links to it stay valid.
// The outgoing type's fields go into `bank`: a gear turned into a belt set and back gets its
// earlier gear fields again instead of the defaults.
Status changeType(Document& doc, int id, std::string_view newType, TypeMemory& bank) {
    Status check = canChangeType(doc, id, newType);
    if (!check) return check;
    const Json old = *findObject(doc, id);
    const std::string oldType = typeOf(old);
    if (oldType == newType) return check;

    const Json oldDefaults = defaultObjectFields(oldType);
    Json remembered = Json::object();
    for (auto it = oldDefaults.begin(); it != oldDefaults.end(); ++it)
        if (old.contains(it.key())) remembered[it.key()] = old[it.key()];
    bank[oldType] = remembered;

    // Starting from an empty record keeps fields of the old type from lingering. The keys copied
    // here are identity, link and placement, which don't depend on the type.
    Json object = Json::object();
    for (const char* key : {"id", "type", "name", "parentId", "connection", "angle", "loadShare", "x", "y"}) {
        if (std::string_view(key) == "type")
            object["type"] = std::string(newType);
        else if (old.contains(key))
            object[key] = old[key];
    }
    const Json newDefaults = defaultObjectFields(newType);
    auto remembers = bank.find(std::string(newType));
    const Json& fields = remembers != bank.end() && remembers->second.is_object() ? remembers->second : newDefaults;
    for (auto it = fields.begin(); it != fields.end(); ++it) object[it.key()] = it.value();
    // These override what the bank remembers, which may date from before the module was changed: a
    // remembered 2 must not replace the current 3 while both types have the field. The helix
    // follows the same reasoning.
    for (const char* shared : {"module", "pressureAngle"})
        if (oldDefaults.contains(shared) && newDefaults.contains(shared) && old.contains(shared))
            object[shared] = old[shared];
    if (old.contains("helix")) object["helix"] = old["helix"];

    const Json* parent = parentOf(doc, id);
    if (parent) {
        std::string oldConnection = stringOr(old, "connection", "");
        // Keeps the old kind of link where the new type allows it. The dereference relies on
        // canChangeType having refused pairs without any connection, as does the one for the
        // children below.
        object["connection"] = *defaultConnection(typeOf(*parent), newType, oldConnection);
    } else {
        object.erase("connection");
        object["x"] = old.contains("x") ? old["x"] : Json(0);
        object["y"] = old.contains("y") ? old["y"] : Json(0);
    }
    // Read now, because the next statement moves the record away.
    const bool connectionIsMesh = stringOr(object, "connection", "") == "mesh";
    doc["objects"][std::to_string(id)] = std::move(object);

    for (int childId : childrenOf(doc, id)) {
        Json& child = *findObject(doc, childId);
        // Turning a gear into a planetary set, for example, changes its meshing children to axle.
        child["connection"] = *defaultConnection(newType, typeOf(child), stringOr(child, "connection", ""));
    }
    // Under a rack a child's angle is a distance in mm, elsewhere a direction:
    // the old number means nothing in the other unit.
    if ((oldType == "rack") != (newType == "rack")) replaceChildren(doc, id);

    // With a mesh to the parent, the parent's values win and flow down. Otherwise the object's own
    // helix is the source, and the empty patch merely normalises it and spreads it to the children
    // meshing with it.
    if (connectionIsMesh)
        syncMeshGroup(doc, id);
    else
        setHelix(doc, id, Json::object());
    clampTeeth(doc, id);
    syncDrives(doc);
    return success();
}

// False, with nothing changed, when there is no parent or the pair doesn't allow this kind. The
// new link must be stored before the two calls after it, as both find their neighbours through it.
// Going to axle keeps the values last shared, and the angle stays in either case.
bool setConnection(Document& doc, int id, std::string_view kind) {
    const Json* parent = parentOf(doc, id);
    if (!parent) return false;
    std::vector<std::string> allowed = allowedConnections(typeOf(*parent), typeOf(*findObject(doc, id)));
    if (std::find(allowed.begin(), allowed.end(), kind) == allowed.end()) return false;
    (*findObject(doc, id))["connection"] = std::string(kind);
    if (kind == "mesh") syncMeshGroup(doc, id);
    clampTeeth(doc, id);
    return true;
}

// Starts from the field's own limits and narrows them by the neighbours: a ring meshing with a
// 20-tooth gear needs at least 21, a gear in a 30-tooth ring can have at most 29.
TeethRange teethRange(const Document& doc, int id) {
    const Json* object = findObject(doc, id);
    if (!object) return {};
    std::string type = typeOf(*object);
    if (type != "gear" && type != "internal") return {};
    const FieldLimit teeth = *fieldLimit(type, "N");
    // Wider than int, so adding 1 to the largest stored N doesn't overflow.
    long long lo = static_cast<long long>(teeth.min);
    long long hi = static_cast<long long>(teeth.max);
    for (int n : meshNeighbours(doc, id)) {
        const Json& neighbour = *findObject(doc, n);
        std::string nType = typeOf(neighbour);
        long long nN = integerOr(neighbour, "N", 0);
        if (type == "internal" && nType == "gear") lo = std::max(lo, nN + 1);
        if (type == "gear" && nType == "internal") hi = std::min(hi, nN - 1);
    }
    // A ring around a gear at the most teeth stays at the most; clampTeeth
    // then takes a tooth off the gear instead.
    lo = std::min(lo, static_cast<long long>(teeth.max));
    // Keeps the range from being empty, which std::clamp in clampTeeth requires. When the two
    // bounds conflict the lower one wins.
    hi = std::max(lo, hi);
    // A stored N can be anything; the limits stay within int.
    lo = std::min<long long>(lo, 1 << 30);
    hi = std::min<long long>(hi, 1 << 30);
    return {static_cast<int>(lo), static_cast<int>(hi)};
}

// A ring gives way first: 18 teeth around a 20-tooth gear become 21 if the limits permit. Only
// then are its gears clamped against the new count. The recursion goes one level deep, as a gear
// doesn't call on its neighbours.
void clampTeeth(Document& doc, int id) {
    Json* object = findObject(doc, id);
    if (!object) return;
    std::string type = typeOf(*object);
    if (type != "gear" && type != "internal") return;
    TeethRange range = teethRange(doc, id);
    int n = integerOr(*object, "N", type == "internal" ? 30 : 15);
    int clamped = std::clamp(n, range.min, range.max);
    if (!(*object)["N"].is_number() || clamped != n) (*object)["N"] = clamped;
    // The gears inside a ring keep at least one tooth fewer than it.
    if (type == "internal")
        for (int neighbour : meshNeighbours(doc, id))
            if (typeOf(*findObject(doc, neighbour)) == "gear") clampTeeth(doc, neighbour);
}

// Makes the parent's values hold for everything meshing with `id`, however far away. The object
// must already be stored with its mesh connection, since both the group and the helix walk follow
// stored links.
void syncMeshGroup(Document& doc, int id) {
    const Json* object = findObject(doc, id);
    const Json* parent = parentOf(doc, id);
    if (!object || !parent || !isToothed(typeOf(*object)) || !isToothed(typeOf(*parent))) return;
    int parentId = integerOr(*parent, "id", 0);
    const Json source = *parent;
    std::vector<int> group = meshGroup(doc, id);
    if (std::find(group.begin(), group.end(), id) == group.end()) group.push_back(id);
    for (int member : group) {
        if (member == parentId) continue;
        Json& target = *findObject(doc, member);
        for (const char* key : {"module", "pressureAngle"})
            if (source.contains(key)) target[key] = source[key];
    }
    // The empty patch leaves the parent's choices alone and serves to spread its helix, which
    // can't simply be copied because the hand alternates.
    setHelix(doc, parentId, Json::object());
}

// Writes to the whole mesh group of a toothed object, as teeth with different modules or pressure
// angles don't mesh; other types change alone. A value without a limit, or one limitedValue gives
// no result for, is stored as passed.
void setShared(Document& doc, int id, const std::string& key, const Json& value) {
    const Json* object = findObject(doc, id);
    if (!object) return;
    // Clamped as the field's editor clamps it; module and pressure angle have
    // the same limits on every type that has them.
    Json limited = value;
    if (std::optional<FieldLimit> limit = fieldLimit(typeOf(*object), key))
        if (std::optional<Json> v = limitedValue(*limit, value)) limited = std::move(*v);
    std::vector<int> targets = isToothed(typeOf(*object)) ? meshGroup(doc, id) : std::vector<int>{id};
    for (int member : targets) (*findObject(doc, member))[key] = limited;
}

// Layers the record: defaults, then the stored fields, then the patch, with later ones winning.
// The limits are applied before it is stored, so spreadHelix hands on values already within them.
void setHelix(Document& doc, int id, const Json& patch) {
    Json* object = findObject(doc, id);
    if (!object) return;
    Json helix = defaultHelixRecord();
    if (object->contains("helix") && (*object)["helix"].is_object())
        for (auto it = (*object)["helix"].begin(); it != (*object)["helix"].end(); ++it) helix[it.key()] = it.value();
    if (patch.is_object())
        for (auto it = patch.begin(); it != patch.end(); ++it) helix[it.key()] = it.value();
    std::string type = typeOf(*object);
    if (type == "chain" || type == "belt") helix["form"] = "spur";
    // The angle and the groove within their editors' limits (the same on every type).
    Json limited = Json{{"helix", std::move(helix)}};
    applyFieldLimits(limited, type);
    (*object)["helix"] = std::move(limited["helix"]);
    if (!isToothed(type)) return;
    spreadHelix(doc, id);
}

namespace {

// Breadth-first over the mesh links of `id`: every toothed object meshing
// (directly or not) takes the source's form, angle and gap; the hand flips
// across each external pair and stays across internal and rack meshes.
void spreadHelix(Document& doc, int id) {
    const Json source = (*findObject(doc, id))["helix"];
    std::set<int> seen{id};
    std::vector<int> queue{id};
    // Indexed because push_back inside the loop can reallocate the queue, which would invalidate
    // iterators.
    for (std::size_t head = 0; head < queue.size(); ++head) {
        int current = queue[head];
        const Json from = *findObject(doc, current);
        // The hand comes from the object just reached, not from the source, so along a row of
        // external gears it alternates right, left, right.
        std::string fromHand = stringOr(from.contains("helix") ? from["helix"] : Json(), "hand", "right");
        for (int n : meshNeighbours(doc, current)) {
            Json& neighbour = *findObject(doc, n);
            if (!isToothed(typeOf(neighbour)) || !seen.insert(n).second) continue;
            Json helix = defaultHelixRecord();
            // The neighbour's own record replaces the defaults, so fields outside form, angle, gap
            // and hand remain its own.
            if (neighbour.contains("helix") && neighbour["helix"].is_object()) helix = neighbour["helix"];
            for (const char* key : {"form", "angle", "gap"})
                if (source.contains(key)) helix[key] = source[key];
            bool external = typeOf(from) == "gear" && typeOf(neighbour) == "gear";
            helix["hand"] = external ? (fromHand == "left" ? "right" : "left") : fromHand;
            neighbour["helix"] = std::move(helix);
            queue.push_back(n);
        }
    }
}

} // namespace

// The stored hand is the sun's. The planet meshes with it externally and takes the opposite hand;
// the ring meshes internally with the planet and so has the planet's, the same rule spreadHelix
// applies.
std::string planetHand(const Json& object, std::string_view member) {
    std::string hand = "right";
    if (object.is_object() && object.contains("helix")) hand = stringOr(object["helix"], "hand", "right");
    if (member == "planet" || member == "ring") return hand == "left" ? "right" : "left";
    return hand;
}

// Gives a member its role and hands its old one to the member that held the new one, so the three
// roles stay distinct. Unknown names and objects other than planetary sets are ignored.
void setRole(Document& doc, int id, std::string_view member, std::string_view role) {
    Json* object = findObject(doc, id);
    auto known = [](std::string_view name, std::initializer_list<std::string_view> names) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    if (!object || typeOf(*object) != "planetary" || !known(member, {"sun", "carrier", "ring"}) ||
        !known(role, {"input", "output", "fixed", "input2"}))
        return;
    if (!object->contains("roles") || !(*object)["roles"].is_object())
        (*object)["roles"] = defaultObjectFields("planetary")["roles"];
    Json& roles = (*object)["roles"];
    std::string old = stringOr(roles, member, "");
    if (old == role) return;
    auto heldStill = [](std::string_view r) { return r == "fixed" || r == "input2"; };
    // "fixed" and "input2" fill the same place, so switching between them displaces nobody. With
    // the sun as input, the carrier as output and the ring fixed, making the sun "input2" turns
    // the ring into the input; making the ring "input2" changes only the ring.
    if (!(heldStill(old) && heldStill(role))) {
        for (const char* other : kMembers) {
            if (other == member) continue;
            std::string held = stringOr(roles, other, "");
            if (held == role || (heldStill(role) && heldStill(held))) {
                roles[other] = old;
                break;
            }
        }
    }
    roles[std::string(member)] = std::string(role);
    syncDrives(doc);
}

void removeDrive(Document& doc, int driveId) {
    if (!doc.contains("drives") || !doc["drives"].is_array()) return;
    Json& drives = doc["drives"];
    // Starts at 1: the first drive can't be removed.
    for (std::size_t i = 1; i < drives.size(); ++i) {
        const Json& drive = drives[i];
        if (integerOr(drive, "id", 0) != driveId || !drive.is_object()) continue;
        const Json target = drive.contains("target") ? drive["target"] : Json();
        int objectId = integerOr(target, "objectId", 0);
        std::string member = stringOr(target, "member", "");
        Json* object = findObject(doc, objectId);
        // The second input goes back to being held fixed; a member that has since taken another
        // role keeps it. The drives array isn't edited here but left to syncDrives, which has to
        // run after the role has changed.
        if (object && typeOf(*object) == "planetary" && object->contains("roles") && (*object)["roles"].is_object() &&
            stringOr((*object)["roles"], member, "") == "input2")
            (*object)["roles"][member] = "fixed";
        syncDrives(doc);
        return;
    }
}

// The hole's other fields survive the change of type. A diameter that is missing or 0 becomes 5,
// while one of 8 stays 8.
Json withHoleType(const Json& hole, std::string_view type) {
    Json out = hole.is_object() ? hole : Json::object();
    out["type"] = std::string(type);
    if (numberOr(out, "d", 0) == 0) out["d"] = 5;
    return out;
}

} // namespace cogsmith

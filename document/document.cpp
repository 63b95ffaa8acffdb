#include "document/document.h"

#include "document/drives.h"
#include "document/field_limits.h"
#include "document/gear_pair.h"
#include "document/numbers.h"

#include <algorithm>
#include <climits>
#include <initializer_list>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <vector>

namespace cogsmith {

namespace {

// Angles are kept in radians; these are the values 20·π/180 and 10·π/180.
const double kDeg20 = 20 * std::numbers::pi / 180;
const double kDeg10 = 10 * std::numbers::pi / 180;

Json roundHole(int d) { return Json{{"type", "round"}, {"d", d}}; }

Json noScrews() { return Json{{"count", 0}, {"r", 0}, {"d", 3}, {"angle", 0}}; }

Json defaultHelix() {
    return Json{{"form", "spur"}, {"angle", kDeg20}, {"hand", "right"}, {"gap", nullptr}};
}

Json defaultHub() { return Json{{"side", "none"}, {"d", 0}, {"w", 0}}; }

// `stored` with every key of `defaults` it lacks appended, in the defaults'
// order; stored keys keep their place and value.
Json overlay(const Json& defaults, const Json& stored) {
    if (!stored.is_object()) return defaults;
    Json out = stored;
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        if (!out.contains(it.key())) out[it.key()] = it.value();
    return out;
}

// The integer a JSON number stands for, when it is a whole number that fits.
std::optional<int> wholeNumber(const Json& v) {
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT_MAX)) return std::nullopt;
        return static_cast<int>(u);
    }
    if (v.is_number_integer()) {
        auto i = v.get<std::int64_t>();
        if (i > INT_MAX || i < INT_MIN) return std::nullopt;
        return static_cast<int>(i);
    }
    if (v.is_number_float()) {
        double d = v.get<double>();
        if (!std::isfinite(d) || d != std::floor(d) || d > INT_MAX || d < INT_MIN)
            return std::nullopt;
        return static_cast<int>(d);
    }
    return std::nullopt;
}

// The value of a key written as this program writes ids: a positive decimal
// number without sign or leading zeros, of at most ten digits.
std::optional<long long> decimalKey(const std::string& key) {
    if (key.empty() || key.size() > 10 || key[0] == '0') return std::nullopt;
    long long v = 0;
    for (char c : key) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

// Object keys are ids as this program writes them, from 1 to kMaxId. Anything
// else could not be written back under the same key (or would collide with
// another key), so it is refused.
std::optional<int> objectKeyId(const std::string& key) {
    std::optional<long long> v = decimalKey(key);
    if (!v || *v > kMaxId) return std::nullopt;
    return static_cast<int>(*v);
}

// A drive's id when it is a whole number from 1 to kMaxId.
std::optional<int> driveId(const Json& drive) {
    auto it = drive.find("id");
    if (it == drive.end()) return std::nullopt;
    std::optional<int> id = wholeNumber(*it);
    if (!id || *id < 1 || *id > kMaxId) return std::nullopt;
    return id;
}

std::string join(std::initializer_list<std::string_view> parts) {
    std::string out;
    for (std::string_view part : parts) out.append(part.data(), part.size());
    return out;
}

// Why an object key is refused; empty when it is a usable id.
std::string objectKeyProblem(const std::string& key) {
    if (objectKeyId(key)) return "";
    if (decimalKey(key)) return join({"object key \"", key, "\" is out of range"});
    return join({"object key \"", key, "\" is not a whole number"});
}

// The drive list as stored, each drive's numbers within their limits. Drive
// 1 with an unusable id takes 1 (or the next id above the others); a further
// drive with one is dropped, and the drive sync makes it anew if a member
// still needs it.
Json limitedDrives(const Json& stored) {
    Json drives = Json::array();
    if (stored.is_array())
        for (const Json& d : stored)
            if (d.is_object() && (drives.empty() || driveId(d))) drives.push_back(d);
    if (drives.empty()) return Json::array({defaultDrive()});
    if (!driveId(drives[0])) {
        int largest = 0;
        for (const Json& d : drives) largest = std::max(largest, driveId(d).value_or(0));
        bool oneTaken = std::any_of(drives.begin(), drives.end(), [](const Json& d) { return driveId(d) == 1; });
        drives[0]["id"] = oneTaken ? largest + 1 : 1;
    }
    for (std::size_t i = 0; i < drives.size(); ++i)
        applyFieldLimits(drives[i], i == 0 ? kFirstDriveScope : kFurtherDriveScope);
    return drives;
}

// A stored counter within [floor, kMaxId + 1]: a missing or unusable one
// becomes `floor`.
int counterAbove(const Json& doc, const char* key, int floor) {
    long long stored = integerOr(doc, key, 0);
    return static_cast<int>(std::clamp<long long>(std::max<long long>(stored, floor), floor, kMaxId + 1LL));
}

NormaliseResult invalid(std::string reason) {
    return Refusal{std::move(reason)};
}

// The defaults of every object type, of a helix and of a hub, built once: a
// large document asks for them once per object.
const Json& typeDefaults(const std::string& type) {
    static const std::map<std::string, Json, std::less<>> all = [] {
        std::map<std::string, Json, std::less<>> m;
        for (std::string_view t : kObjectTypes) m.emplace(std::string(t), defaultObjectFields(t));
        return m;
    }();
    return all.at(type);
}

const Json& helixDefaults() {
    static const Json helix = defaultHelix();
    return helix;
}

const Json& hubDefaults() {
    static const Json hub = defaultHub();
    return hub;
}

// Rebuilds one stored object of a known type: the stored fields in their
// order, then the type's defaults it lacks.
Json rebuildObject(const Json& stored, const std::string& type, int id) {
    Json out = overlay(typeDefaults(type), stored);
    if (out.contains("id")) {
        out["id"] = id;
    } else { // an id belongs at the front of a record
        Json withId = Json::object();
        withId["id"] = id;
        for (auto it = out.begin(); it != out.end(); ++it) withId[it.key()] = it.value();
        out = std::move(withId);
    }
    out["helix"] = overlay(helixDefaults(), stored.contains("helix") ? stored["helix"] : Json());
    if (type == "chain" || type == "belt") out["helix"]["form"] = "spur";
    if (type == "chain" && out["wheels"].is_array()) {
        for (Json& wheel : out["wheels"])
            if (wheel.is_object())
                wheel["hub"] = overlay(hubDefaults(), wheel.contains("hub") ? wheel["hub"] : Json());
    }
    if (type == "rack" && stored.contains("endless")) {
        // Older files said `endless`; it became the "fade" display.
        if (!stored.contains("display"))
            out["display"] = stored["endless"] == true ? "fade" : "length";
        out.erase("endless");
    }
    return out;
}

} // namespace

bool isObjectType(std::string_view type) {
    return std::find(kObjectTypes.begin(), kObjectTypes.end(), type) != kObjectTypes.end();
}

Json defaultSettings() {
    return Json{{"unitSystem", "metric"}, {"scale", 4},
                {"theme", "blueprint"},   {"grid", true},
                {"guides", true},         {"labels", true},
                {"centerMarks", true},    {"curveTypes", false},
                {"bezierNodes", false},   {"lineOfAction", false},
                {"lostMotion", true},     {"visibility", "all"},
                {"projection", "axonometric"}, {"curveTolerance", 0.002}};
}

Json defaultDrive() {
    return Json{{"id", 1},
                {"target", Json{{"objectId", 1}, {"member", nullptr}}},
                {"rpm", 6},
                {"load", Json{{"mode", "torque"}, {"value", 1}}}};
}

Json defaultObjectFields(std::string_view type) {
    if (type == "gear")
        return Json{{"N", 15},          {"module", 2},     {"pressureAngle", kDeg20},
                    {"shift", 0},       {"backlash", 0},   {"thickness", 6},
                    {"hole", roundHole(5)}, {"screws", noScrews()}, {"helix", defaultHelix()}};
    if (type == "internal")
        return Json{{"N", 30},     {"module", 2},   {"pressureAngle", kDeg20},
                    {"shift", 0},  {"backlash", 0}, {"rim", 6},
                    {"thickness", 6}, {"screws", noScrews()}, {"helix", defaultHelix()}};
    if (type == "rack")
        return Json{{"teeth", 16},     {"module", 2},        {"pressureAngle", kDeg20},
                    {"bodyHeight", 6}, {"thickness", 6},     {"display", "fade"},
                    {"endMargin", nullptr}, {"helix", defaultHelix()}};
    if (type == "planetary")
        return Json{{"sunN", 12},
                    {"planetN", 9},
                    {"ringN", 30},
                    {"planets", 3},
                    {"module", 2},
                    {"pressureAngle", kDeg20},
                    {"backlash", 0},
                    {"autoShift", true},
                    {"rim", 6},
                    {"thickness", 6},
                    {"roles", Json{{"sun", "input"}, {"carrier", "output"}, {"ring", "fixed"}}},
                    {"sunHole", roundHole(4)},
                    {"planetHole", roundHole(3)},
                    {"ringScrews", noScrews()},
                    {"helix", defaultHelix()}};
    if (type == "chain")
        return Json{{"chain", "04C"},
                    {"wheels", Json::array({Json{{"N", 18}, {"hole", roundHole(5)},
                                                 {"screws", noScrews()}, {"hub", defaultHub()}},
                                            Json{{"N", 12}, {"hole", roundHole(4)},
                                                 {"screws", noScrews()}, {"hub", defaultHub()}}})},
                    {"distanceTarget", 70},
                    {"chamfer", kDeg10},
                    {"helix", defaultHelix()}};
    if (type == "belt")
        return Json{{"belt", "HTD5M"},
                    {"wheels", Json::array({Json{{"N", 20}, {"D", 30}, {"hole", roundHole(6)},
                                                 {"screws", noScrews()}},
                                            Json{{"N", 32}, {"D", 50}, {"hole", roundHole(8)},
                                                 {"screws", noScrews()}}})},
                    {"distanceTarget", 90},
                    {"thickness", 8},
                    {"helix", defaultHelix()}};
    return Json();
}

Json createObject(std::string_view type, int id) {
    Json object = {{"id", id},           {"type", std::string(type)}, {"name", ""},
                   {"parentId", nullptr}, {"connection", nullptr},    {"angle", 0},
                   {"loadShare", nullptr}, {"x", 0},                  {"y", 0}};
    Json fields = defaultObjectFields(type);
    if (fields.is_object())
        for (auto it = fields.begin(); it != fields.end(); ++it) object[it.key()] = it.value();
    return object;
}

Document defaultDocument() {
    Json objects = Json::object();
    objects["1"] = createObject("gear", 1);
    return Json{{"version", 1},
                {"settings", defaultSettings()},
                {"drives", Json::array({defaultDrive()})},
                {"objects", std::move(objects)},
                {"rootId", 1},
                {"nextId", 2},
                {"nextDriveId", 2},
                {"selectedId", 1}};
}

std::string objectLimitText() { return "A document holds at most " + std::to_string(kMaxObjects) + " objects."; }
std::string pairLimitText() { return "A document holds at most " + std::to_string(kMaxPairs) + " 3D gear pairs."; }

NormaliseResult normaliseDocument(const Json& record) {
    // The shape every later step relies on.
    if (!record.is_object()) return invalid("not a document");
    if (!record.contains("objects")) return invalid("no objects");
    if (!record["objects"].is_object()) return invalid("objects is not a record");
    if (record["objects"].size() > static_cast<std::size_t>(kMaxObjects))
        return Refusal{"it has " + std::to_string(record["objects"].size()) +
                           " objects, and a document holds at most " + std::to_string(kMaxObjects),
                       RefusalKind::Limit};
    if (record.contains("gears3d") && record["gears3d"].is_array() &&
        record["gears3d"].size() > static_cast<std::size_t>(kMaxPairs))
        return Refusal{"it has " + std::to_string(record["gears3d"].size()) +
                           " 3D gear pairs, and a document holds at most " + std::to_string(kMaxPairs),
                       RefusalKind::Limit};
    if (!record.contains("rootId") || record["rootId"].is_null()) return invalid("no root object");
    std::optional<int> rootId = wholeNumber(record["rootId"]);
    if (!rootId) return invalid("rootId is not a whole number");
    for (auto it = record["objects"].begin(); it != record["objects"].end(); ++it) {
        if (std::string problem = objectKeyProblem(it.key()); !problem.empty()) return invalid(problem);
        if (!it.value().is_object()) return invalid(join({"object ", it.key(), " is not a record"}));
    }

    // The stored top-level keys in their order; the objects are rebuilt
    // below into their place, so they are not copied here. The room covers
    // the keys added below, so adding one never copies the objects.
    Document doc = objectWithRoom(record.size() + 8);
    for (auto it = record.begin(); it != record.end(); ++it)
        appendMember(doc, it.key(), it.key() == "objects" ? Json() : it.value());
    doc["rootId"] = *rootId;

    // Settings: the stored keys first, in their order; missing defaults after.
    doc["settings"] = overlay(defaultSettings(), doc.contains("settings") ? doc["settings"] : Json());
    applyFieldLimits(doc["settings"], kSettingsScope);

    doc["version"] = 1; // the only format there is

    // Drives. Entries that are not records cannot be drives and are dropped.
    doc["drives"] = limitedDrives(doc.contains("drives") ? doc["drives"] : Json());
    int largestDrive = 0;
    for (const Json& d : doc["drives"]) largestDrive = std::max(largestDrive, driveId(d).value_or(0));
    // Raised above every drive id even when stored, so no id is handed out twice.
    doc["nextDriveId"] = counterAbove(doc, "nextDriveId", largestDrive + 1);

    // Objects, one by one, in their stored order; unknown types are dropped.
    Json objects = objectWithRoom(record["objects"].size());
    for (auto it = record["objects"].begin(); it != record["objects"].end(); ++it) {
        const Json& stored = it.value();
        std::string type = stringOr(stored, "type", "");
        if (!isObjectType(type)) continue;
        Json object = rebuildObject(stored, type, *objectKeyId(it.key()));
        applyFieldLimits(object, type);
        appendMember(objects, it.key(), std::move(object)); // stored keys are unique
    }

    std::string rootKey = std::to_string(*rootId);
    if (!objects.contains(rootKey))
        return invalid(record["objects"].contains(rootKey) ? "root object has an unknown type"
                                                           : "no root object");

    // The root stays the root: whatever parent link it carries is cut.
    Json& root = objects[rootKey];
    if (root["type"] == "rack") return invalid("the driver can't be a rack");
    if (root.contains("parentId") && !root["parentId"].is_null()) root["parentId"] = nullptr;
    if (root.contains("connection") && !root["connection"].is_null()) root["connection"] = nullptr;

    // Only objects reached from the root over parent links can be laid out: a
    // missing or dropped parent, or a cycle, takes the whole branch out.
    std::map<int, std::vector<int>> children;
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        int id = *objectKeyId(it.key());
        if (id == *rootId || !it.value().contains("parentId")) continue;
        if (auto parent = wholeNumber(it.value()["parentId"])) children[*parent].push_back(id);
    }
    std::set<int> reached{*rootId};
    std::vector<int> pending{*rootId};
    while (!pending.empty()) {
        int id = pending.back();
        pending.pop_back();
        for (int child : children[id])
            if (reached.insert(child).second) pending.push_back(child);
    }
    Json kept = objectWithRoom(reached.size());
    for (auto& [key, object] : objects.get_ref<Json::object_t&>())
        if (reached.count(*objectKeyId(key))) appendMember(kept, key, std::move(object));
    doc["objects"] = std::move(kept);

    // Ids are never handed out twice: the counter stays above every id.
    doc["nextId"] = counterAbove(doc, "nextId", *reached.rbegin() + 1);

    // A selection of something that is not there falls back to the root.
    if (doc.contains("selectedId") && !doc["selectedId"].is_null()) {
        std::optional<int> selected = wholeNumber(doc["selectedId"]);
        if (!selected || !reached.count(*selected)) doc["selectedId"] = *rootId;
    }

    syncDrives(doc); // drive 1 on the root, one drive per "input2" member

    // The crossed-axis pairs within their limits. A pair selection stands
    // only for a pair that is there, and only while no object is selected.
    if (doc.contains("gears3d")) doc["gears3d"] = normalisePairs(doc["gears3d"]);
    if (doc.contains("selected3d") && !doc["selected3d"].is_null()) {
        const std::optional<int> pair = wholeNumber(doc["selected3d"]);
        const bool objectSelected = doc.contains("selectedId") && !doc["selectedId"].is_null();
        if (!pair || !findPair(doc, *pair) || objectSelected) doc.erase("selected3d");
    }

    return doc;
}

void copyViewSettings(Json& targetSettings, const Json& sourceSettings) {
    if (!sourceSettings.is_object()) return;
    if (!targetSettings.is_object()) targetSettings = Json::object();
    for (std::string_view key : kViewSettings) {
        auto it = sourceSettings.find(key);
        if (it != sourceSettings.end()) targetSettings[std::string(key)] = *it;
    }
}

std::string withArticle(std::string_view words) {
    const bool vowel = !words.empty() && std::string_view("AEIOUaeiou").find(words.front()) != std::string_view::npos;
    return (vowel ? "an " : "a ") + std::string(words);
}

std::string typeLabel(std::string_view type) {
    if (type == "gear") return "Spur Gear";
    if (type == "internal") return "Internal Gear";
    if (type == "rack") return "Rack Gear";
    if (type == "planetary") return "Planetary Gear Set";
    if (type == "chain") return "Chain Wheel Set";
    if (type == "belt") return "Belt Wheel Set";
    return "";
}

std::string memberLabel(std::string_view member) {
    if (member == "sun") return "Sun Gear";
    if (member == "carrier") return "Planet Carrier";
    if (member == "ring") return "Ring Gear";
    return "";
}

std::string shortName(const Json& object) {
    std::string type = stringOr(object, "type", "");
    auto num = [](const Json& record, std::string_view key) {
        return shortestNumber(numberOr(record, key, 0));
    };
    if (type == "gear" || type == "internal") return join({"N", num(object, "N")});
    if (type == "rack") return join({"L", num(object, "teeth")});
    if (type == "planetary")
        return join({"N", num(object, "ringN"), "-", num(object, "planetN"), "-", num(object, "sunN")});
    if (type == "chain" || type == "belt") {
        Json wheels = object.contains("wheels") && object["wheels"].is_array() ? object["wheels"]
                                                                                : Json::array();
        auto wheelN = [&](std::size_t i) {
            return i < wheels.size() ? num(wheels[i], "N") : std::string("0");
        };
        return join({"N", wheelN(0), "/", wheelN(1)});
    }
    return "";
}

std::string displayName(const Json& object) {
    std::string name = stringOr(object, "name", "");
    if (!name.empty()) return name;
    return join({typeLabel(stringOr(object, "type", "")), " ",
                 std::to_string(integerOr(object, "id", 0))});
}

std::string objectReference(const Json& object) {
    return join({"#", std::to_string(integerOr(object, "id", 0)), " ",
                 typeLabel(stringOr(object, "type", ""))});
}

std::optional<int> selectedObject(const Document& doc) {
    if (!doc.contains("selectedId") || !doc["selectedId"].is_number_integer()) return std::nullopt;
    const int id = doc["selectedId"].get<int>();
    return findObject(doc, id) ? std::optional<int>(id) : std::nullopt;
}

const Json* findObject(const Document& doc, int id) {
    if (!doc.is_object()) return nullptr;
    auto objects = doc.find("objects");
    if (objects == doc.end() || !objects->is_object()) return nullptr;
    auto it = objects->find(std::to_string(id));
    if (it == objects->end() || !it->is_object()) return nullptr;
    return &*it;
}

Json* findObject(Document& doc, int id) {
    return const_cast<Json*>(findObject(static_cast<const Document&>(doc), id));
}

} // namespace cogsmith

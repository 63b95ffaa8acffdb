/*
 * Keeps the records of the document's "gears3d" list: their fields, defaults and limits, and the
 * operations that add, change and remove them. One static table of fields per type drives
 * creation, clamping, normalising and the checking of patches, so these agree on what a record may
 * hold. Stored JSON goes through normalisePairs first; readPair then turns a record into a typed
 * GearPair without checking ranges again. Edits work on the JSON itself and end in clampPair where
 * a changed value can move the limits of others.
 */
#include "document/gear_pair.h"

#include "document/field_limits.h"
#include "document/numbers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <set>

namespace cogsmith {

namespace {

constexpr double degrees(double d) { return d * std::numbers::pi / 180; }

// A limit of a pair field: fixed + perModule·m, times the gear's teeth N2
// for the hypoid offset.
struct Bound {
    double fixed = 0;
    double perModule = 0;
    bool timesN2 = false;
};

constexpr Bound constant(double v) { return {v, 0, false}; }
constexpr Bound modules(double k) { return {0, k, false}; }

// A Count is rounded to a whole number and stored as an integer, a Number is only clamped, and a
// Word must be one of two strings.
enum class FieldKind { Number, Count, Word };

struct PairField {
    std::string_view key;
    FieldKind kind = FieldKind::Number;
    double fallback = 0;        // Number, Count
    Bound min, max;             // Number, Count
    std::string_view word;      // Word: the default
    std::string_view otherWord; // Word: the one other word it takes
};

PairField number(std::string_view key, double fallback, Bound min, Bound max) {
    return {key, FieldKind::Number, fallback, min, max, {}, {}};
}
// Takes plain numbers for its limits, so tooth counts don't depend on the module.
PairField count(std::string_view key, double fallback, double min, double max) {
    return {key, FieldKind::Count, fallback, constant(min), constant(max), {}, {}};
}
PairField word(std::string_view key, std::string_view fallback, std::string_view other) {
    return {key, FieldKind::Word, 0, {}, {}, fallback, other};
}

// The fields of a type in record order; the module comes first, since the
// other limits are read from it, and N2 before the offset that depends on it.
std::vector<PairField> makeFields(PairType type) {
    // readPair repeats these two defaults for records without the key; change both together.
    const double bore2 = type == PairType::Screw ? 6 : 8;
    std::vector<PairField> f = {
        number("module", 2, constant(0.1), constant(50)),
        number("pressureAngle", degrees(20), constant(degrees(10)), constant(degrees(35))),
        number("bore1", 5, constant(0), constant(500)),
        number("bore2", bore2, constant(0), constant(500)),
        number("backlash", 0, constant(0), modules(1)),
    };
    switch (type) {
    case PairType::Worm:
        f.push_back(count("starts", 1, 1, 6));
        f.push_back(count("N", 30, 10, 200));
        f.push_back(number("d1", 20, modules(2), modules(40)));
        f.push_back(word("hand", "right", "left"));
        // The shortest worm is one pitch long, pi times the module: 6.28 mm at module 2.
        f.push_back(number("length", 36, modules(std::numbers::pi), modules(400)));
        f.push_back(number("faceWidth", 12, modules(1), modules(50)));
        f.push_back(word("wheel", "cylindrical", "throated"));
        f.push_back(number("shaftD", 10, constant(0), constant(1000)));
        f.push_back(number("shaftLen", 12, constant(0), constant(1000)));
        break;
    case PairType::Bevel:
        f.push_back(count("N1", 15, 6, 200));
        f.push_back(count("N2", 30, 6, 300));
        f.push_back(number("shaftAngle", degrees(90), constant(degrees(20)), constant(degrees(160))));
        f.push_back(number("faceWidth", 10, modules(1), modules(100)));
        f.push_back(word("teeth", "straight", "spiral"));
        f.push_back(number("spiralAngle", degrees(35), constant(0), constant(degrees(50))));
        f.push_back(word("hand", "left", "right"));
        // The limit grows with the gear: at module 2 and 30 teeth it is 0.15 * 2 * 30 = 9 mm to
        // either side. clampPair must have seen both fields before this one.
        f.push_back(number("offset", 0, Bound{0, -0.15, true}, Bound{0, 0.15, true}));
        break;
    case PairType::Screw:
        f.push_back(count("N1", 12, 5, 200));
        f.push_back(count("N2", 24, 5, 200));
        f.push_back(number("helix", degrees(45), constant(degrees(25)), constant(degrees(50))));
        f.push_back(word("hand", "right", "left"));
        f.push_back(number("face1", 16, modules(1), modules(100)));
        f.push_back(number("face2", 12, modules(1), modules(100)));
        break;
    }
    return f;
}

const std::vector<PairField>& fieldsOf(PairType type) {
    // Built once on first use. The entries must stand in the numeric order of PairType, because
    // the cast below uses that value as the index.
    static const std::array<std::vector<PairField>, 3> all = {
        makeFields(PairType::Worm), makeFields(PairType::Bevel), makeFields(PairType::Screw)};
    return all[static_cast<std::size_t>(type)];
}

constexpr std::array<PairType, 3> kPairTypes = {PairType::Worm, PairType::Bevel, PairType::Screw};

// The pointer leads into the static table, so it stays valid for the whole run. The result is null
// for "id" and "type", which are not in the table.
const PairField* findField(PairType type, std::string_view key) {
    for (const PairField& f : fieldsOf(type))
        if (f.key == key) return &f;
    return nullptr;
}

// A field some other type has and this one has not.
bool otherTypesField(PairType type, std::string_view key) {
    // The type's own fields are ruled out first, since several keys such as "module" or "hand" are
    // shared. A key no type knows gives false and is therefore kept by normalisePair.
    if (findField(type, key)) return false;
    return std::any_of(kPairTypes.begin(), kPairTypes.end(), [&](PairType t) { return findField(t, key) != nullptr; });
}

double boundValue(const Bound& b, double m, double N2) { return b.fixed + b.perModule * m * (b.timesN2 ? N2 : 1); }

// A number as the file writes it: whole values as integers.
Json numberJson(double v) {
    // The bound keeps the cast within int64 and the whole number exact; larger values stay
    // floating point.
    if (v == std::floor(v) && std::abs(v) < 1e15) return Json(static_cast<std::int64_t>(v));
    return Json(v);
}

Json defaultValue(const PairField& f) {
    if (f.kind == FieldKind::Word) return std::string(f.word);
    return numberJson(f.fallback);
}

// A whole number from 1 to kMaxId.
std::optional<int> usableId(const Json& v) {
    if (!v.is_number()) return std::nullopt;
    // Read as a double, so 3.0 counts as id 3, while 2.5, 0 and negative numbers give nothing.
    const double d = v.get<double>();
    if (!std::isfinite(d) || d != std::floor(d) || d < 1 || d > kMaxId) return std::nullopt;
    return static_cast<int>(d);
}

// Decides whether an entry is a pair at all: a value that is no object, or has a missing or
// unknown type, gives nothing, and callers skip, refuse or keep it as it is.
std::optional<PairType> typeOf(const Json& record) {
    if (!record.is_object()) return std::nullopt;
    auto it = record.find("type");
    if (it == record.end() || !it->is_string()) return std::nullopt;
    return pairTypeFromName(it->get<std::string>());
}

// Any other stored value gives the fallback, which differs between types: the table starts a bevel
// pair as left and the others as right.
Hand handOf(const Json& record, Hand fallback) {
    const std::string hand = stringOr(record, "hand", "");
    return hand == "left" ? Hand::Left : hand == "right" ? Hand::Right : fallback;
}

bool hasId(const Json& entry, int id) {
    if (!entry.is_object()) return false;
    auto it = entry.find("id");
    // An empty optional never equals an id, so an entry with an unusable id is not found by any
    // number.
    return it != entry.end() && usableId(*it) == id;
}

const Json* pairList(const Document& doc) {
    if (!doc.is_object()) return nullptr;
    auto it = doc.find("gears3d");
    return it != doc.end() && it->is_array() ? &*it : nullptr;
}

const Json* findPairEntry(const Document& doc, int id) {
    const Json* list = pairList(doc);
    if (!list) return nullptr;
    for (const Json& entry : *list)
        if (hasId(entry, id)) return &entry;
    return nullptr;
}

Json* findPairEntry(Document& doc, int id) {
    // The cast is sound because the document passed in is not const; it saves a second copy of the
    // search.
    return const_cast<Json*>(findPairEntry(static_cast<const Document&>(doc), id));
}

std::string inQuotes(std::string_view text) {
    std::string out(1, '"');
    out.append(text.data(), text.size());
    return out += '"';
}

bool isWord(const Json& v, std::string_view expected) {
    // The type is tested first, since get_ref throws on a value that is not a string.
    return v.is_string() && v.get_ref<const std::string&>() == expected;
}

bool takesWord(const PairField& f, const Json& v) { return isWord(v, f.word) || isWord(v, f.otherWord); }

// "3D gear pair 2 (Worm Gear)": how messages name a pair (by id, which stays
// when others are removed).
std::string pairReference(const Json& record) {
    const std::optional<PairType> type = typeOf(record);
    return "3D gear pair " + std::to_string(integerOr(record, "id", 0)) + " (" +
           std::string(type ? pairTypeLabel(*type) : "") + ")";
}

} // namespace

std::optional<PairType> pairTypeFromName(std::string_view name) {
    if (name == "worm") return PairType::Worm;
    if (name == "bevel") return PairType::Bevel;
    if (name == "screw") return PairType::Screw;
    return std::nullopt;
}

std::string_view pairTypeName(PairType type) {
    switch (type) {
    case PairType::Worm: return "worm";
    case PairType::Bevel: return "bevel";
    case PairType::Screw: return "screw";
    }
    return "";
}

std::string_view pairTypeLabel(PairType type) {
    switch (type) {
    case PairType::Worm: return "Worm Gear";
    case PairType::Bevel: return "Bevel Gear";
    case PairType::Screw: return "Screw Gear";
    }
    return "";
}

std::string_view pairMemberName(PairType type, int member) {
    static constexpr std::string_view names[3][2] = {{"Worm", "Wheel"}, {"Pinion", "Gear"}, {"Gear 1", "Gear 2"}};
    // The rows must follow the numeric order of PairType. Member 0 is the first gear, and any
    // other value names the second.
    return names[static_cast<int>(type)][member == 0 ? 0 : 1];
}

// Builds a record with all fields of the type at their defaults. With a previous record, the five
// fields that all types share are carried over if they are numbers; its other keys are left
// behind.
Json newPair(PairType type, int id, const Json* previous) {
    Json pair = Json::object();
    pair["id"] = id;
    pair["type"] = std::string(pairTypeName(type));
    for (const PairField& f : fieldsOf(type)) pair[std::string(f.key)] = defaultValue(f);
    if (!previous || !previous->is_object()) return pair;
    for (const char* key : {"module", "pressureAngle", "bore1", "bore2", "backlash"})
        if (auto it = previous->find(key); it != previous->end() && it->is_number()) pair[key] = *it;
    // The defaults suit module 2, but a carried module moves the limits: at module 20 a worm's d1
    // must be at least 40, so the default 20 is raised.
    return clampPair(pair);
}

// Works on a copy and goes through the fields in table order, since each limit uses the module,
// and the offset also N2, as already clamped. Missing or unusable fields get their default, keys
// outside the table stay, and a record without a known type comes back unchanged.
Json clampPair(const Json& record) {
    const std::optional<PairType> type = typeOf(record);
    if (!type) return record;
    Json out = record;
    double m = 2, N2 = 0;
    for (const PairField& f : fieldsOf(*type)) {
        const std::string key(f.key);
        auto it = out.find(key);
        if (f.kind == FieldKind::Word) {
            if (it == out.end() || !takesWord(f, *it)) out[key] = std::string(f.word);
            continue;
        }
        const bool usable = it != out.end() && it->is_number() && std::isfinite(it->get<double>());
        const double stored = usable ? it->get<double>() : f.fallback;
        // Rounded before clamping: a worm wheel's N of 250.7 becomes 251 and then 200. As the
        // limits of counts are whole, the result is whole too.
        double v = f.kind == FieldKind::Count ? roundHalfUp(stored, 0) : stored;
        v = std::clamp(v, boundValue(f.min, m, N2), boundValue(f.max, m, N2));
        // A count stored as 15.0 equals its clamped value but is still rewritten as the integer
        // 15. Other values that are in range keep the form they were stored in.
        const bool wholeAsStored = !usable || f.kind != FieldKind::Count || it->is_number_integer();
        if (!usable || v != stored || !wholeAsStored) out[key] = numberJson(v);
        // The clamped value is taken, not the stored one, so a module of 80 sets the later limits
        // as 50.
        if (key == "module") m = v;
        if (key == "N2") N2 = v;
    }
    return out;
}

// Gives nothing for an entry without a known type, so the list drops it. Otherwise the result has
// all fields of its type, in range, and an id that is 0 when the stored one was unusable.
std::optional<Json> normalisePair(const Json& record) {
    const std::optional<PairType> type = typeOf(record);
    if (!type) return std::nullopt;
    // The stored keys in their order (an id belongs in front), then the
    // defaults the record lacks, in theirs.
    Json out = Json::object();
    // A placeholder that reserves the first position, as a key added later would go to the end.
    if (!record.contains("id")) out["id"] = 0;
    for (auto it = record.begin(); it != record.end(); ++it) {
        const std::string& key = it.key();
        // Fields left over from another type are dropped here, as is "rpm"; keys unknown to all
        // types pass through.
        if (key == "rpm" || otherTypesField(*type, key)) continue;
        out[key] = it.value();
    }
    const Json defaults = newPair(*type, 0);
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        if (!out.contains(it.key())) out[it.key()] = it.value();
    // 0 marks a pair that still needs an id; normalisePairs looks for it.
    out["id"] = usableId(out["id"]).value_or(0);
    return clampPair(out);
}

// Anything but a list gives an empty list, so callers can pass a damaged value.
Json normalisePairs(const Json& list) {
    Json out = Json::array();
    if (!list.is_array()) return out;
    for (const Json& entry : list)
        if (std::optional<Json> pair = normalisePair(entry)) out.push_back(std::move(*pair));
    // Ids: the first entry to hold one keeps it; the others take the largest + 1
    // (or, past the last id there is, the smallest free one).
    std::set<int> taken;
    // These point into out, so nothing may be added to or removed from it until the ids are
    // written.
    std::vector<Json*> without;
    for (Json& pair : out) {
        const int id = pair["id"].get<int>();
        // insert reports false for an id already seen, so a repeated id joins the zeros, and the
        // earliest entry in the list keeps its number.
        if (id > 0 && taken.insert(id).second) continue;
        without.push_back(&pair);
    }
    int next = taken.empty() ? 1 : *taken.rbegin() + 1;
    for (Json* pair : without) {
        if (next > kMaxId) {
            next = 1;
            while (taken.count(next)) ++next;
        }
        (*pair)["id"] = next;
        taken.insert(next);
        ++next;
    }
    return out;
}

// Expects a normalised record: values are taken as stored, without clamping. The fallbacks cover
// missing keys, and those of the type's own fields come from the structs' initial values.
GearPair readPair(const Json& record) {
    // A record without a known type is read as a worm pair; readPairs filters such entries out
    // beforehand.
    const PairType type = typeOf(record).value_or(PairType::Worm);
    GearPair pair;
    pair.id = integerOr(record, "id", 0);
    pair.module = numberOr(record, "module", 2);
    pair.pressureAngle = numberOr(record, "pressureAngle", degrees(20));
    pair.bore1 = numberOr(record, "bore1", 5);
    pair.bore2 = numberOr(record, "bore2", type == PairType::Screw ? 6 : 8);
    pair.backlash = numberOr(record, "backlash", 0);
    switch (type) {
    case PairType::Worm: {
        WormFields w;
        w.starts = integerOr(record, "starts", w.starts);
        w.N = integerOr(record, "N", w.N);
        w.d1 = numberOr(record, "d1", w.d1);
        w.hand = handOf(record, w.hand);
        w.length = numberOr(record, "length", w.length);
        w.faceWidth = numberOr(record, "faceWidth", w.faceWidth);
        // Any word other than "throated" reads as cylindrical, which matches the default in the
        // table.
        w.wheel = stringOr(record, "wheel", "") == "throated" ? WormWheel::Throated : WormWheel::Cylindrical;
        w.shaftD = numberOr(record, "shaftD", w.shaftD);
        w.shaftLen = numberOr(record, "shaftLen", w.shaftLen);
        pair.fields = w;
        break;
    }
    case PairType::Bevel: {
        BevelFields b;
        b.N1 = integerOr(record, "N1", b.N1);
        b.N2 = integerOr(record, "N2", b.N2);
        b.shaftAngle = numberOr(record, "shaftAngle", b.shaftAngle);
        b.faceWidth = numberOr(record, "faceWidth", b.faceWidth);
        b.teeth = stringOr(record, "teeth", "") == "spiral" ? BevelTeeth::Spiral : BevelTeeth::Straight;
        b.spiralAngle = numberOr(record, "spiralAngle", b.spiralAngle);
        b.hand = handOf(record, b.hand);
        b.offset = numberOr(record, "offset", b.offset);
        pair.fields = b;
        break;
    }
    case PairType::Screw: {
        ScrewFields s;
        s.N1 = integerOr(record, "N1", s.N1);
        s.N2 = integerOr(record, "N2", s.N2);
        s.helix = numberOr(record, "helix", s.helix);
        s.hand = handOf(record, s.hand);
        s.face1 = numberOr(record, "face1", s.face1);
        s.face2 = numberOr(record, "face2", s.face2);
        pair.fields = s;
        break;
    }
    }
    return pair;
}

// Entries without a known type are skipped, so a position in the result may differ from the
// position in the document; use the id to get back to the record.
std::vector<GearPair> readPairs(const Document& doc) {
    std::vector<GearPair> pairs;
    const Json* list = pairList(doc);
    if (!list) return pairs;
    for (const Json& entry : *list)
        if (typeOf(entry)) pairs.push_back(readPair(entry));
    return pairs;
}

const Json* findPair(const Document& doc, int id) { return findPairEntry(doc, id); }

// A document without a list has room, since addPair creates the list.
bool canAddPair(const Document& doc) {
    const Json* list = pairList(doc);
    return !list || list->size() < static_cast<std::size_t>(kMaxPairs);
}

// Does not check the number of pairs itself; callers ask canAddPair first. The new id is one above
// the largest usable one, so with ids 1 and 3 it is 4 and the gap stays open.
int addPair(Document& doc, PairType type) {
    // Also replaces a "gears3d" value that is not a list, since push_back needs an array.
    if (!pairList(doc)) doc["gears3d"] = Json::array();
    Json& list = doc["gears3d"];
    int largest = 0;
    for (const Json& entry : list)
        if (entry.is_object() && entry.contains("id")) largest = std::max(largest, usableId(entry.at("id")).value_or(0));
    const int id = largest + 1;
    list.push_back(newPair(type, id));
    return id;
}

// Keeps the id and the place in the list. False means that there is no such pair; asking for the
// type it already has changes nothing and gives true.
bool changePairType(Document& doc, int id, PairType type) {
    Json* entry = findPairEntry(doc, id);
    if (!entry) return false;
    // The new record is complete before the assignment, so it can still read the shared fields
    // from the entry it replaces.
    if (typeOf(*entry) != type) *entry = newPair(type, id, entry);
    return true;
}

// Checks the whole patch before writing, so a refusal leaves the document as it was. Numbers out
// of range are not refused but clamped.
Status setPairFields(Document& doc, int id, const Json& patch) {
    Json* entry = findPairEntry(doc, id);
    if (!entry) return Refusal{"No 3D gear pair " + std::to_string(id)};
    const std::optional<PairType> type = typeOf(*entry);
    if (!type || !patch.is_object()) return Refusal{"No 3D gear pair " + std::to_string(id)};
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        const PairField* f = findField(*type, it.key());
        // This also refuses "id" and "type", which therefore can't be changed by a patch.
        if (!f) return Refusal{pairReference(*entry) + " has no field " + inQuotes(it.key())};
        const Json& v = it.value();
        if (f->kind == FieldKind::Word) {
            if (!takesWord(*f, v))
                return Refusal{inQuotes(f->key) + " must be " + inQuotes(f->word) + " or " + inQuotes(f->otherWord)};
        } else if (!v.is_number() || !std::isfinite(v.get<double>())) {
            return Refusal{inQuotes(f->key) + " must be a number"};
        }
    }
    // The patch goes into a copy, and the whole record is clamped afterwards, since one field can
    // move the limits of others: raising a worm's module from 2 to 20 also lifts a d1 of 20 to 40.
    Json changed = *entry;
    for (auto it = patch.begin(); it != patch.end(); ++it) changed[it.key()] = it.value();
    *entry = clampPair(changed);
    return success();
}

// Removes the pair together with what refers to it by id, the selection and the views, so a later
// pair given the same number doesn't inherit them.
bool removePair(Document& doc, int id) {
    if (!findPairEntry(doc, id)) return false;
    Json& list = doc["gears3d"];
    for (auto it = list.begin(); it != list.end(); ++it)
        if (hasId(*it, id)) {
            // Erasing invalidates the iterator, so the loop has to stop here.
            list.erase(it);
            break;
        }
    if (doc.contains("selected3d") && usableId(doc["selected3d"]) == id) doc.erase("selected3d");
    // A web view that shows the pair goes with it.
    if (auto views = doc.find("illustrations"); views != doc.end() && views->is_array()) {
        // The views to keep are moved into a new list in their old order; entries that are not
        // objects or name no pair stay.
        Json kept = Json::array();
        for (Json& view : *views)
            if (!(view.is_object() && view.contains("sel3d") && usableId(view.at("sel3d")) == id))
                kept.push_back(std::move(view));
        *views = std::move(kept);
    }
    return true;
}

} // namespace cogsmith

/*
 * Packs a design into the fragment of a link and reads it back, along with two older payload
 * forms. Writing runs from the document's text through DEFLATE to base64url behind "c3:"; reading
 * undoes those steps in reverse and ends in normaliseDocument. An older payload is
 * percent-decoded, parsed by one of two readers into a shared LegacyDesign, converted to a
 * document and then normalised the same way. The inner decoders return a refusal with its kind;
 * the plain readers drop it, while page opening and the import dialog turn it into their own words
 * and bring over the current view settings.
 */
#include "exchange/share_link.h"

#include "document/drives.h"
#include "document/numbers.h"
#include "document/tree.h"
#include "exchange/deflate.h"
#include "exchange/document_file.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <numbers>
#include <vector>

namespace cogsmith {

namespace {

// A symbol's position is its value. base64UrlDecode spells the same order out as character ranges,
// so the two must change together.
constexpr std::string_view kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
// Degrees to radians: previous-version angles come in degrees and the document gets radians, so 90
// becomes about 1.5708.
constexpr double kDegree = std::numbers::pi / 180.0;

// Spelled out instead of std::isspace, which depends on the locale and is undefined for a negative
// char, such as a UTF-8 byte where char is signed.
bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && isAsciiSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isAsciiSpace(text.back())) text.remove_suffix(1);
    return text;
}

// Takes off one "#" at most: "##x" becomes "#x".
std::string_view withoutHash(std::string_view text) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    return text;
}

// A decimal number as the previous version wrote it: optional sign, digits
// with an optional point, optional exponent. Empty text is 0.
std::optional<double> legacyNumber(std::string_view field) {
    // An empty field is legal, so "1,,3" reads as 1, 0, 3.
    if (field.empty()) return 0.0;
    std::size_t i = 0;
    if (field[i] == '+' || field[i] == '-') ++i;
    std::size_t digits = 0;
    while (i < field.size() && field[i] >= '0' && field[i] <= '9') ++i, ++digits;
    if (i < field.size() && field[i] == '.') {
        ++i;
        while (i < field.size() && field[i] >= '0' && field[i] <= '9') ++i, ++digits;
    }
    // At least one digit on either side of the point: "5." and ".5" pass, "." and "-" do not.
    if (digits == 0) return std::nullopt;
    if (i < field.size() && (field[i] == 'e' || field[i] == 'E')) {
        ++i;
        if (i < field.size() && (field[i] == '+' || field[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < field.size() && field[i] >= '0' && field[i] <= '9') ++i, ++expDigits;
        if (expDigits == 0) return std::nullopt;
    }
    if (i != field.size()) return std::nullopt;
    // strtod needs a terminated string, which a view into a longer text is not. The grammar check
    // above has to come first, since strtod alone would also take "inf", "nan", hexadecimal and
    // leading spaces.
    const std::string copy(field);
    const double value = std::strtod(copy.c_str(), nullptr);
    // "1e999" fits the grammar but overflows to infinity. Refusing it here means the readers and
    // the id map below work with finite numbers.
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

// One bad field refuses the whole text. The result holds at least one number: "" gives {0}, and
// "4," gives {4, 0} because the empty field after the last comma counts too.
std::optional<std::vector<double>> splitNumbers(std::string_view text) {
    std::vector<double> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string_view field =
            text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        auto value = legacyNumber(field);
        if (!value) return std::nullopt;
        out.push_back(*value);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return out;
}

// Counts and ids from a previous-version number: rounded, and kept within
// what an int holds whatever the link says.
int wholeValue(double value) {
    // Clamped before the conversion, because legacyNumber lets values such as 1e300 through and
    // casting one of those to int is undefined. Halves round away from zero: 2.5 gives 3, -2.5
    // gives -3.
    const double clamped = std::max(-1e9, std::min(1e9, value));
    return static_cast<int>(std::lround(clamped));
}

// One object as the previous version described it.
struct LegacyObject {
    int type = 0; // 1 gear, 2 internal, 3 rack, 4 belt, 5 chain, 6 planetary
    double id = 0;
    // Any negative value means no parent; a value of 0 or more is looked up among the old ids.
    double parentId = -1;
    bool mesh = true;
    double angleDegrees = 0;
    std::string name;
    // convertLegacy indexes these without a size check, so both readers must supply
    // typeFieldCount(type) of them. Gears and internal gears start with teeth, pressure angle in
    // degrees, reciprocal of the module and hole diameter.
    std::vector<double> fields; // the type's own fields, in order
};

// The meeting point of the two old forms: readPackedForm and readCommaForm fill it, and
// convertLegacy sees nothing else. The comma form sets no visibility and no names, so the defaults
// here show through.
struct LegacyDesign {
    double selected = -1;
    double dpi = 0;
    bool imperial = false;
    double rpm = 0;
    std::string visibility = "all";
    std::vector<LegacyObject> objects;
};

// How many numbers follow the five that each packed record starts with. A count lower than the
// highest index convertLegacy reads for that type would send it past the end of the fields.
std::size_t typeFieldCount(int type) {
    switch (type) {
    case 1:
    case 2: return 7;
    case 3: return 3;
    case 4: return 3;
    case 5: return 4;
    case 6: return 9;
    default: return 0;
    }
}

// Works in layers: symbols to bytes, the XOR chain undone, the checksum, then the length-prefixed
// names, and last the number text in half-bytes, which splits into a header of nine numbers and
// one record per object. A failure in any layer refuses the whole payload.
std::optional<LegacyDesign> readPackedForm(std::string_view text) {
    std::array<int, 256> symbolValue{};
    symbolValue.fill(-1);
    for (std::size_t i = 0; i < kLegacyAlphabet.size(); ++i)
        symbolValue[static_cast<unsigned char>(kLegacyAlphabet[i])] = static_cast<int>(i);

    // Symbols to bytes, four symbols to three bytes, least significant first.
    if (text.size() % 4 == 1) return std::nullopt;
    // A last group of two symbols yields one byte and one of three yields two, hence the 2 spare
    // bytes reserved. A lone last symbol carries six bits, too few for a byte.
    std::vector<unsigned char> stored;
    stored.reserve(text.size() / 4 * 3 + 2);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const std::size_t group = std::min<std::size_t>(4, text.size() - i);
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < group; ++k) {
            const int s = symbolValue[static_cast<unsigned char>(text[i + k])];
            if (s < 0) return std::nullopt;
            // The first symbol lands in the lowest bits: "1200" has the values 1, 2, 0, 0, so v =
            // 1 + 2 * 64 = 129 and the bytes are 129, 0, 0.
            v |= static_cast<std::uint32_t>(s) << (6 * k);
        }
        for (std::size_t k = 0; k + 1 < group; ++k) stored.push_back(static_cast<unsigned char>(v >> (8 * k)));
    }
    std::vector<unsigned char> bytes(stored.size());
    // Each byte is XORed with the stored byte before it, not with the decoded one: stored 5, 7, 7
    // gives 5, 2, 0.
    for (std::size_t i = 0; i < stored.size(); ++i) bytes[i] = i == 0 ? stored[0] : stored[i] ^ stored[i - 1];

    // The fixed head takes five bytes: bytes 1 and 2 hold the checksum, low byte first, byte 3
    // must be 1, and byte 4 counts the names.
    if (bytes.size() < 5) return std::nullopt;
    std::uint32_t check = 0;
    // Starts at 3 because bytes 1 and 2 hold the sum itself. Weighting by position makes swapped
    // bytes show; each product keeps its low 11 bits, so 250 at index 10 adds 2500 & 2047 = 452.
    for (std::size_t i = 3; i < bytes.size(); ++i) check = (check + ((i * bytes[i]) & 2047u)) % 65536u;
    if (check != static_cast<std::uint32_t>(bytes[1] | (bytes[2] << 8))) return std::nullopt;
    if (bytes[3] != 1) return std::nullopt;

    std::vector<std::string> names;
    std::size_t pos = 5;
    for (int n = 0; n < bytes[4]; ++n) {
        if (pos >= bytes.size()) return std::nullopt;
        const std::size_t length = bytes[pos++];
        // A name may end exactly at the last byte, but then no number text is left and the count
        // of nine numbers below fails.
        if (pos + length > bytes.size()) return std::nullopt;
        // One byte per character code: codes 128-255 become two UTF-8 bytes.
        std::string name;
        for (std::size_t k = 0; k < length; ++k) {
            const unsigned char c = bytes[pos + k];
            if (c < 0x80) {
                name += static_cast<char>(c);
            } else {
                // Code 0xE9 becomes 0xC3 0xA9. Without this step the document would hold a lone
                // high byte, which is not valid UTF-8.
                name += static_cast<char>(0xC0 | (c >> 6));
                name += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        names.push_back(std::move(name));
        pos += length;
    }

    // The number text, two symbols per byte.
    constexpr std::string_view kNibbles = "0123456789,.-#EP";
    std::vector<int> symbols;
    for (; pos < bytes.size(); ++pos) {
        // High half first, so the text reads in the order of the bytes.
        symbols.push_back(bytes[pos] >> 4);
        symbols.push_back(bytes[pos] & 15);
    }
    std::string numberText;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        const int s = symbols[i];
        // The end mark lets the text stop in the middle of a byte; whatever follows it is ignored.
        if (s == 14) break; // "E" ends the text
        if (s == 13) {      // "#": a run of the next symbol
            if (i + 2 >= symbols.size()) return std::nullopt;
            const char repeated = kNibbles[static_cast<std::size_t>(symbols[i + 1])];
            // The count is stored less 4, so a run is 4 to 19 characters long: the symbols 13, 0,
            // 3 write seven zeros. Three symbols yield at most 19 characters, which bounds how far
            // a payload can grow here.
            numberText.append(static_cast<std::size_t>(symbols[i + 2] + 4), repeated);
            i += 2;
            continue;
        }
        numberText += kNibbles[static_cast<std::size_t>(s)];
    }
    auto numbers = splitNumbers(numberText);
    // The header must be complete before f[0] to f[8] are touched. Nine numbers alone pass, but
    // such a design has no objects and convertLegacy refuses it.
    if (!numbers || numbers->size() < 9) return std::nullopt;
    const std::vector<double>& f = *numbers;

    LegacyDesign design;
    design.selected = f[0];
    design.dpi = f[1];
    design.imperial = f[2] == 1;
    design.rpm = f[6];
    design.visibility = f[7] == 1 ? "level" : f[7] == 2 ? "object" : "all";
    std::size_t i = 9;
    std::size_t nameIndex = 0;
    while (i < f.size()) {
        if (i + 5 > f.size()) return std::nullopt;
        LegacyObject object;
        const double type = f[i];
        // The type indexes a table in convertLegacy and selects the record's length, so a fraction
        // or a value outside 1 to 6 ends the reading here.
        if (type != std::floor(type) || type < 1 || type > 6) return std::nullopt;
        object.type = static_cast<int>(type);
        object.id = f[i + 1];
        object.parentId = f[i + 2];
        object.mesh = f[i + 3] == 1;
        object.angleDegrees = f[i + 4];
        // Names pair up with records by position; records beyond the last name get an empty one.
        object.name = nameIndex < names.size() ? names[nameIndex] : "";
        ++nameIndex;
        i += 5;
        const std::size_t count = typeFieldCount(object.type);
        if (i + count > f.size()) return std::nullopt; // a record cut short
        object.fields.assign(f.begin() + static_cast<std::ptrdiff_t>(i),
                             f.begin() + static_cast<std::ptrdiff_t>(i + count));
        i += count;
        design.objects.push_back(std::move(object));
    }
    return design;
}

// Eight header numbers, then the objects, with the checksum as the last number. The objects come
// out as gears or internal gears, with their fields laid out as in the packed form so that
// convertLegacy treats both alike.
std::optional<LegacyDesign> readCommaForm(std::string_view text) {
    auto numbers = splitNumbers(text);
    if (!numbers || numbers->size() < 12) return std::nullopt;
    const std::vector<double>& f = *numbers;
    const std::size_t last = f.size() - 1;
    double sum = 0;
    double r = 0;
    for (std::size_t i = 0; i < last; ++i) {
        sum += f[i];
        // The sum ignores order, but r folds each value in with alternating sign, so it depends on
        // position. With all numbers 0 except a 1 just before the checksum, r is about 84.147, the
        // sum is 1, and the expected checksum is ceil(1 + 168.294) = 170.
        r = 100 * std::sin(f[i]) - r;
    }
    if (f[last] != std::ceil(std::fmod(sum, 800.0) + 2 * r)) return std::nullopt;

    LegacyDesign design;
    design.dpi = f[2];
    design.rpm = f[3];
    design.selected = f[5];
    design.imperial = true;
    const double count = f[7];
    // The number before the checksum tells the layout: with a 2 there an object has no extra
    // numbers, otherwise it has four more, the first marking an internal gear.
    const bool withInternalFlag = f[last - 1] != 2;
    std::size_t i = 8;
    for (double n = 0; n < count; ++n) {
        const bool first = n == 0;
        // The first object has no parent number, so it is one shorter. With the extra four it
        // fills 8 to 17, and the second object starts at 18 with its parent.
        const std::size_t size = (first ? 6 : 7) + (withInternalFlag ? 4 : 0);
        // Also what ends the loop when the count in the link is absurdly large: it stops as soon
        // as a record would run into the checksum.
        if (i + size > last) return std::nullopt;
        LegacyObject object;
        // Objects carry no id in this form; their position from 0 is the id that parent and
        // selection numbers refer to.
        object.id = n;
        if (!first) object.parentId = f[i++];
        // The sense is the reverse of the packed form: here 1 means sharing an axle, there 1 means
        // meshing.
        object.mesh = f[i] != 1;
        const double teeth = f[i + 1];
        const double pitch = f[i + 3];
        // The third field is the reciprocal of the module, so a pitch of 12.7 is stored as 0.5 and
        // becomes module 2. The zero after it means no hole.
        object.fields = {teeth, f[i + 4], pitch / 25.4, 0, 0, 0, 0};
        object.angleDegrees = f[i + 5];
        i += 6;
        // The flag test must come first: without the extra numbers, f[i] already belongs to
        // whatever follows this object.
        object.type = withInternalFlag && f[i] != 0 ? 2 : 1;
        if (withInternalFlag) i += 4;
        design.objects.push_back(std::move(object));
    }
    return design;
}

// The chain whose pitch is nearest, the earlier one on a tie.
std::string nearestChain(double pitch) {
    static const std::array<std::pair<std::string_view, double>, 7> presets = {{{"04C", 6.35},
                                                                                {"05B", 8},
                                                                                {"06B", 9.525},
                                                                                {"08A", 12.7},
                                                                                {"10A", 15.875},
                                                                                {"12A", 19.05},
                                                                                {"16A", 25.4}}};
    // Each comparison with NaN is false, so the search would stay on the first entry; this picks a
    // fixed one instead.
    if (std::isnan(pitch)) return "08A";
    std::string_view best = presets[0].first;
    double bestDistance = std::abs(pitch - presets[0].second);
    for (const auto& [key, p] : presets) {
        const double distance = std::abs(pitch - p);
        // Strictly less, so a tie keeps the earlier entry. A pitch of 8.7 is 0.7 from 05B and
        // 0.825 from 06B, giving 05B.
        if (distance < bestDistance) {
            best = key;
            bestDistance = distance;
        }
    }
    return std::string(best);
}

// Matches exact values, so 0.5 or 7 gets the fallback, which differs with the role being assigned.
std::string_view memberName(double index, std::string_view fallback) {
    if (index == 0) return "sun";
    if (index == 1) return "carrier";
    if (index == 2) return "ring";
    return fallback;
}

// Two passes. The first builds each object under a new id, 1 upwards in link order, and notes
// those with a parent; the second drops or adjusts these, which has to wait until all objects
// exist because a parent may come later in the link.
std::optional<Document> convertLegacy(const LegacyDesign& design) {
    Document doc = defaultDocument();
    doc["objects"] = Json::object();
    Json& settings = doc["settings"];
    settings["unitSystem"] = design.imperial ? "imperial" : "metric";
    // Dots per inch to dots per millimetre: 254 gives 10. Zero or less keeps the default
    // document's scale.
    if (design.dpi > 0) settings["scale"] = design.dpi / 25.4;
    settings["visibility"] = design.visibility;
    doc["drives"][0]["rpm"] = design.rpm == 0 ? 6.0 : design.rpm;

    // Old ids may be any number, hence the double key. emplace keeps the first entry, so with a
    // repeated old id parent references go to the earliest object that has it, while each object
    // still gets its own new id.
    std::map<double, int> newId;
    for (std::size_t k = 0; k < design.objects.size(); ++k)
        newId.emplace(design.objects[k].id, static_cast<int>(k) + 1);

    static constexpr std::array<std::string_view, 7> kTypes = {"", "gear", "internal", "rack",
                                                               "belt", "chain", "planetary"};
    std::optional<int> rootId;
    std::vector<int> withParent;
    for (std::size_t k = 0; k < design.objects.size(); ++k) {
        const LegacyObject& old = design.objects[k];
        const int id = static_cast<int>(k) + 1;
        const std::string_view type = kTypes[static_cast<std::size_t>(old.type)];
        Json object = createObject(type, id);
        object["name"] = old.name;
        // A parent id the link does not define counts as no parent, so the object becomes a root
        // instead of being dropped.
        const auto parent = old.parentId >= 0 ? newId.find(old.parentId) : newId.end();
        object["parentId"] = parent != newId.end() ? Json(parent->second) : Json(nullptr);
        const std::vector<double>& f = old.fields;
        if (type == "gear" || type == "internal" || type == "rack" || type == "planetary") {
            const double p = f[2]; // the reciprocal of the module
            // Guards the division: zero or a negative reciprocal gives module 2.
            object["module"] = p > 0 ? 1 / p : 2.0;
            object["pressureAngle"] = f[1] * kDegree;
        }
        if (type == "gear" || type == "internal") {
            object["N"] = wholeValue(f[0]);
            if (type == "gear")
                object["hole"] = f[3] > 0 ? Json{{"type", "round"}, {"d", f[3]}} : Json{{"type", "none"}};
        } else if (type == "rack") {
            const int n = wholeValue(f[0]);
            // 0 stands for the default of 16; other counts are raised to at least 4.
            object["teeth"] = n == 0 ? 16 : std::max(4, n);
        } else if (type == "chain") {
            object["wheels"][0]["N"] = wholeValue(f[0]);
            object["wheels"][1]["N"] = wholeValue(f[1]);
            object["chain"] = nearestChain(f[2]);
            object["distanceTarget"] = f[3];
        } else if (type == "belt") {
            object["belt"] = "FLAT";
            object["wheels"][0]["D"] = f[0];
            object["wheels"][1]["D"] = f[1];
            object["distanceTarget"] = f[2];
        } else if (type == "planetary") {
            object["sunN"] = wholeValue(f[0]);
            object["planetN"] = wholeValue(f[3]);
            object["ringN"] = wholeValue(f[4]);
            object["planets"] = f[5] == 0 ? 3 : wholeValue(f[5]);
            object["autoShift"] = false;
            Json roles = Json{{"sun", "output"}, {"carrier", "output"}, {"ring", "output"}};
            // The order matters when one member is named twice, as a later line overwrites an
            // earlier one. With 0, 1, 2 in f[6] to f[8] the sun is fixed, the carrier drives and
            // the ring is output; with 0, 0, 2 the sun ends up fixed.
            roles[std::string(memberName(f[7], "carrier"))] = "input";
            roles[std::string(memberName(f[6], "sun"))] = "fixed";
            roles[std::string(memberName(f[8], "ring"))] = "output";
            object["roles"] = std::move(roles);
        }
        object["connection"] = old.mesh ? "mesh" : "axle";
        object["angle"] = old.angleDegrees * kDegree;
        if (object["parentId"].is_null()) {
            object["connection"] = nullptr;
            if (type != "chain" && type != "belt") object["angle"] = 0;
            object["x"] = 0;
            object["y"] = 0;
            // If several objects have no parent, the last of them becomes the root; the others
            // stay in the document.
            rootId = id;
        } else {
            withParent.push_back(id);
        }
        doc["objects"][std::to_string(id)] = std::move(object);
    }

    // Children whose parent is gone, or that cannot hang off it, go too.
    Json& objects = doc["objects"];
    // Runs in id order, so an object listed after its dropped parent finds the parent missing and
    // goes as well.
    for (int id : withParent) {
        const std::string key = std::to_string(id);
        Json& object = objects[key];
        const std::string parentKey = std::to_string(object["parentId"].get<int>());
        if (!objects.contains(parentKey)) {
            // `object` refers to the entry being erased, so nothing may use it after this; hence
            // the continue.
            objects.erase(key);
            continue;
        }
        const Json& parentObject = objects[parentKey];
        const std::string parentType = parentObject["type"].get<std::string>();
        // Given the two types and the connection the link asked for, the answer may be a different
        // connection, which then replaces the wanted one, or none at all.
        auto connection = defaultConnection(parentType, object["type"].get<std::string>(),
                                            object["connection"].get<std::string>());
        if (!connection) {
            objects.erase(key);
            continue;
        }
        object["connection"] = *connection;
        // Meshing teeth must share module and pressure angle, so the parent's values win over the
        // link's. With parents listed first, they pass down a whole train.
        if (*connection == "mesh" && (parentType == "gear" || parentType == "internal")) {
            object["module"] = parentObject["module"];
            object["pressureAngle"] = parentObject["pressureAngle"];
        }
    }

    // Without a parentless object there is nothing to hang the design on: this refuses an empty
    // design and one whose parents form a loop.
    if (!rootId || !objects.contains(std::to_string(*rootId))) return std::nullopt;
    doc["rootId"] = *rootId;
    // One above the highest id handed out, counting objects dropped above, so their ids are not
    // given out again from here.
    doc["nextId"] = static_cast<int>(design.objects.size()) + 1;
    const auto selected = newId.find(design.selected);
    doc["selectedId"] = selected != newId.end() ? selected->second : *rootId;
    syncDrives(doc);
    return doc;
}

} // namespace

std::string linkDocumentText(const Document& doc) {
    // The erasing below happens on this copy, so the caller's document keeps its views.
    Document copy = documentInIdOrder(doc);
    for (const char* key : {"illustrations", "gears3d", "selected3d", "view"}) copy.erase(key);
    return writeJson(copy);
}

// Three bytes make four symbols; a last group of one or two bytes makes two or three, with zero
// bits as filler and no padding. "A" (0x41) gives "QQ". The cast to unsigned char keeps a negative
// char from spilling ones over the other bytes.
std::string base64UrlEncode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 3; ++k)
            v = (v << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        for (std::size_t k = 0; k < n + 1; ++k) out += kBase64[(v >> (18 - 6 * k)) & 63];
    }
    return out;
}

std::optional<std::string> base64UrlDecode(std::string_view text) {
    std::string symbols;
    symbols.reserve(text.size());
    for (char c : text)
        if (!isAsciiSpace(c)) symbols += c;
    while (!symbols.empty() && symbols.back() == '=') symbols.pop_back();
    // Checked after white space and padding are gone. One symbol left over holds six bits, which
    // cannot make a byte.
    if (symbols.size() % 4 == 1) return std::nullopt;
    std::string out;
    out.reserve(symbols.size() / 4 * 3 + 2);
    std::uint32_t v = 0;
    int bits = 0;
    for (char c : symbols) {
        int value;
        if (c >= 'A' && c <= 'Z') value = c - 'A';
        else if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
        else if (c >= '0' && c <= '9') value = c - '0' + 52;
        else if (c == '-' || c == '+') value = 62;
        else if (c == '_' || c == '/') value = 63;
        else return std::nullopt;
        // Older bits fall off the top of v, which is fine for an unsigned value: at most the
        // lowest 12 bits still matter at any time.
        v = (v << 6) | static_cast<std::uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((v >> bits) & 0xFF);
        }
    }
    // Up to four leftover bits are dropped without a check, so "QQ" and "QR" both decode to "A".
    return out;
}

std::string makeShareLink(const Document& doc) {
    // The same packing as in shareLinkFor; the prefix is what decodeShareLink requires and what
    // decodeAnyLink uses to tell this form from the older ones.
    return "c3:" + base64UrlEncode(deflateRaw(linkDocumentText(doc)));
}

Result<std::string> shareLinkFor(const Document& doc) {
    const std::string text = linkDocumentText(doc);
    // Measures the text before compression, since that is what decodeShareLink caps when it
    // inflates. A repetitive design could pack into a short link and still be over the limit.
    if (text.size() > kMaxLinkTextBytes)
        return Refusal{"The design is too large for a share link: its text takes " + std::to_string(text.size()) +
                       " bytes, a link holds at most " + std::to_string(kMaxLinkTextBytes) + " (" +
                       std::to_string(kMaxLinkTextBytes >> 20) + " MiB)."};
    return "c3:" + base64UrlEncode(deflateRaw(text));
}

std::string shareLinkAddress(std::string_view payload) {
    // The payload needs no escaping: its symbols and the ":" are legal in a fragment, and
    // decodeAnyLink does not percent-decode a "c3:" payload.
    return std::string(kSiteAddress) + "#" + std::string(payload);
}

std::string linkTooLongText(std::size_t chars) {
    return "The link is " + byteSizeText(chars) + " long; a share link holds at most " + byteSizeText(kMaxLinkChars) +
           ".";
}

namespace {

// The readers below as results: a link that decodes but passes one of the
// document's limits says which; every other failure is a plain refusal
// without words, since the callers have their own.
Result<Document> unreadable() { return Refusal{""}; }

Result<Document> normalisedLink(const Json& record) {
    NormaliseResult result = normaliseDocument(record);
    if (result.ok()) return result;
    if (result.refusalKind() != RefusalKind::Limit) return unreadable();
    // The Limit kind must be kept: it is how openLinkFromLocation and importLinkText know that the
    // message has words worth showing.
    return Refusal{"The linked design is too large: " + result.message() + ".", RefusalKind::Limit};
}

Result<Document> decodeShareLink(std::string_view text) {
    // Comes before any decoding, so an oversized text costs no allocation for its contents.
    if (text.size() > kMaxLinkChars) return Refusal{linkTooLongText(text.size()), RefusalKind::Limit};
    text = withoutHash(text);
    if (text.substr(0, 3) != "c3:") return unreadable();
    auto packed = base64UrlDecode(text.substr(3));
    if (!packed) return unreadable();
    auto inflated = inflateRaw(*packed, kMaxLinkTextBytes);
    if (!inflated) return unreadable();
    // The JSON reader refuses malformed UTF-8.
    auto parsed = parseJson(*inflated);
    if (!parsed) return unreadable();
    return normalisedLink(*parsed);
}

Result<Document> decodeAnyLink(std::string_view payload) {
    if (payload.size() > kMaxLinkChars) return Refusal{linkTooLongText(payload.size()), RefusalKind::Limit};
    if (payload.substr(0, 3) == "c3:") return decodeShareLink(payload);
    // Percent-decoding comes first because a comma may arrive as "%2C", and readLegacyLink picks
    // the form by whether it finds a comma.
    auto legacy = readLegacyLink(percentDecode(payload));
    if (!legacy) return unreadable();
    // convertLegacy does not normalise, so the result passes the same checks and limits here as a
    // current link.
    return normalisedLink(*legacy);
}

std::optional<Document> valueOf(Result<Document> result) {
    if (!result.ok()) return std::nullopt;
    return std::move(result).value();
}

} // namespace

std::optional<Document> readShareLink(std::string_view text) { return valueOf(decodeShareLink(text)); }

std::optional<Document> readLegacyLink(std::string_view text) {
    // Checked here as well as in decodeAnyLink, because callers can reach this reader directly.
    if (text.size() > kMaxLinkChars) return std::nullopt;
    text = withoutHash(trim(text));
    // The packed alphabet has no comma, so one comma is enough to tell the forms apart.
    auto design = text.find(',') != std::string_view::npos ? readCommaForm(text) : readPackedForm(text);
    if (!design) return std::nullopt;
    return convertLegacy(*design);
}

std::string percentDecode(std::string_view text) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so "%4" at the end stays as it is. Output is not
        // scanned again: "%2541" becomes "%41", not "A".
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::optional<Document> readAnyLink(std::string_view payload) { return valueOf(decodeAnyLink(payload)); }

Result<std::optional<Document>> openLinkFromLocation(std::string_view fragment, const Document& current) {
    fragment = withoutHash(fragment);
    // An empty fragment, or "#" alone, is a success that holds no document, so a plain page visit
    // does not count as a failed link.
    if (fragment.empty()) return std::optional<Document>();
    Result<Document> doc = decodeAnyLink(fragment);
    if (!doc && doc.refusalKind() == RefusalKind::Limit)
        return Refusal{std::string(kLocationFailedLog) + " " + doc.message(), RefusalKind::Limit};
    // The inner refusal has an empty message in this case, so the words are supplied here.
    if (!doc) return Refusal{std::string(kLocationFailedLog) + " the link does not hold a readable design"};
    // The link brings the design, but view settings stay as the user has them; when `current` has
    // no settings, the link's own remain.
    if (current.contains("settings")) copyViewSettings((*doc)["settings"], current["settings"]);
    return std::optional<Document>(std::move(doc).value());
}

Result<std::optional<Document>> importLinkText(std::string_view pasted, const Document& current) {
    // Counts the text as pasted, white space included, before the copy below is built.
    if (pasted.size() > kMaxLinkChars) return Refusal{linkTooLongText(pasted.size()), RefusalKind::Limit};
    std::string text;
    // White space goes everywhere, not just at the ends, so a link that was wrapped over several
    // lines still reads.
    for (char c : pasted)
        if (!isAsciiSpace(c)) text += c;
    if (text.empty()) return std::optional<Document>();
    const std::size_t hash = text.find('#');
    // Takes a whole address or a bare payload. An address ending in "#" leaves an empty payload,
    // which is refused with the dialog's message, whereas blank input above does nothing.
    const std::string payload = hash == std::string::npos ? text : text.substr(hash + 1);
    Result<Document> doc = decodeAnyLink(payload);
    if (!doc && doc.refusalKind() == RefusalKind::Limit) return Refusal{doc.message(), RefusalKind::Limit};
    if (!doc) return Refusal{std::string(kImportFailedMessage)};
    if (current.contains("settings")) copyViewSettings((*doc)["settings"], current["settings"]);
    return std::optional<Document>(std::move(doc).value());
}

} // namespace cogsmith

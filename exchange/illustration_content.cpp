/*
 * Packs a document and the state of its web view into one short text, and reads such a text back
 * into an illustration. Writing builds a JSON record of differences from fixed base tables,
 * deflates it, encodes it as base64url and puts the format number and a dot in front. Reading
 * checks the text against size and shape caps, undoes those steps, lays the differences over the
 * same tables and passes the result through normaliseDocument. Writer and reader share the tables
 * and the short key names, so neither side can change them alone.
 */
#include "exchange/illustration_content.h"

#include "document/field_limits.h"
#include "document/gear_pair.h"
#include "document/numbers.h"
#include "exchange/content_diff.h"
#include "exchange/deflate.h"
#include "exchange/share_link.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace cogsmith {

namespace {

// ---- base tables ----
// Literal values, not the program's defaults: a published format keeps its
// tables whatever the defaults become. Angles in radians.
constexpr double kAngle10 = 0.17453292519943295;
// 20 × π / 180 = 0.3490658503988659; the other angles are worked out the same way.
constexpr double kAngle20 = 0.3490658503988659;
constexpr double kAngle35 = 0.6108652381980153;
constexpr double kAngle45 = 0.7853981633974483;
constexpr double kAngle90 = 1.5707963267948966;

// Each call builds a new value, so every base object holds its own copy.
Json baseHelix() { return Json{{"form", "spur"}, {"angle", kAngle20}, {"hand", "right"}, {"gap", nullptr}}; }
Json baseScrews() { return Json{{"count", 0}, {"r", 0}, {"d", 3}, {"angle", 0}}; }
Json baseHole(int d) { return Json{{"type", "round"}, {"d", d}}; }
Json baseHub() { return Json{{"side", "none"}, {"d", 0}, {"w", 0}}; }

// The common fields of every object, then the type's own.
Json baseObjectOf(const char* type, const Json& fields) {
    Json object = {{"type", type},        {"name", ""}, {"parentId", nullptr},
                   {"connection", nullptr}, {"angle", 0}, {"loadShare", nullptr}};
    // Runs after the common fields are set, so a type that lists one of those names replaces the
    // common value.
    for (auto it = fields.begin(); it != fields.end(); ++it) object[it.key()] = it.value();
    return object;
}

// Formats 1 and 2 share their base objects and settings; pairs are format 2's.
const std::map<std::string, Json, std::less<>>& baseObjects() {
    // Built once, on the first call, and kept until the program ends, so the pointers that lookUp
    // returns stay valid. std::less<> lets find take a string_view without making a std::string.
    static const std::map<std::string, Json, std::less<>> all = [] {
        std::map<std::string, Json, std::less<>> m;
        m["gear"] = baseObjectOf("gear", Json{{"N", 15},
                                              {"module", 2},
                                              {"pressureAngle", kAngle20},
                                              {"shift", 0},
                                              {"backlash", 0},
                                              {"thickness", 6},
                                              {"hole", baseHole(5)},
                                              {"screws", baseScrews()},
                                              {"helix", baseHelix()}});
        m["internal"] = baseObjectOf("internal", Json{{"N", 30},
                                                      {"module", 2},
                                                      {"pressureAngle", kAngle20},
                                                      {"shift", 0},
                                                      {"backlash", 0},
                                                      {"rim", 6},
                                                      {"thickness", 6},
                                                      {"screws", baseScrews()},
                                                      {"helix", baseHelix()}});
        m["rack"] = baseObjectOf("rack", Json{{"teeth", 16},
                                              {"module", 2},
                                              {"pressureAngle", kAngle20},
                                              {"bodyHeight", 6},
                                              {"thickness", 6},
                                              {"display", "fade"},
                                              {"endMargin", nullptr},
                                              {"helix", baseHelix()}});
        m["planetary"] = baseObjectOf(
            "planetary", Json{{"sunN", 12},
                              {"planetN", 9},
                              {"ringN", 30},
                              {"planets", 3},
                              {"module", 2},
                              {"pressureAngle", kAngle20},
                              {"backlash", 0},
                              {"autoShift", true},
                              {"rim", 6},
                              {"thickness", 6},
                              {"roles", Json{{"sun", "input"}, {"carrier", "output"}, {"ring", "fixed"}}},
                              {"sunHole", baseHole(4)},
                              {"planetHole", baseHole(3)},
                              {"ringScrews", baseScrews()},
                              {"helix", baseHelix()}});
        m["chain"] = baseObjectOf(
            "chain",
            Json{{"chain", "04C"},
                 {"wheels", Json::array({Json{{"N", 18}, {"hole", baseHole(5)}, {"screws", baseScrews()}, {"hub", baseHub()}},
                                         Json{{"N", 12}, {"hole", baseHole(4)}, {"screws", baseScrews()}, {"hub", baseHub()}}})},
                 {"distanceTarget", 70},
                 {"chamfer", kAngle10},
                 {"helix", baseHelix()}});
        m["belt"] = baseObjectOf(
            "belt",
            Json{{"belt", "HTD5M"},
                 {"wheels", Json::array({Json{{"N", 20}, {"D", 30}, {"hole", baseHole(6)}, {"screws", baseScrews()}},
                                         Json{{"N", 32}, {"D", 50}, {"hole", baseHole(8)}, {"screws", baseScrews()}}})},
                 {"distanceTarget", 90},
                 {"thickness", 8},
                 {"helix", baseHelix()}});
        return m;
    }();
    return all;
}

// Entries carry neither `id` nor `type`: contentRecord takes both out before comparing, and
// readContent puts them back. Both dereference the lookup without a null test, so each type that
// can reach them needs an entry here.
const std::map<std::string, Json, std::less<>>& basePairs() {
    static const std::map<std::string, Json, std::less<>> all = [] {
        std::map<std::string, Json, std::less<>> m;
        m["worm"] = Json{{"module", 2},   {"pressureAngle", kAngle20}, {"starts", 1},   {"N", 30},
                         {"d1", 20},      {"hand", "right"},           {"length", 36},  {"faceWidth", 12},
                         {"wheel", "cylindrical"}, {"shaftD", 10},     {"shaftLen", 12}, {"bore1", 5},
                         {"bore2", 8},    {"backlash", 0}};
        m["bevel"] = Json{{"module", 2},      {"pressureAngle", kAngle20}, {"N1", 15},          {"N2", 30},
                          {"shaftAngle", kAngle90}, {"faceWidth", 10},     {"teeth", "straight"}, {"spiralAngle", kAngle35},
                          {"hand", "left"},   {"offset", 0},               {"bore1", 5},         {"bore2", 8},
                          {"backlash", 0}};
        m["screw"] = Json{{"module", 2}, {"pressureAngle", kAngle20}, {"N1", 12},    {"N2", 24},
                          {"helix", kAngle45}, {"hand", "right"},     {"face1", 16}, {"face2", 12},
                          {"bore1", 5},  {"bore2", 6},                {"backlash", 0}};
        return m;
    }();
    return all;
}

// Also the list of settings that travel: contentRecord walks these keys, so a document setting
// that is not named here is not written.
const Json& baseSettings() {
    static const Json settings = {{"unitSystem", "metric"}, {"grid", true},          {"guides", true},
                                  {"labels", true},         {"centerMarks", true},   {"curveTypes", false},
                                  {"bezierNodes", false},   {"lineOfAction", false}, {"lostMotion", true},
                                  {"curveTolerance", 0.002}};
    return settings;
}

// Decides which formats readContent unpacks; it reports any other valid number as newer. A new
// format needs its number here as well as its tables.
bool hasTables(int format) { return format == 1 || format == 2; }

// Null for an unknown key. The pointer leads into the static table, so the caller must not change
// or free it.
const Json* lookUp(const std::map<std::string, Json, std::less<>>& table, std::string_view key) {
    auto it = table.find(key);
    return it == table.end() ? nullptr : &it->second;
}

// ---- small readers ----

const Json& field(const Json& record, std::string_view key) {
    // Stands in for anything missing, so calls can be nested without testing each level. A missing
    // key and an explicit null look the same to the caller. The reference otherwise points into
    // `record`, which has to outlive it.
    static const Json none;
    if (!record.is_object()) return none;
    auto it = record.find(key);
    return it == record.end() ? none : *it;
}

// An id: a whole number from 1 to kMaxId.
std::optional<int> wholeId(const Json& v) {
    if (!v.is_number()) return std::nullopt;
    const double d = v.get<double>();
    // Written as a negated test so that NaN fails too. 7.0 gives 7, while 7.5, 0 and anything
    // above kMaxId give none. The range is settled before the cast below.
    if (!(d >= 1 && d <= kMaxId) || d != std::floor(d)) return std::nullopt;
    return static_cast<int>(d);
}

// Plain comparisons do not depend on the locale and accept negative char values, which
// std::isspace does not without a cast.
bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Returns a view into the caller's text, not a copy. Text of nothing but blanks comes back empty.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isAsciiSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isAsciiSpace(text.back())) text.remove_suffix(1);
    return text;
}

// The base64url alphabet without padding. Neither '=' nor '.' belongs to it, so a second dot in a
// text makes formatNumber refuse it.
bool isPayloadChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// ---- writing ----

// A size in CSS px, rounded; the fallback for one that is not a number.
Json pixels(const Json& view, std::string_view key, int fallback) {
    // Half a pixel rounds up: 640.5 becomes 641. The 1e9 bound keeps the cast to an integer in
    // range. Zero and negative sizes are still written; readSize is what turns them down.
    const double r = roundHalfUp(numberOr(view, key, fallback), 0);
    return Json(static_cast<std::int64_t>(std::isfinite(r) && std::fabs(r) <= 1e9 ? r : fallback));
}

// The web view's own record of drive `id`, if it has one.
const Json* ownDrive(const Json& view, const Json& id) {
    // The first record with an equal id wins. The result points into `view`, so it lasts only as
    // long as that does.
    const Json& drives = field(view, "drives");
    if (!drives.is_array()) return nullptr;
    for (const Json& d : drives)
        if (d.is_object() && d.contains("id") && d["id"] == id) return &d;
    return nullptr;
}

// The web view's own record goes before the document's. For a drive with id 1, target 4 and rpm
// 10, and a web view record with id 1 and rpm 25, the entry is id 1, t 4, n 25. The drive's load
// is not written; readDrive fills in a fixed one.
Json driveEntry(const Json& drive, const Json& view) {
    Json rpm = field(drive, "rpm");
    Json backForth = field(drive, "backForth");
    if (const Json* own = ownDrive(view, field(drive, "id"))) {
        // An own speed that is not a number is passed over, and the document's speed stays.
        if (own->contains("rpm") && (*own)["rpm"].is_number()) rpm = (*own)["rpm"];
        backForth = field(*own, "backForth"); // none there: the web view's drive runs one way
    }
    Json entry = {{"id", field(drive, "id")}, {"t", field(drive, "target")}, {"n", rpm}};
    // Only a boolean true counts as on. `bf` is left out otherwise, because readDrive takes the
    // mere presence of the array as on.
    if (field(backForth, "on") == true)
        entry["bf"] = Json::array({numberOr(backForth, "interval", 2), numberOr(backForth, "ease", 0.3)});
    return entry;
}

// The keys of `record` that are present, renamed.
Json renamed(const Json& record, std::initializer_list<std::pair<const char*, const char*>> names) {
    // Values are copied as they are, whatever their kind; checking them is left to the reading
    // side. Keys that are not in the list are dropped.
    Json out = Json::object();
    for (const auto& [from, to] : names)
        if (record.contains(from)) out[to] = record[from];
    return out;
}

Json framing(const Json& f) { return renamed(f, {{"c", "c"}, {"w", "w"}}); }

// ---- reading ----

ContentFailure notContent() { return ContentFailure{std::string(kNotContent)}; }
// For a record that unpacked well but has no table of objects, or whose document normaliseDocument
// refuses. Failures before that point, and too many objects, give kNotContent instead.
ContentFailure noDocument() { return ContentFailure{std::string(kNoDocument)}; }

// Walks a JSON text without building it and stops at the first value past
// the caps of nesting or count, so that a hostile text costs no more than
// the caps allow before parseJson builds it.
class ShapeCheck {
public:
    // The JSON library calls one handler per event and stops, returning false, as soon as a
    // handler returns false. Once this flag has dropped it is not raised again.
    bool withinCaps() const { return withinCaps_; }

    bool null() { return value(); }
    bool boolean(bool) { return value(); }
    bool number_integer(Json::number_integer_t) { return value(); }
    bool number_unsigned(Json::number_unsigned_t) { return value(); }
    bool number_float(Json::number_float_t, const std::string&) { return value(); }
    bool string(std::string&) { return value(); }
    bool binary(Json::binary_t&) { return value(); }
    bool start_object(std::size_t) { return open(); }
    bool start_array(std::size_t) { return open(); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    // Keys are not counted; the value after each key is. {"a":1,"b":[2]} counts 4 values (the
    // object, 1, the array, 2) and reaches depth 2.
    bool key(std::string&) { return true; }
    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception&) {
        // Returning false ends the parse with a false result instead of an exception.
        return false;
    }

private:
    bool value() {
        // Exactly kMaxContentValues values still pass; the next one stops the walk.
        if (++values_ > kMaxContentValues) withinCaps_ = false;
        return withinCaps_;
    }
    // A container counts both as a level and as a value, so value() gives the answer for both
    // caps.
    bool open() {
        if (++depth_ > kMaxContentDepth) withinCaps_ = false;
        return value();
    }
    // Depth follows the containers open at the moment, so siblings do not add up: [[],[]] reaches
    // 2, not 3.
    bool close() {
        --depth_;
        return true;
    }

    std::size_t values_ = 0;
    int depth_ = 0;
    bool withinCaps_ = true;
};

// The content record packed in a payload; none when any step fails.
std::optional<Json> unpack(std::string_view payload) {
    // The order matters: each step bounds or checks what the next one works on, and the full JSON
    // tree is built last.
    const std::optional<std::string> packed = base64UrlDecode(payload);
    if (!packed) return std::nullopt;
    // Deflate data can expand about a thousandfold, so the cap on the length of the text is not
    // enough and the output gets its own limit.
    const std::optional<std::string> text = inflateRaw(*packed, kMaxContentInflated);
    if (!text) return std::nullopt;
    ShapeCheck check;
    if (!Json::sax_parse(text->begin(), text->end(), &check) || !check.withinCaps()) return std::nullopt;
    return parseJson(*text); // refuses malformed UTF-8 as well
}

// The format number of a text of the form digits "." payload; none for text
// of another form. A number that does not fit an int is not taken as a newer
// format: no format will ever get such a number, so the text is not content.
// Leading zeros are allowed ("01" is 1); 0 is not a format.
std::optional<int> formatNumber(std::string_view text) {
    // The first dot divides the text. With no dot, or with nothing before it, there is no format
    // number.
    const std::size_t dot = text.find('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    std::string_view digits = text.substr(0, dot);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    const std::string_view payload = text.substr(dot + 1);
    // Checked whatever the number is, so "3.ab=" is not content, while "3.ab" can be reported as a
    // newer format. An empty payload passes here and is left to unpack.
    if (!std::all_of(payload.begin(), payload.end(), isPayloadChar)) return std::nullopt;
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    // INT_MAX, 2147483647, has ten digits, so a longer number cannot fit, and ten digits cannot
    // overflow the long long below. Leading zeros are gone by now, so they do not count towards
    // the ten.
    if (digits.size() > 10) return std::nullopt;
    long long n = 0;
    for (char c : digits) n = n * 10 + (c - '0');
    // Ten digits can still be too many: 9999999999 fits a long long but not an int. "0" and "000"
    // both end up as 0 and are refused here.
    if (n < 1 || n > INT_MAX) return std::nullopt;
    return static_cast<int>(n);
}

// A framing {c: [x, y], w} with w > 0; none for anything else.
std::optional<ContentFraming> readFraming(const Json& f) {
    const Json& c = field(f, "c");
    const Json& w = field(f, "w");
    // A framing is taken whole or not at all, unlike the camera, whose fields fall back one by
    // one.
    if (!c.is_array() || c.size() != 2 || !c[0].is_number() || !c[1].is_number() || !w.is_number()) return std::nullopt;
    if (!(w.get<double>() > 0)) return std::nullopt;
    return ContentFraming{c[0].get<double>(), c[1].get<double>(), w.get<double>()};
}

// The camera of `v3`; each field that is missing or of the wrong kind keeps
// the camera's default.
ContentCamera readCamera(const Json& v3) {
    // Starts from the defaults and overwrites only what reads well. The target is one field here:
    // all three numbers or the default.
    ContentCamera camera;
    const Json& t = field(v3, "t");
    if (t.is_array() && t.size() == 3 && std::all_of(t.begin(), t.end(), [](const Json& x) { return x.is_number(); }))
        camera.target = {t[0].get<double>(), t[1].get<double>(), t[2].get<double>()};
    camera.yaw = numberOr(v3, "y", camera.yaw);
    camera.pitch = numberOr(v3, "p", camera.pitch);
    camera.distance = numberOr(v3, "d", camera.distance);
    camera.fov = numberOr(v3, "f", camera.fov);
    if (field(v3, "o").is_boolean()) camera.parallel = field(v3, "o").get<bool>();
    const Json& l = field(v3, "l");
    if (l.is_number()) {
        const double v = l.get<double>();
        // 2.0 gives layer 2, and zero or negative whole numbers are allowed; 2.5 keeps the
        // default. The bound is tested before the cast.
        if (v == std::floor(v) && std::fabs(v) <= kMaxId) camera.layer = static_cast<int>(v);
    }
    return camera;
}

// The size `z`: two numbers, rounded, each from 1 to kMaxSize px; else the
// default 640 × 360 (the bound only keeps the arithmetic in range).
constexpr double kMaxSize = 100000;

// Leaves `out` untouched on any failure, so both sides stand or fall together: [800, 0] keeps 640
// × 360, not 800 × 360. Rounding comes before the range test, so 0.5 passes as 1 and 0.4 fails as
// 0.
void readSize(const Json& z, Illustration& out) {
    if (!z.is_array() || z.size() != 2 || !z[0].is_number() || !z[1].is_number()) return;
    const double w = roundHalfUp(z[0].get<double>(), 0), h = roundHalfUp(z[1].get<double>(), 0);
    if (!(w >= 1 && w <= kMaxSize && h >= 1 && h <= kMaxSize)) return;
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
}

// The reverse of driveEntry. Keys missing from the entry stay missing in the drive, so
// normaliseDocument sees them as absent rather than as null.
Json readDrive(const Json& entry) {
    Json drive = Json::object();
    if (entry.contains("id")) drive["id"] = entry["id"];
    if (entry.contains("t")) drive["target"] = entry["t"];
    if (entry.contains("n")) drive["rpm"] = entry["n"];
    // The same load for each drive, since the record carries none.
    drive["load"] = Json{{"mode", "torque"}, {"value", 1}};
    // [3, 0.5] becomes on, interval 3, ease 0.5. A shorter array still switches it on and leaves
    // the missing members out.
    if (const Json& bf = field(entry, "bf"); bf.is_array()) {
        Json backForth = {{"on", true}};
        if (bf.size() > 0) backForth["interval"] = bf[0];
        if (bf.size() > 1) backForth["ease"] = bf[1];
        drive["backForth"] = std::move(backForth);
    }
    return drive;
}

Json framingJson(const std::optional<ContentFraming>& f) {
    if (!f) return nullptr;
    return Json{{"c", Json::array({f->cx, f->cy})}, {"w", f->w}};
}

} // namespace

// Null for a format without tables. These three lookups return copies, so callers cannot alter the
// tables.
Json contentBaseSettings(int format) { return hasTables(format) ? baseSettings() : Json(); }

Json contentBaseObject(int format, std::string_view type) {
    const Json* base = hasTables(format) ? lookUp(baseObjects(), type) : nullptr;
    return base ? *base : Json();
}

// Tests for format 2 itself, because hasTables also accepts format 1, which has no pairs.
Json contentBasePair(int format, std::string_view type) {
    const Json* base = format == 2 ? lookUp(basePairs(), type) : nullptr;
    return base ? *base : Json();
}

Json contentRecord(const Document& doc, const Json& webView) {
    // Anything but an object counts as an empty view, so the defaults below apply. The copy also
    // has to live to the end, as later references point into it.
    const Json view = webView.is_object() ? webView : Json::object();
    const Json* pair = nullptr;
    // The format follows from the selection: 2 if `sel3d` names a pair the document really has,
    // else 1. With `sel3d` 5 and no pair 5, the record is an ordinary format 1.
    if (std::optional<int> id = wholeId(field(view, "sel3d"))) pair = findPair(doc, *id);
    const int format = pair ? 2 : 1;

    Json record = Json::object();
    record["v"] = format;
    record["z"] = Json::array({pixels(view, "w", 640), pixels(view, "h", 360)});
    // Any mode other than exactly "3d" is written as "2d".
    record["m"] = stringOr(view, "mode", "2d") == "3d" ? "3d" : "2d";
    record["a"] = field(view, "speed").is_number() ? field(view, "speed") : Json(0);

    Json drives = Json::array();
    if (const Json& all = field(doc, "drives"); all.is_array())
        for (const Json& drive : all) {
            // A format 2 record keeps one drive: the test comes before the push, so the loop ends
            // once the first is in.
            if (format == 2 && !drives.empty()) break;
            if (drive.is_object()) drives.push_back(driveEntry(drive, view));
        }
    if (const Json& thetas = field(view, "thetas"); thetas.is_array()) {
        Json t = Json::array();
        // Angles belong to drives by position, so the list is cut to the drives written: three
        // angles with one drive leave one.
        for (std::size_t i = 0; i < thetas.size() && i < drives.size(); ++i) t.push_back(thetas[i]);
        record["t"] = std::move(t);
    }

    const Json& rootId = field(doc, "rootId");
    const std::optional<int> root = wholeId(rootId);
    const std::string rootKey = root ? std::to_string(*root) : "";
    Json objects = Json::object();
    if (const Json& all = field(doc, "objects"); all.is_object())
        for (auto it = all.begin(); it != all.end(); ++it) {
            // A format 2 record carries the root object alone. Object keys are ids in decimal, so
            // root 3 is looked for as "3".
            if (format == 2 && it.key() != rootKey) continue;
            const std::string type = stringOr(it.value(), "type", "");
            const Json* base = lookUp(baseObjects(), type);
            if (!base) continue; // no reader could rebuild it
            Json object = it.value();
            // The key already carries the id, and the base has no such field to compare with.
            object.erase("id");
            Json written = contentDiff(object, *base).value_or(Json::object());
            // Set again after the comparison, since the base has the same type and the reader
            // needs the name to find that base.
            written["type"] = type;
            appendMember(objects, it.key(), std::move(written));
        }
    record["d"] = Json{{"r", rootId}, {"dr", std::move(drives)}, {"o", std::move(objects)}};

    // Settings: the document's, the web view's display record over them.
    const Json& docSettings = field(doc, "settings");
    const Json& display = field(view, "display");
    Json settings = Json::object();
    // The display record wins key by key: grid true in the document and false in the display gives
    // false. A key found in neither is left out.
    for (auto it = baseSettings().begin(); it != baseSettings().end(); ++it) {
        if (display.is_object() && display.contains(it.key())) settings[it.key()] = display[it.key()];
        else if (docSettings.is_object() && docSettings.contains(it.key())) settings[it.key()] = docSettings[it.key()];
    }
    // With no difference there is no `s` at all, and the reader then uses the base settings as
    // they are.
    if (std::optional<Json> s = contentDiff(settings, baseSettings())) record["s"] = std::move(*s);

    if (pair) {
        const std::string type = stringOr(*pair, "type", "");
        Json fields = *pair;
        // The id is not kept: the reader gives the single pair id 1.
        fields.erase("id");
        fields.erase("type");
        Json g3 = contentDiff(fields, *lookUp(basePairs(), type)).value_or(Json::object());
        g3["type"] = type;
        record["g3"] = std::move(g3);
    } else if (std::optional<int> sel = wholeId(field(view, "sel")); sel && findObject(doc, *sel)) {
        // Reached only without a pair, so `sel` and `vis` occur in format 1 alone. `vis` is
        // written only next to a selection, and "all" is left out because the reader assumes it.
        record["sel"] = *sel;
        const std::string vis = stringOr(view, "vis", "all");
        if (vis == "level" || vis == "object") record["vis"] = vis;
    }

    if (const Json& v2 = field(view, "view2d"); v2.is_object()) record["v2"] = framing(v2);
    if (const Json& v3 = field(view, "view3d"); v3.is_object())
        record["v3"] = renamed(v3, {{"target", "t"}, {"yaw", "y"}, {"pitch", "p"}, {"dist", "d"},
                                    {"fov", "f"}, {"ortho", "o"}, {"level", "l"}});
    if (const Json& f2 = field(view, "fallback2d"); f2.is_object()) record["f2"] = framing(f2);
    // Runs last, over the whole record, so that values copied straight from the document and the
    // view pass through it too.
    return contentNumbers(record);
}

std::string writeContent(const Document& doc, const Json& webView) {
    const Json record = contentRecord(doc, webView);
    // The prefix is taken from the record's own `v`, because readContent refuses a text in which
    // the two differ.
    return std::to_string(record["v"].get<int>()) + "." + base64UrlEncode(deflateRaw(writeJson(record)));
}

ContentRead readContent(std::string_view text) {
    // Trimmed before it is measured, so blanks around a pasted text do not count towards the cap.
    text = trimmed(text);
    if (text.size() > kMaxContentText) return notContent(); // before any work on it
    const std::optional<int> format = formatNumber(text);
    if (!format) return notContent();
    // Answered before unpacking, since the payload of an unknown format may be packed in another
    // way.
    if (!hasTables(*format)) return ContentNewer{*format};

    // The dot is sure to be there, as formatNumber has found it.
    const std::optional<Json> unpacked = unpack(text.substr(text.find('.') + 1));
    if (!unpacked || !unpacked->is_object()) return notContent();
    const Json& record = *unpacked;
    // `v` must be an integer equal to the prefix; 1.0 and "1" are both refused.
    if (!(field(record, "v").is_number_integer() && field(record, "v") == *format)) return notContent();

    const Json& d = field(record, "d");
    const Json& written = field(d, "o");
    if (!written.is_object()) return noDocument();
    if (written.size() > static_cast<std::size_t>(kMaxContentObjects)) return notContent();

    Json objects = Json::object();
    for (auto it = written.begin(); it != written.end(); ++it) {
        const Json* base = lookUp(baseObjects(), stringOr(it.value(), "type", ""));
        // Only this entry is skipped; the rest of the document is still read.
        if (!base || !it.value().is_object()) continue; // a type this format has no base for
        appendMember(objects, it.key(), contentMerge(it.value(), *base)); // keys of a parsed record are unique
    }
    Json drives = Json::array();
    if (const Json& dr = field(d, "dr"); dr.is_array())
        for (const Json& entry : dr)
            if (entry.is_object()) drives.push_back(readDrive(entry));
    const Json& s = field(record, "s");

    Json doc = Json::object();
    doc["version"] = 1;
    // A settings value that is not an object counts as absent, which leaves the base settings.
    doc["settings"] = contentMerge(s.is_object() ? std::optional<Json>(s) : std::nullopt, baseSettings());
    doc["drives"] = std::move(drives);
    doc["objects"] = std::move(objects);
    doc["rootId"] = field(d, "r");
    doc["selectedId"] = nullptr;

    const Json& g3 = field(record, "g3");
    const std::string pairType = stringOr(g3, "type", "");
    // In a format 1 text `g3` is ignored, even if it is well formed.
    const bool hasPair = *format == 2 && g3.is_object() && pairTypeFromName(pairType);
    if (hasPair) {
        Json pair = {{"id", 1}, {"type", pairType}};
        const Json merged = contentMerge(g3, *lookUp(basePairs(), pairType));
        // An id or type among the merged fields is passed over, so the pair keeps id 1, which
        // `selected3d` below refers to.
        for (auto it = merged.begin(); it != merged.end(); ++it)
            if (it.key() != "id" && it.key() != "type") pair[it.key()] = it.value();
        doc["gears3d"] = Json::array({std::move(pair)});
        doc["selected3d"] = 1;
    }

    // Drives, root id and field values were copied in largely unchecked, so what follows works on
    // the normalised document and not on `doc`.
    NormaliseResult normalised = normaliseDocument(doc);
    if (!normalised) return noDocument();

    Illustration out;
    out.format = *format;
    out.document = std::move(normalised.value());
    Json& settings = out.document["settings"];
    const Json& v3 = field(record, "v3");
    // Only an explicit false for `o` gives perspective; without a camera, or without `o`, the
    // projection is axonometric.
    settings["projection"] = v3.is_object() && field(v3, "o") == false ? "perspective" : "axonometric";
    std::optional<int> sel = *format == 1 ? wholeId(field(record, "sel")) : std::nullopt;
    // Tested against the normalised document, so a selection of 9 without an object 9 becomes
    // null.
    if (sel && !findObject(out.document, *sel)) sel.reset();
    out.document["selectedId"] = sel ? Json(*sel) : Json(nullptr);
    const std::string vis = stringOr(record, "vis", "all");
    // Without a valid selection the visibility falls back to "all", whatever the record says.
    settings["visibility"] = sel && (vis == "level" || vis == "object") ? vis : "all";
    // Taken from the normalised document, so it matches what the document itself holds.
    if (hasPair && out.document.contains("gears3d") && !out.document["gears3d"].empty())
        out.pair = out.document["gears3d"][0];

    readSize(field(record, "z"), out);
    out.threeD = field(record, "m") == "3d";
    out.speed = numberOr(record, "a", 0);
    // An entry that is not a number becomes 0 instead of being dropped, which keeps the later
    // angles with their drives: [0.5, null, 1] gives 0.5, 0, 1. An empty array gives an empty
    // list, which differs from no list.
    if (const Json& t = field(record, "t"); t.is_array()) {
        std::vector<double> angles;
        for (const Json& a : t) angles.push_back(a.is_number() ? a.get<double>() : 0.0);
        out.angles = std::move(angles);
    }
    out.view2d = readFraming(field(record, "v2"));
    // An empty object still gives a camera, made of defaults; only a missing one or a value of
    // another kind leaves it unset.
    if (v3.is_object()) out.camera = readCamera(v3);
    out.fallback2d = readFraming(field(record, "f2"));
    return out;
}

Json illustrationJson(const Illustration& illustration) {
    Json camera = nullptr;
    if (const auto& c = illustration.camera)
        camera = Json{{"target", Json::array({c->target[0], c->target[1], c->target[2]})},
                      {"yaw", c->yaw},
                      {"pitch", c->pitch},
                      {"distance", c->distance},
                      {"fov", c->fov},
                      {"parallel", c->parallel},
                      {"layer", c->layer}};
    // Each key is present in the result; parts the illustration does not have are null, so a
    // reader need not test for missing keys.
    return Json{{"format", illustration.format},
                {"size", Json::array({illustration.width, illustration.height})},
                {"mode", illustration.threeD ? "3d" : "2d"},
                {"speed", illustration.speed},
                {"angles", illustration.angles ? Json(*illustration.angles) : Json(nullptr)},
                {"view2d", framingJson(illustration.view2d)},
                {"camera", std::move(camera)},
                {"fallback2d", framingJson(illustration.fallback2d)},
                {"document", illustration.document},
                {"pair", illustration.pair ? *illustration.pair : Json(nullptr)}};
}

} // namespace cogsmith

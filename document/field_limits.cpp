#include "document/field_limits.h"

#include "document/numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <numbers>
#include <utility>

namespace cogsmith {

namespace {

// Degrees in radians, worked out as the document's defaults are (20° = 0.3490658503988659).
constexpr double degrees(double d) { return d * std::numbers::pi / 180; }

// Bounds the editors do not state themselves. They lie far beyond any real
// design and only keep sizes, and the work that grows with them, finite.
constexpr double kMaxLength = 100000;   // mm: any part length, 100 m
constexpr double kMaxFaceWidth = 1000;  // mm: a twisted solid takes slices in proportion to it
constexpr double kMaxDistance = 10000;  // mm: a chain or belt's wheel distance (links grow with it)
constexpr double kMaxPosition = 1e6;    // mm: where a root stands, or a gear on a rack
constexpr double kMaxTurn = 1e6;        // rad: free rotations, and the common `angle`
constexpr double kMaxRpm = 100000;      // rev/min, either direction
constexpr double kMaxLoad = 1e9;        // N·m or W
constexpr double kMaxPixelsPerMm = 10000;
constexpr double kMinPixelsPerMm = 0.01;

using Table = std::vector<FieldLimit>;

FieldLimit number(std::string path, double min, double max, double fallback) {
    return {std::move(path), min, max, false, FieldDefault::Number, fallback};
}

FieldLimit whole(std::string path, double min, double max, double fallback) {
    return {std::move(path), min, max, true, FieldDefault::Number, fallback};
}

// A field whose null means "automatic".
FieldLimit orNull(std::string path, double min, double max) {
    return {std::move(path), min, max, false, FieldDefault::Null, 0};
}

// A field whose absence lets its reader work the value out.
FieldLimit orAbsent(std::string path, double min, double max) {
    return {std::move(path), min, max, false, FieldDefault::Absent, 0};
}

FieldLimit length(std::string path, double min, double fallback) {
    return number(std::move(path), min, kMaxLength, fallback);
}

void append(Table& table, const std::string& prefix, const Table& record) {
    for (FieldLimit limit : record) {
        limit.path = prefix + "." + limit.path;
        table.push_back(std::move(limit));
    }
}

// A centre hole; `d` defaults to the slot's own bore.
Table holeSpec(double d) {
    return {length("d", 0, d),
            orAbsent("flat", 0, kMaxLength),
            orAbsent("af", 0, kMaxLength),
            orAbsent("key.b", 0, kMaxLength),
            orAbsent("key.h", 0, kMaxLength),
            orAbsent("key.t1", 0, kMaxLength),
            orAbsent("key.t2", 0, kMaxLength),
            whole("count", 1, 24, 1),
            length("bcd", 0, 0),
            length("bore", 0, 0),
            length("clearance", 0, 0.2),
            number("angle", -kMaxTurn, kMaxTurn, 0)};
}

Table screwCircle() {
    return {whole("count", 0, 24, 0), length("r", 0, 0), length("d", 0, 3),
            number("angle", -kMaxTurn, kMaxTurn, 0)};
}

Table hub() { return {length("d", 0, 0), length("w", 0, 0)}; }

Table helix() { return {number("angle", degrees(1), degrees(45), degrees(20)), orNull("gap", 0, kMaxLength)}; }

// The fields every object has.
Table common() {
    return {number("angle", -kMaxTurn, kMaxTurn, 0), orNull("loadShare", 0, 1),
            number("x", -kMaxPosition, kMaxPosition, 0), number("y", -kMaxPosition, kMaxPosition, 0)};
}

// Module and pressure angle, shared by meshing gears.
Table toothSystem() {
    return {number("module", 0.05, 100, 2), number("pressureAngle", degrees(10), degrees(35), degrees(20))};
}

Table objectTable(std::string_view type, const std::function<void(Table&)>& own) {
    Table t = common();
    if (type == "gear" || type == "internal" || type == "rack" || type == "planetary") {
        Table teeth = toothSystem();
        t.insert(t.end(), teeth.begin(), teeth.end());
    }
    own(t);
    append(t, "helix", helix());
    return t;
}

Table gearTable() {
    return objectTable("gear", [](Table& t) {
        t.push_back(whole("N", 4, 400, 15));
        t.push_back(number("shift", -1, 2, 0));
        t.push_back(number("backlash", 0, 5, 0));
        t.push_back(number("thickness", 0.1, kMaxFaceWidth, 6));
        append(t, "hole", holeSpec(5));
        append(t, "screws", screwCircle());
    });
}

Table internalTable() {
    return objectTable("internal", [](Table& t) {
        t.push_back(whole("N", 12, 400, 30));
        t.push_back(number("shift", -1, 2, 0));
        t.push_back(number("backlash", 0, 5, 0));
        t.push_back(length("rim", 0.5, 6));
        t.push_back(number("thickness", 0.1, kMaxFaceWidth, 6));
        append(t, "screws", screwCircle());
    });
}

Table rackTable() {
    return objectTable("rack", [](Table& t) {
        t.push_back(whole("teeth", 1, 1000, 16));
        t.push_back(length("bodyHeight", 0.5, 6));
        t.push_back(number("thickness", 0.1, kMaxFaceWidth, 6));
        t.push_back(orNull("endMargin", 0, kMaxLength));
    });
}

Table planetaryTable() {
    return objectTable("planetary", [](Table& t) {
        t.push_back(whole("sunN", 4, 300, 12));
        t.push_back(whole("planetN", 4, 300, 9));
        t.push_back(whole("ringN", 12, 400, 30));
        t.push_back(whole("planets", 1, 12, 3));
        t.push_back(number("backlash", 0, 5, 0));
        t.push_back(length("rim", 0.5, 6));
        t.push_back(number("thickness", 0.1, kMaxFaceWidth, 6));
        append(t, "sunHole", holeSpec(4));
        append(t, "planetHole", holeSpec(3));
        append(t, "ringScrews", screwCircle());
    });
}

Table chainTable() {
    return objectTable("chain", [](Table& t) {
        const double teeth[] = {18, 12}, bores[] = {5, 4};
        for (int i = 0; i < 2; ++i) {
            const std::string wheel = "wheels." + std::to_string(i);
            t.push_back(whole(wheel + ".N", 6, 200, teeth[i]));
            append(t, wheel + ".hole", holeSpec(bores[i]));
            append(t, wheel + ".screws", screwCircle());
            append(t, wheel + ".hub", hub());
        }
        t.push_back(number("distanceTarget", 1, kMaxDistance, 70));
        t.push_back(orNull("chamfer", 0, degrees(45)));
    });
}

Table beltTable() {
    return objectTable("belt", [](Table& t) {
        const double teeth[] = {20, 32}, diameters[] = {30, 50}, bores[] = {6, 8};
        for (int i = 0; i < 2; ++i) {
            const std::string wheel = "wheels." + std::to_string(i);
            t.push_back(whole(wheel + ".N", 8, 300, teeth[i]));
            t.push_back(length(wheel + ".D", 2, diameters[i]));
            append(t, wheel + ".hole", holeSpec(bores[i]));
            append(t, wheel + ".screws", screwCircle());
        }
        t.push_back(number("distanceTarget", 1, kMaxDistance, 90));
        t.push_back(number("thickness", 0.1, kMaxFaceWidth, 8));
    });
}

Table settingsTable() {
    return {number("scale", kMinPixelsPerMm, kMaxPixelsPerMm, 4), number("curveTolerance", 0.0001, 0.05, 0.002)};
}

// Drive 1 starts at 6 rpm and 1 N·m; a further drive at 0 and 0.
Table driveTable(double rpm, double load) {
    return {number("rpm", -kMaxRpm, kMaxRpm, rpm), number("load.value", 0, kMaxLoad, load),
            number("backForth.interval", 0.1, 3600, 2), number("backForth.ease", 0, 1, 0.3)};
}

using Tables = std::map<std::string, Table, std::less<>>;

const Tables& tables() {
    static const Tables all = {
        {"gear", gearTable()},
        {"internal", internalTable()},
        {"rack", rackTable()},
        {"planetary", planetaryTable()},
        {"chain", chainTable()},
        {"belt", beltTable()},
        {std::string(kSettingsScope), settingsTable()},
        {std::string(kFirstDriveScope), driveTable(6, 1)},
        {std::string(kFurtherDriveScope), driveTable(0, 0)},
    };
    return all;
}

// A number as the file writes it: whole values as integers.
Json numberJson(double v, bool integer) {
    if (integer || (v == std::floor(v) && std::abs(v) < 1e15)) return Json(static_cast<std::int64_t>(v));
    return Json(v);
}

// The member `step` of a record, or the entry of a list when the step is a
// number; null when there is none.
Json* stepInto(Json& container, const std::string& step) {
    const auto digit = [](unsigned char c) { return c >= '0' && c <= '9'; };
    const bool index = !step.empty() && step.size() < 10 && std::all_of(step.begin(), step.end(), digit);
    if (index) {
        const std::size_t i = std::stoul(step);
        return container.is_array() && i < container.size() ? &container[i] : nullptr;
    }
    if (!container.is_object()) return nullptr;
    auto it = container.find(step);
    return it == container.end() ? nullptr : &*it;
}

void limitField(Json& record, const FieldLimit& limit) {
    Json* parent = &record;
    std::size_t from = 0;
    for (std::size_t dot = limit.path.find('.'); dot != std::string::npos; dot = limit.path.find('.', from)) {
        parent = stepInto(*parent, limit.path.substr(from, dot - from));
        if (!parent) return;
        from = dot + 1;
    }
    const std::string key = limit.path.substr(from);
    if (!parent->is_object() || !parent->contains(key)) return;
    Json& stored = (*parent)[key];
    std::optional<Json> value = limitedValue(limit, stored);
    // Numbers compare by value: 20 and 20.0 stay as stored. Not `!=`, which
    // says false beside a NaN: a NaN equals nothing and is replaced.
    if (!value)
        parent->erase(key);
    else if (!(*value == stored))
        stored = std::move(*value);
}

} // namespace

const std::vector<FieldLimit>& fieldLimits(std::string_view scope) {
    static const Table none;
    auto it = tables().find(scope);
    return it == tables().end() ? none : it->second;
}

std::optional<FieldLimit> fieldLimit(std::string_view scope, std::string_view path) {
    for (const FieldLimit& limit : fieldLimits(scope))
        if (limit.path == path) return limit;
    return std::nullopt;
}

std::optional<double> clampToLimit(const FieldLimit& limit, double value) {
    if (!std::isfinite(value)) {
        if (limit.kind == FieldDefault::Number) return limit.fallback;
        return std::nullopt;
    }
    double v = std::clamp(value, limit.min, limit.max);
    return limit.integer ? roundHalfUp(v, 0) : v;
}

std::optional<Json> limitedValue(const FieldLimit& limit, const Json& stored) {
    if (stored.is_number()) {
        const double v = stored.get<double>();
        std::optional<double> limited = clampToLimit(limit, v);
        if (!limited) return limit.kind == FieldDefault::Null ? std::optional<Json>(Json(nullptr)) : std::nullopt;
        if (*limited == v) return stored;
        return numberJson(*limited, limit.integer);
    }
    switch (limit.kind) {
    case FieldDefault::Number: return numberJson(limit.fallback, limit.integer);
    case FieldDefault::Null: return Json(nullptr); // a stored null stays as it is
    case FieldDefault::Absent: return std::nullopt;
    }
    return std::nullopt;
}

void applyFieldLimits(Json& record, std::string_view scope) {
    if (!record.is_object()) return;
    for (const FieldLimit& limit : fieldLimits(scope)) limitField(record, limit);
}

} // namespace cogsmith

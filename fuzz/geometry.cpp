// The geometry generators and the 3D solids over designs at the ends of what
// a document may hold. The fuzz bytes are decoded into a record of a few
// objects of every type and a few crossed-axis pairs of every type, each
// field given a number from the ends of its limits, zero, a tiny or huge
// number, NaN or an infinity (which normalisation must catch), or a word of
// its set or outside it. The normalised document then goes through the train
// model (geometry, placement, motion, loads), the export parts and the mesh
// builders as the 3D view runs them.
//
// Promised: every number in a normalised document is finite; every outline
// loop is closed and finite; every solid is a closed, consistently oriented
// mesh with finite points, or empty (the belt strip closes only once bent
// onto its run and is left out); the train runs a few frames. Objects and
// pairs are few, so every input's work stays bounded.
#include "document/field_limits.h"
#include "document/gear_pair.h"
#include "exchange/export_parts.h"
#include "exchange/mesh_export.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/solid_checks.h"
#include "mesh/mesh_cache.h"
#include "mesh/pair_model.h"
#include "train/train_model.h"
#include "views/scene3d.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace cogsmith;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int kMostObjects = 4;
constexpr int kMostPairs = 2;

// ---- decoding the bytes into a record ----

// Numbers at the upper ends make the largest parts (a rack 100 m long, a
// worm of 20 m at module 50) and take seconds each: inputs of an odd length
// leave them out, so that the fuzzer also runs many cheap ones (and inputs
// of an even length decode as they always did).
struct Picks {
    FuzzedDataProvider& in;
    bool upperEnds = true;
};

// A value for a limited field: mostly numbers at or just past its ends.
Json limitedValue(Picks& p, const FieldLimit& limit) {
    int pick = p.in.ConsumeIntegralInRange<int>(0, 17);
    if (!p.upperEnds) {
        static const int lower[18] = {0, 0, 2, 3, 4, 6, 6, 7, 8, 9, 10, 10, 12, 12, 14, 15, 16, 2};
        pick = lower[pick];
    }
    switch (pick) {
    case 0: return limit.min;
    case 1: return limit.max;
    case 2: return 0;
    case 3: return -0.0;
    case 4: return 1e-300;
    case 5: return 1e300;
    case 6: return -1e300;
    case 7: return kNaN;
    case 8: return kInf;
    case 9: return -kInf;
    case 10: return std::nextafter(limit.min, -kInf);
    case 11: return std::nextafter(limit.max, kInf);
    case 12: return limit.fallback;
    case 13: return limit.min + (limit.max - limit.min) * p.in.ConsumeProbability<double>();
    case 14: return std::floor(limit.min) + 0.5;
    case 15: return nullptr;
    case 16: return "12";
    default: return p.in.ConsumeFloatingPoint<double>();
    }
}

// A number for a pair field, whose limits depend on the module: the
// clamping finds the ends from these.
Json pairNumber(Picks& p) {
    static const double values[] = {0, -1, 1e-300, 1e300, -1e300, kNaN, kInf, -kInf, 0.1,
                                    0.5, 1, 2, 6, 10, 50, 100, 200, 300, 500, 1000};
    static const double small[] = {0, -1, 1e-300, -1e300, kNaN, kInf, -kInf, 0.1, 0.5, 1, 2, 6, 10};
    if (!p.upperEnds) return small[p.in.ConsumeIntegralInRange<std::size_t>(0, std::size(small) - 1)];
    const std::size_t pick = p.in.ConsumeIntegralInRange<std::size_t>(0, std::size(values));
    return pick < std::size(values) ? Json(values[pick]) : Json(p.in.ConsumeFloatingPoint<double>());
}

// Sets `value` at the dotted path inside `record` when the path's records
// and lists are there (a numeric step indexes a list).
void setAt(Json& record, const std::string& path, Json value) {
    Json* node = &record;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = path.find('.', start);
        const std::string step = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (node->is_array()) {
            const std::size_t index = std::stoul(step);
            if (index >= node->size()) return;
            node = &(*node)[index];
        } else if (node->is_object()) {
            if (dot != std::string::npos && !node->contains(step)) (*node)[step] = Json::object();
            node = &(*node)[step];
        } else {
            return;
        }
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    *node = std::move(value);
}

struct WordField {
    const char* path;
    std::vector<const char*> words; // the last one is outside the field's set
};

const std::vector<WordField>& wordFields(std::string_view type) {
    static const std::vector<const char*> holes = {"none", "round", "dflat", "doubleD", "keyway",
                                                   "hex",  "square", "nutTrap", "oval"};
    static const std::vector<const char*> roles = {"input", "fixed", "input2", "output", "brake"};
    static const std::vector<const char*> sides = {"none", "one", "both", "three"};
    static const std::vector<const char*> nuts = {"M2", "M2.5", "M3", "M4", "M5", "M6", "M8", "M10", "M12", "M1"};
    static const std::vector<WordField> common = {
        {"helix.form", {"spur", "helical", "double", "herringbone", "crossed"}},
        {"helix.hand", {"right", "left", "both"}}};
    static const std::map<std::string, std::vector<WordField>, std::less<>> own = {
        {"gear", {{"hole.type", holes}, {"hole.size", nuts}}},
        {"internal", {}},
        {"rack", {{"display", {"fade", "cut", "length", "endless"}}}},
        {"planetary",
         {{"roles.sun", roles}, {"roles.carrier", roles}, {"roles.ring", roles}, {"sunHole.type", holes},
          {"planetHole.type", holes}, {"sunHole.size", nuts}}},
        {"chain",
         {{"chain", {"04C", "05B", "06B", "06C", "08A", "08B", "10A", "12A", "16A", "99Z"}},
          {"wheels.0.hole.type", holes}, {"wheels.1.hole.type", holes}, {"wheels.0.hub.side", sides},
          {"wheels.1.hub.side", sides}}},
        {"belt",
         {{"belt", {"HTD3M", "HTD5M", "HTD8M", "T5", "T10", "FLAT", "GT9"}}, {"wheels.0.hole.type", holes},
          {"wheels.1.hole.type", holes}}}};
    static std::vector<WordField> all[6];
    const std::size_t at = static_cast<std::size_t>(*objectTypeFromName(type));
    if (all[at].empty()) {
        all[at] = common;
        const auto& mine = own.find(type)->second;
        all[at].insert(all[at].end(), mine.begin(), mine.end());
    }
    return all[at];
}

// Gives some of the record's fields of `scope` extreme values and words.
void roughen(Picks& p, Json& record, std::string_view scope) {
    FuzzedDataProvider& in = p.in;
    for (const FieldLimit& limit : fieldLimits(scope))
        if (in.ConsumeIntegralInRange<int>(0, 2) == 0) setAt(record, limit.path, limitedValue(p, limit));
    if (!isObjectType(scope)) return;
    for (const WordField& field : wordFields(scope))
        if (in.ConsumeBool()) setAt(record, field.path, field.words[in.ConsumeIntegralInRange<std::size_t>(0, field.words.size() - 1)]);
    if (scope == "planetary" && in.ConsumeBool()) record["autoShift"] = in.ConsumeBool();
}

Json object(Picks& p, int id) {
    FuzzedDataProvider& in = p.in;
    const bool root = id == 1;
    std::string_view type = kObjectTypes[in.ConsumeIntegralInRange<std::size_t>(0, kObjectTypes.size() - 1)];
    if (root && type == "rack") type = "gear"; // a rack never drives: the document would be refused
    Json o = createObject(type, id);
    if (!root) {
        o["parentId"] = in.ConsumeIntegralInRange<int>(1, id - 1);
        o["connection"] = in.ConsumeBool() ? "mesh" : "axle";
    }
    roughen(p, o, type);
    return o;
}

Json pair(Picks& picks, int id) {
    FuzzedDataProvider& in = picks.in;
    static const PairType types[] = {PairType::Worm, PairType::Bevel, PairType::Screw};
    Json p = newPair(types[in.ConsumeIntegralInRange<int>(0, 2)], id);
    for (auto it = p.begin(); it != p.end(); ++it) {
        if (it.key() == "id" || it.key() == "type" || !in.ConsumeBool()) continue;
        if (it.value().is_string()) {
            static const char* words[] = {"left", "right", "cylindrical", "throated", "straight", "spiral", "?"};
            it.value() = words[in.ConsumeIntegralInRange<int>(0, 6)];
        } else {
            it.value() = pairNumber(picks);
        }
    }
    return p;
}

Document decode(FuzzedDataProvider& in, bool upperEnds) {
    Picks p{in, upperEnds};
    Document doc = defaultDocument();
    roughen(p, doc["settings"], kSettingsScope);
    doc["settings"]["unitSystem"] = in.ConsumeBool() ? "metric" : "imperial";
    roughen(p, doc["drives"][0], kFirstDriveScope);
    Json objects = Json::object();
    const int count = in.ConsumeIntegralInRange<int>(1, kMostObjects);
    for (int id = 1; id <= count; ++id) objects[std::to_string(id)] = object(p, id);
    doc["objects"] = std::move(objects);
    const int pairs = in.ConsumeIntegralInRange<int>(0, kMostPairs);
    if (pairs > 0) doc["gears3d"] = Json::array();
    for (int id = 1; id <= pairs; ++id) doc["gears3d"].push_back(pair(p, id));
    return doc;
}

// ---- the checks ----

void checkFinite(const Json& value, const std::string& where) {
    if (value.is_number_float()) fuzz::check(std::isfinite(value.get<double>()), "a normalised number is finite", where);
    if (value.is_object())
        for (auto it = value.begin(); it != value.end(); ++it) checkFinite(it.value(), where + "." + it.key());
    if (value.is_array())
        for (std::size_t i = 0; i < value.size(); ++i) checkFinite(value[i], where + "." + std::to_string(i));
}

void checkLoop(const Loop& loop, const std::string& part) {
    double size = 1;
    for (const CubicSegment& s : loop)
        for (const Point& p : s) {
            fuzz::check(std::isfinite(p.x) && std::isfinite(p.y), "an outline is finite", part);
            size = std::max({size, std::fabs(p.x), std::fabs(p.y)});
        }
    for (std::size_t i = 0; i < loop.size(); ++i)
        fuzz::check(length(loop[i][3] - loop[(i + 1) % loop.size()][0]) <= 1e-9 * size, "an outline loop is closed",
                    part);
}

void checkSolid(const MeshData& mesh, const std::string& what) {
    for (const auto& p : mesh.positions)
        fuzz::check(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]), "a solid is finite", what);
    if (mesh.empty()) return;
    const std::string problem = fuzz::openMeshProblem(mesh);
    fuzz::check(problem.empty(), "a solid is closed", what + ": " + problem);
}

bool showing() {
    static const bool show = std::getenv("COGSMITH_FUZZ_SHOW") != nullptr;
    return show;
}

void runTrain(const Document& doc) {
    TrainModel model;
    model.rebuild(doc);
    model.settle(std::nullopt);
    (void)model.loads();
    model.run(0.05);

    // The 3D view's tolerance: its solids are the ones built on every edit.
    const double tol = meshTolerance3d(model.design().settings.curveTolerance);
    const std::vector<ExportPart> parts = collectExportParts(doc, model.design(), model.geometry(), model.kinematics(),
                                                             PartSelection::all(), model.angles(), CollectFlags{false, true});
    MeshCache meshes;
    std::set<const MeshData*> checked;
    for (const ExportPart& part : parts) {
        for (const Loop& loop : part.localLoops) checkLoop(loop, part.name);
        if (std::holds_alternative<BeltStripSpec>(part.source)) continue;
        if (showing()) std::fprintf(stderr, "solid of %s\n", part.name.c_str());
        const auto mesh = meshes.get(part.key, tol, [&] { return buildPartMesh(part, tol); });
        if (checked.insert(mesh.get()).second) checkSolid(*mesh, part.name);
    }
    for (const GearPair& p : readPairs(doc)) {
        const std::shared_ptr<const PairModel> model3d = makePairModel(p, tol);
        for (int member : {0, 1})
            checkSolid(*model3d->mesh(member), "pair " + std::to_string(p.id) + " member " + std::to_string(member));
        for (const PairMatrix& m : model3d->place(0.3))
            for (double v : m) fuzz::check(std::isfinite(v), "a pair member's placement is finite");
    }
}

// The decoded record as text with every number as it is (NaN and the
// infinities included), for looking at a saved input:
// COGSMITH_FUZZ_SHOW=1 fuzz_geometry INPUT.
std::string shown(const Json& value) {
    if (value.is_number_float()) {
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", value.get<double>());
        return text;
    }
    if (value.is_object()) {
        std::string out = "{";
        for (auto it = value.begin(); it != value.end(); ++it)
            out += (out.size() > 1 ? "," : "") + writeJson(it.key()) + ":" + shown(it.value());
        return out + "}";
    }
    if (value.is_array()) {
        std::string out = "[";
        for (const Json& item : value) out += (out.size() > 1 ? "," : "") + shown(item);
        return out + "]";
    }
    return writeJson(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const Document record = decode(in, size % 2 == 0);
    if (showing()) std::fprintf(stderr, "%s\n", shown(record).c_str());
    NormaliseResult normalised = normaliseDocument(record);
    if (!normalised.ok()) return 0;
    if (showing()) std::fprintf(stderr, "normalised: %s\n", writeJson(*normalised).c_str());
    checkFinite(*normalised, "document");
    fuzz::checkUsableDocument(*normalised);
    runTrain(*normalised);
    return 0;
}

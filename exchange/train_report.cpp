#include "exchange/train_report.h"

#include "train/motion.h"

#include <string>

namespace cogsmith {
namespace {

// The most keys an object's entry has (a gear with every placement and load
// key), so filling it never moves the keys already there.
constexpr std::size_t kObjectKeys = 24;

Json formJson(const AngleForm& form) { return Json{{"k", form.k}, {"c", form.c}}; }

Json linkJson(const LoadLink& l) {
    Json j{{"childId", l.childId}, {"share", l.share}, {"kind", l.kind}, {"T", l.T}};
    if (l.forces) {
        j["Ft"] = l.Ft;
        j["Fr"] = l.Fr;
        j["Fa"] = l.Fa;
        j["balanced"] = l.balanced;
        j["Fn"] = l.Fn;
    }
    return j;
}

Json loadJson(const ObjectLoad& load) {
    Json links = Json::array();
    for (const LoadLink& l : load.links) links.push_back(linkJson(l));
    Json j{{"Tin", load.Tin}, {"Fin", load.Fin}, {"Tout", load.Tout}, {"power", load.power}, {"links", std::move(links)}};
    if (load.tension) j["tension"] = *load.tension;
    if (load.TB) j["TB"] = *load.TB;
    if (load.shaftLoad) j["shaftLoad"] = *load.shaftLoad;
    if (load.members)
        j["members"] = Json{{"sun", load.members->sun}, {"ring", load.members->ring}, {"carrier", load.members->carrier}};
    if (load.outputMember != Member::None) j["outputMember"] = std::string(memberName(load.outputMember));
    if (load.planetForce) j["planetForce"] = *load.planetForce;
    return j;
}

Json statsJson(const OutlineStats& s) {
    return Json{{"segmentsPerTooth", s.segmentsPerTooth},
                {"totalSegments", s.totalSegments},
                {"flank", {{"trochoid", s.flank.trochoid}, {"involute", s.flank.involute}}},
                {"maxFitError", s.maxFitError}};
}

void addGeometry(Json& r, const PartGeometry& g) {
    if (g.kind == ObjectType::Gear) {
        r["r"] = g.r;
        r["ra"] = g.ra;
        r["rf"] = g.rf;
        r["rb"] = g.rb;
        r["rStar"] = g.gear->rStar;
        r["undercut"] = g.gear->undercut;
        r["stats"] = statsJson(g.gear->stats);
    } else if (g.kind == ObjectType::Internal) {
        r["r"] = g.r;
        r["ra"] = g.ra;
        r["rf"] = g.rf;
        r["rb"] = g.rb;
        r["rOut"] = g.rOut;
        r["tipTrimmed"] = g.ring->tipTrimmed;
        r["pointed"] = g.ring->pointed;
        r["stats"] = statsJson(g.ring->stats);
    } else if (g.kind == ObjectType::Rack) {
        r["teeth"] = g.teeth;
        r["pitch"] = g.pitch;
        r["length"] = g.length;
    } else if (g.kind == ObjectType::Chain || g.kind == ObjectType::Belt) {
        r["d"] = g.d;
        r["count"] = g.count;
        r["NA"] = g.NA;
        r["NB"] = g.NB;
        r["r"] = g.r;
        r["ra"] = g.ra;
    } else if (g.kind == ObjectType::Planetary) {
        r["xs"] = g.xs;
        r["xp"] = g.xp;
        r["xr"] = g.xr;
        r["a"] = g.a;
        r["angles"] = g.angles;
        r["equal"] = g.equal;
    }
}

} // namespace

Json trainReport(const TrainModel& model) {
    const Design& design = model.design();
    const TrainGeometry& geometry = model.geometry();
    const TrainKinematics& kin = model.kinematics();
    const LoadFlow& loads = model.loads();

    Json objects = objectWithRoom(design.objects().size());
    for (const DesignObject& object : design.objects()) {
        const int id = object.id;
        Json r = objectWithRoom(kObjectKeys);
        r["type"] = std::string(objectTypeName(object.type));
        auto s = kin.states.find(id);
        if (s != kin.states.end()) {
            r["level"] = s->second.level;
            r["x"] = s->second.x;
            r["y"] = s->second.y;
            if (s->second.rot) r["rot"] = formJson(*s->second.rot);
            if (s->second.travel) r["travel"] = formJson(*s->second.travel);
            const double rpm = objectRpm(s->second, kin.rpms);
            r["rpm"] = rpm;
            r["ratio"] = kin.rpms.empty() || kin.rpms[0] == 0 ? "—" : ratioText(rpm / kin.rpms[0]);
        }
        auto l = loads.byId.find(id);
        if (l != loads.byId.end()) r["load"] = loadJson(l->second);
        auto g = geometry.objects.find(id);
        if (g != geometry.objects.end()) addGeometry(r, g->second);
        appendMember(objects, std::to_string(id), std::move(r));
    }

    Json pairs = objectWithRoom(geometry.pairs.size());
    for (const auto& [id, pair] : geometry.pairs) {
        Json p = {{"kind", std::string(pairKindName(pair.kind))}, {"a", pair.a}, {"alphaW", pair.alphaW}};
        if (pair.lag) p["lag"] = *pair.lag;
        p["contactRatio"] = pair.contactRatio;
        appendMember(pairs, std::to_string(id), std::move(p));
    }

    Json warnings = objectWithRoom(geometry.warnings.size());
    for (const auto& [id, list] : geometry.warnings)
        if (!list.empty()) appendMember(warnings, std::to_string(id), list);

    Json drives = Json::array();
    for (size_t i = 0; i < loads.drives.size(); ++i) {
        const DriveLoad& d = loads.drives[i];
        Json required = nullptr;
        if (d.required) required = Json{{"torque", d.required->torque}, {"power", d.required->power}};
        drives.push_back(Json{{"torque", d.torque},
                              {"power", d.power},
                              {"required", required},
                              {"note", driveNote(design, loads, static_cast<int>(i))}});
    }

    Json report = objectWithRoom(4);
    appendMember(report, "objects", std::move(objects));
    appendMember(report, "pairs", std::move(pairs));
    appendMember(report, "warnings", std::move(warnings));
    appendMember(report, "drives", std::move(drives));
    return report;
}

} // namespace cogsmith

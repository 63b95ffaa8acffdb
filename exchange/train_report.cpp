/*
 * Turns a train model and a list of crossed-axis pairs into one JSON object, written piece by
 * piece into a string. trainReport opens the outer object and hands the same JsonWriter from
 * helper to helper, so the order of calls is the order of the text, and a helper must close what
 * it opens. Some helpers write one value after a key the caller has just set; others set their own
 * key or add members to an open object.
 */
#include "exchange/train_report.h"

#include "train/motion.h"
#include "train/pair_loads.h"

#include <string>

namespace cogsmith {
namespace {

void writeForm(JsonWriter& w, const AngleForm& form) {
    w.beginObject().member("k", form.k).member("c", form.c).endObject();
}

void writeLink(JsonWriter& w, const LoadLink& l) {
    w.beginObject().member("childId", l.childId).member("share", l.share).member("kind", l.kind).member("T", l.T);
    // The force members appear together or not at all, so a reader can tell a link without forces
    // from one whose forces are zero.
    if (l.forces)
        w.member("Ft", l.Ft).member("Fr", l.Fr).member("Fa", l.Fa).member("balanced", l.balanced).member("Fn", l.Fn);
    w.endObject();
}

// Writes the value for the load key that writeObject sets. An empty link list still gives an empty
// array, while the optional values after it are left out when unset, not written as null or 0.
void writeLoad(JsonWriter& w, const ObjectLoad& load) {
    w.beginObject().member("Tin", load.Tin).member("Fin", load.Fin).member("Tout", load.Tout).member("power", load.power);
    w.key("links").beginArray();
    for (const LoadLink& l : load.links) writeLink(w, l);
    w.endArray();
    if (load.tension) w.member("tension", *load.tension);
    if (load.TB) w.member("TB", *load.TB);
    if (load.shaftLoad) w.member("shaftLoad", *load.shaftLoad);
    if (load.members) {
        w.key("members").beginObject();
        w.member("sun", load.members->sun).member("ring", load.members->ring).member("carrier", load.members->carrier);
        w.endObject();
    }
    if (load.outputMember != Member::None) w.member("outputMember", memberName(load.outputMember));
    if (load.planetForce) w.member("planetForce", *load.planetForce);
    w.endObject();
}

// Unlike writeForm this sets its own key, so call it while an object is open and no key is waiting
// for its value.
void writeStats(JsonWriter& w, const OutlineStats& s) {
    w.key("stats").beginObject().member("segmentsPerTooth", s.segmentsPerTooth).member("totalSegments", s.totalSegments);
    w.key("flank").beginObject().member("trochoid", s.flank.trochoid).member("involute", s.flank.involute).endObject();
    w.member("maxFitError", s.maxFitError).endObject();
}

// Adds members straight to the object writeObject has open, so a name added here must not repeat
// one written there, such as type, x or rpm. The kind decides what is read: Gear needs gear to be
// set and Internal needs ring, since both are dereferenced. Other kinds than those listed add
// nothing.
void writeGeometry(JsonWriter& w, const PartGeometry& g) {
    if (g.kind == ObjectType::Gear) {
        w.member("r", g.r).member("ra", g.ra).member("rf", g.rf).member("rb", g.rb);
        w.member("rStar", g.gear->rStar).member("undercut", g.gear->undercut);
        writeStats(w, g.gear->stats);
    } else if (g.kind == ObjectType::Internal) {
        w.member("r", g.r).member("ra", g.ra).member("rf", g.rf).member("rb", g.rb).member("rOut", g.rOut);
        w.member("tipTrimmed", g.ring->tipTrimmed).member("pointed", g.ring->pointed);
        writeStats(w, g.ring->stats);
    } else if (g.kind == ObjectType::Rack) {
        w.member("teeth", g.teeth).member("pitch", g.pitch).member("length", g.length);
    } else if (g.kind == ObjectType::Chain || g.kind == ObjectType::Belt) {
        w.member("d", g.d).member("count", g.count).member("NA", g.NA).member("NB", g.NB).member("r", g.r).member("ra", g.ra);
    } else if (g.kind == ObjectType::Planetary) {
        w.member("xs", g.xs).member("xp", g.xp).member("xr", g.xr).member("a", g.a);
        w.member("angles", g.angles).member("equal", g.equal);
    }
}

void writeObject(JsonWriter& w, const TrainModel& model, const DesignObject& object) {
    const TrainKinematics& kin = model.kinematics();
    const int id = object.id;
    w.key(std::to_string(id)).beginObject().member("type", objectTypeName(object.type));
    // An object without an entry in states still gets its type, and its load and geometry if
    // found, but no place, speed or ratio.
    if (auto s = kin.states.find(id); s != kin.states.end()) {
        const ObjectPlacement& p = s->second;
        w.member("level", p.level).member("x", p.x).member("y", p.y);
        if (p.rot) writeForm(w.key("rot"), *p.rot);
        if (p.travel) writeForm(w.key("travel"), *p.travel);
        const double rpm = objectRpm(p, kin.rpms);
        w.member("rpm", rpm);
        // The ratio is text, relative to the first speed in rpms: with rpms[0] = 1500 and an
        // object at 500, ratioText gets 0.333. An empty list or a first speed of 0 leaves nothing
        // to divide by and gives a dash.
        w.member("ratio", kin.rpms.empty() || kin.rpms[0] == 0 ? std::string("—") : ratioText(rpm / kin.rpms[0]));
    }
    const LoadFlow& loads = model.loads();
    if (auto l = loads.byId.find(id); l != loads.byId.end()) writeLoad(w.key("load"), l->second);
    const TrainGeometry& geometry = model.geometry();
    if (auto g = geometry.objects.find(id); g != geometry.objects.end()) writeGeometry(w, g->second);
    w.endObject();
}

void writePairs(JsonWriter& w, const TrainGeometry& geometry) {
    w.key("pairs").beginObject();
    // JSON keys are strings, so the numeric pair id is written as text, as the object ids are.
    for (const auto& [id, pair] : geometry.pairs) {
        w.key(std::to_string(id)).beginObject();
        w.member("kind", pairKindName(pair.kind)).member("a", pair.a).member("alphaW", pair.alphaW);
        if (pair.lag) w.member("lag", *pair.lag);
        w.member("contactRatio", pair.contactRatio).endObject();
    }
    w.endObject();
}

void writeDrives(JsonWriter& w, const Design& design, const LoadFlow& loads) {
    w.key("drives").beginArray();
    for (std::size_t i = 0; i < loads.drives.size(); ++i) {
        const DriveLoad& d = loads.drives[i];
        // The required key is set before the branch, so exactly one value, an object or null, has
        // to follow on either path.
        w.beginObject().member("torque", d.torque).member("power", d.power).key("required");
        if (d.required)
            w.beginObject().member("torque", d.required->torque).member("power", d.required->power).endObject();
        else
            w.null();
        // A drive is known by its position: driveNote gets the same index that picked the load,
        // and the array keeps the order of loads.drives.
        w.member("note", driveNote(design, loads, static_cast<int>(i))).endObject();
    }
    w.endArray();
}

// Writes exactly one value for the sizes key, null when there are no sizes. The members differ by
// alternative, so a reader should look at the pair's type first.
void writeSizes(JsonWriter& w, const std::optional<PairSizes>& sizes) {
    if (!sizes) {
        w.null();
    } else if (const WormSizes* s = std::get_if<WormSizes>(&*sizes)) {
        w.beginObject().member("ratio", s->ratio).member("a", s->a).member("lead", s->lead).member("gamma", s->gamma);
        w.member("wheelD", s->wheelD).member("selfLocking", s->selfLocking).endObject();
    } else if (const ScrewSizes* c = std::get_if<ScrewSizes>(&*sizes)) {
        w.beginObject().member("ratio", c->ratio).member("a", c->a).member("d1", c->d1).member("d2", c->d2);
        w.member("beta1", c->beta1).member("beta2", c->beta2).endObject();
    } else {
        // The last alternative is taken without a test. std::get throws std::bad_variant_access if
        // the variant holds another type, so a new kind of sizes needs its own branch above.
        const BevelSizes& b = std::get<BevelSizes>(*sizes);
        w.beginObject().member("ratio", b.ratio).member("delta1", b.delta1).member("delta2", b.delta2);
        w.member("R", b.R).member("d1", b.d1).member("d2", b.d2).member("beta1", b.beta1).member("beta2", b.beta2);
        w.member("offset", b.offset).member("b", b.b).endObject();
    }
}

void writePairLoads(JsonWriter& w, const std::optional<PairLoads>& loads) {
    if (!loads) {
        w.null();
        return;
    }
    w.beginObject().key("members").beginArray();
    for (const MemberLoad& m : loads->members)
        w.beginObject().member("T", m.T).member("Ft", m.Ft).member("Fa", m.Fa).member("Fr", m.Fr).endObject();
    w.endArray().member("Fn", loads->Fn).member("efficiency", loads->efficiency).member("sliding", loads->sliding);
    w.endObject();
}

void writeCrossedPairs(JsonWriter& w, const Design& design, const std::vector<GearPair>& pairs) {
    // Worked out once from the design, so the pairs are all loaded by the same torque and
    // direction.
    const PairDrive drive = pairDrive(design);
    w.key("gears3d").beginArray();
    for (const GearPair& pair : pairs) {
        w.beginObject().member("id", pair.id).member("type", pairTypeName(pair.type()));
        w.member("designation", pairDesignation(pair)).member("ratio", pairRatio(pair));
        writeSizes(w.key("sizes"), pairSizes(pair));
        writePairLoads(w.key("loads"), pairLoads(pair, drive.torque, drive.direction));
        w.endObject();
    }
    w.endArray();
}

} // namespace

std::string trainReport(const TrainModel& model, const std::vector<GearPair>& pairs) {
    std::string out;
    JsonWriter w(out);
    w.beginObject().key("objects").beginObject();
    for (const DesignObject& object : model.design().objects()) writeObject(w, model, object);
    w.endObject();
    writePairs(w, model.geometry());
    w.key("warnings").beginObject();
    // Ids with an empty list are skipped, so a key here means at least one warning.
    for (const auto& [id, list] : model.geometry().warnings)
        if (!list.empty()) w.member(std::to_string(id), list);
    w.endObject();
    writeDrives(w, model.design(), model.loads());
    writeCrossedPairs(w, model.design(), pairs);
    w.endObject();
    return out;
}

} // namespace cogsmith

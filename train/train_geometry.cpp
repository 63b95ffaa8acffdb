#include "train/train_geometry.h"

#include "document/numbers.h"
#include "train/planetary.h"
#include "train/transverse.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cogsmith {

namespace {

constexpr double kPi = std::numbers::pi;

std::string num(double v) { return fixedNumber(v, 6); }

template <class... T>
std::string key(const char* tag, const T&... parts) {
    std::string out = tag;
    ((out += "|", out += parts), ...);
    return out;
}

struct Node {
    int id = 0;
    const Json* object = nullptr;
    std::string type;
    std::optional<int> parent;
    std::string connection;
};

// The objects in ascending id, with their parent links read once.
std::vector<Node> readNodes(const Document& doc) {
    std::vector<Node> nodes;
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_object()) return nodes;
    for (auto it = doc["objects"].begin(); it != doc["objects"].end(); ++it) {
        const Json& o = it.value();
        if (!o.is_object()) continue;
        Node n;
        n.id = integerOr(o, "id", 0);
        n.object = &o;
        n.type = stringOr(o, "type", "");
        if (o.contains("parentId") && o["parentId"].is_number()) n.parent = o["parentId"].get<int>();
        n.connection = stringOr(o, "connection", "");
        nodes.push_back(std::move(n));
    }
    std::sort(nodes.begin(), nodes.end(), [](const Node& a, const Node& b) { return a.id < b.id; });
    return nodes;
}

const Node* findNode(const std::vector<Node>& nodes, int id) {
    auto it = std::lower_bound(nodes.begin(), nodes.end(), id, [](const Node& n, int v) { return n.id < v; });
    return it != nodes.end() && it->id == id ? &*it : nullptr;
}

std::shared_ptr<const HoleSet> cachedHoles(GeometryCache& cache, const Json* hole, const Json* screws,
                                           const HoleLimits& limits, double module) {
    Json h = hole ? *hole : Json();
    Json s = screws ? *screws : Json();
    std::string k = key("holes", writeJson(h), writeJson(s), limits.rMax ? fixedNumber(*limits.rMax, 4) : "none",
                        fixedNumber(module, 4), num(limits.rMin));
    return cache.get<HoleSet>(k, [&] {
        std::optional<HoleSpec> spec;
        if (hole) spec = holeSpecFromJson(*hole);
        std::optional<ScrewCircle> circle;
        if (screws) circle = screwCircleFromJson(*screws);
        return placeHoles(spec, circle, limits);
    });
}

const Json* member(const Json& o, const char* name) { return o.contains(name) ? &o[name] : nullptr; }

// Wheel i of a chain or belt set (an empty record when missing).
const Json& wheelRecord(const Json& o, int i) {
    static const Json empty = Json::object();
    if (!o.contains("wheels") || !o["wheels"].is_array() || o["wheels"].size() <= static_cast<size_t>(i)) return empty;
    const Json& w = o["wheels"][i];
    return w.is_object() ? w : empty;
}

void addWarnings(TrainGeometry& out, int id, const Warnings& more) {
    if (more.empty()) return;
    Warnings& list = out.warnings[id];
    list.insert(list.end(), more.begin(), more.end());
}

PartGeometry buildGear(const Document& doc, const Json& o, double tipReduction, GeometryCache& cache) {
    TransverseValues t = transverseValues(o);
    double backlash = numberOr(o, "backlash", 0) / t.m;
    double tol = partTolerance(doc, numberOr(o, "module", 0));
    int N = integerOr(o, "N", 15);
    PartGeometry g;
    g.kind = "gear";
    g.gear = cache.get<GearOutline>(
        key("gear", std::to_string(N), num(t.m), num(t.alpha), num(t.x), num(tipReduction), num(backlash), num(tol)),
        [&] {
            GearParams p;
            p.N = N;
            p.m = t.m;
            p.alpha = t.alpha;
            p.x = t.x;
            p.tipReduction = tipReduction;
            p.backlash = backlash;
            p.tol = tol;
            return externalGearOutline(p);
        });
    g.r = g.gear->r;
    g.ra = g.gear->ra;
    g.rf = g.gear->rf;
    g.rb = g.gear->rb;
    double module = numberOr(o, "module", 0);
    g.holes = cachedHoles(cache, member(o, "hole"), member(o, "screws"), holeLimits(g.rf, std::nullopt, module), module);
    return g;
}

PartGeometry buildInternal(const Document& doc, const Json& o, std::vector<RingCutter> cutters, GeometryCache& cache) {
    TransverseValues t = transverseValues(o);
    double backlash = numberOr(o, "backlash", 0) / t.m;
    double module = numberOr(o, "module", 0);
    double tol = partTolerance(doc, module);
    double rimMm = numberOr(o, "rim", 0);
    double rim = (rimMm != 0 ? rimMm : 6) / t.m;
    int N = integerOr(o, "N", 30);
    std::sort(cutters.begin(), cutters.end(),
              [](const RingCutter& a, const RingCutter& b) { return a.N != b.N ? a.N < b.N : a.x < b.x; });
    Json cutterJson = Json::array();
    for (const RingCutter& c : cutters) cutterJson.push_back(Json::array({c.N, roundHalfUp(c.x, 6)}));
    PartGeometry g;
    g.kind = "internal";
    g.ring = cache.get<InternalGearOutline>(key("ring", std::to_string(N), num(t.m), num(t.alpha), num(t.x), num(rim),
                                                num(backlash), num(tol), writeJson(cutterJson)),
                                            [&] {
                                                RingParams p;
                                                p.N = N;
                                                p.m = t.m;
                                                p.alpha = t.alpha;
                                                p.x = t.x;
                                                p.backlash = backlash;
                                                p.rim = rim;
                                                p.tol = tol;
                                                p.cutters = cutters;
                                                return internalGearOutline(p);
                                            });
    g.r = g.ring->r;
    g.ra = g.ring->ra;
    g.rf = g.ring->rf;
    g.rb = g.ring->rb;
    g.rOut = g.ring->rOut;
    g.holes = cachedHoles(cache, nullptr, member(o, "screws"), holeLimits(g.rOut, g.rf, module), module);
    return g;
}

PartGeometry buildRack(const Json& o, GeometryCache& cache) {
    TransverseValues t = transverseValues(o);
    double body = numberOr(o, "bodyHeight", 0);
    if (!(body > 0)) body = 6;
    PartGeometry g;
    g.kind = "rack";
    g.rack = cache.get<RackGeometry>(key("rack", num(t.m), num(t.alpha), num(body)),
                                     [&] { return rackGeometry(t.m, t.alpha, body); });
    double teeth = roundHalfUp(numberOr(o, "teeth", 16), 0);
    g.teeth = static_cast<int>(std::clamp(teeth, 1.0, 1e6));
    g.pitch = kPi * t.m;
    g.length = g.pitch * g.teeth;
    return g;
}

PartGeometry buildChain(const Json& o, GeometryCache& cache, WheelHubCheck (&hubChecks)[2]) {
    PartGeometry g;
    g.kind = "chain";
    const ChainSize& chain = chainSize(stringOr(o, "chain", std::string(kFallbackChainKey)));
    g.chain = chain;
    g.body = chainBodyWidth(chain);
    g.chamfer = chamferAngle(o);
    const double module = wheelSetModule(chain.p);
    for (int i = 0; i < 2; ++i) {
        const Json& w = wheelRecord(o, i);
        int N = integerOr(w, "N", i == 0 ? 18 : 12);
        g.sprockets[i] = cache.get<SprocketOutline>(key("sprocket", std::to_string(N), num(chain.p), num(chain.d1)),
                                                    [&] { return sprocketOutline(N, chain.p, chain.d1); });
        g.wheelHoles[i] = cachedHoles(cache, member(w, "hole"), member(w, "screws"),
                                      holeLimits(g.sprockets[i]->rf, std::nullopt, module), module);
        const int Nw = g.sprockets[i]->N;
        HubResult hub = chainHub(hubSpecFromJson(w.contains("hub") ? w["hub"] : Json()), chain, Nw, *g.wheelHoles[i]);
        g.hubs[i] = hub.hub;
        g.hubLimits[i] = cogsmith::hubLimits(chain, Nw, *g.wheelHoles[i]);
        hubChecks[i] = {hub, g.hubLimits[i]};
    }
    const SprocketOutline& A = *g.sprockets[0];
    const SprocketOutline& B = *g.sprockets[1];
    g.NA = A.N;
    g.NB = B.N;
    SnappedDistance snap = snapWheelDistance(A.R, B.R, A.N, B.N, chain.p, numberOr(o, "distanceTarget", 0), true);
    g.d = snap.d;
    g.count = snap.count;
    g.path = wrapPath(A.R, B.R, A.N, B.N, chain.p, g.d);
    g.r = A.R;
    g.ra = A.ra;
    return g;
}

PartGeometry buildBelt(const Json& o, GeometryCache& cache) {
    PartGeometry g;
    g.kind = "belt";
    const BeltProfile& belt = beltProfile(stringOr(o, "belt", std::string(kFallbackBeltKey)));
    g.belt = belt;
    g.flat = belt.profile == "flat";
    const double module = wheelSetModule(belt.p);
    for (int i = 0; i < 2; ++i) {
        const Json& w = wheelRecord(o, i);
        if (g.flat) {
            double D = numberOr(w, "D", i == 0 ? 30 : 50);
            if (!(D > 0)) D = 2;
            g.pulleys[i] = cache.get<PulleyOutline>(key("flat", num(D / 2)), [&] { return flatPulleyOutline(D / 2); });
        } else {
            int N = integerOr(w, "N", i == 0 ? 20 : 32);
            g.pulleys[i] = cache.get<PulleyOutline>(key("pulley", belt.key, std::to_string(N)),
                                                    [&] { return pulleyOutline(N, belt); });
        }
        double outer = g.flat ? g.pulleys[i]->R : g.pulleys[i]->rf;
        g.wheelHoles[i] = cachedHoles(cache, member(w, "hole"), member(w, "screws"),
                                      holeLimits(outer, std::nullopt, module), module);
    }
    const PulleyOutline& A = *g.pulleys[0];
    const PulleyOutline& B = *g.pulleys[1];
    const double target = numberOr(o, "distanceTarget", 0);
    if (g.flat) {
        double RA = A.R + belt.back / 2, RB = B.R + belt.back / 2;
        g.NA = 2 * kPi * RA / 2;
        g.NB = 2 * kPi * RB / 2;
        g.d = std::max(std::isfinite(target) ? target : 0.0, A.R + B.R + 2);
        g.count = 0;
        g.path = wrapPath(RA, RB, g.NA, g.NB, 2, g.d);
    } else {
        g.NA = A.N;
        g.NB = B.N;
        SnappedDistance snap = snapWheelDistance(A.R, B.R, A.N, B.N, belt.p, target, false);
        g.d = snap.d;
        g.count = snap.count;
        g.path = wrapPath(A.R, B.R, A.N, B.N, belt.p, g.d);
    }
    g.r = A.R;
    g.ra = A.ra;
    return g;
}

PartGeometry buildPlanetary(const Document& doc, const Json& o, GeometryCache& cache, Warnings& warnings) {
    TransverseValues t = transverseValues(o);
    const double module = numberOr(o, "module", 0);
    const double tol = partTolerance(doc, module);
    const double backlash = numberOr(o, "backlash", 0) / t.m;
    const double rimMm = numberOr(o, "rim", 0);
    const double rim = (rimMm != 0 ? rimMm : 6) / t.m;
    const int Ns = clampSetTeeth(numberOr(o, "sunN", 12), 4, 300);
    const int Np = clampSetTeeth(numberOr(o, "planetN", 9), 4, 300);
    const int Nr = clampSetTeeth(numberOr(o, "ringN", 30), 12, 400);
    const int n = clampPlanetCount(numberOr(o, "planets", 3));
    const double alphaDeg = t.alpha * 180 / kPi;
    const bool autoShift = !(o.contains("autoShift") && o["autoShift"].is_boolean() && !o["autoShift"].get<bool>());
    PartGeometry g;
    g.kind = "planetary";
    g.xs = autoShift ? noUndercutShift(Ns, alphaDeg) : 0;
    g.xp = autoShift ? noUndercutShift(Np, alphaDeg) : 0;
    g.set = cache.get<PlanetarySet>(key("planetary", std::to_string(Ns), std::to_string(Np), std::to_string(Nr),
                                        std::to_string(n), num(t.m), num(alphaDeg), num(g.xs), num(g.xp), num(rim),
                                        num(backlash), num(tol)),
                                    [&] {
                                        return buildPlanetarySet(Ns, Np, Nr, n, t.m, alphaDeg, g.xs, g.xp, tol, rim,
                                                                 backlash);
                                    });
    const PlanetarySet& set = *g.set;
    g.xr = set.xr;
    g.a = set.a;
    PlanetSpacing spacing = planetAngles(Ns, Nr, n);
    g.angles = spacing.angles;
    g.equal = spacing.equal;
    g.r = set.ring->r;
    g.ra = set.ring->rOut;
    g.rOut = set.ring->rOut;
    g.rf = set.sun->rf;
    g.sunHoles = cachedHoles(cache, member(o, "sunHole"), nullptr, holeLimits(set.sun->rf, std::nullopt, module), module);
    g.planetHoles =
        cachedHoles(cache, member(o, "planetHole"), nullptr, holeLimits(set.planet->rf, std::nullopt, module), module);
    g.ringHoles =
        cachedHoles(cache, nullptr, member(o, "ringScrews"), holeLimits(set.ring->rOut, set.ring->rf, module), module);
    PlanetaryCheck check;
    check.Ns = Ns;
    check.Np = Np;
    check.Nr = Nr;
    check.equal = g.equal;
    check.angles = g.angles;
    check.a = g.a;
    check.planetTip = set.planet->ra;
    check.ringRoot = set.ring->rf;
    check.module = module;
    check.sunHoles = g.sunHoles.get();
    check.planetHoles = g.planetHoles.get();
    check.ringHoles = g.ringHoles.get();
    warnings = planetaryChecks(check);
    return g;
}

} // namespace

void GeometryCache::sweep() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (used_.count(it->first)) ++it;
        else it = entries_.erase(it);
    }
    used_.clear();
}

const ToothedOutline* PartGeometry::outline() const {
    if (gear) return gear.get();
    if (ring) return ring.get();
    return nullptr;
}

std::map<int, double> tipReductions(const Document& doc) {
    std::vector<Node> nodes = readNodes(doc);
    std::map<int, double> out;
    for (const Node& n : nodes) {
        if (n.type != "gear" || n.connection != "mesh" || !n.parent) continue;
        const Node* p = findNode(nodes, *n.parent);
        if (!p || p->type != "gear" || p == &n) continue;
        TransverseValues tp = transverseValues(*p->object), tc = transverseValues(*n.object);
        WorkingMesh w = workingMesh(integerOr(*p->object, "N", 15), integerOr(*n.object, "N", 15), tp.m, tp.alpha, tp.x,
                                    tc.x, false);
        double k = std::isfinite(w.k) ? w.k : 0;
        out[n.id] = std::max(out[n.id], k);
        out[p->id] = std::max(out[p->id], k);
    }
    return out;
}

TrainGeometry buildTrainGeometry(const Document& doc, GeometryCache& cache) {
    TrainGeometry out;
    std::vector<Node> nodes = readNodes(doc);
    std::map<int, double> tips = tipReductions(doc);

    for (const Node& n : nodes) {
        const Json& o = *n.object;
        if (n.type == "gear") {
            PartGeometry g = buildGear(doc, o, tips.count(n.id) ? tips[n.id] : 0, cache);
            addWarnings(out, n.id, gearChecks(*g.gear, *g.holes));
            out.objects.emplace(n.id, std::move(g));
        } else if (n.type == "internal") {
            // Every gear it meshes with cuts it: its mesh parent and mesh children.
            std::vector<RingCutter> cutters;
            auto addCutter = [&](const Node& gearNode) {
                if (gearNode.type == "gear")
                    cutters.push_back({integerOr(*gearNode.object, "N", 15), transverseValues(*gearNode.object).x});
            };
            if (n.connection == "mesh" && n.parent)
                if (const Node* p = findNode(nodes, *n.parent)) addCutter(*p);
            for (const Node& c : nodes)
                if (c.parent == n.id && c.connection == "mesh" && c.id != n.id) addCutter(c);
            PartGeometry g = buildInternal(doc, o, std::move(cutters), cache);
            addWarnings(out, n.id, internalChecks(*g.holes));
            out.objects.emplace(n.id, std::move(g));
        } else if (n.type == "rack") {
            out.objects.emplace(n.id, buildRack(o, cache));
        } else if (n.type == "chain") {
            WheelHubCheck hubs[2];
            PartGeometry g = buildChain(o, cache, hubs);
            HoleSet holes[2] = {*g.wheelHoles[0], *g.wheelHoles[1]};
            addWarnings(out, n.id, wheelSetChecks(holes, hubs));
            out.objects.emplace(n.id, std::move(g));
        } else if (n.type == "belt") {
            PartGeometry g = buildBelt(o, cache);
            HoleSet holes[2] = {*g.wheelHoles[0], *g.wheelHoles[1]};
            addWarnings(out, n.id, wheelSetChecks(holes, nullptr));
            out.objects.emplace(n.id, std::move(g));
        } else if (n.type == "planetary") {
            Warnings checks;
            PartGeometry g = buildPlanetary(doc, o, cache, checks);
            addWarnings(out, n.id, checks);
            out.objects.emplace(n.id, std::move(g));
        }
    }

    // The pairs, in ascending child id.
    for (const Node& n : nodes) {
        if (n.connection != "mesh" || !n.parent || *n.parent == n.id) continue;
        const Node* p = findNode(nodes, *n.parent);
        if (!p) continue;
        auto pg = out.objects.find(p->id);
        auto cg = out.objects.find(n.id);
        if (pg == out.objects.end() || cg == out.objects.end()) continue;
        const PartGeometry& P = pg->second;
        const PartGeometry& C = cg->second;

        std::optional<MeshPair> pair;
        Warnings ringWarnings;
        if (P.kind == "gear" && C.kind == "gear") {
            ExternalPair e = externalPair(P.gear, C.gear);
            pair = MeshPair{"external", e.a, e.alphaW, e.lag, e.contactRatio, e};
        } else if (P.kind == "gear" && C.kind == "internal") {
            InternalPair e = internalPair(P.gear, C.ring);
            pair = MeshPair{"ringChild", e.a, e.alphaW, e.lagRing, e.contactRatio, e};
            ringWarnings = ringPairChecks(e.a, P.gear->ra, C.ring->rf, P.gear->N, C.ring->N);
        } else if (P.kind == "internal" && C.kind == "gear") {
            InternalPair e = internalPair(C.gear, P.ring);
            pair = MeshPair{"ringParent", e.a, e.alphaW, e.lagPinion, e.contactRatio, e};
            ringWarnings = ringPairChecks(e.a, C.gear->ra, P.ring->rf, C.gear->N, P.ring->N);
        } else if (P.kind == "gear" && C.kind == "rack") {
            TransverseValues t = transverseValues(*p->object);
            RackPair e = rackPair(P.gear, t.m, t.alpha);
            pair = MeshPair{"rackChild", P.gear->r + P.gear->x * P.gear->m, t.alpha, std::nullopt, e.contactRatio, e};
        } else if (P.kind == "rack" && C.kind == "gear") {
            TransverseValues t = transverseValues(*p->object);
            RackPair e = rackPair(C.gear, t.m, t.alpha);
            pair = MeshPair{"rackParent", C.gear->r + C.gear->x * C.gear->m, t.alpha, std::nullopt, e.contactRatio, e};
        }
        addWarnings(out, n.id, meshMismatchChecks(*p->object, *n.object));
        if (!pair) continue;
        addWarnings(out, n.id, ringWarnings);
        addWarnings(out, n.id, contactRatioChecks(pair->contactRatio, p->id));
        out.pairs.emplace(n.id, std::move(*pair));
    }

    cache.sweep();
    return out;
}

} // namespace cogsmith

/*
 * Turns each object of a design into outlines, holes and sizes, then joins mesh children to their
 * parents as pairs and collects warnings by object id. What an object needs from its neighbours is
 * found before it is built: tip reductions for gears, cutters for internal gears. Outlines and
 * holes go through a cache under text keys made of their inputs, so equal parts can share one
 * result. Pairs are made in a second pass, because they need both finished outlines. The cache is
 * swept last, once everything the build uses has been requested.
 */
#include "train/train_geometry.h"

#include "document/numbers.h"
#include "train/planetary.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cogsmith {

namespace {

constexpr double kPi = std::numbers::pi;

// Numbers are rounded for the keys, so values that differ only by floating-point noise lead to the
// same entry.
std::string num(double v) { return fixedNumber(v, 6); }

// Joins the tag and the parts with bars, as in "ring|60|…". The tag keeps kinds of part apart, and
// every input that changes the result must be among the parts, or two different parts would share
// one entry.
template <class... T>
std::string key(const char* tag, const T&... parts) {
    std::string out = tag;
    ((out += "|", out += parts), ...);
    return out;
}

std::shared_ptr<const HoleSet> cachedHoles(GeometryCache& cache, const WheelHoles& holes, const HoleLimits& limits,
                                           double module) {
    // The callers compute the limits from the module, and the key carries it along with both
    // radii. A missing outer radius is written as "none", so it cannot match a number.
    std::string k = key("holes", holes.holeKey, holes.screwsKey,
                        limits.rMax ? fixedNumber(*limits.rMax, 4) : "none", fixedNumber(module, 4), num(limits.rMin));
    return cache.get<HoleSet>(k, [&] { return placeHoles(holes.hole, holes.screws, limits); });
}

void addWarnings(TrainGeometry& out, int id, const Warnings& more) {
    // Returning early keeps objects without warnings out of the map, since the indexing below
    // would create an empty list for them.
    if (more.empty()) return;
    Warnings& list = out.warnings[id];
    list.insert(list.end(), more.begin(), more.end());
}

// The generator's inputs an external or internal gear shares: teeth, transverse
// module, pressure angle and shift, backlash in modules, fit tolerance in mm.
template <class Params>
Params toothParams(int N, const TransverseValues& t, double backlash, double tol) {
    Params p;
    p.N = N;
    p.m = t.m;
    p.alpha = t.alpha;
    p.x = t.x;
    p.backlash = backlash;
    p.tol = tol;
    return p;
}

template <class Outline>
void copyCircles(PartGeometry& g, const Outline& o) {
    g.r = o.r;
    g.ra = o.ra;
    g.rf = o.rf;
    g.rb = o.rb;
}

PartGeometry buildGear(const Settings& settings, const DesignObject& o, const GearFields& f, double tipReduction,
                       GeometryCache& cache) {
    TransverseValues t = transverseValues(o);
    // The design gives backlash in mm and the generator wants modules, so 0.1 mm at a transverse
    // module of 2 becomes 0.05.
    double backlash = f.backlash / t.m;
    double tol = partTolerance(settings, f.teeth.module);
    int N = f.N;
    PartGeometry g;
    g.kind = ObjectType::Gear;
    // The tip reduction is part of the key because it depends on the gear's neighbours: two gears
    // with equal fields but different mates may need different outlines.
    g.gear = cache.get<GearOutline>(
        key("gear", std::to_string(N), num(t.m), num(t.alpha), num(t.x), num(tipReduction), num(backlash), num(tol)),
        [&] {
            GearParams p = toothParams<GearParams>(N, t, backlash, tol);
            p.tipReduction = tipReduction;
            return externalGearOutline(p);
        });
    copyCircles(g, *g.gear);
    double module = f.teeth.module;
    // Needs g.rf, so it must follow copyCircles. The holes are bounded by the root circle and have
    // no inner limit.
    g.holes = cachedHoles(cache, f.holes, holeLimits(g.rf, std::nullopt, module), module);
    return g;
}

PartGeometry buildInternal(const Settings& settings, const DesignObject& o, const InternalFields& f,
                           std::vector<RingCutter> cutters, GeometryCache& cache) {
    TransverseValues t = transverseValues(o);
    double backlash = f.backlash / t.m;
    double module = f.teeth.module;
    double tol = partTolerance(settings, module);
    double rimMm = f.rim;
    // A rim of 0 stands for 6 mm. It is then converted to modules: at a transverse module of 2 the
    // default becomes 3.
    double rim = (rimMm != 0 ? rimMm : 6) / t.m;
    int N = f.N;
    // Sorted by teeth, then by shift, so that the same mates listed in another order give the same
    // key and the same ring.
    std::sort(cutters.begin(), cutters.end(),
              [](const RingCutter& a, const RingCutter& b) { return a.N != b.N ? a.N < b.N : a.x < b.x; });
    std::string cutterKey;
    for (const RingCutter& c : cutters) cutterKey += "[" + std::to_string(c.N) + "," + num(c.x) + "]";
    PartGeometry g;
    g.kind = ObjectType::Internal;
    g.ring = cache.get<InternalGearOutline>(key("ring", std::to_string(N), num(t.m), num(t.alpha), num(t.x), num(rim),
                                                num(backlash), num(tol), cutterKey),
                                            [&] {
                                                RingParams p = toothParams<RingParams>(N, t, backlash, tol);
                                                p.rim = rim;
                                                p.cutters = cutters;
                                                return internalGearOutline(p);
                                            });
    copyCircles(g, *g.ring);
    g.rOut = g.ring->rOut;
    // An internal gear's holes lie in its rim, between the root circle and the outer radius, so
    // rOut has to be set first.
    g.holes = cachedHoles(cache, f.holes, holeLimits(g.rOut, g.rf, module), module);
    return g;
}

PartGeometry buildRack(const DesignObject& o, const RackFields& f, GeometryCache& cache) {
    TransverseValues t = transverseValues(o);
    double body = f.bodyHeight;
    // Written as a negated test so that NaN falls back to 6 as well as zero and negative heights.
    if (!(body > 0)) body = 6;
    PartGeometry g;
    g.kind = ObjectType::Rack;
    // The tooth count is left out of the key because rackGeometry does not take it, so racks that
    // differ only in length share one entry.
    g.rack = cache.get<RackGeometry>(key("rack", num(t.m), num(t.alpha), num(body)),
                                     [&] { return rackGeometry(t.m, t.alpha, body); });
    g.teeth = std::clamp(f.teeth, 1, 1000000);
    // The transverse pitch: a module of 2 gives 6.283 mm, and 10 teeth then make a length of 62.83
    // mm.
    g.pitch = kPi * t.m;
    g.length = g.pitch * g.teeth;
    return g;
}

// Fills both entries of hubChecks for the caller, which passes them on to the wheel checks.
PartGeometry buildChain(const ChainFields& f, GeometryCache& cache, WheelHubCheck (&hubChecks)[2]) {
    PartGeometry g;
    g.kind = ObjectType::Chain;
    const ChainSize& chain = chainSize(f.chain);
    g.chain = chain;
    g.body = chainBodyWidth(chain);
    g.chamfer = chamferAngle(f.chamfer);
    const double module = wheelSetModule(chain.p);
    for (int i = 0; i < 2; ++i) {
        const ChainWheel& w = f.wheels[static_cast<size_t>(i)];
        int N = w.N;
        g.sprockets[i] = cache.get<SprocketOutline>(key("sprocket", std::to_string(N), num(chain.p), num(chain.d1)),
                                                    [&] { return sprocketOutline(N, chain.p, chain.d1); });
        g.wheelHoles[i] = cachedHoles(cache, w.holes, holeLimits(g.sprockets[i]->rf, std::nullopt, module), module);
        // The hub and its limits use the tooth count of the built sprocket rather than the
        // requested one, so they fit the actual outline.
        const int Nw = g.sprockets[i]->N;
        // The wheel's holes must be placed before this, since both the hub and its limits take
        // them as input.
        HubResult hub = chainHub(w.hub, chain, Nw, *g.wheelHoles[i]);
        g.hubs[i] = hub.hub;
        g.hubLimits[i] = cogsmith::hubLimits(chain, Nw, *g.wheelHoles[i]);
        hubChecks[i] = {hub, g.hubLimits[i]};
    }
    const SprocketOutline& A = *g.sprockets[0];
    const SprocketOutline& B = *g.sprockets[1];
    g.NA = A.N;
    g.NB = B.N;
    // The requested distance is snapped first, and the path is then wrapped at the snapped value.
    // Wrapping at the raw target would leave the path out of step with g.d and g.count.
    SnappedDistance snap = snapWheelDistance(A.R, B.R, A.N, B.N, chain.p, f.distanceTarget, true);
    g.d = snap.d;
    g.count = snap.count;
    g.path = wrapPath(A.R, B.R, A.N, B.N, chain.p, g.d);
    // The object's own circles are those of wheel A.
    g.r = A.R;
    g.ra = A.ra;
    return g;
}

PartGeometry buildBelt(const BeltFields& f, GeometryCache& cache) {
    PartGeometry g;
    g.kind = ObjectType::Belt;
    const BeltProfile& belt = beltProfile(f.belt);
    g.belt = belt;
    g.flat = belt.profile == BeltShape::Flat;
    const double module = wheelSetModule(belt.p);
    for (int i = 0; i < 2; ++i) {
        const BeltWheel& w = f.wheels[static_cast<size_t>(i)];
        if (g.flat) {
            double D = w.D;
            // A diameter that is zero, negative or NaN becomes 2, so the radius stays positive.
            if (!(D > 0)) D = 2;
            g.pulleys[i] = cache.get<PulleyOutline>(key("flat", num(D / 2)), [&] { return flatPulleyOutline(D / 2); });
        } else {
            int N = w.N;
            g.pulleys[i] = cache.get<PulleyOutline>(key("pulley", belt.key, std::to_string(N)),
                                                    [&] { return pulleyOutline(N, belt); });
        }
        // A flat pulley's holes are bounded by its running radius, a toothed one's by its root
        // circle.
        double outer = g.flat ? g.pulleys[i]->R : g.pulleys[i]->rf;
        g.wheelHoles[i] = cachedHoles(cache, w.holes, holeLimits(outer, std::nullopt, module), module);
    }
    const PulleyOutline& A = *g.pulleys[0];
    const PulleyOutline& B = *g.pulleys[1];
    const double target = f.distanceTarget;
    if (g.flat) {
        // The flat belt's path runs half of belt.back outside each pulley's surface.
        double RA = A.R + belt.back / 2, RB = B.R + belt.back / 2;
        // A flat belt has no teeth, so its path circumference is counted in steps of 2, the same
        // pitch that wrapPath gets below. A path radius of 10 gives 62.83/2 = 31.4, and the count
        // need not be whole.
        g.NA = 2 * kPi * RA / 2;
        g.NB = 2 * kPi * RB / 2;
        // The pulleys keep a gap of at least 2 between them: radii 10 and 15 with a target of 20
        // give 27. A target that is not finite counts as 0 and so gives this minimum.
        g.d = std::max(std::isfinite(target) ? target : 0.0, A.R + B.R + 2);
        g.count = 0;
        g.path = wrapPath(RA, RB, g.NA, g.NB, 2, g.d);
    } else {
        g.NA = A.N;
        g.NB = B.N;
        // A toothed belt takes both its distance and its count from the snapped result, as the
        // chain does, but with the last argument false.
        SnappedDistance snap = snapWheelDistance(A.R, B.R, A.N, B.N, belt.p, target, false);
        g.d = snap.d;
        g.count = snap.count;
        g.path = wrapPath(A.R, B.R, A.N, B.N, belt.p, g.d);
    }
    g.r = A.R;
    g.ra = A.ra;
    return g;
}

PartGeometry buildPlanetary(const Settings& settings, const DesignObject& o, const PlanetaryFields& f,
                            GeometryCache& cache, Warnings& warnings) {
    TransverseValues t = transverseValues(o);
    const double module = f.teeth.module;
    const double tol = partTolerance(settings, module);
    const double backlash = f.backlash / t.m;
    const double rimMm = f.rim;
    const double rim = (rimMm != 0 ? rimMm : 6) / t.m;
    // These limits must match those in solveMembers, or the drawn teeth and the computed motion
    // would disagree.
    const int Ns = clampSetTeeth(f.sunN, 4, 300);
    const int Np = clampSetTeeth(f.planetN, 4, 300);
    const int Nr = clampSetTeeth(f.ringN, 12, 400);
    const int n = clampPlanetCount(f.planets);
    // The shift and set builders take degrees, while transverseValues gives radians.
    const double alphaDeg = t.alpha * 180 / kPi;
    const bool autoShift = f.autoShift;
    PartGeometry g;
    g.kind = ObjectType::Planetary;
    // Only the sun's and the planets' shifts are chosen here, or left at 0 without autoShift. The
    // ring's shift follows from them inside buildPlanetarySet.
    g.xs = autoShift ? noUndercutShift(Ns, alphaDeg) : 0;
    g.xp = autoShift ? noUndercutShift(Np, alphaDeg) : 0;
    // The planet count changes no tooth, but the stored set keeps n and assemblyOk, so it belongs
    // in the key.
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
    // The tip radius of the set as a whole is the ring's outer edge, while rf below is the sun's
    // root circle.
    g.ra = set.ring->rOut;
    g.rOut = set.ring->rOut;
    g.rf = set.sun->rf;
    g.sunHoles = cachedHoles(cache, f.sunHoles, holeLimits(set.sun->rf, std::nullopt, module), module);
    g.planetHoles = cachedHoles(cache, f.planetHoles, holeLimits(set.planet->rf, std::nullopt, module), module);
    g.ringHoles = cachedHoles(cache, f.ringHoles, holeLimits(set.ring->rOut, set.ring->rf, module), module);
    // The check borrows raw pointers to holes that g owns, so it must run while g still holds
    // them.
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
    // Replaces what the caller passed in; the caller then files the result under the object's id.
    warnings = planetaryChecks(check);
    return g;
}

// The parent of a mesh connection; null for anything else (and for an object
// that names itself).
const DesignObject* meshParent(const Design& design, const DesignObject& o) {
    if (o.connection != Connection::Mesh) return nullptr;
    // A missing parent comes out as null too, because null never equals the object's own address.
    const DesignObject* p = design.parentOf(o);
    return p == &o ? nullptr : p;
}

// Every gear an internal gear meshes with cuts it: its mesh parent and mesh children.
std::vector<RingCutter> ringCutters(const Design& design, const DesignObject& ring) {
    std::vector<RingCutter> cutters;
    // Mates that are not external gears are skipped, so a ring without a meshing gear ends up with
    // no cutters.
    auto addCutter = [&](const DesignObject& gear) {
        if (auto* f = gear.as<GearFields>()) cutters.push_back({f->N, transverseValues(gear).x});
    };
    if (const DesignObject* p = meshParent(design, ring)) addCutter(*p);
    for (int childId : design.childrenOf(ring.id)) {
        const DesignObject* c = design.find(childId);
        // The parent was added above, so children add only their own cutters, and a ring listed as
        // its own child is left out.
        if (c && c->connection == Connection::Mesh && c->id != ring.id) addCutter(*c);
    }
    return cutters;
}

} // namespace

// Drops entries not marked as used since the last sweep, then clears the marks for the next build.
// Erasing returns the next iterator, which keeps the loop valid. A dropped part lives on for as
// long as someone holds a shared pointer to it.
void GeometryCache::sweep() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (used_.count(it->first)) ++it;
        else it = entries_.erase(it);
    }
    used_.clear();
}

// Null for racks, chains, belts and planetary sets, whose builders set neither gear nor ring, so
// callers must test it.
const ToothedOutline* PartGeometry::outline() const {
    if (gear) return gear.get();
    if (ring) return ring.get();
    return nullptr;
}

// Covers meshes between two external gears only. A gear with several mates keeps the largest
// reduction: meshes asking for 0.05 and 0.12 give 0.12 on all its teeth. Gears without such a mesh
// are absent from the map.
std::map<int, double> tipReductions(const Design& design) {
    std::map<int, double> out;
    for (const DesignObject& n : design.objects()) {
        const GearFields* child = n.as<GearFields>();
        const DesignObject* p = child ? meshParent(design, n) : nullptr;
        const GearFields* parent = p ? p->as<GearFields>() : nullptr;
        if (!parent) continue;
        // Module and pressure angle are the parent's for both gears; the child adds only its teeth
        // and its shift.
        TransverseValues tp = transverseValues(*p), tc = transverseValues(n);
        WorkingMesh w = workingMesh(parent->N, child->N, tp.m, tp.alpha, tp.x, tc.x, false);
        double k = std::isfinite(w.k) ? w.k : 0;
        // Indexing creates a 0 on first use, so a negative reduction never gets through. The
        // failed case is set to 0 just above, which keeps NaN out of the maximum.
        out[n.id] = std::max(out[n.id], k);
        out[p->id] = std::max(out[p->id], k);
    }
    return out;
}

TrainGeometry buildTrainGeometry(const Design& design, GeometryCache& cache) {
    TrainGeometry out;
    // Must come before any gear is built, because a gear's outline depends on all its external
    // mates, children included.
    std::map<int, double> tips = tipReductions(design);
    const Settings& settings = design.settings;

    for (const DesignObject& n : design.objects()) {
        if (auto* f = n.as<GearFields>()) {
            auto tip = tips.find(n.id);
            // Gears missing from the map have no external mate and keep their full tips.
            PartGeometry g = buildGear(settings, n, *f, tip != tips.end() ? tip->second : 0, cache);
            addWarnings(out, n.id, gearChecks(*g.gear, *g.holes));
            // The checks read g before it is moved into the map on this line, so the two steps
            // cannot be swapped.
            out.objects.emplace(n.id, std::move(g));
        } else if (auto* f = n.as<InternalFields>()) {
            PartGeometry g = buildInternal(settings, n, *f, ringCutters(design, n), cache);
            addWarnings(out, n.id, internalChecks(*g.holes));
            out.objects.emplace(n.id, std::move(g));
        } else if (auto* f = n.as<RackFields>()) {
            out.objects.emplace(n.id, buildRack(n, *f, cache));
        } else if (auto* f = n.as<ChainFields>()) {
            WheelHubCheck hubs[2];
            PartGeometry g = buildChain(*f, cache, hubs);
            // The check takes the two wheels' holes as one array, so they are copied out of their
            // separate shared pointers.
            HoleSet holes[2] = {*g.wheelHoles[0], *g.wheelHoles[1]};
            addWarnings(out, n.id, wheelSetChecks(holes, hubs));
            out.objects.emplace(n.id, std::move(g));
        } else if (auto* f = n.as<BeltFields>()) {
            PartGeometry g = buildBelt(*f, cache);
            HoleSet holes[2] = {*g.wheelHoles[0], *g.wheelHoles[1]};
            // Belt wheels have no hub data, hence the null.
            addWarnings(out, n.id, wheelSetChecks(holes, nullptr));
            out.objects.emplace(n.id, std::move(g));
        } else if (auto* f = n.as<PlanetaryFields>()) {
            Warnings checks;
            PartGeometry g = buildPlanetary(settings, n, *f, cache, checks);
            addWarnings(out, n.id, checks);
            out.objects.emplace(n.id, std::move(g));
        }
    }

    // The pairs, in ascending child id.
    for (const DesignObject& n : design.objects()) {
        // A separate pass, since a parent may come later in the design than its child and must
        // already have its outline.
        const DesignObject* p = meshParent(design, n);
        if (!p) continue;
        auto pg = out.objects.find(p->id);
        auto cg = out.objects.find(n.id);
        if (pg == out.objects.end() || cg == out.objects.end()) continue;
        const PartGeometry& P = pg->second;
        const PartGeometry& C = cg->second;
        using T = ObjectType;

        std::optional<MeshPair> pair;
        Warnings ringWarnings;
        // The pair's third number is the play on the child: an internal child takes lagRing, a
        // gear inside an internal parent takes lagPinion. Combinations not listed, such as a rack
        // with an internal gear, leave the pair empty.
        if (P.kind == T::Gear && C.kind == T::Gear) {
            ExternalPair e = externalPair(P.gear, C.gear);
            pair = MeshPair{PairKind::External, e.a, e.alphaW, e.lag, e.contactRatio, e};
        } else if (P.kind == T::Gear && C.kind == T::Internal) {
            // The pinion goes first whether it is the parent or the child, so the two internal
            // cases swap their arguments.
            InternalPair e = internalPair(P.gear, C.ring);
            pair = MeshPair{PairKind::RingChild, e.a, e.alphaW, e.lagRing, e.contactRatio, e};
            ringWarnings = ringPairChecks(e.a, P.gear->ra, C.ring->rf, P.gear->N, C.ring->N);
        } else if (P.kind == T::Internal && C.kind == T::Gear) {
            InternalPair e = internalPair(C.gear, P.ring);
            pair = MeshPair{PairKind::RingParent, e.a, e.alphaW, e.lagPinion, e.contactRatio, e};
            ringWarnings = ringPairChecks(e.a, C.gear->ra, P.ring->rf, C.gear->N, P.ring->N);
        } else if (P.kind == T::Gear && C.kind == T::Rack) {
            TransverseValues t = transverseValues(*p);
            RackPair e = rackPair(P.gear, t.m, t.alpha);
            // The distance runs from the gear's centre to the rack's reference line: r = 20, x =
            // 0.25 and m = 2 give 20.5. Rack pairs carry no play value.
            pair = MeshPair{PairKind::RackChild, P.gear->r + P.gear->x * P.gear->m, t.alpha, std::nullopt, e.contactRatio, e};
        } else if (P.kind == T::Rack && C.kind == T::Gear) {
            TransverseValues t = transverseValues(*p);
            RackPair e = rackPair(C.gear, t.m, t.alpha);
            pair = MeshPair{PairKind::RackParent, C.gear->r + C.gear->x * C.gear->m, t.alpha, std::nullopt, e.contactRatio, e};
        }
        // Added before the test for a pair, so a mesh that cannot form one still reports its
        // mismatches.
        addWarnings(out, n.id, meshMismatchChecks(*p, n));
        if (!pair) continue;
        addWarnings(out, n.id, ringWarnings);
        addWarnings(out, n.id, contactRatioChecks(pair->contactRatio, p->id));
        // Stored under the child's id, which is unique because a child has a single parent. The
        // pair is moved out, so its contact ratio is read first.
        out.pairs.emplace(n.id, std::move(*pair));
    }

    // Sweeping earlier would discard entries that later objects of this build still ask for.
    cache.sweep();
    return out;
}

} // namespace cogsmith

/*
 * Walks the chosen objects and breaks each into placed rigid parts. For each id a collector looks
 * up the design object, its geometry and its placement, then appends what the geometry's kind
 * calls for: one part for a gear, an internal gear or a rack, several for planetary, chain and
 * belt sets. Placement angles are forms evaluated at the given drive angles, so one geometry
 * serves any position. The collect flags decide how much of a part is filled in, from bare poses
 * up to solids with outlines and decor. Objects lacking the needed geometry or placement add
 * nothing.
 */
#include "exchange/export_parts.h"

#include "document/json.h"
#include "train/part_labels.h"
#include "geometry/belt.h"
#include "train/planetary.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cogsmith {
namespace {

constexpr double kPi = std::numbers::pi;

// A part's own frame placed in the world: centre and turn.
struct Frame {
    double x = 0, y = 0, theta = 0;
    Point map(Point p) const {
        const double c = std::cos(theta), s = std::sin(theta);
        return {x + p.x * c - p.y * s, y + p.x * s + p.y * c};
    }
};

// The face width of a part's solid, mm; 5 when the object gives none (chain
// sets, whose body width comes from the chain).
double thicknessOf(const DesignObject& object) {
    const double t = std::visit(
        [](const auto& fields) -> double {
            if constexpr (requires { fields.thickness; }) return fields.thickness;
            else return 0;
        },
        object.fields);
    // The test is t > 0 so that a zero, negative or NaN width falls back to 5 as well.
    return t > 0 ? t : 5;
}

// The object's tooth form with its groove width settled (chain and belt sets
// are spur). `opposite` swaps the hand (the planets and the ring of a planetary set).
Helix helixOf(const DesignObject& object, double thickness, bool opposite = false) {
    Helix h = object.helix;
    // The hand is swapped on the copy before the groove width is computed, because grooveWidth is
    // handed the whole helix; the design object keeps its own hand.
    if (opposite) h.hand = h.hand == Hand::Left ? Hand::Right : Hand::Left;
    h.gap = grooveWidth(h, thickness);
    return h;
}

// The tooth system's module, or `fallback` for a type without one.
double moduleOf(const DesignObject& object, double fallback) {
    const ToothSystem* teeth = object.toothSystem();
    return teeth ? teeth->module : fallback;
}

std::vector<Loop> joined(const std::vector<Loop>& a, const HoleSet* holes) {
    std::vector<Loop> out = a;
    if (holes) out.insert(out.end(), holes->loops.begin(), holes->loops.end());
    return out;
}

// Collects parts in the order object() is called for the ids and hands them over through take(),
// which moves the list out and so belongs at the end. The document, design, geometry, kinematics
// and angles are held by reference and must outlive the collector; the flags are a copy.
class Collector {
public:
    Collector(const Document& doc, const Design& design, const TrainGeometry& geometry, const TrainKinematics& kin,
              const DriveAngles& angles, CollectFlags flags)
        : doc_(doc), design_(design), geometry_(geometry), kin_(kin), angles_(angles), flags_(flags) {}

    // An id must be known to the design, the geometry and the kinematics, else it is passed over.
    // Nothing remembers ids already handled, so the same id given twice yields its parts twice.
    void object(int id) {
        const DesignObject* o = design_.find(id);
        auto g = geometry_.objects.find(id);
        auto s = kin_.states.find(id);
        if (!o || g == geometry_.objects.end() || s == kin_.states.end()) return;
        const PartGeometry& geo = g->second;
        const ObjectPlacement& place = s->second;
        const std::string key = flags_.posesOnly ? std::string() : solidKey(doc_, id);
        // The pointer checks here let gear(), internal(), rack() and planetary() dereference their
        // geometry at once; chain() and belt() test their own size row and profile first.
        if (geo.kind == ObjectType::Gear && geo.gear) gear(*o, geo, place, key);
        else if (geo.kind == ObjectType::Internal && geo.ring) internal(*o, geo, place, key);
        else if (geo.kind == ObjectType::Rack && geo.rack) rack(*o, geo, place, key);
        else if (geo.kind == ObjectType::Planetary && geo.set) planetary(*o, geo, place, key);
        else if (geo.kind == ObjectType::Chain) chain(*o, geo, place, key);
        else if (geo.kind == ObjectType::Belt) belt(*o, geo, place, key);
    }

    std::vector<ExportPart> take() { return std::move(parts_); }

private:
    double value(const std::optional<AngleForm>& form) const { return form ? evaluateForm(*form, angles_) : 0; }

    // A part's loops and holes; none when only poses are wanted.
    std::vector<Loop> outline(const std::vector<Loop>& loops, const HoleSet* holes) const {
        return flags_.posesOnly ? std::vector<Loop>{} : joined(loops, holes);
    }

    // Starts a part with its loops in its own frame and in the world.
    ExportPart& add(const DesignObject& o, std::string name, double thickness, std::vector<Loop> local, const Frame& f,
                    std::string key) {
        ExportPart p;
        p.id = o.id;
        p.name = std::move(name);
        p.thickness = thickness;
        p.localLoops = std::move(local);
        p.pose = {f.x, f.y, f.theta, std::nullopt, 0};
        p.key = std::move(key);
        if (!flags_.light && !flags_.posesOnly)
            for (const Loop& loop : p.localLoops) p.world.push_back(mapPath(loop, [&](Point q) { return f.map(q); }));
        parts_.push_back(std::move(p));
        // The reference points into parts_ and is good only until the next part is appended, so a
        // caller has to finish this part before it starts another.
        return parts_.back();
    }

    // Centre marks, guide circles and the label of a round part.
    void decorate(ExportPart& part, const DesignObject& o, const Frame& f, double markHalf, const std::vector<double>& guides,
                  const std::optional<LabelPlace>& label) {
        if (flags_.light || flags_.posesOnly) return;
        const double h = markHalf;
        part.marks.push_back({f.map({-h, 0}), f.map({h, 0})});
        part.marks.push_back({f.map({0, -h}), f.map({0, h})});
        for (double r : guides)
            if (r > 0 && std::isfinite(r)) part.guides.push_back({f.x, f.y, r});
        if (!label) return;
        // The strokes come in the part's own frame and are moved in place, so the text turns with
        // the part.
        for (Polyline& line : labelStrokes(o, *label, design_.settings.unitSystem)) {
            for (Point& q : line) q = f.map(q);
            part.labels.push_back(std::move(line));
        }
    }

    // Half the length of a centre mark: 12 percent of the radius, held between 1.6 and 4. A radius
    // of 10 gives 1.6 rather than 1.2, 20 gives 2.4, and 50 gives 4 rather than 6.
    static double gearMark(double r) { return std::max(1.6, std::min(4.0, 0.12 * r)); }
    // Label size limit that grows with the module until m / 3 reaches 1.5. Module 3 gives 0.7, and
    // module 4.5 or more gives 1.05.
    static double gearSizeMax(double m) { return 0.7 * std::min(1.5, m / 3); }
    static double ringSizeMax(double m) { return 0.9 * std::min(1.5, m / 3); }

    MeshSource solid(const ToothedOutline& outline, const HoleSet* holes, const Helix& helix, double radius,
                     std::optional<double> grooveR) const {
        if (flags_.posesOnly) return {};
        return wheelSolid(outline, holes, helix, radius, grooveR);
    }

    // The first outline loop is taken as the toothed one and kept apart from the others, which
    // join the holes as plain loops. An outline without loops leaves the teeth empty.
    static SolidSpec wheelSolid(const ToothedOutline& outline, const HoleSet* holes, const Helix& helix,
                                double radius, std::optional<double> grooveR) {
        SolidSpec solid;
        if (!outline.loops.empty()) solid.teeth = {outline.loops.front()};
        for (size_t i = 1; i < outline.loops.size(); ++i) solid.plain.push_back(outline.loops[i]);
        if (holes) solid.plain.insert(solid.plain.end(), holes->loops.begin(), holes->loops.end());
        solid.helix = helix;
        solid.radius = radius;
        solid.grooveR = grooveR;
        return solid;
    }

    void gear(const DesignObject& o, const PartGeometry& g, const ObjectPlacement& s, const std::string& key) {
        const GearOutline& G = *g.gear;
        const HoleSet* holes = g.holes.get();
        const double t = thicknessOf(o);
        const Frame f{s.x, s.y, value(s.rot)};
        ExportPart& p = add(o, o.displayName(), t, outline(G.loops, holes), f, key);
        // The groove radius lies a quarter of G.m inside G.rf: with 2 and 12.5 it comes to 12.
        p.source = solid(G, holes, helixOf(o, t), G.r, G.rf - 0.25 * G.m);
        const double m = moduleOf(o, G.m);
        const double sMax = gearSizeMax(m);
        decorate(p, o, f, gearMark(G.r), {G.rf, G.rb, G.r, G.ra},
                 LabelPlace{PartMember::Body, holes ? holes->centre : 0, G.rf, sMax, 0.85 * G.rf - 3 * sMax, holes});
    }

    void internal(const DesignObject& o, const PartGeometry& g, const ObjectPlacement& s, const std::string& key) {
        const InternalGearOutline& R = *g.ring;
        const HoleSet* holes = g.holes.get();
        const double t = thicknessOf(o);
        const Frame f{s.x, s.y, value(s.rot)};
        ExportPart& p = add(o, o.displayName(), t, outline(R.loops, holes), f, key);
        // On a ring the teeth point inwards, so the quarter of R.m is added where a gear subtracts
        // it.
        p.source = solid(R, holes, helixOf(o, t), R.r, R.rf + 0.25 * R.m);
        const double m = moduleOf(o, R.m);
        decorate(p, o, f, gearMark(R.r), {R.rf, R.rb, R.r, R.ra},
                 LabelPlace{PartMember::Body, R.rf, R.rOut, ringSizeMax(m), std::nullopt, holes});
    }

    void rack(const DesignObject& o, const PartGeometry& g, const ObjectPlacement& s, const std::string& key) {
        if (!s.rack) return;
        const RackFrame& frame = *s.rack;
        RackWindow window;
        if (frame.window) {
            window = *frame.window;
        } else {
            // No window from the layout: the rack's own teeth, centred on the pinion.
            window.mode = RackDisplay::Length;
            window.teeth = g.teeth;
            window.k0 = -(g.teeth / 2);
            window.x0 = window.k0 * g.pitch;
            window.x1 = (g.teeth - g.teeth / 2) * g.pitch;
        }
        const double shift = wrapRackTravel(window, g.pitch, value(s.travel));
        const ToothRange range = rackToothRange(window, g.pitch, shift);
        // The bar is cut to this range, so the range is part of the solid's identity. First -4 and
        // last 3 give "|-4..3".
        const std::string teeth = "|" + std::to_string(range.first) + ".." + std::to_string(range.last);
        if (flags_.posesOnly) {
            ExportPart part;
            part.id = o.id;
            // This pose holds the same values as the full branch below, so a bar collected earlier
            // can be moved with it while the key tail is unchanged.
            part.pose = {frame.O.x, frame.O.y, std::atan2(frame.ex.y, frame.ex.x), frame, shift};
            part.key = teeth;
            parts_.push_back(std::move(part));
            return;
        }
        RackOutline bar = g.rack->outline(range.first, range.last);
        if (bar.segs.empty()) return;
        const double t = thicknessOf(o);
        ExportPart part;
        part.id = o.id;
        part.name = o.displayName();
        part.thickness = t;
        part.localLoops = {bar.segs};
        if (!flags_.light) {
            part.world.push_back(mapPath(bar.segs, [&](Point q) {
                // The shift is applied along the rack's own x axis before the frame places the
                // point. A point at x = 2 with a shift of 1.5 stands 3.5 along ex. The loop in
                // localLoops stays unshifted, as the pose carries the shift.
                return frame.O + (q.x + shift) * frame.ex + q.y * frame.ey;
            }));
        }
        SolidSpec solid;
        solid.teeth = {bar.segs};
        solid.helix = helixOf(o, t);
        solid.rack = true;
        // The same quarter-of-m allowance as on a gear, here as a height below zero: hf 2.5 and m
        // 2 give -3.
        solid.grooveY = -g.rack->hf - 0.25 * g.rack->m;
        part.source = std::move(solid);
        part.pose.x = frame.O.x;
        part.pose.y = frame.O.y;
        part.pose.rot = std::atan2(frame.ex.y, frame.ex.x);
        part.pose.frame = frame;
        part.pose.shift = shift;
        part.key = key + teeth;
        parts_.push_back(std::move(part));
    }

    void planetary(const DesignObject& o, const PartGeometry& g, const ObjectPlacement& s, const std::string& key) {
        const PlanetarySet& set = *g.set;
        if (!set.sun || !set.planet || !set.ring) return;
        const std::string name = o.displayName();
        const double t = thicknessOf(o);
        const double m = moduleOf(o, set.sun->m);
        const double mt = set.sun->m;
        // External gears mesh with opposite hands and an internal gear with the same hand, so the
        // sun keeps the object's hand while the planets and the ring take the other.
        const Helix own = helixOf(o, t), opposite = helixOf(o, t, true);

        const InternalGearOutline& R = *set.ring;
        const HoleSet* ringHoles = g.ringHoles.get();
        const Frame fr{s.x, s.y, value(s.ring)};
        ExportPart& ring = add(o, name + " ring", t, outline(R.loops, ringHoles), fr, key + "|ring");
        ring.source = solid(R, ringHoles, opposite, R.r, R.rf + 0.25 * mt);
        decorate(ring, o, fr, 3, {R.r},
                 LabelPlace{PartMember::Ring, R.rf, R.rOut, ringSizeMax(m), std::nullopt, ringHoles});

        const double sMax = gearSizeMax(m);
        auto member = [&](const GearOutline& G, const HoleSet* holes, const Frame& f, std::string partName,
                          PartMember which, const Helix& helix) {
            // The key names the member and not its number, so all planets of a set share one key
            // and can share one cached solid.
            const std::string memberKey = key + "|" + std::string(partMemberName(which));
            ExportPart& p = add(o, std::move(partName), t, outline(G.loops, holes), f, memberKey);
            p.source = solid(G, holes, helix, G.r, G.rf - 0.25 * mt);
            decorate(p, o, f, std::max(1.6, 0.12 * G.r), {G.r},
                     LabelPlace{which, holes ? holes->centre : 0, G.rf, sMax, 0.85 * G.rf - 3 * sMax, holes});
        };
        member(*set.sun, g.sunHoles.get(), Frame{s.x, s.y, value(s.sun)}, name + " sun", PartMember::Sun, own);
        for (size_t i = 0; i < s.planets.size(); ++i) {
            // phi places the planet's centre at distance g.a from the set's centre, and rot turns
            // the planet about its own centre. With g.a 30 and phi a quarter turn, the planet
            // stands 30 further along y.
            const double phi = evaluateForm(s.planets[i].phi, angles_);
            const Frame fp{s.x + g.a * std::cos(phi), s.y + g.a * std::sin(phi), evaluateForm(s.planets[i].rot, angles_)};
            member(*set.planet, g.planetHoles.get(), fp, name + " planet " + std::to_string(i + 1), PartMember::Planet,
                   opposite);
        }
    }

    // Wheel B of a chain or belt set stands at the far end of the set's axis.
    Frame wheelFrame(const ObjectPlacement& s, int wheel) const {
        if (wheel == 0) return {s.x, s.y, value(s.A)};
        return {s.bx, s.by, value(s.B)};
    }

    void chain(const DesignObject& o, const PartGeometry& g, const ObjectPlacement& s, const std::string& key) {
        if (!g.chain) return;
        const std::string name = o.displayName();
        const double p = g.chain->p;
        for (int i = 0; i < 2; ++i) {
            if (!g.sprockets[i]) continue;
            const SprocketOutline& S = *g.sprockets[i];
            const HoleSet* holes = g.wheelHoles[i].get();
            const Frame f = wheelFrame(s, i);
            const std::string side = i == 0 ? "A" : "B";
            ExportPart& part = add(o, name + " sprocket " + side, g.body, outline(S.loops, holes), f,
                                   key + "|" + side);
            SprocketSpec spec;
            if (!S.loops.empty() && !flags_.posesOnly) spec.outline = S.loops.front();
            if (holes && !flags_.posesOnly) spec.holes = holes->loops;
            spec.body = g.body;
            spec.chamfer = g.chamfer;
            spec.rStart = S.rFlank;
            if (g.hubs[i]) spec.hub = HubSolid{g.hubs[i]->r, g.hubs[i]->w, g.hubs[i]->side};
            part.source = std::move(spec);
            part.topZ = g.body / 2;
            std::vector<double> guides = {S.R};
            if (g.hubs[i]) guides.push_back(g.hubs[i]->r);
            const double sMax = std::max(0.8, p / 12);
            decorate(part, o, f, 3, guides,
                     LabelPlace{i == 0 ? PartMember::WheelA : PartMember::WheelB, holes ? holes->centre : 0, S.rf, sMax,
                                0.8 * S.rf - 3 * sMax, holes});
        }
        // NA divides below, and the negated test also turns away NaN; without a chain parameter
        // the links have no position on the run.
        if (!flags_.belts || !s.chainParam || !(g.NA > 0)) return;
        // The links, each rigid, pin to pin along the run.
        const double psi = s.psi.value_or(0);
        const Frame path{s.x, s.y, psi};
        // Turns an angle into pitches: with NA = 20 one pitch is a twentieth of a turn, so 36
        // degrees give a start of 2.
        const double start = value(s.chainParam) / (2 * kPi / g.NA);
        const ChainSize& row = *g.chain;
        for (int i = 0; i < g.count; ++i) {
            const Point a = path.map(g.path.pos(start + i).point);
            const Point b = path.map(g.path.pos(start + i + 1).point);
            ExportPart link;
            link.id = o.id;
            link.name = name + " link " + std::to_string(i + 1);
            link.thickness = row.b1 + 4 * row.t;
            // Kinds alternate from Outer at i = 0, so links 1 and 3 are Outer and link 2 is Inner.
            const LinkKind kind = i % 2 == 1 ? LinkKind::Inner : LinkKind::Outer;
            link.source = LinkSpec{kind, row};
            // The link's origin sits on its first pin and its x axis points at the next one, a
            // straight chord even where the run is curved.
            link.pose = {a.x, a.y, std::atan2(b.y - a.y, b.x - a.x), std::nullopt, 0};
            // The key leaves out the object's own key: a link's solid depends only on the chain
            // row and the kind, so equal links can share one across sets.
            link.key = "link|" + row.key + "|" + linkKindName(kind);
            parts_.push_back(std::move(link));
        }
    }

    void belt(const DesignObject& o, const PartGeometry& g, const ObjectPlacement& s, const std::string& key) {
        if (!g.belt) return;
        const std::string name = o.displayName();
        const double t = thicknessOf(o);
        for (int i = 0; i < 2; ++i) {
            if (!g.pulleys[i]) continue;
            const PulleyOutline& P = *g.pulleys[i];
            const HoleSet* holes = g.wheelHoles[i].get();
            const Frame f = wheelFrame(s, i);
            const std::string side = i == 0 ? "A" : "B";
            ExportPart& part = add(o, name + " pulley " + side, t, outline(P.loops, holes), f, key + "|" + side);
            part.source = solid(P, holes, Helix{}, P.R, std::nullopt);
            decorate(part, o, f, 3, {g.flat ? P.Ro : P.R}, std::nullopt);
        }
        if (!flags_.belts) return;
        const BeltProfile& profile = *g.belt;
        BeltStripSpec strip;
        strip.back = profile.back;
        strip.a = profile.a;
        strip.bendRadius = std::min(g.path.RA, g.path.RB);
        double start = 0;
        if (g.flat) {
            // The run's length in millimetres decides the element count.
            const double length = g.path.total * g.path.p;
            // Elements are about 20 mm long at most, and there are at least 8. 500 mm gives 25 of
            // 20 mm, 510 mm gives 26 of about 19.6 mm, and 100 mm gives 8 of 12.5 mm. The 1e-9
            // keeps rounding noise just above a whole number from adding an element.
            strip.count = std::max(8, static_cast<int>(std::ceil(length / 20 - 1e-9)));
            strip.pitch = length / strip.count;
        } else {
            if (!flags_.posesOnly) strip.tooth = beltToothOutline(profile);
            strip.pitch = profile.p;
            strip.count = g.count;
            if (s.chainParam && g.NA > 0) start = value(s.chainParam) / (2 * kPi / g.NA);
        }
        // Also stops a NaN pitch. The pulleys added above stay in the list when the strip is
        // dropped.
        if (!(strip.count > 0) || !(strip.pitch > 0)) return;
        ExportPart part;
        part.id = o.id;
        part.name = name + " belt";
        part.thickness = t;
        part.source = std::move(strip);
        part.pose = {s.x, s.y, s.psi.value_or(0), std::nullopt, 0};
        part.path = g.path;
        part.pathStart = start;
        part.key = key + "|belt";
        parts_.push_back(std::move(part));
    }

    const Document& doc_;
    const Design& design_;
    const TrainGeometry& geometry_;
    const TrainKinematics& kin_;
    const DriveAngles& angles_;
    CollectFlags flags_;
    std::vector<ExportPart> parts_;
};

} // namespace

// Resolves the selection to ids and runs them through one collector, so parts come out grouped by
// object in the order of the ids. A Selected request without a selection leaves the list empty and
// returns no parts.
std::vector<ExportPart> collectExportParts(const Document& doc, const Design& design, const TrainGeometry& geometry,
                                           const TrainKinematics& kinematics, const PartSelection& which,
                                           const DriveAngles& angles, CollectFlags flags) {
    std::vector<int> ids;
    switch (which.kind) {
    case PartSelection::Kind::All: ids = kinematics.order; break;
    case PartSelection::Kind::Selected:
        if (which.selected) ids = {*which.selected};
        break;
    case PartSelection::Kind::List: ids = which.ids; break;
    }
    Collector collector(doc, design, geometry, kinematics, angles, flags);
    for (int id : ids) collector.object(id);
    return collector.take();
}

} // namespace cogsmith

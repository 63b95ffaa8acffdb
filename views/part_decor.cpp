/*
 * Builds the flat decorations of a train's objects: guide circles or rack guide lines, centre
 * marks, first-tooth markers and labels. objectDecors picks a builder by the geometry's kind, and
 * the builder appends its entries to the output list, one per wheel or a single one for a rack.
 * Wheels share one assembly step, which also decides whether a label is drawn. Sizes follow the
 * module, the chain pitch or a radius, some of them held within limits. Geometry that is missing
 * adds no entry.
 */
#include "views/part_decor.h"

#include "geometry/belt.h"
#include "train/part_labels.h"
#include "train/planetary.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cogsmith {
namespace {

constexpr double kPi = std::numbers::pi;

// Half size of the centre mark, 12% of the radius held between 1.6 and 4: radius 20 gives 2.4, and
// the limits take over below about 13.3 and above about 33.3.
double gearMark(double r) { return std::max(1.6, std::min(4.0, 0.12 * r)); }
// Grows with the module up to m = 4.5, then stays at 1.05; module 2 gives about 0.47. The ring
// version has the same cap but a larger factor, 0.6 at module 2.
double gearSizeMax(double m) { return 0.7 * std::min(1.5, m / 3); }
double ringSizeMax(double m) { return 0.9 * std::min(1.5, m / 3); }

// The marker of an internal gear: in the middle of the first tooth space's
// depth, half a pitch on from +x.
Point ringMarker(const InternalGearOutline& ring) {
    // Half a pitch is π/N, 3° for 60 teeth. Without teeth the angle falls back to 0 instead of
    // dividing by zero.
    const double mid = (ring.ra + ring.rf) / 2, half = ring.N > 0 ? kPi / ring.N : 0;
    return {mid * std::cos(half), mid * std::sin(half)};
}

// Works for one object during one call: it keeps a reference to the object, which must outlive it.
class Decorator {
public:
    Decorator(const DesignObject& object, UnitSystem unitSystem, bool labels)
        : object_(object), unitSystem_(unitSystem), labels_(labels) {
        const ToothSystem* teeth = object.toothSystem();
        m_ = teeth ? teeth->module : 2;
    }

    // A wheel's decor: its guides, centre mark, marker and label.
    PartDecor wheel(std::vector<GuideRing> guides, double markHalf, Point marker, double markerR, PartMember member,
                    bool fixed, const std::optional<LabelPlace>& label) const {
        PartDecor d;
        d.guides = std::move(guides);
        d.markHalf = markHalf;
        d.marker = FirstToothMarker{marker, markerR, member, fixed};
        // Needs both the caller's switch and a place; belt wheels pass no place and so stay
        // without a label even when labels are on.
        if (labels_ && label) d.label = labelStrokes(object_, *label, unitSystem_);
        return d;
    }

    void gear(const PartGeometry& g, std::vector<PartDecor>& out) const {
        const GearOutline& W = *g.gear;
        const double sMax = gearSizeMax(m_);
        out.push_back(wheel({{GuideKind::Root, W.rf}, {GuideKind::Base, W.rb}, {GuideKind::Ref, W.r},
                             {GuideKind::Tip, W.ra}},
                            gearMark(W.r), {W.r, 0}, 0.39 * m_, PartMember::Body, false,
                            LabelPlace{PartMember::Body, g.holes ? g.holes->centre : 0, W.rf, sMax,
                                       0.85 * W.rf - 3 * sMax, g.holes.get()}));
    }

    // Unlike a gear's, the label goes in the rim between R.rf and R.rOut, since the middle of a
    // ring is open.
    void internal(const PartGeometry& g, std::vector<PartDecor>& out) const {
        const InternalGearOutline& R = *g.ring;
        out.push_back(wheel({{GuideKind::Root, R.rf}, {GuideKind::Base, R.rb}, {GuideKind::Ref, R.r},
                             {GuideKind::Tip, R.ra}},
                            gearMark(R.r), ringMarker(R), 0.39 * m_, PartMember::Body, false,
                            LabelPlace{PartMember::Body, R.rf, R.rOut, ringSizeMax(m_), std::nullopt, g.holes.get()}));
    }

    // Entries come out as ring, sun, then one per placed planet, so three planets give five. With
    // no placed planets only the ring and sun remain.
    void planetary(const PartGeometry& g, const ObjectPlacement& s, std::vector<PartDecor>& out) const {
        const PlanetarySet& set = *g.set;
        const InternalGearOutline& R = *set.ring;
        out.push_back(wheel({{GuideKind::Root, R.rf}, {GuideKind::Ref, R.r}, {GuideKind::Tip, R.ra}}, 3, ringMarker(R),
                            0.39 * m_, PartMember::Ring, false,
                            LabelPlace{PartMember::Ring, R.rf, R.rOut, ringSizeMax(m_), std::nullopt,
                                       g.ringHoles.get()}));
        // The planets show no guides, and their markers only follow the
        // carrier: they are never grabbed.
        const double sMax = gearSizeMax(m_);
        auto member = [&](const GearOutline& W, const HoleSet* holes, PartMember which) {
            const bool planet = which == PartMember::Planet;
            std::vector<GuideRing> guides;
            if (!planet) guides = {{GuideKind::Root, W.rf}, {GuideKind::Ref, W.r}, {GuideKind::Tip, W.ra}};
            // Passing `planet` as the fixed flag is what marks a planet's marker as not to be
            // grabbed; the sun goes through the same code with the flag off.
            return wheel(std::move(guides), std::max(1.6, 0.12 * W.r), {W.r, 0}, 0.39 * m_, which, planet,
                         LabelPlace{which, holes ? holes->centre : 0, W.rf, sMax, 0.85 * W.rf - 3 * sMax, holes});
        };
        out.push_back(member(*set.sun, g.sunHoles.get(), PartMember::Sun));
        for (size_t k = 0; k < s.planets.size(); ++k)
            out.push_back(member(*set.planet, g.planetHoles.get(), PartMember::Planet));
    }

    void chain(const PartGeometry& g, std::vector<PartDecor>& out) const {
        const double p = g.chain->p;
        // A twelfth of the pitch but at least 0.8, which applies below a pitch of 9.6; a pitch of
        // 12.7 gives about 1.06.
        const double sMax = std::max(0.8, p / 12);
        for (int i = 0; i < 2; ++i) {
            // A missing sprocket is skipped, so the list can hold a single entry; tell the wheels
            // apart by the marker's member, not by position.
            if (!g.sprockets[i]) continue;
            const SprocketOutline& S = *g.sprockets[i];
            const HoleSet* holes = g.wheelHoles[i].get();
            const PartMember side = i == 0 ? PartMember::WheelA : PartMember::WheelB;
            out.push_back(wheel({{GuideKind::Root, S.rf}, {GuideKind::Ref, S.R}, {GuideKind::Tip, S.ra}}, 3,
                                {S.rf - 0.35 * p, 0}, 0.09 * p, side, false,
                                LabelPlace{side, holes ? holes->centre : 0, S.rf, sMax, 0.8 * S.rf - 3 * sMax, holes}));
        }
    }

    // Belt wheels carry no label.
    void belt(const PartGeometry& g, std::vector<PartDecor>& out) const {
        for (int i = 0; i < 2; ++i) {
            if (!g.pulleys[i]) continue;
            const PulleyOutline& P = *g.pulleys[i];
            // On a flat belt's pulley the reference and tip circles coincide at Ro, while a
            // toothed one takes its reference from R. The marker's radius is 4% of the wheel's,
            // never under 0.4, so small pulleys keep a visible one.
            out.push_back(wheel({{GuideKind::Ref, g.flat ? P.Ro : P.R}, {GuideKind::Tip, P.Ro}}, 3,
                                {0.75 * (g.flat ? P.R : P.rf), 0}, std::max(0.4, 0.04 * (g.flat ? P.R : P.Ro)),
                                i == 0 ? PartMember::WheelA : PartMember::WheelB, false, std::nullopt));
        }
    }

    // The guide lines across the window; no centre mark, marker or label.
    void rack(const PartGeometry& g, const ObjectPlacement& s, std::vector<PartDecor>& out) const {
        const RackGeometry& r = *g.rack;
        const RackWindow w = rackDisplayWindow(g, s);
        // Returning before anything is appended leaves the list empty; the negated test also
        // catches a NaN pitch.
        if (!s.rack || w.teeth < 1 || !(r.p > 0)) return; // a rack without teeth to show is no part
        PartDecor d;
        // Heights are measured from the reference line at 0, with the tip above it and the root
        // below.
        d.rackGuides = {{GuideKind::Ref, 0}, {GuideKind::Tip, r.ha}, {GuideKind::Root, -r.hf}};
        d.rackX0 = w.x0;
        d.rackX1 = w.x1;
        // The guides travel with the rack only when its real length is shown; in other display
        // modes they stay with the window.
        d.rackGuidesMove = w.mode == RackDisplay::Length;
        out.push_back(std::move(d));
    }

private:
    const DesignObject& object_;
    UnitSystem unitSystem_;
    bool labels_;
    double m_ = 2; // the tooth system's module; 2 for chain and belt sets
};

} // namespace

std::string_view guideKindName(GuideKind kind) {
    switch (kind) {
    case GuideKind::Root: return "root";
    case GuideKind::Base: return "base";
    case GuideKind::Tip: return "tip";
    case GuideKind::Ref: break;
    }
    return "ref";
}

// A window from the placement wins; otherwise the full tooth count is laid out about the origin.
RackWindow rackDisplayWindow(const PartGeometry& g, const ObjectPlacement& s) {
    if (s.rack && s.rack->window) return *s.rack->window;
    RackWindow w;
    w.mode = RackDisplay::Length;
    w.teeth = g.teeth;
    // Integer halving puts the odd tooth on the positive side: 7 teeth run from −3 to 4 pitches,
    // and x1 takes the remainder so that the width stays 7 pitches.
    w.k0 = -(g.teeth / 2);
    w.x0 = w.k0 * g.pitch;
    w.x1 = (g.teeth - g.teeth / 2) * g.pitch;
    return w;
}

// Kind and geometry must both match, or the list comes back empty. A planetary set needs all three
// outlines because its builder dereferences each one; chain and belt builders check their wheels
// one by one.
std::vector<PartDecor> objectDecors(const DesignObject& object, const PartGeometry& g, const ObjectPlacement& s,
                                    UnitSystem unitSystem, bool labels) {
    std::vector<PartDecor> out;
    const Decorator decor(object, unitSystem, labels);
    if (g.kind == ObjectType::Gear && g.gear) decor.gear(g, out);
    else if (g.kind == ObjectType::Internal && g.ring) decor.internal(g, out);
    else if (g.kind == ObjectType::Rack && g.rack) decor.rack(g, s, out);
    else if (g.kind == ObjectType::Planetary && g.set && g.set->sun && g.set->planet && g.set->ring)
        decor.planetary(g, s, out);
    else if (g.kind == ObjectType::Chain && g.chain) decor.chain(g, out);
    else if (g.kind == ObjectType::Belt && g.belt) decor.belt(g, out);
    return out;
}

} // namespace cogsmith

/*
 * Computes how two toothed parts run together: working angle and distance, the stretch of the line
 * of action where teeth touch, contact ratio and play. workingMesh comes first, since the other
 * values follow from its angle and distance; the pair functions then limit the contact by tip and
 * root radii and store the range sLo to sHi. The contact methods later pass that range to
 * contactPoints to find the touching teeth at a given angle. Each pair function has a form for
 * finished outlines, and the wheel pairs also have one that builds the outlines from parameters
 * first.
 */
#include "train/mesh_pairs.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cogsmith {

namespace {

constexpr double kPi = std::numbers::pi;

// Into (−π, π].
double reduceAngle(double u) {
    // fmod keeps the sign and leaves a value within one turn either way, so a single correction is
    // enough: 1.5π becomes −0.5π, and −π becomes π.
    u = std::fmod(u, 2 * kPi);
    if (u > kPi) u -= 2 * kPi;
    if (u <= -kPi) u += 2 * kPi;
    return u;
}

std::vector<ContactPoint> mirrored(std::vector<ContactPoint> points) {
    for (ContactPoint& p : points) p.y = -p.y;
    return points;
}

} // namespace

std::string_view pairKindName(PairKind kind) {
    switch (kind) {
    case PairKind::External: return "external";
    case PairKind::RingChild: return "ringChild";
    case PairKind::RingParent: return "ringParent";
    case PairKind::RackChild: return "rackChild";
    case PairKind::RackParent: return "rackParent";
    }
    return "";
}

WorkingMesh workingMesh(int N1, int N2, double m, double alpha, double x1, double x2, bool internal) {
    WorkingMesh w;
    // Tooth sums in floating point: no count may overflow them.
    const double teethSum = static_cast<double>(N1) + N2;
    const double teethDiff = static_cast<double>(N2) - N1;
    if (!internal) {
        double sum = x1 + x2;
        // Shifted gears run at the angle whose involute is inv α + 2 tan α · (x1 + x2) / (N1 +
        // N2). Without a net shift the angle is α itself and needs no inversion.
        w.alphaW = sum == 0 ? alpha : involuteInverse(involute(alpha) + 2 * std::tan(alpha) * sum / teethSum);
        double a0 = m * teethSum / 2.0;
        w.a = a0 * std::cos(alpha) / std::cos(w.alphaW);
        // The distance grows by less than the sum of the shifts, and k shortens the tips by the
        // difference to keep their clearance. For 50 teeth in all, m = 2, α = 20° and a shift sum
        // of 0.5, a rises from 50 to about 50.94 and k is about 0.03.
        w.k = std::max(0.0, sum - (w.a - a0) / m);
        return w;
    }
    double diff = x2 - x1;
    // Equal shifts cancel in an internal pair. Taking α directly also avoids dividing by the tooth
    // difference in that case.
    w.alphaW = std::abs(diff) < 1e-12 ? alpha
                                      : involuteInverse(involute(alpha) + 2 * std::tan(alpha) * diff / teethDiff);
    w.a = m * teethDiff / 2.0 * std::cos(alpha) / std::cos(w.alphaW);
    return w;
}

// For rb = 30 and radius 50 this is 40. A radius inside the base circle gives 0 rather than NaN.
double lineDistance(double rb, double radius) { return std::sqrt(std::max(0.0, radius * radius - rb * rb)); }

std::vector<ContactPoint> contactPoints(const GearOutline& gear, double t, double alphaW, double sLo, double sHi) {
    std::vector<ContactPoint> out;
    if (gear.N <= 0) return out;
    // T1 is where the line of action touches the base circle and D is its unit direction, at right
    // angles to the radius through T1.
    const Point T1{gear.rb * std::cos(-alphaW), gear.rb * std::sin(-alphaW)};
    const Point D{std::sin(alphaW), std::cos(alphaW)};
    const double base = t + gear.psi + involute(gear.alpha) + alphaW;
    for (int j = 0; j < gear.N; ++j) {
        // An involute flank meets the line at a distance equal to the arc unrolled from the base
        // circle, hence rb times an angle. Neighbouring teeth lie one base pitch apart: rb = 30
        // and N = 20 give 9.42 mm. Without the reduction, whole turns in t would push teeth out of
        // the range.
        double h = gear.rb * reduceAngle(base + 2 * kPi * j / gear.N);
        if (h >= sLo - 1e-9 && h <= sHi + 1e-9) {
            Point p = T1 + h * D;
            out.push_back({p.x, p.y, h});
        }
    }
    return out;
}

std::map<std::string, Point> lineOfActionPoints(const GearOutline& gear, double alphaW,
                                                const std::vector<std::pair<std::string, double>>& distances) {
    const Point T1{gear.rb * std::cos(-alphaW), gear.rb * std::sin(-alphaW)};
    const Point D{std::sin(alphaW), std::cos(alphaW)};
    std::map<std::string, Point> out;
    for (const auto& [name, s] : distances) out[name] = T1 + s * D;
    return out;
}

double ExternalPair::driven(double t) const {
    double N1 = gear1->N, N2 = gear2->N;
    // π turns gear 2 to face gear 1 and π / N2 is half a tooth pitch. The minus sign is the
    // reversal of an external mesh, and lag moves gear 2 to one end of its play.
    return kPi + kPi / N2 - (N1 / N2) * t + lag;
}

std::vector<ContactPoint> ExternalPair::contacts(double t, bool loadedSide) const {
    if (loadedSide) return contactPoints(*gear1, t, alphaW, sLo, sHi);
    // The other flank is the mirror image: solving for −t and flipping y gives its contacts at t.
    return mirrored(contactPoints(*gear1, -t, alphaW, sLo, sHi));
}

std::map<std::string, Point> ExternalPair::lineOfAction() const {
    return lineOfActionPoints(*gear1, alphaW, {{"T1", 0}, {"T2", Lt}, {"start", sLo}, {"end", sHi}});
}

ExternalPair externalPair(GearRef gear1, GearRef gear2) {
    ExternalPair p;
    const GearOutline& g1 = *gear1;
    const GearOutline& g2 = *gear2;
    WorkingMesh w = workingMesh(g1.N, g2.N, g1.m, g1.alpha, g1.x, g2.x, false);
    p.alphaW = w.alphaW;
    p.a = w.a;
    p.Lt = w.a * std::sin(w.alphaW);
    p.pb = 2 * kPi * g1.rb / g1.N;
    // Gear 2's distances run from its own tangent point, so they are subtracted from Lt. Contact
    // ends at gear 1's tip or gear 2's inner limit, whichever comes first, and the start is found
    // the same way with the roles swapped.
    p.sHi = std::min(lineDistance(g1, g1.ra), p.Lt - lineDistance(g2, g2.rStar));
    p.sLo = std::max(lineDistance(g1, g1.rStar), p.Lt - lineDistance(g2, g2.ra));
    p.contactRatio = (p.sHi - p.sLo) / p.pb;
    // Both gears' gaps are added as arcs on their base circles, then turned into an angle on gear
    // 2.
    p.lag = g2.rb > 0 ? (g1.dPsi * g1.rb + g2.dPsi * g2.rb) / g2.rb : 0;
    p.ratio = static_cast<double>(g1.N) / g2.N;
    // Moved last: g1 and g2 refer to the outlines, which stay alive in the pair, while the
    // parameters are empty afterwards.
    p.gear1 = std::move(gear1);
    p.gear2 = std::move(gear2);
    return p;
}

ExternalPair externalPair(GearParams gear1, GearParams gear2, double tol, double backlash) {
    WorkingMesh w = workingMesh(gear1.N, gear2.N, gear1.m, gear1.alpha, gear1.x, gear2.x, false);
    for (GearParams* g : {&gear1, &gear2}) {
        g->tipReduction = w.k;
        g->backlash = backlash / 2;
        g->tol = tol;
    }
    return externalPair(std::make_shared<const GearOutline>(externalGearOutline(gear1)),
                        std::make_shared<const GearOutline>(externalGearOutline(gear2)));
}

std::vector<ContactPoint> InternalPair::contactsLocal(double t, bool loadedSide) const {
    if (loadedSide) return contactPoints(*pinion, t, alphaW, sLo, sHi);
    return mirrored(contactPoints(*pinion, -t, alphaW, sLo, sHi));
}

std::map<std::string, Point> InternalPair::lineOfActionLocal(bool loadedSide) const {
    auto points = lineOfActionPoints(*pinion, alphaW, {{"T1", 0}, {"T2", -Lt}, {"start", sLo}, {"end", sHi}});
    if (!loadedSide)
        for (auto& entry : points) entry.second = mirrorY(entry.second);
    return points;
}

InternalPair internalPair(GearRef pinion, RingRef ring) {
    InternalPair p;
    const GearOutline& g = *pinion;
    const InternalGearOutline& r = *ring;
    WorkingMesh w = workingMesh(g.N, r.N, g.m, g.alpha, g.x, r.x, true);
    p.alphaW = w.alphaW;
    p.a = w.a;
    p.Lt = w.a * std::sin(w.alphaW);
    p.pb = 2 * kPi * g.rb / g.N;
    p.sHi = lineDistance(g, g.ra);
    // The ring's tangent point lies on the same side as the pinion's, Lt behind it, so a ring tip
    // 45 along its own line with Lt = 40 starts contact at 5.
    p.sLo = std::max(lineDistance(g, g.rStar), lineDistance(r, r.ra) - p.Lt);
    p.contactRatio = (p.sHi - p.sLo) / p.pb;
    // One gap in mm, given as an angle on either wheel: 0.06 mm is 0.001 rad on a base radius of
    // 60 and 0.003 rad on 20.
    double gap = g.dPsi * g.rb + r.dPsi * r.rb;
    p.lagRing = r.rb > 0 ? gap / r.rb : 0;
    p.lagPinion = g.rb > 0 ? gap / g.rb : 0;
    p.ratio = static_cast<double>(r.N) / g.N;
    p.pinion = std::move(pinion);
    p.ring = std::move(ring);
    return p;
}

InternalPair internalPair(GearParams pinion, RingParams ring, double tol, double backlash) {
    pinion.backlash = backlash / 2;
    pinion.tol = tol;
    pinion.tipReduction = 0;
    ring.backlash = backlash / 2;
    ring.tol = tol;
    // Replaces whatever cutters the caller set, so the ring is shaped for this pinion alone.
    ring.cutters = {RingCutter{pinion.N, pinion.x}};
    return internalPair(std::make_shared<const GearOutline>(externalGearOutline(pinion)),
                        std::make_shared<const InternalGearOutline>(internalGearOutline(ring)));
}

std::vector<ContactPoint> RackPair::contacts(double t) const { return contactPoints(*gear, t, alpha, sLo, sHi); }

RackPair rackPair(GearRef gear, double m, double alpha) {
    RackPair p;
    const GearOutline& g = *gear;
    p.alpha = alpha;
    p.pb = 2 * kPi * g.rb / g.N;
    // Where the line of action crosses the rack's tip line, one module inside its pitch line. With
    // r = 20, m = 2, α = 20° and no shift this is (18 − 17.66) / 0.342, about 0.99 mm. α must not
    // be 0, as its sine divides.
    double sTip = (g.r + g.x * m - m - g.rb * std::cos(alpha)) / std::sin(alpha);
    p.sHi = lineDistance(g, g.ra);
    p.sLo = std::max(lineDistance(g, g.rStar), sTip);
    p.contactRatio = (p.sHi - p.sLo) / p.pb;
    p.gear = std::move(gear);
    return p;
}

} // namespace cogsmith

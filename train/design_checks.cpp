/*
 * Compares already solved gear geometry with fixed limits and returns the findings as warning
 * texts. Each check fills a fresh list and keeps nothing between calls, so callers may run them in
 * whatever order suits them. Messages come out in the order of the tests, with hole and hub
 * findings merged in from their own helpers.
 */
#include "train/design_checks.h"

#include "document/numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace cogsmith {

namespace {

void append(Warnings& out, const Warnings& more) { out.insert(out.end(), more.begin(), more.end()); }

} // namespace

Warnings gearChecks(const GearOutline& gear, const HoleSet& holes) {
    Warnings out = holeWarnings(holes, "");
    if (gear.undercut && gear.rStar > 1.02 * gear.rb) out.push_back(kUndercutWarning);
    return out;
}

Warnings internalChecks(const HoleSet& holes) { return holeWarnings(holes, ""); }

// `hubs` may be null, which skips the hub tests; otherwise it must point to two entries, as
// `holes` must.
Warnings wheelSetChecks(const HoleSet holes[2], const WheelHubCheck* hubs) {
    Warnings out;
    for (int wheel = 0; wheel < 2; ++wheel) append(out, holeWarnings(holes[wheel], wheelPart(wheel)));
    if (hubs)
        for (int wheel = 0; wheel < 2; ++wheel) append(out, hubWarnings(hubs[wheel].result, wheel, hubs[wheel].limits));
    return out;
}

Warnings planetaryChecks(const PlanetaryCheck& set) {
    Warnings out;
    const int n = static_cast<int>(set.angles.size());
    // The n > 0 test also guards the division: 12 + 48 teeth over 7 planets gives 8.57, over none
    // nothing is reported.
    if (!set.equal && n > 0)
        out.push_back("Planets can't be equally spaced: (Ns+Nr)/n = " +
                      twoDecimals(double(set.Ns + set.Nr) / n) + " is not a whole number");
    if (set.Nr != set.Ns + 2 * set.Np) out.push_back(kPlanetRingTeethWarning);
    if (set.a + set.planetTip > set.ringRoot + 1e-9) out.push_back(kPlanetTipsWarning);
    if (n > 1) {
        // Snapped planets of an unequal set sit closer than the even chord.
        double closest = std::numeric_limits<double>::infinity();
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j) {
                double gap = std::fmod(std::abs(set.angles[j] - set.angles[i]), 2 * std::numbers::pi);
                // Folds the difference to the shorter way round, so 350° counts as 10°.
                gap = std::min(gap, 2 * std::numbers::pi - gap);
                closest = std::min(closest, 2 * set.a * std::sin(gap / 2));
            }
        // The chord between centres less two tip radii is the clearance: a = 30 at 120° gives
        // 51.96, and tips of 10 leave 31.96.
        if (closest - 2 * set.planetTip < 0.5 * set.module) out.push_back(kPlanetsCollideWarning);
    }
    if (set.sunHoles) append(out, holeWarnings(*set.sunHoles, "sun gear "));
    if (set.planetHoles) append(out, holeWarnings(*set.planetHoles, "planet gear "));
    if (set.ringHoles) append(out, holeWarnings(*set.ringHoles, "ring gear "));
    return out;
}

Warnings meshMismatchChecks(const DesignObject& parent, const DesignObject& child) {
    Warnings out;
    const ToothSystem* p = parent.toothSystem();
    const ToothSystem* c = child.toothSystem();
    // Two objects without teeth match, one without does not; module and pressure angle must be
    // exactly equal.
    const bool sameTeeth = (!p && !c) || (p && c && p->module == c->module && p->pressureAngle == c->pressureAngle);
    if (!sameTeeth) out.push_back(kModuleMismatchWarning);
    if (parent.helix.form != child.helix.form || std::abs(parent.helix.angle - child.helix.angle) > 1e-9)
        out.push_back(kHelixMismatchWarning);
    return out;
}

Warnings ringPairChecks(double a, double pinionTip, double ringRoot, int pinionN, int ringN) {
    Warnings out;
    // The slack of 1e-9 keeps rounding from reporting tips that just touch the root.
    if (a + pinionTip > ringRoot + 1e-9) out.push_back(kPinionTipsWarning);
    if (ringN - pinionN < 8) out.push_back(kRingTeethWarning);
    return out;
}

Warnings contactRatioChecks(double contactRatio, int parentId) {
    // Written as a negation so that a NaN ratio yields no warning.
    if (!(contactRatio < 1)) return {};
    return {"Contact ratio " + twoDecimals(contactRatio) + " < 1 with #" + std::to_string(parentId)};
}

} // namespace cogsmith

/*
 * Builds a sun, planet and ring set, spaces its planets, solves how its members turn and counts
 * its tooth contacts. The sun–planet pair comes first, because its working pressure angle fixes
 * the ring's shift and the planet it yields is the one paired with the ring. For the motion, two
 * members are known from their roles and the third follows from the Willis relation. The ring
 * phase (Np + 1)·π/Nr enters both the geometry and the motion, so the two formulas must stay
 * equal.
 */
#include "train/planetary.h"

#include "document/numbers.h"
#include "geometry/external_gear.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace cogsmith {

namespace {

constexpr double kPi = std::numbers::pi;

// Keeps at least one coefficient, even when there are no drives.
AngleForm zeroForm(int drives) {
    AngleForm f;
    f.k.assign(static_cast<size_t>(std::max(drives, 1)), 0.0);
    return f;
}

// a·f + b·g + c (g may be shorter or longer than f).
AngleForm combine(double a, const AngleForm& f, double b, const AngleForm& g, double c = 0) {
    AngleForm out;
    out.k.assign(std::max(f.k.size(), g.k.size()), 0.0);
    for (size_t i = 0; i < f.k.size(); ++i) out.k[i] += a * f.k[i];
    for (size_t i = 0; i < g.k.size(); ++i) out.k[i] += b * g.k[i];
    out.c = a * f.c + b * g.c + c;
    return out;
}

} // namespace

// NaN and infinity give 3. The clamp works on the double before the cast, so a huge value cannot
// overflow the int: 4.6 gives 5, 0 gives 1 and 1e20 gives 12.
int clampPlanetCount(double planets) {
    if (!std::isfinite(planets)) return 3;
    return static_cast<int>(std::clamp(roundHalfUp(planets, 0), 1.0, 12.0));
}

int clampSetTeeth(double teeth, int lo, int hi) {
    if (!std::isfinite(teeth)) return lo;
    return static_cast<int>(std::clamp(roundHalfUp(teeth, 0), double(lo), double(hi)));
}

PlanetarySet buildPlanetarySet(int Ns, int Np, int Nr, int n, double m, double alphaDeg, double xs, double xp,
                               double tol, double rim, double backlash) {
    PlanetarySet s;
    const double alpha = alphaDeg * kPi / 180;
    GearParams sun, planet;
    sun.N = Ns;
    planet.N = Np;
    sun.m = planet.m = m;
    sun.alpha = planet.alpha = alpha;
    sun.x = xs;
    planet.x = xp;
    s.sunPlanet = externalPair(sun, planet, tol, backlash);
    s.sun = s.sunPlanet.gear1;
    s.planet = s.sunPlanet.gear2;
    s.alphaW = s.sunPlanet.alphaW;
    s.a = s.sunPlanet.a;

    // The ring shift that gives the planet–ring mesh the same working pressure
    // angle, so both meshes share the carrier radius when Nr = Ns + 2·Np.
    s.xr = xp + (involute(s.alphaW) - involute(alpha)) * (Nr - Np) / (2 * std::tan(alpha));
    RingParams ring;
    ring.N = Nr;
    ring.m = m;
    ring.alpha = alpha;
    ring.x = s.xr;
    ring.rim = rim;
    // The planet already carries its half of the backlash, so the ring takes only the other half.
    ring.backlash = backlash / 2;
    ring.tol = tol;
    ring.cutters = {RingCutter{Np, xp}};
    s.ring = std::make_shared<const InternalGearOutline>(internalGearOutline(ring));
    // The planet as the sun pair made it (tip reduction and half the backlash).
    s.planetRing = internalPair(s.planet, s.ring);

    s.n = n;
    // The carrier's share of the sun's turn while the ring is held: 20 sun and 60 ring teeth give
    // 20/80 = 0.25.
    s.carrierRatio = double(Ns) / (Ns + Nr);
    // Counted in half pitches π/Nr: Np = 20 gives 21 of them, so the ring sits half a pitch off,
    // while Np = 19 gives 20, which is whole pitches.
    s.ringRotation = (Np + 1) * kPi / Nr;
    // n > 0 must be tested first, or the remainder could divide by zero. With 20, 20 and 60 teeth,
    // 4 planets pass (80 % 4 = 0) and 3 do not (80 % 3 = 2).
    s.assemblyOk = n > 0 && (Ns + Nr) % n == 0 && Nr == Ns + 2 * Np;
    s.lagPlanet = s.sunPlanet.lag;
    s.lagRing = s.planetRing.lagRing;
    return s;
}

PlanetSpacing planetAngles(int Ns, int Nr, int n) {
    PlanetSpacing out;
    n = std::max(n, 1);
    const double b = 2 * kPi / std::max(Ns + Nr, 1);
    for (int i = 0; i < n; ++i) {
        const double ideal = i * 2 * kPi / n;
        // With Ns = 20 and Nr = 60 the step b is 4.5°. Three planets want 120°, which is 26.67
        // steps, and get 27 steps or 121.5°, so the spacing is unequal; four want 90°, exactly 20
        // steps.
        const double snapped = roundHalfUp(ideal / b, 0) * b;
        if (std::abs(snapped - ideal) > 1e-9) out.equal = false;
        out.angles.push_back(snapped);
    }
    return out;
}

MemberForms solveMembers(const DesignObject& set, const AngleForm& input, const std::vector<Drive>& drives,
                         double ringOffset, int driveCount) {
    static const PlanetaryFields defaults;
    const PlanetaryFields* fields = set.as<PlanetaryFields>();
    const PlanetaryFields& f = fields ? *fields : defaults;
    // Clamped to the same limits as the geometry, so motion and outlines agree on the teeth, and
    // held as doubles so the ratios below are not integer divisions.
    const double Ns = clampSetTeeth(f.sunN, 4, 300);
    const double Np = clampSetTeeth(f.planetN, 4, 300);
    const double Nr = clampSetTeeth(f.ringN, 12, 400);
    const double w = (Np + 1) * kPi / Nr + ringOffset;

    auto known = [&](Member member) {
        const Role role = f.role(member);
        if (role == Role::Input) return input;
        AngleForm form = zeroForm(driveCount);
        // The search skips drive 0 and takes the first match. With no match within the form's
        // coefficients the member stays at zero, as if it were fixed.
        if (role == Role::Input2)
            for (size_t i = 1; i < drives.size() && i < form.k.size(); ++i)
                if (drives[i].objectId == set.id && drives[i].member == member) {
                    form.k[i] = 1;
                    break;
                }
        return form; // fixed, and an output before the relation below
    };

    MemberForms out;
    for (Member member : {Member::Sun, Member::Carrier, Member::Ring})
        if (f.role(member) == Role::Output) {
            out.outputMember = member;
            break;
        }
    out.sun = known(Member::Sun);
    out.carrier = known(Member::Carrier);
    out.ring = known(Member::Ring);
    // The Willis relation (θs − θc)/(θr − θc) = −Nr/Ns, with the ring's phase w.
    if (out.outputMember == Member::Ring) {
        // With 20 and 60 teeth and the carrier held, the ring turns by −1/3 of the sun's angle,
        // plus w.
        out.ring = combine(1 + Ns / Nr, out.carrier, -Ns / Nr, out.sun, w);
    } else if (out.outputMember == Member::Carrier) {
        // The same relation solved for the carrier: with 20 and 60 teeth it is 0.75·ring +
        // 0.25·sun − 0.75·w.
        out.carrier = combine(Nr / (Nr + Ns), out.ring, Ns / (Nr + Ns), out.sun, -Nr * w / (Nr + Ns));
    } else {
        out.sun = combine(1 + Nr / Ns, out.carrier, -Nr / Ns, out.ring, Nr / Ns * w);
    }
    return out;
}

int countSetContacts(const PlanetarySet& set, const ObjectPlacement& placement, const std::vector<double>& driveAngles,
                     const std::vector<double>& driveDirs) {
    if (placement.flankSet == 0 || !placement.sun || !placement.carrier) return 0;
    double dir = placement.loadDir;
    // With no load direction given, the sun's rate relative to the carrier decides which flank
    // drives.
    if (dir == 0) dir = formRate(*placement.sun, driveDirs) - formRate(*placement.carrier, driveDirs);
    const double s = placement.flankSet * dir;
    const double sunAngle = evaluateForm(*placement.sun, driveAngles);
    int total = 0;
    for (const PlanetPlacement& p : placement.planets) {
        const double phi = evaluateForm(p.phi, driveAngles);
        // Both meshes are looked at from the planet's own direction, so the sun's and the planet's
        // angles are taken relative to phi.
        const double t = sunAngle - phi;
        // Only the sign of s matters: a negative one mirrors the sun's angle here and is passed as
        // a flag to the ring mesh below.
        total += static_cast<int>(set.sunPlanet.contacts(s < 0 ? -t : t, true).size());
        const double planetAngle = evaluateForm(p.rot, driveAngles);
        total += static_cast<int>(set.planetRing.contactsLocal(planetAngle - phi, s < 0).size());
    }
    return total;
}

} // namespace cogsmith

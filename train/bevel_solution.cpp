#include "train/bevel_solution.h"

#include "geometry/wheel_build.h"
#include "train/bevel_profile.h"
#include "train/space_vector.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cogsmith {

namespace {

using namespace space;

constexpr double kPi = std::numbers::pi;
// The pinion's tilt in the pitch plane is sought within ±55°.
constexpr double kMaxTilt = 55 * kPi / 180;

double signOf(double v) { return v < 0 ? -1 : 1; }

// The gear of the pair stands still in the world; the pinion is fitted to it
// at the mean pitch point M, tilted by ε in the pitch plane.
struct GearSide {
    double sigma = 0;     // shaft angle
    double mm = 0;        // mean transverse module of the gear
    Vec d{}, f{}, M{}, t{};
};

const Vec kDown{0, 0, -1}; // the gear's axis
const Vec kAcross{1, 0, 0};

// The pinion that meshes with the gear (spiral angle β at M) when tilted by ε.
struct PinionFit {
    Vec T{};           // the tooth direction at M
    Vec g{};           // the pinion's pitch element through M
    Vec J{};           // its axis
    double delta = 0;  // its pitch cone
    double beta = 0;   // its spiral angle at M
    double m = 0;      // its mean transverse module
    double rho = 0;    // its mean cone distance
    Vec apex{};
    double offset = 0; // how far its axis passes the gear's
};

PinionFit fitPinion(const GearSide& s, int N1, double beta, double eps) {
    PinionFit p;
    p.T = unit(s.d + std::tan(beta) * s.t);
    const double mn = s.mm * std::cos(beta);
    p.g = unit(std::cos(eps) * s.d + std::sin(eps) * kAcross);
    const double D = dot(kDown, p.g), F = dot(kDown, s.f);
    p.delta = std::atan2(F, D) + std::acos(std::clamp(std::cos(s.sigma) / std::hypot(D, F), -1.0, 1.0));
    p.J = unit(std::cos(p.delta) * p.g + std::sin(p.delta) * s.f);
    const Vec l = unit(cross(p.J, p.g));
    p.beta = std::atan(dot(p.T, l) / dot(p.T, p.g));
    p.m = mn / std::cos(p.beta);
    p.rho = N1 * p.m / (2 * std::sin(p.delta));
    p.apex = s.M - p.rho * p.g;
    p.offset = dot(p.apex, unit(cross(kDown, p.J)));
    return p;
}

// The tilt that gives the offset asked for, or the end of the range nearer to it.
double tiltFor(const GearSide& s, int N1, double beta, double offset) {
    auto error = [&](double eps) { return fitPinion(s, N1, beta, eps).offset - offset; };
    const double lo = -kMaxTilt, hi = kMaxTilt;
    const double eLo = error(lo), eHi = error(hi);
    if ((eLo < 0) == (eHi < 0)) return std::abs(eLo) < std::abs(eHi) ? lo : hi;
    const bool loNegative = eLo < 0;
    const Bracket b = bisect(lo, hi, [&](double eps) { return (error(eps) < 0) == loNegative; }, 60);
    return (b.lo + b.hi) / 2;
}

PairFrame frameAbout(const Vec& J, const Vec& origin) {
    PairFrame frame;
    const Vec a = std::abs(J[2]) < 0.9 ? Vec{0, 0, 1} : Vec{1, 0, 0};
    frame.Z = J;
    frame.X = unit(cross(a, J));
    frame.Y = cross(J, frame.X);
    frame.origin = origin;
    return frame;
}

double azimuthIn(const PairFrame& frame, const Vec& p) {
    const Vec r = p - frame.origin;
    return std::atan2(dot(r, frame.Y), dot(r, frame.X));
}

} // namespace

double bevelTwist(const BevelMember& member, double rho) {
    if (member.k == 0 || !(member.rhoM > 0) || !(rho > 0)) return 0;
    return member.k * std::log(rho / member.rhoM);
}

BevelSolution bevelSolution(const GearPair& pair) {
    const BevelFields fields = pair.bevel() ? *pair.bevel() : BevelFields{};
    const double m = pair.module, alpha = pair.pressureAngle;
    const int N1 = std::max(1, fields.N1), N2 = std::max(1, fields.N2);

    // The gear's cones.
    GearSide s;
    s.sigma = fields.shaftAngle;
    const double delta1 = std::atan2(std::sin(s.sigma), static_cast<double>(N2) / N1 + std::cos(s.sigma));
    const double delta2 = s.sigma - delta1;
    const double R = m * N2 / (2 * std::sin(delta2));
    const double b = std::min(fields.faceWidth, 0.45 * R);
    const double Rm = R - b / 2;
    s.mm = m * Rm / R;
    s.d = {0, -std::sin(delta2), -std::cos(delta2)};
    s.f = {0, -std::cos(delta2), std::sin(delta2)};
    s.M = Rm * s.d;
    s.t = unit(cross(kDown, s.M));

    // The spiral's hand: the pinion's as asked.
    double beta = fields.teeth == BevelTeeth::Spiral ? fields.spiralAngle : 0;
    const double hand = fields.hand == Hand::Left ? -1 : 1;
    if (beta != 0 && signOf(fitPinion(s, N1, beta, 0).beta) != hand) beta = -beta;

    const double eps = std::abs(fields.offset) > 1e-9 ? tiltFor(s, N1, beta, fields.offset) : 0;
    const PinionFit p = fitPinion(s, N1, beta, eps);

    BevelSolution out;
    out.ratio = static_cast<double>(N1) / N2;
    out.offset = p.offset;
    out.eps = eps;
    const double thinning = 4 * std::sin(eps) * std::sin(eps);

    BevelMember& pinion = out.gears[0];
    pinion.N = N1;
    pinion.delta = p.delta;
    pinion.R = p.rho + b / 2;
    pinion.b = b;
    pinion.m = p.m * (p.rho + b / 2) / p.rho;
    pinion.alpha = std::atan(std::tan(alpha) / std::cos(p.beta));
    pinion.k = std::tan(p.beta) / std::sin(p.delta);
    pinion.rhoM = p.rho;
    pinion.beta = p.beta;
    pinion.frame = frameAbout(p.J, p.apex);
    pinion.rot0 = azimuthIn(pinion.frame, s.M);
    pinion.bore = pair.bore1;
    pinion.backlash = pair.backlash / 2 + thinning * pinion.m;

    BevelMember& gear = out.gears[1];
    gear.N = N2;
    gear.delta = delta2;
    gear.R = R;
    gear.b = b;
    gear.m = m;
    gear.alpha = std::atan(std::tan(alpha) / std::cos(beta));
    gear.k = std::tan(beta) / std::sin(delta2);
    gear.rhoM = Rm;
    gear.beta = beta;
    gear.frame.X = kAcross;
    gear.frame.Y = {0, -1, 0};
    gear.frame.Z = kDown;
    gear.rot0 = azimuthIn(gear.frame, s.M) - kPi / N2;
    gear.bore = pair.bore2;
    gear.backlash = pair.backlash / 2 + thinning * m;

    // Both pitch surfaces move the same way across the tooth at M.
    const Vec n = unit(cross(s.f, p.T));
    const double sense = dot(cross(p.J, s.M - p.apex), n) * dot(cross(kDown, s.M), n);
    out.sign = sense > 0 ? 1 : -1;

    // Lifted until the gear's back (or toe) face rests on z = 0.
    const BevelBlank blank = bevelBlank(gear, bevelCones(gear));
    const Vec lift{0, 0, std::max(blank.zBack, blank.zToe)};
    pinion.frame.origin = pinion.frame.origin + lift;
    gear.frame.origin = gear.frame.origin + lift;
    out.contact = s.M + lift;
    out.tooth = p.T;
    out.normal = s.f;
    return out;
}

} // namespace cogsmith

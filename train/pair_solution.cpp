/*
 * Turns the records of worm and screw pairs into plain numbers, and local points of either member
 * into world points. A pair without the matching record is worked out from default fields instead
 * of failing. The thread and throat functions start from the same d1 and module as the worm's
 * solution, so the sizes agree with one another.
 */
#include "train/pair_solution.h"

#include "geometry/wheel_build.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cogsmith {

constexpr double kPi = std::numbers::pi;

WormSolution wormSolution(const GearPair& pair) {
    const WormFields w = pair.worm() ? *pair.worm() : WormFields{};
    WormSolution s;
    const double m = pair.module;
    s.lead = w.starts * kPi * m;
    s.gamma = std::atan(s.lead / (kPi * w.d1));
    s.r1 = w.d1 / 2;
    s.r2 = m * w.N / 2;
    s.a = s.r1 + s.r2;
    s.h = w.hand == Hand::Left ? -1 : 1;
    s.ratio = static_cast<double>(w.starts) / w.N;
    s.k = -s.h * s.ratio;
    // With one start, m = 2 and d1 = 20, tan γ = 2/20 = 0.1, exactly μ; the 1e-12 keeps rounding
    // from deciding this border case.
    s.selfLocking = std::tan(s.gamma) <= kPairFriction + 1e-12;
    return s;
}

namespace {

double involute(double phi) { return std::tan(phi) - phi; }

} // namespace

double WormThread::halfAngle(double rho) const {
    // At r1 the two involute terms cancel, leaving g/4. Below rb the angle φ is 0, so the result
    // stops changing, and the cap just under g/2 keeps neighbouring threads from merging.
    const double g = 2 * kPi / starts;
    const double phi = std::acos(std::min(1.0, rb / std::max(rho, rb)));
    return std::min(g / 2 - 1e-4, g / 4 + involute(alphaT) - involute(phi));
}

WormThread wormThread(int starts, double m, double alpha, double d1, double addendum) {
    WormThread t;
    t.starts = std::max(1, starts);
    t.m = m;
    t.lead = t.starts * kPi * m;
    t.r1 = d1 / 2;
    // For d1 = 2·m the plain root would be m − 1.25·m, below zero; the floor gives 0.2·m.
    t.rf = std::max(0.2 * t.r1, t.r1 - 1.25 * m);
    t.ra = t.r1 + addendum * m;
    t.alphaT = std::atan(std::tan(alpha) / (t.lead / (kPi * d1)));
    t.rb = t.r1 * std::cos(t.alphaT);
    const double thin = 0.05 * m;
    // The measure is half the thread's arc at ρ. The search starts at r1, so the tip is not
    // lowered below the reference radius.
    if (t.halfAngle(t.ra) * t.ra < thin)
        t.ra = bisect(t.r1, t.ra, [&t, thin](double rho) { return t.halfAngle(rho) * rho > thin; }, 50).lo;
    return t;
}

WormThread wormThread(const GearPair& pair, double addendum) {
    const WormFields w = pair.worm() ? *pair.worm() : WormFields{};
    return wormThread(w.starts, pair.module, pair.pressureAngle, w.d1, addendum);
}

double throatRadius(const GearPair& pair) {
    const WormFields w = pair.worm() ? *pair.worm() : WormFields{};
    return std::max(w.d1 / 2 - pair.module, 0.5 * pair.module);
}

double throatFace(const GearPair& pair) {
    const WormFields w = pair.worm() ? *pair.worm() : WormFields{};
    // For d1 = 20 and m = 2 the throat is 8, so the face is at most 14.4.
    return std::max(0.0, std::min(w.faceWidth, 1.8 * throatRadius(pair)));
}

ScrewSolution screwSolution(const GearPair& pair) {
    const ScrewFields f = pair.screw() ? *pair.screw() : ScrewFields{};
    ScrewSolution s;
    const double m = pair.module;
    s.beta1 = f.helix;
    s.beta2 = kPi / 2 - f.helix;
    s.d1 = f.N1 * m / std::cos(s.beta1);
    s.d2 = f.N2 * m / std::cos(s.beta2);
    s.a = (s.d1 + s.d2) / 2;
    s.h = f.hand == Hand::Left ? -1 : 1;
    s.ratio = static_cast<double>(f.N1) / f.N2;
    s.k = -s.h * s.ratio;
    return s;
}

std::array<PairFrame, 2> crossedFrames(double a) {
    // X × Y = Z here too (y × z = x), so a positive φ turns right-handed about the axis.
    PairFrame one;
    one.origin = {0, -a, 0};
    one.X = {0, 1, 0};
    one.Y = {0, 0, 1};
    one.Z = {1, 0, 0};
    return {one, PairFrame{}};
}

std::array<double, 3> placePoint(const PairFrame& f, double phi, const std::array<double, 3>& p) {
    const double c = std::cos(phi), s = std::sin(phi);
    std::array<double, 3> out = f.origin;
    for (int i = 0; i < 3; ++i)
        out[i] += p[0] * (f.X[i] * c + f.Y[i] * s) + p[1] * (-f.X[i] * s + f.Y[i] * c) + p[2] * f.Z[i];
    return out;
}

} // namespace cogsmith

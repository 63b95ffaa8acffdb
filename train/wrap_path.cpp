#include "train/wrap_path.h"

#include "document/numbers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cogsmith {

namespace {
constexpr double kPi = std::numbers::pi;
}

WrapPath wrapPath(double RA, double RB, double NA, double NB, double p, double d) {
    WrapPath w;
    w.RA = RA;
    w.RB = RB;
    w.d = d;
    w.p = p;
    w.uA = 2 * kPi / NA;
    w.uB = 2 * kPi / NB;
    // A distance shorter than the radius difference has no tangent; clamp so
    // the run stays finite instead of turning into NaN.
    w.beta = std::asin(std::clamp((RA - RB) / d, -1.0, 1.0));
    w.phiT = kPi / 2 - w.beta;
    w.WA = (kPi + 2 * w.beta) / w.uA;
    w.WB = (kPi - 2 * w.beta) / w.uB;
    w.span = d * std::cos(w.beta);
    w.L = w.span / p;
    w.total = w.WA + w.L + w.WB + w.L;
    return w;
}

WrapPath::Position WrapPath::pos(double s) const {
    if (!(total > 0) || !std::isfinite(s)) s = 0;
    else {
        s = std::fmod(s, total);
        if (s < 0) s += total;
    }
    auto onWheel = [](Point c, double R, double phi) {
        return Position{{c.x + R * std::cos(phi), c.y + R * std::sin(phi)}, {std::sin(phi), -std::cos(phi)}};
    };
    if (s < WA) return onWheel({0, 0}, RA, -phiT - s * uA);
    s -= WA;
    if (s < L) {
        Point dir{std::cos(beta), -std::sin(beta)};
        Point TA{RA * std::cos(phiT), RA * std::sin(phiT)};
        return {TA + (s * p) * dir, dir};
    }
    s -= L;
    if (s < WB) return onWheel({d, 0}, RB, phiT - s * uB);
    s -= WB;
    Point dir{-std::cos(beta), -std::sin(beta)};
    Point TB{d + RB * std::cos(phiT), -RB * std::sin(phiT)};
    return {TB + (s * p) * dir, dir};
}

Loop WrapPath::offsetLoop(double k) const {
    Loop loop = arcSegments(RA + k, -phiT, -phiT - (kPi + 2 * beta));
    Point a1 = loop.back()[3];
    Path arcB = arcAt(d, 0, RB + k, phiT, -phiT);
    loop.push_back(lineSegment(a1, arcB.front()[0]));
    loop.insert(loop.end(), arcB.begin(), arcB.end());
    loop.push_back(lineSegment(arcB.back()[3], loop.front()[0]));
    return loop;
}

SnappedDistance snapWheelDistance(double RA, double RB, double NA, double NB, double p, double target, bool even) {
    auto length = [&](double h) { return wrapPath(RA, RB, NA, NB, p, h).total; };
    const double dmin = RA + RB + 0.5 * p;
    const double s = std::max(std::isfinite(target) ? target : 0.0, dmin);
    const double ls = length(s);
    double c = roundHalfUp(ls, 0);
    if (even && std::fmod(c, 2) != 0) c = ls > c ? c + 1 : c - 1;
    // Bounded: each step adds at least one pitch, and the run at dmin is finite.
    // A run that cannot be measured, or one beyond any real count, keeps the
    // distance asked for rather than searching for a count.
    if (!std::isfinite(ls) || !(p > 0) || ls > 1e8) return {s, 0};
    const double step = even ? 2 : 1;
    const double lmin = length(dmin);
    if (std::isfinite(lmin) && lmin > c) c += step * std::ceil((lmin - c) / step);
    for (int guard = 0; guard < 4 && lmin > c; ++guard) c += step;
    double lo = dmin, hi = std::max(3 * s, dmin + c * p);
    double flo = length(lo) - c;
    for (int i = 0; i < 60; ++i) {
        double mid = (lo + hi) / 2;
        double fm = length(mid) - c;
        if ((fm < 0) == (flo < 0)) {
            lo = mid;
            flo = fm;
        } else {
            hi = mid;
        }
    }
    return {(lo + hi) / 2, static_cast<int>(c)};
}

} // namespace cogsmith

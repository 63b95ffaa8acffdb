// The external involute gear as the standard generating rack cuts it.
//
// One flank (the +y side of tooth 0) is built from two exact curves, the
// trochoid of the rack's tip corner and the involute, each fitted with cubics.
// The tooth is the mirrored flank, the tip arc, the flank reversed and the root
// arc; it is repeated N times into one counter-clockwise loop.
//
// Beyond the plain construction, the flank is kept inside its half-pitch sector
// so that the loop never crosses itself over the whole range of use:
// - where the flank lies past the centre line of the space (polar angle above
//   π/N: steep pressure angles whose rack tip corners overlap, ne > π/N), the
//   flank is cut where it last reaches that line, so neighbouring teeth meet on
//   it and there is no root arc;
// - where the tooth gets thinner than 0.1·m (deep undercut, heavy backlash),
//   the tooth is cut at the lowest such radius, as a pointed tip is: what lies
//   above is not joined to the wheel;
// - a root radius at or below zero (very small wheels with negative shift) is
//   raised to 0.05·m, as if the rack's tip line stood there;
// - a tooth with nothing left leaves the plain circle at the root (or the tip,
//   if lower); rStar and undercut are still reported as found.
#include "geometry/external_gear.h"

#include "geometry/wheel_build.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace cogsmith {

namespace {
constexpr double kPi = std::numbers::pi;
} // namespace

double involute(double phi) { return std::tan(phi) - phi; }

double involuteInverse(double v) {
    // inv φ is 0 at φ = 0 and negative angles have no use here, so every
    // v <= 0 (and NaN) answers 0.
    if (!(v > 0)) return 0;
    if (std::isinf(v)) return kPi / 2;
    // ∛(3v) lies right of the root (inv φ ≥ φ³/3) and Newton then descends
    // monotonically on the convex function; past ~1.5 the start would be at or
    // beyond the pole of tan, so start just left of the pole instead, which is
    // still right of the root.
    double phi = std::cbrt(3 * v);
    if (phi > 1.5) phi = kPi / 2 - 0.5 / (v + kPi / 2);
    for (int i = 0; i < 30; ++i) {
        const double t = std::tan(phi);
        const double step = (t - phi - v) / (t * t);
        phi -= step;
        if (std::abs(step) < 1e-14) break;
    }
    return phi;
}

double noUndercutShift(int N, double alphaDeg) {
    const double s = std::sin(alphaDeg * kPi / 180.0);
    return std::max(0.0, 1.0 - N * s * s / 2.0);
}

GearOutline externalGearOutline(const GearParams& in) {
    GearOutline out = involuteRecord<GearOutline>("external", in);
    const bool finite = std::isfinite(in.m) && std::isfinite(in.alpha) && std::isfinite(in.x) &&
                        std::isfinite(in.tipReduction) && std::isfinite(in.backlash);
    if (in.N < 1 || !finite || !(in.m > 0) || !(std::abs(in.alpha) < kPi / 2)) return out;

    const int N = in.N;
    const double m = in.m, alpha = in.alpha, x = in.x;
    const double tol = (in.tol < 0 || std::isnan(in.tol)) ? 0.001 * m : in.tol;
    const double halfPitch = kPi / N;

    // Radii and tooth thickness.
    const double r = m * N / 2;
    const double rb = r * std::cos(alpha);
    const double rfMin = 0.05 * m;
    const double rfPlain = r + m * (x - 1.25);
    const bool rootRaised = rfPlain < rfMin;
    double rf = rootRaised ? rfMin : rfPlain;
    double ra = r + m * (1 + x - in.tipReduction);
    const double dPsi = in.backlash * m / (2 * r);
    const double tanA = std::tan(alpha);
    const double psi = (kPi / 2 + 2 * x * tanA) / N - dPsi;
    const double invA = involute(alpha);
    auto land = [&](double R) { return 0.05 * m / R; };
    auto g = [&](double R) { return psi + invA - involute(std::acos(std::min(1.0, rb / R))); };

    // The rack's tip corner: p is its arc offset at the reference circle.
    const double depth = rootRaised ? r - rf : (1.25 - x) * m;
    const double pr = r * psi + depth * tanA;
    auto trochAngle = [&](double T) { return std::atan2(-T, rf) + (pr + T) / r; };
    auto trochRadius = [&](double T) { return std::sqrt(rf * rf + T * T); };
    auto v = [&](double R) {
        const double T = std::sqrt(R * R - rf * rf);
        return std::atan2(-T, rf) + (pr + T) / r;
    };
    auto invAngle = [&](double T) { return psi + invA - (T - std::atan(T)); };
    auto invRadius = [&](double T) { return rb * std::sqrt(1 + T * T); };

    // Pointed tip: truncate where the tooth is 0.1·m thick.
    if (ra > rb && g(ra) < land(ra)) {
        ra = bisect(rb, ra, [&](double R) { return g(R) > land(R); }).lo;
    }

    // Where the fillet meets the involute.
    const double k0 = std::max(rb, rf) + 1e-9;
    double rStar = ra;
    bool undercut = false;
    if (ra > k0) {
        auto S = [&](double R) { return v(R) - g(R); };
        double sMin = std::numeric_limits<double>::infinity(), rMin = k0;
        for (int i = 0; i <= 600; ++i) {
            const double R = k0 + (ra - k0) * i / 600;
            const double s = S(R);
            if (s < sMin) {
                sMin = s;
                rMin = R;
            }
        }
        undercut = sMin < -1e-9;
        if (undercut) {
            if (S(ra) < 0) {
                rStar = ra;
            } else {
                rStar = bisect(rMin, ra, [&](double R) { return S(R) < 0; }, 80).hi;
            }
        } else {
            const double step = (ra - k0) / 600;
            double lo = std::max(k0, rMin - step), hi = std::min(ra, rMin + step);
            for (int i = 0; i < 60; ++i) {
                const double a = lo + 0.382 * (hi - lo), b = lo + 0.618 * (hi - lo);
                if (S(a) < S(b)) {
                    hi = b;
                } else {
                    lo = a;
                }
            }
            rStar = (lo + hi) / 2;
            // With the rack's tip line inside the reference circle the fillet
            // touches the involute where the tip corner leaves the line of
            // action, `reach` along it from the base circle. S is flat at that
            // minimum, so the search finds it only to about 1e-8 mm, and the
            // last digits of the maths library would move the whole flank by
            // as much between builds: take the exact point the search found.
            const double reach = r * std::sin(alpha) - depth / std::sin(alpha);
            const double touch = std::sqrt(rb * rb + reach * reach);
            if (depth > 0 && reach >= 0 && std::abs(touch - rStar) <= 1e-6 * rStar) rStar = touch;
        }
    }

    // The flank's two pieces in their own parameters (rack travel, roll).
    const double P = std::sqrt(std::max(0.0, rStar * rStar - rf * rf));
    const double Q0 = std::sqrt(std::max(0.0, (rStar / rb) * (rStar / rb) - 1));
    const double Q1 = std::sqrt(std::max(0.0, (ra / rb) * (ra / rb) - 1));
    auto angleOf = [&](int piece, double t) { return piece == 0 ? trochAngle(t) : invAngle(t); };
    auto radiusOf = [&](int piece, double t) { return piece == 0 ? trochRadius(t) : invRadius(t); };
    // Room to the space's centre line, and tooth half-angle beyond the 0.05·m land.
    auto spaceRoom = [&](int piece, double t) { return halfPitch - angleOf(piece, t); };
    auto toothRoom = [&](int piece, double t) { return angleOf(piece, t) - land(radiusOf(piece, t)); };

    // Scan the flank from root to tip (the radius grows along it) for the
    // places where it leaves its sector.
    struct Sample {
        int piece;
        double t, space, tooth;
    };
    constexpr int kScan = 96;
    std::array<Sample, 2 * (kScan + 1)> samples;
    int ns = 0;
    auto scan = [&](int piece, double a, double b) {
        for (int i = 0; i <= kScan; ++i) {
            const double t = (i == kScan) ? b : a + (b - a) * i / kScan;
            samples[ns++] = {piece, t, spaceRoom(piece, t), toothRoom(piece, t)};
        }
    };
    if (P > 0) scan(0, 0, P);
    if (Q1 > Q0) scan(1, Q0, Q1);

    // Bisection on one piece between a sample on each side of room(t) = 0:
    // keepUpper returns the upper end (room >= 0 there), otherwise the lower
    // end (room > 0 there).
    auto crossing = [&](auto room, int piece, double lo, double hi, bool keepUpper) {
        for (int i = 0; i < 80; ++i) {
            const double mid = (lo + hi) / 2;
            const bool below = keepUpper ? room(piece, mid) < 0 : room(piece, mid) > 0;
            if (below) {
                lo = mid;
            } else {
                hi = mid;
            }
        }
        return keepUpper ? hi : lo;
    };

    bool vanished = ns == 0;
    bool onCentreLine = false;
    int startPiece = 0, endPiece = 0;
    double startT = 0, endT = 0, startTooth = 0;
    int firstAbove = 1; // first sample lying strictly above the start
    if (!vanished) {
        int iA = -1;
        for (int i = 0; i < ns; ++i)
            if (samples[i].space < 0) iA = i;
        if (iA < 0) {
            startPiece = samples[0].piece;
            startT = samples[0].t;
            startTooth = samples[0].tooth;
        } else if (iA == ns - 1) {
            vanished = true;
        } else {
            onCentreLine = true;
            const Sample& a = samples[iA];
            const Sample& b = samples[iA + 1];
            if (a.piece == b.piece) {
                startPiece = a.piece;
                startT = crossing(spaceRoom, a.piece, a.t, b.t, true);
                startTooth = toothRoom(startPiece, startT);
                firstAbove = iA + 1;
            } else {
                startPiece = b.piece;
                startT = b.t;
                startTooth = b.tooth;
                firstAbove = iA + 2;
            }
        }
    }
    bool cutThin = false;
    if (!vanished && !(startTooth > 0)) vanished = true;
    if (!vanished) {
        endPiece = samples[ns - 1].piece;
        endT = samples[ns - 1].t;
        for (int j = firstAbove; j < ns; ++j) {
            if (samples[j].tooth > 0) continue;
            cutThin = true;
            const bool fromStart = j == firstAbove;
            const int prevPiece = fromStart ? startPiece : samples[j - 1].piece;
            const double prevT = fromStart ? startT : samples[j - 1].t;
            if (prevPiece == samples[j].piece) {
                endPiece = prevPiece;
                endT = crossing(toothRoom, prevPiece, prevT, samples[j].t, false);
            } else {
                endPiece = prevPiece;
                endT = prevT;
            }
            break;
        }
    }

    // Fit the pieces that remain.
    Path flank;
    std::vector<SegmentType> flankTypes;
    int nTroch = 0, nInv = 0;
    double maxFit = 0;
    if (!vanished) {
        CurveFit troch, inv;
        if (startPiece == 0) {
            const double t0 = startT, t1 = endPiece == 0 ? endT : P;
            if (t1 - t0 > 1e-6 * m) {
                // One captured pointer keeps the curve inside std::function's own storage.
                const std::array<double, 3> c{rf, pr, r};
                troch = fitCurve(
                    [k = c.data()](double T) { return rotatePoint({k[0], -T}, (k[1] + T) / k[2]); }, t0, t1, tol);
            }
        }
        if (endPiece == 1) {
            const double t0 = startPiece == 1 ? startT : Q0, t1 = endT;
            if (t1 - t0 > 1e-12) {
                const std::array<double, 2> c{rb, psi + invA};
                inv = fitCurve(
                    [k = c.data()](double T) {
                        const double R = k[0] * std::sqrt(1 + T * T), a = k[1] - (T - std::atan(T));
                        return Point{R * std::cos(a), R * std::sin(a)};
                    },
                    t0, t1, tol);
            }
        }
        if (!troch.segments.empty() && !inv.segments.empty()) troch.segments.back()[3] = inv.segments.front()[0];
        nTroch = static_cast<int>(troch.segments.size());
        nInv = static_cast<int>(inv.segments.size());
        maxFit = std::max(troch.maxErr, inv.maxErr);
        flank = std::move(troch.segments);
        flank.insert(flank.end(), inv.segments.begin(), inv.segments.end());
        flankTypes.assign(nTroch, SegmentType::Trochoid);
        flankTypes.insert(flankTypes.end(), nInv, SegmentType::Involute);
        vanished = flank.empty();
    }

    Path tooth;
    std::vector<SegmentType> types;
    if (vanished) {
        const double rc = std::max(rfMin, std::min(rf, ra));
        tooth = arcSegments(rc, -halfPitch, halfPitch);
        types.assign(tooth.size(), SegmentType::Root);
        // rStar and undercut stay as found: they tell why the tooth is gone.
        ra = rf = rc;
        nTroch = nInv = 0;
        maxFit = 0;
    } else {
        Point root = flank.front()[0];
        const double ne = std::atan2(root.y, root.x);
        const bool rootArc = !onCentreLine && 2 * halfPitch - 2 * ne > 1e-9;
        if (!rootArc) {
            // Teeth meet on the space's centre line: put the start exactly on it.
            const double R = length(root);
            root = {R * std::cos(halfPitch), R * std::sin(halfPitch)};
            flank.front()[0] = root;
        }
        const Point tipEnd = flank.back()[3];
        if (cutThin) ra = length(tipEnd);

        for (const auto& seg : flank) tooth.push_back({mirrorY(seg[0]), mirrorY(seg[1]), mirrorY(seg[2]), mirrorY(seg[3])});
        types = flankTypes;

        const double w = std::atan2(tipEnd.y, tipEnd.x);
        Path tip = arcSegments(length(tipEnd), -w, w);
        tip.front()[0] = mirrorY(tipEnd);
        tip.back()[3] = tipEnd;
        tooth.insert(tooth.end(), tip.begin(), tip.end());
        types.insert(types.end(), tip.size(), SegmentType::Tip);

        const Path back = reversePath(flank);
        tooth.insert(tooth.end(), back.begin(), back.end());
        types.insert(types.end(), flankTypes.rbegin(), flankTypes.rend());

        if (rootArc) {
            Path arc = arcSegments(rf, ne, 2 * halfPitch - ne);
            arc.front()[0] = root;
            arc.back()[3] = rotatePoint(mirrorY(root), 2 * halfPitch);
            tooth.insert(tooth.end(), arc.begin(), arc.end());
            types.insert(types.end(), arc.size(), SegmentType::Root);
        }
    }

    fillRepeatedPitch(out, tooth, types, N);
    recordInvolute(out, {r, rb, ra, rf, psi, dPsi, nTroch, nInv, maxFit});
    out.rStar = rStar;
    out.undercut = undercut;
    return out;
}

} // namespace cogsmith

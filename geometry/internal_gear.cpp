// The internal (ring) gear as a pinion-type cutter cuts it.
//
// One flank (the +y side of the space centred on +x) is built from the tip
// outwards: the involute, then either a short fixed fillet into the root arc
// or, where the space closes up before the root, the envelope that the meshing
// pinions sweep when they are used as cutters. One pitch is the tip arc, the
// mirrored flank of the next space, its root arc and the flank reversed; it is
// repeated N times into the counter-clockwise tooth loop, and the rim circle is
// appended clockwise.
//
// The loop must stay simple over the whole range of use. Every flank is a polar
// graph (its angle falls as its radius grows), so the loop is simple as long as
// the ring tooth keeps some thickness at the tip. Where a wide space (steep
// pressure angle, large shift, backlash) leaves the tooth thinner than 0.1·m at
// the tip and the ordinary trimming cannot help, the tip is raised to where the
// tooth is 0.1·m thick, anywhere up to the outer end of the flank, as a pointed
// tooth of an external gear is truncated. Where no such radius exists the teeth
// are gone and the tooth loop is the plain root circle.
#include "geometry/internal_gear.h"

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

// The envelope table read by linear interpolation, angles clamped to the table.
double envelopeAt(const std::vector<double>& bins, double angle, double halfPitch) {
    const double t = std::clamp(angle, 0.0, halfPitch) / halfPitch * (kEnvelopeBins - 1);
    const int j = std::min(static_cast<int>(t), kEnvelopeBins - 2);
    const double u = t - j;
    return bins[j] * (1 - u) + bins[j + 1] * u;
}

// Raises every bin whose angle lies between the edge's end angles to the
// edge's radius there (linear in the angle).
void raiseEdge(std::vector<double>& bins, double binsPerRadian, double halfPitch, double floor, double r0, double a0,
               double r1, double a1) {
    if ((a0 > halfPitch && a1 > halfPitch) || (r0 < floor && r1 < floor)) return;
    if (a0 > a1) {
        std::swap(a0, a1);
        std::swap(r0, r1);
    }
    // Angles are non-negative here, so truncation is floor.
    const double u0 = a0 * binsPerRadian, u1 = std::min(a1, halfPitch) * binsPerRadian;
    int j0 = static_cast<int>(u0);
    if (j0 < u0) ++j0;
    const int j1 = std::min(kEnvelopeBins - 1, static_cast<int>(u1));
    if (j0 > j1) return;
    const double du = u1 > u0 ? a1 * binsPerRadian - u0 : 0;
    double* b = bins.data();
    if (!(du > 1e-12)) {
        const double r = std::max(r0, r1);
        for (int j = j0; j <= j1; ++j) b[j] = r > b[j] ? r : b[j];
        return;
    }
    const double perBin = (r1 - r0) / du;
    const double start = r0 + perBin * (j0 - u0);
    for (int j = j0; j <= j1; ++j) {
        const double r = start + perBin * (j - j0);
        b[j] = r > b[j] ? r : b[j];
    }
}

// Parameters H in [0, 1] of the space bottom (polar angle fJ·(1 − H)) at which
// it passes a bin of the envelope table, where its linear interpolation turns
// a corner; ascending, with both ends.
std::vector<double> envelopeKnots(double fJ, double halfPitch) {
    std::vector<double> knots{0.0};
    const double binAngle = halfPitch / (kEnvelopeBins - 1);
    for (int j = std::min(kEnvelopeBins - 1, static_cast<int>(fJ / binAngle)); j >= 1; --j) {
        const double H = 1 - j * binAngle / fJ;
        if (H > knots.back() + 1e-12 && H < 1 - 1e-12) knots.push_back(H);
    }
    knots.push_back(1.0);
    return knots;
}

// Fits a curve that is smooth between consecutive knots (ascending parameters,
// both ends included) but may turn a corner at any of them, as a curve read
// from a table by linear interpolation does. Halving the parameter range would
// leave a corner inside almost every piece, and a cubic cannot follow a corner
// to a fine tolerance: so a piece is split at its middle knot, and a piece over
// several knots is judged at every knot it spans as well as at evenly spread
// samples. A piece between two neighbouring knots is smooth and gets the
// ordinary adaptive fit.
class KnotFit {
public:
    KnotFit(const ParametricCurve& f, const std::vector<double>& knots, double tol) : f_(f), knots_(knots), tol_(tol) {}

    CurveFit run() {
        if (knots_.size() >= 2) piece(0, knots_.size() - 1);
        return std::move(result_);
    }

private:
    static constexpr int kSamples = 24;

    void piece(size_t i, size_t k) {
        const double a = knots_[i], b = knots_[k];
        if (k - i == 1) {
            CurveFit fit = fitCurve(f_, a, b, tol_);
            append(fit.segments, fit.maxErr);
            return;
        }
        // Over many knots, a cubic that misses the evenly spread samples alone
        // is not worth judging at every knot.
        if (k - i <= kSamples || fitCurve(f_, a, b, tol_, {kSamples, 0}).maxErr <= tol_) {
            const std::vector<Point> q = samples(i, k);
            const CubicFit fit = fitCubic(q, curveTangent(f_, a, a, b), curveTangent(f_, b, a, b));
            // The fit measures how far the samples lie from the cubic; a cubic
            // over many corners may also bulge away between them.
            const double err = fit.err <= tol_ ? std::max(fit.err, strayFrom(fit.segment, q)) : fit.err;
            if (err <= tol_) {
                append({fit.segment}, err);
                return;
            }
        }
        const size_t mid = (i + k) / 2;
        piece(i, mid);
        piece(mid, k);
    }

    // Evenly spread samples and every knot of [knots[i], knots[k]], in
    // parameter order; the ends are evaluated at the knots themselves, so
    // neighbouring pieces meet exactly.
    std::vector<Point> samples(size_t i, size_t k) const {
        const double a = knots_[i], b = knots_[k];
        std::vector<Point> out;
        out.reserve(kSamples + 1 + (k - i));
        size_t next = i + 1;
        for (int s = 0; s <= kSamples; ++s) {
            const double t = s == kSamples ? b : a + (b - a) * s / kSamples;
            for (; next < k && knots_[next] <= t; ++next)
                if (knots_[next] < t) out.push_back(f_(knots_[next]));
            out.push_back(f_(t));
        }
        return out;
    }

    // Largest distance of the cubic from the polyline through the samples,
    // which follows the curve closely: it has a vertex at every corner. The
    // search for the nearest edge walks along the polyline with the cubic and
    // looks at every edge only where the near ones are too far; the first
    // point found beyond the tolerance ends it.
    double strayFrom(const CubicSegment& s, const std::vector<Point>& poly) const {
        const size_t edges = poly.size() - 1;
        auto distance = [&](Point p, size_t j) {
            const Point d = poly[j + 1] - poly[j];
            const double len2 = dot(d, d);
            const double t = len2 > 0 ? std::clamp(dot(p - poly[j], d) / len2, 0.0, 1.0) : 0.0;
            return length(p - (poly[j] + d * t));
        };
        auto nearest = [&](Point p, size_t from, size_t to, size_t& at) {
            double best = std::numeric_limits<double>::infinity();
            for (size_t j = from; j < to; ++j)
                if (const double d = distance(p, j); d < best) best = d, at = j;
            return best;
        };
        const int n = std::max(64, 2 * static_cast<int>(poly.size()));
        double worst = 0;
        size_t at = 0;
        for (int k = 1; k < n; ++k) {
            const Point p = evalCubic(s, static_cast<double>(k) / n);
            while (at + 1 < edges && distance(p, at + 1) < distance(p, at)) ++at;
            double best = nearest(p, at > 2 ? at - 2 : 0, std::min(edges, at + 3), at);
            if (best > tol_) best = nearest(p, 0, edges, at);
            worst = std::max(worst, best);
            if (worst > tol_) break;
        }
        return worst;
    }

    void append(const Path& segments, double err) {
        result_.segments.insert(result_.segments.end(), segments.begin(), segments.end());
        result_.maxErr = std::max(result_.maxErr, err);
    }

    const ParametricCurve& f_;
    const std::vector<double>& knots_;
    double tol_;
    CurveFit result_;
};

} // namespace

void cutterEnvelope(std::vector<double>& bins, int N, double m, double alpha, double x, const RingCutter& cutter,
                    double halfPitch) {
    if (bins.size() != static_cast<size_t>(kEnvelopeBins)) bins.resize(kEnvelopeBins, 0.0);
    const int Nc = cutter.N;
    if (Nc < 1 || Nc >= N || !(halfPitch > 0) || !(halfPitch < kPi / 2)) return;

    // The cutter meshes with the ring as an internal pair at its working centre distance.
    const double tanA = std::tan(alpha), invA = involute(alpha);
    const double invW = std::abs(x - cutter.x) < 1e-12 ? invA : invA + 2 * tanA * (x - cutter.x) / (N - Nc);
    // A shift difference so negative that the pair has no working pressure
    // angle cannot mesh at all: such a pinion cuts nothing.
    if (!(invW > 0)) return;
    const double alphaW = std::abs(x - cutter.x) < 1e-12 ? alpha : involuteInverse(invW);
    const double a = m * (N - Nc) / 2 * std::cos(alpha) / std::cos(alphaW);

    // One cutter tooth centred on the cutter's +x axis; it reaches 1.25·m above
    // its reference circle, so it cuts the ring's full depth.
    const double rc = m * Nc / 2, rbc = rc * std::cos(alpha);
    const double psiC = (kPi / 2 + 2 * cutter.x * tanA) / Nc;
    const double rTip = rc + m * (1.25 + cutter.x);
    if (!(rTip > 0)) return;
    auto halfAngle = [&](double R) {
        return std::max(0.02 * m / R, psiC + invA - involute(std::acos(std::min(1.0, rbc / R))));
    };
    constexpr int kFlank = 61, kTip = 15, kProfile = 2 * kFlank + kTip;
    std::array<Point, kProfile> profile;
    const double R0 = std::min(rTip, std::max(rbc, rc - 1.25 * m));
    for (int i = 0; i < kFlank; ++i) {
        const double R = R0 + (rTip - R0) * i / (kFlank - 1);
        const double h = halfAngle(R);
        profile[i] = {R * std::cos(h), R * std::sin(h)};
        profile[kProfile - 1 - i] = {R * std::cos(h), -R * std::sin(h)};
    }
    const double A = halfAngle(rTip);
    for (int i = 1; i <= kTip; ++i) {
        const double h = A * (1 - 2.0 * i / (kTip + 1));
        profile[kFlank + i - 1] = {rTip * std::cos(h), rTip * std::sin(h)};
    }

    // Roll the cutter through three pitches either side, the ring at rest;
    // each placed point is kept as (distance, |polar angle|).
    constexpr int kPositions = 1201;
    const double pitch = 2 * kPi / N;
    const double binsPerRadian = (kEnvelopeBins - 1) / halfPitch;
    const double rollRatio = static_cast<double>(N - Nc) / Nc;
    // Material inside the ring's nominal tip circle never reaches a flank, and
    // near the ring centre the cutter's inner points sweep wide angles: such
    // edges are not recorded.
    const double floor = m * N / 2 + m * (x - 1);
    // Only points near the folded sector need their polar form: the rest of
    // the cutter lies beyond π/N (or behind the centre) and is skipped.
    const double tanHalf = std::tan(halfPitch);
    struct Placed {
        double X = 0, Y = 0, r = 0, angle = 0;
        bool inside = false, high = false, polar = false;
    };
    std::array<Placed, kProfile> prev{}, cur{};
    auto ensurePolar = [](Placed& q) {
        if (q.polar) return;
        q.r = std::hypot(q.X, q.Y);
        q.angle = std::atan2(std::abs(q.Y), q.X);
        q.polar = true;
    };
    for (int s = 0; s < kPositions; ++s) {
        const double L = -3 * pitch + 6 * pitch * s / (kPositions - 1);
        const double turn = -rollRatio * L;
        const double cx = a * std::cos(L), cy = a * std::sin(L);
        const double ct = std::cos(turn), st = std::sin(turn);
        for (int i = 0; i < kProfile; ++i) {
            const Point p = profile[i];
            Placed& q = cur[i];
            q.X = cx + p.x * ct - p.y * st;
            q.Y = cy + p.x * st + p.y * ct;
            q.inside = q.X > 0 && std::abs(q.Y) <= q.X * tanHalf;
            q.high = q.X * q.X + q.Y * q.Y >= floor * floor;
            q.polar = false;
        }
        for (int i = 0; i + 1 < kProfile; ++i) {
            if ((!cur[i].inside && !cur[i + 1].inside) || (!cur[i].high && !cur[i + 1].high)) continue;
            ensurePolar(cur[i]);
            ensurePolar(cur[i + 1]);
            raiseEdge(bins, binsPerRadian, halfPitch, floor, cur[i].r, cur[i].angle, cur[i + 1].r, cur[i + 1].angle);
        }
        if (s > 0)
            for (int i = 0; i < kProfile; ++i) {
                if ((!prev[i].inside && !cur[i].inside) || (!prev[i].high && !cur[i].high)) continue;
                ensurePolar(prev[i]);
                ensurePolar(cur[i]);
                raiseEdge(bins, binsPerRadian, halfPitch, floor, prev[i].r, prev[i].angle, cur[i].r, cur[i].angle);
            }
        std::swap(prev, cur);
    }
}

InternalGearOutline internalGearOutline(const RingParams& in) {
    InternalGearOutline out = involuteRecord<InternalGearOutline>("internal", in);
    const bool finite = std::isfinite(in.m) && std::isfinite(in.alpha) && std::isfinite(in.x) &&
                        std::isfinite(in.backlash) && std::isfinite(in.rim);
    if (in.N < 3 || !finite || !(in.m > 0) || !(in.alpha > 0 && in.alpha < kPi / 2)) return out;

    const int N = in.N;
    const double m = in.m, alpha = in.alpha, x = in.x;
    const double tol = (in.tol < 0 || std::isnan(in.tol)) ? 0.001 * m : in.tol;
    const double halfPitch = kPi / N, pitch = 2 * kPi / N;

    // Radii and space width.
    const double r = m * N / 2;
    const double rb = r * std::cos(alpha);
    const double rfN = r + m * (1.25 + x);
    const double raNominal = r + m * (x - 1);
    const double rOut = rfN + in.rim * m;
    const double dPsi = in.backlash * m / (2 * r);
    const double tanA = std::tan(alpha), invA = involute(alpha);
    const double psi = (kPi / 2 + 2 * x * tanA) / N + dPsi;
    auto f = [&](double R) { return psi + invA - involute(std::acos(std::min(1.0, rb / R))); };
    auto toothHalf = [&](double R) { return (halfPitch - f(R)) * R; };
    const double land = 0.05 * m;
    auto thinAt = [&](double R) { return toothHalf(R) < land; };
    auto roll = [&](double R) { return std::sqrt(std::max(0.0, (R / rb) * (R / rb) - 1)); };
    const std::array<double, 2> invConst{rb, psi + invA};
    const ParametricCurve involuteCurve = [k = invConst.data()](double T) {
        const double R = k[0] * std::sqrt(1 + T * T), a = k[1] - (T - std::atan(T));
        return Point{R * std::cos(a), R * std::sin(a)};
    };

    // Tip radius: the involute must exist there, and a tooth that is too thin
    // at the tip is trimmed.
    double ra = std::max(raNominal, 1.0005 * rb);
    bool trimmedThin = false;
    const double cap = rfN - 0.4 * m;
    if (toothHalf(ra) < land && cap > ra && toothHalf(cap) >= land) {
        ra = bisect(ra, cap, thinAt).lo;
        trimmedThin = true;
    }

    const bool pointed = f(rfN) * rfN - 0.15 * m < land;
    // Where the involute space closes (pointed spaces): f falls with the radius.
    auto closing = [&](double lower) {
        if (f(rfN) > 0) return rfN;
        return bisect(lower, rfN, [&](double R) { return f(R) > 0; }).lo;
    };

    // A tooth still too thin at the tip would let neighbouring spaces meet (or
    // overlap) there: raise the tip to where the tooth is 0.1·m thick.
    bool vanished = false;
    if (!trimmedThin && toothHalf(ra) < land) {
        const double upper = pointed ? closing(ra) : rfN - 0.15 * m;
        if (upper > ra && toothHalf(upper) >= land) {
            ra = bisect(ra, upper, thinAt).hi;
        } else {
            vanished = true;
        }
    }

    Path flank; // tip → root
    std::vector<SegmentType> flankTypes;
    int nTroch = 0, nInv = 0;
    double maxFit = 0;
    double rootHalf = 0;
    if (!vanished && !pointed) {
        const double rEnd = rfN - 0.15 * m;
        CurveFit inv;
        if (roll(rEnd) - roll(ra) > 1e-9) inv = fitCurve(involuteCurve, roll(ra), roll(rEnd), tol);
        Point D, dir;
        if (!inv.segments.empty()) {
            D = inv.segments.back()[3];
            dir = unit(D - inv.segments.back()[2]);
        } else {
            D = involuteCurve(roll(ra));
            dir = curveTangent(involuteCurve, roll(ra), roll(ra), roll(ra) + 1e-3);
        }
        const double xr = f(rfN) - 0.15 * m / rfN;
        const Point K{rfN * std::cos(xr), rfN * std::sin(xr)};
        const Point kHandle{-std::sin(xr), std::cos(xr)};
        nInv = static_cast<int>(inv.segments.size());
        maxFit = inv.maxErr;
        flank = std::move(inv.segments);
        flankTypes.assign(nInv, SegmentType::Involute);
        flank.push_back({D, D + 0.09 * m * dir, K + 0.09 * m * kHandle, K});
        flankTypes.push_back(SegmentType::Root);
        rootHalf = xr;
    } else if (!vanished) {
        std::vector<RingCutter> cutters;
        // Pinions that cannot mesh inside this ring (not smaller than it, or a
        // shift so much below the ring's that the pair has no working pressure
        // angle) are left out.
        for (const RingCutter& c : in.cutters)
            if (c.N >= 3 && c.N < N && std::isfinite(c.x) && invA + 2 * tanA * (x - c.x) / (N - c.N) > 0)
                cutters.push_back(c);
        if (cutters.empty()) cutters.push_back({std::max(3, std::min(static_cast<int>(std::lround(N / 2.5)), N - 8)), 0});
        std::vector<double> bins(kEnvelopeBins, 0.0);
        for (const RingCutter& c : cutters) cutterEnvelope(bins, N, m, alpha, x, c, halfPitch);
        auto env = [&](double angle) { return envelopeAt(bins, angle, halfPitch); };

        const double q = closing(ra);
        auto overcut = [&](double R) { return env(std::max(0.0, f(R))) > R + 1e-4 * m; };
        double J = q;
        if (overcut(q)) {
            J = ra;
            constexpr int kSteps = 400;
            for (int i = 1; i <= kSteps; ++i) {
                const double R = q - (q - ra) * i / kSteps;
                if (overcut(R)) continue;
                // R is not overcut.
                J = bisect(R, q - (q - ra) * (i - 1) / kSteps, [&](double T) { return !overcut(T); }).lo;
                break;
            }
        }

        CurveFit inv, bottom;
        if (roll(J) - roll(ra) > 1e-9) inv = fitCurve(involuteCurve, roll(ra), roll(J), tol);
        if (J < q) {
            // The envelope from the involute's end to the space centre line,
            // blended so that it starts exactly on the involute.
            const double fJ = f(J);
            const double offset = env(fJ) - J;
            const ParametricCurve bottomCurve = [&](double H) {
                const double theta = fJ * (1 - H);
                // Bins no cutter reached keep the flank's outer end.
                const double R = std::max(env(theta) - offset * (1 - H), J);
                return Point{R * std::cos(theta), R * std::sin(theta)};
            };
            bottom = KnotFit(bottomCurve, envelopeKnots(fJ, halfPitch), tol).run();
            if (!inv.segments.empty()) bottom.segments.front()[0] = inv.segments.back()[3];
        }
        nInv = static_cast<int>(inv.segments.size());
        nTroch = static_cast<int>(bottom.segments.size());
        maxFit = std::max(inv.maxErr, bottom.maxErr);
        flank = std::move(inv.segments);
        flank.insert(flank.end(), bottom.segments.begin(), bottom.segments.end());
        flankTypes.assign(nInv, SegmentType::Involute);
        flankTypes.insert(flankTypes.end(), nTroch, SegmentType::Trochoid);
        if (!flank.empty()) {
            if (nTroch > 0 || f(q) <= 1e-9) {
                // The flank ends on the space centre line; no root arc.
                flank.back()[3] = {length(flank.back()[3]), 0};
            } else {
                rootHalf = f(q);
            }
        }
        vanished = flank.empty();
    }

    Path pitchPath;
    std::vector<SegmentType> types;
    double rf = 0;
    if (vanished) {
        // No tooth left: the spaces have merged into the root circle.
        ra = rf = rfN;
        pitchPath = arcSegments(rf, 0, pitch);
        types.assign(pitchPath.size(), SegmentType::Root);
        nTroch = nInv = 0;
        maxFit = 0;
        rootHalf = 0;
    } else {
        const Point tipEnd = flank.front()[0];
        const Point rootEnd = flank.back()[3];
        rf = length(rootEnd);
        auto turned = [pitch](Point p) { return rotatePoint(p, pitch); };
        auto mirroredTurned = [pitch](Point p) { return rotatePoint(mirrorY(p), pitch); };

        const double w = std::atan2(tipEnd.y, tipEnd.x);
        Path tip = arcSegments(ra, w, pitch - w);
        tip.front()[0] = tipEnd;
        tip.back()[3] = mirroredTurned(tipEnd);
        pitchPath = tip;
        types.assign(tip.size(), SegmentType::Tip);

        const Path near = mapPath(flank, mirroredTurned);
        pitchPath.insert(pitchPath.end(), near.begin(), near.end());
        types.insert(types.end(), flankTypes.begin(), flankTypes.end());

        if (rootHalf > 1e-9) {
            Path arc = arcSegments(rf, pitch - rootHalf, pitch + rootHalf);
            arc.front()[0] = mirroredTurned(rootEnd);
            arc.back()[3] = turned(rootEnd);
            pitchPath.insert(pitchPath.end(), arc.begin(), arc.end());
            types.insert(types.end(), arc.size(), SegmentType::Root);
        }

        const Path far = mapPath(reversePath(flank), turned);
        pitchPath.insert(pitchPath.end(), far.begin(), far.end());
        types.insert(types.end(), flankTypes.rbegin(), flankTypes.rend());
    }

    fillRepeatedPitch(out, pitchPath, types, N, arcSegments(rOut, 0, -2 * kPi));
    recordInvolute(out, {r, rb, ra, rf, psi, dPsi, nTroch, nInv, maxFit});
    out.rfNominal = rfN;
    out.rOut = rOut;
    out.tipTrimmed = ra > raNominal + 1e-9;
    out.pointed = pointed;
    return out;
}

} // namespace cogsmith

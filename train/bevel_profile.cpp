// The bevel tooth cut by its crown gear.
//
// The crown gear's axis lies in the member's xz plane, square to the pitch
// element at azimuth 0; it rolls on the member, turning by λ while the member
// turns by λ/sin δ. Its tooth's tip corner, which reaches down to the
// member's root cone, traces the fillet; its flank, a spherical involute of
// base cone π/2 − α, generates the member's involute. Where the fillet dips
// inside the involute, the foot of the tooth is undercut and the flank
// follows the fillet up to where the two cross.
//
// A pitch cone of 90° or more (a crown gear, or the hollow cone of a pair
// with a wide shaft angle) cannot be cut that way: the crown gear's plane
// lies in its material. Its involute runs straight down to the root cone.
// A tooth lowered to a point below its own root (steep transverse pressure
// angles) leaves the plain root cone.
#include "train/bevel_profile.h"

#include "curves/curve_samples.h"
#include "geometry/wheel_build.h"
#include "train/space_vector.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace cogsmith {

namespace {

using namespace space;

constexpr double kPi = std::numbers::pi;
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kMinTol = 1e-4;
// Roll of the crown gear per step along the fillet.
constexpr double kBranchStep = 0.002;

Vec onSphere(double rho, double psi, double phi) {
    const double s = std::sin(psi);
    return {rho * s * std::cos(phi), rho * s * std::sin(phi), rho * std::cos(psi)};
}

// The smallest of f on [lo, hi] by golden section.
template <class F>
double goldenMinimum(F f, double lo, double hi, int steps) {
    for (int i = 0; i < steps; ++i) {
        const double a = lo + 0.382 * (hi - lo), b = lo + 0.618 * (hi - lo);
        if (f(a) < f(b)) hi = b;
        else lo = a;
    }
    return (lo + hi) / 2;
}

// One member's teeth as its crown gear cuts them.
class ToothCut {
public:
    ToothCut(int N, double m, double alpha, double delta, double R, double backlash) {
        N_ = std::max(1, N);
        m_ = m;
        R_ = R;
        delta_ = delta;
        sinDelta_ = std::sin(delta);
        db_ = std::asin(std::clamp(sinDelta_ * std::cos(alpha), -1.0, 1.0));
        const double dfPlain = std::max(0.2 * delta, delta - std::atan(1.25 * m / R));
        da_ = delta + std::atan(m / R);
        u_ = kPi / (2 * N_) - backlash / (2 * R * sinDelta_);
        invPitch_ = sphericalInvolute(db_, delta);

        // A tooth coming to a point is lowered to where it is 0.1·m thick.
        auto thickEnough = [this](double psi) { return h(psi) > land(psi); };
        if (!thickEnough(da_)) da_ = bisect(delta, da_, thickEnough, 50).lo;

        generated_ = delta < kPi / 2 - 1e-9;
        df_ = dfPlain;
        if (generated_) cutFillet(alpha, dfPlain);
        // Nothing left of the tooth: the root cone, or the tip cone if lower.
        if (da_ <= df_ + 1e-9) {
            toothless_ = true;
            df_ = da_ = std::min(df_, da_);
        }
    }

    double da() const { return da_; }
    double db() const { return db_; }
    double df() const { return df_; }
    int N() const { return N_; }
    bool generated() const { return generated_; }
    bool toothless() const { return toothless_; }

    // Half the tooth's angle at polar angle ψ: the involute flank.
    double h(double psi) const { return u_ + invPitch_ - sphericalInvolute(db_, std::max(psi, db_)); }

    // The corner at roll λ, in the member's frame.
    SpherePoint corner(double lambda) const {
        const Vec p = turnAbout(crownAxis_, lambda, corner0_);
        const double a = lambda / sinDelta_, c = std::cos(a), s = std::sin(a);
        return {std::acos(std::clamp(p[2], -1.0, 1.0)), std::atan2(p[0] * s + p[1] * c, p[0] * c - p[1] * s)};
    }
    // The fillet, t from its deepest point.
    SpherePoint branch(double t) const { return corner(lambda0_ + dir_ * t); }
    double tStart() const { return tStart_; }
    double tEnd() const { return tEnd_; }
    // Where the fillet reaches polar angle ψ (its start below it, its end above).
    double branchAt(double psi) const {
        return bisect(tStart_, tEnd_, [this, psi](double t) { return branch(t).psi < psi; }, 50).lo;
    }
    // The fillet's azimuth less the involute's at ψ: negative where the
    // fillet cuts into the tooth; +∞ above the fillet's reach.
    double gap(double psi) const {
        if (psi > psiEnd_) return kInfinity;
        return branch(branchAt(psi)).phi - h(psi);
    }

private:
    int N_ = 1;
    bool generated_ = true, toothless_ = false;
    double m_ = 0, R_ = 0, delta_ = 0, sinDelta_ = 1, db_ = 0, da_ = 0, df_ = 0, u_ = 0, invPitch_ = 0;
    Vec crownAxis_{}, corner0_{};
    double lambda0_ = 0, dir_ = 1, tStart_ = 0, tEnd_ = 0, psiEnd_ = 0;

    double land(double psi) const { return 0.05 * m_ / (R_ * std::sin(psi)); }

    // The crown gear's tip corner and the fillet it cuts.
    void cutFillet(double alpha, double dfPlain) {
        const double delta = delta_;
        const double crownBase = kPi / 2 - alpha;
        const double phi0 = sinDelta_ * u_ - sphericalInvolute(crownBase, kPi / 2) +
                            sphericalInvolute(crownBase, kPi / 2 + (delta - dfPlain));
        crownAxis_ = {std::cos(delta), 0, -sinDelta_};
        corner0_ = turnAbout(crownAxis_, -phi0, {std::sin(dfPlain), 0, std::cos(dfPlain)});

        // Its deepest point, and the way up the fillet (the azimuth falling).
        double best = 0, bestPsi = kInfinity;
        for (int j = -400; j <= 400; ++j) {
            const double lambda = 0.4 * j / 400;
            const double psi = corner(lambda).psi;
            if (psi < bestPsi) bestPsi = psi, best = lambda;
        }
        lambda0_ = goldenMinimum([this](double l) { return corner(l).psi; }, best - 0.001, best + 0.001, 60);
        dir_ = corner(lambda0_ + 1e-4).phi < corner(lambda0_ - 1e-4).phi ? 1 : -1;

        // The fillet, followed while it rises, up to the tip cone.
        double last = branch(0).psi;
        for (double t = kBranchStep; t < 1; t += kBranchStep) {
            const double psi = branch(t).psi;
            if (!(psi > last)) break;
            tEnd_ = t;
            last = psi;
            if (psi >= da_) break;
        }
        psiEnd_ = last;

        // Corners of neighbouring teeth that overlap: the fillet starts where
        // it crosses the space's centre line.
        const double half = kPi / N_;
        if (branch(0).phi > half) {
            double t = 0;
            while (t < tEnd_ && branch(t).phi > half) t = std::min(tEnd_, t + kBranchStep);
            tStart_ = t;
            if (branch(t).phi <= half)
                tStart_ = bisect(std::max(0.0, t - kBranchStep), t, [this, half](double s) { return branch(s).phi > half; },
                                 50).hi;
        }
        df_ = branch(tStart_).psi;
    }
};

// Where the fillet meets the involute, and whether it undercuts it.
struct Junction {
    double psi = 0;
    bool undercut = false;
};

Junction junction(const ToothCut& cut) {
    const double lo = std::max(cut.db(), cut.df()) + 1e-9, hi = cut.da();
    constexpr int kSamples = 300;
    double least = kInfinity, where = lo;
    for (int i = 0; i <= kSamples; ++i) {
        const double psi = lo + (hi - lo) * i / kSamples;
        const double d = cut.gap(psi);
        if (d < least) least = d, where = psi;
    }
    Junction j;
    j.undercut = least < -1e-12;
    if (j.undercut) {
        j.psi = cut.gap(hi) < 0 ? hi : bisect(where, hi, [&cut](double psi) { return cut.gap(psi) < 0; }, 60).hi;
    } else {
        const double step = (hi - lo) / kSamples;
        j.psi = goldenMinimum([&cut](double psi) { return cut.gap(psi); }, std::max(lo, where - step),
                              std::min(hi, where + step), 60);
    }
    return j;
}

// Appends the points of f at the samples of [t0, t1], all but the last when
// `dropLast`; a piece of no length gives its one point.
template <class F>
void appendPiece(std::vector<SpherePoint>& out, F f, double t0, double t1, double R, double tol, int minPieces,
                 bool dropLast) {
    if (!(t1 - t0 > 1e-12)) {
        const SpherePoint p = f(t0);
        if (out.empty() || out.back().psi != p.psi || out.back().phi != p.phi) out.push_back(p);
        return;
    }
    auto at = [&f, R](double t) {
        const SpherePoint p = f(t);
        return onSphere(R, p.psi, p.phi);
    };
    const std::vector<double> ts = adaptiveSamples(std::function<Vec(double)>(at), t0, t1, tol, minPieces);
    for (size_t i = 0; i + (dropLast ? 1 : 0) < ts.size(); ++i) out.push_back(f(ts[i]));
}

// The interior points of the circle at polar angle ψ from azimuth a0 to a1.
std::vector<SpherePoint> arcInterior(double psi, double a0, double a1, double R, double tol) {
    std::vector<SpherePoint> out;
    if (!(a1 - a0 > 1e-9)) return out;
    appendPiece(out, [psi](double phi) { return SpherePoint{psi, phi}; }, a0, a1, R, tol, 2, true);
    if (!out.empty()) out.erase(out.begin());
    return out;
}

} // namespace

double sphericalInvolute(double deltaB, double psi) {
    const double n = std::acos(std::clamp(std::cos(psi) / std::cos(deltaB), -1.0, 1.0));
    const double s = std::sin(deltaB);
    return n / s - std::atan2(std::sin(n), s * std::cos(n));
}

BevelProfile bevelCones(int N, double m, double alpha, double delta, double R, double backlash) {
    const ToothCut cut(N, m, alpha, delta, R, backlash);
    BevelProfile p;
    p.da = cut.da();
    p.df = cut.df();
    p.db = cut.db();
    return p;
}

BevelProfile bevelProfile(int N, double m, double alpha, double delta, double R, double backlash, double tol) {
    tol = std::max(kMinTol, tol);
    const ToothCut cut(N, m, alpha, delta, R, backlash);
    BevelProfile p;
    p.da = cut.da();
    p.df = cut.df();
    p.db = cut.db();
    const int teeth = cut.N();
    if (cut.toothless()) {
        appendPiece(p.pts, [&p](double phi) { return SpherePoint{p.df, phi}; }, 0, 2 * kPi, R, tol, 4 * teeth, true);
        for (size_t i = 0; i < p.pts.size(); ++i) p.root.push_back(static_cast<int>(i));
        return p;
    }

    // One flank, root to tip: the fillet up to the junction, then the involute.
    std::vector<SpherePoint> flank;
    auto involute = [&cut](double psi) { return SpherePoint{psi, cut.h(psi)}; };
    if (cut.generated()) {
        const Junction join = junction(cut);
        p.undercut = join.undercut;
        const double tJoin = join.psi >= cut.branch(cut.tEnd()).psi ? cut.tEnd() : cut.branchAt(join.psi);
        const double psiJoin = std::max(cut.branch(tJoin).psi, join.psi);
        const bool above = p.da - psiJoin > 1e-12;
        appendPiece(flank, [&cut](double t) { return cut.branch(t); }, cut.tStart(), tJoin, R, tol, 2, above);
        if (above) appendPiece(flank, involute, psiJoin, p.da, R, tol, 4, false);
    } else {
        appendPiece(flank, involute, p.df, p.da, R, tol, 4, false);
    }
    const auto same = [](const SpherePoint& a, const SpherePoint& b) { return a.psi == b.psi && a.phi == b.phi; };
    flank.erase(std::unique(flank.begin(), flank.end(), same), flank.end());

    // One pitch, tooth 0 centred on φ = 0.
    const double pitch = 2 * kPi / teeth;
    const SpherePoint foot = flank.front(), top = flank.back();
    const bool meets = pitch - 2 * foot.phi <= 1e-9; // the flanks meet on the space's centre line
    std::vector<SpherePoint> tooth;
    for (const SpherePoint& q : flank) tooth.push_back({q.psi, -q.phi});
    const std::vector<SpherePoint> tip = arcInterior(top.psi, -top.phi, top.phi, R, tol);
    tooth.insert(tooth.end(), tip.begin(), tip.end());
    const int flankStart = static_cast<int>(tooth.size());
    for (size_t i = flank.size(); i-- > (meets ? 1u : 0u);) tooth.push_back(flank[i]);
    const int flankEnd = static_cast<int>(tooth.size()) - 1;
    const int rootFrom = static_cast<int>(tooth.size());
    if (!meets) {
        const std::vector<SpherePoint> bottom = arcInterior(p.df, foot.phi, pitch - foot.phi, R, tol);
        tooth.insert(tooth.end(), bottom.begin(), bottom.end());
    }
    const int perTooth = static_cast<int>(tooth.size());
    const int last = static_cast<int>(flank.size()) - 1;

    p.pts.reserve(static_cast<size_t>(perTooth * teeth));
    for (int j = 0; j < teeth; ++j) {
        const int at = j * perTooth;
        for (const SpherePoint& q : tooth) p.pts.push_back({q.psi, q.phi + j * pitch});
        const int next = ((j + 1) % teeth) * perTooth;
        p.corners.insert(p.corners.end(), {at, at + last, at + flankStart, meets ? next : at + flankEnd});
        p.root.push_back(at);
        if (!meets) p.root.push_back(at + flankEnd);
        for (int i = rootFrom; i < perTooth; ++i) p.root.push_back(at + i);
    }
    return p;
}

BevelProfile bevelProfile(const BevelMember& member, double tol) {
    return bevelProfile(member.N, member.m, member.alpha, member.delta, member.R, member.backlash, tol);
}

BevelProfile bevelCones(const BevelMember& member) {
    return bevelCones(member.N, member.m, member.alpha, member.delta, member.R, member.backlash);
}

BevelBlank bevelBlank(const BevelMember& member, const BevelProfile& profile) {
    BevelBlank b;
    const double R = member.R, m = member.m, df = profile.df, delta = member.delta;
    b.rhoIn = std::max(0.05 * R, R - member.b);
    b.rIn = b.rhoIn * std::sin(df);
    const double wall = std::max(0.8, 0.6 * m);
    if (member.bore > 0 && member.bore / 2 <= b.rIn - wall) b.boreR = member.bore / 2;
    b.boreDropped = member.bore > 0 && b.boreR == 0;
    const double rh = R * std::sin(df);
    const double c = std::cos(delta);
    b.e = 2 * m;
    if (c > 1e-6) b.e = std::min(b.e, (rh - b.boreR - wall) / c);
    b.e = std::max(0.0, b.e);
    // A hollow cone (δ above 90°) has its heel below its toe: the back runs
    // on until the back face lies 2·m·sin δ above the toe face.
    if (c < 0) b.e = std::max(b.e, (b.rhoIn - R) * std::cos(df) / std::sin(delta) + 2 * m);
    b.rBack = rh - b.e * c;
    b.zBack = R * std::cos(df) + b.e * std::sin(delta);
    b.zToe = b.rhoIn * std::cos(df);
    return b;
}

} // namespace cogsmith

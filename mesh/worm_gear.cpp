// The worm, its cylindrical wheel and its throated wheel.
//
// The throated wheel is cut the way a hob cuts it: in each plane across the
// wheel axis the hob's thread is followed through one axial pitch of worm
// positions, and every point of it, rolled along with the wheel, sweeps out
// the space between two teeth. The teeth are what no position of the thread
// reached.
#include "mesh/worm_gear.h"

#include "geometry/external_gear.h"
#include "geometry/holes.h"
#include "geometry/wheel_build.h"
#include "mesh/solid_faces.h"
#include "train/pair_solution.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace cogsmith {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kMinTol = 1e-4;
// Worm positions per axial pitch at which the hob's thread is taken.
constexpr int kHobPositions = 1600;
// The most rings along a worm's thread.
constexpr int kMaxWormRings = 900;

Point polar(double r, double angle) { return {r * std::cos(angle), r * std::sin(angle)}; }

// Points of a circle of radius r whose chords stay within tol: 16 to 720.
int shaftCirclePoints(double r, double tol) {
    // A chord spanning 2·step stands off its arc by tol, so a full turn takes π / step chords: r =
    // 10 and tol = 0.01 give acos(0.999) = 0.0447 and 71 points. max(r, tol) keeps the quotient at
    // 1 or less, even for r = 0. Beyond 720 points the cap wins over the tolerance.
    const double step = std::acos(std::max(-1.0, 1 - tol / std::max(r, tol)));
    const double n = std::ceil(kPi / step);
    return static_cast<int>(std::clamp(n, 16.0, 720.0));
}

} // namespace

// Traces the section at z = 0 counter-clockwise, four pieces per start: up one flank, over the
// tip, down the other flank and along the root to the next thread. Thread 0 is centred on angle 0
// and the rest follow g apart, so a second of two starts is centred on π. rate is the signed turn
// per mm along the axis; wormSolid and ThroatCut turn the section by it.
WormSection wormSection(int starts, double m, double alpha, double d1, Hand hand, double tol, double addendum) {
    WormSection s;
    starts = std::max(1, starts);
    tol = std::max(kMinTol, tol);
    const WormThread thread = wormThread(starts, m, alpha, d1, addendum);
    s.lead = thread.lead;
    s.r1 = thread.r1;
    s.h = hand == Hand::Left ? -1 : 1;
    s.rate = s.h * 2 * kPi / s.lead;
    s.rf = thread.rf;
    s.ra = thread.ra;
    s.rb = thread.rb;
    const double g = 2 * kPi / starts;
    auto half = [&thread](double rho) { return thread.halfAngle(rho); };

    const double ra = s.ra, rf = s.rf;
    auto piece = [&s, tol](const std::function<Point(double)>& f, double t0, double t1) {
        // Each piece starts at a corner and leaves out its last sample, because the next piece
        // begins at that point; the last root arc ends on the section's first point. Keeping both
        // would leave zero-length segments in the ring.
        s.corners.push_back(static_cast<int>(s.pts.size()));
        const std::vector<double> ts = adaptiveSamples(f, t0, t1, tol);
        for (size_t i = 0; i + 1 < ts.size(); ++i) s.pts.push_back(f(ts[i]));
    };
    for (int k = 0; k < starts; ++k) {
        const double S = k * g;
        piece([S, &half](double rho) { return polar(rho, S - half(rho)); }, rf, ra);
        piece([ra](double phi) { return polar(ra, phi); }, S - half(ra), S + half(ra));
        piece([S, &half](double rho) { return polar(rho, S + half(rho)); }, ra, rf);
        piece([rf](double phi) { return polar(rf, phi); }, S + half(rf), S + g - half(rf));
    }
    return s;
}

// Fits shaft and bore to the section. The shaft's radius stays 0.3 below the root so that its
// circle lies inside the thread's end face, and the bore must leave a wall of 0.8. With rf = 8 a
// shaft of 20 becomes 15.4, the bore's radius may reach 7.7 − 0.8 = 6.9, and a bore of 14 is
// dropped and reported.
WormEnds wormEnds(const WormSection& section, const WormShaft& shaft, double bore) {
    WormEnds ends;
    double sd = shaft.len > 0 ? std::min(shaft.d, 2 * (section.rf - 0.3)) : 0;
    // The negated test also catches NaN, for which sd > 0 is false.
    if (!(sd > 0) || !std::isfinite(sd)) sd = 0;
    ends.shaftD = sd;
    ends.shaftLen = sd > 0 ? shaft.len : 0;
    const double wall = (sd > 0 ? sd / 2 : section.rf) - 0.8;
    if (bore > 0 && bore / 2 <= wall) ends.bore = bore;
    ends.boreDropped = bore > 0 && ends.bore == 0;
    return ends;
}

WormSolid wormSolid(const WormSection& section, double length, const WormShaft& shaft, double bore, double tol) {
    WormSolid out;
    tol = std::max(kMinTol, tol);
    const double L = length;
    if (section.pts.size() < 3 || !(L > 0) || !std::isfinite(L)) return out;
    MeshData& mesh = out.mesh;

    // The thread: rings of the section turned with the helicoid.
    const double step = 2 * std::acos(std::max(-1.0, 1 - tol / section.ra));
    // One ring per step of turn keeps the chords at the tip radius within tol: ra = 12 and tol =
    // 0.01 give a step of 0.0817, so a thread turning through 40 rad takes 490 intervals. At the
    // cap of 900 the steps grow past the tolerance instead.
    const int n = static_cast<int>(
        std::clamp(std::ceil(std::abs(section.rate) * L / step), 1.0, static_cast<double>(kMaxWormRings)));
    const size_t P = section.pts.size();
    mesh.positions.reserve((static_cast<size_t>(n) + 1) * P + 8 * 1024);
    mesh.triangles.reserve(2 * static_cast<size_t>(n) * P + 4 * P + 16 * 1024);
    std::vector<VertexRing> thread;
    thread.reserve(static_cast<size_t>(n) + 1);
    std::vector<Point> turned(section.pts.size());
    for (int i = 0; i <= n; ++i) {
        // The ring at z = 0 keeps the section's own angles. All rings list the same P points in
        // the same order, which addWalls and cornerChains rely on.
        const double z = -L / 2 + L * i / n;
        const double c = std::cos(section.rate * z), sn = std::sin(section.rate * z);
        for (size_t k = 0; k < P; ++k) {
            const Point& p = section.pts[k];
            turned[k] = {p.x * c - p.y * sn, p.x * sn + p.y * c};
        }
        thread.push_back(addRing(mesh, turned, z));
    }
    for (int i = 0; i < n; ++i) addWalls(mesh, thread[static_cast<size_t>(i)], thread[static_cast<size_t>(i) + 1]);

    // Shaft and bore.
    out.ends = wormEnds(section, shaft, bore);
    out.boreDropped = out.ends.boreDropped;
    const double sd = out.ends.shaftD, bore2 = out.ends.bore;
    const bool hasBore = bore2 > 0;
    out.zEnd = L / 2 + out.ends.shaftLen;
    const double zEnd = out.zEnd;
    VertexRing boreLow, boreHigh;
    if (hasBore) {
        // The bore runs through the shafts as well, from end to end. Its ring is clockwise, so
        // addWalls faces this wall towards the axis.
        const std::vector<Point> circle = boreRing(bore2, tol);
        boreLow = addRing(mesh, circle, -zEnd);
        boreHigh = addRing(mesh, circle, zEnd);
        addWalls(mesh, boreLow, boreHigh);
    }
    auto boreHole = [hasBore](const VertexRing& ring) {
        return hasBore ? std::vector<VertexRing>{ring} : std::vector<VertexRing>{};
    };
    const VertexRing& threadLow = thread.front();
    const VertexRing& threadHigh = thread.back();
    if (sd > 0) {
        const std::vector<Point> circle = circlePoints(sd / 2, shaftCirclePoints(sd / 2, tol));
        const VertexRing s0 = addRing(mesh, circle, -zEnd), s1 = addRing(mesh, circle, -L / 2);
        const VertexRing s2 = addRing(mesh, circle, L / 2), s3 = addRing(mesh, circle, zEnd);
        addWalls(mesh, s0, s1);
        addWalls(mesh, s2, s3);
        // Each shoulder is the thread's end section with the shaft's circle cut out. The circle
        // runs counter-clockwise for the shaft's walls and is reversed to serve as a hole; using
        // the same ids joins shoulder and shaft without a gap.
        addFace(mesh, threadLow, {reversedRing(s1)}, false);
        addFace(mesh, threadHigh, {reversedRing(s2)}, true);
        addFace(mesh, s0, boreHole(boreLow), false);
        addFace(mesh, s3, boreHole(boreHigh), true);
        for (const VertexRing* r : {&s0, &s1, &s2, &s3}) mesh.edges.push_back({*r, true});
    } else {
        addFace(mesh, threadLow, boreHole(boreLow), false);
        addFace(mesh, threadHigh, boreHole(boreHigh), true);
    }

    mesh.edges.push_back({threadLow, true});
    mesh.edges.push_back({threadHigh, true});
    if (hasBore) {
        mesh.edges.push_back({boreLow, true});
        mesh.edges.push_back({boreHigh, true});
    }
    cornerChains(mesh, thread, section.corners);
    mesh.z0 = -zEnd;
    mesh.z1 = zEnd;
    // Copied so that the function below does not depend on the section's lifetime.
    const double rate = section.rate;
    mesh.twistAt = [rate](double z) { return rate * z; };
    return out;
}

// A record that is not a worm pair falls back to default worm fields. No addendum is passed here,
// whereas the hob in ThroatCut asks for 1.25 modules.
WormSolid wormOfPair(const GearPair& pair, double tol) {
    const WormFields w = pair.worm() ? *pair.worm() : WormFields{};
    const WormSection section = wormSection(w.starts, pair.module, pair.pressureAngle, w.d1, w.hand, tol);
    return wormSolid(section, w.length, {w.shaftD, w.shaftLen}, pair.bore1, tol);
}


namespace {

// The throated wheel's blank and how deep the hob reaches into it, in the
// plane at ζ from the mid-plane.
struct ThroatBlank {
    // a is the distance between the axes and rOuter a radius about the wheel's axis; throat and
    // hobTip are radii about the worm's axis.
    double m = 0, a = 0, throat = 0, rOuter = 0, hobTip = 0;

    // The throat round the worm, blended into the outer radius.
    double tip(double zeta) const {
        // Z is how far the throat arc lies from the wheel's axis. Within half a module of rOuter
        // the two limits are rounded into each other: with m = 2 and Z equal to rOuter, w is 1 and
        // the tip lies 0.25 below both. Further apart, w is 0 and the smaller one stands.
        const double Z = a - std::sqrt(std::max(0.0, throat * throat - zeta * zeta));
        const double halfM = 0.5 * m;
        const double w = std::max(halfM - std::abs(Z - rOuter), 0.0) / halfM;
        return std::min(Z, rOuter) - w * w * halfM / 4;
    }
    // Where the hob's tip circle meets the plane.
    double root(double zeta) const { return a - std::sqrt(std::max(0.0, hobTip * hobTip - zeta * zeta)); }
    // The hob cuts teeth at least a twentieth of the module high.
    bool cuts(double zeta) const { return root(zeta) + 0.05 * m <= tip(zeta); }
};

// The face width where the hob still cuts teeth into the blank: the throat's
// width, narrowed where a worm that is large for its module would only skim
// the blank's edges (or miss them).
double cutWidth(const ThroatBlank& blank, double throatWidth) {
    // If the hob still cuts at the throat's edge the full width stands. Otherwise bisection closes
    // in on the ζ where cutting stops, and the lo end is taken so that the edge returned is on the
    // cutting side.
    if (blank.cuts(throatWidth / 2)) return throatWidth;
    return 2 * bisect(0.0, throatWidth / 2, [&blank](double zeta) { return blank.cuts(zeta); }, 50).lo;
}

} // namespace

// Gives the face width without sampling the hob's section. The blank's numbers repeat those in the
// ThroatCut constructor, so the two must change together or the width reported will differ from
// the mesh.
double throatedFaceUsed(const GearPair& pair) {
    const WormFields w = pair.worm() ? *pair.worm() : WormFields{};
    const double m = pair.module, r2 = m * std::max(1, w.N) / 2;
    // The hob's tip (lowered where its thread comes to a point) does not
    // depend on the tolerance.
    const double hobTip = wormThread(pair, 1.25).ra;
    return cutWidth({m, w.d1 / 2 + r2, throatRadius(pair), r2 + 1.5 * m, hobTip}, throatFace(pair));
}

// ---- the throated wheel ---------------------------------------------------

ThroatCut::ThroatCut(const GearPair& pair, double tol) {
    const WormFields w = pair.worm() ? *pair.worm() : WormFields{};
    tol = std::max(kMinTol, tol);
    m_ = pair.module;
    z2_ = std::max(1, w.N);
    r2_ = m_ * z2_ / 2;
    a_ = w.d1 / 2 + r2_;
    u_ = 2 * kPi / z2_;
    // With the worm at position 0 a thread points straight at the wheel, at −π/2 in the wheel's
    // plane. Subtracting phase_ moves the space it cuts to −π/z2, half a pitch before tooth 0,
    // which is thereby centred on +x.
    phase_ = kPi / z2_ - kPi / 2;
    halfBacklash_ = pair.backlash / (2 * r2_);
    throat_ = throatRadius(pair);
    rOuter_ = r2_ + 1.5 * m_;
    hob_ = wormSection(w.starts, m_, pair.pressureAngle, w.d1, w.hand, tol / 2, 1.25);
    b_ = cutWidth({m_, a_, throat_, rOuter_, hob_.ra}, throatFace(pair));
    h_ = hob_.h;
    tanGamma_ = hob_.lead / (kPi * w.d1);
    // m = 2 and tol = 0.01 give 2.5·√200, rounded to 35 steps up a flank; a 16 mm face gives 16 /
    // 0.4 = 40 slices. Both counts hold for the whole wheel, so every slice has the same number of
    // points and the rings can be joined.
    K_ = static_cast<int>(std::clamp(std::round(2.5 * std::sqrt(m_ / tol)), 12.0, 48.0));
    M_ = static_cast<int>(std::clamp(std::ceil(b_ / (0.2 * m_)), 16.0, 80.0));
}

// Brings an angle to within half a tooth pitch of 0 by whole pitches: with 30 teeth the pitch is
// 0.2094 and 0.3 becomes 0.0906.
double ThroatCut::wrap(double angle) const { return angle - u_ * std::round(angle / u_); }

// Computes one plane of the wheel in a fixed order: thread points, then root and ref_ from the
// deepest of them, then the tip, whose thickness test calls toothAt and so needs the sorted thread
// and ref_. The slice points back at this ThroatCut and must not outlive it.
ThroatCut::Slice ThroatCut::slice(double zeta) const {
    Slice s;
    s.cut_ = this;
    s.zeta_ = zeta;

    // The hob's thread in this plane: where the line at distance ζ from the
    // worm axis crosses the section, at every worm position of one axial pitch.
    const std::vector<Point>& pts = hob_.pts;
    const size_t n = pts.size();
    std::vector<double> dist(n);
    s.thread_.reserve(2 * kHobPositions);
    double bestE = -std::numeric_limits<double>::infinity(), qB = 0;
    const double pitch = kPi * m_;
    // q stops short of a full pitch, where the next thread would repeat the first position.
    for (int i = 0; i < kHobPositions; ++i) {
        const double q = pitch * i / kHobPositions;
        const double theta = hob_.rate * q;
        const double sn = std::sin(theta), cs = std::cos(theta);
        for (size_t k = 0; k < n; ++k) dist[k] = pts[k].x * sn + pts[k].y * cs - zeta;
        for (size_t k = 0; k < n; ++k) {
            const size_t k1 = k + 1 == n ? 0 : k + 1;
            const double d0 = dist[k], d1 = dist[k1];
            // Only segments that cross the line go on, and d0 == d1 would divide by zero. The
            // half-open range of t below counts a crossing at a shared vertex once, for the
            // segment that begins there.
            if ((d0 > 0 && d1 > 0) || (d0 < 0 && d1 < 0) || d0 == d1) continue;
            const double t = d0 / (d0 - d1);
            if (!(t >= 0 && t < 1)) continue;
            const double x = pts[k].x + t * (pts[k1].x - pts[k].x);
            const double y = pts[k].y + t * (pts[k1].y - pts[k].y);
            // The crossing's place along the centre line, counted from the wheel's axis: −a_ at
            // the worm's axis, and closer to 0 the deeper the thread cuts.
            const double e = x * cs - y * sn - a_;
            s.thread_.push_back({q, e});
            if (e > bestE) {
                bestE = e;
                qB = q;
            }
        }
    }
    // For negative e, falling e means growing distance from the wheel's axis, so toothAt can stop
    // at the first point out of reach.
    std::sort(s.thread_.begin(), s.thread_.end(),
              [](const ThreadPoint& p, const ThreadPoint& r) { return p.e > r.e; });

    // The deepest cut, and the space it lies in: the one nearest where the
    // helix carries the mid-plane's space to.
    s.root_ = s.thread_.empty() ? r2_ - 1.25 * m_ : -bestE;
    // P is the mid-plane space at −π/z2 carried along the helix to ζ. The deepest point's angle is
    // then shifted by whole pitches to lie nearest P; without that, neighbouring slices could
    // settle on different spaces and the walls between their rings would run across a tooth.
    const double P = -kPi / z2_ + h_ * tanGamma_ * zeta / r2_;
    s.ref_ = P + wrap(-kPi / 2 + qB / r2_ - phase_ - P);

    // The tip: the throat round the worm, blended into the outer radius, and
    // lowered where the tooth would be thinner than a tenth of the module.
    const ThroatBlank blank{m_, a_, throat_, rOuter_, hob_.ra};
    double tip = blank.tip(zeta);
    const double thin = 0.1 * m_;
    auto thickEnough = [&s, thin](double rho) {
        const ToothSpan span = s.toothAt(rho);
        return (span.end - span.start) * rho >= thin;
    };
    // The lo end is the side where the tooth is still thick enough.
    if (!thickEnough(tip)) tip = bisect(s.root_, tip, thickEnough, 40).lo;
    s.tip_ = tip;
    return s;
}

// Finds the tooth at radius rho from the space beside it. A thread point at height e meets the
// circle at ±s along the worm's axis; getting there from q rolls the wheel by (side − q) / r2_,
// which is taken off to return to the wheel's own frame. The extremes of these angles bound the
// space, and the tooth fills the rest of the pitch, less half the backlash on each flank.
ThroatCut::ToothSpan ThroatCut::Slice::toothAt(double rho) const {
    const ThroatCut& c = *cut_;
    const double rr = rho * rho;
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const ThreadPoint& p : thread_) {
        if (p.e * p.e > rr) break;
        const double s = std::sqrt(rr - p.e * p.e);
        for (double side : {s, -s}) {
            const double angle = c.wrap(std::atan2(p.e, side) - (side - p.q) / c.r2_ - c.phase_ - ref_);
            lo = std::min(lo, angle);
            hi = std::max(hi, angle);
        }
    }
    // No thread point reaches this radius, so the space has no width and only the backlash
    // separates the teeth.
    if (lo > hi) lo = hi = 0;
    return {ref_ + hi + c.halfBacklash_, ref_ + c.u_ + lo - c.halfBacklash_};
}

// Lists one tooth counter-clockwise: K + 1 points up the first flank, 3 across the tip, K + 1 down
// the second and 1 at the root, 2(K + 1) + 4 in all. throatedWheel computes its corner indices
// from this layout.
std::vector<Point> ThroatCut::Slice::profile() const {
    const ThroatCut& c = *cut_;
    const int K = c.K_;
    // The flanks start a hundredth of a module above the root, where the space has opened to some
    // width. The cosine spacing crowds radii towards both ends of the flank.
    const double w0 = root_ + 0.01 * c.m_;
    std::vector<double> radii(static_cast<size_t>(K) + 1);
    std::vector<ToothSpan> spans(radii.size());
    for (int k = 0; k <= K; ++k) {
        radii[static_cast<size_t>(k)] =
            k == K ? tip_ : w0 + (tip_ - w0) * (1 - std::cos(kPi * k / K)) / 2;
        spans[static_cast<size_t>(k)] = toothAt(radii[static_cast<size_t>(k)]);
    }
    std::vector<Point> out;
    out.reserve(2 * radii.size() + 4);
    for (size_t k = 0; k < radii.size(); ++k) out.push_back(polar(radii[k], spans[k].start));
    const ToothSpan& top = spans.back();
    for (int j = 1; j <= 3; ++j) out.push_back(polar(tip_, top.start + (top.end - top.start) * j / 4));
    for (size_t k = radii.size(); k-- > 0;) out.push_back(polar(radii[k], spans[k].end));
    // The space runs from this tooth's end to the next one's start at spans[0].start + u_; the
    // root point sits midway.
    out.push_back(polar(root_, (spans[0].start + spans[0].end + c.u_) / 2));
    return out;
}

ThroatedWheel throatedWheel(const GearPair& pair, double tol) {
    ThroatedWheel out;
    tol = std::max(kMinTol, tol);
    const ThroatCut cut(pair, tol);
    const double b = cut.faceWidth();
    out.b = b;
    // A face of practically no width, or NaN, leaves the mesh empty, though b is still reported.
    if (!(b > 1e-9) || cut.hob().pts.size() < 3) return out;
    const WormFields w = pair.worm() ? *pair.worm() : WormFields{};
    const int z2 = std::max(1, w.N);
    const int M = cut.slices(), K = cut.radiiPerFlank();
    MeshData& mesh = out.mesh;

    const size_t perRing = static_cast<size_t>(z2) * static_cast<size_t>(2 * (K + 1) + 4);
    mesh.positions.reserve((static_cast<size_t>(M) + 1) * perRing + 4096);
    mesh.triangles.reserve(2 * static_cast<size_t>(M) * perRing + 4 * perRing + 8192);
    std::vector<VertexRing> rings;
    rings.reserve(static_cast<size_t>(M) + 1);
    double smallest = std::numeric_limits<double>::infinity();
    std::vector<Point> ring;
    for (int j = 0; j <= M; ++j) {
        const double zeta = -b / 2 + b * j / M;
        const ThroatCut::Slice slice = cut.slice(zeta);
        const std::vector<Point> tooth = slice.profile();
        ring.clear();
        for (int t = 0; t < z2; ++t) {
            const double c = std::cos(2 * kPi * t / z2), sn = std::sin(2 * kPi * t / z2);
            for (const Point& p : tooth) ring.push_back({p.x * c - p.y * sn, p.x * sn + p.y * c});
        }
        // Taken over all slices, so the bore's wall is measured from the deepest point of the
        // whole wheel.
        for (const Point& p : ring) smallest = std::min(smallest, length(p));
        rings.push_back(addRing(mesh, ring, zeta));
    }
    for (size_t j = 0; j + 1 < rings.size(); ++j) addWalls(mesh, rings[j], rings[j + 1]);

    const bool hasBore = pair.bore2 > 0 && pair.bore2 / 2 < smallest - 0.8;
    std::vector<VertexRing> low, high;
    if (hasBore) {
        const std::vector<Point> circle = boreRing(pair.bore2, tol);
        low.push_back(addRing(mesh, circle, -b / 2));
        high.push_back(addRing(mesh, circle, b / 2));
        addWalls(mesh, low[0], high[0]);
    }
    addFace(mesh, rings.front(), low, false);
    addFace(mesh, rings.back(), high, true);

    mesh.edges.push_back({rings.front(), true});
    mesh.edges.push_back({rings.back(), true});
    if (hasBore) {
        mesh.edges.push_back({low[0], true});
        mesh.edges.push_back({high[0], true});
    }
    // The four corners are the foot and tip of each flank. With K = 12 a tooth has 30 points and
    // its corners are 0, 12, 16 and 28; the next tooth's start at 30.
    const int perTooth = 2 * (K + 1) + 4;
    std::vector<int> corners;
    for (int t = 0; t < z2; ++t)
        for (int c : {0, K, K + 4, 2 * K + 4}) corners.push_back(t * perTooth + c);
    cornerChains(mesh, rings, corners);
    mesh.z0 = -b / 2;
    mesh.z1 = b / 2;
    // The same turn per mm, tan γ / r2 with the hand's sign, by which slice carries its spaces
    // along the helix.
    const double rate = (w.hand == Hand::Left ? -1 : 1) * cut.hob().lead / (kPi * w.d1) / (pair.module * z2 / 2);
    mesh.twistAt = [rate](double z) { return rate * z; };
    return out;
}

// Shared by the cylindrical wheel and the screw gears. A bore that would leave 0.8 or less below
// the root is left out, and the gear comes out solid.
MeshData helicalGearSolid(const GearOutline& outline, double bore, double angle, Hand hand, double faceWidth,
                          double tol) {
    std::vector<Loop> plain;
    if (bore > 0 && bore / 2 < outline.rf - 0.8) {
        HoleSpec hole;
        hole.type = HoleType::Round;
        hole.d = bore;
        plain = holeShape(hole).loops;
    }
    Helix helix;
    helix.form = HelixForm::Helical;
    helix.angle = angle;
    helix.hand = hand;
    return extrudeSolid(outline.loops, plain, helix, outline.r, std::nullopt, std::nullopt, false, faceWidth, tol);
}

// With the axes at right angles, the worm's lead angle serves as the wheel's helix angle and the
// hand is the same. The whole backlash comes off the wheel's teeth, since wormOfPair passes none
// to the worm.
MeshData cylindricalWormWheel(const GearPair& pair, double tol) {
    const WormFields w = pair.worm() ? *pair.worm() : WormFields{};
    const WormSolution s = wormSolution(pair);
    tol = std::max(kMinTol, tol);
    GearParams p;
    p.N = w.N;
    p.m = pair.module;
    p.alpha = pair.pressureAngle;
    p.backlash = pair.backlash / pair.module;
    p.tol = tol / 4;
    return helicalGearSolid(externalGearOutline(p), pair.bore2, s.gamma, w.hand, w.faceWidth, tol);
}

} // namespace cogsmith

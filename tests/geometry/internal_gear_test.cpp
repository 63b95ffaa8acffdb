#include "geometry/internal_gear.h"
#include "geometry/external_gear.h"
#include "support/loop_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace cogsmith {
namespace {

using testing_support::loopInside;
using testing_support::loopProblems;
using testing_support::Turn;

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180;

RingParams ring(int N, double alphaDeg, double x = 0, std::vector<RingCutter> cutters = {}, double backlashMm = 0,
                double m = 2) {
    RingParams p;
    p.N = N;
    p.m = m;
    p.alpha = alphaDeg * kDeg;
    p.x = x;
    p.backlash = backlashMm / m;
    p.rim = 6 / m;
    p.tol = 0.002;
    p.cutters = std::move(cutters);
    return p;
}

// Distance from the centre at which the ray at angle theta meets the closed
// polygon; the largest if it meets it more than once, NaN if never.
double radiusAt(const std::vector<Point>& poly, double theta) {
    const Point d{std::cos(theta), std::sin(theta)};
    double best = std::nan("");
    for (size_t i = 0; i < poly.size(); ++i) {
        const Point a = poly[i], b = poly[(i + 1) % poly.size()];
        const double ca = a.x * d.y - a.y * d.x, cb = b.x * d.y - b.y * d.x;
        if ((ca > 0 && cb > 0) || (ca < 0 && cb < 0) || ca == cb) continue;
        const Point p = a + (b - a) * (ca / (ca - cb));
        if (dot(p, d) <= 0) continue;
        if (!(length(p) <= best)) best = length(p);
    }
    return best;
}

// Polar angle in [0, π/N] where the tooth loop crosses the circle of radius R
// (the +y flank of the space centred on +x).
double flankAngleAt(const InternalGearOutline& g, double R) {
    const std::vector<Point> poly = flattenPath(g.loops[0], 1e-6);
    for (size_t i = 0; i < poly.size(); ++i) {
        const Point a = poly[i], b = poly[(i + 1) % poly.size()];
        const double ra = length(a), rb = length(b);
        if ((ra - R) * (rb - R) > 0 || ra == rb) continue;
        const Point p = a + (b - a) * ((R - ra) / (rb - ra));
        const double angle = std::atan2(p.y, p.x);
        if (angle >= 0 && angle <= kPi / g.N) return angle;
    }
    ADD_FAILURE() << "the flank does not cross radius " << R;
    return 0;
}

// The largest radius an involute segment of the tooth loop reaches.
double involuteEnd(const InternalGearOutline& g) {
    double end = 0;
    for (size_t i = 0; i < g.loops[0].size(); ++i)
        if (g.types[i] == SegmentType::Involute)
            end = std::max({end, length(g.outline[i][0]), length(g.outline[i][3])});
    return end;
}

bool hasRootArc(const InternalGearOutline& g) {
    for (size_t i = 0; i < g.loops[0].size(); ++i)
        if (g.types[i] == SegmentType::Root && std::abs(length(g.outline[i][0]) - g.rf) < 1e-9 &&
            std::abs(length(g.outline[i][3]) - g.rf) < 1e-9)
            return true;
    return false;
}

// Two loops of the right orientation, neither crossing itself, the tooth loop
// inside the rim; returns what is wrong, "" when nothing is.
std::string ringProblems(const InternalGearOutline& g) {
    std::ostringstream why;
    if (g.loops.size() != 2) return "not two loops";
    if (const std::string p = loopProblems(g.loops[0], Turn::CounterClockwise); !p.empty()) why << "tooth loop:" << p;
    if (const std::string p = loopProblems(g.loops[1], Turn::Clockwise); !p.empty()) why << " rim:" << p;
    if (!loopInside(g.loops[0], g.loops[1], 1e-2)) why << " tooth loop not inside the rim;";
    return why.str();
}

// The record's structure: tooth loop (N pitches) then the rim, tags alongside.
void expectWellFormed(const InternalGearOutline& g) {
    EXPECT_EQ(g.kind, "internal");
    ASSERT_EQ(g.loops.size(), 2u);
    EXPECT_EQ(g.loops[0].size(), static_cast<size_t>(g.N * g.stats.segmentsPerTooth));
    ASSERT_EQ(g.loops[1].size(), 4u);
    EXPECT_EQ(g.outline.size(), g.loops[0].size() + 4);
    EXPECT_EQ(g.types.size(), g.outline.size());
    EXPECT_EQ(g.stats.totalSegments, static_cast<int>(g.outline.size()));
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(g.types[g.loops[0].size() + i], SegmentType::Rim);
        EXPECT_NEAR(length(g.loops[1][i][0]), g.rOut, 1e-9);
    }
    EXPECT_NEAR(g.loops[1][0][0].x, g.rOut, 1e-9); // the rim starts on +x
    for (size_t i = 0; i < g.loops[0].size(); ++i) EXPECT_NE(g.types[i], SegmentType::Rim);
    EXPECT_EQ(ringProblems(g), "");
    // A space is centred on +x, a tooth on π/N; nothing lies outside [ra, rf].
    const std::vector<Point> poly = flattenPath(g.loops[0], 1e-5);
    EXPECT_NEAR(radiusAt(poly, 0), g.rf, 1e-6);
    EXPECT_NEAR(radiusAt(poly, kPi / g.N), g.ra, 1e-6);
    for (const Point& p : poly) {
        EXPECT_GE(length(p), g.ra - 1e-6);
        EXPECT_LE(length(p), g.rf + 1e-6);
    }
}

TEST(InternalGear, KnownRings) {
    struct Case {
        const char* name;
        int N;
        double alphaDeg, x;
        double ra;
        bool tipTrimmed, pointed;
        double rf, rfTol;
        bool trochoid, rootArc;
        double involuteEnd, involuteEndTol;
    } cases[] = {
        // Nominal tip 28 lies inside the base circle: raised to 1.0005·rb.
        {"default", 30, 20, 0, 1.0005 * 30 * std::cos(20 * kDeg), true, false, 32.5, 1e-12, false, true, 32.2, 1e-9},
        {"36 teeth", 36, 20, 0, 34, false, false, 38.5, 1e-12, false, true, 38.2, 1e-9},
        // Pointed, but the cutter does not overcut: involute to the root, short root arc.
        {"pointed space", 30, 20, 0.5, 29, false, true, 33.5, 1e-12, false, true, 33.5, 1e-9},
        // The involute space closes before the nominal root; the flanks meet on the centre line.
        {"25 degrees", 30, 25, 1, 30, false, true, 34.30, 0.005, false, false, 34.30, 0.005},
        // Overcut by the default 10-tooth cutter: the bottom is its envelope.
        {"35 degrees", 24, 35, 0, 22, false, true, 26.5, 1e-3, true, false, 24.86, 0.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const InternalGearOutline g = internalGearOutline(ring(c.N, c.alphaDeg, c.x));
        expectWellFormed(g);
        EXPECT_DOUBLE_EQ(g.r, c.N);
        EXPECT_NEAR(g.rb, c.N * std::cos(c.alphaDeg * kDeg), 1e-12);
        EXPECT_NEAR(g.rfNominal, c.N + 2 * (1.25 + c.x), 1e-12);
        EXPECT_NEAR(g.rOut, g.rfNominal + 6, 1e-12);
        EXPECT_NEAR(g.ra, c.ra, 1e-9);
        EXPECT_EQ(g.tipTrimmed, c.tipTrimmed);
        EXPECT_EQ(g.pointed, c.pointed);
        EXPECT_NEAR(g.rf, c.rf, c.rfTol);
        EXPECT_EQ(g.stats.flank.trochoid > 0, c.trochoid);
        EXPECT_EQ(hasRootArc(g), c.rootArc);
        EXPECT_NEAR(involuteEnd(g), c.involuteEnd, c.involuteEndTol);
        EXPECT_GT(g.stats.flank.involute, 0);
        EXPECT_LE(g.stats.maxFitError, 0.002);
    }
}

TEST(InternalGear, DefaultRingPitchTags) {
    const InternalGearOutline g = internalGearOutline(ring(30, 20));
    using T = SegmentType;
    // Tip, near flank of the next space (involute, fillet), root arc, far flank.
    const std::vector<T> pitch = {T::Tip, T::Involute, T::Involute, T::Involute, T::Root,
                                  T::Root, T::Root, T::Involute, T::Involute, T::Involute};
    ASSERT_EQ(g.stats.segmentsPerTooth, static_cast<int>(pitch.size()));
    for (int k = 0; k < g.N; ++k)
        for (size_t i = 0; i < pitch.size(); ++i) ASSERT_EQ(g.types[k * pitch.size() + i], pitch[i]) << k << ' ' << i;
}

TEST(InternalGear, BacklashWidensEachSpaceAtTheReferenceCircle) {
    const InternalGearOutline plain = internalGearOutline(ring(36, 20));
    const InternalGearOutline wide = internalGearOutline(ring(36, 20, 0, {}, 0.6));
    EXPECT_NEAR(wide.dPsi, 0.6 / 2 / wide.r, 1e-15);
    // Space width along the reference circle: m·π/2 (within the fit
    // tolerance on each flank), plus the backlash.
    const double plainWidth = 2 * plain.r * flankAngleAt(plain, plain.r);
    EXPECT_NEAR(plainWidth, 2 * kPi / 2, 2 * 0.002);
    EXPECT_NEAR(2 * wide.r * flankAngleAt(wide, wide.r) - plainWidth, 0.6, 1e-6);
}

TEST(InternalGear, CutterEnvelopeReachesTheFullDepthOnTheCentreLine) {
    const double halfPitch = kPi / 24;
    std::vector<double> bins(kEnvelopeBins, 0.0);
    cutterEnvelope(bins, 24, 2, 20 * kDeg, 0, {10, 0}, halfPitch);
    // Unshifted pair: the cutter tip reaches a + rc + 1.25·m = r + 1.25·m, and no further.
    EXPECT_NEAR(bins[0], 26.5, 1e-9);
    EXPECT_LE(*std::max_element(bins.begin(), bins.end()), 26.5 + 1e-9);
    // The tooth centre stays solid far above the tip circle.
    EXPECT_LT(bins.back(), 22);

    // A second cutter only raises the table, whichever order they come in.
    std::vector<double> both1 = bins, both2(kEnvelopeBins, 0.0);
    cutterEnvelope(both1, 24, 2, 20 * kDeg, 0, {6, 0.3}, halfPitch);
    cutterEnvelope(both2, 24, 2, 20 * kDeg, 0, {6, 0.3}, halfPitch);
    cutterEnvelope(both2, 24, 2, 20 * kDeg, 0, {10, 0}, halfPitch);
    EXPECT_EQ(both1, both2);
    for (int j = 0; j < kEnvelopeBins; ++j) EXPECT_GE(both1[j], bins[j]);

    // A "cutter" that is not smaller than the ring cannot mesh inside it.
    std::vector<double> none(kEnvelopeBins, 0.0);
    cutterEnvelope(none, 24, 2, 20 * kDeg, 0, {24, 0}, halfPitch);
    cutterEnvelope(none, 24, 2, 20 * kDeg, 0, {40, 0}, halfPitch);
    EXPECT_EQ(*std::max_element(none.begin(), none.end()), 0);
}

TEST(InternalGear, CuttersShapeOnlyPointedSpaces) {
    auto same = [](const InternalGearOutline& a, const InternalGearOutline& b) {
        if (a.outline.size() != b.outline.size()) return false;
        for (size_t i = 0; i < a.outline.size(); ++i)
            for (int k = 0; k < 4; ++k)
                if (a.outline[i][k].x != b.outline[i][k].x || a.outline[i][k].y != b.outline[i][k].y) return false;
        return true;
    };
    // Ordinary spaces ignore the cutters.
    EXPECT_TRUE(same(internalGearOutline(ring(36, 20)), internalGearOutline(ring(36, 20, 0, {{12, 0.5}}))));
    // Without pinions a 24-tooth ring is cut by a 10-tooth cutter; unusable
    // entries are left out, leaving that default.
    const InternalGearOutline byDefault = internalGearOutline(ring(24, 35));
    EXPECT_TRUE(same(byDefault, internalGearOutline(ring(24, 35, 0, {{10, 0}}))));
    EXPECT_TRUE(same(byDefault, internalGearOutline(ring(24, 35, 0, {{24, 0}, {2, 0}}))));
    // A smaller pinion sweeps a different bottom.
    const InternalGearOutline small = internalGearOutline(ring(24, 35, 0, {{6, 0}}));
    EXPECT_FALSE(same(byDefault, small));
    expectWellFormed(small);
    // Two pinions cut at least as much as either alone.
    const InternalGearOutline two = internalGearOutline(ring(24, 35, 0, {{6, 0}, {10, 0}}));
    expectWellFormed(two);
    EXPECT_LE(involuteEnd(two), std::min(involuteEnd(small), involuteEnd(byDefault)) + 1e-9);
}

TEST(InternalGear, UnusableInputsGiveAnEmptyRecord) {
    RingParams bad[4] = {ring(2, 20), ring(30, 20), ring(30, 0), ring(30, 20)};
    bad[1].m = 0;
    bad[3].x = std::nan("");
    for (const RingParams& p : bad) {
        const InternalGearOutline g = internalGearOutline(p);
        EXPECT_EQ(g.kind, "internal");
        EXPECT_TRUE(g.outline.empty());
        EXPECT_TRUE(g.loops.empty());
    }
}

// Wide spaces (large backlash) would let neighbouring spaces meet at the tip,
// the tip arc running backwards: the tip is raised to where the ring tooth is
// 0.1·m thick, and where it is nowhere that thick the teeth are gone.
TEST(InternalGear, ToothTipsThatWouldMeetAreRaised) {
    struct Case {
        int N;
        double alphaDeg, x, backlashMm;
        bool vanished;
    } cases[] = {{30, 20, 0, 4.6, false}, {30, 35, 0, 5.6, false}, {400, 20, 2, 4.5, false},
                 {12, 35, 2, 7.8, false},  {400, 10, 0, 6, true},    {30, 20, 0, 10, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.N << " teeth " << c.alphaDeg << "° x " << c.x << " backlash "
                                          << c.backlashMm);
        const InternalGearOutline g = internalGearOutline(ring(c.N, c.alphaDeg, c.x, {}, c.backlashMm));
        EXPECT_EQ(ringProblems(g), "");
        EXPECT_TRUE(g.tipTrimmed);
        if (c.vanished) {
            // Only the root circle is left.
            EXPECT_EQ(g.stats.flank.involute + g.stats.flank.trochoid, 0);
            EXPECT_DOUBLE_EQ(g.ra, g.rfNominal);
            EXPECT_DOUBLE_EQ(g.rf, g.rfNominal);
            for (const CubicSegment& s : g.loops[0]) EXPECT_NEAR(length(s[3]), g.rfNominal, 1e-9);
        } else {
            // The tip arc starts where the flank leaves the tip circle: the
            // tooth's half thickness there is 0.05·m.
            const Point tipStart = g.loops[0][0][0];
            EXPECT_NEAR((kPi / g.N - std::atan2(tipStart.y, tipStart.x)) * g.ra, 0.1, 1e-6);
            EXPECT_GT(g.stats.flank.involute, 0);
        }
    }
}

// A pinion whose shift lies so far below the ring's that the pair has no
// working pressure angle cannot mesh: it cuts nothing and is left out.
TEST(InternalGear, PinionsThatCannotMeshAreLeftOut) {
    const InternalGearOutline alone = internalGearOutline(ring(41, 30, -1));
    const InternalGearOutline withBad = internalGearOutline(ring(41, 30, -1, {{34, -0.25}}));
    ASSERT_TRUE(alone.pointed);
    EXPECT_EQ(withBad.outline.size(), alone.outline.size());
    EXPECT_DOUBLE_EQ(withBad.rf, alone.rf);
    const InternalGearOutline mixed = internalGearOutline(ring(41, 30, -1, {{10, 0.5}, {34, -0.25}}));
    expectWellFormed(mixed);
    EXPECT_GT(mixed.rf, 0.9 * mixed.rfNominal);
}

// Largest distance, sampled densely along every cubic (between the fit's own
// samples too), of one flank of `g` from the exact curves: the involute, and
// the envelope of `cutters` shifted to start on the involute's end as the
// space bottom.
double flankDeviation(const InternalGearOutline& g, const std::vector<RingCutter>& cutters, double tol) {
    const int spt = g.stats.segmentsPerTooth, nFlank = g.stats.flank.involute + g.stats.flank.trochoid;
    const double halfPitch = kPi / g.N, invA = involute(g.alpha);
    double worst = 0;
    std::vector<CubicSegment> bottom;
    for (int i = spt - nFlank; i < spt; ++i) {
        // The far flank of the first pitch, turned back onto the space about +x.
        CubicSegment s = g.loops[0][i];
        for (Point& q : s) q = rotatePoint(q, -2 * halfPitch);
        if (g.types[i] == SegmentType::Trochoid) {
            bottom.push_back(s);
            continue;
        }
        for (int k = 0; k <= 64; ++k) {
            const Point q = evalCubic(s, k / 64.0);
            const double R = length(q), phi = std::acos(std::min(1.0, g.rb / R));
            const double across = std::abs(std::atan2(q.y, q.x) - (g.psi + invA - involute(phi))) * R * std::cos(phi);
            worst = std::max(worst, across);
        }
    }
    if (bottom.empty()) return worst;

    std::vector<double> bins(kEnvelopeBins, 0.0);
    for (const RingCutter& c : cutters) cutterEnvelope(bins, g.N, g.m, g.alpha, g.x, c, halfPitch);
    const double bin = halfPitch / (kEnvelopeBins - 1);
    auto envelope = [&](double angle) {
        const double t = std::clamp(angle / bin, 0.0, kEnvelopeBins - 1.0);
        const int j = std::min(static_cast<int>(t), kEnvelopeBins - 2);
        return bins[j] + (bins[j + 1] - bins[j]) * (t - j);
    };
    // The bottom leaves the involute at its widest point (angle fJ, radius J).
    Point start{0, 0};
    for (const CubicSegment& s : bottom)
        for (const Point& q : {s[0], s[3]})
            if (std::atan2(q.y, q.x) > std::atan2(start.y, start.x)) start = q;
    const double fJ = std::atan2(start.y, start.x), J = length(start), offset = envelope(fJ) - J;
    // The exact bottom as a fine polyline: four vertices per bin, with one on
    // every bin, where the bottom turns its corners.
    const double step = bin / 4;
    const int n = static_cast<int>(std::ceil(fJ / step));
    std::vector<Point> exact(n + 1);
    for (int k = 0; k <= n; ++k) {
        const double theta = std::min(fJ, k * step), R = std::max(envelope(theta) - offset * theta / fJ, J);
        exact[k] = {R * std::cos(theta), R * std::sin(theta)};
    }
    for (const CubicSegment& s : bottom)
        for (int k = 0; k <= 64; ++k) {
            const Point q = evalCubic(s, k / 64.0);
            // Only vertices within a few tolerances of q's polar angle can be
            // within the tolerance of it.
            const double theta = std::atan2(q.y, q.x), window = 2 * tol / length(q) + step;
            const int lo = std::max(0, static_cast<int>((theta - window) / step));
            const int hi = std::min(n, static_cast<int>(std::ceil((theta + window) / step)));
            double best = std::numeric_limits<double>::infinity();
            for (int j = lo; j < hi; ++j) {
                const Point d = exact[j + 1] - exact[j];
                const double t = std::clamp(dot(q - exact[j], d) / std::max(dot(d, d), 1e-300), 0.0, 1.0);
                best = std::min(best, length(q - (exact[j] + d * t)));
            }
            worst = std::max(worst, best);
        }
    return worst;
}

// The space bottom of a pointed space is read from the envelope table by
// linear interpolation, so it turns a corner at every bin; a fit that halves
// its range blindly cannot follow those corners on large rings at a fine
// tolerance (these cases missed it by 1.6 to 157 times), and a cubic accepted
// over many corners may bulge away from the bottom between them (the loose
// tolerance case).
TEST(InternalGearRange, PointedSpacesMeetTheFitTolerance) {
    struct Case {
        int N;
        double m, alphaDeg, x, tol;
        int cutterTeeth; // the default pinion for N
    } cases[] = {
        {400, 100, 35, 2, 0.0001, 160}, {400, 100, 35, 2, 0.002, 160}, {12, 100, 35, 0, 0.0001, 4},
        {17, 100, 35, -0.5, 0.0001, 7}, {24, 10, 35, 2, 0.0001, 10},  {12, 1, 35, 0, 0.0001, 4},
        {400, 10, 32.5, 2, 0.05, 160},  {12, 100, 20, 1, 0.0001, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.N << " teeth, module " << c.m << ", " << c.alphaDeg << "°, x " << c.x
                                          << ", tolerance " << c.tol);
        RingParams p = ring(c.N, c.alphaDeg, c.x, {{c.cutterTeeth, 0}}, 0, c.m);
        p.tol = c.tol;
        const InternalGearOutline g = internalGearOutline(p);
        ASSERT_TRUE(g.pointed);
        EXPECT_GT(g.stats.flank.trochoid, 0);
        EXPECT_LE(g.stats.maxFitError, c.tol);
        EXPECT_LE(flankDeviation(g, p.cutters, c.tol), c.tol);
        EXPECT_EQ(ringProblems(g), "");
    }
}

TEST(InternalGearRange, EveryRingIsTwoSimpleLoopsTheTeethInsideTheRim) {
    for (int N : {12, 17, 41, 100, 400})
        for (double x : {-1.0, -0.25, 0.5, 1.25, 2.0})
            for (double alphaDeg : {10.0, 20.0, 27.5, 32.5, 35.0})
                for (bool withCutters : {false, true}) {
                    std::vector<RingCutter> cutters;
                    if (withCutters) cutters = {{std::max(3, N / 4), 0.5}, {N - 7, -0.25}};
                    const InternalGearOutline g = internalGearOutline(ring(N, alphaDeg, x, cutters));
                    ASSERT_EQ(g.loops.size(), 2u);
                    EXPECT_EQ(ringProblems(g), "") << N << " teeth, x " << x << ", " << alphaDeg << "°"
                                                   << (withCutters ? ", with cutters" : "");
                    EXPECT_LE(g.ra, g.rf);
                }
}

} // namespace
} // namespace cogsmith

/*
 * Checks the worm and throated-wheel geometry against fixed figures, from the flat thread section
 * up to the finished meshes. The worm tests sweep a section into a solid, then build solids from a
 * pair record with shaft and bore. The wheel tests query the throat's cut slice by slice and mesh
 * the wheel from the same kind of record. Pair records start from one helper and change a few
 * fields, so the expected figures rest on its defaults: module 2, worm diameter 20, one start and
 * 30 wheel teeth. Each test builds its own data, so their order does not matter.
 */
#include "mesh/worm_gear.h"

#include "geometry/triangulate.h"
#include "mesh/pair_model.h"
#include "support/mesh_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace cogsmith {
namespace {

using test::closedMeshProblems;
using test::meshVolume;

constexpr double kPi = std::numbers::pi;
constexpr double kTol = 0.01; // the 3D view's tolerance

// Only the wheel type is set here; a changed default in GearPair or WormFields therefore shifts
// expected numbers throughout these tests.
GearPair wormPairRecord(WormWheel wheel = WormWheel::Cylindrical) {
    GearPair pair;
    WormFields w;
    w.wheel = wheel;
    pair.fields = w;
    return pair;
}

// Returns a reference into the pair, so assignments through it edit the record. std::get throws if
// the pair holds another kind of fields.
WormFields& worm(GearPair& pair) { return std::get<WormFields>(pair.fields); }

// Looks at vertices within 1e-9 of the height, not at where faces cross it, so z must be a level
// that carries a ring. Without such vertices the result is 0.
double maxRadiusAt(const MeshData& mesh, double z) {
    double r = 0;
    for (const auto& p : mesh.positions)
        if (std::abs(p[2] - z) < 1e-9) r = std::max(r, std::hypot(p[0], p[1]));
    return r;
}

// ---- the worm -------------------------------------------------------------

TEST(WormSection, ThreadIsHalfThePitchAtTheReferenceRadiusAndClosesCounterClockwise) {
    // The arguments are starts, module, pressure angle, reference diameter, hand and tolerance.
    // With r1 = 10 the root is 10 − 1.25·2 = 7.5, the tip 10 + 2 = 12, the lead π·2·2 = 4π, and
    // the turn per unit length 2π/4π = 0.5.
    const WormSection s = wormSection(2, 2, 20 * kPi / 180, 20, Hand::Left, 0.002);
    EXPECT_NEAR(s.rf, 7.5, 1e-12);
    EXPECT_NEAR(s.ra, 12, 1e-12);
    EXPECT_NEAR(s.lead, 4 * kPi, 1e-12);
    EXPECT_NEAR(s.rate, -0.5, 1e-12); // left hand: turns the other way
    EXPECT_EQ(s.corners.size(), 8u);  // four pieces per thread
    EXPECT_GT(ringArea(s.pts), 0);
    // Where each thread crosses the reference circle, its flanks lie a quarter
    // of the angular pitch either side of the thread's centre.
    for (size_t i = 0; i < s.pts.size(); ++i) {
        const Point p = s.pts[i], q = s.pts[(i + 1) % s.pts.size()];
        const double rp = length(p), rq = length(q);
        // Keeps only edges whose ends lie on different sides of the reference circle. Equal radii
        // are skipped as well, since the interpolation below divides by their difference.
        if ((rp - s.r1) * (rq - s.r1) > 0 || rp == rq) continue;
        const double t = (s.r1 - rp) / (rq - rp);
        const Point c = p + (q - p) * t;
        const double angle = std::atan2(c.y, c.x);
        // Rounding to the nearest multiple of π folds both threads onto one, leaving a signed
        // offset from the nearer centre. Half of the angular pitch π is thread, so each flank sits
        // at π/4.
        const double toCentre = angle - kPi * std::round(angle / kPi); // thread centres at 0 and π
        EXPECT_NEAR(std::abs(toCentre), kPi / 4, 2e-4) << i;
    }
    // Every point lies between root and tip.
    for (const Point& p : s.pts) {
        EXPECT_GE(length(p), s.rf - 1e-9);
        EXPECT_LE(length(p), s.ra + 1e-9);
    }
}

TEST(WormSection, SixStartsOnASmallWormComeToAPointAndTheTipIsLoweredToATenthModule) {
    const double m = 2;
    const WormSection s = wormSection(6, m, 20 * kPi / 180, 8, Hand::Right, 0.002);
    // With r1 = 4 the full tip radius would be 6; the bound 5.9 shows that the tip was really
    // lowered.
    EXPECT_LT(s.ra, s.r1 + m - 0.1);
    EXPECT_GT(s.ra, s.r1);
    // The tip piece of each thread runs between the two flanks' outer ends.
    for (size_t k = 0; k < 6; ++k) {
        // The corners are indices into pts, four per thread; entries 1 and 2 of each group bound
        // its tip piece.
        const Point a = s.pts[static_cast<size_t>(s.corners[4 * k + 1])];
        const Point b = s.pts[static_cast<size_t>(s.corners[4 * k + 2])];
        EXPECT_NEAR(length(a), s.ra, 1e-9);
        // Turns the chord between the two corners into an arc length on the tip circle, which
        // should be 0.1·2 = 0.2.
        EXPECT_NEAR(2 * s.ra * std::asin(length(b - a) / (2 * s.ra)), 0.1 * m, 1e-6) << k;
    }
}

TEST(WormSolid, ThreadSweptAlongItsHelixKeepsTheSectionsArea) {
    const WormSection s = wormSection(1, 2, 20 * kPi / 180, 20, Hand::Right, kTol);
    const WormSolid solid = wormSolid(s, 36, {}, 0, kTol);
    EXPECT_TRUE(closedMeshProblems(solid.mesh).empty());
    // The chords between rings cut a little off the helical surfaces.
    const double expected = ringArea(s.pts) * 36;
    EXPECT_LT(meshVolume(solid.mesh), expected);
    EXPECT_GT(meshVolume(solid.mesh), 0.995 * expected);
    // The solid is centred on z = 0, so a length of 36 ends at 18.
    EXPECT_DOUBLE_EQ(solid.zEnd, 18);
}

// A zero shaft diameter or bore means that the worm has none.
struct WormCase {
    const char* name;
    double shaftD, shaftLen, bore;
    int starts;
    Hand hand;
};

class WormSolids : public ::testing::TestWithParam<WormCase> {};

TEST_P(WormSolids, AreClosedOutwardFacingSolids) {
    const WormCase& c = GetParam();
    GearPair pair = wormPairRecord();
    worm(pair).shaftD = c.shaftD;
    worm(pair).shaftLen = c.shaftLen;
    worm(pair).starts = c.starts;
    worm(pair).hand = c.hand;
    pair.bore1 = c.bore;
    const WormSolid solid = wormOfPair(pair, kTol);
    const auto problems = closedMeshProblems(solid.mesh);
    // The streamed message is evaluated only when the expectation fails, so front() is never
    // called on an empty list.
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_GT(meshVolume(solid.mesh), 0);
    EXPECT_FALSE(solid.boreDropped);
    // Shaft length counts only when there is a shaft: "shaftOnly" ends at 18 + 12 = 30, while
    // "plain" has a length of 12 but no diameter and ends at 18.
    EXPECT_DOUBLE_EQ(solid.zEnd, 18 + (c.shaftD > 0 ? c.shaftLen : 0));
}

// The generator turns each case's name into the test's suffix, so names must be unique and hold
// only characters GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(Worms, WormSolids,
                         ::testing::Values(WormCase{"shaftAndBore", 10, 12, 5, 1, Hand::Right},
                                           WormCase{"shaftOnly", 10, 12, 0, 1, Hand::Right},
                                           WormCase{"boreOnly", 10, 0, 6, 2, Hand::Left},
                                           WormCase{"plain", 0, 12, 0, 3, Hand::Right}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WormSolid, ShaftAskedThickerThanTheRootIsMadeJustInsideIt) {
    GearPair pair = wormPairRecord();
    worm(pair).shaftD = 20;
    const WormSolid solid = wormOfPair(pair, kTol);
    // The asked radius 10 exceeds the root radius 7.5, so the shaft is held 0.3 inside the root:
    // radius 7.2, diameter 14.4.
    EXPECT_DOUBLE_EQ(solid.ends.shaftD, 2 * (7.5 - 0.3));
    EXPECT_NEAR(maxRadiusAt(solid.mesh, solid.zEnd), 7.2, 1e-9);
    EXPECT_TRUE(closedMeshProblems(solid.mesh).empty());
}

TEST(WormSolid, BoreLeavingLessThanTheWallIsLeftOut) {
    struct Case {
        double shaftLen, bore;
        bool kept;
    };
    // With the 10 mm shaft the bore may reach 5 − 0.8; without it, the root
    // radius 7.5 − 0.8.
    for (const Case c : {Case{12, 8.4, true}, Case{12, 8.5, false}, Case{0, 13.4, true}, Case{0, 13.5, false}}) {
        GearPair pair = wormPairRecord();
        worm(pair).shaftLen = c.shaftLen;
        pair.bore1 = c.bore;
        const WormSolid solid = wormOfPair(pair, kTol);
        EXPECT_EQ(solid.boreDropped, !c.kept) << c.bore;
        EXPECT_EQ(solid.ends.bore, c.kept ? c.bore : 0) << c.bore;
        // A kept bore adds its own rings at the solid's ends.
        double inner = 1e300;
        for (const auto& p : solid.mesh.positions)
            if (std::abs(p[2] - solid.zEnd) < 1e-9) inner = std::min(inner, std::hypot(p[0], p[1]));
        if (c.kept) {
            EXPECT_NEAR(inner, c.bore / 2, 1e-9);
        } else {
            // A left-out bore must leave no vertex at or inside its radius on the end face.
            EXPECT_GT(inner, c.bore / 2);
        }
    }
}

// ---- the throated wheel ---------------------------------------------------

TEST(ThroatedWheel, FaceIsLimitedByTheThroat) {
    GearPair pair = wormPairRecord(WormWheel::Throated);
    EXPECT_DOUBLE_EQ(throatFace(pair), 12);
    worm(pair).faceWidth = 20;
    // The asked 20 is cut to 1.8·(10 − 2) = 14.4, whereas the default face of 12 is below that and
    // passes unchanged.
    EXPECT_NEAR(throatFace(pair), 14.4, 1e-12);
    const ThroatedWheel wheel = throatedWheel(pair, kTol);
    EXPECT_NEAR(wheel.b, 14.4, 1e-12);
    EXPECT_NEAR(*wheel.mesh.z1 - *wheel.mesh.z0, 14.4, 1e-12);
}

TEST(ThroatedWheel, AWormLargeForItsModuleCutsOnlyTheMiddleOfTheThroat) {
    GearPair pair = wormPairRecord(WormWheel::Throated);
    pair.module = 0.5;
    worm(pair).N = 80;
    worm(pair).d1 = 19;
    worm(pair).faceWidth = 20;
    EXPECT_NEAR(throatFace(pair), 16.2, 1e-12);
    // Two limits apply: the throat alone would allow 1.8·(9.5 − 0.5) = 16.2, but the teeth run out
    // earlier, so the face used is narrower still.
    const double b = throatedFaceUsed(pair);
    EXPECT_LT(b, 12);
    EXPECT_GT(b, 8);
    const ThroatCut cut(pair, 0.02);
    EXPECT_DOUBLE_EQ(cut.faceWidth(), b);
    for (double zeta : {-b / 2, b / 2}) {
        const ThroatCut::Slice edge = cut.slice(zeta);
        EXPECT_NEAR(edge.tip() - edge.root(), 0.05 * 0.5, 1e-4); // teeth 0.05·m high at the edges
    }
    const ThroatedWheel wheel = throatedWheel(pair, 0.02);
    EXPECT_DOUBLE_EQ(wheel.b, b);
    EXPECT_TRUE(closedMeshProblems(wheel.mesh).empty());
    EXPECT_GT(meshVolume(wheel.mesh), 0);
}

// The smallest and the largest records the limits allow still give closed
// solids: a worm of d1 = 2·m (its throat held at half a module), a fine
// module with the most teeth, a coarse one, six starts on the smallest worm.
TEST(WormPairSolids, RecordsAtTheirLimitsStillGiveClosedSolids) {
    struct Case {
        const char* what;
        double module, d1;
        int starts, N;
    } cases[] = {{"smallest worm", 2, 4, 1, 30},
                 {"six starts on the smallest worm", 2, 4, 6, 30},
                 {"fine module, most teeth", 0.1, 0.2, 1, 200},
                 {"coarse module", 50, 100, 2, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GearPair pair = wormPairRecord(WormWheel::Throated);
        pair.module = c.module;
        pair.bore1 = pair.bore2 = 0;
        worm(pair).d1 = c.d1;
        worm(pair).starts = c.starts;
        worm(pair).N = c.N;
        worm(pair).length = 4 * c.module;
        worm(pair).faceWidth = 4 * c.module;
        worm(pair).shaftLen = 0;
        EXPECT_GT(throatFace(pair), 0);
        // The tolerance scales with the module, from 0.001 to 0.5, so the fine and coarse cases
        // are meshed with comparable relative detail.
        const double tol = 0.01 * c.module;
        const ThroatedWheel wheel = throatedWheel(pair, tol);
        // A fatal check: an empty wheel ends the whole test, including the remaining cases.
        ASSERT_FALSE(wheel.mesh.empty());
        EXPECT_TRUE(closedMeshProblems(wheel.mesh).empty());
        EXPECT_GT(meshVolume(wheel.mesh), 0);
        const WormSolid w = wormOfPair(pair, tol);
        EXPECT_TRUE(closedMeshProblems(w.mesh).empty());
        EXPECT_GT(meshVolume(w.mesh), 0);
    }
}

TEST(ThroatedWheel, MidPlaneSliceHasTheRackProfileOfTheWormsAxialSection) {
    const GearPair pair = wormPairRecord(WormWheel::Throated);
    const ThroatCut cut(pair, 0.002);
    const ThroatCut::Slice mid = cut.slice(0);
    // The wheel's reference radius is 2·30/2 = 30, giving a root at 30 − 2.5 and a tip at 30 + 2.
    EXPECT_NEAR(mid.root(), 27.5, 1e-6);
    EXPECT_NEAR(mid.tip(), 32, 1e-9);
    const ThroatCut::ToothSpan tooth = mid.toothAt(30);
    // The span is in radians, so times the radius it is an arc length: half the pitch π·2, which
    // is π.
    EXPECT_NEAR((tooth.end - tooth.start) * 30, kPi, 2e-3);
    EXPECT_NEAR((tooth.start + tooth.end) / 2, 0, 1e-4);
}

TEST(ThroatedWheel, SlicesOffTheMidPlaneTurnWithTheLeadAngleAndComeOutThicker) {
    for (Hand hand : {Hand::Right, Hand::Left}) {
        GearPair pair = wormPairRecord(WormWheel::Throated);
        worm(pair).hand = hand;
        const double h = hand == Hand::Left ? -1 : 1;
        const ThroatCut cut(pair, 0.002);
        for (double zeta : {-5.0, 3.0, 6.0}) {
            const ThroatCut::ToothSpan tooth = cut.slice(zeta).toothAt(30);
            // tan γ·ζ/r2 about the axis; off the worm's axial plane the thread
            // meets the slice farther out, where its helix is a little flatter.
            const double turn = h * 0.1 * zeta / 30;
            EXPECT_NEAR((tooth.start + tooth.end) / 2, turn, 0.15 * std::abs(turn)) << zeta;
            EXPECT_GT((tooth.end - tooth.start) * 30, kPi + 0.01) << zeta;
        }
    }
}

} // namespace
} // namespace cogsmith

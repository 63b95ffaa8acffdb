/*
 * Builds worm, screw and bevel pairs from small records and checks their solids, meshing, turning,
 * placement, reuse and face decorations against hand-worked numbers. The record helpers return
 * pairs by value and the modifying helpers work on copies, so one case cannot change another's
 * input. Meshing is measured: the driver is described a second time as a twisted cross-section,
 * the follower's vertices are carried through the pair's placement into the driver's own frame,
 * and the deepest one counts. The same measure with the driver turned slightly ahead tests the
 * play. Many expected numbers rest on the records' default fields, so changing a default breaks
 * them.
 */
#include "mesh/pair_model.h"

#include "geometry/triangulate.h"
#include "train/bevel_profile.h"
#include "mesh/screw_gear.h"
#include "mesh/worm_gear.h"
#include "support/mesh_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace cogsmith {
namespace {

using test::closedMeshProblems;
using test::meshVolume;

constexpr double kPi = std::numbers::pi;
// Tolerance for tests that check numbers or closedness; the meshing tests use a finer one of their
// own.
constexpr double kTol = 0.01;

// Sizes come from the defaults of the record and its worm fields. Later tests count on them: one
// start, 30 wheel teeth, module 2 and a 20 mm worm.
GearPair wormRecord(WormWheel wheel = WormWheel::Cylindrical, double backlash = 0) {
    GearPair pair;
    WormFields w;
    w.wheel = wheel;
    pair.fields = w;
    pair.backlash = backlash;
    return pair;
}

// The backlash comes first, so a left-handed pair without backlash is screwRecord(0, Hand::Left).
GearPair screwRecord(double backlash = 0, Hand hand = Hand::Right) {
    GearPair pair;
    ScrewFields f;
    f.hand = hand;
    pair.fields = f;
    pair.bore2 = 6;
    pair.backlash = backlash;
    return pair;
}

using Vec = std::array<double, 3>;

// The matrix is stored column by column with the translation in elements 12 to 14, so x is m[0]·x
// + m[4]·y + m[8]·z + m[12].
Vec apply(const PairMatrix& m, const Vec& p) {
    Vec out;
    for (int r = 0; r < 3; ++r) out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
    return out;
}

// Takes off the translation, then multiplies by the transposed rotation. That is the inverse only
// while the matrix is a pure rotation and shift; a scale or shear would give wrong points.
Vec applyInverse(const PairMatrix& m, const Vec& p) {
    const Vec d{p[0] - m[12], p[1] - m[13], p[2] - m[14]};
    Vec out;
    for (int c = 0; c < 3; ++c) out[c] = m[4 * c] * d[0] + m[4 * c + 1] * d[1] + m[4 * c + 2] * d[2];
    return out;
}

// How far p lies inside the polygon (negative: outside).
double depthInside(const std::vector<Point>& poly, Point p) {
    // The sign comes from counting edge crossings to the right of p, the size from the nearest
    // edge. An empty polygon skips the loop and yields minus infinity.
    double nearest = std::numeric_limits<double>::infinity();
    bool inside = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Point a = poly[j], b = poly[i];
        // Comparing with > at both ends counts a vertex shared by two edges once, and skips
        // horizontal edges, so the division by b.y - a.y never meets zero.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
        const Point ab = b - a;
        // The clamp keeps the foot of the perpendicular on the edge. For a repeated point the tiny
        // divisor avoids 0/0, giving t = 0 and the distance to that point.
        const double t = std::clamp(dot(p - a, ab) / std::max(1e-300, dot(ab, ab)), 0.0, 1.0);
        nearest = std::min(nearest, length(p - (a + ab * t)));
    }
    return inside ? nearest : -nearest;
}

// The driver as a twisted prism: its section, turned by rate·z at height z,
// between z0 and z1.
struct Driver {
    std::vector<Point> section;
    // The rate is in radians per mm of height and its sign carries the hand; reach is the outer
    // radius, beyond which no point can be inside.
    double rate = 0, z0 = 0, z1 = 0, reach = 0;
};

struct Contact {
    // Stays minus infinity if no vertex comes within the driver's ends and reach, so a lower limit
    // on the depth also proves that something was measured.
    double deepest = -std::numeric_limits<double>::infinity(); // the follower's vertices inside the driver
};

// The follower's vertices near the driver, placed with the pair at θ (the
// driver turned `ahead` further), against the driver's solid.
Contact contact(const PairModel& model, const Driver& driver, const MeshData& follower, double theta,
                double ahead = 0) {
    // The follower is placed at theta alone and the driver at theta + ahead, so a nonzero ahead
    // turns the driver against a follower that stands still.
    const PairMatrix follows = model.place(theta)[1];
    const PairMatrix drives = pairPlacement(model.frames[0], model.rots(theta + ahead)[0]);
    Contact c;
    for (const auto& v : follower.positions) {
        // From the follower's frame to the common frame, then into the driver's, where the
        // driver's axis is z.
        const Vec local = applyInverse(drives, apply(follows, v));
        if (local[2] < driver.z0 || local[2] > driver.z1) continue;
        if (std::hypot(local[0], local[1]) > driver.reach) continue;
        // Turning back by the twist at this height brings the point to the section at z = 0, so
        // one polygon serves for the whole length.
        const Point p = rotatePoint({local[0], local[1]}, -driver.rate * local[2]);
        c.deepest = std::max(c.deepest, depthInside(driver.section, p));
    }
    return c;
}

// The pair must hold worm fields, since the pointer is dereferenced unchecked. The thread is
// centred on z = 0, which gives the end planes at plus and minus half its length.
Driver wormDriver(const GearPair& pair, double tol) {
    const WormFields& w = *pair.worm();
    const WormSection s = wormSection(w.starts, pair.module, pair.pressureAngle, w.d1, w.hand, tol);
    return {s.pts, s.rate, -w.length / 2, w.length / 2, s.ra};
}

// The twist rate is tan β / r with the hand as its sign. For the default right-handed gear, 45°
// and r = 12·√2 = 16.97 mm, that is about 0.059 radians per mm.
Driver screwDriver(const GearPair& pair, double tol) {
    const GearOutline g = screwGearOutline(pair, 0, tol);
    const ScrewMember m = screwMember(pair, 0);
    const double h = pair.screw()->hand == Hand::Left ? -1 : 1;
    return {flattenPath(g.loops[0], tol), h * std::tan(m.beta) / g.r, -m.faceWidth / 2, m.faceWidth / 2, g.ra};
}

// ---- solids ---------------------------------------------------------------

struct SolidCase {
    // Becomes part of the test's name, so it must be unique within the suite and hold only
    // letters, digits and underscores.
    const char* name;
    GearPair pair;
    int member;
};

class PairSolids : public ::testing::TestWithParam<SolidCase> {};

// The choice between the two builders treats whatever is not a worm as a screw pair, so a bevel
// case would need its own branch here.
TEST_P(PairSolids, AreClosedOutwardFacingSolids) {
    const SolidCase& c = GetParam();
    const PairModel model = c.pair.type() == PairType::Worm ? wormPair(c.pair, kTol) : screwPair(c.pair, kTol);
    const auto mesh = model.mesh(c.member);
    ASSERT_FALSE(mesh->empty());
    const auto problems = closedMeshProblems(*mesh);
    // The message is evaluated only on failure, when the list has an entry, so front() is not
    // called on an empty list.
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_GT(meshVolume(*mesh), 0);
}

GearPair withBore2(GearPair pair, double bore) {
    pair.bore2 = bore;
    return pair;
}

// std::get throws if the pair holds another kind of fields, so this works on worm records only.
GearPair leftThreeStarts(GearPair pair) {
    std::get<WormFields>(pair.fields).hand = Hand::Left;
    std::get<WormFields>(pair.fields).starts = 3;
    return pair;
}

// The cases mix wheel shape, hand, number of starts and backlash, and a bore of 0 covers the solid
// without a centre hole.
INSTANTIATE_TEST_SUITE_P(
    Members, PairSolids,
    ::testing::Values(SolidCase{"cylindricalWheel", wormRecord(), 1},
                      SolidCase{"cylindricalWheelNoBore", withBore2(wormRecord(WormWheel::Cylindrical, 0.3), 0), 1},
                      SolidCase{"throatedWheel", wormRecord(WormWheel::Throated), 1},
                      SolidCase{"throatedWheelLeftNoBore",
                                withBore2(leftThreeStarts(wormRecord(WormWheel::Throated, 0.2)), 0), 1},
                      SolidCase{"screwGear1", screwRecord(), 0}, SolidCase{"screwGear2", screwRecord(0.2), 1},
                      SolidCase{"screwGear2LeftNoBore", withBore2(screwRecord(0, Hand::Left), 0), 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The lead is 2π mm on a 20 mm worm, so tan γ = 2π / (20π) = 0.1. Over 6 mm of height the wheel
// twists by 0.1 / 30 · 6 = 0.02, and the left hand flips only the sign.
TEST(WormWheel, CylindricalWheelIsTheHelicalGearOfTheLeadAngle) {
    const MeshData wheel = cylindricalWormWheel(wormRecord(), kTol);
    ASSERT_TRUE(wheel.twistAt);
    // tan γ / r2 = 0.1 / 30 radians per mm, the worm's hand.
    EXPECT_NEAR(wheel.twistAt(6), 0.02, 1e-12);
    GearPair left = wormRecord();
    std::get<WormFields>(left.fields).hand = Hand::Left;
    EXPECT_NEAR(cylindricalWormWheel(left, kTol).twistAt(6), -0.02, 1e-12);
}

// ---- meshing --------------------------------------------------------------

struct MeshingCase {
    const char* name;
    GearPair pair;
};

class PairMeshing : public ::testing::TestWithParam<MeshingCase> {};

// Placed and turned together, the follower never reaches into the driver.
TEST_P(PairMeshing, MembersTurnTogetherWithoutOverlapping) {
    const GearPair& pair = GetParam().pair;
    // Five times finer than the 0.01 mm limits below, so that the flattening of curves does not
    // use up the allowance.
    const double tol = 0.002;
    const bool worm = pair.type() == PairType::Worm;
    const PairModel model = worm ? wormPair(pair, tol) : screwPair(pair, tol);
    const Driver driver = worm ? wormDriver(pair, tol) : screwDriver(pair, tol);
    const auto follower = model.mesh(1);
    // If no vertex comes within reach at any angle, this value survives and the lower limit below
    // fails.
    double deepest = -1e300;
    // The angles sample different phases of a tooth passing: with one start, 1.9 and 5.0 radians
    // move the wheel by about 0.30 and 0.80 of a tooth pitch.
    for (double theta : {0.0, 1.9, 5.0}) deepest = std::max(deepest, contact(model, driver, *follower, theta).deepest);
    // The hob's thread is taken at 1600 positions per axial pitch: where the
    // thread rolls through the pitch point its traces leave scallops of a few
    // µm on the throated wheel's flanks.
    EXPECT_LT(deepest, 0.01);
    EXPECT_GT(deepest, -0.01); // and the teeth touch
}

GearPair fourStartsLeft(GearPair pair) {
    std::get<WormFields>(pair.fields).hand = Hand::Left;
    std::get<WormFields>(pair.fields).starts = 4;
    return pair;
}

// The helix angle is in radians, and std::get throws unless the pair holds screw fields.
GearPair helix(GearPair pair, double beta) {
    std::get<ScrewFields>(pair.fields).helix = beta;
    return pair;
}

// These records all have zero backlash, which is why the test can demand that the teeth touch as
// well as not overlap.
INSTANTIATE_TEST_SUITE_P(
    Pairs, PairMeshing,
    ::testing::Values(MeshingCase{"cylindrical", wormRecord()},
                      MeshingCase{"cylindricalLeftFourStarts", fourStartsLeft(wormRecord())},
                      MeshingCase{"throated", wormRecord(WormWheel::Throated)},
                      MeshingCase{"throatedLeftFourStarts", fourStartsLeft(wormRecord(WormWheel::Throated))},
                      MeshingCase{"screw", screwRecord()},
                      MeshingCase{"screwLeft30", helix(screwRecord(0, Hand::Left), 30 * kPi / 180)}),
    [](const auto& info) { return std::string(info.param.name); });

// With backlash the members stand clear of each other; the driver turned by
// half its play either way takes up the gap on one side.
class PairPlay : public ::testing::TestWithParam<MeshingCase> {};

// The play is an angle of the driver, and the middle position leaves half of it on either side.
// Turning by 0.5 of the play should just touch, and by 0.6 should overlap, which shows that the
// play is not overstated.
TEST_P(PairPlay, HalfThePlayEitherWayTakesUpTheBacklash) {
    GearPair pair = GetParam().pair;
    pair.backlash = 0.3;
    const double tol = 0.002;
    const bool worm = pair.type() == PairType::Worm;
    const PairModel model = worm ? wormPair(pair, tol) : screwPair(pair, tol);
    const Driver driver = worm ? wormDriver(pair, tol) : screwDriver(pair, tol);
    const auto follower = model.mesh(1);
    const double theta = 0.7;
    // Minus infinity would pass here too; the lower limit in the loop makes sure that vertices
    // were in reach.
    EXPECT_LT(contact(model, driver, *follower, theta).deepest, -0.05);
    for (double side : {-1.0, 1.0}) {
        const double touch = contact(model, driver, *follower, theta, side * model.play / 2).deepest;
        EXPECT_GT(touch, -0.01) << side;
        EXPECT_LT(touch, 0.01) << side;
        // A tenth of the play beyond contact must press the teeth into each other by more than the
        // tolerance allowed for touching.
        EXPECT_GT(contact(model, driver, *follower, theta, side * 0.6 * model.play).deepest, 0.01) << side;
    }
}

// The backlash in these records does not matter, as the test sets its own.
INSTANTIATE_TEST_SUITE_P(Pairs, PairPlay,
                         ::testing::Values(MeshingCase{"cylindrical", wormRecord()},
                                           MeshingCase{"throated", wormRecord(WormWheel::Throated)},
                                           MeshingCase{"screwLeft30", helix(screwRecord(0, Hand::Left), 30 * kPi / 180)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PairTurning, FollowerTurnsAtTheRatioAgainstTheHand) {
    struct Case {
        GearPair pair;
        double rate; // the follower's turn per driver turn
    };
    GearPair left = wormRecord();
    std::get<WormFields>(left.fields).hand = Hand::Left;
    std::get<WormFields>(left.fields).starts = 3;
    // The rate is the driver's starts or teeth over the follower's: 1/30, 3/30 and 12/24. It is
    // negative for the right hand and positive for the left.
    for (const Case& c : {Case{wormRecord(), -1.0 / 30}, Case{left, 3.0 / 30}, Case{screwRecord(), -0.5},
                          Case{screwRecord(0, Hand::Left), 0.5}}) {
        const PairModel model = c.pair.type() == PairType::Worm ? wormPair(c.pair, kTol) : screwPair(c.pair, kTol);
        // Comparing two angles cancels any fixed starting angle that lines the teeth up, leaving
        // the turn over 2 radians.
        const auto a = model.rots(0), b = model.rots(2);
        EXPECT_DOUBLE_EQ(b[0] - a[0], 2);
        EXPECT_NEAR(b[1] - a[1], 2 * c.rate, 1e-12);
    }
    // One start gives tan γ = 0.1 and locks; three starts give 0.3 and do not.
    EXPECT_TRUE(wormPair(wormRecord(), kTol).selfLocking);
    EXPECT_FALSE(wormPair(left, kTol).selfLocking);

    // Bevel gears turn opposite ways about their own axes, whatever the hand.
    for (BevelTeeth teeth : {BevelTeeth::Straight, BevelTeeth::Spiral}) {
        BevelFields f;
        f.teeth = teeth;
        GearPair bevel{.backlash = 0.3, .fields = f};
        const PairModel model = bevelPair(bevel, kTol);
        const auto a = model.rots(0), b = model.rots(2);
        EXPECT_DOUBLE_EQ(b[0] - a[0], 2);
        // 15 teeth drive 30, so 2 radians of the pinion turn the gear by -2 · 15 / 30 = -1.
        EXPECT_NEAR(b[1] - a[1], -1, 1e-12);
        EXPECT_FALSE(model.selfLocking);
        EXPECT_NEAR(model.play, 0.3 / 15, 1e-12) << "the backlash over the pinion's heel pitch radius";
    }
}

// Every vertex is placed in the common frame and the lowest z taken. The gear's must be 0 at both
// angles, so turning neither lifts nor sinks it, and the pinion must stay clear of the ground.
TEST(PairPlacement, ABevelGearStandsOnItsBackAtEveryAngle) {
    BevelFields hypoid;
    hypoid.teeth = BevelTeeth::Spiral;
    hypoid.offset = 5;
    // An offset moves the pinion's axis off the gear's, so the hypoid pair tests the placement
    // beyond the default one.
    for (const BevelFields& f : {BevelFields{}, hypoid}) {
        const PairModel model = bevelPair(GearPair{.fields = f}, kTol);
        const auto gear = model.mesh(1), pinion = model.mesh(0);
        for (double theta : {0.0, 1.3}) {
            const auto at = model.place(theta);
            double low = 1e300, pinionLow = 1e300;
            for (const auto& v : gear->positions) low = std::min(low, apply(at[1], v)[2]);
            for (const auto& v : pinion->positions) pinionLow = std::min(pinionLow, apply(at[0], v)[2]);
            EXPECT_NEAR(low, 0, 1e-9) << theta;
            EXPECT_GT(pinionLow, 0) << "above the ground";
        }
    }
}

// ---- the remembered model -------------------------------------------------

TEST(PairModelMemo, HandsBackTheLastModelWhileRecordAndToleranceStay) {
    GearPair pair = screwRecord();
    const auto first = pairModel(pair, 0.05);
    ASSERT_TRUE(first);
    // The handles are compared, not the contents: equality means that the very same model came
    // back.
    EXPECT_EQ(pairModel(pair, 0.05), first);
    pair.id = 7; // the id names the entry, not the gears
    EXPECT_EQ(pairModel(pair, 0.05), first);
    EXPECT_NE(pairModel(pair, 0.02), first);
    pair.backlash = 0.1;
    const auto changed = pairModel(pair, 0.02);
    EXPECT_NE(changed, first);
    // The play is the backlash over the driver's pitch radius: 0.1 / 16.97, about 0.0059 radians.
    EXPECT_NEAR(changed->play, 0.05 * 2 / (12 * 2 / std::sqrt(2.0)), 1e-12);
    // Only the last model is kept; its meshes are built once per tolerance.
    const auto mesh = changed->mesh(0);
    EXPECT_EQ(changed->mesh(0), mesh);
    // Without a tolerance, mesh() uses the one the model was made with, here 0.02, so both calls
    // give the same mesh.
    EXPECT_EQ(changed->mesh(0, 0.02), mesh);
    EXPECT_NE(changed->mesh(0, 0.05), mesh);
    // Calling the builder directly goes around the kept meshes, so the triangles are compared by
    // content.
    EXPECT_EQ(changed->meshes[0](0.02).triangles, mesh->triangles);
    const auto bevel = pairModel(GearPair{.fields = BevelFields{}}, 0.05);
    ASSERT_TRUE(bevel);
    EXPECT_EQ(bevel->type, PairType::Bevel);
    EXPECT_TRUE(std::holds_alternative<BevelSolution>(bevel->solution));
}

// Here the record is passed as JSON: an unchanged one gets the same model back, and a changed
// field or another pair type gets a new one.
TEST(PairModelMemo, ARecordIsKnownByItsText) {
    Json record = newPair(PairType::Worm, 3);
    const auto first = pairModel(record, 0.05);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->type, PairType::Worm);
    EXPECT_EQ(pairModel(record, 0.05), first);
    record["starts"] = 2;
    const auto second = pairModel(record, 0.05);
    EXPECT_NE(second, first);
    // The lead is π · module · starts = π · 2 · 2.
    EXPECT_NEAR(std::get<WormSolution>(second->solution).lead, 4 * kPi, 1e-12);
    EXPECT_EQ(pairModel(newPair(PairType::Screw, 3), 0.05)->type, PairType::Screw);
}

// ---- face decorations -----------------------------------------------------

double farthest(const std::vector<Polyline>& strokes) {
    // Checking the points is enough, since the farthest spot of a straight segment is one of its
    // ends. Without strokes the result is 0, which passes any positive upper limit.
    double r = 0;
    for (const Polyline& line : strokes)
        for (const Point& p : line) r = std::max(r, length(p));
    return r;
}

// Measured at the points only, so a segment between two of them may pass closer to the centre.
// Without strokes it returns 1e300, which passes any lower limit in these tests.
double nearest(const std::vector<Polyline>& strokes) {
    double r = 1e300;
    for (const Polyline& line : strokes)
        for (const Point& p : line) r = std::min(r, length(p));
    return r;
}

TEST(PairFaces, WormCarriesItsLabelBetweenShaftAndRootAndTheMarkOnTheShaftEnd) {
    const PairModel model = wormPair(wormRecord(), kTol);
    const PairFaces faces = model.faces({});
    // The thread's top, its bottom and the shaft's end, in that order.
    ASSERT_EQ(faces[0].size(), 3u);
    const FaceDecor& top = faces[0][0];
    EXPECT_DOUBLE_EQ(top.z, 18);
    EXPECT_DOUBLE_EQ(top.twist, 18); // one radian per mm for a lead of 2π
    EXPECT_FALSE(top.flip);
    ASSERT_EQ(top.spec.guides.size(), 4u);
    // With a pitch radius of 10 and module 2, the root lies at 10 - 1.25 · 2 = 7.5 and the tip at
    // 10 + 2 = 12.
    EXPECT_DOUBLE_EQ(top.spec.guides[0].r, 7.5);
    EXPECT_DOUBLE_EQ(top.spec.guides[2].r, 10);
    EXPECT_DOUBLE_EQ(top.spec.guides[3].r, 12);
    ASSERT_TRUE(top.spec.marker);
    EXPECT_DOUBLE_EQ(top.spec.marker->centre.x, 10);
    EXPECT_DOUBLE_EQ(top.spec.marker->r, 0.78);
    EXPECT_TRUE(top.spec.label.empty()); // 2.5 mm between shaft and root hold no label
    EXPECT_EQ(top.spec.mark, 0);
    const FaceDecor& bottom = faces[0][1];
    EXPECT_DOUBLE_EQ(bottom.z, -18);
    EXPECT_TRUE(bottom.flip);
    EXPECT_EQ(bottom.spec.guides.size(), 4u);
    EXPECT_TRUE(bottom.spec.label.empty());
    EXPECT_FALSE(bottom.spec.marker);
    const FaceDecor& shaftEnd = faces[0][2];
    EXPECT_DOUBLE_EQ(shaftEnd.z, 30);
    EXPECT_DOUBLE_EQ(shaftEnd.spec.mark, 3);

    // A thicker worm has room for it.
    GearPair thick = wormRecord();
    // The root radius becomes 20 - 2.5 = 17.5 while the shaft keeps its radius of 5, and the label
    // must fit between these two.
    std::get<WormFields>(thick.fields).d1 = 40;
    // Taken by value because the model and its faces are temporaries; a reference into them would
    // dangle after this statement.
    const FaceDecor label = wormPair(thick, kTol).faces({})[0][0];
    ASSERT_FALSE(label.spec.label.empty());
    EXPECT_GT(nearest(label.spec.label), 5);
    EXPECT_LT(farthest(label.spec.label), 17.5);

    // Without a shaft the thread's end carries the centre mark.
    GearPair bare = wormRecord();
    std::get<WormFields>(bare.fields).shaftLen = 0;
    const PairFaces plain = wormPair(bare, kTol).faces({});
    // The shaft's end face is gone with the shaft, so only the thread's two ends remain.
    ASSERT_EQ(plain[0].size(), 2u);
    EXPECT_DOUBLE_EQ(plain[0][0].spec.mark, 1.6);
}

TEST(PairFaces, WheelsAndScrewGearsDecorateTheirUpperFace) {
    GearPair throated = wormRecord(WormWheel::Throated);
    // Half of this width, 10 mm, is more than the throat allows, so the face lands at 7.2 instead.
    std::get<WormFields>(throated.fields).faceWidth = 20;
    const FaceDecor wheel = wormPair(throated, kTol).faces({})[1].at(0);
    EXPECT_NEAR(wheel.z, 7.2, 1e-12); // the throat's limit
    EXPECT_NEAR(wheel.twist, 0.1 / 30 * 7.2, 1e-12);
    EXPECT_DOUBLE_EQ(wheel.spec.marker->centre.x, 30);
    EXPECT_DOUBLE_EQ(wheel.spec.mark, 3.6);
    EXPECT_GT(nearest(wheel.spec.label), 4);
    // The root radius, 30 - 2.5.
    EXPECT_LT(farthest(wheel.spec.label), 27.5);

    const PairFaces screw = screwPair(screwRecord(), kTol).faces({});
    EXPECT_DOUBLE_EQ(screw[0].at(0).z, 8);
    EXPECT_DOUBLE_EQ(screw[1].at(0).z, 6);
    EXPECT_NEAR(screw[0][0].spec.marker->centre.x, 12 * std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(screw[0][0].twist, 8 / (12 * std::sqrt(2.0)), 1e-9); // tan 45° / r
}

TEST(PairFaces, BevelGuidesLieOnTheHeelAndToeSpheresAndTheLabelsOnTheFlatFaces) {
    GearPair pair{.fields = BevelFields{}};
    const PairModel model = bevelPair(pair, kTol);
    const BevelSolution& s = std::get<BevelSolution>(model.solution);
    const PairFaces faces = model.faces({});
    for (size_t i = 0; i < 2; ++i) {
        const BevelMember& member = s.gears[i];
        const BevelProfile cones = bevelCones(member);
        const BevelBlank blank = bevelBlank(member, cones);
        // Four guide circles on the heel, four on the toe, and one face for the label.
        ASSERT_EQ(faces[i].size(), 9u);
        int onHeel = 0, onToe = 0;
        for (size_t k = 0; k < 8; ++k) {
            const FaceDecor& face = faces[i][k];
            ASSERT_EQ(face.spec.guides.size(), 1u);
            // Heights are measured from the cone's apex, so the distance of a guide circle from
            // the origin tells which sphere it lies on.
            const double rho = std::hypot(face.spec.guides[0].r, face.z);
            const bool heel = std::abs(rho - member.R) < 1e-9, toe = std::abs(rho - blank.rhoIn) < 1e-9;
            EXPECT_TRUE(heel || toe) << k;
            EXPECT_EQ(face.flip, toe);
            onHeel += heel;
            onToe += toe;
            const double cone = std::atan2(face.spec.guides[0].r, face.z);
            // Indexed by the guide's kind, so the order must follow that enumeration: root, base,
            // pitch, tip.
            const double expected[] = {cones.df, cones.db, member.delta, cones.da};
            EXPECT_NEAR(cone, expected[static_cast<int>(face.spec.guides[0].kind)], 1e-12) << k;
        }
        EXPECT_EQ(onHeel, 4);
        EXPECT_EQ(onToe, 4);
        const FaceDecor& label = faces[i][8];
        EXPECT_TRUE(label.spec.guides.empty());
        EXPECT_DOUBLE_EQ(label.z, i == 0 ? blank.zBack : blank.zToe) << "the pinion's back, the gear's toe";
        EXPECT_EQ(label.flip, i == 1);
        const double rOut = i == 0 ? blank.rBack : blank.rIn;
        ASSERT_TRUE(label.spec.marker);
        // The marker sits 1.6 mm inside the face's edge, but never closer than 1.2 mm to the bore.
        // The label ends 1 mm further in, at 2.6 mm from the edge.
        EXPECT_NEAR(label.spec.marker->centre.x, std::max(blank.boreR + 1.2, rOut - 1.6), 1e-12);
        EXPECT_FALSE(label.spec.label.empty());
        EXPECT_GE(nearest(label.spec.label), blank.boreR);
        EXPECT_LE(farthest(label.spec.label), rOut - 2.6 + 1e-9);
        // The mark is 0.12 of the face radius held between 1.6 and 4: a radius of 20 gives 2.4,
        // and one of 10 gives 1.6.
        EXPECT_DOUBLE_EQ(label.spec.mark, std::max(1.6, std::min(4.0, 0.12 * rOut)));
    }
}

TEST(PairFaces, LabelsNameTheMemberItsCountAndSizes) {
    struct Case {
        GearPair pair;
        int member;
        UnitSystem units;
        const char* text;
    };
    const GearPair bevel{.fields = BevelFields{}};
    BevelFields offset;
    offset.teeth = BevelTeeth::Spiral;
    offset.offset = 5;
    const GearPair hypoid{.fields = offset}; // the pinion grows with the offset
    // Imperial labels give inches and teeth per inch of diameter: 20 / 25.4 = 0.787 and 25.4 / 2 =
    // 12.7. The screw gear's 33.94 mm is 12 · 2 / cos 45°, and the hypoid pinion's module is 33.87
    // / 15 = 2.26.
    for (const Case& c : {Case{wormRecord(), 0, UnitSystem::Metric, "Worm M2 Z=1 D=20mm PA=20"},
                          Case{wormRecord(), 1, UnitSystem::Metric, "Wheel M2 N=30 D=60mm PA=20"},
                          Case{wormRecord(), 0, UnitSystem::Imperial, "Worm Z=1 Pitch D=0.787 P=12.7 PA=20"},
                          Case{screwRecord(), 0, UnitSystem::Metric, "Gear 1 M2 N=12 D=33.94mm PA=20"},
                          Case{screwRecord(), 1, UnitSystem::Imperial, "Gear 2 N=24 Pitch D=2.673 P=12.7 PA=20"},
                          Case{bevel, 0, UnitSystem::Metric, "Pinion M2 N=15 D=30mm PA=20"},
                          Case{bevel, 1, UnitSystem::Imperial, "Gear N=30 Pitch D=2.362 P=12.7 PA=20"},
                          Case{hypoid, 0, UnitSystem::Metric, "Pinion M2.26 N=15 D=33.87mm PA=20"}})
        EXPECT_EQ(pairLabelText(c.pair, c.member, c.units), c.text);
}

} // namespace
} // namespace cogsmith

/*
 * Checks that a train document turns into the right positions and motions: wheel centres, angles
 * as linear functions of the drive angles, backlash, rack windows and chain rollers. Each test
 * edits a JSON document, calls place() to read it, build the geometry and place the parts, and
 * then evaluates the resulting forms at chosen drive angles. Meshes are also tested physically, by
 * laying tooth outlines over each other and counting points of one inside the material of the
 * other. Later edits to the document have no effect on the stored results until place() runs
 * again, though some rack tests pass a freshly read design to rackWindow directly.
 */
#include "train/placement.h"

#include "support/loop_checks.h"
#include "support/train_document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace cogsmith {
namespace {
using testing_support::insidePolygon;
using testing_support::placed;
using testing_support::pointsInMaterial;

constexpr double kPi = std::numbers::pi;

// Holds the document together with everything derived from it, so a test can place it once and
// then place the same design again with other directions, slack or a hand grip.
struct Train : testing_support::TrainDocument {
    Design design;
    TrainGeometry geometry;
    TrainKinematics kin;
    // Runs the whole chain afresh with a new cache, so geometry from an earlier call cannot carry
    // over. The order matters: the geometry needs the design, and the placement needs both. A null
    // slack leaves the parts resting on their loaded flanks.
    void place(const PlacementSlack* slack = nullptr) {
        GeometryCache cache;
        design = readDesign(doc);
        geometry = buildTrainGeometry(design, cache);
        kin = placeTrain(design, geometry, {}, std::nullopt, slack);
    }
};

TEST(AngleForms, EvaluateAndRate) {
    AngleForm f{{2, -1}, 0.5};
    EXPECT_DOUBLE_EQ(evaluateForm(f, {1, 3}), 0.5 + 2 - 3);
    EXPECT_DOUBLE_EQ(formRate(f, {1, 3}), -1);
    EXPECT_DOUBLE_EQ(evaluateForm(f, {1}), 2.5); // missing angles count as 0
}

// The last argument of add() depends on the connection: a direction in radians for a part meshing
// with a wheel, an angular offset for a part on an axle, and a distance along the bar for a gear
// on a rack.
TEST(PlaceTrain, DrivenWheelsFollowTheDriver) {
    Train t;
    t.add(2, "gear", 1, "mesh")["N"] = 30;
    t.add(3, "internal", 1, "mesh", 1)["N"] = 40;
    t.add(4, "rack", 1, "mesh", kPi / 2);
    t.add(5, "gear", 1, "axle", 0.25);
    t.add(6, "gear", 4, "mesh", 40);
    t.place();
    const auto& s = t.kin.states;
    // The tree is walked depth first with children in id order, so gear 6 follows its parent rack
    // 4 and comes before gear 5.
    EXPECT_EQ(t.kin.order, (std::vector<int>{1, 2, 3, 4, 6, 5}));
    for (double theta : {0.0, 0.7}) {
        std::vector<double> at{theta};
        // Subtracting the form at 0 removes the mounting angle and leaves pure motion. The
        // external gear turns backwards by 15/30, while the internal gear turns the same way as
        // the driver by 15/40.
        EXPECT_NEAR(evaluateForm(*s.at(2).rot, at) - evaluateForm(*s.at(2).rot, {0}), -theta / 2, 1e-12);
        EXPECT_NEAR(evaluateForm(*s.at(3).rot, at) - evaluateForm(*s.at(3).rot, {0}), theta * 15 / 40, 1e-12);
        EXPECT_NEAR(evaluateForm(*s.at(4).travel, at) - evaluateForm(*s.at(4).travel, {0}), 15 * theta, 1e-12);
        EXPECT_NEAR(evaluateForm(*s.at(5).rot, at), theta + 0.25, 1e-12);
        // The gear on the rack turns by travel / r.
        EXPECT_NEAR(evaluateForm(*s.at(6).rot, at) - evaluateForm(*s.at(6).rot, {0}), 15 * theta / 15, 1e-12);
    }
    // A part on an axle moves up one level, while a meshing part stays on its parent's level.
    EXPECT_EQ(s.at(5).level, 1);
    EXPECT_EQ(s.at(2).level, 0);
    // The centre distance is the sum of the pitch radii, 15 + 30.
    EXPECT_NEAR(s.at(2).x, 45, 1e-9);
    // The gear on the rack: 40 mm along the rack from the pinion's contact point.
    const RackFrame& f = *s.at(4).rack;
    // With the rack above the pinion, ex points to -x and ey back down towards the pinion. The
    // second gear therefore ends up beside the first, at (-40, 0).
    Point contact = f.O + 40 * f.ex;
    EXPECT_NEAR(s.at(6).x, contact.x + 15 * f.ey.x, 1e-9);
    EXPECT_NEAR(s.at(6).y, contact.y + 15 * f.ey.y, 1e-9);
    EXPECT_NEAR(s.at(6).x, -40, 1e-9);
    EXPECT_NEAR(s.at(6).y, 0, 1e-9);
}

// Half a turn points the gear back at its driver, and half a pitch, π/15 for 15 teeth, brings a
// space instead of a tooth onto the line of centres.
TEST(PlaceTrain, EqualGearFacesASpaceAcrossTheCentreLine) {
    Train t;
    t.add(2, "gear", 1, "mesh");
    t.place();
    EXPECT_NEAR(evaluateForm(*t.kin.states.at(2).rot, {0}), kPi + kPi / 15, 1e-12);
}

// The lag is an angle of the follower: 0.6 / 15 = 0.04 rad. The follower turns against the driver,
// so trailing it shows as a positive offset of the follower's angle.
TEST(PlaceTrain, BacklashTakeUpLagsBehindTheDriver) {
    Train t;
    t.root()["backlash"] = 0.6;
    t.add(2, "gear", 1, "mesh")["backlash"] = 0.6;
    t.place();
    const ObjectPlacement& s = t.kin.states.at(2);
    EXPECT_NEAR(s.meshLag, 0.6 / 15, 1e-9);
    EXPECT_NEAR(s.meshRef, s.meshLag, 1e-15);
    EXPECT_EQ(s.flank, 1);
    // Reversed drive: the other flank.
    TrainKinematics reversed = placeTrain(t.design, t.geometry, {-1.0});
    EXPECT_NEAR(reversed.states.at(2).meshRef, -s.meshLag, 1e-15);
    // Inside the gap.
    PlacementSlack slack;
    // A slack entry is keyed by the child's id. Zero puts the follower in the middle of the gap,
    // where it touches neither flank.
    slack.pairs[2] = 0;
    TrainKinematics gap = placeTrain(t.design, t.geometry, {}, std::nullopt, &slack);
    EXPECT_EQ(gap.states.at(2).flank, 0);
    EXPECT_NEAR(evaluateForm(*s.rot, {0}) - evaluateForm(*gap.states.at(2).rot, {0}), s.meshLag, 1e-12);
}

// The outline of a wheel as polygons in the plane at the given drive angles. The extra angle lets
// a test turn the wheel out of mesh on purpose.
std::vector<std::vector<Point>> wheel(const Train& t, int id, const std::vector<double>& at, double extra = 0) {
    const ObjectPlacement& s = t.kin.states.at(id);
    const PartGeometry& g = t.geometry.objects.at(id);
    const ToothedOutline* o = g.outline();
    std::vector<std::vector<Point>> out;
    for (const Loop& loop : o->loops) out.push_back(placed(loop, {s.x, s.y}, evaluateForm(*s.rot, at) + extra));
    return out;
}

// The rack's counterpart to wheel(), returned as a list of one loop so that both fit the same
// check. The bar is built in its own frame, shifted by the travel along ex, and then placed at O.
std::vector<std::vector<Point>> rackBar(const Train& t, int id, const std::vector<double>& at) {
    const ObjectPlacement& s = t.kin.states.at(id);
    const PartGeometry& g = t.geometry.objects.at(id);
    double travel = evaluateForm(*s.travel, at);
    ToothRange range = rackToothRange(*s.rack->window, g.pitch, travel);
    // Three spare teeth at each end keep the ends of the bar away from the mesh being checked.
    RackOutline bar = g.rack->outline(range.first - 3, range.last + 3);
    std::vector<Point> pts;
    for (Point p : flattenPath(bar.segs, 1e-3)) pts.push_back(s.rack->O + (p.x + travel) * s.rack->ex + p.y * s.rack->ey);
    return {pts};
}

// Every mesh kind: with the play centred (take-up 0) the teeth never overlap,
// and half a pitch off they do, at several drive angles.
TEST(PlaceTrain, TeethOfEveryMeshKindInterlock) {
    struct Case {
        PairKind kind;
        void (*setup)(Train&);
        int a, b; // the two parts checked
    };
    // Part a is an external gear in every case, since its first loop supplies the points tested
    // and its tooth count sets the half pitch. Part b may be a gear, an internal gear or a rack.
    const Case cases[] = {
        {PairKind::External, [](Train& t) { t.add(2, "gear", 1, "mesh", 0.7)["N"] = 23; }, 1, 2},
        {PairKind::RingChild, [](Train& t) { t.add(2, "internal", 1, "mesh", -0.4)["N"] = 37; }, 1, 2},
        {PairKind::RingParent,
         [](Train& t) {
             t.add(2, "internal", 1, "axle")["N"] = 37;
             t.add(3, "gear", 2, "mesh", 2.1)["N"] = 13;
         },
         3, 2},
        {PairKind::RackChild, [](Train& t) { t.add(2, "rack", 1, "mesh", 0.9); }, 1, 2},
        {PairKind::RackParent,
         [](Train& t) {
             t.add(2, "rack", 1, "axle");
             t.add(3, "gear", 2, "mesh", 17)["N"] = 19;
         },
         3, 2},
    };
    for (const Case& c : cases) {
        Train t;
        c.setup(t);
        // Play is needed for a clear result: with none, centred flanks would touch and rounding
        // could count as overlap.
        for (auto& entry : t.doc["objects"].items())
            if (entry.value()["type"] != "rack") entry.value()["backlash"] = 0.2;
        PlacementSlack slack;
        for (auto& entry : t.doc["objects"].items()) slack.pairs[std::stoi(entry.key())] = 0;
        t.place(&slack);
        // Pairs are stored under the child's id, and the child is the part added later, so it has
        // the larger id.
        const int checkedPair = c.b > c.a ? c.b : c.a;
        const std::string_view name = pairKindName(c.kind);
        ASSERT_TRUE(t.geometry.pairs.count(checkedPair)) << name;
        EXPECT_EQ(t.geometry.pairs.at(checkedPair).kind, c.kind);
        const bool rack = t.geometry.objects.at(c.b).kind == ObjectType::Rack;
        const double halfPitch = kPi / t.geometry.objects.at(c.a).gear->N;
        for (double theta : {0.0, 0.13, 0.5, 1.9, -2.6}) {
            std::vector<double> at{theta};
            auto gearA = wheel(t, c.a, at);
            auto other = rack ? rackBar(t, c.b, at) : wheel(t, c.b, at);
            EXPECT_EQ(pointsInMaterial(gearA[0], other), 0) << name << " at " << theta;
            // A negative control: half a pitch off, teeth must land on teeth. Without it, a check
            // that never finds an overlap would pass unnoticed.
            auto wrong = wheel(t, c.a, at, halfPitch);
            EXPECT_GT(pointsInMaterial(wrong[0], other), 0) << name << " at " << theta;
        }
    }
}

// The pitch is 2π for module 2. The default 16 teeth run from -8, so the window is 16 pitches
// wide.
TEST(RackWindow, LengthModeCentresOnThePinionAndRoundsHalfUp) {
    Train t;
    Json& rack = t.add(2, "rack", 1, "mesh");
    rack["display"] = "length";
    t.place();
    auto w = rackWindow(t.design, t.geometry, 2);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->k0, -8);
    EXPECT_NEAR(w->x1 - w->x0, 16 * 2 * kPi, 1e-9);
    // 15 teeth: −7.5 rounds towards +∞ on every platform.
    t.doc["objects"]["2"]["teeth"] = 15;
    t.place();
    w = rackWindow(t.design, t.geometry, 2);
    EXPECT_EQ(w->k0, -7);
    // In length mode the bar has a fixed set of teeth, so even a travel of 123 gives the same 15,
    // from -7 to 7.
    ToothRange r = rackToothRange(*w, 2 * kPi, 123);
    EXPECT_EQ(r.first, -7);
    EXPECT_EQ(r.last, 7);
}

// The window spans the contacts, the pinion at 0 and the second gear at 40, with a margin added at
// each end.
TEST(RackWindow, FadeModeFollowsTheTravelByWholeTeeth) {
    Train t;
    t.add(2, "rack", 1, "mesh");
    t.add(3, "gear", 2, "mesh", 40);
    t.place();
    auto w = rackWindow(t.design, t.geometry, 2);
    ASSERT_TRUE(w);
    const double p = 2 * kPi;
    EXPECT_EQ(w->mode, RackDisplay::Fade);
    EXPECT_NEAR(w->margin, 17 + p, 1e-9);
    EXPECT_NEAR(w->x0, -(17 + p), 1e-9);
    EXPECT_NEAR(w->x1, 40 + 17 + p, 1e-9);
    ToothRange still = rackToothRange(*w, p, 0);
    ToothRange moved = rackToothRange(*w, p, 3 * p);
    // The bar has moved on by three pitches, so the teeth that now fill the fixed window have
    // numbers three lower, and their count stays the same.
    EXPECT_EQ(moved.first, still.first - 3);
    EXPECT_EQ(still.last - still.first + 1, w->teeth);
    // A negative end margin counts as 0; the window travels unwrapped.
    t.doc["objects"]["2"]["endMargin"] = -5;
    w = rackWindow(readDesign(t.doc), t.geometry, 2);
    EXPECT_EQ(w->margin, 0);
    EXPECT_EQ(wrapRackTravel(*w, p, 1234.5), 1234.5);
}

// The margins ask for 200 m of rack, over a million teeth. The window stops at 10000, about 1571
// mm, and has to shrink evenly about the pinion's contact at 0.
TEST(RackWindow, AHugeMarginShowsNoMoreTeethThanTheWindowHolds) {
    Train t;
    Json& rack = t.add(2, "rack", 1, "mesh");
    for (const char* id : {"1", "2"}) t.doc["objects"][id]["module"] = 0.05;
    rack["endMargin"] = 100000; // 100 m of teeth 0.16 mm apart
    t.place();
    for (const char* display : {"fade", "cut"}) {
        SCOPED_TRACE(display);
        t.doc["objects"]["2"]["display"] = display;
        const auto w = rackWindow(readDesign(t.doc), t.geometry, 2);
        ASSERT_TRUE(w);
        const double p = 0.05 * kPi;
        EXPECT_EQ(w->teeth, 10000);
        EXPECT_NEAR(w->x1 - w->x0, w->teeth * p, 1e-6) << "the stage draws the whole window";
        EXPECT_NEAR((w->x0 + w->x1) / 2, 0, 1e-6) << "centred where it was";
    }
}

TEST(RackWindow, LengthRackTravelWrapsWithinItsContacts) {
    RackWindow w;
    w.mode = RackDisplay::Length;
    const double p = 2 * kPi;
    w.teeth = 16;
    w.k0 = -8;
    w.x0 = -8 * p;
    w.x1 = 8 * p;
    // Between these limits, -7 and 7 pitches, the moved bar still covers position 0 with a pitch
    // to spare at each end. The checks below allow one more pitch because wrapping goes in whole
    // teeth. A travel of 55.5, for example, is past 8 pitches (50.3) and must be brought back.
    const double lowT = p - w.x1, highT = -p - w.x0;
    for (double travel : {0.0, 10.0, 55.5, -300.0, 1e4}) {
        double wrapped = wrapRackTravel(w, p, travel);
        EXPECT_GE(wrapped, lowT - 1e-9 - p) << travel;
        EXPECT_LE(wrapped, highT + 1e-9 + p) << travel;
        // Only a shift by whole teeth leaves the picture of the rack unchanged, so the wrap does
        // not show as a jump.
        double teeth = (travel - wrapped) / p; // whole teeth only
        EXPECT_NEAR(teeth, std::round(teeth), 1e-9) << travel;
    }
    EXPECT_EQ(wrapRackTravel(w, p, 0), 0);
}

// The second wheel lies at distance d in the direction 0.4, and a gear put on the chain set's axle
// is centred on that wheel.
TEST(PlaceTrain, ChainSetFormsSeatTheRollers) {
    Train t;
    t.add(2, "chain", 1, "axle", 0.4);
    t.add(3, "gear", 2, "axle");
    t.place();
    const ObjectPlacement& s = t.kin.states.at(2);
    const PartGeometry& g = t.geometry.objects.at(2);
    EXPECT_NEAR(s.bx, g.d * std::cos(0.4), 1e-9);
    EXPECT_NEAR(t.kin.states.at(3).x, s.bx, 1e-12);
    for (double theta : {0.0, 0.3, -1.1}) {
        std::vector<double> at{theta};
        double param = evaluateForm(*s.chainParam, at);
        double angleA = evaluateForm(*s.A, at), angleB = evaluateForm(*s.B, at);
        // Roller j sits in a seat of the wheel it wraps (seats on every multiple of 2π/N).
        for (int j = 0; j < g.count; ++j) {
            // The position of roller j along the closed path, in pitches from the start of the
            // wrap on wheel A. The path runs over A for WA, along a straight span of L, over B for
            // WB, and back along the other span.
            double sj = std::fmod(param / g.path.uA + j, g.count);
            // fmod keeps the sign of its argument, so negative drive angles would otherwise give a
            // position before the start.
            if (sj < 0) sj += g.count;
            Point local = g.path.pos(sj).point;
            Point world = Point{s.x, s.y} + rotatePoint(local, 0.4);
            // Rollers within 1e-6 of the end of a wrap are left out, since rounding could put them
            // on either side. Those on the straight spans touch no wheel and are not checked.
            if (sj < g.path.WA - 1e-6) {
                double a = std::atan2(world.y - s.y, world.x - s.x) - angleA;
                double seats = a / g.path.uA;
                EXPECT_NEAR(seats, std::round(seats), 1e-6) << j;
            } else if (sj > g.path.WA + g.path.L + 1e-6 && sj < g.path.WA + g.path.L + g.path.WB - 1e-6) {
                double a = std::atan2(world.y - s.by, world.x - s.bx) - angleB;
                double seats = a / g.path.uB;
                EXPECT_NEAR(seats, std::round(seats), 1e-6) << j;
            }
        }
    }
}

// Part 2 names a parent that does not exist, and 3 and 4 are each other's parent. None of them can
// be reached from the root, so only 1 and 5 are placed.
TEST(PlaceTrain, BrokenTreesNeverLoop) {
    Train t;
    t.add(2, "gear", 99, "mesh");
    t.add(3, "gear", 4, "mesh");
    t.add(4, "gear", 3, "mesh");
    t.add(5, "gear", 1, "mesh");
    t.place();
    EXPECT_EQ(t.kin.order, (std::vector<int>{1, 5}));
    // The grip is inside the cycle, so following parents from it never reaches the root and no
    // pair may be marked as driven backwards.
    TrainKinematics withHand = placeTrain(t.design, t.geometry, {}, HandGrip{3, Member::None});
    EXPECT_TRUE(withHand.back.empty());
    TrainKinematics handOnChild = placeTrain(t.design, t.geometry, {}, HandGrip{5, Member::None});
    EXPECT_EQ(handOnChild.back, (std::set<int>{5}));
    // When the hand turns the child, the child pushes its parent, so the pair rests on the
    // opposite flank.
    EXPECT_NEAR(handOnChild.states.at(5).meshRef, -t.kin.states.at(5).meshRef, 1e-15);
}

} // namespace
} // namespace cogsmith

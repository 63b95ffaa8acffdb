/*
 * Checks how backlash delays motion, and how drive angles turn into speeds and text. A MotionState
 * holds the drive angles, the placement and the slack remembered between steps, and
 * updateLostMotion brings them up to date. After an edit the design is read again and the train
 * placed with the held slack before the next update, so that play already taken up is not lost.
 * Slack depends on the path, so the order of the turns in a test matters.
 */
#include "train/motion.h"

#include "support/train_document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace cogsmith {
namespace {

constexpr double kPi = std::numbers::pi;

// Three 15-tooth gears in a row, 0.4 mm backlash each, lost motion on.
struct ThreeGears : testing_support::TrainDocument {
    Design design;
    TrainGeometry geometry;
    MotionState state;
    ThreeGears() {
        addGearRow(0.4);
        GeometryCache cache;
        design = readDesign(doc);
        geometry = buildTrainGeometry(design, cache);
        // The state points into this same object, so a ThreeGears must stay where it was built: a
        // copy's state would still point at the first one. Assigning to design is fine, as its
        // address stays.
        state.design = &design;
        state.geometry = &geometry;
        state.angles = {0};
        edited();
    }
    // What the editor does after an edit: read the design again, place with the
    // held slack, then update.
    void edited() {
        design = readDesign(doc);
        // The slack pointer is null at the first placement and while lost motion is off. Geometry
        // is not rebuilt here, so an edit that changes a tooth's shape would not reach it.
        state.kinematics = placeTrain(design, geometry, state.dirs, state.hand, state.slack ? &*state.slack : nullptr);
        updateLostMotion(state, std::nullopt);
    }
    void turnTo(double theta) {
        state.angles[0] = theta;
        updateLostMotion(state, std::nullopt);
    }
    void reverse() {
        doc["drives"][0]["rpm"] = -numberOr(doc["drives"][0], "rpm", 6);
        edited();
    }
    const ObjectPlacement& at(int id) const { return state.kinematics.states.at(id); }
    double rotation(int id) const { return evaluateForm(*at(id).rot, state.angles); }
    // Dead band of a mesh child in drive-1 radians.
    double lim(int id) const { return at(id).meshLag / std::abs(at(id).inForm.k[0]); }
};

TEST(LostMotion, ActiveOnlyWithBacklashAndTheSetting) {
    Document doc = defaultDocument();
    EXPECT_FALSE(lostMotionActive(readDesign(doc)));
    doc["objects"]["1"]["backlash"] = 0.1;
    EXPECT_TRUE(lostMotionActive(readDesign(doc)));
    doc["settings"]["lostMotion"] = false;
    EXPECT_FALSE(lostMotionActive(readDesign(doc)));
}

TEST(LostMotion, FirstSolveTakesEveryMeshUpOnTheLoadFlank) {
    ThreeGears t;
    for (int id : {2, 3}) {
        EXPECT_GT(t.at(id).meshLag, 0);
        // meshTake is the side of the gap taken up now and meshRef the side the drive presses on;
        // when they are equal the mesh is in contact under load.
        EXPECT_EQ(t.at(id).meshTake, t.at(id).meshRef);
        EXPECT_EQ(t.at(id).flank, 1);
    }
}

TEST(LostMotion, AfterAReversalEachGearWaitsOutItsOwnGap) {
    ThreeGears t;
    for (int i = 1; i <= 20; ++i) t.turnTo(0.05 * i); // run forward to 1 rad
    const double g2 = t.rotation(2), g3 = t.rotation(3);
    const double lim2 = t.lim(2), lim3 = t.lim(3);
    ASSERT_GT(lim2, 0.001);
    t.reverse();
    // Inside mesh 1's gap: gears 2 and 3 stand still, mesh 1 touches no flank.
    for (double f : {0.1, 0.5, 0.9}) {
        // lim is half a gap, so 2 · lim2 is all of mesh 1's play and f is the part of it crossed
        // so far. The steps run one way, since turning forward again would close the gap on the
        // old side.
        t.turnTo(1 - f * 2 * lim2);
        EXPECT_NEAR(t.rotation(2), g2, 1e-12);
        EXPECT_NEAR(t.rotation(3), g3, 1e-12);
        EXPECT_EQ(t.at(2).flank, 0);
    }
    // Mesh 1 closed: gear 2 moves, gear 3 waits out mesh 2's gap.
    for (double f : {0.2, 0.8}) {
        t.turnTo(1 - 2 * lim2 - f * 2 * lim3);
        EXPECT_EQ(t.at(2).flank, 1);
        EXPECT_GT(std::abs(t.rotation(2) - g2), 1e-6);
        EXPECT_NEAR(t.rotation(3), g3, 1e-12);
        EXPECT_EQ(t.at(3).flank, 0);
    }
    // The gaps add up along the row, so gear 3 moves once the drive has crossed mesh 1's play and
    // then mesh 2's.
    t.turnTo(1 - 2 * lim2 - 2 * lim3 - 0.01);
    EXPECT_EQ(t.at(3).flank, 1);
    EXPECT_GT(std::abs(t.rotation(3) - g3), 1e-4);
}

TEST(LostMotion, HundredsOfReversalsDoNotDrift) {
    ThreeGears t;
    double theta = 0;
    for (int r = 0; r < 400; ++r) {
        // Strokes run from 0.003 to 0.0114 rad. As 13 is odd and the direction alternates, each
        // length gets used both ways.
        const double stroke = 0.003 + 0.0007 * (r % 13); // some inside the gap, some across
        for (int s = 0; s < 5; ++s) {
            theta += (r % 2 ? -1 : 1) * stroke / 5;
            t.turnTo(theta);
        }
        t.reverse();
    }
    // An even number of strokes already leaves the rpm positive; this keeps the forward run right
    // if the count changes.
    if (numberOr(t.doc["drives"][0], "rpm", 0) < 0) t.reverse();
    for (int s = 0; s < 300; ++s) {
        theta += 0.0173;
        t.turnTo(theta);
    }
    for (int id : {2, 3}) {
        // Compared exactly, after a forward run of 300 · 0.0173 = 5.19 rad that closes the gaps,
        // so an error built up by rounding would show.
        EXPECT_EQ(t.at(id).meshTake, t.at(id).meshRef) << id;
        EXPECT_EQ(t.at(id).flank, 1);
    }
}

TEST(LostMotion, SwitchedOffEveryMeshChangesFlankAtOnce) {
    ThreeGears t;
    t.turnTo(0.5);
    t.doc["settings"]["lostMotion"] = false;
    t.edited();
    EXPECT_FALSE(t.state.slack.has_value());
    // Copied first, because the reversal replaces the placement. With the setting off, the take
    // changes sign without any turn of the drive.
    const double before = t.at(2).meshTake;
    t.reverse();
    EXPECT_EQ(t.at(2).meshTake, -before);
    for (int id : {2, 3}) EXPECT_EQ(t.at(id).meshTake, t.at(id).meshRef);
}

TEST(LostMotion, HandOnTheLastGearClosesEveryGapBeforeDriveOneMoves) {
    ThreeGears t;
    t.turnTo(0.5);
    t.state.hand = HandGrip{3, Member::None};
    t.edited();
    const double start = *t.at(3).phase;
    // lim is in drive-1 radians, which serve for gear 3 too because all three gears have 15 teeth.
    // Pushing gear 3 on in its running direction lifts both meshes off their loaded flanks, so
    // both gaps have to be crossed.
    const double gaps = 2 * t.lim(2) + 2 * t.lim(3);
    for (double f : {0.25, 0.75, 0.99}) {
        LostMotionUpdate u = updateLostMotion(t.state, start + f * gaps);
        EXPECT_TRUE(u.handCarried);
        EXPECT_NEAR(t.state.angles[0], 0.5, 1e-12);
    }
    LostMotionUpdate u = updateLostMotion(t.state, start + gaps + 0.02);
    EXPECT_TRUE(u.handCarried);
    ASSERT_TRUE(u.theta);
    // The hand went 0.02 rad beyond the gaps, and the drive follows one to one: 0.5 + 0.02.
    EXPECT_NEAR(t.state.angles[0], 0.52, 1e-9);
}

// The default driver with a planetary set on its axle (id 2, 0.3 mm backlash;
// sun input, carrier output, ring fixed) and a gear on the set's axle (id 3).
struct SetAndGear : testing_support::PlacedTrain {
    SetAndGear() {
        add(2, "planetary", 1, "axle")["backlash"] = 0.3;
        add(3, "gear", 2, "axle");
        place();
    }
    // The motion with drive 1 at `angle`, placed at rest and its slack taken up.
    MotionState motionAt(double angle) {
        MotionState st;
        st.design = &design;
        st.geometry = &geometry;
        st.angles = {angle};
        // A copy of the placement at rest, so motions made in turn do not affect one another. The
        // returned state also points into this fixture, which must outlive it.
        st.kinematics = kin;
        updateLostMotion(st, std::nullopt);
        return st;
    }
};

TEST(LostMotion, PlanetarySetTakesBothMeshesUpAsOneDeadBand) {
    SetAndGear t;
    Document& doc = t.doc;
    Design& design = t.design;
    const TrainGeometry& geometry = t.geometry;
    MotionState st = t.motionAt(0);
    // Points into the placement, so it goes stale when st.kinematics is assigned; turnTo sets it
    // again.
    const ObjectPlacement* p = &st.kinematics.states.at(2);
    ASSERT_GT(p->setLag, 0);
    EXPECT_EQ(p->setTake, p->setRef);
    EXPECT_EQ(p->flankSet, 1);
    auto turnTo = [&](double theta) {
        st.angles[0] = theta;
        updateLostMotion(st, std::nullopt);
        p = &st.kinematics.states.at(2);
    };
    auto output = [&] { return evaluateForm(*st.kinematics.states.at(3).rot, st.angles); };
    for (int i = 1; i <= 10; ++i) turnTo(0.05 * i);
    const double held = output();
    // The take swings from setLag on one side to setLag on the other, hence the 2. Dividing by the
    // drive-1 coefficient of rot expresses the band as an angle of drive 1.
    const double band = 2 * std::abs(p->setGain * p->setLag / p->rot->k[0]);
    doc["drives"][0]["rpm"] = -6;
    // design refers to the fixture's member, the one st.design points at, so this assignment
    // reaches the state too.
    design = readDesign(doc);
    st.kinematics = placeTrain(design, geometry, st.dirs, st.hand, &*st.slack);
    updateLostMotion(st, std::nullopt);
    turnTo(0.5 - 0.5 * band);
    EXPECT_EQ(p->flankSet, 0);
    EXPECT_NEAR(output(), held, 1e-12); // the output waits out the whole band
    // Turns to and fro about the middle of the band must leave no error that the forward run below
    // fails to clear.
    for (int r = 0; r < 200; ++r) turnTo(0.5 - 0.5 * band + (r % 2 ? 0.02 : -0.02));
    doc["drives"][0]["rpm"] = 6;
    design = readDesign(doc);
    st.kinematics = placeTrain(design, geometry, st.dirs, st.hand, &*st.slack);
    for (int i = 1; i <= 50; ++i) turnTo(0.5 + 0.05 * i);
    EXPECT_EQ(p->setTake, p->setRef);
    EXPECT_EQ(p->flankSet, 1);
}

TEST(LostMotion, HandBehindAPlanetarySetCrossesItsBandFirst) {
    SetAndGear t;
    const Design& design = t.design;
    const TrainGeometry& geometry = t.geometry;
    std::vector<double> moved;
    for (double d : {1.0, -1.0}) {
        MotionState st = t.motionAt(0.3);
        st.hand = HandGrip{3, Member::None};
        st.kinematics = placeTrain(design, geometry, st.dirs, st.hand, &*st.slack);
        updateLostMotion(st, std::nullopt);
        const ObjectPlacement& p = st.kinematics.states.at(2);
        const double band = 2 * std::abs(p.setGain * p.setLag / p.rot->k[0]);
        ASSERT_GT(band, 1e-4);
        const double h0 = *st.kinematics.states.at(3).phase;
        LostMotionUpdate u = updateLostMotion(st, h0 + d * 0.9 * band);
        EXPECT_TRUE(u.handCarried);
        // Which direction meets the loaded flanks is left open, so both results are kept and
        // compared by size after the loop.
        moved.push_back(st.angles[0] - 0.3);
        u = updateLostMotion(st, h0 + d * (band + 0.05));
        EXPECT_TRUE(u.handCarried);
        EXPECT_GT(d * (st.angles[0] - 0.3), 0.04);
    }
    // One way pushes the loaded flanks and turns drive 1 at once; the other
    // first crosses the set's dead band.
    EXPECT_NEAR(std::min(std::abs(moved[0]), std::abs(moved[1])), 0, 1e-12);
    EXPECT_GT(std::max(std::abs(moved[0]), std::abs(moved[1])), 1e-4);
}

TEST(Motion, DriveAdvanceSpeedsAndRatios) {
    Document doc = defaultDocument(); // drive 1 at 6 rpm
    DriveAngles angles{0};
    // The factors 0.5 · 0.5 give 0.25 s of motion, 0.157 rad at 6 rpm, and the callback's −1 turns
    // it backwards.
    advanceDrives(readDesign(doc), angles, 0.5, 0.5, [](int, double) { return -1.0; });
    EXPECT_NEAR(angles[0], -6 * 2 * kPi / 60 * 0.25, 1e-15);

    ObjectPlacement gear;
    gear.type = ObjectType::Gear;
    gear.rot = AngleForm{{-0.5, 2}, 1};
    // The coefficients weigh the drives' speeds: −0.5 · 6 + 2 · 1 = −1. The constant 1 is a
    // position and drops out of a speed.
    EXPECT_DOUBLE_EQ(objectRpm(gear, {6, 1}), -1);
    ObjectPlacement rack;
    rack.type = ObjectType::Rack;
    rack.travel = AngleForm{{15}, 0};
    EXPECT_EQ(objectRpm(rack, {6}), 0);
    // 15 mm per radian at 6 rpm, with 2π radians a turn, is about 565 mm a minute.
    EXPECT_NEAR(rackSpeed(rack, {6}), 2 * kPi * 90, 1e-9);
    EXPECT_EQ(directionText(1e-8), "↺ CCW");
    EXPECT_EQ(directionText(-1e-8), "↻ CW");
    EXPECT_EQ(directionText(1e-10), "");

    struct Case {
        double ratio;
        const char* text;
    };
    // The sign is dropped and the smaller side written as 1, so 0.4 becomes 1:2.5. Zero, infinite
    // and undefined ratios get a dash.
    for (const Case& c : {Case{1.0 / 3, "1:3"}, Case{-2, "2:1"}, Case{1, "1:1"}, Case{0.4, "1:2.5"},
                          Case{1.0 / 7, "1:7"}, Case{0, "—"}, Case{INFINITY, "—"}, Case{NAN, "—"}})
        EXPECT_EQ(ratioText(c.ratio), c.text) << c.ratio;
}

TEST(Motion, SpeedEntryRefusesAZeroCoefficient) {
    TrainKinematics kin;
    ObjectPlacement held;
    held.type = ObjectType::Gear;
    held.rot = AngleForm{{0, 2}, 0}; // does not turn with drive 1
    kin.states[2] = held;
    ObjectPlacement rack;
    rack.type = ObjectType::Rack;
    rack.travel = AngleForm{{15, 0}, 0};
    kin.states[3] = rack;
    EXPECT_FALSE(driveRpmForObjectSpeed(kin, 2, 0, 10));
    // Drive 2 has coefficient 2, so 10 rpm needs 5. The rack is refused below although its travel
    // follows drive 1, since it has no turning speed, and so is object 9, which does not exist.
    EXPECT_DOUBLE_EQ(*driveRpmForObjectSpeed(kin, 2, 1, 10), 5);
    EXPECT_FALSE(driveRpmForObjectSpeed(kin, 3, 0, 10));
    EXPECT_FALSE(driveRpmForObjectSpeed(kin, 9, 0, 10));
}

} // namespace
} // namespace cogsmith

/*
 * Checks a planetary gear set on the driver's axle: planet spacing, profile shifts, warnings,
 * speed ratios, load direction, backlash and the fit of the teeth. The fixture edits one document
 * and place() takes it through drives, design, geometry and placement, after which the tests read
 * the geometry and the motion of object 2. Speeds are checked as rates of the angle forms, so
 * mounting angles and backlash do not enter into them. The fit is checked by overlaying real
 * outlines, and one test compares the command line's info output with the geometry computed here.
 */
#include "train/planetary.h"

#include "document/drives.h"
#include "support/cli_runner.h"
#include "support/loop_checks.h"
#include "support/train_document.h"
#include "train/placement.h"
#include "train/train_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cogsmith {
namespace {
using testing_support::insidePolygon;
using testing_support::placed;
using testing_support::pointsInMaterial;

constexpr double kPi = std::numbers::pi;

// The default driver with a planetary set on its axle (id 2).
struct SetTrain : testing_support::TrainDocument {
    Design design;
    TrainGeometry geometry;
    TrainKinematics kin;
    SetTrain() { add(2, "planetary", 1, "axle"); }
    // A reference into the document, so a change made through it counts only after the next
    // place().
    Json& set() { return doc["objects"]["2"]; }
    void place(const std::vector<std::optional<double>>& dirs = {}, const PlacementSlack* slack = nullptr) {
        // Has to run before the design is read: a role such as "input2" needs a second drive in
        // the document, and this call brings the list of drives in line with the roles.
        syncDrives(doc);
        GeometryCache cache;
        design = readDesign(doc);
        geometry = buildTrainGeometry(design, cache);
        kin = placeTrain(design, geometry, dirs, std::nullopt, slack);
    }
    // This accessor and s() return references into results that the next place() overwrites. Copy
    // a value to compare it across two placements.
    const PartGeometry& g() const { return geometry.objects.at(2); }
    const ObjectPlacement& s() const { return kin.states.at(2); }
    // Objects without warnings have no entry in the map, so a missing entry reads as an empty
    // list.
    std::vector<std::string> warnings() const {
        auto it = geometry.warnings.find(2);
        return it == geometry.warnings.end() ? std::vector<std::string>{} : it->second;
    }
};

bool has(const std::vector<std::string>& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

// The default set has 12 sun, 9 planet and 30 ring teeth. (12 + 30) / 3 = 14 is whole, so the
// three planets can stand exactly 120° apart. With the ring fixed the carrier turns at 12 / 42 = 1
// / 3.5 of the sun.
TEST(PlanetarySet, DefaultSetIsEquallySpacedAndTurnsTheCarrierAtOneInThreeAndAHalf) {
    SetTrain t;
    t.place();
    ASSERT_EQ(t.g().kind, ObjectType::Planetary);
    ASSERT_EQ(t.g().angles.size(), 3u);
    EXPECT_TRUE(t.g().equal);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(t.g().angles[i], i * 2 * kPi / 3, 1e-12);
    EXPECT_TRUE(t.g().set->assemblyOk);
    EXPECT_NEAR(t.g().set->carrierRatio, 12.0 / 42, 1e-15);
    EXPECT_TRUE(t.warnings().empty());
    // Both meshes run at the carrier radius.
    EXPECT_NEAR(t.g().set->planetRing.a, t.g().a, 1e-9);
    EXPECT_NEAR(t.g().set->planetRing.alphaW, t.g().set->alphaW, 1e-9);
    const ObjectPlacement& s = t.s();
    EXPECT_EQ(s.outputMember, Member::Carrier);
    EXPECT_NEAR(formRate(*s.carrier, {1}) / formRate(*s.sun, {1}), 1 / 3.5, 1e-12);
    // Zero tolerance is intended: the set's own rotation is that of its output member, here the
    // carrier.
    EXPECT_NEAR(formRate(*s.rot, {1}), formRate(*s.carrier, {1}), 0);
    EXPECT_EQ(formRate(*s.ring, {1}), 0);
}

// Equal spacing needs 42 / n to be whole: 14 for three planets and 7 for six, but 10.5 for four
// and 8.4 for five. Six fit the teeth evenly but are too close together.
TEST(PlanetarySet, SpacingSnapsAndTheSetIsChecked) {
    struct Case {
        int planets;
        bool equal;
        bool collide;
    };
    const Case cases[] = {{3, true, false}, {4, false, false}, {5, false, false}, {6, true, true}};
    for (const Case& c : cases) {
        SetTrain t;
        t.set()["planets"] = c.planets;
        t.place();
        EXPECT_EQ(t.g().equal, c.equal) << c.planets;
        auto w = t.warnings();
        EXPECT_EQ(has(w, "Planets collide with each other"), c.collide) << c.planets;
        // Only the start of the text is compared, because the rest holds the computed quotient,
        // which differs from case to case.
        bool spacing = std::any_of(w.begin(), w.end(), [](const std::string& s) { return s.rfind("Planets can't", 0) == 0; });
        EXPECT_EQ(spacing, !c.equal) << c.planets;
    }
    SetTrain t;
    t.set()["planets"] = 4;
    t.place();
    // Planets can be assembled only at multiples of 360° / 42 = 8.57°. With four, the second would
    // belong at 10.5 steps and snaps to 11, while the third falls exactly on 21 steps, half a
    // turn.
    const double step = 2 * kPi / 42;
    EXPECT_NEAR(t.g().angles[1], 11 * step, 1e-12); // 94.29°
    EXPECT_NEAR(t.g().angles[2], kPi, 1e-12);
    EXPECT_EQ(t.warnings(), (std::vector<std::string>{
                                "Planets can't be equally spaced: (Ns+Nr)/n = 10.50 is not a whole number"}));
}

TEST(PlanetarySet, AutoShiftAvoidsUndercutAndTheRingFollows) {
    SetTrain t;
    t.set()["planetN"] = 20;
    t.set()["ringN"] = 52;
    t.place();
    // At a 20° pressure angle a gear is undercut below 2 / sin² 20° = 17.1 teeth. The 12-tooth sun
    // therefore needs a shift of 1 - 12 * 0.117 / 2 = 0.298, while the 20-tooth planet needs none.
    const double s20 = std::sin(20 * kPi / 180);
    EXPECT_NEAR(t.g().xs, 1 - 12 * s20 * s20 / 2, 1e-6);
    EXPECT_NEAR(t.g().xs, 0.30, 0.01);
    EXPECT_EQ(t.g().xp, 0);
    EXPECT_NEAR(t.g().set->planetRing.a, t.g().a, 1e-9);
    // Shifting the sun moves the planets outwards. The ring needs a positive shift to mesh at that
    // same larger radius.
    EXPECT_GT(t.g().xr, 0);
    t.set()["autoShift"] = false;
    t.place();
    EXPECT_EQ(t.g().xs, 0);
    EXPECT_EQ(t.g().xp, 0);
    // Without shifts 52 = 12 + 2 * 20 already gives both meshes the same centre distance, so the
    // ring needs no correction.
    EXPECT_NEAR(t.g().xr, 0, 1e-12);
}

TEST(PlanetarySet, WrongRingTeethAndOutOfRangePlanetCountsAreHandled) {
    SetTrain t;
    // The default sun and planet call for 12 + 2 * 9 = 30 ring teeth.
    t.set()["ringN"] = 31;
    t.place();
    EXPECT_TRUE(has(t.warnings(), "Ring teeth must equal sun + 2 × planet teeth"));
    EXPECT_FALSE(t.g().set->assemblyOk);
    // A count read from a file is clamped to 1..12 (0 would divide by zero).
    struct Count {
        Json value;
        size_t planets;
    };
    // The fraction 2.6 is rounded to 3, and a value that is not a number falls back to the default
    // of 3.
    const Count counts[] = {{0, 1}, {-4, 1}, {99, 12}, {2.6, 3}, {"x", 3}};
    for (const Count& c : counts) {
        SetTrain u;
        u.set()["planets"] = c.value;
        u.place();
        EXPECT_EQ(u.g().angles.size(), c.planets) << c.value;
        EXPECT_EQ(u.s().planets.size(), c.planets) << c.value;
        for (double a : u.g().angles) EXPECT_TRUE(std::isfinite(a));
    }
}

TEST(PlanetaryChecks, CollisionUsesTheClosestPlacedPair) {
    // Evenly spread these two would clear each other; as placed they do not.
    PlanetaryCheck c;
    c.Ns = 12;
    c.Np = 9;
    c.Nr = 30;
    c.equal = false;
    // The first two planets are 2 * 20 * sin 0.15 = 6.0 apart, less than the 10 their two tips
    // take up. Spread evenly, neighbours would be 34.6 apart.
    c.angles = {0, 0.3, kPi};
    c.a = 20;
    c.planetTip = 5;
    c.ringRoot = 40;
    c.module = 2;
    // Only the last warning is compared, so this does not depend on others that these numbers may
    // also raise.
    EXPECT_EQ(planetaryChecks(c).back(), "Planets collide with each other");
    c.angles = {0, 2 * kPi / 3, 4 * kPi / 3};
    c.equal = true;
    EXPECT_TRUE(planetaryChecks(c).empty());
    // Planet tips past the ring's roots.
    c.ringRoot = 24.9;
    EXPECT_EQ(planetaryChecks(c), (Warnings{"Planet tips hit the bottom of the ring's tooth spaces"}));
    // One planet never collides.
    c.angles = {0};
    c.ringRoot = 40;
    EXPECT_TRUE(planetaryChecks(c).empty());
}

// Every role combination: the output turns as the Willis relation says.
TEST(PlanetarySet, EveryRoleCombinationGivesItsRatio) {
    struct Case {
        const char *sun, *carrier, *ring;
        const char* output;
        double ratio; // output rate / input rate
    };
    const double Ns = 12, Nr = 30;
    // All six ways to give input, output and fixed to the three members. With the carrier fixed
    // the ring turns backwards at -12/30 = -0.4, and with the sun fixed and the carrier driving it
    // turns faster than the input, at 42/30 = 1.4.
    const Case cases[] = {
        {"input", "output", "fixed", "carrier", Ns / (Ns + Nr)},
        {"input", "fixed", "output", "ring", -Ns / Nr},
        {"fixed", "output", "input", "carrier", Nr / (Ns + Nr)},
        {"fixed", "input", "output", "ring", (Ns + Nr) / Nr},
        {"output", "input", "fixed", "sun", (Ns + Nr) / Ns},
        {"output", "fixed", "input", "sun", -Nr / Ns},
    };
    for (const Case& c : cases) {
        SetTrain t;
        t.set()["roles"] = Json{{"sun", c.sun}, {"carrier", c.carrier}, {"ring", c.ring}};
        t.place();
        const ObjectPlacement& s = t.s();
        EXPECT_EQ(memberName(s.outputMember), c.output);
        // The driven member sits on the driver's axle and turns with it one to one, so its rate
        // must be 1 before the output ratio means anything.
        const double in = std::string(c.sun) == "input" ? formRate(*s.sun, {1})
                          : std::string(c.carrier) == "input" ? formRate(*s.carrier, {1})
                                                              : formRate(*s.ring, {1});
        EXPECT_NEAR(in, 1, 1e-15) << c.output;
        EXPECT_NEAR(formRate(*s.rot, {1}) / in, c.ratio, 1e-12) << c.sun << c.carrier << c.ring;
        // Willis: (ωs − ωc)/(ωr − ωc) = −Nr/Ns for every combination.
        const double ws = formRate(*s.sun, {1}), wc = formRate(*s.carrier, {1}), wr = formRate(*s.ring, {1});
        // This uses no role at all, so it also catches an error in a member that is neither input
        // nor output. For a fixed carrier it reads 1 - 0 = -2.5 * (-0.4 - 0).
        EXPECT_NEAR(ws - wc, -Nr / Ns * (wr - wc), 1e-12);
    }
}

// Two inputs add up in the carrier, each weighted by its teeth over 42. Rates of 2 and 3 give (24
// + 90) / 42 = 2.71.
TEST(PlanetarySet, SecondDriveOnTheRingMakesADifferential) {
    SetTrain t;
    t.set()["roles"]["ring"] = "input2";
    t.place();
    ASSERT_EQ(t.kin.drives, 2);
    const ObjectPlacement& s = t.s();
    // The ring follows the second drive alone, so its factor for the first drive is 0.
    EXPECT_EQ(s.ring->k, (std::vector<double>{0, 1}));
    // Drive 2 at 0 rpm: as with the ring fixed; its own speed adds by Willis.
    EXPECT_NEAR(formRate(*s.carrier, {1, 0}), 12.0 / 42, 1e-15);
    EXPECT_NEAR(formRate(*s.carrier, {0, 1}), 30.0 / 42, 1e-15);
    EXPECT_NEAR(formRate(*s.carrier, {2, 3}), (2 * 12.0 + 3 * 30.0) / 42, 1e-12);
    // Without a drive targeting it the member stands still.
    Document oneDrive = t.doc;
    // Works on a copy, and skips syncDrives on purpose, since that would bring the second drive
    // back. The ring still has the role "input2" but nothing turns it.
    oneDrive["drives"].erase(1);
    const Design design = readDesign(oneDrive);
    MemberForms m = solveMembers(*design.find(2), AngleForm{{1, 0}, 0}, design.drives, 0, 2);
    EXPECT_EQ(formRate(m.ring, {5, 7}), 0);
}

// Solving the Willis relation for the ring gives (42 * carrier - 12 * sun) / 30, so the sun's
// drive enters with -0.4 and the carrier's with 1.4.
TEST(PlanetarySet, SecondDriveOnTheCarrierTurnsTheRingOutput) {
    SetTrain t;
    t.set()["roles"] = Json{{"sun", "input"}, {"carrier", "input2"}, {"ring", "output"}};
    t.place();
    const ObjectPlacement& s = t.s();
    EXPECT_EQ(s.outputMember, Member::Ring);
    EXPECT_NEAR(s.rot->k[0], -12.0 / 30, 1e-15);
    EXPECT_NEAR(s.rot->k[1], 42.0 / 30, 1e-15);
}

// Which member pushes decides the flank: the input normally, the output when
// a child turns the set backwards, the grabbed member when it is turned by hand.
TEST(PlanetarySet, DrivingMemberSetsTheLoadDirection) {
    SetTrain t;
    Json child = createObject("gear", 3);
    child["parentId"] = 2;
    child["connection"] = "axle";
    t.doc["objects"]["3"] = child;
    t.doc["nextId"] = 4;
    t.place();
    EXPECT_EQ(t.s().loadDir, 1); // the sun pushes
    // The hand holds gear 3, which sits on the set's output, so the push arrives through the
    // carrier instead of the sun and loads the opposite flanks.
    TrainKinematics backwards = placeTrain(t.design, t.geometry, {}, HandGrip{3, Member::None});
    EXPECT_EQ(backwards.states.at(2).loadDir, -1); // the carrier pushes against the fixed ring
    TrainKinematics bySun = placeTrain(t.design, t.geometry, {}, HandGrip{2, Member::Sun});
    EXPECT_EQ(bySun.states.at(2).loadDir, 1);
    // A fixed member cannot push: the grabbed set counts as driven from its output.
    TrainKinematics byRing = placeTrain(t.design, t.geometry, {}, HandGrip{2, Member::Ring});
    EXPECT_EQ(byRing.states.at(2).loadDir, -1);
}

// Compares the numbers printed by the info command with the geometry built in this process from
// the same document. The zero planet count becomes one, so a single angle is listed, and a lone
// planet counts as equally spaced.
TEST(PlanetarySet, InfoReportsShiftsCarrierRadiusAndPlanetAngles) {
    SetTrain t;
    t.set()["planets"] = 0; // read from a file: clamped, not divided by
    t.place();
    auto run = testing_support::runCli({"info", testing_support::writeTempFile("planetary.cs", writeJson(t.doc, 1))});
    // Stops here when the command fails, showing its error text, because there would be no usable
    // output to parse.
    ASSERT_EQ(run.status, 0) << run.err;
    Json r = testing_support::parsedOutput(run.out);
    const Json& set = r["objects"]["2"];
    EXPECT_NEAR(set["xs"].get<double>(), t.g().xs, 1e-12);
    EXPECT_NEAR(set["xp"].get<double>(), t.g().xp, 1e-12);
    EXPECT_NEAR(set["xr"].get<double>(), t.g().xr, 1e-12);
    EXPECT_NEAR(set["a"].get<double>(), t.g().a, 1e-12);
    EXPECT_EQ(set["angles"].size(), 1u);
    EXPECT_EQ(set["equal"], true);
}

// Places one outline at an explicit centre and angle. A set carries separate outlines for sun,
// planet and ring, and its planets have moving centres.
std::vector<std::vector<Point>> placedOutline(const ToothedOutline& o, Point centre, double angle) {
    std::vector<std::vector<Point>> out;
    for (const Loop& loop : o.loops) out.push_back(placed(loop, centre, angle));
    return out;
}

// With the play centred the teeth of sun, planets and ring never overlap at any
// drive angle; a planet half a pitch off does.
TEST(PlanetarySet, TeethOfSunPlanetsAndRingInterlock) {
    struct Case {
        int sunN, planetN, ringN, planets;
        const char* output;
    };
    // Each ring has sun + 2 * planet teeth, as in 13 + 2 * 8 = 29. The second case has four
    // planets, which cannot be equally spaced, so snapped positions are tested too. The last two
    // change the output member.
    const Case cases[] = {{12, 9, 30, 3, "carrier"}, {12, 9, 30, 4, "carrier"}, {13, 8, 29, 3, "ring"},
                          {15, 12, 39, 3, "sun"}};
    for (const Case& c : cases) {
        SetTrain t;
        t.set()["sunN"] = c.sunN;
        t.set()["planetN"] = c.planetN;
        t.set()["ringN"] = c.ringN;
        t.set()["planets"] = c.planets;
        t.set()["backlash"] = 0.2;
        if (std::string(c.output) == "ring") t.set()["roles"] = Json{{"sun", "input"}, {"carrier", "fixed"}, {"ring", "output"}};
        if (std::string(c.output) == "sun") t.set()["roles"] = Json{{"sun", "output"}, {"carrier", "input"}, {"ring", "fixed"}};
        PlacementSlack slack;
        // Centres the whole set in its play. Loaded flanks would touch, and rounding could then
        // count as overlap.
        slack.sets[2] = 0;
        t.place({}, &slack);
        const PlanetarySet& set = *t.g().set;
        const ObjectPlacement& s = t.s();
        ASSERT_EQ(memberName(s.outputMember), c.output);
        ASSERT_EQ(s.flankSet, 0);
        for (double theta : {0.0, 0.13, 0.5, 1.9, -2.6}) {
            std::vector<double> at{theta};
            auto sun = placedOutline(*set.sun, {s.x, s.y}, evaluateForm(*s.sun, at));
            auto ring = placedOutline(*set.ring, {s.x, s.y}, evaluateForm(*s.ring, at));
            for (const PlanetPlacement& p : s.planets) {
                const double phi = evaluateForm(p.phi, at);
                // The planet's centre circles the set at the carrier radius with phi, while its
                // own rotation is a separate form. Mixing up the two would show as overlapping
                // teeth.
                const Point centre{s.x + t.g().a * std::cos(phi), s.y + t.g().a * std::sin(phi)};
                auto planet = placedOutline(*set.planet, centre, evaluateForm(p.rot, at));
                EXPECT_EQ(pointsInMaterial(planet[0], sun), 0) << c.sunN << " at " << theta;
                EXPECT_EQ(pointsInMaterial(planet[0], ring), 0) << c.sunN << " at " << theta;
                auto wrong = placedOutline(*set.planet, centre, evaluateForm(p.rot, at) + kPi / c.planetN);
                // The sum is enough, since a planet turned by half a pitch need only run into one
                // of its two neighbours to prove that the check can fail.
                EXPECT_GT(pointsInMaterial(wrong[0], sun) + pointsInMaterial(wrong[0], ring), 0) << c.sunN;
            }
        }
    }
}

TEST(PlanetarySet, BacklashIsOneDeadBandOnTheRing) {
    SetTrain t;
    t.set()["backlash"] = 0.4;
    t.place();
    const PlanetarySet& set = *t.g().set;
    // A copy, because the comparisons further down need this loaded state after later placements
    // have replaced it.
    const ObjectPlacement s = t.s();
    ASSERT_GT(set.lagPlanet, 0);
    ASSERT_GT(set.lagRing, 0);
    // The play of both meshes is expressed as one angle of the ring. Play at the planet counts by
    // the tooth ratio 9 / 30, and the ring mesh's own play is added in full.
    EXPECT_NEAR(s.setLag, 9.0 / 30 * set.lagPlanet + set.lagRing, 1e-15);
    // Sun input against a fixed ring: the reference member is the sun.
    EXPECT_EQ(s.loadDir, 1);
    EXPECT_EQ(s.setRef, s.setLag);
    EXPECT_EQ(s.setTake, s.setRef);
    EXPECT_EQ(s.flankSet, 1);
    // The share of a ring offset that reaches the carrier, -30/42 = -0.714. The sign says that the
    // output moves against the offset.
    EXPECT_NEAR(s.setGain, -30.0 / 42, 1e-15);
    EXPECT_GT(countSetContacts(set, s, {0.3}, t.kin.dirs), 0);
    // The output moves by setGain per unit of ring offset.
    PlacementSlack slack;
    slack.sets[2] = 0;
    t.place({}, &slack);
    const ObjectPlacement centred = t.s();
    EXPECT_EQ(centred.flankSet, 0);
    EXPECT_EQ(countSetContacts(set, centred, {0.3}, t.kin.dirs), 0);
    // The constants are the angles at drive 0, so their difference is purely the effect of taking
    // up the play.
    EXPECT_NEAR(s.rot->c - centred.rot->c, s.setGain * s.setLag, 1e-12);
    // A reversal takes the band up on the other side; both meshes follow.
    t.place({-1.0});
    const ObjectPlacement reversed = t.s();
    EXPECT_EQ(reversed.loadDir, -1);
    EXPECT_EQ(reversed.setRef, -s.setLag);
    // Still 1 although the offset has changed sign: the value is relative to the direction of
    // load, and the set rests on its driving flank in both directions.
    EXPECT_EQ(reversed.flankSet, 1);
    EXPECT_NEAR(reversed.rot->c - centred.rot->c, -s.setGain * s.setLag, 1e-12);
    // Past the band on the wrong side: the other flank.
    slack.sets[2] = -s.setLag;
    t.place({}, &slack);
    EXPECT_EQ(t.s().flankSet, -1);
}

} // namespace
} // namespace cogsmith

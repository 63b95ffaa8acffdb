/*
 * Checks the torques, forces and powers that flow from a drive through the objects it moves. Train
 * edits a JSON document, and its loads method reads it, builds the geometry, places the parts and
 * runs computeLoads. Expected values are mostly statics worked out in the test, with lengths in
 * mm, torque in N·m and force in N, which is why factors of 1000 appear. driveNote turns the same
 * results into text.
 */
#include "train/loads.h"
#include "train/planetary.h"
#include "support/train_document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace cogsmith {
namespace {

constexpr double kPi = std::numbers::pi;

// The default document drives object 1 at 6 rpm with 1 N·m.
struct Train : testing_support::TrainDocument {
    Design design;
    TrainGeometry geometry;
    TrainKinematics kin;
    // Starts again from the document at each call, so edits made since an earlier call count. It
    // also fills design, geometry and kin, which a test can therefore read only after calling it.
    LoadFlow loads() {
        GeometryCache cache;
        design = readDesign(doc);
        geometry = buildTrainGeometry(design, cache);
        kin = placeTrain(design, geometry);
        return computeLoads(design, geometry, kin);
    }
};

TEST(LoadShares, AutoSetAndScaled) {
    struct Case {
        std::vector<Json> set; // per child: number or null (Auto)
        std::vector<double> shares;
    };
    // Set shares are taken first and the Auto children split what is left: 0.5 leaves 0.25 for
    // each of two. If the set shares exceed 1, or no Auto child can take up the rest, they are
    // scaled to add up to 1, as 0.2 and 0.3 become 0.4 and 0.6.
    const Case cases[] = {
        {{nullptr, nullptr, nullptr}, {1.0 / 3, 1.0 / 3, 1.0 / 3}},
        {{0.5, nullptr, nullptr}, {0.5, 0.25, 0.25}},
        {{0.8, 0.8}, {0.5, 0.5}},
        {{0.3}, {1}},
        {{1.2, nullptr}, {1, 0}},
        {{0.2, 0.3}, {0.4, 0.6}},
    };
    for (const Case& c : cases) {
        Train t;
        for (size_t i = 0; i < c.set.size(); ++i)
            t.add(static_cast<int>(i) + 2, "gear", 1, "axle")["loadShare"] = c.set[i];
        auto shares = loadShares(readDesign(t.doc), 1);
        ASSERT_EQ(shares.size(), c.shares.size());
        for (size_t i = 0; i < c.shares.size(); ++i)
            EXPECT_NEAR(shares[static_cast<int>(i) + 2], c.shares[i], 1e-12) << i;
    }
}

TEST(Loads, PowerModeAtRestGivesNoTorque) {
    struct Case {
        double rpm, watts, torque;
    };
    // Torque is power over speed: 6 rpm is 0.628 rad/s, so 1 W gives 1.59 N·m in either direction.
    // At rest the division has no finite answer, and both torque and power come out as 0.
    for (const Case& c : {Case{0, 1, 0}, Case{6, 1, 1 / (6 * 2 * kPi / 60)}, Case{-6, 1, 1 / (6 * 2 * kPi / 60)}}) {
        Train t;
        t.doc["drives"][0]["rpm"] = c.rpm;
        t.doc["drives"][0]["load"] = Json{{"mode", "power"}, {"value", c.watts}};
        LoadFlow f = t.loads();
        EXPECT_NEAR(f.drives[0].torque, c.torque, 1e-12);
        EXPECT_NEAR(f.byId[1].Tin, c.torque, 1e-12);
        EXPECT_TRUE(std::isfinite(f.drives[0].power));
        EXPECT_NEAR(f.drives[0].power, c.rpm == 0 ? 0 : c.watts, 1e-12);
    }
    Train t;
    t.doc["drives"][0]["load"] = Json{{"mode", "power"}, {"value", 1}};
    EXPECT_NEAR(t.loads().drives[0].torque, 1.59, 0.005);
}

TEST(Loads, ExternalMeshForcesAndTorque) {
    Train t;
    t.add(2, "gear", 1, "mesh")["N"] = 30;
    LoadFlow f = t.loads();
    const LoadLink& link = f.byId[1].links.at(0);
    const MeshPair& pair = t.geometry.pairs.at(2);
    // The force acts at the working pitch radius, the base radius over cos αw, turned from mm to m
    // so that the 1 N·m input gives newtons.
    const double rw1 = t.geometry.objects.at(1).rb / std::cos(pair.alphaW) / 1000;
    EXPECT_NEAR(link.Ft, 1 / rw1, 1e-9);
    EXPECT_NEAR(link.Fr, link.Ft * std::tan(pair.alphaW), 1e-9);
    EXPECT_EQ(link.Fa, 0);
    EXPECT_NEAR(link.Fn, std::hypot(link.Ft, link.Fr), 1e-9);
    EXPECT_NEAR(f.byId[2].Tin, 2, 1e-9); // 15:30 doubles the torque
    EXPECT_NEAR(std::abs(f.byId[2].power), f.byId[1].power, 1e-12); // and halves the speed
    ASSERT_TRUE(f.byId[2].parentLink);
    EXPECT_EQ(f.byId[2].parentLink->childId, 2);
}

TEST(Loads, HelixFormsOfAMesh) {
    for (const char* form : {"helical", "double", "herringbone"}) {
        Train t;
        t.doc["objects"]["1"]["helix"]["form"] = form;
        t.add(2, "gear", 1, "mesh")["helix"]["form"] = form;
        LoadFlow f = t.loads();
        const LoadLink& l = f.byId[1].links.at(0);
        const double axial = l.Ft * std::tan(20 * kPi / 180);
        const bool helical = std::string(form) == "helical";
        // Opposite helices cancel their thrust on the shaft, so Fa is 0 for the two balanced
        // forms. The teeth still carry it, so Fn contains the axial part in all three cases.
        EXPECT_NEAR(l.Fa, helical ? axial : 0, 1e-9) << form;
        EXPECT_EQ(l.balanced, !helical) << form;
        EXPECT_NEAR(l.Fn, std::sqrt(l.Ft * l.Ft + l.Fr * l.Fr + axial * axial), 1e-9) << form;
    }
}

TEST(Loads, PinionPushesItsRack) {
    Train t; // 15 teeth, module 2: reference radius 15 mm
    t.add(2, "rack", 1, "mesh");
    t.add(3, "gear", 2, "mesh", 40)["N"] = 30;
    LoadFlow f = t.loads();
    const LoadLink& l = f.byId[1].links.at(0);
    EXPECT_NEAR(l.Ft, 1000.0 / 15, 1e-9);
    EXPECT_NEAR(f.byId[2].Fin, 1000.0 / 15, 1e-9);
    // A rack slides, so its load is the force Fin, while its torque and power stay 0.
    EXPECT_EQ(f.byId[2].Tin, 0);
    EXPECT_EQ(f.byId[2].power, 0);
    EXPECT_NEAR(f.byId[2].parentLink->Ft, 1000.0 / 15, 1e-9);
    // A gear on the rack gets the force back as torque at its reference radius.
    EXPECT_NEAR(f.byId[3].Tin, 1000.0 / 15 * 0.030, 1e-9);
}

TEST(Loads, ChainTensionAndShaftLoad) {
    Train t;
    Json& chain = t.add(2, "chain", 1, "axle");
    chain["chain"] = "08A";
    chain["wheels"][0]["N"] = 10;
    chain["wheels"][1]["N"] = 20;
    LoadFlow f = t.loads();
    // Pitch radii of the 10 and 20 tooth sprockets at 12.7 mm pitch, about 20.5 and 40.6 mm. The
    // links lie as chords, so the torque ratio is about 1.975 and not the tooth ratio 2.
    const double RA = 12.7 / (2 * std::sin(kPi / 10)), RB = 12.7 / (2 * std::sin(kPi / 20));
    const ObjectLoad& c = f.byId[2];
    EXPECT_NEAR(*c.tension, 1000 / RA, 1e-6);
    EXPECT_NEAR(*c.shaftLoad, 2000 / RA, 1e-6);
    EXPECT_NEAR(*c.TB, RB / RA, 1e-9);
    EXPECT_NEAR(c.Tout, *c.TB, 1e-12);
}

TEST(Loads, PlanetaryMemberTorques) {
    Train t;
    t.doc["drives"][0]["load"]["value"] = 2;
    t.add(2, "planetary", 1, "axle"); // sun input, carrier output, ring fixed
    // Ring teeth over sun teeth. The member torques must balance: 2 on the sun, 5 on the ring and
    // −7 on the carrier add up to 0.
    const double q = 30.0 / 12;
    LoadFlow f = t.loads();
    const ObjectLoad& l = f.byId[2];
    ASSERT_TRUE(l.members);
    EXPECT_NEAR(l.members->sun, 2, 1e-12);
    EXPECT_NEAR(l.members->ring, 2 * q, 1e-12);
    EXPECT_NEAR(l.members->carrier, -2 * (1 + q), 1e-12);
    EXPECT_EQ(l.outputMember, Member::Carrier);
    EXPECT_NEAR(l.Tout, 2 * (1 + q), 1e-12);
    const auto& g = *t.geometry.objects.at(2).set;
    // The sun's torque over its working pitch radius is the whole tangential force, shared here by
    // three planets.
    EXPECT_NEAR(*l.planetForce, 2 / (g.sun->rb / std::cos(g.alphaW) / 1000 * 3), 1e-9);

    // The ring driven by a second drive: its load follows from drive 1's.
    t.doc["objects"]["2"]["roles"]["ring"] = "input2";
    t.doc["drives"].push_back(Json{{"id", 2}, {"target", {{"objectId", 2}, {"member", "ring"}}}, {"rpm", 3},
                                   {"load", {{"mode", "torque"}, {"value", 0}}}});
    // This replaces the load flow and geometry that l and g refer to, so read neither after it.
    // Drive 2 was given a load of 0, yet its torque comes out as the 5 N·m that the balance
    // demands.
    f = t.loads();
    ASSERT_TRUE(f.drives.at(1).required);
    EXPECT_NEAR(f.drives[1].required->torque, 2 * q, 1e-12);
    EXPECT_NEAR(f.drives[1].torque, 2 * q, 1e-12);
    const double ringRate = formRate(*t.kin.states.at(2).ring, {6 * 2 * kPi / 60, 3 * 2 * kPi / 60});
    EXPECT_NEAR(f.drives[1].power, 2 * q * ringRate, 1e-12);
    // Limiting rfind to position 0 makes this a prefix test, which leaves the power out of the
    // comparison.
    EXPECT_EQ(driveNote(t.design, f, 1).rfind("Coupled to Drive 1: 5 N·m · ", 0), 0u);
}

TEST(Loads, DriveNotes) {
    Train t;
    LoadFlow f = t.loads();
    EXPECT_EQ(driveNote(t.design, f, 0), "Input: 1 N·m · 0.63 W");
    EXPECT_EQ(driveNote(t.design, f, 1), "");
    // An entry without a required load gives no text. Once it has one, the note appears and shows
    // the torque's size without its sign.
    f.drives.push_back({});
    EXPECT_EQ(driveNote(t.design, f, 1), "");
    f.drives[1].required = DriveLoad::Required{-2, 0};
    EXPECT_EQ(driveNote(t.design, f, 1), "Coupled to Drive 1: 2 N·m · 0 W");
}

} // namespace
} // namespace cogsmith

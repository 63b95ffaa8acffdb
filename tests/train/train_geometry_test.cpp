/*
 * Builds small gear trains as JSON documents, runs them through readDesign and buildTrainGeometry,
 * and compares radii, distances, counts and warnings with worked numbers. Each added part gives
 * its id, type, parent id and how it joins the parent; results are looked up by part id, a pair
 * under its child's. The cache test passes one GeometryCache through several builds, while the
 * others start from an empty one. Gears left at their defaults have 15 teeth of module 2, so their
 * pitch radius is 15 mm.
 */
#include "train/train_geometry.h"

#include "document/numbers.h"
#include "support/train_document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace cogsmith {
namespace {

constexpr double kPi = std::numbers::pi;

using Train = testing_support::TrainDocument;

TEST(GeometryCache, HitsShareTheResultAndUnusedEntriesAreDropped) {
    GeometryCache cache;
    Train t;
    t.add(2, "gear", 1, "mesh");
    t.add(3, "gear", 2, "axle")["N"] = 40;
    TrainGeometry first = buildTrainGeometry(readDesign(t.doc), cache);
    const size_t entries = cache.size();
    TrainGeometry again = buildTrainGeometry(readDesign(t.doc), cache);
    EXPECT_EQ(first.objects.at(1).gear, again.objects.at(1).gear); // the same object, not a copy
    EXPECT_EQ(cache.size(), entries);
    // Gears 1 and 2 are identical calls: one entry serves both.
    EXPECT_EQ(again.objects.at(1).gear, again.objects.at(2).gear);

    // Inputs equal to 6 decimals hit the same entry.
    t.doc["objects"]["3"]["module"] = 2 + 1e-9;
    TrainGeometry nudged = buildTrainGeometry(readDesign(t.doc), cache);
    EXPECT_EQ(nudged.objects.at(3).gear, again.objects.at(3).gear);

    // Editing gear 3 rebuilds it alone; its old outline leaves the cache.
    t.doc["objects"]["3"]["N"] = 41;
    TrainGeometry edited = buildTrainGeometry(readDesign(t.doc), cache);
    EXPECT_EQ(edited.objects.at(1).gear, again.objects.at(1).gear);
    EXPECT_NE(edited.objects.at(3).gear, again.objects.at(3).gear);
    // Gear 3's new outline came in and its old one went out, so the count is back where it was.
    EXPECT_EQ(cache.size(), entries);
    t.doc["objects"].erase("3");
    buildTrainGeometry(readDesign(t.doc), cache);
    EXPECT_LT(cache.size(), entries);
}

TEST(TrainGeometry, ShiftedPairGetsTheTipReductionOnBothGears) {
    Train t;
    t.root()["shift"] = 0.5;
    t.add(2, "gear", 1, "mesh")["shift"] = 0.5;
    t.add(3, "gear", 1, "mesh", kPi); // unshifted mate: a smaller k that must not win
    GeometryCache cache;
    TrainGeometry g = buildTrainGeometry(readDesign(t.doc), cache);
    // The shifts add up to 1, which would put the centres 30 + 2 · 1 = 32 apart, but the gears
    // mesh without play at 31.69. The missing 0.31 divided by the module gives k ≈ 0.15.
    const double k = workingMesh(15, 15, 2, 20 * kPi / 180, 0.5, 0.5, false).k;
    EXPECT_NEAR(k, 0.15, 0.01);
    // Radius 15 plus module · (1 + shift) = 3 gives 18, less 2 · k ≈ 17.69. Gear 1 has two mates
    // and must take the larger k.
    EXPECT_NEAR(g.objects.at(1).ra, 15 + 1.5 * 2 - 2 * k, 1e-9);
    EXPECT_NEAR(g.objects.at(2).ra, 15 + 1.5 * 2 - 2 * k, 1e-9);
    const MeshPair& pair = g.pairs.at(2);
    EXPECT_EQ(pair.kind, PairKind::External);
    EXPECT_NEAR(pair.a, 31.69, 0.01);
    EXPECT_NEAR(pair.alphaW * 180 / kPi, 27.19, 0.01);
}

TEST(TrainGeometry, PairKindsAndRackValues) {
    Train t;
    t.add(2, "internal", 1, "mesh")["N"] = 40;
    t.add(3, "rack", 1, "mesh", kPi / 2);
    t.add(4, "rack", 1, "axle");
    t.add(5, "gear", 4, "mesh", 12)["N"] = 20;
    t.add(6, "internal", 1, "axle");
    t.add(7, "gear", 6, "mesh");
    t.add(8, "planetary", 1, "axle");
    t.add(9, "gear", 8, "mesh");
    GeometryCache cache;
    TrainGeometry g = buildTrainGeometry(readDesign(t.doc), cache);
    EXPECT_EQ(g.pairs.at(2).kind, PairKind::RingChild);
    EXPECT_NEAR(g.pairs.at(2).a, 25, 1e-9);
    EXPECT_EQ(g.pairs.at(3).kind, PairKind::RackChild);
    // A rack has no radius, so the distance is the pinion's pitch radius alone: 15 here, and 20
    // for gear 5 on rack 4.
    EXPECT_NEAR(g.pairs.at(3).a, 15, 1e-12);
    EXPECT_FALSE(g.pairs.at(3).lag.has_value());
    EXPECT_EQ(g.pairs.at(5).kind, PairKind::RackParent);
    EXPECT_NEAR(g.pairs.at(5).a, 20, 1e-12);
    EXPECT_EQ(g.pairs.at(7).kind, PairKind::RingParent);
    // A planetary set has geometry but no pair with a mesh child.
    EXPECT_EQ(g.objects.at(8).kind, ObjectType::Planetary);
    EXPECT_FALSE(g.pairs.count(9));
    const PartGeometry& rack = g.objects.at(3);
    EXPECT_EQ(rack.teeth, 16);
    EXPECT_NEAR(rack.pitch, 2 * kPi, 1e-12);
    EXPECT_NEAR(rack.length, 32 * kPi, 1e-12);
    EXPECT_NEAR(rack.rack->body, 6, 1e-12); // millimetres, as stored
    // The ring is cut by both pinions it meshes with.
    EXPECT_NEAR(g.objects.at(6).rOut, g.objects.at(6).ring->rOut, 0);
}

TEST(TrainGeometry, ChainAndBeltDistancesSnap) {
    Train t;
    t.add(2, "chain", 1, "axle");
    t.add(3, "belt", 1, "axle");
    Json& flat = t.add(4, "belt", 1, "axle");
    flat["belt"] = "FLAT";
    Json& flatClose = t.add(5, "belt", 1, "axle");
    flatClose["belt"] = "FLAT";
    flatClose["distanceTarget"] = 10;
    GeometryCache cache;
    TrainGeometry g = buildTrainGeometry(readDesign(t.doc), cache);
    const PartGeometry& chain = g.objects.at(2);
    EXPECT_EQ(chain.count, 38);
    EXPECT_NEAR(chain.d, 72.77, 0.01);
    EXPECT_EQ(chain.NA, 18);
    // path.total counts links, not millimetres, so at the snapped distance it must equal the
    // whole, even count.
    EXPECT_NEAR(chain.path.total, 38, 1e-9);
    const PartGeometry& belt = g.objects.at(3);
    EXPECT_EQ(belt.count, 62);
    EXPECT_NEAR(belt.d, 89.49, 0.01);
    EXPECT_TRUE(g.objects.at(4).flat);
    EXPECT_EQ(g.objects.at(4).count, 0);
    // A flat belt has no teeth to count, so it keeps its 90 exactly, where the toothed belt moved
    // to 89.49.
    EXPECT_EQ(g.objects.at(4).d, 90); // no snapping
    // A target of 10 would make the wheels overlap, so the distance is raised to both radii plus a
    // gap of 2, which is 42.
    EXPECT_NEAR(g.objects.at(5).d, 15 + 25 + 2, 1e-12);
}

// One row of the warning table. setup is a plain function pointer, so its lambda can't capture
// anything; expected is the complete map by part id, and an empty map means no warning on any
// part.
struct WarningCase {
    const char* name;
    void (*setup)(Train&);
    std::map<int, Warnings> expected;
};

// A ring of 20 teeth has only 5 more than the 15-tooth pinion and is warned about, while 23 has
// exactly 8 more and passes. Warnings about a pair are listed under the child, not the parent.
const WarningCase kWarningCases[] = {
    {"undercut gear", [](Train& t) { t.root()["N"] = 8; }, {{1, {"Undercut: consider a profile shift"}}}},
    {"ring 8 teeth short",
     [](Train& t) { t.add(2, "internal", 1, "mesh")["N"] = 20; },
     {{2, {"Internal gear needs at least 8 more teeth than the pinion"}}}},
    {"ring far enough", [](Train& t) { t.add(2, "internal", 1, "mesh")["N"] = 23; }, {}},
    {"module edited on the child",
     [](Train& t) { t.add(2, "gear", 1, "mesh")["module"] = 2.5; },
     {{2, {"Module / pressure angle differ from the mating gear"}}}},
    {"helix on one side only",
     [](Train& t) {
         Json& c = t.add(2, "gear", 1, "mesh");
         c["helix"]["form"] = "helical";
         c["helix"]["angle"] = 0.3;
     },
     {{2, {"Tooth form / helix angle differ from the mating gear"}}}},
    {"low contact ratio",
     [](Train& t) {
         t.root()["N"] = 6;
         t.root()["shift"] = 0.6;
         t.add(2, "gear", 1, "mesh")["N"] = 6;
         t.doc["objects"]["2"]["shift"] = 0.6;
     },
     {{2, {"Contact ratio 0.84 < 1 with #1"}}}},
    {"hub trimmed on the secondary wheel",
     [](Train& t) {
         Json& c = t.add(2, "chain", 1, "axle");
         c["wheels"][1]["hub"] = Json{{"side", "one"}, {"d", 20}, {"w", 10}};
     },
     {{2, {"Secondary wheel hub trimmed to \u00d8 16.70 mm: the chain needs the room"}}}},
    {"holes that do not fit",
     [](Train& t) {
         t.root()["hole"] = Json{{"type", "round"}, {"d", 40}};
         t.root()["screws"] = Json{{"count", 4}, {"r", 30}, {"d", 3}};
     },
     {{1, {"No room for the centre hole: left out", "No room for the screw holes: left out"}}}},
};

TEST(DesignChecks, WarningTextsAndPlaces) {
    for (const WarningCase& c : kWarningCases) {
        Train t;
        c.setup(t);
        GeometryCache cache;
        TrainGeometry g = buildTrainGeometry(readDesign(t.doc), cache);
        EXPECT_EQ(g.warnings, c.expected) << c.name;
    }
}

TEST(DesignChecks, ContactRatioKeepsTwoDecimals) {
    EXPECT_EQ(contactRatioChecks(0.9, 3), Warnings{"Contact ratio 0.90 < 1 with #3"});
    // The test against 1 uses the unrounded ratio, so 0.995 still warns although its text says
    // 1.00. The double nearest to 0.995 lies slightly below it, so plain two-decimal printing
    // would give 0.99 and fail here.
    EXPECT_EQ(contactRatioChecks(0.995, 3), Warnings{"Contact ratio 1.00 < 1 with #3"});
    EXPECT_EQ(contactRatioChecks(1, 3), Warnings{});
}

TEST(DesignChecks, PinionTipsInAShallowRing) {
    // The pinion's tips reach 10 + 17.1 = 27.1 from the ring's centre, past 27. In the second call
    // they reach exactly 27, which still passes.
    EXPECT_EQ(ringPairChecks(10, 17.1, 27, 15, 40), Warnings{kPinionTipsWarning});
    EXPECT_EQ(ringPairChecks(10, 17, 27, 15, 23), Warnings{});
}

TEST(TrainGeometry, BrokenTreesBuildWithoutPairs) {
    Train t;
    t.add(2, "gear", 99, "mesh");      // missing parent
    t.add(3, "gear", 3, "mesh");       // its own parent
    t.add(4, "gear", 5, "mesh");       // a loop 4 ↔ 5
    t.add(5, "gear", 4, "mesh");
    GeometryCache cache;
    TrainGeometry g = buildTrainGeometry(readDesign(t.doc), cache);
    EXPECT_EQ(g.objects.size(), 5u);
    EXPECT_FALSE(g.pairs.count(2));
    EXPECT_FALSE(g.pairs.count(3));
}

TEST(TrainGeometry, AbsurdDistancesEndPromptly) {
    Train t;
    t.add(2, "chain", 1, "axle")["distanceTarget"] = 1e300;
    t.add(3, "belt", 1, "axle")["distanceTarget"] = -1e300;
    GeometryCache cache;
    TrainGeometry g = buildTrainGeometry(readDesign(t.doc), cache);
    // So many links fit no int, so the chain isn't snapped: count is 0 and the target stays as
    // given.
    EXPECT_EQ(g.objects.at(2).count, 0);
    EXPECT_EQ(g.objects.at(2).d, 1e300);
    // A negative target takes the smallest belt that fits.
    const PartGeometry& belt = g.objects.at(3);
    EXPECT_GE(belt.d, belt.path.RA + belt.path.RB + belt.belt->p / 2 - 1e-9);
    EXPECT_GT(belt.count, 0);
}

} // namespace
} // namespace cogsmith

#include "views/scene_overlays.h"

#include "support/train_document.h"
#include "views/scene_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace cogsmith {
namespace {

constexpr double kPi = std::numbers::pi;

// Where each contact lies along the line of action from a, in order, and how
// far off the line it strays at most.
std::pair<std::vector<double>, double> alongLine(const MeshContact& c) {
    const Point d = unit(c.b - c.a);
    std::vector<double> s;
    double off = 0;
    for (Point p : c.contacts) {
        s.push_back(dot(p - c.a, d));
        off = std::max(off, std::abs(dot(p - c.a, Point{-d.y, d.x})));
    }
    std::sort(s.begin(), s.end());
    return {s, off};
}

// A wheel of every mesh kind: an internal gear on the root with a gear in it,
// a rack on the root with a gear on it, and a plain gear on the root.
testing_support::PlacedTrain everyPairKind() {
    testing_support::PlacedTrain t;
    t.add(2, "internal", 1, "mesh");
    t.add(3, "gear", 2, "mesh", 0.4)["N"] = 12;
    t.add(4, "rack", 1, "mesh", kPi / 2);
    t.add(5, "gear", 4, "mesh", 6);
    t.add(6, "gear", 1, "mesh", kPi)["N"] = 24;
    t.place();
    return t;
}

TEST(MeshContacts, NamesEachPairAndTheWheelThatSetsItsPhase) {
    const testing_support::PlacedTrain t = everyPairKind();
    struct Case {
        int child, parent, ref;
    };
    const Case cases[] = {
        {2, 1, 1}, // an internal gear carried by a gear: the gear
        {3, 2, 3}, // a gear inside an internal gear: the gear
        {4, 1, 1}, // a rack carried by a gear: the gear
        {5, 4, 5}, // a gear riding on a rack: the gear
        {6, 1, 1}, // two gears: the parent
    };
    const std::vector<MeshContact> pairs = meshContacts(t.design, t.geometry, t.kin, {0.3});
    ASSERT_EQ(pairs.size(), std::size(cases));
    for (size_t i = 0; i < pairs.size(); ++i) {
        EXPECT_EQ(pairs[i].child, cases[i].child);
        EXPECT_EQ(pairs[i].parent, cases[i].parent);
        EXPECT_EQ(pairs[i].ref, cases[i].ref);
        EXPECT_GT(length(pairs[i].b - pairs[i].a), 1) << "pair " << pairs[i].child;
        EXPECT_FALSE(pairs[i].contacts.empty()) << "pair " << pairs[i].child;
        EXPECT_LT(alongLine(pairs[i]).second, 1e-6) << "pair " << pairs[i].child;
    }
    // `only` keeps the pairs of the children named.
    const std::vector<MeshContact> some = meshContacts(t.design, t.geometry, t.kin, {0.3}, {5, 2});
    ASSERT_EQ(some.size(), 2u);
    EXPECT_EQ(some[0].child, 2);
    EXPECT_EQ(some[1].child, 5);
}

TEST(MeshContacts, TheOverlayDrawsThem) {
    const testing_support::PlacedTrain t = everyPairKind();
    for (double angle : {0.0, 0.3, 2.9}) {
        const std::vector<MeshContact> pairs = meshContacts(t.design, t.geometry, t.kin, {angle});
        std::string loa;
        std::vector<Point> dots;
        for (const MeshContact& c : pairs) {
            loa += polylinePathData({c.a, c.b}, false);
            dots.insert(dots.end(), c.contacts.begin(), c.contacts.end());
        }
        const MeshOverlay overlay = meshOverlay(t.design, t.geometry, t.kin, {angle});
        EXPECT_EQ(overlay.loa, loa) << angle;
        EXPECT_EQ(overlay.contacts, dotsPathData(dots)) << angle;
        EXPECT_EQ(overlay.contactCount, static_cast<int>(dots.size()));
    }
}

// Turning the reference wheel by δ rolls its involutes along the line of
// action by rb·δ: the contacts slide along the line, which stays put.
TEST(MeshContacts, APhaseShiftSlidesTheContactsAlongTheLine) {
    testing_support::PlacedTrain t;
    t.add(2, "gear", 1, "mesh", 0.5)["N"] = 24;
    t.place();
    const double rb = t.geometry.objects.at(1).gear->rb;
    const DriveAngles angles{0.3};
    const MeshContact still = meshContacts(t.design, t.geometry, t.kin, angles).at(0);
    ASSERT_EQ(still.ref, 1);
    const auto [before, offBefore] = alongLine(still);
    ASSERT_FALSE(before.empty());

    const double delta = 0.01;
    std::vector<std::pair<int, int>> asked;
    auto shift = [&](int child, int ref) {
        asked.push_back({child, ref});
        return delta;
    };
    const MeshContact moved = meshContacts(t.design, t.geometry, t.kin, angles, {}, shift).at(0);
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{2, 1}}));
    EXPECT_EQ(moved.child, still.child);
    EXPECT_EQ(moved.parent, still.parent);
    EXPECT_EQ(moved.ref, still.ref);
    EXPECT_EQ(moved.a.x, still.a.x);
    EXPECT_EQ(moved.a.y, still.a.y);
    EXPECT_EQ(moved.b.x, still.b.x);
    EXPECT_EQ(moved.b.y, still.b.y);

    const auto [after, offAfter] = alongLine(moved);
    EXPECT_LT(offAfter, 1e-6);
    ASSERT_EQ(after.size(), before.size());
    const double slide = after[0] - before[0];
    EXPECT_NEAR(std::abs(slide), rb * delta, 1e-4);
    for (size_t i = 0; i < after.size(); ++i) EXPECT_NEAR(after[i] - before[i], slide, 1e-6);

    // A whole tooth on brings the same contacts back.
    const double pitch = 2 * kPi / 15;
    const MeshContact round = meshContacts(t.design, t.geometry, t.kin, angles, {}, [&](int, int) { return pitch; }).at(0);
    const std::vector<double> again = alongLine(round).first;
    ASSERT_EQ(again.size(), before.size());
    for (size_t i = 0; i < again.size(); ++i) EXPECT_NEAR(again[i], before[i], 1e-6);
}

} // namespace
} // namespace cogsmith

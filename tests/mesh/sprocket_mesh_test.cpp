#include "geometry/chain.h"
#include "geometry/holes.h"
#include "support/mesh_checks.h"
#include "mesh/mesh_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>

namespace cogsmith {
namespace {

using test::closedMeshProblems;
using test::loopArea;
using test::meshVolume;

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180;
constexpr double kTol = 0.01;

// A wheel of a real chain set: a keyway bore at the centre (inside any hub the
// tests give it) and a screw circle outside the hub.
struct Wheel {
    const char* chain;
    int N;
    double bore;  // keyway bore diameter
    double hubR;  // hub radius the tests use; clears the bore, stays inside the screws
    ScrewCircle screws;
};

const Wheel kWheels[] = {
    {"04C", 18, 5, 7, {3, 10.5, 2, 0.3}},
    {"08A", 12, 8, 10, {4, 14, 3, 0}},
};

struct Built {
    SprocketOutline outline;
    double body = 0;
    HoleSet holes;
};

Built prepare(const Wheel& w) {
    const ChainSize& chain = chainSize(w.chain);
    Built b{sprocketOutline(w.N, chain.p, chain.d1), chainBodyWidth(chain), {}};
    HoleSpec bore;
    bore.type = HoleType::Keyway;
    bore.d = w.bore;
    b.holes = placeHoles(bore, w.screws, holeLimits(b.outline.rf, std::nullopt, wheelSetModule(chain.p)));
    return b;
}

struct ZRange {
    double lo = 1e300, hi = -1e300;
};
ZRange zRangeWhere(const MeshData& m, const std::function<bool(double x, double y)>& pick) {
    ZRange r;
    for (const auto& p : m.positions)
        if (pick(p[0], p[1])) {
            r.lo = std::min(r.lo, p[2]);
            r.hi = std::max(r.hi, p[2]);
        }
    return r;
}

double holeArea(const HoleSet& holes) {
    double a = 0;
    for (const Loop& h : holes.loops) a += std::abs(loopArea(h, kTol));
    return a;
}

class SprocketMesh : public testing::TestWithParam<Wheel> {
protected:
    void SetUp() override {
        built = prepare(GetParam());
        ASSERT_TRUE(built.holes.dropped.empty()) << "the test wheel's holes must fit";
        ASSERT_EQ(built.holes.loops.size(), 1 + static_cast<size_t>(GetParam().screws.count));
        a = built.body;
    }
    MeshData sprocket(double chamfer, std::optional<HubSolid> hub = std::nullopt) const {
        return buildSprocket(built.outline.outline, built.holes.loops, built.body, chamfer, built.outline.rFlank, hub,
                             kTol);
    }
    Built built;
    double a = 0;
};

TEST_P(SprocketMesh, WithoutChamferIsAFlatPrismWithItsHoles) {
    const MeshData m = sprocket(0);
    EXPECT_TRUE(closedMeshProblems(m).empty()) << testing::PrintToString(closedMeshProblems(m));
    for (const auto& p : m.positions) ASSERT_DOUBLE_EQ(std::abs(p[2]), a / 2);
    const double expected = (loopArea(built.outline.outline, kTol) - holeArea(built.holes)) * a;
    EXPECT_NEAR(meshVolume(m), expected, 1e-6 * expected);
    EXPECT_DOUBLE_EQ(*m.z0, -a / 2);
    EXPECT_DOUBLE_EQ(*m.z1, a / 2);
}

TEST_P(SprocketMesh, ChamferIsAConeFromTheFlankRadiusCappedAtTheBody) {
    const double ra = built.outline.ra, rStart = built.outline.rFlank;
    // 10° stays below the cap on these wheels; 45° is cut off at 0.45 of the body.
    for (double c : {10 * kDeg, 45 * kDeg}) {
        SCOPED_TRACE(c / kDeg);
        const bool capped = (ra - rStart) * std::tan(c) > 0.45 * a;
        EXPECT_EQ(capped, c > 20 * kDeg) << "the cases should cover the cone and the cap";
        const double tipDepth = std::min(0.45 * a, (ra - rStart) * std::tan(c));
        const MeshData m = sprocket(c);
        EXPECT_TRUE(closedMeshProblems(m).empty()) << testing::PrintToString(closedMeshProblems(m));
        // The full outline at the tip sinks by the tip depth on both faces.
        const ZRange tip = zRangeWhere(m, [&](double x, double y) { return std::hypot(x, y) > ra - 1e-6; });
        EXPECT_NEAR(tip.hi, a / 2 - tipDepth, 1e-9);
        EXPECT_NEAR(tip.lo, -a / 2 + tipDepth, 1e-9);
        for (const auto& p : m.positions) {
            const double rho = std::hypot(p[0], p[1]);
            const double cone = std::max(0.0, rho - rStart) * std::tan(c);
            if (!capped) {
                // Below the cap the chamfer is the cone through rStart: nothing
                // stands out of it (points it cuts by less than 1 µm stay on the face).
                ASSERT_LE(std::abs(p[2]), a / 2 - cone + 0.001 + 1e-9) << rho;
            }
            // No cut goes deeper than the cap.
            ASSERT_GE(std::abs(p[2]), a / 2 - 0.45 * a - 1e-9) << rho;
        }
        EXPECT_LT(meshVolume(m), meshVolume(sprocket(0)));
        EXPECT_DOUBLE_EQ(*m.z1, a / 2);
    }
}

TEST_P(SprocketMesh, HubStandsOutOfOneOrBothFaces) {
    const Wheel& w = GetParam();
    const double width = chainPlateWidth(chainSize(w.chain));
    ASSERT_GT(width, a);
    const double flat = meshVolume(sprocket(10 * kDeg));
    const double bore = std::abs(loopArea(built.holes.loops.front(), kTol));
    struct Case {
        HubSide side;
        double z0, z1;
    } cases[] = {{HubSide::Both, -width / 2, width / 2}, {HubSide::One, -a / 2, -a / 2 + width}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(hubSideName(c.side)));
        const MeshData m = sprocket(10 * kDeg, HubSolid{w.hubR, width, c.side});
        EXPECT_TRUE(closedMeshProblems(m).empty()) << testing::PrintToString(closedMeshProblems(m));
        EXPECT_DOUBLE_EQ(*m.z0, c.z0);
        EXPECT_DOUBLE_EQ(*m.z1, c.z1);
        // The bore lies inside the hub radius: it runs through the whole hub.
        const ZRange inHub = zRangeWhere(m, [&](double x, double y) { return std::hypot(x, y) < w.hubR - 1e-6; });
        EXPECT_DOUBLE_EQ(inHub.lo, c.z0);
        EXPECT_DOUBLE_EQ(inHub.hi, c.z1);
        // The screw holes lie outside it: they stop at the body's faces.
        for (int k = 0; k < static_cast<int>(w.screws.count); ++k) {
            const double t = w.screws.angle + 2 * kPi * k / w.screws.count;
            const ZRange screw = zRangeWhere(m, [&](double x, double y) {
                return std::hypot(x - w.screws.r * std::cos(t), y - w.screws.r * std::sin(t)) < w.screws.d / 2 + 1e-6;
            });
            EXPECT_DOUBLE_EQ(screw.lo, -a / 2) << k;
            EXPECT_DOUBLE_EQ(screw.hi, a / 2) << k;
        }
        // What the hub adds: its cylinder less the bore, over the width outside the body.
        const double added = meshVolume(m) - flat;
        const double cylinder = (kPi * w.hubR * w.hubR - bore) * (width - a);
        EXPECT_LE(added, cylinder + 1e-9);
        EXPECT_GE(added, cylinder - 2 * kPi * w.hubR * kTol * (width - a));
    }
}

TEST_P(SprocketMesh, HubNoWiderThanTheBodyIsIgnored) {
    const Wheel& w = GetParam();
    const MeshData plain = sprocket(0);
    for (double width : {a, a + 1e-10, a / 2}) {
        const MeshData m = sprocket(0, HubSolid{w.hubR, width, HubSide::Both});
        EXPECT_EQ(m.triangles.size(), plain.triangles.size()) << width;
        EXPECT_DOUBLE_EQ(*m.z0, -a / 2);
        EXPECT_DOUBLE_EQ(*m.z1, a / 2);
        // The bore then stops at the body like every other hole.
        const ZRange inHub = zRangeWhere(m, [&](double x, double y) { return std::hypot(x, y) < w.hubR - 1e-6; });
        EXPECT_DOUBLE_EQ(inHub.hi, a / 2);
    }
    EXPECT_EQ(sprocket(0, HubSolid{0, 3 * a, HubSide::One}).triangles.size(), plain.triangles.size());
}

INSTANTIATE_TEST_SUITE_P(Chains, SprocketMesh, testing::ValuesIn(kWheels),
                         [](const testing::TestParamInfo<Wheel>& info) {
                             return std::string("c") + info.param.chain + "_" + std::to_string(info.param.N);
                         });

TEST(SprocketMeshEdges, DegenerateOutlineGivesAnEmptyMeshAtTheBodyWidth) {
    const MeshData m = buildSprocket({}, {}, 4, 0.2, 10, std::nullopt, kTol);
    EXPECT_TRUE(m.empty());
    EXPECT_DOUBLE_EQ(*m.z0, -2);
    EXPECT_DOUBLE_EQ(*m.z1, 2);
}

} // namespace
} // namespace cogsmith

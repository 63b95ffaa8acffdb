#include "geometry/belt.h"
#include "geometry/chain.h"
#include "support/mesh_checks.h"
#include "train/wrap_path.h"
#include "mesh/mesh_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>
#include <string>
#include <vector>

namespace cogsmith {
namespace {

using test::closedMeshProblems;
using test::loopArea;
using test::meshVolume;

constexpr double kPi = std::numbers::pi;
constexpr double kTol = 0.01;

// Pieces of a mesh that share no vertex.
int components(const MeshData& m) {
    std::vector<int> parent(m.positions.size());
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&](int v) {
        while (parent[v] != v) v = parent[v] = parent[parent[v]];
        return v;
    };
    for (const auto& t : m.triangles) {
        parent[find(t[1])] = find(t[0]);
        parent[find(t[2])] = find(t[0]);
    }
    int n = 0;
    for (size_t v = 0; v < parent.size(); ++v) n += find(static_cast<int>(v)) == static_cast<int>(v);
    return n;
}

// ---- Chain links ------------------------------------------------------------

struct LinkCase {
    const char* chain;
    LinkKind kind;
};

class LinkMesh : public testing::TestWithParam<LinkCase> {};

TEST_P(LinkMesh, PlatesAndCylindersAreSeparateClosedPrisms) {
    const ChainSize& chain = chainSize(GetParam().chain);
    const bool outer = GetParam().kind == LinkKind::Outer;
    const LinkStyle style = linkStyle(chain, GetParam().kind);
    const MeshData m = buildLink(GetParam().kind, chain, kTol);

    EXPECT_TRUE(closedMeshProblems(m).empty()) << testing::PrintToString(closedMeshProblems(m));
    EXPECT_EQ(components(m), 4); // two plates, two rollers or pins

    const double s = chain.t, half = chain.b1 / 2;
    const double extent = outer ? half + 2.15 * s : half + s;
    EXPECT_DOUBLE_EQ(*m.z0, -extent);
    EXPECT_DOUBLE_EQ(*m.z1, extent);
    double lo = 1e300, hi = -1e300;
    for (const auto& p : m.positions) {
        lo = std::min(lo, p[2]);
        hi = std::max(hi, p[2]);
    }
    EXPECT_DOUBLE_EQ(lo, -extent);
    EXPECT_DOUBLE_EQ(hi, extent);

    // Plates exactly as flattened; the cylinders short of the true circle by
    // no more than the tolerance around their rim.
    const double plate = loopArea(linkPlateOutline(chain.p, style.depth, style.waist), kTol);
    const double r = (outer ? style.pin : style.roller) / 2;
    const double len = outer ? 2 * extent : chain.b1 - 0.2 * s;
    const double exact = 2 * plate * s + 2 * kPi * r * r * len;
    const double volume = meshVolume(m);
    EXPECT_LE(volume, exact + 1e-9);
    EXPECT_GE(volume, exact - 2 * (2 * kPi * r * kTol * len));
}

INSTANTIATE_TEST_SUITE_P(Chains, LinkMesh,
                         testing::Values(LinkCase{"04C", LinkKind::Inner}, LinkCase{"04C", LinkKind::Outer},
                                         LinkCase{"16A", LinkKind::Inner}, LinkCase{"16A", LinkKind::Outer}),
                         [](const testing::TestParamInfo<LinkCase>& info) {
                             return std::string("c") + info.param.chain + "_" + linkKindName(info.param.kind);
                         });

// ---- Belt strip -------------------------------------------------------------

// A belt set as the train builds it: two wheels, the distance that closes the
// run, the strip laid out along the whole run.
struct BeltSet {
    WrapPath path;
    double pitch = 0; // strip length per element
    int count = 0;
    double s0 = 0;
    BeltProfile profile;
};

BeltSet toothedSet(const char* key, int NA, int NB, double target) {
    BeltSet set;
    set.profile = beltProfile(key);
    const double p = set.profile.p;
    const double RA = NA * p / (2 * kPi), RB = NB * p / (2 * kPi);
    const SnappedDistance snapped = snapWheelDistance(RA, RB, NA, NB, p, target, false);
    set.path = wrapPath(RA, RB, NA, NB, p, snapped.d);
    set.pitch = p;
    set.count = snapped.count;
    set.s0 = 0.37; // any start offset: the run closes wherever it starts
    return set;
}

// A flat belt counts one "tooth" per 2 mm of wheel; its strip is cut into
// elements of at most 20 mm.
BeltSet flatSet(double RA, double RB, double d) {
    BeltSet set;
    set.profile = beltProfile("FLAT");
    set.path = wrapPath(RA, RB, kPi * RA, kPi * RB, 2, d);
    const double length = set.path.total * set.path.p;
    set.count = std::max(8, static_cast<int>(std::ceil(length / 20)));
    set.pitch = length / set.count;
    return set;
}

struct BeltCase {
    const char* name;
    BeltSet set;
};

class BeltStrip : public testing::TestWithParam<BeltCase> {};

TEST_P(BeltStrip, BentOntoItsRunTheEndsMeetAndTheBeltCloses) {
    const BeltSet& set = GetParam().set;
    const Loop tooth = beltToothOutline(set.profile);
    const double width = 6;
    const double bendRadius = std::min(set.path.RA, set.path.RB);
    const MeshData strip =
        buildBeltStrip(tooth, set.profile.a, set.profile.back, set.pitch, set.count, width, kTol, bendRadius);
    ASSERT_FALSE(strip.empty());

    const double c = tooth.empty() ? set.profile.back / 2 : set.profile.a;
    EXPECT_DOUBLE_EQ(*strip.y0, c - set.profile.back);
    EXPECT_NEAR(*strip.y1, tooth.empty() ? c : set.profile.a + set.profile.tooth.h, 1e-12);

    // Straight, the strip is not closed: its two ends are open.
    EXPECT_FALSE(closedMeshProblems(strip).empty());

    MeshData bent = strip;
    for (auto& p : bent.positions) p = bendStripPoint(p, {0, 0, 1}, set.path, set.s0).point;

    // Weld each vertex of the last cross-section to the first one's.
    const double xStart = -set.pitch / 2, xEnd = set.count * set.pitch - set.pitch / 2;
    std::vector<int> remap(strip.positions.size());
    std::iota(remap.begin(), remap.end(), 0);
    int welded = 0;
    for (size_t j = 0; j < strip.positions.size(); ++j) {
        const auto& e = strip.positions[j];
        if (std::abs(e[0] - xEnd) > 1e-9) continue;
        for (size_t i = 0; i < strip.positions.size(); ++i) {
            const auto& b = strip.positions[i];
            if (std::abs(b[0] - xStart) > 1e-9 || std::abs(b[1] - e[1]) > 1e-12 || b[2] != e[2]) continue;
            const auto& pe = bent.positions[j];
            const auto& pb = bent.positions[i];
            EXPECT_NEAR(std::hypot(pe[0] - pb[0], pe[1] - pb[1], pe[2] - pb[2]), 0, 1e-6);
            remap[j] = static_cast<int>(i);
            ++welded;
        }
    }
    EXPECT_EQ(welded, 4); // tooth side and back, on both sides
    for (auto& t : bent.triangles)
        for (int& v : t) v = remap[v];
    EXPECT_TRUE(closedMeshProblems(bent).empty()) << testing::PrintToString(closedMeshProblems(bent));

    // The bend is a mirror image (strip y turns a quarter clockwise from the
    // run), so the bent triangles wind the other way: the enclosed volume comes
    // out negative, about the body's cross-section along the run plus the teeth.
    const double body = set.profile.back * width * set.path.total * set.path.p;
    EXPECT_GT(-meshVolume(bent), 0.9 * body);
    EXPECT_LT(-meshVolume(bent), 2 * body);
    // What the 3D view lights with, the strip's face normals carried through the
    // bend, points out of the bent belt. (Only the tooth side and the back: the
    // side faces stay in their planes, but their long ear-clipped slivers may
    // fold over where the strip bends.)
    int inward = 0;
    for (const auto& t : strip.triangles) {
        const auto n = faceNormal(strip, t);
        if (n == std::array<double, 3>{0, 0, 0} || n[2] != 0) continue;
        std::array<double, 3> centre{};
        for (int v : t)
            for (int k = 0; k < 3; ++k) centre[k] += strip.positions[v][k] / 3;
        const auto mapped = bendStripPoint(centre, n, set.path, set.s0).normal;
        const auto out = faceNormal(bent, t);
        if (mapped[0] * out[0] + mapped[1] * out[1] + mapped[2] * out[2] > -0.5) ++inward;
    }
    EXPECT_EQ(inward, 0);
}

INSTANTIATE_TEST_SUITE_P(Belts, BeltStrip,
                         testing::Values(BeltCase{"HTD5M", toothedSet("HTD5M", 20, 32, 90)},
                                         BeltCase{"GT2", toothedSet("GT2_2", 16, 40, 60)},
                                         BeltCase{"T5", toothedSet("T5", 12, 12, 50)},
                                         BeltCase{"Flat", flatSet(20, 30, 90)}),
                         [](const testing::TestParamInfo<BeltCase>& info) { return info.param.name; });

TEST(BeltStripShape, ToothCornersGetLinesAcrossTheWidthAndTheFlatBeltNone) {
    const BeltProfile& t5 = beltProfile("T5");
    const MeshData toothed = buildBeltStrip(beltToothOutline(t5), t5.a, t5.back, t5.p, 3, 6, kTol, 20);
    const MeshData flat = buildBeltStrip({}, 0, 2, 20, 3, 6, kTol, 20);
    // The four chains, then the lines across: a T5 tooth has its two sharp tip
    // corners on every element.
    EXPECT_EQ(flat.edges.size(), 4u);
    ASSERT_GE(toothed.edges.size(), 4u + 2 * 3);
    for (size_t i = 4; i < toothed.edges.size(); ++i) {
        const auto& ids = toothed.edges[i].ids;
        ASSERT_EQ(ids.size(), 2u);
        EXPECT_DOUBLE_EQ(toothed.positions[ids[0]][2], -3);
        EXPECT_DOUBLE_EQ(toothed.positions[ids[1]][2], 3);
    }
    // The flat belt lies centred on its pitch line, the back below it.
    EXPECT_DOUBLE_EQ(*flat.y0, -1);
    EXPECT_DOUBLE_EQ(*flat.y1, 1);
}

// ---- Bending ----------------------------------------------------------------

TEST(BendStripPoint, EachStretchLandsOnTheRunWithTheNormalInwards) {
    const BeltSet set = toothedSet("HTD5M", 20, 32, 90);
    const WrapPath& w = set.path;
    const double s0 = 3.25;
    const Point A{0, 0}, B{w.d, 0};
    const double y = 1.7, z = 0.4;
    struct Stretch {
        const char* name;
        double s;  // path position
        int wheel; // 0: A, 1: B, -1: a straight run
        int laps;  // whole runs added to x: the position is taken round the loop
    } stretches[] = {
        {"wheel A", w.WA / 2, 0, 0},
        {"upper run", w.WA + w.L / 2, -1, 0},
        {"wheel B", w.WA + w.L + w.WB / 2, 1, 0},
        {"lower run", w.total - w.L / 3, -1, 0},
        {"lower run, behind the start", w.total - w.L / 3, -1, -1},
        {"wheel A, two laps on", 0.2, 0, 2},
    };
    for (const Stretch& st : stretches) {
        SCOPED_TRACE(st.name);
        const double x = (st.s - s0 + st.laps * w.total) * w.p;
        const BentPoint bent = bendStripPoint({x, y, z}, {0, 1, 0}, w, s0);
        const BentPoint onPitch = bendStripPoint({x, 0, z}, {1, 0, 0}, w, s0);
        const Point P{bent.point[0], bent.point[1]};
        const Point nu{bent.normal[0], bent.normal[1]};
        const Point tau{onPitch.normal[0], onPitch.normal[1]};
        EXPECT_DOUBLE_EQ(bent.point[2], z);
        EXPECT_DOUBLE_EQ(bent.normal[2], 0);
        // The pitch line follows the run.
        const WrapPath::Position pos = w.pos(st.s);
        EXPECT_NEAR(onPitch.point[0], pos.point.x, 1e-9);
        EXPECT_NEAR(onPitch.point[1], pos.point.y, 1e-9);
        EXPECT_NEAR(tau.x, pos.tangent.x, 1e-12);
        EXPECT_NEAR(tau.y, pos.tangent.y, 1e-12);
        // y moves towards the wheels; the normal is unit and across the run.
        EXPECT_NEAR(length(nu), 1, 1e-12);
        EXPECT_NEAR(dot(nu, tau), 0, 1e-12);
        if (st.wheel >= 0) {
            const Point centre = st.wheel == 0 ? A : B;
            const double R = st.wheel == 0 ? w.RA : w.RB;
            EXPECT_NEAR(length(P - centre), R - y, 1e-9);
            EXPECT_NEAR(dot(nu, unit(centre - P)), 1, 1e-12);
        } else {
            // Both wheel centres lie R − y from the line through the point along the run.
            for (auto [centre, R] : {std::pair{A, w.RA}, std::pair{B, w.RB}}) {
                const Point v = centre - P;
                EXPECT_NEAR(std::abs(v.x * tau.y - v.y * tau.x), R - y, 1e-9);
                EXPECT_GT(dot(nu, v), 0);
            }
        }
    }
}

TEST(BendStripPoint, TheRunIsContinuousWhereTheStretchesMeet) {
    const WrapPath w = toothedSet("GT2_2", 16, 40, 60).path;
    for (double s : {w.WA, w.WA + w.L, w.WA + w.L + w.WB, w.total}) {
        const auto before = bendStripPoint({(s - 1e-9) * w.p, 0.8, 0}, {0, 1, 0}, w, 0);
        const auto after = bendStripPoint({(s + 1e-9) * w.p, 0.8, 0}, {0, 1, 0}, w, 0);
        EXPECT_NEAR(before.point[0], after.point[0], 1e-6) << s;
        EXPECT_NEAR(before.point[1], after.point[1], 1e-6) << s;
        EXPECT_NEAR(before.normal[0], after.normal[0], 1e-6) << s;
        EXPECT_NEAR(before.normal[1], after.normal[1], 1e-6) << s;
    }
}

} // namespace
} // namespace cogsmith

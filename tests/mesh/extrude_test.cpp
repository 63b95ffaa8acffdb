#include "mesh/mesh_builder.h"

#include "geometry/belt.h"
#include "geometry/external_gear.h"
#include "geometry/holes.h"
#include "geometry/internal_gear.h"
#include "geometry/rack.h"
#include "support/mesh_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <string_view>

namespace cogsmith {
namespace {

using test::closedMeshProblems;
using test::loopArea;
using test::meshVolume;

constexpr double kDeg = std::numbers::pi / 180;
constexpr double kTol = 0.005; // the mesh exports' tolerance
const double kBeta = 20 * kDeg;
// Transverse module and pressure angle of a module 2, 20° gear with a 20° helix.
const double kMt = 2 / std::cos(kBeta);
const double kAlphaT = std::atan(std::tan(20 * kDeg) / std::cos(kBeta));

double minRadius(const Loop& l) {
    double r = 1e300;
    for (const Point& p : flattenPath(l, kTol)) r = std::min(r, length(p));
    return r;
}

double maxRadius(const Loop& l) {
    double r = 0;
    for (const Point& p : flattenPath(l, kTol)) r = std::max(r, length(p));
    return r;
}

// A part as the export collector hands it to the extruder, with what its
// double helical gap should cut away (area of the gap's cross-section).
struct Part {
    std::string name;
    std::vector<Loop> teeth, plain;
    double radius = 0;
    std::optional<double> grooveR, grooveY;
    bool rack = false;
    double thickness = 6;
    double area = 0;    // outline area minus hole areas
    double gapArea = 0; // teeth cross-section removed by the groove
    double tipRadius = 0;
};

GearOutline gear(int N, double m) {
    GearParams p;
    p.N = N;
    p.m = m;
    p.alpha = kAlphaT;
    return externalGearOutline(p);
}

Part gearPart(std::string name, int N, double m, const std::optional<HoleSpec>& bore,
              const std::optional<ScrewCircle>& screws) {
    const GearOutline g = gear(N, m);
    const HoleSet holes = placeHoles(bore, screws, holeLimits(g.rf, std::nullopt, m));
    EXPECT_TRUE(holes.dropped.empty()) << name;
    Part p{std::move(name), {g.loops[0]}, holes.loops, g.r, g.rf - 0.25 * m, std::nullopt, false};
    const double teethArea = std::abs(loopArea(g.loops[0], kTol));
    p.area = teethArea;
    for (const Loop& h : holes.loops) p.area -= std::abs(loopArea(h, kTol));
    p.gapArea = teethArea - std::numbers::pi * std::pow(*p.grooveR, 2);
    p.tipRadius = maxRadius(g.loops[0]);
    return p;
}

Part defaultGear() {
    HoleSpec bore;
    bore.type = HoleType::Keyway;
    bore.d = 8;
    return gearPart("GearWithKeywayAndScrews", 15, kMt, bore, ScrewCircle{4, 8.5, 2, 0.3});
}

Part planet() {
    HoleSpec bore;
    bore.type = HoleType::Round;
    bore.d = 3;
    Part p = gearPart("SmallPlanet", 9, 1 / std::cos(kBeta), bore, std::nullopt);
    p.thickness = 4;
    return p;
}

Part ringGear() {
    RingParams rp;
    rp.N = 30;
    rp.m = kMt;
    rp.alpha = kAlphaT;
    rp.cutters = {RingCutter{15, 0}};
    const InternalGearOutline g = internalGearOutline(rp);
    Part p{"InternalGear", {g.loops[0]}, {g.loops[1]}, g.r, g.rf + 0.25 * kMt, std::nullopt, false};
    const double teethArea = std::abs(loopArea(g.loops[0], kTol));
    p.area = std::abs(loopArea(g.loops[1], kTol)) - teethArea;
    p.gapArea = std::numbers::pi * std::pow(*p.grooveR, 2) - teethArea;
    p.tipRadius = maxRadius(g.loops[0]);
    return p;
}

Part rackBar() {
    const RackGeometry g = rackGeometry(kMt, kAlphaT, 6);
    const Loop bar = g.outline(0, 5).segs;
    Part p{"RackBar", {bar}, {}, 0, std::nullopt, -g.hf - 0.25 * kMt, true};
    p.area = std::abs(loopArea(bar, kTol));
    double x0 = 1e300, x1 = -1e300;
    for (const Point& q : flattenPath(bar, kTol)) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
    }
    // Below the groove line the bar keeps its body less a quarter module.
    p.gapArea = p.area - (x1 - x0) * (g.body - 0.25 * kMt);
    return p;
}

Part pulley() {
    const PulleyOutline g = pulleyOutline(20, beltProfile("HTD5M"));
    HoleSpec bore;
    bore.type = HoleType::Round;
    bore.d = 8;
    const HoleSet holes = placeHoles(bore, std::nullopt, holeLimits(g.rf, std::nullopt, wheelSetModule(g.p)));
    EXPECT_TRUE(holes.dropped.empty());
    Part p{"BeltPulley", g.loops, holes.loops, g.R, std::nullopt, std::nullopt, false};
    const double teethArea = std::abs(loopArea(g.loops[0], kTol));
    p.area = teethArea - std::abs(loopArea(holes.loops[0], kTol));
    // No groove radius given: the groove goes 15 % of the tooth depth below the grooves.
    const double rhoMin = minRadius(g.loops[0]), rhoMax = maxRadius(g.loops[0]);
    p.gapArea = teethArea - std::numbers::pi * std::pow(rhoMin - 0.15 * (rhoMax - rhoMin), 2);
    p.tipRadius = rhoMax;
    return p;
}

MeshData extrude(const Part& p, const Helix& h, double tol = kTol) {
    return extrudeSolid(p.teeth, p.plain, h, p.radius, p.grooveR, p.grooveY, p.rack, p.thickness, tol);
}

Helix helix(std::string_view form, double beta = kBeta, std::optional<double> gap = std::nullopt,
            Hand hand = Hand::Right) {
    Helix h;
    h.form = helixFormFromName(form).value();
    h.angle = beta;
    h.hand = hand;
    h.gap = gap;
    return h;
}

std::set<double> levels(const MeshData& m) {
    std::set<double> z;
    for (const auto& p : m.positions) z.insert(p[2]);
    return z;
}

bool hasVertex(const MeshData& m, double x, double y, double z) {
    return std::any_of(m.positions.begin(), m.positions.end(), [&](const auto& p) {
        return std::abs(p[0] - x) < 1e-9 && std::abs(p[1] - y) < 1e-9 && std::abs(p[2] - z) < 1e-12;
    });
}

struct SolidCase {
    Part part;
    std::string form;
};

void PrintTo(const SolidCase& c, std::ostream* os) { *os << c.part.name << " " << c.form; }

class ExtrudedSolid : public ::testing::TestWithParam<SolidCase> {};

// Every part in every tooth form is a closed, outward-facing solid whose
// volume is the cross-section times the face width: twisting only turns (or
// shears) the section, and the gap of a double helical form takes away the
// teeth between the groove bottom and the tips over the groove width.
TEST_P(ExtrudedSolid, IsClosedWithTheVolumeOfItsSection) {
    const Part& p = GetParam().part;
    const std::string& form = GetParam().form;
    const MeshData m = extrude(p, helix(form));
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(closedMeshProblems(m), std::vector<std::string>{});
    EXPECT_EQ(helixFormName(m.form), form);

    const double v = meshVolume(m);
    const double straight = p.area * p.thickness;
    EXPECT_GT(v, 0);
    if (form == "spur") {
        EXPECT_NEAR(v, straight, 1e-6 * straight);
        return;
    }
    // A wheel's slices are chords of the twist: between two levels the
    // section shrinks, and the flat wall triangles cut across the twisted
    // quads; both are of the order of the chord's sagitta over the tip radius.
    const double twistLoss = p.rack ? 1e-9 : 4 * kTol / p.tipRadius;
    if (form == "double") {
        const double expected = straight - p.gapArea * m.gap;
        EXPECT_NEAR(v, expected, (twistLoss + 2e-3) * straight);
        EXPECT_NEAR(m.gap, 0.25 * p.thickness, 1e-12);
    } else {
        EXPECT_NEAR(v, straight, twistLoss * straight);
    }
}

std::vector<SolidCase> solidCases() {
    std::vector<SolidCase> cases;
    for (const Part& p : {defaultGear(), ringGear(), rackBar(), pulley(), planet()})
        for (const char* form : {"spur", "helical", "double", "herringbone"}) cases.push_back({p, form});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(PartsAndForms, ExtrudedSolid, ::testing::ValuesIn(solidCases()),
                         [](const auto& info) { return info.param.part.name + "_" + info.param.form; });

// The default gear made helical, 20°, 6 mm wide, at the export tolerance: the
// teeth twist by about 0.14 rad, the chord step at the tip is about 0.05 rad.
TEST(ExtrudedSolidSlices, FollowTheTwistAtTheTipAndNeverSliceARack) {
    const GearOutline g = gear(15, kMt);
    Part p{"Default", {g.loops[0]}, {}, g.r, std::nullopt, std::nullopt, false};
    EXPECT_NEAR(g.r, 15.96, 0.01);
    EXPECT_EQ(levels(extrude(p, helix("helical"))), (std::set<double>{-3, -1, 1, 3}));
    EXPECT_EQ(levels(extrude(p, helix("herringbone"))), (std::set<double>{-3, -1.5, 0, 1.5, 3}));
    EXPECT_EQ(levels(extrude(p, helix("spur"))), (std::set<double>{-3, 3}));
    // A helix angle too small to matter is a spur gear.
    EXPECT_EQ(extrude(p, helix("helical", 1e-13)).form, HelixForm::Spur);

    const Part r = rackBar();
    EXPECT_EQ(levels(extrude(r, helix("helical"))), (std::set<double>{-3, 3}));
    EXPECT_EQ(levels(extrude(r, helix("herringbone"))), (std::set<double>{-3, 0, 3}));
}

TEST(ExtrudedSolidTwist, HerringboneMidPlaneIsTheOutlineAndTheHalvesTurnOpposite) {
    const Part p = defaultGear();
    const MeshData m = extrude(p, helix("herringbone"));
    const std::vector<Point> outline = flattenPath(p.teeth[0], kTol);
    std::vector<Point> mid;
    for (const auto& q : m.positions)
        if (q[2] == 0) mid.push_back({q[0], q[1]});
    ASSERT_EQ(mid.size(), outline.size());
    for (size_t i = 0; i < mid.size(); ++i) {
        EXPECT_EQ(mid[i].x, outline[i].x) << i;
        EXPECT_EQ(mid[i].y, outline[i].y) << i;
    }
    const double rate = std::tan(kBeta) / p.radius;
    EXPECT_NEAR(m.twistAt(3), 3 * rate, 1e-12);
    EXPECT_NEAR(m.twistAt(-3), 3 * rate, 1e-12);
    // Helical: one sense all through; a left hand turns the other way.
    EXPECT_NEAR(extrude(p, helix("helical")).twistAt(-3), -3 * rate, 1e-12);
    EXPECT_NEAR(extrude(p, helix("helical", kBeta, std::nullopt, Hand::Left)).twistAt(2), -2 * rate, 1e-12);
    // A rack shifts by tan β per mm of z.
    EXPECT_NEAR(extrude(rackBar(), helix("helical")).twistAt(2), 2 * std::tan(kBeta), 1e-12);
}

TEST(ExtrudedSolidGroove, WidthIsClampedAndTheGapDoesNotTwist) {
    struct Case {
        std::optional<double> gap;
        double expected; // × thickness
    };
    const Part p = defaultGear();
    const double t = p.thickness;
    for (const Case& c : {Case{std::nullopt, 0.25}, Case{0.9 * t, 0.8}, Case{0.8 * t, 0.8}, Case{0.001 * t, 0.02},
                          Case{0.5 * t, 0.5}}) {
        const MeshData m = extrude(p, helix("double", kBeta, c.gap));
        SCOPED_TRACE(c.expected);
        EXPECT_NEAR(m.gap, c.expected * t, 1e-12);
        EXPECT_TRUE(closedMeshProblems(m).empty());
        const std::set<double> z = levels(m);
        EXPECT_TRUE(z.count(-m.gap / 2) && z.count(m.gap / 2));
        EXPECT_EQ(m.twistAt(m.gap / 2), 0);
        EXPECT_EQ(m.twistAt(-m.gap / 2 * 0.5), 0);
        EXPECT_GT(m.twistAt(t / 2), 0);
    }
    EXPECT_EQ(extrude(p, helix("helical", kBeta, 0.9 * t)).gap, 0);
}

// The groove bottom circle starts on +x, so its first point tells its radius.
TEST(ExtrudedSolidGroove, BottomLiesWhereThePartSaysOrWhereThereIsRoom) {
    const double f2 = 0.25 * 6 / 2;
    // Outside gear: a quarter module inside the root; ring gear: beyond it, in the rim.
    const Part g = defaultGear();
    const MeshData mg = extrude(g, helix("double"));
    EXPECT_TRUE(hasVertex(mg, *g.grooveR, 0, -f2) && hasVertex(mg, *g.grooveR, 0, f2));
    const Part ring = ringGear();
    const MeshData mr = extrude(ring, helix("double"));
    EXPECT_TRUE(hasVertex(mr, *ring.grooveR, 0, -f2) && hasVertex(mr, *ring.grooveR, 0, f2));

    // A bore reaching past the asked groove bottom: the groove moves halfway
    // between the bore and the root.
    Part tight = gearPart("BigBore", 15, kMt, std::nullopt, std::nullopt);
    const Loop bore = fullCircle(*tight.grooveR + 0.2 * kMt);
    tight.plain = {bore};
    tight.area -= std::abs(loopArea(bore, kTol));
    const double lambda = maxRadius(tight.plain[0]);
    ASSERT_GT(lambda, *tight.grooveR);
    const double mid = (lambda + minRadius(tight.teeth[0])) / 2;
    const MeshData mt = extrude(tight, helix("double"));
    EXPECT_TRUE(closedMeshProblems(mt).empty());
    EXPECT_TRUE(hasVertex(mt, mid, 0, -f2) && hasVertex(mt, mid, 0, f2));
    EXPECT_FALSE(hasVertex(mt, *tight.grooveR, 0, f2));

    // A hole out in tooth 0 reaching beyond the root circle leaves no room:
    // no groove, the teeth run straight through the gap and nothing is cut away.
    Part noRoom = gearPart("NoRoom", 15, kMt, std::nullopt, std::nullopt);
    const double rf = minRadius(noRoom.teeth[0]);
    const Loop pin = arcAt(rf + 0.6, 0, 0.5, 0, 2 * std::numbers::pi);
    noRoom.plain = {pin};
    noRoom.area -= std::abs(loopArea(pin, kTol));
    const MeshData mn = extrude(noRoom, helix("double"));
    EXPECT_EQ(closedMeshProblems(mn), std::vector<std::string>{});
    EXPECT_NEAR(meshVolume(mn), noRoom.area * 6, 4 * kTol / noRoom.tipRadius * noRoom.area * 6);
    for (const auto& q : mn.positions) {
        if (std::abs(q[2]) == f2) {
            EXPECT_GT(std::hypot(q[0], q[1]), rf - 1e-9);
        }
    }
}

TEST(ExtrudedSolid, NothingToBuild) {
    const Part g = defaultGear();
    EXPECT_TRUE(extrude(Part{}, helix("helical")).empty());
    Part flat = g;
    flat.thickness = 0;
    EXPECT_TRUE(extrude(flat, helix("helical")).empty());
    // A loop too short to give three points is dropped.
    Part dot = g;
    dot.teeth = std::vector<Loop>{Loop{lineSegment({0, 0}, {1e-12, 0})}};
    dot.plain = {};
    EXPECT_TRUE(extrude(dot, helix("spur")).empty());
}

} // namespace
} // namespace cogsmith

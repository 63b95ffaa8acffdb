#include "views/scene3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace cogsmith {
namespace {

constexpr double kPi = std::numbers::pi;

// Objects 1 and 2 on layer 0, 3 and 4 on layer 1; tree order 1, 3, 2, 4.
TrainKinematics twoLayers() {
    TrainKinematics k;
    for (auto [id, level] : {std::pair{1, 0}, std::pair{2, 0}, std::pair{3, 1}, std::pair{4, 1}}) {
        ObjectPlacement s;
        s.id = id;
        s.level = level;
        k.states[id] = s;
    }
    k.order = {1, 3, 2, 4};
    return k;
}

TEST(Scene3d, ShowsTheSelectedLayerElseTheLastElseLayerZero) {
    const TrainKinematics k = twoLayers();
    struct Case {
        std::optional<int> selected, last;
        int layer;
    };
    const Case cases[] = {
        {3, 0, 1},
        {2, 1, 0},
        {std::nullopt, 1, 1},
        {99, 1, 1}, // not placed: as if nothing were selected
        {std::nullopt, std::nullopt, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(shownLayer(k, c.selected, c.last), c.layer);
    EXPECT_EQ(layerObjects(k, 1), (std::vector<int>{3, 4}));
    EXPECT_EQ(layerObjects(k, 0), (std::vector<int>{1, 2}));
    EXPECT_TRUE(layerObjects(k, 2).empty());
}

TEST(Scene3d, ALayerChangeRefitsUnlessTheCameraWasJustRestored) {
    const TrainKinematics k = twoLayers();
    LayerTracker t;
    EXPECT_TRUE(t.sync(k, std::nullopt).refit); // the first layer shown
    EXPECT_FALSE(t.sync(k, 2).refit);           // same layer
    const LayerTracker::Sync other = t.sync(k, 3);
    EXPECT_EQ(other.layer, 1);
    EXPECT_TRUE(other.refit);
    EXPECT_EQ(t.sync(k, std::nullopt).layer, 1); // deselecting keeps the layer

    t.cameraRestored(0, false);
    const LayerTracker::Sync restored = t.sync(k, 4);
    EXPECT_EQ(restored.layer, 1);
    EXPECT_FALSE(restored.refit);
    EXPECT_TRUE(t.sync(k, 1).refit); // only the first sync after a restore is spared
}

TEST(Scene3d, MeshToleranceIsFiveCurvePrecisionsAtLeastTenMicrons) {
    EXPECT_EQ(meshTolerance3d(0.002), 0.01);
    EXPECT_NEAR(meshTolerance3d(0.004), 0.02, 1e-15);
    EXPECT_EQ(meshTolerance3d(0), 0.01);
}

TEST(Scene3d, ShapeFollowsTheSolidDescriptor) {
    SolidSpec rack;
    rack.rack = true;
    EXPECT_EQ(partShape(MeshSource{SolidSpec{}}), PartShape::Wheel);
    EXPECT_EQ(partShape(MeshSource{rack}), PartShape::Rack);
    EXPECT_EQ(partShape(MeshSource{SprocketSpec{}}), PartShape::Wheel);
    EXPECT_EQ(partShape(MeshSource{LinkSpec{}}), PartShape::Link);
    EXPECT_EQ(partShape(MeshSource{BeltStripSpec{}}), PartShape::Belt);
}

TEST(Scene3d, MeshFactsKeepBoundsBandAndTopTwist) {
    MeshData m;
    m.positions = {{3, -4, -2}, {-1, 2, 2}, {0.5, 0.5, 1}};
    m.twistAt = [](double z) { return 0.1 * z; };
    const MeshFacts f = meshFacts(m, 4);
    EXPECT_EQ(f.radius, 5);
    EXPECT_EQ(f.x0, -1);
    EXPECT_EQ(f.x1, 3);
    EXPECT_EQ(f.y0, -4);
    EXPECT_EQ(f.y1, 2);
    EXPECT_EQ(f.z0, -2);
    EXPECT_EQ(f.z1, 2);
    EXPECT_NEAR(f.topTwist, 0.2, 1e-15);
    // A belt strip reports its own extent across the strip.
    m.y0 = -1.5;
    m.y1 = 0.8;
    m.twistAt = nullptr;
    const MeshFacts belt = meshFacts(m, 4);
    EXPECT_EQ(belt.bandY0, -1.5);
    EXPECT_EQ(belt.bandY1, 0.8);
    EXPECT_EQ(belt.topTwist, 0);
}

Part3d wheel(int id, double x, double y, double r, double halfWidth) {
    Part3d p;
    p.id = id;
    p.key = "wheel" + std::to_string(id);
    p.thickness = 2 * halfWidth;
    p.x = x;
    p.y = y;
    p.mesh.radius = r;
    p.mesh.x0 = p.mesh.y0 = -r;
    p.mesh.x1 = p.mesh.y1 = r;
    p.mesh.z0 = -halfWidth;
    p.mesh.z1 = halfWidth;
    return p;
}

// A rack along +y (frame turned a quarter turn) with its teeth towards −x.
Part3d rackPart(int id, double shift) {
    Part3d p;
    p.id = id;
    p.shape = PartShape::Rack;
    p.thickness = 6;
    RackFrame f;
    f.O = {1, 2};
    f.ex = {0, 1};
    f.ey = {-1, 0};
    p.frame = f;
    p.shift = shift;
    p.mesh.x0 = -20;
    p.mesh.x1 = 20;
    p.mesh.y0 = -5;
    p.mesh.y1 = 2;
    p.mesh.z0 = -3;
    p.mesh.z1 = 3;
    return p;
}

// A belt of two wheels of pitch radius 20 on centres 100 apart, its strip
// 2 mm across the pitch line and 6 mm wide.
Part3d beltPart(int id) {
    Part3d p;
    p.id = id;
    p.shape = PartShape::Belt;
    p.thickness = 6;
    const double pitch = 5, NA = 2 * kPi * 20 / pitch;
    p.path = wrapPath(20, 20, NA, NA, pitch, 100);
    p.pathStart = 1.5;
    p.mesh.bandY0 = -1;
    p.mesh.bandY1 = 1;
    // The strip's mesh facts carry no height range: picking takes the
    // belt's width (z0 = z1 = 0 here).
    return p;
}

Vec3 mapped(const Mat4& m, Vec3 p) { return transformPoint(m, p); }

TEST(Scene3d, ModelMatricesPlaceWheelsRacksAndTheBelt) {
    Part3d w = wheel(1, 10, 5, 8, 2);
    w.rot = kPi / 2;
    const Vec3 a = mapped(modelMatrix(w), {1, 0, 2});
    EXPECT_NEAR(a.x, 10, 1e-12);
    EXPECT_NEAR(a.y, 6, 1e-12);
    EXPECT_EQ(a.z, 2);

    // The rack's origin moves by the shift along ex.
    const Mat4 r = modelMatrix(rackPart(2, 3));
    const Vec3 o = mapped(r, {0, 0, 0}), q = mapped(r, {1, 1, -1});
    EXPECT_NEAR(o.x, 1, 1e-12);
    EXPECT_NEAR(o.y, 5, 1e-12);
    EXPECT_NEAR(q.x, 0, 1e-12);
    EXPECT_NEAR(q.y, 6, 1e-12);
    EXPECT_EQ(q.z, -1);

    // The belt's path frame stands at wheel A's centre turned by ψ: wheel B's
    // centre (d, 0) lands on the set's axis.
    Part3d b = beltPart(3);
    b.x = -5;
    b.y = 7;
    b.rot = kPi / 6;
    const Vec3 B = mapped(modelMatrix(b), {100, 0, 0});
    EXPECT_NEAR(B.x, -5 + 100 * std::cos(kPi / 6), 1e-9);
    EXPECT_NEAR(B.y, 7 + 100 * std::sin(kPi / 6), 1e-9);
}

TEST(Scene3d, DrawListMarksTheSelectionAndColoursTheBelt) {
    std::vector<Part3d> parts = {wheel(1, 0, 0, 10, 3), wheel(2, 30, 0, 10, 3), beltPart(2), wheel(5, 0, 0, 4, 1)};
    parts[3].flagged = true;
    const std::vector<DrawItem> list = buildDrawList(parts, 2);
    ASSERT_EQ(list.size(), 4u);
    struct Want {
        bool selected;
        ColourRole colour;
    };
    const Want want[] = {{false, ColourRole::Fill}, {true, ColourRole::Sel}, {true, ColourRole::Belt}, {true, ColourRole::Sel}};
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].part, i);
        EXPECT_EQ(list[i].key, parts[i].key);
        EXPECT_EQ(list[i].selected, want[i].selected) << i;
        EXPECT_EQ(list[i].colour, want[i].colour) << i;
        EXPECT_EQ(list[i].bend.has_value(), i == 2);
    }
    EXPECT_EQ(list[2].bend->start, 1.5);
    EXPECT_EQ(list[2].bend->path.d, 100);
    EXPECT_EQ(buildDrawList(parts, std::nullopt)[1].colour, ColourRole::Fill);
}

TEST(Scene3d, FitBoxUnitesThePlacedBoundsAndTheBeltRun) {
    EXPECT_FALSE(partsFitBox({}));
    std::vector<Part3d> parts = {wheel(1, 20, 0, 10, 3)};
    parts[0].rot = kPi / 4; // a turned square still fits in the box of its corners
    std::optional<FitBox> box = partsFitBox(parts);
    ASSERT_TRUE(box);
    EXPECT_NEAR(box->x0, 20 - 10 * std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(box->y1, 10 * std::sqrt(2.0), 1e-9);
    EXPECT_EQ(box->zTop, 3);

    // The belt: from −RA − e to d + RB + e along the set, ±(max R + e) across.
    parts = {beltPart(2)};
    parts[0].mesh.bandY0 = -1.5;
    box = partsFitBox(parts);
    EXPECT_NEAR(box->x0, -21.5, 1e-12);
    EXPECT_NEAR(box->x1, 121.5, 1e-12);
    EXPECT_NEAR(box->y0, -21.5, 1e-12);
    EXPECT_NEAR(box->y1, 21.5, 1e-12);

    // The rack by its frame: along +y from the shifted origin, teeth to −x.
    parts = {rackPart(3, 0), wheel(4, 0, 0, 1, 8)};
    box = partsFitBox(parts);
    EXPECT_NEAR(box->x0, -1, 1e-12); // O.x − y1
    EXPECT_NEAR(box->x1, 6, 1e-12);  // O.x − y0
    EXPECT_NEAR(box->y0, -18, 1e-12);
    EXPECT_NEAR(box->y1, 22, 1e-12);
    EXPECT_EQ(box->zTop, 8);
}

TEST(Scene3d, PicksTheNearestPartAlongTheRay) {
    // Wheel 1 at the origin (r 10, z ±5); wheel 2 at x = 30 (r 10, z ±2).
    const std::vector<Part3d> parts = {wheel(1, 0, 0, 10, 5), wheel(2, 30, 0, 10, 2)};
    struct Case {
        const char* what;
        Ray ray;
        std::optional<int> id;
        double t;
    };
    const Case cases[] = {
        {"from above onto the top disc", {{3, 4, 100}, {0, 0, -1}}, 1, 95},
        {"from the side onto the cylinder", {{-100, 0, 0}, {1, 0, 0}}, 1, 90},
        {"between the wheels", {{15, 0, 100}, {0, 0, -1}}, std::nullopt, 0},
        {"beside both", {{0, 50, 0}, {1, 0, 0}}, std::nullopt, 0},
        {"through both: the nearer wins", {{100, 0, 0}, {-1, 0, 0}}, 2, 60},
        {"over the thinner wheel onto the other", {{100, 0, 3}, {-1, 0, 0}}, 1, 90},
        {"pointing away", {{-100, 0, 0}, {-1, 0, 0}}, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        const std::optional<PartHit> hit = pickPart(parts, c.ray);
        ASSERT_EQ(hit.has_value(), c.id.has_value()) << c.what;
        if (!hit) continue;
        EXPECT_EQ(hit->id, *c.id) << c.what;
        EXPECT_NEAR(hit->t, c.t, 1e-9) << c.what;
    }
}

TEST(Scene3d, PicksARackByItsBoxInItsFrame) {
    const std::vector<Part3d> parts = {rackPart(7, 3)};
    // The box spans x from O.x − 2 to O.x + 5 and y from 2 + 3 − 20 to 2 + 3 + 20.
    EXPECT_TRUE(pickPart(parts, {{-0.5, 24, 50}, {0, 0, -1}}));
    EXPECT_NEAR(pickPart(parts, {{-0.5, 24, 50}, {0, 0, -1}})->t, 47, 1e-9);
    EXPECT_FALSE(pickPart(parts, {{-0.5, 26, 50}, {0, 0, -1}})); // past the shifted end
    EXPECT_FALSE(pickPart(parts, {{7, 0, 50}, {0, 0, -1}}));
}

TEST(Scene3d, PicksTheBeltOnItsBandOnly) {
    // The upper run lies on y = 20 from x = 0 to 100; the strip's y points
    // towards the wheels, so its band spans y 19 … 21.
    const std::vector<Part3d> parts = {beltPart(4)};
    struct Case {
        double x, y;
        bool hit;
    };
    const Case cases[] = {
        {50, 20, true},    // on the pitch line
        {50, 19.1, true},  // across the band, inside
        {50, 21.1, true},  // the 0.2 mm allowance outside
        {50, 21.5, false}, // beyond it
        {50, 0, false},    // inside the loop
        {-20, 0, true},    // round wheel A
        {120, 0, true},    // round wheel B
        {60, -20, true},   // the lower run
    };
    for (const Case& c : cases) {
        const auto hit = pickPart(parts, {{c.x, c.y, 40}, {0, 0, -1}});
        EXPECT_EQ(hit.has_value(), c.hit) << c.x << ", " << c.y;
        if (hit) {
            EXPECT_NEAR(hit->t, 37, 1e-9); // the top face, half the width up
        }
    }
    // A level ray meets none of the band's planes.
    EXPECT_FALSE(pickPart(parts, {{50, -100, 1}, {0, 1, 0}}));
}

TEST(Scene3d, DecorationFramesFollowThePartAndItsTopTwist) {
    Part3d p;
    p.x = 10;
    p.y = -4;
    p.rot = 0.5;
    p.mesh.topTwist = 0.25;
    const PlaneFrame position = positionFrame(p), turned = turnedFrame(p);
    EXPECT_EQ(position.origin.x, 10);
    EXPECT_EQ(position.ex.x, 1); // never turned
    EXPECT_NEAR(std::atan2(turned.ex.y, turned.ex.x), 0.75, 1e-12);
    EXPECT_EQ(turned.origin.y, -4);
    // A rack's: its frame, the turned one moved by the shift.
    const Part3d rack = rackPart(2, 3);
    EXPECT_EQ(positionFrame(rack).origin.y, 2);
    EXPECT_EQ(turnedFrame(rack).origin.y, 5);
}

// A gear of reference radius 20 at (5, 5) with its marker of radius 1 on
// tooth 0, face width 10.
Part3d markedGear(int id, double rot, double twist) {
    Part3d p = wheel(id, 5, 5, 22, 5);
    p.rot = rot;
    p.mesh.topTwist = twist;
    PartDecor d;
    d.marker = FirstToothMarker{{20, 0}, 1, PartMember::Body, false};
    p.decor = d;
    return p;
}

TEST(Scene3d, MarkerUnderThePointerSitsOnTheTurnedTopFace) {
    Camera3d cam;
    cam.target = {5, 5, 0};
    cam.dist = 150;
    const Part3d gear = markedGear(1, kPi / 2, 0.1);
    const Vec3 want{5 + 20 * std::cos(kPi / 2 + 0.1), 5 + 20 * std::sin(kPi / 2 + 0.1), 5};
    const auto at = projectToCanvas(cam, want, 800, 600);
    ASSERT_TRUE(at);
    const double unit = pixelSize(cam, 600); // the marker spans under 7 px here
    ASSERT_LT(1 / unit, 7);
    struct Case {
        double dx, dy;
        bool hit;
    };
    const Case cases[] = {{0, 0, true}, {5, -4, true}, {0, 6.9, true}, {8, 0, false}, {-30, 0, false}};
    for (const Case& c : cases) {
        const auto hit = markerAt({gear}, cam, 800, 600, at->x + c.dx, at->y + c.dy);
        EXPECT_EQ(hit.has_value(), c.hit) << c.dx << ", " << c.dy;
        if (!hit) continue;
        EXPECT_EQ(hit->id, 1);
        EXPECT_EQ(hit->member, PartMember::Body);
        EXPECT_EQ(hit->top, 5);
        EXPECT_NEAR(length(hit->centre - want), 0, 1e-9);
    }

    // Zoomed in, the marker's own radius widens the hit area beyond 7 px.
    cam.dist = 10;
    const auto close = projectToCanvas(cam, want, 800, 600);
    EXPECT_TRUE(markerAt({gear}, cam, 800, 600, close->x + 12, close->y));
}

TEST(Scene3d, MarkerHitTakesTheNearestGrabbableMarker) {
    Camera3d cam;
    cam.target = {5, 5, 0};
    Part3d a = markedGear(1, 0, 0), b = markedGear(2, 0, 0);
    b.x += 0.6; // a few pixels to the right of a's marker
    const auto at = projectToCanvas(cam, {25.6, 5, 5}, 800, 600);
    const auto hit = markerAt({a, b}, cam, 800, 600, at->x, at->y);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->id, 2);
    EXPECT_EQ(hit->part, 1u);

    // Planets and racks are never grabbed; a chain wheel's top is its topZ.
    Part3d planet = markedGear(3, 0, 0);
    planet.decor->marker->fixed = true;
    Part3d rack = markedGear(4, 0, 0);
    rack.shape = PartShape::Rack;
    const auto onA = projectToCanvas(cam, {25, 5, 5}, 800, 600);
    EXPECT_FALSE(markerAt({planet, rack}, cam, 800, 600, onA->x, onA->y));
    Part3d sprocket = markedGear(5, 0, 0);
    sprocket.topZ = 2;
    const auto onTop = projectToCanvas(cam, {25, 5, 2}, 800, 600);
    const auto grabbed = markerAt({sprocket}, cam, 800, 600, onTop->x, onTop->y);
    ASSERT_TRUE(grabbed);
    EXPECT_EQ(grabbed->top, 2);
}

} // namespace
} // namespace cogsmith

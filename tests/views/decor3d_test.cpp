/*
 * Checks the flat decorations drawn with the 3D parts, the ground grid and the theme colours.
 * decorGeometry turns a PartDecor into lines and filled triangles at the height of the part's top
 * face, each tagged with the frame that decides whether it turns with the part. Every line also
 * carries its running length, from which dashes can be placed. The remaining tests take the grid
 * from the camera and the parts' lowest points, and colours from CSS text with fallbacks and set
 * alphas.
 */
#include "views/decor3d.h"

#include "views/scene_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>

namespace cogsmith {
namespace {

constexpr double kPi = std::numbers::pi;

TEST(Decor3d, CirclePointCountKeepsTheChordWithinTheTolerance) {
    struct Case {
        double r, tol;
        int points;
    };
    // A chord of half angle h strays r · (1 − cos h) from its circle, which gives π / acos(1 − tol
    // / r) points, rounded up. With r = 0.001 the argument would be −9, outside what acos accepts,
    // so the lower bound must catch that case.
    const Case cases[] = {
        {10, 0.01, 71},   // π / acos(0.999) ≈ 70.24
        {50, 0.01, 158},  // ≈ 157.08
        {0.1, 0.01, 24},  // small circles keep 24
        {0.001, 0.01, 24}, // below the tolerance
        {1e4, 0.001, 720}, // huge circles stop at 720
    };
    for (const Case& c : cases) EXPECT_EQ(circlePointCount(c.r, c.tol), c.points) << c.r << " / " << c.tol;
}

TEST(Decor3d, GuideStylesAsInTheTwoDimensionalView) {
    struct Case {
        GuideKind kind;
        double alpha, on, off;
    };
    const Case cases[] = {{GuideKind::Ref, 0.5, 6, 4},
                          {GuideKind::Base, 0.3, 2, 3},
                          {GuideKind::Tip, 0.2, 1, 3},
                          {GuideKind::Root, 0.2, 1, 3}};
    for (const Case& c : cases) {
        const DecorStyle s = guideStyle(c.kind);
        EXPECT_EQ(s.alpha, c.alpha);
        // Stops the test here if there is no dash, since the next lines read through it.
        ASSERT_TRUE(s.dash);
        EXPECT_EQ(s.dash->on, c.on);
        EXPECT_EQ(s.dash->off, c.off);
    }
}

// The sample part that the following tests count on. The order of the guides sets the order of the
// lines, so changing it shifts the indices used below: lines[2] is the reference circle only
// because Ref comes third.
PartDecor gearDecor() {
    PartDecor d;
    d.guides = {{GuideKind::Root, 12.5}, {GuideKind::Base, 14.1}, {GuideKind::Ref, 15}, {GuideKind::Tip, 17}};
    d.markHalf = 1.8;
    d.marker = FirstToothMarker{{15, 0}, 0.78, PartMember::Body, false};
    d.label = {Polyline{{0, 9}, {1, 9.5}, {2, 9}}, Polyline{Point{3, 9}}}; // a one-point stroke draws nothing
    return d;
}

TEST(Decor3d, AGearsDecorationsLieOnItsTopFaceInTheirFrames) {
    const double top = 3, tol = 0.01;
    const DecorGeometry g = decorGeometry(gearDecor(), top, tol, {});
    // Four guide circles, the mark's two strokes and circle, one label stroke.
    ASSERT_EQ(g.lines.size(), 8u);
    // Lines come out as guides 0 to 3, the cross 4 and 5, its circle 6 and the label 7. Each point
    // needs its own running length, starting from 0.
    for (const DecorLine& line : g.lines) {
        ASSERT_EQ(line.points.size(), line.along.size());
        EXPECT_EQ(line.along.front(), 0);
        for (const Vec3& p : line.points) EXPECT_EQ(p.z, top);
    }
    // The reference circle: closed, on its radius, dashed 6 on 4 off.
    const DecorLine& ref = g.lines[2];
    EXPECT_EQ(ref.frame, DecorFrame::Position);
    // One more than the circle's point count, because the first point is repeated to close the
    // line.
    EXPECT_EQ(ref.points.size(), static_cast<size_t>(circlePointCount(15, tol)) + 1);
    EXPECT_NEAR(length(ref.points.front() - ref.points.back()), 0, 1e-12);
    for (const Vec3& p : ref.points) EXPECT_NEAR(std::hypot(p.x, p.y), 15, 1e-12);
    // Its running length: the polygon's perimeter, short of the circle's by
    // less than the tolerance allows.
    EXPECT_LT(ref.along.back(), 2 * kPi * 15);
    // No chord strays more than tol inwards, so the polygon encloses a circle of radius 15 − tol
    // and must be longer than its circumference.
    EXPECT_GT(ref.along.back(), 2 * kPi * (15 - tol));
    EXPECT_EQ(ref.style.dash->on, 6);

    // The centre mark: the cross ±h and a circle of 0.35·h, not turned.
    const DecorLine& cross = g.lines[4];
    EXPECT_EQ(cross.style.alpha, 0.85);
    EXPECT_FALSE(cross.style.dash);
    EXPECT_NEAR(cross.along.back(), 2 * 1.8, 1e-12);
    EXPECT_NEAR(std::hypot(g.lines[6].points[0].x, g.lines[6].points[0].y), 0.35 * 1.8, 1e-12);
    EXPECT_EQ(g.lines[6].frame, DecorFrame::Position);

    // The label turns with the part.
    EXPECT_EQ(g.lines[7].frame, DecorFrame::Turned);
    EXPECT_EQ(g.lines[7].style.alpha, 1);
    EXPECT_NEAR(g.lines[7].along.back(), 2 * std::hypot(1, 0.5), 1e-12);

    // The marker: a turned disc of 24 triangles about its centre.
    ASSERT_EQ(g.fills.size(), 1u);
    EXPECT_EQ(g.fills[0].frame, DecorFrame::Turned);
    ASSERT_EQ(g.fills[0].triangles.size(), 72u);
    // The polygon's corners are on the marker's circle and its centre is at (15, 0), so no vertex
    // lies further out than the radius 0.78.
    for (const Vec3& p : g.fills[0].triangles) EXPECT_LE(std::hypot(p.x - 15, p.y), 0.78 + 1e-12);
}

TEST(Decor3d, SwitchesLeaveOutWhatIsOff) {
    struct Case {
        DecorSwitches on;
        size_t lines, fills;
    };
    // The switches stand for guides, marks and labels in that order. The three parts add up to the
    // 8 lines and 1 fill of the full drawing.
    const Case cases[] = {
        {{false, false, false}, 0, 0},
        {{true, false, false}, 4, 0},
        {{false, true, false}, 3, 1}, // the mark and the marker go together
        {{false, false, true}, 1, 0},
    };
    for (const Case& c : cases) {
        const DecorGeometry g = decorGeometry(gearDecor(), 3, 0.01, c.on);
        EXPECT_EQ(g.lines.size(), c.lines);
        EXPECT_EQ(g.fills.size(), c.fills);
    }
}

TEST(Decor3d, RackGuidesRunAcrossTheWindowAndMoveOnlyInLengthMode) {
    PartDecor d;
    d.rackGuides = {{GuideKind::Ref, 0}, {GuideKind::Tip, 2}, {GuideKind::Root, -2.5}};
    d.rackX0 = -30;
    d.rackX1 = 40;
    for (bool moves : {false, true}) {
        d.rackGuidesMove = moves;
        // The part has no mark, marker or label, so exactly the three guides remain, in the order
        // they were given.
        const DecorGeometry g = decorGeometry(d, 4, 0.01, {});
        ASSERT_EQ(g.lines.size(), 3u);
        const DecorLine& tip = g.lines[1];
        EXPECT_EQ(tip.frame, moves ? DecorFrame::Turned : DecorFrame::Position);
        ASSERT_EQ(tip.points.size(), 2u);
        EXPECT_EQ(tip.points[0].x, -30);
        EXPECT_EQ(tip.points[1].x, 40);
        EXPECT_EQ(tip.points[1].y, 2);
        // The running length is the width of the window: 40 − (−30) = 70.
        EXPECT_EQ(tip.along[1], 70);
        EXPECT_EQ(tip.style.alpha, 0.2);
    }
}

TEST(Decor3d, GroundGridLiesUnderTheLowestPartAboutTheTarget) {
    Camera3d cam;
    cam.target = {12, -7, 0};
    cam.dist = 100;
    // Without parts there is no lowest point to lie under, so no grid is made.
    EXPECT_FALSE(groundGrid(cam, 800, 400, {}, true));
    Part3d a, b;
    a.mesh.z0 = -3;
    b.mesh.z0 = -8;
    const auto grid = groundGrid(cam, 800, 400, {a, b}, true);
    ASSERT_TRUE(grid);
    const double h = 100 * std::tan(cam.fov / 2);
    EXPECT_EQ(grid->cx, 12);
    EXPECT_EQ(grid->cy, -7);
    // The lowest part starts at −8. The grid goes a thousandth of h deeper, about 0.03 here,
    // because two surfaces at the same depth would flicker.
    EXPECT_NEAR(grid->z, -8 - 0.001 * h, 1e-12);
    // Half the view height h is about 31.5, so the grid reaches 3 · h · 2 ≈ 189 to each side. The
    // aspect only widens it: 200 / 400 counts as 1, not 0.5.
    EXPECT_NEAR(grid->halfSide, 3 * h * 2, 1e-12); // aspect 2
    const GridSpacing s = gridSpacing(2 * h / 400, true);
    EXPECT_EQ(grid->major, s.spacing);
    EXPECT_EQ(grid->count, s.count);
    // A portrait canvas keeps the square at 3·h.
    EXPECT_NEAR(groundGrid(cam, 200, 400, {a}, true)->halfSide, 3 * h, 1e-12);
}

void expectColour(const Rgba& c, double r, double g, double b, double a) {
    EXPECT_NEAR(c.r, r, 1e-9);
    EXPECT_NEAR(c.g, g, 1e-9);
    EXPECT_NEAR(c.b, b, 1e-9);
    EXPECT_NEAR(c.a, a, 1e-9);
}

TEST(Decor3d, ReadsCssColours) {
    struct Case {
        const char* text;
        bool ok;
        double r, g, b, a;
    };
    // Spaces around the text and a bare .8 are accepted, and an alpha that isn't given is 1.
    // Colour names, bad hex digits and missing channels give no colour rather than a partly filled
    // one.
    const Case cases[] = {
        {"#fff", true, 1, 1, 1, 1},
        {" #002850 ", true, 0, 40.0 / 255, 80.0 / 255, 1},
        {"rgb(238, 238, 238)", true, 238.0 / 255, 238.0 / 255, 238.0 / 255, 1},
        {"rgba(0, 113, 184, .8)", true, 0, 113.0 / 255, 184.0 / 255, 0.8},
        {"rgba(1, 2)", false, 0, 0, 0, 0},
        {"#ggg", false, 0, 0, 0, 0},
        {"blue", false, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const auto colour = parseCssColour(c.text);
        ASSERT_EQ(colour.has_value(), c.ok) << c.text;
        if (colour) expectColour(*colour, c.r, c.g, c.b, c.a);
    }
}

TEST(Decor3d, ColoursComeFromTheThemeWithTheirOwnAlphas) {
    const Colours3d defaults;
    expectColour(defaults.fill, 0, 0.44, 0.72, 0.8);
    expectColour(defaults.accent, 0.95, 0.6, 0.15, 0.85);

    // The blueprint theme has no 3D fill of its own and, here, no belt.
    const std::map<std::string, std::string, std::less<>> blueprint = {
        {"--gear-fill", "rgba(0, 113, 184, .8)"}, {"--gear-sel", "rgba(51, 141, 204, .85)"},
        {"--stroke", "#fefefe"},                  {"--grid", "#fff"},
        {"--accent", "#ffd34d"}};
    // Looks names up as string_view, which the map allows through std::less<>. A name the theme
    // doesn't define comes back empty, and coloursFromTheme then falls back.
    auto property = [&](std::string_view name) {
        auto it = blueprint.find(name);
        return it == blueprint.end() ? std::string() : it->second;
    };
    const Colours3d c = coloursFromTheme(property);
    expectColour(c.fill, 0, 113.0 / 255, 184.0 / 255, 0.8);
    // Grid, accent and belt take only red, green and blue from the theme and get fixed alphas; the
    // fill keeps the alpha written in the theme.
    expectColour(c.grid, 1, 1, 1, 0.2);
    expectColour(c.accent, 1, 211.0 / 255, 77.0 / 255, 0.85);
    expectColour(c.belt, defaults.belt.r, defaults.belt.g, defaults.belt.b, 0.55);
    // Comparing addresses shows that colourOf returns a reference into c and not a copy, so c has
    // to outlive the result.
    EXPECT_EQ(&colourOf(c, ColourRole::Sel), &c.sel);
    EXPECT_EQ(&colourOf(c, ColourRole::Belt), &c.belt);

    // A theme with a 3D fill uses it.
    auto light = [](std::string_view name) {
        // Every other name gets the same opaque colour, so the belt's 0.55 below can't have come
        // from the theme.
        return name == "--gear-fill-3d" ? std::string("rgba(238, 238, 238, .35)") : std::string("rgb(1, 2, 3)");
    };
    expectColour(coloursFromTheme(light).fill, 238.0 / 255, 238.0 / 255, 238.0 / 255, 0.35);
    expectColour(coloursFromTheme(light).belt, 1.0 / 255, 2.0 / 255, 3.0 / 255, 0.55);
}

} // namespace
} // namespace cogsmith

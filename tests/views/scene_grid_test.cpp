#include "views/scene_grid.h"
#include "views/scene_overlays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace cogsmith {
namespace {

TEST(GridSpacing, StaysBetweenTenAnd480PixelsACell) {
    struct Case {
        double px;
        bool metric;
        double spacing;
        int count;
    } cases[] = {
        {1, true, 10, 4},         // 10 px a cell: too narrow to subdivide finely
        {0.1, true, 10, 10},      // 100 px
        {0.01, true, 1, 10},      // 1000 px would be too wide
        {5, true, 100, 4},        // 2 px would be too narrow
        {1e-4, true, 0.01, 10},
        {1, false, 25.4, 4},      // one inch
        {0.1, false, 25.4, 8},
        {0.01, false, 3.175, 8},  // an eighth of an inch
        {10, false, 304.8, 4},    // a foot
        {200, false, 3657.6, 4},  // 12² inches
    };
    for (const Case& c : cases) {
        const GridSpacing g = gridSpacing(c.px, c.metric);
        EXPECT_NEAR(g.spacing, c.spacing, 1e-9 * c.spacing) << c.px << (c.metric ? " metric" : " imperial");
        EXPECT_EQ(g.count, c.count) << c.px;
        const double pixels = g.spacing / c.px;
        EXPECT_GE(pixels, 10);
        EXPECT_LE(pixels, 480);
    }
}

TEST(ScaleReadout, RoundsByMagnitude) {
    struct Case {
        double percent;
        const char* text;
    } cases[] = {
        {100, "SCALE 100%"}, {12.5, "SCALE 13%"},   {10, "SCALE 10%"},      {2, "SCALE 2.0%"},
        {1.25, "SCALE 1.3%"}, {0.5, "SCALE 0.50%"}, {0.1234, "SCALE 0.12%"}, {0.0996, "SCALE 0.10%"},
        {0.00306, "SCALE 0.0031%"},
    };
    for (const Case& c : cases) {
        const double px = 25.4 * 100 / (96 * c.percent);
        EXPECT_EQ(scaleReadout(px), c.text) << c.percent;
    }
}

// The end points of every arc step and line of a path.
std::vector<std::pair<double, double>> endPoints(const std::string& d) {
    std::vector<std::pair<double, double>> out;
    std::string spaced;
    for (char ch : d) {
        if (std::isalpha(static_cast<unsigned char>(ch))) {
            spaced += ' ';
            spaced += ch;
            spaced += ' ';
        } else {
            spaced += ch;
        }
    }
    std::istringstream in(spaced);
    std::string cmd;
    while (in >> cmd) {
        double v[7] = {};
        const int n = cmd == "A" ? 7 : (cmd == "M" || cmd == "L") ? 2 : 0;
        for (int i = 0; i < n; ++i) in >> v[i];
        if (n) out.push_back({v[n - 2], v[n - 1]});
    }
    return out;
}

TEST(ClippedCircle, OnlyWhatTheAreaShows) {
    const ClipArea area = clipArea(800, 600);
    EXPECT_EQ(area.x0, -24);
    EXPECT_EQ(area.y1, 624);
    // Wholly inside: the whole circle.
    const std::string whole = clippedCirclePath({400, 300}, 100, area);
    EXPECT_EQ(std::count(whole.begin(), whole.end(), 'A'), 2);
    // Missing the area, enclosing it without crossing, or too small: nothing.
    EXPECT_EQ(clippedCirclePath({-5000, 300}, 100, area), "");
    EXPECT_EQ(clippedCirclePath({400, 300}, 5000, area), "");
    EXPECT_EQ(clippedCirclePath({400, 300}, 1e-10, area), "");

    // A guide circle far larger than the screen that crosses it: only the
    // short visible stretch, in steps of at most 90°.
    const double r = 1e6;
    const std::string arc = clippedCirclePath({400, 300 + r - 100}, r, area); // its top passes 100 px below the top
    ASSERT_FALSE(arc.empty());
    EXPECT_EQ(std::count(arc.begin(), arc.end(), 'M'), 1);
    const auto points = endPoints(arc);
    for (size_t i = 1; i < points.size(); ++i) {
        EXPECT_GE(points[i].first, area.x0 - 1e-3);
        EXPECT_LE(points[i].first, area.x1 + 1e-3);
    }
    // It starts at most 180 px of arc before the area's edge.
    EXPECT_LE(points.front().first, area.x0 + 1e-3);
    EXPECT_GE(points.front().first, area.x0 - 180 - 1e-3);
}

TEST(ClippedPolyline, CutsAndKeepsDashesInPlace) {
    const ClipArea area = clipArea(800, 600);
    // 976 px lie before the area: the stretch starts at 900 px of path length.
    EXPECT_EQ(clippedPolylinePath({{-1000, 300}, {2000, 300}}, false, area), "M-100 300L824 300");
    EXPECT_EQ(clippedPolylinePath({{-1000, -300}, {2000, -300}}, false, area), "");
    // A square round the centre crossing the left edge: one stretch across
    // the closing corner.
    const std::string square =
        clippedPolylinePath({{-100, 100}, {200, 100}, {200, 400}, {-100, 400}}, true, area);
    EXPECT_EQ(std::count(square.begin(), square.end(), 'M'), 1);
}

} // namespace
} // namespace cogsmith

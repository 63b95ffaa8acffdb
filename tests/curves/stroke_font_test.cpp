// The stroke font: glyph table, the cursor and width rules of straight text,
// and text bent along an arc.
#include "curves/stroke_font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace cogsmith {
namespace {

constexpr double kPi = std::numbers::pi;

void expectSameStrokes(const std::vector<Polyline>& actual, const std::vector<Polyline>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(actual[i].size(), expected[i].size()) << "stroke " << i;
        for (std::size_t j = 0; j < expected[i].size(); ++j) {
            EXPECT_DOUBLE_EQ(actual[i][j].x, expected[i][j].x) << "stroke " << i << " point " << j;
            EXPECT_DOUBLE_EQ(actual[i][j].y, expected[i][j].y) << "stroke " << i << " point " << j;
        }
    }
}

TEST(StrokeFont, CapitalAIsTheTentWithItsBar) {
    StrokeText a = strokeText("A", 0);
    expectSameStrokes(a.strokes, {{{0, 2}, {0, 4}, {2, 8}, {4, 4}, {4, 2}}, {{0, 4}, {4, 4}}});
    EXPECT_DOUBLE_EQ(a.width, 3); // advance 4, less the unit of air
}

TEST(StrokeFont, LowerCaseIDoesNotAdvance) {
    StrokeText iA = strokeText("iA", 0);
    ASSERT_GE(iA.strokes.size(), 2u);
    // The A that follows starts where the i stands.
    EXPECT_DOUBLE_EQ(iA.strokes[iA.strokes.size() - 2].front().x, 0);
    EXPECT_DOUBLE_EQ(strokeText("i", 0).width, 0);
}

// Each character followed by an "A": the A's first point, (0, 2) of its own
// glyph, lands on the character's advance. A damaged glyph entry (a letter
// outside the point table, a missing advance digit) or a damaged point table
// shows up as an empty glyph, a bad advance or a point off the 0..8 grid.
TEST(StrokeFont, EveryGlyphParsesOntoTheGrid) {
    ASSERT_EQ(kStrokeFontCharacters.size(), 73u);
    const std::size_t aStrokes = strokeText("A", 0).strokes.size();
    for (char c : kStrokeFontCharacters) {
        SCOPED_TRACE(std::string("glyph ") + c);
        StrokeText laid = strokeText(std::string(1, c) + "A", 0);
        ASSERT_GT(laid.strokes.size(), aStrokes);
        double advance = laid.strokes[laid.strokes.size() - aStrokes].front().x;
        EXPECT_EQ(advance, std::round(advance));
        EXPECT_GE(advance, 0);
        EXPECT_LE(advance, 9);
        EXPECT_DOUBLE_EQ(laid.width, advance + 3);
        for (std::size_t i = 0; i + aStrokes < laid.strokes.size(); ++i) {
            EXPECT_GE(laid.strokes[i].size(), 2u);
            for (Point p : laid.strokes[i]) {
                EXPECT_EQ(p.x, std::round(p.x));
                EXPECT_EQ(p.y, std::round(p.y));
                EXPECT_GE(p.x, 0);
                EXPECT_LE(p.x, 8);
                EXPECT_GE(p.y, 0);
                EXPECT_LE(p.y, 8);
            }
        }
    }
}

struct WidthCase {
    const char* text;
    double spacing;
    double width;
};

class StrokeTextWidth : public testing::TestWithParam<WidthCase> {};

TEST_P(StrokeTextWidth, IsTheFinalCursorLessOne) {
    const WidthCase& c = GetParam();
    EXPECT_DOUBLE_EQ(strokeText(c.text, c.spacing).width, c.width);
}

INSTANTIATE_TEST_SUITE_P(StrokeFont, StrokeTextWidth,
                         testing::Values(WidthCase{"", 2, 0}, WidthCase{"A", 2, 5}, WidthCase{"AB", 2, 11},
                                         WidthCase{"A B", 2, 16}, WidthCase{" ", 0, 2}, WidthCase{"i", 2, 1},
                                         WidthCase{"#", 2, 0}, WidthCase{"A#(B", 2, 11},
                                         WidthCase{"\xC2\xB5" "A", 2, 5}, WidthCase{"1.5", 0.5, 6.5}));

TEST(StrokeFont, UnknownCharactersVanishWithoutAGap) {
    StrokeText plain = strokeText("AB", 2);
    for (const char* text : {"A#B", "A(B)", "A\xC2\xB5" "B"}) {
        SCOPED_TRACE(text);
        StrokeText laid = strokeText(text, 2);
        EXPECT_DOUBLE_EQ(laid.width, plain.width);
        expectSameStrokes(laid.strokes, plain.strokes);
    }
}

TEST(StrokeFont, ASpaceAdvancesThreePlusSpacing) {
    StrokeText tight = strokeText("AB", 2);
    StrokeText spaced = strokeText("A B", 2);
    ASSERT_EQ(spaced.strokes.size(), tight.strokes.size());
    // The B (after the A's two strokes) moves right by 3 + 2.
    for (std::size_t i = 2; i < tight.strokes.size(); ++i)
        for (std::size_t j = 0; j < tight.strokes[i].size(); ++j)
            EXPECT_DOUBLE_EQ(spaced.strokes[i][j].x, tight.strokes[i][j].x + 5);
}

double radiusOf(Point p) { return std::hypot(p.x, p.y); }
double angleOf(Point p) { return std::atan2(p.y, p.x); }

TEST(ArcText, ShortTextKeepsItsSizeAndSplitsStrokesPerFontUnit) {
    const double R = 10, S = 0.5;
    ArcText arc = layoutArcText("A", R, S, kPi / 2);
    const double a = S / (R + 2 * S); // radians per font unit
    const double W = 5;               // "A" at spacing 2
    EXPECT_NEAR(arc.angle, W * a, 1e-12);
    ASSERT_EQ(arc.lines.size(), 2u);
    // Steps of 0, 2, 2 and 0 font units across: 1 + 1 + 2 + 2 + 1 points.
    EXPECT_EQ(arc.lines[0].size(), 7u);
    // The bar, four units long at font y 4, is five points on one circle one
    // font unit inside the mid-height radius, a font unit apart in angle.
    const Polyline& bar = arc.lines[1];
    ASSERT_EQ(bar.size(), 5u);
    const double unit = R * a;
    for (std::size_t j = 0; j < bar.size(); ++j) {
        EXPECT_NEAR(radiusOf(bar[j]), R - unit, 1e-9);
        EXPECT_NEAR(angleOf(bar[j]), kPi / 2 + arc.angle / 2 - static_cast<double>(j) * a, 1e-9);
    }
}

// The default gear's label at the size and radius its fit gives is too long
// for 300° and is shrunk with the radius of its cap line kept.
TEST(ArcText, LongLabelIsShrunkToThreeHundredDegrees) {
    const std::string text = "*1 M2 N=15 D=30mm PA=20";
    const double R = 8.3, S = 0.7 * 2.0 / 3.0;
    StrokeText straight = strokeText(text, 2);
    ASSERT_DOUBLE_EQ(straight.width, 127);
    ASSERT_GT(straight.width * S / (R + 2 * S), 5 * kPi / 3);

    ArcText arc = layoutArcText(text, R, S, kPi / 2);
    EXPECT_NEAR(arc.angle, 5 * kPi / 3, 1e-12);
    const double a = arc.angle / straight.width;
    const double L = R + 2 * S;
    const double shrunk = L * a;
    const double Rm = L - 2 * shrunk;
    const double unit = Rm * a;
    EXPECT_NEAR(Rm, 8.47, 0.005);
    EXPECT_NEAR(unit, 0.35, 0.005);

    // The text runs from 4π/3 down to -π/3: cut the circle at the bottom.
    auto unwrapped = [](Point p) {
        double angle = angleOf(p);
        return angle < -kPi / 2 ? angle + 2 * kPi : angle;
    };
    ASSERT_EQ(arc.lines.size(), straight.strokes.size());
    double highest = -10, lowest = 10;
    for (std::size_t i = 0; i < arc.lines.size(); ++i) {
        Point f = straight.strokes[i].front();
        Point p = arc.lines[i].front();
        EXPECT_NEAR(radiusOf(p), Rm + (f.y - 5) * unit, 1e-9) << "stroke " << i;
        EXPECT_NEAR(unwrapped(p), kPi / 2 + arc.angle / 2 - f.x * a, 1e-9) << "stroke " << i;
        for (Point q : arc.lines[i]) {
            double r = radiusOf(q);
            EXPECT_GE(r, Rm - 3 * unit - 1e-9);
            EXPECT_LE(r, Rm + 3 * unit + 1e-9);
            double angle = unwrapped(q);
            highest = std::max(highest, angle);
            lowest = std::min(lowest, angle);
        }
    }
    // The text starts at x = 0 and its last stroke ends one unit short of the width.
    EXPECT_NEAR(highest, kPi / 2 + arc.angle / 2, 1e-9);
    EXPECT_NEAR(lowest, kPi / 2 + arc.angle / 2 - (straight.width - 1) * a, 1e-9);
}

TEST(ArcText, CentreAngleTurnsTheWholeText) {
    ArcText up = layoutArcText("AB", 12, 0.5, kPi / 2);
    ArcText right = layoutArcText("AB", 12, 0.5, 0);
    ASSERT_EQ(up.lines.size(), right.lines.size());
    EXPECT_DOUBLE_EQ(up.angle, right.angle);
    for (std::size_t i = 0; i < up.lines.size(); ++i)
        for (std::size_t j = 0; j < up.lines[i].size(); ++j) {
            // A quarter turn clockwise takes the top of the part to +x.
            EXPECT_NEAR(right.lines[i][j].x, up.lines[i][j].y, 1e-9);
            EXPECT_NEAR(right.lines[i][j].y, -up.lines[i][j].x, 1e-9);
        }
}

} // namespace
} // namespace cogsmith

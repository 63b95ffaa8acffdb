/*
 * Checks the parameter lists that adaptive halving produces for plane and space curves. Each list
 * is judged by its length and by comparing the curve at the middle of each piece with the middle
 * of its chord.
 */
#include "curves/curve_samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace cogsmith {
namespace {

constexpr double kPi = std::numbers::pi;

TEST(AdaptiveSamples, HalvesUntilChordsFitButAlwaysGivesTheLeastPieces) {
    auto line = [](double t) { return Point{2 * t, 1 - t}; };
    // A straight line needs no halving for accuracy, so the three parameters come from the default
    // minimum of two pieces. Asking for eight gives nine.
    EXPECT_EQ(adaptiveSamples(line, 0, 1, 0.01), (std::vector<double>{0, 0.5, 1}));
    EXPECT_EQ(adaptiveSamples(line, 0, 1, 0.01, 8).size(), 9u);

    auto arc = [](double t) { return Point{10 * std::cos(t), 10 * std::sin(t)}; };
    const std::vector<double> ts = adaptiveSamples(arc, 0, kPi, 0.01);
    EXPECT_EQ(ts.front(), 0);
    EXPECT_EQ(ts.back(), kPi);
    for (size_t i = 0; i + 1 < ts.size(); ++i) {
        ASSERT_LT(ts[i], ts[i + 1]);
        const Point mid = arc((ts[i] + ts[i + 1]) / 2), chord = (arc(ts[i]) + arc(ts[i + 1])) * 0.5;
        EXPECT_LE(length(mid - chord), 0.01);
    }
    // Ten halvings at most.
    auto wiggle = [](double t) { return Point{t, std::sin(5000 * t)}; };
    // The count is one more than the pieces: 2^10 + 1. The tolerance is out of reach here, and
    // sampling simply stops.
    EXPECT_EQ(adaptiveSamples(wiggle, 0, 1, 1e-9).size(), 1025u);
}

TEST(AdaptiveSamples, ACurveInSpaceCountsItsDepthToo) {
    // Straight seen from above, bent in z: only the third coordinate needs the pieces.
    using Space = std::array<double, 3>;
    // In x and y alone this is a line and would stop at two pieces.
    auto bow = [](double t) { return Space{t, 2 * t, 5 * std::sin(kPi * t)}; };
    const std::vector<double> ts = adaptiveSamples(bow, 0, 1, 0.01);
    EXPECT_GT(ts.size(), 9u);
    for (size_t i = 0; i + 1 < ts.size(); ++i) {
        const Space a = bow(ts[i]), b = bow(ts[i + 1]), mid = bow((ts[i] + ts[i + 1]) / 2);
        EXPECT_LE(std::hypot(mid[0] - (a[0] + b[0]) / 2, mid[1] - (a[1] + b[1]) / 2, mid[2] - (a[2] + b[2]) / 2),
                  0.01);
    }
    auto flat = [](double t) { return Space{t, 2 * t, 0}; };
    EXPECT_EQ(adaptiveSamples(flat, 0, 1, 0.01).size(), 3u);
}

} // namespace
} // namespace cogsmith

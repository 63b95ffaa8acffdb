/*
 * Tests the cubic Bézier toolkit in layers: point arithmetic, evaluation and refinement on one
 * cubic, fitting curves with one or several cubics, then arcs, paths, flattening and root
 * bracketing. Results are mostly held against something computed another way, such as a closed
 * form, a finite difference or a dense scan. Joints between neighbouring segments are compared
 * with exact equality, since the pieces must share end points bit for bit, while computed
 * positions get a tolerance.
 */
#include "curves/bezier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cogsmith {
namespace {

constexpr double kPi = std::numbers::pi;

// Positive when b lies counter-clockwise of a. Summed over the chords of a closed loop it gives
// twice the signed area, which is how the arc tests read direction.
double cross(Point a, Point b) { return a.x * b.y - a.y * b.x; }

// Projects p onto the line through a and b, then clamps the foot to the segment, so a point past
// an end is measured to that end. Coinciding a and b would divide by zero; t = 0 then measures to
// a.
double distanceToSegment(Point p, Point a, Point b) {
    const Point d = b - a;
    const double l2 = dot(d, d);
    const double t = l2 > 0 ? std::clamp(dot(p - a, d) / l2, 0.0, 1.0) : 0.0;
    return length(p - (a + d * t));
}

// An S-shaped cubic, point-symmetric about (2.5, 0.5), so it bends both ways. Its x steps of 1, 3
// and 1 keep x rising throughout. Many expected values below are worked out from these four
// points, so changing them changes those numbers.
const CubicSegment kWavy{{{0, 0}, {1, 3}, {4, -2}, {5, 1}}};

TEST(Points, VectorOperations) {
    const Point a{3, 4}, b{-1, 2};
    EXPECT_DOUBLE_EQ(dot(a, b), 5);
    EXPECT_DOUBLE_EQ(length(a), 5);
    EXPECT_DOUBLE_EQ(unit(a).x, 0.6);
    EXPECT_DOUBLE_EQ(unit(a).y, 0.8);
    // A vector this short has no dependable direction, so unit returns exactly zero instead of
    // scaling rounding noise up to length 1.
    const Point tiny = unit({1e-16, 0});
    EXPECT_EQ(tiny.x, 0);
    EXPECT_EQ(tiny.y, 0);
    const Point r = rotatePoint({1, 0}, kPi / 2);
    EXPECT_NEAR(r.x, 0, 1e-15);
    EXPECT_NEAR(r.y, 1, 1e-15);
    EXPECT_DOUBLE_EQ(mirrorY(a).y, -4);
    // Traced: a − b = (4, 2), doubled is (8, 4), and adding half of b, (−0.5, 1), gives (7.5, 5).
    const Point s = (a - b) * 2.0 + 0.5 * b;
    EXPECT_DOUBLE_EQ(s.x, 7.5);
    EXPECT_DOUBLE_EQ(s.y, 5);
}

TEST(Points, SegmentTypeNames) {
    const std::pair<SegmentType, const char*> cases[] = {
        {SegmentType::Involute, "involute"}, {SegmentType::Trochoid, "trochoid"}, {SegmentType::Tip, "tip"},
        {SegmentType::Root, "root"},         {SegmentType::Rim, "rim"},           {SegmentType::Line, "line"},
        {SegmentType::Flank, "flank"}};
    for (const auto& [type, name] : cases) EXPECT_EQ(segmentTypeName(type), name);
}

TEST(Cubic, EvaluationAndDerivativesAgreeWithDifferences) {
    const Point p0 = evalCubic(kWavy, 0), p1 = evalCubic(kWavy, 1);
    EXPECT_EQ(p0.x, 0);
    EXPECT_EQ(p1.x, 5);
    EXPECT_DOUBLE_EQ(cubicDerivative(kWavy, 0).y, 9); // 3(P1 − P0)
    EXPECT_DOUBLE_EQ(cubicDerivative(kWavy, 1).x, 3); // 3(P3 − P2)
    const Point mid = evalCubic(kWavy, 0.5);
    // At t = 0.5 the Bernstein weights are 1, 3, 3, 1 over 8, so x is 20 / 8 = 2.5.
    EXPECT_DOUBLE_EQ(mid.x, (0 + 3 * 1 + 3 * 4 + 5) / 8.0);
    // The central difference of the cubic errs by h²/6 times its third derivative. In y that
    // derivative is 96, giving about 1.6e-9, inside the 1e-8 allowed. A much larger h would break
    // the bound, a much smaller one would let rounding dominate.
    const double h = 1e-5;
    for (double t : {0.1, 0.37, 0.8}) {
        const Point d = (evalCubic(kWavy, t + h) - evalCubic(kWavy, t - h)) * (1 / (2 * h));
        const Point dd = (cubicDerivative(kWavy, t + h) - cubicDerivative(kWavy, t - h)) * (1 / (2 * h));
        EXPECT_NEAR(cubicDerivative(kWavy, t).x, d.x, 1e-8);
        EXPECT_NEAR(cubicDerivative(kWavy, t).y, d.y, 1e-8);
        EXPECT_NEAR(cubicSecondDerivative(kWavy, t).x, dd.x, 1e-7);
        EXPECT_NEAR(cubicSecondDerivative(kWavy, t).y, dd.y, 1e-7);
    }
}

TEST(Cubic, RefineParameterFindsTheClosestPoint) {
    for (double t : {0.2, 0.45, 0.7}) {
        // Moving off the curve along its normal keeps t the closest parameter as long as the
        // offset stays below the radius of curvature. That radius is about 0.87 at t = 0.2, so
        // 0.05 is well inside.
        const Point n = unit(rotatePoint(cubicDerivative(kWavy, t), kPi / 2));
        const Point p = evalCubic(kWavy, t) + n * 0.05;
        // The refinement is local and needs a starting guess near the answer; it is started on
        // either side to show that both converge to the same t.
        EXPECT_NEAR(refineParameter(kWavy, p, t + 0.03), t, 1e-9);
        EXPECT_NEAR(refineParameter(kWavy, p, t - 0.03), t, 1e-9);
    }
    // Clamped to the segment: points beyond the ends pull t to 0 or 1.
    const CubicSegment gentle{{{0, 0}, {1, 0.3}, {2, 0.3}, {3, 0}}};
    // The end tangent runs along (1, −0.3) and the point lies (1, −0.5) past the end. Their dot
    // product, 1.15, is positive, so the distance is still falling at t = 1 and only the clamp
    // stops the search.
    EXPECT_EQ(refineParameter(gentle, {4, -0.5}, 0.95), 1);
    EXPECT_EQ(refineParameter(gentle, {-1, -0.5}, 0.05), 0);
}

TEST(Cubic, CurveTangentIsUnitAndOneSidedAtTheEnds) {
    const ParametricCurve circle = [](double t) { return Point{2 * std::cos(t), 2 * std::sin(t)}; };
    // The last two arguments bound the parameter range. A one-sided difference over a step h tilts
    // the tangent by about h/2, so x is allowed 1e-5, while y changes only by about h²/8 and can
    // be held to 1e-9.
    const Point t0 = curveTangent(circle, 0, 0, 1);
    EXPECT_NEAR(t0.x, 0, 1e-5);
    EXPECT_NEAR(t0.y, 1, 1e-9);
    const Point t1 = curveTangent(circle, 1, 0, 1);
    EXPECT_NEAR(t1.x, -std::sin(1.0), 1e-5);
    EXPECT_NEAR(t1.y, std::cos(1.0), 1e-5);
    EXPECT_NEAR(length(curveTangent(circle, 0.5, 0, 1)), 1, 1e-12);
}

TEST(FitCubic, ReproducesACubicFromItsSamples) {
    std::vector<Point> pts;
    for (int i = 0; i <= 24; ++i) pts.push_back(evalCubic(kWavy, i / 24.0));
    // Both tangents point the way the curve runs. The second is P3 − P2, not a direction back into
    // the curve.
    const CubicFit fit = fitCubic(pts, unit(kWavy[1] - kWavy[0]), unit(kWavy[3] - kWavy[2]));
    // Six passes from chord-length parameters come close, not all the way.
    EXPECT_LT(fit.err, 1e-3);
    // The outer control points are the first and last samples themselves, hence exact equality;
    // only the two inner handles are estimated.
    EXPECT_EQ(fit.segment[0].x, kWavy[0].x);
    EXPECT_EQ(fit.segment[3].y, kWavy[3].y);
    for (int i = 1; i < 3; ++i) {
        EXPECT_NEAR(fit.segment[i].x, kWavy[i].x, 1e-2);
        EXPECT_NEAR(fit.segment[i].y, kWavy[i].y, 1e-2);
    }
    // The reported error bounds every sample's distance from the result.
    for (const Point& q : pts) {
        double best = 1e9, at = 0;
        // The coarse scan finds a parameter close enough to start refineParameter, which could
        // otherwise settle on a different local minimum.
        for (int k = 0; k <= 400; ++k) {
            const double d = length(evalCubic(fit.segment, k / 400.0) - q);
            if (d < best) best = d, at = k / 400.0;
        }
        // Keeping the smaller of the two distances means a refinement that fails to improve cannot
        // spoil the scan's result.
        best = std::min(best, length(evalCubic(fit.segment, refineParameter(fit.segment, q, at)) - q));
        EXPECT_LE(best, fit.err + 1e-12);
    }
}

TEST(FitCubic, CoincidentSamplesGiveADegenerateSegment) {
    // Five equal points have a total chord length of zero, so chord-length parameters cannot be
    // formed by dividing by it. The fit must collapse all four control points onto the sample,
    // whatever tangents are passed.
    const std::vector<Point> pts(5, Point{1, 2});
    const CubicFit fit = fitCubic(pts, {1, 0}, {1, 0});
    EXPECT_EQ(fit.err, 0);
    for (const Point& p : fit.segment) {
        EXPECT_EQ(p.x, 1);
        EXPECT_EQ(p.y, 2);
    }
}

TEST(FitCurve, StraightLineIsOneLineFormSegment) {
    const CurveFit fit = fitCurve([](double t) { return Point{1 + 3 * t, 2 - 6 * t}; }, 0, 1, 1e-6);
    ASSERT_EQ(fit.segments.size(), 1u);
    EXPECT_NEAR(fit.maxErr, 0, 1e-12);
    // Line form puts the handles at thirds of the chord, here (2, 0) and (3, −2). The fit must
    // reproduce those handles too, not merely the same straight track.
    const CubicSegment line = lineSegment({1, 2}, {4, -4});
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(fit.segments[0][i].x, line[i].x, 1e-12);
        EXPECT_NEAR(fit.segments[0][i].y, line[i].y, 1e-12);
    }
}

TEST(FitCurve, FollowsTheCurveWithinTolerance) {
    // A spiral arc over an uneven parameter range.
    const ParametricCurve spiral = [](double t) { return Point{(3 + t) * std::cos(t), (3 + t) * std::sin(t)}; };
    const double tol = 1e-4;
    // The range spans less than one full turn, so each polar angle belongs to a single t and the
    // radius check below is unambiguous.
    const CurveFit fit = fitCurve(spiral, 0.1, 4.7, tol);
    ASSERT_GT(fit.segments.size(), 1u);
    EXPECT_LE(fit.maxErr, tol);
    // Between the samples too: every point of the fit lies near the spiral,
    // measured along the radius at the point's own polar angle.
    for (const auto& seg : fit.segments) {
        for (int i = 0; i <= 20; ++i) {
            const Point p = evalCubic(seg, i / 20.0);
            double t = std::atan2(p.y, p.x);
            // atan2 answers in −π to π, but the spiral runs on to 4.7. The point at t = 4 comes
            // back as −2.283 and needs a full turn added.
            if (t < 0) t += 2 * kPi;
            // The radial gap exceeds the true distance by up to about 5 %, because the spiral
            // crosses the radius at a slant, and points between samples may err slightly more than
            // the samples. The factor 1.5 covers both.
            EXPECT_NEAR(length(p), 3 + t, 1.5 * tol);
        }
    }
}

TEST(FitCurve, AdjacentPiecesShareTheirEndPointsExactly) {
    // Uneven ranges where u + (h − u)·S/S need not round to h.
    const ParametricCurve wave = [](double t) { return Point{t, std::sin(7 * t) + 0.3 * t * t}; };
    const std::pair<double, double> ranges[] = {{0.1, 2.9}, {-1.3, 0.7}, {0.017, 3.3}};
    for (const auto& [t0, t1] : ranges) {
        const CurveFit fit = fitCurve(wave, t0, t1, 1e-7);
        // The tight tolerance forces several pieces, so that there are inner joints to compare.
        ASSERT_GT(fit.segments.size(), 4u);
        EXPECT_EQ(fit.segments.front()[0].x, wave(t0).x);
        EXPECT_EQ(fit.segments.back()[3].x, wave(t1).x);
        EXPECT_EQ(fit.segments.back()[3].y, wave(t1).y);
        for (size_t i = 0; i + 1 < fit.segments.size(); ++i) {
            // Neighbours that sampled the joint at parameters one rounding step apart would differ
            // in the last bits, so a tolerance here would hide what the test is for.
            EXPECT_EQ(fit.segments[i][3].x, fit.segments[i + 1][0].x) << "piece " << i;
            EXPECT_EQ(fit.segments[i][3].y, fit.segments[i + 1][0].y) << "piece " << i;
        }
    }
}

TEST(FitCurve, StopsAtMaximumDepth) {
    const ParametricCurve rough = [](double t) { return Point{t, std::sin(4000 * t)}; };
    const CurveFit fit = fitCurve(rough, 0, 1, 1e-9);
    // The curve makes about 637 oscillations, so even 256 pieces hold some 2.5 each and no cubic
    // can follow. The default limit is eight halvings, 2^8 = 256 pieces.
    EXPECT_EQ(fit.segments.size(), 256u);
    // Reaching the limit is not an error: the pieces are still returned, and a caller learns of
    // the miss only by comparing maxErr with its tolerance.
    EXPECT_GT(fit.maxErr, 1e-9);
    // The second option is the depth limit, so 3 gives 2^3 = 8 pieces.
    const CurveFit shallow = fitCurve(rough, 0, 1, 1e-9, {24, 3});
    EXPECT_EQ(shallow.segments.size(), 8u);
}

TEST(Arcs, QuarterTurnConstruction) {
    const double r = 3;
    const Path q = arcSegments(r, 0, kPi / 2);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_NEAR(length(q[0][1] - q[0][0]), 0.5523 * r, 1e-4 * r);
    EXPECT_NEAR(length(q[0][1] - q[0][0]), (4.0 / 3.0) * std::tan(kPi / 8) * r, 1e-12);
    EXPECT_NEAR(q[0][3].x, 0, 1e-15);
    EXPECT_NEAR(q[0][3].y, r, 1e-15);
    // A segment covers at most a quarter turn. Even 1e-9 radians more makes a second one, so
    // callers should not expect a nearly quarter arc to stay whole.
    EXPECT_EQ(arcSegments(r, 0, kPi / 2 + 1e-9).size(), 2u);
    // Radial error of the construction stays within 0.03 % of the radius.
    for (int i = 0; i <= 100; ++i) EXPECT_NEAR(length(evalCubic(q[0], i / 100.0)), r, 3e-4 * r);
}

TEST(Arcs, DirectionFollowsTheSweep) {
    const Path cw = arcSegments(2, 0, -2 * kPi);
    ASSERT_EQ(cw.size(), 4u);
    double area = 0;
    // With radius 2 each quarter's chord contributes −4, and the sum is −16: twice the area of the
    // inscribed square, negative for clockwise.
    for (const auto& s : cw) area += cross(s[0], s[3]);
    EXPECT_LT(area, 0);
    EXPECT_NEAR(cw[0][3].y, -2, 1e-12); // first quarter goes down from +x
    for (size_t i = 0; i + 1 < cw.size(); ++i) EXPECT_EQ(cw[i][3].x, cw[i + 1][0].x);

    const Path ccw = fullCircle(2);
    ASSERT_EQ(ccw.size(), 4u);
    EXPECT_EQ(ccw[0][0].x, 2);
    EXPECT_EQ(ccw[0][0].y, 0);
    EXPECT_NEAR(ccw[0][3].y, 2, 1e-12);
    // The loop must close exactly. Evaluating the end at 2π would leave a y of about −5e-16
    // instead of 0.
    EXPECT_EQ(ccw.back()[3].x, ccw.front()[0].x);
    EXPECT_EQ(ccw.back()[3].y, ccw.front()[0].y);

    // The angles are start and end, not start and sweep. From centre (5, −1) the arc runs from (3,
    // −1) to (5, 1), clockwise because the end angle is the smaller.
    const Path off = arcAt(5, -1, 2, kPi, kPi / 2);
    ASSERT_EQ(off.size(), 1u);
    EXPECT_NEAR(off[0][0].x, 3, 1e-12);
    EXPECT_NEAR(off[0][3].y, 1, 1e-12);
    EXPECT_NEAR(off[0][1].y, -1 + (4.0 / 3.0) * std::tan(kPi / 8) * 2, 1e-12); // clockwise: up from the left
}

TEST(Paths, LinesPolygonsAndReversal) {
    const CubicSegment l = lineSegment({0, 0}, {3, 6});
    EXPECT_DOUBLE_EQ(l[1].x, 1);
    EXPECT_DOUBLE_EQ(l[2].y, 4);

    // The third argument is the angle of the first corner: radius 2 at 30° puts it at (√3, 1).
    const Loop hex = polygonLoop(6, 2, kPi / 6);
    ASSERT_EQ(hex.size(), 6u);
    for (size_t i = 0; i < hex.size(); ++i) {
        EXPECT_NEAR(length(hex[i][0]), 2, 1e-12);
        EXPECT_TRUE(isStraight(hex[i]));
        EXPECT_EQ(hex[i][3].x, hex[(i + 1) % 6][0].x);
        EXPECT_EQ(hex[i][3].y, hex[(i + 1) % 6][0].y);
    }
    EXPECT_NEAR(hex[0][0].x, std::sqrt(3.0), 1e-12);
    EXPECT_NEAR(hex[0][0].y, 1, 1e-12);

    const Path path = {kWavy, lineSegment({5, 1}, {7, 7})};
    // Reversal flips the order of the segments and the control points within each. The wavy cubic
    // therefore comes second, and its handle 1 is the old handle 2, with x = 4.
    const Path rev = reversePath(path);
    ASSERT_EQ(rev.size(), 2u);
    EXPECT_EQ(rev[0][0].x, 7);
    EXPECT_EQ(rev[0][3].x, 5);
    EXPECT_EQ(rev[1][1].x, 4);
    const Path again = reversePath(rev);
    for (size_t i = 0; i < path.size(); ++i)
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(again[i][k].x, path[i][k].x);
            EXPECT_EQ(again[i][k].y, path[i][k].y);
        }

    // The function is applied to control points, not to points of the curve. That moves the curve
    // faithfully only for affine maps such as this mirror and shift.
    const Path moved = mapPath(path, [](Point p) { return mirrorY(p) + Point{1, 0}; });
    EXPECT_EQ(moved[0][1].x, 2);
    EXPECT_EQ(moved[0][1].y, -3);
}

TEST(Paths, RepeatToothTurnsEachCopy) {
    const Path tooth = {lineSegment({1, 0}, {2, 0.5}), lineSegment({2, 0.5}, {1, 1})};
    const std::vector<SegmentType> types = {SegmentType::Involute, SegmentType::Root};
    const RepeatedTooth all = repeatTooth(tooth, types, 3);
    ASSERT_EQ(all.outline.size(), 6u);
    ASSERT_EQ(all.types.size(), 6u);
    // Types repeat in step with the outline, one per segment: index 4 is the first segment of the
    // third copy.
    EXPECT_EQ(all.types[4], SegmentType::Involute);
    EXPECT_EQ(all.types[5], SegmentType::Root);
    for (size_t k = 0; k < 3; ++k) {
        const Point expect = rotatePoint({2, 0.5}, 2 * kPi * k / 3);
        EXPECT_NEAR(all.outline[2 * k][3].x, expect.x, 1e-12);
        EXPECT_NEAR(all.outline[2 * k][3].y, expect.y, 1e-12);
    }
}

TEST(IsStraight, ToleranceScalesWithTheChord) {
    const Point a{0, 0}, b{100, 0};
    struct Case {
        const char* what;
        CubicSegment seg;
        bool straight;
    };
    // Straight means that the curve covers just its chord. Handles may sit in either order along
    // it, but one past an end would make the curve overshoot. On a chord of 100 the limit falls
    // between 5e-6 and 1e-4, and with no chord even 1e-6 is too much.
    const Case cases[] = {
        {"line form", lineSegment({1, 2}, {-30, 7}), true},
        {"handle 5e-6 off", {a, {30, 5e-6}, {60, 0}, b}, true},
        {"handle 1e-4 off", {a, {30, 1e-4}, {60, 0}, b}, false},
        {"handle 1e-4 beyond the end", {a, {30, 0}, {100 + 1e-4, 0}, b}, false},
        {"handle 1e-4 before the start", {a, {-1e-4, 0}, {60, 0}, b}, false},
        {"handles swapped along the chord", {a, {70, 0}, {20, 0}, b}, true},
        {"zero length, handle 1e-6 away", {a, {1e-6, 0}, a, a}, false},
        {"zero length, handles on the point", {a, a, a, a}, true},
        {"curve", kWavy, false},
    };
    for (const auto& c : cases) EXPECT_EQ(isStraight(c.seg), c.straight) << c.what;
}

TEST(Flatten, CircleChordsStayWithinTolerance) {
    const double r = 10, tol = 0.001;
    const Path circle = fullCircle(r);
    const std::vector<Point> pts = flattenPath(circle, tol);
    // A chord with a sagitta of 0.001 on radius 10 spans about 0.028 radians, so a full turn needs
    // over 200 points.
    ASSERT_GT(pts.size(), 100u);
    for (size_t i = 0; i < pts.size(); ++i) {
        EXPECT_NEAR(length(pts[i]), r, 3e-4 * r);
        EXPECT_GE(length(pts[(i + 1) % pts.size()] - pts[i]), 1e-9) << "duplicate at " << i;
    }
    // Every point of the curves lies within tol of the polygon.
    double worst = 0;
    for (const auto& seg : circle) {
        for (int k = 0; k <= 400; ++k) {
            const Point p = evalCubic(seg, k / 400.0);
            double best = 1e9;
            // The index wraps so that the edge from the last point back to the first counts as
            // part of the polygon.
            for (size_t i = 0; i < pts.size(); ++i)
                best = std::min(best, distanceToSegment(p, pts[i], pts[(i + 1) % pts.size()]));
            worst = std::max(worst, best);
        }
    }
    EXPECT_LE(worst, tol);
    // The loop's start appears once, as the end of the last segment.
    EXPECT_NEAR(pts.back().x, r, 1e-12);
    EXPECT_NEAR(pts.back().y, 0, 1e-12);
}

TEST(Flatten, LinesGiveTheirEndsAndDepthIsBounded) {
    const Path open = {lineSegment({0, 0}, {1, 0}), lineSegment({1, 0}, {1, 1})};
    const std::vector<Point> pts = flattenPath(open, 0.01);
    // Each segment adds its points without its own start, so the path's first point (0, 0) is
    // missing. A caller drawing an open path has to add it.
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_EQ(pts[0].x, 1);
    EXPECT_EQ(pts[1].y, 1);
    // With no tolerance at all a curved segment stops at 13 halvings.
    EXPECT_EQ(flattenPath({kWavy}, 0).size(), 8192u);
    // A zero-length segment yields nothing new after the point before it.
    const Path withDot = {lineSegment({0, 0}, {2, 0}), lineSegment({2, 0}, {2, 0})};
    EXPECT_EQ(flattenPath(withDot, 0.01).size(), 1u);
}

TEST(Bisection, FindsTheSignChange) {
    // One step on [0, 2] tries 1, finds −1 and keeps [1, 2], whose middle is 1.5. In the last case
    // [0, 4] shrinks to [0, 2], then the zero at 1 counts as non-negative and leaves [1, 2]. The
    // falling functions show that either direction of sign change works.
    const auto f = [](double x) { return x * x - 2; };
    EXPECT_NEAR(bisectSignChange(f, 0, 2), std::sqrt(2.0), 1e-15);
    EXPECT_NEAR(bisectSignChange([](double x) { return 1 - x; }, 0, 3), 1, 1e-15);
    // Few steps leave the bracket's middle.
    EXPECT_DOUBLE_EQ(bisectSignChange(f, 0, 2, 1), 1.5);
    // Zero counts with the non-negative side.
    EXPECT_DOUBLE_EQ(bisectSignChange([](double x) { return x <= 1 ? 0.0 : -1.0; }, 0, 4, 2), 1.5);
}

} // namespace
} // namespace cogsmith

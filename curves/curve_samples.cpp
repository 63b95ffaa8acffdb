/*
 * Picks parameter values along a curve by repeated halving, for plane and space curves alike. Both
 * public overloads pass to one template, which relies on the gap and middle overloads for its
 * point type. Each end value is handed down the recursion, so a parameter is evaluated once.
 */
#include "curves/curve_samples.h"

#include <algorithm>
#include <cmath>

namespace cogsmith {

namespace {

double gap(Point a, Point b) { return length(a - b); }
Point middle(Point a, Point b) { return (a + b) * 0.5; }

using Space = std::array<double, 3>;
double gap(const Space& a, const Space& b) { return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]); }
Space middle(const Space& a, const Space& b) { return {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2}; }

// Ten halvings allow at most 1024 intervals, even where tol is not met.
constexpr int kMaxDepth = 10;

template <class P>
void halve(const std::function<P(double)>& f, double t0, const P& p0, double t1, const P& p1, int depth,
           int minDepth, double tol, std::vector<double>& out) {
    const double tm = (t0 + t1) / 2;
    const P pm = f(tm);
    const bool split = depth < kMaxDepth && (depth < minDepth || gap(pm, middle(p0, p1)) > tol);
    if (!split) {
        // Only the right end is added; with t0 stored beforehand, the left-to-right recursion
        // yields each parameter once and in order.
        out.push_back(t1);
        return;
    }
    halve(f, t0, p0, tm, pm, depth + 1, minDepth, tol, out);
    halve(f, tm, pm, t1, p1, depth + 1, minDepth, tol, out);
}

template <class P>
std::vector<double> samples(const std::function<P(double)>& f, double t0, double t1, double tol, int minPieces) {
    // Rounds up to a power of two: 5 pieces need depth 3, which gives at least 8. The small
    // subtraction keeps rounding in log2 from adding a level.
    const int minDepth = static_cast<int>(std::ceil(std::log2(std::max(1, minPieces)) - 1e-12));
    std::vector<double> out{t0};
    halve(f, t0, f(t0), t1, f(t1), 0, minDepth, tol, out);
    return out;
}

} // namespace

std::vector<double> adaptiveSamples(const std::function<Point(double)>& f, double t0, double t1, double tol,
                                    int minPieces) {
    return samples(f, t0, t1, tol, minPieces);
}

std::vector<double> adaptiveSamples(const std::function<std::array<double, 3>(double)>& f, double t0, double t1,
                                    double tol, int minPieces) {
    return samples(f, t0, t1, tol, minPieces);
}

} // namespace cogsmith

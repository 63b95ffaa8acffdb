// Cubic Bézier paths: evaluation, least-squares fitting of exact curves, arcs,
// lines, straightness and flattening.
#include "curves/bezier.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cogsmith {

Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point operator*(Point a, double s) { return {a.x * s, a.y * s}; }
Point operator*(double s, Point a) { return {a.x * s, a.y * s}; }
double dot(Point a, Point b) { return a.x * b.x + a.y * b.y; }
double length(Point a) { return std::sqrt(a.x * a.x + a.y * a.y); }

Point unit(Point a) {
    const double l = length(a);
    // Written as a negated comparison so that a NaN length also gives (0, 0) instead of spreading
    // through the division.
    if (!(l >= 1e-15)) return {0, 0};
    return {a.x / l, a.y / l};
}

Point rotatePoint(Point p, double theta) {
    const double c = std::cos(theta), s = std::sin(theta);
    return {p.x * c - p.y * s, p.x * s + p.y * c};
}

Point mirrorY(Point p) { return {p.x, -p.y}; }

std::string_view segmentTypeName(SegmentType t) {
    switch (t) {
    case SegmentType::Involute: return "involute";
    case SegmentType::Trochoid: return "trochoid";
    case SegmentType::Tip: return "tip";
    case SegmentType::Root: return "root";
    case SegmentType::Rim: return "rim";
    case SegmentType::Line: return "line";
    case SegmentType::Flank: return "flank";
    }
    // Reached only for a value outside the enumeration; each named tag returns above.
    return "tip";
}

// Sums the control points with the Bernstein weights, which add up to 1. At t = 0 and t = 1 a
// single weight is 1 and the others are 0, so finite end points come back exactly.
Point evalCubic(const CubicSegment& s, double t) {
    const double u = 1 - t;
    const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
    return {b0 * s[0].x + b1 * s[1].x + b2 * s[2].x + b3 * s[3].x,
            b0 * s[0].y + b1 * s[1].y + b2 * s[2].y + b3 * s[3].y};
}

Point cubicDerivative(const CubicSegment& s, double t) {
    const double u = 1 - t;
    return 3 * ((u * u) * (s[1] - s[0]) + (2 * u * t) * (s[2] - s[1]) + (t * t) * (s[3] - s[2]));
}

Point cubicSecondDerivative(const CubicSegment& s, double t) {
    const double u = 1 - t;
    return 6 * (u * (s[2] - 2 * s[1] + s[0]) + t * (s[3] - 2 * s[2] + s[1]));
}

// Takes the direction by a central difference whose step is 1e-5 of the range. Both sample points
// are clamped to the range, so f is not evaluated outside it, and at an end the difference becomes
// one-sided: with lo 0, hi 2 and t 0 it uses f(0) and f(0.00002). A curve that stands still there
// gives (0, 0).
Point curveTangent(const ParametricCurve& f, double t, double lo, double hi) {
    // A range given downwards still yields the direction of travel from lo to hi.
    const bool down = hi < lo;
    const double a0 = down ? hi : lo, a1 = down ? lo : hi;
    const double h = (a1 - a0) * 1e-5;
    const double a = std::max(a0, t - h), b = std::min(a1, t + h);
    const Point d = unit(f(b) - f(a));
    return down ? d * -1.0 : d;
}

namespace {

// A cubic in power form, a·t³ + b·t² + c·t + d, for the inner loops of the fit:
// point, first and second derivative come from one set of coefficients.
struct PowerCubic {
    Point a, b, c, d;
    explicit PowerCubic(const CubicSegment& s)
        : a(s[3] - s[0] + 3 * (s[1] - s[2])), b(3 * (s[0] + s[2]) - 6 * s[1]), c(3 * (s[1] - s[0])), d(s[0]) {}
    // Horner's scheme, which needs three multiplications per coordinate.
    Point at(double t) const { return {((a.x * t + b.x) * t + c.x) * t + d.x, ((a.y * t + b.y) * t + c.y) * t + d.y}; }
};

// One Newton step towards the closest point; false when the step is undefined.
inline bool newtonStep(const PowerCubic& pc, Point p, double& t) {
    const Point d = pc.at(t) - p;
    const Point d1{(3 * pc.a.x * t + 2 * pc.b.x) * t + pc.c.x, (3 * pc.a.y * t + 2 * pc.b.y) * t + pc.c.y};
    const Point d2{6 * pc.a.x * t + 2 * pc.b.x, 6 * pc.a.y * t + 2 * pc.b.y};
    const double num = dot(d, d1);
    // The closest point has d perpendicular to the tangent, so the step seeks a zero of dot(d,
    // d1); den is the derivative of that product.
    const double den = dot(d1, d1) + dot(d, d2);
    if (std::abs(den) < 1e-15) return false;
    // Clamping keeps the parameter on the segment, so a point beyond an end settles on that end.
    t = std::clamp(t - num / den, 0.0, 1.0);
    return true;
}

// Takes at most four steps from the given estimate and keeps the last valid parameter when a step
// is undefined. It finds a nearby solution, so t should start close to the wanted one.
double refineOn(const PowerCubic& pc, Point p, double t) {
    for (int i = 0; i < 4; ++i)
        if (!newtonStep(pc, p, t)) break;
    return t;
}

// refineOn for four samples at once: the samples are independent, and running
// their Newton chains side by side keeps the processor busy.
void refineFour(const PowerCubic& pc, const Point* q, double* u) {
    // A sample whose step is undefined drops out with its parameter unchanged while the others go
    // on, just as refineOn would leave it.
    bool live[4] = {true, true, true, true};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            if (live[k]) live[k] = newtonStep(pc, q[k], u[k]);
}

} // namespace

double refineParameter(const CubicSegment& s, Point p, double t) { return refineOn(PowerCubic(s), p, t); }

namespace {

// The least-squares fit on raw storage, so that the adaptive fit can reuse its
// sample and parameter buffers across all pieces.
CubicFit fitCubicSpan(const Point* q, int n, Point t0, Point t1, double* u) {
    // The end points stay fixed at the first and last sample and the handles lie along t0 and t1;
    // only the two handle lengths are fitted. u must hold n values and is overwritten.
    CubicFit out;
    if (n <= 0) return out;
    const Point a = q[0], b = q[n - 1];
    if (n == 1) {
        out.segment = {a, a, a, a};
        return out;
    }
    // Starts from chord-length parameters: samples at distances 0, 1 and 4 along the polygon get
    // 0, 0.25 and 1.
    u[0] = 0;
    for (int i = 1; i < n; ++i) u[i] = u[i - 1] + length(q[i] - q[i - 1]);
    const double total = u[n - 1];
    // All samples coincide, so dividing by total would be undefined; the error stays 0.
    if (!(total > 0)) {
        out.segment = {a, a, b, b};
        return out;
    }
    for (int i = 1; i < n; ++i) u[i] /= total;

    const double chord = length(b - a);
    // Each pass solves for the handle lengths with the parameters held fixed, then moves each
    // parameter towards the closest point of the new cubic, so the next pass fits against better
    // parameters.
    for (int pass = 0; pass < 6; ++pass) {
        double c11 = 0, c12 = 0, c22 = 0, x1 = 0, x2 = 0;
        for (int i = 0; i < n; ++i) {
            const double t = u[i], s = 1 - t;
            const double b0 = s * s * s, b1 = 3 * s * s * t, b2 = 3 * s * t * t, b3 = t * t * t;
            const Point e = t0 * b1;
            // Negative because the second handle is b - t1 * beta: t1 points in the direction of
            // travel, and the handle lies behind the end point.
            const Point f = t1 * -b2;
            // What remains of the sample once the fixed end points and the handles' base positions
            // are taken out; e and f have to make up this rest.
            const Point r = q[i] - a * (b0 + b1) - b * (b2 + b3);
            c11 += dot(e, e);
            c12 += dot(e, f);
            c22 += dot(f, f);
            x1 += dot(e, r);
            x2 += dot(f, r);
        }
        // Cramer's rule on the 2 by 2 normal equations. A determinant near zero means the two
        // lengths cannot be told apart.
        const double det = c11 * c22 - c12 * c12;
        double alpha = 0, beta = 0;
        bool fallback = !(std::abs(det) > 1e-18);
        if (!fallback) {
            alpha = (x1 * c22 - x2 * c12) / det;
            beta = (c11 * x2 - c12 * x1) / det;
            // A negative or tiny length would fold the curve back or pinch it at its end, so both
            // handles fall back to a third of the chord: for a chord of 3, lengths up to 0.003 are
            // refused and both become 1.
            fallback = !(alpha > 0.001 * chord) || !(beta > 0.001 * chord);
        }
        if (fallback) alpha = beta = chord / 3;
        out.segment = {a, a + t0 * alpha, b - t1 * beta, b};
        const PowerCubic pc(out.segment);
        double err2 = 0;
        int i4 = 0;
        // Whole groups of four go first and the rest singly: 25 samples make six groups and one
        // left over.
        for (; i4 + 4 <= n; i4 += 4) refineFour(pc, q + i4, u + i4);
        for (; i4 < n; ++i4) u[i4] = refineOn(pc, q[i4], u[i4]);
        for (int i = 0; i < n; ++i) {
            const Point e = pc.at(u[i]) - q[i];
            err2 = std::max(err2, dot(e, e));
        }
        // Overwritten in each pass, so the error returned belongs to the segment returned.
        out.err = std::sqrt(err2);
    }
    return out;
}

// State of one recursive fit. q and u hold samples + 1 entries and are shared by all pieces, which
// works because a piece has finished with them before it recurses. f is a reference and must
// outlive the fit.
struct AdaptiveFit {
    const ParametricCurve& f;
    double t0, t1, tol;
    int samples, maxDepth;
    std::vector<Point> q;
    std::vector<double> u;
    CurveFit result;

    void piece(double a, double b, int depth) {
        // The last sample is taken at b itself, so a split point is evaluated
        // with the same argument by both halves and their cubics meet exactly.
        for (int p = 0; p < samples; ++p) q[p] = f(a + (b - a) * p / samples);
        q[samples] = f(b);
        // The tangents are taken over the whole range t0 to t1, not over a to b. Both halves
        // therefore get the same tangent at a split point and join without a kink.
        const Point ta = curveTangent(f, a, t0, t1);
        const Point tb = curveTangent(f, b, t0, t1);
        const CubicFit fit = fitCubicSpan(q.data(), samples + 1, ta, tb, u.data());
        // At the depth limit a piece is accepted even above tol, so a caller must look at maxErr
        // to know whether the tolerance was met. A limit of 8 allows up to 256 pieces.
        if (fit.err <= tol || depth >= maxDepth) {
            result.segments.push_back(fit.segment);
            result.maxErr = std::max(result.maxErr, fit.err);
            return;
        }
        const double mid = (a + b) / 2;
        // The first half goes first, which keeps the segments in order from t0 to t1.
        piece(a, mid, depth + 1);
        piece(mid, b, depth + 1);
    }
};

} // namespace

CubicFit fitCubic(const std::vector<Point>& points, Point tangentStart, Point tangentEnd) {
    std::vector<double> u(points.size());
    return fitCubicSpan(points.data(), static_cast<int>(points.size()), tangentStart, tangentEnd, u.data());
}

// Out-of-range options are raised to 1 sample and depth 0. The buffers need one entry more than
// samples because piece also stores the end point.
CurveFit fitCurve(const ParametricCurve& f, double t0, double t1, double tol, FitOptions options) {
    const int samples = std::max(1, options.samples);
    AdaptiveFit fit{f, t0, t1, tol, samples, std::max(0, options.maxDepth), {}, {}, {}};
    fit.q.resize(samples + 1);
    fit.u.resize(samples + 1);
    fit.result.segments.reserve(4);
    fit.piece(t0, t1, 0);
    // result is a member of a local, which a plain return would copy, hence the explicit move.
    return std::move(fit.result);
}

Path arcSegments(double r, double a0, double a1) {
    const double sweep = a1 - a0;
    // A NaN or infinite sweep cannot be converted to a piece count, so the path is empty.
    if (!std::isfinite(sweep)) return {};
    // Equal pieces of at most a quarter turn: 200 degrees give three of about 66.7. A sweep of
    // zero still gives one segment, with all its points together.
    const int n = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (std::numbers::pi / 2))));
    const double s = sweep / n;
    // Handle length of the usual cubic arc, about 0.5523 r for a quarter turn. It turns negative
    // for a clockwise sweep, which points the handles the right way.
    const double k = (4.0 / 3.0) * std::tan(s / 4) * r;
    Path out;
    out.reserve(n);
    double a = a0;
    Point pa{r * std::cos(a), r * std::sin(a)};
    for (int i = 0; i < n; ++i) {
        // The last piece ends at a1 itself, so rounding in the step does not shift the arc's end.
        const double c = (i + 1 == n) ? a1 : a0 + s * (i + 1);
        const Point pc{r * std::cos(c), r * std::sin(c)};
        out.push_back({pa, pa + k * Point{-std::sin(a), std::cos(a)}, pc - k * Point{-std::sin(c), std::cos(c)}, pc});
        a = c;
        pa = pc;
    }
    return out;
}

Path arcAt(double cx, double cy, double r, double a0, double a1) {
    Path out = arcSegments(r, a0, a1);
    const Point c{cx, cy};
    for (auto& seg : out)
        for (auto& p : seg) p = p + c;
    return out;
}

Path fullCircle(double r) {
    Path out = arcSegments(r, 0, 2 * std::numbers::pi);
    // Close exactly: cos/sin of 2π are not bit-identical to those of 0.
    if (!out.empty()) out.back()[3] = out.front()[0];
    return out;
}

// Handles at the thirds make evalCubic run evenly: t = 0.25 lies a quarter of the way along.
CubicSegment lineSegment(Point a, Point b) {
    const Point d = b - a;
    return {a, a + d * (1.0 / 3.0), a + d * (2.0 / 3.0), b};
}

Loop polygonLoop(int n, double R, double a0) {
    Loop out;
    if (n <= 0) return out;
    std::vector<Point> v(n);
    for (int k = 0; k < n; ++k) {
        const double a = a0 + 2 * std::numbers::pi * k / n;
        v[k] = {R * std::cos(a), R * std::sin(a)};
    }
    out.reserve(n);
    // The modulo joins the last corner to the first, from the same stored points, so the loop
    // closes exactly.
    for (int k = 0; k < n; ++k) out.push_back(lineSegment(v[k], v[(k + 1) % n]));
    return out;
}

Path reversePath(const Path& path) {
    Path out;
    out.reserve(path.size());
    // Both the segment order and the four points within each segment are turned round; doing only
    // one would break the joins.
    for (auto it = path.rbegin(); it != path.rend(); ++it) out.push_back({(*it)[3], (*it)[2], (*it)[1], (*it)[0]});
    return out;
}

// Maps the control points, which gives the exact image of the curve for affine maps such as
// rotation, mirroring and shifting, but not for a general f.
Path mapPath(const Path& path, const std::function<Point(Point)>& f) {
    Path out;
    out.reserve(path.size());
    for (const auto& seg : path) out.push_back({f(seg[0]), f(seg[1]), f(seg[2]), f(seg[3])});
    return out;
}

RepeatedTooth repeatTooth(const Path& segments, const std::vector<SegmentType>& types, int N) {
    RepeatedTooth out;
    if (N <= 0) return out;
    out.outline.reserve(segments.size() * N);
    out.types.reserve(types.size() * N);
    for (int k = 0; k < N; ++k) {
        // Computed afresh from k, so rounding does not build up from tooth to tooth. The tags stay
        // parallel to the outline only if types has one entry per segment.
        const double th = 2 * std::numbers::pi * k / N;
        const double c = std::cos(th), s = std::sin(th);
        for (const auto& seg : segments) {
            CubicSegment t;
            for (int i = 0; i < 4; ++i) t[i] = {seg[i].x * c - seg[i].y * s, seg[i].x * s + seg[i].y * c};
            out.outline.push_back(t);
        }
        out.types.insert(out.types.end(), types.begin(), types.end());
    }
    return out;
}

void snapSegmentEnd(CubicSegment& s, Point to) {
    const Point d = to - s[3];
    s[2] = s[2] + d;
    // Assigned rather than shifted by d, so the end equals the target to the last bit.
    s[3] = to;
}

void snapSegmentStart(CubicSegment& s, Point to) {
    const Point d = to - s[0];
    s[1] = s[1] + d;
    s[0] = to;
}

void appendTagged(Path& path, std::vector<SegmentType>& types, const Path& piece, SegmentType type) {
    path.insert(path.end(), piece.begin(), piece.end());
    types.insert(types.end(), piece.size(), type);
}

// Both handles must lie near the chord and between its ends, since a handle beyond an end makes
// the curve overshoot and double back. The slack grows with length: about 0.000001 for a chord of
// 10.
bool isStraight(const CubicSegment& s) {
    const Point d = s[3] - s[0];
    const double L = length(d);
    if (L < 1e-12) return length(s[1] - s[0]) <= 1e-12 && length(s[2] - s[0]) <= 1e-12;
    const double e = 1e-9 + 1e-7 * L;
    const Point dir = d * (1.0 / L);
    for (int i = 1; i <= 2; ++i) {
        const Point v = s[i] - s[0];
        const double along = dot(v, dir);
        const double off = std::abs(v.x * dir.y - v.y * dir.x);
        if (off > e || along < -e || along > L + e) return false;
    }
    return true;
}

namespace {

void flattenSegment(const CubicSegment& s, double tol, int depth, std::vector<Point>& out) {
    const Point d = s[3] - s[0];
    const double L = std::max(length(d), 1e-12);
    const double d1 = std::abs((s[1].x - s[0].x) * d.y - (s[1].y - s[0].y) * d.x) / L;
    const double d2 = std::abs((s[2].x - s[0].x) * d.y - (s[2].y - s[0].y) * d.x) / L;
    // The curve stays within the hull of its control points, so handles within tol of the chord's
    // line keep the curve within tol of that line. The depth limit ends the halving at 8192 pieces
    // per segment.
    if ((d1 <= tol && d2 <= tol) || depth > 12) {
        out.push_back(s[3]);
        return;
    }
    // De Casteljau's construction at t = 0.5: the averages are the control points of the two
    // halves, which share m.
    const Point p01 = (s[0] + s[1]) * 0.5, p12 = (s[1] + s[2]) * 0.5, p23 = (s[2] + s[3]) * 0.5;
    const Point p012 = (p01 + p12) * 0.5, p123 = (p12 + p23) * 0.5;
    const Point m = (p012 + p123) * 0.5;
    flattenSegment({s[0], p01, p012, m}, tol, depth + 1, out);
    flattenSegment({m, p123, p23, s[3]}, tol, depth + 1, out);
}

} // namespace

std::vector<Point> flattenPath(const Path& path, double tol) {
    std::vector<Point> raw;
    raw.reserve(path.size() * 4);
    // Only end points are emitted, so the start of a closed loop shows up as its last point.
    for (const auto& seg : path) flattenSegment(seg, tol, 0, raw);
    std::vector<Point> out;
    out.reserve(raw.size());
    for (const Point& p : raw)
        if (out.empty() || length(p - out.back()) >= 1e-9) out.push_back(p);
    // The loop closes implicitly, so a last point that repeats the first is dropped.
    if (out.size() > 1 && length(out.back() - out.front()) < 1e-9) out.pop_back();
    return out;
}

// Compares signs only, with zero counted as not negative. lo and hi must bracket a sign change;
// without one the result drifts to hi. Each step halves the interval, so 10 steps narrow a width
// of 1 to about 0.001.
double bisectSignChange(const std::function<double(double)>& f, double lo, double hi, int iterations) {
    bool negative = f(lo) < 0;
    for (int i = 0; i < iterations; ++i) {
        const double m = (lo + hi) / 2;
        const bool mNegative = f(m) < 0;
        if (mNegative == negative) {
            lo = m;
        } else {
            hi = m;
        }
    }
    return (lo + hi) / 2;
}

} // namespace cogsmith

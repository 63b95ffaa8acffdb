// Cubic Bézier paths: the one outline representation of the program.
//
// Every outline is a list of closed loops made only of cubic segments, with a
// parallel list of segment tags. Exact curves are fitted with cubics
// (fitCurve), arcs use the quarter-turn construction (arcSegments) and straight
// pieces are cubics whose handles lie on the chord (lineSegment). Renderers,
// writers and the mesh builder consume these records unchanged.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cogsmith {

struct Point {
    double x = 0;
    double y = 0;
};

Point operator+(Point a, Point b);
Point operator-(Point a, Point b);
Point operator*(Point a, double s);
Point operator*(double s, Point a);
double dot(Point a, Point b);
double length(Point a);
// Unit vector; a vector shorter than 1e-15 gives (0, 0).
Point unit(Point a);
// Counter-clockwise rotation about the origin.
Point rotatePoint(Point p, double theta);
Point mirrorY(Point p);

// Start, first handle, second handle, end.
using CubicSegment = std::array<Point, 4>;
// An open path, or a closed loop when the end of the last segment is the start
// of the first (there is no separate closing entry).
using Path = std::vector<CubicSegment>;
using Loop = Path;

enum class SegmentType { Involute, Trochoid, Tip, Root, Rim, Line, Flank };
std::string_view segmentTypeName(SegmentType t);

struct FlankStats {
    int trochoid = 0;
    int involute = 0;
};

struct OutlineStats {
    int segmentsPerTooth = 0;
    int totalSegments = 0;
    FlankStats flank;       // involute gears only
    double maxFitError = 0; // mm, involute gears only
};

// What every wheel generator returns: the loops, all their segments in order
// with one tag each, and the counts. Each generator's own result record adds
// the radii it defines.
struct ToothedOutline {
    std::string kind; // "external", "internal", "rack", "sprocket", "pulley", "flat"
    Path outline;
    std::vector<SegmentType> types;
    std::vector<Loop> loops;
    OutlineStats stats;
};

Point evalCubic(const CubicSegment& s, double t);
Point cubicDerivative(const CubicSegment& s, double t);
Point cubicSecondDerivative(const CubicSegment& s, double t);

using ParametricCurve = std::function<Point(double)>;

Point curveTangent(const ParametricCurve& f, double t, double lo, double hi);
double refineParameter(const CubicSegment& s, Point p, double t);

struct CubicFit {
    CubicSegment segment;
    double err = 0;
};
CubicFit fitCubic(const std::vector<Point>& points, Point tangentStart, Point tangentEnd);

struct FitOptions {
    int samples = 24;
    int maxDepth = 8;
};
struct CurveFit {
    Path segments;
    double maxErr = 0;
};
CurveFit fitCurve(const ParametricCurve& f, double t0, double t1, double tol, FitOptions options = {});

Path arcSegments(double r, double a0, double a1);
Path arcAt(double cx, double cy, double r, double a0, double a1);
Path fullCircle(double r);
CubicSegment lineSegment(Point a, Point b);
Loop polygonLoop(int n, double R, double a0);
Path reversePath(const Path& path);
Path mapPath(const Path& path, const std::function<Point(Point)>& f);

struct RepeatedTooth {
    Path outline;
    std::vector<SegmentType> types;
};
RepeatedTooth repeatTooth(const Path& segments, const std::vector<SegmentType>& types, int N);

// Moves a segment's end (start) to `to`, dragging the neighbouring handle
// along so the segment keeps its shape: makes neighbouring pieces meet exactly.
void snapSegmentEnd(CubicSegment& s, Point to);
void snapSegmentStart(CubicSegment& s, Point to);

// Appends `piece` to an outline, every segment tagged `type`.
void appendTagged(Path& path, std::vector<SegmentType>& types, const Path& piece, SegmentType type);

bool isStraight(const CubicSegment& s);
std::vector<Point> flattenPath(const Path& path, double tol);
double bisectSignChange(const std::function<double(double)>& f, double lo, double hi, int iterations = 60);

} // namespace cogsmith

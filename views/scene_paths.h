// Path data for the retained scene: outlines, polylines and dots written as
// SVG path commands with at most 4 decimals.
#pragma once

#include "curves/bezier.h"

#include <string>
#include <vector>

namespace cogsmith {

// One coordinate: 4 decimals at most, trailing zeros dropped, "0" near zero.
std::string sceneNumber(double v);

// Closed loops: straight segments as lines, the others as cubics, each loop
// closed with "Z".
std::string loopsPathData(const std::vector<Loop>& loops);

// Open segments, a move only where a segment does not start at the end of the
// one before.
std::string segmentsPathData(const std::vector<CubicSegment>& segments);

std::string polylinePathData(const std::vector<Point>& points, bool closed);

// Zero-length lines: round caps draw them as dots.
std::string dotsPathData(const std::vector<Point>& points);

// Appends one straight stroke from a to b.
void appendLine(std::string& out, Point a, Point b);

// A circle of radius r about c as two half-circle arcs.
std::string circlePathData(Point c, double r);

} // namespace cogsmith

// Checks that every outline test needs: a loop is closed, finite, turns the
// right way and does not cross itself; one loop lies inside another.
#pragma once

#include "curves/bezier.h"

#include <string>
#include <vector>

namespace cogsmith::testing_support {

// Twice the signed area of the polygon (positive: counter-clockwise).
double signedArea2(const std::vector<Point>& polygon);

// Number of pairs of non-adjacent edges of the closed polygon that cross
// properly, found through a grid of buckets (fast enough for large loops).
int crossings(const std::vector<Point>& polygon);

// Even-odd test of a point against a closed polygon.
bool insidePolygon(const std::vector<Point>& polygon, Point p);

// The loop flattened (to 1e-3 mm), turned by `angle` and moved to `centre`.
std::vector<Point> placed(const Loop& loop, Point centre, double angle);

// Points of `probe` that lie in the material of `solid`: inside its first
// polygon and, when it has a second, outside that one.
int pointsInMaterial(const std::vector<Point>& probe, const std::vector<std::vector<Point>>& solid);

enum class Turn { CounterClockwise, Clockwise };

// What is wrong with a closed loop, or "" when nothing is: a segment whose end
// is not the next one's start (beyond `gap`), a non-finite point, the wrong
// turning sense, or a crossing of the loop flattened at `flattenTol`.
std::string loopProblems(const Loop& loop, Turn turn, double flattenTol = 1e-4, double gap = 1e-9);

// Whether every flattened point of `inner` lies inside `outer`.
bool loopInside(const Loop& inner, const Loop& outer, double flattenTol = 1e-4);

} // namespace cogsmith::testing_support

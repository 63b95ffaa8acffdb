// Sampling a parametric curve so that its chords follow it within a
// tolerance: the flanks and arcs of the crossed-axis gears' solids are
// polygons taken this way, in the plane (a worm's section) or in space (a
// bevel gear's tooth on its sphere).
//
// Lengths in the curve's own units (mm). The parameters come back in
// increasing order from t0 to t1, both included.
#pragma once

#include "curves/bezier.h"

#include <array>
#include <functional>
#include <vector>

namespace cogsmith {

// Parameters t0 … t1 at which a curve is sampled so that its chords stay
// within `tol`: an interval is halved while its depth is below 10 and either
// the depth is below log2(minPieces) or the curve's midpoint lies farther than
// tol from the midpoint of the interval's end points.
std::vector<double> adaptiveSamples(const std::function<Point(double)>& f, double t0, double t1, double tol,
                                    int minPieces = 2);

// The same for a curve in space.
std::vector<double> adaptiveSamples(const std::function<std::array<double, 3>(double)>& f, double t0, double t1,
                                    double tol, int minPieces = 2);

} // namespace cogsmith

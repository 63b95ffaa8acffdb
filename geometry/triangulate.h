// Triangulating a flat face with holes by ear clipping: the end faces of
// extruded solids, sprocket and hub faces, link plates and belt sides.
//
// Unlike common ear-clipping libraries, no ring vertex is ever dropped, not
// even one on a straight edge: the mesh builder puts points on straight edges
// on purpose (groove crossings, strip subdivision) and the walls next to the
// face use them, so leaving one out would open a T-junction in the solid.
#pragma once

#include "curves/bezier.h"

#include <array>
#include <vector>

namespace cogsmith {

// The signed area of an open ring of points: positive when it runs
// counter-clockwise. The builders use it to orient rings before triangulating.
double ringArea(const std::vector<Point>& ring);

// `outer` counter-clockwise, each hole clockwise (the caller orients them);
// rings are open (the last point is not a copy of the first). Vertex indices
// number the outer ring's points first, then each hole's in order. Every
// triangle is counter-clockwise in the xy plane (or degenerate, where the rings
// touch themselves). Every vertex of every ring is a corner of at least one
// triangle whenever the face has positive area. A ring with fewer than 3
// points gives nothing (outer) or is ignored (hole).
std::vector<std::array<int, 3>> triangulateFace(const std::vector<Point>& outer,
                                                const std::vector<std::vector<Point>>& holes);

} // namespace cogsmith

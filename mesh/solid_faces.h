// The pieces solids are put together from (chain sprockets, the crossed-axis
// pairs' members): rings of vertices, the walls between two rings, flat faces
// with holes and the feature edges along the rings.
//
// Lengths in mm. A ring lists vertex ids in order round a polygon; a ring that
// runs counter-clockwise seen from +z bounds material inside it, a clockwise
// one a hole. Walls between two rings of the same point count, and faces built
// on rings, share the rings' vertices, so a solid made only of these pieces has
// no T-junctions.
#pragma once

#include "curves/bezier.h"
#include "mesh/mesh_builder.h"

#include <vector>

namespace cogsmith {

using VertexRing = std::vector<int>;

// The points as new vertices at height z.
VertexRing addRing(MeshData& mesh, const std::vector<Point>& points, double z);
// The same with a height per point (z.size() == points.size()).
VertexRing addRing(MeshData& mesh, const std::vector<Point>& points, const std::vector<double>& z);

// The band between `lower` and `upper` (same count, point i above point i),
// facing out of the material: away from the axis for counter-clockwise rings,
// towards it for clockwise ones.
void addWalls(MeshData& mesh, const VertexRing& lower, const VertexRing& upper);

// A flat face: `outer` counter-clockwise and `holes` clockwise in the xy
// plane, all at one height; its triangles face +z when `up`, else −z.
void addFace(MeshData& mesh, const VertexRing& outer, const std::vector<VertexRing>& holes, bool up);

VertexRing reversedRing(VertexRing ring);

// Feature edges along a solid made of rings of the same point count: for each
// index in `corners`, the open chain through that point of every ring.
void cornerChains(MeshData& mesh, const std::vector<VertexRing>& rings, const std::vector<int>& corners);

// n points on the circle of radius r from angle 0, counter-clockwise unless
// `clockwise`.
std::vector<Point> circlePoints(double r, int n, bool clockwise = false);

// The points of a round bore of diameter d (the round hole loop flattened at
// tol), clockwise.
std::vector<Point> boreRing(double d, double tol);

} // namespace cogsmith

// Checks that a triangle mesh is a closed, consistently oriented solid.
#pragma once

#include "mesh/mesh_builder.h"

#include <string>
#include <vector>

namespace cogsmith::test {

// Problems of the mesh as a closed surface: an edge used by other than exactly
// two triangles, two triangles running along an edge in the same direction, an
// index out of range. Empty when the mesh is closed and consistently oriented.
// At most `limit` problems are listed.
std::vector<std::string> closedMeshProblems(const MeshData& mesh, size_t limit = 10);

// The enclosed volume (positive when the triangles face outwards).
double meshVolume(const MeshData& mesh);

// Signed area of a closed loop flattened at `tol` (counter-clockwise positive).
double loopArea(const Loop& loop, double tol);

} // namespace cogsmith::test

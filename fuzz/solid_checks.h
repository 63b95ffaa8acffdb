// Whether a triangle mesh is a closed, consistently oriented surface: every
// directed edge used by exactly one triangle and run back along by another,
// every index in range. The same promise the tests check (support/
// mesh_checks.h), in a form fast enough for a fuzzer's every input.
#pragma once

#include "mesh/mesh_builder.h"

#include <string>

namespace cogsmith::fuzz {

// The first problem found; empty when the mesh is closed.
std::string openMeshProblem(const MeshData& mesh);

} // namespace cogsmith::fuzz

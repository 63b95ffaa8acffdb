// Solids of the selected object for 3D printing and CAD: binary STL and OBJ,
// the parts standing in a row along +x on the build plate.
#pragma once

#include "exchange/drawing_export.h"
#include "exchange/export_parts.h"
#include "mesh/mesh_builder.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace cogsmith {

struct LaidOutMesh {
    std::string name;
    std::vector<std::array<double, 3>> positions; // mm, after layout
    std::vector<std::array<int, 3>> triangles;
};

// The mesh tolerance of an export: max(0.005, curve precision) mm.
double meshExportTolerance(const ExportOptions& options);

// The part's solid in its own frame (buildMesh with its source, thickness and
// local loops).
MeshData buildPartMesh(const ExportPart& part, double tol);

// Each part's mesh moved so that its left edge sits at the cursor and its
// bottom on z = 0, the cursor then moving on by its width and 5 mm. An empty
// mesh, or a part whose outline or mesh has a point that is not finite, is
// left out and takes no room.
std::vector<LaidOutMesh> layoutMeshes(const std::vector<ExportPart>& parts, double tol);

// Binary STL: 84 + 50·n bytes.
std::vector<std::uint8_t> writeStl(const std::vector<LaidOutMesh>& meshes, const ExportOptions& options);
std::string writeObj(const std::vector<LaidOutMesh>& meshes, const ExportOptions& options);

} // namespace cogsmith

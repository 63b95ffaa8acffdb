// One frame of the 3D view as data, and the renderer that draws it. The view
// (app/view3d.h) works out what is shown and where; a renderer only turns the
// record into drawing calls, keeping its own buffers per mesh and decoration
// key and releasing those no frame has used for 120 frames.
//
// Units: world millimetres, z up; sizes of the canvas in CSS pixels (the
// drawing buffer is that size × pixelRatio); colours rgba in 0 … 1, not
// premultiplied.
#pragma once

#include "mesh/mesh_builder.h"
#include "views/camera3d.h"
#include "views/decor3d.h"
#include "views/scene3d.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cogsmith {

// A part's solid: the mesh (flat-shaded faces and feature edges) placed by its
// model matrix, in its colour; a belt strip bent onto its run first.
struct MeshDraw {
    std::string key; // the mesh's identity together with tol
    double tol = 0;
    std::shared_ptr<const MeshData> mesh;
    Mat4 model;
    Rgba colour;
    std::optional<BeltBend> bend;
};

// A part's decorations: lines and fills in its two decoration frames.
struct DecorDraw {
    std::string key; // the decoration's identity together with tol
    double tol = 0;
    std::shared_ptr<const DecorGeometry> geometry;
    Mat4 position, turned;
};

// Lines and discs drawn over everything in the accent colour (the line of
// action and its contact points), world coordinates.
struct OverlayDraw {
    std::vector<std::vector<Vec3>> lines;
    std::vector<Vec3> discs;
    double discRadius = 0; // mm
};

struct Frame3d {
    long number = 0; // the frame counter, for the buffers' eviction
    double width = 0, height = 0;
    double pixelRatio = 1; // at most 2
    Camera3d camera;
    Colours3d colours;
    std::vector<MeshDraw> meshes;
    std::vector<DecorDraw> decors;
    std::optional<GroundGrid> grid;
    OverlayDraw overlay;
};

class Renderer3d {
public:
    virtual ~Renderer3d() = default;
    // Draws the frame into the current drawing buffer (cleared to
    // transparent first); buffers for new keys are made on first use.
    virtual void render(const Frame3d& frame) = 0;
    // Releases every buffer (the view is gone or the context was replaced).
    virtual void releaseAll() = 0;
};

} // namespace cogsmith

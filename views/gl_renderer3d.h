// The 3D view drawn with OpenGL ES 3 (WebGL 2 in the page): translucent lit
// solids coloured once per pixel by a depth pre-pass, hidden edges and
// decorations faintly through them, the analytic ground grid behind and in
// front, and the accent overlay over everything. Belt strips are bent onto
// their run in the vertex stage.
//
// Needs a current ES 3 context for its whole life (construction included);
// after a lost context, make a new renderer and drop this one without
// releasing (its names died with the context).
#pragma once

#include "views/frame_cache.h"
#include "views/render3d.h"

#include <cstdint>
#include <memory>

namespace cogsmith {

class GlRenderer3d final : public Renderer3d {
public:
    GlRenderer3d();
    ~GlRenderer3d() override;
    GlRenderer3d(const GlRenderer3d&) = delete;
    GlRenderer3d& operator=(const GlRenderer3d&) = delete;

    // False when a shader failed to build (nothing is drawn then).
    bool ok() const;
    void render(const Frame3d& frame) override;
    void releaseAll() override;
    // The context died: forget every name without deleting it.
    void abandon();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace cogsmith

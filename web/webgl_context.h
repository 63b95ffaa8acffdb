// The WebGL 2 context the 3D view draws with, on the canvas `target` names
// (a selector or a name registered with the GL library): alpha premultiplied,
// a depth buffer, antialiased, the drawing buffer not kept between frames.
// Zero when the browser has no WebGL 2.
#pragma once

#include <emscripten/html5.h>

namespace cogsmith {

inline EMSCRIPTEN_WEBGL_CONTEXT_HANDLE createWebGl2Context(const char* target) {
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    attrs.alpha = true;
    attrs.depth = true;
    attrs.antialias = true;
    attrs.premultipliedAlpha = true;
    attrs.preserveDrawingBuffer = false;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(target, &attrs);
    return context > 0 ? context : 0;
}

} // namespace cogsmith

/*
 * Draws a 3D frame with OpenGL ES 3: translucent bodies, their edges and decorations, the ground
 * grid and an overlay. Meshes and decorations are uploaded on first use into two frame caches, and
 * the buffers these hand back are deleted here. Each render lays down the bodies' depth first and
 * then draws colour against that fixed depth, so the order of the passes and their depth tests
 * depend on each other. Construction, rendering and releasing make GL calls and need the context
 * current; abandon makes none.
 */
#include "views/gl_renderer3d.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

namespace cogsmith {
namespace {

constexpr double kHiddenAlpha = 0.16; // edges and decorations seen through the bodies

// ---- Shaders ----

// The bend of a straight belt strip onto its run (the frame of wheel A, the
// run clockwise over the top from A to B), as mesh/belt_strip.cpp does it.
constexpr const char* kVertex = R"(#version 300 es
precision highp float;
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in float aAlong;
uniform mat4 uViewProj;
uniform mat4 uModel;
uniform bool uBend;
uniform float uRA, uRB, uD, uP, uPhiT, uBeta, uUA, uUB, uWA, uL, uWB, uTotal, uStart;
out vec3 vNormal;
out float vAlong;
out vec2 vXY;

float wrapRun(float v) { return mod(v, uTotal); }

void bendStrip(inout vec3 p, inout vec3 n) {
    float s = wrapRun(uStart + p.x / uP);
    vec2 q;
    vec2 tau;
    if (s < uWA) {
        float g = -uPhiT - s * uUA;
        q = uRA * vec2(cos(g), sin(g));
        tau = vec2(sin(g), -cos(g));
    } else if (s < uWA + uL) {
        tau = vec2(cos(uBeta), -sin(uBeta));
        q = uRA * vec2(cos(uPhiT), sin(uPhiT)) + tau * ((s - uWA) * uP);
    } else if (s < uWA + uL + uWB) {
        float g = uPhiT - (s - uWA - uL) * uUB;
        q = vec2(uD, 0.0) + uRB * vec2(cos(g), sin(g));
        tau = vec2(sin(g), -cos(g));
    } else {
        tau = vec2(-cos(uBeta), -sin(uBeta));
        q = vec2(uD + uRB * cos(uPhiT), -uRB * sin(uPhiT)) + tau * ((s - uWA - uL - uWB) * uP);
    }
    vec2 nu = vec2(tau.y, -tau.x);
    vec2 bent = q + nu * p.y;
    vec2 bentNormal = tau * n.x + nu * n.y;
    p = vec3(bent, p.z);
    n = vec3(bentNormal, n.z);
}

void main() {
    vec3 p = aPos;
    vec3 n = aNormal;
    if (uBend) bendStrip(p, n);
    vec4 world = uModel * vec4(p, 1.0);
    vNormal = mat3(uModel) * n;
    vAlong = aAlong;
    vXY = world.xy;
    gl_Position = uViewProj * world;
}
)";

// Faces: a two-sided head light; faces square to the view are brightest.
constexpr const char* kLit = R"(#version 300 es
precision highp float;
in vec3 vNormal;
in float vAlong;
in vec2 vXY;
uniform vec4 uColour;
uniform vec3 uBack;
out vec4 outColour;
void main() {
    float len = length(vNormal);
    float k = len > 1e-12 ? 0.78 + 0.22 * abs(dot(vNormal / len, uBack)) : 0.78;
    outColour = vec4(uColour.rgb * k, uColour.a);
}
)";

// Edges and decorations: a flat colour, dashed by the running length.
constexpr const char* kFlat = R"(#version 300 es
precision highp float;
in vec3 vNormal;
in float vAlong;
in vec2 vXY;
uniform vec4 uColour;
uniform vec2 uDash;
uniform float uUnit;
out vec4 outColour;
void main() {
    if (uDash.x > 0.0 && mod(vAlong / uUnit, uDash.x + uDash.y) > uDash.x) discard;
    outColour = uColour;
}
)";

// The ground grid: lines of the 2D grid's spacing, each fading out before
// its lines crowd closer than a few pixels, the whole fading towards the rim.
constexpr const char* kGrid = R"(#version 300 es
precision highp float;
in vec3 vNormal;
in float vAlong;
in vec2 vXY;
uniform vec4 uColour;
uniform vec2 uCentre;
uniform float uHalf, uMajor, uCount, uRatio;
out vec4 outColour;
float cover(float d, float w) { return max(0.0, min(d + w * 0.5, 0.5) - max(d - w * 0.5, -0.5)); }
float level(float S, float w) {
    vec2 f = max(fwidth(vXY), vec2(1e-9));
    vec2 d = abs(fract(vXY / S + 0.5) - 0.5) * S / f;
    vec2 fade = smoothstep(vec2(1.5), vec2(3.5), S / f / uRatio);
    return max(cover(d.x, w) * fade.x, cover(d.y, w) * fade.y);
}
void main() {
    float a = level(uMajor, uRatio);
    if (mod(uCount, 2.0) < 0.5) a = max(a, level(uMajor / 2.0, 0.5 * uRatio));
    a = max(a, level(uMajor / uCount, 0.25 * uRatio));
    a *= 1.0 - smoothstep(0.55, 1.0, length(vXY - uCentre) / uHalf);
    outColour = vec4(uColour.rgb, uColour.a * min(a, 1.0));
}
)";

// Returns 0 on failure, with the shader object already deleted, so the caller only has to test the
// handle.
GLuint compile(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint done = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &done);
    if (!done) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// One linked program with its uniform locations. All programs share the vertex shader, whose fixed
// attribute locations let any Buffer be drawn with any of them. A uniform that a program lacks has
// location −1, which glUniform calls ignore.
struct Program {
    GLuint id = 0;
    GLint viewProj = -1, model = -1, bend = -1, colour = -1, back = -1, dash = -1, unit = -1;
    GLint centre = -1, half = -1, major = -1, count = -1, ratio = -1;
    // The order must match both the names in build and the values in place, as only the index ties
    // them together.
    std::array<GLint, 13> run{}; // uRA … uStart

    bool build(const char* fragment) {
        const GLuint vs = compile(GL_VERTEX_SHADER, kVertex), fs = compile(GL_FRAGMENT_SHADER, fragment);
        if (vs && fs) {
            id = glCreateProgram();
            glAttachShader(id, vs);
            glAttachShader(id, fs);
            glLinkProgram(id);
            GLint linked = 0;
            glGetProgramiv(id, GL_LINK_STATUS, &linked);
            if (!linked) {
                glDeleteProgram(id);
                id = 0;
            }
        }
        // A linked program keeps what it needs, and an attached shader lives until its program
        // goes, so both handles can be given up here whether or not linking worked.
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        if (!id) return false;
        auto at = [&](const char* name) { return glGetUniformLocation(id, name); };
        viewProj = at("uViewProj");
        model = at("uModel");
        bend = at("uBend");
        colour = at("uColour");
        back = at("uBack");
        dash = at("uDash");
        unit = at("uUnit");
        centre = at("uCentre");
        half = at("uHalf");
        major = at("uMajor");
        count = at("uCount");
        ratio = at("uRatio");
        const char* names[13] = {"uRA", "uRB", "uD", "uP", "uPhiT", "uBeta", "uUA",
                                 "uUB", "uWA", "uL", "uWB", "uTotal", "uStart"};
        for (size_t i = 0; i < run.size(); ++i) run[i] = at(names[i]);
        return true;
    }
};

// A vertex array over one interleaved buffer: position, then optionally the
// normal and the running length.
struct Buffer {
    // Both handles stay 0 when there was nothing to upload; drawing code tests `count` before
    // binding.
    GLuint vao = 0, vbo = 0;
    GLsizei count = 0;
};

// Layout: 3 position floats, `normals` 3 more, `along` 1 more.
Buffer upload(const std::vector<float>& data, bool normals, bool along) {
    Buffer b;
    // Floats per vertex: 3 for the grid, 6 for meshes, 7 for decorations and the overlay.
    const int stride = 3 + (normals ? 3 : 0) + (along ? 1 : 0);
    b.count = static_cast<GLsizei>(data.size() / stride);
    if (b.count == 0) return b;
    glGenVertexArrays(1, &b.vao);
    glGenBuffers(1, &b.vbo);
    glBindVertexArray(b.vao);
    glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    const GLsizei bytes = stride * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, bytes, nullptr);
    if (normals) {
        glEnableVertexAttribArray(1);
        // Byte offsets into the vertex: the normal starts at 12, the running length below at 24,
        // or at 12 when there is no normal.
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, bytes, reinterpret_cast<const void*>(3 * sizeof(float)));
    }
    if (along) {
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, bytes,
                              reinterpret_cast<const void*>((normals ? 6 : 3) * sizeof(float)));
    }
    glBindVertexArray(0);
    return b;
}

void release(Buffer& b) {
    if (b.vbo) glDeleteBuffers(1, &b.vbo);
    if (b.vao) glDeleteVertexArrays(1, &b.vao);
    // Clearing the handles makes a second release do nothing and lets a `vao` test see that the
    // buffer must be made again.
    b = {};
}

struct MeshBuffers {
    Buffer faces, edges;
};

// Faces with flat normals (three vertices each) and the feature edges as
// line pairs (with a normal, so the belt's edges bend too).
MeshBuffers uploadMesh(const MeshData& mesh) {
    std::vector<float> faces;
    // Three vertices of six floats. Corners are repeated for each triangle because each carries
    // that face's own normal.
    faces.reserve(mesh.triangles.size() * 18);
    for (const auto& t : mesh.triangles) {
        const auto n = faceNormal(mesh, t);
        for (int i : t) {
            const auto& p = mesh.positions[i];
            faces.insert(faces.end(), {float(p[0]), float(p[1]), float(p[2]), float(n[0]), float(n[1]), float(n[2])});
        }
    }
    std::vector<float> edges;
    auto vertex = [&](int i) {
        const auto& p = mesh.positions[i];
        edges.insert(edges.end(), {float(p[0]), float(p[1]), float(p[2]), 0.f, 0.f, 1.f});
    };
    for (const MeshEdge& e : mesh.edges) {
        const size_t n = e.ids.size();
        // Splits the chain into separate segments for GL_LINES: four ids give three pairs, and a
        // closed chain gets a fourth from the last id back to the first.
        for (size_t i = 0; i + 1 < n; ++i) vertex(e.ids[i]), vertex(e.ids[i + 1]);
        // With only two ids the closing segment would retrace the one already there.
        if (e.closed && n > 2) vertex(e.ids[n - 1]), vertex(e.ids[0]);
    }
    // Neither buffer holds a running length; the edges are drawn with the dash switched off, so
    // none is needed.
    return {upload(faces, true, false), upload(edges, true, false)};
}

// A stretch of a decoration buffer drawn with one style in one frame.
struct Range {
    // Counted in vertices, not floats, as glDrawArrays takes them.
    GLint first = 0;
    GLsizei count = 0;
    DecorFrame frame = DecorFrame::Position;
    double alpha = 1;
    // An `on` of 0 means a solid line.
    Dash dash;
};

struct DecorBuffers {
    Buffer lines, fills;
    std::vector<Range> lineRanges, fillRanges;
};

bool sameStyle(const Range& a, const Range& b) {
    return a.frame == b.frame && a.alpha == b.alpha && a.dash.on == b.dash.on && a.dash.off == b.dash.off;
}

// Adds a range, or grows the last one when it has the same style: a label's
// strokes and a part's circles of one kind draw in one call.
void addRange(std::vector<Range>& ranges, const Range& r) {
    // Only a range that starts where the last one ends can be merged, since one call draws one
    // unbroken stretch: first 0, count 6 followed by first 6, count 4 becomes first 0, count 10.
    if (r.count <= 0) return;
    if (!ranges.empty() && sameStyle(ranges.back(), r) && ranges.back().first + ranges.back().count == r.first)
        ranges.back().count += r.count;
    else
        ranges.push_back(r);
}

DecorBuffers uploadDecor(const DecorGeometry& g) {
    DecorBuffers out;
    // Lines of one style next to each other, in their first appearance's order.
    std::vector<const DecorLine*> order;
    for (const DecorLine& line : g.lines) order.push_back(&line);
    // Sorting brings equal styles together so that addRange can merge them. Groups come out
    // ordered by frame, then alpha, then dash, and lines with equal keys keep their order from
    // `g.lines`. The pointers stay good because `g` isn't changed.
    std::stable_sort(order.begin(), order.end(), [&](const DecorLine* a, const DecorLine* b) {
        auto key = [](const DecorLine* l) {
            const Dash d = l->style.dash.value_or(Dash{});
            return std::make_tuple(static_cast<int>(l->frame), l->style.alpha, d.on, d.off);
        };
        return key(a) < key(b);
    });
    std::vector<float> lines;
    for (const DecorLine* line : order) {
        Range r;
        // Seven floats per vertex, so this is the index of the line's first vertex.
        r.first = static_cast<GLint>(lines.size() / 7);
        r.frame = line->frame;
        r.alpha = line->style.alpha;
        r.dash = line->style.dash.value_or(Dash{});
        // Each segment gets both its end points, so lines merged into one range aren't joined to
        // each other. The running length goes with each point, which carries the dash across
        // segment borders.
        for (size_t i = 0; i + 1 < line->points.size(); ++i)
            for (size_t k : {i, i + 1}) {
                const Vec3& p = line->points[k];
                const double along = k < line->along.size() ? line->along[k] : 0;
                lines.insert(lines.end(), {float(p.x), float(p.y), float(p.z), 0.f, 0.f, 1.f, float(along)});
            }
        r.count = static_cast<GLsizei>(lines.size() / 7) - r.first;
        addRange(out.lineRanges, r);
    }
    std::vector<float> fills;
    // Fills aren't sorted, so only neighbours of the same style share a call. Their running length
    // is 0 throughout.
    for (const DecorFill& fill : g.fills) {
        Range r;
        r.first = static_cast<GLint>(fills.size() / 7);
        r.frame = fill.frame;
        r.alpha = fill.alpha;
        for (const Vec3& p : fill.triangles)
            fills.insert(fills.end(), {float(p.x), float(p.y), float(p.z), 0.f, 0.f, 1.f, 0.f});
        r.count = static_cast<GLsizei>(fills.size() / 7) - r.first;
        addRange(out.fillRanges, r);
    }
    out.lines = upload(lines, true, true);
    out.fills = upload(fills, true, true);
    return out;
}

void setMatrix(GLint at, const Mat4& m) {
    // The matrix is already stored by columns, hence no transposing in the call below.
    const std::array<float, 16> f = toFloats(m);
    glUniformMatrix4fv(at, 1, GL_FALSE, f.data());
}

void setColour(GLint at, const Rgba& c, double alphaScale = 1) {
    glUniform4f(at, float(c.r), float(c.g), float(c.b), float(c.a * alphaScale));
}

} // namespace

struct GlRenderer3d::Impl {
    // Faces use `lit`, edges, decorations and the overlay use `flat`, and the ground uses `grid`.
    Program lit, flat, grid;
    bool ok = false;
    FrameCache<MeshBuffers> meshes;
    FrameCache<DecorBuffers> decors;
    // Made on first use and refilled on each later draw, unlike the cached buffers.
    Buffer gridQuad, overlay;

    // Stops at the first program that fails; `ok` is then false and render does no more than clear
    // the canvas.
    Impl() { ok = lit.build(kLit) && flat.build(kFlat) && grid.build(kGrid); }

    void releaseEverything() {
        // The caches only hand their values back; the GL objects in them have to be deleted here.
        for (MeshBuffers& m : meshes.clear()) release(m.faces), release(m.edges);
        for (DecorBuffers& d : decors.clear()) release(d.lines), release(d.fills);
        release(gridQuad);
        release(overlay);
        for (Program* p : {&lit, &flat, &grid})
            if (p->id) glDeleteProgram(p->id), p->id = 0;
        ok = false;
    }

    void useProgram(const Program& p, const Mat4& viewProj) {
        glUseProgram(p.id);
        setMatrix(p.viewProj, viewProj);
        // Uniforms keep their values in a program between draws, so the model and the bend are
        // reset; otherwise a belt drawn last would leave its run switched on for the next user.
        setMatrix(p.model, Mat4{});
        glUniform1i(p.bend, 0);
    }

    // The model and, for a belt, its run.
    void place(const Program& p, const Mat4& model, const std::optional<BeltBend>& bend) {
        // The vertex shader turns a strip's x into a place on the run, s = start + x / p. Up to WA
        // it lies on the arc of radius RA about the origin, then on a straight of length L, then
        // on the arc of radius RB about (d, 0) up to WA + L + WB, and beyond that on the straight
        // back. The strip's y becomes the offset along the run's normal.
        setMatrix(p.model, model);
        glUniform1i(p.bend, bend ? 1 : 0);
        if (!bend) return;
        const WrapPath& w = bend->path;
        // Reducing in double first keeps a large start from losing precision as a float. fmod
        // keeps the sign, so with a total of 40 a start of −3 stays −3 and becomes 37 below, while
        // 95 becomes 15.
        double start = w.total > 0 ? std::fmod(bend->start, w.total) : 0;
        if (start < 0) start += w.total;
        const double values[13] = {w.RA, w.RB, w.d, w.p, w.phiT, w.beta, w.uA, w.uB, w.WA, w.L, w.WB, w.total, start};
        for (size_t i = 0; i < 13; ++i) glUniform1f(p.run[i], float(values[i]));
    }

    void drawFaces(const Frame3d& f, const std::vector<MeshBuffers*>& buffers, const Mat4& viewProj, bool colour) {
        // The depth pass and the colour pass both come through here with the same program and
        // matrices; the GL_EQUAL test of the second relies on both giving identical depths.
        useProgram(lit, viewProj);
        const Vec3 back = cameraBasis(f.camera).back;
        glUniform3f(lit.back, float(back.x), float(back.y), float(back.z));
        for (size_t i = 0; i < f.meshes.size(); ++i) {
            // `buffers` runs parallel to `f.meshes`, with null for an entry that has no mesh.
            if (!buffers[i] || !buffers[i]->faces.count) continue;
            place(lit, f.meshes[i].model, f.meshes[i].bend);
            // The plain black is never seen, since colour writes are masked in the depth pass.
            setColour(lit.colour, colour ? f.meshes[i].colour : Rgba{0, 0, 0, 1});
            glBindVertexArray(buffers[i]->faces.vao);
            glDrawArrays(GL_TRIANGLES, 0, buffers[i]->faces.count);
        }
    }

    void drawGrid(const Frame3d& f, const Mat4& viewProj) {
        if (!f.grid) return;
        const GroundGrid& g = *f.grid;
        const float x0 = float(g.cx - g.halfSide), x1 = float(g.cx + g.halfSide);
        const float y0 = float(g.cy - g.halfSide), y1 = float(g.cy + g.halfSide), z = float(g.z);
        const std::vector<float> quad = {x0, y0, z, x1, y0, z, x1, y1, z, x0, y0, z, x1, y1, z, x0, y1, z};
        // The vertex array remembers its buffer and layout, so later calls only replace the
        // buffer's contents.
        if (!gridQuad.vao) gridQuad = upload(quad, false, false);
        glBindBuffer(GL_ARRAY_BUFFER, gridQuad.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quad.size() * sizeof(float)), quad.data(),
                     GL_DYNAMIC_DRAW);
        useProgram(grid, viewProj);
        setColour(grid.colour, f.colours.grid);
        glUniform2f(grid.centre, float(g.cx), float(g.cy));
        glUniform1f(grid.half, float(g.halfSide));
        // With a major spacing of 10 and a count of 4 the shader draws lines every 10, 5 and 2.5
        // mm, each level thinner than the last. An odd count such as 5 has no middle level and
        // gives 10 and 2. A level fades in as its spacing grows from 1.5 to 3.5 pixels.
        glUniform1f(grid.major, float(g.major));
        // The shader divides by this count, so it must not be 0.
        glUniform1f(grid.count, float(std::max(1, g.count)));
        glUniform1f(grid.ratio, float(f.pixelRatio));
        // The quad holds positions only; with their arrays disabled, the normal and running length
        // are read from these constant values.
        glVertexAttrib3f(1, 0, 0, 1);
        glVertexAttrib1f(2, 0);
        glBindVertexArray(gridQuad.vao);
        glDrawArrays(GL_TRIANGLES, 0, 6);
    }

    // Feature edges and decorations, their alpha scaled by `alphaScale`.
    void drawLines(const Frame3d& f, const std::vector<MeshBuffers*>& meshBuffers,
                   const std::vector<DecorBuffers*>& decorBuffers, const Mat4& viewProj, double alphaScale) {
        useProgram(flat, viewProj);
        glUniform2f(flat.dash, 0, 0);
        // Turns the running length from millimetres into canvas pixels: at 0.315 mm per pixel a
        // dash of 6 on and 4 off is about 1.9 mm and 1.3 mm long. The lower bound prevents a
        // division by zero.
        glUniform1f(flat.unit, float(std::max(1e-9, pixelSize(f.camera, f.height))));
        setColour(flat.colour, f.colours.stroke, alphaScale);
        for (size_t i = 0; i < f.meshes.size(); ++i) {
            if (!meshBuffers[i] || !meshBuffers[i]->edges.count) continue;
            place(flat, f.meshes[i].model, f.meshes[i].bend);
            glBindVertexArray(meshBuffers[i]->edges.vao);
            glDrawArrays(GL_LINES, 0, meshBuffers[i]->edges.count);
        }
        // The last mesh may have been a belt, and decorations must not be bent along its run.
        glUniform1i(flat.bend, 0);
        for (size_t i = 0; i < f.decors.size(); ++i) {
            const DecorBuffers* d = decorBuffers[i];
            if (!d) continue;
            // Picks which of the part's two matrices a range follows, so turning marks and fixed
            // guides can share one buffer.
            auto frameOf = [&](DecorFrame which) {
                return which == DecorFrame::Turned ? f.decors[i].turned : f.decors[i].position;
            };
            if (d->lines.count) {
                glBindVertexArray(d->lines.vao);
                for (const Range& r : d->lineRanges) {
                    setMatrix(flat.model, frameOf(r.frame));
                    // Three alphas multiply: the stroke colour's, the style's and the pass's. A
                    // base guide of 0.3 in the hidden pass comes to 0.048 of the stroke's alpha.
                    setColour(flat.colour, f.colours.stroke, r.alpha * alphaScale);
                    glUniform2f(flat.dash, float(r.dash.on), float(r.dash.off));
                    glDrawArrays(GL_LINES, r.first, r.count);
                }
            }
            glUniform2f(flat.dash, 0, 0);
            if (d->fills.count) {
                glBindVertexArray(d->fills.vao);
                for (const Range& r : d->fillRanges) {
                    setMatrix(flat.model, frameOf(r.frame));
                    setColour(flat.colour, f.colours.stroke, r.alpha * alphaScale);
                    glDrawArrays(GL_TRIANGLES, r.first, r.count);
                }
            }
        }
    }

    // The line of action and the contact discs, over everything.
    void drawOverlay(const Frame3d& f, const Mat4& viewProj) {
        const OverlayDraw& o = f.overlay;
        if (o.lines.empty() && o.discs.empty()) return;
        std::vector<float> data;
        auto vertex = [&](const Vec3& p) {
            data.insert(data.end(), {float(p.x), float(p.y), float(p.z), 0.f, 0.f, 1.f, 0.f});
        };
        for (const auto& line : o.lines)
            for (size_t i = 0; i + 1 < line.size(); ++i) vertex(line[i]), vertex(line[i + 1]);
        // Lines come first in the shared buffer and disc triangles after them. One line of two
        // points and two discs give 2 + 2 · 72 = 146 vertices, with the triangles starting at 2.
        const GLsizei lineCount = static_cast<GLsizei>(data.size() / 7);
        constexpr int kDisc = 24;
        for (const Vec3& c : o.discs)
            for (int k = 0; k < kDisc; ++k) {
                const double a0 = 2 * std::numbers::pi * k / kDisc, a1 = 2 * std::numbers::pi * (k + 1) / kDisc;
                vertex(c);
                // The discs lie flat at their centre's z, parallel to the xy plane.
                vertex({c.x + o.discRadius * std::cos(a0), c.y + o.discRadius * std::sin(a0), c.z});
                vertex({c.x + o.discRadius * std::cos(a1), c.y + o.discRadius * std::sin(a1), c.z});
            }
        if (!overlay.vao) overlay = upload(data, true, true);
        glBindBuffer(GL_ARRAY_BUFFER, overlay.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                     GL_DYNAMIC_DRAW);
        useProgram(flat, viewProj);
        glUniform2f(flat.dash, 0, 0);
        glUniform1f(flat.unit, 1);
        setColour(flat.colour, f.colours.accent);
        glBindVertexArray(overlay.vao);
        if (lineCount) glDrawArrays(GL_LINES, 0, lineCount);
        const GLsizei total = static_cast<GLsizei>(data.size() / 7);
        if (total > lineCount) glDrawArrays(GL_TRIANGLES, lineCount, total - lineCount);
    }

    void render(const Frame3d& f) {
        // The limit bounds the number of pixels drawn: an 800 × 600 canvas at a ratio of 3 is
        // rendered at 1600 × 1200.
        const double ratio = std::clamp(f.pixelRatio, 0.25, 2.0);
        const GLsizei W = static_cast<GLsizei>(std::lround(f.width * ratio));
        const GLsizei H = static_cast<GLsizei>(std::lround(f.height * ratio));
        glViewport(0, 0, W, H);
        // glClear obeys the write masks, so both are opened before it.
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0, 0, 0, 0);
        glClearDepthf(1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The canvas is already cleared at this point. Leaving before beginFrame also means that
        // such a frame doesn't age the cached entries.
        if (!ok || W < 1 || H < 1) return;
        meshes.beginFrame();
        decors.beginFrame();

        // The cached pointers stay valid while further entries are added, because the cache is a
        // map and drops nothing before endFrame. A hit never looks at the mesh again, so a changed
        // mesh needs a new key or tolerance. Nulls keep the indices in step with the frame's
        // lists.
        std::vector<MeshBuffers*> meshBuffers;
        for (const MeshDraw& m : f.meshes)
            meshBuffers.push_back(
                m.mesh ? &meshes.use(m.key, m.tol, [&] { return uploadMesh(*m.mesh); }) : nullptr);
        std::vector<DecorBuffers*> decorBuffers;
        for (const DecorDraw& d : f.decors)
            decorBuffers.push_back(
                d.geometry ? &decors.use(d.key, d.tol, [&] { return uploadDecor(*d.geometry); }) : nullptr);

        // The view matrix applies first, then the projection.
        const Mat4 viewProj = projectionMatrix(f.camera, f.width / std::max(1.0, f.height)) * viewMatrix(f.camera);
        glEnable(GL_DEPTH_TEST);
        // Both sides of a face are drawn; the lighting takes the absolute value of the angle's
        // cosine to suit.
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);

        // 1. Depth pre-pass.
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glDepthFunc(GL_LESS);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes the faces slightly back, so that edges and decorations lying exactly on them pass
        // the later GL_LEQUAL test instead of flickering.
        glPolygonOffset(1, 1);
        drawFaces(f, meshBuffers, viewProj, false);
        // 2. Colour on, depth fixed, blending onto a premultiplied canvas.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // From here on the depth buffer holds the nearest body surface, and no later pass may
        // change it.
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        // Colours arrive with plain alpha and leave multiplied by it: a fill of alpha 0.8 on the
        // empty canvas stores 0.8 of its rgb and an alpha of 0.8. A single factor pair for both
        // would square the source alpha.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_POLYGON_OFFSET_FILL);
        // 3. The grid behind the parts.
        glDepthFunc(GL_GREATER);
        // Passes only where a body lies in front, and comes before the faces so that they blend
        // over it.
        drawGrid(f, viewProj);
        // 4. The front-most faces, once per pixel.
        glDepthFunc(GL_EQUAL);
        // The same offset as in the depth pass has to be on again, or no face would match its
        // stored depth.
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Only the nearest surface matches, so translucent faces behind it don't add up.
        drawFaces(f, meshBuffers, viewProj, true);
        glDisable(GL_POLYGON_OFFSET_FILL);
        // 5. The visible grid.
        glDepthFunc(GL_LEQUAL);
        // GL_LEQUAL is the exact complement of the earlier GL_GREATER, so each grid fragment is
        // drawn in just one of the two passes. The line passes below split the same way.
        drawGrid(f, viewProj);
        // 6., 7. Edges and decorations: hidden ones faintly, then visible ones.
        glDepthFunc(GL_GREATER);
        drawLines(f, meshBuffers, decorBuffers, viewProj, kHiddenAlpha);
        glDepthFunc(GL_LEQUAL);
        drawLines(f, meshBuffers, decorBuffers, viewProj, 1);
        // 8. Over everything.
        glDepthFunc(GL_ALWAYS);
        drawOverlay(f, viewProj);
        // 9. Back to the defaults.
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        glBindVertexArray(0);

        // On a sweep frame this hands back entries long unused, none of them drawn just now. It
        // has to follow the drawing, as beginFrame and use set the ages it compares.
        for (MeshBuffers& m : meshes.endFrame()) release(m.faces), release(m.edges);
        for (DecorBuffers& d : decors.endFrame()) release(d.lines), release(d.fills);
    }
};

// Compiles the three programs at once, so the context must be current already.
GlRenderer3d::GlRenderer3d() : impl_(std::make_unique<Impl>()) {}

GlRenderer3d::~GlRenderer3d() {
    // After abandon there is nothing left to release, and no GL call is made.
    if (impl_) impl_->releaseEverything();
}

bool GlRenderer3d::ok() const { return impl_ && impl_->ok; }

void GlRenderer3d::render(const Frame3d& frame) {
    if (impl_) impl_->render(frame);
}

void GlRenderer3d::releaseAll() {
    if (!impl_) return;
    // Empties the caches only; the programs, the grid quad and the overlay stay, so the next
    // render works and uploads its meshes again.
    for (MeshBuffers& m : impl_->meshes.clear()) release(m.faces), release(m.edges);
    for (DecorBuffers& d : impl_->decors.clear()) release(d.lines), release(d.fills);
}

// Drops the handles without deleting the GL objects behind them. Afterwards ok() is false, and
// render and releaseAll do nothing.
void GlRenderer3d::abandon() { impl_.reset(); }

} // namespace cogsmith

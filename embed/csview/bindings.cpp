// The viewer's WebAssembly entry points: one Picture per page element, drawn
// through the element's script object, and the one off-screen WebGL 2 context
// every 3D picture of the page renders through. Each 3D draw renders in the
// lower-left corner of the shared canvas and the element's script copies that
// region into its own canvas at once.
//
// Script object of an element: sceneApply(bytes), sceneTransforms(numbers),
// styleProperty(name) → string, present(width, height).
#include "embed/csview/picture.h"
#include "document/json.h"
#include "views/gl_renderer3d.h"
#include "web/webgl_context.h"

#include <emscripten.h>
#include <emscripten/bind.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace {

using cogsmith::Frame3d;
using cogsmith::GlRenderer3d;
using emscripten::val;

constexpr const char* kCanvas = "!csview-gl";

// A canvas that is never part of the page, known to the GL library by name.
EM_JS(int, cs_make_canvas, (), {
    if (typeof document === 'undefined') return 0;
    var canvas = document.createElement('canvas');
    canvas.width = 1;
    canvas.height = 1;
    specialHTMLTargets['!csview-gl'] = canvas;
    Module['sharedCanvas'] = canvas;
    return 1;
});

EM_JS(void, cs_restored, (), {
    if (Module['onRestored']) Module['onRestored']();
});

EM_JS(void, cs_warn, (const char* text), {
    console.warn('csview.js: ' + UTF8ToString(text));
});

class ElementSink;

// The page's one off-screen WebGL 2 context.
class SharedContext {
public:
    static SharedContext& get() {
        static SharedContext shared;
        return shared;
    }

    bool available() {
        if (!tried_) create();
        return context_ > 0;
    }
    bool makeCurrent() {
        if (!available() || lost_) return false;
        return emscripten_webgl_make_context_current(context_) == EMSCRIPTEN_RESULT_SUCCESS;
    }
    // The canvas only grows: the largest picture drawn so far fits.
    void fit(int width, int height) {
        if (width <= width_ && height <= height_) return;
        width_ = std::max(width, width_);
        height_ = std::max(height, height_);
        emscripten_set_canvas_element_size(kCanvas, width_, height_);
    }
    std::set<ElementSink*>& sinks() { return sinks_; }

private:
    void create() {
        tried_ = true;
        if (!cs_make_canvas()) return;
        const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = cogsmith::createWebGl2Context(kCanvas);
        if (!context) return;
        context_ = context;
        emscripten_set_webglcontextlost_callback(kCanvas, this, false, &SharedContext::lostEvent);
        emscripten_set_webglcontextrestored_callback(kCanvas, this, false, &SharedContext::restoredEvent);
    }
    static EM_BOOL lostEvent(int, const void*, void* self);
    static EM_BOOL restoredEvent(int, const void*, void* self);

    bool tried_ = false;
    bool lost_ = false;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
    int width_ = 1, height_ = 1;
    std::set<ElementSink*> sinks_;
};

// An element's side of the scene: the 2D scene's changes go to its script
// object; 3D frames render through the shared context with the element's own
// renderer (made on first use, dropped when the context dies).
class ElementSink final : public cogsmith::platform::SceneSink {
public:
    explicit ElementSink(val js) : js_(std::move(js)) { SharedContext::get().sinks().insert(this); }
    ~ElementSink() override {
        SharedContext::get().sinks().erase(this);
        if (renderer_ && SharedContext::get().makeCurrent()) renderer_->releaseAll();
    }

    void apply(const std::vector<cogsmith::SceneChange>& changes) override {
        const std::string text = cogsmith::sceneChangesJson(changes);
        js_.call<void>("sceneApply", val(emscripten::typed_memory_view(
                                         text.size(), reinterpret_cast<const unsigned char*>(text.data()))));
    }
    void transforms(const std::vector<double>& packed) override {
        js_.call<void>("sceneTransforms", val(emscripten::typed_memory_view(packed.size(), packed.data())));
    }
    bool can3d() override { return SharedContext::get().available(); }
    void draw3d(const Frame3d& frame) override {
        SharedContext& shared = SharedContext::get();
        if (!shared.makeCurrent()) return;
        if (!renderer_) {
            renderer_ = std::make_unique<GlRenderer3d>();
            if (!renderer_->ok()) {
                renderer_->abandon();
                renderer_.reset();
                return;
            }
        }
        const double ratio = std::clamp(frame.pixelRatio, 0.25, 2.0);
        const int w = static_cast<int>(std::lround(frame.width * ratio));
        const int h = static_cast<int>(std::lround(frame.height * ratio));
        if (w < 1 || h < 1) return;
        shared.fit(w, h);
        renderer_->render(frame);
        js_.call<void>("present", w, h);
    }
    std::string styleProperty(const std::string& name) override {
        val v = js_.call<val>("styleProperty", name);
        return v.isString() ? v.as<std::string>() : std::string();
    }
    // The context died: the renderer's names died with it.
    void abandon() {
        if (renderer_) renderer_->abandon();
        renderer_.reset();
    }

private:
    val js_;
    std::unique_ptr<GlRenderer3d> renderer_;
};

class PictureHandle;
std::set<PictureHandle*>& handles() {
    static std::set<PictureHandle*> all;
    return all;
}

EM_BOOL SharedContext::lostEvent(int, const void*, void* self) {
    auto* shared = static_cast<SharedContext*>(self);
    shared->lost_ = true;
    for (ElementSink* sink : shared->sinks_) sink->abandon();
    return EM_TRUE;
}

// Exceptions stop at the entry points: the element fails with the reason.
template <class F>
auto guarded(const char* what, F&& f, decltype(f()) fallback) -> decltype(f()) {
    try {
        return f();
    } catch (const std::exception& e) {
        cs_warn((std::string(what) + ": " + e.what()).c_str());
    } catch (...) {
        cs_warn(what);
    }
    return fallback;
}

// One element's picture.
class PictureHandle {
public:
    PictureHandle(const std::string& text, val js)
        : sink_(std::move(js)), picture_(cogsmith::decodeContent(text), sink_) {
        handles().insert(this);
    }
    ~PictureHandle() { handles().erase(this); }

    // {warning} for content that cannot be shown, else {mode, speed, width, height}.
    std::string decoded() const {
        return guarded("decoding failed", [&] {
            const std::string warning = cogsmith::contentWarning(picture_.content());
            if (!warning.empty()) return cogsmith::writeJson(cogsmith::Json{{"warning", warning}});
            const cogsmith::Illustration& ill = picture_.illustration();
            return cogsmith::writeJson(cogsmith::Json{{"mode", ill.threeD ? "3d" : "2d"},
                                                      {"speed", ill.speed},
                                                      {"width", ill.width},
                                                      {"height", ill.height}});
        }, std::string(R"({"warning":"the content could not be read"})"));
    }
    std::string build(double width, double height, double ratio) {
        return guarded("build", [&] { return picture_.build(width, height, ratio); },
                       std::string("could not draw the illustration"));
    }
    bool threeD() const { return picture_.threeD(); }
    bool animated() const { return picture_.animated(); }
    std::string hideClasses() const { return picture_.built() ? picture_.hideClasses() : std::string(); }
    val viewBox() const {
        const cogsmith::ViewBox b = picture_.viewBox();
        val out = val::array();
        out.call<void>("push", b.x, b.y, b.w, b.h);
        return out;
    }
    void resize(double width, double height, double ratio) {
        guarded("resize", [&] { picture_.resize(width, height, ratio); return 0; }, 0);
    }
    void draw() {
        guarded("draw", [&] { picture_.draw(); return 0; }, 0);
    }
    void redraw() {
        guarded("draw", [&] { picture_.invalidate(); picture_.draw(); return 0; }, 0);
    }
    void advance(double seconds) {
        guarded("frame", [&] { picture_.advance(seconds); return 0; }, 0);
    }
    void recolour() {
        guarded("colours", [&] { picture_.recolour(); picture_.draw(); return 0; }, 0);
    }
    void invalidate() { picture_.invalidate(); }

private:
    ElementSink sink_;
    cogsmith::Picture picture_;
};

EM_BOOL SharedContext::restoredEvent(int, const void*, void* self) {
    auto* shared = static_cast<SharedContext*>(self);
    shared->lost_ = false;
    shared->width_ = shared->height_ = 1;
    for (PictureHandle* handle : handles()) handle->invalidate();
    cs_restored();
    return EM_TRUE;
}

} // namespace

EMSCRIPTEN_BINDINGS(csview) {
    emscripten::class_<PictureHandle>("Picture")
        .constructor<const std::string&, val>()
        .function("decoded", &PictureHandle::decoded)
        .function("build", &PictureHandle::build)
        .function("threeD", &PictureHandle::threeD)
        .function("animated", &PictureHandle::animated)
        .function("hideClasses", &PictureHandle::hideClasses)
        .function("viewBox", &PictureHandle::viewBox)
        .function("resize", &PictureHandle::resize)
        .function("draw", &PictureHandle::draw)
        .function("redraw", &PictureHandle::redraw)
        .function("advance", &PictureHandle::advance)
        .function("recolour", &PictureHandle::recolour);
    emscripten::function("available3d", +[] { return SharedContext::get().available(); });
}

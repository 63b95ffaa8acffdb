// The application in the page: the editor, driven by the page's script layer
// (assets/platform.js), which also implements the platform for it. The page
// hands a plain script object to the constructor; every call across goes
// through that object, and the page calls back (timers fired, host answers)
// through the methods bound below.
//
// Nothing may escape into the page as an exception (it would arrive as a bare
// number): every bound method catches and writes the failure to the log.
#include "app/desktop_bridge.h"
#include "app/editor.h"
#include "app/platform.h"
#include "app/side_panel.h"
#include "app/web_view_editor.h"
#include "app/web_view_publisher.h"
#include "document/web_views.h"
#include "document/gear_pair.h"
#include "views/gl_renderer3d.h"
#include "web/menu_bindings.h"
#include "web/webgl_context.h"

#include <GLES3/gl3.h>
#include <emscripten/bind.h>
#include <emscripten/html5.h>
#include <emscripten/val.h>

#include <cmath>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cogsmith {
namespace {

using emscripten::val;

// The stage's 3D canvas (index.html).
constexpr const char* kCanvas3d = "#stage3d";


// The platform as the page's script object provides it. The script side
// never throws (each of its functions catches), so a call here either does
// its work or quietly does nothing, as the interfaces promise.
class PagePlatform final : public platform::Storage,
                           public platform::Timers,
                           public platform::Host,
                           public platform::System,
                           public platform::Page,
                           public platform::SceneSink,
                           public platform::PanelSink {
public:
    explicit PagePlatform(val js) : js_(std::move(js)) {}

    // Storage
    std::optional<std::string> read(const std::string& key) override {
        val v = js_.call<val>("storageRead", key);
        if (!v.isString()) return std::nullopt;
        return v.as<std::string>();
    }
    bool write(const std::string& key, const std::string& value) override {
        return js_.call<val>("storageWrite", key, value).as<bool>();
    }

    // Timers: the ids are ours, so a timer the page reports after it was
    // cancelled finds nothing and does nothing.
    double now() override { return js_.call<double>("now"); }
    int start(double delayMs, std::function<void()> fire) override {
        const int id = nextTimer_++;
        timers_[id] = std::move(fire);
        js_.call<void>("timerStart", delayMs, id);
        return id;
    }
    void cancel(int id) override {
        if (timers_.erase(id)) js_.call<void>("timerCancel", id);
    }
    void timerFired(int id) {
        auto it = timers_.find(id);
        if (it == timers_.end()) return;
        std::function<void()> fire = std::move(it->second);
        timers_.erase(it);
        fire();
    }

    // Host: requests are numbered; the page answers each once. Headers
    // cross as JSON text, the body as a view of the bytes the page copies at once.
    bool present() const override { return js_.call<bool>("hostPresent"); }
    void command(const std::string& name, const Json& args, Answer answer) override {
        send(name, args, platform::HostRequest{}, std::move(answer));
    }
    void send(const std::string& name, const Json& args, const platform::HostRequest& request,
              Answer answer) override {
        const int id = nextRequest_++;
        requests_[id] = std::move(answer);
        Json headers = Json::object();
        for (const auto& [key, value] : request.headers) headers[key] = value;
        val body = request.body ? val(emscripten::typed_memory_view(request.body->size(), request.body->data()))
                                : val::undefined();
        js_.call<void>("hostCommand", name, writeJson(args), id, writeJson(headers), body);
    }
    void hostAnswer(int id, const std::string& resultJson, const std::string& error) {
        auto it = requests_.find(id);
        if (it == requests_.end()) return;
        Answer answer = std::move(it->second);
        requests_.erase(it);
        Json result = nullptr;
        if (error.empty() && !resultJson.empty()) {
            std::optional<Json> parsed = parseJson(resultJson);
            if (parsed) result = std::move(*parsed);
        }
        answer(result, error);
    }

    // System
    void copyText(const std::string& text) override { js_.call<void>("copyText", text, 0); }
    // The page's clipboard answers later, through clipboardAnswer.
    void copyToClipboard(const std::string& text, std::function<void(bool)> done) override {
        const int id = nextCopy_++;
        copies_[id] = std::move(done);
        js_.call<void>("copyText", text, id);
    }
    // Web views: the crop box, the sheet and the preview are drawn by the
    // page; assets are read by the page and answered through assetAnswer.
    void cropBox(const std::string& json) override { js_.call<void>("cropBox", json); }
    void showSheet(const std::string& json) override { js_.call<void>("showSheet", json); }
    void showPreview(const std::string& title, int width, int height, const std::string& content,
                     const std::string& configJson) override {
        js_.call<void>("showPreview", title, width, height, content, configJson);
    }
    void loadAsset(const std::string& path, std::function<void(std::optional<std::string>)> done) override {
        const int id = nextAsset_++;
        assets_[id] = std::move(done);
        js_.call<void>("loadAsset", path, id);
    }
    void assetAnswer(int id, const std::string& text, bool ok) {
        auto it = assets_.find(id);
        if (it == assets_.end()) return;
        auto done = std::move(it->second);
        assets_.erase(it);
        done(ok ? std::optional<std::string>(text) : std::nullopt);
    }
    void clipboardAnswer(int id, bool copied) {
        auto it = copies_.find(id);
        if (it == copies_.end()) return;
        std::function<void(bool)> done = std::move(it->second);
        copies_.erase(it);
        if (done) done(copied);
    }
    void openUrl(const std::string& url) override { js_.call<void>("openUrl", url); }
    void log(const std::string& line) override { js_.call<void>("log", line); }

    // Page
    void setRootClass(const std::string& classes) override { js_.call<void>("setRootClass", classes); }
    void setViewBox(double x, double y, double w, double h) override {
        js_.call<void>("setViewBox", x, y, w, h);
    }
    void showMessage(const std::string& title, const std::string& text) override {
        js_.call<void>("showMessage", title, text);
    }
    void saveFile(const std::string& name, const std::string& mime, const std::vector<std::uint8_t>& data) override {
        // The view lives only for this call: the page copies the bytes at once.
        js_.call<void>("saveFile", name, mime, val(emscripten::typed_memory_view(data.size(), data.data())));
    }
    void showDialog(const std::string& title, const std::string& text, const std::string& selectable,
                    const std::string& button) override {
        js_.call<void>("showDialog", title, text, selectable, button);
    }
    std::string locationFragment() override {
        val v = js_.call<val>("locationFragment");
        return v.isString() ? v.as<std::string>() : std::string();
    }
    void showImportDialog(const std::string& title, const std::string& text, const std::string& placeholder,
                          const std::string& note) override {
        js_.call<void>("showImportDialog", title, text, placeholder, note);
    }
    void showStage(const std::string& mode, const std::string& note) override {
        js_.call<void>("showStage", mode, note);
    }
    // Without a desktop host: the page's question box, file chooser and title.
    // The page answers later, through the menu bar (web/menu_bindings.h).
    void ask(const Question& question, std::function<void(const std::string&)> done) override {
        js_.call<void>("ask", writeJson(questionJson(question)), answers_.button(std::move(done)));
    }
    void chooseFile(const std::string& accept, std::size_t maxBytes,
                    std::function<void(std::optional<ChosenFile>)> done) override {
        js_.call<void>("chooseFile", accept, answers_.file(std::move(done)), static_cast<double>(maxBytes));
    }
    void setTitle(const std::string& title) override { js_.call<void>("setTitle", title); }
    PageAnswers& answers() { return answers_; }

    // Scene sink
    void apply(const std::vector<SceneChange>& changes) override {
        if (changes.empty()) return;
        // The text crosses as a view of its bytes that the page decodes at once:
        // handing it over as a string would scan a rebuilt object's long text
        // byte by byte in script, twice.
        const std::string text = sceneChangesJson(changes);
        js_.call<void>("sceneApply", val(emscripten::typed_memory_view(
                                         text.size(), reinterpret_cast<const unsigned char*>(text.data()))));
    }
    // Panel sink
    void apply(const std::vector<PanelChange>& changes) override {
        if (!changes.empty()) js_.call<void>("panelApply", panelChangesJson(changes));
    }
    void tools(const std::vector<PanelChange>& changes) override {
        if (!changes.empty()) js_.call<void>("toolsApply", panelChangesJson(changes));
    }
    void corner(const std::string& infoJson, bool manual, const std::string& theme) override {
        js_.call<void>("cornerApply", infoJson, manual, theme);
    }

    void transforms(const std::vector<double>& packed) override {
        if (!packed.empty())
            js_.call<void>("sceneTransforms", val(emscripten::typed_memory_view(packed.size(), packed.data())));
    }

    // The 3D view draws into the stage's canvas through a WebGL 2 context,
    // made on first use; without one the view is unavailable (the note).
    bool can3d() override {
        if (!triedContext_) createContext();
        return context_ > 0;
    }
    void draw3d(const Frame3d& frame) override {
        if (!makeCurrent()) return;
        const double ratio = std::clamp(frame.pixelRatio, 0.25, 2.0);
        const int w = static_cast<int>(std::lround(frame.width * ratio));
        const int h = static_cast<int>(std::lround(frame.height * ratio));
        if (w != bufferW_ || h != bufferH_) {
            emscripten_set_canvas_element_size(kCanvas3d, w, h);
            bufferW_ = w;
            bufferH_ = h;
        }
        renderer_->render(frame);
    }
    std::string styleProperty(const std::string& name) override {
        val v = js_.call<val>("styleProperty", name);
        return v.isString() ? v.as<std::string>() : std::string();
    }
    // Draws the frame again and reads the canvas at CSS pixel positions (the
    // page's tests): [[r, g, b, a], ...] in 0 … 255, premultiplied.
    Json sample3d(const Frame3d& frame, const Json& points) {
        Json out = Json::array();
        if (!makeCurrent()) return out;
        draw3d(frame);
        const double ratio = std::clamp(frame.pixelRatio, 0.25, 2.0);
        for (const Json& p : points) {
            if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number()) {
                out.push_back(nullptr);
                continue;
            }
            const int x = static_cast<int>(std::floor(p[0].get<double>() * ratio));
            const int y = bufferH_ - 1 - static_cast<int>(std::floor(p[1].get<double>() * ratio));
            unsigned char rgba[4] = {0, 0, 0, 0};
            if (x >= 0 && y >= 0 && x < bufferW_ && y < bufferH_)
                glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
            out.push_back(Json::array({rgba[0], rgba[1], rgba[2], rgba[3]}));
        }
        return out;
    }
    // Heard once the lost context is back: everything is drawn again.
    void onContextRestored(std::function<void()> restored) { restored_ = std::move(restored); }
    bool contextLost() const { return lost_; }

private:
    void createContext() {
        triedContext_ = true;
        const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = createWebGl2Context(kCanvas3d);
        if (!context) return;
        emscripten_webgl_make_context_current(context);
        auto renderer = std::make_unique<GlRenderer3d>();
        if (!renderer->ok()) {
            log("cogsmith: the 3D view's shaders did not build; 3D is unavailable");
            renderer->abandon();
            emscripten_webgl_destroy_context(context);
            return;
        }
        context_ = context;
        renderer_ = std::move(renderer);
        emscripten_set_webglcontextlost_callback(kCanvas3d, this, false, &PagePlatform::contextLostEvent);
        emscripten_set_webglcontextrestored_callback(kCanvas3d, this, false, &PagePlatform::contextRestoredEvent);
    }
    bool makeCurrent() {
        if (context_ <= 0 || lost_ || !renderer_) return false;
        return emscripten_webgl_make_context_current(context_) == EMSCRIPTEN_RESULT_SUCCESS;
    }
    // A lost context draws nothing; its names died with it. Asking for the
    // default to be prevented lets the browser restore it.
    static EM_BOOL contextLostEvent(int, const void*, void* self) {
        auto* page = static_cast<PagePlatform*>(self);
        page->lost_ = true;
        if (page->renderer_) page->renderer_->abandon();
        page->renderer_.reset();
        return EM_TRUE;
    }
    static EM_BOOL contextRestoredEvent(int, const void*, void* self) {
        auto* page = static_cast<PagePlatform*>(self);
        if (emscripten_webgl_make_context_current(page->context_) != EMSCRIPTEN_RESULT_SUCCESS) return EM_TRUE;
        auto renderer = std::make_unique<GlRenderer3d>();
        if (!renderer->ok()) return EM_TRUE;
        page->renderer_ = std::move(renderer);
        page->lost_ = false;
        page->bufferW_ = page->bufferH_ = -1; // the canvas keeps its size; set it again anyway
        if (page->restored_) page->restored_();
        return EM_TRUE;
    }

    val js_;
    bool triedContext_ = false;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
    bool lost_ = false;
    std::unique_ptr<GlRenderer3d> renderer_;
    int bufferW_ = -1, bufferH_ = -1;
    std::function<void()> restored_;
    int nextTimer_ = 1;
    std::map<int, std::function<void()>> timers_;
    int nextRequest_ = 1;
    std::map<int, Answer> requests_;
    int nextCopy_ = 1;
    std::map<int, std::function<void(bool)>> copies_;
    int nextAsset_ = 1;
    std::map<int, std::function<void(std::optional<std::string>)>> assets_;
    PageAnswers answers_;
};

// The editor with its platform, as the page sees it.
class App {
public:
    explicit App(val js)
        : page_(std::make_unique<PagePlatform>(std::move(js))),
          platform_{*page_, *page_, *page_, *page_, *page_, *page_} {
        guard("create", [&] {
            editor_ = std::make_unique<Editor>(platform_);
            // Before start: the bridge's session restore is the start's first step.
            bridge_ = std::make_unique<DesktopBridge>(*editor_, platform_);
            views_ = std::make_unique<WebViewEditor>(*editor_, platform_);
            publisher_ = std::make_unique<WebViewPublisher>(*editor_, *views_, platform_);
            panel_ = std::make_unique<SidePanelView>(*editor_, *page_);
            panel_->attachWebViews(*views_, *publisher_);
            editor_->addMenuActions({{"pro_new_view", [this] { views_->addNew(); }},
                                     {"pro_websites", [this] { publisher_->openWebsites(); }}});
            menuBar_ = std::make_unique<MenuBarBinding>(*editor_, platform_, page_->answers());
            page_->onContextRestored([this] { editor_->view3d().invalidate(); });
        });
    }

    void start() {
        guard("start", [&] { editor_->start(); });
    }
    bool ready() const { return editor_ && editor_->ready(); }
    void frame(double nowMs) {
        guard("frame", [&] { editor_->frame(nowMs); });
    }
    void setCanvasSize(double width, double height) {
        guard("resize", [&] {
            editor_->setCanvasSize(width, height);
            views_->refreshBox();
        });
    }
    // The crop box: where the stage tools end, a handle's drag ("start",
    // "move" with the offset in pixels, "end"), the lock.
    void setStageTools(double bottom) {
        guard("resize", [&] { views_->setToolsBottom(bottom); });
    }
    void cropDrag(const std::string& handle, const std::string& phase, double dx, double dy, bool shift) {
        guard("crop box", [&] {
            if (phase == "start") {
                if (const std::optional<CropHandle> h = cropHandleFromName(handle)) views_->startHandleDrag(*h);
            } else if (phase == "move") {
                views_->moveHandleDrag(dx, dy, shift);
            } else {
                views_->endHandleDrag();
            }
        });
    }
    void cropLock() {
        guard("crop box", [&] {
            if (const std::optional<int> id = views_->selected())
                views_->setLocked(!findWebView(editor_->doc(), *id)->value("locked", false));
        });
    }
    void assetAnswer(int id, const std::string& text, bool ok) {
        guard("asset", [&] { page_->assetAnswer(id, text, ok); });
    }
    // {selected, box}: the selected web view and its crop box (the tests).
    std::string webViewsJson() const {
        std::string out = "null";
        guard("web views", [&] {
            const std::optional<CropLayout> box = views_->cropLayout();
            out = writeJson(Json{{"selected", views_->selected() ? Json(*views_->selected()) : Json()},
                                 {"box", box ? Json{{"x", box->x}, {"y", box->y}, {"w", box->w}, {"h", box->h}}
                                             : Json()}});
        });
        return out;
    }
    void setWindowWidth(double width) {
        guard("resize", [&] { editor_->setWindowWidth(width); });
    }
    bool keyDown(const std::string& key, bool ctrl, bool meta, bool alt, bool shift, const std::string& focus,
                 bool modalOpen) {
        bool handled = false;
        guard("key", [&] {
            KeyPress press{key, ctrl, meta, alt, shift, focus, modalOpen};
            handled = editor_->handleKey(press);
        });
        return handled;
    }
    // Stage input in canvas pixels; an object id below 1 means none.
    void wheel(double deltaY, bool ctrl, double x, double y) {
        guard("wheel", [&] { editor_->wheel(deltaY, ctrl, x, y); });
    }
    void pointerDown(int button, double x, double y, int objectId, const std::string& member) {
        guard("pointer", [&] {
            editor_->pointerDown(button, x, y, objectId > 0 ? std::optional<int>(objectId) : std::nullopt, member);
        });
    }
    void pointerMove(double x, double y) {
        guard("pointer", [&] { editor_->pointerMove(x, y); });
    }
    void pointerUp() {
        guard("pointer", [&] { editor_->pointerUp(); });
    }
    void pointerCancel() {
        guard("pointer", [&] { editor_->pointerCancel(); });
    }
    void doubleClick() {
        guard("double click", [&] { editor_->doubleClick(); });
    }
    // The 3D canvas's pointer, in CSS pixels from its top left; the presses
    // and moves answer the pointer state to show ("handle" or "").
    std::string press3d(int button, bool shift, double x, double y) {
        std::string out;
        guard("pointer", [&] { out = editor_->view3d().press(button, shift, x, y); });
        return out;
    }
    std::string move3d(double x, double y) {
        std::string out;
        guard("pointer", [&] { out = editor_->view3d().move(x, y); });
        return out;
    }
    void release3d() {
        guard("pointer", [&] { editor_->view3d().release(); });
    }
    void cancel3d() {
        guard("pointer", [&] { editor_->view3d().cancel(); });
    }
    void wheel3d(double deltaY, bool ctrl) {
        guard("wheel", [&] { editor_->view3d().wheel(deltaY, ctrl); });
    }
    void doubleClick3d() {
        guard("double click", [&] { editor_->view3d().doubleClick(); });
    }
    void setPixelRatio(double ratio) {
        guard("resize", [&] { editor_->view3d().setPixelRatio(ratio); });
    }
    // What the tests look at: {available, triangles, lost, layer, frame, grid,
    // camera: {target, yaw, pitch, dist, ortho}, parts: [{id, x, y, top,
    // radius}]}.
    std::string view3dJson() const {
        std::string out = "null";
        guard("3d view", [&] {
            const View3d& v = editor_->view3d();
            const Camera3d& c = v.orbit().camera();
            Json parts = Json::array();
            for (const Part3d& p : v.parts())
                parts.push_back(Json{{"id", p.id}, {"x", p.x}, {"y", p.y}, {"top", topHeight(p)}, {"radius", p.mesh.radius}});
            Json pair = nullptr;
            if (const PairScene* scene = v.pairScene()) {
                const double theta = editor_->thetas().empty() ? 0 : editor_->thetas().front();
                const std::array<double, 2> angles = scene->angles(theta);
                Json markers = Json::array();
                const FaceContext context{editor_->model().design().settings.unitSystem};
                for (const PairMarker& m : scene->markers(theta, context))
                    markers.push_back(Json{{"member", m.member},
                                           {"at", Json::array({m.centre.x, m.centre.y, m.centre.z})}});
                pair = Json{{"id", editor_->selectedPair() ? Json(*editor_->selectedPair()) : Json()},
                            {"type", std::string(pairTypeName(scene->pair().type()))},
                            {"angles", Json::array({angles[0], angles[1]})},
                            {"rates", Json::array({scene->model().turns[0].rate, scene->model().turns[1].rate})},
                            {"theta", theta},
                            {"markers", markers}};
            }
            const Frame3d* f = v.lastFrame();
            size_t triangles = 0;
            if (f)
                for (const MeshDraw& m : f->meshes) triangles += m.mesh ? m.mesh->triangles.size() : 0;
            out = writeJson(Json{{"available", v.available()},
                                 {"triangles", triangles},
                                 {"lost", page_->contextLost()},
                                 {"layer", v.layer() ? Json(*v.layer()) : Json()},
                                 {"frame", f ? f->number : 0},
                                 {"grid", f && f->grid.has_value()},
                                 {"camera", Json{{"target", Json::array({c.target.x, c.target.y, c.target.z})},
                                                 {"yaw", c.yaw},
                                                 {"pitch", c.pitch},
                                                 {"dist", c.dist},
                                                 {"ortho", c.ortho}}},
                                 {"parts", parts},
                                 {"pair", pair}});
        });
        return out;
    }
    // Where a world point shows on the 3D canvas as last drawn (the frame
    // sample3d reads): [x, y] in CSS pixels, or null behind the eye.
    std::string project3d(double x, double y, double z) const {
        std::string out = "null";
        guard("3d project", [&] {
            const View3d& v = editor_->view3d();
            const Frame3d* f = v.lastFrame();
            const Camera3d& camera = f ? f->camera : v.orbit().camera();
            const double w = f ? f->width : v.orbit().canvasWidth();
            const double h = f ? f->height : v.orbit().canvasHeight();
            auto at = projectToCanvas(camera, {x, y, z}, w, h);
            if (at) out = writeJson(Json::array({at->x, at->y}));
        });
        return out;
    }
    // Reads the 3D canvas at CSS pixel positions, given as JSON [[x, y], ...].
    std::string sample3d(const std::string& pointsJson) {
        std::string out = "[]";
        guard("3d sample", [&] {
            const Frame3d* f = editor_->view3d().lastFrame();
            std::optional<Json> points = parseJson(pointsJson);
            if (f && points && points->is_array()) out = writeJson(page_->sample3d(*f, *points));
        });
        return out;
    }
    // An event of the side panel's widget `key`; answers {"ok": true} or
    // {"ok": false, "message": why} for the field to show.
    std::string panelEvent(const std::string& key, const std::string& event, const std::string& text, bool shift) {
        std::string out = R"({"ok":false,"message":"The panel is not ready"})";
        guard("panel", [&] {
            Status done = panel_->event({key, event, text, shift, std::nullopt});
            out = writeJson(done.ok() ? Json{{"ok", true}} : Json{{"ok", false}, {"message", done.message()}});
        });
        return out;
    }
    // Sets one field of an object as an undoable edit; the value comes as JSON.
    bool editField(int objectId, const std::string& field, const std::string& valueJson) {
        bool done = false;
        guard("edit", [&] {
            std::optional<Json> value = parseJson(valueJson);
            if (!value || !findObject(editor_->doc(), objectId)) return;
            editor_->edit("f:" + std::to_string(objectId) + ":" + field, [&](Document& d) {
                if (Json* object = findObject(d, objectId)) (*object)[field] = *value;
            });
            done = true;
        });
        return done;
    }
    // {x, y, w, h, px}: the view box in scene units and mm per pixel.
    std::string viewJson() const {
        std::string out;
        guard("view", [&] {
            const Stage& s = editor_->navigation();
            const ViewBox& v = s.view();
            out = writeJson(Json{{"x", v.x}, {"y", v.y}, {"w", v.w}, {"h", v.h}, {"px", s.px()}});
        });
        return out;
    }
    // {thetas, stopped, selectedId}
    std::string stateJson() const {
        std::string out;
        guard("state", [&] {
            const Document& d = editor_->doc();
            out = writeJson(Json{{"thetas", editor_->thetas()},
                                 {"stopped", editor_->clock().stopped},
                                 {"selectedId", d.contains("selectedId") ? d["selectedId"] : Json()}});
        });
        return out;
    }
    bool runCommand(const std::string& id) {
        bool done = false;
        guard("command " + id, [&] { done = editor_->runCommand(id); });
        return done;
    }
    void pageHidden() {
        guard("page hidden", [&] { editor_->pageHidden(); });
    }
    void timerFired(int id) {
        guard("timer", [&] { page_->timerFired(id); });
    }
    void hostAnswer(int id, const std::string& resultJson, const std::string& error) {
        guard("host answer", [&] { page_->hostAnswer(id, resultJson, error); });
    }
    void clipboardAnswer(int id, bool copied) {
        guard("clipboard", [&] { page_->clipboardAnswer(id, copied); });
    }
    // An event from the desktop host; payloadJson is "null" when there is none.
    void hostEvent(const std::string& name, const std::string& payloadJson) {
        guard("host event " + name, [&] {
            if (bridge_) bridge_->hostEvent(name, payloadJson);
        });
    }
    // The location's fragment changed.
    void openLinkFromLocation() {
        guard("link", [&] { editor_->openLinkFromLocation(); });
    }
    // "Open" in the import dialog: {close, message}.
    std::string importLink(const std::string& pasted) {
        std::string out = R"({"close":false,"message":""})";
        guard("import", [&] {
            const Editor::ImportAnswer answer = editor_->importLink(pasted);
            out = writeJson(Json{{"close", answer.close}, {"message", answer.message}});
        });
        return out;
    }
    // {viewMode, info, help, canUndo, canRedo}: what the tests look at.
    std::string uiJson() const {
        std::string out;
        guard("ui", [&] {
            out = writeJson(Json{{"viewMode", editor_->viewMode()},
                                 {"info", editor_->infoOpen()},
                                 {"help", editor_->helpOpen()},
                                 {"canUndo", editor_->history().undoSize() > 0},
                                 {"canRedo", editor_->history().redoSize() > 0}});
        });
        return out;
    }
    // The page's own menu bar (shown only without a desktop host); the
    // application keeps it.
    MenuBarBinding* menuBar() { return menuBar_.get(); }
    std::string rootClass() const {
        std::string out;
        guard("root class", [&] { out = editor_->rootClass(); });
        return out;
    }
    // The current document as compact JSON (the page's test handle and the
    // console use it).
    std::string documentJson() const {
        std::string out;
        guard("document", [&] { out = writeJson(editor_->doc()); });
        return out;
    }

private:
    // Runs one entry point; a failure becomes a log line instead of a throw.
    template <typename F>
    void guard(const std::string& what, F&& body) const {
        try {
            if (!editor_ && what != "create") return;
            body();
        } catch (const std::exception& e) {
            page_->log("cogsmith: " + what + " failed: " + e.what());
        } catch (...) {
            page_->log("cogsmith: " + what + " failed");
        }
    }

    std::unique_ptr<PagePlatform> page_;
    platform::Platform platform_;
    std::unique_ptr<Editor> editor_;
    std::unique_ptr<DesktopBridge> bridge_;
    std::unique_ptr<WebViewEditor> views_;
    std::unique_ptr<WebViewPublisher> publisher_;
    std::unique_ptr<SidePanelView> panel_;
    std::unique_ptr<MenuBarBinding> menuBar_;
};

} // namespace
} // namespace cogsmith

EMSCRIPTEN_BINDINGS(cogsmith_app) {
    using cogsmith::App;
    emscripten::class_<App>("App")
        .constructor<emscripten::val>()
        .function("start", &App::start)
        .function("ready", &App::ready)
        .function("frame", &App::frame)
        .function("setCanvasSize", &App::setCanvasSize)
        .function("setWindowWidth", &App::setWindowWidth)
        .function("keyDown", &App::keyDown)
        .function("runCommand", &App::runCommand)
        .function("wheel", &App::wheel)
        .function("pointerDown", &App::pointerDown)
        .function("pointerMove", &App::pointerMove)
        .function("pointerUp", &App::pointerUp)
        .function("pointerCancel", &App::pointerCancel)
        .function("doubleClick", &App::doubleClick)
        .function("press3d", &App::press3d)
        .function("move3d", &App::move3d)
        .function("release3d", &App::release3d)
        .function("cancel3d", &App::cancel3d)
        .function("wheel3d", &App::wheel3d)
        .function("doubleClick3d", &App::doubleClick3d)
        .function("setPixelRatio", &App::setPixelRatio)
        .function("view3dJson", &App::view3dJson)
        .function("project3d", &App::project3d)
        .function("sample3d", &App::sample3d)
        .function("editField", &App::editField)
        .function("panelEvent", &App::panelEvent)
        .function("viewJson", &App::viewJson)
        .function("stateJson", &App::stateJson)
        .function("pageHidden", &App::pageHidden)
        .function("timerFired", &App::timerFired)
        .function("hostAnswer", &App::hostAnswer)
        .function("clipboardAnswer", &App::clipboardAnswer)
        .function("assetAnswer", &App::assetAnswer)
        .function("setStageTools", &App::setStageTools)
        .function("cropDrag", &App::cropDrag)
        .function("cropLock", &App::cropLock)
        .function("webViewsJson", &App::webViewsJson)
        .function("hostEvent", &App::hostEvent)
        .function("openLinkFromLocation", &App::openLinkFromLocation)
        .function("importLink", &App::importLink)
        .function("uiJson", &App::uiJson)
        .function("rootClass", &App::rootClass)
        .function("documentJson", &App::documentJson)
        .function("menuBar", &App::menuBar, emscripten::allow_raw_pointers());
}

/*
 * Keeps a document's web views and the stage in step, in both directions. Selecting a view pushes
 * its stored look, drives, motion, pose and framing onto the stage; from then on a timer loop
 * compares the stage with the record and writes differences back as edits. Both directions meet in
 * rounded JSON signatures of the framing and look last applied: documentChanged() applies the
 * record again only when it no longer matches them, so the loop stores a new signature before it
 * makes its edit. The applying_ flag silences both paths while a view is being added or applied.
 */
#include "app/web_view_editor.h"

#include "document/gear_pair.h"
#include "document/numbers.h"
#include "document/web_views.h"

#include <algorithm>
#include <cmath>

namespace cogsmith {

namespace {

constexpr const char* kCropKey = "cs3.pro.crop";
constexpr const char* kDisplayKeys[] = {"grid",       "guides",      "labels",      "centerMarks",
                                        "curveTypes", "bezierNodes", "lineOfAction"};

// A framing or a look as compared: its JSON with every number to 6
// significant digits.
Json rounded6(const Json& value) {
    // Only floats are rounded; integers, strings, booleans and null pass unchanged, and containers
    // are rebuilt element by element. This hides the last-digit noise of values that went through
    // tan and atan on the way to the stage and back: 12.3456781 and 12.3456779 both become
    // 12.3457.
    if (value.is_number_float()) return roundSignificant(value.get<double>(), 6);
    if (!value.is_array() && !value.is_object()) return value;
    Json out = value;
    for (auto it = out.begin(); it != out.end(); ++it) *it = rounded6(*it);
    return out;
}
std::string signature(const Json& value) { return writeJson(rounded6(value)); }

// The drives as a web view keeps them: id, rpm and back-and-forth.
Json drivesOf(const Document& doc) {
    Json out = Json::array();
    auto list = doc.find("drives");
    if (list == doc.end() || !list->is_array()) return out;
    for (const Json& d : *list) {
        Json own{{"id", d.value("id", 0)}, {"rpm", d.value("rpm", 0.0)}};
        if (d.contains("backForth")) own["backForth"] = d["backForth"];
        out.push_back(std::move(own));
    }
    return out;
}

// The parts of a web view that make its framing.
Json framingOf(const Json& view) {
    // A record without a mode compares as 2D. Framing keys that are absent stay absent, as they do
    // in what framingIn() builds.
    Json out{{"mode", view.value("mode", "2d")}};
    for (const char* key : {"view2d", "view3d", "fallback2d"})
        if (view.contains(key)) out[key] = view[key];
    return out;
}

Json lookOf(const Json& view) {
    Json out = Json::object();
    // A missing key becomes null, which is also what currentLook() gives for no selection, so a
    // record without "sel" matches a stage with nothing selected.
    for (const char* key : {"display", "sel", "vis", "sel3d"}) out[key] = view.contains(key) ? view[key] : Json();
    return out;
}

Json* webViewIn(Document& doc, std::optional<int> id) { return id ? findWebView(doc, *id) : nullptr; }

// For "size" and id 7 this gives "webview-size:7". The panel's size fields spell out the same key,
// so the two must change together.
std::string editKey(const char* what, int id) { return std::string("webview-") + what + ":" + std::to_string(id); }

} // namespace

WebViewEditor::WebViewEditor(Editor& editor, platform::Platform& platform) : editor_(editor), platform_(platform) {
    // Every edit hands the document's drives to the selected web view.
    editor_.addEditHook([this](Document& doc) {
        // The hook writes into the document being edited, so the drives travel in the same edit as
        // the change that touched them. With nothing selected, or the record gone, it does
        // nothing.
        if (Json* view = webViewIn(doc, selected_)) (*view)["drives"] = drivesOf(doc);
    });
    editor_.onChange([this] { documentChanged(); });
    editor_.addKeyHandler([this](const KeyPress& key) {
        if (key.key != "Escape" || !selected_) return false;
        select(std::nullopt);
        return true;
    });
}

// Looks the record up afresh at each call. Don't hold the pointer across an edit, which may move
// the record.
const Json* WebViewEditor::current() const { return selected_ ? findWebView(editor_.doc(), *selected_) : nullptr; }

int WebViewEditor::boxWidth() const { return current() ? current()->value("w", 640) : 640; }
int WebViewEditor::boxHeight() const { return current() ? current()->value("h", 360) : 360; }

std::optional<CropLayout> WebViewEditor::cropLayout() const {
    const Json* view = current();
    if (!view) return std::nullopt;
    const StageView stage = editor_.stage();
    return cogsmith::cropLayout(stage.canvasWidth, stage.canvasHeight, toolsBottom_, boxWidth(), boxHeight(),
                                view->value("name", ""));
}

std::pair<double, double> WebViewEditor::boxPixels() const {
    const std::optional<CropLayout> layout = cropLayout();
    if (!layout) return {boxWidth(), boxHeight()};
    return {layout->w, layout->h};
}

// ---- What the stage shows ----

Json WebViewEditor::captureFraming() const { return framingIn(boxWidth(), boxHeight(), boxPixels()); }

Json WebViewEditor::framingIn(int w, int h, std::pair<double, double> box) const {
    const double bw = box.first, bh = box.second;
    const View3d& view3d = editor_.view3d();
    if (editor_.viewMode() == "3d" && view3d.available()) {
        const Camera3d& c = view3d.orbit().camera();
        const double H3 = std::max(1.0, view3d.orbit().canvasHeight());
        // Half the height the box covers at distance 1: the camera's own half-height, cut to the
        // box's share of the canvas. With tan(fov/2) = 0.5 and a box 180 px high on a 360 px
        // canvas, k is 0.25 and the stored fov is 2·atan(0.25), about 0.49. At dist 100, a 640 by
        // 360 view then gets a fallback width of 2·100·0.25·640/360, about 88.9.
        const double k = std::tan(c.fov / 2) * bh / H3;
        return Json{{"mode", "3d"},
                    {"view3d", Json{{"target", Json::array({c.target.x, c.target.y, c.target.z})},
                                    {"yaw", c.yaw},
                                    {"pitch", c.pitch},
                                    {"dist", c.dist},
                                    {"fov", 2 * std::atan(k)},
                                    {"ortho", c.ortho},
                                    {"level", view3d.layer().value_or(0)}}},
                    {"fallback2d", Json{{"c", Json::array({c.target.x, c.target.y})},
                                        {"w", 2 * c.dist * k * w / h}}}};
    }
    const StageView stage = editor_.stage();
    // The stored centre has y running up, hence the minus sign. The width is the box's pixels
    // times the scene length of one pixel: a 320 px box at 0.25 per pixel stores 80.
    const double cx = stage.x + stage.w / 2, cy = -(stage.y + stage.h / 2); // scene y runs down
    return Json{{"mode", "2d"}, {"view2d", Json{{"c", Json::array({cx, cy})}, {"w", bw * stage.px()}}}};
}

Json WebViewEditor::currentLook() const {
    const Json& settings = editor_.doc().contains("settings") ? editor_.doc()["settings"] : Json::object();
    Json display = Json::object();
    // A setting the document lacks counts as on, so every display key is present in the look that
    // gets compared.
    for (const char* key : kDisplayKeys) display[key] = settings.value(key, true);
    const std::optional<int> sel = selectedObject(editor_.doc());
    const std::optional<int> pair = editor_.selectedPair();
    return Json{{"display", display},
                {"sel", sel ? Json(*sel) : Json()},
                {"vis", settings.value("visibility", "all")},
                {"sel3d", pair ? Json(*pair) : Json()}};
}

// ---- Adding, selecting, removing ----

void WebViewEditor::addNew() {
    int w = 640, h = 360;
    if (auto stored = platform_.storage.read(kCropKey)) {
        if (auto crop = parseJson(*stored); crop && crop->is_object()) {
            // Stored numbers are clamped before use; text that doesn't parse, or isn't an object,
            // leaves 640 by 360.
            w = clampWebViewSize(numberOr(*crop, "W", 640));
            h = clampWebViewSize(numberOr(*crop, "H", 360));
        }
    }
    const int id = nextWebViewId(editor_.doc());
    const std::string name = nextWebViewName(editor_.doc());
    const StageView stage = editor_.stage();
    // The member cropLayout() measures the selected view, which isn't this one yet, so the box is
    // laid out directly from the new size and name.
    const CropLayout box = cogsmith::cropLayout(stage.canvasWidth, stage.canvasHeight, toolsBottom_, w, h, name);
    Json view{{"id", id}, {"name", name}, {"w", w}, {"h", h}, {"speed", editor_.running() ? 1 : 0},
              {"thetas", editor_.thetas()}, {"drives", drivesOf(editor_.doc())}, {"locked", false}};
    const Json look = currentLook();
    for (auto it = look.begin(); it != look.end(); ++it) view[it.key()] = it.value();
    const Json framing = framingIn(w, h, {box.w, box.h});
    for (auto it = framing.begin(); it != framing.end(); ++it) view[it.key()] = it.value();
    // Keeps documentChanged() from acting on the edit below while selected_ still names the
    // previous view. selected_ moves on only after the edit, once the new record exists to be
    // found.
    applying_ = true;
    editor_.edit(std::nullopt, [&](Document& doc) {
        if (!doc.contains("illustrations") || !doc["illustrations"].is_array()) doc["illustrations"] = Json::array();
        doc["illustrations"].push_back(view);
    });
    selected_ = id;
    editor_.setFitArea(std::pair<double, double>(box.w, box.h));
    editor_.setViewLocked(false);
    applying_ = false;
    // These match the record just written, so the next change notice doesn't apply the view to the
    // stage it was taken from.
    appliedFraming_ = signature(framing);
    appliedLook_ = signature(look);
    seenFraming_.reset();
    startLoop();
    notify();
}

void WebViewEditor::select(std::optional<int> id) {
    const Json* view = id ? findWebView(editor_.doc(), *id) : nullptr;
    // An id that is no longer in the document is treated like none: the present selection is let
    // go.
    if (!view) {
        letGo();
        return;
    }
    selected_ = id;
    apply(*view);
    startLoop();
    notify();
}

void WebViewEditor::letGo() {
    const bool had = selected_.has_value();
    // Cleared first, so that whatever the calls below set off finds no view to record into. The
    // fit area and lock are released even when nothing was selected, but listeners hear only of a
    // real change.
    selected_.reset();
    drag_.reset();
    seenFraming_.reset();
    stopLoop();
    editor_.setFitArea(std::nullopt);
    editor_.setViewLocked(false);
    if (had) notify();
}

// Applies a web view: box, look, drives, motion, pose and framing.
void WebViewEditor::apply(const Json& view) {
    applying_ = true;
    // The copy also preserves the view's own drives: an edit made in applyLook() can run the hook,
    // which puts the document's present drives into the record before takeDrives() is reached.
    const Json copy = view; // the edits below may move the record
    editor_.setFitArea(std::pair<double, double>(boxPixels()));
    editor_.setViewLocked(copy.value("locked", false));
    applyLook(copy);
    if (copy.contains("drives")) editor_.takeDrives(copy["drives"]);
    if ((copy.value("speed", 0) == 1) != editor_.running()) editor_.togglePlay();
    if (copy.contains("thetas") && copy["thetas"].is_array()) {
        std::vector<double> angles;
        // An entry that isn't a number becomes 0 instead of being dropped, so the angles after it
        // keep their positions.
        for (const Json& t : copy["thetas"]) angles.push_back(t.is_number() ? t.get<double>() : 0.0);
        editor_.setPose(angles);
    }
    restoreFraming(copy);
    // Taken from the record and not from the stage, because documentChanged() compares them with
    // the record.
    appliedFraming_ = signature(framingOf(copy));
    appliedLook_ = signature(lookOf(copy));
    seenFraming_.reset();
    applying_ = false;
}

void WebViewEditor::applyLook(const Json& view) {
    const Json look = lookOf(view);
    if (look["display"].is_object())
        for (const char* key : kDisplayKeys)
            if (look["display"].contains(key) && look["display"][key].is_boolean())
                editor_.editSettings(key, look["display"][key]);
    if (look["vis"].is_string()) editor_.editSettings("visibility", look["vis"]);
    // A stored pair wins over a stored object. Either is selected only if it still exists in the
    // document; otherwise the selection is cleared.
    if (look["sel3d"].is_number_integer() && findPair(editor_.doc(), look["sel3d"].get<int>()))
        editor_.selectPair(look["sel3d"].get<int>());
    else if (look["sel"].is_number_integer() && findObject(editor_.doc(), look["sel"].get<int>()))
        editor_.select(look["sel"].get<int>());
    else
        editor_.select(std::nullopt);
}

void WebViewEditor::restoreFraming(const Json& view) {
    const double bh = boxPixels().second;
    View3d& view3d = editor_.view3d();
    // A stored 3D framing wins whenever 3D is available, whatever the mode says; the mode matters
    // only on the 2D path below.
    const Json* v3 = view.contains("view3d") && view["view3d"].is_object() ? &view["view3d"] : nullptr;
    if (v3 && view3d.available()) {
        editor_.setViewMode("3d");
        const bool ortho = v3->value("ortho", true);
        const std::string projection = ortho ? "axonometric" : "perspective";
        if (editor_.doc()["settings"].value("projection", "axonometric") != projection)
            editor_.editSettings("projection", projection);
        Camera3d c = view3d.orbit().camera();
        const Json& t = (*v3)["target"];
        if (t.is_array() && t.size() == 3)
            c.target = {t[0].get<double>(), t[1].get<double>(), t[2].get<double>()};
        c.yaw = numberOr(*v3, "yaw", c.yaw);
        c.pitch = numberOr(*v3, "pitch", c.pitch);
        c.ortho = ortho;
        const double fovF = numberOr(*v3, "fov", c.fov);
        const double H3 = std::max(1.0, view3d.orbit().canvasHeight());
        const double scale = std::tan(c.fov / 2) * bh / H3;
        // Undoes framingIn(): the camera keeps its own fov, and the distance makes up for the
        // difference so that the box shows the same height at the target. With a stored dist of
        // 100 and tan(fovF/2) = 0.25, a camera with tan(fov/2) = 0.5 and a box filling a quarter
        // of the canvas height, scale is 0.125 and dist becomes 200.
        const double dist = numberOr(*v3, "dist", c.dist) * std::tan(fovF / 2) / scale;
        if (std::isfinite(dist) && dist > 0) c.dist = dist;
        view3d.setCamera(c, integerOr(*v3, "level", 0), false);
        return;
    }
    const std::string mode = view.value("mode", "2d");
    const char* key = view.contains("view2d") ? "view2d" : "fallback2d";
    // A record that isn't 3D and has no 2D framing leaves the stage as it is. A 3D record reaches
    // this point when 3D can't be shown, and uses its fallback2d.
    if (mode != "3d" && !view.contains("view2d")) return;
    editor_.setViewMode("2d");
    if (!view.contains(key) || !view[key].is_object()) return;
    const Json& f = view[key];
    const double w = numberOr(f, "w", 0);
    if (!(w > 0) || !f.contains("c") || !f["c"].is_array() || f["c"].size() != 2) return;
    const double cx = f["c"][0].get<double>(), cy = f["c"][1].get<double>();
    // Only the width is stored; the height follows from the view's proportions. A width of 160 at
    // 640 by 360 gives 90.
    const double h = w * boxHeight() / boxWidth();
    editor_.showWorld(WorldRect{cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2});
}

void WebViewEditor::removeSelected() {
    if (!selected_) return;
    const int id = *selected_;
    // Let go before the edit, so that neither the edit hook nor documentChanged() works on the
    // record being erased. The id was copied above because this clears selected_.
    letGo();
    editor_.edit(std::nullopt, [&](Document& doc) {
        Json& list = doc["illustrations"];
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].value("id", 0) == id) {
                list.erase(i);
                break;
            }
    });
}

void WebViewEditor::clear() {
    if (!editor_.doc().contains("illustrations") || editor_.doc()["illustrations"].empty()) return;
    letGo();
    editor_.edit(std::nullopt, [](Document& doc) { doc["illustrations"] = Json::array(); });
}

// ---- Properties ----

void WebViewEditor::rename(const std::string& typed) {
    if (!current()) return;
    const int id = *selected_;
    const std::string name = webViewName(typed, editor_.doc(), id);
    if (name == current()->value("name", "")) return;
    // The edit's notice updates the box's head and the panel.
    editor_.edit(editKey("name", id), [&](Document& doc) { (*findWebView(doc, id))["name"] = name; });
}

void WebViewEditor::setSize(double width, double height) {
    if (!current()) return;
    const int id = *selected_;
    const int w = clampWebViewSize(width), h = clampWebViewSize(height);
    // Compared after clamping, so dragging a handle on past the limit makes no further edits.
    if (w == boxWidth() && h == boxHeight()) return;
    editor_.edit(editKey("size", id), [&](Document& doc) {
        Json& view = *findWebView(doc, id);
        view["w"] = w;
        view["h"] = h;
    });
    rememberSize();
}

void WebViewEditor::setAnimated(bool animated) {
    if (!current()) return;
    const int id = *selected_;
    if (animated != editor_.running()) editor_.togglePlay();
    // The record is read again after the toggle and edited only if it still disagrees.
    if (current()->value("speed", 0) == (animated ? 1 : 0)) return;
    editor_.edit(editKey("motion", id), [&](Document& doc) { (*findWebView(doc, id))["speed"] = animated ? 1 : 0; });
}

void WebViewEditor::setLocked(bool locked) {
    if (!current()) return;
    const int id = *selected_;
    // The stage is set before the comparison, so it follows the request even when the record
    // already holds this value.
    editor_.setViewLocked(locked);
    if (current()->value("locked", false) == locked) return;
    editor_.edit(editKey("lock", id), [&](Document& doc) { (*findWebView(doc, id))["locked"] = locked; });
}

void WebViewEditor::storePose() {
    if (!current()) return;
    const int id = *selected_;
    const Json pose = editor_.thetas();
    if (current()->value("thetas", Json::array()) == pose) return;
    editor_.edit(editKey("pose", id), [&](Document& doc) { (*findWebView(doc, id))["thetas"] = pose; });
}

void WebViewEditor::startHandleDrag(CropHandle handle) {
    const std::optional<CropLayout> layout = cropLayout();
    if (!layout) return;
    // The size and scale are frozen at the start. Each move is an offset from that point, so
    // working from the current size would count earlier movement twice, and the layout's scale may
    // change as the box grows.
    drag_ = Drag{handle, boxWidth(), boxHeight(), layout->scale};
}

void WebViewEditor::moveHandleDrag(double dx, double dy, bool shift) {
    if (!drag_) return;
    const auto [w, h] = dragSize(drag_->handle, drag_->w, drag_->h, dx, dy, drag_->scale, shift);
    setSize(w, h);
}

// ---- Keeping the selected web view up to date ----

void WebViewEditor::startLoop() {
    if (timer_) return;
    timer_ = platform_.timers.start(kTickMs, [this] {
        // The timer is started anew for each run. Its id is dropped before tick(), so a letGo() in
        // there has no spent timer to cancel and startLoop() below isn't stopped by its own guard.
        timer_.reset();
        tick();
        if (selected_) startLoop();
    });
}

void WebViewEditor::stopLoop() {
    if (timer_) platform_.timers.cancel(*timer_);
    timer_.reset();
}

void WebViewEditor::tick() {
    const Json* view = current();
    if (!view || applying_) return;
    // While a glide is running the view is still on its way, so nothing is recorded until it ends.
    if (editor_.navigation().gliding() || editor_.view3d().orbit().gliding()) return;
    const int id = *selected_;
    const int speed = editor_.running() ? 1 : 0;
    // Motion comes first, then look, then framing, with at most one of them edited per tick; what
    // remains is picked up by a later one.
    if (view->value("speed", 0) != speed) {
        editor_.edit(editKey("motion", id), [&](Document& doc) { (*findWebView(doc, id))["speed"] = speed; });
        return;
    }
    const Json look = currentLook();
    if (signature(look) != signature(lookOf(*view))) {
        // Set before the edit: documentChanged() would otherwise see a look it doesn't know and
        // apply the whole view again.
        appliedLook_ = signature(look);
        editor_.edit(editKey("look", id), [&](Document& doc) {
            Json& v = *findWebView(doc, id);
            for (auto it = look.begin(); it != look.end(); ++it) v[it.key()] = it.value();
        });
        return;
    }
    // A lock holds only the framing; motion and look were already recorded above.
    if (view->value("locked", false)) return;
    const Json framing = captureFraming();
    const std::string seen = signature(framing);
    if (seen == signature(framingOf(*view))) {
        seenFraming_.reset();
        return;
    }
    // A new framing must be seen on two ticks running. If the ticks capture A, B, B, the first two
    // only remember what they saw and the third records B, which spares an edit for every step of
    // a pan.
    if (seenFraming_ != seen) {
        seenFraming_ = seen; // wait for the view to settle
        return;
    }
    recordFraming(framing);
}

void WebViewEditor::recordFraming(const Json& framing) {
    const int id = *selected_;
    appliedFraming_ = signature(framing);
    seenFraming_.reset();
    editor_.edit(editKey("frame", id), [&](Document& doc) {
        Json& v = *findWebView(doc, id);
        // The old framing goes first: a view3d left behind by a 2D recording would be preferred by
        // restoreFraming() at the next selection.
        for (const char* key : {"view2d", "view3d", "fallback2d"}) v.erase(key);
        for (auto it = framing.begin(); it != framing.end(); ++it) v[it.key()] = it.value();
    });
}

// After any change of the document: an undone web view is let go, one whose
// framing or look was changed (undo) is applied again.
void WebViewEditor::documentChanged() {
    if (applying_ || !selected_) return;
    const Json* view = current();
    if (!view) {
        letGo();
        return;
    }
    // The panel hears of the change from the editor itself; only the box is
    // the page's to update here.
    if (signature(framingOf(*view)) != appliedFraming_ || signature(lookOf(*view)) != appliedLook_) {
        apply(*view);
        sendBox();
        return;
    }
    // The edit hook keeps the two equal, so a difference means the record's drives changed some
    // other way, such as by undo. The record wins, with applying_ set so that taking the drives
    // doesn't lead back in here.
    if (view->contains("drives") && (*view)["drives"] != drivesOf(editor_.doc())) {
        applying_ = true;
        editor_.takeDrives((*view)["drives"]);
        applying_ = false;
    }
    // The edit may have changed the view's size, so the stage is fitted to the box again.
    editor_.setFitArea(std::pair<double, double>(boxPixels()));
    sendBox();
}

void WebViewEditor::setToolsBottom(double px) {
    if (px == toolsBottom_) return;
    toolsBottom_ = px;
    refreshBox();
}

void WebViewEditor::refreshBox() {
    if (!selected_) return;
    editor_.setFitArea(std::pair<double, double>(boxPixels()));
    sendBox();
}

void WebViewEditor::rememberSize() {
    if (!current()) return;
    platform_.storage.write(kCropKey, writeJson(Json{{"W", boxWidth()}, {"H", boxHeight()}}));
}

void WebViewEditor::notify() {
    sendBox();
    // Iterates over a copy, so a listener may register another one without upsetting the loop.
    const auto copy = listeners_;
    for (const auto& listener : copy)
        if (listener) listener();
}

void WebViewEditor::sendBox() {
    std::string box;
    // A layout exists only with a current view, so current() can't be null inside. With none
    // selected the string stays empty, and that is what the page receives.
    if (const std::optional<CropLayout> layout = cropLayout()) {
        const bool locked = current()->value("locked", false);
        box = writeJson(Json{{"x", layout->x},
                             {"y", layout->y},
                             {"w", layout->w},
                             {"h", layout->h},
                             {"head", layout->head},
                             {"locked", locked},
                             {"lockTip", locked ? "Locked: the view can't be moved (click to unlock)"
                                                : "Lock the view: no more zoom, pan or turn"}});
    }
    // The page hears only of a changed box, so callers may call this freely after any change.
    if (box != shownBox_) {
        shownBox_ = box;
        platform_.page.cropBox(box);
    }
}

} // namespace cogsmith

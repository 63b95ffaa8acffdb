#include "app/editor.h"

#include "exchange/export_file.h"
#include "exchange/export_parts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace cogsmith {

namespace {

constexpr const char* kDocumentKey = "cs3.document";
constexpr const char* kViewClassKey = "cs3.viewclass";
constexpr double kStoreDelayMs = 400;

// The display switches in the order their hide classes appear on the page root.
constexpr std::pair<const char*, const char*> kHideClasses[] = {
    {"grid", "hide-grid"},         {"guides", "hide-guides"},         {"labels", "hide-labels"},
    {"centerMarks", "hide-marks"}, {"curveTypes", "hide-curves"},     {"bezierNodes", "hide-nodes"},
    {"lineOfAction", "hide-loa"}};

// The local store may be full, disabled or broken in a way the runtime reports
// by throwing; the document still lives in memory, so every failure is dropped.
std::optional<std::string> readStored(platform::Storage& storage, const std::string& key) {
    try {
        return storage.read(key);
    } catch (...) {
        return std::nullopt;
    }
}

void writeStored(platform::Storage& storage, const std::string& key, const std::string& value) {
    try {
        storage.write(key, value);
    } catch (...) {
    }
}

void notifyAll(const std::vector<std::function<void()>>& listeners) {
    // A copy: a listener may subscribe another one while being called.
    const auto copy = listeners;
    for (const auto& listener : copy)
        if (listener) listener();
}

std::optional<int> selectedObject(const Document& doc) {
    if (!doc.contains("selectedId") || !doc["selectedId"].is_number_integer()) return std::nullopt;
    const int id = doc["selectedId"].get<int>();
    return findObject(doc, id) ? std::optional<int>(id) : std::nullopt;
}

int rootObject(const Document& doc) { return integerOr(doc, "rootId", 1); }

bool settingOn(const Document& doc, const std::string& key) {
    const Json settings = doc.contains("settings") && doc["settings"].is_object() ? doc["settings"] : Json::object();
    auto it = settings.find(key);
    if (it != settings.end() && it->is_boolean()) return it->get<bool>();
    // Absent or malformed: the switch stands as a new document has it.
    const Json defaults = defaultSettings();
    auto d = defaults.find(key);
    return d != defaults.end() && d->is_boolean() && d->get<bool>();
}

// Plain base64 with padding: how file bytes travel to the host's save dialog.
std::string base64(const std::vector<std::uint8_t>& data) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    for (size_t i = 0; i < data.size(); i += 3) {
        const size_t n = std::min<size_t>(3, data.size() - i);
        std::uint32_t v = std::uint32_t(data[i]) << 16;
        if (n > 1) v |= std::uint32_t(data[i + 1]) << 8;
        if (n > 2) v |= std::uint32_t(data[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += n > 1 ? kAlphabet[(v >> 6) & 63] : '=';
        out += n > 2 ? kAlphabet[v & 63] : '=';
    }
    return out;
}

} // namespace

Editor::Editor(platform::Platform& platform) : platform_(platform), doc_(defaultDocument()), scene_(tree_) {
    motion_.doc = &doc_;
    motion_.geometry = &geo_;
}

void Editor::start() {
    // The theme first, so nothing is ever shown in the wrong colours.
    lastRootClass_ = readStored(platform_.storage, kViewClassKey).value_or("blueprint");
    if (lastRootClass_.empty()) lastRootClass_ = "blueprint";
    platform_.page.setRootClass(lastRootClass_);

    Document document = defaultDocument();
    if (auto text = readStored(platform_.storage, kDocumentKey)) {
        if (auto parsed = parseJson(*text)) {
            NormaliseResult normalised = normaliseDocument(*parsed);
            if (normalised.ok) document = std::move(normalised.document);
        }
    }
    doc_ = std::move(document);
    motion_.angles.clear();
    refresh();
    zoomToFitAll();
    ready_ = true;
    if (platform_.host.present()) {
        platform::System& system = platform_.system;
        platform_.host.command("frontend_ready", Json::object(), [&system](const Json&, const std::string& error) {
            if (!error.empty()) system.log("frontend_ready: " + error);
        });
    }
}

void Editor::edit(const std::optional<std::string>& key, const Change& change) {
    history_.record(writeJson(doc_), key, platform_.timers.now());
    change(doc_);
    refresh();
}

void Editor::editSettings(const std::string& key, const Json& value) {
    const bool viewOnly = std::find(kViewSettings.begin(), kViewSettings.end(), key) != kViewSettings.end();
    if (!viewOnly) {
        edit("settings:" + key, [&](Document& d) { d["settings"][key] = value; });
        return;
    }
    if (!doc_.contains("settings") || !doc_["settings"].is_object()) doc_["settings"] = Json::object();
    doc_["settings"][key] = value;
    refresh();
}

void Editor::replaceDocument(Document document, bool resetHistory, bool fit) {
    if (resetHistory) history_.clear();
    else history_.record(writeJson(doc_), std::nullopt, platform_.timers.now());
    doc_ = std::move(document);
    // The other design starts at rest; the clock's speed state stays as it is.
    motion_.angles.assign(motion_.angles.size(), 0.0);
    motion_.play.clear();
    motion_.slack.reset();
    motion_.hand.reset();
    motion_.dirs.clear();
    clock_.handCoordinate.reset();
    clock_.runTimes.clear();
    clock_.backForthOn.clear();
    clock_.throwing = false;
    hand_ = HandState{};
    refresh();
    if (fit) zoomToFitAll();
}

void Editor::newDocument() {
    Document fresh = defaultDocument();
    if (doc_.contains("settings")) copyViewSettings(fresh["settings"], doc_["settings"]);
    replaceDocument(std::move(fresh), true, true);
}

void Editor::undo() {
    auto snapshot = history_.undo(writeJson(doc_));
    if (!snapshot) return;
    auto parsed = parseJson(*snapshot);
    if (!parsed) return;
    // The view belongs to the user, not to the design's past.
    if (doc_.contains("settings")) copyViewSettings((*parsed)["settings"], doc_["settings"]);
    doc_ = std::move(*parsed);
    refresh();
}

void Editor::redo() {
    auto snapshot = history_.redo(writeJson(doc_));
    if (!snapshot) return;
    auto parsed = parseJson(*snapshot);
    if (!parsed) return;
    if (doc_.contains("settings")) copyViewSettings((*parsed)["settings"], doc_["settings"]);
    doc_ = std::move(*parsed);
    refresh();
}

void Editor::select(std::optional<int> id) {
    if (id && findObject(doc_, *id)) doc_["selectedId"] = *id;
    else doc_["selectedId"] = nullptr;
    syncScene();
    scheduleStore();
    notifyAll(listeners_);
}

void Editor::addChild(const std::string& type) {
    const int parent = selectedObject(doc_).value_or(rootObject(doc_));
    // Tried on a copy first: a refused addition must not leave an empty undo step.
    Document next = doc_;
    if (!cogsmith::addChild(next, parent, type)) return;
    edit(std::nullopt, [&](Document& d) { d = std::move(next); });
}

void Editor::removeSelected() {
    const auto selected = selectedObject(doc_);
    if (!selected || *selected == rootObject(doc_)) return;
    const int id = *selected;
    edit(std::nullopt, [id](Document& d) { removeSubtree(d, id); });
}

void Editor::clearAll() {
    edit(std::nullopt, [](Document& d) { clearDocument(d); });
}

void Editor::changeType(const std::string& type) {
    const auto selected = selectedObject(doc_);
    if (!selected) return;
    const Json* object = findObject(doc_, *selected);
    if (!object || stringOr(*object, "type", "") == type) return;
    if (!canChangeType(doc_, *selected, type).ok) return;
    const int id = *selected;
    edit(std::nullopt, [&](Document& d) { cogsmith::changeType(d, id, type, bank_); });
}

void Editor::refresh() {
    geo_ = buildTrainGeometry(doc_, cache_); // sweeps the cache of parts no longer used
    motion_.kinematics = placeTrain(doc_, geo_, motion_.dirs, motion_.hand, motion_.slack ? &*motion_.slack : nullptr);
    syncDriveAngles(doc_, motion_.angles);
    if (motion_.dirs.size() > motion_.angles.size()) motion_.dirs.resize(motion_.angles.size());
    const LostMotionUpdate update = updateLostMotion(motion_, clock_.handCoordinate);
    if (!update.active) clock_.handCoordinate.reset();
    loads_ = computeLoads(doc_, geo_, motion_.kinematics);

    const std::string classes = rootClass();
    if (classes != lastRootClass_) {
        lastRootClass_ = classes;
        platform_.page.setRootClass(classes);
        writeStored(platform_.storage, kViewClassKey, classes);
    }

    syncScene();
    scheduleStore();
    notifyAll(listeners_);
}

void Editor::syncScene() {
    scene_.sync(doc_, geo_, motion_.kinematics);
    auto changes = tree_.takeChanges();
    if (!changes.empty()) platform_.scene.apply(changes);
}

void Editor::frame(double nowMs) {
    if (!ready_) return; // nothing is placed before the start sequence
    // The hand moves with the clock's own frame interval.
    double dt = clock_.lastTime ? (nowMs - *clock_.lastTime) / 1000 : 0;
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    dt = std::min(dt, 0.1);
    frameStep(clock_, motion_, nowMs);
    handStep(hand_, clock_, motion_, dt);
    stage_.step(nowMs);
    syncView();
    scene_.frame(doc_, geo_, motion_.kinematics, motion_.angles, stage(), clock_.stopped);
    auto changes = tree_.takeChanges();
    if (!changes.empty()) platform_.scene.apply(changes);
    auto packed = tree_.takeTransforms();
    if (!packed.empty()) platform_.scene.transforms(packed);
}

void Editor::togglePlay() { cogsmith::togglePlay(clock_, motion_); }

void Editor::freeze() { cogsmith::freeze(clock_); }

void Editor::resetAnimation() { cogsmith::resetAnimation(clock_, motion_); }

void Editor::setCanvasSize(double width, double height) {
    stage_.setCanvas(width, height);
}

StageView Editor::stage() const {
    const ViewBox& v = stage_.view();
    const double W = stage_.canvasWidth() > 0 ? stage_.canvasWidth() : 1;
    const double H = stage_.canvasHeight() > 0 ? stage_.canvasHeight() : 1;
    return StageView{v.x, v.y, v.w, v.h, W, H};
}

void Editor::syncView() {
    const ViewBox& v = stage_.view();
    if (shownView_ && shownView_->x == v.x && shownView_->y == v.y && shownView_->w == v.w && shownView_->h == v.h)
        return;
    shownView_ = v;
    platform_.page.setViewBox(v.x, v.y, v.w, v.h);
}

void Editor::zoomToFitAll() { zoom("all", false); }

void Editor::zoom(const std::string& mode, bool animate) {
    if (stage_.locked()) return;
    const double now = platform_.timers.now();
    if (mode == "100") {
        // One millimetre shows as one millimetre on a 96-pixel-per-inch screen.
        stage_.setScale(25.4 / 96, animate, now);
    } else {
        auto bounds = fitBounds(doc_, geo_, motion_.kinematics, mode);
        if (!bounds) return; // nothing with a size to fit
        stage_.setView(*bounds, animate, now);
    }
    syncView();
}

void Editor::wheel(double deltaY, bool ctrl, double x, double y) {
    stage_.wheel(deltaY, ctrl, x, y);
    syncView();
}

void Editor::pointerDown(int button, double x, double y, std::optional<int> objectId, const std::string& member) {
    if (stage_.pressed()) return; // a second button while dragging changes nothing
    const double now = platform_.timers.now();
    bool turning = false;
    if (button == 0 && objectId && !member.empty())
        turning = startTurn(hand_, clock_, motion_, *objectId, member, stage_.clientToWorld(x, y), now);
    stage_.press(button, x, y, turning);
    pressedId_ = stage_.pressed() ? objectId : std::nullopt;
}

void Editor::pointerMove(double x, double y) {
    const Stage::Move move = stage_.move(x, y);
    if (move.turnPoint) moveTurn(hand_, *move.turnPoint, platform_.timers.now());
}

void Editor::pointerUp() {
    if (!stage_.pressed()) return;
    const std::optional<int> pressed = pressedId_;
    pressedId_.reset();
    const Stage::Release release = stage_.release();
    if (release.endTurn) endTurn(hand_, clock_, motion_, platform_.timers.now());
    if (!release.click) return;
    // Clicking the selected object lets it go; empty stage deselects too.
    if (!pressed || selectedObject(doc_) == pressed) select(std::nullopt);
    else select(pressed);
}

void Editor::pointerCancel() {
    if (!stage_.pressed()) return;
    pressedId_.reset();
    if (stage_.release().endTurn) endTurn(hand_, clock_, motion_, platform_.timers.now());
}

void Editor::doubleClick() { zoom("all", true); }

void Editor::pageHidden() {
    if (storeTimer_) {
        platform_.timers.cancel(*storeTimer_);
        storeTimer_.reset();
    }
    storeNow();
}

std::string Editor::rootClass() const {
    std::string theme = "blueprint";
    if (doc_.contains("settings") && doc_["settings"].is_object()) {
        const std::string stored = stringOr(doc_["settings"], "theme", "blueprint");
        if (stored == "light" || stored == "blueprint" || stored == "dark") theme = stored;
    }
    std::string classes = theme;
    for (const auto& [key, hide] : kHideClasses)
        if (!settingOn(doc_, key)) classes += std::string(" ") + hide;
    return classes;
}

int Editor::onChange(std::function<void()> listener) {
    listeners_.push_back(std::move(listener));
    return static_cast<int>(listeners_.size()) - 1;
}

void Editor::scheduleStore() {
    if (storeTimer_) platform_.timers.cancel(*storeTimer_);
    storeTimer_ = platform_.timers.start(kStoreDelayMs, [this] {
        storeTimer_.reset();
        storeNow();
    });
}

void Editor::storeNow() { writeStored(platform_.storage, kDocumentKey, writeJson(doc_)); }

// ---- The command table ----

bool Editor::runCommand(const std::string& id) {
    bool done = true;
    auto exportAs = [this](std::string_view format, std::string_view scope) {
        ExportFileResult result = exportFile(doc_, geo_, motion_.kinematics, motion_.angles, selectedObject(doc_),
                                             format, scope);
        if (!result.ok()) {
            platform_.page.showMessage(std::string(kExportTitle), result.message);
            return;
        }
        if (platform_.host.present()) {
            platform::System& system = platform_.system;
            const Json args{{"name", result.fileName}, {"mime", result.mime}, {"data", base64(result.data)}};
            platform_.host.command("save_export", args, [&system](const Json&, const std::string& error) {
                if (!error.empty()) system.log("save_export: " + error);
            });
        } else {
            platform_.page.saveFile(result.fileName, result.mime, result.data);
        }
    };
    static constexpr const char* kSwitches[] = {"grid",       "guides",      "labels",       "centerMarks",
                                                "curveTypes", "bezierNodes", "lineOfAction", "lostMotion"};

    if (id == "new" || id == "close") newDocument();
    else if (id == "undo") undo();
    else if (id == "redo") redo();
    else if (id == "export_svg_all") exportAs("svg", "all");
    else if (id == "export_svg_selected") exportAs("svg", "selected");
    else if (id == "export_dxf_all") exportAs("dxf", "all");
    else if (id == "export_dxf_selected") exportAs("dxf", "selected");
    else if (id == "export_stl_selected") exportAs("stl", "selected");
    else if (id == "export_obj_selected") exportAs("obj", "selected");
    else if (id == "view_2d") {
        // The stage only has the 2D view so far.
    } else if (id == "zoom_all") zoom("all", true);
    else if (id == "zoom_selection") zoom("selection", true);
    else if (id == "zoom_connection") zoom("connection", true);
    else if (id == "zoom_100") zoom("100", true);
    else if (id == "theme_light" || id == "theme_blueprint" || id == "theme_dark") editSettings("theme", id.substr(6));
    else if (id == "units_metric" || id == "units_imperial") editSettings("unitSystem", id.substr(6));
    else if (id == "website") platform_.system.openUrl("https://cogsmith.app/");
    else {
        done = false;
        for (const char* key : kSwitches)
            if (id == std::string("set_") + key) {
                editSettings(key, !settingOn(doc_, key));
                done = true;
                break;
            }
        if (!done) platform_.system.log("menu: nothing for " + id);
    }
    // Menu state hook: the host bridge listens through onChange and sends the
    // menu state again after every command, acted on or not.
    notifyAll(listeners_);
    return done;
}

// ---- The keyboard ----

bool Editor::handleKey(const KeyPress& key) {
    if (key.modalOpen) return false;
    if (key.ctrl || key.meta || key.alt) return false; // the host's accelerators
    if (key.focus == "text" || key.focus == "list") return false;
    const std::string& k = key.key;
    if (k == "Delete" || k == "Backspace") {
        removeSelected();
        return true;
    }
    if (k == " ") {
        togglePlay();
        return true;
    }
    static constexpr std::pair<const char*, const char*> kZoomKeys[] = {
        {"f", "all"}, {"F", "all"}, {"s", "selection"}, {"S", "selection"},
        {"c", "connection"}, {"C", "connection"}, {"1", "100"}};
    for (const auto& [name, mode] : kZoomKeys)
        if (k == name) {
            zoom(mode, true);
            return true;
        }
    if (k == "Escape") {
        select(std::nullopt);
        return true;
    }
    return false; // info and help come later
}

} // namespace cogsmith

/*
 * Runs the application around one JSON document: commands, keys and pointer input change the
 * document or the view, and the scene, the storage and the listeners follow. Changes to the design
 * go through edit(), which records an undo snapshot, applies the change and calls refresh();
 * selections, view settings and the view record are written without an undo step. Apart from that,
 * frame() advances the clock, the hand and the picture. start() has to come first: it loads the
 * stored document and runs the start steps, and until finishStart() sets ready_, frame() and
 * captureView() do nothing.
 */
#include "app/editor.h"

#include "document/gear_pair.h"
#include "document/numbers.h"
#include "exchange/export_file.h"
#include "exchange/export_parts.h"
#include "exchange/pair_export.h"
#include "exchange/share_link.h"
#include "views/scene_readouts.h"

#include <algorithm>
#include <set>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <utility>

namespace cogsmith {

namespace {

// These keys name what is already in users' storage; under a changed key, the stored value would
// no longer be found.
constexpr const char* kDocumentKey = "cs3.document";
constexpr const char* kViewClassKey = "cs3.viewclass";
constexpr const char* kInfoKey = "cs3.info";
constexpr const char* kHelpKey = "cs3.help";
constexpr const char* kPairTypeKey = "cs3.pro.gear3dtype";
constexpr double kStoreDelayMs = 400;
// A pan or zoom does not notify anybody by itself; the view is compared with its last state at
// this interval instead.
constexpr double kViewPollMs = 1000;
// Below the import dialog's buttons in the desktop program, whose File menu opens files.
constexpr std::string_view kDesktopImportNote = "A Cogsmith 2 or 3 file goes through File · Open…";
// What the stage shows in 3D while this runtime has no 3D renderer.
constexpr const char* kNo3dNote =
    "This browser has no WebGL2, so the 3D preview can't be shown.\n"
    "The 3D properties on the left still work and are used by the exports.";

// Walking the copy keeps the loop valid when push_back() moves the original vector. A listener
// added during a round is first called in the next one.
void notifyAll(const std::vector<std::function<void()>>& listeners) {
    // A copy: a listener may subscribe another one while being called.
    const auto copy = listeners;
    for (const auto& listener : copy)
        if (listener) listener();
}

int rootObject(const Document& doc) { return integerOr(doc, "rootId", 1); }

// A key found neither in the document nor in the default settings counts as off.
bool settingOn(const Document& doc, const std::string& key) {
    const Json settings = doc.contains("settings") && doc["settings"].is_object() ? doc["settings"] : Json::object();
    auto it = settings.find(key);
    if (it != settings.end() && it->is_boolean()) return it->get<bool>();
    // Absent or malformed: the switch stands as a new document has it.
    const Json defaults = defaultSettings();
    auto d = defaults.find(key);
    return d != defaults.end() && d->is_boolean() && d->get<bool>();
}


} // namespace

// Saving, copying and opening addresses start out as the platform's own services. They are held as
// functions so that others can take their place, as DesktopBridge does for all three.
Editor::Editor(platform::Platform& platform)
    : platform_(platform), doc_(defaultDocument()), scene_(tree_), view3d_(train3d_, platform.scene) {
    saveFile_ = [this](const std::string& name, const std::string& mime, const std::vector<std::uint8_t>& data) {
        platform_.page.saveFile(name, mime, data);
    };
    copyText_ = [this](const std::string& text, std::function<void(bool)> done) {
        platform_.system.copyToClipboard(text, std::move(done));
    };
    openUrl_ = [this](const std::string& url) { platform_.system.openUrl(url); };
}

// Text that is missing, does not parse or is refused by normaliseDocument() leaves the default
// document in place. The design is not drawn here: refresh() waits for finishStart(), since a
// start step may take its time and bring another document. A second call does nothing.
void Editor::start() {
    if (started_) return;
    started_ = true;
    // The theme first, so nothing is ever shown in the wrong colours.
    lastRootClass_ = platform_.storage.read(kViewClassKey).value_or("blueprint");
    // An empty stored class is treated like a missing one.
    if (lastRootClass_.empty()) lastRootClass_ = "blueprint";
    platform_.page.setRootClass(lastRootClass_);

    Document document = defaultDocument();
    if (auto text = platform_.storage.read(kDocumentKey)) {
        if (auto parsed = parseJson(*text)) {
            NormaliseResult normalised = normaliseDocument(*parsed);
            if (normalised.ok()) document = std::move(normalised.value());
        }
    }
    // Only the desktop program opens them again: a web page starts with both closed.
    const bool desktop = platform_.host.present();
    // read() gives an optional, so this is false both for a missing key and for any text other
    // than "1".
    infoOpen_ = desktop && platform_.storage.read(kInfoKey) == std::optional<std::string>("1");
    helpOpen_ = desktop && platform_.storage.read(kHelpKey) == std::optional<std::string>("1");
    doc_ = std::move(document);
    train_.motion().angles.clear();
    runStartSteps(0);
}

void Editor::addStartStep(StartStep step) { startSteps_.push_back(std::move(step)); }

// Each step starts when the one before it calls `done`, which may be much later. With two steps
// the calls come with 0, 1 and 2; at 2 the list is used up and finishStart() runs.
void Editor::runStartSteps(size_t next) {
    if (next >= startSteps_.size()) {
        finishStart();
        return;
    }
    // A step that answers twice, or throws, must neither run the rest twice
    // nor stop the start: the application comes up in any case.
    auto called = std::make_shared<bool>(false);
    // The flag is shared because a step may copy `done`; a flag held by value would be separate in
    // each copy, and two copies could both go on.
    auto done = [this, next, called] {
        if (*called) return;
        *called = true;
        runStartSteps(next + 1);
    };
    try {
        startSteps_[next](done);
    } catch (const std::exception& e) {
        platform_.system.log(std::string("start: ") + e.what());
        // If the step had called `done` before it threw, the flag turns this call into nothing.
        done();
    } catch (...) {
        platform_.system.log("start: a step failed");
        done();
    }
}

// A link in the page's address wins over the stored document. An exception is logged and the start
// still completes, with whatever doc_ holds by then.
void Editor::finishStart() {
    try {
        std::optional<Document> linked = linkFromLocation();
        if (linked) doc_ = std::move(*linked);
        // Fitting reads the geometry that refresh() rebuilds, so this has to come before
        // zoomToFitAll().
        refresh();
        // A link carries no view; a stored one is shown as it was left.
        const Json view = doc_.contains("view") ? doc_["view"] : Json();
        if (linked || !restoreView(view)) zoomToFitAll();
        // Undo must not lead from the linked design back into the one it replaced.
        if (linked) history_.clear();
    } catch (const std::exception& e) {
        platform_.system.log(std::string("start: ") + e.what());
    } catch (...) {
        platform_.system.log("start: failed");
    }
    ready_ = true;
    // The baseline for polling; without it the first poll would report the starting view as a
    // change.
    lastPolledView_ = writeJson(currentView());
    schedulePoll();
    // The list is moved out before the calls. As ready_ is already true, a whenReady() made by one
    // of these listeners runs at once and leaves the loop alone.
    auto listeners = std::move(readyListeners_);
    readyListeners_.clear();
    for (const auto& listener : listeners)
        if (listener) listener();
}

void Editor::whenReady(std::function<void()> listener) {
    if (ready_) {
        if (listener) listener();
        return;
    }
    readyListeners_.push_back(std::move(listener));
}

// Gives nothing in three cases: there is no fragment (a lone "#" counts as none), the link is
// refused, which is logged, or the fragment holds no document.
std::optional<Document> Editor::linkFromLocation() {
    const std::string fragment = platform_.page.locationFragment();
    if (fragment.empty() || fragment == "#") return std::nullopt;
    Result<std::optional<Document>> doc = cogsmith::openLinkFromLocation(fragment, doc_);
    if (!doc) {
        platform_.system.log(doc.message());
        return std::nullopt;
    }
    return std::move(doc).value();
}

// True means that a document was opened. The history is cleared, as it is for a link read during
// the start.
bool Editor::openLinkFromLocation() {
    if (!ready_) return false; // the start reads it itself
    std::optional<Document> doc = linkFromLocation();
    if (!doc) return false;
    replaceDocument(std::move(*doc), true, true);
    return true;
}

// The snapshot has to be recorded before `change` runs, or undo would return to the changed
// document. The hooks run before refresh(), so what they alter is drawn with the change and undone
// with it. `key` names the field being edited; nullopt is passed for edits such as adding or
// removing.
void Editor::edit(const std::optional<std::string>& key, const Change& change) {
    history_.record([this] { return writeJson(doc_); }, key, platform_.timers.now());
    change(doc_);
    for (const Change& hook : editHooks_) hook(doc_);
    refresh();
}

// Keys listed in kViewSettings are set without an undo step. The others go through edit() under a
// key of their own, "settings:" plus the name.
void Editor::editSettings(const std::string& key, const Json& value) {
    const bool viewOnly = std::find(kViewSettings.begin(), kViewSettings.end(), key) != kViewSettings.end();
    if (!viewOnly) {
        edit("settings:" + key, [&](Document& d) { d["settings"][key] = value; });
        return;
    }
    // Writing by key into an array or a string would throw, so anything but an object is replaced
    // first.
    if (!doc_.contains("settings") || !doc_["settings"].is_object()) doc_["settings"] = Json::object();
    doc_["settings"][key] = value;
    refresh();
}

// With `resetHistory` the way back to the old document is cut; without it the old document becomes
// one undo step, as for an imported link. With `fit` false the stage keeps its view.
void Editor::replaceDocument(Document document, bool resetHistory, bool fit) {
    if (resetHistory) history_.clear();
    else history_.record(writeJson(doc_), std::nullopt, platform_.timers.now());
    doc_ = std::move(document);
    // The other design starts at rest; the clock's speed state stays as it is.
    train_.resetMotion();
    // These values belong to the old design. They have to go before refresh(), which hands
    // handCoordinate to settle() for the new train.
    clock_.handCoordinate.reset();
    clock_.runTimes.clear();
    clock_.backForthOn.clear();
    clock_.throwing = false;
    hand_ = HandState{};
    refresh();
    // A file reopens as it was left; a document without a usable view is fitted.
    if (fit && !restoreView(doc_.contains("view") ? doc_["view"] : Json())) zoomToFitAll();
}

// The view settings of the open document are carried over; the rest comes from the defaults. The
// history is cleared, so this can't be undone, unlike clearAll().
void Editor::newDocument() {
    Document fresh = defaultDocument();
    if (doc_.contains("settings")) copyViewSettings(fresh["settings"], doc_["settings"]);
    replaceDocument(std::move(fresh), true, true);
}

// The current document is handed over too, so that the history can keep it for redo.
void Editor::undo() { restoreSnapshot(history_.undo(writeJson(doc_))); }

void Editor::redo() { restoreSnapshot(history_.redo(writeJson(doc_))); }

// No snapshot, meaning nothing to undo or redo, and one that does not parse both leave the
// document as it is.
void Editor::restoreSnapshot(const std::optional<std::string>& snapshot) {
    if (!snapshot) return;
    auto parsed = parseJson(*snapshot);
    if (!parsed) return;
    // The view belongs to the user, not to the design's past.
    if (doc_.contains("settings")) copyViewSettings((*parsed)["settings"], doc_["settings"]);
    // A pair is selected only in 3D: in 2D it would be a selection nobody sees (and Delete would remove it).
    if (viewMode_ == "2d") parsed->erase("selected3d");
    doc_ = std::move(*parsed);
    refresh();
}

// The selection lives in the document but makes no undo step. An unknown id clears it, and a
// selected pair is dropped, since an object and a pair are not selected together. The design
// itself is unchanged, so syncing the scene is enough and the train is not rebuilt.
void Editor::select(std::optional<int> id) {
    if (id && findObject(doc_, *id)) doc_["selectedId"] = *id;
    else doc_["selectedId"] = nullptr;
    doc_.erase("selected3d");
    syncScene();
    scheduleStore();
    notifyAll(listeners_);
}

// ---- Crossed-axis gear pairs ----

std::optional<int> Editor::selectedPair() const {
    // The id is given only while its pair exists, so a caller may use the result of findPair() for
    // it directly, as the export in runCommand() does.
    auto it = doc_.find("selected3d");
    if (it == doc_.end() || !it->is_number_integer()) return std::nullopt;
    const int id = it->get<int>();
    return findPair(doc_, id) ? std::optional<int>(id) : std::nullopt;
}

// An unknown id deselects, like no id. When there was nothing to deselect, it returns without
// storing or notifying.
void Editor::selectPair(std::optional<int> id) {
    if (!id || !findPair(doc_, *id)) {
        if (!doc_.contains("selected3d")) return;
        doc_.erase("selected3d");
    } else {
        doc_["selected3d"] = *id;
        doc_["selectedId"] = nullptr;
    }
    syncScene();
    // In 3D already, this returns at once and notifies nobody, so the notification below is still
    // needed.
    if (id) setViewMode("3d");
    scheduleStore();
    notifyAll(listeners_);
}

void Editor::addPair() {
    if (!canAddPair(doc_)) {
        platform_.page.showMessage("Add", pairLimitText());
        return;
    }
    // The type last chosen in changePairType(), or bevel when nothing usable is stored.
    const PairType type =
        pairTypeFromName(platform_.storage.read(kPairTypeKey).value_or("")).value_or(PairType::Bevel);
    int id = 0;
    // The selection is set inside the edit, so refresh() shows the new pair as selected and one
    // undo takes back both.
    edit(std::nullopt, [&](Document& d) {
        id = cogsmith::addPair(d, type);
        d["selected3d"] = id;
        d["selectedId"] = nullptr;
    });
    setViewMode("3d");
}

void Editor::changePairType(const std::string& type) {
    const std::optional<PairType> wanted = pairTypeFromName(type);
    const std::optional<int> id = selectedPair();
    if (!wanted) return;
    // Stored before the selection is tested: with no pair selected, the choice still decides what
    // addPair() makes next.
    platform_.storage.write(kPairTypeKey, type);
    if (!id) return;
    const Json* pair = findPair(doc_, *id);
    if (!pair || stringOr(*pair, "type", "") == type) return;
    edit(std::nullopt, [&](Document& d) { cogsmith::changePairType(d, *id, *wanted); });
}

// Before pairs go: when web views show them, a box asks first, since those
// web views go with them (in the same edit). `id`: one pair; none: all.
void Editor::confirmPairRemoval(std::optional<int> id, std::function<void()> remove) {
    std::vector<std::string> names;
    std::set<int> shown;
    if (auto views = doc_.find("illustrations"); views != doc_.end() && views->is_array())
        for (const Json& view : *views) {
            const Json sel = view.is_object() ? view.value("sel3d", Json()) : Json();
            if (!sel.is_number_integer() || !findPair(doc_, sel.get<int>())) continue;
            if (id && sel.get<int>() != *id) continue;
            names.push_back("\u201c" + view.value("name", std::string()) + "\u201d");
            shown.insert(sel.get<int>());
        }
    // No web view shows the pairs concerned, so there is nothing to ask and the removal runs at
    // once.
    if (names.empty()) {
        remove();
        return;
    }
    std::string what;
    if (id) {
        // The number in the text is the pair's place in the list, counted from 1, not its id.
        const std::vector<GearPair> pairs = readPairs(doc_);
        for (size_t i = 0; i < pairs.size(); ++i)
            if (pairs[i].id == *id)
                what = "#" + std::to_string(i + 1) + " " + std::string(pairTypeLabel(pairs[i].type()));
    } else {
        // The wording follows the number of different pairs, not of web views: two views of one
        // pair give two names but one entry in `shown`, hence "a 3D gear pair".
        what = shown.size() == 1 ? "a 3D gear pair" : "3D gear pairs";
    }
    std::string list;
    for (size_t i = 0; i < names.size(); ++i) list += (i ? ", " : "") + names[i];
    platform::Page::Question q;
    q.message = id ? "Remove the 3D gear pair?" : "Clear the 3D gears?";
    q.detail = names.size() == 1 ? "The web view " + list + " shows " + what + ": it is removed too."
                                 : "The web views " + list + " show " + what + ": they are removed too.";
    q.detail += "\nUndo brings them back.";
    q.yes = "Remove";
    q.cancel = "Cancel";
    // The removal runs when the user answers, after confirmPairRemoval() has returned, so `remove`
    // must own what it uses.
    platform_.page.ask(q, [remove = std::move(remove)](const std::string& answer) {
        if (answer == "yes") remove();
    });
}

void Editor::removeSelectedPair() {
    const std::optional<int> id = selectedPair();
    if (!id) return;
    confirmPairRemoval(id, [this, id] {
        // The pair is looked up again because it may have gone while the question was open; a
        // removal of nothing would leave an empty undo step.
        if (findPair(doc_, *id)) edit(std::nullopt, [&](Document& d) { removePair(d, *id); });
    });
}

void Editor::clearPairs() {
    if (readPairs(doc_).empty()) return;
    confirmPairRemoval(std::nullopt, [this] {
        edit(std::nullopt, [](Document& d) {
            // Each pair goes through removePair() first, rather than the list just being dropped,
            // so that what belongs to a pair goes with it.
            for (const GearPair& pair : readPairs(d)) removePair(d, pair.id);
            d.erase("gears3d");
            d.erase("selected3d");
        });
    });
}

// The value is tried on a copy. A refused one returns its status and leaves neither a change nor
// an undo step; an accepted one moves the finished copy in. The key holds both id and field, so
// edits of two fields, or of two pairs, never share a key.
Status Editor::setPairField(int id, const std::string& field, const Json& value) {
    Document next = doc_;
    Status status = setPairFields(next, id, Json{{field, value}});
    if (!status) return status;
    edit("pair:" + std::to_string(id) + ":" + field, [&](Document& d) { d = std::move(next); });
    return status;
}

void Editor::addChild(const std::string& type) {
    // With no object selected, the new one goes under the root.
    const int parent = selectedObject(doc_).value_or(rootObject(doc_));
    // Tried on a copy first: a refused addition must not leave an empty undo step.
    if (doc_["objects"].size() >= static_cast<std::size_t>(kMaxObjects)) {
        platform_.page.showMessage("Add", objectLimitText());
        return;
    }
    Document next = doc_;
    if (!cogsmith::addChild(next, parent, type)) return;
    edit(std::nullopt, [&](Document& d) { d = std::move(next); });
}

// A selected pair comes before a selected object. The root object is not removed.
void Editor::removeSelected() {
    if (selectedPair()) {
        removeSelectedPair();
        return;
    }
    const auto selected = selectedObject(doc_);
    if (!selected || *selected == rootObject(doc_)) return;
    const int id = *selected;
    edit(std::nullopt, [id](Document& d) { removeSubtree(d, id); });
}

// One edit, so a single undo brings the whole design back.
void Editor::clearAll() {
    edit(std::nullopt, [](Document& d) { clearDocument(d); });
}

void Editor::changeType(const std::string& type) {
    const auto selected = selectedObject(doc_);
    if (!selected) return;
    const Json* object = findObject(doc_, *selected);
    if (!object || stringOr(*object, "type", "") == type) return;
    // Both this test and the one for an unchanged type come before edit(), so a change that would
    // do nothing leaves no undo step.
    if (!canChangeType(doc_, *selected, type)) return;
    const int id = *selected;
    edit(std::nullopt, [&](Document& d) {
        [[maybe_unused]] const Status changed = cogsmith::changeType(d, id, type, bank_); // allowed: checked above
    });
}

// The order follows what depends on what: the train is rebuilt first because syncScene() reads its
// design, geometry and kinematics, and the listeners come last so that they find everything up to
// date.
void Editor::refresh() {
    train_.rebuild(doc_);
    // The hand coordinate has a meaning only while settle() reports active lost motion; otherwise
    // it is dropped, so that it can't turn up again in a later design.
    const LostMotionUpdate update = train_.settle(clock_.handCoordinate);
    if (!update.active) clock_.handCoordinate.reset();

    // The classes reach the page and the storage only when they differ from the last ones. start()
    // reads the stored text to colour the page before the document is loaded.
    const std::string classes = rootClass();
    if (classes != lastRootClass_) {
        lastRootClass_ = classes;
        platform_.page.setRootClass(classes);
        platform_.storage.write(kViewClassKey, classes);
    }

    syncScene();
    scheduleStore();
    notifyAll(listeners_);
}

// The tree's pending changes are taken after both syncs and go out as one batch; an empty batch is
// not sent.
void Editor::syncScene() {
    scene_.sync(train_.design(), selectedObject(doc_), train_.geometry(), train_.kinematics());
    view3d_.sync();
    auto changes = tree_.takeChanges();
    if (!changes.empty()) platform_.scene.apply(changes);
}

void Editor::frame(double nowMs) {
    if (!ready_) return; // nothing is placed before the start sequence
    // The hand moves with the clock's own frame interval.
    double dt = clock_.lastTime ? (nowMs - *clock_.lastTime) / 1000 : 0;
    // The first frame has no earlier time and gives 0, and so does a time that runs backwards or
    // is not finite. The cap turns a pause of 5 seconds into a step of 0.1, so the hand does not
    // leap.
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    dt = std::min(dt, 0.1);
    train_.step(clock_, nowMs);
    handStep(hand_, clock_, train_.motion(), dt);
    if (viewMode_ == "3d" && view3d_.available()) {
        view3d_.frame(nowMs);
        // The 2D stage is hidden but for its bottom line; it catches up when shown again.
        scene_.frameHud3d(stage(), [this] {
            if (const PairScene* pair = view3d_.pairScene()) return pair->hudLines(thetas().empty() ? 0 : thetas()[0]);
            return hudLines(train_.design(), selectedObject(doc_), train_.geometry(), train_.kinematics(), thetas());
        }, nowMs);
        auto changes = tree_.takeChanges();
        if (!changes.empty()) platform_.scene.apply(changes);
        auto packed = tree_.takeTransforms();
        if (!packed.empty()) platform_.scene.transforms(packed);
        return;
    }
    // The stage moves first, so during an animated zoom the page has the new view box before the
    // scene is placed for it.
    stage_.step(nowMs);
    syncView();
    scene_.frame(train_.design(), selectedObject(doc_), train_.geometry(), train_.kinematics(), train_.angles(), stage(),
                 clock_.stopped, nowMs);
    auto changes = tree_.takeChanges();
    if (!changes.empty()) platform_.scene.apply(changes);
    auto packed = tree_.takeTransforms();
    if (!packed.empty()) platform_.scene.transforms(packed);
}

void Editor::togglePlay() { cogsmith::togglePlay(clock_, train_.motion()); }

void Editor::freeze() { cogsmith::freeze(clock_); }

void Editor::resetAnimation() {
    cogsmith::resetAnimation(clock_, train_.motion());
    view3d_.haltPair();
}

// Both views are told, whichever is shown, so switching between 2D and 3D needs no new
// measurement.
void Editor::setCanvasSize(double width, double height) {
    stage_.setCanvas(width, height);
    view3d_.setCanvas(width, height);
}

bool Editor::startHandTurn(int id, const std::string& member, Point world) {
    return startTurn(hand_, clock_, train_.motion(), id, member, world, platform_.timers.now());
}

void Editor::moveHandTurn(Point world) { moveTurn(hand_, world, platform_.timers.now()); }

// A zero, infinite or NaN delta is dropped before it can reach the drive's angle.
void Editor::turnMainDrive(double delta) {
    if (delta != 0 && std::isfinite(delta)) turnBy(clock_, train_.motion(), 0, delta);
}

void Editor::endHandTurn() { endTurn(hand_, clock_, train_.motion(), platform_.timers.now()); }

// A canvas that is not measured yet counts as 1 pixel, so whoever divides by its size never
// divides by zero.
StageView Editor::stage() const {
    const ViewBox& v = stage_.view();
    const double W = stage_.canvasWidth() > 0 ? stage_.canvasWidth() : 1;
    const double H = stage_.canvasHeight() > 0 ? stage_.canvasHeight() : 1;
    return StageView{v.x, v.y, v.w, v.h, W, H};
}

// Runs on each 2D frame, so it returns early unless the box differs from the last one sent. Exact
// comparison is enough, because shownView_ is a copy of the very values sent.
void Editor::syncView() {
    const ViewBox& v = stage_.view();
    if (shownView_ && shownView_->x == v.x && shownView_->y == v.y && shownView_->w == v.w && shownView_->h == v.h)
        return;
    shownView_ = v;
    platform_.page.setViewBox(v.x, v.y, v.w, v.h);
}

void Editor::zoomToFitAll() { zoom("all", false); }

void Editor::zoom(const std::string& mode, bool animate) {
    if (viewMode_ == "3d") {
        view3d_.fit(animate); // in 3D every zoom fits the layer
        return;
    }
    if (stage_.locked()) return;
    const double now = platform_.timers.now();
    // The scale is in millimetres per pixel, so 25.4 / 96 is about 0.265 and a part 100 mm wide
    // covers about 378 pixels.
    if (mode == "100") {
        // One millimetre shows as one millimetre on a 96-pixel-per-inch screen.
        stage_.setScale(25.4 / 96, animate, now);
    } else {
        // A mode name that is not known fits everything.
        const FitScope scope = fitScopeFromName(mode).value_or(FitScope::All);
        auto bounds = fitBounds(train_.design(), train_.geometry(), train_.kinematics(), scope, selectedObject(doc_));
        if (!bounds) return; // nothing with a size to fit
        stage_.setView(*bounds, animate, now);
    }
    syncView();
}

void Editor::setFitArea(std::optional<std::pair<double, double>> area) {
    stage_.setFitArea(area);
    view3d_.setFitArea(area ? std::optional<FitArea>(FitArea{area->first, area->second}) : std::nullopt);
}

void Editor::setViewLocked(bool locked) {
    stage_.setLocked(locked);
    view3d_.setLocked(locked);
}

void Editor::showWorld(const WorldRect& bounds) {
    stage_.setView(bounds, false, platform_.timers.now(), 1);
    syncView();
}

// Sets the drive angles directly instead of letting the clock move them. A missing or non-finite
// angle becomes 0 and surplus ones are ignored: with three drives, {0.5} gives 0.5, 0, 0. The
// train is then settled without a hand coordinate. Neither the document nor the history is
// touched.
void Editor::setPose(const std::vector<double>& angles) {
    DriveAngles& shown = train_.motion().angles;
    for (size_t i = 0; i < shown.size(); ++i) shown[i] = i < angles.size() && std::isfinite(angles[i]) ? angles[i] : 0;
    train_.motion().play.clear();
    train_.settle(std::nullopt);
    syncScene();
}

// Copies speed and back-and-forth from the given drives to the document's drives with the same id,
// without an undo step. A drive found in only one of the two lists changes nothing.
void Editor::takeDrives(const Json& drives) {
    auto list = doc_.find("drives");
    if (list == doc_.end() || !list->is_array() || !drives.is_array()) return;
    std::vector<std::optional<double>>& dirs = train_.motion().dirs;
    for (size_t i = 0; i < list->size(); ++i) {
        Json& drive = (*list)[i];
        const int id = integerOr(drive, "id", 0);
        for (const Json& own : drives) {
            // The two fallbacks for a missing id differ, 0 above and -1 here, so two drives
            // without an id do not match.
            if (!own.is_object() || integerOr(own, "id", -1) != id) continue;
            const double before = numberOr(drive, "rpm", 0);
            if (own.contains("rpm") && own["rpm"].is_number()) drive["rpm"] = own["rpm"];
            // The two fields treat absence differently: no "rpm" keeps the old speed, while no
            // "backForth" removes the old entry.
            if (own.contains("backForth")) drive["backForth"] = own["backForth"];
            else drive.erase("backForth");
            const double after = numberOr(drive, "rpm", 0);
            // A remembered direction that contradicts the new speed is forgotten: a direction of 1
            // with a new speed of -20 gives a negative product. A speed of 0 gives 0, so the
            // direction is kept for later.
            if (after != before && i < dirs.size() && dirs[i] && *dirs[i] * after < 0) dirs[i].reset();
        }
    }
    refresh();
}

void Editor::wheel(double deltaY, bool ctrl, double x, double y) {
    stage_.wheel(deltaY, ctrl, x, y);
    syncView();
}

void Editor::pointerDown(int button, double x, double y, std::optional<int> objectId, const std::string& member) {
    if (stage_.pressed()) return; // a second button while dragging changes nothing
    const double now = platform_.timers.now();
    bool turning = false;
    // Only button 0 on a named member of an object can start a hand turn. startTurn() may still
    // refuse, and the press is then passed on as an ordinary one.
    if (button == 0 && objectId && !member.empty())
        turning = startTurn(hand_, clock_, train_.motion(), *objectId, member, stage_.clientToWorld(x, y), now);
    stage_.press(button, x, y, turning);
    // The id is kept only if the stage took the press, so a later release can't act on a press
    // that never counted.
    pressedId_ = stage_.pressed() ? objectId : std::nullopt;
}

void Editor::pointerMove(double x, double y) {
    const Stage::Move move = stage_.move(x, y);
    if (move.turnPoint) moveTurn(hand_, *move.turnPoint, platform_.timers.now());
}

// Ends a hand turn if the release reports one. The selection changes only when the stage calls the
// release a click, so a drag leaves it alone.
void Editor::pointerUp() {
    if (!stage_.pressed()) return;
    const std::optional<int> pressed = pressedId_;
    pressedId_.reset();
    const Stage::Release release = stage_.release();
    if (release.endTurn) endTurn(hand_, clock_, train_.motion(), platform_.timers.now());
    if (!release.click) return;
    // Clicking the selected object lets it go; empty stage deselects too.
    if (!pressed || selectedObject(doc_) == pressed) select(std::nullopt);
    else select(pressed);
}

// Like pointerUp() but without the click: a running hand turn ends and the selection stays.
void Editor::pointerCancel() {
    if (!stage_.pressed()) return;
    pressedId_.reset();
    if (stage_.release().endTurn) endTurn(hand_, clock_, train_.motion(), platform_.timers.now());
}

void Editor::doubleClick() { zoom("all", true); }

// A page that is being closed may not live long enough for the delayed store, so the document is
// written now. Cancelling the timer avoids writing it a second time.
void Editor::pageHidden() {
    if (storeTimer_) {
        platform_.timers.cancel(*storeTimer_);
        storeTimer_.reset();
    }
    storeNow();
}

// The theme's class comes first, then the hide classes after a space. With nothing hidden there is
// no trailing space, so equal settings give equal text for the comparison in refresh().
std::string Editor::rootClass() const {
    const Settings settings = readSettings(doc_);
    const std::string hidden = hideClasses(settings);
    return std::string(themeName(settings.theme)) + (hidden.empty() ? "" : " ") + hidden;
}

// Returns the listener's place in the list. As notifyAll() skips empty functions, an entry can be
// emptied in place without shifting the places of the others.
int Editor::onChange(std::function<void()> listener) {
    listeners_.push_back(std::move(listener));
    return static_cast<int>(listeners_.size()) - 1;
}

int Editor::onViewChange(std::function<void()> listener) {
    viewListeners_.push_back(std::move(listener));
    return static_cast<int>(viewListeners_.size()) - 1;
}

// ---- The view record ----

Json Editor::currentView() const {
    const ViewBox& v = stage_.view();
    const double cx = v.x + v.w / 2, cy = -(v.y + v.h / 2); // scene y runs down
    // The centre is stored rather than the box, so the view fits a canvas of another size later. A
    // box at x -50, y -30 with size 100 × 80 has its centre at 0, -10. Rounding to seven digits
    // keeps tiny differences from looking like a moved view in pollView().
    Json c = Json::array({roundSignificant(cx, 7), roundSignificant(cy, 7)});
    Json view{{"mode", viewMode_}, {"v2", Json{{"c", std::move(c)}, {"k", roundSignificant(stage_.px(), 7)}}}};
    if (view3d_.available()) view["v3"] = view3d_.capture();
    return view;
}

// Written straight into doc_, outside the history: moving the view is not an edit of the design.
void Editor::captureView() {
    if (!ready_) return; // the stage shows nothing worth keeping yet
    doc_["view"] = currentView();
}

// The 2D record is checked completely before the stage is touched, so false means that nothing has
// moved and the caller can fit the view instead.
bool Editor::restoreView(const Json& view) {
    if (!view.is_object() || !view.contains("v2") || !view["v2"].is_object()) return false;
    const Json& v2 = view["v2"];
    const double k = numberOr(v2, "k", 0);
    // Written as !(k > 0) so that NaN is refused together with zero and negative values.
    if (!(k > 0) || !std::isfinite(k)) return false;
    if (!v2.contains("c") || !v2["c"].is_array() || v2["c"].size() != 2 || !v2["c"][0].is_number() ||
        !v2["c"][1].is_number())
        return false;
    const double cx = v2["c"][0].get<double>(), cy = v2["c"][1].get<double>();
    if (!std::isfinite(cx) || !std::isfinite(cy)) return false;
    const double W = stage_.canvasWidth(), H = stage_.canvasHeight();
    // A canvas of at most 1 pixel counts as not measured; the box below is computed from its size.
    if (!(W > 1) || !(H > 1)) return false;
    stage_.setScale(k, false, platform_.timers.now()); // ends any glide or pan
    // The reverse of currentView(). A canvas of 800 × 600 with k 0.5 and the centre at 10, 20
    // gives a box of 400 × 300 at x -190, y -170.
    stage_.setViewBox(ViewBox{cx - W * k / 2, -cy - H * k / 2, W * k, H * k});
    syncView();
    // A stored 3D view comes back where the runtime draws 3D; elsewhere as 2D.
    const bool in3d = stringOr(view, "mode", "2d") == "3d" && view3d_.available() && view.contains("v3");
    setViewMode(in3d ? "3d" : "2d");
    // The stored camera comes back in 2D too, so the view is kept whole until 3D is entered again.
    const bool camera = view3d_.available() && view.contains("v3") && view3d_.restore(view["v3"]);
    // The mode was switched before the camera was tried, so a camera that is refused leads back to
    // 2D here.
    if (in3d && !camera) setViewMode("2d");
    return true;
}

// Each round starts the timer for the next one. A timer still waiting is cancelled first, so two
// chains of polls can't run side by side.
void Editor::schedulePoll() {
    if (pollTimer_) platform_.timers.cancel(*pollTimer_);
    pollTimer_ = platform_.timers.start(kViewPollMs, [this] {
        pollTimer_.reset();
        pollView();
        schedulePoll();
    });
}

// The views are compared as text. A change is stored and told to viewListeners_ alone, so a pan
// does not set off the work that the change listeners do for the document.
void Editor::pollView() {
    std::string view = writeJson(currentView());
    if (view == lastPolledView_) return;
    lastPolledView_ = std::move(view);
    scheduleStore();
    notifyAll(viewListeners_);
}

// ---- View mode, info box and manual ----

void Editor::setViewMode(const std::string& mode) {
    // The current mode and unknown names are ignored, so callers such as restoreView() need not
    // check first.
    if ((mode != "2d" && mode != "3d") || mode == viewMode_) return;
    viewMode_ = mode;
    if (mode == "2d" && doc_.contains("selected3d")) {
        doc_.erase("selected3d"); // the pair goes with the 3D view
        syncScene();
        scheduleStore();
    }
    const bool drawn = view3d_.available();
    if (mode == "3d" && drawn) view3d_.enter();
    // Without a 3D renderer the mode still becomes 3D; the stage then shows the note in place of a
    // picture.
    platform_.page.showStage(mode, mode == "3d" && !drawn ? kNo3dNote : "");
    notifyAll(listeners_);
}

// Without an argument the box is flipped, with one it is set. The info box and the manual exclude
// each other, so opening it closes the manual, in storage as well.
void Editor::toggleInfo(std::optional<bool> wanted) {
    infoOpen_ = wanted.value_or(!infoOpen_);
    platform_.storage.write(kInfoKey, infoOpen_ ? "1" : "0");
    if (infoOpen_ && helpOpen_) {
        helpOpen_ = false;
        platform_.storage.write(kHelpKey, "0");
    }
    notifyAll(listeners_);
}

void Editor::toggleHelp(std::optional<bool> wanted) {
    // Flips what is on screen according to manualShown(), whose answer can change with the
    // window's width, not the stored wish in helpOpen_.
    const bool open = wanted.value_or(!manualShown());
    // In a window too narrow for the panel the manual opens on its own, and helpOpen_ and the
    // stored value stay as they were.
    if (open && windowWidth_ < kManualPanelMinWidth) {
        openManualWindow();
        return;
    }
    helpOpen_ = open;
    platform_.storage.write(kHelpKey, helpOpen_ ? "1" : "0");
    if (helpOpen_ && infoOpen_) {
        infoOpen_ = false;
        platform_.storage.write(kInfoKey, "0");
    }
    notifyAll(listeners_);
}

void Editor::openManualWindow() { platform_.system.openUrl("help.html"); }

// Listeners hear of a new width only when it makes the manual appear or disappear, so the old
// answer has to be read before the width is stored. A width that is NaN, zero or negative is
// ignored.
void Editor::setWindowWidth(double width) {
    if (!(width > 0) || width == windowWidth_) return;
    const bool before = manualShown();
    windowWidth_ = width;
    if (manualShown() != before) notifyAll(listeners_);
}

// A later action with the same id replaces the earlier one. runCommand() looks here first, so an
// action added under "new" takes the place of the built-in command.
void Editor::addMenuActions(const std::map<std::string, std::function<void()>>& actions) {
    for (const auto& [id, action] : actions) menuActions_[id] = action;
}

void Editor::shareLink() {
    const Result<std::string> payload = shareLinkFor(doc_);
    if (!payload) {
        platform_.page.showMessage("Share URL", payload.message());
        return;
    }
    const std::string link = shareLinkAddress(*payload);
    // The dialog appears whether or not copying worked, and it holds the link, so after a failure
    // the user can still copy it by hand.
    copyText_(link, [this, link](bool copied) {
        const std::string n = std::to_string(link.size()); // the address is ASCII: bytes are characters
        const std::string text = copied ? "Share URL copied to the clipboard (" + n + " characters)."
                                        : "Copy the share URL (" + n + " characters):";
        platform_.page.showDialog("Share URL", text, link, "Close");
    });
}

void Editor::importLinkCommand(const std::string& note) {
    platform_.page.showImportDialog("Open a share link",
                                    "Paste a Cogsmith 3 or Cogsmith 2 share link (or just the part after the #).",
                                    std::string(kSiteAddress) + "#...", note);
}

// Has three outcomes: a refusal with its message, the default answer when nothing was pasted, and
// success with an empty message.
Editor::ImportAnswer Editor::importLink(const std::string& pasted) {
    Result<std::optional<Document>> imported = importLinkText(pasted, doc_);
    if (!imported) return {false, imported.message()};
    if (!*imported) return {}; // nothing pasted
    // Undoable, and the file identity stays: the import is an edit of the open document.
    replaceDocument(std::move(**imported), false, true);
    return {true, ""};
}

// Each call restarts the wait, so a burst of changes ends in one write: calls at 0, 100 and 300 ms
// store once, at 700 ms.
void Editor::scheduleStore() {
    if (storeTimer_) platform_.timers.cancel(*storeTimer_);
    storeTimer_ = platform_.timers.start(kStoreDelayMs, [this] {
        storeTimer_.reset();
        storeNow();
    });
}

// The view is captured first, so the stored document reopens where it was left.
void Editor::storeNow() {
    captureView();
    platform_.storage.write(kDocumentKey, writeJson(doc_));
}

// ---- The command table ----

bool Editor::runCommand(const std::string& id) {
    // Looks through the added actions first, then the built-in commands, then the "set_" switches.
    // The result tells whether the id was known, not whether the command had an effect: "undo"
    // with an empty history still gives true.
    bool done = true;
    auto exportAs = [this](ExportFormat format, ExportScope scope) {
        // A selected pair has its own exporter, used only for the scope "selected"; exporting
        // everything takes the path of the objects even while a pair is selected.
        const std::optional<int> pair = selectedPair();
        ExportFileResult result =
            pair && scope == ExportScope::Selected
                ? exportPairFile(train_.design().settings, readPair(*findPair(doc_, *pair)), format)
                : exportFile(doc_, train_.design(), train_.geometry(), train_.kinematics(), train_.angles(),
                             selectedObject(doc_), format, scope);
        if (!result.ok()) {
            platform_.page.showMessage(std::string(kExportTitle), result.message());
            return;
        }
        if (saveFile_) saveFile_(result->fileName, result->mime, result->data);
    };
    static constexpr const char* kSwitches[] = {"grid",       "guides",      "labels",       "centerMarks",
                                                "curveTypes", "bezierNodes", "lineOfAction", "lostMotion"};

    if (auto action = menuActions_.find(id); action != menuActions_.end()) {
        if (action->second) action->second();
        return true;
    }
    // "theme_" and "units_" are both six characters long, so substr(6) below leaves the bare name:
    // "theme_dark" gives "dark".
    if (id == "new" || id == "close") newDocument();
    else if (id == "undo") undo();
    else if (id == "redo") redo();
    else if (id == "export_svg_all") exportAs(ExportFormat::Svg, ExportScope::All);
    else if (id == "export_svg_selected") exportAs(ExportFormat::Svg, ExportScope::Selected);
    else if (id == "export_dxf_all") exportAs(ExportFormat::Dxf, ExportScope::All);
    else if (id == "export_dxf_selected") exportAs(ExportFormat::Dxf, ExportScope::Selected);
    else if (id == "export_stl_selected") exportAs(ExportFormat::Stl, ExportScope::Selected);
    else if (id == "export_obj_selected") exportAs(ExportFormat::Obj, ExportScope::Selected);
    else if (id == "view_2d") setViewMode("2d");
    else if (id == "view_3d") setViewMode("3d");
    else if (id == "info") toggleInfo();
    else if (id == "help") toggleHelp();
    else if (id == "share_link") shareLink();
    else if (id == "import_link") importLinkCommand(platform_.host.present() ? std::string(kDesktopImportNote) : "");
    else if (id == "zoom_all") zoom("all", true);
    else if (id == "zoom_selection") zoom("selection", true);
    else if (id == "zoom_connection") zoom("connection", true);
    else if (id == "zoom_100") zoom("100", true);
    else if (id == "theme_light" || id == "theme_blueprint" || id == "theme_dark") editSettings("theme", id.substr(6));
    else if (id == "units_metric" || id == "units_imperial") editSettings("unitSystem", id.substr(6));
    else if (id == "website") {
        if (openUrl_) openUrl_(std::string(kSiteAddress));
    }
    else {
        done = false;
        // These ids toggle. The new value is the opposite of settingOn(), so for a switch missing
        // from the document the first use gives the opposite of its default.
        for (const char* key : kSwitches)
            if (id == std::string("set_") + key) {
                editSettings(key, !settingOn(doc_, key));
                done = true;
                break;
            }
        if (!done) platform_.system.log("menu: nothing for " + id);
    }
    return done;
}

// ---- The keyboard ----

bool Editor::handleKey(const KeyPress& key) {
    if (key.modalOpen) return false;
    if (key.ctrl || key.meta || key.alt) return false; // the host's accelerators
    // The focused field or list needs the key itself; Backspace in a text field must not remove
    // the selected object.
    if (key.focus == "text" || key.focus == "list") return false;
    // Added handlers come before the built-in keys, and the first one that returns true ends the
    // search.
    for (const auto& handler : keyHandlers_)
        if (handler(key)) return true;
    const std::string& k = key.key;
    if (k == "Delete" || k == "Backspace") {
        removeSelected();
        return true;
    }
    if (k == " ") {
        togglePlay();
        return true;
    }
    // Both cases are listed because the key's text changes with Shift and Caps Lock.
    static constexpr std::pair<const char*, const char*> kZoomKeys[] = {
        {"f", "all"}, {"F", "all"}, {"s", "selection"}, {"S", "selection"},
        {"c", "connection"}, {"C", "connection"}, {"1", "100"}};
    for (const auto& [name, mode] : kZoomKeys)
        if (k == name) {
            zoom(mode, true);
            return true;
        }
    if (k == "i" || k == "I") {
        toggleInfo();
        return true;
    }
    if (k == "h" || k == "H") {
        toggleHelp();
        return true;
    }
    if (k == "Escape") {
        // One thing at a time: the manual, then 3D, then the selection.
        if (manualShown()) toggleHelp(false);
        else if (viewMode_ == "3d") setViewMode("2d");
        else select(std::nullopt);
        return true;
    }
    return false;
}

} // namespace cogsmith

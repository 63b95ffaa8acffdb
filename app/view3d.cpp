/*
 * Turns the train's current state into pictures of either one layer or a selected crossed-axis
 * pair, and turns pointer input into camera moves, picks and hand turns. Edits and input mostly
 * just set the two dirty flags and a pending fit; frame() then does the work in a fixed order:
 * parts or poses, camera step, fit, cache bookkeeping, drawing. Whether pair_ is set decides which
 * of the two paths each step takes. The per-part lists share one index, so they are rebuilt
 * together. A press, its moves and its release or cancel share the turn state, and the orbit
 * camera decides whether a press is still open.
 */
#include "app/view3d.h"

#include "document/gear_pair.h"
#include "document/numbers.h"
#include "exchange/export_parts.h"
#include "mesh/pair_model.h"
#include "views/part_decor.h"
#include "views/scene_overlays.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace cogsmith {
namespace {

bool endsWith(const std::string& text, const std::string& tail) {
    // The size test comes first because the subtraction would wrap round for a tail longer than
    // the text. An empty tail matches every text.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// What the decorations of a part depend on besides its solid: the switches,
// the unit system (labels), the face height and a rack's window.
// The display switches the decorations follow, as a key's letters.
std::string switchLetters(const Settings& s) {
    // Every switch has its own place, with a dash when off, so no two combinations give the same
    // letters: guides and labels on without centre marks gives "g-l".
    std::string out;
    out += s.guides ? 'g' : '-';
    out += s.centerMarks ? 'c' : '-';
    out += s.labels ? 'l' : '-';
    return out;
}

// The key has to name everything the decoration's builder reads, or the cache would hand back
// geometry made for other settings. A new switch that changes the geometry therefore belongs in
// the key too.
std::string decorKey(const Part3d& part, const Settings& s) {
    std::string key = part.key + "|decor:" + switchLetters(s);
    key += s.unitSystem == UnitSystem::Imperial ? 'i' : 'm';
    key += ":" + fixedNumber(topHeight(part), 6);
    // Only a part with rack guides depends on the window, so other parts keep one key however the
    // train stands.
    if (part.decor && !part.decor->rackGuides.empty())
        key += ":" + fixedNumber(part.decor->rackX0, 6) + "," + fixedNumber(part.decor->rackX1, 6);
    return key;
}

// Where a collected part stands now.
void place(Part3d& p, const ExportPart& e) {
    p.x = e.pose.x;
    p.y = e.pose.y;
    p.rot = e.pose.rot;
    p.frame = e.pose.frame;
    p.shift = e.pose.shift;
    p.pathStart = e.pathStart;
}

// A missing or non-numeric entry becomes NaN, which lets restore() refuse it with the same finite
// test that it applies to the numbers.
double number(const Json& record, const char* key) {
    auto it = record.find(key);
    return it != record.end() && it->is_number() ? it->get<double>() : std::nan("");
}

} // namespace

View3d::View3d(View3dTrain& train, platform::SceneSink& sink) : train_(train), sink_(sink) {}

bool View3d::available() const { return sink_.can3d(); }

void View3d::enter() {
    // The value false still asks for a fit, one without a glide; an empty optional is what means
    // no fit.
    pendingFit_ = false;
    dirtyParts_ = true;
    dirtyPicture_ = true;
}

void View3d::sync() {
    const LayerTracker::Sync s = layers_.sync(train_.model().kinematics(), selectedObject(train_.doc()));
    // Read before syncPair(), which may drop the pair. When the layer comes back in place of a
    // pair it is fitted at once, even if the layer itself is the same as before.
    const bool hadPair = pair_ != nullptr;
    syncPair();
    // Tested only without a pair, because syncPair() has already chosen the fit for a pair and
    // this must not overwrite it.
    if (!pair_ && (s.refit || hadPair)) pendingFit_ = false;
    orbit_.setOrtho(train_.model().design().settings.projection != Projection::Perspective);
    dirtyParts_ = true;
    dirtyPicture_ = true;
}

PairDriving View3d::pairDriving() const {
    const Design& design = train_.model().design();
    PairDriving d;
    d.stopped = train_.stopped();
    d.lostMotion = design.settings.lostMotion;
    // Only the sign of the first drive's speed counts: -30 gives -1, while 0, a positive speed or
    // a design without drives gives 1.
    d.driveDirection = !design.drives.empty() && design.drives.front().rpm < 0 ? -1 : 1;
    return d;
}

void View3d::haltPair() {
    if (!pair_) return;
    pair_->halt(train_.thetas().empty() ? 0 : train_.thetas().front(), pairDriving());
    dirtyPicture_ = true;
}

// Brings pair_ in line with the selection. A missing record or a pair without a model drops the
// scene, and from then on frame() shows the layer again.
void View3d::syncPair() {
    const std::optional<int> id = train_.selectedPair();
    const Json* record = id ? findPair(train_.doc(), *id) : nullptr;
    const double tol = meshTolerance3d(train_.model().design().settings.curveTolerance);
    const GearPair pair = record ? readPair(*record) : GearPair{};
    std::shared_ptr<const PairModel> model = record ? pairModel(pair, tol) : nullptr;
    if (!model) {
        pair_.reset();
        pairId_.reset();
        return;
    }
    Json text = *record;
    // The id is taken out so that the key describes the pair's contents alone; identity is
    // compared separately through pairId_. Two pairs with equal sizes thus still get scenes of
    // their own.
    text.erase("id");
    std::string key = writeJson(text);
    const double theta = train_.thetas().empty() ? 0 : train_.thetas().front();
    if (!pair_ || pairId_ != id) {
        // Another pair: fitted at once when it replaces the layer, else with a glide.
        pendingFit_ = pair_ != nullptr;
        pair_ = std::make_unique<PairScene>(model, pair, std::move(key), theta, pairDriving());
        pairId_ = id;
    } else if (pair_->record() != key) {
        if (pair_->pair().type() != pair.type()) pendingFit_ = true;
        pair_->update(model, pair, std::move(key));
    }
    // Read after the scene was made or updated, since new sizes can move the lowest point that the
    // ground grid is laid under.
    pairLowest_ = pair_->lowestZ();
}

void View3d::setCamera(const Camera3d& camera, std::optional<int> layer, bool refitOnLayerChange) {
    orbit_.setCamera(camera);
    layers_.cameraRestored(layer, refitOnLayerChange);
    // A fit still waiting from before would replace the restored camera on the next frame, so it
    // is dropped.
    pendingFit_.reset();
    dirtyParts_ = true;
    dirtyPicture_ = true;
}

void View3d::fit(bool animate) {
    if (orbit_.locked()) return;
    pendingFit_ = animate;
    dirtyPicture_ = true;
}

void View3d::setCanvas(double width, double height) {
    // An unchanged size must not mark the picture dirty, or repeated calls with the same size
    // would force a redraw each time.
    if (width == orbit_.canvasWidth() && height == orbit_.canvasHeight()) return;
    orbit_.setCanvas(width, height);
    dirtyPicture_ = true;
}

void View3d::setPixelRatio(double ratio) {
    // Anything unusable counts as 1 and the ratio is capped at 2: a ratio of 3 draws at 2, while
    // 0, a negative number or NaN draws at 1.
    const double r = std::isfinite(ratio) && ratio > 0 ? std::min(2.0, ratio) : 1.0;
    if (r == pixelRatio_) return;
    pixelRatio_ = r;
    dirtyPicture_ = true;
}

void View3d::readColours() {
    colours_ = coloursFromTheme([this](std::string_view name) { return sink_.styleProperty(std::string(name)); });
}

// ---- The parts shown ----

void View3d::rebuildParts() {
    const Design& design = train_.model().design();
    const TrainGeometry& geometry = train_.model().geometry();
    const TrainKinematics& kinematics = train_.model().kinematics();
    const Settings& settings = design.settings;
    tol_ = meshTolerance3d(settings.curveTolerance);
    const std::vector<int> ids = layerObjects(kinematics, layers_.last().value_or(0));
    CollectFlags flags;
    flags.light = true;
    flags.belts = true;
    const std::vector<ExportPart> collected = collectExportParts(train_.doc(), design, geometry, kinematics,
                                                                 PartSelection::list(ids), train_.thetas(), flags);

    std::map<int, std::vector<PartDecor>> decorsOf;
    // Counts, for each object, how many of its decorations have been handed out. Decorations are
    // matched to parts by position alone, so objectDecors() has to list them in the order the
    // parts are collected.
    std::map<int, size_t> nextDecor;
    for (int id : ids) {
        const DesignObject* object = design.find(id);
        auto g = geometry.objects.find(id);
        auto s = kinematics.states.find(id);
        if (object && g != geometry.objects.end() && s != kinematics.states.end())
            decorsOf[id] = objectDecors(*object, g->second, s->second, settings.unitSystem, settings.labels);
    }

    // Fresh lists, not cleared ones: the view holds what it shows now, not
    // the room of the largest layer it ever showed (a long chain's links).
    parts_ = decltype(parts_)();
    meshes_ = decltype(meshes_)();
    decors_ = decltype(decors_)();
    decorKeys_ = decltype(decorKeys_)();
    const DecorSwitches switches{settings.guides, settings.centerMarks, settings.labels};
    for (const ExportPart& e : collected) {
        Part3d p;
        p.id = e.id;
        p.key = e.key;
        p.shape = partShape(e.source);
        p.thickness = e.thickness;
        place(p, e);
        p.topZ = e.topZ;
        p.path = e.path;
        // The mesh and the facts measured from it are cached as one entry under the part's key and
        // the tolerance, so the two cannot drift apart.
        const CachedMesh& mesh = meshCache_.use(e.key, tol_, [&] {
            auto built = std::make_shared<const MeshData>(buildMesh(e.source, e.thickness, tol_, e.localLoops));
            return CachedMesh{built, meshFacts(*built, e.thickness)};
        });
        p.mesh = mesh.facts;
        // Links and belts take no decoration and do not advance the counter. If an object yields a
        // wheel, a belt and a second wheel, the wheels get entries 0 and 1. A part beyond the end
        // of the list simply has none.
        if (p.shape != PartShape::Link && p.shape != PartShape::Belt) {
            const std::vector<PartDecor>& list = decorsOf[e.id];
            const size_t k = nextDecor[e.id]++;
            if (k < list.size()) p.decor = list[k];
        }
        std::shared_ptr<const DecorGeometry> decor;
        std::string key;
        if (p.decor) {
            key = decorKey(p, settings);
            decor = decorCache_.use(key, tol_, [&] {
                return std::make_shared<const DecorGeometry>(decorGeometry(*p.decor, topHeight(p), tol_, switches));
            });
        }
        // Each part adds one entry to every list, a null or empty one where it has no decoration,
        // because drawing looks up all four by the same index. The part is moved only here, after
        // the decoration's key and builder have read it.
        parts_.push_back(std::move(p));
        meshes_.push_back(mesh.mesh);
        decors_.push_back(std::move(decor));
        decorKeys_.push_back(std::move(key));
    }
}

// The train turned: only the poses change, unless a rack now shows other
// teeth (a new solid), which takes a full rebuild.
void View3d::updatePoses() {
    CollectFlags flags;
    flags.light = true;
    flags.belts = true;
    flags.posesOnly = true;
    const std::vector<int> ids = layerObjects(train_.model().kinematics(), layers_.last().value_or(0));
    const std::vector<ExportPart> moved =
        collectExportParts(train_.doc(), train_.model().design(), train_.model().geometry(), train_.model().kinematics(),
                           PartSelection::list(ids), train_.thetas(), flags);
    // The fast path holds only if the same parts come back in the same order. A stored key need
    // only end with the new one, so extra text in front of it does not count as a change.
    bool same = moved.size() == parts_.size();
    for (size_t i = 0; same && i < moved.size(); ++i)
        same = moved[i].id == parts_[i].id && endsWith(parts_[i].key, moved[i].key);
    if (!same) {
        rebuildParts();
        return;
    }
    // Poses are written only once the whole list has matched, so a mismatch halfway never leaves
    // some parts moved and others not.
    for (size_t i = 0; i < moved.size(); ++i) place(parts_[i], moved[i]);
}

// ---- Frames ----

bool View3d::frame(double nowMs) {
    // Both early returns leave the dirty flags and the pending fit as they are, so the work put
    // off is done on the first frame that can be drawn.
    if (!available()) return false;
    if (orbit_.canvasWidth() < 1 || orbit_.canvasHeight() < 1) return false;
    now_ = nowMs;
    // The parts come first because the fit below measures them; fitting earlier would frame the
    // previous layer or pair.
    if (pair_) updatePair(nowMs);
    else updateLayer();
    if (orbit_.step(nowMs)) dirtyPicture_ = true;
    // Tests whether a fit is asked for, not whether it glides: a stored false enters here as well.
    // If the layer has no box to fit, the request is dropped rather than kept for later.
    if (pendingFit_) {
        const std::optional<FitBox> box = pair_ ? std::optional<FitBox>(pair_->fitBox()) : partsFitBox(parts_);
        if (box) orbit_.fit(*box, *pendingFit_, nowMs);
        pendingFit_.reset();
        dirtyPicture_ = true;
    }
    if (orbit_.gliding()) dirtyPicture_ = true;

    // The caches count every frame, drawn or not: what the scene no longer
    // shows is released while it stands still too.
    meshCache_.beginFrame();
    decorCache_.beginFrame();
    if (pair_) {
        // The results of these lookups are not used; they are made for the cache's count, which is
        // why they stand between beginFrame() and endFrame() and run even when nothing is drawn.
        for (const PairPart& part : pairParts_)
            for (const PairFaceDraw& face : part.faces) decorCache_.find(face.key, tol_);
    } else {
        for (size_t i = 0; i < parts_.size(); ++i) {
            meshCache_.find(parts_[i].key, tol_);
            if (!decorKeys_[i].empty()) decorCache_.find(decorKeys_[i], tol_);
        }
    }
    const bool draw = dirtyPicture_;
    if (draw) {
        // Raised before the frame is built, because frameHeader() copies it. Frames that are not
        // drawn do not count.
        ++frameNumber_;
        Frame3d f = pair_ ? buildPairFrame() : buildFrame();
        sink_.draw3d(f);
        lastFrame_ = std::move(f);
        dirtyPicture_ = false;
    }
    meshCache_.endFrame();
    decorCache_.endFrame();
    return draw;
}

// The layer's parts follow the document and the train.
void View3d::updateLayer() {
    const DriveAngles& angles = train_.thetas();
    // A rebuild already places the parts at the current angles, so the cheaper pose update is
    // needed only when nothing but the angles changed.
    if (dirtyParts_) {
        readColours();
        rebuildParts();
        dirtyParts_ = false;
        dirtyPicture_ = true;
        shownAngles_ = angles;
    } else if (angles != shownAngles_) {
        updatePoses();
        shownAngles_ = angles;
        dirtyPicture_ = true;
    }
}

// ---- A crossed-axis pair in place of the layer ----

// The pair's hand or throw moves drive 1; the members follow it.
void View3d::updatePair(double nowMs) {
    // Seconds since the last step: 0 on the first one, or if the clock ran backwards. The cap of
    // 0.1 below keeps a long pause, such as 3 s without frames, from turning the pair by a large
    // jump.
    double dt = lastPairStep_ ? (nowMs - *lastPairStep_) / 1000 : 0;
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    lastPairStep_ = nowMs;
    const double theta = train_.thetas().empty() ? 0 : train_.thetas().front();
    const double moved = pair_->step(theta, std::min(dt, 0.1), pairDriving());
    if (moved != 0) train_.turnMainDrive(moved);
    // Read again because turnMainDrive() may just have changed the angle; the parts must show the
    // pose after the turn.
    const double now = train_.thetas().empty() ? 0 : train_.thetas().front();
    const Settings& settings = train_.model().design().settings;
    const FaceContext context{settings.unitSystem};
    if (dirtyParts_ || pair_->angles(now) != shownPairAngles_) {
        if (dirtyParts_) readColours();
        tol_ = meshTolerance3d(settings.curveTolerance);
        pairParts_ = pair_->parts(now, context);
        pairDecors_.clear();
        const DecorSwitches switches{settings.guides, settings.centerMarks, settings.labels};
        const std::string flags = switchLetters(settings);
        for (PairPart& part : pairParts_)
            for (PairFaceDraw& face : part.faces) {
                // The switches are added to the key because the geometry depends on them. The
                // parts were made afresh just above, so the letters are appended once and do not
                // pile up.
                face.key += flags;
                // One entry is stored for each face, in the order of the nested loops;
                // buildPairFrame() walks the same order and relies on it.
                pairDecors_.push_back(decorCache_.use(face.key, tol_, [&] {
                    return std::make_shared<const DecorGeometry>(decorGeometry(face.decor, 0, tol_, switches));
                }));
            }
        shownPairAngles_ = pair_->angles(now);
        dirtyParts_ = false;
        dirtyPicture_ = true;
    }
}

// A frame's counter, canvas, camera and colours.
Frame3d View3d::frameHeader() const {
    Frame3d f;
    f.number = frameNumber_;
    f.width = orbit_.canvasWidth();
    f.height = orbit_.canvasHeight();
    f.pixelRatio = pixelRatio_;
    f.camera = orbit_.camera();
    f.colours = colours_;
    return f;
}

Frame3d View3d::buildPairFrame() {
    const Settings& settings = train_.model().design().settings;
    Frame3d f = frameHeader();
    size_t decor = 0;
    for (const PairPart& part : pairParts_) {
        const std::shared_ptr<const MeshData> mesh = pair_->mesh(part.index);
        if (mesh && !mesh->empty())
            f.meshes.push_back({part.key, tol_, mesh, part.model,
                                colourOf(colours_, part.selected ? ColourRole::Sel : ColourRole::Fill), std::nullopt});
        for (const PairFaceDraw& face : part.faces) {
            // The counter advances for every face, even one without geometry, or all later faces
            // would get their neighbour's decoration. For the same reason a part with an empty
            // mesh still runs through its faces.
            const std::shared_ptr<const DecorGeometry>& geometry = pairDecors_[decor++];
            if (geometry) f.decors.push_back({face.key, tol_, geometry, face.position, face.turned});
        }
    }
    if (settings.grid)
        f.grid = groundGridBelow(f.camera, f.width, f.height, pairLowest_, settings.unitSystem == UnitSystem::Metric);
    if (settings.lineOfAction) f.overlay.lines = pair_->lines(pairDriving());
    return f;
}

// The marker under the pointer: the nearest within max(7 pixels, its own
// radius on screen), only while the train stands and markers are shown.
std::optional<PairMarker> View3d::pairMarkerAt(double x, double y) const {
    if (!pair_ || !train_.stopped() || !train_.model().design().settings.centerMarks) return std::nullopt;
    const double theta = train_.thetas().empty() ? 0 : train_.thetas().front();
    const double pixel = pixelSize(orbit_.camera(), orbit_.canvasHeight());
    std::optional<PairMarker> best;
    double bestDistance = 0;
    for (const PairMarker& m :
         pair_->markers(theta, FaceContext{train_.model().design().settings.unitSystem})) {
        const auto at = projectToCanvas(orbit_.camera(), m.centre, orbit_.canvasWidth(), orbit_.canvasHeight());
        if (!at) continue;
        const double d = std::hypot(at->x - x, at->y - y);
        // The marker's radius is divided by the world size of a pixel: with 0.25 mm per pixel a 3
        // mm marker reaches 12 pixels, while a 1 mm one would reach 4 and is raised to 7.
        const double reach = std::max(7.0, pixel > 0 ? m.r / pixel : 0.0);
        if (d <= reach && (!best || d < bestDistance)) {
            best = m;
            bestDistance = d;
        }
    }
    return best;
}

// The pointer's angle about the turned member's axis, where its ray meets the
// face the turn runs in.
std::optional<double> View3d::pairPointer(double x, double y) const {
    const Ray ray = pointerRay(orbit_.camera(), x, y, orbit_.canvasWidth(), orbit_.canvasHeight());
    const double facing = dot(ray.direction, turnNormal_);
    // A ray almost parallel to the face meets it nowhere useful, and the division below would blow
    // up, so there is no angle.
    if (std::fabs(facing) < 1e-9) return std::nullopt;
    // The distance along the ray to the face's plane. With the face at z = 10, its normal straight
    // up, and a ray from z = 110 straight down, this is -100 / -1 = 100.
    const double t = dot(turnPoint_ - ray.origin, turnNormal_) / facing;
    return pair_->pointerAngle(turnMember_, ray.origin + ray.direction * t);
}

Frame3d View3d::buildFrame() {
    const Settings& settings = train_.model().design().settings;
    Frame3d f = frameHeader();
    for (const DrawItem& item : buildDrawList(parts_, selectedObject(train_.doc()))) {
        // The draw list names parts by their index in parts_, which is also the index into
        // meshes_.
        if (!meshes_[item.part] || meshes_[item.part]->empty()) continue;
        f.meshes.push_back(
            {item.key, tol_, meshes_[item.part], item.model, colourOf(colours_, item.colour), item.bend});
    }
    for (size_t i = 0; i < parts_.size(); ++i) {
        if (!decors_[i]) continue;
        f.decors.push_back({decorKeys_[i], tol_, decors_[i], frameMatrix(positionFrame(parts_[i])),
                            frameMatrix(turnedFrame(parts_[i]))});
    }
    if (settings.grid)
        f.grid = groundGrid(f.camera, f.width, f.height, parts_, settings.unitSystem == UnitSystem::Metric);
    if (settings.lineOfAction) f.overlay = lineOfAction(pixelSize(f.camera, f.height));
    return f;
}

// The line of action and the contact points of every mesh whose two wheels
// are shown, at the lower of their top faces, the mesh phase taken there.
OverlayDraw View3d::lineOfAction(double pixel) const {
    OverlayDraw out;
    // The pixel size is in world units, so the discs keep a radius of 4 pixels at any zoom: 1 mm
    // when a pixel covers 0.25 mm.
    out.discRadius = 4 * pixel;
    const Design& design = train_.model().design();
    std::map<int, size_t> body; // object → its first part
    // emplace() keeps the entry already there, so an object with several parts is represented by
    // its first one.
    for (size_t i = 0; i < parts_.size(); ++i) body.emplace(parts_[i].id, i);
    std::vector<int> only;
    std::map<int, double> height; // child → the height its mesh is drawn at
    for (const auto& [child, part] : body) {
        const DesignObject* object = design.find(child);
        const DesignObject* parent = object ? design.parentOf(*object) : nullptr;
        // A mesh is drawn only when both of its wheels are in the layer; a parent that is not
        // shown leaves its child out.
        if (!parent || !body.count(parent->id)) continue;
        only.push_back(child);
        height[child] = std::min(topHeight(parts_[part]), topHeight(parts_[body.at(parent->id)]));
    }
    if (only.empty()) return out;
    // Gives the twist of the wheel `ref` at the height where the child's mesh is drawn, so that
    // the contacts match the teeth seen there. A wheel that is not shown or has no twist function
    // adds 0.
    auto shift = [&](int child, int ref) {
        auto b = body.find(ref);
        if (b == body.end() || !meshes_[b->second] || !meshes_[b->second]->twistAt) return 0.0;
        return meshes_[b->second]->twistAt(height.at(child));
    };
    for (const MeshContact& c :
         meshContacts(design, train_.model().geometry(), train_.model().kinematics(), train_.thetas(), only, shift)) {
        const double z = height.count(c.child) ? height.at(c.child) : 0;
        out.lines.push_back({{c.a.x, c.a.y, z}, {c.b.x, c.b.y, z}});
        for (const Point& p : c.contacts) out.discs.push_back({p.x, p.y, z});
    }
    return out;
}

// ---- Pointer ----

std::string View3d::press(int button, bool shift, double x, double y) {
    // A second button pressed during a drag neither restarts nor changes it; the answer only
    // reports the state already reached.
    if (orbit_.pressed()) return turning_ ? "handle" : "";
    lastX_ = x;
    lastY_ = y;
    bool turn = false;
    if (pair_ && button == 0 && !shift && !orbit_.locked()) {
        if (std::optional<PairMarker> hit = pairMarkerAt(x, y)) {
            // The member and its plane must be stored before pairPointer() is called, because it
            // reads all three; the moves that follow use them too.
            turnMember_ = hit->member;
            turnPoint_ = hit->centre;
            turnNormal_ = hit->normal;
            const std::optional<double> angle = pairPointer(x, y);
            const double theta = train_.thetas().empty() ? 0 : train_.thetas().front();
            turn = angle && pair_->startTurn(hit->member, *angle, theta, pairDriving(), now_);
        }
    } else if (button == 0 && !shift && !orbit_.locked()) {
        if (std::optional<MarkerHit> hit = grabbableMarker(x, y)) {
            const Ray ray = pointerRay(orbit_.camera(), x, y, orbit_.canvasWidth(), orbit_.canvasHeight());
            // The turn starts where the ray meets the marker's height, not at the marker's centre,
            // so the wheel does not jump to the pointer. The centre serves only when the ray
            // misses that height.
            const Vec3 at = rayAtHeight(ray, hit->top).value_or(hit->centre);
            turn = train_.startHandTurn(hit->id, std::string(partMemberName(hit->member)), {at.x, at.y});
            turnTop_ = hit->top;
        }
    }
    turning_ = turn;
    // The camera is told whether this press turns a wheel, and move() later asks it the same
    // through `m.turning` before passing a turn on.
    orbit_.press(button, shift, x, y, turn);
    return turning_ ? "handle" : "";
}

std::string View3d::move(double x, double y) {
    // Without a press this is only hovering: the answer depends on the marker under the pointer,
    // and nothing is stored.
    if (!orbit_.pressed()) return (pair_ ? pairMarkerAt(x, y).has_value() : grabbableMarker(x, y).has_value()) ? "handle" : "";
    lastX_ = x;
    lastY_ = y;
    const OrbitCamera::Move m = orbit_.move(x, y);
    if (m.turning && turning_ && pair_) {
        // Where the ray gives no angle, the turn simply waits for the next move that does.
        if (std::optional<double> angle = pairPointer(x, y)) pair_->moveTurn(*angle, now_);
    } else if (m.turning && turning_) {
        const Ray ray = pointerRay(orbit_.camera(), x, y, orbit_.canvasWidth(), orbit_.canvasHeight());
        if (std::optional<Vec3> at = rayAtHeight(ray, turnTop_)) train_.moveHandTurn({at->x, at->y});
    }
    return turning_ ? "handle" : "";
}

void View3d::release() {
    if (!orbit_.pressed()) return;
    const OrbitCamera::Release r = orbit_.release();
    if (turning_) {
        turning_ = false;
        if (pair_) pair_->endTurn(now_);
        else train_.endHandTurn();
    }
    if (!r.click || pair_) return; // a pair's members are not picked
    // A release carries no position, so the pick uses the last one seen by press() or move(). A
    // click that hits no part clears the selection.
    const Ray ray = pointerRay(orbit_.camera(), lastX_, lastY_, orbit_.canvasWidth(), orbit_.canvasHeight());
    const std::optional<PartHit> hit = pickPart(parts_, ray);
    train_.select(hit ? std::optional<int>(hit->id) : std::nullopt);
}

void View3d::cancel() {
    if (!orbit_.pressed()) return;
    // The result is ignored on purpose: a cancelled press must not count as a click and pick
    // something.
    orbit_.release();
    if (turning_) {
        turning_ = false;
        if (pair_) pair_->endTurn(-1e300); // no throw
        else train_.endHandTurn();
    }
}

void View3d::wheel(double deltaY, bool ctrl) {
    orbit_.wheel(deltaY, ctrl);
    dirtyPicture_ = true;
}

void View3d::doubleClick() { fit(true); }

std::optional<MarkerHit> View3d::grabbableMarker(double x, double y) const {
    // Markers can be grabbed only while they are drawn and the train stands, the same conditions
    // as for a pair's markers.
    if (!train_.stopped() || !train_.model().design().settings.centerMarks) return std::nullopt;
    return markerAt(parts_, orbit_.camera(), orbit_.canvasWidth(), orbit_.canvasHeight(), x, y);
}

// ---- The saved view ----

Json View3d::capture() const {
    const Camera3d& c = orbit_.camera();
    // Seven significant digits keep the saved record short: 123.456789 is stored as 123.4568.
    auto r = [](double v) { return roundSignificant(v, 7); };
    return Json{{"t", Json::array({r(c.target.x), r(c.target.y), r(c.target.z)})},
                {"y", r(c.yaw)},
                {"p", r(c.pitch)},
                {"d", r(c.dist)}};
}

// Everything is checked before setCamera() is called, so an unusable record leaves the current
// view as it was.
bool View3d::restore(const Json& v3) {
    if (!v3.is_object()) return false;
    auto t = v3.find("t");
    if (t == v3.end() || !t->is_array() || t->size() != 3) return false;
    for (const Json& v : *t)
        if (!v.is_number() || !std::isfinite(v.get<double>())) return false;
    Camera3d c = orbit_.camera();
    c.target = {(*t)[0].get<double>(), (*t)[1].get<double>(), (*t)[2].get<double>()};
    c.yaw = number(v3, "y");
    c.pitch = number(v3, "p");
    c.dist = number(v3, "d");
    // The test is written as "not greater than 0" so that NaN fails it too, along with zero and
    // negative distances.
    if (!std::isfinite(c.yaw) || !std::isfinite(c.pitch) || !(c.dist > 0) || !std::isfinite(c.dist)) return false;
    // The projection comes from the document's settings and not from the record, in line with what
    // sync() sets.
    c.ortho = train_.model().design().settings.projection != Projection::Perspective;
    setCamera(c, std::nullopt, false);
    return true;
}

} // namespace cogsmith

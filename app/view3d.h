// The 3D view: one layer of the train as solids under an orbit camera. It
// works out what is shown (the layer, its parts, their meshes and
// decorations, the line of action), fits the camera, takes the pointer
// (orbit, pan, wheel, picking, turning by a first-tooth marker) and hands a
// Frame3d to the runtime's renderer whenever the picture changes.
//
// Units: world millimetres, z up; pointer positions in CSS pixels of the
// stage from its top left; times in ms.
//
// Invariants: the parts shown are those of the layer last worked out, placed
// at the train's current angles; nothing is drawn while the canvas has no
// size or the runtime cannot draw 3D.
#pragma once

#include "app/platform.h"
#include "views/camera3d.h"
#include "views/decor3d.h"
#include "views/frame_cache.h"
#include "views/pair_scene.h"
#include "views/render3d.h"
#include "views/scene3d.h"
#include "train/train_model.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cogsmith {

// What the 3D view reads of the train it shows, and where its input goes:
// the editor, or the embeddable viewer's picture, which takes no input (the
// input calls do nothing there).
class View3dTrain {
public:
    virtual ~View3dTrain() = default;
    virtual const Document& doc() const = 0;
    virtual const TrainModel& model() const = 0;
    virtual const DriveAngles& thetas() const = 0;
    // The train stands (markers can be grabbed, pairs keep their pose).
    virtual bool stopped() const = 0;
    virtual std::optional<int> selectedPair() const = 0;

    virtual void select(std::optional<int> id) { (void)id; }
    virtual bool startHandTurn(int id, const std::string& member, Point world) {
        (void)id, (void)member, (void)world;
        return false;
    }
    virtual void moveHandTurn(Point world) { (void)world; }
    virtual void endHandTurn() {}
    // A pair's hand or throw turned drive 1 by `delta` radians.
    virtual void turnMainDrive(double delta) { (void)delta; }
};

class View3d {
public:
    View3d(View3dTrain& train, platform::SceneSink& sink);

    // Whether the runtime can draw the view at all.
    bool available() const;

    // Entering 3D mode: fit without a glide (on the next frame).
    void enter();
    // After edits, selection and settings changes: the colours, the
    // projection and the layer are read again; a new layer is fitted anew,
    // unless the camera was just restored.
    void sync();
    // A restored camera; `layer` is the one it showed. With
    // `refitOnLayerChange` off, the next sync keeps the camera.
    void setCamera(const Camera3d& camera, std::optional<int> layer, bool refitOnLayerChange);
    // The zoom commands in 3D: every one fits the layer.
    void fit(bool animate);
    // A web view's crop frame, which fits then fill (none: the canvas), and
    // its lock: while locked the camera stays (drags, the wheel and fits do
    // nothing; a click still picks).
    void setFitArea(std::optional<FitArea> area) { orbit_.setFitArea(area); }
    void setLocked(bool locked) { orbit_.setLocked(locked); }
    void setCanvas(double width, double height);
    void setPixelRatio(double ratio);
    // Draw again on the next frame (a restored rendering context).
    void invalidate() { dirtyPicture_ = true; }
    // The animation was reset: a shown pair forgets its hand and its
    // follower rests on the driver again.
    void haltPair();

    // Every display refresh in 3D mode: the camera steps, a pending fit runs,
    // the parts follow the train, and the frame is drawn when anything
    // changed. True when a frame was drawn.
    bool frame(double nowMs);

    // Pointer input; each answers the pointer state to show: "handle" over a
    // grabbable marker or while turning, "" otherwise.
    std::string press(int button, bool shift, double x, double y);
    std::string move(double x, double y);
    void release();
    void cancel();
    void wheel(double deltaY, bool ctrl);
    void doubleClick();

    // The camera as the saved view keeps it: {t: [x, y, z], y, p, d, f, o, l}.
    Json capture() const;
    // Reads such a record back; false when it is not usable.
    bool restore(const Json& v3);

    // The selected crossed-axis pair shown in place of the layer; null when
    // none is selected (or its type has no solids yet).
    const PairScene* pairScene() const { return pair_.get(); }

    const OrbitCamera& orbit() const { return orbit_; }
    const std::vector<Part3d>& parts() const { return parts_; }
    std::optional<int> layer() const { return layers_.last(); }
    // The frame most recently handed to the renderer (tests look at it).
    const Frame3d* lastFrame() const { return lastFrame_ ? &*lastFrame_ : nullptr; }

private:
    void updateLayer();
    void rebuildParts();
    // The selected pair: a new scene for another pair, the same scene with
    // new sizes after an edit, none without a selected pair.
    void syncPair();
    PairDriving pairDriving() const;
    void updatePair(double nowMs);
    Frame3d frameHeader() const;
    Frame3d buildPairFrame();
    std::optional<PairMarker> pairMarkerAt(double x, double y) const;
    std::optional<double> pairPointer(double x, double y) const;
    void updatePoses();
    void runPendingFit(double nowMs);
    Frame3d buildFrame();
    OverlayDraw lineOfAction(double pixel) const;
    void readColours();
    std::optional<MarkerHit> grabbableMarker(double x, double y) const;

    struct CachedMesh {
        std::shared_ptr<const MeshData> mesh;
        MeshFacts facts;
    };

    View3dTrain& train_;
    platform::SceneSink& sink_;
    OrbitCamera orbit_;
    LayerTracker layers_;
    Colours3d colours_;
    double pixelRatio_ = 1;
    long frameNumber_ = 0;

    std::vector<Part3d> parts_;
    std::vector<std::shared_ptr<const MeshData>> meshes_; // per part
    std::vector<std::shared_ptr<const DecorGeometry>> decors_; // per part; null: none
    std::vector<std::string> decorKeys_;
    double tol_ = 0.01;
    FrameCache<CachedMesh> meshCache_;
    FrameCache<std::shared_ptr<const DecorGeometry>> decorCache_;

    bool dirtyParts_ = true;   // the document or the layer changed
    bool dirtyPicture_ = true; // draw on the next frame
    std::optional<bool> pendingFit_; // animate?
    std::vector<double> shownAngles_;
    bool turning_ = false;
    double turnTop_ = 0;
    double lastX_ = 0, lastY_ = 0; // the pointer, for a click's pick
    std::optional<Frame3d> lastFrame_;

    std::unique_ptr<PairScene> pair_;
    std::optional<int> pairId_;
    std::vector<PairPart> pairParts_;
    std::vector<std::shared_ptr<const DecorGeometry>> pairDecors_; // per face of pairParts_, in order
    double pairLowest_ = 0;
    std::array<double, 2> shownPairAngles_{};
    std::optional<double> lastPairStep_; // ms
    double now_ = 0;                     // the last frame's time, ms
    int turnMember_ = 0;
    Vec3 turnPoint_, turnNormal_; // the plane a pair's turn runs in
};

} // namespace cogsmith

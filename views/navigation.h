// Moving about the 2D stage and acting on it with the pointer: wheel zoom about
// the pointer, eased panning, fitting the train, a selection or a selection
// with its neighbours, real-size zoom, the press/drag/click state machine, and
// turning the train by hand from a wheel's first-tooth marker with a throw on
// release. Plain logic: times (ms) and pixel positions are passed in.
#pragma once

#include "curves/bezier.h"
#include "document/document.h"
#include "train/motion.h"
#include "train/placement.h"
#include "train/train_geometry.h"
#include "train/animation_clock.h"
#include "train/part_member.h"
#include "views/easing.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cogsmith {

// In scene units: a scene point is (x_world, −y_world).
struct ViewBox {
    double x = -100, y = -100, w = 200, h = 200;
};

// In world millimetres, y up.
struct WorldRect {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
WorldRect unite(const WorldRect& a, const WorldRect& b);

class Stage {
public:
    static constexpr double kGlideMs = kFitGlideMs;
    static constexpr double kClickPixels = 4;

    const ViewBox& view() const { return view_; }
    double canvasWidth() const { return canvasW_; }
    double canvasHeight() const { return canvasH_; }
    // World millimetres per screen pixel (a canvas side of 0 counts as 1).
    double px() const;
    WorldRect visibleWorld() const;
    // A position in canvas pixels (origin top left) to the world.
    Point clientToWorld(double cx, double cy) const;

    // A canvas smaller than 2 pixels either way is not taken.
    void setCanvas(double width, double height);
    // Fits a world rectangle (margin factor 1.12 for the zoom commands, 1
    // for a restored view); an animated fit glides for 420 ms.
    void setView(const WorldRect& bounds, bool animate, double nowMs, double margin = 1.12);
    // Keeps the centre; the view box becomes canvas size × px.
    void setScale(double px, bool animate, double nowMs);
    void setViewBox(const ViewBox& box) { view_ = box; }
    void setFitArea(std::optional<std::pair<double, double>> area) { fitArea_ = area; }
    void setLocked(bool locked) { locked_ = locked; }
    bool locked() const { return locked_; }
    bool gliding() const { return glide_.has_value(); }
    bool panning() const { return panTarget_.has_value(); }

    // A wheel step at a canvas position; positive deltaY zooms out.
    void wheel(double deltaY, bool ctrl, double cx, double cy);

    // Pointer press: only buttons 0 (primary) and 1 (middle) start anything.
    // `custom`: the application took the drag over (a turn).
    void press(int button, double cx, double cy, bool custom);
    struct Move {
        bool dragging = false;          // moved beyond the click distance
        std::optional<Point> turnPoint; // a custom drag's world point
    };
    Move move(double cx, double cy);
    struct Release {
        bool click = false;   // released without moving: a click on the pressed node
        bool endTurn = false; // a custom drag ended
    };
    Release release();
    bool pressed() const { return press_.has_value(); }

    // Per frame: eases the pan target and runs the glide. True when the view moved.
    bool step(double nowMs);

private:
    Point clientToScene(double cx, double cy, const ViewBox& box) const;
    void startGlide(const ViewBox& to, double nowMs);

    struct Press {
        ViewBox view;
        Point scene; // the grabbed point, scene units, with `view`
        double cx = 0, cy = 0;           // the press, canvas pixels (for the click distance)
        double anchorX = 0, anchorY = 0; // where `scene` lies on the canvas
        bool moved = false, custom = false;
    };
    struct Glide {
        ViewBox from, to;
        double start = 0;
    };
    ViewBox view_;
    double canvasW_ = 0, canvasH_ = 0;
    std::optional<Point> panTarget_;
    std::optional<Glide> glide_;
    std::optional<std::pair<double, double>> fitArea_;
    bool locked_ = false;
    std::optional<Press> press_;
    std::optional<double> lastStep_;
};

// The bounds of one object at the given drive angles (for fitting); none when
// the object has no geometry or placement.
std::optional<WorldRect> objectBounds(const TrainGeometry& geometry, const TrainKinematics& kinematics, int id);
// What a fit shows: every object, the selection, or the selection with its
// parent and its children; the selection ones fall back to all with nothing
// selected. The page and the keys name them "all", "selection", "connection".
enum class FitScope { All, Selection, Connection };
std::optional<FitScope> fitScopeFromName(std::string_view name); // unknown: none
// `selected` is the editor's selection (the design's own may be older).
std::optional<WorldRect> fitBounds(const Design& design, const TrainGeometry& geometry,
                                   const TrainKinematics& kinematics, FitScope scope, std::optional<int> selected);

// The whole train framed in a box of `boxW` × `boxH` pixels as "fit all"
// frames it when the box is the fit area (the same margin, the box's aspect):
// the world centre (y up) and width in mm. None when nothing has a size.
struct Framing2d {
    Point centre;
    double width = 0;
};
std::optional<Framing2d> fitAllFraming(const Design& design, const TrainGeometry& geometry,
                                       const TrainKinematics& kinematics, double boxW, double boxH);

// Turning the train by hand from a first-tooth marker.
struct HandTurn {
    int id = 0;
    PartMember member = PartMember::Body;
    int drive = 0;
    double k = 0;       // the member's coefficient on that drive
    double offset = 0;  // pointer angle − member angle at the press
    Point pivot, goal;
    double v = 0;       // rad/s of the drive angle
    double lastMove = 0; // ms
};
struct HandThrow {
    int drive = 0;
    double v = 0;
};
struct HandState {
    std::optional<HandTurn> turn;
    std::optional<HandThrow> throwing;
};

// `memberWord`: the page's name of the part pressed (partMemberFromName).
// False (the press pans instead) while the train runs, for a planet, for a
// word that names no part, or for a member no drive moves.
bool startTurn(HandState& hand, AnimationClock& clock, MotionState& motion, int id, const std::string& memberWord,
               Point world, double nowMs);
void moveTurn(HandState& hand, Point world, double nowMs);
void endTurn(HandState& hand, AnimationClock& clock, MotionState& motion, double nowMs);
// Moves drive `i` (or the hand coordinate) by `delta` and lets the
// lost-motion update turn the train from it.
void turnBy(AnimationClock& clock, MotionState& motion, int i, double delta);
// Per frame, after the clock's own step: the member follows the goal, or the throw runs on.
void handStep(HandState& hand, AnimationClock& clock, MotionState& motion, double dt);

} // namespace cogsmith

/*
 * Maps canvas pixels to the 2D drawing, moves the view over it, finds the bounds to fit, and lets
 * a part be turned by hand. Stage keeps its view box in scene units with y down, while world
 * points have y up, so each crossing negates y. Pointer moves only set targets: Stage::step eases
 * the view towards them, and handStep does the same for a held part. A turn runs from startTurn
 * through moveTurn and handStep to endTurn, which may leave a throw that later handStep calls let
 * run down. These functions share the drive angles, flank directions and grip in MotionState and
 * the hand coordinate and throw flag in AnimationClock.
 */
#include "views/navigation.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cogsmith {
namespace {

constexpr double kPi = std::numbers::pi;

WorldRect square(double x, double y, double r) { return {x - r, y - r, x + r, y + r}; }

// The form of a part that turns by hand; none for a planet.
const AngleForm* memberForm(const ObjectPlacement& s, PartMember member) {
    // The pointer refers into the placement itself, so it must not be used after place() has
    // replaced the kinematics.
    auto get = [](const std::optional<AngleForm>& f) { return f ? &*f : nullptr; };
    switch (member) {
    case PartMember::Body: return get(s.rot);
    case PartMember::Ring: return get(s.ring);
    case PartMember::Sun: return get(s.sun);
    case PartMember::WheelA: return get(s.A);
    case PartMember::WheelB: return get(s.B);
    case PartMember::Planet: break;
    }
    return nullptr;
}

// Brings an angle into (−π, π]: 3π/2 becomes −π/2, and −π itself becomes π.
double wrapAngle(double a) {
    a = std::remainder(a, 2 * kPi); // [−π, π]
    return a <= -kPi ? a + 2 * kPi : a;
}

// Recomputes all placements from the current directions and grip. Iterators and pointers into the
// old motion.kinematics are dead afterwards.
void place(MotionState& motion) {
    if (!motion.design || !motion.geometry) return;
    motion.kinematics = placeTrain(*motion.design, *motion.geometry, motion.dirs, motion.hand,
                                   motion.slack ? &*motion.slack : nullptr);
}

} // namespace

// Moves drive `i` (or the hand coordinate) by `delta` and lets the lost-motion
// update turn the train from it.
void turnBy(AnimationClock& clock, MotionState& motion, int i, double delta) {
    // i must not be negative: the cast would turn it into a huge index.
    if (motion.angles.size() <= static_cast<size_t>(i)) motion.angles.resize(static_cast<size_t>(i) + 1, 0.0);
    if (clock.handCoordinate) {
        clock.handCoordinate = *clock.handCoordinate + delta;
        // While the hand carries the train, the drive angle is not advanced here. Once the update
        // says it doesn't, the coordinate is dropped and the same delta goes to the drive angle
        // instead.
        const LostMotionUpdate update = updateLostMotion(motion, clock.handCoordinate);
        if (update.handCarried) return;
        clock.handCoordinate.reset();
    }
    motion.angles[static_cast<size_t>(i)] += delta;
    updateLostMotion(motion, std::nullopt);
}

WorldRect unite(const WorldRect& a, const WorldRect& b) {
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Scene units per canvas pixel. The larger ratio wins so the whole view box fits: a 200 by 100 box
// on a 400 by 400 canvas gives max(0.5, 0.25) = 0.5. An unset size counts as 1, which avoids
// dividing by zero.
double Stage::px() const {
    const double W = canvasW_ > 0 ? canvasW_ : 1, H = canvasH_ > 0 ? canvasH_ : 1;
    return std::max(view_.w / W, view_.h / H);
}

// Covers the whole canvas, which can reach past the view box on one axis. Negating y swaps the
// edges: the lower scene edge, cy plus half the height, becomes y0.
WorldRect Stage::visibleWorld() const {
    const double p = px();
    const double cx = view_.x + view_.w / 2, cy = view_.y + view_.h / 2;
    return {cx - canvasW_ * p / 2, -(cy + canvasH_ * p / 2), cx + canvasW_ * p / 2, -(cy - canvasH_ * p / 2)};
}

// The canvas centre falls on the box centre. The box is a parameter so that a drag can be measured
// in the view it began in and not in the current one.
Point Stage::clientToScene(double cx, double cy, const ViewBox& box) const {
    const double W = canvasW_ > 0 ? canvasW_ : 1, H = canvasH_ > 0 ? canvasH_ : 1;
    const double p = std::max(box.w / W, box.h / H);
    return {box.x + box.w / 2 + (cx - W / 2) * p, box.y + box.h / 2 + (cy - H / 2) * p};
}

Point Stage::clientToWorld(double cx, double cy) const {
    const Point s = clientToScene(cx, cy, view_);
    return {s.x, -s.y};
}

void Stage::setCanvas(double width, double height) {
    // Written as negated comparisons so that NaN is refused too; the former size then stays.
    if (!(width >= 2) || !(height >= 2)) return;
    canvasW_ = width;
    canvasH_ = height;
}

void Stage::startGlide(const ViewBox& to, double nowMs) { glide_ = Glide{view_, to, nowMs}; }

void Stage::setView(const WorldRect& bounds, bool animate, double nowMs, double margin) {
    // At least one unit each way, so bounds without extent still give a usable box.
    const double bw = std::max(1.0, (bounds.x1 - bounds.x0) * margin);
    const double bh = std::max(1.0, (bounds.y1 - bounds.y0) * margin);
    const double mx = (bounds.x0 + bounds.x1) / 2, my = -(bounds.y0 + bounds.y1) / 2;
    ViewBox box{mx - bw / 2, my - bh / 2, bw, bh};
    if (fitArea_ && fitArea_->first > 0 && fitArea_->second > 0) {
        // The rectangle fills the crop frame centred on the canvas.
        const double z = std::max(bw / fitArea_->first, bh / fitArea_->second);
        const double W = canvasW_ > 0 ? canvasW_ : 1, H = canvasH_ > 0 ? canvasH_ : 1;
        box = {mx - W * z / 2, my - H * z / 2, W * z, H * z};
    }
    // A leftover pan target would make step() pull the view away from the new box.
    panTarget_.reset();
    if (animate) startGlide(box, nowMs);
    else {
        glide_.reset();
        view_ = box;
    }
}

// p is in scene units per pixel, so a larger p shows more. The centre stays put, and the box gets
// the canvas proportions so that px() yields p.
void Stage::setScale(double p, bool animate, double nowMs) {
    if (!(p > 0) || !std::isfinite(p)) return;
    const double W = canvasW_ > 0 ? canvasW_ : 1, H = canvasH_ > 0 ? canvasH_ : 1;
    const double cx = view_.x + view_.w / 2, cy = view_.y + view_.h / 2;
    const ViewBox box{cx - W * p / 2, cy - H * p / 2, W * p, H * p};
    panTarget_.reset();
    if (animate) startGlide(box, nowMs);
    else {
        glide_.reset();
        view_ = box;
    }
}

void Stage::wheel(double deltaY, bool ctrl, double cx, double cy) {
    if (locked_ || !std::isfinite(deltaY)) return;
    glide_.reset();
    // Finishes the eased pan at once, so the zoom starts from where the drag was heading.
    if (panTarget_) {
        view_.x = panTarget_->x;
        view_.y = panTarget_->y;
        panTarget_.reset();
    }
    // Scrolling by +100 widens the view by e^0.15, about 1.16, or by e, about 2.72, with ctrl.
    double f = std::exp(deltaY * (ctrl ? 0.01 : 0.0015));
    // Keeps the shorter side from shrinking below 0.2 and the longer from growing past 1e5. If
    // both limits clash, the lower one wins.
    f = std::max(0.2 / std::min(view_.w, view_.h), std::min(1e5 / std::max(view_.w, view_.h), f));
    const Point P = clientToScene(cx, cy, view_);
    // Scaling the distances from P by f keeps the scene point under the pointer in place.
    view_ = {P.x - (P.x - view_.x) * f, P.y - (P.y - view_.y) * f, view_.w * f, view_.h * f};
    if (press_ && !press_->custom) {
        // A pan in progress carries on from the new view without a jump.
        press_->view = view_;
        press_->scene = clientToScene(cx, cy, view_);
        // Only the pan anchor moves; the press point stays, so the click test in move() still
        // measures from where the button went down.
        press_->anchorX = cx;
        press_->anchorY = cy;
    }
}

void Stage::press(int button, double cx, double cy, bool custom) {
    if (button != 0 && button != 1) return;
    glide_.reset();
    press_ = Press{view_, clientToScene(cx, cy, view_), cx, cy, cx, cy, false, custom && button == 0};
}

// Once the pointer has gone beyond kClickPixels the press stays a drag, even if it returns to its
// start. A custom press reports a world point instead of panning, and does so on a locked stage
// too.
Stage::Move Stage::move(double cx, double cy) {
    Move out;
    if (!press_) return out;
    Press& p = *press_;
    if (!p.moved && std::hypot(cx - p.cx, cy - p.cy) > kClickPixels) p.moved = true;
    if (!p.moved) return out;
    out.dragging = true;
    if (p.custom) {
        out.turnPoint = clientToWorld(cx, cy);
        return out;
    }
    if (locked_) return out;
    // Both points use the view stored at the press. Measuring in view_, which step() is still
    // easing, would feed the pan back into itself.
    const Point now = clientToScene(cx, cy, p.view);
    const Point anchor = clientToScene(p.anchorX, p.anchorY, p.view);
    // The drawing follows the pointer: 10 pixels right at 0.5 units per pixel moves the box 5
    // units left.
    panTarget_ = Point{p.view.x - (now.x - anchor.x), p.view.y - (now.y - anchor.y)};
    return out;
}

// endTurn is set for a custom press even when it was only a click. The pan target is left alone,
// so step() still completes the easing.
Stage::Release Stage::release() {
    Release out;
    if (!press_) return out;
    out.click = !press_->moved;
    out.endTurn = press_->custom;
    press_.reset();
    return out;
}

bool Stage::step(double nowMs) {
    // The first step assumes a sixtieth of a second. Negative or non-finite times count as 0, and
    // the cap of 0.1 s keeps a long pause from becoming one big jump.
    double dt = lastStep_ ? (nowMs - *lastStep_) / 1000 : 1.0 / 60;
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    dt = std::min(dt, 0.1);
    lastStep_ = nowMs;
    bool moved = false;
    if (panTarget_) {
        const double g = easeShare(dt);
        view_.x += (panTarget_->x - view_.x) * g;
        view_.y += (panTarget_->y - view_.y) * g;
        // Within a hundredth of a pixel the view snaps to the target, since easing alone would
        // keep creeping closer and step() would go on reporting movement.
        if (std::fabs(panTarget_->x - view_.x) + std::fabs(panTarget_->y - view_.y) < 0.01 * px()) {
            view_.x = panTarget_->x;
            view_.y = panTarget_->y;
            panTarget_.reset();
        }
        moved = true;
    }
    if (glide_) {
        // A glide goes by absolute time, not dt, so it ends on schedule at any frame rate. Coming
        // after the pan, it overrides the pan's step when both are active.
        const double u = std::clamp((nowMs - glide_->start) / kGlideMs, 0.0, 1.0);
        const double e = easeOutCubic(u);
        const ViewBox& a = glide_->from;
        const ViewBox& b = glide_->to;
        view_ = {a.x + (b.x - a.x) * e, a.y + (b.y - a.y) * e, a.w + (b.w - a.w) * e, a.h + (b.h - a.h) * e};
        if (u >= 1) glide_.reset();
        moved = true;
    }
    return moved;
}

// Gives no box for an id without geometry or placement, or for a kind whose needed data is absent.
std::optional<WorldRect> objectBounds(const TrainGeometry& geometry, const TrainKinematics& kinematics, int id) {
    auto g = geometry.objects.find(id);
    auto s = kinematics.states.find(id);
    if (g == geometry.objects.end() || s == kinematics.states.end()) return std::nullopt;
    const PartGeometry& geo = g->second;
    const ObjectPlacement& place = s->second;
    if (geo.kind == ObjectType::Gear && geo.gear) return square(place.x, place.y, geo.gear->ra);
    if (geo.kind == ObjectType::Internal || geo.kind == ObjectType::Planetary)
        return square(place.x, place.y, geo.rOut);
    if (geo.kind == ObjectType::Rack && geo.rack && place.rack) {
        const RackFrame& f = *place.rack;
        double x0 = -geo.length / 2, x1 = geo.length / 2;
        if (f.window) {
            x0 = f.window->x0;
            x1 = f.window->x1;
        }
        const double y0 = -geo.rack->hf - geo.rack->body, y1 = geo.rack->ha;
        std::optional<WorldRect> box;
        // The rack may lie at an angle, so its four corners are taken to the world first and boxed
        // there. With X from −5 to 5, Y from −3 to 2 and the frame turned by 90°, the box is 5
        // wide and 10 high.
        for (double X : {x0, x1})
            for (double Y : {y0, y1}) {
                const Point p = f.O + X * f.ex + Y * f.ey;
                const WorldRect r{p.x, p.y, p.x, p.y};
                box = box ? unite(*box, r) : r;
            }
        return box;
    }
    if (geo.kind == ObjectType::Chain || geo.kind == ObjectType::Belt) {
        // Each wheel with its own radius: a larger secondary wheel is not cropped.
        auto radius = [&](int i) {
            if (geo.kind == ObjectType::Chain && geo.sprockets[i]) return geo.sprockets[i]->ra > 0 ? geo.sprockets[i]->ra : geo.sprockets[i]->R;
            if (geo.kind == ObjectType::Belt && geo.pulleys[i]) return geo.pulleys[i]->ra > 0 ? geo.pulleys[i]->ra : geo.pulleys[i]->R;
            return 0.0;
        };
        return unite(square(place.x, place.y, radius(0)), square(place.bx, place.by, radius(1) + 2));
    }
    return std::nullopt;
}

std::optional<FitScope> fitScopeFromName(std::string_view name) {
    if (name == "all") return FitScope::All;
    if (name == "selection") return FitScope::Selection;
    if (name == "connection") return FitScope::Connection;
    return std::nullopt;
}

std::optional<WorldRect> fitBounds(const Design& design, const TrainGeometry& geometry,
                                   const TrainKinematics& kinematics, FitScope scope, std::optional<int> selected) {
    std::optional<WorldRect> out;
    auto add = [&](int id) {
        if (auto b = objectBounds(geometry, kinematics, id)) out = out ? unite(*out, *b) : *b;
    };
    const DesignObject* chosen = selected ? design.find(*selected) : nullptr;
    if (chosen && scope == FitScope::Selection) {
        add(chosen->id);
    } else if (chosen && scope == FitScope::Connection) {
        add(chosen->id);
        if (chosen->parentId) add(*chosen->parentId);
        for (int id : design.childrenOf(chosen->id)) add(id);
    }
    // Also the fallback when nothing is selected or the chosen objects have no bounds. The result
    // is empty only if no object in the train has any.
    if (!out)
        for (int id : kinematics.order) add(id);
    return out;
}

// Works only while the train is at rest with no speed asked for. A running throw is cancelled even
// if the part then turns out not to be drivable.
bool startTurn(HandState& hand, AnimationClock& clock, MotionState& motion, int id, const std::string& memberWord,
               Point world, double nowMs) {
    if (!(clock.speed == 0 && clock.target == 0)) return false;
    if (!motion.design || !motion.geometry) return false;
    const std::optional<PartMember> grabbed = partMemberFromName(memberWord);
    if (!grabbed) return false;
    const PartMember member = *grabbed;
    auto it = motion.kinematics.states.find(id);
    if (it == motion.kinematics.states.end() || !memberForm(it->second, member)) return false;
    hand.throwing.reset();
    clock.throwing = false;

    // The wheel in the hand drives the train from here on.
    const std::optional<HandGrip> previous = motion.hand;
    motion.hand = HandGrip{id, setMember(member)};
    place(motion);
    // The new grip changed the placement, so the earlier iterator is stale and the form must be
    // read again.
    it = motion.kinematics.states.find(id);
    const AngleForm* form = it == motion.kinematics.states.end() ? nullptr : memberForm(it->second, member);
    // Takes the drive with the largest effect on the member, as follow() divides by this factor:
    // for k = {0.5, −2} that is drive 1. If none exceeds 1e-9 the part can't be turned, and the
    // old grip is put back.
    int drive = -1;
    double best = 1e-9;
    if (form)
        for (size_t i = 0; i < form->k.size(); ++i)
            if (std::fabs(form->k[i]) > best) {
                best = std::fabs(form->k[i]);
                drive = static_cast<int>(i);
            }
    if (drive < 0) {
        motion.hand = previous;
        place(motion);
        return false;
    }
    const ObjectPlacement& s = it->second;
    HandTurn turn;
    turn.id = id;
    turn.member = member;
    turn.drive = drive;
    turn.k = form->k[static_cast<size_t>(drive)];
    turn.pivot = member == PartMember::WheelB ? Point{s.bx, s.by} : Point{s.x, s.y};
    const double angle = evaluateForm(*form, motion.angles);
    // Keeps the part from jumping when grabbed. With the pointer at 90° and the member at 30° the
    // offset is 60°, so moving the pointer to 100° asks for 40°.
    turn.offset = std::atan2(world.y - turn.pivot.y, world.x - turn.pivot.x) - angle;
    turn.goal = world;
    turn.lastMove = nowMs;
    if (drive == 0 && s.phase && s.type != ObjectType::Planetary) clock.handCoordinate = *s.phase;
    else clock.handCoordinate.reset();
    hand.turn = turn;
    return true;
}

// Only records the goal; handStep does the turning. The time tells endTurn whether the pointer was
// still moving at release.
void moveTurn(HandState& hand, Point world, double nowMs) {
    if (!hand.turn) return;
    hand.turn->goal = world;
    hand.turn->lastMove = nowMs;
}

namespace {

// One follow step: the member moves the share g of the way to the goal.
void follow(HandTurn& turn, AnimationClock& clock, MotionState& motion, double g, double dt) {
    auto it = motion.kinematics.states.find(turn.id);
    if (it == motion.kinematics.states.end()) return;
    const AngleForm* form = memberForm(it->second, turn.member);
    if (!form || !(std::fabs(turn.k) > 1e-9)) return;
    const double current = evaluateForm(*form, motion.angles);
    const double target = std::atan2(turn.goal.y - turn.pivot.y, turn.goal.x - turn.pivot.x) - turn.offset;
    // Takes the short way round: from 350° to 10° is +20°, not −340°.
    const double delta = wrapAngle(target - current);
    if (std::fabs(delta) <= 1e-9) return;
    // Converts the member's step into the drive's: a delta of 0.2 with g = 0.5 and k = −2 turns
    // the drive by −0.05.
    const double step = delta * g / turn.k;
    // The load flanks follow the hand.
    const size_t i = static_cast<size_t>(turn.drive);
    if (motion.dirs.size() <= i) motion.dirs.resize(i + 1);
    const double sign = step > 0 ? 1 : -1;
    // Placement depends on the directions, so it is redone only when the sign changes, and before
    // the turn so that the turn uses the new flanks. The form pointer is stale from here on.
    if (!motion.dirs[i] || *motion.dirs[i] != sign) {
        motion.dirs[i] = sign;
        place(motion);
    }
    turnBy(clock, motion, turn.drive, step);
    // Smooths the drive speed for a later throw by averaging with the newest value. endTurn passes
    // dt = 0, which skips the division.
    if (dt > 0) turn.v += (step / dt - turn.v) * 0.5;
}

} // namespace

void endTurn(HandState& hand, AnimationClock& clock, MotionState& motion, double nowMs) {
    if (!hand.turn) return;
    // Copied because the reset destroys the original, which is still needed below.
    HandTurn turn = *hand.turn;
    hand.turn.reset();
    // A pointer held still for over 80 ms before release means no throw.
    const double v = nowMs - turn.lastMove > 80 ? 0 : std::clamp(turn.v, -40.0, 40.0);
    if (std::fabs(v) > 0.05) {
        // The hand coordinate is kept here, as turnBy goes on using it during the throw.
        hand.throwing = HandThrow{turn.drive, v};
        clock.throwing = true;
        return;
    }
    // A full share of 1 covers whatever distance the easing had left to the goal.
    follow(turn, clock, motion, 1, 0);
    clock.handCoordinate.reset();
}

void handStep(HandState& hand, AnimationClock& clock, MotionState& motion, double dt) {
    if (!(dt > 0)) return;
    if (hand.turn) follow(*hand.turn, clock, motion, easeShare(dt), dt);
    if (hand.throwing) {
        // The flag lives in the clock, so clearing it elsewhere is enough to cancel the throw
        // here.
        if (!clock.throwing) { // started, frozen or reset since
            hand.throwing.reset();
            return;
        }
        turnBy(clock, motion, hand.throwing->drive, hand.throwing->v * dt);
        // Exponential decay: the speed drops to about 37% over 0.7 units of dt. From the limit of
        // 40 it takes about 4.7 to fall below 0.05, where the throw ends.
        hand.throwing->v *= std::exp(-dt / 0.7);
        if (std::fabs(hand.throwing->v) < 0.05) {
            hand.throwing.reset();
            clock.throwing = false;
            clock.handCoordinate.reset();
        }
    }
}

// Borrows a temporary Stage to fit the whole train, so the real view is untouched. Canvas and fit
// area must be set before setView, which reads both; being equal, they give the box the
// proportions of the target area.
std::optional<Framing2d> fitAllFraming(const Design& design, const TrainGeometry& geometry,
                                       const TrainKinematics& kinematics, double boxW, double boxH) {
    const std::optional<WorldRect> bounds = fitBounds(design, geometry, kinematics, FitScope::All, std::nullopt);
    if (!bounds) return std::nullopt;
    Stage stage;
    stage.setCanvas(boxW, boxH);
    stage.setFitArea(std::make_pair(boxW, boxH));
    stage.setView(*bounds, false, 0);
    const ViewBox& box = stage.view(); // scene units: y down
    return Framing2d{{box.x + box.w / 2, -(box.y + box.h / 2)}, box.w};
}

} // namespace cogsmith

/*
 * Keeps the motion state of a gear pair and turns it into placed members, face decorations,
 * markers and fit bounds. The driver's angle θ belongs to the caller, while the follower's n_
 * lives here; a gap between the two is play in the mesh. step() runs after the drive has moved: it
 * lets the follower follow, then moves a member for a hand or a throw and returns the change of θ
 * the caller has to apply. startTurn, moveTurn and endTurn only record the pointer and the release
 * speed, so the motion itself waits for step().
 */
#include "views/pair_scene.h"

#include "document/numbers.h"
#include "train/pair_loads.h"
#include "train/pair_motion.h"
#include "views/easing.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace cogsmith {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kThrowWindowMs = 80;
constexpr double kThrowLimit = 40; // rad/s of the driver
constexpr double kThrowStop = 0.05;
constexpr double kThrowDecay = 0.7; // s

// Gives the equivalent angle in (−π, π], so a difference takes the short way round: 6.2 becomes
// about −0.083. std::remainder can return either end, hence −π is moved to π.
double wrap(double a) {
    a = std::remainder(a, 2 * kPi);
    return a <= -kPi ? a + 2 * kPi : a;
}

Mat4 toMat4(const PairMatrix& m) {
    Mat4 out;
    out.m = m;
    return out;
}

// The face's own frame inside the member's: lifted to its height, and
// turned over when it looks towards −z.
Mat4 faceOffset(const FaceDecor& face) {
    Mat4 m;
    m.at(2, 3) = face.z;
    // Negating y and z together is a half turn about x, not a mirror image, so labels are not
    // reversed and points on the x axis stay on it.
    if (face.flip) {
        m.at(1, 1) = -1;
        m.at(2, 2) = -1;
    }
    return m;
}

GuideKind guideKind(FaceGuideKind kind) {
    switch (kind) {
    case FaceGuideKind::Root: return GuideKind::Root;
    case FaceGuideKind::Base: return GuideKind::Base;
    case FaceGuideKind::Tip: return GuideKind::Tip;
    case FaceGuideKind::Ref: break;
    }
    return GuideKind::Ref;
}

PartDecor partDecor(const FaceSpec& spec) {
    PartDecor out;
    for (const FaceGuide& g : spec.guides) out.guides.push_back({guideKind(g.kind), g.r});
    // Both members mark their faces as Body; which of the two it is travels in PairPart::index and
    // PairMarker::member.
    if (spec.marker) out.marker = FirstToothMarker{spec.marker->centre, spec.marker->r, PartMember::Body, false};
    out.label = spec.label;
    out.markHalf = spec.mark;
    return out;
}

Vec3 column(const Mat4& m, int col) { return {m.at(0, col), m.at(1, col), m.at(2, col)}; }

} // namespace

PairScene::PairScene(std::shared_ptr<const PairModel> model, GearPair pair, std::string record, double theta,
                     const PairDriving& driving)
    : model_(std::move(model)), pair_(std::move(pair)), record_(std::move(record)) {
    // Must come after the initialisers: it reads model_ and sets n_ and lastTheta_ from the
    // starting θ.
    halt(theta, driving);
}

void PairScene::update(std::shared_ptr<const PairModel> model, GearPair pair, std::string record) {
    model_ = std::move(model);
    pair_ = std::move(pair);
    record_ = std::move(record);
}

// One function of the model evaluated at two inputs: the driver's entry at θ, the follower's at
// n_. Using θ for both would hide the backlash.
std::array<double, 2> PairScene::angles(double theta) const {
    return {model_->rots(theta)[0], model_->rots(n_)[1]};
}

std::vector<PairPart> PairScene::parts(double theta, const FaceContext& context) const {
    const std::array<double, 2> phi = angles(theta);
    const PairFaces faces = model_->faces ? model_->faces(context) : PairFaces{};
    const std::string units = context.units == UnitSystem::Imperial ? "i" : "m";
    std::vector<PairPart> out;
    for (int i = 0; i < 2; ++i) {
        const size_t k = static_cast<size_t>(i);
        PairPart part;
        part.index = i;
        part.selected = i == 0;
        part.key = "pair" + std::to_string(i) + ":" + record_;
        part.model = toMat4(pairPlacement(model_->frames[k], phi[k]));
        const Mat4 still = toMat4(pairPlacement(model_->frames[k], 0));
        for (size_t f = 0; f < faces[k].size(); ++f) {
            const FaceDecor& face = faces[k][f];
            // Multiplied on the right, the offset lifts and flips the face in the member's own
            // frame before the member's placement carries it into the world.
            const Mat4 offset = faceOffset(face);
            PairFaceDraw draw;
            // The unit letter keeps metric and imperial decorations apart: the second face of
            // member 0 ends in "|face1m" or "|face1i".
            draw.key = part.key + "|face" + std::to_string(f) + units;
            draw.decor = partDecor(face.spec);
            draw.position = still * offset;
            draw.turned = toMat4(pairPlacement(model_->frames[k], phi[k] + face.twist)) * offset;
            part.faces.push_back(std::move(draw));
        }
        out.push_back(std::move(part));
    }
    return out;
}

FitBox PairScene::fitBox() const {
    // The limits start inverted so that the first disc replaces them; if no mesh has vertices they
    // stay inverted, and the test at the end returns a default box.
    FitBox box{1e300, 1e300, -1e300, -1e300, -1e300};
    for (int i = 0; i < 2; ++i) {
        const std::shared_ptr<const MeshData> mesh = model_->mesh(i);
        if (!mesh || mesh->positions.empty()) continue;
        double r = 0, z0 = 1e300, z1 = -1e300;
        for (const auto& p : mesh->positions) {
            r = std::max(r, std::hypot(p[0], p[1]));
            z0 = std::min(z0, p[2]);
            z1 = std::max(z1, p[2]);
        }
        // The cylinder's two end discs, in the world.
        const Mat4 m = toMat4(pairPlacement(model_->frames[static_cast<size_t>(i)], 0));
        const Vec3 axis = normalised(column(m, 2));
        const double axes[3] = {axis.x, axis.y, axis.z};
        for (double z : {z0, z1}) {
            const Vec3 c = transformPoint(m, {0, 0, z});
            const double at[3] = {c.x, c.y, c.z};
            double lo[3], hi[3];
            for (int a = 0; a < 3; ++a) {
                // A disc of radius r reaches r·√(1 − a²) along a world axis, a being that
                // component of its normal. A vertical axis gives r in x and y and 0 in z. The max
                // keeps rounding from putting a negative number under the root.
                const double reach = r * std::sqrt(std::max(0.0, 1 - axes[a] * axes[a]));
                lo[a] = at[a] - reach;
                hi[a] = at[a] + reach;
            }
            box.x0 = std::min(box.x0, lo[0]);
            box.x1 = std::max(box.x1, hi[0]);
            box.y0 = std::min(box.y0, lo[1]);
            box.y1 = std::max(box.y1, hi[1]);
            box.zTop = std::max(box.zTop, hi[2]);
        }
    }
    if (box.x0 > box.x1) return FitBox{};
    return box;
}

// Measured on the vertices with both members at angle 0, so the value holds still while they turn;
// 0 when there are no vertices.
double PairScene::lowestZ() const {
    double lowest = 0;
    bool any = false;
    for (int i = 0; i < 2; ++i) {
        const std::shared_ptr<const MeshData> mesh = model_->mesh(i);
        if (!mesh) continue;
        const Mat4 m = toMat4(pairPlacement(model_->frames[static_cast<size_t>(i)], 0));
        for (const auto& p : mesh->positions) {
            const double z = transformPoint(m, {p[0], p[1], p[2]}).z;
            // The first vertex replaces the initial 0; otherwise a pair lying wholly above z = 0
            // would report 0.
            lowest = any ? std::min(lowest, z) : z;
            any = true;
        }
    }
    return lowest;
}

std::vector<std::vector<Vec3>> PairScene::lines(const PairDriving& driving) const {
    // When the follower pushes the driver, the opposite flanks carry the contact, so the same
    // sense of motion needs the other line.
    const int d = direction(driving) * (followerByHand_ ? -1 : 1);
    std::vector<std::vector<Vec3>> out;
    for (const Polyline3& line : pairLineOfAction(pair_, d)) {
        std::vector<Vec3> points;
        for (const auto& p : line) points.push_back({p[0], p[1], p[2]});
        out.push_back(std::move(points));
    }
    return out;
}

std::vector<std::string> PairScene::hudLines(double theta) const {
    // Uses the rates rather than wrapped angles, so turns keep counting past one and go negative
    // backwards: rate 0.5 at θ = 4π is one turn.
    const std::array<double, 2> turned = {model_->turns[0].rate * theta, model_->turns[1].rate * n_};
    std::vector<std::string> out;
    for (int i = 0; i < 2; ++i)
        out.push_back(std::string(pairMemberName(pair_.type(), i)) + " " +
                      twoDecimals(turned[static_cast<size_t>(i)] / (2 * kPi)) + " rev");
    out.push_back("ratio " + formatNumber(pairRatio(pair_)));
    return out;
}

// The sign of the last hand or throw movement outlasts the release, until the drive runs or halt()
// clears it. A drive direction of 0 counts as +1.
int PairScene::direction(const PairDriving& driving) const {
    if (handDirection_) return *handDirection_;
    return driving.driveDirection < 0 ? -1 : 1;
}

// Updates n_ at once but leaves θ to the caller, who gets the change as the return value. A zero
// delta leaves the remembered direction alone.
double PairScene::moveMember(int member, double delta, double theta, const PairDriving& driving) {
    if (delta == 0) return 0;
    // Set before direction() is called, so the new sign is the one used below.
    handDirection_ = delta > 0 ? 1 : -1;
    const int d = direction(driving);
    if (member == 0) {
        followerByHand_ = false;
        n_ = followerOfDriver(n_, theta + delta, model_->play, driving.lostMotion, d);
        return delta;
    }
    followerByHand_ = true;
    const PairAngles next =
        followerByHand(theta, n_ + delta, model_->play, driving.lostMotion, d, model_->selfLocking);
    n_ = next.n;
    return next.theta - theta;
}

double PairScene::step(double theta, double dt, const PairDriving& driving) {
    // A running drive takes over: it drops the hand, the throw and the direction they left behind.
    if (!driving.stopped) {
        turn_.reset();
        throw_.reset();
        followerByHand_ = false;
        handDirection_.reset();
    }
    if (!lastTheta_ || *lastTheta_ != theta) // the drive moved the driver
        n_ = followerOfDriver(n_, theta, model_->play, driving.lostMotion, direction(driving));
    double moved = 0;
    if (turn_ && dt > 0) {
        const size_t k = static_cast<size_t>(turn_->member);
        const double rate = model_->turns[k].rate;
        if (std::fabs(rate) > 1e-12) {
            const double current = angles(theta)[k];
            // The remaining angle is the member's, and only a share of it is covered per frame.
            // Dividing by the rate makes it driver-equivalent: 0.01 rad at rate 0.025 is 0.4 rad
            // of the driver.
            const double share = wrap(turn_->pointer - turn_->offset - current) * easeShare(dt);
            const double delta = share / rate;
            moved = moveMember(turn_->member, delta, theta, driving);
            // Averages each frame's speed with the previous value, so one jerky frame does not set
            // the throw: a steady 4 rad/s reads 2, 3, 3.5.
            turn_->v += (delta / dt - turn_->v) * 0.5;
        }
    } else if (throw_ && dt > 0) {
        moved = moveMember(throw_->member, throw_->v * dt, theta, driving);
        // Taking dt into the exponent makes the decay independent of the frame rate; from 40 rad/s
        // a throw falls below the stop speed after about 4.7 s.
        throw_->v *= std::exp(-dt / kThrowDecay);
        if (std::fabs(throw_->v) < kThrowStop) throw_.reset();
    }
    // Records θ as it will be once the caller applies the change. The next frame then sees no
    // drive movement and does not recompute the follower over what the hand set.
    lastTheta_ = theta + moved;
    return moved;
}

std::vector<PairMarker> PairScene::markers(double theta, const FaceContext& context) const {
    std::vector<PairMarker> out;
    for (const PairPart& part : parts(theta, context))
        for (const PairFaceDraw& face : part.faces) {
            if (!face.decor.marker) continue;
            const Point c = face.decor.marker->centre;
            out.push_back({part.index, transformPoint(face.turned, {c.x, c.y, 0}), normalised(column(face.turned, 2)),
                           face.decor.marker->r});
        }
    return out;
}

// Measured in the frame at angle 0, so the result does not shift as the member turns. Only the x
// and y components count, so distance along the axis drops out.
double PairScene::pointerAngle(int member, Vec3 world) const {
    const Mat4 m = toMat4(pairPlacement(model_->frames[static_cast<size_t>(member == 1)], 0));
    const Vec3 d = world - column(m, 3);
    return std::atan2(dot(d, column(m, 1)), dot(d, column(m, 0)));
}

bool PairScene::startTurn(int member, double pointer, double theta, const PairDriving& driving, double nowMs) {
    if (!driving.stopped || member < 0 || member > 1) return false;
    // Written as a negated comparison so that a NaN rate is refused too; step() divides by this
    // rate.
    if (!(std::fabs(model_->turns[static_cast<size_t>(member)].rate) > 1e-12)) return false;
    throw_.reset();
    const double current = angles(theta)[static_cast<size_t>(member)];
    // The offset keeps the grabbed spot under the pointer: pointer − offset equals the member's
    // angle at the press, so nothing jumps.
    turn_ = Turn{member, wrap(pointer - current), pointer, 0, nowMs};
    return true;
}

void PairScene::moveTurn(double pointer, double nowMs) {
    if (!turn_) return;
    turn_->pointer = pointer;
    turn_->lastMove = nowMs;
}

void PairScene::endTurn(double nowMs) {
    if (!turn_) return;
    const Turn turn = *turn_;
    turn_.reset();
    // A pointer held still for more than 80 ms before release gives no throw, whatever speed turn_
    // still holds. A speed of 55 is cut to 40.
    const double v = nowMs - turn.lastMove > kThrowWindowMs ? 0 : std::clamp(turn.v, -kThrowLimit, kThrowLimit);
    if (std::fabs(v) > kThrowStop) throw_ = Throw{turn.member, v};
}

void PairScene::halt(double theta, const PairDriving& driving) {
    turn_.reset();
    throw_.reset();
    handDirection_.reset();
    followerByHand_ = false;
    // direction() is read after handDirection_ is cleared, so the drive's sign decides on which
    // side the follower settles.
    n_ = followerOfDriver(theta, theta, model_->play, driving.lostMotion, direction(driving));
    lastTheta_ = theta;
}

} // namespace cogsmith

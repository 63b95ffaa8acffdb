/*
 * Turns an orbit camera (target, yaw, pitch, distance) into matrices, pointer rays and canvas
 * points, and moves it from pointer and wheel input. The free functions all take their axes from
 * `cameraBasis`, so drawing and picking agree. `OrbitCamera` keeps two cameras: drags change
 * `goal_`, and `step`, called once a frame, eases the shown `camera_` towards it. Zooming, fitting
 * and setting a camera write both at once. A drag runs from `press` through `move` to `release`.
 */
#include "views/camera3d.h"

#include "views/easing.h"

#include <algorithm>
#include <cmath>

namespace cogsmith {

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
Vec3 operator*(double s, Vec3 a) { return a * s; }
double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double length(Vec3 a) { return std::sqrt(dot(a, a)); }
Vec3 normalised(Vec3 a) {
    const double l = length(a);
    // A vector of almost no length gives the zero vector instead of a division by zero.
    return l > 1e-300 ? a * (1 / l) : Vec3{};
}

Mat4 operator*(const Mat4& a, const Mat4& b) {
    Mat4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += a.at(r, k) * b.at(k, c);
            out.at(r, c) = s;
        }
    return out;
}

std::array<double, 4> transformClip(const Mat4& a, Vec3 p) {
    std::array<double, 4> out{};
    for (int r = 0; r < 4; ++r) out[r] = a.at(r, 0) * p.x + a.at(r, 1) * p.y + a.at(r, 2) * p.z + a.at(r, 3);
    return out;
}

// Drops the fourth component without dividing by it, so this suits view and placement matrices but
// not a perspective projection.
Vec3 transformPoint(const Mat4& a, Vec3 p) {
    const auto c = transformClip(a, p);
    return {c[0], c[1], c[2]};
}

std::array<float, 16> toFloats(const Mat4& a) {
    std::array<float, 16> out{};
    for (size_t i = 0; i < 16; ++i) out[i] = static_cast<float>(a.m[i]);
    return out;
}

CameraBasis cameraBasis(const Camera3d& camera) {
    const double cp = std::cos(camera.pitch), sp = std::sin(camera.pitch);
    const double cy = std::cos(camera.yaw), sy = std::sin(camera.yaw);
    // In the order back, right, up. At yaw 0 and pitch 0 these are -y, +x and +z, so the eye sits
    // on the -y side of the target and looks along +y.
    return {{cp * sy, -cp * cy, sp}, {cy, sy, 0}, {-sp * sy, sp * cy, cp}};
}

Vec3 cameraEye(const Camera3d& camera) { return camera.target + cameraBasis(camera).back * camera.dist; }

Mat4 viewMatrix(const Camera3d& camera) {
    // With |pitch| < π/2 the basis is the look-at frame for the up hint +z:
    // its rows are right, up and back, and the eye goes to the origin.
    const CameraBasis b = cameraBasis(camera);
    const Vec3 eye = cameraEye(camera);
    Mat4 v;
    const Vec3 rows[3] = {b.right, b.up, b.back};
    for (int r = 0; r < 3; ++r) {
        v.at(r, 0) = rows[r].x;
        v.at(r, 1) = rows[r].y;
        v.at(r, 2) = rows[r].z;
        v.at(r, 3) = -dot(rows[r], eye);
    }
    return v;
}

DepthRange depthRange(const Camera3d& camera) {
    // The near plane is negative, so geometry behind the eye still shows; without perspective the
    // eye's position should not cut the scene.
    if (camera.ortho) return {-20 * camera.dist, 20 * camera.dist};
    // Both planes scale with the distance, which holds far to near at 2000 to 1 at any zoom.
    return {0.02 * camera.dist, 40 * camera.dist};
}

Mat4 projectionMatrix(const Camera3d& camera, double aspect) {
    const DepthRange d = depthRange(camera);
    const double n = d.nearPlane, f = d.farPlane;
    const double t = std::tan(camera.fov / 2);
    Mat4 p;
    if (camera.ortho) {
        // Half the height the perspective view shows at the target's depth, so switching
        // projection keeps the size of things there.
        const double h = camera.dist * t;
        p.at(0, 0) = 1 / (h * aspect);
        p.at(1, 1) = 1 / h;
        p.at(2, 2) = -2 / (f - n);
        p.at(2, 3) = -(f + n) / (f - n);
        return p;
    }
    p.at(0, 0) = 1 / (t * aspect);
    p.at(1, 1) = 1 / t;
    p.at(2, 2) = (f + n) / (n - f);
    p.at(2, 3) = 2 * f * n / (n - f);
    // Makes the clip w the depth in front of the eye; `projectToCanvas` relies on its sign.
    p.at(3, 2) = -1;
    p.at(3, 3) = 0;
    return p;
}

double pixelSize(const Camera3d& camera, double canvasHeight) {
    // World length of one pixel at the target's depth; in perspective, nearer or farther points
    // have another scale.
    return 2 * camera.dist * std::tan(camera.fov / 2) / std::max(1.0, canvasHeight);
}

Ray pointerRay(const Camera3d& camera, double x, double y, double canvasWidth, double canvasHeight) {
    const double W = std::max(1.0, canvasWidth), H = std::max(1.0, canvasHeight);
    // Canvas y runs down and ky runs up: the top left corner is (-1, 1), the centre (0, 0).
    const double kx = 2 * x / W - 1, ky = 1 - 2 * y / H;
    const double L = std::tan(camera.fov / 2), aspect = W / H;
    const CameraBasis b = cameraBasis(camera);
    if (camera.ortho) {
        // Parallel rays differ in origin, not direction. Starting 20 distances back from the
        // target puts the origin well behind the eye, so that `rayAtHeight` does not reject points
        // lying near or behind the eye.
        const Vec3 origin = camera.target + b.back * (20 * camera.dist) + b.right * (kx * L * camera.dist * aspect) +
                            b.up * (ky * L * camera.dist);
        return {origin, b.back * -1};
    }
    return {cameraEye(camera), normalised(b.back * -1 + b.right * (kx * L * aspect) + b.up * (ky * L))};
}

std::optional<Vec3> rayAtHeight(const Ray& ray, double height) {
    if (std::fabs(ray.direction.z) < 1e-12) return std::nullopt;
    const double t = (height - ray.origin.z) / ray.direction.z;
    // A plane behind the origin gives no hit, nor does a NaN.
    if (!(t >= 0)) return std::nullopt;
    return ray.origin + ray.direction * t;
}

std::optional<CanvasPoint> projectToCanvas(const Camera3d& camera, Vec3 world, double canvasWidth,
                                           double canvasHeight) {
    const double W = std::max(1.0, canvasWidth), H = std::max(1.0, canvasHeight);
    const auto c = transformClip(projectionMatrix(camera, W / H) * viewMatrix(camera), world);
    // In perspective, a point at or behind the eye has w of zero or less, and dividing by it would
    // mirror the point onto the canvas.
    if (!(c[3] > 1e-12)) return std::nullopt;
    return CanvasPoint{(c[0] / c[3] + 1) / 2 * W, (1 - c[1] / c[3]) / 2 * H};
}

CameraFit fitCamera(const FitBox& box, double fov, double canvasWidth, double canvasHeight,
                    std::optional<FitArea> area) {
    const double W = std::max(1.0, canvasWidth), H = std::max(1.0, canvasHeight);
    const bool useArea = area && area->w > 0 && area->h > 0;
    const double aw = useArea ? area->w : W, ah = useArea ? area->h : H;
    // The box reaches equally far above and below z = 0, which is why the target's height is 0.
    const double dx = box.x1 - box.x0, dy = box.y1 - box.y0, dz = 2 * box.zTop;
    const double R = std::max(1.0, std::sqrt(dx * dx + dy * dy + dz * dz) / 2);
    const double s = std::min(1.0, aw / ah);
    // Fits a sphere round the box, so the fit holds from any angle. ah * s is the area's smaller
    // side. With R = 10, a 90° fov, canvas height 800 and an area of 400 by 600, the share is 0.75
    // * 2/3 = 0.5 and the distance 11.5 / 0.5 = 23.
    const double dist = std::max(1.0, R * 1.15 / (std::tan(fov / 2) * (ah / H) * s));
    return {{(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2, 0}, dist};
}

namespace {

Camera3d withinLimits(Camera3d c) {
    c.pitch = std::clamp(c.pitch, -Camera3d::kPitchLimit, Camera3d::kPitchLimit);
    c.dist = std::clamp(c.dist, Camera3d::kMinDist, Camera3d::kMaxDist);
    return c;
}

} // namespace

void OrbitCamera::setCanvas(double width, double height) {
    // A size below 1 or NaN leaves the last good one in use.
    if (!(width >= 1) || !(height >= 1)) return;
    canvasW_ = width;
    canvasH_ = height;
}

void OrbitCamera::setCamera(const Camera3d& camera) {
    // Writing both cameras makes the change immediate, with nothing left for `approach` to ease.
    camera_ = goal_ = withinLimits(camera);
    glide_.reset();
}

void OrbitCamera::setOrtho(bool ortho) { camera_.ortho = goal_.ortho = ortho; }

void OrbitCamera::fit(const FitBox& box, bool animate, double nowMs) {
    const CameraFit f = fitCamera(box, camera_.fov, canvasW_, canvasH_, fitArea_);
    const double dist = std::clamp(f.dist, Camera3d::kMinDist, Camera3d::kMaxDist);
    if (animate) {
        // The glide starts from what is shown. `nowMs` must come from the same clock as the one
        // passed to `step`. Yaw and pitch are left alone.
        glide_ = Glide{camera_.target, f.target, camera_.dist, dist, nowMs};
        return;
    }
    glide_.reset();
    camera_.target = goal_.target = f.target;
    camera_.dist = goal_.dist = dist;
}

void OrbitCamera::wheel(double deltaY, bool ctrl) {
    if (locked_ || !std::isfinite(deltaY)) return;
    glide_.reset();
    // Exponential, so equal and opposite turns cancel until a limit is met: deltaY 100 multiplies
    // the distance by about 1.16, or by 2.72 with ctrl.
    const double dist = goal_.dist * std::exp(deltaY * (ctrl ? 0.01 : 0.0015));
    camera_.dist = goal_.dist = std::clamp(dist, Camera3d::kMinDist, Camera3d::kMaxDist);
}

void OrbitCamera::press(int button, bool shift, double x, double y, bool turn) {
    // Taking hold of the view stops a running fit; otherwise the glide would overwrite the pan on
    // the next step.
    glide_.reset();
    DragKind kind = button == 2 || shift ? DragKind::Pan : DragKind::Orbit;
    if (turn && button == 0 && !shift) kind = DragKind::Turn;
    press_ = Press{kind, x, y, x, y, false};
}

void OrbitCamera::orbitBy(double dx, double dy) {
    goal_.yaw -= kOrbitPerPixel * dx;
    goal_.pitch = std::clamp(goal_.pitch + kOrbitPerPixel * dy, -Camera3d::kPitchLimit, Camera3d::kPitchLimit);
}

void OrbitCamera::panBy(double dx, double dy) {
    // Measured on the goal, not the shown camera, so the result of a drag does not depend on how
    // far the easing has come.
    const CameraBasis b = cameraBasis(goal_);
    const double unit = pixelSize(goal_, canvasH_);
    // The target moves against the pointer, which makes the scene follow it.
    goal_.target = goal_.target + (b.right * -dx + b.up * dy) * unit;
}

OrbitCamera::Move OrbitCamera::move(double x, double y) {
    Move out;
    if (!press_) return out;
    Press& p = *press_;
    // Once past the threshold the press stays a drag, even if the pointer returns. The last point
    // is still the press point then, so the first drag step carries the whole travel.
    if (!p.moved && std::hypot(x - p.x0, y - p.y0) > kDragPixels) p.moved = true;
    if (!p.moved) return out;
    out.dragging = true;
    out.turning = p.kind == DragKind::Turn;
    const double dx = x - p.lastX, dy = y - p.lastY;
    p.lastX = x;
    p.lastY = y;
    // Comes after the last point is stored, so unlocking in mid-drag causes no jump.
    if (locked_ || out.turning) return out;
    if (p.kind == DragKind::Pan) panBy(dx, dy);
    else orbitBy(dx, dy);
    return out;
}

OrbitCamera::Release OrbitCamera::release() {
    Release out;
    if (!press_) return out;
    out.click = !press_->moved;
    // Set even when the pointer never moved, so a turn press can report both a click and an end of
    // turn.
    out.endTurn = press_->kind == DragKind::Turn;
    press_.reset();
    return out;
}

void OrbitCamera::approach(double dt) {
    const double dYaw = goal_.yaw - camera_.yaw, dPitch = goal_.pitch - camera_.pitch;
    const Vec3 dTarget = goal_.target - camera_.target;
    // Snapping ends the easing, which would otherwise leave a tiny remainder and keep `step`
    // returning true. The target's threshold scales with the distance. Distance itself is not
    // tested because the methods here set it on both cameras together.
    if (std::fabs(dYaw) + std::fabs(dPitch) < 2e-6 && length(dTarget) <= goal_.dist * 1e-6) {
        camera_ = goal_;
        return;
    }
    const double g = easeShare(dt);
    camera_.yaw += dYaw * g;
    camera_.pitch += dPitch * g;
    camera_.target = camera_.target + dTarget * g;
    camera_.dist += (goal_.dist - camera_.dist) * g;
}

bool OrbitCamera::step(double nowMs) {
    double dt = lastStep_ ? (nowMs - *lastStep_) / 1000 : 1.0 / 60;
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    // The first step counts as 1/60 s, a clock running backwards as 0, and a long pause as at most
    // 0.1 s, so the view does not leap after a stall.
    dt = std::min(dt, 0.1);
    lastStep_ = nowMs;
    const Camera3d before = camera_;
    if (glide_) {
        const double u = std::clamp((nowMs - glide_->start) / kFitGlideMs, 0.0, 1.0);
        const double e = easeOutCubic(u);
        // Both cameras move together, so `approach` below has only yaw and pitch left to ease
        // during a glide.
        camera_.target = goal_.target = glide_->fromTarget + (glide_->toTarget - glide_->fromTarget) * e;
        camera_.dist = goal_.dist = glide_->fromDist + (glide_->toDist - glide_->fromDist) * e;
        if (u >= 1) glide_.reset();
    }
    approach(dt);
    // Reports changes made within this step only; what `wheel`, `setCamera`, `setOrtho` or an
    // unanimated `fit` wrote earlier is already in `before`.
    return before.yaw != camera_.yaw || before.pitch != camera_.pitch || before.dist != camera_.dist ||
           before.target.x != camera_.target.x || before.target.y != camera_.target.y ||
           before.target.z != camera_.target.z;
}

} // namespace cogsmith

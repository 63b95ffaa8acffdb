// The 3D view's orbit camera: a target point looked at from a distance along
// a direction given by yaw and pitch, with its view and projection matrices,
// the pointer ray, fitting a box, and the navigation that drives it (orbit and
// pan drags, the wheel zoom, an eased approach to a goal and the fitting
// glide). Plain logic: pixel positions and times (ms) are passed in.
//
// Units: world millimetres, z up; angles in radians; canvas positions in CSS
// pixels from the top left. Matrices are 4 × 4, stored column by column as
// OpenGL takes them.
//
// Invariants kept by OrbitCamera: pitch within ±kPitchLimit, dist within
// [kMinDist, kMaxDist], for the camera and its goal alike.
#pragma once

#include <array>
#include <numbers>
#include <optional>

namespace cogsmith {

struct Vec3 {
    double x = 0, y = 0, z = 0;
};
Vec3 operator+(Vec3 a, Vec3 b);
Vec3 operator-(Vec3 a, Vec3 b);
Vec3 operator*(Vec3 a, double s);
Vec3 operator*(double s, Vec3 a);
double dot(Vec3 a, Vec3 b);
Vec3 cross(Vec3 a, Vec3 b);
double length(Vec3 a);
// Unit vector; a vector shorter than 1e-300 gives (0, 0, 0).
Vec3 normalised(Vec3 a);

// m[col * 4 + row]. Default: the identity.
struct Mat4 {
    std::array<double, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double at(int row, int col) const { return m[col * 4 + row]; }
    double& at(int row, int col) { return m[col * 4 + row]; }
};
Mat4 operator*(const Mat4& a, const Mat4& b);
// The point (w = 1) mapped, without a perspective divide.
Vec3 transformPoint(const Mat4& a, Vec3 p);
// Clip coordinates of a point: (x, y, z, w).
std::array<double, 4> transformClip(const Mat4& a, Vec3 p);
// For uploading to the GPU.
std::array<float, 16> toFloats(const Mat4& a);

struct Camera3d {
    static constexpr double kStartPitch = 0.95;
    static constexpr double kStartDist = 200;
    static constexpr double kPitchLimit = 1.5;
    static constexpr double kMinDist = 1, kMaxDist = 1e5;
    static constexpr double kFov = 35 * std::numbers::pi / 180;

    Vec3 target;
    double yaw = 0;
    double pitch = kStartPitch;
    double dist = kStartDist;
    double fov = kFov; // vertical field of view
    bool ortho = true; // the axonometric projection; false: perspective
};

// back: from the target towards the eye; right and up: the screen's axes.
struct CameraBasis {
    Vec3 back, right, up;
};
CameraBasis cameraBasis(const Camera3d& camera);
Vec3 cameraEye(const Camera3d& camera);
// Looks from the eye at the target with world +z as the up hint.
Mat4 viewMatrix(const Camera3d& camera);

// The clipping distances in front of the eye: ±20·dist for the orthographic
// projection, 0.02·dist … 40·dist for the perspective one.
struct DepthRange {
    double nearPlane = 0, farPlane = 0;
};
DepthRange depthRange(const Camera3d& camera);
// aspect = canvas width / height. Orthographic: half-height dist·tan(fov/2).
Mat4 projectionMatrix(const Camera3d& camera, double aspect);
// The world size of one canvas pixel at the target.
double pixelSize(const Camera3d& camera, double canvasHeight);

struct Ray {
    Vec3 origin, direction;
};
// The ray under a canvas position; its direction is a unit vector.
Ray pointerRay(const Camera3d& camera, double x, double y, double canvasWidth, double canvasHeight);
// Where the ray meets the plane z = height (at or ahead of its origin).
std::optional<Vec3> rayAtHeight(const Ray& ray, double height);

struct CanvasPoint {
    double x = 0, y = 0;
};
// The canvas position of a world point; none when it lies behind the eye.
std::optional<CanvasPoint> projectToCanvas(const Camera3d& camera, Vec3 world, double canvasWidth,
                                           double canvasHeight);

// What a fit shows: an xy box of the parts and the height of their highest
// top face.
struct FitBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double zTop = 0;
};
// A crop frame in canvas pixels, centred on the canvas.
struct FitArea {
    double w = 0, h = 0;
};
struct CameraFit {
    Vec3 target;
    double dist = 0;
};
// The target (the box centre at z = 0) and distance that show the box's
// sphere with a margin of 15 % within the fit area (the canvas without one).
CameraFit fitCamera(const FitBox& box, double fov, double canvasWidth, double canvasHeight,
                    std::optional<FitArea> area);

// The camera under the pointer: drags orbit or pan a goal that the camera
// eases towards every frame; the wheel zooms at once; fits jump or glide.
class OrbitCamera {
public:
    static constexpr double kDragPixels = 4;
    static constexpr double kOrbitPerPixel = 0.008;

    const Camera3d& camera() const { return camera_; }
    const Camera3d& goal() const { return goal_; }
    double canvasWidth() const { return canvasW_; }
    double canvasHeight() const { return canvasH_; }

    void setCanvas(double width, double height);
    // A restored view: camera and goal jump there; the limits apply.
    void setCamera(const Camera3d& camera);
    void setOrtho(bool ortho);
    void setFitArea(std::optional<FitArea> area) { fitArea_ = area; }
    void setLocked(bool locked) { locked_ = locked; }
    bool locked() const { return locked_; }
    bool gliding() const { return glide_.has_value(); }

    // Fits the box keeping yaw and pitch; an animated fit glides for 420 ms.
    void fit(const FitBox& box, bool animate, double nowMs);
    // dist × exp(deltaY · 0.0015) (0.01 with Ctrl), within the limits; stops
    // a glide. Ignored while locked.
    void wheel(double deltaY, bool ctrl);

    // `turn`: the press grabbed a marker, so a drag turns the train (the
    // caller follows the pointer ray) instead of moving the camera. Otherwise
    // the right button (2) or Shift pans, any other button orbits. A press
    // stops a glide. While locked, drags move nothing (a click still picks).
    void press(int button, bool shift, double x, double y, bool turn);
    struct Move {
        bool dragging = false; // moved beyond the click distance
        bool turning = false;  // a turn's drag: the caller moves the turn
    };
    Move move(double x, double y);
    struct Release {
        bool click = false;   // released without moving: pick
        bool endTurn = false; // a turn's drag ended
    };
    Release release();
    bool pressed() const { return press_.has_value(); }

    // Per frame: the glide, then the approach to the goal. True when the
    // camera moved.
    bool step(double nowMs);

private:
    enum class DragKind { Orbit, Pan, Turn };
    struct Press {
        DragKind kind = DragKind::Orbit;
        double x0 = 0, y0 = 0;     // the press
        double lastX = 0, lastY = 0;
        bool moved = false;
    };
    struct Glide {
        Vec3 fromTarget, toTarget;
        double fromDist = 0, toDist = 0;
        double start = 0;
    };
    void orbitBy(double dx, double dy);
    void panBy(double dx, double dy);
    void approach(double dt);

    Camera3d camera_, goal_;
    double canvasW_ = 0, canvasH_ = 0;
    std::optional<FitArea> fitArea_;
    bool locked_ = false;
    std::optional<Press> press_;
    std::optional<Glide> glide_;
    std::optional<double> lastStep_;
};

} // namespace cogsmith

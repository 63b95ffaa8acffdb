/*
 * Checks the 3D camera in two layers. The first tests cover the plain functions that turn a
 * Camera3d pose into a basis, matrices, canvas points, pointer rays and a fitting distance. The
 * rest drive OrbitCamera, which keeps two poses: drags change the goal, and step moves the visible
 * camera towards it by the time passed, while the wheel and an unanimated fit set the camera at
 * once. A drag runs as press, move, release, and the canvas size has to be set first because
 * panning and fitting depend on it.
 */
#include "views/camera3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <utility>

namespace cogsmith {
namespace {

constexpr double kPi = std::numbers::pi;

// Compares each component with an absolute tolerance. A failure is reported at these lines, so the
// calling test has to be found from its name.
void expectNear(Vec3 a, Vec3 b, double tol) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

Camera3d cameraAt(Vec3 target, double yaw, double pitch, double dist, bool ortho = true) {
    Camera3d c;
    c.target = target;
    c.yaw = yaw;
    c.pitch = pitch;
    c.dist = dist;
    c.ortho = ortho;
    return c;
}

// Distance of a point from the line of a ray.
double offRay(const Ray& ray, Vec3 p) {
    // Takes away the part of v that runs along the ray and measures the rest. The ray counts as an
    // endless line here, so a point behind its origin can also give 0.
    const Vec3 d = normalised(ray.direction);
    const Vec3 v = p - ray.origin;
    return length(v - d * dot(v, d));
}

TEST(Camera3d, BasisAndEyeMatchHandWorkedPoses) {
    struct Case {
        Vec3 target;
        double yaw, pitch, dist;
        Vec3 eye, right, up;
    };
    const Case cases[] = {
        // The start pose: looking from the front (−y) and above.
        {{0, 0, 0}, 0, 0.95, 200, {0, -116.33662, 162.68310}, {1, 0, 0}, {0, 0.81342, 0.58168}},
        // Level, from +x: right is +y and up is +z.
        {{1, 2, 3}, kPi / 2, 0, 50, {51, 2, 3}, {0, 1, 0}, {0, 0, 1}},
        // Level, from −y.
        {{0, 0, 0}, 0, 0, 10, {0, -10, 0}, {1, 0, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        const Camera3d cam = cameraAt(c.target, c.yaw, c.pitch, c.dist);
        const CameraBasis b = cameraBasis(cam);
        // The eye lies dist along back from the target: at pitch 0.95 and dist 200 that is y =
        // −200 · cos 0.95 ≈ −116.34 and z = 200 · sin 0.95 ≈ 162.68. The tolerances follow the
        // five decimals of the table.
        expectNear(cameraEye(cam), c.eye, 1e-4);
        expectNear(b.right, c.right, 1e-5);
        expectNear(b.up, c.up, 1e-5);
        // A right-handed orthonormal frame: right × up = back.
        expectNear(cross(b.right, b.up), b.back, 1e-12);
        EXPECT_NEAR(length(b.back), 1, 1e-12);
    }
}

TEST(Camera3d, StartsAtTheDocumentedPose) {
    const Camera3d c;
    EXPECT_EQ(c.yaw, 0);
    EXPECT_EQ(c.pitch, 0.95);
    EXPECT_EQ(c.dist, 200);
    EXPECT_NEAR(c.fov, 35 * kPi / 180, 1e-15);
    EXPECT_TRUE(c.ortho);
}

TEST(Camera3d, ViewMatrixPutsTheEyeAtTheOriginLookingDownMinusZ) {
    const Camera3d cam = cameraAt({5, -3, 2}, 0.7, 0.4, 80);
    const Mat4 v = viewMatrix(cam);
    const CameraBasis b = cameraBasis(cam);
    expectNear(transformPoint(v, cameraEye(cam)), {0, 0, 0}, 1e-9);
    // The camera looks down −z, so the target at dist 80 lands on z = −80, and one step along
    // right or up becomes one step in x or y.
    expectNear(transformPoint(v, cam.target), {0, 0, -80}, 1e-9);
    expectNear(transformPoint(v, cam.target + b.right), {1, 0, -80}, 1e-9);
    expectNear(transformPoint(v, cam.target + b.up), {0, 1, -80}, 1e-9);
    // Column-major: the translation (the image of the origin) is elements 12 … 14.
    const Vec3 origin = transformPoint(v, {0, 0, 0});
    EXPECT_EQ(origin.x, v.m[12]);
    EXPECT_EQ(origin.y, v.m[13]);
    EXPECT_EQ(origin.z, v.m[14]);
}

TEST(Camera3d, ProjectionsClipAtTheirNearAndFarPlanes) {
    // A point straight ahead of the eye at distance s lands on ndc z.
    struct Case {
        bool ortho;
        double dist, s, ndcZ;
    };
    // The clip planes scale with dist: 20 · dist on both sides of the eye when orthographic, 0.02
    // · dist to 40 · dist ahead of it in perspective. A fixed near plane could cut off the target
    // when zoomed in.
    const Case cases[] = {
        {true, 200, -20 * 200, -1},  // behind the eye: the orthographic near plane
        {true, 200, 20 * 200, 1},
        {true, 200, 0, 0},
        {false, 200, 0.02 * 200, -1},
        {false, 200, 40 * 200, 1},
        {false, 1, 0.02, -1}, // zoomed right in, the near plane stays in front
    };
    for (const Case& c : cases) {
        const Camera3d cam = cameraAt({1, 2, 0}, 0.3, 0.6, c.dist, c.ortho);
        const Mat4 pv = projectionMatrix(cam, 4.0 / 3) * viewMatrix(cam);
        // back points from the target to the eye, so a positive s goes forwards and a negative one
        // behind the eye.
        const Vec3 p = cameraEye(cam) - cameraBasis(cam).back * c.s;
        const auto clip = transformClip(pv, p);
        EXPECT_NEAR(clip[2] / clip[3], c.ndcZ, 1e-9) << "ortho " << c.ortho << " s " << c.s;
    }
    // At dist 1 the target itself is drawn in perspective.
    const Camera3d close = cameraAt({0, 0, 0}, 0, 0.95, 1, false);
    const auto clip = transformClip(projectionMatrix(close, 1) * viewMatrix(close), close.target);
    EXPECT_GT(clip[2] / clip[3], -1);
    EXPECT_LT(clip[2] / clip[3], 1);
}

TEST(Camera3d, TheTargetIsAtTheCentreAndHalfTheViewHeightAtTheTopEdge) {
    for (bool ortho : {true, false}) {
        const Camera3d cam = cameraAt({10, 20, 3}, 1.1, 0.5, 150, ortho);
        const CameraBasis b = cameraBasis(cam);
        // Half the height seen at the target's depth, about 47.3 for dist 150 and 35°. Both
        // projections must agree there, so switching between them keeps the target's size. Canvas
        // y runs downwards, which puts the top edge at 0.
        const double h = cam.dist * std::tan(cam.fov / 2);
        const auto centre = projectToCanvas(cam, cam.target, 800, 600);
        ASSERT_TRUE(centre);
        EXPECT_NEAR(centre->x, 400, 1e-9);
        EXPECT_NEAR(centre->y, 300, 1e-9);
        const auto top = projectToCanvas(cam, cam.target + b.up * h, 800, 600);
        EXPECT_NEAR(top->y, 0, 1e-9);
        const auto side = projectToCanvas(cam, cam.target + b.right * (h * 800 / 600), 800, 600);
        EXPECT_NEAR(side->x, 800, 1e-9);
        EXPECT_NEAR(pixelSize(cam, 600), 2 * h / 600, 1e-12);
    }
    // Behind the eye there is nothing to see in perspective.
    const Camera3d persp = cameraAt({0, 0, 0}, 0, 0.5, 10, false);
    EXPECT_FALSE(projectToCanvas(persp, cameraEye(persp) + cameraBasis(persp).back, 800, 600));
}

TEST(Camera3d, PointerRayGoesThroughWhatIsUnderThePointer) {
    for (bool ortho : {true, false}) {
        const Camera3d cam = cameraAt({-4, 7, 1}, -0.8, 0.9, 120, ortho);
        const CameraBasis b = cameraBasis(cam);
        // The canvas centre: straight at the target along −back.
        const Ray centre = pointerRay(cam, 400, 300, 800, 600);
        expectNear(centre.direction, b.back * -1, 1e-12);
        EXPECT_NEAR(offRay(centre, cam.target), 0, 1e-9);
        // An orthographic ray starts 20 · 120 = 2400 back from the target, far behind the eye, so
        // that things between the two are still ahead of it.
        if (ortho) expectNear(centre.origin, cam.target + b.back * (20 * cam.dist), 1e-9);
        else expectNear(centre.origin, cameraEye(cam), 1e-12);
        // Anywhere else: the ray passes through the point drawn there.
        for (Vec3 p : {Vec3{10, 3, 5}, Vec3{-30, 40, -2}}) {
            const auto at = projectToCanvas(cam, p, 800, 600);
            ASSERT_TRUE(at);
            EXPECT_NEAR(offRay(pointerRay(cam, at->x, at->y, 800, 600), p), 0, 1e-9) << "ortho " << ortho;
        }
    }
}

TEST(Camera3d, RayMeetsAHorizontalPlaneOnlyAhead) {
    const Ray down{{1, 2, 10}, normalised({0.5, 0, -1})};
    // From height 10 down to 4 is a drop of 6, and x gains half of that: 1 + 3 = 4.
    const auto hit = rayAtHeight(down, 4);
    ASSERT_TRUE(hit);
    expectNear(*hit, {4, 2, 4}, 1e-12);
    EXPECT_FALSE(rayAtHeight(down, 12));                      // behind the origin
    EXPECT_FALSE(rayAtHeight(Ray{{0, 0, 1}, {1, 0, 0}}, 0)); // parallel
}

TEST(Camera3d, FitShowsTheBoxSphereWithAMargin) {
    // Box 40 × 20 × (2·5): half-diagonal √2100 / 2 ≈ 22.913; ×1.15 / tan 17.5°.
    const FitBox box{-10, -5, 30, 15, 5};
    const double fov = Camera3d::kFov;
    const CameraFit wide = fitCamera(box, fov, 800, 600, std::nullopt);
    // The box gives x and y limits and a half height, so it reaches from −5 to 5 in z and its
    // centre is at height 0.
    expectNear(wide.target, {10, 5, 0}, 1e-12);
    EXPECT_NEAR(wide.dist, 83.5709, 1e-4);
    // A portrait canvas fits by its width.
    EXPECT_NEAR(fitCamera(box, fov, 300, 600, std::nullopt).dist, 2 * 83.5709, 1e-3);
    // A crop frame of a sixth of the height: six times as far.
    EXPECT_NEAR(fitCamera(box, fov, 800, 600, FitArea{200, 100}).dist, 6 * 83.5709, 1e-3);
    // A point is shown at least one millimetre across.
    EXPECT_NEAR(fitCamera({0, 0, 0, 0, 0}, fov, 800, 600, std::nullopt).dist, 1.15 / std::tan(fov / 2), 1e-9);
}

OrbitCamera orbit800x600() {
    OrbitCamera o;
    o.setCanvas(800, 600);
    return o;
}

TEST(OrbitCamera, DragsStartAfterFourPixelsAndOrbitTheGoal) {
    OrbitCamera o = orbit800x600();
    o.press(0, false, 100, 100, false);
    // The pointer has moved √(3² + 2²) ≈ 3.6 pixels, still short of four, so the release counts as
    // a click and the goal stays put.
    EXPECT_FALSE(o.move(103, 102).dragging);
    const OrbitCamera::Release click = o.release();
    EXPECT_TRUE(click.click);
    EXPECT_EQ(o.goal().yaw, 0);

    o.press(0, false, 100, 100, false);
    EXPECT_TRUE(o.move(110, 105).dragging);
    // The turn is measured from the press point, so the pixels used up by the threshold aren't
    // lost: all 10 count.
    EXPECT_NEAR(o.goal().yaw, -0.008 * 10, 1e-12);
    EXPECT_NEAR(o.goal().pitch, 0.95 + 0.008 * 5, 1e-12);
    EXPECT_EQ(o.camera().yaw, 0); // the camera follows frame by frame
    o.move(110, 2000);
    // The limit is just short of a quarter turn (about 1.571), so the view never becomes exactly
    // vertical.
    EXPECT_EQ(o.goal().pitch, 1.5);
    o.move(110, -3000);
    EXPECT_EQ(o.goal().pitch, -1.5);
    EXPECT_FALSE(o.release().click);
}

TEST(OrbitCamera, PanMovesTheTargetByThePixelSize) {
    // Right button or Shift pans.
    for (auto [button, shift] : {std::pair{2, false}, std::pair{0, true}}) {
        OrbitCamera o = orbit800x600();
        const double unit = 2 * 200 * std::tan(Camera3d::kFov / 2) / 600;
        // Panning leaves yaw and pitch alone, so the basis taken before the drag holds for both
        // moves.
        const CameraBasis b = cameraBasis(o.goal());
        o.press(button, shift, 400, 300, false);
        o.move(410, 300);
        // The target moves against the pointer, so the scene follows it. One pixel is about 0.21
        // here, so 10 pixels to the right shift the target by about −2.1 along right.
        expectNear(o.goal().target, b.right * (-10 * unit), 1e-12);
        o.move(410, 320);
        expectNear(o.goal().target, b.right * (-10 * unit) + b.up * (20 * unit), 1e-12);
        EXPECT_EQ(o.goal().yaw, 0);
    }
}

TEST(OrbitCamera, ATurnDragLeavesTheCameraAlone) {
    OrbitCamera o = orbit800x600();
    o.press(0, false, 100, 100, true);
    const OrbitCamera::Move m = o.move(150, 100);
    EXPECT_TRUE(m.turning);
    EXPECT_EQ(o.goal().yaw, 0);
    EXPECT_TRUE(o.release().endTurn);
    // With Shift the same press pans.
    o.press(0, true, 100, 100, true);
    EXPECT_FALSE(o.move(150, 100).turning);
}

TEST(OrbitCamera, EasesHalfWayPerSixtiethAndSnapsOntoTheGoal) {
    OrbitCamera o = orbit800x600();
    // Sets the clock to 0, so that the next call covers exactly one sixtieth of a second.
    o.step(0);
    o.press(0, false, 0, 0, false);
    o.move(100, 0); // goal yaw −0.8
    o.release();
    EXPECT_TRUE(o.step(1000.0 / 60));
    EXPECT_NEAR(o.camera().yaw, -0.4, 1e-12);
    o.step(2000.0 / 60);
    EXPECT_NEAR(o.camera().yaw, -0.6, 1e-12);
    double t = 2000.0 / 60;
    int frames = 0;
    // Halving alone would approach the goal for a long time, so equality is only reached quickly
    // through the snap. The limit of 100 keeps a camera that never arrives from hanging the test.
    while (o.camera().yaw != o.goal().yaw && frames < 100) {
        t += 1000.0 / 60;
        o.step(t);
        ++frames;
    }
    EXPECT_EQ(o.camera().yaw, -0.8); // exactly: the last step snaps
    EXPECT_LT(frames, 30);
    EXPECT_FALSE(o.step(t + 1000.0 / 60));
}

TEST(OrbitCamera, WheelZoomsWithinItsLimits) {
    struct Case {
        double start, deltaY;
        bool ctrl;
        double dist;
    };
    // The distance is multiplied by exp(0.0015 · deltaY), or exp(0.01 · deltaY) with ctrl, then
    // held between 1 and 1e5. The last two rows would otherwise reach about 0.001 and 9e7.
    const Case cases[] = {
        {200, 100, false, 200 * std::exp(0.15)},
        {200, -100, false, 200 * std::exp(-0.15)},
        {200, 100, true, 200 * std::exp(1.0)}, // the pinch gesture
        {2, -5000, false, 1},
        {5e4, 5000, false, 1e5},
    };
    for (const Case& c : cases) {
        OrbitCamera o = orbit800x600();
        Camera3d cam;
        cam.dist = c.start;
        o.setCamera(cam);
        o.wheel(c.deltaY, c.ctrl);
        EXPECT_NEAR(o.camera().dist, c.dist, 1e-9 * c.dist);
        // Zooming moves both poses together, so no easing follows.
        EXPECT_EQ(o.goal().dist, o.camera().dist);
    }
}

TEST(OrbitCamera, LockedIgnoresWheelAndDrags) {
    OrbitCamera o = orbit800x600();
    o.setLocked(true);
    o.wheel(500, false);
    o.press(0, false, 0, 0, false);
    o.move(100, 100);
    EXPECT_FALSE(o.release().click);
    EXPECT_EQ(o.goal().dist, 200);
    EXPECT_EQ(o.goal().yaw, 0);
}

TEST(OrbitCamera, AnimatedFitGlidesWithTheEaseOutCubic) {
    OrbitCamera o = orbit800x600();
    const FitBox box{-10, -5, 30, 15, 5};
    const CameraFit want = fitCamera(box, Camera3d::kFov, 800, 600, std::nullopt);
    o.fit(box, true, 1000);
    EXPECT_TRUE(o.gliding());
    o.step(1000 + 210); // u = 0.5: 87.5 % of the way
    // Ease-out gives 1 − (1 − u)³, which is 1 − 0.125 = 0.875 half way through the 420 ms.
    EXPECT_NEAR(o.camera().dist, 200 + (want.dist - 200) * 0.875, 1e-9);
    EXPECT_NEAR(o.camera().target.x, want.target.x * 0.875, 1e-9);
    o.step(1000 + 420);
    EXPECT_FALSE(o.gliding());
    EXPECT_NEAR(o.camera().dist, want.dist, 1e-9);
    EXPECT_EQ(o.camera().yaw, 0); // a fit keeps the direction

    // A wheel step stops a glide where it is; a plain fit jumps.
    o.fit({0, 0, 400, 400, 0}, true, 2000);
    o.step(2100);
    // A delta of 0 multiplies the distance by 1, so only the stopping of the glide is tested.
    o.wheel(0, false);
    EXPECT_FALSE(o.gliding());
    o.fit(box, false, 3000);
    EXPECT_NEAR(o.camera().dist, want.dist, 1e-9);
    expectNear(o.goal().target, want.target, 1e-12);
}

} // namespace
} // namespace cogsmith

/*
 * Advances the train by one frame: the time since the last frame draws a play speed towards its
 * target, and that speed turns the drive angles. Where a back-and-forth drive turns round, its
 * direction changes and the train is placed again before the lost motion is updated. The play,
 * freeze and reset calls set speed and target for the next frameStep to pick up. Angles, run times
 * and directions are lists that share the drive index.
 */
#include "train/animation_clock.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cogsmith {

namespace {

constexpr double kPi = std::numbers::pi;

const Drive* driveAt(const Design& design, size_t i) {
    return i < design.drives.size() ? &design.drives[i] : nullptr;
}

bool backForthOn(const Drive& drive) { return drive.backForth && drive.backForth->on; }

double rpmOf(const Drive* drive) {
    double v = drive ? drive->rpm : 0;
    return std::isfinite(v) ? v : 0;
}

double signOf(double v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

void place(MotionState& state) {
    if (!state.design || !state.geometry) return;
    state.kinematics = placeTrain(*state.design, *state.geometry, state.dirs, state.hand,
                                  state.slack ? &*state.slack : nullptr);
}

} // namespace

void syncDriveAngles(const Design& design, DriveAngles& angles) { angles.resize(design.drives.size(), 0.0); }

double backForthFactor(const BackForth& backForth, double& runTime, double tau) {
    double interval = backForth.interval;
    double ease = backForth.ease;
    if (!std::isfinite(interval)) interval = 2;
    if (!std::isfinite(ease)) ease = 0.3;
    runTime += tau;
    // The lower bound keeps the division below away from zero.
    const double n = std::max(0.05, interval);
    const double k = std::floor(runTime / n);
    const double t = runTime - k * n;
    // Ease is the share of each half stroke spent speeding up or slowing down. An interval of 2
    // with ease 0.3 gives 0.3 s at either end; at t = 0.15 the factor is (1 - cos(π/2)) / 2 = 0.5.
    const double s = std::clamp(ease, 0.0, 1.0) * n / 2;
    double a = 1;
    if (s > 1e-9) {
        if (t < s) a = (1 - std::cos(kPi * t / s)) / 2;
        else if (t > n - s) a = (1 - std::cos(kPi * (n - t) / s)) / 2;
    }
    // Odd strokes run backwards: with n = 2 a run time of 2.5 gives k = 1, so the factor is
    // negative.
    return std::fmod(k, 2.0) != 0 ? -a : a;
}

void frameStep(AnimationClock& clock, MotionState& state, double nowMs) {
    double dt = clock.lastTime ? (nowMs - *clock.lastTime) / 1000 : 0;
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    // Caps the step, so a long gap between frames does not fling the train ahead.
    dt = std::min(dt, 0.1);
    clock.lastTime = nowMs;

    // The exponential makes the approach independent of the frame rate: two half steps end where
    // one whole step does.
    clock.speed += (clock.target - clock.speed) * (1 - std::exp(-dt / 0.35));
    // The approach alone never quite arrives, and stopped needs an exact zero.
    if (std::abs(clock.speed - clock.target) < 0.001) clock.speed = clock.target;
    clock.stopped = clock.speed == 0 && clock.target == 0;

    if (!state.design || !state.geometry) return;
    const Design& design = *state.design;
    syncDriveAngles(design, state.angles);
    const size_t drives = state.angles.size();
    clock.runTimes.resize(drives, 0.0);
    clock.backForthOn.resize(drives, false);
    if (state.dirs.size() < drives) state.dirs.resize(drives);

    // Back-and-forth factors; a drive turning round flips its load flanks.
    bool dirsChanged = false;
    std::vector<double> factors(drives, 1.0);
    const double tau = dt * clock.speed;
    for (size_t i = 0; i < drives; ++i) {
        const Drive* drive = driveAt(design, i);
        const double rpm = rpmOf(drive);
        const bool on = drive && backForthOn(*drive);
        if (on) {
            factors[i] = backForthFactor(*drive->backForth, clock.runTimes[i], tau);
            const double want = signOf(factors[i] * rpm);
            const double current = state.dirs[i] ? *state.dirs[i] : rpm != 0 ? signOf(rpm) : 1;
            // A factor of zero, as at the turning point, gives no sign and leaves the direction as
            // it was.
            if (want != 0 && want != current) {
                state.dirs[i] = want;
                dirsChanged = true;
            }
        } else if (clock.backForthOn[i] && state.dirs[i] && *state.dirs[i] != signOf(rpm)) {
            state.dirs[i].reset(); // switched off: back to the sign of the rpm
            dirsChanged = true;
        }
        // Remembered so that the next frame can notice the mode being switched off.
        clock.backForthOn[i] = on;
    }
    advanceDrives(design, state.angles, dt, clock.speed,
                  [&](int i, double) { return factors[static_cast<size_t>(i)]; });

    if (dirsChanged) place(state);
    const LostMotionUpdate update = updateLostMotion(state, clock.handCoordinate);
    if (!update.active) clock.handCoordinate.reset();
}

void togglePlay(AnimationClock& clock, MotionState& state) {
    const bool starting = !(clock.target > 0);
    clock.target = starting ? 1 : 0;
    clock.throwing = false;
    // Pausing skips this and only lowers the target, so the speed fades out over the next frames.
    if (starting) {
        state.dirs.assign(state.dirs.size(), std::nullopt);
        state.hand.reset();
        clock.handCoordinate.reset();
        place(state);
    }
}

void freeze(AnimationClock& clock) {
    clock.speed = 0;
    clock.target = 0;
    clock.stopped = true;
    clock.throwing = false;
}

void resetAnimation(AnimationClock& clock, MotionState& state) {
    freeze(clock);
    std::fill(state.angles.begin(), state.angles.end(), 0.0);
    std::fill(clock.runTimes.begin(), clock.runTimes.end(), 0.0);
    state.play.clear();
    clock.handCoordinate.reset();
    state.dirs.assign(state.dirs.size(), std::nullopt);
    state.hand.reset();
    // The slack is kept as a record but re-solved from an empty memory, so every
    // mesh starts fully taken up on its load flank again.
    if (state.design && state.geometry) {
        place(state);
        updateLostMotion(state, std::nullopt);
    }
}

} // namespace cogsmith

/*
 * Keeps one design, its geometry and its motion state in step. The motion state points at the two
 * members, which `rebuild` assigns in place, so those pointers stay good. Every method here that
 * changes the design or the motion drops the stored loads, and `loads` works them out again on the
 * next request.
 */
#include "train/train_model.h"

#include <cmath>

namespace cogsmith {

TrainModel::TrainModel() : TrainModel(std::make_shared<GeometryCache>()) {}

TrainModel::TrainModel(std::shared_ptr<GeometryCache> cache) : cache_(std::move(cache)) {
    motion_.design = &design_;
    motion_.geometry = &geometry_;
}

void TrainModel::rebuild(const Document& doc) {
    design_ = readDesign(doc);
    geometry_ = buildTrainGeometry(design_, *cache_); // sweeps the parts no longer used
    motion_.kinematics =
        placeTrain(design_, geometry_, motion_.dirs, motion_.hand, motion_.slack ? &*motion_.slack : nullptr);
    syncDriveAngles(design_, motion_.angles);
    // Only shortens: overrides past the last drive go, while a list shorter than the angles stays
    // as it is.
    if (motion_.dirs.size() > motion_.angles.size()) motion_.dirs.resize(motion_.angles.size());
    loads_.reset();
}

LostMotionUpdate TrainModel::settle(std::optional<double> handCoordinate) {
    loads_.reset();
    return updateLostMotion(motion_, handCoordinate);
}

void TrainModel::step(AnimationClock& clock, double nowMs) {
    loads_.reset();
    frameStep(clock, motion_, nowMs);
}

void TrainModel::run(double seconds) {
    // The negated test turns away NaN as well as zero and negative times.
    if (!(seconds > 0)) return;
    AnimationClock clock;
    const double fps = 60;
    const long frames = std::lround(seconds * fps);
    // Both ends are stepped: 2 seconds give 121 steps, at 0 to 2000 ms.
    for (long i = 0; i <= frames; ++i) step(clock, static_cast<double>(i) / fps * 1000);
}

void TrainModel::resetMotion() {
    motion_.angles.assign(motion_.angles.size(), 0.0);
    motion_.play.clear();
    motion_.slack.reset();
    motion_.hand.reset();
    motion_.dirs.clear();
    loads_.reset();
}

const LoadFlow& TrainModel::loads() const {
    if (!loads_) loads_ = computeLoads(design_, geometry_, motion_.kinematics);
    return *loads_;
}

} // namespace cogsmith

// The train of one document: its design read once into records, the geometry
// built through the model's cache, the placement, the motion state the frame
// clock and the hand move, and the loads. The editor, the command line, the
// benchmarks and the viewer all hold one instead of repeating the set-up.
//
// Invariants: after `rebuild`, geometry, kinematics and motion belong to the
// design last read; the drive angles have one entry per drive. The model
// holds pointers into itself (the motion state points at its design and
// geometry), so it is neither copied nor moved. Cost grows linearly with the
// number of objects: the tree is indexed once per rebuild.
#pragma once

#include "document/design.h"
#include "train/animation_clock.h"
#include "train/loads.h"
#include "train/motion.h"
#include "train/placement.h"
#include "train/train_geometry.h"

#include <memory>
#include <optional>

namespace cogsmith {

class TrainModel {
public:
    TrainModel();
    // Models of the same design may share one cache of part geometry.
    explicit TrainModel(std::shared_ptr<GeometryCache> cache);
    TrainModel(const TrainModel&) = delete;
    TrainModel& operator=(const TrainModel&) = delete;

    // After every edit: reads the (normalised) document, rebuilds the geometry
    // (the cache keeps the parts that did not change and drops the rest) and
    // places the train with the motion it holds (direction overrides, the
    // hand, the slack). The drive angles follow the drive count.
    void rebuild(const Document& doc);
    // The lost-motion update after a rebuild: solves the dead bands from the
    // drive angles (and the hand coordinate, when a hand turns the train).
    LostMotionUpdate settle(std::optional<double> handCoordinate);
    // One frame at `nowMs` of the clock's display time.
    void step(AnimationClock& clock, double nowMs);
    // Runs the train for `seconds` at its drive speeds, frame by frame at 60
    // frames a second as the screen would, from a fresh clock.
    void run(double seconds);
    // Back to rest: every drive angle 0, no play, slack, hand or overrides.
    void resetMotion();

    const Design& design() const { return design_; }
    const TrainGeometry& geometry() const { return geometry_; }
    const TrainKinematics& kinematics() const { return motion_.kinematics; }
    const DriveAngles& angles() const { return motion_.angles; }
    // The loads at the current placement, worked out when first asked.
    const LoadFlow& loads() const;
    // For the clock and the hand, which move the train between rebuilds.
    MotionState& motion() { return motion_; }
    const GeometryCache& cache() const { return *cache_; }

private:
    Design design_;
    std::shared_ptr<GeometryCache> cache_;
    TrainGeometry geometry_;
    MotionState motion_;
    mutable std::optional<LoadFlow> loads_;
};

} // namespace cogsmith

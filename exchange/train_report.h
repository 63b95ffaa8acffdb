// The report of a laid-out train, as `cogsmith-cli info` prints it: per object
// its type, level, place, angle forms, speed, ratio, load and part geometry;
// every mesh pair, the warnings and the drives' loads. Lengths in mm, angles
// in radians, speeds in rev/min, torques in N·m, forces in N. Written as
// compact JSON text straight away: a train of many thousand objects gives a
// report of many megabytes, which is not built as values first.
#pragma once

#include "document/json.h"
#include "train/train_model.h"

namespace cogsmith {

std::string trainReport(const TrainModel& model);

} // namespace cogsmith

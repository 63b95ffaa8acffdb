// The report of a laid-out train, as `cogsmith-cli info` prints it: per object
// its type, level, place, angle forms, speed, ratio, load and part geometry;
// every mesh pair, the warnings, the drives' loads and the crossed-axis
// pairs. Lengths in mm, angles
// in radians, speeds in rev/min, torques in N·m, forces in N. Written as
// compact JSON text straight away: a train of many thousand objects gives a
// report of many megabytes, which is not built as values first.
#pragma once

#include "document/gear_pair.h"
#include "document/json.h"
#include "train/train_model.h"

#include <vector>

namespace cogsmith {

// The report of `model`, with the document's crossed-axis pairs under
// `gears3d` (their sizes and their loads under drive 1).
std::string trainReport(const TrainModel& model, const std::vector<GearPair>& pairs = {});

} // namespace cogsmith

// The HUD lines of the stage's bottom line: what the selected object and its
// meshes are doing, or every drive's turns when nothing is selected.
#pragma once

#include "document/design.h"
#include "train/motion.h"
#include "train/placement.h"
#include "train/train_geometry.h"

#include <optional>
#include <string>
#include <vector>

namespace cogsmith {

// The lines as written (the stage upper-cases them when it draws them), for
// the selected object or, with none, the drives.
std::vector<std::string> hudLines(const Design& design, std::optional<int> selected, const TrainGeometry& geometry,
                                  const TrainKinematics& kinematics, const DriveAngles& angles);

} // namespace cogsmith

// Making a placed train move: drive advance, speeds and ratios, and backlash
// simulated as lost motion, mesh by mesh down the train. The lost-motion state
// is pinned to the driver's coordinate on every solve, never integrated, so a
// long run cannot drift.
#pragma once

#include "document/design.h"
#include "train/placement.h"
#include "train/train_geometry.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cogsmith {

// The accumulated angle of each drive (rad); index 0 is drive 1.
using DriveAngles = std::vector<double>;

// Back-and-forth factor of drive i for a time step: (drive index, Δt·speed) → factor.
using RateFunction = std::function<double(int, double)>;

// θ[i] += rpm·2π/60·Δt·speed·rate. Entries beyond the drive list are left alone.
void advanceDrives(const Design& design, DriveAngles& angles, double dt, double speed,
                   const RateFunction& rate = nullptr);

// Signed rpm of an object (rate of its rotation form under the drive rpms); 0 for a rack.
double objectRpm(const ObjectPlacement& placement, const std::vector<double>& rpms);
// A rack's travel speed in mm/min; 0 for anything else.
double rackSpeed(const ObjectPlacement& placement, const std::vector<double>& rpms);
// "↺ CCW", "↻ CW" or "".
std::string directionText(double rpm);
// "3:1", "1:3", "1:1"; "—" for 0 or a value that is not finite.
std::string ratioText(double ratio);

// The speed entry of a drive: the drive rpm that turns `objectId` at `objectRpm`
// through drive `driveIndex`. None when the object does not turn with that drive
// (a fixed member, a rack's travel): the entry is refused rather than divided by 0.
std::optional<double> driveRpmForObjectSpeed(const TrainKinematics& kin, int objectId, int driveIndex,
                                             double objectRpm);

// Play memory: coordinates (drive-1 radians) kept from one solve to the next.
// `sets` holds a planetary set's output side.
struct PlayMemory {
    std::map<int, double> ids;
    std::map<int, double> sets;
    bool empty() const { return ids.empty() && sets.empty(); }
    void clear() {
        ids.clear();
        sets.clear();
    }
};

// The result of one lost-motion solve; placement reads `pairs` and `phase`.
struct Slack : PlacementSlack {
    std::optional<double> theta; // the root's coordinate when a hand solve moved it
    bool handled = false;        // a hand solve reached the root
};

// The setting `lostMotion` is on and at least one object has backlash > 0.
bool lostMotionActive(const Design& design);

// Solves the dead bands from the drive angles (and the hand coordinate when a
// hand is set); `play` is replaced by the new coordinates.
Slack solveLostMotion(const Design& design, const TrainKinematics& kin, PlayMemory& play,
                      const DriveAngles& angles, const std::optional<HandGrip>& hand,
                      std::optional<double> handCoordinate);

// What the frame loop and the editor hold between frames.
struct MotionState {
    const Design* design = nullptr;
    const TrainGeometry* geometry = nullptr;
    TrainKinematics kinematics;
    PlayMemory play;
    std::optional<Slack> slack;
    DriveAngles angles;
    std::vector<std::optional<double>> dirs;
    std::optional<HandGrip> hand;
};

struct LostMotionUpdate {
    bool active = true;          // false: lost motion is not simulated (drop the hand coordinate)
    bool handCarried = false;    // the solve ran from the hand coordinate and reached the root
    std::optional<double> theta; // drive 1's new angle, when the hand moved it
};

// Solves and places the train again while lost motion is simulated; once it
// stops being simulated, drops the held slack and places without it.
LostMotionUpdate updateLostMotion(MotionState& state, std::optional<double> handCoordinate);

} // namespace cogsmith

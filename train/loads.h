// The load flow of a train: drive 1's torque (or power) handed down the tree,
// split at branches by load share, turned into tooth forces at every mesh and
// tension in every chain or belt. No friction or efficiency: power in is power out.
#pragma once

#include "document/design.h"
#include "train/placement.h"
#include "train/train_geometry.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace cogsmith {

// Child id → share of the parent's output torque (0…1).
std::map<int, double> loadShares(const Design& design, int parentId);

struct LoadLink {
    int childId = 0;
    double share = 0;
    std::string kind; // the child's connection: "mesh" or "axle"
    double T = 0;     // torque handed to the child (N·m)
    bool forces = false; // a mesh with a pair: the fields below are set
    double Ft = 0, Fr = 0, Fa = 0;
    bool balanced = false;
    double Fn = 0;
};

struct ObjectLoad {
    double Tin = 0;   // N·m
    double Fin = 0;   // N, from a rack
    double Tout = 0;  // N·m
    double power = 0; // W
    std::vector<LoadLink> links;
    std::optional<LoadLink> parentLink;
    // chain, belt
    std::optional<double> tension, TB, shaftLoad;
    // planetary sets: member torques (N·m), the output member, force per planet mesh (N)
    struct Members {
        double sun = 0, ring = 0, carrier = 0;
    };
    std::optional<Members> members;
    Member outputMember = Member::None; // set with `members`
    std::optional<double> planetForce;
};

struct DriveLoad {
    double torque = 0, power = 0;
    struct Required {
        double torque = 0, power = 0;
    };
    std::optional<Required> required;
};

struct LoadFlow {
    std::map<int, ObjectLoad> byId;
    std::vector<DriveLoad> drives;
};

LoadFlow computeLoads(const Design& design, const TrainGeometry& geometry, const TrainKinematics& kin);

// The text under a drive's fields: "Input: …" for drive 1, "Coupled to Drive 1: …"
// for a drive with a required load, else "".
std::string driveNote(const Design& design, const LoadFlow& loads, int driveIndex);

} // namespace cogsmith

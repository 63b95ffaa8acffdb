// The 3D view's scene for a selected crossed-axis gear pair, shown in place
// of the layer: the two members placed at the current angles, the
// decorations on their flat faces, the box a fit shows, the first-tooth
// markers a hand can grab, and how the members turn: the driver with drive 1,
// the follower across the backlash, either one by hand, and a throw after a
// quick release.
//
// Units: world millimetres, z up; angles in radians; times in ms, frame
// intervals in s. Member 0 is the driver (the worm, the pinion, gear 1), at
// the pair's turn of drive 1's angle θ; member 1 is the follower, kept as a
// driver-equivalent angle n (see train/pair_motion.h) and drawn at the
// pair's turn of n.
//
// Invariants: the scene never changes the document; a hand or a throw asks
// its caller to move drive 1 by the angle `step` returns, and only while the
// animation stands.
#pragma once

#include "mesh/pair_model.h"
#include "views/camera3d.h"
#include "views/decor3d.h"
#include "views/scene3d.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cogsmith {

// One face's decorations, drawn as a part's are: `position` is the face
// unturned, `turned` the face turned by the member's angle plus the face's
// twist (markers and labels ride on tooth 0). A face that looks towards −z
// is seen from its other side.
struct PairFaceDraw {
    std::string key; // identity of the decoration geometry (with the tolerance)
    PartDecor decor; // in the face's own frame, at height 0
    Mat4 position, turned;
};

// A member as the view draws it.
struct PairPart {
    std::string key; // the member and its record: the mesh's identity
    int index = 0;
    bool selected = false; // member 0 is drawn as the selected part
    Mat4 model;
    std::vector<PairFaceDraw> faces;
};

// A first-tooth marker on a member's face, in the world: the turn runs in
// the face's plane (through `centre`, normal `normal`).
struct PairMarker {
    int member = 0;
    Vec3 centre, normal;
    double r = 0;
};

// How the pair is driven this frame.
struct PairDriving {
    bool stopped = true;     // the animation stands: hands may turn the pair
    bool lostMotion = false; // the follower waits in its backlash
    int driveDirection = 1;  // the sign of drive 1's speed, +1 when it stands
};

class PairScene {
public:
    // `record` is the pair's JSON text (its identity for the meshes); θ is
    // drive 1's angle now, where the follower starts.
    PairScene(std::shared_ptr<const PairModel> model, GearPair pair, std::string record, double theta,
              const PairDriving& driving);

    const PairModel& model() const { return *model_; }
    const GearPair& pair() const { return pair_; }
    const std::string& record() const { return record_; }
    // The same pair edited: new sizes, the follower and any hand kept.
    void update(std::shared_ptr<const PairModel> model, GearPair pair, std::string record);

    // The members at drive 1's angle θ, their faces' decorations with `context`.
    std::vector<PairPart> parts(double theta, const FaceContext& context) const;
    // The members' meshes at the model's tolerance (member 0, then 1).
    std::shared_ptr<const MeshData> mesh(int member) const { return model_->mesh(member); }
    // The box of the members' bounding cylinders, and its lowest point.
    FitBox fitBox() const;
    double lowestZ() const;
    // The line of action in the direction of motion (the last hand's, else
    // drive 1's), reversed while the follower is turned by hand.
    std::vector<std::vector<Vec3>> lines(const PairDriving& driving) const;

    // The heads-up lines: each member's turns since rest ("Worm 1.25 rev",
    // "Wheel 0.04 rev") and "ratio " with the follower's turns per driver turn.
    std::vector<std::string> hudLines(double theta) const;

    // The follower's driver-equivalent angle.
    double follower() const { return n_; }
    // Each member's angle at θ (the follower at n).
    std::array<double, 2> angles(double theta) const;

    // Per frame, after drive 1 moved to θ: the follower follows the driver,
    // then a hand or a throw moves a member. Gives the change of drive 1's
    // angle the hand or the throw asks for (0 when none).
    double step(double theta, double dt, const PairDriving& driving);

    // The markers a hand can grab at θ (only members that turn).
    std::vector<PairMarker> markers(double theta, const FaceContext& context) const;
    // The angle of a world point about a member's axis, in its unturned frame.
    double pointerAngle(int member, Vec3 world) const;
    // A hand takes member `member` at the pointer angle; refused while the
    // animation runs or for a member that does not turn.
    bool startTurn(int member, double pointerAngle, double theta, const PairDriving& driving, double nowMs);
    void moveTurn(double pointerAngle, double nowMs);
    // Let go: a release within 80 ms of the last move throws the pair on.
    void endTurn(double nowMs);
    bool turning() const { return turn_.has_value(); }
    bool throwing() const { return throw_.has_value(); }
    // Forgets the hand and the throw, the follower back on the driver.
    void halt(double theta, const PairDriving& driving);

private:
    struct Turn {
        int member = 0;
        double offset = 0;  // pointer angle − member angle at the press
        double pointer = 0; // the pointer's angle now
        double v = 0;       // driver-equivalent rad/s
        double lastMove = 0;
    };
    struct Throw {
        int member = 0;
        double v = 0; // driver-equivalent rad/s
    };
    // Moves member `member` by `delta` (driver-equivalent); gives drive 1's change.
    double moveMember(int member, double delta, double theta, const PairDriving& driving);
    int direction(const PairDriving& driving) const;

    std::shared_ptr<const PairModel> model_;
    GearPair pair_;
    std::string record_;
    double n_ = 0;
    std::optional<double> lastTheta_;
    std::optional<int> handDirection_;
    bool followerByHand_ = false; // the follower was turned last by hand
    std::optional<Turn> turn_;
    std::optional<Throw> throw_;
};

} // namespace cogsmith

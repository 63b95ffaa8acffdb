// The stage's 2D view as a retained scene: one group per object, built once
// from the train's geometry and afterwards only moved and turned frame by
// frame; guides, centre marks, first-tooth markers, arc labels, construction
// curves and Bézier nodes, chains and belts drawn with shared link and tooth
// shapes, racks in their display windows, the line of action with its contact
// points, dimensions, the grid and the bottom-line readouts. Colours and line
// styles come from the page's style sheet through the node classes.
#pragma once

#include "document/design.h"
#include "train/motion.h"
#include "train/placement.h"
#include "train/train_geometry.h"
#include "views/scene_tree.h"

#include <map>
#include <memory>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cogsmith {

// What the stage shows: its view box in scene units (a scene point is
// (x_world, −y_world)) and the canvas size in pixels.
struct StageView {
    double x = -50, y = -50, w = 100, h = 100;
    double canvasWidth = 800, canvasHeight = 600;
    // World millimetres per screen pixel: max(w / canvas width, h / canvas height).
    double px() const;
};

struct SceneOptions {
    bool construction = true; // build the construction groups
    bool dimensions = true;   // draw the dimension overlay
    bool readouts = true;     // the bottom line: HUD, hint and scale
    double gridCover = 1;     // the grid covers the canvas times this, about its centre
};

// The page's hide classes of the display switches that are off, in their
// order: "hide-grid hide-guides hide-labels hide-marks hide-curves
// hide-nodes hide-loa"; empty when every switch is on.
std::string hideClasses(const Settings& settings);

class Scene2D {
public:
    Scene2D(SceneTree& tree, SceneOptions options = {});

    // After every edit, selection change or settings change: creates, rebuilds,
    // reorders and removes object groups and recomputes their state classes.
    // The design is the one the geometry was built from; the selection comes
    // apart from it, since selecting changes the document but builds nothing.
    void sync(const Design& design, std::optional<int> selected, const TrainGeometry& geometry,
              const TrainKinematics& kinematics);

    // Every animation frame: transforms, rack bodies, link and tooth
    // placements, overlays, dimensions, grid and readouts. With the frame's
    // time (ms), the HUD lines are refreshed at most every 100 ms of it;
    // without one, every frame.
    void frame(const Design& design, std::optional<int> selected, const TrainGeometry& geometry,
               const TrainKinematics& kinematics, const DriveAngles& angles, const StageView& view, bool stopped,
               std::optional<double> nowMs = std::nullopt);

    // In the 3D view only the bottom line is drawn, over the 3D canvas: the
    // HUD lines `lines` gives (asked for at most every 100 ms of `nowMs`),
    // the 3D hint and no scale read-out. The next 2D frame puts the 2D hint
    // and the scale back.
    void frameHud3d(const StageView& view, const std::function<std::vector<std::string>()>& lines,
                    std::optional<double> nowMs);

    // Removes everything the scene made.
    void dispose();

    // The group of an object; -1 when it has none.
    int objectGroup(int id) const;

private:
    struct Impl;
    SceneTree& tree_;
    SceneOptions options_;
    std::shared_ptr<Impl> impl_;
};

} // namespace cogsmith

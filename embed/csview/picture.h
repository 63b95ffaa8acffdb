// One illustration on a web page: the decoded content, its own train turned
// by the drives, and its picture, drawn by the program's own 2D scene or 3D
// view into the element's sink.
//
// Units: sizes in CSS pixels, times in seconds, angles in radians.
//
// Invariants: a picture is built once (`build`); afterwards `draw` shows the
// current pose and `advance` moves the drives first. Decoded contents are
// shared between pictures of the same content text while any of them lives.
#pragma once

#include "app/platform.h"
#include "app/view3d.h"
#include "exchange/illustration_content.h"
#include "train/animation_clock.h"
#include "train/train_model.h"
#include "views/navigation.h"
#include "views/scene.h"
#include "views/scene_tree.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace cogsmith {

// A decoded content text and the part geometry built for it: the same for
// every picture of that text.
struct DecodedContent {
    ContentRead read;
    std::shared_ptr<GeometryCache> geometry = std::make_shared<GeometryCache>();
};
using SharedContent = std::shared_ptr<const DecodedContent>;
SharedContent decodeContent(std::string_view text);

// Why a content text cannot be shown, as the viewer's warning says it (without
// its "csview.js: " prefix); empty when it decoded.
std::string contentWarning(const ContentRead& read);

class Picture final : private View3dTrain {
public:
    // `sink` receives the 2D scene's changes or the 3D frames; it outlives
    // the picture.
    Picture(SharedContent content, platform::SceneSink& sink);
    ~Picture() override;
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // Makes the train and the picture for an element of `width` × `height`:
    // 3D when the content asks for it and the sink can draw 3D, else the 2D
    // scene of the content's framing (or its 2D fallback). The warning when
    // nothing can be drawn, empty when the picture is ready.
    std::string build(double width, double height, double pixelRatio);

    const ContentRead& content() const { return content_->read; }
    // The decoded illustration; only for content that decoded.
    const Illustration& illustration() const;
    bool built() const { return built_; }
    bool threeD() const { return threeD_; }
    bool animated() const;
    // The display switches that are off, as the scene's hide classes.
    std::string hideClasses() const;
    // The 2D picture's fixed view box in scene units (y down).
    ViewBox viewBox() const { return box_; }

    // A new element size (3D: the canvas; 2D: only the pixel size changes).
    void resize(double width, double height, double pixelRatio);
    // Draws the current pose.
    void draw();
    // One animation frame of `seconds` (at most 0.1): the drives turn at
    // their speeds times the content's speed factor, lost motion follows,
    // then the pose is drawn.
    void advance(double seconds);
    // The page's colours changed: a 3D picture reads them again and redraws.
    void recolour();
    // The shared 3D context came back: everything is drawn anew.
    void invalidate();

    const DriveAngles& angles() const { return train_.angles(); }

private:
    // The 3D view's source: this picture's train, never turned by hand.
    const Document& doc() const override;
    const TrainModel& model() const override { return train_; }
    const DriveAngles& thetas() const override { return train_.angles(); }
    bool stopped() const override;
    std::optional<int> selectedPair() const override;

    StageView stageView() const;
    std::optional<int> selected() const;

    SharedContent content_;
    platform::SceneSink& sink_;
    TrainModel train_;
    AnimationClock clock_;
    double clockMs_ = 0;
    SceneTree tree_;
    std::unique_ptr<Scene2D> scene_;
    std::unique_ptr<View3d> view3d_;
    ViewBox box_;
    double width_ = 0, height_ = 0, pixelRatio_ = 1;
    bool built_ = false;
    bool threeD_ = false;
};

} // namespace cogsmith

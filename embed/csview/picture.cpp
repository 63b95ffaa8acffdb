/*
 * Turns decoded content into a picture that can be drawn repeatedly. decodeContent supplies the
 * shared content, and build poses a train from it and then creates either a View3d or a Scene2D.
 * After that, advance steps the clock and the train and ends in draw, which renders through the 3D
 * view or passes the scene tree's pending changes to the sink. Until build has succeeded, built_
 * stays false and both draw and advance return without doing anything.
 */
#include "embed/csview/picture.h"

#include "document/gear_pair.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>

namespace cogsmith {

namespace {

// Contents decoded so far, while a picture holds them.
std::map<std::string, std::weak_ptr<const DecodedContent>, std::less<>>& decoded() {
    // Weak pointers let a content die with its last holder; the key stays behind until a later
    // decodeContent call sweeps it.
    static std::map<std::string, std::weak_ptr<const DecodedContent>, std::less<>> cache;
    return cache;
}

constexpr const char* kPairNeeds3d = "this 3D gear pair needs WebGL 2, which this browser does not have";
constexpr const char* kNeeds3d = "this 3D illustration needs WebGL 2, which this browser does not have";

} // namespace

SharedContent decodeContent(std::string_view text) {
    auto& cache = decoded();
    // Expired entries are swept on each call, so the map does not keep the text of contents that
    // no picture holds any more.
    for (auto it = cache.begin(); it != cache.end();) it = it->second.expired() ? cache.erase(it) : std::next(it);
    if (auto it = cache.find(text); it != cache.end())
        if (SharedContent held = it->second.lock()) return held;
    // Content that fails to read is cached too, because ContentRead carries the failure as one of
    // its alternatives.
    auto read = std::make_shared<const DecodedContent>(DecodedContent{readContent(text)});
    cache[std::string(text)] = read;
    return read;
}

std::string contentWarning(const ContentRead& read) {
    if (const auto* newer = std::get_if<ContentNewer>(&read))
        return "this illustration was made by a newer Cogsmith Pro (content format " + std::to_string(newer->format) +
               ") \u2014 update csview.js";
    if (const auto* failure = std::get_if<ContentFailure>(&read))
        return "the content attribute is not a Cogsmith illustration (" + failure->reason + ")";
    return {};
}

// The geometry must come from content_, not from the parameter, which has been moved from by then.
// This relies on content_ being declared before train_.
Picture::Picture(SharedContent content, platform::SceneSink& sink)
    : content_(std::move(content)), sink_(sink), train_(content_->geometry) {}

Picture::~Picture() {
    if (scene_) {
        // Whatever dispose leaves pending in the tree is taken and dropped here, so the sink
        // receives nothing from a dying picture.
        scene_->dispose();
        tree_.takeChanges();
    }
}

// std::get throws when the content did not decode, so callers check first, as build does with
// contentWarning and animated with holds_alternative.
const Illustration& Picture::illustration() const { return std::get<Illustration>(content_->read); }

const Document& Picture::doc() const { return illustration().document; }

bool Picture::stopped() const { return !animated(); }

std::optional<int> Picture::selectedPair() const {
    if (!illustration().pair) return std::nullopt;
    return integerOr(*illustration().pair, "id", 1);
}

std::optional<int> Picture::selected() const { return selectedObject(illustration().document); }

// Testing the alternative first makes this callable on content that failed to decode, for which it
// gives false.
bool Picture::animated() const {
    return std::holds_alternative<Illustration>(content_->read) && illustration().speed > 0;
}

std::string Picture::hideClasses() const { return cogsmith::hideClasses(train_.design().settings); }

std::string Picture::build(double width, double height, double pixelRatio) {
    if (std::string warning = contentWarning(content_->read); !warning.empty()) return warning;
    try {
        const Illustration& ill = illustration();
        width_ = width;
        height_ = height;
        pixelRatio_ = pixelRatio;
        train_.rebuild(ill.document);
        DriveAngles& angles = train_.motion().angles;
        // The angle list is synced to the design before stored angles overwrite it by position.
        // With three drives and two stored angles, the first two are replaced and the third keeps
        // its synced value; surplus stored angles are ignored. settle runs last so that it sees
        // the final angles.
        syncDriveAngles(train_.design(), angles);
        if (ill.angles)
            for (size_t i = 0; i < angles.size() && i < ill.angles->size(); ++i) angles[i] = (*ill.angles)[i];
        train_.settle(std::nullopt);
        clock_.speed = clock_.target = std::clamp(ill.speed, 0.0, 1.0);
        clock_.stopped = !animated();

        if (ill.threeD && ill.camera && sink_.can3d()) {
            threeD_ = true;
            View3dTrain& source = *this;
            view3d_ = std::make_unique<View3d>(source, sink_);
            view3d_->setCanvas(width, height);
            view3d_->setPixelRatio(pixelRatio);
            view3d_->sync();
            Camera3d camera;
            camera.target = {ill.camera->target[0], ill.camera->target[1], ill.camera->target[2]};
            camera.yaw = ill.camera->yaw;
            camera.pitch = ill.camera->pitch;
            camera.dist = ill.camera->distance;
            camera.fov = ill.camera->fov;
            camera.ortho = ill.camera->parallel;
            view3d_->setCamera(camera, ill.camera->layer, false);
        } else {
            // A gear pair has no 2D form here, so this test comes before any framing is
            // considered.
            if (ill.pair) return kPairNeeds3d;
            const std::optional<ContentFraming>& framing = ill.threeD ? ill.fallback2d : ill.view2d;
            if (ill.threeD && !framing) return kNeeds3d;
            ContentFraming f;
            if (framing) {
                f = *framing;
            } else if (auto all = fitAllFraming(train_.design(), train_.geometry(), train_.kinematics(), width,
                                                 height)) {
                // A 2D illustration without its framing shows the whole train.
                f.cx = all->centre.x;
                f.cy = all->centre.y;
                f.w = all->width;
            }
            // The height follows the element's aspect ratio, and cy is negated because the view
            // box has y down. For cx 10, cy 30, w 200 in an 800×400 element, h is 100 and the box
            // is {-90, -80, 200, 100}.
            const double h = f.w * height / width;
            box_ = {f.cx - f.w / 2, -f.cy - h / 2, f.w, h};
            const Settings& settings = train_.design().settings;
            SceneOptions options;
            options.construction = settings.curveTypes || settings.bezierNodes;
            options.dimensions = selected().has_value();
            options.readouts = false;
            options.gridCover = 3;
            scene_ = std::make_unique<Scene2D>(tree_, options);
            scene_->sync(train_.design(), selected(), train_.geometry(), train_.kinematics());
        }
    } catch (const std::exception& e) {
        // threeD_ may already be true when the view throws, so it is cleared along with both
        // views. The message goes back to the caller instead of the exception.
        view3d_.reset();
        scene_.reset();
        threeD_ = false;
        return std::string("could not draw the illustration (") + e.what() + ")";
    }
    built_ = true;
    return {};
}

StageView Picture::stageView() const { return StageView{box_.x, box_.y, box_.w, box_.h, width_, height_}; }

// Nothing is drawn here. In 2D the view box keeps its shape, and the stored size reaches the scene
// through stageView at the next draw.
void Picture::resize(double width, double height, double pixelRatio) {
    width_ = width;
    height_ = height;
    pixelRatio_ = pixelRatio;
    if (view3d_) {
        view3d_->setCanvas(width, height);
        view3d_->setPixelRatio(pixelRatio);
    }
}

void Picture::draw() {
    if (!built_) return;
    if (view3d_) {
        view3d_->frame(clockMs_);
        return;
    }
    scene_->frame(train_.design(), selected(), train_.geometry(), train_.kinematics(), train_.angles(), stageView(),
                  !animated());
    // Scene changes go out before transforms, and an empty batch makes no call to the sink.
    if (auto changes = tree_.takeChanges(); !changes.empty()) sink_.apply(changes);
    if (auto packed = tree_.takeTransforms(); !packed.empty()) sink_.transforms(packed);
}

void Picture::advance(double seconds) {
    if (!built_) return;
    // The finite test comes first because std::clamp would let NaN through and spoil clockMs_ for
    // good. A 5 s gap counts as 0.1 s and moves the clock by 100 ms; negative times count as 0.
    const double dt = std::isfinite(seconds) ? std::clamp(seconds, 0.0, 0.1) : 0.0;
    clockMs_ += dt * 1000;
    train_.step(clock_, clockMs_);
    draw();
}

// This only syncs the 3D view, so the caller has to follow it with draw to show the new colours.
void Picture::recolour() {
    if (view3d_) view3d_->sync();
}

void Picture::invalidate() {
    if (view3d_) view3d_->invalidate();
}

} // namespace cogsmith

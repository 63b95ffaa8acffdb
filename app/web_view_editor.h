// The document's web views in the editor: adding one of what the stage shows,
// selecting one (its look, drives, motion, pose and framing applied to the
// stage), its crop box, renaming and sizing, and the loop that records into
// the selected web view what the user changes on the stage.
//
// Units: sizes in CSS pixels, lengths in mm, angles in radians, times in ms.
//
// Invariants: while a web view is selected, the document's drives are its
// drives (every edit copies them into it) and the 2D stage and the 3D view fit
// into its crop box; letting go clears the fit areas and the lock.
#pragma once

#include "app/crop_box.h"
#include "app/editor.h"
#include "app/platform.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cogsmith {

class WebViewEditor {
public:
    static constexpr double kTickMs = 250;

    WebViewEditor(Editor& editor, platform::Platform& platform);
    WebViewEditor(const WebViewEditor&) = delete;
    WebViewEditor& operator=(const WebViewEditor&) = delete;

    std::optional<int> selected() const { return selected_; }

    // "Add New": a web view of what the stage shows now, selected.
    void addNew();
    // Selects a web view and applies it; none lets the selected one go.
    void select(std::optional<int> id);
    void removeSelected();
    void clear();

    // The selected web view's properties (each an undoable edit).
    void rename(const std::string& typed);
    void setSize(double width, double height);
    void setAnimated(bool animated);
    void setLocked(bool locked);
    // The size now becomes the one new web views take ("cs3.pro.crop").
    void rememberSize();
    // Before output: the current drive angles become its pose.
    void storePose();

    // One run of the keeping-up loop (the loop's timer calls it every kTickMs).
    void tick();

    // The crop box on the stage; none while no web view is selected.
    std::optional<CropLayout> cropLayout() const;
    // Where the stage's tool row ends, in stage pixels from its top.
    void setToolsBottom(double px);
    // The stage was resized: the box is laid out anew.
    void refreshBox();
    // A handle drag: the pointer's offset from where the drag started.
    void startHandleDrag(CropHandle handle);
    void moveHandleDrag(double dx, double dy, bool shift);
    void endHandleDrag() { drag_.reset(); }

    // The framing of the current view in the selected web view's box, and
    // the look of the stage: what the loop compares and records.
    Json captureFraming() const;
    Json currentLook() const;

    // Called whenever the selection, the crop box or the list changes.
    void onChange(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }

private:
    const Json* current() const;
    Json framingIn(int w, int h, std::pair<double, double> box) const;
    int boxWidth() const;
    int boxHeight() const;
    // The box's size on the stage in pixels.
    std::pair<double, double> boxPixels() const;
    void apply(const Json& view);
    void applyLook(const Json& view);
    void restoreFraming(const Json& view);
    void letGo();
    void documentChanged();
    void recordFraming(const Json& framing);
    void startLoop();
    void stopLoop();
    // The listeners, and the crop box to the page when it changed.
    void notify();
    void sendBox();

    Editor& editor_;
    platform::Platform& platform_;
    std::optional<int> selected_;
    bool applying_ = false;
    std::string appliedFraming_, appliedLook_; // signatures of what was applied
    std::optional<std::string> seenFraming_;   // the previous tick's capture
    std::optional<int> timer_;
    double toolsBottom_ = 40;
    struct Drag {
        CropHandle handle;
        int w, h;
        double scale;
    };
    std::optional<Drag> drag_;
    std::vector<std::function<void()>> listeners_;
    std::string shownBox_; // the crop box as last handed to the page
};

} // namespace cogsmith

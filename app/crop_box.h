// The crop box: the frame of the selected web view over the stage, shown at
// the web view's size or shrunk to fit, and resized by its eight handles. Only
// the arithmetic lives here; the page draws the box and reports the drags.
//
// Units: stage and box in screen pixels, web view sizes in CSS pixels. The
// scale is at most 1 (a box is never drawn larger than the web view) and the
// box is centred on the stage, clear of the stage tools above it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace cogsmith {

struct CropLayout {
    double x = 0, y = 0, w = 0, h = 0; // the box on the stage
    double scale = 1;                  // box pixels per web view pixel
    std::string head;                  // "view-1 · 640×360 px", with " · shown at 50%" when shrunk
};

// The box of a web view of `boxW` × `boxH` named `name` on a stage of
// `stageW` × `stageH` whose tools end at `toolsBottom`.
CropLayout cropLayout(double stageW, double stageH, double toolsBottom, int boxW, int boxH, std::string_view name);

// The handles at the corners and edge midpoints.
enum class CropHandle { N, S, E, W, NE, NW, SE, SW };
std::optional<CropHandle> cropHandleFromName(std::string_view name);
std::string_view cropHandleName(CropHandle handle); // "n", "s", "e", "w", "ne", "nw", "se", "sw"

// The web view's size while `handle` is dragged by (dx, dy) screen pixels
// from a start size, with the box drawn at `scale`. The box grows on both
// sides, so a pixel of drag is two of width (over the scale). With `shift` a
// corner keeps the start shape. Sizes come back rounded and clamped.
std::pair<int, int> dragSize(CropHandle handle, int startW, int startH, double dx, double dy, double scale, bool shift);

} // namespace cogsmith

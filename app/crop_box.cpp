#include "app/crop_box.h"

#include "document/numbers.h"
#include "document/web_views.h"

#include <algorithm>
#include <cmath>

namespace cogsmith {
namespace {

constexpr double kSideMargin = 16; // on each side of the box
constexpr double kHeadRoom = 30;   // the head line above the box
constexpr double kToolsGap = 8;    // between the stage tools and the head
constexpr double kMinMargin = 48;  // above and below the box

struct HandleInfo {
    CropHandle handle;
    std::string_view name;
    int x, y; // the sides it moves: −1 left or top, 1 right or bottom, 0 none
};
constexpr HandleInfo kHandles[] = {
    {CropHandle::N, "n", 0, -1},   {CropHandle::S, "s", 0, 1},    {CropHandle::E, "e", 1, 0},
    {CropHandle::W, "w", -1, 0},   {CropHandle::NE, "ne", 1, -1}, {CropHandle::NW, "nw", -1, -1},
    {CropHandle::SE, "se", 1, 1},  {CropHandle::SW, "sw", -1, 1},
};

const HandleInfo& info(CropHandle handle) {
    for (const HandleInfo& h : kHandles)
        if (h.handle == handle) return h;
    return kHandles[0];
}

} // namespace

CropLayout cropLayout(double stageW, double stageH, double toolsBottom, int boxW, int boxH, std::string_view name) {
    const int w = clampWebViewSize(boxW), h = clampWebViewSize(boxH);
    const double top = std::max(toolsBottom + kToolsGap + kHeadRoom, kSideMargin + kHeadRoom);
    const double margin = std::max(top, kMinMargin);
    double s = std::min({1.0, (stageW - 2 * kSideMargin) / w, (stageH - 2 * margin) / h});
    if (!(s > 0)) s = 0; // a stage too small for any box (or not measured yet)

    CropLayout layout;
    layout.scale = s;
    layout.w = w * s;
    layout.h = h * s;
    layout.x = (stageW - layout.w) / 2;
    layout.y = (stageH - layout.h) / 2;
    if (!name.empty()) layout.head = std::string(name) + " \u00b7 ";
    layout.head += std::to_string(w) + "\u00d7" + std::to_string(h) + " px";
    if (s < 0.999) layout.head += " \u00b7 shown at " + fixedNumber(100 * s, 0) + "%";
    return layout;
}

std::optional<CropHandle> cropHandleFromName(std::string_view name) {
    for (const HandleInfo& h : kHandles)
        if (h.name == name) return h.handle;
    return std::nullopt;
}

std::string_view cropHandleName(CropHandle handle) { return info(handle).name; }

std::pair<int, int> dragSize(CropHandle handle, int startW, int startH, double dx, double dy, double scale, bool shift) {
    const HandleInfo& h = info(handle);
    if (!(scale > 0) || !std::isfinite(scale)) return {clampWebViewSize(startW), clampWebViewSize(startH)};
    double w = startW + h.x * 2 * dx / scale;
    double hh = startH + h.y * 2 * dy / scale;
    if (shift && h.x != 0 && h.y != 0 && startW > 0 && startH > 0) {
        // The larger ratio for both, kept within the size limits where the shape allows.
        double r = std::max(w / startW, hh / startH);
        const double lo = std::max(double(kMinWebViewSize) / startW, double(kMinWebViewSize) / startH);
        const double hi = std::min(double(kMaxWebViewSize) / startW, double(kMaxWebViewSize) / startH);
        if (lo <= hi) r = std::clamp(r, lo, hi);
        w = startW * r;
        hh = startH * r;
    }
    return {clampWebViewSize(w), clampWebViewSize(hh)};
}

} // namespace cogsmith

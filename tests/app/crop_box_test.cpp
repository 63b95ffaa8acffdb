#include "app/crop_box.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace cogsmith {
namespace {

TEST(CropBox, LaysTheBoxOutCentredAndShrunkToFit) {
    const struct {
        double stageW, stageH, toolsBottom;
        int boxW, boxH;
        double scale, x, y;
        std::string head;
    } cases[] = {
        // Room to spare: the web view's own size.
        {1600, 1000, 40, 640, 360, 1, 480, 320, "view-1 \u00b7 640\u00d7360 px"},
        // Too wide: 32 px of side margins.
        {800, 600, 40, 1280, 720, 0.6, 16, 84, "view-1 \u00b7 1280\u00d7720 px \u00b7 shown at 60%"},
        // Too tall: the margins above and below are at least 48 px.
        {2000, 500, 0, 800, 808, 0.5, 800, 48, "view-1 \u00b7 800\u00d7808 px \u00b7 shown at 50%"},
        // Tall tools push the top margin (and with it the bottom one) down.
        {2000, 500, 100, 800, 448, 0.5, 800, 138, "view-1 \u00b7 800\u00d7448 px \u00b7 shown at 50%"},
        // Just below 1 the scale still shows (rounded), just above 0.999 it does not.
        {1030.5, 2000, 0, 1000, 100, 0.9985, 16, 950.075, "view-1 \u00b7 1000\u00d7100 px \u00b7 shown at 100%"},
        {1031.5, 2000, 0, 1000, 100, 0.9995, 16, 950.025, "view-1 \u00b7 1000\u00d7100 px"},
    };
    for (const auto& c : cases) {
        const CropLayout layout = cropLayout(c.stageW, c.stageH, c.toolsBottom, c.boxW, c.boxH, "view-1");
        SCOPED_TRACE(c.head);
        EXPECT_NEAR(layout.scale, c.scale, 1e-12);
        EXPECT_NEAR(layout.w, c.boxW * c.scale, 1e-9);
        EXPECT_NEAR(layout.h, c.boxH * c.scale, 1e-9);
        EXPECT_NEAR(layout.x, c.x, 1e-9);
        EXPECT_NEAR(layout.y, c.y, 1e-9);
        EXPECT_EQ(layout.head, c.head);
    }
}

TEST(CropBox, AStageWithNoRoomGivesAnEmptyBox) {
    const CropLayout layout = cropLayout(20, 60, 0, 640, 360, "a");
    EXPECT_EQ(layout.scale, 0);
    EXPECT_EQ(layout.w, 0);
    EXPECT_EQ(layout.x, 10);
    EXPECT_EQ(layout.head, "a \u00b7 640\u00d7360 px \u00b7 shown at 0%");
}

TEST(CropBox, HandlesByName) {
    for (CropHandle h : {CropHandle::N, CropHandle::S, CropHandle::E, CropHandle::W, CropHandle::NE, CropHandle::NW,
                         CropHandle::SE, CropHandle::SW})
        EXPECT_EQ(cropHandleFromName(cropHandleName(h)), h);
    EXPECT_EQ(cropHandleName(CropHandle::SW), "sw");
    EXPECT_FALSE(cropHandleFromName("N"));
}

TEST(CropBox, EachHandleGrowsItsSidesTwiceOverTheScale) {
    // A drag of (10, 20) on a box shown at half size: 40 px of width, 80 of height.
    const struct {
        CropHandle handle;
        int w, h;
    } cases[] = {
        {CropHandle::N, 640, 280},  {CropHandle::S, 640, 440},  {CropHandle::E, 680, 360},
        {CropHandle::W, 600, 360},  {CropHandle::NE, 680, 280}, {CropHandle::NW, 600, 280},
        {CropHandle::SE, 680, 440}, {CropHandle::SW, 600, 440},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dragSize(c.handle, 640, 360, 10, 20, 0.5, false), std::make_pair(c.w, c.h))
            << cropHandleName(c.handle);
    EXPECT_EQ(dragSize(CropHandle::E, 640, 360, 1, 0, 0.75, false), std::make_pair(643, 360)) << "642.67 rounded";
}

TEST(CropBox, ShiftKeepsTheShapeAtCorners) {
    const struct {
        CropHandle handle;
        double dx, dy, scale;
        int w, h;
    } cases[] = {
        {CropHandle::SE, 10, 20, 0.5, 782, 440},      // height's ratio 440/360 is the larger
        {CropHandle::NE, 10, 20, 0.5, 680, 383},      // width's 680/640; 382.5 rounds up
        {CropHandle::NW, 20, 20, 0.5, 560, 315},      // both shrink: the lesser shrink wins
        {CropHandle::E, 10, 20, 0.5, 680, 360},       // an edge ignores Shift
        {CropHandle::SE, 2000, 0, 1, 2560, 1440},     // the limit stops both, shape kept
        {CropHandle::SW, 1000, -1000, 1, 114, 64},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dragSize(c.handle, 640, 360, c.dx, c.dy, c.scale, true), std::make_pair(c.w, c.h))
            << cropHandleName(c.handle) << " " << c.dx << "," << c.dy;
}

TEST(CropBox, SizesAreClamped) {
    EXPECT_EQ(dragSize(CropHandle::SE, 640, 360, -1000, -1000, 1, false), std::make_pair(64, 64));
    EXPECT_EQ(dragSize(CropHandle::NW, 640, 360, -1000, -1000, 1, false), std::make_pair(2560, 2360));
    EXPECT_EQ(dragSize(CropHandle::S, 640, 360, 0, 5, 0, false), std::make_pair(640, 360)) << "no box, no change";
}

} // namespace
} // namespace cogsmith

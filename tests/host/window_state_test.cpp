/*
 * Checks that window state written by windowStateText comes back equal through readWindowState,
 * and that damaged text costs only the values it damages.
 */
#include "host/src/lib/window_state.h"

#include <gtest/gtest.h>

namespace cogsmith {
namespace {

// Position, decorations and fullscreen stay at their defaults, so an expected value names only
// what differs.
WindowState sized(int width, int height, bool maximized = false) {
    WindowState s;
    s.width = width;
    s.height = height;
    s.maximized = maximized;
    return s;
}

TEST(HostWindowState, RoundTripsThroughItsText) {
    // The states cover defaults, a negative position, an absent one and each flag both ways.
    const WindowState states[] = {
        WindowState{},
        WindowState{1000, 700, 40, -20, true, false, false},
        WindowState{1920, 1080, std::nullopt, std::nullopt, false, true, true},
        sized(900, 640, true),
    };
    for (const WindowState& s : states) EXPECT_EQ(readWindowState(windowStateText(s)), s) << windowStateText(s);
}

TEST(HostWindowState, DamagedTextFallsBackFieldByField) {
    struct Case {
        const char* text;
        WindowState expected;
    };
    // In the oversized case maximized survives although the size returns to kMainWidth by
    // kMainHeight: one bad value does not discard the others.
    const Case cases[] = {
        {"", WindowState{}},
        {"not json", WindowState{}},
        {"[1, 2]", WindowState{}},
        {R"({"width": 300, "height": 200})", WindowState{}},             // below the minimum size
        {R"({"width": 900.5, "height": 700})", WindowState{}},           // not whole pixels
        {R"({"width": 900, "height": 700, "x": 5})", sized(900, 700)}, // half a position is none
        {R"({"width": 1000000, "height": 700, "maximized": true})", sized(kMainWidth, kMainHeight, true)},
        {R"({"decorations": "no", "fullscreen": 1})", WindowState{}},
    };
    for (const Case& c : cases) EXPECT_EQ(readWindowState(c.text), c.expected) << c.text;
}

} // namespace
} // namespace cogsmith

/*
 * Writes the window's state as JSON and reads it back without throwing on bad text. Reading starts
 * from the defaults and overwrites them only with values of the right type and range, and width
 * and height, like x and y, are taken only as pairs.
 */
#include "host/src/lib/window_state.h"

#include "document/json.h"

namespace cogsmith {

namespace {

// Larger than any screen; a stored size beyond it is a damaged file.
constexpr int kLargest = 32767;

// Needs `j` to be an object. A fraction such as 1280.0 counts as missing, and the range is checked
// before narrowing to int.
std::optional<int> integerIn(const Json& j, const char* key, int low, int high) {
    const auto it = j.find(key);
    if (it == j.end() || !it->is_number_integer()) return std::nullopt;
    const auto v = it->get<long long>();
    if (v < low || v > high) return std::nullopt;
    return static_cast<int>(v);
}

bool boolean(const Json& j, const char* key, bool fallback) {
    const auto it = j.find(key);
    return it != j.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

} // namespace

std::string windowStateText(const WindowState& s) {
    Json j = Json::object();
    j["width"] = s.width;
    j["height"] = s.height;
    if (s.x && s.y) {
        j["x"] = *s.x;
        j["y"] = *s.y;
    }
    j["maximized"] = s.maximized;
    j["fullscreen"] = s.fullscreen;
    j["decorations"] = s.decorated;
    return j.dump();
}

WindowState readWindowState(const std::string& text) {
    WindowState s;
    const Json j = Json::parse(text, nullptr, false);
    // Text that fails to parse gives a discarded value, which is no object either, so the defaults
    // are returned.
    if (!j.is_object()) return s;
    const auto width = integerIn(j, "width", kMainMinWidth, kLargest);
    const auto height = integerIn(j, "height", kMainMinHeight, kLargest);
    // A width of 1000 with a height of 500, below the minimum of 600, leaves the default 1280 by
    // 820.
    if (width && height) {
        s.width = *width;
        s.height = *height;
    }
    const auto x = integerIn(j, "x", -kLargest, kLargest);
    const auto y = integerIn(j, "y", -kLargest, kLargest);
    if (x && y) {
        s.x = x;
        s.y = y;
    }
    s.maximized = boolean(j, "maximized", false);
    s.fullscreen = boolean(j, "fullscreen", false);
    s.decorated = boolean(j, "decorations", true);
    return s;
}

} // namespace cogsmith

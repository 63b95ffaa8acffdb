// The main window's remembered place: what is kept in ".window-state.json"
// between runs, and how a stored text is read back (anything unreadable or
// out of range falls back to the defaults, field by field).
#pragma once

#include <optional>
#include <string>

namespace cogsmith {

inline constexpr int kMainWidth = 1280;
inline constexpr int kMainHeight = 820;
inline constexpr int kMainMinWidth = 800;
inline constexpr int kMainMinHeight = 600;

struct WindowState {
    int width = kMainWidth;
    int height = kMainHeight;
    std::optional<int> x; // position: none lets the window manager place it
    std::optional<int> y;
    bool maximized = false;
    bool fullscreen = false;
    bool decorated = true;

    bool operator==(const WindowState&) const = default;
};

std::string windowStateText(const WindowState& state);
WindowState readWindowState(const std::string& text);

} // namespace cogsmith

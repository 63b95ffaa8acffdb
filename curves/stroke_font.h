// The built-in single-stroke font in which every label, dimension, readout and
// HUD line is drawn, on the stage, in 3D and in drawings alike, and the layout
// of a text bent along an arc.
#pragma once

#include "curves/bezier.h"

#include <string>
#include <string_view>
#include <vector>

namespace cogsmith {

using Polyline = std::vector<Point>;

// The characters the font draws, in glyph order (73 characters).
inline constexpr std::string_view kStrokeFontCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-/=*;:,.<>";

struct StrokeText {
    double width = 0;           // font units
    std::vector<Polyline> strokes; // font units: baseline y = 2, capitals to y = 8
};

// Lays `text` out from x = 0. A character of the set appends its strokes and
// advances by its width plus `spacing`; a space advances by 3 plus `spacing`;
// any other character is skipped without advancing. The width is the final
// cursor minus 1 when the cursor is above 0, else 0.
StrokeText strokeText(std::string_view text, double spacing);

struct ArcText {
    std::vector<Polyline> lines; // in the part frame, mm
    double angle = 0;            // angular length A, rad
};

// The text bent along a circle of radius `radius` (the text's mid-height at
// font y = 5 sits near it), centred on `centreAngle`, upright and reading
// clockwise, letter spacing 2; shrunk to at most 300° of arc.
ArcText layoutArcText(std::string_view text, double radius, double size, double centreAngle);

} // namespace cogsmith

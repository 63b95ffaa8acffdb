// The stage's background grid and the scale readout: pure rules of what to
// draw for a given zoom, kept apart so they can be checked without a scene.
#pragma once

#include <string>

namespace cogsmith {

struct GridSpacing {
    double spacing = 10; // major cell, world mm
    int count = 4;       // subdivisions per major cell
};

// `px`: world millimetres per screen pixel. Metric cells are powers of ten of
// 10 mm; imperial ones power-of-12 multiples or power-of-2 fractions of an inch.
GridSpacing gridSpacing(double px, bool metric);

// "SCALE 2.0%": the zoom relative to a 96-pixel-per-inch screen showing one
// millimetre as one millimetre.
std::string scaleReadout(double px);

// A readout line as the stage draws it: upper-cased, "#" as "*", "°" as
// " deg", "·" with its spaces as " - ", in the stroke font at one pixel per
// font unit with its own "%" glyph; path data in pixels, y down, 0.5 pixel in
// from the top left.
std::string readoutPathData(const std::string& text);

} // namespace cogsmith

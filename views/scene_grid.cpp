/*
 * Turns the zoom, in millimetres per pixel, into a grid cell or a percentage, and turns readout
 * text into stroke paths. The two zoom functions are independent of each other. For text,
 * readoutText first swaps the characters, then readoutPathData places the glyphs one by one from
 * left to right. No call changes state that a later one reads.
 */
#include "views/scene_grid.h"

#include "document/numbers.h"
#include "curves/stroke_font.h"
#include "views/scene_paths.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include <cmath>

namespace cogsmith {

// The ratio spacing / px is the cell's width in pixels. Metric at px = 2 starts at 5 pixels, so
// the cell grows to 100 mm and shows 50 pixels wide. A zero, negative or non-finite px gets the
// base cell with 4 subdivisions.
GridSpacing gridSpacing(double px, bool metric) {
    GridSpacing g;
    g.spacing = metric ? 10 : 25.4;
    if (!(px > 0) || !std::isfinite(px)) return g;
    const double grow = metric ? 10 : 12, shrink = metric ? 10 : 2;
    // Never finer than 10 pixels a cell, never coarser than 480.
    while (g.spacing / px < 10 && std::isfinite(g.spacing)) g.spacing *= grow;
    while (g.spacing / px > 480 && g.spacing > 1e-4) g.spacing /= shrink;
    // Above 40 pixels, 10 or 8 subdivisions still leave at least 4 pixels each.
    g.count = g.spacing / px > 40 ? (metric ? 10 : 8) : 4;
    return g;
}

namespace {

// fixedNumber keeps no trailing zeros; the readout wants exactly `decimals`.
std::string padded(double value, int decimals) {
    std::string text = fixedNumber(value, decimals);
    if (decimals <= 0) return text;
    size_t dot = text.find('.');
    // A whole number comes without a point: "2" with one decimal becomes "2." here and "2.0"
    // below.
    if (dot == std::string::npos) {
        text += '.';
        dot = text.size() - 1;
    }
    const size_t have = text.size() - dot - 1;
    if (have < static_cast<size_t>(decimals)) text.append(static_cast<size_t>(decimals) - have, '0');
    return text;
}

} // namespace

std::string scaleReadout(double px) {
    const double t = 100 / (px * 96 / 25.4);
    std::string number;
    if (!std::isfinite(t) || t >= 10) {
        number = fixedNumber(t, 0);
    } else if (t >= 1) {
        number = padded(t, 1);
    } else if (t > 0) {
        // Two significant digits; rounding may carry into a new leading digit.
        const int lead = static_cast<int>(std::floor(std::log10(t)));
        // For t = 0.034, lead is -2 and 3 decimals are kept. For t = 0.0996, rounding gives 0.1, a
        // new leading digit, so one decimal is dropped and the text is "0.10".
        int decimals = 1 - lead;
        const double rounded = roundHalfUp(t, decimals);
        if (rounded >= std::pow(10.0, lead + 1)) decimals -= 1;
        number = padded(rounded, std::max(decimals, 1));
    } else {
        number = "0";
    }
    return "SCALE " + number + "%";
}

namespace {

// The degree sign and the middle dot are two UTF-8 bytes each, so both bytes are tested and the
// second is skipped. Upper-casing comes last so that the inserted "deg" is raised too.
std::string readoutText(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xB0) {
            out += " deg";
            ++i;
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xB7) {
            while (!out.empty() && out.back() == ' ') out.pop_back();
            out += " - ";
            ++i;
            while (i + 1 < text.size() && text[i + 1] == ' ') ++i;
        } else if (c == '#') {
            out += '*';
        } else {
            out += static_cast<char>(c);
        }
    }
    for (char& ch : out) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return out;
}

} // namespace

std::string readoutPathData(const std::string& text) {
    // The font has no "%": it gets a glyph of its own, 5 units wide.
    static const std::vector<std::vector<Point>> kPercent = {
        {{0, 7}, {1, 8}, {2, 7}, {1, 6}, {0, 7}}, {{3, 3}, {4, 4}, {5, 3}, {4, 2}, {3, 3}}, {{0, 2}, {5, 8}}};
    std::string d;
    double cursor = 0;
    auto draw = [&](const std::vector<Point>& stroke) {
        std::vector<Point> pts;
        // Font y runs up and path y runs down, so font height 8 lands at 0.5.
        for (Point f : stroke) pts.push_back({0.5 + cursor + f.x, 0.5 + 8 - f.y});
        d += polylinePathData(pts, false);
    };
    for (char c : readoutText(text)) {
        if (c == '%') {
            for (const auto& stroke : kPercent) draw(stroke);
            cursor += 5 + 2;
            continue;
        }
        // Asking for one character at a time lets the "%" strokes take their place in the same
        // run.
        const StrokeText glyph = strokeText(std::string(1, c), 2);
        for (const Polyline& stroke : glyph.strokes) draw(stroke);
        // One glyph's width is its advance plus the spacing, less one.
        if (glyph.width > 0) cursor += glyph.width + 1;
    }
    return d;
}

} // namespace cogsmith

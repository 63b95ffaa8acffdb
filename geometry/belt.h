// Belts and their pulleys: the belt table, round-groove (GT2, HTD) and
// trapezoid-groove (T) pulley outlines, the plain wheel of a flat belt, and the
// outline of one belt tooth for drawing the belt.
#pragma once

#include "curves/bezier.h"

#include <string>
#include <string_view>
#include <vector>

namespace cogsmith {

// The belt's own tooth. Round profiles use h, r, fillet; trapezoid ones h, w,
// angle (included, degrees), fillet.
struct BeltTooth {
    double h = 0, r = 0, w = 0, angle = 0, fillet = 0;
};

// The pulley's groove. Round profiles use depth, radius, fillet; trapezoid ones
// depth, w (bottom width), angle (included, degrees; 0 counts as 40), fillet.
struct BeltGroove {
    double depth = 0, radius = 0, w = 0, angle = 0, fillet = 0;
};

// The shape of a belt's teeth and of its pulley's grooves; a flat belt has none.
enum class BeltShape { Round, Trapezoid, Flat };

// One row of the belt table; lengths in mm.
struct BeltProfile {
    std::string key;     // "HTD5M"
    std::string name;    // menu name, "HTD 5M"
    double p = 0;        // pitch (0 for the flat belt)
    double a = 0;        // pitch line offset outside the pulley's outer diameter
    BeltShape profile = BeltShape::Flat;
    BeltTooth tooth;     // none (all zero) for the flat belt
    double back = 0;     // body thickness from the toothed face to the back
    BeltGroove groove;   // none (all zero) for the flat belt
};

// The rows in menu order.
const std::vector<BeltProfile>& beltTable();

// The row a key stands for when it is not in the table.
inline constexpr std::string_view kFallbackBeltKey = "HTD5M";

// THE one reading of a belt key. A key the table does not hold stands for the
// "HTD5M" row. Every caller (the outline build, the belt's tooth count, the
// panels, the info box, the command line) resolves a stored key through this
// function and nothing else, so they can never disagree on which row a key
// means. The row's own `key` tells which row was used.
const BeltProfile& beltProfile(std::string_view key);

bool isBeltKey(std::string_view key);

// A pulley as built. Toothed belts: kind "pulley", grooves centred on +x and on
// every multiple of 2π/N. Flat belt: kind "flat", a plain circle. One
// counter-clockwise loop either way.
struct PulleyOutline : ToothedOutline {
    int N = 0;       // 0 for a flat wheel
    double p = 0, a = 0;
    double R = 0;  // pitch radius N·p/2π (a flat wheel's radius)
    double Ro = 0; // outer radius R - a
    double ra = 0; // = Ro
    double rf = 0; // groove bottom
};

// A toothed pulley of N teeth (N below 3 is taken as 3). The flat profile has
// no teeth: it gives the smallest flat wheel (2 mm across); flat wheels come
// from flatPulleyOutline.
PulleyOutline pulleyOutline(int N, const BeltProfile& profile);

// The wheel of a flat belt: a circle of radius R, four quarter arcs from +x.
PulleyOutline flatPulleyOutline(double R);

// One belt tooth in the belt's own frame (x along the run, y towards the wheel,
// the pitch line at y = 0), overlapping the body by a 0.35 mm strip below the
// land. The loop runs up the left side, over the tip and down the right side:
// clockwise in (x, y), which is counter-clockwise once placed, since the
// belt frame's y is a quarter turn clockwise from x. Empty for the flat belt.
Loop beltToothOutline(const BeltProfile& profile);

} // namespace cogsmith

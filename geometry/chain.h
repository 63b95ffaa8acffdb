// Roller chains and their sprockets: the chain table (ISO 606 with the matching
// ANSI sizes), the simplified ISO 606 sprocket profile, the toothed body width
// the chain imposes, the tooth chamfer and the outline of a link plate.
#pragma once

#include "curves/bezier.h"
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cogsmith {

// One row of the chain table; lengths in mm.
struct ChainSize {
    std::string key;  // "08A"
    std::string name; // menu name, "08A / ANSI 40"
    double p = 0;      // pitch
    double d1 = 0;     // roller diameter
    double hOuter = 0; // plate depth of the outer links
    double hInner = 0; // plate depth of the inner links
    double pin = 0;    // pin diameter
    double b1 = 0;     // width between the inner plates
    double t = 0;      // plate thickness
};

// The rows in menu order.
const std::vector<ChainSize>& chainTable();

// The row a key stands for when it is not in the table.
inline constexpr std::string_view kFallbackChainKey = "08A";

// THE one reading of a chain key. A key the table does not hold stands for the
// "08A" row. Every caller (the outline build, the link count, the panels, the
// info box, the command line) resolves a stored key through this function and
// nothing else, so they can never disagree on which row a key means. The row's
// own `key` tells which row was used.
const ChainSize& chainSize(std::string_view key);

// Whether the table holds `key` itself (for telling a user that a fallback is in use).
bool isChainKey(std::string_view key);

// "04C / ANSI 25 — p 6.35": how the menu lists a row.
std::string chainMenuLabel(const ChainSize& chain);

// The sprocket as built: a ToothedOutline with kind "sprocket" and the radii of
// its profile. A roller seat is centred on +x (and on every multiple of 2π/N),
// teeth at π/N + 2πk/N; one counter-clockwise loop.
struct SprocketOutline : ToothedOutline {
    int N = 0;
    double p = 0, d1 = 0;
    double R = 0;      // pitch radius
    double ri = 0;     // roller seat radius
    double re = 0;     // flank radius
    double ra = 0;     // tip radius as built
    double rf = 0;     // seat bottom, R - ri
    double rFlank = 0; // where the seat ends and the flank begins
    double alphaS = 0; // seating angle, rad
};

// Depends on the chain only through p and d1. N below 3 is taken as 3.
SprocketOutline sprocketOutline(int N, double p, double d1);

// ISO 606 tooth width: the face width of both sprockets of a set.
double chainBodyWidth(const ChainSize& chain);
// Width over the plates b1 + 4t: a link's thickness and the default hub width.
double chainPlateWidth(const ChainSize& chain);
// The largest hub radius the plates clear where the chain wraps on a wheel of N
// teeth (never below 0).
double chainHubLimit(const ChainSize& chain, int N);

// The chamfer angle a chain set is built with: its `chamfer` (rad) clamped to
// [0, 45°]; none or not finite means 10°.
double chamferAngle(std::optional<double> chamfer);

// One link plate with pins at (0, 0) and (p, 0): four tangent arcs, counter-clockwise.
Loop linkPlateOutline(double p, double depth, double waist);

struct LinkStyle {
    double depth = 0;  // plate depth
    double waist = 0;  // waist height in pitches
    double roller = 0; // roller diameter, 0 for outer links (they carry no rollers)
    double pin = 0;    // pin diameter
};
// The two kinds of link that alternate along a roller chain.
enum class LinkKind { Outer, Inner };
// "outer" or "inner": the word part keys and reports use.
const char* linkKindName(LinkKind kind);

LinkStyle linkStyle(const ChainSize& chain, LinkKind kind);

} // namespace cogsmith

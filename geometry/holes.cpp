/*
 * Builds the closed loops of centre holes and screw circles about the wheel's centre, checks them
 * against the radii a wheel offers, and sizes chain-wheel hubs around them. `holeShape` turns a
 * hole record into loops and a reach; `placeHoles` keeps or drops them against limits from
 * `holeLimits`, and only then judges the screws, since they must clear the centre hole that was
 * kept. `chainHub` takes the resulting `HoleSet`, so holes have to be placed before the hub. What
 * does not fit is left out and recorded in the result, and the warning functions turn that record
 * into text. The remaining functions propose values for the editor, using the same margins.
 */
#include "geometry/holes.h"

#include "document/numbers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cogsmith {
namespace {

constexpr double kPi = std::numbers::pi;
// Upper bound of a hole or screw count: what the editor offers. A count read
// from an edited file is held to it, so it cannot make a wheel of millions of loops.
constexpr int kMaxCount = 24;

// An arc about the origin whose ends are put exactly on `from` and `to`.
Path arcBetween(double r, double a0, double a1, Point from, Point to) {
    // Computed arc ends can differ from the corner points in the last digits. Snapping them makes
    // neighbouring segments share identical points, so the loop closes exactly.
    Path arc = arcSegments(r, a0, a1);
    snapSegmentStart(arc.front(), from);
    snapSegmentEnd(arc.back(), to);
    return arc;
}

Loop translated(const Loop& loop, Point by) {
    return mapPath(loop, [by](Point p) { return p + by; });
}

Loop rotated(const Loop& loop, double angle) {
    if (angle == 0) return loop;
    return mapPath(loop, [angle](Point p) { return rotatePoint(p, angle); });
}

// Whole count as a web page's Math.round gives it, held to [0, kMaxCount].
int roundCount(double count) {
    // A NaN or infinite count becomes 0 rather than the maximum; converting such a value to int
    // would be undefined.
    if (!std::isfinite(count)) return 0;
    // The clamp comes before the cast, so a huge count cannot overflow int. 2.5 gives 3, -3 gives
    // 0 and 1e12 gives 24.
    return static_cast<int>(std::clamp(std::floor(count + 0.5), 0.0, double(kMaxCount)));
}

// Doubling, rounding to a whole number and halving lands on steps of 0.5: 7.3 becomes 14.6, then
// 15, then 7.5.
double roundToHalf(double value) { return roundHalfUp(value * 2, 0) / 2; }

// The flat is the chord x = c, and theta is the polar angle of its upper end. The arc runs
// counter-clockwise from there through the far side to the lower end, and the flat closes it
// upwards. Needs |c| < R; a negative c puts the flat beyond the centre and leaves less than half
// the circle.
Loop dFlatLoop(double R, double c) {
    const double theta = std::acos(c / R);
    const Point low{c, -R * std::sin(theta)};
    const Point high{c, R * std::sin(theta)};
    Loop loop = arcBetween(R, theta, 2 * kPi - theta, high, low);
    loop.push_back(lineSegment(low, high));
    return loop;
}

// Flats at x = c and x = -c, joined by an upper and a lower arc; the order a, b, e, f keeps the
// loop counter-clockwise. Needs 0 < c < R: at c = 0 theta is a right angle and both arcs shrink to
// nothing.
Loop doubleDLoop(double R, double c) {
    const double theta = std::acos(c / R);
    const double y = R * std::sin(theta);
    const Point a{c, y}, b{-c, y}, e{-c, -y}, f{c, -y};
    Loop loop = arcBetween(R, theta, kPi - theta, a, b);
    loop.push_back(lineSegment(b, e));
    Path lower = arcBetween(R, kPi + theta, 2 * kPi - theta, e, f);
    loop.insert(loop.end(), lower.begin(), lower.end());
    loop.push_back(lineSegment(f, a));
    return loop;
}

// `w` is half the key's width. The slot's sides leave the bore circle at x = s, and its outer wall
// lies at R + depth, measured from the bore's radius on the axis and not from s. Needs 0 < w < R
// for the root and the arcsine.
Loop keywayLoop(double R, double w, double depth) {
    const double s = std::sqrt(R * R - w * w);
    const double phi = std::asin(w / R);
    const Point top{s, w}, bottom{s, -w};
    const Point outerBottom{R + depth, -w}, outerTop{R + depth, w};
    Loop loop = arcBetween(R, phi, 2 * kPi - phi, top, bottom);
    loop.push_back(lineSegment(bottom, outerBottom));
    loop.push_back(lineSegment(outerBottom, outerTop));
    loop.push_back(lineSegment(outerTop, top));
    return loop;
}

} // namespace

// Rows ascend and each dMax equals the next dMin, so the lookup finds no gap between the first and
// last row. Keep that when adding a row.
const std::vector<KeywayRow>& keywayTable() {
    static const std::vector<KeywayRow> table = {
        {6, 8, {2, 2, 1.2, 1}},        {8, 10, {3, 3, 1.8, 1.4}},     {10, 12, {4, 4, 2.5, 1.8}},
        {12, 17, {5, 5, 3, 2.3}},      {17, 22, {6, 6, 3.5, 2.8}},    {22, 30, {8, 7, 4, 3.3}},
        {30, 38, {10, 8, 5, 3.3}},     {38, 44, {12, 8, 5, 3.3}},     {44, 50, {14, 9, 5.5, 3.8}},
        {50, 58, {16, 10, 6, 4.3}},    {58, 65, {18, 11, 7, 4.4}},    {65, 75, {20, 12, 7.5, 4.9}},
        {75, 85, {22, 14, 9, 5.4}},    {85, 95, {25, 14, 9, 5.4}},    {95, 110, {28, 16, 10, 6.4}},
        {110, 130, {32, 18, 11, 7.4}},
    };
    return table;
}

KeySize keywayFor(double d) {
    const auto& table = keywayTable();
    // The negated comparison is what also sends NaN to the first row. A bore of exactly 8 goes on
    // to the loop and gets the second row.
    if (!(d >= table.front().dMax)) return table.front().key; // below 8 (and below 6) or not a number
    for (const KeywayRow& row : table)
        if (row.dMin <= d && d < row.dMax) return row.key;
    return table.back().key;
}

const std::vector<NutSize>& nutTable() {
    static const std::vector<NutSize> table = {
        {"M2", 4, 1.6, 2.4},  {"M2.5", 5, 2, 2.9},  {"M3", 5.5, 2.4, 3.4},
        {"M4", 7, 3.2, 4.5},  {"M5", 8, 4.7, 5.5},  {"M6", 10, 5.2, 6.6},
        {"M8", 13, 6.8, 9},   {"M10", 16, 8.4, 11}, {"M12", 18, 10.8, 13.5},
    };
    return table;
}

const NutSize& nutSize(std::string_view key) {
    const auto& table = nutTable();
    for (const NutSize& n : table)
        if (n.key == key) return n;
    // The fallback goes by position: a row inserted before M3 would change it.
    return table[2]; // "M3"
}

std::string nutMenuLabel(const NutSize& nut) { return nut.key + " (s " + shortestNumber(nut.s) + ")"; }

const std::vector<std::string>& holeTypes() {
    static const std::vector<std::string> types = {"none", "round", "dflat", "doubleD",
                                                   "keyway", "hex", "square", "nutTrap"};
    return types;
}

// Labels are matched to `holeTypes` by index, so both lists must keep the same length and order.
// An unknown type reads "None".
std::string holeTypeLabel(std::string_view type) {
    static const std::vector<std::string> labels = {"None", "Round", "D-flat", "Double-D", "Keyway (DIN 6885)",
                                                    "Hex", "Square", "Nut traps (ISO 4032)"};
    const auto& types = holeTypes();
    for (size_t i = 0; i < types.size(); ++i)
        if (types[i] == type) return labels[i];
    return labels[0];
}

// The key a keyed bore of diameter d gets: the table row, with the sizes the
// hole record gives explicitly.
static KeySize keyFor(const HoleSpec& hole, double d) {
    // Each size is overridden on its own: a record that gives only `b` keeps the table's `h`, `t1`
    // and `t2`.
    KeySize key = keywayFor(d);
    if (!hole.key) return key;
    key.b = hole.key->b.value_or(key.b);
    key.h = hole.key->h.value_or(key.h);
    key.t1 = hole.key->t1.value_or(key.t1);
    key.t2 = hole.key->t2.value_or(key.t2);
    return key;
}

HoleShape holeShape(const HoleSpec& hole) {
    HoleShape shape;
    // The lower bound keeps R positive for the divisions by it. With 0.1 as the first argument,
    // std::max also returns 0.1 when `hole.d` is NaN.
    const double d = std::max(0.1, hole.d);
    const double R = d / 2;
    const HoleType type = hole.type;
    if (type == HoleType::Round) {
        shape.loops.push_back(fullCircle(R));
        shape.extent = R;
    } else if (type == HoleType::DFlat) {
        // `flat` is measured across the D, from the far side of the circle.
        const double flat = hole.flat.value_or(0.85 * d);
        // Measured from the centre, the flat lies at flat - R: d = 10 with the default 8.5 gives c
        // = 3.5. The clamp keeps c strictly inside the circle, so that both the arc and the flat
        // have some length.
        const double c = std::clamp(flat - R, -0.95 * R, 0.999 * R);
        shape.loops.push_back(rotated(dFlatLoop(R, c), hole.angle));
        shape.extent = R;
    } else if (type == HoleType::DoubleD) {
        // Flats closer than a twentieth of the radius to the centre would leave
        // no arc between them (or arcs running backwards): the narrowest
        // double-D keeps a sliver of arc on each side.
        const double flat = hole.flat.value_or(0.7 * d);
        const double c = std::clamp(flat / 2, 0.05 * R, 0.999 * R);
        shape.loops.push_back(rotated(doubleDLoop(R, c), hole.angle));
        shape.extent = R;
    } else if (type == HoleType::Keyway) {
        const KeySize key = keyFor(hole, d);
        shape.key = key;
        // An explicit key may be wider than the bore; the cap keeps the slot's sides on the
        // circle, as `keywayLoop` requires.
        const double w = std::min(key.b / 2, 0.95 * R);
        if (w > 0 && key.t2 > 0) {
            shape.loops.push_back(rotated(keywayLoop(R, w, key.t2), hole.angle));
            shape.extent = R + key.t2;
        } else { // a key without width or depth cuts nothing
            shape.loops.push_back(fullCircle(R));
            shape.extent = R;
        }
    } else if (type == HoleType::Hex || type == HoleType::Square) {
        // Without a positive width across flats, the diameter serves as one.
        const double af = hole.af && *hole.af > 0 ? *hole.af : d;
        const int n = type == HoleType::Hex ? 6 : 4;
        // The corner radius is af / (2·cos(π/n)), which is af/√3 for a hexagon and af/√2 for a
        // square. A hex of 10 across flats has its corners at 5.77.
        const double circumradius = af / (n == 6 ? std::sqrt(3.0) : std::sqrt(2.0));
        shape.loops.push_back(polygonLoop(n, circumradius, hole.angle + kPi / n));
        shape.extent = circumradius;
    } else if (type == HoleType::NutTrap) {
        // The clearance applies to each side, hence twice across the flats: M3 with 0.1 gives 5.5
        // + 0.2 = 5.7, and a corner radius of 3.29.
        const double across = nutSize(hole.size).s + 2 * hole.clearance;
        const double h = std::max(0.05, across / std::sqrt(3.0));
        // At least one pocket is made even for a count of 0, which also keeps the division by n
        // below valid.
        const int n = std::max(1, roundCount(hole.count));
        if (hole.bcd > 0) {
            if (hole.bore > 0) {
                shape.loops.push_back(fullCircle(hole.bore / 2));
                shape.extent = hole.bore / 2;
            }
            const double bcr = hole.bcd / 2;
            for (int k = 0; k < n; ++k) {
                const double phi = hole.angle + 2 * kPi * k / n;
                // Each pocket is turned by its own position angle as well as moved there, so all
                // of them face the centre alike.
                shape.loops.push_back(translated(polygonLoop(6, h, phi), bcr * Point{std::cos(phi), std::sin(phi)}));
            }
            shape.extent = std::max(shape.extent, bcr + h);
        } else {
            shape.loops.push_back(polygonLoop(6, h, hole.angle));
            shape.extent = h;
        }
    }
    // A type without a branch above, such as none, arrives here with no loops and an extent of 0.
    return shape;
}

// `rMax` is not held at zero: a small part gets a negative value, which `placeHoles` reads as no
// room. The wall starts to grow once the module exceeds 2; module 3 gives 1.2.
HoleLimits holeLimits(double outer, std::optional<double> inner, double module) {
    HoleLimits limits;
    limits.rMax = outer - 0.8 * module;
    limits.rMin = inner ? *inner + 0.8 * module : 0;
    limits.wall = std::max(0.8, 0.4 * module);
    return limits;
}

double wheelSetModule(double pitch) { return (pitch > 0 ? pitch : 5) / kPi; }

HoleSet placeHoles(const std::optional<HoleSpec>& hole, const std::optional<ScrewCircle>& screws,
                   const HoleLimits& limits) {
    HoleSet set;
    // A part whose limit is at or below zero has no room for anything; the
    // limit still counts (it is not "no limit").
    const bool noRoom = limits.rMax && !(*limits.rMax > 0);
    // `noRoom` is also true for a limit that is NaN, where r > rMax alone would be false and let
    // everything through.
    auto beyondLimit = [&](double r) { return noRoom || (limits.rMax && r > *limits.rMax); };

    double extent = 0;
    if (hole) {
        HoleShape shape = holeShape(*hole);
        // Set before the fit is checked, so the key size is reported even when the keyway itself
        // is dropped.
        if (hole->type == HoleType::Keyway) set.key = shape.key;
        if (!shape.loops.empty()) {
            if (beyondLimit(shape.extent)) {
                set.dropped.push_back("hole");
            } else {
                set.loops = std::move(shape.loops);
                extent = shape.extent;
            }
        }
    }
    // Stored before the screws can raise `extent`, because `hubLimits` needs the centre hole's
    // reach alone.
    set.centre = extent;

    if (screws) {
        const int n = roundCount(screws->count);
        const double r = screws->r, d = screws->d;
        // A zero count, radius or diameter means no screws were asked for, so nothing is listed as
        // dropped.
        if (n > 0 && r > 0 && d > 0) {
            // The circle is kept or dropped as a whole. Its outer edge must respect rMax, its
            // inner edge must clear the centre hole and rMin by a wall, and neighbours must be a
            // wall apart. Their centres are 2·r·sin(π/n) apart: six holes at r = 10 are 10 apart,
            // enough for d = 3 and a wall of 0.8. A single hole has no neighbour, and the formula
            // would give it a distance of about 0.
            const bool fits = !beyondLimit(r + d / 2) && r - d / 2 >= std::max(extent, limits.rMin) + limits.wall &&
                              (n < 2 || 2 * r * std::sin(kPi / n) >= d + limits.wall);
            if (!fits) {
                set.dropped.push_back("screws");
            } else {
                const Loop circle = fullCircle(d / 2);
                for (int k = 0; k < n; ++k) {
                    const double phi = screws->angle + 2 * kPi * k / n;
                    set.loops.push_back(translated(circle, r * Point{std::cos(phi), std::sin(phi)}));
                }
                extent = std::max(extent, r + d / 2);
                set.screwBand = ScrewBand{r - d / 2, r + d / 2};
            }
        }
    }
    set.extent = extent;
    return set;
}

std::string holeDroppedWarning(std::string_view part) {
    return "No room for the " + std::string(part) + "centre hole: left out";
}

std::string screwsDroppedWarning(std::string_view part) {
    return "No room for the " + std::string(part) + "screw holes: left out";
}

std::vector<std::string> holeWarnings(const HoleSet& set, std::string_view part) {
    std::vector<std::string> out;
    // The names compared here must match the strings `placeHoles` pushes.
    auto dropped = [&](std::string_view what) {
        return std::find(set.dropped.begin(), set.dropped.end(), what) != set.dropped.end();
    };
    if (dropped("hole")) out.push_back(holeDroppedWarning(part));
    if (dropped("screws")) out.push_back(screwsDroppedWarning(part));
    return out;
}

std::string_view wheelPart(int wheel) { return wheel == 0 ? "primary wheel " : "secondary wheel "; }

ScrewSuggestion suggestScrewCircle(double outer, std::optional<double> inner, double module, double centreExtent) {
    // The margins repeat those of `holeLimits`; change both together, or the editor may propose
    // circles that `placeHoles` drops.
    const double wall = std::max(0.8, 0.4 * module);
    ScrewSuggestion s;
    // One wall stricter than `placeHoles`, which lets a screw hole reach rMax itself.
    s.hi = outer - 0.8 * module - wall;
    s.lo = std::max(centreExtent, inner ? *inner + 0.8 * module : 0.0) + wall;
    // With outer 20, module 2, no inner radius and a centre extent of 5, the band runs from 5.8 to
    // 17.6, giving r = 11.7 and d = 3. An empty band gives d = 0, which `placeHoles` treats as no
    // screws.
    const double span = std::max(0.0, s.hi - s.lo);
    s.r = s.lo + span / 2;
    s.d = std::min(3.0, 0.9 * span);
    return s;
}

ScrewCircle applyScrewSuggestion(const ScrewCircle& current, const ScrewSuggestion& suggestion) {
    ScrewCircle out = current;
    out.d = current.d > 0 ? std::min(current.d, suggestion.d) : suggestion.d;
    // Tested with the capped diameter, so a radius too tight for the old holes may be kept for the
    // smaller ones. In a band from 5.8 to 17.6 with d = 3, r = 8 stays, while r = 7 would reach in
    // to 5.5 and is replaced.
    const bool fits = current.r > 0 && current.r - out.d / 2 >= suggestion.lo && current.r + out.d / 2 <= suggestion.hi;
    out.r = fits ? current.r : suggestion.r;
    return out;
}

HubLimits hubLimits(const ChainSize& chain, int N, const HoleSet& holes) {
    // Uses the centre hole's extent only: screw holes do not raise the hub's smallest radius.
    return {holes.centre + std::max(0.8, 0.4 * chain.p / kPi), chainHubLimit(chain, N)};
}

HubResult chainHub(const HubSpec& spec, const ChainSize& chain, int N, const HoleSet& holes) {
    HubResult result;
    if (spec.side == HubSide::None) return result;
    const double body = chainBodyWidth(chain);
    const double width = std::max(body, spec.w);
    if (!(width > body + 1e-9)) return result; // no wider than the teeth: no hub, nothing to say
    const HubLimits limits = hubLimits(chain, N, holes);
    // Capped before the comparison with rMin, so a chain that leaves no space between rMin and
    // rMax leaves the hub out, however large it was asked for. `trimmed` and `leftOut` are
    // therefore never both set.
    const double radius = std::min(limits.rMax, spec.d / 2);
    if (radius > limits.rMin) {
        result.hub = Hub{radius, width, spec.side};
        result.trimmed = spec.d / 2 > limits.rMax + 1e-9;
    } else {
        result.leftOut = true;
    }
    return result;
}

std::string hubTrimmedWarning(int wheel, double rMax) {
    return std::string(wheel == 0 ? "Primary" : "Secondary") + " wheel hub trimmed to \u00d8 " + twoDecimals(2 * rMax) +
           " mm: the chain needs the room";
}

std::string hubLeftOutWarning(int wheel) {
    return std::string("No room for the ") + (wheel == 0 ? "primary" : "secondary") + " wheel hub: left out";
}

// `limits` should come from the same chain, tooth count and holes as `result`, since the trimmed
// warning prints its rMax as the diameter made.
std::vector<std::string> hubWarnings(const HubResult& result, int wheel, const HubLimits& limits) {
    std::vector<std::string> out;
    if (result.trimmed) out.push_back(hubTrimmedWarning(wheel, limits.rMax));
    if (result.leftOut) out.push_back(hubLeftOutWarning(wheel));
    return out;
}

HubSpec hubEditorDefaults(const HubSpec& spec, const ChainSize& chain, const HubLimits& limits) {
    HubSpec out = spec;
    const double body = chainBodyWidth(chain);
    // The default radius is rMin + 2 or 1.8·rMin, whichever is larger, and at most rMax. The two
    // meet at rMin = 2.5; rMin = 5 gives 9, a diameter of 18.
    if (!(spec.d > 0))
        out.d = roundToHalf(2 * std::min(limits.rMax, std::max(limits.rMin + 2, 1.8 * limits.rMin)));
    // A width no greater than the body would make `chainHub` produce no hub, so it is replaced.
    if (!(spec.w > body)) out.w = roundToHalf(std::max(body, chainPlateWidth(chain)));
    return out;
}

} // namespace cogsmith

// Centre holes (bores, D-flats, double-Ds, keyed bores, hex and square
// sockets, nut traps), screw circles and chain-wheel hubs: their loops, the
// check that they fit in the material a wheel offers, and what a wheel says
// when something is left out.
//
// Every hole loop runs counter-clockwise about the wheel's centre; renderers
// and exporters add them to the part as inner loops.
#pragma once

#include "curves/bezier.h"
#include "document/design.h"
#include "geometry/chain.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cogsmith {

struct KeywayRow {
    double dMin = 0, dMax = 0;
    KeySize key;
};
const std::vector<KeywayRow>& keywayTable();
// The row for a bore of diameter d: dMin <= d < dMax, below 6 the first row,
// 130 and more the last.
KeySize keywayFor(double d);

// An ISO 4032 nut: width across flats, height, bolt clearance hole (mm).
struct NutSize {
    std::string key;
    double s = 0, m = 0, clearance = 0;
};
const std::vector<NutSize>& nutTable();
// An unknown size counts as "M3".
const NutSize& nutSize(std::string_view key);
// "M3 (s 5.5)": how the menu lists a nut.
std::string nutMenuLabel(const NutSize& nut);

// The hole types in menu order, and the editor's label of each ("Keyway (DIN 6885)").
const std::vector<std::string>& holeTypes();
std::string holeTypeLabel(std::string_view type);

// A centre hole's loops and the largest radius it reaches.
struct HoleShape {
    std::vector<Loop> loops;
    double extent = 0;
    std::optional<KeySize> key; // keyways only: the key used
};
HoleShape holeShape(const HoleSpec& hole);

// The material a wheel offers to its holes.
struct HoleLimits {
    // Nothing may reach beyond rMax. At or below 0 the part has no room for any
    // hole at all (a 4-tooth gear, a tiny flat pulley): everything is dropped.
    // None: no outer limit.
    std::optional<double> rMax;
    double rMin = 0;   // screw holes stay outside it
    double wall = 0.8; // material kept between holes
};

// The limits a wheel's holes get. `outer`: the root radius (a ring's rim outer
// radius, a flat wheel's radius); `inner`: a ring's root radius, none for every
// other wheel; `module`: the part's module (see wheelSetModule for chain and
// belt wheels). rMax = outer - 0.8·module, rMin = inner + 0.8·module (else 0),
// wall = max(0.8, 0.4·module).
HoleLimits holeLimits(double outer, std::optional<double> inner, double module);
// The module chain and belt wheels use for their margins: pitch/π, 5/π for a
// belt without a pitch.
double wheelSetModule(double pitch);

struct ScrewBand {
    double rIn = 0, rOut = 0;
};

// What one wheel gets: the centre hole's loops, then one circle per screw hole.
struct HoleSet {
    std::vector<Loop> loops;
    double extent = 0;                 // the largest radius any kept hole reaches
    double centre = 0;                 // the extent of the centre hole alone, 0 if none or dropped
    std::optional<ScrewBand> screwBand; // of the kept screw circle
    std::optional<KeySize> key;        // when the centre hole is a keyway
    std::vector<std::string> dropped;  // "hole" and/or "screws"
};
HoleSet placeHoles(const std::optional<HoleSpec>& hole, const std::optional<ScrewCircle>& screws,
                   const HoleLimits& limits);

// Warning texts. `part` is "" for gears and internal gears, else one of the
// wheel prefixes ("primary wheel ", "sun gear ", ...), trailing space included.
std::string holeDroppedWarning(std::string_view part);
std::string screwsDroppedWarning(std::string_view part);
// Both, in that order, for whatever `set` dropped.
std::vector<std::string> holeWarnings(const HoleSet& set, std::string_view part);
// "primary wheel " or "secondary wheel " for wheel 0 or 1 of a set.
std::string_view wheelPart(int wheel);
// Shown by the screw hole editor while its holes are dropped.
inline constexpr std::string_view kScrewHolesDontFitNote =
    "These holes don't fit: too close to the teeth, the centre hole or each other. They are left out.";
// Shown by the hole editor with a keyway.
inline constexpr std::string_view kKeywayNote = "Key size follows DIN 6885 for the bore diameter.";

// The screw circle the editor proposes when the number of holes changes.
// `outer`, `inner` and `module` as for holeLimits; `centreExtent` the kept
// centre hole's extent.
struct ScrewSuggestion {
    double lo = 0, hi = 0; // the band the holes should stay in
    double r = 0, d = 0;   // suggested radius and diameter
};
ScrewSuggestion suggestScrewCircle(double outer, std::optional<double> inner, double module, double centreExtent);
// The new screw circle: `current` with its new count, keeping its diameter
// (capped at the suggestion) when set and its radius when the holes fit in the band.
ScrewCircle applyScrewSuggestion(const ScrewCircle& current, const ScrewSuggestion& suggestion);

struct HubLimits {
    double rMin = 0; // the hub must reach beyond the centre hole and a wall
    double rMax = 0; // the chain plates pass over it
};
HubLimits hubLimits(const ChainSize& chain, int N, const HoleSet& holes);

struct Hub {
    double r = 0, w = 0;
    HubSide side = HubSide::One; // one or both
};
struct HubResult {
    std::optional<Hub> hub;
    bool trimmed = false; // made at rMax, smaller than asked
    bool leftOut = false; // asked for, but no larger than rMin
};
HubResult chainHub(const HubSpec& spec, const ChainSize& chain, int N, const HoleSet& holes);
// wheel 0: primary, 1: secondary.
std::string hubTrimmedWarning(int wheel, double rMax);
std::string hubLeftOutWarning(int wheel);
std::vector<std::string> hubWarnings(const HubResult& result, int wheel, const HubLimits& limits);
// The hub record the editor makes when a side is chosen: `d` and `w` kept when
// usable, else sensible sizes rounded to 0.5 mm.
HubSpec hubEditorDefaults(const HubSpec& spec, const ChainSize& chain, const HubLimits& limits);

} // namespace cogsmith

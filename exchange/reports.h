// Reports of single parts as JSON records, as the command line prints them and
// the web build hands them to scripts. Keys are the generators' field names;
// lengths in mm, angles in radians.
#pragma once

#include "document/json.h"
#include "geometry/belt.h"
#include "geometry/chain.h"
#include "geometry/external_gear.h"
#include "geometry/internal_gear.h"
#include "geometry/rack.h"

namespace cogsmith {

// One segment as [x0, y0, x1, y1, x2, y2, x3, y3].
Json segmentsJson(const Path& path);
Json segmentTypesJson(const std::vector<SegmentType>& types);

// N, m, alpha, x, r, rb, ra, rf, psi, dPsi, rStar, undercut, stats; with
// `withOutline` also outline and types.
Json gearOutlineReport(const GearOutline& g, bool withOutline);

// N, m, alpha, x, r, rb, ra, rf, rfNominal, rOut, psi, dPsi, tipTrimmed,
// pointed, stats; with `withOutline` also outline and types (tooth loop, then
// rim) and loopSizes (the segments of each loop).
Json internalGearOutlineReport(const InternalGearOutline& g, bool withOutline);

// belt (the key of the row used), name, kind, N, p, a, R, Ro, ra, rf, stats;
// with `withOutline` also outline and types.
Json pulleyReport(const BeltProfile& belt, const PulleyOutline& w, bool withOutline);

// chain (the key of the row used), name, kind, N, p, d1, R, ri, alphaS, re, ra,
// rf, rFlank, body, hubLimit, stats; with `withOutline` also outline and types.
Json sprocketReport(const ChainSize& chain, const SprocketOutline& s, bool withOutline);

// m, alpha, p, ha, hf, body, wt, wr; with `bar` also the bar's outline and types.
Json rackReport(const RackGeometry& g, const RackOutline* bar);

} // namespace cogsmith

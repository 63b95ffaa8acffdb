/*
 * Builds JSON records from finished part geometry, one function per kind of part. Small helpers
 * write the blocks that several parts share, such as the circles of involute wheels, the table row
 * of belt and chain wheels, the counts and the outline, and each report adds its own fields around
 * them. Apart from two chain limits, the values are copied from the records passed in, without
 * rounding or change of unit. An outline that is not asked for leaves its keys absent, not null.
 */
#include "exchange/reports.h"

namespace cogsmith {

Json segmentsJson(const Path& path) {
    Json out = Json::array();
    for (const CubicSegment& s : path) {
        Json seg = Json::array();
        for (const Point& p : s) {
            seg.push_back(p.x);
            seg.push_back(p.y);
        }
        out.push_back(std::move(seg));
    }
    return out;
}

// Gives one name per entry in the order of the input, so that a reader can match entry i with
// segment i of the outline written beside it.
Json segmentTypesJson(const std::vector<SegmentType>& types) {
    Json out = Json::array();
    for (SegmentType t : types) out.push_back(std::string(segmentTypeName(t)));
    return out;
}

namespace {

// N, m, alpha, x and the four circles every involute wheel reports first.
template <class Wheel>
Json involuteWheelJson(const Wheel& g) {
    // A template serves external and internal gears alike: it needs only that both types use these
    // field names.
    Json r = Json::object();
    r["N"] = g.N;
    r["m"] = g.m;
    r["alpha"] = g.alpha;
    r["x"] = g.x;
    r["r"] = g.r;
    r["rb"] = g.rb;
    r["ra"] = g.ra;
    r["rf"] = g.rf;
    return r;
}

Json fittedStatsJson(const OutlineStats& s) {
    return {{"segmentsPerTooth", s.segmentsPerTooth},
            {"totalSegments", s.totalSegments},
            {"flank", {{"trochoid", s.flank.trochoid}, {"involute", s.flank.involute}}},
            {"maxFitError", s.maxFitError}};
}

void putOutline(Json& r, const Path& outline, const std::vector<SegmentType>& types) {
    r["outline"] = segmentsJson(outline);
    r["types"] = segmentTypesJson(types);
}

// The segment counts of a wheel that fits no curves, then (`withOutline`) its outline.
void putCountsAndOutline(Json& r, const ToothedOutline& w, bool withOutline) {
    // Unlike the stats of the involute gears, this record has no flank counts and no fit error, so
    // a reader must not expect those keys here.
    r["stats"] = {{"segmentsPerTooth", w.stats.segmentsPerTooth}, {"totalSegments", w.stats.totalSegments}};
    if (withOutline) putOutline(r, w.outline, w.types);
}

// The table row actually used (an unknown key reads as the fallback row, here
// as everywhere), then the wheel's kind, teeth and pitch.
template <class Row, class Wheel>
Json tableWheelJson(const char* table, const Row& row, const Wheel& w) {
    Json r = Json::object();
    r[table] = row.key;
    r["name"] = row.name;
    r["kind"] = w.kind;
    r["N"] = w.N;
    r["p"] = w.p;
    return r;
}

} // namespace

Json gearOutlineReport(const GearOutline& g, bool withOutline) {
    Json r = involuteWheelJson(g);
    r["psi"] = g.psi;
    r["dPsi"] = g.dPsi;
    r["rStar"] = g.rStar;
    r["undercut"] = g.undercut;
    r["stats"] = fittedStatsJson(g.stats);
    if (withOutline) putOutline(r, g.outline, g.types);
    return r;
}

Json internalGearOutlineReport(const InternalGearOutline& g, bool withOutline) {
    Json r = involuteWheelJson(g);
    r["rfNominal"] = g.rfNominal;
    r["rOut"] = g.rOut;
    r["psi"] = g.psi;
    r["dPsi"] = g.dPsi;
    r["tipTrimmed"] = g.tipTrimmed;
    r["pointed"] = g.pointed;
    r["stats"] = fittedStatsJson(g.stats);
    if (withOutline) {
        putOutline(r, g.outline, g.types);
        // The outline is one flat list of segments, and these sizes tell where each loop ends.
        // With sizes 120 and 4, segments 0 to 119 form the first loop and 120 to 123 the second.
        Json sizes = Json::array();
        for (const Loop& loop : g.loops) sizes.push_back(loop.size());
        r["loopSizes"] = std::move(sizes);
    }
    return r;
}

Json pulleyReport(const BeltProfile& belt, const PulleyOutline& w, bool withOutline) {
    Json r = tableWheelJson("belt", belt, w);
    r["a"] = w.a;
    r["R"] = w.R;
    r["Ro"] = w.Ro;
    r["ra"] = w.ra;
    r["rf"] = w.rf;
    putCountsAndOutline(r, w, withOutline);
    return r;
}

Json sprocketReport(const ChainSize& chain, const SprocketOutline& s, bool withOutline) {
    Json r = tableWheelJson("chain", chain, s);
    r["d1"] = s.d1;
    r["R"] = s.R;
    r["ri"] = s.ri;
    r["alphaS"] = s.alphaS;
    r["re"] = s.re;
    r["ra"] = s.ra;
    r["rf"] = s.rf;
    r["rFlank"] = s.rFlank;
    // These two limits come from the chain row and the tooth count, not from the outline, so the
    // row passed in must be the one the sprocket was built from.
    r["body"] = chainBodyWidth(chain);
    r["hubLimit"] = chainHubLimit(chain, s.N);
    putCountsAndOutline(r, s, withOutline);
    return r;
}

Json rackReport(const RackGeometry& g, const RackOutline* bar) {
    Json r = Json::object();
    r["m"] = g.m;
    r["alpha"] = g.alpha;
    r["p"] = g.p;
    r["ha"] = g.ha;
    r["hf"] = g.hf;
    r["body"] = g.body;
    r["wt"] = g.wt;
    r["wr"] = g.wr;
    // A null bar gives the dimensions alone. The pointer thus does the work that the outline flag
    // does in the other reports.
    if (bar) putOutline(r, bar->segs, bar->types);
    return r;
}

} // namespace cogsmith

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

Json segmentTypesJson(const std::vector<SegmentType>& types) {
    Json out = Json::array();
    for (SegmentType t : types) out.push_back(std::string(segmentTypeName(t)));
    return out;
}

Json gearOutlineReport(const GearOutline& g, bool withOutline) {
    Json r = Json::object();
    r["N"] = g.N;
    r["m"] = g.m;
    r["alpha"] = g.alpha;
    r["x"] = g.x;
    r["r"] = g.r;
    r["rb"] = g.rb;
    r["ra"] = g.ra;
    r["rf"] = g.rf;
    r["psi"] = g.psi;
    r["dPsi"] = g.dPsi;
    r["rStar"] = g.rStar;
    r["undercut"] = g.undercut;
    r["stats"] = {{"segmentsPerTooth", g.stats.segmentsPerTooth},
                  {"totalSegments", g.stats.totalSegments},
                  {"flank", {{"trochoid", g.stats.flank.trochoid}, {"involute", g.stats.flank.involute}}},
                  {"maxFitError", g.stats.maxFitError}};
    if (withOutline) {
        r["outline"] = segmentsJson(g.outline);
        r["types"] = segmentTypesJson(g.types);
    }
    return r;
}

Json internalGearOutlineReport(const InternalGearOutline& g, bool withOutline) {
    Json r = Json::object();
    r["N"] = g.N;
    r["m"] = g.m;
    r["alpha"] = g.alpha;
    r["x"] = g.x;
    r["r"] = g.r;
    r["rb"] = g.rb;
    r["ra"] = g.ra;
    r["rf"] = g.rf;
    r["rfNominal"] = g.rfNominal;
    r["rOut"] = g.rOut;
    r["psi"] = g.psi;
    r["dPsi"] = g.dPsi;
    r["tipTrimmed"] = g.tipTrimmed;
    r["pointed"] = g.pointed;
    r["stats"] = {{"segmentsPerTooth", g.stats.segmentsPerTooth},
                  {"totalSegments", g.stats.totalSegments},
                  {"flank", {{"trochoid", g.stats.flank.trochoid}, {"involute", g.stats.flank.involute}}},
                  {"maxFitError", g.stats.maxFitError}};
    if (withOutline) {
        r["outline"] = segmentsJson(g.outline);
        r["types"] = segmentTypesJson(g.types);
        Json sizes = Json::array();
        for (const Loop& loop : g.loops) sizes.push_back(loop.size());
        r["loopSizes"] = std::move(sizes);
    }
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
    if (bar) {
        r["outline"] = segmentsJson(bar->segs);
        r["types"] = segmentTypesJson(bar->types);
    }
    return r;
}

} // namespace cogsmith

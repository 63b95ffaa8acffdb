// The rack's outline is built from straight pieces only. Above a pressure angle
// of atan(π/5) the root corners of neighbouring teeth overlap (the root flat
// p − 2·wr is negative), and above atan(π/4) the tip would be narrower than
// nothing: the flanks are then cut where they meet (on the space centre line,
// or at the tooth's apex) and the flat between them is left out, so the bar
// stays a simple loop.
#include "geometry/rack.h"

#include <cmath>
#include <numbers>

namespace cogsmith {

RackGeometry rackGeometry(double m, double alpha, double body) {
    RackGeometry g;
    g.m = m;
    g.alpha = alpha;
    g.p = std::numbers::pi * m;
    g.ha = m;
    g.hf = 1.25 * m;
    g.body = body > 0 && std::isfinite(body) ? body : 6.0;
    g.wt = g.p / 4 - m * std::tan(alpha);
    g.wr = g.p / 4 + 1.25 * m * std::tan(alpha);
    return g;
}

RackOutline RackGeometry::outline(int k0, int k1) const {
    RackOutline out;
    if (k1 < k0 || !(p > 0)) return out;
    const double tanA = std::tan(alpha);
    // Half width of a tooth at height y.
    auto w = [&](double y) { return p / 4 - y * tanA; };
    const double meet = tanA > 0 ? p / (4 * tanA) : INFINITY; // height where flanks of a tooth or a space meet
    const double yTop = std::min(ha, meet);
    const double yBot = std::max(-hf, -meet);
    const bool tipFlat = w(yTop) > 1e-12 * p;
    const bool rootFlat = p / 2 - w(yBot) > 1e-12 * p;

    const double L = k0 * p, R = (k1 + 1) * p, yBottom = -hf - body;
    Point at{L, yBottom};
    auto to = [&](Point next, SegmentType type) {
        out.segs.push_back(lineSegment(at, next));
        out.types.push_back(type);
        at = next;
    };
    to({L, yBot}, SegmentType::Rim);
    for (int k = k0; k <= k1; ++k) {
        const double c = p / 2 + k * p;
        if (rootFlat) to({c - w(yBot), yBot}, SegmentType::Root);
        to({c - w(yTop), yTop}, SegmentType::Line);
        if (tipFlat) to({c + w(yTop), yTop}, SegmentType::Tip);
        to({c + w(yBot), yBot}, SegmentType::Line);
    }
    if (rootFlat) {
        to({R, yBot}, SegmentType::Root);
    } else {
        at = {R, yBot}; // the last flank already ends on the space centre
        out.segs.back()[3] = at;
    }
    to({R, yBottom}, SegmentType::Rim);
    to({L, yBottom}, SegmentType::Rim);
    return out;
}

} // namespace cogsmith

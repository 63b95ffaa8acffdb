// The rack: the basic rack of the involute system made into a part, with
// straight-sided teeth on a bar and a body below the roots.
#pragma once

#include "curves/bezier.h"

#include <string>
#include <vector>

namespace cogsmith {

// A closed bar outline and the tag of each of its segments.
struct RackOutline {
    Path segs;
    std::vector<SegmentType> types;
};

// In the rack's own frame: x along the rack, the pitch line at y = 0, teeth
// pointing to +y. Tooth k is centred at x = p/2 + k·p.
struct RackGeometry {
    std::string kind = "rack";
    double m = 0;     // transverse module, mm
    double alpha = 0; // transverse pressure angle, rad
    double p = 0;     // pitch π·m
    double ha = 0;    // addendum: tip line at y = ha
    double hf = 0;    // dedendum: root line at y = −hf
    double body = 0;  // body height below the root line, mm
    double wt = 0;    // half width of a tooth at its tip
    double wr = 0;    // half width of a tooth at the root line

    // The closed bar carrying teeth k0..k1 (k1 >= k0), clockwise: up the left
    // end, along the teeth, down the right end and back along the bottom. Both
    // ends fall on space centres. Empty when k1 < k0.
    RackOutline outline(int k0, int k1) const;
};

// body in mm; a body that is not positive takes 6 mm.
RackGeometry rackGeometry(double m, double alpha, double body);

} // namespace cogsmith

/*
 * Turns a design record's normal values into transverse ones and bounds a part's fit tolerance by
 * its module.
 */
#include "train/transverse.h"

#include <algorithm>
#include <cmath>

namespace cogsmith {

TransverseValues transverseValues(const Json& object) {
    std::string type = stringOr(object, "type", "");
    const Json* helix = object.is_object() && object.contains("helix") ? &object["helix"] : nullptr;
    // A chain or belt counts as spur even when its record carries a helix.
    bool spur = !helix || stringOr(*helix, "form", "spur") == "spur" || type == "chain" ||
                type == "belt";
    double beta = spur ? 0 : numberOr(*helix, "angle", 0);
    double module = numberOr(object, "module", 0);
    double pressureAngle = numberOr(object, "pressureAngle", 0);
    double shift = numberOr(object, "shift", 0);

    TransverseValues t;
    t.beta = beta;
    double c = std::cos(beta);
    // At beta 60° the cosine is 0.5, so module 2 becomes 4 and shift 0.4 becomes 0.2.
    t.m = module / c;
    t.alpha = beta != 0 ? std::atan(std::tan(pressureAngle) / c) : pressureAngle;
    t.x = shift * c;
    return t;
}

double partTolerance(const Document& doc, double module) {
    double tolerance = 0.002;
    if (doc.is_object() && doc.contains("settings"))
        tolerance = numberOr(doc["settings"], "curveTolerance", 0.002);
    // With the default 0.002, module 0.05 gives 0.001, and module 0 stops at 0.0001.
    return std::max(0.0001, std::min(tolerance, 0.02 * module));
}

} // namespace cogsmith

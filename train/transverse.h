// The transverse values every outline and centre distance is computed from.
// Module, pressure angle and shift in the document are normal values; a helical
// form divides module and tan(pressure angle) by cos β and multiplies the shift by it.
#pragma once

#include "document/document.h"

namespace cogsmith {

struct TransverseValues {
    double beta = 0;  // helix angle in use (0 for spur, chain and belt sets)
    double m = 0;     // transverse module, mm
    double alpha = 0; // transverse pressure angle, rad
    double x = 0;     // transverse shift coefficient
};
TransverseValues transverseValues(const Json& object);

// The fit tolerance of one part: max(0.0001, min(curveTolerance, 0.02·module)).
double partTolerance(const Document& doc, double module);

} // namespace cogsmith

// The external involute gear as the standard generating rack cuts it: involute
// flanks, the trochoid the rack's tip corner leaves as root fillet, tip and root
// arcs, profile shift, backlash as thinning and addendum reduction.
#pragma once

#include "curves/bezier.h"

namespace cogsmith {

double involute(double phi);
// The pressure angle whose involute function is v; 0 for v <= 0.
double involuteInverse(double v);
// Profile shift that just avoids undercut; alphaDeg in degrees.
double noUndercutShift(int N, double alphaDeg);

// All values transverse.
struct GearParams {
    int N = 15;
    double m = 2;            // module, mm
    double alpha = 0;        // pressure angle, rad
    double x = 0;            // profile shift coefficient
    double tipReduction = 0; // addendum reduction, modules
    double backlash = 0;     // circumferential thinning at the reference circle, modules
    double tol = -1;         // fit tolerance, mm; negative: 0.001·m
};

struct GearOutline : ToothedOutline {
    int N = 0;
    double m = 0, alpha = 0, x = 0;
    double r = 0;     // reference radius
    double rb = 0;    // base radius
    double ra = 0;    // tip radius after reduction and truncation
    double rf = 0;    // root radius
    double psi = 0;   // half tooth angle at the reference circle, backlash included
    double dPsi = 0;  // half backlash angle
    double rStar = 0; // radius where the involute begins
    bool undercut = false;
};

GearOutline externalGearOutline(const GearParams& p);

} // namespace cogsmith

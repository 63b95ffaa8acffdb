// The internal (ring) gear as a pinion-type cutter cuts it: involute flanks of
// the standard basic rack with the spaces where an external gear has teeth, a
// short fillet and root arc at the space bottom, or, where a space closes up
// before the root, the envelope swept by the meshing pinions used as cutters.
#pragma once

#include "curves/bezier.h"

#include <vector>

namespace cogsmith {

// A pinion that cuts the ring: its teeth and its transverse shift.
struct RingCutter {
    int N = 15;
    double x = 0;
};

// All values transverse.
struct RingParams {
    int N = 30;
    double m = 2;        // module, mm
    double alpha = 0;    // pressure angle, rad
    double x = 0;        // profile shift; positive deepens the spaces
    double backlash = 0; // widening of the spaces at the reference circle, modules
    double rim = 2.5;    // rim thickness beyond the nominal root, modules
    double tol = -1;     // fit tolerance, mm; negative: 0.001·m
    std::vector<RingCutter> cutters;
};

// Two loops: the toothed loop (counter-clockwise), then the rim circle
// (clockwise), so the material lies between them.
struct InternalGearOutline : ToothedOutline {
    int N = 0;
    double m = 0, alpha = 0, x = 0;
    double r = 0;         // reference radius
    double rb = 0;        // base radius
    double ra = 0;        // tip radius (inner radius of the ring teeth) as used
    double rf = 0;        // actual root radius, the outer end of the spaces
    double rfNominal = 0; // r + m(1.25 + x)
    double rOut = 0;      // outer rim radius
    double psi = 0;       // half space angle at the reference circle, backlash included
    double dPsi = 0;      // half backlash angle
    bool tipTrimmed = false; // tip radius raised above r + m(x − 1)
    bool pointed = false;    // space bottom made by the cutter envelope
};

InternalGearOutline internalGearOutline(const RingParams& p);

// Number of bins of the envelope table: bin j holds the polar angle
// j·halfPitch/(kEnvelopeBins − 1), from the space centre to the tooth centre.
inline constexpr int kEnvelopeBins = 1501;

// Raises `bins` (kEnvelopeBins radii, one per polar angle) to the largest
// distance from the ring centre that the cutter's material reaches while it
// rolls through the space centred on +x of a ring with N teeth, module m,
// pressure angle alpha and shift x. Angles are folded about the space centre.
void cutterEnvelope(std::vector<double>& bins, int N, double m, double alpha, double x, const RingCutter& cutter,
                    double halfPitch);

} // namespace cogsmith

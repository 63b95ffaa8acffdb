// Steps the wheel generators share: narrowing a radius by halving, repeating
// one pitch of the outline round the wheel, and recording what an involute
// generator found. Lengths in mm, angles in radians.
#pragma once

#include "curves/bezier.h"

#include <vector>

namespace cogsmith {

// What halving narrowed an interval to: `inside` holds at lo and not at hi.
struct Bracket {
    double lo = 0, hi = 0;
};

// Halves [lo, hi] `steps` times, keeping the end where `inside` holds as lo:
// the place where `inside` stops holding, from both sides.
template <class Inside>
Bracket bisect(double lo, double hi, Inside inside, int steps = 60) {
    for (int i = 0; i < steps; ++i) {
        const double mid = (lo + hi) / 2;
        if (inside(mid)) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    return {lo, hi};
}

// Sets the outline of `out` to one pitch (`pitch`, tagged by `types`) repeated
// N times about the origin, as its first loop, and the segment counts. A
// non-empty `rim` is appended as a second loop of type Rim.
void fillRepeatedPitch(ToothedOutline& out, const Path& pitch, const std::vector<SegmentType>& types, int N,
                       const Path& rim = {});

// A record of `kind` that names the involute generator's inputs: teeth, module,
// pressure angle and shift.
template <class Outline, class Params>
Outline involuteRecord(const char* kind, const Params& in) {
    Outline out;
    out.kind = kind;
    out.N = in.N;
    out.m = in.m;
    out.alpha = in.alpha;
    out.x = in.x;
    return out;
}

// The circles, tooth angles and flank fit of an involute wheel as found.
struct InvoluteFound {
    double r = 0, rb = 0, ra = 0, rf = 0, psi = 0, dPsi = 0;
    int nTroch = 0, nInv = 0; // flank segments of the trochoid (or envelope) and the involute
    double maxFit = 0;
};

template <class Outline>
void recordInvolute(Outline& out, const InvoluteFound& f) {
    out.stats.flank = {f.nTroch, f.nInv};
    out.stats.maxFitError = f.maxFit;
    out.r = f.r;
    out.rb = f.rb;
    out.ra = f.ra;
    out.rf = f.rf;
    out.psi = f.psi;
    out.dPsi = f.dPsi;
}

} // namespace cogsmith

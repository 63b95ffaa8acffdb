// The run of a chain or belt round two wheels, and the wheel distance that
// closes it with a whole number of links or belt teeth.
//
// Local frame: wheel A at the origin, wheel B at (d, 0). Lengths in mm; path
// positions in pitches.
#pragma once

#include "curves/bezier.h"

namespace cogsmith {

struct WrapPath {
    double RA = 0, RB = 0; // pitch radii
    double d = 0;          // wheel distance
    double p = 0;          // pitch
    double uA = 0, uB = 0; // angle per tooth, 2π/N
    double beta = 0;       // asin((RA − RB)/d)
    double phiT = 0;       // π/2 − beta
    double WA = 0, WB = 0; // wrap on each wheel, pitches
    double span = 0;       // one straight run, mm
    double L = 0;          // one straight run, pitches
    double total = 0;      // WA + L + WB + L

    struct Position {
        Point point;
        Point tangent;
    };
    // The point at path position s (pitches, taken modulo total), running
    // clockwise: round the far side of A, across the upper run, round B and
    // back along the lower run.
    Position pos(double s) const;
    // The run offset outward by k, a closed loop (arcs and straight runs).
    Loop offsetLoop(double k) const;
};

// NA, NB may be fractional (a flat belt counts one "tooth" per 2 mm).
WrapPath wrapPath(double RA, double RB, double NA, double NB, double p, double d);

struct SnappedDistance {
    double d = 0;
    int count = 0; // links or belt teeth
};
// The distance nearest `target` (never below RA + RB + p/2) at which the run
// closes with a whole number of pitches, an even one when `even`.
SnappedDistance snapWheelDistance(double RA, double RB, double NA, double NB, double p, double target, bool even);

} // namespace cogsmith

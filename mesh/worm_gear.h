// The solids of a worm gear pair: the worm (an involute helicoid thread with
// its shaft and bore), the cylindrical worm wheel (a helical gear with the
// worm's lead angle and hand) and the throated wheel, which is cut slice by
// slice by a hob that is the worm itself with a deeper tip, as a hob cuts it.
//
// Lengths in mm, angles in radians. The worm's own frame has its axis along z
// and thread 0 centred on +x in the section at z = 0; the section at height z
// is that section turned by rate·z. The wheels' frame has the axis along z,
// the mid-plane at z = 0 and tooth 0 centred on +x. In a slice of the throated
// wheel the worm's axis runs along x at y = −a (the centre distance), so the
// worm's local x is the wheel's y + a and its local y the wheel's z. Every
// solid is closed, its triangles counter-clockwise seen from outside.
#pragma once

#include "curves/bezier.h"
#include "curves/curve_samples.h" // adaptiveSamples
#include "document/gear_pair.h"
#include "geometry/external_gear.h"
#include "mesh/mesh_builder.h"
#include "train/pair_solution.h"

#include <functional>
#include <vector>

namespace cogsmith {

// The worm's transverse section: a closed counter-clockwise polygon, each
// thread made of four pieces (flank out, tip, flank in, root).
struct WormSection {
    std::vector<Point> pts;
    std::vector<int> corners; // index of the first point of every piece
    double ra = 0;   // tip radius (lowered where the thread would come to a point)
    double rf = 0;   // root radius
    double r1 = 0;   // reference radius d1/2
    double rb = 0;   // base radius of the involute helicoid
    double lead = 0; // starts·π·m
    double rate = 0; // section turn per mm along the axis, h·2π/lead
    double h = 1;    // hand: +1 right, −1 left
};

// `alpha` is the axial pressure angle; `addendum` in modules (1 for the
// worm, 1.25 for the hob of a throated wheel). The thread is half the pitch
// thick at the reference radius and at least 0.1·m thick at its tip.
WormSection wormSection(int starts, double m, double alpha, double d1, Hand hand, double tol, double addendum = 1);

// The shaft past each end of the thread; len 0: none.
struct WormShaft {
    double d = 0, len = 0;
};

// What the worm gets past its thread: the shaft, no thicker than
// 2·(rf − 0.3) (none when that leaves nothing or len is 0), and the bore,
// kept while it leaves at least 0.8 mm to the shaft, or to the root without a
// shaft.
struct WormEnds {
    double shaftD = 0, shaftLen = 0; // 0, 0: no shaft
    double bore = 0;                 // diameter; 0: none
    bool boreDropped = false;        // asked for, but leaving too little wall
};
WormEnds wormEnds(const WormSection& section, const WormShaft& shaft, double bore);

struct WormSolid {
    MeshData mesh;
    WormEnds ends;
    double zEnd = 0; // the outer end of the shaft, or of the thread
    bool boreDropped = false;
};

// The thread of length `length` centred on z = 0, the shaft on both ends and
// the bore of diameter `bore` (0: none) through the whole length, as wormEnds
// makes them.
WormSolid wormSolid(const WormSection& section, double length, const WormShaft& shaft, double bore, double tol);

// The worm of a worm pair, as wormSolid makes it from the record.
WormSolid wormOfPair(const GearPair& pair, double tol);

// (throatRadius and throatFace: train/pair_solution.h.)
// The face width the throated wheel is made with: throatFace, narrowed to
// where the hob still cuts teeth at least 0.05·m high (a worm large for its
// module reaches the blank's edges only at the middle of its face).
double throatedFaceUsed(const GearPair& pair);

// The throated wheel cut by the hob, one plane across the wheel axis at a
// time. Angles are in the wheel's own frame. A slice refers to its cut, which
// must outlive it.
class ThroatCut {
public:
    ThroatCut(const GearPair& pair, double tol);

    struct ThreadPoint {
        double q = 0; // along the worm axis (the wheel's x)
        double e = 0; // across it (the wheel's y); the wheel centre at e = 0
    };
    struct ToothSpan {
        double start = 0, end = 0; // counter-clockwise from start to end
    };

    // The cut in the plane at ζ from the mid-plane.
    class Slice {
    public:
        double zeta() const { return zeta_; }
        double root() const { return root_; }      // ρ0: the deepest cut
        double reference() const { return ref_; }  // the centre of the space before tooth 0
        double tip() const { return tip_; }        // the tip radius, after the throat and thinning
        // The tooth 0 at radius ρ, the backlash taken off both flanks.
        ToothSpan toothAt(double rho) const;
        // One tooth's outline: the start flank up (K + 1 points), three across
        // the tip, the end flank down (K + 1), one root point in the space after.
        std::vector<Point> profile() const;

    private:
        friend class ThroatCut;
        const ThroatCut* cut_ = nullptr;
        double zeta_ = 0, root_ = 0, ref_ = 0, tip_ = 0;
        std::vector<ThreadPoint> thread_; // sorted by |e|, nearest the wheel first
    };

    Slice slice(double zeta) const;

    double faceWidth() const { return b_; } // throatedFaceUsed
    int radiiPerFlank() const { return K_; }
    int slices() const { return M_; }
    const WormSection& hob() const { return hob_; }

private:
    WormSection hob_;
    int z2_ = 0, K_ = 12, M_ = 16;
    double m_ = 0, r2_ = 0, a_ = 0, u_ = 0, phase_ = 0, halfBacklash_ = 0;
    double throat_ = 0, b_ = 0, rOuter_ = 0, h_ = 1, tanGamma_ = 0;
    double wrap(double angle) const;
};

struct ThroatedWheel {
    MeshData mesh;
    double b = 0; // the face width used
};
// Empty when the worm leaves no throat (d1/2 = m).
ThroatedWheel throatedWheel(const GearPair& pair, double tol);

// The cylindrical worm wheel: the external gear with the pair's backlash off
// its teeth, helical with the worm's lead angle and hand.
// A helical gear's solid from its outline: turned by `angle` with `hand`, the
// round bore kept when it leaves 0.8 mm to the root.
MeshData helicalGearSolid(const GearOutline& outline, double bore, double angle, Hand hand, double faceWidth,
                          double tol);
MeshData cylindricalWormWheel(const GearPair& pair, double tol);

} // namespace cogsmith

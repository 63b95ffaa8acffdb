// What two wheels working together have that neither has alone: the working
// pressure angle and centre distance, the tip reduction of a shifted external
// pair, and the pair calculators (external, internal, gear on a rack) with their
// contact ratio, angular play, live contact points and line of action.
//
// Lengths in mm, angles in radians, counter-clockwise positive, y up; module,
// pressure angle and shift are transverse values.
#pragma once

#include "curves/bezier.h"
#include "geometry/external_gear.h"
#include "geometry/internal_gear.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace cogsmith {

struct WorkingMesh {
    double alphaW = 0; // working pressure angle
    double a = 0;      // working centre distance
    double k = 0;      // tip reduction in modules (external pairs only)
};
// N1, x1: the external gear (the pinion of an internal pair); N2, x2 the mate.
WorkingMesh workingMesh(int N1, int N2, double m, double alpha, double x1, double x2, bool internal);

// Distance from the base tangent point along the line of action to where it
// crosses `radius`: √max(0, radius² − rb²).
double lineDistance(double rb, double radius);
inline double lineDistance(const GearOutline& gear, double radius) { return lineDistance(gear.rb, radius); }
inline double lineDistance(const InternalGearOutline& ring, double radius) { return lineDistance(ring.rb, radius); }

struct ContactPoint {
    double x = 0, y = 0;
    double s = 0; // distance along the line of action from the base tangent point
};
// The teeth of `gear`, turned by t, that touch the line of action between sLo and sHi.
std::vector<ContactPoint> contactPoints(const GearOutline& gear, double t, double alphaW, double sLo, double sHi);
// T1 + s·D for each named distance s.
std::map<std::string, Point> lineOfActionPoints(const GearOutline& gear, double alphaW,
                                                const std::vector<std::pair<std::string, double>>& distances);

using GearRef = std::shared_ptr<const GearOutline>;
using RingRef = std::shared_ptr<const InternalGearOutline>;

// Gear 1 at the origin, gear 2 on the +x axis.
struct ExternalPair {
    GearRef gear1, gear2;
    double alphaW = 0, a = 0;
    double Lt = 0; // line of action between the two base tangent points
    double pb = 0; // base pitch
    double sLo = 0, sHi = 0;
    double contactRatio = 0;
    double lag = 0; // half the angular play, on gear 2
    double ratio = 0;

    // Gear 2's angle relative to the centre line when gear 1 is at t.
    double driven(double t) const;
    std::vector<ContactPoint> contacts(double t, bool loadedSide) const;
    std::map<std::string, Point> lineOfAction() const;
};
ExternalPair externalPair(GearRef gear1, GearRef gear2);
// Both gears built from their parameters with the pair's tip reduction and half
// the backlash (modules) each.
ExternalPair externalPair(GearParams gear1, GearParams gear2, double tol, double backlash);

// The pinion at the origin, the ring centre on the −x axis.
struct InternalPair {
    GearRef pinion;
    RingRef ring;
    double alphaW = 0, a = 0, Lt = 0, pb = 0, sLo = 0, sHi = 0, contactRatio = 0;
    double lagRing = 0, lagPinion = 0;
    double ratio = 0; // Nr/Np

    std::vector<ContactPoint> contactsLocal(double t, bool loadedSide) const;
    std::map<std::string, Point> lineOfActionLocal(bool loadedSide) const;
};
InternalPair internalPair(GearRef pinion, RingRef ring);
// Built from parameters with half the backlash (modules) each, the pinion the
// ring's only cutter.
InternalPair internalPair(GearParams pinion, RingParams ring, double tol, double backlash);

// The rack lies on the +x side of the gear.
struct RackPair {
    GearRef gear;
    double alpha = 0, pb = 0, sLo = 0, sHi = 0, contactRatio = 0;

    std::vector<ContactPoint> contacts(double t) const;
};
// alpha in radians (as everywhere in the program); the rack's body does not
// change the contact.
RackPair rackPair(GearRef gear, double m, double alpha);

// What a mesh child and its parent are, seen from the child: two gears; a gear
// and the internal gear it carries (RingChild) or sits in (RingParent); a gear
// and the rack it carries (RackChild) or rides on (RackParent).
enum class PairKind { External, RingChild, RingParent, RackChild, RackParent };
// "external", "ringChild", "ringParent", "rackChild", "rackParent": the word
// reports print.
std::string_view pairKindName(PairKind kind);
// Two toothed wheels, with angular play; a rack pair has none.
inline bool wheelPair(PairKind kind) { return kind != PairKind::RackChild && kind != PairKind::RackParent; }

struct MeshPair {
    PairKind kind = PairKind::External;
    double a = 0;
    double alphaW = 0;
    std::optional<double> lag; // none for racks
    double contactRatio = 0;
    std::variant<ExternalPair, InternalPair, RackPair> engine;
};

} // namespace cogsmith

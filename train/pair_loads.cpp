/*
 * Works out how a worm, screw or bevel pair transmits load, where its line of action runs, and the
 * texts that present both. pairContact reduces a pair of any type to one pitch-point Contact, so
 * pairLoads and pairLineOfAction share the same vector calculation, and pushDirection gives both
 * the direction of the tooth force. Index 0 is the driver and index 1 the follower throughout;
 * lengths are in mm, angles in radians, and text is produced last through Words. pairDrive turns
 * the design's first drive into the speed, direction and torque that pairInfo passes to pairLoads
 * before it builds its rows. Nothing is kept between calls: each function solves the pair afresh
 * from its fields.
 */
#include "train/pair_loads.h"

#include "document/numbers.h"
#include "geometry/external_gear.h"
#include "train/bevel_profile.h"
#include "train/bevel_solution.h"
#include "train/pair_solution.h"
#include "train/space_vector.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace cogsmith {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180;
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Loads, the line of action and the sizes read from outlines are worked out at this tolerance.
constexpr double kPairTolerance = 0.02;

using namespace space;

// Zero counts as positive, so the result is never 0 and can be used as a factor without cancelling
// a vector.
double signOf(double v) { return v < 0 ? -1 : 1; }

// The tooth contact of a pair at its pitch point, and the two members' axes.
struct Contact {
    // A point in the same frame as the origins below; the lever arms are taken as C minus each
    // origin.
    Vec C;            // pitch point
    Vec n;            // pitch plane normal
    Vec t;            // tooth direction
    double alphaN = 0; // normal pressure angle
    // Entry 0 belongs to the driver, entry 1 to the follower. The projections further down assume
    // axes of unit length.
    std::array<Vec, 2> axis, origin; // bevel members: the apexes
    // Stays 0 for a bevel pair, whose reach is limited by tip cones instead, so the cylinder test
    // must not be run on one.
    std::array<double, 2> tip{0, 0}; // tip cylinder radii (worm and screw pairs)
    double k = 0;     // the follower's turn per driver turn, signed
};

// Worm and screw pairs share a fixed frame: the follower's axis is z through the origin, the
// driver's is parallel to x at y = -a, and the pitch point lies between them at minus the
// follower's radius. The normal -y therefore points from the follower towards the driver. Bevel
// pairs take their frame from the solution.
std::optional<Contact> pairContact(const GearPair& pair) {
    const double m = pair.module;
    Contact c;
    c.n = {0, -1, 0};
    c.axis = {Vec{1, 0, 0}, Vec{0, 0, 1}};
    if (pair.worm()) {
        const WormSolution s = wormSolution(pair);
        c.C = {0, -s.r2, 0};
        c.t = unit({s.h * std::tan(s.gamma), 0, 1});
        // A worm's pressure angle is given in its axial section, while the tooth force needs the
        // normal one. With 20° and a lead angle of 10°, tan 20° · cos 10° = 0.358, which is
        // 19.72°. Screw and bevel pairs use their pressure angle as it is.
        c.alphaN = std::atan(std::tan(pair.pressureAngle) * std::cos(s.gamma));
        c.origin = {Vec{0, -s.a, 0}, Vec{0, 0, 0}};
        // The tip is taken one module outside the reference radius, for both members.
        c.tip = {s.r1 + m, s.r2 + m};
        c.k = s.k;
        return c;
    }
    if (pair.screw()) {
        const ScrewSolution s = screwSolution(pair);
        c.C = {0, -s.d2 / 2, 0};
        c.t = unit({s.h * std::tan(s.beta2), 0, 1});
        c.alphaN = pair.pressureAngle;
        c.origin = {Vec{0, -s.a, 0}, Vec{0, 0, 0}};
        c.tip = {s.d1 / 2 + m, s.d2 / 2 + m};
        c.k = s.k;
        return c;
    }
    const BevelSolution s = bevelSolution(pair);
    c.C = s.contact;
    c.n = s.normal;
    c.t = s.tooth;
    c.alphaN = pair.pressureAngle;
    c.axis = {s.gears[0].frame.Z, s.gears[1].frame.Z};
    c.origin = {s.gears[0].frame.origin, s.gears[1].frame.origin};
    // The solution holds the sense of rotation apart from the size of the ratio; Contact needs
    // them as one signed factor, because it multiplies the driver's speed to give the follower's.
    c.k = s.sign * s.ratio;
    return c;
}

// The unit normal force on the follower, before friction.
Vec pushDirection(const Contact& c, int direction) {
    // q2 is the follower's velocity at the pitch point for a driver turning at 1 rad/s. The line g
    // lies in the pitch plane square to the tooth, and its sign is picked so that the force helps
    // that motion. The part along -n, of size sin(alphaN), presses the members apart. As g and n
    // are perpendicular, the result has length 1.
    const double d = direction;
    const Vec q2 = (d * c.k) * cross(c.axis[1], c.C - c.origin[1]);
    const Vec g = unit(cross(c.n, c.t));
    const double s = signOf(dot(g, q2) == 0 ? 1 : dot(g, q2));
    return (s * std::cos(c.alphaN)) * g - std::sin(c.alphaN) * c.n;
}

// The parameter interval of the line p + s·dir inside the cylinder of radius
// r about the axis through `origin`; none when it misses. A line parallel to
// the axis lies in it whole or not at all.
std::optional<std::array<double, 2>> insideCylinder(const Vec& p, const Vec& dir, const Vec& origin, const Vec& axis,
                                                    double r) {
    // Taking away the parts along the axis leaves a flat problem: a·s² + 2b·s + c ≤ 0 in the plane
    // across the cylinder. At distance 3 from the axis, with r = 5 and a unit direction square to
    // both, a = 1, b = 0 and c = -16, so s runs from -4 to 4. The axis has to be a unit vector.
    const Vec w0 = (p - origin) - dot(p - origin, axis) * axis;
    const Vec wd = dir - dot(dir, axis) * axis;
    const double a = dot(wd, wd), b = dot(w0, wd), c = dot(w0, w0) - r * r;
    // A direction along the axis has no quadratic term, and dividing by a would fail. The distance
    // c alone then decides between everything and nothing.
    if (a < 1e-18) {
        if (c > 0) return std::nullopt;
        return std::array<double, 2>{-kInfinity, kInfinity};
    }
    const double disc = b * b - a * c;
    if (disc < 0) return std::nullopt;
    const double root = std::sqrt(disc);
    return std::array<double, 2>{(-b - root) / a, (-b + root) / a};
}

// The plane of action of a bevel pair on the heel and toe spheres about the
// gear's apex: from the contact along the great circle towards `push` either
// way, as far as both members' tip cones reach (0.6 rad at most).
std::vector<Polyline3> bevelLineOfAction(const GearPair& pair, const Vec& C, const Vec& push) {
    constexpr double kStep = 0.002, kReach = 0.6;
    const BevelSolution s = bevelSolution(pair);
    const std::array<double, 2> tipCos = {std::cos(bevelCones(s.gears[0]).da), std::cos(bevelCones(s.gears[1]).da)};
    // A point is inside a tip cone when its direction from that member's own apex makes an angle
    // with the axis no larger than the tip angle, hence the cosine must not be smaller. Each
    // member is tested from its own apex because the two need not coincide in an offset pair.
    auto inside = [&s, &tipCos](const Vec& p) {
        for (std::size_t i = 0; i < 2; ++i)
            if (dot(unit(p - s.gears[i].frame.origin), s.gears[i].frame.Z) < tipCos[i]) return false;
        return true;
    };
    const Vec apex = s.gears[1].frame.origin;
    const Vec f = unit(C - apex);
    // The push with its part along f removed, so f and g are perpendicular unit vectors and a is a
    // true angle on the sphere, growing in the direction of the push.
    const Vec g = unit(push - dot(push, f) * f);
    const BevelMember& gear = s.gears[1];
    std::vector<Polyline3> out;
    for (double rho : {gear.R, gear.R - gear.b}) {
        auto at = [&apex, &f, &g, rho](double a) { return apex + rho * (std::cos(a) * f + std::sin(a) * g); };
        // If the pitch direction itself is outside a tip cone on this sphere, there is no contact
        // to grow from and the sphere adds no arc. The caller can thus get two arcs, one, or none.
        if (!inside(at(0))) continue;
        double lo = 0, hi = 0;
        while (hi + kStep <= kReach && inside(at(hi + kStep))) hi += kStep;
        while (lo - kStep >= -kReach && inside(at(lo - kStep))) lo -= kStep;
        if (!(hi > lo)) continue;
        // The arc is divided evenly so that both ends are hit exactly. The small subtraction stops
        // rounding from adding a piece: a span of 0.24 rad gives 120 pieces and 121 points, even
        // if the division comes out a hair above 120.
        const int pieces = static_cast<int>(std::ceil((hi - lo) / kStep - 1e-9));
        Polyline3 arc;
        arc.reserve(static_cast<std::size_t>(pieces) + 1);
        for (int i = 0; i <= pieces; ++i) arc.push_back(at(lo + (hi - lo) * i / pieces));
        out.push_back(std::move(arc));
    }
    return out;
}

// The involute outline of a cylindrical member (the external gear as a rack cuts it) at the pair tolerance.
GearOutline memberOutline(int N, double m, double alpha, double tipReduction) {
    GearParams p;
    p.N = N;
    p.m = m;
    p.alpha = alpha;
    p.tipReduction = tipReduction;
    p.tol = kPairTolerance;
    return externalGearOutline(p);
}

// ---- words ------------------------------------------------------------------------

std::string lowered(std::string_view text) {
    // Changes ASCII capitals only; the bytes of other UTF-8 characters pass through untouched.
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string degreesText(double rad, int decimals) { return formatNumber(rad / kDeg, decimals) + "°"; }

// "#3" (built up, not added: "#" + a temporary trips a false warning of g++ 12).
std::string numbered(int position) {
    std::string text = "#";
    return text += std::to_string(position);
}

std::string handWords(Hand hand) { return std::string(handName(hand)) + " hand"; }

// Formats values in the user's units. It holds a reference, so the UnitContext must outlive it.
// Speed, torque, power and force lose their sign here; a caller for whom the direction matters has
// to add it in words, as meshRows does for axial and radial forces.
struct Words {
    const UnitContext& units;

    std::string length(double mm, int decimals = 3) const {
        return formatQuantity(mm, Quantity::Length, units, decimals);
    }
    std::string lengths(double a, double b, int decimals = 3) const {
        return length(a, decimals) + " / " + length(b, decimals);
    }
    std::string speed(double rpm) const { return formatQuantity(std::abs(rpm), Quantity::Speed, units, 3); }
    std::string torque(double nm) const { return formatQuantity(std::abs(nm), Quantity::Torque, units, 3); }
    std::string power(double w) const { return formatQuantity(std::abs(w), Quantity::Power, units, 2); }
    std::string force(double n) const { return formatQuantity(std::abs(n), Quantity::Force, units, 2); }
    std::string percent(double share) const { return formatQuantity(share, Quantity::Percent, units, 1); }
    bool imperial() const { return units.unitSystem == "imperial"; }
};

class Lines {
public:
    void heading(std::string label) { lines_.push_back({true, std::move(label), "", false}); }
    void row(std::string label, std::string value, bool warning = false) {
        lines_.push_back({false, std::move(label), std::move(value), warning});
    }
    // Moves the rows out, so it is meant as the last call on the object.
    std::vector<PairInfoLine> take() { return std::move(lines_); }

private:
    std::vector<PairInfoLine> lines_;
};

// The separator depends on whether text has been written yet, not on the position: empty parts at
// the front leave no separator, while an empty part later on still gets one.
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty()) out.append(separator.data(), separator.size());
        out += part;
    }
    return out;
}

// "Ratio 30:1": driver turns per follower turn.
std::string ratioPart(double reduction) { return "Ratio " + formatNumber(reduction, 2) + ":1"; }

// The driver's angle across the backlash.
double playAngle(const GearPair& pair) {
    if (pair.worm()) return 2 * kPi * pair.backlash / wormSolution(pair).lead;
    if (pair.screw()) {
        const ScrewSolution s = screwSolution(pair);
        return (pair.backlash / 2) * (std::cos(s.beta1) + std::cos(s.beta2)) / ((s.d1 / 2) * std::cos(s.beta1));
    }
    const BevelMember pinion = bevelSolution(pair).gears[0];
    return pair.backlash / (pinion.R * std::sin(pinion.delta));
}

void wormRows(Lines& out, const GearPair& pair, const Words& w) {
    const WormFields& f = *pair.worm();
    const WormSolution s = wormSolution(pair);
    const double m = pair.module;
    out.row("Centre distance", w.length(s.a));
    out.row("Lead angle γ", degreesText(s.gamma, 2));
    out.row("Self-locking", s.selfLocking ? "yes: the wheel can't drive the worm" : "no", s.selfLocking);

    const WormThread thread = wormThread(pair, 1);
    out.heading("Worm");
    out.row("Starts", std::to_string(f.starts) + ", " + handWords(f.hand));
    out.row("Reference Ø", w.length(f.d1));
    out.row("Tip Ø / Root Ø", w.lengths(2 * thread.ra, 2 * thread.rf));
    out.row("Base Ø (involute helicoid)", w.length(2 * thread.rb));
    out.row("Axial pitch / Lead", w.lengths(kPi * m, s.lead));
    out.row("Threaded length", w.length(f.length, 2));

    const bool throated = f.wheel == WormWheel::Throated;
    // The module and pressure angle go in unconverted: with the shafts at right angles, the worm's
    // axial section is the wheel's transverse one. A throated wheel also takes its base diameter
    // and undercut from this outline.
    const GearOutline wheel = memberOutline(f.N, m, pair.pressureAngle, 0);
    out.heading("Wheel");
    out.row("Teeth", std::to_string(f.N) + ", helix " + degreesText(s.gamma, 2) + " " + handWords(f.hand));
    out.row("Wheel", throated ? "throated: cut by the worm (line contact)" : "cylindrical helical (point contact)");
    out.row("Reference Ø", w.length(2 * s.r2));
    if (throated) {
        // The mid-plane slice: the throat on the outside, the hob's tip inside.
        const double throat = throatRadius(pair);
        const double outer = s.r2 + 1.5 * m;
        // Z is the throat's distance from the wheel's axis on the mid-plane, since the throat arc
        // is centred on the worm's axis.
        const double Z = s.a - throat;
        // A smooth minimum of Z and the outer radius, rounding the corner over half a module. With
        // m = 2 and outer = 43, Z = 42.5 gives blend 0.5 and a tip of 42.5 - 0.0625 = 42.4375; at
        // Z = 42 or less the blend is 0 and the tip is simply Z.
        const double blend = std::max(0.5 * m - std::abs(Z - outer), 0.0) / (0.5 * m);
        const double tip = std::min(Z, outer) - blend * blend * (0.5 * m) / 4;
        // The hob reaches deeper than the worm's own tip, so the root is measured from the worm's
        // axis with the thread at 1.25 rather than 1.
        const double root = s.a - wormThread(pair, 1.25).ra;
        out.row("Tip Ø / Root Ø (mid-plane)", w.lengths(2 * tip, 2 * root));
        out.row("Outer Ø / Throat radius", w.lengths(2 * outer, throat));
    } else {
        out.row("Tip Ø / Root Ø (mid-plane)", w.lengths(2 * wheel.ra, 2 * wheel.rf));
    }
    out.row("Base Ø", w.length(2 * wheel.rb));
    const double face = throated ? throatFace(pair) : f.faceWidth;
    out.row("Face width", w.length(face, 2));
    out.row("Undercut", wheel.undercut ? "yes" : "no");
}

void screwRows(Lines& out, const GearPair& pair, const Words& w) {
    const ScrewFields& f = *pair.screw();
    const ScrewSolution s = screwSolution(pair);
    out.row("Centre distance", w.length(s.a));
    out.row("Shaft angle", "90°");
    const int teeth[2] = {f.N1, f.N2};
    const double betas[2] = {s.beta1, s.beta2}, diameters[2] = {s.d1, s.d2}, faces[2] = {f.face1, f.face2};
    for (int i = 0; i < 2; ++i) {
        // The outline is cut in the transverse section, so the normal module and pressure angle
        // are converted by the cosine of the helix angle. At 45°, a module of 2 becomes 2.828 and
        // 20° becomes 27.24°. The tip reduction of 1 - c offsets the larger module, so that the
        // addendum stays at the normal module.
        const double c = std::cos(betas[i]);
        const GearOutline gear =
            memberOutline(teeth[i], pair.module / c, std::atan(std::tan(pair.pressureAngle) / c), 1 - c);
        out.heading(std::string(pairMemberName(PairType::Screw, i)));
        out.row("Teeth", std::to_string(teeth[i]) + ", helix " + degreesText(betas[i], 2) + " " + handWords(f.hand));
        out.row("Reference Ø", w.length(diameters[i]));
        out.row("Tip Ø / Root Ø", w.lengths(2 * gear.ra, 2 * gear.rf));
        out.row("Base Ø", w.length(2 * gear.rb));
        out.row("Transverse module", formatNumber(pair.module / c, 4) + " mm");
        out.row("Face width", w.length(faces[i]));
        out.row("Undercut", gear.undercut ? "yes" : "no");
    }
}

void bevelRows(Lines& out, const GearPair& pair, const Words& w) {
    const BevelFields& f = *pair.bevel();
    const BevelSolution s = bevelSolution(pair);
    out.row("Shaft angle", degreesText(f.shaftAngle, 2));
    if (f.offset != 0)
        out.row("Offset (hypoid)", w.length(s.offset, 2) + ", pinion turned " + degreesText(s.eps, 2));
    else
        out.row("Offset", "none: the axes meet");
    for (int i = 0; i < 2; ++i) {
        const BevelMember& g = s.gears[static_cast<std::size_t>(i)];
        const BevelProfile profile = bevelProfile(g, kPairTolerance);
        out.heading(std::string(pairMemberName(PairType::Bevel, i)));
        std::string teeth = std::to_string(g.N);
        // The angle of each member is tested, not the pair's tooth setting, so the text follows
        // the solved geometry. The sign carries the hand: positive is right.
        if (std::abs(g.beta) > 1e-9)
            teeth += ", spiral " + degreesText(std::abs(g.beta), 2) + " " + (g.beta > 0 ? "right" : "left") + " hand";
        else
            teeth += ", straight";
        out.row("Teeth", teeth);
        // R is the cone distance at the outer end, so R · sin(delta) is the pitch radius there.
        out.row("Outer reference Ø", w.length(2 * g.R * std::sin(g.delta)));
        out.row("Outer module", formatNumber(g.m, 4) + " mm");
        out.row("Pitch cone / Tip / Root", degreesText(g.delta, 2) + " / " + degreesText(profile.da, 2) + " / " +
                                               degreesText(profile.df, 2));
        out.row("Outer cone distance", w.length(g.R));
        out.row("Face width", w.length(g.b, 2));
        out.row("Undercut", profile.undercut ? "yes" : "no");
    }
}

void meshRows(Lines& out, const GearPair& pair, const PairDrive& drive, const PairLoads& loads, const Words& w) {
    const PairType type = pair.type();
    const std::string driver = lowered(pairMemberName(type, 0));
    const double omega = std::abs(drive.rpm) * 2 * kPi / 60;
    out.heading("Mesh");
    // loads.sliding is worked out for a driver at 1 rad/s, so it scales with the actual speed. At
    // 1500 rpm, omega is 157.08, and a sliding of 20 gives 3.142 m/s, or 618.4 ft/min.
    const double sliding = loads.sliding * omega / 1000; // m/s
    out.row("Sliding speed at the pitch point",
            w.imperial() ? formatNumber(sliding * 196.85, 1) + " ft/min" : formatNumber(sliding, 3) + " m/s");
    // The friction value in the label is plain text, while the calculation uses kPairFriction;
    // change them together. Below one half the row is marked as a warning.
    out.row("Efficiency (μ 0.1)", w.percent(loads.efficiency), loads.efficiency < 0.5);
    out.row("Backlash", pair.backlash > 0 ? w.length(pair.backlash) + ": the " + driver + " turns " +
                                                degreesText(playAngle(pair), 3) + " through it"
                                          : "none");
    out.heading("Loads (from Drive 1)");
    out.row("Torque " + driver, w.torque(drive.torque));
    out.row("Torque " + lowered(pairMemberName(type, 1)), w.torque(loads.members[1].T));
    // Torque times omega gives watts. The output is derived from the efficiency, not from the
    // follower's torque, so it is 0 whenever pairLoads reports an efficiency of 0.
    const double powerIn = drive.torque * omega;
    out.row("Power in / out", w.power(powerIn) + " / " + w.power(powerIn * loads.efficiency));
    for (int i = 0; i < 2; ++i) {
        const MemberLoad& member = loads.members[static_cast<std::size_t>(i)];
        out.heading("Tooth force on the " + lowered(pairMemberName(type, i)));
        out.row("Tangential Ft", w.force(member.Ft));
        // For a bevel member the sign of Fa has a meaning of its own: its axis starts at the apex,
        // so a negative force pulls the member into the mesh, and the row is marked. Worm and
        // screw members show the size alone.
        if (type == PairType::Bevel)
            out.row("Axial Fa", w.force(member.Fa) + (member.Fa < 0 ? " towards the apex" : " away from the apex"),
                    member.Fa < 0);
        else
            out.row("Axial Fa", w.force(member.Fa));
        out.row("Radial Fr", w.force(member.Fr) + (member.Fr < 0 ? " towards its axis" : " away from its axis"));
    }
    out.row("Normal Fn", w.force(loads.Fn));
}

} // namespace

// The solutions hold follower turns per driver turn; the sizes hold the inverse, so a worm with 1
// start and 30 teeth gives 30 here and 1/30 from pairRatio. The values are filled in by position
// and must keep the order of the struct's fields.
std::optional<PairSizes> pairSizes(const GearPair& pair) {
    if (pair.worm()) {
        const WormSolution s = wormSolution(pair);
        return WormSizes{1 / s.ratio, s.a, s.lead, s.gamma, pair.module * pair.worm()->N, s.selfLocking};
    }
    if (pair.screw()) {
        const ScrewSolution s = screwSolution(pair);
        return ScrewSizes{1 / s.ratio, s.a, s.d1, s.d2, s.beta1, s.beta2};
    }
    const BevelSolution s = bevelSolution(pair);
    const BevelMember &pinion = s.gears[0], &gear = s.gears[1];
    return BevelSizes{1 / s.ratio,
                      pinion.delta,
                      gear.delta,
                      gear.R,
                      2 * pinion.R * std::sin(pinion.delta),
                      2 * gear.R * std::sin(gear.delta),
                      pinion.beta,
                      gear.beta,
                      s.offset,
                      gear.b};
}

// Follower turns per driver turn, unsigned, straight from the tooth counts without solving the
// geometry. The last branch dereferences the screw fields untested, so a new pair type needs its
// own branch before it.
double pairRatio(const GearPair& pair) {
    if (const WormFields* w = pair.worm()) return static_cast<double>(w->starts) / w->N;
    if (const BevelFields* b = pair.bevel()) return static_cast<double>(b->N1) / b->N2;
    const ScrewFields* s = pair.screw();
    return static_cast<double>(s->N1) / s->N2;
}

// A worm pair reads like "1:30", the others like "N15/45", with " spiral" and " hypoid" added for
// a bevel pair as they apply.
std::string pairDesignation(const GearPair& pair) {
    if (const WormFields* w = pair.worm()) return std::to_string(w->starts) + ":" + std::to_string(w->N);
    const auto teeth = [](int N1, int N2) {
        std::string text = "N";
        return text += std::to_string(N1) + "/" + std::to_string(N2);
    };
    if (const BevelFields* b = pair.bevel()) {
        std::string text = teeth(b->N1, b->N2);
        if (b->teeth == BevelTeeth::Spiral) text += " spiral";
        if (b->offset != 0) text += " hypoid";
        return text;
    }
    const ScrewFields* s = pair.screw();
    return teeth(s->N1, s->N2);
}

// Finds the force for a unit normal load first, then scales it until its moment about the driver's
// axis matches T. T is in N·m and the arms in mm, hence the factors of 1000. A direction of 0
// counts as forwards. A negative T reverses the forces and leaves the efficiency at 0.
std::optional<PairLoads> pairLoads(const GearPair& pair, double T, int direction) {
    const std::optional<Contact> contact = pairContact(pair);
    if (!contact) return std::nullopt;
    const Contact& c = *contact;
    const double d = direction < 0 ? -1 : 1;
    const std::array<double, 2> omega = {d, d * c.k};
    const std::array<Vec, 2> r = {c.C - c.origin[0], c.C - c.origin[1]};
    const std::array<Vec, 2> q = {omega[0] * cross(c.axis[0], r[0]), omega[1] * cross(c.axis[1], r[1])};

    const Vec push = pushDirection(c, direction < 0 ? -1 : 1);
    // The driver's surface velocity relative to the follower's. Friction drags the follower along
    // with it, so it has the direction of u. With practically no sliding there is no direction to
    // divide out, and friction is dropped.
    const Vec u = q[0] - q[1];
    PairLoads loads;
    loads.sliding = norm(u);
    loads.ratio = std::abs(c.k);
    const Vec friction = loads.sliding > 1e-9 ? (kPairFriction / loads.sliding) * u : Vec{0, 0, 0};
    const Vec f = push + friction;

    // The driver's torque per unit of normal force, friction included. If it is not positive, no
    // finite load balances T, so Fn is set to 0 and the forces vanish with it.
    const double lever = dot(cross(r[0], f), c.axis[0]) * d;
    loads.Fn = lever > 1e-12 && std::isfinite(T) ? 1000 * T / lever : 0;
    const Vec F2 = loads.Fn * f;
    const std::array<Vec, 2> F = {-1 * F2, F2};
    for (std::size_t i = 0; i < 2; ++i) {
        MemberLoad& member = loads.members[i];
        const Vec radial = unit(r[i] - dot(r[i], c.axis[i]) * c.axis[i]);
        // The sign is relative to each member's own rotation: positive torque helps it. The driver
        // feels the reaction and comes out at -T, the follower at a positive value when it is
        // being driven. Ft follows the same sense, and Fr is positive away from the axis.
        member.T = dot(cross(r[i], F[i]), c.axis[i]) * signOf(omega[i]) / 1000;
        member.Ft = dot(F[i], unit(q[i]));
        member.Fa = dot(F[i], c.axis[i]);
        member.Fr = dot(F[i], radial);
    }
    // Power out over power in, with the speed ratio standing in for the two speeds. With T = 10, a
    // ratio of 1/30 and 240 N·m on the follower, this is 240 / 30 / 10 = 0.8.
    loads.efficiency = T > 0 && std::isfinite(T) ? loads.members[1].T * loads.ratio / T : 0;
    return loads;
}

std::vector<Polyline3> pairLineOfAction(const GearPair& pair, int direction) {
    const std::optional<Contact> contact = pairContact(pair);
    if (!contact) return {};
    const Contact& c = *contact;
    Vec dir = pushDirection(c, direction < 0 ? -1 : 1);
    // This has to come before the cylinder clipping, since the tip radii of a bevel contact are 0.
    if (pair.bevel()) return bevelLineOfAction(pair, c.C, dir);
    // For a throated wheel the line is drawn in the mid-plane, square to the wheel's axis, at the
    // axial pressure angle. It keeps the push's sense along the worm: at 20° the direction is
    // (±0.940, 0.342, 0).
    if (pair.worm() && pair.worm()->wheel == WormWheel::Throated) {
        const double alpha = pair.pressureAngle;
        dir = unit({signOf(dir[0] == 0 ? 1 : dir[0]) * std::cos(alpha), std::sin(alpha), 0});
    }
    // Parameter 0 is the pitch point. Each cylinder narrows the interval, and what remains lies
    // within both tips. A miss, an empty overlap or an end still infinite gives no line.
    double from = -kInfinity, to = kInfinity;
    for (std::size_t i = 0; i < 2; ++i) {
        const auto inside = insideCylinder(c.C, dir, c.origin[i], c.axis[i], c.tip[i]);
        if (!inside) return {};
        from = std::max(from, (*inside)[0]);
        to = std::min(to, (*inside)[1]);
    }
    if (!(from < to) || !std::isfinite(from) || !std::isfinite(to)) return {};
    return {Polyline3{c.C + from * dir, c.C + to * dir}};
}

// Only the first drive counts, and a value that is not finite is read as 0. At standstill the
// direction is 1. In power mode the torque is power over angular speed: 750 W at 1500 rpm gives
// 4.775 N·m; at zero speed it is set to 0 instead of dividing by 0.
PairDrive pairDrive(const Design& design) {
    PairDrive drive;
    if (design.drives.empty()) return drive;
    const Drive& d = design.drives.front();
    drive.rpm = std::isfinite(d.rpm) ? d.rpm : 0;
    drive.direction = drive.rpm < 0 ? -1 : 1;
    const double value = std::isfinite(d.loadValue) ? d.loadValue : 0;
    const double omega = std::abs(drive.rpm) * 2 * kPi / 60;
    if (d.loadMode == LoadMode::Power) drive.torque = omega > 1e-12 ? value / omega : 0;
    else drive.torque = value;
    return drive;
}

// Shows speeds without their sign, and the ratio as follower per driver, the inverse of the "Ratio
// 30:1" form in pairSummary.
std::string pairListText(const GearPair& pair, int position, double rpm) {
    const double driver = std::abs(rpm), follower = std::abs(rpm) * pairRatio(pair);
    return joined({numbered(position), pairDesignation(pair), "ratio: " + formatNumber(pairRatio(pair)),
                   "RPM: " + twoDecimals(driver) + "/" + twoDecimals(follower),
                   std::string(pairTypeLabel(pair.type()))},
                  " - ");
}

std::string pairDriveText(const GearPair& pair, double rpm) {
    const PairType type = pair.type();
    const double driver = std::abs(rpm), follower = std::abs(rpm) * pairRatio(pair);
    return "Turned by the main drive (Animation · Speed) — " + std::string(pairMemberName(type, 0)) + ": " +
           formatNumber(driver, 2) + " rpm, " + std::string(pairMemberName(type, 1)) + ": " +
           formatNumber(follower, 2) + " rpm.";
}

std::string pairSummary(const GearPair& pair, const UnitContext& units) {
    const std::optional<PairSizes> sizes = pairSizes(pair);
    if (!sizes) return "";
    const Words w{units};
    if (const WormSizes* s = std::get_if<WormSizes>(&*sizes)) {
        std::vector<std::string> parts = {ratioPart(s->ratio), "centre distance " + w.length(s->a, 2),
                                          "lead " + w.length(s->lead, 2), "lead angle " + degreesText(s->gamma, 2),
                                          "wheel ⌀ " + w.length(s->wheelD, 2)};
        if (s->selfLocking)
            parts.push_back("self-locking (lead angle within the friction angle): the wheel can't drive the worm, "
                            "turned by hand it stops at the thread");
        return joined(parts, " · ");
    }
    if (const BevelSizes* s = std::get_if<BevelSizes>(&*sizes)) {
        std::vector<std::string> parts = {ratioPart(s->ratio),
                                          "pitch cones " + degreesText(s->delta1, 2) + " / " + degreesText(s->delta2, 2),
                                          "cone distance " + w.length(s->R, 2), "pitch ⌀ " + w.lengths(s->d1, s->d2, 2)};
        const BevelFields& f = *pair.bevel();
        // An offset pair shows its spiral angles even when its teeth are not set to spiral.
        if (f.teeth == BevelTeeth::Spiral || f.offset != 0)
            parts.push_back("spiral " + degreesText(std::abs(s->beta1), 2) + " / " + degreesText(std::abs(s->beta2), 2));
        return joined(parts, " · ");
    }
    const ScrewSizes& s = std::get<ScrewSizes>(*sizes);
    return joined({ratioPart(s.ratio), "centre distance " + w.length(s.a, 2),
                   "helix " + degreesText(s.beta1, 2) + " / " + degreesText(s.beta2, 2),
                   "pitch ⌀ " + w.lengths(s.d1, s.d2, 2)},
                  " · ");
}

// The rows appear in the order they are added: the pair as a whole, then each member, then the
// mesh and its loads. The loads are solved first so that a pair without a contact returns an empty
// list rather than a partial one.
std::vector<PairInfoLine> pairInfo(const GearPair& pair, int position, const PairDrive& drive,
                                   const UnitContext& units) {
    const std::optional<PairLoads> loads = pairLoads(pair, drive.torque, drive.direction);
    if (!loads) return {};
    const Words w{units};
    const PairType type = pair.type();
    const double ratio = pairRatio(pair);
    Lines out;
    out.row("Pair", numbered(position) + " " + std::string(pairTypeLabel(type)));
    out.row("Ratio", formatNumber(ratio) + " (" + formatNumber(1 / ratio, 3) + " : 1)");
    out.row("Speed " + lowered(pairMemberName(type, 0)) + " / " + lowered(pairMemberName(type, 1)),
            w.speed(drive.rpm) + " / " + w.speed(drive.rpm * ratio));
    if (pair.worm()) wormRows(out, pair, w);
    else if (pair.screw()) screwRows(out, pair, w);
    else bevelRows(out, pair, w);
    meshRows(out, pair, drive, *loads, w);
    return out.take();
}

} // namespace cogsmith

/*
 * Works out where the objects of a train stand and how each one turns, as linear forms of the
 * drive angles: one coefficient per drive plus a constant. placeTrain walks the tree from the
 * root; an object reads its parent's attach (centre and turn), derives its own placement and
 * stores an attach for its children, so parents must come first. Backlash enters as a constant,
 * taken up fully on the loaded side unless a slack record gives another value. Callers can then
 * evaluate the forms for new drive angles without placing the train again. The rack functions
 * choose which stretch of teeth to show.
 */
#include "train/placement.h"

#include "document/numbers.h"
#include "train/planetary.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>
#include <unordered_set>

namespace cogsmith {

namespace {

constexpr double kPi = std::numbers::pi;

// a·f + c
AngleForm scaled(const AngleForm& f, double a, double c = 0) {
    AngleForm out;
    out.k.resize(f.k.size());
    for (size_t i = 0; i < f.k.size(); ++i) out.k[i] = a * f.k[i];
    out.c = a * f.c + c;
    return out;
}

// Holds at least one coefficient even without drives, so placeTrain can set k[0] unconditionally.
AngleForm zeroForm(int drives) {
    AngleForm f;
    f.k.assign(static_cast<size_t>(std::max(drives, 1)), 0.0);
    return f;
}

// The most teeth a rack window in "fade" or "cut" shows: ten racks of the
// longest finite length.
constexpr int kMaxWindowTeeth = 10000;

// Tooth indices of absurd windows stay representable.
int toIndex(double v) {
    // Converting a NaN or an out-of-range double to int is undefined, so both are dealt with
    // before the cast.
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::clamp(v, -1e9, 1e9));
}

// a·f + b·g + c
AngleForm combined(double a, const AngleForm& f, double b, const AngleForm& g, double c) {
    AngleForm out = scaled(f, a, c);
    // The forms may differ in length; the shorter one counts as zero for the further drives.
    if (out.k.size() < g.k.size()) out.k.resize(g.k.size(), 0.0);
    for (size_t i = 0; i < g.k.size(); ++i) out.k[i] += b * g.k[i];
    out.c += b * g.c;
    return out;
}

// The members of a planetary set from their roles, its planets, and the set's
// backlash taken up as one dead band on the ring.
void completePlanetary(ObjectPlacement& s, const DesignObject& o, const AngleForm& input, const PartGeometry& g,
                       const std::vector<Drive>& drives, const TrainKinematics& kin,
                       const std::optional<HandGrip>& hand, const PlacementSlack* slack) {
    // The caller has checked that the geometry holds a set.
    const PlanetarySet& set = *g.set;
    const double Ns = set.sun->N, Np = set.planet->N, Nr = set.ring->N;
    // First solution, without backlash: it tells which member is the output and which way the
    // members turn, both needed before the offset can be chosen.
    const MemberForms base = solveMembers(o, input, drives, 0, kin.drives);
    s.outputMember = base.outputMember;
    static const PlanetaryFields noFields;
    const PlanetaryFields* fields = o.as<PlanetaryFields>();
    const PlanetaryFields& f = fields ? *fields : noFields;

    // The member that pushes: the hand's, the output when driven backwards
    // from a child, else the input.
    Member driving = Member::Sun;
    // A grip counts only on this very set, and only on a sun or ring that is free to turn.
    if (hand && hand->id == s.id && (hand->member == Member::Sun || hand->member == Member::Ring) &&
        f.role(hand->member) != Role::Fixed) {
        driving = hand->member;
    } else if (kin.back.count(s.id)) {
        // The set lies on the path from the hand to the root, so motion enters through its output.
        driving = s.outputMember;
    } else {
        for (Member member : {Member::Sun, Member::Carrier, Member::Ring})
            if (f.role(member) == Role::Input) {
                driving = member;
                break;
            }
    }
    // A pushing carrier has no teeth of its own, so the side of contact is judged at the ring if
    // that is fixed, else at the sun.
    const Member reference =
        driving == Member::Carrier ? (f.role(Member::Ring) == Role::Fixed ? Member::Ring : Member::Sun) : driving;
    const double diff = formRate(base.sun, kin.dirs) - formRate(base.carrier, kin.dirs);
    // Seen from the carrier, ring and sun turn in opposite senses, hence the minus for the ring. A
    // standstill counts as the sun running forwards.
    s.loadDir = (reference == Member::Ring ? -1.0 : 1.0) * (diff < 0 ? -1.0 : 1.0);

    // The planet's play is converted into ring angle: with Np = 20 and Nr = 60, a planet lag of
    // 0.03 adds 0.01.
    s.setLag = (Np / Nr) * set.lagPlanet + set.lagRing;
    s.setRef = s.loadDir * s.setLag;
    // Without a slack entry the set rests fully against its loaded flank.
    s.setTake = s.setRef;
    if (slack) {
        auto it = slack->sets.find(s.id);
        if (it != slack->sets.end()) s.setTake = it->second;
    }
    // Solving a second time is needed only if the dead band shifts something; otherwise the first
    // solution is reused.
    const double offset = s.setLag == 0 ? 0 : s.setTake;
    const MemberForms m = offset == 0 ? base : solveMembers(o, input, drives, offset, kin.drives);
    // Output turn per radian of the ring offset, from Ns·sun + Nr·ring = (Ns + Nr)·carrier. With
    // Ns = 20 and Nr = 60, a carrier output moves by −60/80 = −0.75 and a sun output by 60/20 = 3.
    s.setGain = s.outputMember == Member::Ring      ? 1
                : s.outputMember == Member::Carrier ? -Nr / (Nr + Ns)
                                                    : Nr / Ns;
    // Strictly inside the dead band no flank touches (0). At its edge the value is +1 on the
    // loaded side and −1 on the other; the relative 1e-9 keeps rounding from making a resting set
    // float.
    if (s.setLag > 1e-9 && std::abs(s.setTake) < s.setLag * (1 - 1e-9)) s.flankSet = 0;
    else s.flankSet = s.setTake * s.loadDir >= 0 ? 1 : -1;
    // The planet's share of the take-up, in planet angle: a full take gives ±lagPlanet. The zero
    // test avoids dividing 0 by 0.
    const double q = s.setLag == 0 ? 0 : s.setTake * set.lagPlanet / s.setLag;

    s.sun = m.sun;
    s.carrier = m.carrier;
    s.ring = m.ring;
    s.planets.clear();
    for (double angle : g.angles) {
        PlanetPlacement p;
        p.phi = m.carrier;
        p.phi.c += angle;
        // The same relation as for an external child in placeTrain, with the fixed angle k
        // replaced by the planet's moving direction phi. That is why phi gets the factor 1 +
        // Ns/Np.
        p.rot = combined(1 + Ns / Np, p.phi, -Ns / Np, m.sun, kPi + kPi / Np + q);
        s.planets.push_back(std::move(p));
    }
    // Children of the set turn with this form, the output member's.
    s.rot = s.outputMember == Member::Sun ? m.sun : s.outputMember == Member::Carrier ? m.carrier : m.ring;
}

} // namespace

// Coefficients without an angle, and angles without a coefficient, are left out of the sum.
double evaluateForm(const AngleForm& form, const std::vector<double>& angles) {
    double v = form.c;
    size_t n = std::min(form.k.size(), angles.size());
    for (size_t i = 0; i < n; ++i) v += form.k[i] * angles[i];
    return v;
}

// A rate has no constant part, so form.c plays no role here.
double formRate(const AngleForm& form, const std::vector<double>& rates) {
    double v = 0;
    size_t n = std::min(form.k.size(), rates.size());
    for (size_t i = 0; i < n; ++i) v += form.k[i] * rates[i];
    return v;
}

std::optional<RackWindow> rackWindow(const Design& design, const TrainGeometry& geometry, int rackId) {
    const DesignObject* rack = design.find(rackId);
    auto rg = geometry.objects.find(rackId);
    if (!rack || rg == geometry.objects.end() || rg->second.kind != ObjectType::Rack) return std::nullopt;
    const RackFields* fields = rack->as<RackFields>();
    if (!fields) return std::nullopt;
    const double pitch = rg->second.pitch;
    RackWindow w;
    double R = 0;
    if (rack->parentId) {
        auto pg = geometry.objects.find(*rack->parentId);
        if (pg != geometry.objects.end()) R = std::max(R, pg->second.ra);
    }
    for (int childId : design.childrenOf(rackId)) {
        const DesignObject* o = design.find(childId);
        if (!o || o->connection != Connection::Mesh) continue;
        // For a gear on a rack this field is a distance along the rack, not an angle.
        double c = o->angle;
        w.lo = std::min(w.lo, c);
        w.hi = std::max(w.hi, c);
        auto cg = geometry.objects.find(o->id);
        if (cg != geometry.objects.end()) R = std::max(R, cg->second.ra);
    }
    // Leaves room beyond the outermost gears for the largest ra found among the parent and the
    // meshed children, plus one pitch.
    w.autoMargin = R + pitch;
    w.margin = fields->endMargin ? std::max(0.0, *fields->endMargin) : w.autoMargin;
    w.mode = fields->display;
    if (w.mode == RackDisplay::Length) {
        w.teeth = rg->second.teeth;
        // Centres a whole number of teeth on the gears. With lo = 0, hi = 60, pitch 6 and 10
        // teeth, k0 = 30/6 − 5 = 0 and the rack spans 0 to 60.
        w.k0 = toIndex(roundHalfUp((w.lo + w.hi) / 2 / pitch - w.teeth / 2.0, 0));
        w.x0 = w.k0 * pitch;
        w.x1 = (w.k0 + w.teeth) * pitch;
    } else {
        w.x0 = w.lo - w.margin;
        w.x1 = w.hi + w.margin;
        // However far apart its gears stand, a window shows at most kMaxWindowTeeth
        // teeth (centred in it): each tooth is outline to build and draw. The
        // window narrows to them, since the stage draws the whole window.
        const int teeth = toIndex(std::floor((w.x1 - w.x0) / pitch + 1e-9));
        // A window narrower than one pitch still shows one tooth. The 1e-9 in the floor above
        // keeps a width of exactly n pitches from counting as n − 1.
        w.teeth = std::clamp(teeth, 1, kMaxWindowTeeth);
        if (teeth > kMaxWindowTeeth) {
            const double centre = (w.x0 + w.x1) / 2, half = kMaxWindowTeeth * pitch / 2;
            w.x0 = centre - half;
            w.x1 = centre + half;
        }
    }
    return w;
}

// A rack of fixed length keeps its tooth numbers as it travels. Otherwise the window stands still
// and the numbers slide against the travel: for a window of −50 to 50, pitch 10 and 10 teeth,
// travel 0 gives −5 to 4 and travel 10 gives −6 to 3.
ToothRange rackToothRange(const RackWindow& window, double pitch, double travel) {
    ToothRange r;
    r.first = window.mode == RackDisplay::Length
                  ? window.k0
                  : toIndex(roundHalfUp(((window.x0 + window.x1) / 2 - travel) / pitch - window.teeth / 2.0, 0));
    r.last = r.first + window.teeth - 1;
    return r;
}

// Brings the travel of a fixed-length rack back into one period, so that it keeps returning under
// its gears. Other modes, or a pitch that is not positive, leave the travel as it is.
double wrapRackTravel(const RackWindow& window, double pitch, double travel) {
    if (window.mode != RackDisplay::Length || !(pitch > 0)) return travel;
    // At lowT the rack's upper end stands one pitch beyond the last gear, at highT its lower end
    // one pitch before the first. Between the two the rack reaches past its gears on both sides.
    const double lowT = window.hi + pitch - window.x1;
    const double highT = window.lo - pitch - window.x0;
    const double n = std::floor((highT - lowT) / pitch + 1e-9);
    // The jump is a whole number of pitches, so the teeth line up again afterwards. With pitch 10,
    // 20 teeth and one gear at 0, the limits are ±90 and the period 180: travel 100 becomes −80. A
    // rack too short for one pitch of free travel jumps by its full length.
    const double period = n >= 1 ? n * pitch : window.teeth * pitch;
    if (!(period > 0)) return travel;
    const double centre = (lowT + highT) / 2;
    double m = std::fmod(travel - centre + period / 2, period);
    // fmod keeps the sign of its first argument, so travel below the range needs one more period.
    if (m < 0) m += period;
    return centre + m - period / 2;
}

TrainKinematics placeTrain(const Design& design, const TrainGeometry& geometry,
                           const std::vector<std::optional<double>>& directions,
                           const std::optional<HandGrip>& hand, const PlacementSlack* slack) {
    TrainKinematics out;

    // Drives: rates and the directions used for signs.
    for (const Drive& d : design.drives) out.rpms.push_back(d.rpm);
    // A design without drives gets one standing drive, so the forms have a coefficient to work
    // with.
    if (out.rpms.empty()) out.rpms.push_back(0);
    out.drives = static_cast<int>(out.rpms.size());
    for (size_t i = 0; i < out.rpms.size(); ++i) {
        double given = i < directions.size() && directions[i] ? *directions[i] : 0;
        // A given direction wins over the drive's speed unless it is absent, zero or not finite.
        // Only the signs of the resulting rates decide the loaded flanks.
        out.dirs.push_back(given != 0 && std::isfinite(given) ? given : out.rpms[i]);
    }

    const int rootId = design.rootId;
    if (!design.find(rootId)) return out;

    // The hand path: from the hand object up to the root (not included). A
    // parent loop or a missing parent ends the walk.
    if (hand && design.find(hand->id)) {
        std::unordered_set<int> seen;
        int id = hand->id;
        const DesignObject* o = nullptr;
        while (id != rootId && (o = design.find(id)) && seen.insert(id).second) {
            // The gripped object itself belongs to the path. In these objects the child pushes its
            // parent, which reverses the loaded flank below.
            out.back.insert(id);
            if (!o->parentId) break;
            id = *o->parentId;
        }
        if (id != rootId) out.back.clear(); // the hand is not in the tree
    }

    // The root turns one to one with the first drive.
    AngleForm unit = zeroForm(out.drives);
    unit.k[0] = 1;

    // Depth first from the root; the visited set guards against loops.
    std::unordered_set<int> visited;
    std::vector<int> stack{rootId};
    while (!stack.empty()) {
        int id = stack.back();
        stack.pop_back();
        if (!visited.insert(id).second) continue;
        const DesignObject& n = *design.find(id);
        out.order.push_back(id);
        ObjectPlacement s;
        s.id = id;
        s.type = n.type;
        const bool wheel = n.type == ObjectType::Gear || n.type == ObjectType::Internal;
        AngleForm input;
        const ObjectPlacement* P = nullptr;
        if (id != rootId && n.parentId) {
            auto pit = out.states.find(*n.parentId);
            if (pit != out.states.end()) P = &pit->second;
        }
        auto geomOf = [&](int gid) -> const PartGeometry* {
            auto g = geometry.objects.find(gid);
            return g == geometry.objects.end() ? nullptr : &g->second;
        };
        // The root, and an object whose parent has no placement, stands at its own x and y and
        // turns with the first drive.
        if (!P) {
            s.x = n.x;
            s.y = n.y;
            s.level = 0;
            input = unit;
        } else if (n.connection == Connection::Axle) {
            s.x = P->attach.x;
            s.y = P->attach.y;
            s.level = P->level + 1;
            input = P->attach.rot;
            // A wheel on an axle keeps its angle as a fixed twist against the parent.
            if (wheel) input.c += n.angle;
        } else {
            s.level = P->level;
            const Attach& A = P->attach;
            const double k = n.angle;
            auto pairIt = geometry.pairs.find(id);
            const MeshPair* pair = pairIt == geometry.pairs.end() ? nullptr : &pairIt->second;
            const PartGeometry* pg = geomOf(P->id);
            const PartGeometry* cg = geomOf(id);
            if (!pair || !pg || !cg) {
                // Without the geometry of the pair there is no centre distance or ratio, so the
                // object sits on its parent's centre and turns with it.
                s.x = A.x;
                s.y = A.y;
                input = A.rot;
            } else {
                s.pairKind = pair->kind;
                const double sign = out.back.count(id) ? -1 : 1;
                double rate = formRate(A.rot, out.dirs);
                // Sense of the parent's turn; a standing parent counts as running forwards.
                const double sigma = rate > 0 ? 1 : rate < 0 ? -1 : 1;
                // Records the pair's backlash and returns the offset to add to the child's form.
                // ref is the fully loaded position; a slack entry replaces it, and flank then
                // tells whether the teeth float (0), rest on the loaded side (1) or on the other
                // (−1).
                auto takeUp = [&](double ref) {
                    s.meshLag = pair->lag.value_or(0);
                    s.meshRef = ref;
                    s.meshTake = ref;
                    if (slack) {
                        auto sp = slack->pairs.find(id);
                        if (sp != slack->pairs.end()) s.meshTake = sp->second;
                    }
                    if (s.meshLag > 1e-9 && std::abs(s.meshTake) < s.meshLag * (1 - 1e-9)) s.flank = 0;
                    else s.flank = s.meshTake * s.meshRef >= 0 ? 1 : -1;
                    return s.meshTake;
                };
                const Point centre{A.x + pair->a * std::cos(k), A.y + pair->a * std::sin(k)};
                if (wheelPair(pair->kind)) {
                    const double N1 = pg->kind == ObjectType::Gear ? pg->gear->N : pg->ring->N;
                    const double N2 = cg->kind == ObjectType::Gear ? cg->gear->N : cg->ring->N;
                    const double q = N1 / N2;
                    s.x = centre.x;
                    s.y = centre.y;
                    double lag = pair->lag.value_or(0);
                    if (pair->kind == PairKind::External) {
                        // The child turns against the parent, so trailing behind a forward parent
                        // is a positive offset. The internal pairs below turn the same way and
                        // take the opposite sign.
                        double t = takeUp(sign * sigma * lag);
                        // When the parent's angle equals k, the terms with q cancel and the child
                        // stands at k + π + π/N2, half a tooth pitch off the line back to the
                        // parent.
                        input = scaled(A.rot, -q, k + kPi + kPi / N2 + q * k + t);
                    } else if (pair->kind == PairKind::RingChild) {
                        double t = takeUp(-sign * sigma * lag);
                        // Here contact lies in the direction k + π: a parent at that angle puts
                        // the child at the same angle. In the branch below the matching direction
                        // is k.
                        input = scaled(A.rot, q, k + kPi - q * (k + kPi) + t);
                    } else {
                        double t = takeUp(-sign * sigma * lag);
                        input = scaled(A.rot, q, k - q * k + t);
                    }
                } else if (pair->kind == PairKind::RackChild) {
                    // The rack's ex runs at right angles to the line between the centres, and ey
                    // points back to the parent gear. Rack pairs take up no backlash here.
                    RackFrame f;
                    f.O = centre;
                    f.psi = k;
                    f.ex = {std::cos(k + kPi / 2), std::sin(k + kPi / 2)};
                    f.ey = {std::cos(k + kPi), std::sin(k + kPi)};
                    s.rack = f;
                    s.psi = k;
                    s.x = centre.x;
                    s.y = centre.y;
                    const double r = pg->gear->r;
                    // A rack's form is a length, not an angle: a gear with r = 15 turned by 0.1
                    // rad moves it 1.5.
                    input = scaled(A.rot, r, -r * k);
                } else { // rackParent: the gear's angle is its contact distance along the rack
                    // Relies on the parent being a rack, which has its frame and travel filled in
                    // before its children are visited.
                    const RackFrame& f = *P->rack;
                    const double c = k;
                    const double r = cg->gear->r;
                    Point at = f.O + c * f.ex + pair->a * f.ey;
                    s.x = at.x;
                    s.y = at.y;
                    s.psi = f.psi;
                    // Undoes the rolling: when the travel equals c, the gear stands at psi. The
                    // shift c/r keeps gears at different places along one rack in step with its
                    // teeth.
                    input = scaled(*P->travel, 1 / r, f.psi - c / r);
                }
            }
        }

        if (wheel) {
            s.rot = input;
            s.attach = {s.x, s.y, input};
        } else if (n.type == ObjectType::Rack) {
            // A rack not driven by a gear has no frame yet and gets one along world +x, the same
            // axes a gear pair gives for k = −π/2.
            if (!s.rack) {
                RackFrame f;
                f.O = {s.x, s.y};
                f.psi = -kPi / 2;
                f.ex = {1, 0};
                f.ey = {0, 1};
                s.rack = f;
            }
            s.rack->window = rackWindow(design, geometry, id);
            s.travel = input;
            // A rack slides without turning, so what sits on its axle gets a form that stays zero.
            s.attach = {s.x, s.y, zeroForm(out.drives)};
        } else if ((n.type == ObjectType::Chain || n.type == ObjectType::Belt) && geomOf(id)) {
            const PartGeometry& g = *geomOf(id);
            const double psi = n.angle;
            const double NA = g.NA, NB = g.NB, phiT = g.path.phiT;
            s.psi = psi;
            s.A = input;
            // Wheel B turns NA/NB times as far as A: with 12 and 24 teeth, half. The rest is its
            // constant phase, in which one unit of WA + L counts as one tooth of B, 2π/NB.
            s.B = scaled(input, NA / NB, psi + (NA / NB) * (phiT - psi) + phiT + (g.path.WA + g.path.L) * 2 * kPi / NB);
            s.chainParam = scaled(input, -1, psi - phiT);
            s.bx = s.x + g.d * std::cos(psi);
            s.by = s.y + g.d * std::sin(psi);
            s.rot = input;
            // Children hang on wheel B, at distance d from A in the direction psi, and turn with
            // it.
            s.attach = {s.bx, s.by, *s.B};
        } else if (n.type == ObjectType::Planetary && geomOf(id) && geomOf(id)->set) {
            // Reads the directions and the hand path from out, so both must be complete before the
            // walk starts.
            completePlanetary(s, n, input, *geomOf(id), design.drives, out, hand, slack);
            s.attach = {s.x, s.y, *s.rot};
        } else {
            // An object without geometry: children sit on its centre and turn
            // with its input.
            s.rot = input;
            s.attach = {s.x, s.y, input};
        }
        s.inForm = input;
        if (slack) {
            auto ph = slack->phase.find(id);
            if (ph != slack->phase.end()) s.phase = ph->second;
        }
        // Stored before the children are pushed, since they look up their parent here; s is moved
        // from and must not be read afterwards.
        out.states.emplace(id, std::move(s));

        const std::vector<int>& children = design.childrenOf(id);
        // Pushed in reverse so that the first child is popped first and out.order follows the
        // design's order.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (*it != id && !visited.count(*it)) stack.push_back(*it);
    }
    return out;
}

} // namespace cogsmith

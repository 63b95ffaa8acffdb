/*
 * Hands drive 1's torque down the train from the root and records torque, power and connection
 * forces for each placed object. computeLoads works through a stack of visits: a visit turns the
 * incoming torque into an output torque according to the object's type, loadShares splits that
 * among the children, and the link built for a child travels with its visit to become its
 * parentLink. Speeds come from the kinematics and radii from the train geometry, so both must
 * already be solved for the same design. driveNote formats the per-drive part of the result.
 */
#include "train/loads.h"

#include "document/units.h"
#include "train/planetary.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cogsmith {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

double finiteOr0(double v) { return std::isfinite(v) ? v : 0; }

// The children of an object in ascending id (never the object itself).
std::vector<const DesignObject*> childrenOf(const Design& design, int parentId) {
    std::vector<const DesignObject*> out;
    for (int id : design.childrenOf(parentId))
        if (id != parentId)
            if (const DesignObject* o = design.find(id)) out.push_back(o);
    return out;
}

// β of a helical form of any kind; 0 for spur.
double helixAngle(const Helix& helix) { return helix.spur() ? 0 : finiteOr0(helix.angle); }

// For these parent types computeLoads reads the helix from the parent of a mesh; for the others it
// reads the child's.
bool helixBearing(ObjectType type) {
    return type == ObjectType::Gear || type == ObjectType::Internal || type == ObjectType::Rack;
}

} // namespace

// Children with a set share keep it, negatives raised to 0, and the rest divide what is left
// equally: one child at 0.5 and two without a value give 0.5, 0.25, 0.25. If the set shares
// already reach 1, the others get 0.
std::map<int, double> loadShares(const Design& design, int parentId) {
    std::map<int, double> shares;
    const std::vector<const DesignObject*> children = childrenOf(design, parentId);
    double set = 0;
    int autos = 0;
    for (const DesignObject* c : children) {
        if (c->loadShare) {
            shares[c->id] = std::max(0.0, *c->loadShare);
            set += shares[c->id];
        } else {
            ++autos;
        }
    }
    const double each = autos > 0 ? std::max(0.0, 1 - set) / autos : 0;
    double total = 0;
    for (const DesignObject* c : children) {
        if (!shares.count(c->id)) shares[c->id] = each;
        total += shares[c->id];
    }
    // Scales to a sum of 1 when the shares exceed it, or when each child has a set share and they
    // fall short: 0.3 and 0.3 become 0.5 and 0.5. The tolerance ignores rounding, and a total of 0
    // is left alone, which avoids a division by zero.
    if (total > 1 + 1e-9 || (autos == 0 && total > 0))
        for (auto& [id, s] : shares) s /= total;
    return shares;
}

LoadFlow computeLoads(const Design& design, const TrainGeometry& geometry, const TrainKinematics& kin) {
    LoadFlow flow;
    const size_t driveCount = kin.rpms.size();
    flow.drives.resize(driveCount);
    // The drives list already has its full length here, so callers can index it even when nothing
    // is placed.
    if (kin.order.empty() || driveCount == 0) return flow;
    const int rootId = kin.order.front();

    // 1. Input torque of drive 1.
    const Drive* drive1 = design.drives.empty() ? nullptr : &design.drives[0];
    const LoadMode mode = drive1 ? drive1->loadMode : LoadMode::Torque;
    const double value = drive1 ? finiteOr0(drive1->loadValue) : 0;
    const double omega1 = std::abs(kin.rpms[0] * kTwoPi / 60);
    const auto root = kin.states.find(rootId);
    const bool rootTurns = root != kin.states.end() && root->second.rot.has_value();
    double input = 0;
    // Torque is power over angular speed: 100 W at 60 rpm is 100 / 6.283, about 15.9 N·m. A
    // standing drive or a root without rotation gets 0 instead of a division by zero. The speed is
    // taken without sign, so the torque keeps the sign of the entered value.
    if (mode == LoadMode::Power) input = omega1 > 1e-12 && rootTurns ? value / omega1 : 0;
    else input = value;
    flow.drives[0].torque = input;
    flow.drives[0].power = input * omega1;

    auto geomOf = [&](int id) -> const PartGeometry* {
        auto g = geometry.objects.find(id);
        return g == geometry.objects.end() ? nullptr : &g->second;
    };
    std::vector<double> omegas(driveCount);
    for (size_t i = 0; i < driveCount; ++i) omegas[i] = kin.rpms[i] * kTwoPi / 60;

    // 2. Down the tree, children ascending.
    struct Visit {
        int id;
        double T, F;
        std::optional<LoadLink> parentLink;
    };
    std::vector<Visit> stack{{rootId, input, 0, std::nullopt}};
    while (!stack.empty()) {
        Visit v = std::move(stack.back());
        stack.pop_back();
        // An object already loaded is not visited again, so the walk ends even if the parent links
        // form a loop.
        if (flow.byId.count(v.id)) continue;
        const DesignObject* object = design.find(v.id);
        auto st = kin.states.find(v.id);
        if (!object || st == kin.states.end()) continue;
        const ObjectPlacement& s = st->second;
        const ObjectType type = object->type;
        const PartGeometry* g = geomOf(v.id);
        ObjectLoad& load = flow.byId[v.id];
        load.Tin = v.T;
        load.Fin = v.F;
        load.Tout = v.T;
        load.parentLink = v.parentLink;
        if ((type == ObjectType::Chain || type == ObjectType::Belt) && g && g->path.RA > 0) {
            const double RA = g->path.RA, RB = g->path.RB;
            // Torque in N·m over a radius in mm needs the factor 1000 to give newtons: 10 N·m on
            // RA = 50 pulls with 200 N and loads the shaft with 400 N. With RB = 100 the second
            // wheel passes on 20 N·m.
            load.tension = std::abs(v.T) / RA * 1000;
            load.TB = v.T * RB / RA;
            load.shaftLoad = 2 * *load.tension;
            load.Tout = *load.TB;
        }
        // 3. Power through the object's own rotation (a rack has none).
        if (type != ObjectType::Rack && s.rot) load.power = v.T * formRate(*s.rot, omegas);
        const PlanetaryFields* planetary = object->as<PlanetaryFields>();
        if (planetary && g && g->set && g->set->sun && g->set->ring && s.sun && s.carrier && s.ring) {
            // Member torques stand in fixed ratios 1 : Nr/Ns : −(1 + Nr/Ns).
            const PlanetarySet& set = *g->set;
            // With Ns = 20 and Nr = 60, q is 3 and the factors are 1 : 3 : −4, which sum to zero
            // as equilibrium without friction demands.
            const double q = static_cast<double>(set.ring->N) / set.sun->N;
            Member inputMember = Member::Sun;
            // The first member with the Input role wins, in this order; the sun stands in when
            // none has it.
            for (Member member : {Member::Sun, Member::Carrier, Member::Ring})
                if (planetary->role(member) == Role::Input) {
                    inputMember = member;
                    break;
                }
            auto factor = [&](Member m) { return m == Member::Sun ? 1.0 : m == Member::Ring ? q : -(1 + q); };
            auto formOf = [&](Member m) -> const AngleForm& {
                return m == Member::Sun ? *s.sun : m == Member::Ring ? *s.ring : *s.carrier;
            };
            // Dividing by the input member's own factor gives the sun torque. 8 N·m on the carrier
            // with q = 3 gives −2 on the sun, −6 on the ring and 8 back on the carrier.
            const double f = factor(inputMember);
            ObjectLoad::Members m{v.T / f, q * v.T / f, -(1 + q) * v.T / f};
            auto torqueOf = [&](Member member) {
                return member == Member::Sun ? m.sun : member == Member::Ring ? m.ring : m.carrier;
            };
            load.members = m;
            load.outputMember = s.outputMember == Member::None ? Member::Ring : s.outputMember;
            // The sun's working radius in metres. The sun torque acts there through n planets,
            // which are taken to share it equally.
            const double rw = set.sun->rb / std::cos(set.alphaW) / 1000;
            load.planetForce = rw > 0 && set.n > 0 ? std::abs(m.sun) / (rw * set.n) : 0;
            // Replaces the power set above: the incoming torque acts on the input member, so it
            // must be multiplied by that member's speed.
            load.power = v.T * formRate(formOf(inputMember), omegas);
            // The member torques act on the set from outside; what the set hands on is the
            // opposite of its output member's.
            load.Tout = -torqueOf(load.outputMember);
            // A second drive on a member carries the torque the fixed ratios ask of it.
            for (size_t i = 1; i < design.drives.size() && i < flow.drives.size(); ++i) {
                const Drive& d = design.drives[i];
                if (d.objectId != v.id || d.member == Member::None || planetary->role(d.member) != Role::Input2)
                    continue;
                const double torque = torqueOf(d.member);
                const double power = torque * formRate(formOf(d.member), omegas);
                flow.drives[i].torque = torque;
                flow.drives[i].power = power;
                flow.drives[i].required = DriveLoad::Required{torque, power};
            }
        }

        // 4. Each child with its share.
        const std::map<int, double> shares = loadShares(design, v.id);
        // Collected in ascending id and pushed in reverse below, so that the stack hands out the
        // lowest id first.
        std::vector<Visit> next;
        for (const DesignObject* c : childrenOf(design, v.id)) {
            if (!kin.states.count(c->id)) continue;
            LoadLink link;
            link.childId = c->id;
            link.share = shares.count(c->id) ? shares.at(c->id) : 0;
            link.kind = std::string(connectionName(c->connection));
            // Default for an axle, or for a mesh without pair geometry: the child gets its share
            // of the torque unchanged.
            double Tc = link.share * load.Tout, Fc = 0;
            auto pairIt = geometry.pairs.find(c->id);
            const PartGeometry* cg = geomOf(c->id);
            if (c->connection == Connection::Mesh && pairIt != geometry.pairs.end() && g && cg) {
                const MeshPair& pair = pairIt->second;
                const double tanA = std::tan(pair.alphaW);
                double Ft = 0;
                if (pair.kind == PairKind::RackChild) {
                    // A rack child takes a force and no torque. It arrives as the rack's Fin, from
                    // which the rack's own children are loaded in the RackParent case.
                    Ft = g->r > 0 ? link.share * load.Tout / (g->r / 1000) : 0;
                    Fc = Ft;
                    Tc = 0;
                } else if (pair.kind == PairKind::RackParent) {
                    Ft = link.share * v.F;
                    Tc = Ft * cg->r / 1000;
                } else {
                    const double cosA = std::cos(pair.alphaW);
                    // Working pitch radii in metres. Both wheels feel the same tangential force,
                    // so torque grows with the radius: base radii 20 and 40 turn 5 N·m into 10
                    // N·m.
                    const double rw1 = g->rb / cosA / 1000, rw2 = cg->rb / cosA / 1000;
                    Ft = rw1 > 0 ? link.share * load.Tout / rw1 : 0;
                    Tc = Ft * rw2;
                }
                const Helix& use = helixBearing(type) ? object->helix : c->helix;
                link.forces = true;
                link.Ft = Ft;
                link.Fr = Ft * tanA;
                const double axial = Ft * std::tan(helixAngle(use));
                // Double and herringbone teeth cancel their thrust within the wheel, so no axial
                // force is reported, yet each half still presses at an angle and Fn below includes
                // that component.
                link.Fa = use.form == HelixForm::Helical ? axial : 0;
                link.balanced = use.form == HelixForm::Double || use.form == HelixForm::Herringbone;
                link.Fn = std::sqrt(Ft * Ft + link.Fr * link.Fr + axial * axial);
            }
            link.T = Tc;
            load.links.push_back(link);
            next.push_back({c->id, Tc, Fc, link});
        }
        for (auto it = next.rbegin(); it != next.rend(); ++it) stack.push_back(std::move(*it));
    }
    return flow;
}

std::string driveNote(const Design& design, const LoadFlow& loads, int driveIndex) {
    if (driveIndex < 0 || static_cast<size_t>(driveIndex) >= loads.drives.size()) return "";
    UnitContext ctx;
    ctx.unitSystem = design.settings.unitSystem == UnitSystem::Imperial ? "imperial" : "metric";
    auto both = [&](double torque, double power) {
        return formatQuantity(std::abs(torque), Quantity::Torque, ctx, 3) + " · " +
               formatQuantity(std::abs(power), Quantity::Power, ctx, 2);
    };
    const DriveLoad& d = loads.drives[static_cast<size_t>(driveIndex)];
    // Signs are dropped in the text. Later drives get one only if computeLoads found a required
    // load for them on a planetary member.
    if (driveIndex == 0) return "Input: " + both(d.torque, d.power);
    if (d.required) return "Coupled to Drive 1: " + both(d.required->torque, d.required->power);
    return "";
}

} // namespace cogsmith

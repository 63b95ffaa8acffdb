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

struct Child {
    int id = 0;
    const Json* object = nullptr;
};

std::vector<Child> childrenOf(const Document& doc, int parentId) {
    std::vector<Child> out;
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_object()) return out;
    const Json& objects = doc["objects"];
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        const Json& o = it.value();
        if (!o.is_object() || !o.contains("parentId") || !o["parentId"].is_number()) continue;
        const int id = integerOr(o, "id", 0);
        if (o["parentId"].get<int>() == parentId && id != parentId) out.push_back({id, &o});
    }
    std::sort(out.begin(), out.end(), [](const Child& a, const Child& b) { return a.id < b.id; });
    return out;
}

// {form, β}: β is 0 unless the form is helical of some kind.
struct HelixUse {
    std::string form = "spur";
    double beta = 0;
};
HelixUse helixOf(const Json* o) {
    HelixUse h;
    if (!o || !o->contains("helix") || !(*o)["helix"].is_object()) return h;
    const Json& helix = (*o)["helix"];
    h.form = stringOr(helix, "form", "spur");
    if (h.form != "spur") h.beta = finiteOr0(numberOr(helix, "angle", 0));
    return h;
}

bool helixBearing(const std::string& type) { return type == "gear" || type == "internal" || type == "rack"; }

} // namespace

std::map<int, double> loadShares(const Document& doc, int parentId) {
    std::map<int, double> shares;
    const std::vector<Child> children = childrenOf(doc, parentId);
    double set = 0;
    int autos = 0;
    for (const Child& c : children) {
        const Json& v = c.object->contains("loadShare") ? (*c.object)["loadShare"] : Json();
        if (v.is_number() && std::isfinite(v.get<double>())) {
            shares[c.id] = std::max(0.0, v.get<double>());
            set += shares[c.id];
        } else {
            ++autos;
        }
    }
    const double each = autos > 0 ? std::max(0.0, 1 - set) / autos : 0;
    double total = 0;
    for (const Child& c : children) {
        if (!shares.count(c.id)) shares[c.id] = each;
        total += shares[c.id];
    }
    if (total > 1 + 1e-9 || (autos == 0 && total > 0))
        for (auto& [id, s] : shares) s /= total;
    return shares;
}

LoadFlow computeLoads(const Document& doc, const TrainGeometry& geometry, const TrainKinematics& kin) {
    LoadFlow flow;
    const size_t driveCount = kin.rpms.size();
    flow.drives.resize(driveCount);
    if (kin.order.empty() || driveCount == 0) return flow;
    const int rootId = kin.order.front();

    // 1. Input torque of drive 1.
    const Json* drive1 = doc.contains("drives") && doc["drives"].is_array() && !doc["drives"].empty()
                             ? &doc["drives"][0]
                             : nullptr;
    std::string mode = "torque";
    double value = 0;
    if (drive1 && drive1->is_object() && drive1->contains("load") && (*drive1)["load"].is_object()) {
        mode = stringOr((*drive1)["load"], "mode", "torque");
        value = finiteOr0(numberOr((*drive1)["load"], "value", 0));
    }
    const double omega1 = std::abs(kin.rpms[0] * kTwoPi / 60);
    const auto root = kin.states.find(rootId);
    const bool rootTurns = root != kin.states.end() && root->second.rot.has_value();
    double input = 0;
    if (mode == "power") input = omega1 > 1e-12 && rootTurns ? value / omega1 : 0;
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
        if (flow.byId.count(v.id)) continue;
        const Json* object = findObject(doc, v.id);
        auto st = kin.states.find(v.id);
        if (!object || st == kin.states.end()) continue;
        const ObjectPlacement& s = st->second;
        const std::string type = stringOr(*object, "type", "");
        const PartGeometry* g = geomOf(v.id);
        ObjectLoad& load = flow.byId[v.id];
        load.Tin = v.T;
        load.Fin = v.F;
        load.Tout = v.T;
        load.parentLink = v.parentLink;
        if ((type == "chain" || type == "belt") && g && g->path.RA > 0) {
            const double RA = g->path.RA, RB = g->path.RB;
            load.tension = std::abs(v.T) / RA * 1000;
            load.TB = v.T * RB / RA;
            load.shaftLoad = 2 * *load.tension;
            load.Tout = *load.TB;
        }
        // 3. Power through the object's own rotation (a rack has none).
        if (type != "rack" && s.rot) load.power = v.T * formRate(*s.rot, omegas);
        if (type == "planetary" && g && g->set && g->set->sun && g->set->ring && s.sun && s.carrier && s.ring) {
            // Member torques stand in fixed ratios 1 : Nr/Ns : −(1 + Nr/Ns).
            const PlanetarySet& set = *g->set;
            const double q = static_cast<double>(set.ring->N) / set.sun->N;
            static const Json noRoles = Json::object();
            const Json& roles = object->contains("roles") && (*object)["roles"].is_object() ? (*object)["roles"] : noRoles;
            std::string inputMember = "sun";
            for (const char* member : {"sun", "carrier", "ring"})
                if (stringOr(roles, member, "") == "input") {
                    inputMember = member;
                    break;
                }
            auto factor = [&](const std::string& m) { return m == "sun" ? 1.0 : m == "ring" ? q : -(1 + q); };
            auto formOf = [&](const std::string& m) -> const AngleForm& {
                return m == "sun" ? *s.sun : m == "ring" ? *s.ring : *s.carrier;
            };
            const double f = factor(inputMember);
            ObjectLoad::Members m{v.T / f, q * v.T / f, -(1 + q) * v.T / f};
            auto torqueOf = [&](const std::string& name) {
                return name == "sun" ? m.sun : name == "ring" ? m.ring : m.carrier;
            };
            load.members = m;
            load.outputMember = s.outputMember.empty() ? "ring" : s.outputMember;
            const double rw = set.sun->rb / std::cos(set.alphaW) / 1000;
            load.planetForce = rw > 0 && set.n > 0 ? std::abs(m.sun) / (rw * set.n) : 0;
            load.power = v.T * formRate(formOf(inputMember), omegas);
            load.Tout = -torqueOf(load.outputMember);
            // A second drive on a member carries the torque the fixed ratios ask of it.
            const Json& drives = doc.contains("drives") && doc["drives"].is_array() ? doc["drives"] : noRoles;
            for (size_t i = 1; drives.is_array() && i < drives.size() && i < flow.drives.size(); ++i) {
                const Json& d = drives[i];
                if (!d.is_object() || !d.contains("target") || !d["target"].is_object()) continue;
                const std::string member = stringOr(d["target"], "member", "");
                if (integerOr(d["target"], "objectId", -1) != v.id || stringOr(roles, member.c_str(), "") != "input2")
                    continue;
                const double torque = torqueOf(member);
                const double power = torque * formRate(formOf(member), omegas);
                flow.drives[i].torque = torque;
                flow.drives[i].power = power;
                flow.drives[i].required = DriveLoad::Required{torque, power};
            }
        }

        // 4. Each child with its share.
        const std::map<int, double> shares = loadShares(doc, v.id);
        std::vector<Visit> next;
        for (const Child& c : childrenOf(doc, v.id)) {
            if (!kin.states.count(c.id)) continue;
            LoadLink link;
            link.childId = c.id;
            link.share = shares.count(c.id) ? shares.at(c.id) : 0;
            link.kind = stringOr(*c.object, "connection", "");
            double Tc = link.share * load.Tout, Fc = 0;
            auto pairIt = geometry.pairs.find(c.id);
            const PartGeometry* cg = geomOf(c.id);
            if (link.kind == "mesh" && pairIt != geometry.pairs.end() && g && cg) {
                const MeshPair& pair = pairIt->second;
                const double tanA = std::tan(pair.alphaW);
                double Ft = 0;
                if (pair.kind == "rackChild") {
                    Ft = g->r > 0 ? link.share * load.Tout / (g->r / 1000) : 0;
                    Fc = Ft;
                    Tc = 0;
                } else if (pair.kind == "rackParent") {
                    Ft = link.share * v.F;
                    Tc = Ft * cg->r / 1000;
                } else {
                    const double cosA = std::cos(pair.alphaW);
                    const double rw1 = g->rb / cosA / 1000, rw2 = cg->rb / cosA / 1000;
                    Ft = rw1 > 0 ? link.share * load.Tout / rw1 : 0;
                    Tc = Ft * rw2;
                }
                const std::string ptype = stringOr(*object, "type", "");
                const HelixUse ph = helixOf(object), ch = helixOf(c.object);
                const HelixUse& use = helixBearing(ptype) ? ph : ch;
                link.forces = true;
                link.Ft = Ft;
                link.Fr = Ft * tanA;
                const double axial = Ft * std::tan(use.beta);
                link.Fa = use.form == "helical" ? axial : 0;
                link.balanced = use.form == "double" || use.form == "herringbone";
                link.Fn = std::sqrt(Ft * Ft + link.Fr * link.Fr + axial * axial);
            }
            link.T = Tc;
            load.links.push_back(link);
            next.push_back({c.id, Tc, Fc, link});
        }
        for (auto it = next.rbegin(); it != next.rend(); ++it) stack.push_back(std::move(*it));
    }
    return flow;
}

std::string driveNote(const Document& doc, const LoadFlow& loads, int driveIndex) {
    if (driveIndex < 0 || static_cast<size_t>(driveIndex) >= loads.drives.size()) return "";
    UnitContext ctx;
    if (doc.contains("settings") && doc["settings"].is_object())
        ctx.unitSystem = stringOr(doc["settings"], "unitSystem", "metric");
    auto both = [&](double torque, double power) {
        return formatQuantity(std::abs(torque), Quantity::Torque, ctx, 3) + " · " +
               formatQuantity(std::abs(power), Quantity::Power, ctx, 2);
    };
    const DriveLoad& d = loads.drives[static_cast<size_t>(driveIndex)];
    if (driveIndex == 0) return "Input: " + both(d.torque, d.power);
    if (d.required) return "Coupled to Drive 1: " + both(d.required->torque, d.required->power);
    return "";
}

} // namespace cogsmith

/*
 * Moves the train in time: it advances the drive angles, reads speeds from the placed objects and
 * works out the play taken up between meshing wheels. The play solver gives each object a
 * coordinate, the drive 1 angle at which it would stand without play, and lets it trail its
 * neighbour within a dead band. Motion starts at the root, or at an object held by hand and from
 * there up to the root, then spreads down the tree. The coordinates are remembered in PlayMemory,
 * so results depend on earlier calls. updateLostMotion runs the solver and places the train again
 * with its result.
 */
#include "train/motion.h"

#include "document/units.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>
#include <unordered_set>

namespace cogsmith {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

double finiteOr0(double v) { return std::isfinite(v) ? v : 0; }

// k[0] when the form depends on drive 1 alone and noticeably so.
std::optional<double> singleDriveCoefficient(const AngleForm& form) {
    // Coefficients {−0.5, 0} give −0.5, while {1, 0.25} give nothing, because one coordinate
    // cannot describe an object that two drives move.
    if (form.k.empty()) return std::nullopt;
    for (size_t i = 1; i < form.k.size(); ++i)
        if (std::abs(form.k[i]) > 1e-12) return std::nullopt;
    // Written as a negated comparison so that NaN is refused too; callers divide by the result.
    if (!(std::abs(form.k[0]) >= 1e-12)) return std::nullopt;
    return form.k[0];
}

bool hasPlay(const ObjectPlacement& s) {
    return s.pairKind && wheelPair(*s.pairKind);
}

// clamp(v, c, w), telling which end pinned it: +1 at c + w, −1 at c − w, 0 inside.
struct Pinned {
    double value = 0;
    int side = 0;
};
Pinned pin(double v, double c, double w) {
    // With v = 5, c = 3 and w = 1 the value is held at 4, side +1. A zero width returns c whatever
    // v is, which is how objects without play follow rigidly.
    if (v >= c + w) return {c + w, 1};
    if (v <= c - w) return {c - w, -1};
    return {v, 0};
}

// Zero counts as positive, so a product of signs cannot wipe out a lag.
double signOf(double v) { return v < 0 ? -1 : 1; }

// The parent stays empty for the root. Planetary nodes need their own flag because they carry two
// coordinates, one for the input side and one for the output side.
struct TreeNode {
    std::optional<int> parent;
    bool planetary = false;
    std::vector<int> children;
};

// Types without a backlash field count as 0.
double backlashOf(const DesignObject& o) {
    if (auto* f = o.as<GearFields>()) return f->backlash;
    if (auto* f = o.as<InternalFields>()) return f->backlash;
    if (auto* f = o.as<PlanetaryFields>()) return f->backlash;
    return 0;
}

} // namespace

void advanceDrives(const Design& design, DriveAngles& angles, double dt, double speed, const RateFunction& rate) {
    const size_t n = std::min(angles.size(), design.drives.size());
    for (size_t i = 0; i < n; ++i) {
        const double rpm = finiteOr0(design.drives[i].rpm);
        const double f = rate ? rate(static_cast<int>(i), dt * speed) : 1.0;
        // Adds to the angle without wrapping it, since the coordinates of the play solver are
        // compared with it across turns. 60 rpm over 0.5 s at speed 2 adds one full turn, 2π, when
        // no rate function is given.
        angles[i] += rpm * kTwoPi / 60 * dt * speed * f;
    }
}

double objectRpm(const ObjectPlacement& placement, const std::vector<double>& rpms) {
    if (placement.type == ObjectType::Rack || !placement.rot) return 0;
    return formRate(*placement.rot, rpms);
}

double rackSpeed(const ObjectPlacement& placement, const std::vector<double>& rpms) {
    if (placement.type != ObjectType::Rack || !placement.travel) return 0;
    // Travel is per radian, so 2π converts revolutions: 20 mm per radian at 10 rpm is about 1257
    // mm per minute.
    return kTwoPi * formRate(*placement.travel, rpms);
}

std::string directionText(double rpm) {
    if (rpm > 1e-9) return "↺ CCW";
    if (rpm < -1e-9) return "↻ CW";
    return "";
}

std::string ratioText(double ratio) {
    const double r = std::abs(ratio);
    // Catches zero and infinite ratios before the reciprocal below. A ratio of exactly 1 takes the
    // last branch.
    if (r == 0 || !std::isfinite(r)) return "—";
    if (r > 1) return formatNumber(r, 2) + ":1";
    return "1:" + formatNumber(1 / r, 2);
}

std::optional<double> driveRpmForObjectSpeed(const TrainKinematics& kin, int objectId, int driveIndex,
                                             double wanted) {
    auto it = kin.states.find(objectId);
    if (it == kin.states.end() || driveIndex < 0 || !std::isfinite(wanted)) return std::nullopt;
    const ObjectPlacement& s = it->second;
    if (s.type == ObjectType::Rack || !s.rot) return std::nullopt; // a travel, not a speed
    const auto idx = static_cast<size_t>(driveIndex);
    if (idx >= s.rot->k.size()) return std::nullopt;
    const double k = s.rot->k[idx];
    if (!(std::abs(k) >= 1e-12)) return std::nullopt; // held still by this drive
    // Treats this drive as the sole source of the speed: with k = −0.5, a wanted 30 rpm needs −60
    // rpm.
    return wanted / k;
}

bool lostMotionActive(const Design& design) {
    if (!design.settings.lostMotion) return false;
    for (const DesignObject& o : design.objects())
        if (backlashOf(o) > 0) return true;
    return false;
}

// A coordinate c means an object angle of S · c plus its fixed offset, so an angular lag becomes a
// band of lag / |S| in coordinates. Each object keeps its previous coordinate until the neighbour
// that drives it pushes the band against it. The takes record how much of the play is used, as a
// signed angle between −lag and +lag for a remembered object. play is read for the previous state
// and replaced at the end.
Slack solveLostMotion(const Design& design, const TrainKinematics& kin, PlayMemory& play, const DriveAngles& angles,
                      const std::optional<HandGrip>& hand, std::optional<double> handCoordinate) {
    Slack slack;
    PlayMemory next;
    if (kin.order.empty()) {
        play = next;
        return slack;
    }
    // The placed tree: parents and children in ascending id.
    std::unordered_map<int, TreeNode> tree;
    tree.reserve(kin.order.size());
    for (int id : kin.order) {
        TreeNode& node = tree[id];
        if (const DesignObject* o = design.find(id)) {
            node.planetary = o->type == ObjectType::Planetary;
            node.parent = o->parentId;
        }
    }
    const int rootId = kin.order.front();
    tree[rootId].parent.reset();
    // Objects whose parent is not placed are left out of the tree walk and get no coordinate
    // there.
    for (int id : kin.order)
        if (id != rootId && tree[id].parent && tree.count(*tree[id].parent)) tree[*tree[id].parent].children.push_back(id);
    for (auto& entry : tree) std::sort(entry.second.children.begin(), entry.second.children.end());

    auto prevOf = [&](int id) -> std::optional<double> {
        auto p = play.ids.find(id);
        if (p == play.ids.end()) return std::nullopt;
        return p->second;
    };
    // S of an object that takes part (of its input side for a planetary set).
    auto coefficient = [&](int id) -> std::optional<double> {
        auto s = kin.states.find(id);
        if (s == kin.states.end()) return std::nullopt;
        return singleDriveCoefficient(s->second.inForm);
    };
    auto lagOf = [&](int id) {
        const ObjectPlacement& s = kin.states.at(id);
        return hasPlay(s) ? s.meshLag : 0.0;
    };

    std::unordered_map<int, double> coords;
    std::unordered_map<int, double> takes;
    std::unordered_map<int, double> setCoords, setTakes;

    // A planetary set's output side from its input side c: both meshes as one
    // dead band. False when the set cannot take part (its branch ends).
    auto solveSet = [&](int id, double c) {
        const ObjectPlacement& s = kin.states.at(id);
        if (!s.rot) return false;
        const std::optional<double> kOut = singleDriveCoefficient(*s.rot);
        const double gain = s.setGain;
        if (!kOut || !(std::abs(gain) > 0) || !std::isfinite(gain)) return false;
        auto prev = play.sets.find(id);
        if (prev == play.sets.end()) {
            // First solve of a set: the output starts offset by its reference take, converted from
            // an angle to a coordinate by gain / kOut.
            setCoords[id] = c + gain * s.setRef / *kOut;
            setTakes[id] = s.setRef;
            return true;
        }
        const Pinned x = pin(prev->second, c, std::abs(gain * s.setLag / *kOut));
        const double sign = signOf(*kOut) * signOf(gain);
        setCoords[id] = x.value;
        // At the ends the take is exactly the lag, free of rounding; inside the band it is
        // converted back from the coordinate difference. The two signs account for a negative kOut
        // or gain.
        setTakes[id] = x.side > 0 ? sign * s.setLag : x.side < 0 ? -sign * s.setLag : *kOut * (x.value - c) / gain;
        return true;
    };

    // 1. The hand path, from the hand object to the root.
    if (hand && handCoordinate && std::isfinite(*handCoordinate) && tree.count(hand->id)) {
        // The walk fills separate maps that are adopted only if it reaches the root. A failure
        // halfway leaves no trace, and drive 1 then leads as usual.
        std::unordered_map<int, double> hc, ht, hsc, hst;
        bool ok = true;
        int q = hand->id;
        std::optional<double> Sq = coefficient(q);
        if (!Sq || tree[q].planetary) ok = false;
        double u = *handCoordinate;
        if (ok) hc[q] = u;
        std::unordered_set<int> seen{q};
        while (ok && q != rootId) {
            // Stops at a missing parent or at one already passed, so a loop in the parent links
            // cannot trap the walk.
            const auto parent = tree[q].parent;
            if (!parent || !tree.count(*parent) || !seen.insert(*parent).second) {
                ok = false;
                break;
            }
            const bool set = tree[*parent].planetary;
            const double lag = lagOf(q);
            const double w = lag / std::abs(*Sq);
            std::optional<double> prev;
            // Going up, a set is entered from its output side, so the remembered output coordinate
            // is compared here and the input one further down.
            if (!set) prev = prevOf(*parent);
            else if (auto ps = play.sets.find(*parent); ps != play.sets.end()) prev = ps->second;
            // Here the child drives and the parent waits in the band around it. Without memory the
            // parent starts at the child's coordinate, with no play taken up.
            const Pinned x = pin(prev.value_or(u), u, w);
            if (hasPlay(kin.states.at(q)))
                ht[q] = x.side > 0 ? -signOf(*Sq) * lag : x.side < 0 ? signOf(*Sq) * lag : *Sq * (u - x.value);
            q = *parent;
            u = x.value;
            if (set) {
                // Driven backwards through the set: its output side is x, and
                // its input side waits out the set's single dead band.
                const ObjectPlacement& ps = kin.states.at(q);
                const std::optional<double> kOut = ps.rot ? singleDriveCoefficient(*ps.rot) : std::nullopt;
                const double gain = ps.setGain;
                if (!kOut || !(std::abs(gain) > 0) || !std::isfinite(gain)) {
                    ok = false;
                    break;
                }
                hsc[q] = u;
                // The same offset as in the forward first solve, subtracted this time because the
                // input is sought from the output.
                const double seed = gain * ps.setRef / *kOut;
                const Pinned y = pin(prevOf(q).value_or(u - seed), u, std::abs(gain * ps.setLag / *kOut));
                const double sign = signOf(*kOut) * signOf(gain);
                hst[q] = y.side > 0 ? -sign * ps.setLag : y.side < 0 ? sign * ps.setLag : *kOut * (u - y.value) / gain;
                u = y.value;
            }
            hc[q] = u;
            // The root has no mesh above it, so its own coefficient is not needed.
            if (q == rootId) break;
            Sq = coefficient(q);
            if (!Sq) ok = false;
        }
        if (ok && q == rootId) {
            coords = std::move(hc);
            takes = std::move(ht);
            setCoords = std::move(hsc);
            setTakes = std::move(hst);
            // The root's coordinate is the drive 1 angle that matches the hand; updateLostMotion
            // writes it back to the drive.
            slack.theta = coords[rootId];
            slack.handled = true;
        }
    }

    // 2. The root follows drive 1 unless the hand moved it.
    if (!coords.count(rootId)) coords[rootId] = angles.empty() ? 0.0 : angles[0];

    // 3. Forward pass, depth first, children ascending; an object without a
    // coordinate ends its branch.
    std::vector<int> stack{rootId};
    while (!stack.empty()) {
        const int id = stack.back();
        stack.pop_back();
        // Children of a set follow its output side, which must therefore be solved before they
        // are. Sets on the hand path already have it.
        if (tree[id].planetary && !setCoords.count(id) && !solveSet(id, coords.at(id))) continue;
        const double c = tree[id].planetary ? setCoords.at(id) : coords.at(id);
        const auto& children = tree[id].children;
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            const int child = *it;
            // Objects on the hand path keep their coordinates but are still pushed, so that their
            // side branches are solved.
            if (!coords.count(child)) {
                const std::optional<double> S = coefficient(child);
                if (!S) continue;
                const ObjectPlacement& s = kin.states.at(child);
                const double lag = lagOf(child);
                const std::optional<double> prev = prevOf(child);
                if (!prev) {
                    // First solve: fully taken up on the load flank.
                    const double ref = hasPlay(s) ? s.meshRef : 0.0;
                    // The reference take divided by S turns an angle into a coordinate; without
                    // play the child simply copies c.
                    coords[child] = c + ref / *S;
                    if (hasPlay(s)) takes[child] = ref;
                } else {
                    // With S = −0.5 and a lag of 0.01 the band is 0.02 wide on each side. A child
                    // remembered at 1.00 whose parent is now at 1.05 is dragged to 1.03, side −1,
                    // and its take is +0.01.
                    const Pinned x = pin(*prev, c, lag / std::abs(*S));
                    coords[child] = x.value;
                    if (hasPlay(s))
                        takes[child] = x.side > 0 ? signOf(*S) * lag
                                       : x.side < 0 ? -signOf(*S) * lag
                                                    : *S * (x.value - c);
                }
            }
            stack.push_back(child);
        }
    }

    // 4, 5. Report and remember.
    for (const auto& [id, v] : coords) {
        slack.phase[id] = v;
        next.ids[id] = v;
    }
    for (const auto& [id, t] : takes) slack.pairs[id] = t;
    for (const auto& [id, v] : setCoords) next.sets[id] = v;
    for (const auto& [id, t] : setTakes) slack.sets[id] = t;
    // The memory is replaced, not merged: an object that got no coordinate this time starts again
    // as a first solve when it returns.
    play = std::move(next);
    return slack;
}

LostMotionUpdate updateLostMotion(MotionState& state, std::optional<double> handCoordinate) {
    LostMotionUpdate out;
    if (!state.design || !state.geometry) return out;
    const Design& design = *state.design;
    if (lostMotionActive(design)) {
        // Solves on the kinematics of the last placement, whose coefficients and lags must belong
        // to the current design.
        Slack slack = solveLostMotion(design, state.kinematics, state.play, state.angles, state.hand, handCoordinate);
        if (slack.theta) {
            if (state.angles.empty()) state.angles.push_back(0);
            // Drive 1 takes over the hand's position, so motion continues from there without a
            // jump after release.
            state.angles[0] = *slack.theta;
            out.theta = slack.theta;
        }
        out.handCarried = slack.handled;
        // The placement reads slack through a pointer, so it must come before slack is moved into
        // the state.
        state.kinematics = placeTrain(design, *state.geometry, state.dirs, state.hand, &slack);
        state.slack = std::move(slack);
        return out;
    }
    out.active = false;
    // Runs once after lost motion is switched off: it forgets the play and places the train
    // without it. Later calls find no slack and leave the kinematics as they are.
    if (state.slack) {
        state.play.clear();
        state.slack.reset();
        state.kinematics = placeTrain(design, *state.geometry, state.dirs, state.hand, nullptr);
    }
    return out;
}

} // namespace cogsmith

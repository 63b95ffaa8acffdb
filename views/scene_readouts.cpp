/*
 * Builds the text lines that tell how far things have turned and how many teeth or rollers are
 * engaged. hudLines looks the selected id up in the design, the kinematics and the geometry; if
 * one of them lacks it, the drives are listed instead. Otherwise the kind of part picks the
 * branch, and the turns and rack travel in the branches come from turned, which handles both lost
 * motion and ordinary drive angles. Nothing is stored between calls, so the result depends only on
 * the arguments.
 */
#include "views/scene_readouts.h"

#include "document/numbers.h"
#include "document/units.h"
#include "train/planetary.h"
#include "views/scene_overlays.h"

#include <cmath>
#include <numbers>

namespace cogsmith {
namespace {

constexpr double kPi = std::numbers::pi;

// How far a form has turned since rest: an object that carries a lost-motion
// phase has turned by drive 1's share of it.
double turned(const std::optional<AngleForm>& form, const ObjectPlacement& s, const DriveAngles& angles) {
    if (!form) return 0;
    // With a phase present the drive angles are not consulted: k[0] of 0.5 and a phase of 2 give
    // 1. An empty k counts as 0.
    if (s.phase) return (form->k.empty() ? 0 : form->k[0]) * *s.phase;
    return evaluateForm(*form, angles) - form->c;
}

std::string turns(const std::optional<AngleForm>& form, const ObjectPlacement& s, const DriveAngles& angles) {
    // Angles are in radians, so 3π reads as 1.5 turns.
    return twoDecimals(turned(form, s, angles) / (2 * kPi)) + " rev";
}

// Returns a reference into s, so s must outlive the result. A member other than Sun or Ring gets
// the carrier's form.
const std::optional<AngleForm>& memberForm(const ObjectPlacement& s, Member member) {
    if (member == Member::Sun) return s.sun;
    if (member == Member::Ring) return s.ring;
    return s.carrier;
}

} // namespace

std::vector<std::string> hudLines(const Design& design, std::optional<int> selected, const TrainGeometry& geometry,
                                  const TrainKinematics& kinematics, const DriveAngles& angles) {
    std::vector<std::string> lines;
    const DesignObject* object = selected ? design.find(*selected) : nullptr;
    auto state = selected ? kinematics.states.find(*selected) : kinematics.states.end();
    auto geo = selected ? geometry.objects.find(*selected) : geometry.objects.end();
    // An id can be selected yet missing from one of the three sources; this test comes before the
    // iterators are dereferenced below.
    if (!object || state == kinematics.states.end() || geo == geometry.objects.end()) {
        for (size_t i = 0; i < design.drives.size(); ++i) {
            // A drive without an entry in angles reads as 0 turns, and drives are numbered from 1
            // in the text.
            const double angle = i < angles.size() ? angles[i] : 0;
            std::string line = "D";
            line += std::to_string(i + 1);
            line += ' ';
            line += twoDecimals(angle / (2 * kPi));
            line += " rev";
            lines.push_back(line);
        }
        return lines;
    }
    UnitContext units;
    units.quantity = Quantity::Length;
    units.unitSystem = std::string(unitSystemName(design.settings.unitSystem));

    // One object as a line of its own.
    auto describe = [&](int id) -> std::string {
        // Looks the id up afresh, because it also serves the parent and children of the selection.
        // An id without state or geometry, or a kind not handled here, gives an empty string.
        auto s = kinematics.states.find(id);
        auto g = geometry.objects.find(id);
        if (s == kinematics.states.end() || g == geometry.objects.end()) return {};
        std::string out = "#";
        out += std::to_string(id);
        out += ' ';
        const PartGeometry& G = g->second;
        if (G.kind == ObjectType::Gear && G.gear) return out + std::to_string(G.gear->N) + "T " + turns(s->second.rot, s->second, angles);
        if (G.kind == ObjectType::Internal && G.ring) return out + std::to_string(G.ring->N) + "T " + turns(s->second.rot, s->second, angles);
        if (G.kind == ObjectType::Rack && s->second.travel)
            return out + "rack travel " +
                   formatQuantity(turned(s->second.travel, s->second, angles), Quantity::Length, units, 1);
        if (G.kind == ObjectType::Planetary)
        {
            const std::string output(memberName(s->second.outputMember));
            return out + output + " " + turns(memberForm(s->second, s->second.outputMember), s->second, angles);
        }
        if (G.kind == ObjectType::Chain || G.kind == ObjectType::Belt) return out + "B " + turns(s->second.B, s->second, angles);
        return {};
    };

    const ObjectPlacement& s = state->second;
    const PartGeometry& G = geo->second;
    const int id = *selected;
    if (G.kind == ObjectType::Gear || G.kind == ObjectType::Internal || G.kind == ObjectType::Rack) {
        lines.push_back(describe(id));
        std::vector<int> meshes;
        // A pair is keyed by the child's id. The selection's own id therefore stands for the mesh
        // with its parent, and each child's id below for the mesh with that child.
        if (object->connection == Connection::Mesh && geometry.pairs.count(id)) {
            if (const DesignObject* parent = design.parentOf(*object)) lines.push_back(describe(parent->id));
            meshes.push_back(id);
        }
        for (int child : design.childrenOf(id)) {
            const DesignObject* c = design.find(child);
            if (!c || c->connection != Connection::Mesh || !geometry.pairs.count(child)) continue;
            lines.push_back(describe(child));
            meshes.push_back(child);
        }
        if (!meshes.empty()) {
            // Contacts are counted over the collected meshes together, so a gear between two
            // others shows one total for both.
            const int n = meshOverlay(design, geometry, kinematics, angles, meshes).contactCount;
            lines.push_back(std::to_string(n) + " tooth pair" + (n == 1 ? "" : "s") + " in contact");
        }
    } else if (G.kind == ObjectType::Planetary) {
        for (Member member : {Member::Sun, Member::Carrier, Member::Ring})
            lines.push_back(std::string(memberName(member)) + " " + turns(memberForm(s, member), s, angles));
        if (G.set) lines.push_back(std::to_string(countSetContacts(*G.set, s, angles, kinematics.dirs)) + " contacts");
    } else if (G.kind == ObjectType::Chain || G.kind == ObjectType::Belt) {
        // A flat belt has no teeth to report, so it gets neither tooth counts nor the engaged
        // line.
        const bool flat = G.kind == ObjectType::Belt && G.flat;
        auto wheel = [&](const char* side, double N, const std::optional<AngleForm>& form) {
            std::string line = side;
            line += ' ';
            if (!flat) line += fixedNumber(N, 0) + "T ";
            lines.push_back(line + turns(form, s, angles));
        };
        wheel("A", G.NA, s.A);
        wheel("B", G.NB, s.B);
        if (!flat && G.count > 0 && G.path.uA > 0) {
            // Rollers (belt teeth) sitting in a seat of either wheel.
            const double start = (s.chainParam ? evaluateForm(*s.chainParam, angles) : 0) / G.path.uA;
            int seated = 0;
            for (int j = 0; j < G.count; ++j) {
                // fmod keeps the sign of its first argument, so running backwards gives negatives:
                // with 40 rollers, -2.5 stays -2.5 and becomes 37.5 by adding the count.
                double at = std::fmod(start + j, static_cast<double>(G.count));
                if (at < 0) at += G.count;
                const WrapPath& P = G.path;
                // Both ranges are half-open, so a roller on a boundary is counted once. With WA
                // 10, L 5 and WB 12, positions in [0, 10) and [15, 27) count; 12 and 30 do not.
                if (at < P.WA || (at >= P.WA + P.L && at < P.WA + P.L + P.WB)) ++seated;
            }
            lines.push_back(std::to_string(seated) + " of " + std::to_string(G.count) +
                            (G.kind == ObjectType::Chain ? " rollers seated" : " belt teeth engaged"));
        }
    }
    return lines;
}

} // namespace cogsmith

/*
 * Turns a worm, screw or bevel gear pair into a model for drawing: frames, turning rates and
 * phases, play, meshes and face decorations. A request is written as a text key and checked
 * against the last model built; on a miss makePairModel picks the builder for the pair's type. The
 * builders compute the motion at once but only install functions for meshes and faces, which run
 * when called and hold their own copies of the inputs. Meshes collect in a store that copies of a
 * model share. Both the store and the last model are guarded by a mutex that is released while
 * anything is being built.
 */
#include "mesh/pair_model.h"

#include "curves/label_layout.h"
#include "document/units.h"
#include "geometry/external_gear.h"
#include "mesh/bevel_gear.h"
#include "mesh/screw_gear.h"
#include "mesh/worm_gear.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>
#include <sstream>
#include <string>
#include <utility>

namespace cogsmith {

constexpr double kPi = std::numbers::pi;

// Holds the two build functions and every mesh made so far, keyed by member and tolerance. Entries
// are not evicted, so each new tolerance adds a mesh that lives as long as the store.
struct PairModel::MeshStore {
    std::array<std::function<MeshData(double)>, 2> build;
    std::map<std::pair<int, double>, std::shared_ptr<const MeshData>> meshes;
    std::mutex lock;

    // The member indexes the build array unchecked, so callers must pass 0 or 1. The tolerance is
    // raised to 1e-4 before it becomes part of the key, so requests for 0 and 0.00005 share one
    // entry.
    std::shared_ptr<const MeshData> get(int member, double tol) {
        tol = std::max(1e-4, tol);
        const std::pair<int, double> key{member, tol};
        {
            std::lock_guard<std::mutex> hold(lock);
            auto found = meshes.find(key);
            if (found != meshes.end()) return found->second;
        }
        // Built without the lock, so a slow mesh doesn't hold up requests for others. Two threads
        // may then build the same mesh; emplace keeps the first one stored and both callers
        // receive that one.
        auto mesh = std::make_shared<const MeshData>(build[static_cast<size_t>(member)](tol));
        std::lock_guard<std::mutex> hold(lock);
        return meshes.emplace(key, std::move(mesh)).first->second;
    }
};

namespace {

constexpr double kMmPerInch = 25.4;

// Creates the store and wraps it in one mesh function per member. The wrappers capture the store
// rather than the model, so they stay valid when the model is moved, copied or destroyed. They
// return a copy of the mesh, whereas PairModel::mesh hands out the shared one.
void install(PairModel& model, std::function<MeshData(double)> first, std::function<MeshData(double)> second) {
    model.store = std::make_shared<PairModel::MeshStore>();
    model.store->build = {std::move(first), std::move(second)};
    for (int member = 0; member < 2; ++member) {
        std::shared_ptr<PairModel::MeshStore> store = model.store;
        model.meshes[static_cast<size_t>(member)] = [store, member](double tol) { return *store->get(member, tol); };
    }
}

std::string decimals2(double v) { return formatNumber(v, 2); }

// Grows with the module up to a cap: module 3 gives 1 * 0.7 = 0.7, and from module 4.5 on the
// result stays at 1.05.
double labelSize(double module) { return std::min(1.5, module / 3) * 0.7; }

// Fits the text between the two radii and returns its strokes. A label that can't be fitted, or is
// fitted to nothing, yields no strokes, so a small face simply goes unlabelled.
std::vector<Polyline> labelStrokes(const std::string& text, double inner, double outer, double sMax,
                                   std::optional<double> preferred) {
    const auto fitted = fitLabel(text, labelBands(inner, outer, std::nullopt, std::nullopt), sMax, preferred);
    if (!fitted || fitted->text.empty() || !(fitted->size > 0) || !(fitted->radius > 0)) return {};
    return layoutArcText(fitted->text, fitted->radius, fitted->size, kPi / 2).lines;
}

std::vector<FaceGuide> guides(double rf, double rb, double r, double ra) {
    return {{FaceGuideKind::Root, rf}, {FaceGuideKind::Base, rb}, {FaceGuideKind::Ref, r}, {FaceGuideKind::Tip, ra}};
}

// The face of a wheel or a screw gear at z, its guides from the outline
// without backlash.
FaceDecor wheelFace(const GearOutline& g, double module, double z, double twist, double bore,
                    const std::string& label) {
    FaceDecor face;
    face.z = z;
    face.twist = twist;
    face.spec.guides = guides(g.rf, g.rb, g.r, g.ra);
    face.spec.marker = FaceMarker{{g.r, 0}, 0.39 * module};
    // The bore limits the label only if it leaves more than 0.8 inside the root circle; otherwise
    // the band starts at the centre. With rf = 10, a bore of 18 gives 9, while a bore of 19 gives
    // 0.
    const double inner = bore > 0 && bore / 2 < g.rf - 0.8 ? bore / 2 : 0;
    const double size = labelSize(module);
    face.spec.label = labelStrokes(label, inner, g.rf, size, 0.85 * g.rf - 3 * size);
    // Proportional to the reference radius between fixed ends: r = 20 gives 2.4, r = 10 is raised
    // to 1.6 and r = 50 is held at 4.
    face.spec.mark = std::max(1.6, std::min(4.0, 0.12 * g.r));
    return face;
}

GearOutline plainWheel(int N, double module, double alpha) {
    GearParams p;
    p.N = N;
    p.m = module;
    p.alpha = alpha;
    return externalGearOutline(p);
}

} // namespace

// Composes name, size, tooth count, diameter and pressure angle. Member 0 is the first of the
// pair; any other value is treated as the second.
std::string pairLabelText(const GearPair& pair, int member, UnitSystem units) {
    const std::string name(pairMemberName(pair.type(), member));
    double m = pair.module;
    std::string count;
    double diameter = 0;
    if (const WormFields* w = pair.worm()) {
        count = member == 0 ? "Z=" + std::to_string(w->starts) : "N=" + std::to_string(w->N);
        diameter = member == 0 ? w->d1 : m * w->N;
    } else if (const ScrewFields* f = pair.screw()) {
        const ScrewSolution s = screwSolution(pair);
        count = "N=" + std::to_string(member == 0 ? f->N1 : f->N2);
        diameter = member == 0 ? s.d1 : s.d2;
    } else if (pair.bevel()) {
        const BevelMember g = bevelSolution(pair).gears[member == 0 ? 0 : 1];
        count = "N=" + std::to_string(g.N);
        diameter = 2 * g.R * std::sin(g.delta);
        // A bevel label shows the member's own module from the solution, not the one in the pair
        // record.
        m = g.m;
    }
    const std::string pa = " PA=" + decimals2(pair.pressureAngle * 180 / kPi);
    // Imperial labels give the diameter in inches and 25.4 / m in place of the module, so m = 2.54
    // reads P=10.
    if (units == UnitSystem::Imperial)
        return name + " " + count + " Pitch D=" + formatNumber(diameter / kMmPerInch, 3) +
               " P=" + decimals2(kMmPerInch / m) + pa;
    return name + " M" + decimals2(m) + " " + count + " D=" + decimals2(diameter) + "mm" + pa;
}

// Each angle is linear in theta. The builders here give member 0 a rate of 1, so theta is the turn
// of the first member and the second follows by its ratio.
std::array<double, 2> PairModel::rots(double theta) const {
    return {turns[0].phase + turns[0].rate * theta, turns[1].phase + turns[1].rate * theta};
}

// Turns the frame by phi about its own Z axis, then places it at its origin. The matrix is stored
// column by column: X in 0 to 2, Y in 4 to 6, Z in 8 to 10, origin in 12 to 14. At phi = 90° the
// first column becomes Y and the second becomes -X.
PairMatrix pairPlacement(const PairFrame& f, double phi) {
    const double c = std::cos(phi), s = std::sin(phi);
    PairMatrix m{};
    for (int i = 0; i < 3; ++i) {
        m[static_cast<size_t>(i)] = f.X[static_cast<size_t>(i)] * c + f.Y[static_cast<size_t>(i)] * s;
        m[static_cast<size_t>(4 + i)] = -f.X[static_cast<size_t>(i)] * s + f.Y[static_cast<size_t>(i)] * c;
        m[static_cast<size_t>(8 + i)] = f.Z[static_cast<size_t>(i)];
        m[static_cast<size_t>(12 + i)] = f.origin[static_cast<size_t>(i)];
    }
    m[15] = 1;
    return m;
}

std::array<PairMatrix, 2> PairModel::place(double theta) const {
    const std::array<double, 2> angles = rots(theta);
    return {pairPlacement(frames[0], angles[0]), pairPlacement(frames[1], angles[1])};
}

// A bad member number or a model without a store gives an empty mesh, never a null pointer.
// Without `at`, the model's own tolerance is used.
std::shared_ptr<const MeshData> PairModel::mesh(int member, std::optional<double> at) const {
    if (!store || member < 0 || member > 1) return std::make_shared<const MeshData>();
    return store->get(member, at.value_or(tol));
}

PairModel wormPair(const GearPair& pair, double tol) {
    const WormFields w = pair.worm() ? *pair.worm() : WormFields{};
    const WormSolution s = wormSolution(pair);
    PairModel model;
    model.type = PairType::Worm;
    model.solution = s;
    model.tol = tol;
    model.selfLocking = s.selfLocking;
    model.frames = crossedFrames(s.a);
    // The wheel's phase is half a tooth pitch less a quarter turn: for N = 40 that is 4.5° - 90° =
    // -85.5°.
    model.turns = {MemberTurn{1, 0}, MemberTurn{-s.h * s.ratio, kPi / w.N - kPi / 2}};
    // A full worm turn advances one lead, so the backlash becomes the same fraction of a turn: 0.1
    // on a lead of 10 gives about 0.063 rad.
    model.play = 2 * kPi * pair.backlash / s.lead;

    const bool throated = w.wheel == WormWheel::Throated;
    install(
        model, [pair](double t) { return wormOfPair(pair, t).mesh; },
        [pair, throated](double t) { return throated ? throatedWheel(pair, t).mesh : cylindricalWormWheel(pair, t); });

    // Units arrive with each call, so switching them needs no new model. The tolerance is the one
    // the model was made with, whatever tolerance a mesh is later requested at.
    model.faces = [pair, w, s, tol](const FaceContext& context) {
        const double m = pair.module;
        const WormSection section = wormSection(w.starts, m, pair.pressureAngle, w.d1, w.hand, tol);
        const WormEnds ends = wormEnds(section, {w.shaftD, w.shaftLen}, pair.bore1);
        const double L = w.length;
        const double size = labelSize(m);

        FaceDecor top;
        top.z = L / 2;
        // The decoration turns with the thread section at its height, so the two ends, at L / 2
        // and -L / 2, get opposite twists.
        top.twist = section.rate * L / 2;
        top.spec.guides = guides(section.rf, section.rb, section.r1, section.ra);
        top.spec.marker = FaceMarker{{section.r1, 0}, 0.39 * m};
        // The label starts outside the shaft when there is one, since the shaft covers the middle
        // of the face; otherwise it starts at the bore.
        const double inner = ends.shaftD > 0 ? ends.shaftD / 2 : ends.bore / 2;
        top.spec.label =
            labelStrokes(pairLabelText(pair, 0, context.units), inner, section.rf, size, std::nullopt);
        FaceDecor bottom;
        bottom.z = -L / 2;
        bottom.twist = -section.rate * L / 2;
        bottom.flip = true;
        bottom.spec.guides = top.spec.guides;

        PairFaces faces;
        if (ends.shaftD > 0) {
            FaceDecor shaftEnd;
            shaftEnd.z = L / 2 + ends.shaftLen;
            shaftEnd.twist = top.twist;
            shaftEnd.spec.mark = std::max(1.6, std::min(4.0, 0.3 * ends.shaftD));
            faces[0] = {top, bottom, shaftEnd};
        } else {
            // Without a shaft the centre mark goes on the top face itself. It has to be set before
            // the list below copies `top`.
            top.spec.mark = std::max(1.6, std::min(4.0, 0.12 * section.r1));
            faces[0] = {top, bottom};
        }

        const GearOutline g = plainWheel(w.N, m, pair.pressureAngle);
        const double b = w.wheel == WormWheel::Throated ? throatedFaceUsed(pair) : w.faceWidth;
        const double rate = s.h * std::tan(s.gamma) / s.r2;
        faces[1] = {wheelFace(g, m, b / 2, rate * b / 2, pair.bore2, pairLabelText(pair, 1, context.units))};
        return faces;
    };
    return model;
}

PairModel screwPair(const GearPair& pair, double tol) {
    const ScrewFields f = pair.screw() ? *pair.screw() : ScrewFields{};
    const ScrewSolution s = screwSolution(pair);
    PairModel model;
    model.type = PairType::Screw;
    model.solution = s;
    model.tol = tol;
    model.frames = crossedFrames(s.a);
    model.turns = {MemberTurn{1, 0}, MemberTurn{-s.h * s.ratio, s.h * kPi / f.N2 - kPi / 2}};
    // With equal helix angles the cosines cancel and this is backlash over the first pitch radius:
    // 0.1 with d1 = 40 gives 0.005 rad.
    model.play = (pair.backlash / 2) * (std::cos(s.beta1) + std::cos(s.beta2)) / ((s.d1 / 2) * std::cos(s.beta1));
    install(
        model, [pair](double t) { return screwGearMesh(pair, 0, t); },
        [pair](double t) { return screwGearMesh(pair, 1, t); });

    model.faces = [pair, s, tol](const FaceContext& context) {
        PairFaces faces;
        for (int i = 0; i < 2; ++i) {
            const ScrewMember member = screwMember(pair, i);
            const GearOutline g = screwGearOutline(pair, i, tol, false);
            // Twist per unit of height at the reference radius. For h = 1, a helix of 45° and r =
            // 20 it is 0.05, so a face 5 above the middle is turned by 0.25 rad.
            const double rate = s.h * std::tan(member.beta) / g.r;
            faces[static_cast<size_t>(i)] = {wheelFace(g, pair.module, member.faceWidth / 2,
                                                       rate * member.faceWidth / 2, member.bore,
                                                       pairLabelText(pair, i, context.units))};
        }
        return faces;
    };
    return model;
}

namespace {

// The guide circles of a bevel member on one sphere, each a face of its own
// at its height.
void bevelGuides(std::vector<FaceDecor>& faces, const BevelMember& member, const BevelProfile& cones, double rho,
                 bool toe) {
    const std::pair<FaceGuideKind, double> circles[] = {{FaceGuideKind::Root, cones.df},
                                                        {FaceGuideKind::Base, cones.db},
                                                        {FaceGuideKind::Ref, member.delta},
                                                        {FaceGuideKind::Tip, cones.da}};
    for (const auto& circle : circles) {
        FaceDecor face;
        // A cone of half angle d meets the sphere of radius rho at height rho * cos(d) in a circle
        // of radius rho * sin(d). For rho = 50 and 30° that is 43.3 and 25, so differing cone
        // angles put the circles at differing heights.
        face.z = rho * std::cos(circle.second);
        face.twist = bevelTwist(member, rho);
        face.flip = toe;
        face.spec.guides = {{circle.first, rho * std::sin(circle.second)}};
        faces.push_back(std::move(face));
    }
}

// The flat face carrying a bevel member's marker, label and centre mark: the
// band from the bore to rOut.
FaceDecor bevelLabelFace(const BevelMember& member, const BevelBlank& blank, double z, double twist, bool flip,
                         double rOut, const std::string& label) {
    FaceDecor face;
    face.z = z;
    face.twist = twist;
    face.flip = flip;
    const double m = member.m, rIn = blank.boreR;
    // The marker needs a band wider than 1.2 modules, which keeps its centre at least 0.6 modules
    // from the bore and from rOut. With m = 2, rIn = 5 and rOut = 7.5, the wish for 5.9 gives way
    // to 6.2.
    if (rOut - rIn > 1.2 * m) face.spec.marker = FaceMarker{{std::max(rIn + 0.6 * m, rOut - 0.8 * m), 0}, 0.39 * m};
    face.spec.label = labelStrokes(label, rIn, rOut - 1.3 * m, labelSize(m), std::nullopt);
    face.spec.mark = std::max(1.6, std::min(4.0, 0.12 * rOut));
    return face;
}

} // namespace

PairModel bevelPair(const GearPair& pair, double tol) {
    const BevelSolution s = bevelSolution(pair);
    PairModel model;
    model.type = PairType::Bevel;
    model.solution = s;
    model.tol = tol;
    model.frames = {s.gears[0].frame, s.gears[1].frame};
    model.turns = {MemberTurn{1, s.gears[0].rot0}, MemberTurn{s.sign * s.ratio, s.gears[1].rot0}};
    const BevelMember& pinion = s.gears[0];
    // Backlash over the pinion's pitch radius at the outer end: R = 50 and delta = 30° give 25, so
    // 0.1 becomes 0.004 rad.
    model.play = pair.backlash / (pinion.R * std::sin(pinion.delta));
    install(
        model, [s](double t) { return bevelSolid(s.gears[0], t).mesh; },
        [s](double t) { return bevelSolid(s.gears[1], t).mesh; });

    model.faces = [pair, s](const FaceContext& context) {
        PairFaces faces;
        for (int i = 0; i < 2; ++i) {
            const BevelMember& member = s.gears[static_cast<size_t>(i)];
            const BevelProfile cones = bevelCones(member);
            const BevelBlank blank = bevelBlank(member, cones);
            std::vector<FaceDecor>& list = faces[static_cast<size_t>(i)];
            bevelGuides(list, member, cones, member.R, false);
            bevelGuides(list, member, cones, blank.rhoIn, true);
            const std::string label = pairLabelText(pair, i, context.units);
            // The pinion carries its label on the back and the other gear on its toe, which is
            // flipped. Each uses the twist of the sphere at its own end, so the marker turns with
            // the teeth there.
            if (i == 0)
                list.push_back(bevelLabelFace(member, blank, blank.zBack, bevelTwist(member, member.R), false,
                                              blank.rBack, label));
            else
                list.push_back(bevelLabelFace(member, blank, blank.zToe, bevelTwist(member, blank.rhoIn), true,
                                              blank.rIn, label));
        }
        return faces;
    };
    return model;
}

namespace {

// The typed record as text, its id left out: equal texts make equal models.
std::string identity(const GearPair& pair) {
    // A field that affects the model must be written here too; if it is left out, changing it
    // alone would return the previous model.
    std::ostringstream out;
    // Seventeen significant digits tell any two different finite doubles apart, so even the
    // smallest edit changes the key.
    out.precision(17);
    out << static_cast<int>(pair.type()) << '|' << pair.module << '|' << pair.pressureAngle << '|' << pair.bore1
        << '|' << pair.bore2 << '|' << pair.backlash;
    if (const WormFields* w = pair.worm())
        out << '|' << w->starts << '|' << w->N << '|' << w->d1 << '|' << static_cast<int>(w->hand) << '|'
            << w->length << '|' << w->faceWidth << '|' << static_cast<int>(w->wheel) << '|' << w->shaftD << '|'
            << w->shaftLen;
    if (const BevelFields* b = pair.bevel())
        out << '|' << b->N1 << '|' << b->N2 << '|' << b->shaftAngle << '|' << b->faceWidth << '|'
            << static_cast<int>(b->teeth) << '|' << b->spiralAngle << '|' << static_cast<int>(b->hand) << '|'
            << b->offset;
    if (const ScrewFields* f = pair.screw())
        out << '|' << f->N1 << '|' << f->N2 << '|' << f->helix << '|' << static_cast<int>(f->hand) << '|'
            << f->face1 << '|' << f->face2;
    return out.str();
}

// Remembers a single model. Alternating between two pairs or two tolerances therefore rebuilds on
// every switch, meshes included, because each model has its own store.
struct LastModel {
    std::mutex lock;
    std::string key;
    double tol = -1;
    std::shared_ptr<const PairModel> model;
};

LastModel& lastModel() {
    static LastModel last;
    return last;
}


// Shared by both forms of pairModel: `key` names the record.
std::shared_ptr<const PairModel> rememberedPairModel(const std::string& key, double tol,
                                                     const std::function<GearPair()>& read) {
    LastModel& last = lastModel();
    {
        std::lock_guard<std::mutex> hold(last.lock);
        if (last.model && last.key == key && last.tol == tol) return last.model;
    }
    // Reading and building happen only on a miss and outside the lock. If either throws, the
    // remembered model stays. When two threads miss together, each returns its own model and the
    // later one to finish is remembered.
    std::shared_ptr<const PairModel> model = makePairModel(read(), tol);
    std::lock_guard<std::mutex> hold(last.lock);
    // Key, tolerance and model change under one lock, so no lookup can match a new key to an old
    // model. Callers still holding the old model keep it alive.
    last.key = key;
    last.tol = tol;
    last.model = model;
    return model;
}

} // namespace

// Returns null for a type value outside the three cases; a null result is never served from
// memory, so such a request comes back here each time.
std::shared_ptr<const PairModel> makePairModel(const GearPair& pair, double tol) {
    switch (pair.type()) {
    case PairType::Worm: return std::make_shared<const PairModel>(wormPair(pair, tol));
    case PairType::Screw: return std::make_shared<const PairModel>(screwPair(pair, tol));
    case PairType::Bevel: return std::make_shared<const PairModel>(bevelPair(pair, tol));
    }
    return nullptr;
}

std::shared_ptr<const PairModel> pairModel(const GearPair& pair, double tol) {
    // The prefixes keep typed and JSON keys from matching each other. Capturing the pair by
    // reference is enough because `read` is finished before this call returns.
    return rememberedPairModel("typed:" + identity(pair), tol, [&pair] { return pair; });
}

std::shared_ptr<const PairModel> pairModel(const Json& record, double tol) {
    // The whole written record is the key, so any difference in its text is a miss, and the record
    // is parsed only then.
    return rememberedPairModel("json:" + writeJson(record), tol, [&record] { return readPair(record); });
}

} // namespace cogsmith

/*
 * Checks the decorations that go with each part (guide circles or lines, centre mark, marker and
 * label) against the sources that must agree with them. The fixture builds one train, places it,
 * and asks for the decorations of one object at a time from its design, geometry and placed state.
 * Some tests compare these with the placed marks and labels of the export or with the geometry's
 * own radii. The last one compares them with the class names and attributes found in the 2D scene
 * tree. Part order matters throughout, because parts and decorations are paired by index.
 */
#include "views/part_decor.h"

#include "exchange/export_parts.h"
#include "support/train_document.h"
#include "train/planetary.h"
#include "views/scene.h"
#include "views/scene_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace cogsmith {
namespace {

constexpr double kPi = std::numbers::pi;

// Computes the decorations afresh on each call from the design, the geometry and the placed
// states, so place() has to run first and again after an edit. The id must exist: the result of
// find is dereferenced unchecked, and at() throws for an unknown key.
struct Train : testing_support::PlacedTrain {
    std::vector<PartDecor> decors(int id, bool labels = true) const {
        return objectDecors(*design.find(id), geometry.objects.at(id), kin.states.at(id), design.settings.unitSystem,
                            labels);
    }
};

// One object of every type hanging off the default gear; the planetary set
// has four planets.
Train mixedTrain() {
    Train t;
    // The tests address the objects by these literal ids, with 1 for the default gear, so
    // renumbering here breaks their expectations.
    t.add(2, "planetary", 1, "axle")["planets"] = 4;
    t.add(3, "chain", 1, "axle");
    t.add(4, "belt", 1, "axle");
    t.add(5, "internal", 1, "mesh");
    t.add(6, "rack", 1, "mesh", kPi / 2);
    t.place();
    return t;
}

// The label as the stage writes it: path data of its strokes.
std::string labelPath(const std::vector<Polyline>& strokes) {
    // The strokes are joined in order with nothing between them, so two labels compare equal only
    // if stroke order and written coordinates both match.
    std::string d;
    for (const Polyline& line : strokes) d += polylinePathData(line, false);
    return d;
}

// Rotates about the part's own origin first, then translates. With rot a quarter turn and the pose
// at (10, 0), the point (1, 0) goes to (0, 1) and lands at (10, 1).
Point mapped(const PartPose& pose, Point p) {
    const double c = std::cos(pose.rot), s = std::sin(pose.rot);
    return {pose.x + p.x * c - p.y * s, pose.y + p.x * s + p.y * c};
}

TEST(ObjectDecors, OnePerExportedPartWithItsMarkAndLabel) {
    Train t = mixedTrain();
    for (int id : t.kin.order) {
        std::vector<ExportPart> parts;
        CollectFlags flags;
        flags.belts = true;
        // Chain links and belt strips are exported but have no decoration of their own, so they
        // are dropped before the counts are compared. The remaining order must be that of the
        // decorations, since the loop below pairs them by index.
        for (ExportPart& p : collectExportParts(t.doc, t.design, t.geometry, t.kin, PartSelection::list({id}), {}, flags))
            if (!std::holds_alternative<LinkSpec>(p.source) && !std::holds_alternative<BeltStripSpec>(p.source))
                parts.push_back(std::move(p));
        const std::vector<PartDecor> decors = t.decors(id);
        ASSERT_EQ(decors.size(), parts.size()) << "object " << id;
        for (size_t i = 0; i < parts.size(); ++i) {
            const ExportPart& p = parts[i];
            const PartDecor& d = decors[i];
            // The exported cross has the decor's half-length (none on a rack).
            if (p.marks.empty()) {
                EXPECT_EQ(d.markHalf, 0) << p.name;
            } else {
                // The first mark stroke runs from end to end of the cross, hence twice the
                // half-length. A distance does not change with the pose, so no mapping is needed
                // here.
                EXPECT_NEAR(std::hypot(p.marks[0][1].x - p.marks[0][0].x, p.marks[0][1].y - p.marks[0][0].y),
                            2 * d.markHalf, 1e-9)
                    << p.name;
            }
            // The exported label is the decor's, placed.
            ASSERT_EQ(d.label.size(), p.labels.size()) << p.name;
            for (size_t k = 0; k < d.label.size(); ++k) {
                ASSERT_EQ(d.label[k].size(), p.labels[k].size()) << p.name;
                for (size_t j = 0; j < d.label[k].size(); ++j) {
                    // The decoration keeps its label in the part's own coordinates while the
                    // export has already applied the pose, so the point is mapped before
                    // comparing.
                    const Point q = mapped(p.pose, d.label[k][j]);
                    EXPECT_NEAR(q.x, p.labels[k][j].x, 1e-9) << p.name;
                    EXPECT_NEAR(q.y, p.labels[k][j].y, 1e-9) << p.name;
                }
            }
        }
    }
}

TEST(ObjectDecors, GearAndInternalGearShowAllFourGuidesAndTheirMarker) {
    Train t = mixedTrain();
    const std::vector<GuideKind> kinds{GuideKind::Root, GuideKind::Base, GuideKind::Ref, GuideKind::Tip};

    const GearOutline& G = *t.geometry.objects.at(1).gear;
    const std::vector<PartDecor> gear = t.decors(1);
    ASSERT_EQ(gear.size(), 1u);
    const double gearRadii[] = {G.rf, G.rb, G.r, G.ra};
    ASSERT_EQ(gear[0].guides.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(gear[0].guides[i].kind, kinds[i]);
        // Exact equality, without a tolerance: the guide must carry the outline's own radius, not
        // one worked out again.
        EXPECT_EQ(gear[0].guides[i].r, gearRadii[i]);
    }
    EXPECT_DOUBLE_EQ(gear[0].markHalf, 0.12 * 15); // 15 teeth, module 2
    ASSERT_TRUE(gear[0].marker);
    // The marker sits on the reference circle at angle zero in the gear's own coordinates.
    EXPECT_EQ(gear[0].marker->centre.x, G.r);
    EXPECT_EQ(gear[0].marker->centre.y, 0);
    EXPECT_DOUBLE_EQ(gear[0].marker->r, 0.39 * 2);
    EXPECT_EQ(gear[0].marker->member, PartMember::Body);
    EXPECT_FALSE(gear[0].marker->fixed);
    EXPECT_TRUE(gear[0].rackGuides.empty());

    // An internal gear's marker sits half a pitch on, between tip and root.
    const InternalGearOutline& R = *t.geometry.objects.at(5).ring;
    const std::vector<PartDecor> ring = t.decors(5);
    ASSERT_EQ(ring.size(), 1u);
    ASSERT_EQ(ring[0].guides.size(), 4u);
    const double ringRadii[] = {R.rf, R.rb, R.r, R.ra};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(ring[0].guides[i].kind, kinds[i]);
        EXPECT_EQ(ring[0].guides[i].r, ringRadii[i]);
    }
    ASSERT_TRUE(ring[0].marker);
    const Point m = ring[0].marker->centre;
    // One pitch is 2π / N, so half a pitch is π / N.
    EXPECT_NEAR(std::atan2(m.y, m.x), kPi / R.N, 1e-12);
    EXPECT_NEAR(std::hypot(m.x, m.y), (R.ra + R.rf) / 2, 1e-12);
    EXPECT_FALSE(ring[0].label.empty());
}

TEST(ObjectDecors, PlanetsFollowThePlacementAndTheirMarkersAreFixed) {
    Train t = mixedTrain();
    const std::vector<PartDecor> set = t.decors(2);
    // The number of planets comes from the placed state, while their shape is the single planet
    // outline in the geometry. This confirms that the four requested were placed before the parts
    // are counted.
    ASSERT_EQ(t.kin.states.at(2).planets.size(), 4u);
    ASSERT_EQ(set.size(), 6u); // ring, sun, 4 planets
    const PartMember members[] = {PartMember::Ring, PartMember::Sun, PartMember::Planet,
                                  PartMember::Planet, PartMember::Planet, PartMember::Planet};
    for (size_t i = 0; i < set.size(); ++i) {
        ASSERT_TRUE(set[i].marker) << i;
        EXPECT_EQ(set[i].marker->member, members[i]) << i;
        // Ring and sun take indices 0 and 1, so planets start at 2.
        const bool planet = i >= 2;
        EXPECT_EQ(set[i].marker->fixed, planet) << i;
        EXPECT_EQ(set[i].guides.empty(), planet) << i; // ring and sun: root, ref, tip
    }
    EXPECT_EQ(set[0].markHalf, 3);
    EXPECT_EQ(set[2].marker->centre.x, t.geometry.objects.at(2).set->planet->r);
}

TEST(ObjectDecors, LabelsOnlyWhenAskedAndOnlyWhereThePartCarriesOne) {
    Train t = mixedTrain();
    EXPECT_FALSE(t.decors(1, true)[0].label.empty());
    for (int id : t.kin.order)
        for (const PartDecor& d : t.decors(id, false)) EXPECT_TRUE(d.label.empty()) << "object " << id;
    // The chain set is labelled on its wheel with more teeth (A: 18 against
    // 12); belt wheels carry none.
    const std::vector<PartDecor> chain = t.decors(3);
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_FALSE(chain[0].label.empty());
    EXPECT_TRUE(chain[1].label.empty());
    for (const PartDecor& d : t.decors(4)) EXPECT_TRUE(d.label.empty());
    // Imperial words make another label.
    t.doc["settings"]["unitSystem"] = "imperial";
    // The edit above touches only the document; placing again carries the new unit system into the
    // design that decors() reads.
    t.place();
    EXPECT_NE(labelPath(t.decors(1)[0].label), labelPath(mixedTrain().decors(1)[0].label));
}

TEST(ObjectDecors, RackGuidesSpanTheWindowAndMoveOnlyInLengthMode) {
    struct Case {
        const char* display;
        bool moves;
    };
    for (const Case& c : {Case{"fade", false}, Case{"cut", false}, Case{"length", true}}) {
        Train t = mixedTrain();
        t.doc["objects"]["6"]["display"] = c.display;
        t.place();
        const std::vector<PartDecor> decors = t.decors(6);
        ASSERT_EQ(decors.size(), 1u) << c.display;
        const PartDecor& d = decors[0];
        const RackGeometry& r = *t.geometry.objects.at(6).rack;
        const RackWindow& w = *t.kin.states.at(6).rack->window;
        ASSERT_EQ(d.rackGuides.size(), 3u);
        // Heights are measured from the reference line at 0, with the tip above and the root below
        // it. The order is reference, tip, root, unlike the circles of a gear, which start at the
        // root.
        const RackGuide expected[] = {{GuideKind::Ref, 0}, {GuideKind::Tip, r.ha}, {GuideKind::Root, -r.hf}};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(d.rackGuides[i].kind, expected[i].kind);
            EXPECT_EQ(d.rackGuides[i].y, expected[i].y);
        }
        // The guide lines end exactly where the placed window does, in each of the three display
        // modes.
        EXPECT_EQ(d.rackX0, w.x0);
        EXPECT_EQ(d.rackX1, w.x1);
        EXPECT_LT(d.rackX0, d.rackX1);
        EXPECT_EQ(d.rackGuidesMove, c.moves) << c.display;
        EXPECT_TRUE(d.guides.empty());
        EXPECT_EQ(d.markHalf, 0);
        EXPECT_FALSE(d.marker);
        EXPECT_TRUE(d.label.empty());
    }
}

// The 2D stage draws exactly these decors: its guide classes, markers and
// label paths, part by part.
TEST(ObjectDecors, TheStageDrawsThem) {
    Train t = mixedTrain();
    SceneTree tree;
    Scene2D scene(tree);
    scene.sync(t.design, std::nullopt, t.geometry, t.kin);
    // Collects descendants depth first, in document order, and goes on into those that match. The
    // class must be the whole attribute or its first word: "firstmarker" finds "firstmarker
    // fixed", but "part" does not find "partition".
    auto below = [&](int from, const std::string& cls) {
        std::vector<int> out;
        std::function<void(int)> walk = [&](int id) {
            for (int child : tree.children(id)) {
                const std::string* c = tree.attribute(child, "class");
                if (c && (*c == cls || c->rfind(cls + " ", 0) == 0)) out.push_back(child);
                walk(child);
            }
        };
        walk(from);
        return out;
    };
    auto attr = [&](int id, const char* name) {
        const std::string* a = tree.attribute(id, name);
        // A missing attribute reads as an empty string, so it shows up as a failed comparison
        // instead of a null dereference.
        return a ? *a : std::string();
    };
    for (int id : t.kin.order) {
        const std::vector<PartDecor> decors = t.decors(id);
        const int group = scene.objectGroup(id);
        const std::vector<int> parts = below(group, "part");
        // A rack has no marker, so it must leave the loop here: the code below dereferences
        // d.marker. Only the classes and order of its guides are compared.
        if (t.design.find(id)->type == ObjectType::Rack) {
            std::vector<std::string> classes;
            for (int g : tree.children(below(group, "guides").at(0))) classes.push_back(attr(g, "class"));
            EXPECT_EQ(classes, (std::vector<std::string>{"ref", "tip", "root"}));
            continue;
        }
        ASSERT_EQ(parts.size(), decors.size()) << "object " << id;
        for (size_t i = 0; i < parts.size(); ++i) {
            const PartDecor& d = decors[i];
            std::vector<std::string> classes, wanted;
            for (int g : below(parts[i], "guides"))
                for (int c : tree.children(g)) classes.push_back(attr(c, "class"));
            for (const GuideRing& g : d.guides) wanted.push_back(std::string(guideKindName(g.kind)));
            EXPECT_EQ(classes, wanted) << "object " << id << " part " << i;
            const int marker = below(parts[i], "firstmarker").at(0);
            // Numbers are compared as text, with the expected value put through sceneNumber so
            // that both sides have the same rounding and format.
            EXPECT_EQ(attr(marker, "cx"), sceneNumber(d.marker->centre.x));
            EXPECT_EQ(attr(marker, "cy"), sceneNumber(d.marker->centre.y));
            EXPECT_EQ(attr(marker, "r"), sceneNumber(d.marker->r));
            EXPECT_EQ(attr(marker, "class"), d.marker->fixed ? "firstmarker fixed" : "firstmarker");
            const std::vector<int> labels = below(parts[i], "label");
            // A part without a label group gives an empty string, which equals the path of a label
            // with no strokes; one comparison thus covers labelled and unlabelled parts.
            EXPECT_EQ(labels.empty() ? std::string() : attr(tree.children(labels[0]).at(0), "d"), labelPath(d.label));
        }
    }
}

} // namespace
} // namespace cogsmith

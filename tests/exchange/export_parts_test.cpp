#include "exchange/export_parts.h"

#include "support/train_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cogsmith {
namespace {

constexpr double kPi = std::numbers::pi;

struct Train : testing_support::PlacedTrain {
    std::vector<ExportPart> collect(const PartSelection& which = PartSelection::all(), const DriveAngles& angles = {},
                                    CollectFlags flags = {}) {
        return collectExportParts(doc, design, geometry, kin, which, angles, flags);
    }
};

// One object of every type hanging off the default gear.
Train mixedTrain() {
    Train t;
    t.add(2, "planetary", 1, "axle");
    t.add(3, "chain", 1, "axle");
    t.add(4, "belt", 1, "axle");
    t.add(5, "internal", 1, "mesh");
    t.add(6, "rack", 1, "mesh", kPi / 2);
    t.place();
    return t;
}

std::vector<std::string> names(const std::vector<ExportPart>& parts) {
    std::vector<std::string> out;
    for (const ExportPart& p : parts) out.push_back(p.name);
    return out;
}

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

TEST(CollectExportParts, EveryTypeYieldsItsPartsInTreeOrder) {
    Train t = mixedTrain();
    const std::vector<ExportPart> parts = t.collect();
    const std::vector<std::string> expected = {
        "Spur Gear 1",
        "Planetary Gear Set 2 ring",
        "Planetary Gear Set 2 sun",
        "Planetary Gear Set 2 planet 1",
        "Planetary Gear Set 2 planet 2",
        "Planetary Gear Set 2 planet 3",
        "Chain Wheel Set 3 sprocket A",
        "Chain Wheel Set 3 sprocket B",
        "Belt Wheel Set 4 pulley A",
        "Belt Wheel Set 4 pulley B",
        "Internal Gear 5",
        "Rack Gear 6",
    };
    EXPECT_EQ(names(parts), expected);
    for (const ExportPart& p : parts) {
        EXPECT_EQ(p.world.size(), p.localLoops.size()) << p.name;
        EXPECT_FALSE(p.world.empty()) << p.name;
    }

    // A named object uses its own name.
    t.root()["name"] = "Drive";
    t.place();
    EXPECT_EQ(t.collect(PartSelection::selection(1)).at(0).name, "Drive");
}

TEST(CollectExportParts, MarksGuidesAndLabelsFollowThePartType) {
    Train t = mixedTrain();
    const std::vector<ExportPart> parts = t.collect();
    auto part = [&](const std::string& name) {
        auto it = std::find_if(parts.begin(), parts.end(), [&](const ExportPart& p) { return p.name == name; });
        EXPECT_NE(it, parts.end()) << name;
        return *it;
    };

    // The default gear: guides rf, rb, r, ra about its centre; a cross of
    // half-length 0.12·r = 1.8 mm; a label.
    const ExportPart gear = part("Spur Gear 1");
    const GearOutline& G = *t.geometry.objects.at(1).gear;
    ASSERT_EQ(gear.guides.size(), 4u);
    const double radii[] = {G.rf, G.rb, G.r, G.ra};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(gear.guides[i].r, radii[i]);
        EXPECT_DOUBLE_EQ(gear.guides[i].x, 0);
        EXPECT_DOUBLE_EQ(gear.guides[i].y, 0);
    }
    ASSERT_EQ(gear.marks.size(), 2u);
    EXPECT_NEAR(distance(gear.marks[0][0], gear.marks[0][1]), 2 * 1.8, 1e-12);
    EXPECT_FALSE(gear.labels.empty());

    // The planetary members carry one guide each; the ring's cross is 3 mm.
    EXPECT_EQ(part("Planetary Gear Set 2 ring").guides.size(), 1u);
    EXPECT_NEAR(distance(part("Planetary Gear Set 2 ring").marks[0][0], part("Planetary Gear Set 2 ring").marks[0][1]),
                6, 1e-12);
    EXPECT_EQ(part("Planetary Gear Set 2 planet 2").guides.size(), 1u);

    // The chain label sits on the wheel with more teeth (A: 18 against 12).
    EXPECT_FALSE(part("Chain Wheel Set 3 sprocket A").labels.empty());
    EXPECT_TRUE(part("Chain Wheel Set 3 sprocket B").labels.empty());
    // Belt wheels and racks carry no label; a rack has no marks or guides.
    EXPECT_TRUE(part("Belt Wheel Set 4 pulley A").labels.empty());
    const ExportPart rack = part("Rack Gear 6");
    EXPECT_TRUE(rack.labels.empty());
    EXPECT_TRUE(rack.marks.empty());
    EXPECT_TRUE(rack.guides.empty());

    // Wheel B of a chain set stands at the wheel distance from wheel A.
    const ExportPart a = part("Chain Wheel Set 3 sprocket A"), b = part("Chain Wheel Set 3 sprocket B");
    EXPECT_NEAR(std::hypot(b.pose.x - a.pose.x, b.pose.y - a.pose.y), t.geometry.objects.at(3).d, 1e-9);
    EXPECT_NEAR(b.guides[0].x, b.pose.x, 1e-12);
}

TEST(CollectExportParts, PartsArePlacedAtTheDriveAnglesGiven) {
    Train t;
    t.add(2, "gear", 1, "mesh", 0.3)["N"] = 24;
    t.place();
    const DriveAngles angles = {0.7};
    const std::vector<ExportPart> moved = t.collect(PartSelection::all(), angles);
    const std::vector<ExportPart> rest = t.collect();
    ASSERT_EQ(moved.size(), 2u);
    for (size_t i = 0; i < moved.size(); ++i) {
        const ExportPart& p = moved[i];
        const double theta = evaluateForm(*t.kin.states.at(p.id).rot, angles);
        EXPECT_DOUBLE_EQ(p.pose.rot, theta);
        // Every world point is the local point turned by the part's angle about its centre.
        const Point local = p.localLoops[0][5][3];
        const Point world = p.world[0][5][3];
        EXPECT_NEAR(world.x, p.pose.x + local.x * std::cos(theta) - local.y * std::sin(theta), 1e-9);
        EXPECT_NEAR(world.y, p.pose.y + local.x * std::sin(theta) + local.y * std::cos(theta), 1e-9);
        // The mark cross turns with the part; the local loops do not move.
        EXPECT_NEAR(std::atan2(p.marks[0][1].y - p.marks[0][0].y, p.marks[0][1].x - p.marks[0][0].x),
                    std::remainder(theta, 2 * kPi), 1e-9);
        EXPECT_EQ(p.localLoops[0][5][3].x, rest[i].localLoops[0][5][3].x);
    }
    // The driven gear turns the other way at 15/24 of the speed.
    EXPECT_NEAR(moved[1].pose.rot - rest[1].pose.rot, -0.7 * 15 / 24, 1e-9);
}

TEST(CollectExportParts, SelectionsAndLightMode) {
    Train t = mixedTrain();
    EXPECT_TRUE(t.collect(PartSelection::selection(std::nullopt)).empty());
    EXPECT_TRUE(t.collect(PartSelection::selection(99)).empty());
    EXPECT_EQ(names(t.collect(PartSelection::list({5, 1}))),
              (std::vector<std::string>{"Internal Gear 5", "Spur Gear 1"}));

    // Light mode: the solids only.
    for (const ExportPart& p : t.collect(PartSelection::all(), {}, CollectFlags{true, false})) {
        EXPECT_TRUE(p.world.empty() && p.marks.empty() && p.labels.empty() && p.guides.empty()) << p.name;
        EXPECT_FALSE(p.localLoops.empty()) << p.name;
        EXPECT_TRUE(std::holds_alternative<SolidSpec>(p.source) || std::holds_alternative<SprocketSpec>(p.source))
            << p.name;
    }
}

TEST(CollectExportParts, SolidDescriptors) {
    Train t;
    t.root()["helix"] = Json{{"form", "double"}, {"angle", 0.3}, {"hand", "left"}, {"gap", 100}};
    t.add(2, "internal", 1, "mesh");
    t.add(3, "planetary", 1, "axle")["helix"] =
        Json{{"form", "helical"}, {"angle", 0.2}, {"hand", "right"}, {"gap", nullptr}};
    t.add(4, "chain", 1, "axle");
    t.add(5, "gear", 1, "axle")["thickness"] = 0;
    t.place();
    const std::vector<ExportPart> parts = t.collect();

    const ExportPart& gear = parts[0];
    const GearOutline& G = *t.geometry.objects.at(1).gear;
    ASSERT_TRUE(std::holds_alternative<SolidSpec>(gear.source));
    const SolidSpec& s = std::get<SolidSpec>(gear.source);
    EXPECT_EQ(s.teeth.size(), 1u);
    EXPECT_EQ(s.plain.size(), t.geometry.objects.at(1).holes->loops.size());
    EXPECT_EQ(s.helix.form, HelixForm::Double);
    EXPECT_EQ(s.helix.hand, Hand::Left);
    EXPECT_DOUBLE_EQ(*s.helix.gap, 0.8 * 6); // clamped to 0.8 of the face width
    EXPECT_NEAR(*s.grooveR, G.rf - 0.25 * G.m, 1e-12);
    EXPECT_DOUBLE_EQ(s.radius, G.r);
    EXPECT_DOUBLE_EQ(gear.thickness, 6);

    auto find = [&](const std::string& name) -> const ExportPart& {
        return *std::find_if(parts.begin(), parts.end(), [&](const ExportPart& p) { return p.name == name; });
    };
    // The ring: toothed loop twisted, rim untwisted, groove beyond the root.
    const ExportPart& ring = find("Internal Gear 2");
    const InternalGearOutline& R = *t.geometry.objects.at(2).ring;
    const SolidSpec& ringSolid = std::get<SolidSpec>(ring.source);
    EXPECT_EQ(ringSolid.plain.size(), 1u);
    EXPECT_NEAR(*ringSolid.grooveR, R.rf + 0.25 * R.m, 1e-12);

    // The sun keeps the set's hand; planets and ring take the other one. No
    // gap given: a quarter of the face width.
    auto helix = [&](const std::string& name) { return std::get<SolidSpec>(find(name).source).helix; };
    EXPECT_EQ(helix("Planetary Gear Set 3 sun").hand, Hand::Right);
    EXPECT_EQ(helix("Planetary Gear Set 3 planet 1").hand, Hand::Left);
    EXPECT_EQ(helix("Planetary Gear Set 3 ring").hand, Hand::Left);
    EXPECT_DOUBLE_EQ(*helix("Planetary Gear Set 3 sun").gap, 0.25 * 6);

    // Chain wheels: the sprocket record with the set's body width.
    const ExportPart& sprocket = find("Chain Wheel Set 4 sprocket A");
    const SprocketSpec* spec = std::get_if<SprocketSpec>(&sprocket.source);
    ASSERT_TRUE(spec);
    const PartGeometry& chain = t.geometry.objects.at(4);
    EXPECT_DOUBLE_EQ(spec->body, chain.body);
    EXPECT_DOUBLE_EQ(spec->rStart, chain.sprockets[0]->rFlank);
    EXPECT_DOUBLE_EQ(*sprocket.topZ, chain.body / 2);

    // No thickness: 5 mm.
    EXPECT_DOUBLE_EQ(find("Spur Gear 5").thickness, 5);
}

TEST(CollectExportParts, LinksAndBeltsOnlyWhenAsked) {
    Train t;
    t.add(2, "chain", 1, "axle");
    Json& flat = t.add(3, "belt", 1, "axle");
    flat["belt"] = "FLAT";
    t.place();
    EXPECT_EQ(t.collect().size(), 5u);

    const std::vector<ExportPart> parts = t.collect(PartSelection::all(), {}, CollectFlags{false, true});
    const PartGeometry& chain = t.geometry.objects.at(2);
    int links = 0;
    for (const ExportPart& p : parts)
        if (auto* link = std::get_if<LinkSpec>(&p.source)) {
            EXPECT_EQ(p.name, "Chain Wheel Set 2 link " + std::to_string(links + 1));
            EXPECT_EQ(link->kind, links % 2 == 1 ? LinkKind::Inner : LinkKind::Outer);
            ++links;
        }
    EXPECT_EQ(links, chain.count);

    // The flat belt is cut by its length in millimetres: one element per 20 mm, at least 8.
    auto belt = std::find_if(parts.begin(), parts.end(),
                             [](const ExportPart& p) { return std::holds_alternative<BeltStripSpec>(p.source); });
    ASSERT_NE(belt, parts.end());
    const BeltStripSpec& strip = std::get<BeltStripSpec>(belt->source);
    const PartGeometry& g = t.geometry.objects.at(3);
    ASSERT_TRUE(g.flat);
    const double length = g.path.total * g.path.p;
    EXPECT_EQ(strip.count, std::max(8, static_cast<int>(std::ceil(length / 20))));
    EXPECT_NEAR(strip.count * strip.pitch, length, 1e-9);
    EXPECT_TRUE(strip.tooth.empty());
    ASSERT_TRUE(belt->path);
}

} // namespace
} // namespace cogsmith

/*
 * Puts documents and frames through a scene and checks the tree it draws into, along with the
 * change records and transforms that tree hands over. In Stage, sync turns the document into
 * design, geometry and placement and gives them to the scene, and frame then poses the result for
 * a set of drive angles. Records pile up in the tree until they are taken, so the fixtures drain
 * them after set-up and a test sees what its own steps caused. Nodes are looked up by class, not
 * by fixed ids.
 */
#include "views/scene.h"

#include "support/train_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace cogsmith {
namespace {

constexpr double kPi = std::numbers::pi;
using Op = SceneChange::Op;

// The attribute and the wanted class are both padded with spaces, so only whole words match: "tip"
// is found in "seg tip" but not in "tips". A node without the attribute has no classes.
bool hasClass(const SceneTree& tree, int id, const std::string& cls) {
    const std::string* attr = tree.attribute(id, "class");
    if (!attr) return false;
    const std::string padded = " " + *attr + " ";
    return padded.find(" " + cls + " ") != std::string::npos;
}

// Every node below `from` (depth first, in drawing order) that carries `cls`.
std::vector<int> findAll(const SceneTree& tree, int from, const std::string& cls) {
    std::vector<int> out;
    std::function<void(int)> walk = [&](int id) {
        for (int child : tree.children(id)) {
            // A match is stored before its own children are walked, so a parent comes ahead of the
            // matches inside it. Tests that take the first result or compare whole lists rely on
            // this order.
            if (hasClass(tree, child, cls)) out.push_back(child);
            walk(child);
        }
    };
    walk(from);
    return out;
}

// A missing attribute reads as an empty string, so a check against "" holds whether the attribute
// was emptied or was not there.
std::string attr(const SceneTree& tree, int id, const std::string& name) {
    const std::string* a = tree.attribute(id, name);
    return a ? *a : std::string();
}

// A train, its scene, and the tree the scene draws into. Each call hands the
// scene the design as the document stands, selection and settings included.
struct Stage : testing_support::TrainDocument {
    GeometryCache cache;
    TrainGeometry geometry;
    TrainKinematics kin;
    SceneTree tree;
    // The scene is built from the tree, so the tree must be declared above it: members are
    // constructed in this order and destroyed in the reverse one.
    Scene2D scene{tree};
    StageView view;

    void sync() {
        // The normalised form is written back, so the next edit and the next frame start from it.
        doc = normaliseDocument(doc).value();
        const Design design = readDesign(doc);
        geometry = buildTrainGeometry(design, cache);
        kin = placeTrain(design, geometry);
        scene.sync(design, design.selectedId, geometry, kin);
    }
    // Reads the document afresh but reuses the geometry and placement of the last sync. A changed
    // selection or setting can therefore reach the scene through a frame alone, while an edit to
    // an object needs sync first.
    void frame(const DriveAngles& angles, bool stopped = true, std::optional<double> nowMs = std::nullopt) {
        const Design design = readDesign(doc);
        scene.frame(design, design.selectedId, geometry, kin, angles, view, stopped, nowMs);
    }
    int layer() const { return findAll(tree, SceneTree::kRoot, "objectsLayer").at(0); }
    std::vector<int> groups() const { return tree.children(layer()); }
};

struct DefaultScene : ::testing::Test {
    Stage s;
    void SetUp() override {
        s.sync();
        s.frame({0});
        // Creation records and first transforms are thrown away here; otherwise a test that
        // expects no records would see the whole first build.
        s.tree.takeChanges();
        s.tree.takeTransforms();
    }
};

TEST_F(DefaultScene, TheDefaultGearHasItsWholeDecor) {
    const std::vector<int> groups = s.groups();
    ASSERT_EQ(groups.size(), 1u);
    const int g = groups[0];
    EXPECT_EQ(g, s.scene.objectGroup(1));
    EXPECT_TRUE(hasClass(s.tree, g, "obj"));
    EXPECT_EQ(attr(s.tree, g, "data-id"), "1");

    const std::vector<int> bodies = findAll(s.tree, g, "body");
    ASSERT_EQ(bodies.size(), 1u);
    // With the even-odd rule the inner loop is a hole whichever way the two loops run.
    EXPECT_EQ(attr(s.tree, bodies[0], "fill-rule"), "evenodd");
    const std::string d = attr(s.tree, bodies[0], "d");
    // The toothed loop and the bore: two closed loops, curves and lines alike.
    EXPECT_EQ(std::count(d.begin(), d.end(), 'Z'), 2);
    EXPECT_NE(d.find('C'), std::string::npos);
    EXPECT_EQ(d.find('e'), std::string::npos); // never an exponent

    const std::vector<int> guides = findAll(s.tree, g, "guides");
    ASSERT_EQ(guides.size(), 1u);
    std::vector<std::string> classes;
    for (int c : s.tree.children(guides[0])) classes.push_back(attr(s.tree, c, "class"));
    // The children come in drawing order, so index 2 below is the reference circle. It is drawn as
    // two arcs because an SVG arc that ends where it starts draws nothing.
    EXPECT_EQ(classes, (std::vector<std::string>{"root", "base", "ref", "tip"}));
    // 15 teeth, module 2, wholly on screen: the whole circle in two halves.
    EXPECT_EQ(attr(s.tree, s.tree.children(guides[0])[2], "d"), "M15 0A15 15 0 1 1 -15 0A15 15 0 1 1 15 0Z");

    EXPECT_EQ(findAll(s.tree, g, "centermark").size(), 1u);
    const std::vector<int> markers = findAll(s.tree, g, "firstmarker");
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(attr(s.tree, markers[0], "data-id"), "1");
    EXPECT_EQ(attr(s.tree, markers[0], "data-member"), "body");
    // The marker sits on the reference circle at angle zero: module 2 with 15 teeth gives a radius
    // of 2 × 15 / 2 = 15.
    EXPECT_EQ(attr(s.tree, markers[0], "cx"), "15");
    EXPECT_EQ(findAll(s.tree, g, "label").size(), 1u);

    // Guides and the centre mark stand still; the body turns inside them.
    EXPECT_EQ(s.tree.parent(guides[0]), s.tree.parent(s.tree.parent(bodies[0])));
}

TEST_F(DefaultScene, ConstructionCurvesByTypeAndNodes) {
    const int g = s.scene.objectGroup(1);
    const std::vector<int> curves = findAll(s.tree, g, "curves");
    ASSERT_EQ(curves.size(), 1u);
    // Many segments share a class, so a set is enough to ask which kinds occur.
    std::set<std::string> types;
    for (int c : s.tree.children(curves[0])) types.insert(attr(s.tree, c, "class"));
    EXPECT_TRUE(types.count("seg involute"));
    EXPECT_TRUE(types.count("seg tip"));
    const std::vector<int> nodes = findAll(s.tree, g, "nodes");
    ASSERT_EQ(nodes.size(), 1u);
    std::vector<std::string> parts;
    for (int c : s.tree.children(nodes[0])) parts.push_back(attr(s.tree, c, "class"));
    EXPECT_EQ(parts, (std::vector<std::string>{"handles", "ctrl", "anchors"}));
}

TEST_F(DefaultScene, GuidesAreCutToTheScreenWhenZoomedIn) {
    // 2 mm across the canvas, centred on the reference circle's rightmost point.
    s.view = {14, -1, 2, 2, 800, 800};
    // The window now runs from 14 to 16 in x and from -1 to 1 in y, with (15, 0) in its middle.
    // The view is handed over with the frame, so no sync is needed.
    s.frame({0});
    const int ref = findAll(s.tree, s.scene.objectGroup(1), "ref").at(0);
    const std::string d = attr(s.tree, ref, "d");
    ASSERT_FALSE(d.empty());
    EXPECT_EQ(std::count(d.begin(), d.end(), 'M'), 1); // one visible arc
    // Far away from the gear, nothing of it is drawn.
    s.view = {500, 500, 2, 2, 800, 800};
    s.frame({0});
    // The id found earlier still serves: the path is emptied while its node stays in the tree.
    EXPECT_EQ(attr(s.tree, ref, "d"), "");
}

TEST_F(DefaultScene, NothingChangedRecordsNothing) {
    // Same document and same angle as in the set-up, so any record here would be a write that
    // changes nothing.
    s.sync();
    s.frame({0});
    EXPECT_TRUE(s.tree.takeChanges().empty());
    EXPECT_TRUE(s.tree.takeTransforms().empty());
}

TEST_F(DefaultScene, LabelsRebuildTheGroupOtherSwitchesDoNot) {
    for (const char* key : {"guides", "centerMarks", "curveTypes", "bezierNodes", "grid"}) {
        // Flipping the present value works whatever the default is. The switches are not flipped
        // back, so each round adds to the ones before, and taking the changes empties the list for
        // the next key.
        s.doc["settings"][key] = !s.doc["settings"][key].get<bool>();
        s.sync();
        EXPECT_TRUE(s.tree.takeChanges().empty()) << key;
    }
    const int before = s.scene.objectGroup(1);
    s.doc["settings"]["labels"] = false;
    s.sync();
    const int after = s.scene.objectGroup(1);
    // A new id shows that the group was built again and not edited in place.
    EXPECT_NE(after, before);
    EXPECT_FALSE(s.tree.exists(before));
    EXPECT_TRUE(findAll(s.tree, after, "label").empty());
    EXPECT_EQ(s.groups(), (std::vector<int>{after}));
    const auto changes = s.tree.takeChanges();
    // One removal is expected although the old group had many nodes, because a removed subtree is
    // reported by its top node alone.
    EXPECT_EQ(std::count_if(changes.begin(), changes.end(), [](const SceneChange& c) { return c.op == Op::Remove; }), 1);
}

TEST(Scene, SelectionSetsStateClassesOnly) {
    Stage s;
    s.add(2, "gear", 1, "mesh");
    s.add(3, "gear", 2, "mesh", kPi / 2);
    s.add(4, "gear", 3, "mesh");
    s.sync();
    s.tree.takeChanges();

    s.doc["selectedId"] = 3;
    s.sync();
    for (const SceneChange& c : s.tree.takeChanges()) {
        // A change of selection may create, remove or move nothing; rewriting class attributes has
        // to be enough.
        EXPECT_EQ(c.op, Op::Set);
        for (const auto& [name, value] : c.attrs) EXPECT_EQ(name, "class");
    }
    // The gears form a row, 1 to 4. Related reaches one mesh either way from the selection: 2 is
    // the parent of 3 and 4 its child, while 1 is two steps off. The selected gear counts as
    // related too.
    struct Expect {
        int id;
        bool selected, related;
    } table[] = {{1, false, false}, {2, false, true}, {3, true, true}, {4, false, true}};
    for (const Expect& e : table) {
        const int g = s.scene.objectGroup(e.id);
        EXPECT_EQ(hasClass(s.tree, g, "selected"), e.selected) << e.id;
        EXPECT_EQ(hasClass(s.tree, g, "related"), e.related) << e.id;
        EXPECT_FALSE(hasClass(s.tree, g, "dimmed")) << e.id;
    }

    // With visibility by object and nothing selected, no object is left to stand out, so all four
    // are dimmed and none is related.
    s.doc["settings"]["visibility"] = "object";
    s.doc["selectedId"] = nullptr;
    s.sync();
    for (int id : {1, 2, 3, 4}) {
        EXPECT_TRUE(hasClass(s.tree, s.scene.objectGroup(id), "dimmed")) << id;
        EXPECT_FALSE(hasClass(s.tree, s.scene.objectGroup(id), "related")) << id;
    }
}

TEST(Scene, VisibilityLevelDimsOtherLayers) {
    Stage s;
    s.add(2, "gear", 1, "axle");
    s.add(3, "gear", 2, "mesh");
    s.doc["settings"]["visibility"] = "level";
    // Gear 2 sits on the axle of 1 and so lies one layer up; gear 3 meshes with 2 and shares its
    // layer. Selecting 3 keeps both of them bright and dims gear 1.
    s.doc["selectedId"] = 3;
    s.sync();
    EXPECT_TRUE(hasClass(s.tree, s.scene.objectGroup(1), "dimmed"));
    EXPECT_FALSE(hasClass(s.tree, s.scene.objectGroup(2), "dimmed"));
    EXPECT_FALSE(hasClass(s.tree, s.scene.objectGroup(3), "dimmed"));
    // Layer 1 is drawn over layer 0.
    EXPECT_EQ(s.groups(), (std::vector<int>{s.scene.objectGroup(1), s.scene.objectGroup(2), s.scene.objectGroup(3)}));
}

// One object of every type.
struct MixedScene : ::testing::Test {
    Stage s;
    void SetUp() override {
        // Objects 2, 3 and 7 mesh with the driver and stay in its layer, while 4, 5 and 6 sit on
        // its axle. Several tests below count on this split and on these ids.
        s.add(2, "internal", 1, "mesh");
        s.add(3, "rack", 1, "mesh", kPi / 2);
        s.add(4, "chain", 1, "axle");
        s.add(5, "belt", 1, "axle");
        s.add(6, "planetary", 1, "axle");
        s.add(7, "gear", 1, "mesh", kPi);
        s.doc["settings"]["lineOfAction"] = true;
        s.sync();
        s.frame({0});
        s.tree.takeChanges();
        s.tree.takeTransforms();
    }
};

TEST_F(MixedScene, EveryObjectHasItsGroupInLayerOrder) {
    std::vector<int> ids;
    // The groups are read in drawing order, and data-id leads back from a node to its object.
    for (int g : s.groups()) ids.push_back(std::stoi(attr(s.tree, g, "data-id")));
    // Layer 0 in tree order, then the axle children of layer 1.
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 7, 4, 5, 6}));

    const int planetary = s.scene.objectGroup(6);
    std::vector<std::string> members;
    for (int m : findAll(s.tree, planetary, "firstmarker")) members.push_back(attr(s.tree, m, "data-member"));
    // The order is the drawing order of the members, with the planets numbered from 0 after the
    // ring and the sun.
    EXPECT_EQ(members, (std::vector<std::string>{"ring", "sun", "planet:0", "planet:1", "planet:2"}));
    EXPECT_EQ(findAll(s.tree, planetary, "arms").size(), 1u);

    const int rack = s.scene.objectGroup(3);
    EXPECT_EQ(findAll(s.tree, rack, "rackframe").size(), 1u);
    // A rack has no turning body, and the scene gives it neither first-tooth marker, centre mark
    // nor label.
    EXPECT_TRUE(findAll(s.tree, rack, "firstmarker").empty());
    EXPECT_TRUE(findAll(s.tree, rack, "centermark").empty());
    EXPECT_TRUE(findAll(s.tree, rack, "label").empty());
}

TEST_F(MixedScene, ChainLinksUseTwoSharedShapes) {
    const int chain = s.scene.objectGroup(4);
    const int count = s.geometry.objects.at(4).count;
    ASSERT_GT(count, 0);
    std::map<std::string, int> uses; // shape → links
    std::vector<int> subgroups = s.tree.children(findAll(s.tree, chain, "chain").at(0));
    ASSERT_EQ(subgroups.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
        for (int u : s.tree.children(subgroups[i])) {
            EXPECT_EQ(s.tree.tag(u), "use");
            // Counts the links by the shape they refer to, so the size of the map is the number of
            // different shapes in use.
            ++uses[attr(s.tree, u, "href")];
        }
    ASSERT_EQ(uses.size(), 2u);
    // The map holds exactly two entries at this point, so its first and last are the two shapes
    // and their uses must add up to the link count.
    EXPECT_EQ(uses.begin()->second + uses.rbegin()->second, count);
    // The pitch run, cut to the screen, belongs to the mesh overlay as well.
    const int pitch = findAll(s.tree, chain, "pitch-path").at(0);
    EXPECT_TRUE(hasClass(s.tree, pitch, "mesh"));
    EXPECT_FALSE(attr(s.tree, pitch, "d").empty());
    // With an odd count the shape of the first subgroup takes the extra link: 7 links would split
    // into 4 and 3.
    EXPECT_EQ(uses[attr(s.tree, s.tree.children(subgroups[0]).at(0), "href")], (count + 1) / 2);
    // Both shapes are defined once, inside the chain's own group.
    for (const auto& use : uses) {
        const std::string& href = use.first;
        int defined = 0;
        std::function<void(int)> walk = [&](int id) {
            for (int c : s.tree.children(id)) {
                // The reference carries a leading "#" that the id lacks, so it is added before
                // comparing.
                if (href == std::string("#").append(attr(s.tree, c, "id"))) ++defined;
                walk(c);
            }
        };
        walk(chain);
        EXPECT_EQ(defined, 1) << href;
    }
}

TEST_F(MixedScene, AFrameOnlyMovesWhatIsThere) {
    s.frame({0.7});
    for (const SceneChange& c : s.tree.takeChanges()) {
        EXPECT_NE(c.op, Op::Create);
        EXPECT_NE(c.op, Op::Remove);
    }
    const std::vector<double> packed = s.tree.takeTransforms();
    // A transform takes seven numbers, the node id followed by six matrix values, so the ids stand
    // at 0, 7, 14 and so on.
    ASSERT_EQ(packed.size() % 7, 0u);
    std::set<int> moved;
    for (size_t i = 0; i < packed.size(); i += 7) moved.insert(static_cast<int>(packed[i]));
    // The driver's body turned; its position did not change.
    const int spin = s.tree.parent(findAll(s.tree, s.scene.objectGroup(1), "body").at(0));
    const int position = s.tree.parent(spin);
    EXPECT_TRUE(moved.count(spin));
    EXPECT_FALSE(moved.count(position));
    // Every chain link moved along the run.
    for (int link : s.tree.children(s.tree.children(findAll(s.tree, s.scene.objectGroup(4), "chain").at(0)).at(0)))
        EXPECT_TRUE(moved.count(link));

    // The same angle again gives the same matrices, and equal matrices are not handed over twice.
    s.frame({0.7});
    EXPECT_TRUE(s.tree.takeTransforms().empty());
}

TEST_F(MixedScene, LineOfActionHasOneSegmentPerPair) {
    const int loa = findAll(s.tree, SceneTree::kRoot, "loa").at(0);
    const std::string d = attr(s.tree, loa, "d");
    // Each segment opens with its own move command, so counting them counts the pairs.
    EXPECT_EQ(static_cast<size_t>(std::count(d.begin(), d.end(), 'M')), s.geometry.pairs.size());
    const int contacts = findAll(s.tree, SceneTree::kRoot, "contacts").at(0);
    EXPECT_FALSE(attr(s.tree, contacts, "d").empty());

    s.doc["settings"]["lineOfAction"] = false;
    // No sync in between: the frame itself reads the switch and empties the path.
    s.frame({0});
    EXPECT_TRUE(attr(s.tree, loa, "d").empty());
}

TEST_F(MixedScene, DimensionsFollowTheSelection) {
    s.doc["selectedId"] = 1;
    s.sync();
    s.frame({0});
    // Of the children of object 1, only 2, 3 and 7 mesh with it and get a dimension; those on its
    // axle get none.
    const int dims = findAll(s.tree, SceneTree::kRoot, "dimension").at(0);
    // Three mesh children: a line and a text each.
    EXPECT_EQ(findAll(s.tree, dims, "connection").size(), 3u);
    EXPECT_EQ(findAll(s.tree, dims, "dimtext").size(), 3u);
    s.tree.takeChanges();
    s.frame({0.3}); // the same centres: the dimensions stay as they are
    std::set<int> drawn(s.tree.children(dims).begin(), s.tree.children(dims).end());
    // Other nodes, such as the contact marks, may still be rewritten as the train turns. What is
    // ruled out is a new node anywhere and a write to a dimension already drawn.
    for (const SceneChange& c : s.tree.takeChanges()) {
        EXPECT_NE(c.op, Op::Create);
        EXPECT_FALSE(drawn.count(c.id)) << c.id;
    }

    s.doc["selectedId"] = nullptr;
    // The frame alone clears the dimensions once the selection is gone.
    s.frame({0.3});
    EXPECT_TRUE(s.tree.children(dims).empty());
}

// The points of a path's move commands.
std::vector<Point> movePoints(const std::string& d) {
    // Each search starts one past the last hit, and two numbers are read after each "M". For "M1
    // 2L3 4M5 6" the result is (1, 2) and (5, 6); the line end is passed over.
    std::vector<Point> out;
    for (size_t i = d.find('M'); i != std::string::npos; i = d.find('M', i + 1)) {
        Point p;
        std::sscanf(d.c_str() + i + 1, "%lf %lf", &p.x, &p.y);
        out.push_back(p);
    }
    return out;
}

TEST(Scene, ContactPointsLieOnBothWheelsAndTheLine) {
    struct Case {
        const char* type;
        // Neither angle puts the two centres level or upright, so x and y both count in the checks
        // below.
        double angle;
    } cases[] = {{"gear", 0.4}, {"internal", -1.1}};
    for (const Case& c : cases) {
        Stage s;
        s.add(2, c.type, 1, "mesh", c.angle);
        s.doc["settings"]["lineOfAction"] = true;
        s.sync();
        const int contacts = findAll(s.tree, SceneTree::kRoot, "contacts").at(0);
        const int loa = findAll(s.tree, SceneTree::kRoot, "loa").at(0);
        for (double theta : {0.0, 0.13, 0.5, 2.0}) {
            s.frame({theta});
            const std::vector<Point> dots = movePoints(attr(s.tree, contacts, "d"));
            // Stops here on an empty list, since the loop over the points would otherwise pass
            // without checking one.
            ASSERT_FALSE(dots.empty()) << c.type << " " << theta;
            const std::string line = attr(s.tree, loa, "d");
            Point a, b;
            // There is a single pair in this train, so the path begins with its one segment, and a
            // and b become its two ends.
            ASSERT_EQ(std::sscanf(line.c_str(), "M%lf %lfL%lf %lf", &a.x, &a.y, &b.x, &b.y), 4);
            const ObjectPlacement& p1 = s.kin.states.at(1);
            const ObjectPlacement& p2 = s.kin.states.at(2);
            const GearOutline& pinion = *s.geometry.objects.at(1).gear;
            for (Point q : dots) {
                const double r1 = std::hypot(q.x - p1.x, q.y - p1.y);
                // An involute flank starts at the base circle and ends at the tip circle, so a
                // contact has to lie between these two radii of the pinion.
                EXPECT_GE(r1, pinion.rb - 1e-3) << c.type;
                EXPECT_LE(r1, pinion.ra + 1e-3) << c.type;
                const double r2 = std::hypot(q.x - p2.x, q.y - p2.y);
                if (std::string(c.type) == "gear") {
                    const GearOutline& mate = *s.geometry.objects.at(2).gear;
                    EXPECT_GE(r2, mate.rb - 1e-3);
                    EXPECT_LE(r2, mate.ra + 1e-3);
                } else {
                    const InternalGearOutline& ring = *s.geometry.objects.at(2).ring;
                    // The teeth of a ring point inwards, so its tip circle is the smaller one and
                    // the bounds run from ra up to rf.
                    EXPECT_GE(r2, ring.ra - 1e-3);
                    EXPECT_LE(r2, ring.rf + 1e-3);
                }
                // On the line of action.
                const Point u = unit(b - a);
                // The cross product with a unit direction is the signed distance from the line.
                // With a at (0, 0), u as (1, 0) and q at (5, 2) it is 5 × 0 - 2 × 1 = -2, so the
                // point is 2 away. Where it lies along the line is not checked.
                EXPECT_NEAR((q.x - a.x) * u.y - (q.y - a.y) * u.x, 0, 1e-3) << c.type;
            }
        }
    }
}

TEST_F(MixedScene, AFadingRackRedrawsItsBodyAndKeepsItsFrame) {
    const int rack = s.scene.objectGroup(3);
    const int frame = findAll(s.tree, rack, "rackframe").at(0);
    const int body = findAll(s.tree, frame, "body").at(0);
    EXPECT_EQ(findAll(s.tree, rack, "fade-fill").size(), 1u);
    // The fill must be a reference to a paint defined elsewhere, not a plain colour; rfind from
    // position 0 tests just the start of the string.
    EXPECT_EQ(attr(s.tree, body, "fill").rfind("url(#", 0), 0u);
    for (const char* guide : {"ref", "tip", "root"}) {
        const int line = findAll(s.tree, frame, guide).at(0);
        EXPECT_EQ(attr(s.tree, line, "d").rfind('M', 0), 0u) << guide;
        EXPECT_EQ(attr(s.tree, line, "stroke"), attr(s.tree, body, "stroke")) << guide; // the fading line gradient
    }
    const std::string before = attr(s.tree, body, "d");
    s.frame({0.2});
    // A fading rack shows its motion by a new outline, so the path must differ while the frame
    // node is absent from the transforms.
    EXPECT_NE(attr(s.tree, body, "d"), before);
    const std::vector<double> packed = s.tree.takeTransforms();
    for (size_t i = 0; i < packed.size(); i += 7) EXPECT_NE(static_cast<int>(packed[i]), frame);

    // Shown by length, the exact bar moves instead.
    s.doc["objects"]["3"]["display"] = "length";
    s.sync();
    s.frame({0.2});
    const int lengthRack = s.scene.objectGroup(3);
    // The way of display is part of what the group is built from, so changing it yields a new
    // group and the earlier ids no longer apply.
    EXPECT_NE(lengthRack, rack);
    const int moving = findAll(s.tree, lengthRack, "moving").at(0);
    const std::string exact = attr(s.tree, findAll(s.tree, moving, "body").at(0), "d");
    // Drops the transforms up to angle 0.2, so the list read below holds only the step from 0.2 to
    // 0.5.
    s.tree.takeTransforms();
    s.frame({0.5});
    EXPECT_EQ(attr(s.tree, findAll(s.tree, moving, "body").at(0), "d"), exact);
    const std::vector<double> moved = s.tree.takeTransforms();
    bool found = false;
    for (size_t i = 0; i < moved.size(); i += 7) found = found || static_cast<int>(moved[i]) == moving;
    EXPECT_TRUE(found);
}

TEST_F(MixedScene, AnEditRebuildsOnlyTheObjectItChanged) {
    std::map<int, int> before;
    for (int id : {1, 2, 3, 4, 5, 6, 7}) before[id] = s.scene.objectGroup(id);
    s.doc["objects"]["7"]["N"] = 23;
    s.sync();
    // Taken before any frame, so the list holds the work of sync alone.
    const auto changes = s.tree.takeChanges();
    const int rebuilt = s.scene.objectGroup(7);
    EXPECT_NE(rebuilt, before[7]);
    for (int id : {1, 2, 3, 4, 5, 6}) EXPECT_EQ(s.scene.objectGroup(id), before[id]) << id;
    // Nothing but the old group going and the new one coming.
    std::set<int> subtree;
    std::function<void(int)> collect = [&](int id) {
        subtree.insert(id);
        for (int child : s.tree.children(id)) collect(child);
    };
    // Gathers the new group itself and everything under it, which are the only nodes that may
    // appear in the records.
    collect(rebuilt);
    size_t created = 0;
    for (const SceneChange& c : changes) {
        switch (c.op) {
        case Op::Remove: EXPECT_EQ(c.id, before[7]); break;
        // Falls through on purpose: a created node has to belong to the new group just as a
        // changed one does.
        case Op::Create: ++created; [[fallthrough]];
        case Op::Set: EXPECT_TRUE(subtree.count(c.id)) << c.id; break;
        case Op::Move: ADD_FAILURE() << "moved " << c.id; break;
        }
    }
    // Every creation was found inside the group, so equal numbers mean that each of its nodes was
    // announced.
    EXPECT_EQ(created, subtree.size());
}

// The HUD lines are worked out again at most every 100 ms of the frame time,
// while the train turns every frame.
TEST_F(DefaultScene, TheHudIsRefreshedAtMostEvery100ms) {
    const int hud = findAll(s.tree, SceneTree::kRoot, "hud").at(0);
    // The first frame, at 900, starts the count. 1000 is due, 1040 and 1099.9 are not, 1100 is
    // again; 1230 comes 130 after that and is due, 1240 is not. A time that goes back, as 500
    // does, refreshes at once, and so does a frame without a time.
    struct Step {
        std::optional<double> now;
        bool refreshed;
    } steps[] = {{1000, true},  {1040, false}, {1099.9, false}, {1100, true},  {1150, false},
                 {1230, true},  {1240, false}, {500, true},     {std::nullopt, true}, {std::nullopt, true}};
    double theta = 0;
    s.frame({theta}, false, 900);
    for (const Step& step : steps) {
        // Read before the frame, so the comparison tells whether this very step redrew the lines.
        const std::string shown = attr(s.tree, hud, "d");
        theta += 1; // about 0.16 turns: the line's text changes
        s.frame({theta}, false, step.now);
        EXPECT_EQ(attr(s.tree, hud, "d") != shown, step.refreshed) << (step.now ? *step.now : -1);
    }
}

TEST(Scene, DisposeRemovesEverything) {
    Stage s;
    s.sync();
    s.tree.takeChanges();
    s.scene.dispose();
    // The one node left is the root, which is not the scene's to remove.
    EXPECT_EQ(s.tree.size(), 1u);
    EXPECT_EQ(s.scene.objectGroup(1), -1);
    s.sync(); // and comes back on the next sync
    EXPECT_NE(s.scene.objectGroup(1), -1);
}

} // namespace
} // namespace cogsmith

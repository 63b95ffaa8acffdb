/*
 * Feeds PanelTree lists of widgets and checks which changes it queues for the page. show()
 * compares a list with the one shown before it: a different structure queues a Rebuild with the
 * full list, while a new value, tooltip or mark queues a Set with the widgets that differ.
 * takeChanges() hands over the queue and empties it, so what a test reads depends on when it last
 * took. The second test follows such changes through panelChangesJson() and back through the
 * parser.
 */
#include "app/panel_tree.h"

#include <gtest/gtest.h>

namespace cogsmith {
namespace {

PanelWidget field(const std::string& key, const std::string& value) {
    PanelWidget w;
    w.key = key;
    w.kind = WidgetKind::Value;
    w.label = "Number of teeth (N):";
    w.value = value;
    w.steppers = true;
    return w;
}

// gearDisabled alters the tooltip as well as the flag of the "mesh" option. Both sit inside
// options, which count as structure, so flipping it must give a Rebuild, unlike the widget's own
// disabled and tooltip.
PanelWidget radio(const std::string& key, const std::string& chosen, bool gearDisabled) {
    PanelWidget w;
    w.key = key;
    w.kind = WidgetKind::Radio;
    w.label = "Connection:";
    w.value = chosen;
    w.options = {{"axle", "Axle", "Shares the parent's axle", false},
                 {"mesh", "Gear", gearDisabled ? "Not possible for this pair" : "Meshes with the parent's teeth",
                  gearDisabled}};
    return w;
}

// Keeps the order of the widgets, so comparing the result checks their order too.
std::vector<std::string> keysOf(const PanelChange& c) {
    std::vector<std::string> keys;
    for (const PanelWidget& w : c.widgets) keys.push_back(w.key);
    return keys;
}

TEST(PanelTree, RebuildsOnANewStructureAndOtherwiseSetsWhatChanged) {
    PanelTree tree;
    tree.show({field("obj.1.N", "15"), radio("obj.1.connection", "mesh", false)});
    auto first = tree.takeChanges();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].op, PanelChange::Op::Rebuild);
    EXPECT_EQ(keysOf(first[0]), (std::vector<std::string>{"obj.1.N", "obj.1.connection"}));

    // Nothing changed: nothing to do.
    tree.show({field("obj.1.N", "15"), radio("obj.1.connection", "mesh", false)});
    EXPECT_TRUE(tree.takeChanges().empty());

    // A value, a tooltip or a mark: only those widgets are set.
    PanelWidget marked = radio("obj.1.connection", "mesh", false);
    marked.disabled = true;
    marked.tooltip = "The driver has no connection";
    tree.show({field("obj.1.N", "16"), marked});
    auto sets = tree.takeChanges();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].op, PanelChange::Op::Set);
    EXPECT_EQ(keysOf(sets[0]), (std::vector<std::string>{"obj.1.N", "obj.1.connection"}));
    tree.show({field("obj.1.N", "17"), marked});
    EXPECT_EQ(keysOf(tree.takeChanges().at(0)), std::vector<std::string>{"obj.1.N"});

    // Structure: another object selected, an option that changed, a widget
    // more or fewer, another order.
    const std::vector<std::vector<PanelWidget>> structures = {
        {field("obj.2.N", "17"), marked},
        {field("obj.2.N", "17"), radio("obj.1.connection", "mesh", true)},
        {field("obj.2.N", "17")},
        {radio("obj.1.connection", "mesh", true), field("obj.2.N", "17")},
    };
    // The order of the lists matters, because each is compared with the one before it; the first
    // follows the obj.1.N list shown above.
    for (const auto& widgets : structures) {
        tree.show(widgets);
        auto changes = tree.takeChanges();
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].op, PanelChange::Op::Rebuild);
        EXPECT_EQ(changes[0].widgets, widgets);
    }
    EXPECT_EQ(tree.find("obj.2.N")->value, "17");
    EXPECT_EQ(tree.find("obj.1.N"), nullptr);
}

TEST(PanelTree, ChangesReachThePageAsJson) {
    PanelTree tree;
    // Two shows before a single take: the queue keeps both changes in order, the rebuild at index
    // 0 and the set at index 1.
    tree.show({radio("obj.3.connection", "axle", true)});
    tree.show({radio("obj.3.connection", "mesh", true)});
    const std::optional<Json> page = parseJson(panelChangesJson(tree.takeChanges()));
    ASSERT_TRUE(page);
    ASSERT_EQ(page->size(), 2u);
    EXPECT_EQ((*page)[0][0], "rebuild");
    EXPECT_EQ((*page)[1][0], "set");
    // A change is written as [op, widgets], so [1][1][0] is the first widget of the second change.
    const Json& w = (*page)[1][1][0];
    EXPECT_EQ(w["key"], "obj.3.connection");
    EXPECT_EQ(w["kind"], "radio");
    EXPECT_EQ(w["value"], "mesh");
    EXPECT_EQ(w["options"][1]["disabled"], true);
    EXPECT_EQ(w["options"][1]["tooltip"], "Not possible for this pair");
}

} // namespace
} // namespace cogsmith

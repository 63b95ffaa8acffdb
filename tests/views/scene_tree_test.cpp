/*
 * Checks the node tree that the scene draws into and the two lists it keeps for handing over:
 * changes as ordered records, and transforms as packed numbers. Taking a list empties it, so a
 * test drains its set-up first and then reads what its own edits left. Edits are merged before
 * they are taken, so the records give the net result and not each call. The last test turns
 * records into JSON and parses them back.
 */
#include "views/scene_tree.h"

#include "document/json.h"

#include <gtest/gtest.h>

namespace cogsmith {
namespace {

using Op = SceneChange::Op;

// A tree whose first changes have already been handed over.
struct Handed : ::testing::Test {
    SceneTree tree;
    int group = -1, a = -1, b = -1, c = -1;
    void SetUp() override {
        group = tree.create(SceneTree::kRoot, "g", {{"class", "obj"}});
        a = tree.create(group, "path", {{"d", "M0 0L1 1"}});
        b = tree.create(group, "circle", {{"r", "2"}});
        c = tree.create(group, "g");
        // From here on the nodes count as handed over, so removing one must be reported, unlike
        // removing a fresh one.
        tree.takeChanges();
    }
};

TEST(SceneTree, CreatesCarryEveryAttributeInOrder) {
    SceneTree tree;
    const int g = tree.create(SceneTree::kRoot, "g", {{"class", "obj"}, {"data-id", "1"}});
    const int p = tree.create(g, "path", {{"d", "M0 0"}});
    // The last argument names the sibling to go in front of, so this node precedes p although it
    // was made later.
    const int first = tree.create(g, "circle", {}, p);
    const auto changes = tree.takeChanges();
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].op, Op::Create);
    EXPECT_EQ(changes[0].id, g);
    EXPECT_EQ(changes[0].parent, SceneTree::kRoot);
    EXPECT_EQ(changes[0].tag, "g");
    EXPECT_EQ(changes[0].attrs, (Attributes{{"class", "obj"}, {"data-id", "1"}}));
    EXPECT_EQ(changes[1].parent, g);
    EXPECT_EQ(changes[2].before, p);
    EXPECT_EQ(tree.children(g), (std::vector<int>{first, p}));
    EXPECT_TRUE(tree.takeChanges().empty());
}

TEST_F(Handed, SetRecordsOnlyRealChanges) {
    tree.set(a, "d", "M0 0L1 1"); // same value
    tree.set(b, "fill", "");      // removing what is not there
    EXPECT_TRUE(tree.takeChanges().empty());

    tree.set(a, "d", "M0 0L2 2");
    tree.set(a, "class", "body");
    // An empty value removes the attribute: the record carries the empty string, while the tree
    // then answers with null.
    tree.set(b, "r", "");
    const auto changes = tree.takeChanges();
    // Three writes make two records, because both writes to a share one and keep their order.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].op, Op::Set);
    EXPECT_EQ(changes[0].id, a);
    EXPECT_EQ(changes[0].attrs, (Attributes{{"d", "M0 0L2 2"}, {"class", "body"}}));
    EXPECT_EQ(changes[1].attrs, (Attributes{{"r", ""}}));
    EXPECT_EQ(tree.attribute(b, "r"), nullptr);
    EXPECT_EQ(*tree.attribute(a, "class"), "body");
}

TEST_F(Handed, RemovingASubtreeIsOneChange) {
    const int inner = tree.create(c, "path");
    tree.takeChanges();
    const size_t before = tree.size();
    tree.remove(group);
    const auto changes = tree.takeChanges();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].op, Op::Remove);
    EXPECT_EQ(changes[0].id, group);
    // The five are the group, its three children and the node one level deeper.
    EXPECT_EQ(tree.size(), before - 5);
    for (int id : {group, a, b, c, inner}) EXPECT_FALSE(tree.exists(id));
    EXPECT_TRUE(tree.children(SceneTree::kRoot).empty());
}

TEST_F(Handed, ANodeRemovedBeforeItWasHandedOverLeavesNoTrace) {
    const int fresh = tree.create(group, "g", {{"class", "x"}});
    tree.create(fresh, "path");
    tree.set(fresh, "class", "y");
    // This write lies between the creation and the removal of another node and must survive when
    // those two cancel out.
    tree.set(a, "d", "M5 5");
    tree.remove(fresh);
    const auto changes = tree.takeChanges();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].op, Op::Set);
    EXPECT_EQ(changes[0].id, a);
}

TEST_F(Handed, SetOnAFreshNodeFoldsIntoItsCreate) {
    const int fresh = tree.create(group, "path", {{"d", "M0 0"}});
    tree.set(fresh, "d", "M1 1");
    tree.set(fresh, "class", "loa");
    const auto changes = tree.takeChanges();
    ASSERT_EQ(changes.size(), 1u);
    // A second write replaces the value where it stood, and a new name goes to the end.
    EXPECT_EQ(changes[0].attrs, (Attributes{{"d", "M1 1"}, {"class", "loa"}}));
}

TEST_F(Handed, MoveReordersAndIsSilentWhenInPlace) {
    tree.move(a, b); // already in front of b
    tree.move(c, -1); // already last
    EXPECT_TRUE(tree.takeChanges().empty());

    tree.move(c, a);
    tree.move(a, -1);
    // From a, b, c the first move gives c, a, b, and sending a to the end gives c, b, a.
    EXPECT_EQ(tree.children(group), (std::vector<int>{c, b, a}));
    const auto changes = tree.takeChanges();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].op, Op::Move);
    EXPECT_EQ(changes[0].id, c);
    // Each record names the neighbour at the time of its move, so the moves have to be replayed in
    // order.
    EXPECT_EQ(changes[0].before, a);
    EXPECT_EQ(changes[1].before, -1);
}

TEST_F(Handed, TransformsArePackedOnlyWhenTheyChange) {
    tree.setTransform(a, {1, 0, 0, 1, 5, 6});
    tree.setTransform(b, {0, 1, -1, 0, 0, 0});
    // Each node takes seven numbers, its id and then the six matrix values; the first matrix here
    // is a plain shift by (5, 6).
    EXPECT_EQ(tree.takeTransforms(), (std::vector<double>{double(a), 1, 0, 0, 1, 5, 6, double(b), 0, 1, -1, 0, 0, 0}));

    tree.setTransform(a, {1, 0, 0, 1, 5, 6}); // unchanged
    tree.setTransform(b, {1, 0, 0, 1, 0, 0});
    tree.setTransform(b, {1, 0, 0, 1, 0, 1}); // the last one counts
    EXPECT_EQ(tree.takeTransforms(), (std::vector<double>{double(b), 1, 0, 0, 1, 0, 1}));
    EXPECT_TRUE(tree.takeTransforms().empty());
    EXPECT_TRUE(tree.takeChanges().empty()); // transforms never travel as changes

    tree.setTransform(c, {2, 0, 0, 2, 0, 0});
    tree.remove(c);
    // A transform still waiting is dropped along with its node, so no entry names a node that is
    // gone.
    EXPECT_TRUE(tree.takeTransforms().empty());
}

TEST(SceneTree, ChangesReadBackAsThePageTakesThem) {
    // Values a hand-written writer gets wrong: quotes, backslashes, control
    // characters, text beyond ASCII, an empty value (a removal).
    const std::string tricky = "a\"b\\c\nd\te\x01 \xc2\xb0 \xc2\xb7";
    std::vector<SceneChange> changes(4);
    changes[0] = {SceneChange::Op::Create, 7, 3, -1, "path", {{"d", "M0 0"}, {"data-member", tricky}}};
    changes[1] = {SceneChange::Op::Set, 7, 0, -1, "", {{"class", ""}, {"d", tricky}}};
    changes[2] = {SceneChange::Op::Move, 9, 0, 4, "", {}};
    changes[3] = {SceneChange::Op::Remove, 11, 0, -1, "", {}};
    // Comparing parsed values leaves the writer free in how it escapes a character, as long as the
    // text comes back the same.
    const std::optional<Json> parsed = parseJson(sceneChangesJson(changes));
    ASSERT_TRUE(parsed.has_value());
    // Each kind is an array with a letter in front and carries only the fields it needs: a move
    // has its id and neighbour, a removal just its id.
    const Json expected = Json::array({
        Json::array({"c", 7, 3, -1, "path", Json::array({Json::array({"d", "M0 0"}), Json::array({"data-member", tricky})})}),
        Json::array({"s", 7, Json::array({Json::array({"class", ""}), Json::array({"d", tricky})})}),
        Json::array({"m", 9, 4}),
        Json::array({"r", 11}),
    });
    EXPECT_EQ(*parsed, expected);
    EXPECT_EQ(sceneChangesJson({}), "[]");
}

} // namespace
} // namespace cogsmith

/*
 * Tests the undo history by itself, with short strings in place of documents and times in
 * milliseconds passed in by hand. record() takes the state before a change; undo() and redo() take
 * the state being left and return the one to restore. Changes with the same key merge into one
 * step while less than 1500 ms lie between neighbours. The cases cover that window, the limit on
 * steps and the way redo is emptied.
 */
#include "app/editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cogsmith {
namespace {

struct Change {
    std::optional<std::string> key;
    double at;
};

struct MergeCase {
    const char* name;
    std::vector<Change> changes;
    size_t steps;
};

std::vector<Change> stepperDrag() {
    // Three seconds of a dragged stepper, a change every 50 ms.
    std::vector<Change> out;
    // 61 changes from 0 to 3000 ms. They last twice as long as the window but must still make one
    // step.
    for (double t = 0; t <= 3000; t += 50) out.push_back({"f:1:N", t});
    return out;
}

class HistoryMerge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(HistoryMerge, GivesTheExpectedNumberOfSteps) {
    UndoHistory history;
    int n = 0;
    for (const Change& c : GetParam().changes) history.record("doc" + std::to_string(n++), c.key, c.at);
    EXPECT_EQ(history.undoSize(), GetParam().steps);
}

// In PauseAfterMerging the last gap is 2600 - 1000 = 1600 ms, past the window, so a second step
// starts. In KeylessBetweenSameKeys the keyless change ends the run, so the third change makes its
// own step though it comes just 20 ms after the first.
INSTANTIATE_TEST_SUITE_P(
    Keys, HistoryMerge,
    ::testing::Values(MergeCase{"SameKeyWithinWindow", {{"f:1:N", 0}, {"f:1:N", 1000}}, 1},
                      MergeCase{"StepperDragOfThreeSeconds", stepperDrag(), 1},
                      MergeCase{"SameKeyTwoSecondsApart", {{"f:1:N", 0}, {"f:1:N", 2000}}, 2},
                      MergeCase{"PauseOfExactlyTheWindow", {{"f:1:N", 0}, {"f:1:N", 1500}}, 2},
                      // The window runs from the latest merged change, not the first.
                      MergeCase{"WindowMovesWithMergedChanges", {{"f:1:N", 0}, {"f:1:N", 1400}, {"f:1:N", 2800}}, 1},
                      MergeCase{"PauseAfterMerging", {{"f:1:N", 0}, {"f:1:N", 1000}, {"f:1:N", 2600}}, 2},
                      MergeCase{"DifferentKeys", {{"f:3:module", 0}, {"f:4:module", 800}}, 2},
                      MergeCase{"KeylessNeverMerge", {{std::nullopt, 0}, {std::nullopt, 10}}, 2},
                      MergeCase{"KeylessBetweenSameKeys", {{"f:1:N", 0}, {std::nullopt, 10}, {"f:1:N", 20}}, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(History, KeepsAtMostTwoHundredSnapshots) {
    UndoHistory history;
    // 0 to 200 makes 201 records, one over the limit, so doc0 is dropped.
    for (int i = 0; i <= 200; ++i) history.record("doc" + std::to_string(i), std::nullopt, i * 10.0);
    EXPECT_EQ(history.undoSize(), 200u);
    std::optional<std::string> last;
    int undos = 0;
    while (auto snapshot = history.undo("current")) {
        last = snapshot;
        ++undos;
    }
    EXPECT_EQ(undos, 200);
    EXPECT_EQ(last, "doc1"); // the oldest was dropped
}

TEST(History, UndoRedoRoundTripAndNewEditEmptiesRedo) {
    UndoHistory history;
    history.record("A", std::nullopt, 0);
    history.record("B", std::nullopt, 10);
    // The current state is C.
    EXPECT_EQ(history.undo("C"), "B");
    EXPECT_EQ(history.undo("B"), "A");
    EXPECT_EQ(history.undo("A"), std::nullopt);
    EXPECT_EQ(history.redo("A"), "B");
    EXPECT_EQ(history.redo("B"), "C");
    EXPECT_EQ(history.redo("C"), std::nullopt);
    EXPECT_EQ(history.undo("C"), "B");
    EXPECT_EQ(history.redoSize(), 1u);
    history.record("B", std::nullopt, 20);
    EXPECT_EQ(history.redoSize(), 0u);
    EXPECT_EQ(history.redo("D"), std::nullopt);
}

TEST(History, UndoEndsTheMergeWindow) {
    UndoHistory history;
    history.record("A", "f:1:N", 0);
    ASSERT_TRUE(history.undo("B"));
    // A merge would record nothing and leave no step for this change, because the undo has already
    // taken the first one.
    history.record("A", "f:1:N", 100); // same key, well within the window
    EXPECT_EQ(history.undoSize(), 1u);
    EXPECT_EQ(history.redoSize(), 0u);
}

} // namespace
TEST(History, AMergedChangeWritesNoSnapshot) {
    UndoHistory h;
    int written = 0;
    // Counts how often the history asks for a snapshot, so that merged changes are spared the cost
    // of writing out the document.
    auto snapshot = [&written] {
        ++written;
        return std::string("{}");
    };
    h.record(snapshot, std::string("f:1:N"), 0);
    h.record(snapshot, std::string("f:1:N"), 100);  // merged
    h.record(snapshot, std::string("f:1:N"), 1000); // merged: the window runs from the last change
    EXPECT_EQ(written, 1);
    h.record(snapshot, std::string("f:1:N"), 2600); // past the window
    h.record(snapshot, std::nullopt, 2700);         // no key: never merged
    EXPECT_EQ(written, 3);
    EXPECT_EQ(h.undoSize(), 3u);
}

} // namespace cogsmith

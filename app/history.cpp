#include "app/editor.h"

namespace cogsmith {

void UndoHistory::record(const std::string& documentJson, const std::optional<std::string>& key, double nowMs) {
    record([&documentJson] { return documentJson; }, key, nowMs);
}

void UndoHistory::record(const std::function<std::string()>& snapshot, const std::optional<std::string>& key,
                         double nowMs) {
    // A repeated key within the window joins the step already recorded. The
    // window is measured from the latest change, so a steady stream of changes
    // to one field (a stepper being dragged) stays a single step.
    if (key && lastKey_ && *key == *lastKey_ && nowMs - lastTime_ < kMergeMs) {
        lastTime_ = nowMs;
        return;
    }
    undo_.push_back(snapshot());
    if (undo_.size() > kLimit) undo_.pop_front();
    redo_.clear();
    lastKey_ = key;
    lastTime_ = nowMs;
}

std::optional<std::string> UndoHistory::undo(const std::string& currentJson) {
    if (undo_.empty()) return std::nullopt;
    redo_.push_back(currentJson);
    lastKey_.reset(); // the next edit starts a step of its own
    std::string snapshot = std::move(undo_.back());
    undo_.pop_back();
    return snapshot;
}

std::optional<std::string> UndoHistory::redo(const std::string& currentJson) {
    if (redo_.empty()) return std::nullopt;
    undo_.push_back(currentJson);
    if (undo_.size() > kLimit) undo_.pop_front();
    lastKey_.reset();
    std::string snapshot = std::move(redo_.back());
    redo_.pop_back();
    return snapshot;
}

void UndoHistory::clear() {
    undo_.clear();
    redo_.clear();
    lastKey_.reset();
    lastTime_ = 0;
}

} // namespace cogsmith

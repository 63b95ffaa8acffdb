/*
 * Compares document texts for the soak and returns a refusal that quotes the first differing byte.
 * The checks share that one helper: normalising must reproduce the document, a reopened file must
 * match the saved one, and a step through the history and back must restore the text. The file
 * comparison tries plain equality first and parses the texts when that fails.
 */
#include "soak/soak_checks.h"

#include "exchange/document_file.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace cogsmith::soak {

std::string firstDifference(const std::string& a, const std::string& b) {
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    if (at == a.size() && at == b.size()) return "no difference";
    // The window starts up to 80 bytes before the split and runs for 240: a split at byte 100
    // shows bytes 20 to 259. Since from never exceeds at, substr stays in range even when one text
    // ends there.
    const std::size_t from = at > 80 ? at - 80 : 0;
    auto around = [&](const std::string& s) { return s.substr(from, 240); };
    return "at byte " + std::to_string(at) + "\n--- before:\n" + around(a) + "\n--- after:\n" + around(b);
}

Status normalisesToItself(const Document& doc) {
    NormaliseResult normalised = normaliseDocument(doc);
    if (!normalised) return Refusal{"the document does not normalise: " + normalised.message()};
    const std::string before = writeJson(doc), after = writeJson(*normalised);
    if (before != after) return Refusal{"normalising the document changes it: " + firstDifference(before, after)};
    return success();
}

namespace {

// The 2D view's centre taken out of a document file, when it has one.
std::optional<std::pair<Json, double>> takeCentre(Json& doc) {
    Json* view = doc.contains("view") && doc["view"].is_object() ? &doc["view"] : nullptr;
    Json* v2 = view && view->contains("v2") ? &(*view)["v2"] : nullptr;
    if (!v2 || !v2->is_object() || !v2->contains("c")) return std::nullopt;
    // The centre leaves the document but k stays in it, so a changed k still shows when the rest
    // is compared as text.
    std::pair<Json, double> taken{(*v2)["c"], numberOr(*v2, "k", 0)};
    v2->erase("c");
    return taken;
}

bool centresAgree(const Json& a, const Json& b, double k) {
    if (!a.is_array() || !b.is_array() || a.size() != 2 || b.size() != 2) return a == b;
    for (std::size_t i = 0; i < 2; ++i) {
        if (!a[i].is_number() || !b[i].is_number()) return a[i] == b[i];
        // A k of 2 allows a difference of 0.000002 per coordinate. A missing k counts as 0, and
        // then the numbers must be equal.
        if (std::abs(a[i].get<double>() - b[i].get<double>()) > 1e-6 * std::abs(k)) return false;
    }
    return true;
}

} // namespace

Status sameDocumentFile(const std::string& saved, const std::string& opened) {
    if (saved == opened) return success();
    // Built from the raw texts before the centres are erased, so the offset fits the files
    // themselves.
    const Refusal differ{firstDifference(saved, opened)};
    std::optional<Json> a = parseJson(saved), b = parseJson(opened);
    if (!a || !b) return differ;
    const auto ca = takeCentre(*a), cb = takeCentre(*b);
    if (!ca || !cb || !centresAgree(ca->first, cb->first, ca->second)) return differ;
    if (writeJson(*a) != writeJson(*b)) return differ;
    return success();
}

Status undoRedoKeepsTheFile(Editor& editor, bool butSelection) {
    const bool canUndo = editor.history().undoSize() > 0;
    if (!canUndo && editor.history().redoSize() == 0) return success();
    auto text = [&] {
        if (!butSelection) return documentText(editor.doc());
        // A copy, so dropping the selection leaves the editor's own document alone.
        Document doc = editor.doc();
        doc.erase("selectedId");
        doc.erase("selected3d");
        return documentText(doc);
    };
    const std::string before = text();
    if (canUndo) {
        editor.undo();
        editor.redo();
    } else {
        editor.redo();
        editor.undo();
    }
    const std::string after = text();
    if (before != after)
        return Refusal{std::string(canUndo ? "undo then redo" : "redo then undo") + " changed the document: " +
                       firstDifference(before, after)};
    return success();
}

} // namespace cogsmith::soak

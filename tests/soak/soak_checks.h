// What must hold after every step of the soak, whatever the user did: the
// editor's document is in the current form already (normalising it changes
// nothing), and an undo followed by a redo gives the same document file back.
// A broken rule comes back as a refusal that says where the texts part.
#pragma once

#include "app/editor.h"
#include "document/result.h"

#include <string>

namespace cogsmith::soak {

// normaliseDocument(doc) succeeds and gives the same record, key for key.
Status normalisesToItself(const Document& doc);

// Undo then redo (redo then undo while there is nothing to undo) leaves the
// document file text byte for byte as it was; nothing when there is neither.
// With `butSelection`, which object or pair is selected may differ.
Status undoRedoKeepsTheFile(Editor& editor, bool butSelection = false);

// The file a document was saved as and the document it opens as, as the
// same file: byte for byte, but for the 2D view's centre, which the stage
// holds as a view box and gives back within a millionth of a pixel.
Status sameDocumentFile(const std::string& saved, const std::string& opened);

// Where two texts part: the offset and a little of each side around it.
std::string firstDifference(const std::string& a, const std::string& b);

} // namespace cogsmith::soak

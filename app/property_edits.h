// One number field of an object set as its field in the side panel sets it:
// the value clamped and rounded by the field's limits, the fields that
// follow from it (a planetary set's ring or sun teeth, the module of a mesh
// group) changed with it, the Shift+Enter rules, and the refusals with the
// panel's messages. The panel and `cogsmith-cli edit`'s "set" both call this,
// so a design is scripted exactly as it is edited.
//
// Fields are named as the document stores them ("N", "module",
// "pressureAngle", "wheels.0.N"), plus "D", the pitch diameter of a gear or
// an internal gear, which is not stored but sets N (or, with Shift, the
// module). Values are in the document's units: mm, rad, plain numbers.
#pragma once

#include "document/document.h"
#include "document/result.h"

#include <string>
#include <string_view>
#include <vector>

namespace cogsmith {

struct FieldSet {
    int id = 0;
    std::string field;
    double value = 0;
    bool shift = false; // Shift+Enter: the field's other rule, where it has one
};

// Applies `set` to the document; on a refusal the document is unchanged and
// the message says why.
Status setObjectField(Document& doc, const FieldSet& set);

// The value at a dotted path of a record ("wheels.1.hole", "screws.count"),
// made where it is missing: absent or null records on the way become
// records. Null when a list index is out of range or a step is not a record.
Json* fieldAt(Json& object, std::string_view path);

// The fields setObjectField takes on an object of `type`, for listings.
std::vector<std::string> settableFields(std::string_view type);

} // namespace cogsmith

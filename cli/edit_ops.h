// The operations of `cogsmith-cli edit`: one JSON record ({"op": "addChild",
// "parent": 1, "type": "gear"}, ...) applied to a normalised document the way
// the command applies it, so that other programs built on the command line's
// sources (its fuzz target) run the very same code.
//
// Lengths mm, angles rad, as in the document. A refused operation throws
// InputError (cli/args.h) with the line the command prints, naming the
// operation by `index` (its position among the command's arguments, from 1);
// the command then stops and prints no document.
#pragma once

#include "document/document.h"
#include "document/tree.h"

#include <cstddef>

namespace cogsmith::cli {

void applyEditOp(Document& doc, const Json& op, std::size_t index, TypeMemory& bank);

} // namespace cogsmith::cli

// The drive list kept in line with the tree: drive 1 turns the root, and one
// further drive turns each planetary member whose role is "input2".
#pragma once

#include "document/document.h"

namespace cogsmith {

void syncDrives(Document& doc);

} // namespace cogsmith

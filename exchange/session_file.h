// Writing the session file so that a crash or a second writer never leaves
// it half-written: the text goes to a uniquely named sibling first, reaches
// the disk, and only then replaces the file in one rename.
#pragma once

#include <optional>
#include <string>

namespace cogsmith {

// Writes `text` to `path`, creating the folder when missing. Writers in this
// process take turns, and a lock file next to `path` keeps other processes
// out meanwhile. Nothing on success, else the reason (and `path` is untouched).
// Temporary siblings that a killed writer left behind go on the way.
std::optional<std::string> writeSessionFile(const std::string& path, const std::string& text);

// Removes the temporary siblings ("session.json.XXXXXX.tmp") that writers
// killed mid-write left next to `path`. A writer holds the lock for as long
// as its own temporary file exists, so under the lock every one found is a
// leftover. Answers how many went.
int removeSessionLeftovers(const std::string& path);

} // namespace cogsmith

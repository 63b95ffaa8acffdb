// Files the command line writes (-o PATH). A failed write never harms what
// was at PATH before: a regular file (or a new one) is written to a hidden
// temporary sibling that is renamed over PATH only once it is complete; a
// device, pipe or terminal is written in place and never removed; a folder is
// refused. The command removes nothing it did not create.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cogsmith::cli {

// Nothing on success, else the message: "cannot write PATH: reason".
std::optional<std::string> writeOutputFile(const std::string& path, const std::vector<std::uint8_t>& data);

} // namespace cogsmith::cli

// Reading and writing whole files for the host's file commands.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace cogsmith {

// Writes `bytes` to `path` through a temporary sibling file that reaches the
// disk before it is renamed over `path`: a failed or interrupted write never
// leaves a half-written file. An existing file keeps its permissions. The
// folder must exist. Nothing on success, else the error text.
std::optional<std::string> writeFileReplacing(const std::string& path, std::string_view bytes);

struct TextRead {
    bool ok = false;
    std::string text;
    std::string error;
};

// Reads a regular file as UTF-8 text; a file that is not valid UTF-8 is an
// error. Error texts are the reason alone (the caller knows the path).
TextRead readTextFile(const std::string& path);

bool isRegularFile(const std::string& path);

} // namespace cogsmith

// The program's version, the one number `cogsmith --version`, `cogsmith-cli
// --version` and the About box show.
#pragma once

namespace cogsmith {

inline constexpr const char* kProgramVersion = "3.0.0";

} // namespace cogsmith

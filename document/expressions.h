// The arithmetic typed into value fields: numbers with units, + - * / and
// brackets ("10mm+0.5in", "2*10mm", "1/4in"). Evaluation never fails towards
// its caller: every problem comes back as a message for the user.
#pragma once

#include "document/result.h"
#include "document/units.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace cogsmith {

// The value in internal units (mm, rad, rpm, fraction, N·m, W, N), or the
// message to show.
using ExpressionResult = Result<double>;

// The longest expression read, in bytes once the spaces around it are
// trimmed; a longer one is refused unread.
inline constexpr std::size_t kMaxExpressionLength = 1000;

// Evaluates `text` as typed into a field described by `context`. A bare
// number means the field's display unit.
ExpressionResult evaluateExpression(std::string_view text, const UnitContext& context);

} // namespace cogsmith

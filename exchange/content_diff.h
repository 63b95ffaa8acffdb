// How illustration content keeps its records short: a value is written as its
// difference against a fixed base record and read back by merging it onto
// that base. A record keeps only the keys that differ and lists the base's
// keys it lacks under "~"; a list of the base's length keeps its positions,
// an unchanged record element written as {}; anything else is written whole.
//
// Every number written has at most 7 significant digits; equality with the
// base is judged before rounding. merge(diff(v, base), base) gives v back,
// rounding aside.
#pragma once

#include "document/json.h"

#include <optional>

namespace cogsmith {

// The difference of `value` against `base`; none when they are equal.
std::optional<Json> contentDiff(const Json& value, const Json& base);
// `value` merged onto `base`; a copy of the base when there is no value.
Json contentMerge(const std::optional<Json>& value, const Json& base);
// The value with every number rounded to 7 significant digits.
Json contentNumbers(const Json& value);

} // namespace cogsmith

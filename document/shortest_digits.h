// The shortest decimal digits of a double that read back as that double,
// found directly from its bits (no trial printing, no reading back).
//
// For a finite value v > 0 the result (significand s, exponent e) satisfies:
//  - s·10^e rounds to v (nearest, ties to even), so reading it back gives v;
//  - no decimal with fewer significant digits does;
//  - among decimals with as many digits that do, s·10^e is the closest to v,
//    and of two equally close, s is even;
//  - s has no trailing zeros (s = 1 for the powers of ten), s < 10^17.
// These are the digits a web page's number-to-text conversion writes, and the
// shortest std::to_chars. The work is integer arithmetic only, so every build
// (native and WebAssembly) gives the same digits.
#pragma once

#include <cstdint>

namespace cogsmith {

struct ShortestDecimal {
    std::uint64_t significand = 0;
    int exponent = 0; // value = significand × 10^exponent
};

// `value` must be finite and greater than zero.
ShortestDecimal shortestDecimal(double value);

} // namespace cogsmith

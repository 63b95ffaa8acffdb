// The one number writer of the program. Every file format rounds and writes its
// numbers through these helpers; none grows its own.
#pragma once

#include <string>

namespace cogsmith {

// Rounds half towards positive infinity to `decimals` decimal places
// (decimals may be 0; negative counts are treated as 0).
double roundHalfUp(double value, int decimals);

// Rounds half up to `digits` significant digits, as stored views and
// illustrations keep their numbers; 0 and values that are not finite stay.
double roundSignificant(double value, int digits);

// roundHalfUp to `decimals`, written with at most that many decimals, trailing
// zeros and a bare decimal point stripped, never an exponent, never "-0".
// A value that is not finite is written as "0".
std::string fixedNumber(double value, int decimals);

// fixedNumber to two decimals, padded with zeros to exactly two ("0.90", "16.70",
// "3.00"), as the messages that quote ratios and sizes show them.
std::string twoDecimals(double value);

// The shortest decimal text that reads back as exactly `value`, formatted as a
// web page's number-to-text conversion does ("0.1", "1e-7", "1e+21", "-0" as "0").
// Not-finite values give "null" (as JSON writers do).
std::string shortestNumber(double value);

// A size in bytes as the limits' messages quote it: "512 bytes", "1.5 KiB",
// "16 MiB": one decimal at most, rounded up, so that a size past a limit never
// reads as the limit itself.
std::string byteSizeText(unsigned long long bytes);

} // namespace cogsmith

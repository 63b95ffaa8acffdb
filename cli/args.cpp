/*
 * Sorts a command's arguments into valued options, switches and positional arguments, reads its
 * input up to a size limit, and makes text fit to print. The Options constructor does the sorting
 * and refuses what the command doesn't accept, so the accessors only look things up. Numbers stay
 * text until number() or integer() is called, and a malformed or out-of-range one is reported only
 * then. Mistakes in the arguments are thrown as UsageError, unreadable or oversized input as
 * InputError.
 */
#include "cli/args.h"

#include "document/numbers.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

namespace cogsmith::cli {

Options::Options(const std::vector<std::string>& args, const std::set<std::string>& valued,
                 const std::set<std::string>& flags, size_t maxPositional) {
    // Once this is set both option branches are skipped, so a second "--" is itself positional.
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--" && !optionsEnded) { // what follows is taken as it stands, even "--x"
            optionsEnded = true;
        } else if (!optionsEnded && a.size() > 2 && a.compare(0, 2, "--") == 0) {
            std::string name = a.substr(2);
            std::string value;
            bool inlineValue = false;
            // Only the first '=' splits: "--read=a=b" gives the name "read" and the value "a=b".
            // With "--read=" the value is empty but still counts as given, which is why
            // inlineValue is kept apart from the text.
            if (auto eq = name.find('='); eq != std::string::npos) {
                value = name.substr(eq + 1);
                name = name.substr(0, eq);
                inlineValue = true;
            }
            if (valued.count(name)) {
                if (!inlineValue) {
                    if (i + 1 >= args.size()) throw UsageError{"option --" + name + " needs a value"};
                    // The next argument is taken whatever it looks like, so a value may start with
                    // a dash, as in "--shift -0.5". Advancing i keeps the loop from reading it
                    // again as an argument of its own.
                    value = args[++i];
                }
                if (values_.count(name)) throw UsageError{"option --" + name + " given twice"};
                values_[name] = value;
            } else if (flags.count(name) && !inlineValue) {
                // A switch may be repeated, since the set holds it once; one written with "=value"
                // goes to the error below.
                flags_.insert(name);
            } else {
                throw UsageError{"unknown option --" + name};
            }
        } else {
            if (positional_.size() >= maxPositional) throw UsageError{"unexpected argument '" + a + "'"};
            positional_.push_back(a);
        }
    }
}

// Knows valued options only; a switch is asked for with flag().
bool Options::has(const std::string& name) const { return values_.count(name) > 0; }

std::optional<std::string> Options::text(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

// Bounds written plainly ("1000000000", "0.000001"), never with an exponent.
static std::string rangeText(double lo, double hi) { return fixedNumber(lo, 9) + " to " + fixedNumber(hi, 9); }

std::optional<double> Options::number(const std::string& name, double lo, double hi) const {
    auto t = text(name);
    if (!t) return std::nullopt;
    const char* begin = t->c_str();
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(begin, &end);
    // strtod stops at the first character it can't use, so the end must match the text's end:
    // "5mm" is refused. It also accepts "inf" and "nan", which isfinite turns away. errno is
    // cleared beforehand because a successful call leaves an old value in place.
    if (t->empty() || end != begin + t->size() || errno == ERANGE || !std::isfinite(v))
        throw UsageError{"--" + name + " takes a number, not '" + *t + "'"};
    if (v < lo || v > hi) throw UsageError{"--" + name + " must lie from " + rangeText(lo, hi)};
    return v;
}

std::optional<int> Options::integer(const std::string& name, int lo, int hi) const {
    auto t = text(name);
    if (!t) return std::nullopt;
    const char* begin = t->c_str();
    char* end = nullptr;
    errno = 0;
    // Base 10 is fixed, so "010" is ten, while "0x10" and "1.5" stop early and are refused.
    long v = std::strtol(begin, &end, 10);
    if (t->empty() || end != begin + t->size() || errno == ERANGE)
        throw UsageError{"--" + name + " takes a whole number, not '" + *t + "'"};
    // Compared as long, before the cast: a value that passes lies between two ints and can't be
    // cut by it.
    if (v < lo || v > hi) throw UsageError{"--" + name + " must lie from " + rangeText(lo, hi)};
    return static_cast<int>(v);
}

namespace {

// All of a stream, read in large pieces (a document may be many megabytes),
// keeping at most `maxBytes`; `length` counts every byte there was.
std::string readAll(std::istream& in, std::size_t maxBytes, std::size_t& length) {
    std::string data;
    char buffer[1 << 16];
    length = 0;
    // The last, short piece makes read() fail though it delivered bytes; gcount() lets that piece
    // through, and the next round, with none, ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        const std::size_t n = static_cast<std::size_t>(in.gcount());
        length += n;
        // Past the limit bytes are counted but dropped. With a limit of 100000, the first full
        // piece adds 65536 bytes and the second only 34464.
        if (data.size() < maxBytes) data.append(buffer, std::min(n, maxBytes - data.size()));
    }
    return data;
}

} // namespace

std::string readInput(const std::string& path, std::size_t maxBytes, std::string (*tooLarge)(std::size_t bytes)) {
    std::size_t length = 0;
    if (path == "-") {
        std::string data = readAll(std::cin, maxBytes, length);
        if (std::cin.bad()) throw InputError{"cannot read standard input"};
        if (length > maxBytes) throw InputError{"standard input: " + tooLarge(length)};
        return data;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) throw InputError{"cannot read " + path + ": " + std::strerror(errno)};
    std::error_code unknownSize;
    const auto size = std::filesystem::file_size(path, unknownSize);
    // Refuses an oversized file before reading it. Where the size can't be told, the error code is
    // set instead of an exception thrown, and the count made while reading decides.
    if (!unknownSize && size > maxBytes) throw InputError{path + ": " + tooLarge(static_cast<std::size_t>(size))};
    std::string data = readAll(in, maxBytes, length);
    if (in.bad()) throw InputError{"cannot read " + path};
    // Still needed after the size check, for a file of unknown size or one that grew meanwhile.
    // Exactly maxBytes is accepted.
    if (length > maxBytes) throw InputError{path + ": " + tooLarge(length)};
    return data;
}

namespace {

// The length of the well-formed UTF-8 sequence at `i`, 0 when there is none
// (a stray continuation byte, a sequence cut short, an overlong form, a
// surrogate or a value past U+10FFFF).
std::size_t utf8SequenceLength(std::string_view text, std::size_t i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) return 1;
    // The lead byte's high bits give the number of continuation bytes; 0 here means the byte can't
    // start a sequence.
    const std::size_t extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
    if (extra == 0 || i + extra >= text.size()) return 0;
    // Keeps the lead byte's payload bits: the mask is 0x1F, 0x0F or 0x07 for one, two or three
    // more bytes. E2 82 AC starts as 2, becomes 0x82, then 0x20AC.
    std::uint32_t value = c & (0x3Fu >> extra);
    for (std::size_t k = 1; k <= extra; ++k) {
        const unsigned char cc = static_cast<unsigned char>(text[i + k]);
        if ((cc & 0xC0) != 0x80) return 0;
        value = (value << 6) | (cc & 0x3Fu);
    }
    // Indexed by `extra`: the least value that needs that length. C0 80 decodes to 0, below 0x80,
    // and is refused as overlong.
    static constexpr std::uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    if (value < kSmallest[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    return extra + 1;
}

} // namespace

std::string printableText(std::string_view text) {
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = utf8SequenceLength(text, i);
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (n == 0 || (n == 1 && ((c < 0x20 && c != '\t') || c == 0x7F))) {
            out += kReplacement;
            // Moves on by one byte only, so good text after a broken sequence is kept: E2 82
            // followed by "A" gives two replacements and then the "A".
            ++i;
        } else {
            out.append(text.substr(i, n));
            i += n;
        }
    }
    return out;
}

} // namespace cogsmith::cli

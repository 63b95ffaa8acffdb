// Writes previous-version link payloads the way that version did, so the
// tests can make their own links (packed and comma form).
#pragma once

#include "exchange/share_link.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

namespace cogsmith::testing_support {

// The defaults make a payload whose check value is right. Each field changes one thing: the format
// byte, the check value, or the first byte, from which the chaining below starts.
struct PackedOptions {
    int format = 1;
    bool breakCheck = false;
    unsigned char start = 0x5a;
};

inline std::string packLegacy(const std::vector<std::string>& names, const std::string& numberText,
                              PackedOptions options = {}) {
    // Two zero bytes hold the place of the check value, which can only be worked out once the rest
    // is there. The name count and each name's length are single bytes, so 255 is the most they
    // can hold.
    std::vector<unsigned char> bytes = {options.start, 0, 0, static_cast<unsigned char>(options.format),
                                        static_cast<unsigned char>(names.size())};
    for (const std::string& name : names) {
        bytes.push_back(static_cast<unsigned char>(name.size()));
        for (char c : name) bytes.push_back(static_cast<unsigned char>(c));
    }
    // Each symbol becomes its position in this list, two to a byte. "E" ends the numbers and "P"
    // fills an odd count: "12" becomes "12EP", bytes 0x12 and 0xEF. numberText may use only these
    // characters.
    const std::string nibbles = "0123456789,.-#EP";
    std::string symbols = numberText + "E";
    if (symbols.size() % 2) symbols += "P";
    for (std::size_t i = 0; i < symbols.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(nibbles.find(symbols[i]) * 16 + nibbles.find(symbols[i + 1])));
    // The sum starts at the format byte, leaving out the start byte and the check itself, and uses
    // the bytes before they are chained.
    std::uint32_t check = 0;
    for (std::size_t i = 3; i < bytes.size(); ++i) check = (check + ((i * bytes[i]) & 2047u)) % 65536u;
    if (options.breakCheck) check ^= 1;
    bytes[1] = static_cast<unsigned char>(check & 255);
    bytes[2] = static_cast<unsigned char>(check >> 8);
    std::vector<unsigned char> stored(bytes.size());
    // Every byte after the first is XORed with the stored byte before it, so the order matters.
    for (std::size_t i = 0; i < bytes.size(); ++i) stored[i] = i == 0 ? bytes[0] : bytes[i] ^ stored[i - 1];
    std::string out;
    // Three bytes, lowest first, give four characters of six bits. One or two left over give two
    // or three, without padding.
    for (std::size_t i = 0; i < stored.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, stored.size() - i);
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < n; ++k) v |= static_cast<std::uint32_t>(stored[i + k]) << (8 * k);
        for (std::size_t k = 0; k < n + 1; ++k) out += kLegacyAlphabet[(v >> (6 * k)) & 63];
    }
    return out;
}

// The fields joined by "," with the check value appended.
inline std::string commaLegacy(const std::vector<double>& fields, double checkOffset = 0) {
    double sum = 0, r = 0;
    std::string out;
    for (double f : fields) {
        sum += f;
        // Each step subtracts the previous result, so the check depends on the order of the fields
        // as well as their sum.
        r = 100 * std::sin(f) - r;
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.17g", f);
        out += buffer;
        out += ",";
    }
    char buffer[64];
    // A checkOffset other than 0 writes a wrong check value. The single field 0 gives "0,0".
    std::snprintf(buffer, sizeof buffer, "%.17g", std::ceil(std::fmod(sum, 800.0) + 2 * r) + checkOffset);
    return out + buffer;
}

} // namespace cogsmith::testing_support

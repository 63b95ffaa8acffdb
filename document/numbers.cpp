#include "document/numbers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>

namespace cogsmith {

double roundHalfUp(double value, int decimals) {
    if (decimals < 0) decimals = 0;
    double factor = std::pow(10.0, decimals);
    double y = value * factor;
    // A scale that overflows (or a value that is not finite) has nothing to round.
    if (!std::isfinite(y)) return value;
    // Ties go towards +infinity, exactly like the browser's Math.round; y - floor(y)
    // is exact for every double, so no tie is missed or invented.
    double r = std::floor(y);
    if (y - r >= 0.5) r += 1;
    return r / factor;
}

namespace {

// fixedNumber for the common case: |value|·10^decimals below 10^15, where the
// rounded value is an exact integer count of the last decimal place. Its
// digits are what printf would write for that count over 10^decimals (the
// double nearest to it prints back to the same decimals), so both ways agree;
// this one is several times faster, which matters to writers of millions of
// coordinates.
bool fastFixed(double value, int decimals, std::string& out) {
    static constexpr double kPowers[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    if (decimals > 9) return false;
    const double y = value * kPowers[decimals];
    if (!(std::fabs(y) < 1e15)) return false;
    double r = std::floor(y);
    if (y - r >= 0.5) r += 1;
    long long n = static_cast<long long>(r);
    const bool negative = n < 0;
    unsigned long long u = negative ? static_cast<unsigned long long>(-n) : static_cast<unsigned long long>(n);
    // Digits from the last place up, the trailing zeros of the fraction dropped.
    char buf[32];
    int end = sizeof buf, pos = end;
    int place = 0;
    bool significant = false;
    while (place < decimals) {
        const char digit = static_cast<char>('0' + u % 10);
        u /= 10;
        ++place;
        if (digit != '0' || significant) {
            buf[--pos] = digit;
            significant = true;
        }
    }
    if (significant) buf[--pos] = '.';
    do {
        buf[--pos] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u > 0);
    const bool zero = pos == end - 1 && buf[pos] == '0';
    if (negative && !zero) buf[--pos] = '-';
    out.assign(buf + pos, buf + end);
    return true;
}

} // namespace

std::string fixedNumber(double value, int decimals) {
    if (!std::isfinite(value)) return "0";
    if (decimals < 0) decimals = 0;
    if (std::string fast; fastFixed(value, decimals, fast)) return fast;
    // Past 100 decimals a double has nothing left to show.
    decimals = std::min(decimals, 100);
    double r = roundHalfUp(value, decimals);
    // %f never uses an exponent, so very large values come out in full
    // (at most 309 integer digits, a sign, a point and the decimals).
    char buf[420];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, r);
    std::string text(buf);
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    if (text == "-0") text = "0";
    return text;
}

namespace {

// A decimal significand d1.d2d3... (digits, no point) times 10^exponent.
struct Decimal {
    std::string digits;
    int exponent = 0;
};

Decimal parseScientific(const char* text) {
    Decimal d;
    const char* p = text;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') d.digits += *p;
    if (*p == 'e') d.exponent = std::atoi(p + 1);
    return d;
}

std::string scientificText(const Decimal& d) {
    std::string s(1, d.digits[0]);
    if (d.digits.size() > 1) s += '.' + d.digits.substr(1);
    s += 'e' + std::to_string(d.exponent);
    return s;
}

// The next decimal of the same length above (step +1) or below (step -1).
Decimal neighbour(Decimal d, int step) {
    std::string& s = d.digits;
    int i = static_cast<int>(s.size()) - 1;
    if (step > 0) {
        while (i >= 0 && s[static_cast<std::size_t>(i)] == '9') s[static_cast<std::size_t>(i--)] = '0';
        if (i < 0) { // 99..9 + 1 = 100..0, one place up
            s[0] = '1';
            d.exponent += 1;
        } else {
            s[static_cast<std::size_t>(i)] += 1;
        }
    } else {
        while (i >= 0 && s[static_cast<std::size_t>(i)] == '0') s[static_cast<std::size_t>(i--)] = '9';
        if (i >= 0) s[static_cast<std::size_t>(i)] -= 1;
        if (s.size() > 1 && s[0] == '0') { // 100..0 - 1 = 099..9, one place down
            s = s.substr(1);
            d.exponent -= 1;
        }
    }
    return d;
}

// The fewest significant digits that read back as exactly `a` (a > 0, finite).
Decimal shortestDigits(double a) {
    char buf[40];
    Decimal found;
    for (int p = 0; p <= 16; ++p) {
        std::snprintf(buf, sizeof buf, "%.*e", p, a);
        double back = std::strtod(buf, nullptr);
        if (back == a) {
            found = parseScientific(buf);
            break;
        }
        // The nearest decimal of this length can miss while the one on the
        // other side of `a` still hits (at powers of two the gaps differ).
        Decimal other = neighbour(parseScientific(buf), back < a ? 1 : -1);
        if (other.digits != "0" && std::strtod(scientificText(other).c_str(), nullptr) == a) {
            found = other;
            break;
        }
    }
    if (found.digits.empty()) { // 17 digits always suffice
        std::snprintf(buf, sizeof buf, "%.16e", a);
        found = parseScientific(buf);
    }
    while (found.digits.size() > 1 && found.digits.back() == '0') found.digits.pop_back();
    return found;
}

} // namespace

std::string shortestNumber(double value) {
    if (!std::isfinite(value)) return "null";
    if (value == 0) return "0";
    Decimal d = shortestDigits(std::fabs(value));
    const std::string& s = d.digits;
    int k = static_cast<int>(s.size());
    int n = d.exponent + 1; // value = 0.s × 10^n
    std::string out = value < 0 ? "-" : "";
    if (k <= n && n <= 21) {
        out += s;
        out.append(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        out += s.substr(0, static_cast<std::size_t>(n));
        out += '.';
        out += s.substr(static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-n), '0');
        out += s;
    } else {
        out += s[0];
        if (k > 1) {
            out += '.';
            out += s.substr(1);
        }
        out += 'e';
        out += n - 1 >= 0 ? '+' : '-';
        out += std::to_string(std::abs(n - 1));
    }
    return out;
}

} // namespace cogsmith

#include "document/numbers.h"

#include "document/shortest_digits.h"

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

std::string twoDecimals(double value) {
    std::string text = fixedNumber(value, 2);
    size_t point = text.find('.');
    if (point == std::string::npos) {
        text += '.';
        point = text.size() - 1;
    }
    while (text.size() - point - 1 < 2) text += '0';
    return text;
}

namespace {

// A decimal significand d1.d2d3... (digits, no point) times 10^exponent.
struct Decimal {
    std::string digits;
    int exponent = 0;
};

// The fewest significant digits that read back as exactly `a` (a > 0, finite).
Decimal shortestDigits(double a) {
    const ShortestDecimal shortest = shortestDecimal(a);
    Decimal d;
    d.digits = std::to_string(shortest.significand);
    d.exponent = shortest.exponent + static_cast<int>(d.digits.size()) - 1;
    return d;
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

double roundSignificant(double value, int digits) {
    if (value == 0 || !std::isfinite(value)) return value == 0 ? 0.0 : value;
    const int decimals = digits - 1 - static_cast<int>(std::floor(std::log10(std::fabs(value))));
    double rounded;
    if (decimals >= 0) {
        rounded = roundHalfUp(value, decimals);
    } else {
        const double unit = std::pow(10.0, -decimals);
        rounded = std::floor(value / unit + 0.5) * unit;
    }
    return rounded == 0 ? 0.0 : rounded; // never a negative zero
}

std::string byteSizeText(unsigned long long bytes) {
    if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    auto tenthsUp = [](double value) { return fixedNumber(std::ceil(value * 10) / 10, 1); };
    const double kib = static_cast<double>(bytes) / 1024.0;
    if (kib < 1023.95) return tenthsUp(kib) + " KiB";
    const double mib = kib / 1024.0;
    if (mib < 1023.95) return tenthsUp(mib) + " MiB";
    return tenthsUp(mib / 1024.0) + " GiB";
}

} // namespace cogsmith

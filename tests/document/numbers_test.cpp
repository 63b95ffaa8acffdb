#include "document/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#if __has_include(<charconv>)
#include <charconv>
#endif

namespace cogsmith {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

struct RoundCase {
    double value;
    int decimals;
    double expected;
};

TEST(RoundHalfUp, RoundsTiesTowardsPositiveInfinityOnTheFloatingValue) {
    const RoundCase cases[] = {
        {1.005, 2, 1.0},    // 1.005 is stored just below the tie
        {-2.5, 0, -2.0},    // a tie goes up, also below zero
        {2.5, 0, 3.0},
        {0.125, 2, 0.13},   // exact tie
        {-0.125, 2, -0.12},
        {-1.005, 2, -1.0},  // stored just above the tie (below zero)
        {1.2345, -1, 1.0},  // negative decimals count as 0
        {0.49999999999999994, 0, 0.0},
        {123.456, 1, 123.5},
        {1e300, 10, 1e300}, // the scaled value overflows: left as it is
    };
    for (const auto& c : cases)
        EXPECT_EQ(roundHalfUp(c.value, c.decimals), c.expected) << c.value << " to " << c.decimals;
    EXPECT_TRUE(std::isnan(roundHalfUp(kNaN, 2)));
}

struct TextCase {
    double value;
    int decimals;
    const char* expected;
};

TEST(FixedNumber, StripsZerosAndNeverWritesMinusZeroOrExponents) {
    const TextCase cases[] = {
        {-0.0001, 3, "0"},
        {-0.0, 2, "0"},
        {-0.4, 0, "0"},
        {-0.5, 0, "0"},
        {2.5, 0, "3"},
        {1.10, 3, "1.1"},
        {100, 2, "100"},
        {1200, 0, "1200"},
        {-3.14159, 2, "-3.14"},
        {1.005, 2, "1"},
        {0.125, 2, "0.13"},
        {1e-7, 3, "0"},
        {1e21, 0, "1000000000000000000000"},
        {-1.5e22, 1, "-15000000000000000000000"},
        {kNaN, 2, "0"},
        {kInf, 2, "0"},
        {-kInf, 0, "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fixedNumber(c.value, c.decimals), c.expected) << c.value << " to " << c.decimals;

    // The digit writer for ordinary magnitudes agrees with printf on the
    // rounded value, over every decimal count and a wide spread of values.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> mantissa(-10, 10);
    std::uniform_int_distribution<int> exponent(-12, 16);
    for (int i = 0; i < 200000; ++i) {
        const double v = mantissa(random) * std::pow(10.0, exponent(random));
        const int d = i % 11;
        char buf[420];
        std::snprintf(buf, sizeof buf, "%.*f", d, roundHalfUp(v, d));
        std::string printed(buf);
        if (printed.find('.') != std::string::npos) {
            while (printed.back() == '0') printed.pop_back();
            if (printed.back() == '.') printed.pop_back();
        }
        if (printed == "-0") printed = "0";
        ASSERT_EQ(fixedNumber(v, d), printed) << v << " to " << d;
    }

    std::string huge = fixedNumber(1.5e300, 0);
    EXPECT_EQ(huge.find('e'), std::string::npos);
    EXPECT_EQ(huge.size(), 301u);
    EXPECT_EQ(huge.substr(0, 2), "15");
}

struct ShortestCase {
    double value;
    const char* expected;
};

TEST(ShortestNumber, LaysOutDigitsAsAWebPageDoes) {
    const ShortestCase cases[] = {
        {0.1, "0.1"},
        {1e-7, "1e-7"},
        {1.5e21, "1.5e+21"},
        {1e21, "1e+21"},
        {1e20, "100000000000000000000"},
        {123456789012, "123456789012"},
        {0.3490658503988659, "0.3490658503988659"},
        {0.17453292519943295, "0.17453292519943295"},
        {-0.0, "0"},
        {2.0, "2"},
        {-1.5, "-1.5"},
        {0.000001, "0.000001"},
        {0.0000012, "0.0000012"},
        {1.23e-18, "1.23e-18"},
        {0.1 + 0.2, "0.30000000000000004"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {-2.5e-8, "-2.5e-8"},
        {kNaN, "null"},
        {kInf, "null"},
        {-kInf, "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(shortestNumber(c.value), c.expected);
}

// (significant digits, decimal exponent of the first digit) of a number text.
std::pair<std::string, int> digitsOf(const std::string& text) {
    std::string mantissa = text;
    int exponent = 0;
    auto e = text.find_first_of("eE");
    if (e != std::string::npos) {
        mantissa = text.substr(0, e);
        exponent = std::atoi(text.c_str() + e + 1);
    }
    if (!mantissa.empty() && mantissa[0] == '-') mantissa.erase(0, 1);
    auto point = mantissa.find('.');
    int intDigits = static_cast<int>(point == std::string::npos ? mantissa.size() : point);
    if (point != std::string::npos) mantissa.erase(point, 1);
    std::size_t lead = mantissa.find_first_not_of('0');
    std::string digits = mantissa.substr(lead);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    return {digits, exponent + intDigits - 1 - static_cast<int>(lead)};
}

TEST(ShortestNumber, ReadsBackExactlyWithTheFewestDigits) {
    std::vector<double> values;
    std::mt19937_64 random(20240611);
    while (values.size() < 20000) {
        std::uint64_t bits = random();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (std::isfinite(v) && v != 0) values.push_back(v);
    }
    std::uniform_real_distribution<double> unit(-1000, 1000);
    for (int i = 0; i < 5000; ++i) values.push_back(unit(random));
    // Powers of two have a narrower gap below than above: the awkward cases.
    for (int e = -1074; e <= 1023; ++e) values.push_back(std::ldexp(1.0, e));

    for (double v : values) {
        std::string text = shortestNumber(v);
        ASSERT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
#if defined(__cpp_lib_to_chars)
        // The standard library's shortest form as the reference for the digits.
        char buf[64];
        auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
        ASSERT_EQ(digitsOf(text), digitsOf(std::string(buf, res.ptr))) << text;
#endif
    }
}

} // namespace
} // namespace cogsmith

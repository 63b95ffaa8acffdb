#include "document/numbers.h"

#include <gtest/gtest.h>

#include <cfloat>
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

TEST(TwoDecimals, PadsTheRoundedValueToExactlyTwoDecimals) {
    const struct {
        double value;
        const char* expected;
    } cases[] = {
        {0.9, "0.90"},     {16.7, "16.70"},  {3, "3.00"},     {-0.0, "0.00"},       {-0.004, "0.00"},
        {-0.005, "0.00"},  {0.005, "0.01"},  {1e-9, "0.00"},  {-1.234, "-1.23"},    {-2.5, "-2.50"},
        {1.005, "1.00"},   {0.125, "0.13"},  {kNaN, "0.00"},  {kInf, "0.00"},       {1234.5, "1234.50"},
    };
    for (const auto& c : cases) EXPECT_EQ(twoDecimals(c.value), c.expected) << c.value;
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

TEST(ShortestNumber, WritesTheBrowsersDigitsForHardCases) {
    const ShortestCase cases[] = {
        // Subnormals and the ends of the range.
        {5e-324, "5e-324"},
        {2 * 5e-324, "1e-323"},
        {0x1p-1022 - 0x1p-1074, "2.225073858507201e-308"}, // largest subnormal
        {DBL_MIN, "2.2250738585072014e-308"},
        {0x1.0000000000001p-1022, "2.225073858507202e-308"},
        {DBL_MAX, "1.7976931348623157e+308"},
        {0x1p1023, "8.98846567431158e+307"},
        // Powers of two: the step below is half the step above, and a shorter
        // decimal in the wider half would not read back.
        {0x1p-1019, "1.7800590868057611e-307"},
        {0x1p-25, "2.9802322387695312e-8"},
        {0x1p64, "18446744073709552000"},
        {0x1p63, "9223372036854776000"},
        {0x1p53, "9007199254740992"},
        {0x1p-1, "0.5"},
        // Integers around 2^53, where the step is 2.
        {9007199254740991.0, "9007199254740991"},
        {9007199254740994.0, "9007199254740994"},
        {9007199254740996.0, "9007199254740996"},
        // The shortest decimal lies exactly on an end of the interval: taken
        // when the end reads back (even significand), not when it does not.
        {0x1.0069efb362cdap+72, "4.73e+21"},
        {0x1.0069efb362cdbp+72, "4.730000000000001e+21"},
        {0x1.017f7df96be18p+72, "4.75e+21"},
        {0x1.017f7df96be17p+72, "4.749999999999999e+21"},
        // Powers of ten, exact and not, and decimals that are not exact.
        {1e15, "1000000000000000"},
        {1e17, "100000000000000000"},
        {1e22, "1e+22"},
        {1e23, "1e+23"},
        {1e-300, "1e-300"},
        {0.3, "0.3"},
        {1.0 / 3, "0.3333333333333333"},
        {2.0 / 3, "0.6666666666666666"},
        {4.35, "4.35"},
        {0.1 + 0.2, "0.30000000000000004"},
        // Where the layout changes: 21 integer digits, 6 leading zeros.
        {999999999999999900000.0, "999999999999999900000"},
        {123456789012345680000.0, "123456789012345680000"},
        {1e21, "1e+21"},
        {1e-6, "0.000001"},
        {0.0000012, "0.0000012"},
        {1e-7, "1e-7"},
        {-0x1p-25, "-2.9802322387695312e-8"},
    };
    for (const auto& c : cases) EXPECT_EQ(shortestNumber(c.value), c.expected) << std::hexfloat << c.value;
}

// (significant digits, decimal exponent of the first digit) of a number text.
std::pair<std::string, int> digitsOf(const std::string& text) {
    char digits[32]; // a double never needs more than 17 significant digits
    int count = 0;
    int exponent = 0;
    int beforePoint = 0; // digits before the point, leading zeros included
    int leadingZeros = 0;
    bool afterPoint = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == 'e' || ch == 'E') {
            exponent = std::atoi(text.c_str() + i + 1);
            break;
        }
        if (ch == '.') afterPoint = true;
        if (ch < '0' || ch > '9') continue; // the point or the sign
        if (!afterPoint) ++beforePoint;
        if (count == 0 && ch == '0') ++leadingZeros;
        else if (count < 32) digits[count++] = ch;
    }
    while (count > 1 && digits[count - 1] == '0') --count;
    return {std::string(digits, static_cast<std::size_t>(count)), exponent + beforePoint - 1 - leadingZeros};
}

TEST(ShortestNumber, ReadsBackExactlyWithTheFewestDigits) {
    std::vector<double> values;
    std::mt19937_64 random(20240611);
    // Random bit patterns cover every exponent and every kind of significand.
    while (values.size() < 300000) {
        std::uint64_t bits = random();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (std::isfinite(v) && v != 0) values.push_back(v);
    }
    std::uniform_real_distribution<double> unit(-1000, 1000);
    for (int i = 0; i < 5000; ++i) values.push_back(unit(random));
    // Values typed with few digits: the shortest form is the typed one, often
    // a whole number far above 2^53.
    std::uniform_int_distribution<int> typed(1, 999999), power(-30, 30);
    for (int i = 0; i < 20000; ++i) {
        const std::string text = std::to_string(typed(random)) + "e" + std::to_string(power(random));
        values.push_back(std::strtod(text.c_str(), nullptr));
    }
    // Powers of two have a narrower gap below than above: the awkward cases.
    for (int e = -1074; e <= 1023; ++e) values.push_back(std::ldexp(1.0, e));

    for (double v : values) {
        std::string text = shortestNumber(v);
#if defined(__cpp_lib_to_chars)
        // The standard library's shortest form (which reads back) as the
        // reference for the digits.
        char buf[64];
        auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
        ASSERT_EQ(digitsOf(text), digitsOf(std::string(buf, res.ptr))) << text;
#else
        ASSERT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
#endif
    }
}

TEST(ByteSizeText, NamesTheUnitAndNeverShowsASizeSmallerThanItIs) {
    const struct {
        unsigned long long bytes;
        const char* text;
    } cases[] = {
        {0, "0 bytes"},
        {1, "1 byte"},
        {1023, "1023 bytes"},
        {1024, "1 KiB"},
        {1536, "1.5 KiB"},
        {1025, "1.1 KiB"},
        {1024 * 1024 - 1, "1 MiB"},
        {16ull << 20, "16 MiB"},
        {(16ull << 20) + 1, "16.1 MiB"},
        {5ull << 30, "5 GiB"},
    };
    for (const auto& c : cases) EXPECT_EQ(byteSizeText(c.bytes), c.text) << c.bytes;
}

} // namespace
} // namespace cogsmith

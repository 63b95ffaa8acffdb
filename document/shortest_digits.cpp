#include "document/shortest_digits.h"

#include <cstring>
#include <vector>

// How it works. A double v = c·2^q reads back from every decimal inside its
// rounding interval, whose ends lie half a step to the next doubles on each
// side (a quarter step below powers of two, where the step below is half the
// step above). Counting in quarter steps the ends are (4c - 2)·2^(q-2) (or
// (4c - 1)·2^(q-2)) and (4c + 2)·2^(q-2); they belong to the interval when c
// is even (ties to even read back to v).
//
// Scaled by 10^-k, with k the largest integer where 10^k is at most the
// interval's width, the interval is between 1 and 10 units wide. So it holds
// at most one multiple of 10 and, if none, at least one integer. A multiple of
// 10 inside is the one shortest decimal (one digit fewer); otherwise the
// integers inside all have as many digits and the closest to the scaled v wins.
//
// The scaled ends and the scaled v are computed as x·2^q·10^-k with a 128-bit
// approximation of 10^-k, rounded "to odd" (down, with the last bit set when
// the value is not an integer): that keeps every comparison with an even
// integer exact, and all the comparisons above are with multiples of 4 or 2.
// Where the approximation cannot tell on which side of an integer the exact
// value lies, an exact big-integer comparison decides.

namespace cogsmith {
namespace {

__extension__ typedef unsigned __int128 Wide;

// An unsigned integer of any size, little-endian base 2^32: just enough to
// build the table of powers of ten and to settle the undecided cases.
class BigUnsigned {
public:
    explicit BigUnsigned(std::uint64_t value) {
        words_.push_back(static_cast<std::uint32_t>(value));
        words_.push_back(static_cast<std::uint32_t>(value >> 32));
        trim();
    }

    void multiply(std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (std::uint32_t& w : words_) {
            const std::uint64_t product = static_cast<std::uint64_t>(w) * factor + carry;
            w = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0) words_.push_back(static_cast<std::uint32_t>(carry));
    }

    void multiplyByPowerOfTen(int count) {
        for (; count >= 9; count -= 9) multiply(1000000000u);
        for (; count > 0; --count) multiply(10u);
    }

    // Rounds down.
    void divide(std::uint32_t divisor) {
        std::uint64_t remainder = 0;
        for (std::size_t i = words_.size(); i-- > 0;) {
            const std::uint64_t part = (remainder << 32) | words_[i];
            words_[i] = static_cast<std::uint32_t>(part / divisor);
            remainder = part % divisor;
        }
        trim();
    }

    void shiftLeft(int bits) {
        if (bits <= 0) return;
        words_.insert(words_.begin(), static_cast<std::size_t>(bits / 32), 0u);
        const int rest = bits % 32;
        if (rest == 0) return;
        std::uint32_t carry = 0;
        for (std::uint32_t& w : words_) {
            const std::uint32_t next = w >> (32 - rest);
            w = (w << rest) | carry;
            carry = next;
        }
        if (carry != 0) words_.push_back(carry);
    }

    int bitLength() const {
        if (words_.empty()) return 0;
        int top = 0;
        for (std::uint32_t w = words_.back(); w != 0; w >>= 1) ++top;
        return static_cast<int>(words_.size() - 1) * 32 + top;
    }

    // The 128 bits from bit `from` up (from >= 0); `dropped` tells whether
    // any bit below `from` is set.
    Wide bitsFrom(int from, bool& dropped) const {
        dropped = false;
        Wide result = 0;
        for (int bit = 0; bit < from; ++bit) dropped = dropped || this->bit(bit);
        for (int bit = 127; bit >= 0; --bit) result = (result << 1) | (this->bit(from + bit) ? 1 : 0);
        return result;
    }

    friend int compare(const BigUnsigned& a, const BigUnsigned& b) {
        if (a.words_.size() != b.words_.size()) return a.words_.size() < b.words_.size() ? -1 : 1;
        for (std::size_t i = a.words_.size(); i-- > 0;)
            if (a.words_[i] != b.words_[i]) return a.words_[i] < b.words_[i] ? -1 : 1;
        return 0;
    }

private:
    bool bit(int index) const {
        const auto word = static_cast<std::size_t>(index / 32);
        return word < words_.size() && ((words_[word] >> (index % 32)) & 1u) != 0;
    }

    void trim() {
        while (!words_.empty() && words_.back() == 0) words_.pop_back();
    }

    std::vector<std::uint32_t> words_;
};

// 10^e as g·2^(log2 - 127): g in [2^127, 2^128), rounded up unless exact.
struct PowerOfTen {
    Wide g = 0;
    int log2 = 0; // floor(log2(10^e))
    bool exact = false;
};

// k = -e runs over floor(log10(2^q)) and floor(log10(3/4·2^q)) for the
// exponents q of all doubles, -1074..971.
constexpr int kMinPower = -292;
constexpr int kMaxPower = 324;

// 10^e for e = 0..kMaxPower: its own top 128 bits.
void addNonNegativePowers(std::vector<PowerOfTen>& table) {
    BigUnsigned power(1);
    for (int e = 0; e <= kMaxPower; ++e) {
        const int length = power.bitLength();
        bool dropped = false;
        Wide top = length >= 128 ? power.bitsFrom(length - 128, dropped)
                                 : power.bitsFrom(0, dropped) << (128 - length);
        table[static_cast<std::size_t>(e - kMinPower)] = {top + (dropped ? 1 : 0), length - 1, !dropped};
        power.multiply(10);
    }
}

// 10^-n for n = 1..-kMinPower from floor(2^kBits / 10^n), divided by 10 one
// step at a time (the floor of a floor is the floor of the whole quotient).
// Never exact, so always rounded up.
void addNegativePowers(std::vector<PowerOfTen>& table) {
    constexpr int kBits = 1120; // leaves more than 128 bits after 10^292
    BigUnsigned quotient(1);
    quotient.shiftLeft(kBits);
    for (int n = 1; n <= -kMinPower; ++n) {
        quotient.divide(10);
        const int length = quotient.bitLength();
        bool dropped = false;
        const Wide top = quotient.bitsFrom(length - 128, dropped);
        table[static_cast<std::size_t>(-n - kMinPower)] = {top + 1, length - 1 - kBits, false};
    }
}

const PowerOfTen& powerOfTen(int e) {
    static const std::vector<PowerOfTen> table = [] {
        std::vector<PowerOfTen> t(static_cast<std::size_t>(kMaxPower - kMinPower + 1));
        addNonNegativePowers(t);
        addNegativePowers(t);
        return t;
    }();
    return table[static_cast<std::size_t>(e - kMinPower)];
}

// floor(log10(2^q)) and floor(log10(3/4·2^q)), exact for |q| < 2600
// (checked against exact arithmetic over every double exponent).
int floorLog10Pow2(int q) { return (q * 1262611) >> 22; }
int floorLog10ThreeQuartersPow2(int q) { return (q * 1262611 - 524031) >> 22; }

constexpr std::uint64_t powerOfFive(int n) {
    std::uint64_t p = 1;
    for (; n > 0; --n) p *= 5;
    return p;
}

// x·2^q·10^-k compared exactly with the integer n: -1, 0 or 1.
int compareExactly(std::uint64_t x, int q, int k, std::uint64_t n) {
    BigUnsigned left(x), right(n);
    if (q > 0) left.shiftLeft(q); else right.shiftLeft(-q);
    if (k < 0) left.multiplyByPowerOfTen(-k); else right.multiplyByPowerOfTen(k);
    return compare(left, right);
}

// x·2^q·10^-k rounded to odd, where 10^-k = p.g·2^(p.log2 - 127) and
// x·2^(q + p.log2 + 1) is an integer below 2^64.
std::uint64_t scaledToOdd(std::uint64_t x, int q, int k, const PowerOfTen& p) {
    const std::uint64_t shifted = x << (q + p.log2 + 1);
    const Wide low = static_cast<Wide>(shifted) * static_cast<std::uint64_t>(p.g);
    const Wide high = static_cast<Wide>(shifted) * static_cast<std::uint64_t>(p.g >> 64);
    // shifted·g = whole·2^128 + fraction.
    const Wide fraction = (high << 64) + low;
    const std::uint64_t whole = static_cast<std::uint64_t>(high >> 64) + (fraction < low ? 1 : 0);
    if (p.exact) return whole | (fraction != 0 ? 1 : 0);
    // g is at most one unit high, so the exact value lies in
    // (shifted·g - shifted, shifted·g) / 2^128.
    if (fraction >= shifted) return whole | 1;
    // Undecided: the exact value is within 2^-69 of `whole`. Large values
    // (0 < k < q) are x·2^(q-k)/5^k, whole numbers exactly when 5^k divides
    // x: the one way doubles land here. No other is known to; should one,
    // the exact comparison settles it.
    if (k > 0 && k <= 27 && x % powerOfFive(k) == 0) return whole;
    const int side = compareExactly(x, q, k, whole);
    if (side == 0) return whole;
    return side > 0 ? (whole | 1) : ((whole - 1) | 1);
}

ShortestDecimal withoutTrailingZeros(std::uint64_t significand, int exponent) {
    while (significand % 10 == 0) {
        significand /= 10;
        ++exponent;
    }
    return {significand, exponent};
}

} // namespace

ShortestDecimal shortestDecimal(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const std::uint64_t fractionBits = bits & ((std::uint64_t{1} << 52) - 1);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    const std::uint64_t c = biased == 0 ? fractionBits : fractionBits | (std::uint64_t{1} << 52);
    const int q = biased == 0 ? -1074 : biased - 1075;

    const bool endsInside = c % 2 == 0;
    const bool narrowBelow = fractionBits == 0 && biased > 1;
    const int k = narrowBelow ? floorLog10ThreeQuartersPow2(q) : floorLog10Pow2(q);
    const PowerOfTen& p = powerOfTen(-k);

    // Four times the scaled v and ends, rounded to odd; the ends moved by one
    // where they do not belong to the interval.
    const std::uint64_t mid = scaledToOdd(4 * c, q, k, p);
    const std::uint64_t lower = scaledToOdd(4 * c - (narrowBelow ? 1 : 2), q, k, p) + (endsInside ? 0 : 1);
    const std::uint64_t upper = scaledToOdd(4 * c + 2, q, k, p) - (endsInside ? 0 : 1);

    const std::uint64_t s = mid / 4;
    if (s >= 10) { // below 10 a multiple of 10 would not be shorter
        const std::uint64_t tens = s / 10;
        const bool belowInside = lower <= 40 * tens;
        const bool aboveInside = 40 * tens + 40 <= upper;
        if (belowInside != aboveInside) return withoutTrailingZeros(tens + (aboveInside ? 1 : 0), k + 1);
    }
    const bool belowInside = lower <= 4 * s;
    const bool aboveInside = 4 * s + 4 <= upper;
    if (belowInside != aboveInside) return withoutTrailingZeros(s + (aboveInside ? 1 : 0), k);
    // Both inside: the closer one, the even one on a tie.
    const bool up = mid > 4 * s + 2 || (mid == 4 * s + 2 && s % 2 != 0);
    return withoutTrailingZeros(s + (up ? 1 : 0), k);
}

} // namespace cogsmith

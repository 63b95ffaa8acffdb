// The arithmetic typed into value fields, in the contexts the side panel and
// the command line give it: every quantity, both unit systems, a fixed
// display unit or none, and the ends of the document's pixel scale. The
// first two bytes choose the context, the rest is the typed text.
#include "document/expressions.h"
#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

using namespace cogsmith;

namespace {

constexpr std::array<const char*, 12> kFixedUnits = {"", "", "", "\xC2\xB5m", "mm", "in", "deg", "rpm", "%", "N\xC2\xB7m", "kW", "nonsense"};
constexpr std::array<double, 4> kPixelsPerMm = {4, 0.01, 10000, 1};

UnitContext contextOf(std::uint8_t a, std::uint8_t b) {
    UnitContext context;
    context.quantity = static_cast<Quantity>(a % 8);
    context.unitSystem = (a / 8) % 2 ? "imperial" : "metric";
    context.unit = kFixedUnits[b % kFixedUnits.size()];
    context.pxPerMm = kPixelsPerMm[(b / kFixedUnits.size()) % kPixelsPerMm.size()];
    return context;
}

std::string_view trimmedLikeTheField(std::string_view text) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const UnitContext context = contextOf(data[0], data[1]);
    const std::string_view text = fuzz::asText(data + 2, size - 2);

    ExpressionResult result = evaluateExpression(text, context);
    if (!result.ok()) {
        fuzz::check(!result.message().empty(), "a refused expression says why");
        fuzz::check(fuzz::isUtf8(result.message()), "the message is UTF-8", result.message());
        return 0;
    }
    fuzz::check(std::isfinite(*result), "an expression's value is finite");

    // Brackets around a whole expression change nothing (while the nesting
    // and the length stay within what the field reads).
    const std::string_view trimmed = trimmedLikeTheField(text);
    if (std::count(trimmed.begin(), trimmed.end(), '(') < 200 && trimmed.size() + 2 <= kMaxExpressionLength) {
        ExpressionResult wrapped = evaluateExpression("(" + std::string(trimmed) + ")", context);
        fuzz::check(wrapped.ok() && (*wrapped == *result || (std::isnan(*wrapped) && std::isnan(*result))),
                    "brackets around an expression keep its value", std::string(text));
    }
    return 0;
}

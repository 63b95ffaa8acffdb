/*
 * Checks evaluateExpression, which turns the text typed into a field into a number in internal
 * units or into a message. The expected values show these units: millimetres, radians, rpm, N·m,
 * watts, newtons, and fractions for percentages. A UnitContext supplies the quantity, the unit
 * system and the scale, which decide what a bare number means and which units are accepted. One
 * table holds texts that must work and one those that must fail, followed by the limits on nesting
 * and length.
 */
#include "document/expressions.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>

namespace cogsmith {
namespace {

// Sets only the quantity and the unit system; the other members of the context keep their
// defaults, among them the px scale.
UnitContext field(Quantity q, const char* system = "metric") {
    UnitContext c;
    c.quantity = q;
    c.unitSystem = system;
    return c;
}

struct Accepted {
    const char* text;
    Quantity quantity;
    const char* system;
    double value; // internal units
};

// A unit after a quotient of plain numbers applies to the whole quotient: 1/4in is 0.25 × 25.4 =
// 6.35, and 6/(3)cm is 2 cm = 20. A result or term without a unit takes that of the field:
// 10mm+0.5 in an imperial length is 10 + 12.7 = 22.7, and 10mm/2mm is a bare 5, so 5 in = 127.
TEST(Expressions, EvaluateToInternalUnits) {
    const double deg = std::numbers::pi / 180;
    // Comma and point both mark decimals, and digits may be missing on one side, as in ",5" and
    // "1.". Both Unicode forms of the micro sign are accepted, as is "um". 4px counts as 1 mm
    // under the default scale. In a percent field 50 and 50% mean the same 0.5.
    const Accepted cases[] = {
        {"10mm+0.5in", Quantity::Length, "metric", 22.7},
        {"2*10mm", Quantity::Length, "metric", 20},
        {"1/4in", Quantity::Length, "metric", 6.35},
        {"1,5", Quantity::Length, "metric", 1.5},
        {",5", Quantity::Length, "metric", 0.5},
        {"1.", Quantity::Length, "metric", 1},
        {"3in", Quantity::Length, "metric", 76.2},
        {"3", Quantity::Length, "imperial", 76.2},
        {"10mm+0.5", Quantity::Length, "imperial", 22.7},
        {"(2+3)mm", Quantity::Length, "metric", 5},
        {"10mm/2mm", Quantity::Length, "imperial", 5 * 25.4},
        {"2/3mm", Quantity::Length, "metric", 2.0 / 3},
        {"2/(1mm)", Quantity::Length, "metric", 2},
        {"6/(3)cm", Quantity::Length, "metric", 20},
        {"-1/4in", Quantity::Length, "metric", -6.35},
        {"1/-4in", Quantity::Length, "metric", -6.35},
        {"  2 * ( 3 + 4 ) - -1 ", Quantity::Length, "metric", 15},
        {"10mm*2/4", Quantity::Length, "metric", 5},
        {"2m-1ft+1cm+4px", Quantity::Length, "metric", 2000 - 304.8 + 10 + 1},
        {"1\"", Quantity::Length, "metric", 25.4},
        {"3µm", Quantity::Length, "metric", 0.003},
        {"3μm+1um", Quantity::Length, "metric", 0.004},
        {"1rps", Quantity::Speed, "metric", 60},
        {"50", Quantity::Percent, "metric", 0.5},
        {"50%", Quantity::Percent, "metric", 0.5},
        {"90°", Quantity::Angle, "metric", 90 * deg},
        {"0.5rad", Quantity::Angle, "metric", 0.5},
        {"30", Quantity::Angle, "imperial", 30 * deg},
        {"1 N·m + 2 N.m", Quantity::Torque, "metric", 3},
        {"1", Quantity::Torque, "imperial", 0.112984829},
        {"2kW", Quantity::Power, "metric", 2000},
        {"1hp", Quantity::Power, "metric", 745.699872},
        {"1kN-1lbf", Quantity::Force, "metric", 1000 - 4.44822162},
        {"3×4÷2", Quantity::Plain, "metric", 6},
    };
    for (const Accepted& c : cases) {
        ExpressionResult r = evaluateExpression(c.text, field(c.quantity, c.system));
        EXPECT_TRUE(r.ok()) << c.text << ": " << r.message();
        // The tolerance is relative above 1 and absolute below it: 2e-6 for 2000, but 1e-9 for
        // 0.003.
        EXPECT_NEAR(r.value(), c.value, 1e-9 * std::max(1.0, std::abs(c.value))) << c.text;
    }
}

TEST(Expressions, ThePxUnitFollowsTheDocumentScale) {
    UnitContext c = field(Quantity::Length);
    c.pxPerMm = 10;
    // At 10 px per mm, 25px is 25 / 10 = 2.5 mm.
    EXPECT_DOUBLE_EQ(evaluateExpression("25px", c).value(), 2.5);
}

TEST(Expressions, AValueShownInMicrometresIsTypedInThem) {
    // The field shows micrometres, so a bare 2 means 2 µm = 0.002 mm, while a typed unit still
    // takes precedence over the one shown.
    UnitContext precision = curvePrecisionContext("metric");
    EXPECT_DOUBLE_EQ(evaluateExpression("2", precision).value(), 0.002);
    EXPECT_DOUBLE_EQ(evaluateExpression("0.01mm", precision).value(), 0.01);
    EXPECT_DOUBLE_EQ(evaluateExpression("2µm", precision).value(), 0.002);
}

TEST(Expressions, ProblemsBecomeMessages) {
    // Messages are compared word for word, because the user reads them. Digits and separators in a
    // row are taken as one number, so "1.2.3" is quoted whole. An unknown unit and a known unit of
    // the wrong quantity get different messages. The long row of nines is too large for a double
    // and must be refused instead of becoming infinity.
    struct Case {
        const char* text;
        Quantity quantity;
        const char* error;
    } cases[] = {
        {"", Quantity::Length, "Empty"},
        {" \t ", Quantity::Length, "Empty"},
        {"2+", Quantity::Length, "Unexpected end"},
        {"-", Quantity::Length, "Unexpected end"},
        {"(2+3", Quantity::Length, "Missing )"},
        {"(2+3 4", Quantity::Length, "Missing )"},
        {"2 3", Quantity::Length, "Unexpected \"3\""},
        {"2)", Quantity::Length, "Unexpected \")\""},
        {"*2", Quantity::Length, "Unexpected \"*\""},
        {"2+mm", Quantity::Length, "Unexpected \"mm\""},
        {"()", Quantity::Length, "Unexpected \")\""},
        {"2 # 3", Quantity::Length, "Unexpected \"#\""},
        {"2€", Quantity::Length, "Unexpected \"€\""},
        // Bytes that are no well-formed character are named by U+FFFD, so
        // the message stays UTF-8: a stray byte, an overlong "0", a
        // surrogate, a code past U+10FFFF.
        {"2\xFF", Quantity::Length, "Unexpected \"\xEF\xBF\xBD\""},
        {"2\xC0\xB0", Quantity::Length, "Unexpected \"\xEF\xBF\xBD\""},
        {"2\xED\xA0\x80", Quantity::Length, "Unexpected \"\xEF\xBF\xBD\""},
        {"2\xF4\x90\x80\x80", Quantity::Length, "Unexpected \"\xEF\xBF\xBD\""},
        {"1.2.3", Quantity::Length, "Unexpected \"1.2.3\""},
        {"1,000,5", Quantity::Length, "Unexpected \"1,000,5\""},
        {"2+,", Quantity::Length, "Unexpected \",\""},
        {"(2mm)mm", Quantity::Length, "Unit applied twice"},
        {"2mm*3mm", Quantity::Length, "Can't multiply two values with units"},
        {"2/0mm", Quantity::Length, "Division by zero"},
        {"2/0", Quantity::Length, "Division by zero"},
        {"2mm/(1mm-1mm)", Quantity::Length, "Division by zero"},
        {"2/(1mm+1mm)", Quantity::Length, "Can't divide by a value with a unit"},
        {"5kg", Quantity::Length, "Unknown unit \"kg\""},
        {"20deg", Quantity::Length, "\"deg\" is not a length unit"},
        {"2mm", Quantity::Plain, "\"mm\" is not a plain unit"},
        {"3N·m", Quantity::Power, "\"N·m\" is not a power unit"},
        {"2mm", Quantity::Angle, "\"mm\" is not an angle unit"},
        {"9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
         "9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
         "9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
         "9999999999",
         Quantity::Length, "Not a number"},
    };
    for (const auto& c : cases) {
        ExpressionResult r = evaluateExpression(c.text, field(c.quantity));
        EXPECT_FALSE(r.ok()) << c.text;
        EXPECT_EQ(r.message(), c.error) << c.text;
    }
}

TEST(Expressions, DeepNestingIsRefusedRatherThanOverflowingTheStack) {
    // With the "1" added below, the text is exactly as long as allowed, so the length check lets
    // it pass and the nesting limit has to stop it.
    std::string deep(kMaxExpressionLength - 1, '('); // deeper than any parser may go, yet not too long
    ExpressionResult r = evaluateExpression(deep + "1", field(Quantity::Length));
    EXPECT_FALSE(r.ok());
    // Naming the bracket shows that the parser gave up on the way down; had it reached the end,
    // the message would be "Missing )".
    EXPECT_EQ(r.message(), "Unexpected \"(\"");
    // 100 levels must still work, so the nesting limit cannot be lowered below that.
    std::string nested = std::string(100, '(') + "1" + std::string(100, ')');
    EXPECT_TRUE(evaluateExpression(nested, field(Quantity::Length)).ok());
}

TEST(Expressions, AnExpressionPastTheLengthLimitIsRefusedUnread) {
    std::string longest = "1";
    while (longest.size() + 2 <= kMaxExpressionLength) longest += "+1";
    ASSERT_LE(longest.size(), kMaxExpressionLength);
    // The spaces make the text 999 + 4 = 1003 characters long, so it passes only if outer spaces
    // do not count towards the limit of 1000.
    ExpressionResult r = evaluateExpression("  " + longest + "  ", field(Quantity::Length));
    ASSERT_TRUE(r.ok()) << r.message();
    // A "1" followed by k times "+1" has 2k + 1 characters and the value k + 1. Here k is 499: 999
    // characters, and 999 / 2 + 1 = 500 in whole numbers.
    EXPECT_DOUBLE_EQ(*r, static_cast<double>(longest.size() / 2 + 1));

    // 1001 ones would overflow a double, so getting the length message instead of "Not a number"
    // shows that the length is checked first.
    r = evaluateExpression(std::string(kMaxExpressionLength + 1, '1'), field(Quantity::Length));
    EXPECT_EQ(r.message(), "Too long: at most 1000 characters");
    // The kind lets callers tell a limit from a typing mistake without reading the message.
    EXPECT_EQ(r.refusalKind(), RefusalKind::Limit);
}

} // namespace
} // namespace cogsmith

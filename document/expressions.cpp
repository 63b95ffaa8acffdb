/*
 * Turns the text of a value field into a number in internal units. evaluateExpression trims the
 * text, splits it into tokens and hands them to a recursive-descent parser that computes values
 * while it reads, without building a tree. Each intermediate Value records whether it carries a
 * unit, and bare numbers take the display unit's factor only when they meet a measured value in a
 * sum or reach the end. Problems travel as an empty optional next to a message, which becomes the
 * Refusal returned to the caller.
 */
#include "document/expressions.h"

#include "document/document.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace cogsmith {

namespace {

// End closes the token list, so the parser can look at the current token without checking an
// index.
enum class TokenKind { Number, Operator, Unit, End };

// The text keeps the user's own spelling for messages, while op and number hold what the parser
// calculates with.
struct Token {
    TokenKind kind = TokenKind::End;
    std::string text; // as typed
    char op = 0;      // + - * / ( ) for operators ("×" is '*', "÷" is '/')
    double number = 0;
};

// Length of the UTF-8 character at text[i]; 0 when the bytes there are not
// one well-formed character (an overlong form, a surrogate or a code past
// U+10FFFF is none: a message quoting it would not be UTF-8).
std::size_t utf8Length(std::string_view text, std::size_t i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3, 11110xxx is 4.
    // A continuation byte in this place matches none of them and gives 0.
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > text.size()) return 0;
    // The mask drops the length bits of the lead byte: for n = 2 it is 0x1F, so C2 B0 gives 2,
    // then 2 * 64 + 0x30 = 0xB0.
    std::uint32_t code = n == 1 ? c : c & (0x7Fu >> n);
    for (std::size_t k = 1; k < n; ++k) {
        const unsigned char next = static_cast<unsigned char>(text[i + k]);
        if ((next >> 6) != 2) return 0;
        code = (code << 6) | (next & 0x3Fu);
    }
    constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000}; // the smallest code of each length
    // C0 80 decodes to 0, which is below 0x80, the least code for two bytes, so it is refused as
    // overlong.
    if (code < kLeast[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return n;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool startsWith(std::string_view text, std::size_t i, std::string_view s) { return text.substr(i, s.size()) == s; }

// A character a unit may start with and run over: its length in bytes, or 0.
std::size_t unitCharLength(std::string_view text, std::size_t i) {
    char c = text[i];
    // The percent sign and the inch mark count as unit characters, so 50% and 4" become a number
    // followed by a unit.
    if (isLetter(c) || c == '%' || c == '"') return 1;
    for (std::string_view s : {"\xC2\xB0", "\xC2\xB5", "\xC2\xB7", "\xCE\xBC"}) // ° µ · Greek mu
        if (startsWith(text, i, s)) return s.size();
    return 0;
}

std::string unexpected(std::string_view what) { return "Unexpected \"" + std::string(what) + "\""; }

// Splits the text into tokens; the first character that fits nowhere ends it
// with its message.
std::optional<std::string> tokenise(std::string_view text, std::vector<Token>& tokens) {
    // Every branch below either moves i forward or returns, which is what ends the loop.
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        // A comma is a decimal separator here, so "1,5" is 1.5 and a leading ",5" is 0.5. A point
        // starts a number only before a digit; a lone one ends up as an unexpected character.
        if (isDigit(c) || c == ',' || (c == '.' && i + 1 < text.size() && isDigit(text[i + 1]))) {
            std::size_t start = i;
            while (i < text.size() && (isDigit(text[i]) || text[i] == '.' || text[i] == ',')) ++i;
            Token t{TokenKind::Number, std::string(text.substr(start, i - start)), 0, 0};
            std::string decimal;
            int points = 0;
            bool digits = false;
            for (char d : t.text) {
                if (d == ',' || d == '.') {
                    ++points;
                    decimal += '.';
                } else {
                    digits = true;
                    decimal += d;
                }
            }
            // "1.2.3" or "1,000,5" has no one meaning: refused rather than cut short.
            if (points > 1 || !digits) return unexpected(t.text);
            // The text holds digits and at most one point by now, so strtod reads all of it. A
            // number too large for a double becomes infinity and is caught by the final isfinite
            // check.
            t.number = std::strtod(decimal.c_str(), nullptr);
            tokens.push_back(std::move(t));
            continue;
        }
        const std::string_view operators = "+-*/()";
        if (operators.find(c) != std::string_view::npos) {
            tokens.push_back({TokenKind::Operator, std::string(1, c), c, 0});
            ++i;
            continue;
        }
        if (startsWith(text, i, "\xC3\x97") || startsWith(text, i, "\xC3\xB7")) { // × ÷
            // Both signs share the lead byte C3, so the second byte tells them apart. The text
            // stays as typed for messages, while op takes the ASCII form the parser tests.
            tokens.push_back({TokenKind::Operator, std::string(text.substr(i, 2)), text[i + 1] == '\x97' ? '*' : '/', 0});
            i += 2;
            continue;
        }
        if (std::size_t n = unitCharLength(text, i)) {
            std::size_t start = i;
            i += n;
            while (i < text.size()) {
                if (std::size_t m = unitCharLength(text, i)) {
                    i += m;
                } else if (text[i] == '.' && i + 1 < text.size() && isLetter(text[i + 1])) {
                    // A point belongs to the unit only when a letter follows, so "N.m" is one
                    // token and the point in "mm.5" is left out of the unit.
                    ++i;
                } else {
                    break;
                }
            }
            tokens.push_back({TokenKind::Unit, std::string(text.substr(start, i - start)), 0, 0});
            continue;
        }
        std::size_t n = utf8Length(text, i);
        return unexpected(n ? text.substr(i, n) : std::string_view("\xEF\xBF\xBD")); // U+FFFD for broken bytes
    }
    // The parser relies on this last token: it never steps past End, so peek() stays in range.
    tokens.push_back({TokenKind::End, "", 0, 0});
    return std::nullopt;
}

// A value on its way through the grammar: with a unit (already in internal
// units) or bare. A number written with a unit ("4in", "(4)in") remembers the
// number and the factor: "1/4in" applies the unit to the whole quotient.
struct Value {
    double v = 0;
    bool unit = false;
    std::optional<double> writtenNumber;
    double writtenFactor = 1;
};

Value bare(double v) { return Value{v, false, std::nullopt, 1}; }
// The result of a calculation drops the written number, so "1/(2in+2in)" is refused as a division
// by a measured value, while "1/4in" is allowed.
Value measured(double v) { return Value{v, true, std::nullopt, 1}; }
Value written(double number, double factor) { return Value{number * factor, true, number, factor}; }

// Brackets may nest this deep: enough for anything typed by hand, and it
// keeps hostile input off the stack. Only brackets recurse; signs in a row
// are read in a loop.
constexpr int kMaxDepth = 256;

// Holds references to the tokens and the context, so both must outlive it. Each level of the
// grammar leaves pos_ on the first token it did not use: expression handles + and -, term handles
// * and /, factor the signs, factorBody numbers and brackets.
class Parser {
public:
    Parser(const std::vector<Token>& tokens, const UnitContext& context, double displayFactor)
        : tokens_(tokens), context_(context), displayFactor_(displayFactor) {}

    std::optional<Value> expression() {
        std::optional<Value> a = term();
        while (a && isOperator('+', '-')) {
            char op = tokens_[pos_++].op;
            std::optional<Value> b = term();
            if (!b) return std::nullopt;
            // Two bare numbers stay bare, so the decision about their unit is put off: in
            // "(1+2)in" the unit still applies to 3.
            if (!a->unit && !b->unit) {
                a = bare(op == '+' ? a->v + b->v : a->v - b->v);
            } else {
                // A bare operand beside a measured one takes the display unit: with inches
                // displayed, "2+10mm" is 2 * 25.4 + 10 = 60.8 mm.
                double x = a->unit ? a->v : a->v * displayFactor_;
                double y = b->unit ? b->v : b->v * displayFactor_;
                a = measured(op == '+' ? x + y : x - y);
            }
        }
        return a;
    }

    const Token& peek() const { return tokens_[pos_]; }
    const std::string& error() const { return error_; }

private:
    bool isOperator(char x, char y) const {
        return peek().kind == TokenKind::Operator && (peek().op == x || peek().op == y);
    }

    std::optional<Value> fail(std::string message) {
        // The first message wins, so an outer level can't replace the more precise one from
        // further in.
        if (error_.empty()) error_ = std::move(message);
        return std::nullopt;
    }

    // Works from left to right, so "8/2*4" is 16. A product may have one measured operand at most,
    // as there are no squared units.
    std::optional<Value> term() {
        std::optional<Value> a = factor();
        while (a && isOperator('*', '/')) {
            char op = tokens_[pos_++].op;
            std::optional<Value> b = factor();
            if (!b) return std::nullopt;
            if (op == '*') {
                if (a->unit && b->unit) return fail("Can't multiply two values with units");
                a = a->unit || b->unit ? measured(a->v * b->v) : bare(a->v * b->v);
            } else if (!a->unit && b->writtenNumber) {
                // "1/4in" means a quarter inch: 1 / 4 * 25.4 = 6.35 mm. The test is on the written
                // number, the actual divisor here.
                if (*b->writtenNumber == 0) return fail("Division by zero");
                a = measured(a->v / *b->writtenNumber * b->writtenFactor);
            } else {
                if (b->v == 0) return fail("Division by zero");
                // Two measured values divide to a plain ratio: "10mm/5mm" is the bare number 2,
                // which may still take the display unit later.
                if (a->unit && b->unit) a = bare(a->v / b->v);
                else if (b->unit) return fail("Can't divide by a value with a unit");
                else a = a->unit ? measured(a->v / b->v) : bare(a->v / b->v);
            }
        }
        return a;
    }

    // The factor of the unit token at the current position, when it may be used here.
    std::optional<double> unitFactor() {
        // Steps over the token first, so callers must have checked that it is a unit.
        const Token& t = tokens_[pos_++];
        std::optional<Unit> unit = findUnit(normaliseUnitKey(t.text), context_.pxPerMm);
        if (!unit) {
            fail("Unknown unit \"" + t.text + "\"");
            return std::nullopt;
        }
        // A known unit of another quantity is refused with its own message, so degrees typed into
        // a length field are not reported as unknown.
        if (unit->quantity != context_.quantity) {
            fail("\"" + t.text + "\" is not " + withArticle(quantityName(context_.quantity)) + " unit");
            return std::nullopt;
        }
        return unit->factor;
    }

    std::optional<Value> factor() {
        bool negate = false;
        while (isOperator('-', '+')) negate ^= tokens_[pos_++].op == '-';
        std::optional<Value> f = factorBody();
        if (f && negate) {
            // The value and the written number change sign together, since term divides by the
            // written number: "1/-4in" must give -6.35 mm.
            f->v = -f->v;
            if (f->writtenNumber) f->writtenNumber = -*f->writtenNumber;
        }
        return f;
    }

    std::optional<Value> factorBody() {
        const Token& t = tokens_[pos_];
        if (t.kind == TokenKind::End) return fail("Unexpected end");
        if (t.kind == TokenKind::Number) {
            ++pos_;
            // Spaces are gone by now, so "4 in" and "4in" read alike.
            if (peek().kind != TokenKind::Unit) return bare(t.number);
            std::optional<double> f = unitFactor();
            if (!f) return std::nullopt;
            return written(t.number, *f);
        }
        if (t.kind == TokenKind::Operator && t.op == '(') {
            // Checked before the recursion, so the 257th open bracket is reported instead of
            // entered.
            if (depth_ == kMaxDepth) return fail(unexpected(t.text));
            ++pos_;
            ++depth_;
            std::optional<Value> inner = expression();
            --depth_;
            if (!inner) return std::nullopt;
            if (!isOperator(')', ')')) return fail("Missing )");
            ++pos_;
            if (peek().kind != TokenKind::Unit) return inner;
            // In "(2in)mm" the bracket already holds a measured value, and a second factor would
            // scale it again.
            if (inner->unit) return fail("Unit applied twice");
            std::optional<double> f = unitFactor();
            if (!f) return std::nullopt;
            return written(inner->v, *f);
        }
        return fail(unexpected(t.text));
    }

    const std::vector<Token>& tokens_;
    const UnitContext& context_;
    double displayFactor_;
    std::size_t pos_ = 0;
    int depth_ = 0;
    std::string error_;
};

ExpressionResult failed(std::string message) { return Refusal{std::move(message)}; }

} // namespace

// Trims before measuring the length, so surrounding spaces don't count towards the limit, and
// checks the length before any token is made.
ExpressionResult evaluateExpression(std::string_view text, const UnitContext& context) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    if (text.empty()) return failed("Empty");
    if (text.size() > kMaxExpressionLength)
        return Refusal{"Too long: at most " + std::to_string(kMaxExpressionLength) + " characters", RefusalKind::Limit};

    std::vector<Token> tokens;
    if (std::optional<std::string> message = tokenise(text, tokens)) return failed(*message);

    std::optional<Unit> display = displayUnit(context.quantity, context);
    // Without a display unit a bare number is taken as already in internal units.
    const double displayFactor = display ? display->factor : 1;
    Parser parser(tokens, context, displayFactor);
    std::optional<Value> value = parser.expression();
    if (!value) return failed(parser.error());
    // The parser stops at the first token that can't continue the expression, so leftovers such as
    // the 3 in "2 3" or a stray ")" are caught here.
    if (parser.peek().kind != TokenKind::End) return failed(unexpected(parser.peek().text));

    double result = value->unit ? value->v : value->v * displayFactor;
    // Catches overflow from huge numbers or products, so no infinity or NaN reaches the document.
    if (!std::isfinite(result)) return failed("Not a number");
    return result;
}

} // namespace cogsmith

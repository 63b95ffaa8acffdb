/*
 * Checks the JSON layer that documents are read and written with: parseJson, writeJson, the
 * streaming JsonWriter, appendMember and the field readers with fallbacks. Most results are
 * compared as exact text, so key order and the spelling of numbers count as much as the values.
 * writeJson is pinned first against literal strings and then serves as the yardstick for
 * JsonWriter and appendMember.
 */
#include "document/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace cogsmith {
namespace {

// The keys are deliberately out of alphabetical order, so a writer that sorted them would fail.
// Empty records and lists appear both as members and inside a list, because they are laid out
// differently from filled ones.
Json sample() {
    Json v = Json::object();
    v["z"] = 1;
    v["a"] = Json::array({1, 2.5, Json::object(), Json::array()});
    v["empty"] = Json::object();
    v["n"] = nullptr;
    v["t"] = true;
    v["s"] = "x";
    v["o"] = Json{{"k", false}};
    return v;
}

TEST(WriteJson, CompactAndIndentedLayouts) {
    // Without a second argument the text has no spaces or line breaks. With one, it is the number
    // of spaces per level, and empty containers still stay on one line as {} and [].
    EXPECT_EQ(writeJson(sample()),
              R"({"z":1,"a":[1,2.5,{},[]],"empty":{},"n":null,"t":true,"s":"x","o":{"k":false}})");
    EXPECT_EQ(writeJson(sample(), 1), "{\n"
                                      " \"z\": 1,\n"
                                      " \"a\": [\n"
                                      "  1,\n"
                                      "  2.5,\n"
                                      "  {},\n"
                                      "  []\n"
                                      " ],\n"
                                      " \"empty\": {},\n"
                                      " \"n\": null,\n"
                                      " \"t\": true,\n"
                                      " \"s\": \"x\",\n"
                                      " \"o\": {\n"
                                      "  \"k\": false\n"
                                      " }\n"
                                      "}");
    EXPECT_EQ(writeJson(Json{{"a", Json::array({1})}}, 2), "{\n  \"a\": [\n    1\n  ]\n}");
    EXPECT_EQ(writeJson(Json::array(), 1), "[]");
    EXPECT_EQ(writeJson(Json(3), 1), "3");
}

TEST(WriteJson, NumbersAndStringsAsAWebPageWritesThem) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Whole doubles lose their fraction, negative zero loses its sign, and NaN, which JSON cannot
    // express, becomes null. The two long integers lie beyond 2^53, where a double can no longer
    // hold every whole number, so they must be written from the integer itself.
    Json v = Json::array({2.0, 2, -7, 0.1, 1e21, 1e-7, nan, -0.0, 1234567890123456789LL,
                          18446744073709551615ULL});
    EXPECT_EQ(writeJson(v),
              "[2,2,-7,0.1,1e+21,1e-7,null,0,1234567890123456789,18446744073709551615]");

    std::string controls = "q\"b\\s/\b\f\n\r\t\x01\x1f\x7f";
    EXPECT_EQ(writeJson(Json(controls)), R"("q\"b\\s/\b\f\n\r\t\u0001\u001f)" "\x7f\"");
    // Bytes beyond ASCII pass through unchanged.
    EXPECT_EQ(writeJson(Json("\xc3\xa9\xe2\x98\x83")), "\"\xc3\xa9\xe2\x98\x83\"");
}

TEST(ParseJson, KeepsKeyOrderAndRoundTrips) {
    // 0.30000000000000004 needs all 17 digits to read back as the same double, so this fails if
    // the writer rounds.
    const std::string text = R"({"z":1,"a":{"y":[true,null,"s"],"b":0.30000000000000004},"m":-0.5})";
    auto v = parseJson(text);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->begin().key(), "z");
    EXPECT_EQ(writeJson(*v), text);
}

TEST(ParseJson, ARepeatedKeyKeepsItsFirstPlaceAndTakesTheLastValue) {
    // Small records compare keys; records of many keys look them up in an
    // index: both read a repeated key the same way, at any depth.
    std::string many = R"({"k0":0)";
    // The text holds 42 members under 40 names, since k3 and k39 come a second time. The size must
    // stay 40, with k3 still at index 3 holding its later value.
    for (int i = 1; i < 40; ++i) many += ",\"k" + std::to_string(i) + "\":" + std::to_string(i);
    many += R"(,"k3":{"a":1,"b":2,"a":[3]},"k39":"last"})";
    auto v = parseJson(many);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->size(), 40u);
    EXPECT_EQ(std::next(v->begin(), 3).key(), "k3");
    // The same rule one level down: "a" keeps its place before "b" but holds [3], not 1.
    EXPECT_EQ(writeJson(v->at("k3")), R"({"a":[3],"b":2})");
    EXPECT_EQ(v->at("k39"), "last");
    EXPECT_EQ((--v->end()).key(), "k39");
    EXPECT_EQ(writeJson(*parseJson(R"({"x":1,"y":2,"x":3})")), R"({"x":3,"y":2})");
}

TEST(JsonWriter, WritesWhatWriteJsonWritesForTheSameValue) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // An empty optional is written as null under its key; the member is not left out.
    const std::optional<double> none;
    std::string text;
    // The writer appends to this string, so the text is complete JSON only after the last
    // endObject.
    JsonWriter w(text);
    w.beginObject()
        .member("int", -7)
        .member("size", std::size_t{18446744073709551615ULL})
        .member("whole", 2.0)
        .member("tiny", 1e-7)
        .member("nan", nan)
        .member("flag", false)
        .member("text", "q\"\n\x01\xc3\xa9")
        .member("none", none)
        .member("some", std::optional<int>(3))
        .member("list", std::vector<double>{0.1, -0.0})
        .member("names", std::vector<std::string>{"a", ""});
    // After key() exactly one value or container must follow; member() does both steps in one
    // call.
    w.key("empty").beginArray().endArray();
    // The empty record after the 1 checks that the comma is also placed between a plain value and
    // a container.
    w.key("nested").beginObject().key("deep").beginArray().value(1).beginObject().endObject().endArray().endObject();
    w.member("value", sample()).endObject();

    // In the library's brace lists, a list whose elements are all pairs starting with a string
    // becomes a record, and other lists become arrays. That is why {"a", ""} is a list of two
    // texts here, while the braces around "deep" make a record.
    const Json same = {{"int", -7},
                       {"size", 18446744073709551615ULL},
                       {"whole", 2.0},
                       {"tiny", 1e-7},
                       {"nan", nan},
                       {"flag", false},
                       {"text", "q\"\n\x01\xc3\xa9"},
                       {"none", nullptr},
                       {"some", 3},
                       {"list", {0.1, -0.0}},
                       {"names", {"a", ""}},
                       {"empty", Json::array()},
                       {"nested", {{"deep", {1, Json::object()}}}},
                       {"value", sample()}};
    EXPECT_EQ(text, writeJson(same));
}

TEST(AppendMember, BuildsTheRecordKeyByKeyInOrder) {
    // Past the room asked for, and into a null that becomes a record: the
    // values keep their order and their contents.
    Json record = objectWithRoom(1);
    appendMember(record, "9", Json{{"deep", Json::array({1, 2})}});
    appendMember(record, "10", sample());
    appendMember(record, "2", nullptr);
    Json fromNull;
    appendMember(fromNull, "k", "v");
    EXPECT_EQ(writeJson(record), R"({"9":{"deep":[1,2]},"10":)" + writeJson(sample()) + R"(,"2":null})");
    EXPECT_EQ(record["2"], nullptr);
    EXPECT_EQ(writeJson(fromNull), R"({"k":"v"})");
}

TEST(ParseJson, RefusesMalformedTextsWithAOneLineReason) {
    // Besides broken syntax the list holds a raw line break inside a string, a number too large
    // for a double, and a byte that is not valid UTF-8.
    const char* texts[] = {"", "{", "{\"a\":}", "[1,]", "{} x", "nul", "\"\n\"", "{'a':1}",
                           "[1e400]", "\"\xff\""};
    for (const char* text : texts) {
        std::string error;
        EXPECT_FALSE(parseJson(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        // rfind with position 0 looks at the start of the text alone: the reason must not open
        // with the library's exception tag.
        EXPECT_NE(error.rfind("[json.exception", 0), 0u) << error;
    }
    EXPECT_FALSE(parseJson("{")); // no error text wanted
}

// With '{' each level writes {"k": and so needs a value inside, which inner supplies; with '[' it
// may stay empty. An inner container adds a level: nested(2, '{', '}', "{}") gives {"k":{"k":{}}},
// three levels deep.
std::string nested(int depth, char open, char close, const char* inner = "") {
    std::string s;
    for (int i = 0; i < depth; ++i) s += open == '{' ? "{\"k\":" : "[";
    s += inner;
    for (int i = 0; i < depth; ++i) s += close;
    return s;
}

TEST(ParseJson, LimitsNestingDepth) {
    // The limit itself is allowed. In the next line the inner {} is the last level, hence the one
    // less.
    EXPECT_TRUE(parseJson(nested(kMaxJsonDepth, '[', ']')));
    EXPECT_TRUE(parseJson(nested(kMaxJsonDepth - 1, '{', '}', "{}")));

    std::string error;
    EXPECT_FALSE(parseJson(nested(kMaxJsonDepth + 1, '[', ']'), &error));
    EXPECT_NE(error.find("deeper"), std::string::npos) << error;
    // Records and lists count together: the inner list takes this one level past the limit.
    EXPECT_FALSE(parseJson(nested(kMaxJsonDepth, '{', '}', "[]")));
    // Far too deep: refused without exhausting anything.
    EXPECT_FALSE(parseJson(nested(1000000, '[', ']')));
}

TEST(FieldReaders, FallBackOnMissingOrWrongTypes) {
    Json r = {{"i", 7}, {"f", 2.5}, {"neg", -2.5}, {"s", "text"}, {"b", true}, {"n", nullptr},
              {"big", 1e12}, {"huge", 9000000000LL}};
    struct Case {
        const char* key;
        double number;
        int integer;
        const char* text;
    };
    // The integer column shows halves rounding upwards, 2.5 to 3 but -2.5 to -2, and values too
    // large for an int stopping at 2147483647, whether stored as a double or as an integer. Text,
    // true and null give the fallback; true is not read as 1.
    const Case cases[] = {
        {"i", 7, 7, "-"},       {"f", 2.5, 3, "-"},    {"neg", -2.5, -2, "-"},
        {"s", -1, -1, "text"},  {"b", -1, -1, "-"},    {"n", -1, -1, "-"},
        {"missing", -1, -1, "-"}, {"big", 1e12, 2147483647, "-"}, {"huge", 9e9, 2147483647, "-"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(numberOr(r, c.key, -1), c.number) << c.key;
        EXPECT_EQ(integerOr(r, c.key, -1), c.integer) << c.key;
        EXPECT_EQ(stringOr(r, c.key, "-"), c.text) << c.key;
    }
    // Not a record at all.
    EXPECT_EQ(numberOr(Json::array({1}), "0", 4), 4);
    EXPECT_EQ(integerOr(Json(5), "x", 4), 4);
    EXPECT_EQ(stringOr(Json(), "x", "d"), "d");
}

} // namespace
} // namespace cogsmith

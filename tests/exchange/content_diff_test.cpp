// The content records' difference and merge: keys that differ, keys the base
// has and the value lacks ("~"), lists kept position by position, numbers cut
// to 7 significant digits after equality is judged, and the round trip.
#include "exchange/content_diff.h"

#include <gtest/gtest.h>

#include <string>

namespace cogsmith {
namespace {

Json parsed(const char* text) { return Json::parse(text); }

TEST(ContentDiff, KeepsWhatDiffersAndNamesWhatIsGone) {
    const Json base = parsed(R"({"N":15,"module":2,"loadShare":null,"hole":{"type":"round","d":5},"name":""})");
    struct Case {
        const char* value;
        const char* diff; // "" when omitted
    };
    const Case cases[] = {
        {R"({"name":"","hole":{"d":5,"type":"round"},"loadShare":null,"module":2,"N":15})", ""}, // order is no change
        {R"({"N":20,"module":2,"loadShare":null,"hole":{"type":"round","d":5},"name":""})", R"({"N":20})"},
        {R"({"N":15,"module":2,"hole":{"type":"round","d":6},"name":""})", R"({"hole":{"d":6},"~":["loadShare"]})"},
        {R"({"N":15,"module":2,"loadShare":null,"hole":{"type":"round","d":5},"name":"","extra":[1,2]})",
         R"({"extra":[1,2]})"},
        {R"({"N":15,"module":2.0,"loadShare":0.5,"hole":null,"name":""})", R"({"loadShare":0.5,"hole":null})"},
    };
    for (const Case& c : cases) {
        const std::optional<Json> d = contentDiff(parsed(c.value), base);
        if (*c.diff == '\0') {
            EXPECT_FALSE(d) << c.value;
            continue;
        }
        ASSERT_TRUE(d) << c.value;
        EXPECT_EQ(d->dump(), parsed(c.diff).dump()) << c.value;
        EXPECT_FALSE(contentDiff(contentMerge(d, base), parsed(c.value))) << "round trip of " << c.value;
    }
    EXPECT_EQ(contentMerge(std::nullopt, base), base);
}

TEST(ContentDiff, ListsOfTheBasesLengthKeepTheirPositions) {
    const Json base = parsed(R"({"wheels":[{"N":18,"hub":{"side":"none"}},{"N":12,"hub":{"side":"none"}}],"z":[640,360]})");
    const Json value = parsed(R"({"wheels":[{"N":18,"hub":{"side":"none"}},{"N":13,"hub":{"side":"none"}}],"z":[640,480]})");
    const std::optional<Json> d = contentDiff(value, base);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->dump(), R"({"wheels":[{},{"N":13}],"z":[640,480]})");
    EXPECT_EQ(contentMerge(d, base), value);
    // Another length: the list is written whole.
    const Json longer = parsed(R"({"wheels":[{"N":18},{"N":12},{"N":9}],"z":[640,360]})");
    EXPECT_EQ(contentDiff(longer, base)->dump(), R"({"wheels":[{"N":18},{"N":12},{"N":9}]})");
}

TEST(ContentDiff, NumbersAreWrittenWithSevenDigitsAfterEqualityIsJudged) {
    const Json base = parsed(R"({"a":1,"b":[0.1]})");
    const std::optional<Json> d = contentDiff(parsed(R"({"a":1.00000001,"b":[0.1],"c":{"x":3.14159265358979}})"), base);
    ASSERT_TRUE(d) << "a differs before rounding";
    EXPECT_EQ(d->at("a").get<double>(), 1);
    EXPECT_EQ(d->at("c").at("x").get<double>(), 3.141593);
    EXPECT_FALSE(d->contains("b"));
    EXPECT_EQ(contentNumbers(parsed(R"([123456789.0, -0.000123456789, 7, "text"])")).dump(),
              parsed(R"([123456800.0, -0.0001234568, 7, "text"])").dump());
}

TEST(ContentDiff, MergeTakesWhatItCannotFitWhole) {
    const Json base = parsed(R"({"a":{"x":1},"b":[1,2],"c":"word"})");
    // "~" names keys to drop; a key the base lacks, another list length and
    // another kind of value replace the base's.
    const Json merged = contentMerge(parsed(R"({"~":["c",3],"a":5,"b":[7],"d":{"y":2}})"), base);
    EXPECT_EQ(merged.dump(), R"({"a":5,"b":[7],"d":{"y":2}})");
}

} // namespace
} // namespace cogsmith

/*
 * Checks the rules for the web views stored in a document's illustrations list and for the
 * separate list of websites stored as JSON text. View tests build a document from a JSON list,
 * then look up entries, derive the next id or name, and clean typed names against those already
 * taken. Website tests read stored text into structs, write it back, and derive labels,
 * configuration and ids from them. Malformed input is expected to yield defaults or an empty list
 * rather than an error.
 */
#include "document/web_views.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace cogsmith {
namespace {

// The check is EXPECT because ASSERT cannot be used in a function that returns a value. A list
// that fails to parse is therefore reported and replaced by an empty array, so the calling test
// can go on.
Document withViews(const std::string& list) {
    Document doc = defaultDocument();
    auto parsed = parseJson(list);
    EXPECT_TRUE(parsed) << list;
    doc["illustrations"] = parsed ? *parsed : Json::array();
    return doc;
}

TEST(WebViews, FindsByWholeNumberIdAndCountsOnFromTheLargest) {
    Document doc = withViews(R"([{"id":3,"name":"a"},{"id":"7","name":"b"},{"id":2.5},{"id":5,"name":"c"},7])");
    ASSERT_NE(findWebView(doc, 5), nullptr);
    EXPECT_EQ((*findWebView(doc, 5))["name"], "c");
    EXPECT_EQ(findWebView(doc, 7), nullptr) << "an id written as text names nothing";
    // The text id 7, the fraction 2.5 and the bare 7 are passed over, leaving 5 as the largest id
    // and 6 as the next.
    EXPECT_EQ(nextWebViewId(doc), 6);

    findWebView(doc, 3)->at("name") = "renamed";
    EXPECT_EQ(doc["illustrations"][0]["name"], "renamed") << "the mutable lookup reaches the entry itself";

    EXPECT_EQ(nextWebViewId(defaultDocument()), 1);
    EXPECT_EQ(findWebView(defaultDocument(), 1), nullptr);
    EXPECT_EQ(nextWebViewId(withViews(R"({"id":4})")), 1) << "a list that is not a list holds nothing";
}

TEST(WebViews, NewNamesTakeTheFirstFreeNumber) {
    EXPECT_EQ(nextWebViewName(defaultDocument()), "view-1");
    Document doc = withViews(R"([{"id":1,"name":"view-1"},{"id":2,"name":"view-2"},{"id":3,"name":"view-3"}])");
    EXPECT_EQ(nextWebViewName(doc), "view-4");
    // Erases by position, so the entry named view-2 goes. Names fill such gaps, whereas ids count
    // on from the largest one present.
    doc["illustrations"].erase(1);
    EXPECT_EQ(nextWebViewName(doc), "view-2") << "a removed name is free again";
}

TEST(WebViews, RenamingCleansTheTypedText) {
    const Document doc = defaultDocument();
    // Letters are lowercased, runs of other characters shrink to one hyphen, and hyphens at the
    // ends are dropped. The two UTF-8 bytes of the umlaut count as one run, and text with nothing
    // left falls back to view.
    const struct {
        const char* typed;
        const char* name;
    } cases[] = {
        {"My Banner!", "my-banner"},
        {"  --Gear  Train__2024-- ", "gear-train-2024"},
        {"a--b", "a-b"},
        {"Zahnräder", "zahnr-der"},
        {"!!!", "view"},
        {"", "view"},
        {"view-1", "view-1"},
    };
    for (const auto& c : cases) EXPECT_EQ(webViewName(c.typed, doc, std::nullopt), c.name) << c.typed;
}

TEST(WebViews, RenamingNumbersANameAnotherViewHas) {
    const Document doc = withViews(
        R"([{"id":1,"name":"my-banner"},{"id":2,"name":"other"},{"id":3,"name":"my-banner-2"},{"id":4,"name":"view"}])");
    // The last argument is the id of the view being renamed, whose own name is ignored. For view
    // 2, my-banner and my-banner-2 are held by views 1 and 3, so the first free number is 3.
    EXPECT_EQ(webViewName("my banner", doc, 2), "my-banner-3");
    EXPECT_EQ(webViewName("My Banner", doc, 1), "my-banner") << "its own name does not count";
    EXPECT_EQ(webViewName("my-banner-2", doc, 2), "my-banner-2-2") << "the number goes after the cleaned name";
    EXPECT_EQ(webViewName("?", doc, std::nullopt), "view-2");

    const Document one = withViews(R"([{"id":1,"name":"my-banner"}])");
    EXPECT_EQ(webViewName("my banner", one, 2), "my-banner-2");
}

TEST(WebViews, SizesAreRoundedAndClamped) {
    const struct {
        double px;
        int size;
    } cases[] = {
        {10, 64}, {3000, 2560}, {63.5, 64}, {640.5, 641}, {640.49, 640}, {2560.4, 2560}, {-5, 64},
        {std::numeric_limits<double>::quiet_NaN(), 64}, {std::numeric_limits<double>::infinity(), 64},
    };
    // Rounding comes before the limits of 64 and 2560. Infinity gives the minimum, not the
    // maximum, just as NaN does, since neither has a valid conversion to int.
    for (const auto& c : cases) EXPECT_EQ(clampWebViewSize(c.px), c.size) << c.px;
}

TEST(WebViews, PresetLabelsAndSizesAreUsable) {
    EXPECT_EQ(sizePresetLabel(kSizePresets[0]), "640\u00d7360  16:9");
    EXPECT_EQ(sizePresetLabel(kSizePresets[5]), "1200\u00d7630  link preview");
    for (const SizePreset& preset : kSizePresets) {
        EXPECT_EQ(clampWebViewSize(preset.width), preset.width);
        EXPECT_EQ(clampWebViewSize(preset.height), preset.height);
    }
}

TEST(Websites, ReadingKeepsOnlyUsableEntries) {
    // An entry needs a non-empty text id, and the first one with a given id wins. Within a kept
    // entry, a missing name becomes empty, an unknown theme becomes auto, and a transparent value
    // that is not a boolean counts as false.
    const std::vector<Website> sites = readWebsites(R"([
        {"id":"s1","name":"Shop","theme":"dark","transparent":true},
        {"name":"no id"},
        {"id":17,"name":"number id"},
        {"id":"","name":"empty id"},
        "s9",
        {"id":"s2","theme":"neon","transparent":"yes"},
        {"id":"s1","name":"again"}])");
    ASSERT_EQ(sites.size(), 2u);
    EXPECT_EQ(sites[0].id, "s1");
    EXPECT_EQ(sites[0].name, "Shop");
    EXPECT_EQ(sites[0].theme, "dark");
    EXPECT_TRUE(sites[0].transparent);
    EXPECT_EQ(sites[1].id, "s2");
    EXPECT_EQ(sites[1].name, "");
    EXPECT_EQ(sites[1].theme, "auto");
    EXPECT_FALSE(sites[1].transparent);

    // The last two samples are an array cut off midway and a JSON string whose text merely looks
    // like an array.
    for (const char* stored : {"", "null", "{\"id\":\"s1\"}", "[{\"id\":\"s1\"", "\"[]\""})
        EXPECT_TRUE(readWebsites(stored).empty()) << stored;
}

TEST(Websites, WritingReadsBack) {
    const std::vector<Website> sites = {{"s1", "Shop \"one\" <b>", "blueprint", true}, {"s2", "", "auto", false}};
    const std::string stored = writeWebsites(sites);
    // Comparing the exact text also fixes the key order and shows that angle brackets are written
    // unescaped.
    EXPECT_EQ(stored, R"([{"id":"s1","name":"Shop \"one\" <b>","theme":"blueprint","transparent":true},)"
                      R"({"id":"s2","name":"","theme":"auto","transparent":false}])");
    const std::vector<Website> back = readWebsites(stored);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].name, sites[0].name);
    EXPECT_EQ(back[0].theme, "blueprint");
    EXPECT_TRUE(back[0].transparent);
    EXPECT_EQ(writeWebsites({}), "[]");
}

TEST(Websites, NamesAndThemeLabels) {
    EXPECT_EQ(websiteShownName({"s1", "", "auto", false}), "Website");
    EXPECT_EQ(websiteShownName({"s1", "My Site", "auto", false}), "My Site");
    const struct {
        const char* theme;
        bool transparent;
        const char* label;
    } cases[] = {
        {"auto", false, "Auto"}, {"light", false, "Light"}, {"blueprint", true, "Blueprint \u00b7 transparent"},
        {"dark", false, "Dark"}, {"auto", true, "Auto \u00b7 transparent"},
    };
    for (const auto& c : cases) EXPECT_EQ(websiteThemeLabel({"s1", "", c.theme, c.transparent}), c.label) << c.theme;
    // The id and name stay out of the configuration.
    EXPECT_EQ(websiteConfig({"s1", "Shop", "dark", true}), (Json{{"theme", "dark"}, {"transparent", true}}));
}

TEST(Websites, NewIdsAreTheTimeInBase36) {
    EXPECT_EQ(newWebsiteId(0), "s0");
    EXPECT_EQ(newWebsiteId(35), "sz");
    EXPECT_EQ(newWebsiteId(36), "s10");
    // The fraction of a millisecond is dropped before conversion, and a negative time counts as 0.
    EXPECT_EQ(newWebsiteId(1700000000000.7), "sloyw3v28") << "(1700000000000).toString(36)";
    EXPECT_EQ(newWebsiteId(-4), "s0");
}

TEST(Websites, TheChosenOneIsTheStoredIdElseTheFirst) {
    const std::vector<Website> sites = {{"s1", "One", "auto", false}, {"s2", "Two", "dark", false}};
    EXPECT_EQ(chosenWebsite(sites, "s2")->name, "Two");
    EXPECT_EQ(chosenWebsite(sites, "gone")->name, "One");
    EXPECT_EQ(chosenWebsite(sites, "")->name, "One");
    // An unknown id falls back to the first entry, so an empty list is the case that gives no
    // result.
    EXPECT_FALSE(chosenWebsite({}, "s1"));
}

} // namespace
} // namespace cogsmith

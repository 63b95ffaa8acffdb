/*
 * Checks the text built for showing views on web pages: the embed snippets, the viewer script with
 * one website's configuration written into it, and a preview page that joins both. Results are
 * compared as exact strings or located by substring, and the configuration is read back through
 * the JSON parser to show that escaping loses nothing. The tests share the sample viewer script,
 * one string of awkward characters and two small text helpers. They keep no state between them, so
 * their order does not matter.
 */
#include "exchange/web_view_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace cogsmith {
namespace {

// A viewer script as `make embed` writes it: its own opening comment, the
// placeholder once.
const std::string kViewer =
    "/*! csview.js: Cogsmith illustrations on any web page */\n"
    "(()=>{const B=\"__CSVIEW_CONFIG__\";if(B.charAt(0)==='{')take(JSON.parse(B));})();\n";

// Holds a double quote, a tag start, an ampersand, a comment end, a script end tag and an HTML
// comment start, so one value tries what could break out of an attribute, page text or a script.
const std::string kHostile = "\"<&*/</script><!--";

// Counts overlapping matches too, because the search resumes one character after the last match
// began: "aa" is found twice in "aaa".
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Folds ASCII case for searches. std::tolower is undefined for negative values, and the UTF-8
// bytes of the page's dash are negative where char is signed, hence the cast to unsigned char
// first.
std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

TEST(Snippets, FormsByName) {
    for (SnippetForm form : {SnippetForm::Html, SnippetForm::Data, SnippetForm::Wp})
        EXPECT_EQ(snippetFormFromName(snippetFormName(form)), form);
    EXPECT_EQ(snippetFormName(SnippetForm::Data), "data");
    // Names match with their exact case, and an empty name yields no form instead of a default
    // one.
    EXPECT_FALSE(snippetFormFromName("HTML"));
    EXPECT_FALSE(snippetFormFromName(""));
}

TEST(Snippets, EachFormEscapesItsAttributes) {
    // Quote, less-than and ampersand become entities; greater-than and the comment end stay as
    // they are. Escaping must not run over its own output: an ampersand replaced after the quote
    // would turn &quot; into &amp;quot;.
    const std::string escaped = "&quot;&lt;&amp;*/&lt;/script>&lt;!--";
    const struct {
        SnippetForm form;
        std::string text;
    } cases[] = {
        {SnippetForm::Html, "<div class=\"csview\" width=\"640\" height=\"360\" content=\"" + escaped + "\"></div>"},
        {SnippetForm::Data,
         "<div class=\"csview\" data-width=\"640\" data-height=\"360\" data-content=\"" + escaped + "\"></div>"},
        {SnippetForm::Wp, "[csview width=\"640\" height=\"360\" content=\"" + escaped + "\"]"},
    };
    for (const auto& c : cases) EXPECT_EQ(snippet(c.form, 640, 360, kHostile), c.text) << snippetFormName(c.form);
    // Digits, letters, dot, hyphen and underscore pass through unchanged.
    EXPECT_EQ(snippet(SnippetForm::Html, 64, 2560, "1.abc-_"),
              "<div class=\"csview\" width=\"64\" height=\"2560\" content=\"1.abc-_\"></div>");
}

TEST(SiteScript, NeedsThePlaceholderExactlyOnce) {
    // The quotes belong to the placeholder, so the bare name in the second script does not count.
    // In the last script two quoted placeholders share the middle quote; a search for the quoted
    // form that resumed after the whole first match would take that script for a valid one.
    const std::string quoted = "\"__CSVIEW_CONFIG__\"";
    const std::vector<std::string> scripts = {"(()=>{})();", "const B = __CSVIEW_CONFIG__;",
                                              "const A=" + quoted + ",B=" + quoted + ";",
                                              "x(" + quoted + "__CSVIEW_CONFIG__\")"};
    for (const std::string& script : scripts) {
        const Result<std::string> r = siteScript(script, {"s1", "Shop", "auto", false});
        ASSERT_FALSE(r.ok()) << script;
        EXPECT_EQ(r.message(), "csview.js: the settings placeholder must be in the file exactly once");
    }
    EXPECT_TRUE(siteScript("x=" + quoted, {"s1", "Shop", "auto", false}).ok());
}

TEST(SiteScript, TheConfigurationIsAStringTheScriptParses) {
    const std::vector<Website> sites = {
        {"s1", "Shop", "dark", true},
        {"s2", kHostile, "auto", false},
        {"s3", "x", "</script><b>\"'\\", false}, // a theme no stored website has, still kept inert
    };
    for (const Website& site : sites) {
        const Result<std::string> r = siteScript(kViewer, site);
        ASSERT_TRUE(r.ok()) << r.message();
        const std::string& out = *r;
        // The literal sits between "const B=", which is 8 characters long, and the ";if(B" that
        // follows the placeholder in kViewer.
        const std::size_t from = out.find("const B=") + 8, to = out.find(";if(B");
        ASSERT_LT(from, to);
        const std::string literal = out.substr(from, to - from);
        // Without a raw less-than sign the literal can hold neither a script end tag nor an HTML
        // comment start, so it can be placed inside a page.
        EXPECT_EQ(literal.find('<'), std::string::npos) << literal;
        EXPECT_EQ(literal.front(), '"');
        // Two layers come off, as in the viewer: the first parse turns the JavaScript literal into
        // text, the second turns that text into the configuration object.
        const std::optional<Json> text = parseJson(literal);
        ASSERT_TRUE(text && text->is_string()) << literal;
        EXPECT_EQ(parseJson(text->get<std::string>()), websiteConfig(site)) << "JSON.parse of the string";
        EXPECT_EQ(out.substr(to), ";if(B.charAt(0)==='{')take(JSON.parse(B));})();\n") << "the rest as it was";
    }
    // Pins the spelling of the escape, which the search for a missing less-than sign leaves open.
    EXPECT_NE((*siteScript(kViewer, {"s3", "x", "<", false})).find("\\u003c"), std::string::npos);
}

TEST(SiteScript, OpensWithACommentNamingTheWebsite) {
    const struct {
        std::string name;
        std::string firstLine;
    } cases[] = {
        {"My Site", "/*! csview.js \u00b7 Cogsmith \u00b7 for My Site */"},
        {"", "/*! csview.js \u00b7 Cogsmith \u00b7 for Website */"},
        {"a */ b**/c\n*/", "/*! csview.js \u00b7 Cogsmith \u00b7 for a * / b** /c * / */"},
    };
    for (const auto& c : cases) {
        const std::string out = *siteScript(kViewer, {"s1", c.name, "auto", false});
        const std::size_t eol = out.find('\n');
        EXPECT_EQ(out.substr(0, eol), c.firstLine);
        // The count runs over the whole script, so a comment end in the name must not turn up in
        // the configuration either.
        EXPECT_EQ(count(out, "*/"), 1u) << "one comment, closed once";
        EXPECT_EQ(out.find("illustrations on any web page"), std::string::npos) << "the script's own line replaced";
        EXPECT_EQ(out.substr(eol + 1, 6), "(()=>{");
    }
}

TEST(SiteScript, KeepsAnOpeningThatIsNotAOneLineComment) {
    const std::string body = "(()=>{const B=\"__CSVIEW_CONFIG__\";})();";
    const std::vector<std::string> openings = {"", "/*! Licence\n * of a library\n */\n", "/* plain */\n",
                                               "/*! a */ var x=1;\n"};
    for (const std::string& opening : openings) {
        const std::string out = *siteScript(opening + body, {"s1", "Shop", "auto", false});
        const std::size_t eol = out.find('\n');
        EXPECT_EQ(out.substr(0, eol), "/*! csview.js \u00b7 Cogsmith \u00b7 for Shop */");
        EXPECT_EQ(out.substr(eol + 1, opening.size()), opening);
    }
}

TEST(PreviewPage, IsOnePageOfEveryViewUnderItsName) {
    const Website site{"s1", "Bob's <Gears> & Co", "auto", false};
    const std::vector<PagedView> views = {{"view-1", 640, 360, "1.aaa"}, {kHostile, 900, 200, "2.b\"b"}};
    const std::string page = previewPage(site, views, "/*! x */\nrun();");

    // With 0 as its last argument rfind can match only at the very start, which makes this a
    // starts-with test.
    EXPECT_EQ(page.rfind("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n", 0), 0u);
    EXPECT_EQ(page.substr(page.size() - 16), "</body>\n</html>\n");
    EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
    // In page text the apostrophe and the greater-than sign stay; less-than and ampersand are
    // escaped.
    EXPECT_NE(page.find("<title>Illustrations \u2014 Bob's &lt;Gears> &amp; Co</title>"), std::string::npos);
    EXPECT_NE(page.find("<h1>Illustrations for Bob's &lt;Gears> &amp; Co</h1>"), std::string::npos);
    EXPECT_NE(page.find("h2{font-size:15px; margin:32px 0 8px}"), std::string::npos);
    // The widest view, 900, plus 32.
    EXPECT_NE(page.find("max-width: 932px;"), std::string::npos);
    EXPECT_NE(page.find("script element for csview.js"), std::string::npos);

    // The expected markup comes from snippet() itself, so the page must show each view with the
    // very text that function gives for the Html form.
    const std::size_t first = page.find("<h2>view-1</h2>\n" + snippet(SnippetForm::Html, 640, 360, "1.aaa") + "\n");
    const std::size_t second = page.find("<h2>\"&lt;&amp;*/&lt;/script>&lt;!--</h2>\n" +
                                         snippet(SnippetForm::Html, 900, 200, "2.b\"b") + "\n");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
    // An inline script runs as soon as the parser reaches it, when only the markup above it
    // exists, so the views have to come first.
    EXPECT_LT(second, page.find("<script>\n/*! x */\nrun();\n</script>\n</body>"));
    EXPECT_EQ(count(page, "<h2>"), 2u);
}

TEST(PreviewPage, IsAtLeastWideEnoughForA640View) {
    const Website site{"s1", "", "auto", false};
    // The widest view here is 480, so the floor of 640 applies: 640 + 32 = 672. With no views at
    // all the width is the same.
    EXPECT_NE(previewPage(site, {{"a", 300, 300, "1.a"}, {"b", 480, 480, "1.b"}}, "").find("max-width: 672px;"),
              std::string::npos);
    const std::string empty = previewPage(site, {}, "");
    EXPECT_NE(empty.find("max-width: 672px;"), std::string::npos);
    EXPECT_NE(empty.find("<title>Illustrations \u2014 Website</title>"), std::string::npos);
    EXPECT_EQ(count(empty, "<h2>"), 0u);
}

TEST(PreviewPage, NothingInTheScriptEndsItsElement) {
    // Covers end tags in several cases, one already written with a backslash, a comment start, and
    // two beginnings too short to matter. The replacements mean the same inside JavaScript
    // strings, so the script's values do not change.
    const std::string script =
        "a='</script>';b=\"</SCRIPT \";c=/<\\/sCrIpT/;d='<!--<script>';e='</scrip';f='<!-';";
    const std::string page = previewPage({"s1", "x", "auto", false}, {}, script);
    // 9 is the length of the opening tag and its newline. The close is searched from the end, so
    // that an end tag left in the script would show up in the slice.
    const std::size_t open = page.find("<script>\n") + 9, close = page.rfind("\n</script>");
    const std::string inlined = page.substr(open, close - open);
    EXPECT_EQ(inlined, "a='<\\/script>';b=\"<\\/SCRIPT \";c=/<\\/sCrIpT/;d='\\x3C!--<script>';e='</scrip';f='<!-';");
    // Browsers match end tags without regard to case, so the page is lowered before counting.
    EXPECT_EQ(count(lowered(page), "</script"), 1u) << "only the element's own end tag";
    // After a comment start followed by a script tag, an HTML parser no longer takes the next
    // script end tag as the end of the element.
    EXPECT_EQ(count(page, "<!--"), 0u);
}

} // namespace
} // namespace cogsmith

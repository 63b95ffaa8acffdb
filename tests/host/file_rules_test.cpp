/*
 * Checks the rules that decide which names, paths and byte bodies the host accepts, mostly through
 * tables of inputs and expected results. The functions work on values passed in, and the one that
 * must know whether a file exists takes that test as a callback, so no disk is touched. Unusable
 * names fall back to a fixed default, whereas bad byte bodies and unmatched choices yield an empty
 * optional.
 */
#include "host/src/files/file_rules.h"

#include <gtest/gtest.h>

#include <set>

namespace cogsmith {
namespace {

TEST(HostFileRules, DocumentPathsByExtension) {
    struct Case {
        const char* path;
        bool document;
    };
    // The text after the last dot of the final path component decides, ignoring case, and both cs
    // and cs3 count. Thus "gearset.cs.json" is judged by json and refused.
    const Case cases[] = {
        {"/home/a/gearset.cs", true},
        {"/home/a/Box.CS3", true},
        {"drive.Cs", true},
        {"/home/a/gearset.json", false},
        {"/home/a/gearset.cs.json", false},
        {"/home/a/gearset.csx", false},
        {"/home/a/.cs", false},          // a hidden name, no extension
        {"/home/a/..", false},
        {"/home/a/cs", false},
        {"/home/a.cs/readme", false},    // the folder's dot does not count
        {"C:\\work\\box.cs", true},
        {"/home/a/x.c\xC5\x9B", false},  // "cś" is not "cs"
        {"/home/a/x.\xff\xfe", false},   // not UTF-8
        {"/home/a/..cs", true},          // not only a leading dot
    };
    for (const Case& c : cases) EXPECT_EQ(isDocumentPath(c.path), c.document) << c.path;
}

TEST(HostFileRules, ExportNameFromHeader) {
    struct Case {
        std::optional<std::string> header;
        const char* name;
    };
    // Percent escapes are decoded before separators and NULs are dropped, so
    // "..%2F..%2Fetc%2Fpasswd" becomes "../../etc/passwd" and then "....etcpasswd". A name that
    // ends up empty, as ".." or as broken UTF-8 becomes "export".
    const Case cases[] = {
        {"gear%20N15.svg", "gear N15.svg"},
        {std::nullopt, "export"},
        {"gear%2fN15.svg", "gearN15.svg"},            // no folder separators
        {"..%2F..%2Fetc%2Fpasswd", "....etcpasswd"},
        {"a%5Cb.dxf", "ab.dxf"},
        {"bad%00name.stl", "badname.stl"},           // no NUL
        {"%2F", "export"},                           // nothing left
        {"%2E%2E", "export"},
        {"100%.svg", "100%.svg"},                    // a lone "%" stays
        {"50%zz.svg", "50%zz.svg"},
        {"tab\tname.obj", "tab\tname.obj"},
        {"line\nbreak.svg", "export"},               // raw control byte
        {"caf\xC3\xA9.svg", "export"},               // raw non-ASCII byte
        {"caf%C3%A9.svg", "caf\xC3\xA9.svg"},
        {"bad%C3.svg", "export"},                    // decodes to broken UTF-8
    };
    for (const Case& c : cases) EXPECT_EQ(exportFileName(c.header), c.name) << c.header.value_or("(none)");
}

TEST(HostFileRules, TheProposedDocumentNameNeverNamesAFolder) {
    struct Case {
        std::string defaultName;
        const char* name;
    };
    // Here the last path component is kept, with slash and backslash both separating, unlike
    // export names, where separators are just removed. "box.cs/" has an empty last component and
    // so gets the default. The length 6 keeps the NUL inside "x\0y.cs" so that its removal is
    // tested.
    const Case cases[] = {
        {"drive.cs", "drive.cs"},
        {"/home/a/box.cs", "box.cs"},
        {"../../etc/passwd.cs", "passwd.cs"},
        {"a\\b.cs", "b.cs"},
        {"box.cs/", "gearset.cs"},
        {std::string("x\0y.cs", 6), "xy.cs"},
        {"caf\xC3\xA9.cs", "caf\xC3\xA9.cs"},
        {"caf\xE9.cs", "gearset.cs"}, // not UTF-8
        {"/", "gearset.cs"},
        {"..", "gearset.cs"},
        {"", "gearset.cs"},
    };
    for (const Case& c : cases) EXPECT_EQ(documentProposedName(c.defaultName), c.name) << c.defaultName;
}

TEST(HostFileRules, ExportFilterNamesTheExtension) {
    // The extension is upper case in the label and lower case in the pattern, whatever the
    // spelling in the name.
    const auto svg = exportFilter("gear N15.SVG");
    ASSERT_TRUE(svg);
    EXPECT_EQ(svg->label, "SVG");
    EXPECT_EQ(svg->pattern, "*.svg");
    EXPECT_FALSE(exportFilter("export"));
    // A trailing dot leaves an empty extension, treated like having none.
    EXPECT_FALSE(exportFilter("name."));
}

TEST(HostFileRules, BodyBytesAsTheyCrossFromThePage) {
    // A body is either an array of numbers or an object whose keys are the byte positions. The
    // explicit length keeps the zero byte in the expected text.
    EXPECT_EQ(bytesFromJson(Json::parse(R"({"0": 60, "1": 0, "2": 255})")), std::string("<\0\xff", 3));
    EXPECT_EQ(bytesFromJson(Json::parse(R"({"1": 2, "0": 1})")), std::string("\x01\x02", 2)); // key order is free
    EXPECT_EQ(bytesFromJson(Json::parse("[104, 105]")), "hi");
    EXPECT_EQ(bytesFromJson(Json::object()), "");
    // In order: a gap at index 1, a value above 255, a negative one, a fraction, a string instead
    // of a number, two values that are neither object nor array, and a nested array.
    const char* refused[] = {R"({"0": 1, "2": 2})", R"({"0": 256})", R"({"0": -1})", R"({"0": 1.5})",
                             R"({"0": "1"})", R"("bytes")", "null", "[1, [2]]"};
    for (const char* text : refused) EXPECT_FALSE(bytesFromJson(Json::parse(text))) << text;
}

TEST(HostFileRules, Utf8Validation) {
    // Covers a three-byte sequence (E2 80 93) and a four-byte one (F0 9F 98 80) amid plain ASCII.
    EXPECT_TRUE(isValidUtf8("plain \xE2\x80\x93 dash \xF0\x9F\x98\x80"));
    EXPECT_FALSE(isValidUtf8("\xC0\xAF"));         // overlong "/"
    EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));     // a surrogate
    EXPECT_FALSE(isValidUtf8("\xE2\x80"));         // cut short
    EXPECT_FALSE(isValidUtf8("\xF4\x90\x80\x80")); // past U+10FFFF
}

TEST(HostFileRules, WritablePathsAreOnlyThoseHandedOut) {
    WritablePaths paths;
    paths.allow("/home/a/docs/box.cs");
    EXPECT_TRUE(paths.allowed("/home/a/docs/box.cs"));
    EXPECT_TRUE(paths.allowed("/home/a/docs/../docs/./box.cs")); // the same file, spelt otherwise
    EXPECT_FALSE(paths.allowed("/home/a/docs/other.cs"));
    // The allowed path is a prefix of this one, so a prefix comparison would wrongly accept it.
    EXPECT_FALSE(paths.allowed("/home/a/docs/box.cs3"));
    EXPECT_FALSE(paths.allowed("docs/box.cs")); // relative: never handed out
    EXPECT_FALSE(paths.allowed(""));
}

TEST(HostFileRules, HandOverTakesTheFirstExistingDocument) {
    // notes.txt is listed as existing so that its case is refused for the extension and not for
    // absence.
    const std::set<std::string> files = {"/w/a.cs", "/w/b.cs3", "/w/notes.txt", "/other/c.cs"};
    const auto exists = [&](const std::string& p) { return files.count(p) != 0; };
    struct Case {
        std::vector<std::string> arguments;
        std::optional<std::string> chosen;
    };
    // Relative arguments are joined to the working folder "/w" and normalised, so "./sub/../a.cs"
    // is looked up as "/w/a.cs". The search starts after the first argument, so {"a.cs"} alone
    // selects nothing although that file exists.
    const Case cases[] = {
        {{"cogsmith", "a.cs", "b.cs3"}, "/w/a.cs"},                 // two documents: the first
        {{"cogsmith", "missing.cs", "b.cs3"}, "/w/b.cs3"},          // a missing file is skipped
        {{"cogsmith", "missing.cs"}, std::nullopt},
        {{"cogsmith", "notes.txt", "./sub/../a.cs"}, "/w/a.cs"},    // other extensions are skipped
        {{"a.cs"}, std::nullopt},                                   // the program's own name never counts
        {{"cogsmith", "/other/c.cs"}, "/other/c.cs"},               // absolute paths stay
        {{"cogsmith", "", "--flag", "a.cs"}, "/w/a.cs"},
    };
    for (const Case& c : cases) EXPECT_EQ(chooseHandOver(c.arguments, "/w", exists), c.chosen) << c.arguments.back();
}

} // namespace
} // namespace cogsmith

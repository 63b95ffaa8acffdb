// Document files, the fingerprint behind the edited flag, and the session record.
#include "exchange/document_file.h"

#include "document/tree.h"
#include "exchange/legacy_encoder.h"

#include <gtest/gtest.h>

namespace cogsmith {
namespace {

// Checks that a document survives being written as text and read back, that its fingerprint
// follows the design and not how it is displayed, and that a session record carries file state and
// document together. The document built here adds unknown keys, a surface finish and a 3D view to
// the default one. It is normalised before use, so comparing it with its read-back copy tests the
// reader and writer, not what normalising changes.
Document designWithExtras() {
    Document doc = defaultDocument();
    addChild(doc, 1, "gear");
    addChild(doc, 2, "rack");
    doc["objects"]["2"]["surfaceFinish"] = "polished";
    // Key b stands before a and the string holds a tab, so a reader that sorts keys or a writer
    // that leaves the tab unescaped shows up in the comparison.
    doc["future"] = Json{{"b", 1}, {"a", Json::array({1.5, "x\ty", nullptr})}};
    doc["view"] = Json{{"mode", "3d"}, {"v2", Json{{"c", Json::array({1, 2})}, {"k", 0.25}}}};
    doc["illustrations"] = Json::array();
    return normaliseDocument(doc).value();
}

TEST(DocumentFile, TextIsIndentedByOneSpaceWithoutTrailingNewline) {
    const std::string text = documentText(defaultDocument());
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind("{\n \"version\": 1,\n \"settings\": {\n  \"unitSystem\"", 0), 0u) << text.substr(0, 60);
    EXPECT_EQ(text.back(), '}');
    EXPECT_NE(text.find("\"drives\": [\n  {\n   \"id\": 1"), std::string::npos);
}

TEST(DocumentFile, RoundTripsKeyOrderUnknownFieldsAndSortsObjectsById) {
    const Document doc = designWithExtras();
    auto back = parseDocumentText("\n  " + documentText(doc) + "\n");
    ASSERT_TRUE(back.ok()) << back.message();
    EXPECT_FALSE(back->fromPreviousVersion);
    // Comparing the written texts makes the order of keys count as well as their values.
    EXPECT_EQ(writeJson(back->document), writeJson(doc));

    // Objects stored out of order are written in ascending numeric order.
    Document shuffled = defaultDocument();
    // Inserted as 10, 1, 2. Sorting the keys as text would give 1, 10, 2; sorting by number gives
    // 1, 2, 10.
    Json objects = Json::object();
    objects["10"] = createObject("gear", 10);
    objects["1"] = shuffled["objects"]["1"];
    objects["2"] = createObject("gear", 2);
    objects["10"]["parentId"] = 1;
    objects["2"]["parentId"] = 1;
    shuffled["objects"] = objects;
    const std::string text = documentText(shuffled);
    EXPECT_LT(text.find("\"1\": {"), text.find("\"2\": {"));
    EXPECT_LT(text.find("\"2\": {"), text.find("\"10\": {"));
}

TEST(DocumentFile, RecognisesPreviousVersionFilesByContent) {
    const std::string payload = testing_support::packLegacy(
        {"Old"}, "0,0,0,0,0,0,0,0,0,1,1,-1,0,0,20,20,.5,0,0,0,0");
    // Only the text is passed, with no file name, so the content alone decides. A leading "#" and
    // line breaks around the payload must not matter.
    for (const std::string& text : {payload, "#" + payload, "\r\n" + payload + "\n"}) {
        auto parsed = parseDocumentText(text);
        ASSERT_TRUE(parsed.ok()) << text << ": " << parsed.message();
        EXPECT_TRUE(parsed->fromPreviousVersion);
        EXPECT_EQ(parsed->document["objects"]["1"]["name"], "Old");
    }
}

TEST(DocumentFile, RefusesTextsThatAreNoDocument) {
    // Five thousand nested lists could exhaust the call stack of a recursive reader; the text has
    // to come back as a refusal.
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');
    const std::string cases[] = {"", "{", "{\"objects\": {}}", "{\"rootId\": 1}", "hello world",
                                 "[1]", "{\"a\": " + deep + "}", "1,2,3"};
    for (const std::string& text : cases) {
        auto parsed = parseDocumentText(text);
        EXPECT_FALSE(parsed.ok()) << text.substr(0, 40);
        EXPECT_FALSE(parsed.message().empty()) << text.substr(0, 40);
    }
}

TEST(DocumentFile, StripsOnlyDocumentExtensionsInAnyCase) {
    // Only the last extension goes, so "arch.tar.cs" keeps ".tar" and "x.cs3.bak" stays whole. A
    // bare ".cs" leaves an empty name, while "cs" has no dot and is kept.
    const std::pair<const char*, const char*> cases[] = {
        {"drive.cs3", "drive"}, {"Box.CS", "Box"},       {"a.Json", "a"},   {"notes.txt", "notes"},
        {"arch.tar.cs", "arch.tar"}, {"plain", "plain"}, {".cs", ""},      {"x.cs3.bak", "x.cs3.bak"},
        {"cs", "cs"}};
    for (const auto& [in, out] : cases) EXPECT_EQ(stripDocumentExtension(in), out) << in;
}

TEST(DocumentFile, ShownNameIsTheLastPathComponentOrTheName) {
    // Both kinds of slash separate components on every platform. Without a path the name is shown.
    EXPECT_EQ(shownName(FileState{"/home/u/drive.cs3", "drive", 0, false}), "drive.cs3");
    EXPECT_EQ(shownName(FileState{"C:\\designs\\gear.cs", "gear", 0, false}), "gear.cs");
    EXPECT_EQ(shownName(FileState{}), "Untitled");
    EXPECT_EQ(shownName(FileState{std::nullopt, "box", 0, false}), "box");
}

TEST(Fingerprint, MatchesTheReferenceHash) {
    // Values of the reference cyrb53 (seed 0) over the same strings as UTF-16.
    const std::pair<const char*, std::uint64_t> cases[] = {
        {"", 3338908027751811ull},
        {"a", 7929297801672961ull},
        {"Cogsmith", 5409915377311130ull},
        {"zahnrad \u00fc\u20ac", 7749412073905957ull},
        {"gear \U0001F527", 262467836419517ull}, // a surrogate pair
    };
    // The hash runs over UTF-16 units, not the UTF-8 bytes passed in: U+1F527 is four bytes here
    // but counts as the two units D83D and DD27.
    for (const auto& [text, hash] : cases) EXPECT_EQ(cyrb53(text), hash) << text;
    // Pins both the default document and what the fingerprint covers. Changing either changes this
    // number, and fingerprints stored earlier no longer match.
    EXPECT_EQ(documentFingerprint(defaultDocument()), 7064334609605286ull);
}

TEST(Fingerprint, IgnoresDisplaySettingsViewAndSelectionButNotTheDesign) {
    const Document saved = designWithExtras();
    const FileState file{"/tmp/a.cs", "a", documentFingerprint(saved), false};
    EXPECT_FALSE(isEdited(saved, file));

    Document display = saved;
    display["settings"]["theme"] = "dark";
    display["settings"]["grid"] = false;
    display["selectedId"] = 2;
    display["selected3d"] = 5;
    display["view"] = Json{{"mode", "2d"}};
    EXPECT_FALSE(isEdited(display, file));

    Document changed = saved;
    // The flag is worked out from the content each time, so going from 15 to 16 and back to 15
    // clears it again.
    changed["objects"]["1"]["N"] = 16;
    EXPECT_TRUE(isEdited(changed, file));
    changed["objects"]["1"]["N"] = 15; // undone
    EXPECT_FALSE(isEdited(changed, file));

    Document units = saved;
    units["settings"]["unitSystem"] = "imperial"; // not a view-only setting
    EXPECT_TRUE(isEdited(units, file));
}

TEST(SessionRecord, RoundTripsFileStateAndDocumentAsCompactJson) {
    // The saved fingerprint is larger than 32 bits can hold, so a narrower type on the way would
    // lose digits.
    const SessionRecord record{FileState{"/home/u/drive.cs3", "drive", 1234567890123ull, true}, designWithExtras()};
    const std::string text = sessionRecordText(record);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text.rfind("{\"version\":1,\"file\":{\"path\":\"/home/u/drive.cs3\",\"name\":\"drive\","
                         "\"saved\":1234567890123,\"cs2\":true},\"doc\":{",
                         0),
              0u)
        << text.substr(0, 120);
    auto back = readSessionRecord(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->file, record.file);
    EXPECT_EQ(writeJson(back->doc), writeJson(record.doc));
}

TEST(SessionRecord, ReadsLenientlyAndIgnoresSessionsWithoutADocument) {
    auto sparse = readSessionRecord("{\"doc\":" + writeJson(defaultDocument()) + ",\"file\":{\"cs2\":1}}");
    ASSERT_TRUE(sparse.has_value());
    // What the record leaves out takes its default: no path, "Untitled" and 0. The number 1 is
    // read as true for cs2.
    EXPECT_EQ(sparse->file, (FileState{std::nullopt, "Untitled", 0, true}));
    EXPECT_FALSE(readSessionRecord("").has_value());
    EXPECT_FALSE(readSessionRecord("{\"file\":{}}").has_value());
    EXPECT_FALSE(readSessionRecord("{\"doc\":{\"objects\":{}}}").has_value());
}

} // namespace
} // namespace cogsmith

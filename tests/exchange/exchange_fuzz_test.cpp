// Seeded random inputs for everything that reads outside data: no input may
// crash, hang or allocate without bound, and whatever reads must be a
// document the rest of the program can use.
#include "document/tree.h"
#include "exchange/deflate.h"
#include "exchange/document_file.h"
#include "exchange/legacy_encoder.h"
#include "exchange/share_link.h"

#include <gtest/gtest.h>

#include <random>

namespace cogsmith {
namespace {

// Feeds damaged and random input to the normaliser and to the readers of document texts, share
// links and old payloads. Each input must be refused or give a document that passes expectUsable.
// All helpers draw from one generator with a fixed seed, and gtest builds a new fixture for each
// test, so a run can be repeated with the same standard library. Adding, removing or reordering a
// draw changes the inputs that follow it in that test.
class ExchangeFuzz : public ::testing::Test {
protected:
    std::mt19937 rng{20261215};

    // Gives 0 to n - 1, so n must be at least 1; callers check for empty texts and containers
    // first.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

    Json randomValue(int depth) {
        // From depth 4 on only the five plain values can be chosen, which bounds the nesting and
        // ends the recursion.
        switch (pick(depth > 3 ? 5 : 7)) {
        case 0: return nullptr;
        case 1: return pick(2) == 0;
        case 2: return pick(41) - 20;
        case 3: return std::uniform_real_distribution<double>(-1e6, 1e6)(rng);
        // Real type names get damaged records past the first checks and deeper into the code.
        case 4: return std::string(kObjectTypes[static_cast<std::size_t>(pick(6))]);
        case 5: {
            Json a = Json::array();
            for (int i = pick(4); i > 0; --i) a.push_back(randomValue(depth + 1));
            return a;
        }
        default: {
            static const char* keys[] = {"type", "id", "parentId", "connection", "N", "hole", "wheels",
                                         "roles", "helix", "1", "2", "rootId", "objects", "drives", "x"};
            Json o = Json::object();
            // The 15 is the length of keys and must change with it. A key drawn twice overwrites
            // its earlier value, so the object may have fewer than the drawn number.
            for (int i = pick(4); i > 0; --i) o[keys[pick(15)]] = randomValue(depth + 1);
            return o;
        }
        }
    }

    // A design with a few objects of every kind, as a starting point to damage.
    Document sample() {
        Document doc = defaultDocument();
        addChild(doc, 1, "gear");
        addChild(doc, 1, "planetary");
        addChild(doc, 2, "rack");
        addChild(doc, 1, "chain");
        addChild(doc, 1, "belt");
        doc["objects"]["2"]["name"] = "Zwischenrad \u00fc";
        return doc;
    }

    // Replaces a random node of `value` (at any depth) by a random value.
    void damage(Json& value) {
        Json* node = &value;
        // Goes one level deeper with a chance of two in three and stops early at a plain value or
        // an empty container. The whole document can be the node replaced.
        while ((node->is_object() || node->is_array()) && !node->empty() && pick(3) != 0) {
            auto it = node->begin();
            std::advance(it, pick(static_cast<int>(node->size())));
            node = &*it;
        }
        *node = randomValue(0);
    }

    std::string mutateText(std::string text, std::string_view alphabet) {
        // Makes one to four edits. Cutting or erasing can empty the text, and the loop must then
        // stop because no position is left to pick.
        for (int k = pick(4) + 1; k > 0 && !text.empty(); --k) {
            const std::size_t at = static_cast<std::size_t>(pick(static_cast<int>(text.size())));
            const char c = alphabet[static_cast<std::size_t>(pick(static_cast<int>(alphabet.size())))];
            switch (pick(4)) {
            case 0: text[at] = c; break;
            case 1: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), c); break;
            case 2: text.erase(at, 1); break;
            default: text.resize(at); break;
            }
        }
        return text;
    }
};

// A document that came through a reader is usable: its root exists and it
// writes and reads back unchanged.
void expectUsable(const Document& doc) {
    ASSERT_TRUE(doc.is_object());
    // Objects are keyed by their id as text, so the numeric rootId is converted before the lookup.
    ASSERT_TRUE(doc["objects"].contains(std::to_string(doc["rootId"].get<int>())));
    auto again = parseDocumentText(documentText(doc));
    ASSERT_TRUE(again.ok()) << again.message();
    // Writing sorts the objects by id, so the original is put in the same order before the
    // fingerprints are compared.
    EXPECT_EQ(documentFingerprint(again->document), documentFingerprint(documentInIdOrder(doc)));
}

TEST_F(ExchangeFuzz, NormaliseTakesAnyDamagedDocument) {
    const Document base = sample();
    int accepted = 0;
    for (int i = 0; i < 1500; ++i) {
        // Every tenth record is random from the root; the others are the sample with one to three
        // nodes replaced, which keeps many of them acceptable.
        Json record = i % 10 == 0 ? randomValue(0) : base;
        for (int k = pick(3) + 1; k > 0; --k) damage(record);
        NormaliseResult result = normaliseDocument(record);
        if (!result.ok()) continue;
        ++accepted;
        expectUsable(result.value());
        // A failed ASSERT leaves only expectUsable, not this loop, so the test has to stop itself.
        if (::testing::Test::HasFatalFailure()) return;
    }
    // Guards the test itself: if nearly all records were refused, expectUsable would hardly run.
    EXPECT_GT(accepted, 100);
}

TEST_F(ExchangeFuzz, DocumentTextReaderTakesAnyText) {
    const std::string current = documentText(sample());
    const std::string old = testing_support::packLegacy({"a", "b"}, "1,0,0,0,0,0,0,0,0,1,1,-1,0,0,20,20,.5,0,0,0,0,"
                                                                    "1,2,1,1,9,12,20,.5,0,0,0,0");
    const std::string jsonChars = "{}[]\":,0123456789.-e \nabcNtrue\\u";
    for (int i = 0; i < 600; ++i) {
        std::string text;
        switch (i % 3) {
        case 0: text = mutateText(current, jsonChars); break;
        case 1: text = mutateText(old, kLegacyAlphabet); break;
        default:
            for (int k = pick(200); k > 0; --k) text += static_cast<char>(pick(256));
        }
        if (auto parsed = parseDocumentText(text)) expectUsable(parsed->document);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

TEST_F(ExchangeFuzz, ShareLinkReaderTakesAnyText) {
    const std::string link = makeShareLink(sample());
    const std::string json = linkDocumentText(sample());
    const std::string b64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_+/= \n";
    for (int i = 0; i < 600; ++i) {
        std::string text;
        switch (i % 3) {
        case 0: text = mutateText(link, b64); break; // damaged packing
        case 1: // well packed, damaged content
            // Damaging the JSON before packing lets the text through base64 and inflating, so the
            // document checks behind them are reached.
            text = "c3:" + base64UrlEncode(deflateRaw(mutateText(json, "{}[]\":,0123456789.-")));
            break;
        default: {
            std::string bytes;
            for (int k = pick(300); k > 0; --k) bytes += static_cast<char>(pick(256));
            text = "c3:" + base64UrlEncode(bytes);
        }
        }
        if (auto doc = readShareLink(text)) expectUsable(*doc);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

TEST_F(ExchangeFuzz, LegacyReaderTakesAnyPayload) {
    const std::string numberChars = "0123456789,.-#";
    int converted = 0;
    for (int i = 0; i < 4000; ++i) {
        std::string text;
        switch (i % 4) {
        case 0: { // valid packing around random numbers: exercises the conversion
            // A fixed head followed by one to six records. Each starts with a number from 1 to 7
            // and has 4 to 15 fields of up to three characters, so empty fields occur as well.
            std::string numbers = "0,96,0,0,0,0,5,1,0";
            for (int r = pick(6) + 1; r > 0; --r) {
                numbers += ',';
                numbers += std::to_string(pick(7) + 1);
                for (int f = pick(12) + 4; f > 0; --f) {
                    numbers += ",";
                    for (int c = pick(4); c > 0; --c)
                        numbers += numberChars[static_cast<std::size_t>(pick(pick(3) == 0 ? 14 : 10))];
                }
            }
            // The byte E9 alone is not valid UTF-8, yet the resulting document must still be
            // written and read back.
            std::vector<std::string> names(static_cast<std::size_t>(pick(4)), std::string("n\xe9"));
            text = testing_support::packLegacy(names, numbers);
            break;
        }
        case 1: { // comma form with a matching check value
            std::vector<double> fields;
            // A third of the fields lie between -1 and 3, the others between -10 and 50.
            for (int f = pick(40) + 11; f > 0; --f) fields.push_back(pick(3) == 0 ? pick(5) - 1 : pick(61) - 10);
            text = testing_support::commaLegacy(fields);
            break;
        }
        case 2:
            text = mutateText(testing_support::packLegacy({"x"}, "0,0,0,0,0,0,0,0,0,1,1,-1,0,0,20,20,.5,0,0,0,0"),
                              kLegacyAlphabet);
            break;
        default:
            for (int k = pick(100); k > 0; --k) text += static_cast<char>(pick(256));
        }
        auto doc = readLegacyLink(text);
        if (!doc) continue;
        NormaliseResult result = normaliseDocument(*doc);
        // Recognised by its exact wording, so changing that message in the normaliser makes this
        // test fail. Any other refusal of a converted document is an error.
        if (result.message() == "the driver can't be a rack") continue; // an old link may start from one
        ASSERT_TRUE(result.ok()) << text << ": " << result.message();
        ++converted;
        expectUsable(result.value());
        if (::testing::Test::HasFatalFailure()) return;
    }
    // Ensures that enough payloads are converted for the checks above to mean something.
    EXPECT_GT(converted, 50);
}

} // namespace
} // namespace cogsmith

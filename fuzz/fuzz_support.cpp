/*
 * Holds two checks for the fuzz targets: whether a text is well-formed UTF-8, and whether a
 * document stays the same when it is normalised, written and read back. The document check runs
 * the UTF-8 check on its compact JSON and then compares written texts, so a difference shows up as
 * unequal strings.
 */
#include "fuzz/fuzz_support.h"

#include "document/json.h"

#include <cstdint>

namespace cogsmith::fuzz {

bool isUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t n = 0;
        std::uint32_t value = 0, least = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c >> 5) == 6) {
            n = 2, value = c & 0x1Fu, least = 0x80;
        } else if ((c >> 4) == 14) {
            n = 3, value = c & 0x0Fu, least = 0x800;
        } else if ((c >> 3) == 30) {
            n = 4, value = c & 0x07u, least = 0x10000;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused before its later bytes are read.
        if (i + n > text.size()) return false;
        for (std::size_t k = 1; k < n; ++k) {
            const unsigned char d = static_cast<unsigned char>(text[i + k]);
            if ((d >> 6) != 2) return false;
            value = (value << 6) | (d & 0x3Fu);
        }
        // least refuses overlong forms: C0 80 decodes to 0, below 0x80. Surrogates and values
        // above 0x10FFFF are refused too, while C3 A9 gives 3 * 64 + 41 = 233 and passes.
        if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
        i += n;
    }
    return true;
}

// The document must already be normalised, as a change made by normalising it again counts as a
// failure.
void checkUsableDocument(const Document& doc) {
    check(doc.is_object() && doc.contains("objects") && doc.contains("rootId"), "a document is a record with objects");
    check(findObject(doc, doc["rootId"].get<int>()) != nullptr, "the root object exists");

    const std::string compact = writeJson(doc);
    check(isUtf8(compact), "a document writes as UTF-8");
    NormaliseResult again = normaliseDocument(doc);
    check(again.ok(), "a normalised document normalises", again.message());
    const std::string renormalised = writeJson(again.value());
    check(renormalised == compact, "normalising a normalised document changes nothing",
          compact + "\n->\n" + renormalised);

    const std::string text = documentText(doc);
    Result<ParsedDocument> read = parseDocumentText(text);
    check(read.ok(), "the file text of a document reads", read.message() + "\n" + text);
    check(!read->fromPreviousVersion, "the file text reads as a current document");
    // The text read back is compared with the document in id order, not with compact, whose
    // objects may stand in another order.
    const std::string inIdOrder = writeJson(documentInIdOrder(doc));
    const std::string readBack = writeJson(read->document);
    check(readBack == inIdOrder, "the file text reads back as the same record", inIdOrder + "\n->\n" + readBack);
    check(documentText(read->document) == text, "the file text is a fixed point of writing and reading");
}

} // namespace cogsmith::fuzz

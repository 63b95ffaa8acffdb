// The reader of document files (File · Open…, a file handed over by the
// desktop, `cogsmith-cli convert`): current JSON documents and payloads of
// the previous version. Whatever reads must be a usable document; a file of
// the previous version must read the same through the link reader.
#include "exchange/document_file.h"
#include "exchange/share_link.h"
#include "fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>

using namespace cogsmith;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::asText(data, size);
    Result<ParsedDocument> parsed = parseDocumentText(text);
    if (!parsed.ok()) {
        fuzz::check(!parsed.message().empty(), "a refused file says why");
        return 0;
    }
    fuzz::checkUsableDocument(parsed->document);
    if (parsed->fromPreviousVersion) {
        // The same payload as a link of the previous version gives the same design.
        const std::string_view payload = text.substr(0, 3) == "\xEF\xBB\xBF" ? text.substr(3) : text;
        std::optional<Document> legacy = readLegacyLink(payload);
        fuzz::check(legacy.has_value(), "a previous-version file reads as a previous-version link");
        NormaliseResult linked = normaliseDocument(*legacy);
        fuzz::check(linked.ok() && writeJson(*linked) == writeJson(parsed->document),
                    "a previous-version file and link give the same design");
    }
    return 0;
}

// The share-link readers: a current link ("c3:..."), both forms of the
// previous version, a page opened with a link in its address, and text
// pasted into the import dialog.
//
// The first byte picks what the rest is, so that the fuzzer reaches past
// the packing layers (whose check values it would seldom hit):
//   1: a link document text, packed into a current link here;
//   2: names (one a line) then, after an empty line, the number text of a
//      previous-version packed link, packed here with its check value;
//   3: the numbers of a comma-form link (its check value appended here);
//   anything else: the whole input as it would be pasted or linked.
#include "document/json.h"
#include "exchange/deflate.h"
#include "exchange/legacy_encoder.h"
#include "exchange/share_link.h"
#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace cogsmith;

namespace {

std::string packedPrevious(std::string_view rest) {
    std::vector<std::string> names;
    std::size_t at = 0;
    for (;;) {
        const std::size_t end = rest.find('\n', at);
        if (end == std::string_view::npos || end == at) {
            at = end == std::string_view::npos ? rest.size() : end + 1;
            break;
        }
        if (names.size() < 255) names.emplace_back(rest.substr(at, std::min<std::size_t>(end - at, 255)));
        at = end + 1;
    }
    std::string numbers;
    for (char c : rest.substr(at))
        if (std::string_view("0123456789,.-#").find(c) != std::string_view::npos) numbers += c;
    return testing_support::packLegacy(names, numbers);
}

std::string commaPrevious(std::string_view rest) {
    std::vector<double> fields;
    std::string text(rest);
    const char* p = text.c_str();
    while (*p && fields.size() < 400) {
        char* end = nullptr;
        const double v = std::strtod(p, &end);
        if (end == p) {
            ++p;
            continue;
        }
        if (std::isfinite(v)) fields.push_back(v);
        p = end;
    }
    return testing_support::commaLegacy(fields);
}

std::string inputText(std::string_view input) {
    if (input.empty()) return {};
    const std::string_view rest = input.substr(1);
    switch (input.front()) {
    case 1: return "c3:" + base64UrlEncode(deflateRaw(rest));
    case 2: return packedPrevious(rest);
    case 3: return commaPrevious(rest);
    default: return std::string(input);
    }
}

// The document a page or the import dialog already shows: view settings
// other than the defaults, so that taking them over can be seen.
const Document& shownDocument() {
    static const Document doc = [] {
        Document d = defaultDocument();
        d["settings"]["theme"] = "dark";
        d["settings"]["grid"] = false;
        d["settings"]["visibility"] = "object";
        return d;
    }();
    return doc;
}

std::string textOf(const std::optional<Document>& doc) { return doc ? writeJson(*doc) : "none"; }

// A link made of the document reads back as the design it carries.
void checkLinkRoundTrip(const Document& doc) {
    std::optional<Document> again = readShareLink(makeShareLink(doc));
    fuzz::check(again.has_value(), "the link of a linked design reads");
    fuzz::check(linkDocumentText(*again) == linkDocumentText(doc), "a link reads back as the design it carries");
}

void checkTakesViewSettings(const Document& doc) {
    for (std::string_view key : kViewSettings)
        fuzz::check(doc["settings"][std::string(key)] == shownDocument()["settings"][std::string(key)],
                    "an opened link keeps the view settings shown", key);
}

std::string_view withoutHash(std::string_view text) { return text.substr(!text.empty() && text[0] == '#'); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = inputText(fuzz::asText(data, size));

    const std::optional<Document> current = readShareLink(text);
    if (current) {
        fuzz::checkUsableDocument(*current);
        checkLinkRoundTrip(*current);
    }
    std::optional<Document> previous = readLegacyLink(text);
    std::optional<Document> previousNormalised;
    if (previous) {
        if (NormaliseResult n = normaliseDocument(*previous); n.ok()) previousNormalised = std::move(n).value();
        if (previousNormalised) fuzz::checkUsableDocument(*previousNormalised);
    }
    fuzz::check(!base64UrlDecode(text) || base64UrlDecode(base64UrlEncode(*base64UrlDecode(text))) ==
                                              base64UrlDecode(text),
                "base64url text decodes, encodes and decodes to the same bytes");

    // Any link: a current one as such, any other percent-decoded as a previous one.
    const std::string_view payload = text;
    const std::optional<Document> any = readAnyLink(payload);
    if (payload.substr(0, 3) == "c3:") {
        fuzz::check(textOf(any) == textOf(current), "a current link reads the same as any link");
    } else {
        std::optional<Document> decoded = readLegacyLink(percentDecode(payload));
        std::optional<Document> expected;
        if (decoded)
            if (NormaliseResult n = normaliseDocument(*decoded); n.ok()) expected = std::move(n).value();
        fuzz::check(textOf(any) == textOf(expected), "a previous link reads the same as any link");
    }
    if (any) checkLinkRoundTrip(*any);

    // The page's address: nothing for an empty fragment, else the link or why not.
    Result<std::optional<Document>> opened = openLinkFromLocation(text, shownDocument());
    if (withoutHash(text).empty()) {
        fuzz::check(opened.ok() && !opened->has_value(), "an empty fragment opens nothing");
    } else if (opened.ok()) {
        fuzz::check(opened->has_value(), "a fragment that opens gives a design");
        fuzz::checkUsableDocument(**opened);
        checkTakesViewSettings(**opened);
    } else {
        fuzz::check(opened.message().starts_with(kLocationFailedLog), "a refused fragment is logged as such");
    }

    // The import dialog: nothing for white space only, else the design or the message.
    Result<std::optional<Document>> imported = importLinkText(text, shownDocument());
    if (imported.ok() && imported->has_value()) {
        fuzz::checkUsableDocument(**imported);
        checkTakesViewSettings(**imported);
    } else if (!imported.ok()) {
        fuzz::check(!imported.message().empty(), "a refused import says why");
    }
    return 0;
}

// The reader of illustration content, the text a web page hands the
// embeddable viewer. Whatever reads is a usable design, content written
// from what was read reads again, and a second write and read changes
// nothing more (the first may round numbers to the format's digits).
//
// The first byte picks what the rest is, so that the fuzzer reaches past
// the packing: 1 or 2, a content record packed here as format 1 or 2; any
// other, the whole input as the page's attribute text.
#include "document/json.h"
#include "exchange/deflate.h"
#include "exchange/illustration_content.h"
#include "exchange/share_link.h"
#include "fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

using namespace cogsmith;

namespace {

std::string inputText(std::string_view input) {
    if (!input.empty() && (input.front() == 1 || input.front() == 2))
        return std::to_string(int(input.front())) + "." + base64UrlEncode(deflateRaw(input.substr(1)));
    return std::string(input);
}

Json framingView(const std::optional<ContentFraming>& f) {
    return Json{{"c", Json::array({f->cx, f->cy})}, {"w", f->w}};
}

// The web view that shows what `ill` shows, as the editor keeps it.
Json webViewOf(const Illustration& ill) {
    Json view = {{"w", ill.width}, {"h", ill.height}, {"mode", ill.threeD ? "3d" : "2d"}, {"speed", ill.speed}};
    if (ill.angles) view["thetas"] = *ill.angles;
    const Json& selected = ill.document["selectedId"];
    if (ill.pair) {
        view["sel3d"] = (*ill.pair)["id"];
    } else if (!selected.is_null()) {
        view["sel"] = selected;
        view["vis"] = ill.document["settings"]["visibility"];
    }
    if (ill.view2d) view["view2d"] = framingView(ill.view2d);
    if (ill.fallback2d) view["fallback2d"] = framingView(ill.fallback2d);
    if (const auto& c = ill.camera)
        view["view3d"] = Json{{"target", Json::array({c->target[0], c->target[1], c->target[2]})},
                              {"yaw", c->yaw}, {"pitch", c->pitch}, {"dist", c->distance},
                              {"fov", c->fov}, {"ortho", c->parallel}, {"level", c->layer}};
    return view;
}

void checkIllustration(const Illustration& ill) {
    fuzz::check(ill.format == 1 || ill.format == 2, "an illustration has a known format");
    fuzz::check(ill.width >= 1 && ill.height >= 1, "an illustration has a size");
    fuzz::checkUsableDocument(ill.document);
    if (ill.pair) {
        fuzz::check(ill.format == 2, "only format 2 holds a pair");
        fuzz::check(ill.document["gears3d"].size() == 1 && ill.document["gears3d"][0] == *ill.pair,
                    "the pair is the document's one pair");
        fuzz::check(ill.document.value("selected3d", Json()) == (*ill.pair)["id"], "the pair is selected");
    }
    const std::string json = writeJson(illustrationJson(ill));
    fuzz::check(fuzz::isUtf8(json), "the decoded illustration writes as UTF-8");
}

const Illustration& readIllustration(const ContentRead& read, std::string_view what) {
    const Illustration* ill = std::get_if<Illustration>(&read);
    if (!ill) {
        const ContentFailure* failure = std::get_if<ContentFailure>(&read);
        fuzz::fail(what, failure ? failure->reason : "a newer format");
    }
    return *ill;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = inputText(fuzz::asText(data, size));
    const ContentRead read = readContent(text);
    if (const auto* newer = std::get_if<ContentNewer>(&read)) {
        fuzz::check(newer->format > kContentFormat, "only a format past this program's is newer");
        return 0;
    }
    if (const auto* failure = std::get_if<ContentFailure>(&read)) {
        fuzz::check(failure->reason == kNotContent || failure->reason == kNoDocument, "a failure has its reason");
        return 0;
    }
    const Illustration& first = std::get<Illustration>(read);
    checkIllustration(first);

    const std::string written = writeContent(first.document, webViewOf(first));
    const ContentRead again = readContent(written);
    const Illustration& second = readIllustration(again, "content written from what was read reads");
    checkIllustration(second);
    // Format 2 is written exactly for a pair (a format-2 text whose pair has
    // no known type reads, without one).
    fuzz::check(second.format == (first.pair ? 2 : 1), "content is written as format 2 exactly for a pair");
    fuzz::check(second.pair.has_value() == first.pair.has_value(), "writing keeps the pair");

    const ContentRead third = readContent(writeContent(second.document, webViewOf(second)));
    const std::string before = writeJson(illustrationJson(second));
    const std::string after = writeJson(illustrationJson(readIllustration(third, "written content reads again")));
    fuzz::check(before == after, "a second write and read changes nothing", before + "\n->\n" + after);
    return 0;
}

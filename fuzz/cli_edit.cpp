// The command line's edit operations (`cogsmith-cli edit FILE OP...`), run
// as the command runs them: the document read and normalised, then each
// operation parsed and applied in order, the first refusal ending the run.
// After every operation the document must still be one the program reads
// back unchanged.
//
// The input is lines: the document (compact JSON; an empty first line means
// the default document), then one operation a line.
#include "cli/args.h"
#include "cli/edit_ops.h"
#include "document/json.h"
#include "fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace cogsmith;

namespace {

std::vector<std::string_view> lines(std::string_view input) {
    std::vector<std::string_view> out;
    for (;;) {
        const std::size_t end = input.find('\n');
        out.push_back(input.substr(0, end));
        if (end == std::string_view::npos) return out;
        input.remove_prefix(end + 1);
    }
}

std::optional<Document> startDocument(std::string_view line) {
    if (line.empty()) return defaultDocument();
    std::optional<Json> parsed = parseJson(line);
    if (!parsed) return std::nullopt;
    NormaliseResult normalised = normaliseDocument(*parsed);
    if (!normalised) return std::nullopt;
    return std::move(normalised).value();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string_view> input = lines(fuzz::asText(data, size));
    std::optional<Document> doc = startDocument(input[0]);
    if (!doc) return 0;
    TypeMemory bank; // one for the whole run, as the command keeps one
    for (std::size_t i = 1; i < input.size(); ++i) {
        std::optional<Json> op = parseJson(input[i]);
        if (!op) return 0;
        try {
            cli::applyEditOp(*doc, *op, i, bank);
        } catch (const cli::InputError& refused) {
            fuzz::check(!refused.message.empty() && fuzz::isUtf8(refused.message), "a refusal says why, in UTF-8",
                        refused.message);
            return 0;
        }
        fuzz::checkUsableDocument(*doc);
    }
    return 0;
}

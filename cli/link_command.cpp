// link, open-link, convert: documents in and out of share links and files of
// any version the program reads.
#include "cli/command.h"

#include "exchange/document_file.h"
#include "exchange/share_link.h"

#include <iostream>

namespace cogsmith::cli {
namespace {

// Returns a reference into opts, so opts must outlive its use; both callers keep theirs until they
// return.
const std::string& onlyFile(const Options& opts, const char* command) {
    if (opts.positional().size() != 1)
        throw UsageError{std::string(command) + " needs a FILE (or - for standard input)"};
    return opts.positional()[0];
}

int commandLink(const std::vector<std::string>& args) {
    Options opts(args, {}, {}, 1);
    const Document doc = readAnyDocument(onlyFile(opts, "link"));
    // A document that was read without trouble can still fail to become a link; the command then
    // ends with status 1 and prints no address.
    const Result<std::string> payload = shareLinkFor(doc);
    if (!payload) throw InputError{payload.message()};
    std::cout << shareLinkAddress(*payload) << '\n';
    return 0;
}

int commandOpenLink(const std::vector<std::string>& args) {
    Options opts(args, {}, {}, 1);
    if (opts.positional().size() != 1) throw UsageError{"open-link needs a TEXT (or - for standard input)"};
    const std::string& arg = opts.positional()[0];
    // Only a lone "-" reads standard input, up to kMaxLinkChars; any other argument is the text
    // itself, not a file name.
    const std::string text = arg == "-" ? readInput("-", kMaxLinkChars, linkTooLongText) : arg;
    // Read as the import dialog reads a pasted text; the view-only settings
    // stay those of the link.
    Result<std::optional<Document>> imported = importLinkText(text, Json::object());
    if (!imported) throw InputError{imported.message()};
    // An error brought its own message above; a success that holds no document gets the fixed one
    // here. Past both checks the double dereference below has a document to reach.
    if (!*imported) throw InputError{std::string(kImportFailedMessage)};
    std::cout << documentText(**imported) << '\n';
    return 0;
}

int commandConvert(const std::vector<std::string>& args) {
    Options opts(args, {}, {}, 1);
    // readAnyDocument throws before anything is printed, so a refused file leaves the output
    // empty.
    std::cout << documentText(readAnyDocument(onlyFile(opts, "convert"))) << '\n';
    return 0;
}

const CommandRegistration linkCommand({"link", "FILE", commandLink, "the share link of a document"});
const CommandRegistration openLinkCommand({"open-link", "TEXT", commandOpenLink, "the document a share link holds"});
const CommandRegistration convertCommand({"convert", "FILE", commandConvert, "any document the program opens, in the current form"});

} // namespace
} // namespace cogsmith::cli

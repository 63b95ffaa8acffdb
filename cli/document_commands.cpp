// new, normalise: documents in and out.
#include "cli/command.h"

namespace cogsmith::cli {
namespace {

int commandNew(const std::vector<std::string>& args) {
    // Built only for its checks: with nothing accepted, an argument other than a lone "--" throws
    // UsageError.
    Options opts(args, {}, {}, 0);
    printDocument(defaultDocument());
    return 0;
}

int commandNormalise(const std::vector<std::string>& args) {
    Options opts(args, {}, {}, 1);
    // Options has already refused a second argument, so this catches a missing FILE.
    if (opts.positional().size() != 1) throw UsageError{"normalise needs a FILE (or - for standard input)"};
    printDocument(loadDocument(opts.positional()[0]));
    return 0;
}

// Constructing these static objects registers the commands; nothing here calls them.
const CommandRegistration newCommand({"new", "", commandNew, "print the default document"});
const CommandRegistration normaliseCommand({"normalise", "FILE", commandNormalise, "print a document normalised, as the program takes it in"});

} // namespace
} // namespace cogsmith::cli

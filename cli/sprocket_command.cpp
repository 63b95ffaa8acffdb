// sprocket: the outline record of one chain sprocket.
#include "cli/command.h"
#include "exchange/reports.h"
#include "geometry/chain.h"

namespace cogsmith::cli {
namespace {

int commandSprocket(const std::vector<std::string>& args) {
    Options opts(args, {"chain", "teeth"}, {"outline"}, 0);
    // The has checks come first so that a missing option ends in its own usage message and the
    // optionals below are dereferenced only when the option was given.
    if (!opts.has("chain")) throw UsageError{"sprocket needs --chain"};
    if (!opts.has("teeth")) throw UsageError{"sprocket needs --teeth"};
    const ChainSize& chain = chainSize(*opts.text("chain"));
    // The count must be a whole number from 6 to 200.
    const int N = *opts.integer("teeth", 6, 200);
    printReport(sprocketReport(chain, sprocketOutline(N, chain.p, chain.d1), opts.flag("outline")));
    return 0;
}

const CommandRegistration sprocketCommand({"sprocket", "--chain KEY --teeth N [--outline]", commandSprocket, "the outline of a roller chain sprocket"});

} // namespace
} // namespace cogsmith::cli

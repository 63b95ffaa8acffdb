// sprocket: the outline record of one chain sprocket.
#include "cli/command.h"
#include "exchange/reports.h"
#include "geometry/chain.h"

namespace cogsmith::cli {
namespace {

Json sprocketReport(const ChainSize& chain, const SprocketOutline& s, bool withOutline) {
    Json r = Json::object();
    // The row actually used: an unknown key reads as the fallback row, here as everywhere.
    r["chain"] = chain.key;
    r["name"] = chain.name;
    r["kind"] = s.kind;
    r["N"] = s.N;
    r["p"] = s.p;
    r["d1"] = s.d1;
    r["R"] = s.R;
    r["ri"] = s.ri;
    r["alphaS"] = s.alphaS;
    r["re"] = s.re;
    r["ra"] = s.ra;
    r["rf"] = s.rf;
    r["rFlank"] = s.rFlank;
    r["body"] = chainBodyWidth(chain);
    r["hubLimit"] = chainHubLimit(chain, s.N);
    r["stats"] = {{"segmentsPerTooth", s.stats.segmentsPerTooth}, {"totalSegments", s.stats.totalSegments}};
    if (withOutline) {
        r["outline"] = segmentsJson(s.outline);
        r["types"] = segmentTypesJson(s.types);
    }
    return r;
}

int commandSprocket(const std::vector<std::string>& args) {
    Options opts(args, {"chain", "teeth"}, {"outline"}, 0);
    if (!opts.has("chain")) throw UsageError{"sprocket needs --chain"};
    if (!opts.has("teeth")) throw UsageError{"sprocket needs --teeth"};
    const ChainSize& chain = chainSize(*opts.text("chain"));
    const int N = *opts.integer("teeth", 6, 200);
    printReport(sprocketReport(chain, sprocketOutline(N, chain.p, chain.d1), opts.flag("outline")));
    return 0;
}

const CommandRegistration sprocketCommand({"sprocket", "--chain KEY --teeth N [--outline]", commandSprocket});

} // namespace
} // namespace cogsmith::cli

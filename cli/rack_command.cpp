// rack: the geometry record of a rack and the outline of a run of its teeth.
#include "cli/command.h"
#include "exchange/reports.h"
#include "geometry/rack.h"

namespace cogsmith::cli {
namespace {

int commandRack(const std::vector<std::string>& args) {
    Options opts(args, {"module", "pressure-angle", "body", "from", "to"}, {"outline"}, 0);
    // --from and --to are required even without --outline, although only the outline uses them.
    for (const char* needed : {"module", "pressure-angle", "from", "to"})
        if (!opts.has(needed)) throw UsageError{std::string("rack needs --") + needed};
    const double m = *opts.number("module", 0.05, 100);
    const double alpha = *opts.number("pressure-angle", 10, 35) * kDegree;
    const double body = opts.number("body", 0.01, 10000).value_or(6);
    const int k0 = *opts.integer("from", -100000, 100000);
    const int k1 = *opts.integer("to", -100000, 100000);
    // Equal values pass, and both may be negative: --from -2 --to -2 is accepted.
    if (k1 < k0) throw UsageError{"--to must not lie below --from"};
    const RackGeometry g = rackGeometry(m, alpha, body);
    if (opts.flag("outline")) {
        const RackOutline bar = g.outline(k0, k1);
        // The report gets a pointer to a local outline, so it must be done with it when the call
        // returns; null in the other branch means no outline was asked for.
        printReport(rackReport(g, &bar));
    } else {
        printReport(rackReport(g, nullptr));
    }
    return 0;
}

const CommandRegistration rackCommand(
    {"rack", "--module M --pressure-angle DEG [--body MM] --from K0 --to K1 [--outline]", commandRack, "the geometry of a rack"});

} // namespace
} // namespace cogsmith::cli

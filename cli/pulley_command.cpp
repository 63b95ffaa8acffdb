// pulley: the outline record of one belt pulley.
#include "cli/command.h"
#include "exchange/reports.h"
#include "geometry/belt.h"

namespace cogsmith::cli {
namespace {

int commandPulley(const std::vector<std::string>& args) {
    Options opts(args, {"belt", "teeth", "diameter"}, {"outline"}, 0);
    if (!opts.has("belt")) throw UsageError{"pulley needs --belt"};
    // The profile decides which size option is needed: a flat belt goes by diameter, a toothed one
    // by number of teeth.
    const BeltProfile& belt = beltProfile(*opts.text("belt"));
    if (opts.has("teeth") && opts.has("diameter")) throw UsageError{"--teeth and --diameter do not go together"};
    PulleyOutline wheel;
    if (belt.profile == BeltShape::Flat) {
        if (!opts.has("diameter")) throw UsageError{"the flat belt's pulley needs --diameter"};
        // flatPulleyOutline gets a radius: --diameter 40 passes 20.
        wheel = flatPulleyOutline(*opts.number("diameter", 2, 100000) / 2);
    } else {
        if (!opts.has("teeth")) throw UsageError{"a toothed belt's pulley needs --teeth"};
        // The teeth must be a whole number from 8 to 300; the check above ensures there is a value
        // to dereference.
        wheel = pulleyOutline(*opts.integer("teeth", 8, 300), belt);
    }
    printReport(pulleyReport(belt, wheel, opts.flag("outline")));
    return 0;
}

const CommandRegistration pulleyCommand(
    {"pulley", "--belt KEY (--teeth N | --diameter D) [--outline]", commandPulley, "the outline of a belt pulley"});

} // namespace
} // namespace cogsmith::cli

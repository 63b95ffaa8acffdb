// pulley: the outline record of one belt pulley.
#include "cli/command.h"
#include "exchange/reports.h"
#include "geometry/belt.h"

namespace cogsmith::cli {
namespace {

Json pulleyReport(const BeltProfile& belt, const PulleyOutline& w, bool withOutline) {
    Json r = Json::object();
    // The row actually used: an unknown key reads as the fallback row, here as everywhere.
    r["belt"] = belt.key;
    r["name"] = belt.name;
    r["kind"] = w.kind;
    r["N"] = w.N;
    r["p"] = w.p;
    r["a"] = w.a;
    r["R"] = w.R;
    r["Ro"] = w.Ro;
    r["ra"] = w.ra;
    r["rf"] = w.rf;
    r["stats"] = {{"segmentsPerTooth", w.stats.segmentsPerTooth}, {"totalSegments", w.stats.totalSegments}};
    if (withOutline) {
        r["outline"] = segmentsJson(w.outline);
        r["types"] = segmentTypesJson(w.types);
    }
    return r;
}

int commandPulley(const std::vector<std::string>& args) {
    Options opts(args, {"belt", "teeth", "diameter"}, {"outline"}, 0);
    if (!opts.has("belt")) throw UsageError{"pulley needs --belt"};
    const BeltProfile& belt = beltProfile(*opts.text("belt"));
    if (opts.has("teeth") && opts.has("diameter")) throw UsageError{"--teeth and --diameter do not go together"};
    PulleyOutline wheel;
    if (belt.profile == "flat") {
        if (!opts.has("diameter")) throw UsageError{"the flat belt's pulley needs --diameter"};
        wheel = flatPulleyOutline(*opts.number("diameter", 2, 100000) / 2);
    } else {
        if (!opts.has("teeth")) throw UsageError{"a toothed belt's pulley needs --teeth"};
        wheel = pulleyOutline(*opts.integer("teeth", 8, 300), belt);
    }
    printReport(pulleyReport(belt, wheel, opts.flag("outline")));
    return 0;
}

const CommandRegistration pulleyCommand(
    {"pulley", "--belt KEY (--teeth N | --diameter D) [--outline]", commandPulley});

} // namespace
} // namespace cogsmith::cli

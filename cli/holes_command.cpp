// holes: a centre hole and a screw circle placed in the room a wheel offers.
#include "cli/command.h"
#include "exchange/reports.h"
#include "geometry/holes.h"

namespace cogsmith::cli {
namespace {

// A record given on the command line as JSON; null means none.
std::optional<Json> recordOption(const Options& opts, const std::string& name) {
    if (!opts.has(name)) return std::nullopt;
    std::string error;
    std::optional<Json> value = parseJson(*opts.text(name), &error);
    if (!value) throw UsageError{"--" + name + " takes a JSON record (" + error + ")"};
    // The text null counts as no record, the same as leaving the option out; a number, string or
    // array is refused below.
    if (value->is_null()) return std::nullopt;
    if (!value->is_object()) throw UsageError{"--" + name + " takes a JSON record, not " + writeJson(*value)};
    return value;
}

Json keyJson(const KeySize& k) { return {{"b", k.b}, {"h", k.h}, {"t1", k.t1}, {"t2", k.t2}}; }

Json holeSetReport(const HoleSet& set, bool withOutline) {
    Json r = Json::object();
    r["loopCount"] = set.loops.size();
    r["extent"] = set.extent;
    r["centre"] = set.centre;
    // Without a screw band the report holds null here, while a missing key leaves out its entry
    // altogether; a reader of the report must allow for both.
    r["screwBand"] = set.screwBand ? Json{{"rIn", set.screwBand->rIn}, {"rOut", set.screwBand->rOut}} : Json();
    if (set.key) r["key"] = keyJson(*set.key);
    r["dropped"] = set.dropped;
    r["warnings"] = holeWarnings(set, "");
    if (withOutline) {
        Json loops = Json::array();
        for (const Loop& loop : set.loops) loops.push_back(segmentsJson(loop));
        r["loops"] = std::move(loops);
    }
    return r;
}

int commandHoles(const std::vector<std::string>& args) {
    Options opts(args, {"hole", "screws", "r-max", "r-min", "module"}, {"outline"}, 0);
    // --hole must be given but may be null: with a --screws record beside it, placeHoles then gets
    // a screw circle and no centre hole.
    if (!opts.has("hole")) throw UsageError{"holes needs --hole"};
    if (!opts.has("r-max")) throw UsageError{"holes needs --r-max"};
    const std::optional<Json> hole = recordOption(opts, "hole");
    const std::optional<Json> screws = recordOption(opts, "screws");
    HoleLimits limits;
    // A negative --r-max is let through, so a wheel without any room is left for placeHoles to
    // judge.
    limits.rMax = *opts.number("r-max", -100000, 100000);
    limits.rMin = opts.number("r-min", 0, 100000).value_or(0);
    // The wall is 0.4 modules but at least 0.8: module 1 gives 0.8, module 5 gives 2, and the rule
    // changes over at module 2. Without --module the limit keeps the default of HoleLimits.
    if (auto module = opts.number("module", 0.05, 100)) limits.wall = std::max(0.8, 0.4 * *module);
    std::optional<HoleSpec> spec;
    if (hole) spec = readHoleSpec(*hole);
    std::optional<ScrewCircle> circle;
    if (screws) circle = readScrewCircle(*screws);
    printReport(holeSetReport(placeHoles(spec, circle, limits), opts.flag("outline")));
    return 0;
}

const CommandRegistration holesCommand(
    {"holes", "--hole JSON [--screws JSON] --r-max MM [--r-min MM] [--module M] [--outline]", commandHoles, "a centre hole and a circle of screw holes, checked"});

} // namespace
} // namespace cogsmith::cli

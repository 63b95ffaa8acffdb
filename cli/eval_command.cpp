// eval, format: what a value field makes of typed text, and how it shows a value.
#include "cli/command.h"
#include "document/expressions.h"

#include <cfloat>
#include <iostream>

namespace cogsmith::cli {
namespace {

// The field the options describe: quantity, unit system, fixed unit, px per mm.
UnitContext fieldContext(const Options& opts) {
    UnitContext context;
    std::string quantity = opts.text("quantity").value_or("");
    std::optional<Quantity> q = quantityFromName(quantity);
    if (!q)
        throw UsageError{"--quantity takes one of plain, length, angle, speed, percent, torque, power, force"};
    context.quantity = *q;
    context.unitSystem = opts.text("system").value_or("metric");
    if (context.unitSystem != "metric" && context.unitSystem != "imperial")
        throw UsageError{"--system takes metric or imperial"};
    context.pxPerMm = opts.number("scale", 1e-6, 1e6).value_or(4);
    if (std::optional<std::string> unit = opts.text("unit")) {
        // The lookup takes the normalised key and the scale, so pxPerMm has to be filled in before
        // this point.
        std::optional<Unit> found = findUnit(normaliseUnitKey(*unit), context.pxPerMm);
        // A unit of another quantity is refused, and a plain quantity takes no unit at all:
        // --quantity length with a unit of angle ends here.
        if (!found || found->quantity != context.quantity || context.quantity == Quantity::Plain)
            throw UsageError{"--unit must be a unit of the quantity " + std::string(quantityName(context.quantity))};
        // The context keeps the unit as typed; the normalised key served only for the check.
        context.unit = *unit;
    }
    return context;
}

int commandEval(const std::vector<std::string>& args) {
    Options opts(args, {"quantity", "system", "scale", "unit"}, {}, 1);
    if (!opts.has("quantity")) throw UsageError{"eval needs --quantity Q"};
    if (opts.positional().size() != 1) throw UsageError{"eval needs the TEXT to evaluate"};
    UnitContext context = fieldContext(opts);
    ExpressionResult result = evaluateExpression(opts.positional()[0], context);
    Json report = Json::object();
    // A text that does not evaluate is an answer, not a failure: the report then holds ok false
    // with the error text, and the exit status is still 0. A script has to read ok.
    report["ok"] = result.ok();
    if (result.ok())
        report["value"] = result.value();
    else
        report["error"] = result.message();
    printReport(report);
    return 0;
}

int commandFormat(const std::vector<std::string>& args) {
    Options opts(args, {"quantity", "value", "system", "decimals", "unit", "scale"}, {}, 0);
    if (!opts.has("quantity")) throw UsageError{"format needs --quantity Q"};
    if (!opts.has("value")) throw UsageError{"format needs --value V"};
    UnitContext context = fieldContext(opts);
    // The bounds span every finite double; DBL_MIN would not do as the lower one, being the
    // smallest positive normal value. The dereference relies on the check for --value above.
    double value = *opts.number("value", -DBL_MAX, DBL_MAX);
    int decimals = opts.integer("decimals", 0, 20).value_or(4);
    std::cout << formatQuantity(value, context.quantity, context, decimals) << '\n';
    return 0;
}

// The constructor puts the command into the registry before main starts; no other call leads to
// commandEval.
const CommandRegistration evalCommand(
    {"eval", "--quantity Q [--system metric|imperial] [--unit U] [--scale PX_PER_MM] TEXT", commandEval, "evaluate a text as a value field takes it"});
const CommandRegistration formatCommand(
    {"format", "--quantity Q --value V [--system metric|imperial] [--unit U] [--decimals D] [--scale PX_PER_MM]", commandFormat, "the text the program shows for an internal value"});

} // namespace
} // namespace cogsmith::cli

// gear: the outline record of an external involute gear.
#include "cli/command.h"
#include "exchange/reports.h"
#include "geometry/external_gear.h"
#include "document/design.h"

namespace cogsmith::cli {
namespace {

// The generator's inputs of a "gear" object: transverse values, backlash in
// modules, the part's tolerance. Tip reduction comes from the gear's meshes,
// which this command does not lay out: it stays 0.
GearParams gearParamsFromDocument(const Document& doc, int id) {
    // The raw document is searched first, so that an unknown id and an object of another type get
    // different messages; objectReference needs the raw record too.
    const Json* object = findObject(doc, id);
    if (!object) throw InputError{"the document has no object " + std::to_string(id)};
    const Design design = readDesign(doc);
    const DesignObject* record = design.find(id);
    const GearFields* gear = record ? record->as<GearFields>() : nullptr;
    if (!gear) throw InputError{objectReference(*object) + " is not a spur gear"};
    TransverseValues t = transverseValues(*record);
    GearParams p;
    p.N = gear->N;
    p.m = t.m;
    p.alpha = t.alpha;
    p.x = t.x;
    // The document's backlash is a length and the generator wants modules: 0.1 mm at a transverse
    // module of 2 becomes 0.05.
    p.backlash = gear->backlash / t.m;
    // The tolerance is derived from the module stored with the teeth, not from the transverse one
    // in t.
    p.tol = partTolerance(design.settings, gear->teeth.module);
    return p;
}

int commandGear(const std::vector<std::string>& args) {
    Options opts(args,
                 {"teeth", "module", "pressure-angle", "shift", "tip-reduction", "backlash", "tolerance", "document",
                  "object"},
                 {"outline"}, 0);
    GearParams p;
    if (opts.has("document")) {
        // An option that would have no effect beside --document is refused rather than ignored.
        for (const char* own : {"teeth", "module", "pressure-angle", "shift", "tip-reduction", "backlash", "tolerance"})
            if (opts.has(own)) throw UsageError{std::string("--") + own + " does not go with --document"};
        if (!opts.has("object")) throw UsageError{"--document needs --object ID"};
        Document doc = loadDocument(*opts.text("document"));
        p = gearParamsFromDocument(doc, *opts.integer("object", 1, 1 << 30));
    } else {
        if (opts.has("object")) throw UsageError{"--object needs --document FILE"};
        // This insists on teeth, module and pressure angle, takes no fewer than 4 teeth and
        // returns the angle in radians.
        const ToothOptions t = readToothOptions(opts, "gear", 4);
        p.N = t.N;
        p.m = t.m;
        p.alpha = t.alpha;
        p.x = t.x;
        p.tipReduction = opts.number("tip-reduction", 0, 1).value_or(0);
        // The option is in modules already, so unlike the document's value it is not divided.
        p.backlash = opts.number("backlash", 0, 1).value_or(0);
        // -1 lies outside the range the option takes, so it can stand for "no tolerance given".
        p.tol = opts.number("tolerance", 0.0001, 0.05).value_or(-1);
    }
    printReport(gearOutlineReport(externalGearOutline(p), opts.flag("outline")));
    return 0;
}

const CommandRegistration gearCommand(
    {"gear",
     "(--teeth N --module M --pressure-angle DEG [--shift X] [--tip-reduction K] [--backlash MODULES]"
     " [--tolerance MM] | --document FILE --object ID) [--outline]", commandGear, "the outline of an external involute gear"});

} // namespace
} // namespace cogsmith::cli

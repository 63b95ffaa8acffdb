// ring: the outline record of an internal (ring) gear.
#include "cli/command.h"
#include "exchange/reports.h"
#include "geometry/internal_gear.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace cogsmith::cli {
namespace {

// --cutter may be given any number of times, which the option parser refuses
// for its own options: take those out first.
std::vector<std::string> takeCutters(const std::vector<std::string>& args, std::vector<std::string>& rest) {
    std::vector<std::string> cutters;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--cutter") {
            if (i + 1 >= args.size()) throw UsageError{"option --cutter needs a value"};
            // The value is consumed together with its option, even when it begins with a dash, as
            // in "--cutter -5:0"; parseCutter judges it later.
            cutters.push_back(args[++i]);
        } else if (a.compare(0, 9, "--cutter=") == 0) {
            // Nine characters are "--cutter=", so "--cutter=20:0.5" leaves "20:0.5". An empty
            // value passes here and is refused by parseCutter.
            cutters.push_back(a.substr(9));
        } else {
            rest.push_back(a);
        }
    }
    return cutters;
}

// TEETH:SHIFT (or TEETH alone, shift 0) of a pinion that cuts a ring of ringTeeth.
RingCutter parseCutter(const std::string& text, int ringTeeth) {
    const UsageError bad{"--cutter takes TEETH:SHIFT, not '" + text + "'"};
    const size_t colon = text.find(':');
    // Without a colon the count is npos and takes the whole text, so "20" means 20 teeth with
    // shift 0, while "20:" has an empty shift and is refused.
    const std::string teeth = text.substr(0, colon);
    const std::string shift = colon == std::string::npos ? "0" : text.substr(colon + 1);
    if (teeth.empty() || shift.empty()) throw bad;
    char* end = nullptr;
    // strtol and strtod set errno on a range error but do not clear it, so a stale ERANGE would
    // refuse a good value. The end pointer catches trailing text such as "20x".
    errno = 0;
    const long n = std::strtol(teeth.c_str(), &end, 10);
    if (end != teeth.c_str() + teeth.size() || errno == ERANGE) throw bad;
    const double x = std::strtod(shift.c_str(), &end);
    if (end != shift.c_str() + shift.size() || errno == ERANGE || !std::isfinite(x)) throw bad;
    // Tested while n is still a long, so the cast to int below cannot change it. A ring of 30
    // teeth accepts 3 to 29.
    if (n < 3 || n > ringTeeth - 1)
        throw UsageError{"--cutter teeth must lie from 3 to " + std::to_string(ringTeeth - 1) + " (fewer than the ring)"};
    if (x < -1 || x > 2) throw UsageError{"--cutter shift must lie from -1 to 2"};
    return {static_cast<int>(n), x};
}

int commandRing(const std::vector<std::string>& args) {
    std::vector<std::string> rest;
    // The cutter texts are parsed only after the tooth options are read, because their upper limit
    // depends on the ring's tooth count.
    const std::vector<std::string> cutterTexts = takeCutters(args, rest);
    Options opts(rest, {"teeth", "module", "pressure-angle", "shift", "backlash", "rim", "tolerance"}, {"outline"}, 0);
    const ToothOptions t = readToothOptions(opts, "ring", 12);
    RingParams p;
    p.N = t.N;
    p.m = t.m;
    p.alpha = t.alpha;
    p.x = t.x;
    p.backlash = opts.number("backlash", 0, 1).value_or(0);
    p.rim = opts.number("rim", 0.5, 50).value_or(2.5);
    // -1 lies outside the accepted range, so an omitted tolerance stays distinct from a given one.
    p.tol = opts.number("tolerance", 0.0001, 0.05).value_or(-1);
    for (const std::string& text : cutterTexts) p.cutters.push_back(parseCutter(text, p.N));
    // The order the train hands them over in.
    std::sort(p.cutters.begin(), p.cutters.end(),
              [](const RingCutter& a, const RingCutter& b) { return a.N != b.N ? a.N < b.N : a.x < b.x; });
    printReport(internalGearOutlineReport(internalGearOutline(p), opts.flag("outline")));
    return 0;
}

const CommandRegistration ringCommand(
    {"ring",
     "--teeth N --module M --pressure-angle DEG [--shift X] [--backlash MODULES] [--rim MODULES]"
     " [--tolerance MM] [--cutter TEETH:SHIFT]... [--outline]", commandRing, "the outline of an internal (ring) gear"});

} // namespace
} // namespace cogsmith::cli

#include "train/part_labels.h"

#include "document/units.h"
#include "curves/stroke_font.h"
#include "geometry/chain.h"
#include "train/transverse.h"

#include <algorithm>
#include <initializer_list>
#include <numbers>

namespace cogsmith {
namespace {

constexpr double kMmPerInch = 25.4;

// The pieces of a label, concatenated without separators.
std::string join(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (std::string_view piece : pieces) text += piece;
    return text;
}

std::string number(double value) { return formatNumber(value, 2); }

std::string inches(double mm) { return formatNumber(mm / kMmPerInch, 3); }

std::string degrees(double radians) { return number(radians * 180 / std::numbers::pi); }

std::string namePrefix(const Json& object) {
    std::string name = stringOr(object, "name", "");
    return name.empty() ? name : join({name, " "});
}

std::string idText(const Json& object) { return std::to_string(integerOr(object, "id", 0)); }

std::string count(const Json& record, std::string_view key) { return std::to_string(integerOr(record, key, 0)); }

std::string gearLabel(const Json& object, bool imperial) {
    double module = numberOr(object, "module", 0);
    double D = transverseValues(object).m * integerOr(object, "N", 0);
    std::string pa = degrees(numberOr(object, "pressureAngle", 0));
    if (imperial)
        return join({namePrefix(object), "*", idText(object), " N=", count(object, "N"), " Pitch D=", inches(D),
                     " P=", number(kMmPerInch / module), " PA=", pa});
    return join({namePrefix(object), "*", idText(object), " M", number(module), " N=", count(object, "N"),
                 " D=", number(D), "mm", " PA=", pa});
}

std::string planetaryLabel(const Json& object, std::string_view member, bool imperial) {
    if (member == "sun") return join({"*", idText(object), " Sun - N=", count(object, "sunN")});
    if (member == "planet") return join({"*", idText(object), " Planet - N=", count(object, "planetN")});
    if (member != "ring") return "";
    double module = numberOr(object, "module", 0);
    double D = transverseValues(object).m * integerOr(object, "ringN", 0);
    std::string pa = degrees(numberOr(object, "pressureAngle", 0));
    std::string head = join({namePrefix(object), "Planetary Gearset - *", idText(object), " Ring - "});
    if (imperial) return join({head, "N=", count(object, "ringN"), " D=", inches(D), " PA=", pa});
    return join({head, "M", number(module), " N=", count(object, "ringN"), " D=", number(D), "mm", " PA=", pa});
}

// Only the wheel with more teeth is labelled (wheel A on a tie); it names both
// counts so one label describes the whole set.
std::string chainLabel(const Json& object, std::string_view member, bool imperial) {
    if (member != "A" && member != "B") return "";
    const Json* wheels = object.contains("wheels") ? &object["wheels"] : nullptr;
    if (!wheels || !wheels->is_array() || wheels->size() < 2) return "";
    int NA = integerOr((*wheels)[0], "N", 0);
    int NB = integerOr((*wheels)[1], "N", 0);
    bool onA = NA >= NB;
    if ((member == "A") != onA) return "";
    std::string text =
        join({namePrefix(object), "*", idText(object), " N=", std::to_string(NA), "/", std::to_string(NB)});
    if (!onA) return text;
    double p = chainSize(stringOr(object, "chain", "")).p;
    if (imperial) return join({text, " P=", formatNumber(p / kMmPerInch, 4), " in"});
    return join({text, " P=", formatNumber(p, 4), " mm"});
}

} // namespace

std::string labelText(const Json& object, std::string_view member, std::string_view unitSystem) {
    if (!object.is_object()) return "";
    bool imperial = unitSystem == "imperial";
    std::string type = stringOr(object, "type", "");
    if (type == "gear" || type == "internal") return gearLabel(object, imperial);
    if (type == "planetary") return planetaryLabel(object, member, imperial);
    if (type == "chain") return chainLabel(object, member, imperial);
    return "";
}

} // namespace cogsmith

#include "exchange/labels.h"

#include "document/units.h"
#include "exchange/stroke_font.h"
#include "geometry/chain.h"
#include "train/transverse.h"

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <numbers>

namespace cogsmith {
namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kLabelSpacing = 2; // the letter spacing of text laid along an arc
constexpr double kSmallestSize = 0.25;
constexpr double kMidHeight = 5; // the font y that layoutArcText puts on the radius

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

std::optional<FittedLabel> fitLabel(std::string_view text, const std::vector<LabelBand>& bands, double sMax,
                                    std::optional<double> preferred) {
    StrokeText laid = strokeText(text, kLabelSpacing);
    double yLo = std::numeric_limits<double>::infinity();
    double yHi = -yLo;
    for (const Polyline& stroke : laid.strokes)
        for (Point p : stroke) {
            yLo = std::min(yLo, p.y);
            yHi = std::max(yHi, p.y);
        }
    if (yLo > yHi) {
        yLo = 2;
        yHi = 8;
    }
    double H = yHi - yLo;

    // A full text-height margin on each side first; only when nothing of
    // readable size fits that way is the margin halved.
    for (double q : {1.0, 0.5}) {
        std::optional<FittedLabel> best;
        for (const LabelBand& band : bands) {
            double room = std::max(0.0, band.outer - band.inner);
            // A text without height (a lone "-") is limited by sMax alone.
            double s = H > 0 ? std::min(sMax, room / (1 + 2 * q) / H) : (room > 0 ? sMax : 0);
            if (!(s > 0)) continue;
            if (best && !(s > best->size)) continue;
            double margin = q * H * s;
            double radius;
            if (preferred) {
                double rHi = band.outer - margin - (yHi - kMidHeight) * s;
                double rLo = band.inner + margin - (yLo - kMidHeight) * s;
                radius = std::max(rLo, std::min(*preferred, rHi));
            } else {
                radius = (band.inner + band.outer) / 2 - ((yLo + yHi) / 2 - kMidHeight) * s;
            }
            best = FittedLabel{std::string(text), radius, s};
        }
        if (best && best->size >= kSmallestSize) return best;
    }
    return std::nullopt;
}

std::vector<LabelBand> labelBands(double inner, double outer, std::optional<double> screwIn,
                                  std::optional<double> screwOut) {
    if (screwIn && screwOut) return {{inner, *screwIn}, {*screwOut, outer}};
    return {{inner, outer}};
}

} // namespace cogsmith

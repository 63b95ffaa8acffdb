/*
 * Writes the label of a part and turns it into strokes. labelText picks the wording by the
 * object's kind and the unit system, and an empty text means no label. labelStrokes takes that
 * text, has it fitted into the free bands of the part and lays the fitted text on an arc.
 */
#include "train/part_labels.h"

#include "curves/label_layout.h"
#include "document/units.h"
#include "geometry/chain.h"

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

// The blank comes with the name, so an unnamed object's label starts straight at its next piece.
std::string namePrefix(const DesignObject& object) {
    return object.name.empty() ? object.name : join({object.name, " "});
}

std::string idText(const DesignObject& object) { return std::to_string(object.id); }

// The object must have a tooth system, which is read unchecked; labelText calls this for gears and
// internal gears. D comes from the module of transverseValues while M prints the record's own, so
// D need not equal M·N. In imperial units module 2 reads P=12.7, that is 25.4/2.
std::string gearLabel(const DesignObject& object, int N, bool imperial) {
    const ToothSystem& teeth = *object.toothSystem();
    double module = teeth.module;
    double D = transverseValues(object).m * N;
    std::string pa = degrees(teeth.pressureAngle);
    const std::string count = std::to_string(N);
    if (imperial)
        return join({namePrefix(object), "*", idText(object), " N=", count, " Pitch D=", inches(D),
                     " P=", number(kMmPerInch / module), " PA=", pa});
    return join({namePrefix(object), "*", idText(object), " M", number(module), " N=", count,
                 " D=", number(D), "mm", " PA=", pa});
}

std::string planetaryLabel(const DesignObject& object, const PlanetaryFields& set, PartMember member,
                           bool imperial) {
    // Sun and planet labels hold no lengths, so they return before the unit system matters; the
    // ring's label carries the set's name and tooth data.
    if (member == PartMember::Sun) return join({"*", idText(object), " Sun - N=", std::to_string(set.sunN)});
    if (member == PartMember::Planet) return join({"*", idText(object), " Planet - N=", std::to_string(set.planetN)});
    if (member != PartMember::Ring) return "";
    double module = set.teeth.module;
    double D = transverseValues(object).m * set.ringN;
    std::string pa = degrees(set.teeth.pressureAngle);
    const std::string count = std::to_string(set.ringN);
    std::string head = join({namePrefix(object), "Planetary Gearset - *", idText(object), " Ring - "});
    if (imperial) return join({head, "N=", count, " D=", inches(D), " PA=", pa});
    return join({head, "M", number(module), " N=", count, " D=", number(D), "mm", " PA=", pa});
}

// Only the wheel with more teeth is labelled (wheel A on a tie); it names both
// counts so one label describes the whole set.
std::string chainLabel(const DesignObject& object, const ChainFields& set, PartMember member, bool imperial) {
    if (member != PartMember::WheelA && member != PartMember::WheelB) return "";
    int NA = set.wheels[0].N;
    int NB = set.wheels[1].N;
    bool onA = NA >= NB;
    // With NA = 12 and NB = 30, onA is false: wheel A gets no text and wheel B gets "N=12/30". The
    // counts stay in the order A/B whichever wheel carries them.
    if ((member == PartMember::WheelA) != onA) return "";
    std::string text =
        join({namePrefix(object), "*", idText(object), " N=", std::to_string(NA), "/", std::to_string(NB)});
    if (!onA) return text;
    double p = chainSize(set.chain).p;
    if (imperial) return join({text, " P=", formatNumber(p / kMmPerInch, 4), " in"});
    return join({text, " P=", formatNumber(p, 4), " mm"});
}

} // namespace

std::string labelText(const DesignObject& object, PartMember member, UnitSystem unitSystem) {
    bool imperial = unitSystem == UnitSystem::Imperial;
    if (auto* gear = object.as<GearFields>()) return gearLabel(object, gear->N, imperial);
    if (auto* ring = object.as<InternalFields>()) return gearLabel(object, ring->N, imperial);
    if (auto* set = object.as<PlanetaryFields>()) return planetaryLabel(object, *set, member, imperial);
    if (auto* set = object.as<ChainFields>()) return chainLabel(object, *set, member, imperial);
    return "";
}

std::vector<Polyline> labelStrokes(const DesignObject& object, const LabelPlace& place, UnitSystem unitSystem) {
    const std::string text = labelText(object, place.member, unitSystem);
    if (text.empty()) return {};
    std::optional<double> screwIn, screwOut;
    // Both radii are set together or not at all, so labelBands gets a whole screw band or none.
    if (place.holes && place.holes->screwBand) {
        screwIn = place.holes->screwBand->rIn;
        screwOut = place.holes->screwBand->rOut;
    }
    const auto fitted =
        fitLabel(text, labelBands(place.inner, place.outer, screwIn, screwOut), place.sMax, place.preferred);
    // Written as !(x > 0) so that a NaN size or radius also ends here, before the layout.
    if (!fitted || fitted->text.empty() || !(fitted->size > 0) || !(fitted->radius > 0)) return {};
    // The fitted text is drawn, not the one asked for, since size and radius belong to it. The
    // angle π/2 puts its middle on +y.
    return layoutArcText(fitted->text, fitted->radius, fitted->size, std::numbers::pi / 2).lines;
}

} // namespace cogsmith

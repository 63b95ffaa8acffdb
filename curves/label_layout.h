// Label layout: where a text laid along an arc fits on a ring of material.
// Sizes are millimetres per font unit, radii millimetres.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cogsmith {

// A ring of material a label may occupy, radii in mm.
struct LabelBand {
    double inner = 0, outer = 0;
};

struct FittedLabel {
    std::string text;
    double radius = 0; // where layoutArcText puts it
    double size = 0;   // mm per font unit
};

// The largest size (up to sMax) at which the text, laid along an arc, fits in
// one of the bands with a margin; none when even the best size is below 0.25.
// `preferred`: the radius to keep to as far as the band allows; none centres
// the label in its band.
std::optional<FittedLabel> fitLabel(std::string_view text, const std::vector<LabelBand>& bands, double sMax,
                                    std::optional<double> preferred);

// The band(s) of a part: [inner, outer], split round the screw band when the
// wheel has screw holes.
std::vector<LabelBand> labelBands(double inner, double outer, std::optional<double> screwIn,
                                  std::optional<double> screwOut);

} // namespace cogsmith

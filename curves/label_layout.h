// Part labels: the text each part carries and where it fits on the part.
#pragma once

#include "document/json.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cogsmith {

// The label text of an object's part. `member`: "" for a gear or an internal
// gear; "ring", "sun" or "planet" for a planetary set; "A" or "B" for the
// wheels of a chain set. "" when the part carries no label (a rack, a belt
// wheel, the chain wheel with fewer teeth). `unitSystem` "metric" or "imperial".
std::string labelText(const Json& object, std::string_view member, std::string_view unitSystem);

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

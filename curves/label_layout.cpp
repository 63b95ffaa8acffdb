#include "curves/label_layout.h"

#include "curves/stroke_font.h"

#include <algorithm>
#include <limits>

namespace cogsmith {
namespace {

constexpr double kLabelSpacing = 2; // the letter spacing of text laid along an arc
constexpr double kSmallestSize = 0.25;
constexpr double kMidHeight = 5; // the font y that layoutArcText puts on the radius

} // namespace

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

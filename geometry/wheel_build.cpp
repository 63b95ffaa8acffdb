/*
 * Fills an outline in two forms: as separate loops, and as one flat list of points and types in
 * which the rim follows the teeth.
 */
#include "geometry/wheel_build.h"

namespace cogsmith {

void fillRepeatedPitch(ToothedOutline& out, const Path& pitch, const std::vector<SegmentType>& types, int N,
                       const Path& rim) {
    RepeatedTooth all = repeatTooth(pitch, types, N);
    // Copies the outline, so it must run before the next line moves it away.
    out.loops = {all.outline};
    out.outline = std::move(all.outline);
    out.types = std::move(all.types);
    if (!rim.empty()) {
        out.loops.push_back(rim);
        out.outline.insert(out.outline.end(), rim.begin(), rim.end());
        out.types.insert(out.types.end(), rim.size(), SegmentType::Rim);
    }
    out.stats.segmentsPerTooth = static_cast<int>(pitch.size());
    out.stats.totalSegments = static_cast<int>(out.outline.size());
}

} // namespace cogsmith

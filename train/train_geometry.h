// The geometry build: every object's unplaced part geometry, every mesh
// connection's pair and the design warnings, from the design records. Single-part
// builders are reached only through the GeometryCache, so an edit rebuilds only
// what changed.
#pragma once

#include "document/design.h"
#include "geometry/belt.h"
#include "geometry/chain.h"
#include "geometry/external_gear.h"
#include "geometry/holes.h"
#include "geometry/internal_gear.h"
#include "geometry/rack.h"
#include "train/design_checks.h"
#include "train/mesh_pairs.h"
#include "train/wrap_path.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace cogsmith {

// Results of single-part builder calls and hole placements, keyed by the call:
// a tag and its parameters joined with "|", numbers rounded to 6 decimals,
// records as JSON. A hit hands back the same shared result; `sweep` drops every
// entry not used since the previous sweep.
class GeometryCache {
public:
    template <class T, class Make>
    std::shared_ptr<const T> get(const std::string& key, Make&& make) {
        used_.insert(key);
        auto it = entries_.find(key);
        if (it != entries_.end()) return std::static_pointer_cast<const T>(it->second);
        auto made = std::make_shared<const T>(make());
        entries_.emplace(key, made);
        return made;
    }
    void sweep();
    size_t size() const { return entries_.size(); }
    bool contains(const std::string& key) const { return entries_.count(key) > 0; }

private:
    // The tag at the front of every key tells the stored type.
    std::unordered_map<std::string, std::shared_ptr<const void>> entries_;
    std::unordered_set<std::string> used_;
};

struct PlanetarySet; // train/planetary.h

// One object's geometry in its own frame (centre at the origin, tooth 0 on +x).
// Only the fields of its `kind` are set.
struct PartGeometry {
    ObjectType kind = ObjectType::Gear;

    // gear, internal
    std::shared_ptr<const GearOutline> gear;         // gear: `g`
    std::shared_ptr<const InternalGearOutline> ring; // internal: `g`
    std::shared_ptr<const HoleSet> holes;            // internal: rim screws only
    double r = 0, ra = 0, rf = 0, rb = 0;            // chain, belt: r and ra of the primary wheel
    double rOut = 0;                                 // internal

    // rack
    std::shared_ptr<const RackGeometry> rack;
    int teeth = 0;
    double pitch = 0, length = 0;

    // chain, belt
    std::optional<ChainSize> chain;
    std::optional<BeltProfile> belt;
    bool flat = false;
    std::array<std::shared_ptr<const SprocketOutline>, 2> sprockets; // chain wheels
    std::array<std::shared_ptr<const PulleyOutline>, 2> pulleys;     // belt wheels
    std::array<std::shared_ptr<const HoleSet>, 2> wheelHoles;
    double body = 0;    // chain tooth width
    double chamfer = 0; // rad
    std::array<std::optional<Hub>, 2> hubs;
    std::array<HubLimits, 2> hubLimits;
    double d = 0;
    int count = 0;
    WrapPath path;
    double NA = 0, NB = 0;

    // planetary (r: ring reference radius, ra and rOut: ring rim outer radius,
    // rf: sun root radius)
    std::shared_ptr<const PlanetarySet> set;
    double xs = 0, xp = 0, xr = 0; // shifts used
    double a = 0;                  // carrier radius
    std::vector<double> angles;    // planet directions on the carrier
    bool equal = true;
    std::shared_ptr<const HoleSet> sunHoles, planetHoles, ringHoles;

    // The toothed outline of a gear or internal gear; null for other kinds.
    const ToothedOutline* outline() const;
};

struct TrainGeometry {
    std::map<int, PartGeometry> objects;
    std::map<int, MeshPair> pairs; // by child id
    std::map<int, Warnings> warnings;
};

// Linear in the number of objects: the tree is walked through the design's index.
TrainGeometry buildTrainGeometry(const Design& design, GeometryCache& cache);

// Each gear's tip reduction: the largest k of its external meshes.
std::map<int, double> tipReductions(const Design& design);

} // namespace cogsmith

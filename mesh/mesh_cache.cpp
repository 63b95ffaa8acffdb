/*
 * Builds a mesh on the first request for a key and exact tolerance, then shares it until a sweep
 * finds it unrequested.
 */
#include "mesh/mesh_cache.h"

namespace cogsmith {

std::shared_ptr<const MeshData> MeshCache::get(const std::string& key, double tol,
                                               const std::function<MeshData()>& build) {
    Key k{key, tol};
    used_.insert(k);
    auto it = entries_.find(k);
    if (it != entries_.end()) return it->second;
    auto made = std::make_shared<const MeshData>(build());
    entries_.emplace(std::move(k), made);
    return made;
}

void MeshCache::sweep() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (used_.count(it->first)) ++it;
        else it = entries_.erase(it);
    }
    // Clearing the marks means a mesh must be requested again to survive the next sweep.
    used_.clear();
}

} // namespace cogsmith

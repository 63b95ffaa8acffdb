// Meshes built once per part identity and tolerance: the 3D view asks for the
// same solids frame after frame and edit after edit.
#pragma once

#include "mesh/mesh_builder.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace cogsmith {

class MeshCache {
public:
    // The mesh stored under (key, tol), built by `build` on a miss. A hit hands
    // back the same shared mesh.
    std::shared_ptr<const MeshData> get(const std::string& key, double tol, const std::function<MeshData()>& build);
    // Drops every mesh not asked for since the previous sweep.
    void sweep();
    size_t size() const { return entries_.size(); }

private:
    using Key = std::pair<std::string, double>;
    std::map<Key, std::shared_ptr<const MeshData>> entries_;
    std::set<Key> used_;
};

} // namespace cogsmith

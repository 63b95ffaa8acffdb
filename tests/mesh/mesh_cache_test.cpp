#include "mesh/mesh_cache.h"

#include <gtest/gtest.h>

namespace cogsmith {
namespace {

TEST(MeshCache, BuildsOncePerKeyAndToleranceAndSweepsWhatWasNotAskedFor) {
    MeshCache cache;
    int builds = 0;
    auto build = [&] {
        ++builds;
        MeshData m;
        m.positions = {{0, 0, 0}};
        return m;
    };
    auto a = cache.get("gear|1", 0.01, build);
    EXPECT_EQ(cache.get("gear|1", 0.01, build), a); // the same shared mesh
    cache.get("gear|1", 0.005, build);              // another tolerance is another mesh
    cache.get("gear|2", 0.01, build);
    EXPECT_EQ(builds, 3);

    cache.sweep(); // everything was asked for since the start
    EXPECT_EQ(cache.size(), 3u);
    cache.get("gear|2", 0.01, build);
    cache.sweep();
    EXPECT_EQ(cache.size(), 1u);
    cache.get("gear|1", 0.01, build);
    EXPECT_EQ(builds, 4); // dropped, so built again
}

} // namespace
} // namespace cogsmith

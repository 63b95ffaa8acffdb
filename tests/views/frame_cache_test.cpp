#include "views/frame_cache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace cogsmith {
namespace {

// Runs frames 1 … 400 using an entry once, at frame `usedAt`; the frame at
// which it is handed back (0: never).
long releasedAt(long usedAt) {
    FrameCache<std::string> cache;
    for (long frame = 1; frame <= 400; ++frame) {
        cache.beginFrame();
        if (frame == usedAt) cache.use("gear|1", 0.01, [] { return std::string("buffers"); });
        const std::vector<std::string> released = cache.endFrame();
        if (!released.empty()) {
            EXPECT_EQ(released.front(), "buffers");
            return frame;
        }
    }
    return 0;
}

TEST(FrameCache, ReleasesEntriesUnusedForMoreThan120FramesAtTheNextSixtiethFrame) {
    struct Case {
        long usedAt, releasedAt;
    };
    const Case cases[] = {
        {1, 180},   // 179 frames unused at the sweep of frame 180
        {59, 180},  // 121
        {60, 240},  // exactly 120 at frame 180: kept
        {119, 240},
        {120, 300},
    };
    for (const Case& c : cases) EXPECT_EQ(releasedAt(c.usedAt), c.releasedAt) << "used at " << c.usedAt;
}

TEST(FrameCache, BuildsOncePerKeyAndToleranceAndKeepsWhatIsUsed) {
    FrameCache<std::unique_ptr<int>> cache; // a value that can only move
    int built = 0;
    auto make = [&] { return std::make_unique<int>(++built); };
    for (int frame = 0; frame < 300; ++frame) {
        cache.beginFrame();
        EXPECT_EQ(*cache.use("gear|1", 0.01, make), 1);
        EXPECT_TRUE(cache.endFrame().empty());
    }
    EXPECT_EQ(built, 1);
    cache.use("gear|1", 0.02, make); // another tolerance, another entry
    EXPECT_EQ(built, 2);
    EXPECT_EQ(cache.size(), 2u);
    ASSERT_NE(cache.find("gear|1", 0.02), nullptr);
    EXPECT_EQ(**cache.find("gear|1", 0.02), 2);
    EXPECT_EQ(cache.find("gear|2", 0.01), nullptr);

    // A lost context or dispose hands everything back at once.
    EXPECT_EQ(cache.clear().size(), 2u);
    EXPECT_EQ(cache.size(), 0u);
}

TEST(FrameCache, FindCountsAsUse) {
    FrameCache<int> cache;
    cache.beginFrame();
    cache.use("belt", 0.01, [] { return 7; });
    for (long frame = 2; frame <= 240; ++frame) {
        cache.beginFrame();
        if (frame % 100 == 0) cache.find("belt", 0.01);
        EXPECT_TRUE(cache.endFrame().empty()) << frame;
    }
    EXPECT_EQ(cache.size(), 1u);
}

} // namespace
} // namespace cogsmith

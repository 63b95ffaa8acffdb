// Raw DEFLATE: what the link and file readers rely on, including the cap that
// keeps a hostile stream from allocating without bound.
#include "exchange/deflate.h"

#include <gtest/gtest.h>

#include <string>

namespace cogsmith {
namespace {

TEST(Deflate, RoundTripsTextsOfEverySize) {
    std::string mixed;
    for (int i = 0; i < 200000; ++i) mixed += static_cast<char>((i * 7919) % 251);
    for (const std::string& data : {std::string(), std::string("a"), std::string(100000, 'x'), mixed}) {
        const std::string packed = deflateRaw(data);
        auto back = inflateRaw(packed, data.size());
        ASSERT_TRUE(back.has_value()) << data.size();
        EXPECT_EQ(*back, data);
    }
}

TEST(Deflate, ReadsAStreamWithoutHeaderAsOtherWritersMakeIt) {
    // "hello" as a fixed-Huffman raw stream (no zlib header).
    const std::string stream("\xcb\x48\xcd\xc9\xc9\x07\x00", 7);
    auto text = inflateRaw(stream, 100);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, "hello");
    // The same stream with a zlib header is not raw DEFLATE.
    EXPECT_FALSE(inflateRaw(std::string("\x78\x9c", 2) + stream, 100).has_value());
}

TEST(Deflate, StopsAtTheCapInsteadOfGrowing) {
    const std::string big(20u << 20, '\0'); // 20 MiB of zeros pack into some 20 KB
    const std::string packed = deflateRaw(big);
    ASSERT_LT(packed.size(), 100000u);
    EXPECT_FALSE(inflateRaw(packed, 16u << 20).has_value());
    EXPECT_FALSE(inflateRaw(packed, big.size() - 1).has_value());
    auto exact = inflateRaw(packed, big.size());
    ASSERT_TRUE(exact.has_value());
    EXPECT_EQ(exact->size(), big.size());
}

TEST(Deflate, RefusesDamagedAndTruncatedStreams) {
    const std::string data = "The quick brown fox jumps over the lazy dog, again and again and again.";
    const std::string packed = deflateRaw(data);
    for (std::size_t cut = 0; cut < packed.size(); ++cut)
        EXPECT_FALSE(inflateRaw(packed.substr(0, cut), 1000).has_value()) << cut;
    EXPECT_FALSE(inflateRaw(std::string("\xff\xff\xff\xff", 4), 1000).has_value());
}

} // namespace
} // namespace cogsmith

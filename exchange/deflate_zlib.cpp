// Raw DEFLATE through zlib (native builds; the WebAssembly build has its own).
#ifndef __EMSCRIPTEN__

#include "exchange/deflate.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>

namespace cogsmith {

namespace {
// Negative window bits select a raw stream without the zlib header and trailer.
constexpr int kRawWindowBits = -15;
constexpr std::size_t kChunk = 16384;
} // namespace

std::string deflateRaw(std::string_view data) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, kRawWindowBits, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        return {};
    std::string out;
    std::array<unsigned char, kChunk> buffer{};
    std::size_t offset = 0;
    int status = Z_OK;
    do {
        // Feed the input in pieces so sizes beyond uInt are handled too.
        if (stream.avail_in == 0 && offset < data.size()) {
            const std::size_t piece = std::min<std::size_t>(data.size() - offset, UINT_MAX / 2);
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + offset));
            stream.avail_in = static_cast<uInt>(piece);
            offset += piece;
        }
        const int flush = offset < data.size() ? Z_NO_FLUSH : Z_FINISH;
        stream.next_out = buffer.data();
        stream.avail_out = static_cast<uInt>(buffer.size());
        status = deflate(&stream, flush);
        out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - stream.avail_out);
    } while (status != Z_STREAM_END && status != Z_STREAM_ERROR);
    deflateEnd(&stream);
    return out;
}

std::optional<std::string> inflateRaw(std::string_view data, std::size_t maxOutput) {
    if (data.size() > UINT_MAX) return std::nullopt;
    z_stream stream{};
    if (inflateInit2(&stream, kRawWindowBits) != Z_OK) return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    std::string out;
    std::array<unsigned char, kChunk> buffer{};
    bool ok = false;
    for (;;) {
        stream.next_out = buffer.data();
        stream.avail_out = static_cast<uInt>(buffer.size());
        const int status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) break; // damaged, or ran out of input
        const std::size_t produced = buffer.size() - stream.avail_out;
        // Checked before appending: the output never grows past the cap.
        if (produced > maxOutput - out.size()) break;
        out.append(reinterpret_cast<const char*>(buffer.data()), produced);
        if (status == Z_STREAM_END) {
            ok = true;
            break;
        }
        // No progress with input left means the stream is truncated.
        if (produced == 0 && stream.avail_in == 0) break;
    }
    inflateEnd(&stream);
    if (!ok) return std::nullopt;
    return out;
}

} // namespace cogsmith

#endif

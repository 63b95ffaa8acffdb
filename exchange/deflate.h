// Raw DEFLATE (RFC 1951: no zlib or gzip header), the packing of share links
// and illustration contents. Natively zlib does the work; the WebAssembly
// build hands it to the page's script library. Both give the same results for
// the same input on reading; written bytes may differ between the two, which
// is fine since every reader accepts any valid stream.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace cogsmith {

// Compresses `data`; the result is a raw DEFLATE stream.
std::string deflateRaw(std::string_view data);

// Decompresses a raw DEFLATE stream. Nothing for a stream that is malformed,
// truncated, or would decompress to more than `maxOutput` bytes: the work
// stops there, so no input can make the program allocate without bound.
std::optional<std::string> inflateRaw(std::string_view data, std::size_t maxOutput);

} // namespace cogsmith

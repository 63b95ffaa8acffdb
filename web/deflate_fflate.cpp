// Raw DEFLATE in the WebAssembly build: the work is done by the bundled script
// library (web/deflate_entry.js), reached through two calls each way: the
// script keeps the result until C++ has made room for it.
#include "exchange/deflate.h"

#include <emscripten.h>

#include <algorithm>
#include <limits>

EM_JS(int, cs_deflate, (const char* data, int length), {
    return cogsmithDeflate.deflate(HEAPU8.slice(data, data + length));
});

EM_JS(int, cs_inflate, (const char* data, int length, double cap), {
    return cogsmithDeflate.inflate(HEAPU8.slice(data, data + length), cap);
});

EM_JS(void, cs_take, (char* into), {
    HEAPU8.set(cogsmithDeflate.take(), into);
});

namespace {

std::string takeResult(int length) {
    std::string out(static_cast<std::size_t>(length), '\0');
    if (length > 0) cs_take(out.data());
    else cs_take(nullptr);
    return out;
}

} // namespace

namespace cogsmith {

std::string deflateRaw(std::string_view data) {
    return takeResult(cs_deflate(data.data(), static_cast<int>(data.size())));
}

std::optional<std::string> inflateRaw(std::string_view data, std::size_t maxOutput) {
    const double cap = static_cast<double>(std::min<std::size_t>(maxOutput, std::numeric_limits<int>::max()));
    const int length = cs_inflate(data.data(), static_cast<int>(data.size()), cap);
    if (length < 0) return std::nullopt;
    return takeResult(length);
}

} // namespace cogsmith

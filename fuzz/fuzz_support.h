// What every fuzz target shares: a check that stops the run the way a crash
// does, so libFuzzer keeps the input that broke an invariant, and the
// invariants of a document that came in from outside.
//
// A target is one LLVMFuzzerTestOneInput over one reader the program uses.
// Its checks state what the program promises of that reader; a refusal is
// never a finding, only a crash, a hang, a leak, a sanitizer report or a
// broken promise is.
#pragma once

#include "document/document.h"
#include "exchange/document_file.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace cogsmith::fuzz {

// Stops the run (libFuzzer saves the input as a crash) with what was broken.
[[noreturn]] inline void fail(std::string_view what, std::string_view detail = {}) {
    std::fprintf(stderr, "\nfuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
    if (!detail.empty()) std::fprintf(stderr, "%.*s\n", static_cast<int>(detail.size()), detail.data());
    std::abort();
}

inline void check(bool holds, std::string_view what, std::string_view detail = {}) {
    if (!holds) fail(what, detail);
}

// The input as text (embedded zero bytes stay).
inline std::string_view asText(const unsigned char* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or
// values past U+10FFFF): every message and name the program shows or writes.
bool isUtf8(std::string_view text);

// A document a reader handed out is one the rest of the program can use:
// its root exists, it normalises to itself, its file text reads back as the
// same record, and that text is a fixed point of writing and reading.
void checkUsableDocument(const Document& doc);

} // namespace cogsmith::fuzz

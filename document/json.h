// JSON values of the program: documents and every persisted record are JSON
// objects whose key order is kept, so a file read and written again keeps the
// order (and the fields) it came with.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace cogsmith {

using Json = nlohmann::ordered_json;

// Deepest nesting of arrays and objects a parsed text may have.
inline constexpr int kMaxJsonDepth = 200;

// Parses a JSON text. Gives nothing for a malformed text or one nested deeper
// than kMaxJsonDepth; `error` (when given) then receives a one-line reason.
std::optional<Json> parseJson(std::string_view text, std::string* error = nullptr);

// Writes a JSON value the way the program writes every JSON file: numbers in
// the shortest form that reads back exactly (as a web page's JSON writer
// would), strings with the usual escapes, non-finite numbers as null.
// indent < 0: compact; otherwise that many spaces per level (document files use 1).
std::string writeJson(const Json& value, int indent = -1);

// Building a record of many keys in linear time. A record looks keys up one
// by one, and when its storage grows it copies (not moves) every value it
// holds, deep. `objectWithRoom` gives an empty record with room for `count`
// keys, so appending up to that many copies nothing; `appendMember` adds
// `key` at the end of `record` (an object, or null, which becomes one)
// without looking for it first. The caller knows the key is not there yet
// (ids of a list, each once).
Json objectWithRoom(std::size_t count);
void appendMember(Json& record, std::string key, Json value);

// Field readers that treat a missing or non-numeric value as `fallback`.
double numberOr(const Json& record, std::string_view key, double fallback);
int integerOr(const Json& record, std::string_view key, int fallback);
std::string stringOr(const Json& record, std::string_view key, std::string_view fallback);

} // namespace cogsmith

// JSON values of the program: documents and every persisted record are JSON
// objects whose key order is kept, so a file read and written again keeps the
// order (and the fields) it came with.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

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

// Writes compact JSON straight into a text, for reports too large to build
// as values first. The text is the one writeJson(value) gives for the same
// value: keys in the order written, numbers through the one number writer,
// whole numbers of integer type without a fraction, non-finite numbers as
// null. The caller pairs every begin with its end and gives every member a
// key; the writer only places the commas.
class JsonWriter {
public:
    explicit JsonWriter(std::string& out) : out_(out) {}

    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(std::string_view name);

    JsonWriter& value(double v);
    JsonWriter& value(std::string_view v);
    JsonWriter& value(const char* v) { return value(std::string_view(v)); }
    JsonWriter& value(const std::string& v) { return value(std::string_view(v)); }
    JsonWriter& value(const Json& v);
    JsonWriter& null();
    template <class T>
        requires std::is_integral_v<T>
    JsonWriter& value(T v) {
        if constexpr (std::is_same_v<T, bool>) return boolean(v);
        else if constexpr (std::is_signed_v<T>) return integer(static_cast<long long>(v));
        else return unsignedInteger(static_cast<unsigned long long>(v));
    }
    template <class T> JsonWriter& value(const std::optional<T>& v) { return v ? value(*v) : null(); }
    template <class T> JsonWriter& value(const std::vector<T>& items) {
        beginArray();
        for (const T& item : items) value(item);
        return endArray();
    }
    // key(name) then value(v).
    template <class T> JsonWriter& member(std::string_view name, const T& v) { return key(name).value(v); }

private:
    JsonWriter& boolean(bool v);
    JsonWriter& integer(long long v);
    JsonWriter& unsignedInteger(unsigned long long v);
    JsonWriter& write(std::string_view text); // a value's text as it stands
    JsonWriter& open(char bracket);
    JsonWriter& close(char bracket);
    void separate();

    std::string& out_;
    bool comma_ = false; // a value was written at this level: the next needs a comma
};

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

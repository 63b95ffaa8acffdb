/*
 * Turns JSON text into key-ordered values and back, and reads single fields with a fallback.
 * Parsing is event driven: parseJson passes a ValueBuilder to the library's SAX parser, and the
 * builder keeps a stack of open containers, moving each finished value into its parent and the
 * outermost into the caller's root. Writing goes either recursively over a finished value through
 * writeValue, or piece by piece through JsonWriter; both share writeString and shortestNumber, so
 * their texts agree. JsonWriter holds one comma flag instead of a stack, so its calls must come in
 * the order of the text.
 */
#include "document/json.h"

#include "document/numbers.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <utility>
#include <vector>

namespace cogsmith {

namespace {

// Builds the parsed value in linear time. A record's keys are gathered in a
// plain list and handed to the record once it is closed (so the record never
// grows, which would copy every value already in it), and a record of many
// keys finds a repeated key through an index instead of comparing it with
// every key before it. A repeated key keeps its first place and takes the
// last value, as the file readers have always done.
class ValueBuilder {
public:
    explicit ValueBuilder(Json& root) : root_(root) {}

    bool tooDeep() const { return tooDeep_; }

    bool null() { return put(Json(nullptr)); }
    bool boolean(bool v) { return put(Json(v)); }
    bool number_integer(Json::number_integer_t v) { return put(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return put(Json(v)); }
    bool number_float(Json::number_float_t v, const std::string&) { return put(Json(v)); }
    bool string(std::string& v) { return put(Json(std::move(v))); }
    bool binary(Json::binary_t& v) { return put(Json::binary(std::move(v))); }

    // The size argument goes unused because for JSON text the library passes size_t(-1), meaning
    // that the count is not known yet.
    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    // Chooses the place that the following put() fills. For {"a":1,"b":2,"a":3} the third key
    // finds slot 0 again, so its value overwrites the 1 and the record becomes {"a":3,"b":2}.
    bool key(std::string& k) {
        Frame& f = open_[depth_ - 1];
        f.slot = findKey(f, k);
        if (f.slot == kNone) {
            f.slot = f.members.size();
            // Must run before the next line moves `k` away. The 17th distinct key is the first to
            // get here with 16 members, which starts the index; from then on a non-empty index
            // keeps every new key going into it.
            if (!f.index.empty() || f.members.size() + 1 > kScanKeys) index(f, f.slot, k);
            f.members.emplace_back(std::move(k), Json());
        }
        return true;
    }

    // A template, so the exception is rethrown with its concrete type instead of sliced to a base.
    // As syntax errors leave by this throw, a false result from sax_parse comes from open()
    // refusing a level.
    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& e) {
        throw e;
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // Records up to this many keys find a repeated key by comparing.
    static constexpr std::size_t kScanKeys = 16;

    struct Frame {
        bool object = false;
        std::vector<std::pair<std::string, Json>> members; // a record's keys so far
        std::unordered_map<std::string, std::size_t> index; // key -> place, for many keys
        // Survives a nested container, which works in its own frame, so the closed child still
        // lands under the right key.
        std::size_t slot = kNone;                            // the place the next value goes
        Json array;                                          // an array's items so far
    };

    // An empty index means the record is still small and is scanned; a non-empty one holds every
    // key of the record, so a miss there is final.
    static std::size_t findKey(const Frame& f, const std::string& k) {
        if (!f.index.empty()) {
            auto it = f.index.find(k);
            return it == f.index.end() ? kNone : it->second;
        }
        for (std::size_t i = 0; i < f.members.size(); ++i)
            if (f.members[i].first == k) return i;
        return kNone;
    }

    // The first call also enters the members gathered before it, since findKey stops scanning as
    // soon as the index has anything in it.
    static void index(Frame& f, std::size_t place, const std::string& k) {
        if (f.index.empty())
            for (std::size_t i = 0; i < f.members.size(); ++i) f.index.emplace(f.members[i].first, i);
        f.index.emplace(k, place);
    }

    bool open(bool object) {
        // Everything that walks a value afterwards recurses; the limit keeps
        // hostile texts from exhausting the stack.
        if (depth_ >= static_cast<std::size_t>(kMaxJsonDepth)) {
            // Returning false makes the parser stop; the flag tells parseJson why. With a limit of
            // 200, the 200th nested container still opens and the 201st is refused.
            tooDeep_ = true;
            return false;
        }
        // Frames stay when closed, so the lists of one depth are reused
        // from one record to the next.
        if (depth_ == open_.size()) open_.emplace_back();
        // The reference is taken only after the stack may have grown, because growth would leave
        // an earlier one dangling.
        Frame& f = open_[depth_++];
        f.object = object;
        f.slot = kNone;
        // A reused frame's array was moved from when it last closed, so it needs a fresh empty one
        // here.
        if (!object) f.array = Json::array();
        return true;
    }

    bool close() {
        // The depth drops first, so that put() below stores the finished container in its parent,
        // or in the root when none is left. `f` stays valid because put() doesn't resize the
        // stack.
        Frame& f = open_[--depth_];
        if (!f.object) return put(std::move(f.array));
        Json record = Json::object();
        // Reaches the underlying list to append directly, skipping the key search of a normal
        // insert; key() has already made the keys unique.
        auto& members = record.get_ref<Json::object_t&>();
        members.reserve(f.members.size());
        for (auto& [k, v] : f.members) members.emplace_back(std::move(k), std::move(v));
        // Emptied for the next record at this depth: a leftover key would be taken for a repeated
        // one, and a leftover index would point to places that are gone.
        f.members.clear();
        f.index.clear();
        return put(std::move(record));
    }

    // Depth 0 means that the value is the whole text, whether a lone scalar or the outermost
    // container just closed.
    bool put(Json value) {
        if (depth_ == 0) {
            root_ = std::move(value);
            return true;
        }
        Frame& f = open_[depth_ - 1];
        if (f.object)
            f.members[f.slot].second = std::move(value);
        else
            f.array.get_ref<Json::array_t&>().push_back(std::move(value));
        return true;
    }

    Json& root_;
    std::vector<Frame> open_; // open_[0, depth_) are the containers being read
    std::size_t depth_ = 0;
    bool tooDeep_ = false;
};

} // namespace

std::optional<Json> parseJson(std::string_view text, std::string* error) {
    try {
        Json value;
        ValueBuilder builder(value);
        const bool complete = Json::sax_parse(text.begin(), text.end(), &builder);
        if (!complete) {
            if (error)
                *error = builder.tooDeep() ? "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels"
                                           : "parse error";
            return std::nullopt;
        }
        return value;
    } catch (const Json::exception& e) {
        if (error) {
            std::string message = e.what();
            // "[json.exception.parse_error.101] parse error at ..." -> "parse error at ..."
            if (!message.empty() && message[0] == '[') {
                auto close = message.find("] ");
                if (close != std::string::npos) message.erase(0, close + 2);
            }
            for (char& c : message)
                if (c == '\n' || c == '\r') c = ' ';
            *error = message;
        }
        return std::nullopt;
    }
}

Json objectWithRoom(std::size_t count) {
    Json record = Json::object();
    record.get_ref<Json::object_t&>().reserve(count);
    return record;
}

// A record that is neither null nor an object makes get_ref throw. A key appended twice would stay
// twice, with lookups reaching the first.
void appendMember(Json& record, std::string key, Json value) {
    if (record.is_null()) record = Json::object();
    record.get_ref<Json::object_t&>().emplace_back(std::move(key), std::move(value));
}

namespace {

void writeString(std::string& out, std::string_view s) {
    out += '"';
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

void newline(std::string& out, int indent, int level) {
    out += '\n';
    out.append(static_cast<std::size_t>(indent) * static_cast<std::size_t>(level), ' ');
}

// `level` is the depth of the value's own brackets: its items go one level further in and the
// closing bracket returns to `level`. With indent 0 the line breaks stay but have no spaces; a
// negative indent drops both them and the space after the colon.
void writeValue(std::string& out, const Json& value, int indent, int level) {
    switch (value.type()) {
    case Json::value_t::object: {
        if (value.empty()) {
            out += "{}";
            return;
        }
        out += '{';
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (!first) out += ',';
            first = false;
            if (indent >= 0) newline(out, indent, level + 1);
            writeString(out, it.key());
            out += indent >= 0 ? ": " : ":";
            writeValue(out, it.value(), indent, level + 1);
        }
        if (indent >= 0) newline(out, indent, level);
        out += '}';
        return;
    }
    case Json::value_t::array: {
        if (value.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        bool first = true;
        for (const Json& item : value) {
            if (!first) out += ',';
            first = false;
            if (indent >= 0) newline(out, indent, level + 1);
            writeValue(out, item, indent, level + 1);
        }
        if (indent >= 0) newline(out, indent, level);
        out += ']';
        return;
    }
    case Json::value_t::string: writeString(out, value.get_ref<const std::string&>()); return;
    case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; return;
    // Integers are written from their own 64-bit type, since going through a double would lose
    // digits above 2^53.
    case Json::value_t::number_integer: out += std::to_string(value.get<std::int64_t>()); return;
    case Json::value_t::number_unsigned: out += std::to_string(value.get<std::uint64_t>()); return;
    case Json::value_t::number_float: out += shortestNumber(value.get<double>()); return;
    default: out += "null"; return; // null, and the parser's internal kinds
    }
}

// Gives a pointer into `record`, good only while the record is alive and unchanged. A value that
// is not an object counts as having no members.
const Json* member(const Json& record, std::string_view key) {
    if (!record.is_object()) return nullptr;
    auto it = record.find(key);
    return it == record.end() ? nullptr : &*it;
}

} // namespace

// Called before each key and value. For {"a":1,"b":2} the flag is off after the bracket and after
// each colon, and on after the 1, so the one comma lands before "b".
void JsonWriter::separate() {
    if (comma_) out_ += ',';
    comma_ = true;
}

JsonWriter& JsonWriter::open(char bracket) {
    separate();
    out_ += bracket;
    comma_ = false; // the first member or item needs no comma
    return *this;
}

JsonWriter& JsonWriter::close(char bracket) {
    out_ += bracket;
    // The closed container is itself a value of the level around it, so whatever follows there
    // needs a comma, even if the container was empty.
    comma_ = true;
    return *this;
}

JsonWriter& JsonWriter::beginObject() { return open('{'); }
JsonWriter& JsonWriter::endObject() { return close('}'); }
JsonWriter& JsonWriter::beginArray() { return open('['); }
JsonWriter& JsonWriter::endArray() { return close(']'); }

JsonWriter& JsonWriter::key(std::string_view name) {
    separate();
    writeString(out_, name);
    out_ += ':';
    comma_ = false; // the value follows the colon
    return *this;
}

// Adds the text unescaped, so it must already be a complete JSON token; strings go through
// writeString instead.
JsonWriter& JsonWriter::write(std::string_view text) {
    separate();
    out_ += text;
    return *this;
}

JsonWriter& JsonWriter::value(double v) { return write(shortestNumber(v)); }

JsonWriter& JsonWriter::value(std::string_view v) {
    separate();
    writeString(out_, v);
    return *this;
}

JsonWriter& JsonWriter::value(const Json& v) {
    separate();
    writeValue(out_, v, -1, 0);
    return *this;
}

JsonWriter& JsonWriter::null() { return write("null"); }
JsonWriter& JsonWriter::boolean(bool v) { return write(v ? "true" : "false"); }
JsonWriter& JsonWriter::integer(long long v) { return write(std::to_string(v)); }
JsonWriter& JsonWriter::unsignedInteger(unsigned long long v) { return write(std::to_string(v)); }

std::string writeJson(const Json& value, int indent) {
    std::string out;
    writeValue(out, value, indent < 0 ? -1 : indent, 0);
    return out;
}

double numberOr(const Json& record, std::string_view key, double fallback) {
    const Json* v = member(record, key);
    return v && v->is_number() ? v->get<double>() : fallback;
}

// Out-of-range numbers are held at the int limits, so 3000000000 reads as 2147483647, while a
// non-finite one gives the fallback.
int integerOr(const Json& record, std::string_view key, int fallback) {
    const Json* v = member(record, key);
    if (!v || !v->is_number()) return fallback;
    // Tested first because is_number_integer() is also true for unsigned values, and one above the
    // int64 range would then turn negative.
    if (v->is_number_unsigned()) {
        auto u = v->get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(u);
    }
    if (v->is_number_integer()) {
        auto i = v->get<std::int64_t>();
        if (i > INT_MAX) return INT_MAX;
        if (i < INT_MIN) return INT_MIN;
        return static_cast<int>(i);
    }
    double d = v->get<double>();
    if (!std::isfinite(d)) return fallback;
    // 2.5 gives floor 2 and remainder 0.5, hence 3; -2.5 gives floor -3 and remainder 0.5, hence
    // -2. Comparing the remainder avoids adding 0.5 first, which would round 0.49999999999999994
    // up to 1.
    double r = std::floor(d); // half rounds up, as the editor's rounding does
    if (d - r >= 0.5) r += 1;
    // The limits are checked while still a double, as converting an out-of-range double to int is
    // undefined.
    if (r >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (r <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(r);
}

std::string stringOr(const Json& record, std::string_view key, std::string_view fallback) {
    const Json* v = member(record, key);
    return v && v->is_string() ? v->get<std::string>() : std::string(fallback);
}

} // namespace cogsmith

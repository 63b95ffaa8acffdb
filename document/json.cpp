#include "document/json.h"

#include "document/numbers.h"

#include <climits>
#include <cmath>
#include <cstdio>

namespace cogsmith {

std::optional<Json> parseJson(std::string_view text, std::string* error) {
    // The parser itself does not recurse, but everything that walks a value
    // afterwards does; a depth limit keeps hostile texts from exhausting the stack.
    bool tooDeep = false;
    auto depthGuard = [&tooDeep](int depth, Json::parse_event_t event, Json&) {
        if ((event == Json::parse_event_t::object_start ||
             event == Json::parse_event_t::array_start) &&
            depth >= kMaxJsonDepth) {
            tooDeep = true;
            return false; // discard the value; the text is refused below
        }
        return true;
    };
    try {
        Json value = Json::parse(text.begin(), text.end(), depthGuard, true, false);
        if (tooDeep) {
            if (error) *error = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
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

void appendMember(Json& record, std::string key, Json value) {
    if (record.is_null()) record = Json::object();
    record.get_ref<Json::object_t&>().emplace_back(std::move(key), std::move(value));
}

namespace {

void writeString(std::string& out, const std::string& s) {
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
    case Json::value_t::number_integer: out += std::to_string(value.get<std::int64_t>()); return;
    case Json::value_t::number_unsigned: out += std::to_string(value.get<std::uint64_t>()); return;
    case Json::value_t::number_float: out += shortestNumber(value.get<double>()); return;
    default: out += "null"; return; // null, and the parser's internal kinds
    }
}

const Json* member(const Json& record, std::string_view key) {
    if (!record.is_object()) return nullptr;
    auto it = record.find(key);
    return it == record.end() ? nullptr : &*it;
}

} // namespace

std::string writeJson(const Json& value, int indent) {
    std::string out;
    writeValue(out, value, indent < 0 ? -1 : indent, 0);
    return out;
}

double numberOr(const Json& record, std::string_view key, double fallback) {
    const Json* v = member(record, key);
    return v && v->is_number() ? v->get<double>() : fallback;
}

int integerOr(const Json& record, std::string_view key, int fallback) {
    const Json* v = member(record, key);
    if (!v || !v->is_number()) return fallback;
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
    double r = std::floor(d); // half rounds up, as the editor's rounding does
    if (d - r >= 0.5) r += 1;
    if (r >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (r <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(r);
}

std::string stringOr(const Json& record, std::string_view key, std::string_view fallback) {
    const Json* v = member(record, key);
    return v && v->is_string() ? v->get<std::string>() : std::string(fallback);
}

} // namespace cogsmith

/*
 * Writes a JSON value as its difference from a base and rebuilds it from the two. contentDiff and
 * merged walk value and base in step and must branch alike: record against record, list against
 * list of equal length, and anything else taken whole. A change to one side's cases therefore
 * needs the same change on the other.
 */
#include "exchange/content_diff.h"

#include "document/numbers.h"

#include <string>

namespace cogsmith {

namespace {

constexpr const char* kMissing = "~";

// Deep equality with records compared by their key sets, whatever the order.
bool same(const Json& a, const Json& b) {
    if (a.is_object() && b.is_object()) {
        // With equal sizes, finding each key of a in b is enough to prove that the key sets match.
        if (a.size() != b.size()) return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            auto other = b.find(it.key());
            if (other == b.end() || !same(it.value(), *other)) return false;
        }
        return true;
    }
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!same(a[i], b[i])) return false;
        return true;
    }
    return a == b;
}

Json merged(const Json& value, const Json* base) {
    if (base && value.is_object() && base->is_object()) {
        // Starting from a copy of the base gives keys absent from the difference their base
        // values. Listed keys are erased after the loop.
        Json out = *base;
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (it.key() == kMissing) continue;
            auto under = base->find(it.key());
            // A key the base lacks gets a null base, so its value is taken as written.
            out[it.key()] = merged(it.value(), under == base->end() ? nullptr : &*under);
        }
        if (auto gone = value.find(kMissing); gone != value.end() && gone->is_array())
            for (const Json& key : *gone)
                if (key.is_string()) out.erase(key.get<std::string>());
        return out;
    }
    if (base && value.is_array() && base->is_array() && value.size() == base->size()) {
        Json out = Json::array();
        for (size_t i = 0; i < value.size(); ++i) out.push_back(merged(value[i], &(*base)[i]));
        return out;
    }
    return value;
}

} // namespace

Json contentNumbers(const Json& value) {
    // Only floating-point numbers are rounded, 1234.56789 becoming 1234.568; integers pass through
    // unchanged.
    if (value.is_number_float()) return roundSignificant(value.get<double>(), 7);
    if (value.is_array() || value.is_object()) {
        Json out = value;
        for (auto it = out.begin(); it != out.end(); ++it) *it = contentNumbers(*it);
        return out;
    }
    return value;
}

std::optional<Json> contentDiff(const Json& value, const Json& base) {
    if (same(value, base)) return std::nullopt;
    if (value.is_object() && base.is_object()) {
        // For {a:1, b:2.5} against {a:1, b:2, c:3}, a is equal and left out, b is written and c is
        // listed, giving {b:2.5, "~":["c"]}.
        Json out = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            auto under = base.find(it.key());
            if (under == base.end()) out[it.key()] = contentNumbers(it.value());
            else if (std::optional<Json> d = contentDiff(it.value(), *under)) out[it.key()] = std::move(*d);
        }
        Json missing = Json::array();
        for (auto it = base.begin(); it != base.end(); ++it)
            if (!value.contains(it.key())) missing.push_back(it.key());
        if (!missing.empty()) out[kMissing] = std::move(missing);
        return out;
    }
    if (value.is_array() && base.is_array() && value.size() == base.size()) {
        Json out = Json::array();
        for (size_t i = 0; i < value.size(); ++i) {
            std::optional<Json> d = contentDiff(value[i], base[i]);
            // Each element needs an entry to hold its position. An unchanged record can be {}
            // because merging that restores the base's record, but an unchanged number, text or
            // list is written in full: [{r:1}, 5] against [{r:1}, 6] gives [{}, 5].
            out.push_back(d ? std::move(*d) : value[i].is_object() ? Json::object() : contentNumbers(value[i]));
        }
        return out;
    }
    return contentNumbers(value);
}

Json contentMerge(const std::optional<Json>& value, const Json& base) {
    return value ? merged(*value, &base) : base;
}

} // namespace cogsmith

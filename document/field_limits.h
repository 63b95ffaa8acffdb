// The limits of every number a document holds, in one table: the range the
// editors clamp a typed value into (side panel, command-line field edits) and
// the range normalisation brings a stored value back into when a document is
// read. A document read from anywhere therefore never hands a geometry
// generator a number it cannot work with, nor a count or length that would ask
// for unbounded memory or time.
//
// Units are the document's: lengths mm, angles rad, speeds rev/min, torque N·m
// or power W by the load's mode, durations s, shares and coefficients plain.
//
// Keys stay strings here, as they are in the file: a field is named by the
// scope of its record and a dotted path inside it ("N", "helix.angle",
// "wheels.1.hole.d"; a numeric step indexes a list).
//
// Invariants of the table: min <= max; integer fields have whole limits; a
// numeric default lies inside its range; every path is unique in its scope.
#pragma once

#include "document/json.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cogsmith {

// Ids of objects and drives run from 1 to kMaxId, so that "largest id + 1"
// and every counter a document holds stay far inside int.
inline constexpr int kMaxId = 1000000000;

// Scopes besides the six object types.
inline constexpr std::string_view kSettingsScope = "settings";
inline constexpr std::string_view kFirstDriveScope = "drive";        // drive 1
inline constexpr std::string_view kFurtherDriveScope = "furtherDrive"; // a drive of a planetary member

// What a field takes when its stored value is unusable (not a number, not finite).
enum class FieldDefault {
    Number, // `fallback`; null is unusable too
    Null,   // null: the field's "automatic" value; a stored null is kept
    Absent, // the key is removed: its reader works the value out itself
};

struct FieldLimit {
    std::string path; // dotted path inside the scope's record
    double min = 0;
    double max = 0;
    bool integer = false; // whole numbers; other values are rounded half up
    FieldDefault kind = FieldDefault::Number;
    double fallback = 0; // the default when kind is Number
};

// Every limited field of a scope (an object type, kSettingsScope or a drive
// scope), in table order; empty for an unknown scope.
const std::vector<FieldLimit>& fieldLimits(std::string_view scope);

// The limit of one field; none when the field holds no limited number.
std::optional<FieldLimit> fieldLimit(std::string_view scope, std::string_view path);

// `value` rounded (integer fields) and clamped into the field's range. A value
// that is not finite gives the numeric default, or nothing when the field's
// default is null or absent.
std::optional<double> clampToLimit(const FieldLimit& limit, double value);

// A stored JSON value brought into the field's limits: a number clamped, a
// kept null kept, anything else replaced by the default. Nothing means the key
// is to be removed.
std::optional<Json> limitedValue(const FieldLimit& limit, const Json& stored);

// Brings every limited field present in `record` (of `scope`) into its limits.
// Keys that are missing stay missing; other keys and the key order are kept.
void applyFieldLimits(Json& record, std::string_view scope);

} // namespace cogsmith

/*
 * Checks the table of ranges and defaults for the numeric fields of settings, drives and objects,
 * and the functions that apply it. fieldLimits and fieldLimit look entries up by scope and dotted
 * path, clampToLimit bounds a number, limitedValue judges a stored value, and applyFieldLimits
 * repairs a whole record in place. The table is first held against newly created records, so a
 * default changed in one place but not the other fails. The later tests go from single numbers
 * through stored values to whole records.
 */
#include "document/field_limits.h"

#include "document/document.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace cogsmith {
namespace {

// Results are compared with exact equality, so the order of multiplying and dividing matters:
// another order may round differently.
double degrees(double d) { return d * std::numbers::pi / 180; }
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The value at a dotted path of a record; null when it is not there.
Json at(const Json& record, const std::string& path) {
    // Works on a copy and takes one step per dot: "wheels.1.N" goes to wheels, then element 1,
    // then N. Once a step finds nothing the value is null, and it stays null for the steps that
    // follow.
    Json v = record;
    std::size_t from = 0;
    while (true) {
        std::size_t dot = path.find('.', from);
        std::string step = path.substr(from, dot == std::string::npos ? std::string::npos : dot - from);
        // A number is an index only in a list; in an object it is looked up as a key. An index
        // past the end gives null.
        if (v.is_array() && !step.empty() && std::isdigit(static_cast<unsigned char>(step[0])))
            v = std::stoul(step) < v.size() ? v[std::stoul(step)] : Json();
        else
            v = v.is_object() && v.contains(step) ? v[step] : Json();
        if (dot == std::string::npos) return v;
        from = dot + 1;
    }
}

TEST(FieldLimits, EveryDefaultLiesInItsRangeAndMatchesTheNewRecord) {
    // Drives after the first start without speed or load, so their scope needs a record of its own
    // to compare with.
    Json further = defaultDrive();
    further["rpm"] = 0;
    further["load"]["value"] = 0;
    struct Scope {
        std::string name;
        Json fresh; // a new record of the scope, with its defaults
    };
    std::vector<Scope> scopes = {{std::string(kSettingsScope), defaultSettings()},
                                 {std::string(kFirstDriveScope), defaultDrive()},
                                 {std::string(kFurtherDriveScope), further}};
    for (std::string_view type : kObjectTypes) scopes.push_back({std::string(type), createObject(type, 1)});

    for (const Scope& scope : scopes) {
        const std::vector<FieldLimit>& limits = fieldLimits(scope.name);
        // An unknown scope gives an empty list, and the loop below would then pass without
        // checking anything.
        ASSERT_FALSE(limits.empty()) << scope.name;
        for (const FieldLimit& limit : limits) {
            SCOPED_TRACE(scope.name + " " + limit.path);
            EXPECT_LE(limit.min, limit.max);
            // The bounds of a whole-number field must be whole themselves, or clamping to one
            // would give a fraction.
            if (limit.integer) {
                EXPECT_EQ(limit.min, std::floor(limit.min));
                EXPECT_EQ(limit.max, std::floor(limit.max));
            }
            const Json stored = at(scope.fresh, limit.path);
            if (limit.kind == FieldDefault::Number) {
                EXPECT_GE(limit.fallback, limit.min);
                EXPECT_LE(limit.fallback, limit.max);
                // A field that a new record leaves out has nothing to compare, but its default
                // must still lie within the range.
                if (!stored.is_null()) EXPECT_EQ(stored.get<double>(), limit.fallback);
            } else if (limit.kind == FieldDefault::Null) {
                // Fields that fall back to null are null or absent in a new record. The chamfer is
                // the exception: it starts at 10°, yet an unusable value becomes null.
                EXPECT_TRUE(stored.is_null() || stored.get<double>() == degrees(10)); // the chamfer's 10°
            }
            // Looking up an entry by its own path must lead back to that path.
            EXPECT_EQ(fieldLimit(scope.name, limit.path)->path, limit.path);
        }
    }
    // The planetary set's members and a chain's wheels have defaults of their own.
    EXPECT_EQ(fieldLimit("planetary", "sunHole.d")->fallback, 4);
    EXPECT_EQ(fieldLimit("chain", "wheels.1.N")->fallback, 12);
    EXPECT_EQ(fieldLimit("belt", "wheels.1.D")->fallback, 50);
}

// Fields that are not numbers, fields of another type and unknown types all give no limit instead
// of an error.
TEST(FieldLimits, LookUpKnowsOnlyLimitedNumbers) {
    EXPECT_FALSE(fieldLimit("gear", "type"));
    EXPECT_FALSE(fieldLimit("gear", "teeth"));    // a rack's field
    EXPECT_FALSE(fieldLimit("internal", "hole.d")); // an internal gear has no centre hole
    EXPECT_FALSE(fieldLimit("worm", "N"));
    EXPECT_TRUE(fieldLimits("worm").empty());
    ASSERT_TRUE(fieldLimit("internal", "N"));
    EXPECT_EQ(fieldLimit("internal", "N")->min, 12);
    EXPECT_EQ(fieldLimit("rack", "teeth")->max, 1000);
}

TEST(FieldLimits, ClampRoundsAndBoundsLikeTheEditors) {
    struct Case {
        const char* scope;
        const char* path;
        double in;
        std::optional<double> out;
    };
    // Numbers are rounded first and bounded afterwards: 0.4 planets rounds to 0 and is then raised
    // to 1. 2147483648 is one more than a 32-bit int holds, so it must be bounded before any
    // conversion or it could wrap. NaN takes the field's default, since it has no nearest bound;
    // where that default is null or absence, the result is empty.
    const Case cases[] = {
        {"gear", "N", 2147483648.0, 400},
        {"gear", "N", 3, 4},
        {"gear", "N", 20.5, 21}, // half up
        {"gear", "N", 20.49, 20},
        {"gear", "N", kNaN, 15},
        {"internal", "N", 5, 12},
        {"gear", "module", 1e308, 100},
        {"gear", "module", -2, 0.05},
        {"gear", "module", 2.5, 2.5},
        {"rack", "pressureAngle", 0, degrees(10)},
        {"gear", "helix.angle", -78680343, degrees(1)},
        {"gear", "helix.angle", std::numbers::pi / 2, degrees(45)},
        {"gear", "thickness", -1, 0.1},
        {"gear", "screws.count", -3, 0},
        {"gear", "hole.count", 1e9, 24},
        {"planetary", "planets", 0.4, 1},
        {"chain", "wheels.0.N", 1e6, 200},
        {"chain", "distanceTarget", 1e12, 10000},
        {"rack", "endMargin", -5, 0},
        {"rack", "endMargin", INFINITY, std::nullopt}, // null: automatic
        {"gear", "hole.flat", kNaN, std::nullopt},      // absent: worked out from d
        {"gear", "loadShare", 1.5, 1},
        {"belt", "x", -1e300, -1e6},
        {"settings", "curveTolerance", 0, 0.0001},
        {"drive", "rpm", -1e308, -100000},
        {"drive", "backForth.ease", 7, 1},
        {"furtherDrive", "rpm", kNaN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scope) + " " + c.path + " " + std::to_string(c.in));
        std::optional<FieldLimit> limit = fieldLimit(c.scope, c.path);
        ASSERT_TRUE(limit);
        EXPECT_EQ(clampToLimit(*limit, c.in), c.out);
    }
}

TEST(FieldLimits, StoredValuesOfTheWrongKindTakeTheDefault) {
    struct Case {
        const char* path;
        Json stored;
        std::optional<Json> out; // none: the key goes
    };
    // Json(nullptr) and an empty optional mean different things: the first stores null in the
    // field, the second removes the key. A number out of range is bounded, 1e6 teeth becoming 400,
    // while text, true, null or a list takes the default.
    const Case cases[] = {
        {"N", "20", Json(15)},
        {"N", nullptr, Json(15)}, // what a writer makes of NaN
        {"module", true, Json(2)},
        {"module", Json::array({3}), Json(2)},
        {"loadShare", "half", Json(nullptr)},
        {"loadShare", nullptr, Json(nullptr)},
        {"helix.gap", Json::object(), Json(nullptr)},
        {"hole.flat", "x", std::nullopt},
        {"hole.key.b", nullptr, std::nullopt},
        {"N", 20.0, Json(20.0)}, // in range: kept as stored
        {"N", 1e6, Json(400)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.stored.dump());
        std::optional<Json> out = limitedValue(*fieldLimit("gear", c.path), c.stored);
        // Has to stop the test on a mismatch, because *c.out is read below.
        ASSERT_EQ(out.has_value(), c.out.has_value());
        if (out) {
            EXPECT_EQ(*out, *c.out);
            // Json treats 15 and 15.0 as equal, so the type is compared separately. A stored 20.0
            // must stay a floating-point number, and the default must come back as an integer.
            EXPECT_EQ(out->type(), c.out->type());
        }
    }
}

TEST(FieldLimits, ApplyRepairsWhatIsThereAndAddsNothing) {
    Json gear = Json::parse(R"({"N":"many","mine":[1e300],"module":-1,"screws":{"count":3},
        "hole":{"type":"dflat","flat":"wide","d":1e300,"key":{"b":-1}},"helix":{"angle":null,"gap":"x"}})");
    applyFieldLimits(gear, "gear");
    // "mine" is not in the table and keeps its 1e300, and the screws do not gain their missing
    // fields. The unusable flat disappears because its default is absence, while gap becomes null
    // and angle returns to 20°.
    EXPECT_EQ(gear, Json::parse(R"({"N":15,"mine":[1e300],"module":0.05,"screws":{"count":3},
        "hole":{"type":"dflat","d":100000,"key":{"b":0}},"helix":{"angle":0.3490658503988659,"gap":null}})"));

    // A chain's wheels are limited by their place in the list; a third is not a wheel.
    Json chain = Json::parse(R"({"wheels":[{"N":1},{"N":"x","hub":{"d":-4}},{"N":1}],"chamfer":2})");
    applyFieldLimits(chain, "chain");
    // The second wheel's "x" becomes 12, that wheel's own default, not the 18 of the first. The
    // first wheel's 1 is raised to the minimum of 6.
    EXPECT_EQ(chain["wheels"], Json::parse(R"([{"N":6},{"N":12,"hub":{"d":0}},{"N":1}])"));
    // 2 radians is about 115°, so the chamfer is brought down to its maximum of 45°.
    EXPECT_EQ(chain["chamfer"].get<double>(), degrees(45));

    // Records that are not records are left to their readers.
    Json odd = Json::parse(R"({"hole":7,"wheels":{"0":{"N":1}}})");
    applyFieldLimits(odd, "chain");
    // The wheels here are an object with the key "0", not a list, so the N of 1 is not raised to
    // 6.
    EXPECT_EQ(odd, Json::parse(R"({"hole":7,"wheels":{"0":{"N":1}}})"));
}

// A file never holds a number that is not finite (JSON has none), but a
// record built in memory may: it takes the field's default like any other
// unusable value.
TEST(FieldLimits, ApplyReplacesNumbersThatAreNotFinite) {
    struct Case {
        const char* path;
        double stored;
        std::optional<Json> out; // none: the key goes
    };
    // Infinity takes the default as well, not the nearest bound: N becomes 15, whereas a finite
    // 1e6 would become 400.
    const Case cases[] = {
        {"backlash", kNaN, Json(0)},
        {"N", INFINITY, Json(15)},
        {"module", -INFINITY, Json(2)},
        {"loadShare", kNaN, Json(nullptr)},
        {"hole.flat", kNaN, std::nullopt},
        {"screws.count", kNaN, Json(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.stored));
        Json gear = createObject("gear", 1);
        const std::string path = c.path;
        const std::size_t dot = path.find('.');
        // A reference into gear, not a copy: the bad value is written through it and the repaired
        // one read back through it. The paths here have at most one dot, so one level is enough.
        Json& record = dot == std::string::npos ? gear : gear[path.substr(0, dot)];
        const std::string key = dot == std::string::npos ? path : path.substr(dot + 1);
        record[key] = c.stored;
        applyFieldLimits(gear, "gear");
        // Presence is checked before reading, because [] on a missing key would add it.
        ASSERT_EQ(record.contains(key), c.out.has_value());
        if (c.out) EXPECT_EQ(record[key], *c.out);
    }
}

} // namespace
} // namespace cogsmith

/*
 * Compares the transverse tooth values and the curve tolerance derived from a design with figures
 * worked out by hand. Each object case is built as JSON, placed alone in a default document and
 * passed through readDesign, so the reader's treatment of absent keys is exercised together with
 * the calculation. The tolerance cases share one document and rewrite a single setting before each
 * reading.
 */
#include "document/design.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace cogsmith {
namespace {

const double kDeg20 = 20 * std::numbers::pi / 180;

// The object as the design reads it, alone in a document.
DesignObject record(Json object) {
    // The id has to agree with the key "1" below, under which this object replaces the default
    // document's objects. The parameter is a copy, so the caller's JSON keeps its own id.
    object["id"] = 1;
    Document doc = defaultDocument();
    doc["objects"] = Json{{"1", object}};
    return readDesign(doc).root();
}

TEST(TransverseValues, HelicalFormsTurnNormalValuesIntoTransverseOnes) {
    const double beta = 0.3;
    // The tangent of the pressure angle grows by 1/cos(beta): 0.3640 / 0.9553 = 0.3810, or about
    // 20.86° from 20°. The module grows by the same factor, 2 to about 2.094, while the shift
    // shrinks from 0.4 to about 0.382.
    const double helicalAlpha = std::atan(std::tan(kDeg20) / std::cos(beta));
    struct Case {
        const char* type;
        const char* form; // nullptr: no helix at all
        double beta, m, alpha, x;
    };
    const Case cases[] = {
        {"gear", "spur", 0, 2, kDeg20, 0.4},
        {"gear", "helical", beta, 2 / std::cos(beta), helicalAlpha, 0.4 * std::cos(beta)},
        {"gear", "double", beta, 2 / std::cos(beta), helicalAlpha, 0.4 * std::cos(beta)},
        {"internal", "herringbone", beta, 2 / std::cos(beta), helicalAlpha, 0.4 * std::cos(beta)},
        // Wheel sets have no tooth system and no helix.
        {"chain", "helical", 0, 0, 0, 0},
        {"belt", "herringbone", 0, 0, 0, 0},
        {"gear", nullptr, 0, 2, kDeg20, 0.4},
    };
    for (const auto& c : cases) {
        Json object = createObject(c.type, 1);
        object["module"] = 2;
        object["pressureAngle"] = kDeg20;
        object["shift"] = 0.4;
        if (c.form) {
            object["helix"]["form"] = c.form;
            // The angle is written for spur too, so the beta of 0 expected there proves that the
            // form decides, whatever angle is stored.
            object["helix"]["angle"] = beta;
        } else {
            object.erase("helix");
        }
        TransverseValues t = transverseValues(record(object));
        const char* form = c.form ? c.form : "none";
        EXPECT_EQ(t.beta, c.beta) << c.type << " " << form;
        EXPECT_DOUBLE_EQ(t.m, c.m) << c.type << " " << form;
        EXPECT_DOUBLE_EQ(t.alpha, c.alpha) << c.type << " " << form;
        EXPECT_DOUBLE_EQ(t.x, c.x) << c.type << " " << form;
    }
}

TEST(TransverseValues, MissingValuesCountAsZero) {
    TransverseValues t = transverseValues(record(Json{{"type", "rack"}, {"helix", {{"form", "helical"}}}}));
    EXPECT_EQ(t.beta, 0);
    EXPECT_EQ(t.m, 0);
    EXPECT_EQ(t.alpha, 0);
    EXPECT_EQ(t.x, 0);
    // A rack has no shift: only module and pressure angle change.
    Json rack = createObject("rack", 2);
    rack["helix"]["form"] = "helical";
    t = transverseValues(record(rack));
    // The new rack brings module 2 and a helix angle of 20°, which gives about 2.128.
    EXPECT_DOUBLE_EQ(t.m, 2 / std::cos(kDeg20));
    EXPECT_EQ(t.x, 0);
}

TEST(PartTolerance, IsTheCurvePrecisionBoundedByTheModule) {
    Document doc = defaultDocument();
    struct Case {
        Json tolerance; // null: the key is removed
        double module, expected;
    };
    // The upper bound is 0.02 times the module and the floor is 0.0001. Module 1 cuts 0.05 to
    // 0.02, while module 5 allows up to 0.1 and leaves it alone. Module 0.001 would give 0.00002,
    // so the floor wins. A missing or non-numeric setting counts as 0.002.
    const Case cases[] = {
        {0.002, 2, 0.002},   {0.002, 0.05, 0.001}, {0.05, 1, 0.02},   {0.05, 5, 0.05},
        {0.002, 0.001, 0.0001}, {0.00001, 2, 0.0001}, {nullptr, 0.5, 0.002}, {"x", 10, 0.002},
    };
    for (const auto& c : cases) {
        if (c.tolerance.is_null())
            doc["settings"].erase("curveTolerance");
        else
            doc["settings"]["curveTolerance"] = c.tolerance;
        EXPECT_DOUBLE_EQ(partTolerance(readDesign(doc).settings, c.module), c.expected)
            << c.tolerance << " " << c.module;
    }
    EXPECT_DOUBLE_EQ(partTolerance(Settings{}, 2), 0.002);
}

} // namespace
} // namespace cogsmith

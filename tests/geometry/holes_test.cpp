#include "geometry/belt.h"
#include "geometry/chain.h"
#include "geometry/external_gear.h"
#include "geometry/holes.h"
#include "support/loop_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace cogsmith {
namespace {

using testing_support::loopProblems;
using testing_support::Turn;

constexpr double kPi = std::numbers::pi;

// The quarter-turn cubic stands off its circle by up to 0.03 % of the radius.
constexpr double kArcError = 3e-4;

HoleSpec hole(const Json& record) { return readHoleSpec(record); }

double polar(Point p) { return std::atan2(p.y, p.x); }

double farthest(const Loop& loop) {
    double r = 0;
    for (const Point& p : flattenPath(loop, 1e-5)) r = std::max(r, length(p));
    return r;
}

// The default gear: 15 teeth, module 2, root radius 12.5.
HoleLimits defaultGearLimits() { return holeLimits(12.5, std::nullopt, 2); }

bool droppedHas(const HoleSet& set, const char* what) {
    return std::find(set.dropped.begin(), set.dropped.end(), what) != set.dropped.end();
}

TEST(HoleShape, EveryTypeGivesClosedCounterClockwiseLoopsReachingTheirExtent) {
    const Json cases[] = {
        {{"type", "round"}, {"d", 8}},
        {{"type", "dflat"}, {"d", 8}},
        {{"type", "dflat"}, {"d", 8}, {"flat", 5}, {"angle", 1}},
        {{"type", "doubleD"}, {"d", 8}, {"angle", -0.3}},
        {{"type", "keyway"}, {"d", 12}, {"angle", 2}},
        {{"type", "keyway"}, {"d", 5}, {"key", {{"b", 1.5}, {"h", 1.5}, {"t1", 1}, {"t2", 0.8}}}},
        {{"type", "hex"}, {"d", 6}, {"angle", 0.2}},
        {{"type", "square"}, {"d", 6}, {"af", 4}},
        {{"type", "nutTrap"}, {"size", "M4"}},
        {{"type", "nutTrap"}, {"size", "M3"}, {"bcd", 30}, {"count", 5}, {"bore", 8}, {"angle", 0.5}},
    };
    for (const Json& c : cases) {
        SCOPED_TRACE(c.dump());
        const HoleShape shape = holeShape(hole(c));
        ASSERT_FALSE(shape.loops.empty());
        double reach = 0;
        for (const Loop& loop : shape.loops) {
            EXPECT_EQ(loopProblems(loop, Turn::CounterClockwise), "");
            reach = std::max(reach, farthest(loop));
        }
        // A keyway's extent is the depth of its bottom; its corners stand a little further out.
        const double expected = shape.key ? std::hypot(shape.extent, std::min(shape.key->b / 2, 0.95 * c["d"].get<double>() / 2))
                                          : shape.extent;
        EXPECT_NEAR(reach, expected, kArcError * expected);
    }
    EXPECT_TRUE(holeShape(hole({{"type", "none"}, {"d", 5}})).loops.empty());
    EXPECT_TRUE(holeShape(hole({{"type", "oval"}, {"d", 5}})).loops.empty());
    EXPECT_TRUE(holeShape(hole(nullptr)).loops.empty());
}

TEST(HoleShape, DFlatPlacesItsFlatAcrossTheD) {
    const struct {
        Json flat; // null: absent
        double c;  // x of the flat, in radii
    } cases[] = {
        {nullptr, 0.7},   // default 0.85·d: 1.7R − R
        {12, 0.999},      // wider than the bore: a hair of flat
        {0, -0.95},       // nothing across: as deep as it goes
        {5, 0.25},        // 5 across a 4 mm radius
    };
    for (const auto& c : cases) {
        Json record = {{"type", "dflat"}, {"d", 8}};
        if (!c.flat.is_null()) record["flat"] = c.flat;
        const HoleShape shape = holeShape(hole(record));
        const CubicSegment& flat = shape.loops.front().back();
        ASSERT_TRUE(isStraight(flat));
        EXPECT_NEAR(flat[0].x, c.c * 4, 1e-12) << record.dump();
        EXPECT_NEAR(flat[3].x, c.c * 4, 1e-12) << record.dump();
        EXPECT_EQ(shape.extent, 4);
    }
}

// Signed sweep of a circular-arc cubic, from its end tangents.
double sweep(const CubicSegment& s) {
    const Point a = s[1] - s[0], b = s[3] - s[2];
    return std::atan2(a.x * b.y - a.y * b.x, dot(a, b));
}

TEST(HoleShape, DoubleDWithoutRoomForArcsKeepsPositiveSweeps) {
    for (double flat : {0.0, -3.0, 1e-9, 0.2, 5.6, 20.0}) {
        SCOPED_TRACE(flat);
        const HoleShape shape = holeShape(hole({{"type", "doubleD"}, {"d", 8}, {"flat", flat}}));
        ASSERT_EQ(shape.loops.size(), 1u);
        const Loop& loop = shape.loops.front();
        EXPECT_EQ(loopProblems(loop, Turn::CounterClockwise), "");
        int arcs = 0;
        for (const CubicSegment& s : loop) {
            if (isStraight(s)) continue;
            ++arcs;
            EXPECT_GT(sweep(s), 1e-3);
            EXPECT_GT(length(s[3] - s[0]), 1e-3);
        }
        EXPECT_GE(arcs, 2);
        // The flats stand at ±c with c between a twentieth of the radius and just inside it.
        double c = 0;
        for (const CubicSegment& s : loop)
            if (isStraight(s) && s[0].x > 0) c = s[0].x;
        EXPECT_NEAR(c, std::clamp(flat / 2, 0.05 * 4, 0.999 * 4), 1e-12);
    }
}

TEST(HoleShape, KeywayRowsFollowTheBore) {
    const struct {
        double d;
        double b, t2;
    } cases[] = {
        {5, 2, 1}, {6, 2, 1}, {7.99, 2, 1}, {8, 3, 1.4}, {12, 5, 2.3}, {16.99, 5, 2.3},
        {129.9, 32, 7.4}, {130, 32, 7.4}, {140, 32, 7.4},
    };
    for (const auto& c : cases) {
        const HoleShape shape = holeShape(hole({{"type", "keyway"}, {"d", c.d}}));
        ASSERT_TRUE(shape.key) << c.d;
        EXPECT_EQ(shape.key->b, c.b) << c.d;
        EXPECT_EQ(shape.key->t2, c.t2) << c.d;
        EXPECT_NEAR(shape.extent, c.d / 2 + c.t2, 1e-12) << c.d;
    }
    // The keyway points to +x before rotation: its bottom is the straight piece at R + t2.
    const HoleShape twelve = holeShape(hole({{"type", "keyway"}, {"d", 12}}));
    EXPECT_NEAR(twelve.extent, 8.3, 1e-12);
    const CubicSegment& bottom = twelve.loops.front()[twelve.loops.front().size() - 2];
    EXPECT_NEAR(bottom[0].x, 8.3, 1e-12);
    EXPECT_NEAR(bottom[3].y - bottom[0].y, 5, 1e-12);
    // An explicit key replaces the row; a partial one takes the rest from the row.
    const HoleSpec partial = hole({{"type", "keyway"}, {"d", 12}, {"key", {{"t2", 1}}}});
    ASSERT_TRUE(partial.key);
    EXPECT_FALSE(partial.key->b);
    const HoleShape partialShape = holeShape(partial);
    ASSERT_TRUE(partialShape.key);
    EXPECT_EQ(partialShape.key->b, 5);
    EXPECT_EQ(partialShape.key->t2, 1);
    EXPECT_FALSE(hole({{"type", "keyway"}, {"d", 12}, {"key", "auto"}}).key);
}

TEST(HoleShape, HexSquareAndNutTraps) {
    // Hex without `af` takes d across flats, with flats facing ±x.
    const HoleShape hex = holeShape(hole({{"type", "hex"}, {"d", 6}}));
    EXPECT_NEAR(hex.extent, 6 / std::sqrt(3.0), 1e-12);
    double right = 0;
    for (const CubicSegment& s : hex.loops.front()) right = std::max(right, s[0].x);
    EXPECT_NEAR(right, 3, 1e-12);
    EXPECT_NEAR(holeShape(hole({{"type", "square"}, {"d", 6}})).extent, 6 / std::sqrt(2.0), 1e-12);

    // M3 with 0.2 clearance: 5.9 across flats, one nut at the centre.
    const HoleShape single = holeShape(hole({{"type", "nutTrap"}, {"size", "M3"}, {"clearance", 0.2}, {"bcd", 0}}));
    ASSERT_EQ(single.loops.size(), 1u);
    EXPECT_NEAR(single.extent, 5.9 / std::sqrt(3.0), 1e-12);
    // An unknown size counts as M3.
    EXPECT_EQ(holeShape(hole({{"type", "nutTrap"}, {"size", "M7"}})).extent, single.extent);

    // Three nuts on a 20 mm circle around a 5 mm bore, pointing outward.
    const HoleShape ring = holeShape(
        hole({{"type", "nutTrap"}, {"size", "M3"}, {"bcd", 20}, {"count", 3}, {"bore", 5}}));
    ASSERT_EQ(ring.loops.size(), 4u);
    EXPECT_NEAR(farthest(ring.loops[0]), 2.5, kArcError * 2.5);
    const double h = 5.9 / std::sqrt(3.0);
    for (int k = 0; k < 3; ++k) {
        const Point first = ring.loops[k + 1].front()[0];
        const double phi = 2 * kPi * k / 3;
        EXPECT_NEAR(first.x, (10 + h) * std::cos(phi), 1e-12) << k;
        EXPECT_NEAR(first.y, (10 + h) * std::sin(phi), 1e-12) << k;
    }
    EXPECT_NEAR(ring.extent, 10 + h, 1e-12);
    // Without a bolt circle the bore is not cut.
    EXPECT_EQ(holeShape(hole({{"type", "nutTrap"}, {"bore", 5}})).loops.size(), 1u);
}

TEST(PlaceHoles, CentreHoleFitsBelowTheRootMargin) {
    const HoleLimits limits = defaultGearLimits();
    ASSERT_TRUE(limits.rMax);
    EXPECT_NEAR(*limits.rMax, 10.9, 1e-12);
    EXPECT_EQ(limits.wall, 0.8);
    EXPECT_EQ(limits.rMin, 0);

    const HoleSet kept = placeHoles(hole({{"type", "round"}, {"d", 20}}), std::nullopt, limits);
    EXPECT_EQ(kept.loops.size(), 1u);
    EXPECT_EQ(kept.centre, 10);
    EXPECT_EQ(kept.extent, 10);
    EXPECT_TRUE(kept.dropped.empty());

    const HoleSet dropped = placeHoles(hole({{"type", "round"}, {"d", 22}}), std::nullopt, limits);
    EXPECT_TRUE(dropped.loops.empty());
    EXPECT_EQ(dropped.centre, 0);
    EXPECT_EQ(dropped.dropped, std::vector<std::string>{"hole"});
    EXPECT_EQ(holeWarnings(dropped, ""), std::vector<std::string>{"No room for the centre hole: left out"});
    EXPECT_EQ(holeWarnings(dropped, wheelPart(1)),
              std::vector<std::string>{"No room for the secondary wheel centre hole: left out"});
}

TEST(PlaceHoles, ScrewCircleChecks) {
    const struct {
        const char* name;
        Json screws;
        bool kept;
    } cases[] = {
        {"eight fit", {{"count", 8}, {"r", 5}, {"d", 3}}, true},
        {"nine too close to each other", {{"count", 9}, {"r", 5}, {"d", 3}}, false},
        {"one is never too close to itself", {{"count", 1}, {"r", 5}, {"d", 3}}, true},
        {"reaching past the root margin", {{"count", 4}, {"r", 9.5}, {"d", 3}}, false},
        {"just inside the margin", {{"count", 4}, {"r", 9.3}, {"d", 3}}, true},
        {"too close to the bore", {{"count", 4}, {"r", 4.7}, {"d", 3}}, false},
        {"zero count", {{"count", 0}, {"r", 5}, {"d", 3}}, true},
        {"count rounds half up", {{"count", 8.5}, {"r", 5}, {"d", 3}}, false},
    };
    for (const auto& c : cases) {
        const HoleSet set = placeHoles(hole({{"type", "round"}, {"d", 5}}), readScrewCircle(c.screws),
                                       defaultGearLimits());
        EXPECT_EQ(droppedHas(set, "screws"), !c.kept) << c.name;
        EXPECT_FALSE(droppedHas(set, "hole")) << c.name;
        const int count = c.kept ? static_cast<int>(c.screws["count"].get<double>()) : 0;
        EXPECT_EQ(set.loops.size(), 1u + count) << c.name;
        EXPECT_EQ(set.centre, 2.5) << c.name;
        if (count > 0) {
            const double r = c.screws["r"].get<double>();
            ASSERT_TRUE(set.screwBand) << c.name;
            EXPECT_EQ(set.screwBand->rIn, r - 1.5);
            EXPECT_EQ(set.screwBand->rOut, r + 1.5);
            EXPECT_EQ(set.extent, r + 1.5) << c.name;
            // Circles of the hole's radius, centred on the bolt circle from +x on.
            for (size_t i = 1; i < set.loops.size(); ++i) {
                const Point centre = set.loops[i].front()[0] - Point{1.5, 0};
                EXPECT_NEAR(length(centre), r, 1e-12) << c.name;
                EXPECT_NEAR(farthest(set.loops[i]), r + 1.5, kArcError * 1.5) << c.name;
            }
            EXPECT_NEAR(set.loops[1].front()[0].y, 0, 1e-12) << c.name;
        } else {
            EXPECT_FALSE(set.screwBand) << c.name;
            EXPECT_EQ(set.extent, 2.5) << c.name;
        }
    }
    // Screw holes keep out of a ring's teeth (rMin) as well.
    HoleLimits ring = holeLimits(40, 30, 2);
    EXPECT_NEAR(ring.rMin, 31.6, 1e-12);
    const ScrewCircle inRim{6, 34, 3, 0};
    EXPECT_TRUE(placeHoles(std::nullopt, inRim, ring).dropped.empty());
    EXPECT_EQ(placeHoles(std::nullopt, ScrewCircle{6, 33.5, 3, 0}, ring).dropped,
              std::vector<std::string>{"screws"});
}

TEST(PlaceHoles, NoRoomAtAllDropsEveryHoleWithItsWarning) {
    const Json bore = {{"type", "round"}, {"d", 0.1}};
    const ScrewCircle screws{3, 0.5, 0.1, 0};
    // Parts too small for any hole: a 4-tooth gear, a 6-tooth gear at shift -1
    // (root radii below 0.8 modules) and a 2 mm flat pulley (radius 1 less the
    // margin of a belt without pitch).
    auto gearRoot = [](int N, double x) {
        GearParams p;
        p.N = N;
        p.m = 2;
        p.alpha = 20 * kPi / 180;
        p.x = x;
        return externalGearOutline(p).rf;
    };
    const std::vector<HoleLimits> tiny = {holeLimits(gearRoot(4, 0), std::nullopt, 2),
                                          holeLimits(gearRoot(6, -1), std::nullopt, 2),
                                          holeLimits(1, std::nullopt, wheelSetModule(0))};
    std::vector<double> rMaxes = {-5.0, 0.0, -0.0};
    for (const HoleLimits& part : tiny) {
        ASSERT_TRUE(part.rMax);
        EXPECT_LE(*part.rMax, 0);
        rMaxes.push_back(*part.rMax);
    }
    for (double rMax : rMaxes) {
        HoleLimits limits;
        limits.rMax = rMax;
        limits.wall = 0;
        const HoleSet set = placeHoles(hole(bore), screws, limits);
        EXPECT_TRUE(set.loops.empty()) << rMax;
        EXPECT_EQ(set.extent, 0) << rMax;
        EXPECT_EQ(holeWarnings(set, wheelPart(0)),
                  (std::vector<std::string>{"No room for the primary wheel centre hole: left out",
                                            "No room for the primary wheel screw holes: left out"}))
            << rMax;
    }
    // Nothing asked, nothing to warn about.
    HoleLimits none;
    none.rMax = -1;
    EXPECT_TRUE(placeHoles(hole({{"type", "none"}}), ScrewCircle{}, none).dropped.empty());
    // Only a missing limit means "no limit".
    HoleLimits open;
    open.wall = 0;
    EXPECT_EQ(placeHoles(hole(bore), screws, open).loops.size(), 4u);
}

TEST(ScrewSuggestion, MiddleOfTheFreeBand) {
    // Default gear with its 5 mm bore: band [3.3, 10.1].
    const ScrewSuggestion s = suggestScrewCircle(12.5, std::nullopt, 2, 2.5);
    EXPECT_NEAR(s.lo, 3.3, 1e-12);
    EXPECT_NEAR(s.hi, 10.1, 1e-12);
    EXPECT_NEAR(s.r, 6.7, 1e-12);
    EXPECT_EQ(s.d, 3);
    const struct {
        ScrewCircle current;
        double r, d;
    } cases[] = {
        {{4, 0, 3, 0}, 6.7, 3},   // no radius yet
        {{4, 5, 2, 0}, 5, 2},     // fits: kept
        {{4, 9.5, 2, 0}, 6.7, 2}, // reaches past the band
        {{4, 8, 5, 0}, 8, 3},     // diameter capped, then the radius fits
        {{4, 5, 0, 0}, 5, 3},     // no diameter: the suggestion
    };
    for (const auto& c : cases) {
        const ScrewCircle out = applyScrewSuggestion(c.current, s);
        EXPECT_NEAR(out.r, c.r, 1e-12) << c.current.r << " " << c.current.d;
        EXPECT_NEAR(out.d, c.d, 1e-12) << c.current.r << " " << c.current.d;
        EXPECT_EQ(out.count, 4);
    }
    // A ring's band starts outside its teeth; no room gives a zero diameter.
    const ScrewSuggestion ring = suggestScrewCircle(40, 30, 2, 0);
    EXPECT_NEAR(ring.lo, 32.4, 1e-12);
    EXPECT_NEAR(ring.hi, 37.6, 1e-12);
    EXPECT_EQ(suggestScrewCircle(3, std::nullopt, 2, 2.5).d, 0);
}

TEST(ChainHub, TrimmedLeftOutOrNone) {
    const ChainSize& chain = chainSize("04C");
    const HoleSet bore4 = placeHoles(hole({{"type", "round"}, {"d", 4}}), std::nullopt,
                                     holeLimits(10.5, std::nullopt, chain.p / kPi));
    const HubLimits limits = hubLimits(chain, 12, bore4);
    EXPECT_NEAR(limits.rMax, 8.349, 0.001);
    EXPECT_NEAR(limits.rMin, 2 + 0.4 * chain.p / kPi, 1e-12); // the wall of a 6.35 mm pitch: just over 0.8
    const double body = chainBodyWidth(chain);

    const struct {
        const char* name;
        HubSpec spec;
        bool made, trimmed, leftOut;
        double r;
    } cases[] = {
        {"trimmed", {HubSide::One, 20, 6}, true, true, false, limits.rMax},
        {"fits", {HubSide::Both, 10, 6}, true, false, false, 5},
        {"no side", {HubSide::None, 10, 6}, false, false, false, 0},
        {"no wider than the teeth", {HubSide::One, 10, body}, false, false, false, 0},
        {"not beyond the bore and wall", {HubSide::One, 5.6, 6}, false, false, true, 0},
    };
    for (const auto& c : cases) {
        const HubResult hub = chainHub(c.spec, chain, 12, bore4);
        EXPECT_EQ(hub.hub.has_value(), c.made) << c.name;
        EXPECT_EQ(hub.trimmed, c.trimmed) << c.name;
        EXPECT_EQ(hub.leftOut, c.leftOut) << c.name;
        if (hub.hub) {
            EXPECT_NEAR(hub.hub->r, c.r, 1e-12) << c.name;
            EXPECT_EQ(hub.hub->w, 6) << c.name;
            EXPECT_EQ(hub.hub->side, c.spec.side) << c.name;
        }
    }
    EXPECT_EQ(hubWarnings(chainHub({HubSide::One, 20, 6}, chain, 12, bore4), 1, limits),
              std::vector<std::string>{"Secondary wheel hub trimmed to \u00d8 16.70 mm: the chain needs the room"});
    EXPECT_EQ(hubWarnings(chainHub({HubSide::One, 5.6, 6}, chain, 12, bore4), 0, limits),
              std::vector<std::string>{"No room for the primary wheel hub: left out"});
    EXPECT_EQ(hubTrimmedWarning(0, 5), "Primary wheel hub trimmed to \u00d8 10.00 mm: the chain needs the room");

    // The editor's sizes: 2·min(rMax, max(rMin + 2, 1.8·rMin)) and the plates' width, to 0.5 mm.
    const HubSpec fresh = hubEditorDefaults({HubSide::One, 0, 0}, chain, limits);
    EXPECT_EQ(fresh.d, 10);  // 2·max(4.81, 5.06) = 10.11
    EXPECT_EQ(fresh.w, 6);   // 3.1 + 4·0.76 = 6.14
    const HubSpec kept = hubEditorDefaults({HubSide::Both, 12, 7}, chain, limits);
    EXPECT_EQ(kept.d, 12);
    EXPECT_EQ(kept.w, 7);
    EXPECT_EQ(kept.side, HubSide::Both);
}

TEST(HoleRecords, ReadingAndLabels) {
    const HoleSpec spec = hole({{"type", "nutTrap"}});
    EXPECT_EQ(spec.size, "M3");
    EXPECT_EQ(spec.count, 1);
    EXPECT_EQ(spec.clearance, 0.2);
    EXPECT_EQ(spec.bcd, 0);
    EXPECT_EQ(hole({{"type", "oval"}}).type, HoleType::None);

    EXPECT_EQ(holeTypeLabel("nutTrap"), "Nut traps (ISO 4032)");
    EXPECT_EQ(holeTypeLabel("keyway"), "Keyway (DIN 6885)");
    EXPECT_EQ(nutMenuLabel(nutSize("M3")), "M3 (s 5.5)");
    EXPECT_EQ(nutSize("M30").key, "M3");
}

// Wheels with their holes: holes of every kind, sized to the wheel, placed as the train places them.
HoleSet sampleHoles(double outer, double module, int variant) {
    static const char* const types[] = {"round", "dflat", "doubleD", "keyway", "hex", "square", "nutTrap"};
    const HoleLimits limits = holeLimits(outer, std::nullopt, module);
    const double room = limits.rMax.value_or(0);
    const Json record = {{"type", types[variant % 7]}, {"d", std::max(0.1, 0.8 * room)}, {"angle", 0.3 * variant},
                         {"bcd", variant % 2 ? 0.0 : room}, {"count", 3}, {"size", "M2"}};
    const HoleShape centre = holeShape(readHoleSpec(record));
    ScrewCircle screws{5, 0, 0, 0.1 * variant};
    screws = applyScrewSuggestion(screws, suggestScrewCircle(outer, std::nullopt, module, centre.extent));
    return placeHoles(readHoleSpec(record), screws, limits);
}

// The wheel is one closed counter-clockwise loop without crossings, and every
// hole it keeps is one too, inside it.
// Returns whether the wheel kept a centre hole and screw holes.
bool expectSoundWheel(const ToothedOutline& wheel, const HoleSet& holes) {
    EXPECT_EQ(wheel.loops.size(), 1u);
    EXPECT_EQ(wheel.outline.size(), wheel.types.size());
    EXPECT_EQ(testing_support::loopProblems(wheel.loops.front(), Turn::CounterClockwise, 1e-3), "");
    const std::vector<Point> rim = flattenPath(wheel.loops.front(), 1e-3);
    for (const Loop& loop : holes.loops) {
        EXPECT_EQ(testing_support::loopProblems(loop, Turn::CounterClockwise, 1e-3), "");
        // Holes keep 0.8 modules off the roots: their vertices at a coarse tolerance tell.
        for (const Point& p : flattenPath(loop, 1e-2)) {
            EXPECT_TRUE(testing_support::insidePolygon(rim, p)) << p.x << ", " << p.y;
            if (!testing_support::insidePolygon(rim, p)) break;
        }
    }
    return holes.dropped.empty() && holes.screwBand && holes.centre > 0;
}

TEST(SprocketProperty, EveryChainAndToothCountGivesASoundWheelWithItsHoles) {
    // Tooth counts spread over 6..200, denser where the teeth are few.
    const int counts[] = {6, 7, 8, 9, 10, 11, 13, 16, 20, 27, 38, 55, 80, 117, 160, 200};
    int variant = 0, withHoles = 0;
    for (const ChainSize& chain : chainTable()) {
        for (int N : counts) {
            SCOPED_TRACE(chain.key + " N " + std::to_string(N));
            const SprocketOutline s = sprocketOutline(N, chain.p, chain.d1);
            const HoleSet holes = sampleHoles(s.rf, wheelSetModule(chain.p), variant++);
            withHoles += expectSoundWheel(s, holes);
            EXPECT_EQ(s.stats.totalSegments, N * s.stats.segmentsPerTooth);
            EXPECT_GT(s.ra, s.R);
            EXPECT_LT(s.rf, s.rFlank);
            EXPECT_LT(s.rFlank, s.ra);
        }
    }
    // The holes are really there to be checked: all but the odd tiny wheel keep them.
    EXPECT_GT(withHoles, variant * 9 / 10);
}

TEST(PulleyProperty, EveryBeltAndToothCountGivesASoundWheelWithItsHoles) {
    const int counts[] = {8, 9, 10, 11, 13, 16, 20, 26, 35, 50, 72, 105, 150, 210, 300};
    int variant = 0, withHoles = 0;
    for (const BeltProfile& belt : beltTable()) {
        if (belt.profile == BeltShape::Flat) {
            for (double D : {2.0, 3.0, 7.5, 40.0, 600.0}) {
                SCOPED_TRACE("flat " + std::to_string(D));
                const PulleyOutline w = flatPulleyOutline(D / 2);
                withHoles += expectSoundWheel(w, sampleHoles(w.R, wheelSetModule(belt.p), variant++));
            }
            continue;
        }
        for (int N : counts) {
            SCOPED_TRACE(belt.key + " N " + std::to_string(N));
            const PulleyOutline w = pulleyOutline(N, belt);
            withHoles += expectSoundWheel(w, sampleHoles(w.rf, wheelSetModule(belt.p), variant++));
            EXPECT_EQ(w.stats.totalSegments, N * w.stats.segmentsPerTooth);
            // Every groove's fillet lands on the outer circle before the land's middle.
            for (int i = 0; i < w.stats.segmentsPerTooth; ++i)
                if (w.types[i] == SegmentType::Tip && w.outline[i][0].y > 0 && i + 1 < w.stats.segmentsPerTooth) {
                    EXPECT_LT(polar(w.outline[i][3]), kPi / N);
                    break;
                }
        }
    }
    // The holes are really there to be checked: small pulleys of the fine belts have no room.
    EXPECT_GT(withHoles, variant * 3 / 4);
}

} // namespace
} // namespace cogsmith

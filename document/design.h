// The design as typed records: a normalised document read once into plain
// values, for every layer below the editor and the file formats. geometry/,
// train/, mesh/, views/ and exchange/ read these records, never the JSON.
//
// The JSON document stays the storage (unknown fields and key order survive
// there). The one rule for edits: the editor and the command line edit the
// JSON document (document/tree.h) and read the design again with `readDesign`;
// a Design is never edited and never written back.
//
// Lengths are millimetres, angles radians, speeds rev/min, torque N·m, power W.
// Invariants of a Design read from a normalised document: objects are in
// ascending id and `find` finds each; every object but the root has a parent
// in the design; `childrenOf` lists children in ascending id; drive 1
// (index 0) exists and turns the root. Strings of the file format (types,
// forms, hands...) are enums here; `...Name` functions give the file's words.
#pragma once

#include "document/document.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace cogsmith {

// ---- closed sets -----------------------------------------------------------

// In the order every list shows them.
enum class ObjectType { Gear, Internal, Rack, Planetary, Chain, Belt };
enum class Connection { None, Mesh, Axle };
enum class HelixForm { Spur, Helical, Double, Herringbone };
enum class Hand { Right, Left };
enum class HoleType { None, Round, DFlat, DoubleD, Keyway, Hex, Square, NutTrap };
enum class HubSide { None, One, Both };
enum class Role { Input, Fixed, Input2, Output };
enum class Member { None, Sun, Carrier, Ring };
enum class RackDisplay { Fade, Cut, Length };
enum class LoadMode { Torque, Power };
enum class UnitSystem { Metric, Imperial };
enum class Theme { Blueprint, Light, Dark };
// What stays undimmed on the stage: everything, the selected object's layer, the selected object.
enum class Visibility { All, Level, Object };
// The 3D view's projection: parallel (sizes don't shrink with distance) or perspective.
enum class Projection { Axonometric, Perspective };

std::optional<ObjectType> objectTypeFromName(std::string_view name);
std::string_view objectTypeName(ObjectType type);
std::string_view connectionName(Connection connection); // "" for None
std::optional<HelixForm> helixFormFromName(std::string_view name);
std::string_view helixFormName(HelixForm form);
std::string_view handName(Hand hand);
std::optional<HoleType> holeTypeFromName(std::string_view name);
std::string_view holeTypeName(HoleType type);
std::string_view hubSideName(HubSide side);
std::string_view roleName(Role role);
std::optional<Member> memberFromName(std::string_view name); // "" and unknown: none
std::string_view memberName(Member member);                 // "" for None
std::string_view unitSystemName(UnitSystem system);
std::string_view themeName(Theme theme);
std::string_view visibilityName(Visibility visibility);
std::string_view projectionName(Projection projection);

// Gears, internal gears, racks and planetary sets carry teeth that mesh.
bool isToothedType(ObjectType type);

// ---- nested records ----------------------------------------------------------

struct Helix {
    HelixForm form = HelixForm::Spur;
    double angle = 0;          // β, rad
    Hand hand = Hand::Right;
    std::optional<double> gap; // groove width of a double helical gear; none: automatic
    bool spur() const { return form == HelixForm::Spur; }
    bool operator==(const Helix&) const = default;
};

// A DIN 6885 key: width, height, shaft keyway depth, hub keyway depth.
struct KeySize {
    double b = 0, h = 0, t1 = 0, t2 = 0;
    bool operator==(const KeySize&) const = default;
};
// The key sizes a hole record gives explicitly; the others come from the
// table row of the bore.
struct KeyOverride {
    std::optional<double> b, h, t1, t2;
    bool operator==(const KeyOverride&) const = default;
};

// A centre hole. Absent keys take their defaults.
struct HoleSpec {
    HoleType type = HoleType::None;
    double d = 0;               // bore diameter
    std::optional<double> flat; // D-flat: across the D; double-D: across flats
    std::optional<double> af;   // hex, square: across flats
    std::optional<KeyOverride> key; // an explicit key; none means the DIN 6885 row for d
    std::string size = "M3";    // nut size
    double count = 1;           // nut traps
    double bcd = 0;             // bolt circle of the nut traps; 0: one nut at the centre
    double bore = 0;            // centre bore with nut traps on a bolt circle
    double clearance = 0.2;     // around each nut, on every side
    double angle = 0;           // rotation, rad
    bool operator==(const HoleSpec&) const = default;
};

struct ScrewCircle {
    double count = 0; // 0: no screw holes
    double r = 0;     // bolt circle radius
    double d = 3;     // hole diameter
    double angle = 0; // position of the first hole, rad
    bool operator==(const ScrewCircle&) const = default;
};

// A chain wheel's hub.
struct HubSpec {
    HubSide side = HubSide::None;
    double d = 0; // asked diameter
    double w = 0; // whole width of the wheel at the hub
    bool operator==(const HubSpec&) const = default;
};

// The hole records of a wheel as stored: none when the record is absent (no
// hole, no screws). `holeKey` and `screwsKey` are the records' compact JSON,
// which caches use as part of their keys.
struct WheelHoles {
    std::optional<HoleSpec> hole;
    std::optional<ScrewCircle> screws;
    std::string holeKey = "null", screwsKey = "null";
    bool operator==(const WheelHoles&) const = default;
};

struct ChainWheel {
    int N = 0;
    WheelHoles holes;
    HubSpec hub;
    bool operator==(const ChainWheel&) const = default;
};

struct BeltWheel {
    int N = 0;
    double D = 0;
    WheelHoles holes;
    bool operator==(const BeltWheel&) const = default;
};

// ---- objects ----------------------------------------------------------------

// The tooth system every toothed type shares.
struct ToothSystem {
    double module = 0;        // normal module
    double pressureAngle = 0; // normal, rad
    bool operator==(const ToothSystem&) const = default;
};

struct GearFields {
    int N = 0;
    ToothSystem teeth;
    double shift = 0, backlash = 0, thickness = 0;
    WheelHoles holes;
    bool operator==(const GearFields&) const = default;
};
struct InternalFields {
    int N = 0;
    ToothSystem teeth;
    double shift = 0, backlash = 0, rim = 0, thickness = 0;
    WheelHoles holes; // rim screws only
    bool operator==(const InternalFields&) const = default;
};
struct RackFields {
    int teeth = 0;
    ToothSystem tooth;
    double bodyHeight = 0, thickness = 0;
    RackDisplay display = RackDisplay::Fade;
    std::optional<double> endMargin; // none: automatic
    bool operator==(const RackFields&) const = default;
};
struct PlanetaryFields {
    int sunN = 0, planetN = 0, ringN = 0, planets = 0;
    ToothSystem teeth;
    double backlash = 0, rim = 0, thickness = 0;
    bool autoShift = true;
    Role sunRole = Role::Input, carrierRole = Role::Output, ringRole = Role::Fixed;
    WheelHoles sunHoles, planetHoles, ringHoles; // ringHoles: the ring's screws only
    Role role(Member member) const;
    bool operator==(const PlanetaryFields&) const = default;
};
struct ChainFields {
    std::string chain; // chain table key
    std::array<ChainWheel, 2> wheels;
    double distanceTarget = 0;
    std::optional<double> chamfer; // none: the automatic 10°
    bool operator==(const ChainFields&) const = default;
};
struct BeltFields {
    std::string belt; // belt table key
    std::array<BeltWheel, 2> wheels;
    double distanceTarget = 0, thickness = 0;
    bool operator==(const BeltFields&) const = default;
};

using ObjectFields =
    std::variant<GearFields, InternalFields, RackFields, PlanetaryFields, ChainFields, BeltFields>;

struct DesignObject {
    int id = 0;
    ObjectType type = ObjectType::Gear;
    std::string name;
    std::optional<int> parentId;
    Connection connection = Connection::None;
    double angle = 0;                 // by connection: direction, phase or contact distance
    std::optional<double> loadShare;  // none: equal split
    double x = 0, y = 0;              // the root's position
    Helix helix;                      // always spur for chain and belt sets
    ObjectFields fields;

    // The fields of one type; null for an object of another type.
    template <class F> const F* as() const { return std::get_if<F>(&fields); }
    // The tooth system of a toothed type; null for chain and belt sets.
    const ToothSystem* toothSystem() const;
    // As lists show it: the own name, else the type's label and the id ("Spur Gear 3").
    std::string displayName() const;
    bool operator==(const DesignObject&) const = default;
};

// ---- document ----------------------------------------------------------------

struct BackForth {
    bool on = false;
    double interval = 2; // seconds each way
    double ease = 0.3;   // share of each run spent speeding up and slowing down
};

struct Drive {
    int id = 0;
    int objectId = 0;
    Member member = Member::None;
    double rpm = 0;
    LoadMode loadMode = LoadMode::Torque;
    double loadValue = 0;
    std::optional<BackForth> backForth;
};

struct Settings {
    UnitSystem unitSystem = UnitSystem::Metric;
    double scale = 4;
    Theme theme = Theme::Blueprint;
    Visibility visibility = Visibility::All;
    Projection projection = Projection::Axonometric;
    bool grid = true, guides = true, labels = true, centerMarks = true;
    bool curveTypes = false, bezierNodes = false, lineOfAction = false, lostMotion = true;
    double curveTolerance = 0.002;
};

class Design {
public:
    Settings settings;
    std::vector<Drive> drives; // drive 1 first
    int rootId = 1;
    std::optional<int> selectedId;

    const std::vector<DesignObject>& objects() const { return objects_; } // ascending id
    const DesignObject* find(int id) const;
    const DesignObject& root() const { return *find(rootId); }
    // Children in ascending id; empty for an unknown id.
    const std::vector<int>& childrenOf(int id) const;
    const DesignObject* parentOf(const DesignObject& object) const;

private:
    friend Design readDesign(const Document& doc);
    std::vector<DesignObject> objects_;
    std::unordered_map<int, std::size_t> index_;
    std::unordered_map<int, std::vector<int>> children_;
};

// Records compare as values (field by field), so a reader can tell whether an
// object changed between two reads without going back to the JSON.

// Reads a normalised document (normaliseDocument) into records. Missing or
// mistyped values read as their defaults; nothing is refused here.
Design readDesign(const Document& doc);

// Record readers for editors that hold a single record.
Helix readHelix(const Json& helix);
HoleSpec readHoleSpec(const Json& hole); // null, absent or not a record: type none
ScrewCircle readScrewCircle(const Json& screws);
HubSpec readHubSpec(const Json& hub);
// A document's settings alone, for callers that need no objects.
Settings readSettings(const Document& doc);

// ---- values beside the records ------------------------------------------------

// The transverse values every outline and centre distance is computed from.
// Module, pressure angle and shift in the document are normal values; a helical
// form divides module and tan(pressure angle) by cos β and multiplies the shift by it.
struct TransverseValues {
    double beta = 0;  // helix angle in use (0 for spur, chain and belt sets)
    double m = 0;     // transverse module, mm
    double alpha = 0; // transverse pressure angle, rad
    double x = 0;     // transverse shift coefficient
};
TransverseValues transverseValues(const DesignObject& object);

// What identifies an object's solids, for mesh caches: its stored record
// without where it stands and what it is called (compact JSON); empty for an
// id the document does not hold.
std::string solidKey(const Document& doc, int id);

// The fit tolerance of one part: max(0.0001, min(curveTolerance, 0.02·module)).
double partTolerance(const Settings& settings, double module);

} // namespace cogsmith

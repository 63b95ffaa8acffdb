// Crossed-axis gear pairs: the document's list `gears3d` of worm, bevel and
// screw pairs, each two wheels that turn together and connect to nothing
// else. The record in the file (JSON), its defaults and limits, and the typed
// record read once from a normalised entry.
//
// Lengths are millimetres, angles radians. Invariants of a normalised entry:
// `id` is a positive integer unique in the list; `type` is "worm", "bevel" or
// "screw"; it has every field of its type and no other type's fields; every
// number lies within its limits (limits that depend on the module use the
// entry's module) and the counts (`starts`, `N`, `N1`, `N2`) are integers.
#pragma once

#include "document/design.h"
#include "document/result.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace cogsmith {

enum class PairType { Worm, Bevel, Screw };
enum class WormWheel { Cylindrical, Throated };
enum class BevelTeeth { Straight, Spiral };

std::optional<PairType> pairTypeFromName(std::string_view name);
std::string_view pairTypeName(PairType type);  // "worm", "bevel", "screw"
std::string_view pairTypeLabel(PairType type); // "Worm Gear", "Bevel Gear", "Screw Gear"
// The members' names: worm "Worm", "Wheel"; bevel "Pinion", "Gear"; screw
// "Gear 1", "Gear 2". `member` is 0 or 1.
std::string_view pairMemberName(PairType type, int member);

struct WormFields {
    int starts = 1;
    int N = 30;       // wheel teeth
    double d1 = 20;   // worm pitch diameter
    Hand hand = Hand::Right;
    double length = 36;    // threaded length
    double faceWidth = 12; // the wheel's
    WormWheel wheel = WormWheel::Cylindrical;
    double shaftD = 10;
    double shaftLen = 12; // on each side; 0: no shaft
};

struct BevelFields {
    int N1 = 15, N2 = 30;
    double shaftAngle = 1.5707963267948966; // 90°
    double faceWidth = 10;
    BevelTeeth teeth = BevelTeeth::Straight;
    double spiralAngle = 0.6108652381980153; // 35°
    Hand hand = Hand::Left;                   // the pinion's
    double offset = 0;
};

struct ScrewFields {
    int N1 = 12, N2 = 24;
    double helix = 0.7853981633974483; // gear 1's, 45°
    Hand hand = Hand::Right;           // both gears
    double face1 = 16, face2 = 12;
};

// One normalised entry of `gears3d`, typed.
struct GearPair {
    int id = 1;
    double module = 2;
    double pressureAngle = 0.3490658503988659; // 20°
    double bore1 = 5, bore2 = 8;               // 0: none
    double backlash = 0;
    std::variant<WormFields, BevelFields, ScrewFields> fields;

    PairType type() const { return static_cast<PairType>(fields.index()); }
    const WormFields* worm() const { return std::get_if<WormFields>(&fields); }
    const BevelFields* bevel() const { return std::get_if<BevelFields>(&fields); }
    const ScrewFields* screw() const { return std::get_if<ScrewFields>(&fields); }
};

// A record of the type's defaults with that id. Changing the type of a pair
// passes the old record as `previous`: its module, pressure angle, bores and
// backlash are kept.
Json newPair(PairType type, int id, const Json* previous = nullptr);
// Every numeric field into its range (the module's own first), the counts
// rounded; words that are not the field's known ones take the default.
Json clampPair(const Json& record);
// The type's defaults overlaid with the record's fields, the legacy `rpm`
// and other types' fields removed, then clamped; none for a record that is
// not an object or whose type is not a pair type (it is dropped). Fields no
// type knows stay. An `id` that is not a whole number from 1 to kMaxId
// becomes 0, for normalisePairs to replace.
std::optional<Json> normalisePair(const Json& record);
// The list `gears3d` normalised: dropped entries left out, an entry without a
// usable id (or with one already taken) given the largest id + 1.
Json normalisePairs(const Json& list);

// Reads a normalised entry.
GearPair readPair(const Json& record);
// The document's pairs, in list order (a document without `gears3d` has none).
std::vector<GearPair> readPairs(const Document& doc);
// The entry with that id, if any.
const Json* findPair(const Document& doc, int id);

// ---- editing the list (the editor's and the command line's operations) ----
// Each leaves every entry it touches normalised; selection is the caller's.

// Whether one more pair fits: a document holds at most kMaxPairs.
bool canAddPair(const Document& doc);
// Appends newPair(type) with the largest id + 1 (1 for the first pair) and
// gives that id. A document without `gears3d` gets the list. The caller
// checks canAddPair first.
int addPair(Document& doc, PairType type);
// Replaces pair `id` in place by newPair of `type` (module, pressure angle,
// bores and backlash carried over); a pair of that type already stays as it
// is. False when there is no pair `id`.
bool changePairType(Document& doc, int id, PairType type);
// Sets fields of pair `id` (the file's names and units), then clamps the
// pair. Refused, changing nothing, for a missing pair, a field its type does
// not have (`id` and `type` included), a word field given another value or a
// number field given anything but a finite number.
Status setPairFields(Document& doc, int id, const Json& patch);
// Removes pair `id`, the pair selection when it names it, and the web views
// (`illustrations`) whose `sel3d` shows it. False when there is no pair `id`.
bool removePair(Document& doc, int id);

} // namespace cogsmith

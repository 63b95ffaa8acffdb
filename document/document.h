// The document: the whole design as one record. Objects, drives, settings and
// everything a newer version may add are kept as JSON so that fields this
// version does not know survive a read and a write, in their order.
//
// Lengths are millimetres, angles radians, speeds rev/min, torque N·m, power W.
#pragma once

#include "document/json.h"
#include "document/result.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace cogsmith {

using Document = Json;

// The object types in the order every list shows them.
inline constexpr std::array<std::string_view, 6> kObjectTypes = {"gear", "internal", "rack",
                                                                 "planetary", "chain", "belt"};
bool isObjectType(std::string_view type);

// The eleven settings that belong to the view rather than to the design.
inline constexpr std::array<std::string_view, 11> kViewSettings = {
    "theme", "visibility", "grid", "guides", "labels", "centerMarks",
    "curveTypes", "bezierNodes", "lineOfAction", "lostMotion", "projection"};

Json defaultSettings();
Json defaultDrive(); // drive 1
// The type-specific fields of a new object of `type`; null for an unknown type.
Json defaultObjectFields(std::string_view type);
// A new object: the common fields, then the type's own fields.
Json createObject(std::string_view type, int id);
Document defaultDocument();

// The most objects a document holds, and the most crossed-axis pairs: every
// one costs a geometry build, so a file past either is refused rather than
// read, and the editors add nothing beyond them.
inline constexpr int kMaxObjects = 2000;
inline constexpr int kMaxPairs = 200;

// "A document holds at most 2000 objects." and its pair twin: why an addition
// or a file is refused.
std::string objectLimitText();
std::string pairLimitText();

// The document, or why the record is not one.
using NormaliseResult = Result<Document>;
// Brings any incoming record (session, file, link, import) into the current form.
NormaliseResult normaliseDocument(const Json& record);

void copyViewSettings(Json& targetSettings, const Json& sourceSettings);

std::string typeLabel(std::string_view type);
// "a Spur Gear", "an Internal Gear": a label as a sentence names one.
std::string withArticle(std::string_view words);
std::string memberLabel(std::string_view member);
std::string shortName(const Json& object);
std::string displayName(const Json& object);
// "#2 Spur Gear": how messages name an object.
std::string objectReference(const Json& object);

// The object stored under `id`, or null when there is none.
const Json* findObject(const Document& doc, int id);
Json* findObject(Document& doc, int id);
// The selected object's id; none when nothing is selected or the id names no object.
std::optional<int> selectedObject(const Document& doc);

} // namespace cogsmith

// The design tree: which object may hang off which, and every edit of the tree
// with the bookkeeping that keeps it consistent (teeth limits, the module and
// pressure angle shared by meshing gears, helix hands, planetary roles, drives).
//
// All operations work in place on a Document. Refusals are results: nothing in
// the document changes when an operation is refused.
#pragma once

#include "document/document.h"
#include "document/result.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cogsmith {

// The type-specific fields an object held before it changed to another type,
// by that old type. One lives as long as the editor; it is never saved.
using TypeMemory = std::map<std::string, Json>;

struct TeethRange {
    int min = 4;
    int max = 400;
};

// Connection kinds allowed for (parent type, child type), in order; empty
// when the child cannot hang off such a parent at all.
std::vector<std::string> allowedConnections(std::string_view parentType, std::string_view childType);
// `preferred` when allowed, else "mesh" when allowed, else the first allowed kind.
std::optional<std::string> defaultConnection(std::string_view parentType, std::string_view childType,
                                             std::optional<std::string_view> preferred = std::nullopt);

bool isToothed(std::string_view type);

// Ids of the objects whose parent is `id`, ascending.
std::vector<int> childrenOf(const Document& doc, int id);
// The parent object; null for the root or an id not in the document.
const Json* parentOf(const Document& doc, int id);
// The mesh parent (when the object meshes with it), then the mesh children.
std::vector<int> meshNeighbours(const Document& doc, int id);
// The toothed objects reachable from `id` over mesh links, `id` first.
std::vector<int> meshGroup(const Document& doc, int id);

Status canChangeType(const Document& doc, int id, std::string_view newType);
// The new object's id, which becomes the selection (a selected pair is let
// go); nothing when the parent is missing, no connection is allowed or the
// document already holds kMaxObjects objects.
std::optional<int> addChild(Document& doc, int parentId, std::string_view type);
// A direction (radians, in (−π, π]) around the parent clear of what is already there.
double initialMeshAngle(const Document& doc, int parentId);
// The contact distance (whole mm) along `rack` beyond the gears already on it.
double initialRackDistance(const Document& doc, const Json& rack, const Json& child);
// Ids removed, children before their parent; empty for the root or an unknown id.
std::vector<int> removeSubtree(Document& doc, int id);
// The default tree, its root selected (a selected pair is let go); the
// settings, pairs and web views stay.
void clearDocument(Document& doc);
Status changeType(Document& doc, int id, std::string_view newType, TypeMemory& bank);
bool setConnection(Document& doc, int id, std::string_view kind);

TeethRange teethRange(const Document& doc, int id);
void clampTeeth(Document& doc, int id);
void syncMeshGroup(Document& doc, int id);
void setShared(Document& doc, int id, const std::string& key, const Json& value);
// `patch` holds helix fields to change (may be empty).
void setHelix(Document& doc, int id, const Json& patch);
// "right" or "left": the hand of a planetary member's teeth.
std::string planetHand(const Json& object, std::string_view member);
void setRole(Document& doc, int id, std::string_view member, std::string_view role);
void removeDrive(Document& doc, int driveId);
// The hole record after the editor changes its type: the other keys stay, and
// `d` becomes 5 when it was missing or 0.
Json withHoleType(const Json& hole, std::string_view type);

} // namespace cogsmith

#include "document/drives.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace cogsmith {

namespace {

constexpr const char* kMembers[] = {"sun", "carrier", "ring"};

// Hands out the next drive id and moves the counter on. A counter that is
// missing or not above every drive id already present is raised first.
int takeDriveId(Document& doc, const Json& drives) {
    int id = integerOr(doc, "nextDriveId", 0);
    for (const Json& d : drives) id = std::max(id, integerOr(d, "id", 0) + 1);
    id = std::max(id, 1);
    doc["nextDriveId"] = id + 1;
    return id;
}

bool targets(const Json& drive, int objectId, const std::string& member) {
    if (!drive.is_object() || !drive.contains("target")) return false;
    const Json& target = drive["target"];
    const Json* o = target.is_object() && target.contains("objectId") ? &target["objectId"] : nullptr;
    return o && o->is_number() && o->get<double>() == objectId &&
           stringOr(target, "member", "") == member;
}

} // namespace

void syncDrives(Document& doc) {
    // Worked on as a copy: handing out ids may add keys to the document.
    Json drives = doc.contains("drives") && doc["drives"].is_array() ? doc["drives"] : Json::array();
    if (drives.empty()) {
        Json drive = Json::object();
        drive["id"] = takeDriveId(doc, drives);
        drive["target"] = nullptr; // set below; kept in its usual place
        drive["rpm"] = 6;
        drive["load"] = Json{{"mode", "torque"}, {"value", 1}};
        drives.push_back(std::move(drive));
    }

    // Drive 1 always turns the root; other fields of its target are left alone.
    Json& first = drives[0];
    if (!first.is_object()) first = Json::object();
    Json rootId = doc.contains("rootId") ? doc["rootId"] : Json(nullptr);
    if (first.contains("target") && first["target"].is_object()) {
        first["target"]["objectId"] = rootId;
        first["target"]["member"] = nullptr;
    } else {
        first["target"] = Json{{"objectId", rootId}, {"member", nullptr}};
    }

    // The members turned by drives of their own, in ascending id, then sun, carrier, ring.
    std::vector<std::pair<int, std::string>> wanted;
    if (doc.contains("objects") && doc["objects"].is_object()) {
        std::vector<std::pair<int, const Json*>> planetary;
        for (auto it = doc["objects"].begin(); it != doc["objects"].end(); ++it)
            if (stringOr(it.value(), "type", "") == "planetary")
                planetary.emplace_back(std::atoi(it.key().c_str()), &it.value());
        std::sort(planetary.begin(), planetary.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [id, object] : planetary) {
            if (!object->contains("roles")) continue;
            const Json& roles = (*object)["roles"];
            for (const char* member : kMembers)
                if (stringOr(roles, member, "") == "input2") wanted.emplace_back(id, member);
        }
    }

    Json next = Json::array({first});
    std::vector<bool> used(drives.size(), false);
    for (const auto& [id, member] : wanted) {
        bool found = false;
        for (std::size_t i = 1; i < drives.size() && !found; ++i) {
            if (!used[i] && targets(drives[i], id, member)) {
                used[i] = true;
                next.push_back(drives[i]);
                found = true;
            }
        }
        if (!found) {
            Json drive = Json::object();
            drive["id"] = takeDriveId(doc, drives);
            drive["target"] = Json{{"objectId", id}, {"member", member}};
            drive["rpm"] = 0;
            drive["load"] = Json{{"mode", "torque"}, {"value", 0}};
            next.push_back(std::move(drive));
        }
    }
    doc["drives"] = std::move(next);
}

} // namespace cogsmith

// edit: tree operations, and edits of the crossed-axis pairs, applied to a
// document in order.
#include "app/property_edits.h"
#include "cli/command.h"
#include "cli/edit_ops.h"
#include "document/design.h"
#include "document/gear_pair.h"
#include "document/tree.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>

namespace cogsmith::cli {
namespace {

// Reads the fields of one OP; a missing or mistyped field is an input error
// naming the OP by its position.
class OpFields {
public:
    // Position 0 on the command line is FILE, so the first OP is "op 1". Only a reference to the
    // OP is kept, so it must outlive this object.
    OpFields(const Json& op, std::size_t index) : op_(op), prefix_("op " + std::to_string(index) + ": ") {}

    // Being noreturn, it lets the readers below end in a call to it without returning a value.
    [[noreturn]] void malformed(const std::string& what) const { throw InputError{prefix_ + what}; }

    int integer(const char* key) const {
        const Json* v = find(key);
        if (v && v->is_number()) {
            double d = v->get<double>();
            // A whole number written as 3.0 is accepted, 3.5 is not. The bound of 2^30 is tested
            // before the cast, so the value always fits an int.
            if (std::isfinite(d) && d == std::floor(d) && std::abs(d) <= (1 << 30)) return static_cast<int>(d);
        }
        malformed(std::string("\"") + key + "\" must be a whole number");
    }

    // The error lists the allowed names in the order the caller gave them.
    std::string oneOf(const char* key, const std::vector<std::string_view>& allowed) const {
        const Json* v = find(key);
        if (v && v->is_string()) {
            std::string s = v->get<std::string>();
            if (std::find(allowed.begin(), allowed.end(), s) != allowed.end()) return s;
        }
        std::string list;
        for (std::string_view a : allowed) list += (list.empty() ? "" : ", ") + std::string(a);
        malformed(std::string("\"") + key + "\" must be one of " + list);
    }

    bool flag(const char* key) const {
        const Json* v = find(key);
        // A missing flag counts as false; the other readers treat a missing field as an error.
        if (!v) return false;
        if (!v->is_boolean()) malformed(std::string("\"") + key + "\" must be true or false");
        return v->get<bool>();
    }

    std::string text(const char* key) const {
        const Json* v = find(key);
        if (!v || !v->is_string()) malformed(std::string("\"") + key + "\" must be a text");
        return v->get<std::string>();
    }

    double number(const char* key) const {
        const Json* v = find(key);
        if (!v || !v->is_number() || !std::isfinite(v->get<double>()))
            malformed(std::string("\"") + key + "\" must be a number");
        return v->get<double>();
    }

    // Checks presence only: null or a value of the wrong kind gets through, so the caller must
    // test the kind. The reference points into the OP.
    const Json& any(const char* key) const {
        const Json* v = find(key);
        if (!v) malformed(std::string("\"") + key + "\" is missing");
        return *v;
    }

private:
    const Json* find(const char* key) const {
        auto it = op_.find(key);
        return it == op_.end() ? nullptr : &*it;
    }

    const Json& op_;
    std::string prefix_;
};

// The object types that addChild and changeType accept; crossed-axis pairs have their own list and
// their own operations.
const std::vector<std::string_view> kTypes = {"gear", "internal", "rack", "planetary", "chain", "belt"};

const std::vector<std::string_view> kPairTypes = {"worm", "bevel", "screw"};

// The result is dereferenced unchecked, which relies on pairTypeFromName knowing every name in
// kPairTypes. A name added there must be known to it too.
PairType pairType(const OpFields& fields) { return *pairTypeFromName(fields.oneOf("type", kPairTypes)); }

// Called before a pair is changed, so an unknown id ends the OP with the document untouched by it.
void existingPair(const Document& doc, int id) {
    if (!findPair(doc, id)) throw InputError{"No 3D gear pair " + std::to_string(id)};
}

// Pairs are edited as the side panel edits them: a new pair is selected
// (which lets the object go), every field set is clamped into its limits.
void applyPairOp(Document& doc, const std::string& name, const OpFields& fields) {
    if (name == "addPair") {
        // The limit is tested before "type" is read, so a full document reports the limit even if
        // the type is wrong too.
        if (!canAddPair(doc)) throw InputError{pairLimitText()};
        const int id = addPair(doc, pairType(fields));
        doc["selected3d"] = id;
        doc["selectedId"] = nullptr;
    } else if (name == "changePairType") {
        const int id = fields.integer("id");
        // Read before the pair is looked up: a malformed OP is reported as such whatever the
        // document holds.
        const PairType type = pairType(fields);
        existingPair(doc, id);
        changePairType(doc, id, type);
    } else if (name == "setPair") {
        const int id = fields.integer("id");
        const Json& patch = fields.any("patch");
        if (!patch.is_object()) fields.malformed("\"patch\" must be a record of pair fields");
        // Refused for the key alone, so even a patch that repeats the pair's present type fails.
        if (patch.contains("type")) fields.malformed("\"patch\" can't set \"type\": use changePairType");
        if (patch.contains("id")) fields.malformed("\"patch\" can't set \"id\"");
        existingPair(doc, id);
        if (Status done = setPairFields(doc, id, patch); !done) throw InputError{done.message()};
    } else { // removePair
        // apply() sends only four names here, so the one left over is removePair.
        const int id = fields.integer("id");
        existingPair(doc, id);
        removePair(doc, id);
    }
}

// The reference points into `doc`, so it is used only until the operation changes the document.
// Callers that need just the check ignore it.
const Json& existing(const Document& doc, int id) {
    const Json* object = findObject(doc, id);
    if (!object) throw InputError{"No object"};
    return *object;
}

// The helix fields a patch may carry, each checked for its kind of value.
void checkHelixPatch(const Json& patch, const OpFields& fields) {
    if (!patch.is_object()) fields.malformed("\"patch\" must be a record of helix fields");
    // An empty patch passes. The whole patch is checked before setHelix sees it, so one bad field
    // keeps the good ones from being applied as well.
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        const std::string& key = it.key();
        const Json& v = it.value();
        // Stays false when a known key has a value of the wrong kind: a number for "form" equals
        // none of the names. Only "gap" may be null.
        bool fine = false;
        if (key == "form")
            fine = v == "spur" || v == "helical" || v == "double" || v == "herringbone";
        else if (key == "hand")
            fine = v == "right" || v == "left";
        else if (key == "angle")
            fine = v.is_number() && std::isfinite(v.get<double>());
        else if (key == "gap")
            fine = v.is_null() || (v.is_number() && std::isfinite(v.get<double>()));
        else
            fields.malformed("\"patch\" has an unknown helix field \"" + key + "\"");
        if (!fine) fields.malformed("\"patch\" has an unusable value for \"" + key + "\"");
    }
}

// Carries out one OP on `doc`. Most branches read their fields first, then check them against the
// document, and make the change last, so these checks throw before anything is altered. A
// malformed field is reported with the OP's position, a refused operation by its message alone.
void apply(Document& doc, const Json& op, std::size_t index, TypeMemory& bank) {
    OpFields fields(op, index);
    if (!op.is_object()) fields.malformed("not a JSON object");
    // Every name in this list needs a branch below. One without it would reach the final else,
    // which clears the document.
    const std::string name =
        fields.oneOf("op", {"addChild", "removeSubtree", "changeType", "setConnection", "setShared", "setHelix",
                            "setRole", "removeDrive", "clear", "set", "addPair", "changePairType", "setPair",
                            "removePair"});
    if (name == "addPair" || name == "changePairType" || name == "setPair" || name == "removePair") {
        applyPairOp(doc, name, fields);
    } else if (name == "addChild") {
        int parentId = fields.integer("parent");
        std::string type = fields.oneOf("type", kTypes);
        const Json& parent = existing(doc, parentId);
        std::string parentType = stringOr(parent, "type", "");
        // An empty list means the two types can be joined in no way, neither by mesh nor by axle.
        if (allowedConnections(parentType, type).empty())
            throw InputError{typeLabel(type) + " can't connect to " + withArticle(typeLabel(parentType))};
        // Type and object count are ruled out first, each with its own message, which leaves a
        // failed addChild to be reported as a lack of ids.
        if (doc["objects"].size() >= static_cast<std::size_t>(kMaxObjects)) throw InputError{objectLimitText()};
        if (!addChild(doc, parentId, type)) throw InputError{"No id left"};
    } else if (name == "removeSubtree") {
        int id = fields.integer("id");
        existing(doc, id);
        // An empty result means nothing was removed. As the object is known to exist, that is put
        // down to its being the driver.
        if (removeSubtree(doc, id).empty()) throw InputError{"The driver can't be removed"};
    } else if (name == "changeType") {
        int id = fields.integer("id");
        std::string type = fields.oneOf("type", kTypes);
        // There is no existence check here as in the other branches; a refusal comes back in the
        // Status with its own message.
        if (Status changed = changeType(doc, id, type, bank); !changed) throw InputError{changed.message()};
    } else if (name == "setConnection") {
        int id = fields.integer("id");
        std::string kind = fields.oneOf("kind", {"mesh", "axle"});
        existing(doc, id);
        // Tested apart from setConnection's own result so that an object without a parent gets a
        // message that fits it.
        if (!parentOf(doc, id)) throw InputError{"The driver has no connection"};
        if (!setConnection(doc, id, kind)) throw InputError{"Not possible for this pair"};
    } else if (name == "setShared") {
        int id = fields.integer("id");
        std::string key = fields.oneOf("key", {"module", "pressureAngle"});
        const Json& value = fields.any("value");
        // The kind is checked on the Json value itself, because setShared is handed that value and
        // not a double.
        if (!value.is_number() || !std::isfinite(value.get<double>())) fields.malformed("\"value\" must be a number");
        const Json& object = existing(doc, id);
        // Not every object has both fields, so the key must already be there; setShared is not
        // used to add it.
        if (!object.contains(key)) throw InputError{objectReference(object) + " has no " + key};
        setShared(doc, id, key, value);
    } else if (name == "setHelix") {
        int id = fields.integer("id");
        const Json& patch = fields.any("patch");
        checkHelixPatch(patch, fields);
        existing(doc, id);
        setHelix(doc, id, patch);
    } else if (name == "setRole") {
        int id = fields.integer("id");
        std::string member = fields.oneOf("member", {"sun", "carrier", "ring"});
        std::string role = fields.oneOf("role", {"input", "output", "fixed", "input2"});
        const Json& object = existing(doc, id);
        // Sun, carrier and ring roles are only set on a planetary object, so other types are
        // refused before setRole.
        if (objectTypeFromName(stringOr(object, "type", "")) != ObjectType::Planetary)
            throw InputError{objectReference(object) + " is not " + withArticle(typeLabel("planetary"))};
        setRole(doc, id, member, role);
    } else if (name == "set") {
        // Braces evaluate their entries from left to right, so with several bad fields the first
        // of id, field, value and shift is the one reported. "shift" may be left out and is then
        // false.
        FieldSet set{fields.integer("id"), fields.text("field"), fields.number("value"), fields.flag("shift")};
        existing(doc, set.id);
        if (Status done = setObjectField(doc, set); !done) throw InputError{done.message()};
    } else if (name == "removeDrive") {
        int driveId = fields.integer("id");
        const Json& drives = doc["drives"];
        auto found = std::find_if(drives.begin(), drives.end(),
                                  [&](const Json& d) { return integerOr(d, "id", 0) == driveId; });
        if (found == drives.end()) throw InputError{"No drive " + std::to_string(driveId)};
        // The first drive is recognised by its place in the list, not by its id. The test for
        // end() has to come before it, since in an empty list begin() and end() are equal.
        if (found == drives.begin()) throw InputError{"Drive 1 can't be removed"};
        removeDrive(doc, driveId);
    } else {
        // Only "clear" is left at this point.
        clearDocument(doc);
    }
}

int commandEdit(const std::vector<std::string>& args) {
    // SIZE_MAX lifts the limit on positional arguments, so a call can carry as many OPs as the
    // command line holds.
    Options opts(args, {}, {}, SIZE_MAX);
    if (opts.positional().size() < 2) throw UsageError{"edit needs a FILE and at least one OP"};
    Document doc = loadDocument(opts.positional()[0]);
    // One type memory for the whole call, as one editor session would have.
    TypeMemory bank;
    // Starts at 1 to skip FILE, which also makes i the position named in errors. Each OP is parsed
    // only when its turn comes and sees the document as the earlier ones left it.
    for (std::size_t i = 1; i < opts.positional().size(); ++i) {
        std::string error;
        std::optional<Json> op = parseJson(opts.positional()[i], &error);
        if (!op) throw InputError{"op " + std::to_string(i) + ": not a JSON text (" + error + ")"};
        apply(doc, *op, i, bank); // a refused operation's message is the whole error line
    }
    // Reached only when every OP has succeeded: an exception from a later one means no document is
    // printed, not a half-edited one.
    printDocument(doc);
    return 0;
}

const CommandRegistration editCommand({"edit", "FILE OP...", commandEdit, "apply tree and crossed-axis pair operations to a document"});

} // namespace

// Gives code outside this unnamed namespace the same operation. The caller owns the type memory
// and should pass the same one for all OPs of a session, as commandEdit does.
void applyEditOp(Document& doc, const Json& op, std::size_t index, TypeMemory& bank) { apply(doc, op, index, bank); }

} // namespace cogsmith::cli

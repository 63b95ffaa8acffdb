/*
 * Keeps a tree of nodes and, beside it, a list of the changes a mirror must replay to match it.
 * Edits update the node at once and then append to the list, or fold into an entry already there,
 * so the order of the list matters. pendingCreates_ holds indices into that list and must be kept
 * in step whenever entries are taken out. Transforms go through a separate map that keeps just the
 * latest matrix per node. Since a mirror learns an id from its Create, changes should be applied
 * before the transforms taken with them.
 */
#include "views/scene_tree.h"

#include <algorithm>
#include <set>

namespace cogsmith {

int SceneTree::create(int parent, const std::string& tag, const Attributes& attrs, int before) {
    auto p = nodes_.find(parent);
    if (p == nodes_.end()) return -1;
    // The counter only grows, so an id is not given out again after its node is removed, and a
    // stale id cannot reach a newer node.
    const int id = next_++;
    Node node;
    node.tag = tag;
    node.parent = parent;
    SceneChange change;
    change.op = SceneChange::Op::Create;
    change.id = id;
    change.parent = parent;
    change.tag = tag;
    for (const auto& attr : attrs) {
        const std::string& name = attr.first;
        const std::string& value = attr.second;
        // An empty value means "absent", so it is neither stored nor sent.
        if (value.empty()) continue;
        const bool inserted = node.attrs.insert_or_assign(name, value).second;
        // A repeated name keeps its last value, once.
        auto old = std::find_if(change.attrs.begin(), change.attrs.end(),
                                [&](const auto& a) { return a.first == name; });
        // With fill given as "red" and then "blue", the change carries a single fill of "blue",
        // matching the node's map.
        if (!inserted && old != change.attrs.end()) old->second = value;
        else change.attrs.emplace_back(name, value);
    }
    std::vector<int>& siblings = p->second.children;
    auto at = std::find(siblings.begin(), siblings.end(), before);
    // A `before` that is not a child of this parent falls back to appending, and the change says
    // -1 so that the mirror does the same.
    if (before < 0 || at == siblings.end()) {
        siblings.push_back(id);
        change.before = -1;
    } else {
        siblings.insert(at, id);
        change.before = before;
    }
    nodes_.emplace(id, std::move(node));
    // Must run before the push below: the current size is the index the new entry is about to get.
    pendingCreates_[id] = changes_.size();
    changes_.push_back(std::move(change));
    return id;
}

void SceneTree::set(int id, const std::string& name, const std::string& value) {
    auto n = nodes_.find(id);
    if (n == nodes_.end()) return;
    auto& attrs = n->second.attrs;
    auto it = attrs.find(name);
    // Unsetting an attribute that is absent, like writing the value already held, returns before
    // anything is recorded.
    if (value.empty()) {
        if (it == attrs.end()) return;
        attrs.erase(it);
    } else {
        if (it != attrs.end() && it->second == value) return;
        attrs[name] = value;
    }
    // A node not yet handed over is created with the value right away.
    auto pending = pendingCreates_.find(id);
    if (pending != pendingCreates_.end()) {
        Attributes& initial = changes_[pending->second].attrs;
        auto old = std::find_if(initial.begin(), initial.end(), [&](const auto& a) { return a.first == name; });
        // The mirror has no such attribute yet, so an emptied one is dropped from the Create
        // rather than sent as empty.
        if (value.empty()) {
            if (old != initial.end()) initial.erase(old);
        } else if (old != initial.end()) {
            old->second = value;
        } else {
            initial.emplace_back(name, value);
        }
        return;
    }
    // Consecutive sets on one node travel as one change.
    if (!changes_.empty() && changes_.back().op == SceneChange::Op::Set && changes_.back().id == id) {
        Attributes& list = changes_.back().attrs;
        auto old = std::find_if(list.begin(), list.end(), [&](const auto& a) { return a.first == name; });
        // Unlike in a Create, an empty value stays in the list here, since it tells the mirror to
        // remove the attribute.
        if (old != list.end()) old->second = value;
        else list.emplace_back(name, value);
        return;
    }
    SceneChange change;
    change.op = SceneChange::Op::Set;
    change.id = id;
    change.attrs.emplace_back(name, value);
    changes_.push_back(std::move(change));
}

// The root and unknown ids are ignored. The node is unlinked from its parent first, then its
// subtree is collected, the change list is adjusted, and the nodes are erased last, because the
// walk still reads their children.
void SceneTree::remove(int id) {
    if (id == kRoot) return;
    auto n = nodes_.find(id);
    if (n == nodes_.end()) return;
    auto& siblings = nodes_[n->second.parent].children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), id), siblings.end());

    std::set<int> subtree;
    std::vector<int> stack{id};
    while (!stack.empty()) {
        const int k = stack.back();
        stack.pop_back();
        subtree.insert(k);
        for (int c : nodes_[k].children) stack.push_back(c);
    }
    // If this node's Create is still pending, so are those of its descendants: a child can only be
    // created under an existing node, and move never changes the parent. The whole subtree can
    // therefore vanish from the list.
    const bool unseen = pendingCreates_.count(id) > 0;
    if (unseen) {
        // The platform never saw the node: forget everything said about it.
        changes_.erase(std::remove_if(changes_.begin(), changes_.end(),
                                      [&](const SceneChange& c) { return subtree.count(c.id) > 0; }),
                       changes_.end());
        // Erasing entries shifts the later ones, so the indices are rebuilt. With Creates at 0, 1
        // and 2, dropping the middle one moves the last to 1; a stale index would make set write
        // into the wrong entry.
        pendingCreates_.clear();
        for (size_t i = 0; i < changes_.size(); ++i)
            if (changes_[i].op == SceneChange::Op::Create) pendingCreates_[changes_[i].id] = i;
    } else {
        // Earlier entries for the subtree stay in the list, ahead of this one, which then takes
        // them all away.
        SceneChange change;
        change.op = SceneChange::Op::Remove;
        change.id = id;
        changes_.push_back(std::move(change));
    }
    for (int k : subtree) {
        nodes_.erase(k);
        pendingTransforms_.erase(k);
        pendingCreates_.erase(k);
    }
}

void SceneTree::move(int id, int before) {
    auto n = nodes_.find(id);
    if (id == kRoot || n == nodes_.end() || before == id) return;
    auto& siblings = nodes_[n->second.parent].children;
    auto self = std::find(siblings.begin(), siblings.end(), id);
    auto next = std::next(self);
    // Among children 4, 5, 6, moving 5 before 6 or 6 to the end changes nothing and records
    // nothing.
    const bool inPlace = before < 0 ? next == siblings.end() : (next != siblings.end() && *next == before);
    if (inPlace) return;
    if (before >= 0 && std::find(siblings.begin(), siblings.end(), before) == siblings.end()) before = -1;
    // Erasing shifts the vector and invalidates `next`, so the position of `before` is searched
    // again afterwards.
    siblings.erase(self);
    if (before < 0) siblings.push_back(id);
    else siblings.insert(std::find(siblings.begin(), siblings.end(), before), id);
    SceneChange change;
    change.op = SceneChange::Op::Move;
    change.id = id;
    change.before = before;
    changes_.push_back(std::move(change));
}

bool SceneTree::exists(int id) const { return nodes_.count(id) > 0; }

// Null means an unknown node or an absent attribute. The pointer leads into the node's own map, so
// it must not be kept past the removal of either.
const std::string* SceneTree::attribute(int id, const std::string& name) const {
    auto n = nodes_.find(id);
    if (n == nodes_.end()) return nullptr;
    auto a = n->second.attrs.find(name);
    return a == n->second.attrs.end() ? nullptr : &a->second;
}

const std::string& SceneTree::tag(int id) const {
    // Gives unknown ids something lasting to refer to, as the result is a reference.
    static const std::string kNone;
    auto n = nodes_.find(id);
    return n == nodes_.end() ? kNone : n->second.tag;
}

int SceneTree::parent(int id) const {
    auto n = nodes_.find(id);
    return n == nodes_.end() ? -1 : n->second.parent;
}

// This is the live list: creating, removing or moving children while looping over it breaks the
// loop, so copy it first.
const std::vector<int>& SceneTree::children(int id) const {
    static const std::vector<int> kNone;
    auto n = nodes_.find(id);
    return n == nodes_.end() ? kNone : n->second.children;
}

size_t SceneTree::size() const { return nodes_.size(); }

std::vector<SceneChange> SceneTree::takeChanges() {
    // The indices refer to the list being handed out. Left in place, they would make a later set
    // write into an unrelated entry of the new list, or past its end.
    pendingCreates_.clear();
    std::vector<SceneChange> out;
    out.swap(changes_);
    return out;
}

void SceneTree::setTransform(int id, const std::array<double, 6>& matrix) {
    auto n = nodes_.find(id);
    if (n == nodes_.end()) return;
    Node& node = n->second;
    // hasMatrix lets the first matrix through even when it is the identity the node starts with.
    if (node.hasMatrix && node.matrix == matrix) return;
    node.matrix = matrix;
    node.hasMatrix = true;
    pendingTransforms_[id] = matrix;
}

std::vector<double> SceneTree::takeTransforms() {
    std::vector<double> packed;
    packed.reserve(pendingTransforms_.size() * 7);
    for (const auto& [id, m] : pendingTransforms_) {
        // Each node takes seven numbers, so two nodes give 14, in ascending order of id.
        packed.push_back(id);
        packed.insert(packed.end(), m.begin(), m.end());
    }
    pendingTransforms_.clear();
    return packed;
}

namespace {

// Copies the runs between characters that need escaping whole: path data is
// long and has none.
void appendJsonString(std::string& out, const std::string& text) {
    out += '"';
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass for control
        // characters.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue; // UTF-8 passes as it is
        // For a"b this copies a, then the escaped quote follows, and the b is copied by the append
        // after the loop.
        out.append(text, run, i - run);
        run = i + 1;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    out.append(text, run, std::string::npos);
    out += '"';
}

void appendAttributes(std::string& out, const Attributes& attrs) {
    out += '[';
    for (size_t i = 0; i < attrs.size(); ++i) {
        if (i > 0) out += ',';
        out += '[';
        appendJsonString(out, attrs[i].first);
        out += ',';
        appendJsonString(out, attrs[i].second);
        out += ']';
    }
    out += ']';
}

} // namespace

// Written straight into the text rather than through a Json tree: a rebuilt
// object brings hundreds of nodes, and building the tree cost more than the
// page's parse of the result.
std::string sceneChangesJson(const std::vector<SceneChange>& changes) {
    // An estimate that spares repeated growth; text that turns out longer, for instance through
    // escapes, still fits because the string grows.
    size_t size = 2;
    for (const SceneChange& c : changes) {
        size += 40 + c.tag.size();
        for (const auto& [name, value] : c.attrs) size += name.size() + value.size() + 8;
    }
    std::string out;
    out.reserve(size);
    out += '[';
    for (size_t i = 0; i < changes.size(); ++i) {
        const SceneChange& c = changes[i];
        if (i > 0) out += ',';
        switch (c.op) {
        case SceneChange::Op::Create:
            out += "[\"c\"," + std::to_string(c.id) + ',' + std::to_string(c.parent) + ',' + std::to_string(c.before) + ',';
            appendJsonString(out, c.tag);
            out += ',';
            appendAttributes(out, c.attrs);
            out += ']';
            break;
        case SceneChange::Op::Set:
            out += "[\"s\"," + std::to_string(c.id) + ',';
            appendAttributes(out, c.attrs);
            out += ']';
            break;
        case SceneChange::Op::Remove: out += "[\"r\"," + std::to_string(c.id) + ']'; break;
        case SceneChange::Op::Move:
            out += "[\"m\"," + std::to_string(c.id) + ',' + std::to_string(c.before) + ']';
            break;
        }
    }
    out += ']';
    return out;
}

} // namespace cogsmith

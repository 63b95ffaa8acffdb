// The retained scene: a tree of nodes (tag, attributes, children) kept in the
// core and mirrored by the page. Every change is recorded as a keyed change
// (create, set, remove, move) that the platform applies to its own drawing
// surface (the page's SVG); an attribute change is recorded only when the
// value really changes. Per-frame transforms bypass the change list and are
// handed over packed in one array.
#pragma once

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace cogsmith {

using Attributes = std::vector<std::pair<std::string, std::string>>;

struct SceneChange {
    enum class Op { Create, Set, Remove, Move };
    Op op = Op::Create;
    int id = 0;      // the node
    int parent = 0;  // Create
    int before = -1; // Create, Move: the sibling to stand in front of; -1 appends
    std::string tag; // Create: an SVG element name ("g", "path", "circle", "rect", "defs", "use", ...)
    // Create: every attribute of the new node; Set: the changed ones. An
    // empty value removes the attribute.
    Attributes attrs;
};

class SceneTree {
public:
    // The root (id 0) is the platform's own: the group everything is drawn in.
    static constexpr int kRoot = 0;

    int create(int parent, const std::string& tag, const Attributes& attrs = {}, int before = -1);
    // Recorded only when the value differs from the one last written.
    void set(int id, const std::string& name, const std::string& value);
    // Removes the node and everything below it (one change for the subtree).
    void remove(int id);
    // Moves the node among its siblings in front of `before` (-1: to the end).
    void move(int id, int before);

    bool exists(int id) const;
    const std::string* attribute(int id, const std::string& name) const;
    const std::string& tag(int id) const;
    int parent(int id) const; // -1 for the root or an unknown node
    const std::vector<int>& children(int id) const;
    size_t size() const; // nodes, the root included

    // Changes since the last call, in the order they were made.
    std::vector<SceneChange> takeChanges();

    // A node's transform matrix (a b c d e f, as SVG's matrix()). Recorded for
    // the next takeTransforms only when it differs from the last one set.
    void setTransform(int id, const std::array<double, 6>& matrix);
    // [id, a, b, c, d, e, f] per changed node, since the last call.
    std::vector<double> takeTransforms();

private:
    struct Node {
        std::string tag;
        std::map<std::string, std::string> attrs;
        int parent = -1;
        std::vector<int> children;
        std::array<double, 6> matrix{1, 0, 0, 1, 0, 0};
        bool hasMatrix = false;
    };
    std::map<int, Node> nodes_ = {{kRoot, Node{"g", {}, -1, {}, {}, false}}};
    int next_ = 1;
    std::vector<SceneChange> changes_;
    std::map<int, size_t> pendingCreates_; // node → its Create in changes_, until taken
    std::map<int, std::array<double, 6>> pendingTransforms_;
};

// The changes as text for a page to parse (JSON), one array per change:
//   ["c", id, parent, before, tag, [[name, value], ...]]
//   ["s", id, [[name, value], ...]]   (an empty value removes the attribute)
//   ["r", id]
//   ["m", id, before]
// A batch crosses to the page as one text instead of one call per node.
std::string sceneChangesJson(const std::vector<SceneChange>& changes);

} // namespace cogsmith

/*
 * Implements the scene tree's nodes: ownership, naming, lookup, lifecycle and deletion. Parents
 * own children through unique_ptr, while _parent and _tree are plain back pointers that
 * add_child_at, remove_child and the _propagate functions keep in step. Entering runs from parent
 * to children, whereas ready and exit run children first. User callbacks may alter the tree during
 * these walks, so the walks recheck what they hold. free detaches a node, invalidates the ids of
 * its subtree and passes ownership to a tree when there is one.
 */
#include "engine/scene/node.h"

#include "engine/core/log.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/tween.h"
#include "engine/scene/viewport.h"

#include <algorithm>
#include <unordered_map>

namespace engine {

// Speeds up name checks for parents with many children. Without it each added child would compare
// its name with every sibling.
struct Node::NameIndex {
    std::unordered_map<std::string, int> used; // children per name
    std::unordered_map<std::string, int> next; // next numeric suffix to try per base name
};

namespace {
constexpr size_t NAME_INDEX_FROM = 16; // children before the index pays off
}

Node::Node() : _name("Node") {}
Node::Node(std::string name) : _name(std::move(name)) {}

Node::~Node() {
    if (_tree) {
        // Only a programming error gets here (a node destroyed while still in the tree); keep the
        // tree's bookkeeping sane at least.
        log_error("node '{}' destroyed while inside the tree; use free() or remove_child()", _name);
    }
    // Children go first, last to first, like exit order.
    while (!_children.empty()) _children.pop_back();
}

void Node::set_name(std::string name) {
    if (name.empty()) name = type_name();
    if (name == _name) return;
    if (_parent) {
        // The old name is taken out of the index and cleared before the new one is chosen, so this
        // node does not collide with itself. If a sibling is already called "Door", renaming to
        // "Door" can give "Door2".
        _parent->_index_name(_name, -1);
        _name.clear();
        name = _parent->_unique_child_name(name); // sibling names stay unique
        _parent->_index_name(name, +1);
    }
    _name = std::move(name);
}

// Uses the index once it exists and otherwise scans the siblings.
bool Node::_child_name_taken(const std::string& n) const {
    if (_names) {
        auto it = _names->used.find(n);
        return it != _names->used.end() && it->second > 0;
    }
    for (const auto& c : _children)
        if (c->_name == n) return true;
    return false;
}

// Called before the change it records (a child about to be added, removed or renamed).
void Node::_index_name(const std::string& n, int delta) {
    // The index is built on the first call with at least 16 children and then kept, even if the
    // count drops. It is filled from the current children before delta is applied, which is why
    // callers must call this before changing the list: afterwards, an added child would be counted
    // twice.
    if (!_names) {
        if (_children.size() < NAME_INDEX_FROM) return;
        _names = std::make_unique<NameIndex>();
        // A node in the middle of set_name has an empty name and is left out.
        for (const auto& c : _children)
            if (!c->_name.empty()) ++_names->used[c->_name];
    }
    if (n.empty()) return;
    int& count = _names->used[n];
    count += delta;
    if (count <= 0) _names->used.erase(n);
}

// The first "Enemy" keeps its name, and the next ones become "Enemy2" and "Enemy3". With an index,
// next remembers where to resume, so many equal names do not each restart at 2; a freed lower
// suffix is then not reused by this search.
std::string Node::_unique_child_name(const std::string& base) {
    if (!_child_name_taken(base)) return base;
    int start = 2;
    if (_names) {
        auto it = _names->next.find(base);
        if (it != _names->next.end()) start = it->second;
    }
    for (int i = start;; ++i) {
        std::string n = base + std::to_string(i);
        if (!_child_name_taken(n)) {
            if (_names) _names->next[base] = i + 1;
            return n;
        }
    }
}

int Node::index_in_parent() const {
    if (!_parent) return -1;
    for (size_t i = 0; i < _parent->_children.size(); ++i)
        if (_parent->_children[i].get() == this) return int(i);
    return -1;
}

Node* Node::add_child(std::unique_ptr<Node> child) {
    size_t n = _children.size();
    return add_child_at(std::move(child), n);
}

Node* Node::add_child_at(std::unique_ptr<Node> child, size_t index) {
    if (!child) {
        log_warn("add_child: null child under '{}'", _name);
        return nullptr;
    }
    if (child->_parent || child.get() == this || child->is_ancestor_of(this)) {
        log_error("add_child: '{}' already has a parent or would form a cycle", child->_name);
        child.release(); // still owned by its parent
        return nullptr;
    }
    // Kept because child is empty after the move below.
    Node* c = child.get();
    if (c->_name.empty()) c->_name = c->type_name();
    // The name is settled before insertion, or the scan would find the child's own name and add a
    // suffix needlessly.
    c->_name = _unique_child_name(c->_name);
    index = std::min(index, _children.size());
    _index_name(c->_name, +1);
    _children.insert(_children.begin() + long(index), std::move(child));
    c->_parent = this;
    c->on_parented();
    // The child is linked to its parent before it enters, so its enter callbacks can already use
    // path() and viewport().
    if (_tree) {
        _tree->_shape_changed();
        c->_propagate_enter_tree(_tree);
        // A child added while this node is still entering readies with the rest of the subtree.
        if (!_entering) c->_propagate_ready();
    }
    on_children_changed();
    return c;
}

// The child's place among its siblings, looked for from both ends at once: children are most often
// taken out near one end (the newest first, or in the order they were added), and a parent of
// thousands then finds each at once.
static size_t find_child_slot(const std::vector<std::unique_ptr<Node>>& children, const Node* child) {
    // With 1000 children and the wanted one at 998, slots 0, 999, 1 and 998 are compared: four
    // checks.
    size_t lo = 0, hi = children.size();
    while (lo < hi) {
        if (children[lo].get() == child) return lo;
        if (children[--hi].get() == child) return hi;
        ++lo;
    }
    return children.size();
}

// Ownership passes to the caller, and dropping the result destroys the node. Returns nullptr if
// child is not a direct child.
std::unique_ptr<Node> Node::remove_child(Node* child) {
    if (!child || child->_parent != this) return nullptr;
    // Exit runs while the child is still attached, so its callbacks can reach its parent and
    // siblings.
    if (child->_tree) child->_propagate_exit_tree();
    // Looked up only after the exit callbacks, which may have reordered the siblings or taken this
    // child out already.
    const size_t slot = find_child_slot(_children, child);
    if (slot == _children.size()) return nullptr;
    _index_name(child->_name, -1);
    std::unique_ptr<Node> out = std::move(_children[slot]);
    _children.erase(_children.begin() + long(slot));
    out->_parent = nullptr;
    out->on_parented();
    if (_tree) _tree->_shape_changed();
    on_children_changed();
    return out;
}

// to_index is the final position: moving A to 2 in [A, B, C, D] gives [B, C, A, D]. The node never
// leaves the tree, so no enter or exit callbacks run, and the name index needs no update.
void Node::move_child(Node* child, size_t to_index) {
    int from = child ? child->index_in_parent() : -1;
    if (from < 0 || child->_parent != this) return;
    to_index = std::min(to_index, _children.size() - 1);
    if (size_t(from) == to_index) return;
    std::unique_ptr<Node> p = std::move(_children[size_t(from)]);
    _children.erase(_children.begin() + from);
    _children.insert(_children.begin() + long(to_index), std::move(p));
    if (_tree) _tree->_shape_changed();
    on_children_changed();
}

// The front is the last slot in the child list.
void Node::move_to_front() {
    if (_parent) _parent->move_child(this, _parent->_children.size() - 1);
}

// Implemented as a removal and an addition, so a node in a tree gets exit callbacks, then enter
// callbacks if the new parent is in one. Its name may gain a suffix among the new siblings.
void Node::reparent(Node* new_parent) {
    if (!new_parent || new_parent == _parent || new_parent == this || is_ancestor_of(new_parent)) return;
    if (!_parent) {
        log_error("reparent: '{}' has no parent to take it from", _name);
        return;
    }
    std::unique_ptr<Node> self = _parent->remove_child(this);
    new_parent->add_child(std::move(self));
}

// An empty path returns this node, and a leading '/' starts from the root and requires a tree.
// Empty parts and "." are skipped, so "a//b" equals "a/b"; going above the topmost node with ".."
// gives nullptr.
Node* Node::get_node(std::string_view path) const {
    const Node* cur = this;
    if (!path.empty() && path[0] == '/') {
        if (!_tree) return nullptr;
        cur = nullptr;
        path.remove_prefix(1);
        // The first component names the root.
        size_t slash = path.find('/');
        std::string_view first = path.substr(0, slash);
        Node* root = _tree->root();
        if (first != root->name()) return nullptr;
        cur = root;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    while (cur && !path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            cur = cur->_parent;
            continue;
        }
        const Node* next = nullptr;
        for (const auto& c : cur->_children)
            if (c->_name == part) {
                next = c.get();
                break;
            }
        cur = next;
    }
    return const_cast<Node*>(cur);
}

// Depth first: a match deep under the first child wins over a direct match on the second.
Node* Node::find_child(std::string_view name, bool recursive) const {
    for (const auto& c : _children) {
        if (c->_name == name) return c.get();
        if (recursive)
            if (Node* n = c->find_child(name, true)) return n;
    }
    return nullptr;
}

// The leading slash appears only when the topmost node is in a tree, matching the absolute form
// get_node accepts.
std::string Node::path() const {
    if (!_parent) return _tree ? "/" + _name : _name;
    return _parent->path() + "/" + _name;
}

// Strict: a node is not its own ancestor, and null gives false.
bool Node::is_ancestor_of(const Node* other) const {
    for (const Node* p = other ? other->_parent : nullptr; p; p = p->_parent)
        if (p == this) return true;
    return false;
}

// Starts at this node, so a Viewport returns itself.
Viewport* Node::viewport() const {
    for (const Node* n = this; n; n = n->_parent)
        if (auto* v = dynamic_cast<const Viewport*>(n)) return const_cast<Viewport*>(v);
    return nullptr;
}

// Runs when a subclass does not override it, or calls it explicitly, and records that in the flag.
void Node::on_process(double) {
    _no_process_callback = true;
}

void Node::on_physics_process(double) {
    _no_physics_callback = true;
}

// The tree is told only about a switch from off to on, before the flag changes. Repeated calls and
// switching off do not notify it.
void Node::set_process(bool on) {
    if (on && !_process && _tree) _tree->_update_switched_on(SceneTree::UpdateKind::Process);
    _process = on;
}

void Node::set_physics_process(bool on) {
    if (on && !_physics_process && _tree) _tree->_update_switched_on(SceneTree::UpdateKind::Physics);
    _physics_process = on;
}

void Node::set_process_input(bool on) {
    if (on && !_process_input && _tree) _tree->_update_switched_on(SceneTree::UpdateKind::Input);
    _process_input = on;
}

void Node::set_process_unhandled_input(bool on) {
    if (on && !_process_unhandled_input && _tree)
        _tree->_update_switched_on(SceneTree::UpdateKind::UnhandledInput);
    _process_unhandled_input = on;
}

// The nearest explicit mode wins, going upwards; if every node inherits, the result is Pausable.
ProcessMode Node::effective_process_mode() const {
    for (const Node* n = this; n; n = n->_parent)
        if (n->_process_mode != ProcessMode::Inherit) return n->_process_mode;
    return ProcessMode::Pausable;
}

bool Node::can_process() const {
    if (!_tree) return false;
    switch (effective_process_mode()) {
    case ProcessMode::Always:
        return true;
    case ProcessMode::Disabled:
        return false;
    default:
        return !_tree->is_paused();
    }
}

void Node::add_to_group(std::string_view group) {
    if (is_in_group(group)) return;
    _groups.emplace_back(group);
    // Marks the tree's group data as out of date; outside a tree only the node's own list changes.
    if (_tree) _tree->_groups_dirty = true;
}

void Node::remove_from_group(std::string_view group) {
    auto it = std::find(_groups.begin(), _groups.end(), group);
    if (it != _groups.end()) _groups.erase(it);
}

bool Node::is_in_group(std::string_view group) const {
    return std::find(_groups.begin(), _groups.end(), group) != _groups.end();
}

void Node::call_deferred(std::function<void()> fn) {
    MessageQueue::get().push(object_id(), std::move(fn));
}

// Repeated calls have no further effect. In a tree the id is queued there instead of a pointer,
// since the node may be gone before the queue is handled; outside one, the message queue runs
// free() later.
void Node::queue_free() {
    if (_queued_free || object_id().is_null()) return;
    _queued_free = true;
    if (_tree) {
        _tree->_queued_free.push_back(object_id());
    } else {
        ObjectId id = object_id();
        MessageQueue::get().push(id, [this] { free(); });
    }
}

void Node::free() {
    if (object_id().is_null()) return; // already freed
    // Saved first because remove_child clears _tree on the way out.
    SceneTree* tree = _tree;
    if (_parent) {
        std::unique_ptr<Node> self = _parent->remove_child(this);
        // Comes after the exit callbacks, so ids in the subtree still resolve while those run.
        _invalidate_subtree();
        if (tree) {
            // Ownership moves to the tree instead of ending here, so this object is not destroyed
            // directly by its own member function.
            tree->_bury(std::move(self));
        } else if (SceneTree* cur = SceneTree::current()) {
            cur->_bury(std::move(self));
        }
        // With no tree at all, self is deleted here.
        return;
    }
    if (tree && tree->root() == this) {
        log_error("the root viewport cannot be freed");
        return;
    }
    log_error("free: '{}' has no parent; destroy its owner instead", _name);
}

Tween* Node::create_tween() {
    if (!_tree) {
        log_warn("create_tween: '{}' is not inside the tree", _name);
        // A detached node still gets a tween if some tree is current; otherwise the result is
        // nullptr, which callers must handle.
        SceneTree* cur = SceneTree::current();
        return cur ? cur->create_tween(this) : nullptr;
    }
    return _tree->create_tween(this);
}

// Returns false for an unknown property or a rejected value, leaving the node unchanged. An empty
// "name" is accepted and becomes the type name through set_name.
bool Node::set_property(std::string_view name, const Variant& value) {
    if (name == "name") {
        if (!value.is_string()) return false;
        set_name(value.as_string());
        return true;
    }
    if (name == "process_mode") {
        std::string m = value.as_string();
        if (m == "inherit")
            _process_mode = ProcessMode::Inherit;
        else if (m == "pausable")
            _process_mode = ProcessMode::Pausable;
        else if (m == "always")
            _process_mode = ProcessMode::Always;
        else if (m == "disabled")
            _process_mode = ProcessMode::Disabled;
        else
            return false;
        return true;
    }
    return false;
}

void Node::_propagate_enter_tree(SceneTree* tree) {
    _tree = tree;
    tree->_shape_changed();
    // While this is set, add_child_at does not ready new children, leaving them to the later
    // _propagate_ready walk.
    _entering = true;
    engine_enter_tree();
    on_enter_tree();
    tree->_node_entered(this);
    tree_entered.emit();
    // Children may change while a child enters; walk by id.
    std::vector<ObjectId> ids;
    ids.reserve(_children.size());
    for (const auto& c : _children) ids.push_back(c->object_id());
    for (ObjectId id : ids) {
        auto* c = static_cast<Node*>(Object::from_id(id));
        // Skips children that were destroyed, moved elsewhere, or already entered because a
        // callback added them through add_child_at.
        if (c && c->_parent == this && !c->_tree) c->_propagate_enter_tree(tree);
    }
    _entering = false;
}

// Children become ready before their parent, so on_ready can rely on those already in the subtree.
// Ids are collected first because the callbacks may change the child list.
void Node::_propagate_ready() {
    std::vector<ObjectId> ids;
    ids.reserve(_children.size());
    for (const auto& c : _children) ids.push_back(c->object_id());
    for (ObjectId id : ids) {
        auto* c = static_cast<Node*>(Object::from_id(id));
        if (c && c->_parent == this && c->_tree) c->_propagate_ready();
    }
    if (!_tree || _ready_done) return;
    // Set before the callback so that a nested walk cannot run on_ready twice.
    _ready_done = true;
    on_ready();
    ready.emit();
}

void Node::_propagate_exit_tree() {
    if (!_tree) return;
    // Goes backwards and rechecks the index, because a callback may remove siblings and shorten
    // the list.
    for (size_t i = _children.size(); i-- > 0;) {
        if (i < _children.size()) _children[i]->_propagate_exit_tree();
    }
    SceneTree* tree = _tree;
    tree->_node_exiting(this);
    tree_exiting.emit();
    on_exit_tree();
    engine_exit_tree();
    // _tree stays valid for tree_exiting and both exit hooks, but is null by the time tree_exited
    // fires.
    _tree = nullptr;
    tree->_shape_changed();
    tree_exited.emit();
}

// Covers the descendants too, since they leave with the freed node and their ids must stop
// resolving along with its own.
void Node::_invalidate_subtree() {
    for (const auto& c : _children) c->_invalidate_subtree();
    invalidate_id();
}

} // namespace engine

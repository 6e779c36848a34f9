// Node: the unit of the scene tree.
//
// Ownership: a node owns its children (std::unique_ptr); everything else refers to nodes through
// WeakRef<T> or ObjectId, resolved on each use.
//
// Traversal order, written once:
//   - enter tree: parent first, then children in order (pre-order);
//   - ready: children first, then the parent (post-order), once per node;
//     a child added while its parent is entering or already in the tree enters (and readies) at once;
//   - exit tree: children first, in reverse order, then the parent;
//   - display update and physics step: tree order (pre-order), from a snapshot taken when the pass
//     starts, so nodes added during the pass run from the next pass and freed nodes are skipped;
//     the tree keeps the snapshot of only the nodes whose update is on and whose class has the
//     callback, so idle nodes cost a step nothing;
//   - input and unhandled input: reverse tree order (the last-added, top-most node first) until
//     handled.
//
// Freeing: queue_free() frees at the end of the frame. free() takes the node out of the tree and
// makes every handle to it stale at once; its memory goes when the current pass ends (immediately
// when no pass is running), so a node may free itself from inside its own callback.
//
// Threading: main thread only.
#pragma once

#include "engine/core/input_event.h"
#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/core/variant.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class SceneTree;
class Viewport;
class Tween;

enum class ProcessMode : uint8_t {
    Inherit,  // as the parent (the root is Pausable)
    Pausable, // runs unless the tree is paused
    Always,   // runs while paused too
    Disabled, // never runs
};

class Node : public Object {
    // What the tree's passes read of every node they visit, declared first so that it shares a
    // cache line with the vtable pointer.
    Node* _parent = nullptr;
    SceneTree* _tree = nullptr;
    ProcessMode _process_mode = ProcessMode::Inherit;
    bool _process = true;
    bool _physics_process = true;
    bool _process_input = false;
    bool _process_unhandled_input = false;
    // Set by Node's own (empty) on_process / on_physics_process: this node's class has no such
    // callback, so the tree's lists of nodes to update leave it out.
    bool _no_process_callback = false;
    bool _no_physics_callback = false;
    bool _ready_done = false;
    bool _queued_free = false;
    bool _entering = false;
    std::vector<std::unique_ptr<Node>> _children;

public:
    Node();
    explicit Node(std::string name);
    ~Node() override;

    virtual const char* type_name() const { return "Node"; }

    // --- Identity ---
    const std::string& name() const { return _name; }
    // Names are unique among siblings: a clash gets a numeric suffix when the node is added.
    void set_name(std::string name);

    // --- Hierarchy ---
    Node* parent() const { return _parent; }
    size_t child_count() const { return _children.size(); }
    Node* child(size_t index) const { return index < _children.size() ? _children[index].get() : nullptr; }
    const std::vector<std::unique_ptr<Node>>& children() const { return _children; }
    int index_in_parent() const;

    // Adds a child at the end (or at index); returns it. A child that already has a parent is refused.
    Node* add_child(std::unique_ptr<Node> child);
    Node* add_child_at(std::unique_ptr<Node> child, size_t index);
    template <class T> T* add(std::unique_ptr<T> child) {
        return static_cast<T*>(add_child(std::move(child)));
    }
    template <class T, class... A> T* add_new(A&&... args) {
        return static_cast<T*>(add_child(std::make_unique<T>(std::forward<A>(args)...)));
    }
    // Takes a child out (it leaves the tree) and hands it back.
    std::unique_ptr<Node> remove_child(Node* child);
    // Moves a child to a new index (clamped); the last child draws on top.
    void move_child(Node* child, size_t to_index);
    void move_to_front(); // to the end of the parent's children
    // Moves this node under another parent, keeping its local transform.
    void reparent(Node* new_parent);

    // Relative path "A/B", ".." for the parent, or absolute from the root ("/root/A").
    Node* get_node(std::string_view path) const;
    template <class T> T* get_node_as(std::string_view path) const {
        return dynamic_cast<T*>(get_node(path));
    }
    // Depth-first search of the subtree (not this node) by name.
    Node* find_child(std::string_view name, bool recursive = true) const;
    template <class T> T* find_child_of_type(bool recursive = true) const {
        for (const auto& c : _children) {
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
            if (recursive)
                if (T* t = c->find_child_of_type<T>(true)) return t;
        }
        return nullptr;
    }
    template <class T> void collect_of_type(std::vector<T*>& out) const {
        for (const auto& c : _children) {
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
            c->collect_of_type<T>(out);
        }
    }
    std::string path() const;
    bool is_ancestor_of(const Node* other) const;

    // --- Tree ---
    SceneTree* tree() const { return _tree; }
    bool is_inside_tree() const { return _tree != nullptr; }
    bool is_node_ready() const { return _ready_done; }
    // The nearest Viewport above (or this node if it is one).
    Viewport* viewport() const;

    // --- Callbacks for subclasses ---
    virtual void on_enter_tree() {}
    virtual void on_ready() {}
    virtual void on_exit_tree() {}
    // on_process(dt) and on_physics_process(dt) are declared with the private members below: an
    // override is called by the tree and never calls Node's version.
    virtual void on_input(InputEvent& /*ev*/) {}
    virtual void on_unhandled_input(InputEvent& /*ev*/) {}

    // --- Switches (display and physics updates default on; input hooks default off) ---
    // Switching off takes effect at once, also later in a pass that is running; switching on takes
    // effect from the next pass of that kind.
    void set_process(bool on);
    bool is_processing() const { return _process; }
    void set_physics_process(bool on);
    bool is_physics_processing() const { return _physics_process; }
    void set_process_input(bool on);
    bool is_processing_input() const { return _process_input; }
    void set_process_unhandled_input(bool on);
    bool is_processing_unhandled_input() const { return _process_unhandled_input; }

    void set_process_mode(ProcessMode mode) { _process_mode = mode; }
    ProcessMode process_mode() const { return _process_mode; }
    // Inherit resolved through the parents.
    ProcessMode effective_process_mode() const;
    // Whether callbacks run now, given the tree's pause state.
    bool can_process() const;

    // --- Groups (membership ends when the node is freed; queries see nodes inside the tree) ---
    void add_to_group(std::string_view group);
    void remove_from_group(std::string_view group);
    bool is_in_group(std::string_view group) const;
    const std::vector<std::string>& groups() const { return _groups; }

    // --- Metadata ---
    void set_meta(std::string_view key, Variant value) { _meta.set(key, std::move(value)); }
    const Variant& get_meta(std::string_view key) const { return _meta.get(key); }
    Variant get_meta(std::string_view key, const Variant& def) const {
        const Variant* v = _meta.find(key);
        return v ? *v : def;
    }
    bool has_meta(std::string_view key) const { return _meta.has(key); }
    void remove_meta(std::string_view key) { _meta.erase(key); }
    const Dictionary& meta() const { return _meta; }

    // --- Deferred work ---
    // Runs fn at the end of the frame, only if this node still exists then.
    void call_deferred(std::function<void()> fn);
    // Frees at the end of the frame (a second call does nothing).
    void queue_free();
    bool is_queued_for_deletion() const { return _queued_free; }
    // Takes the node out of the tree now and makes its handles stale; see the preamble.
    void free();

    // A tween bound to this node: it stops when the node is freed and pauses with it.
    Tween* create_tween();

    // --- Properties for scene descriptions ---
    // Sets a named property from a description; false when the name is unknown or the value has the
    // wrong type. Subclasses handle their own names and defer the rest to their base.
    virtual bool set_property(std::string_view name, const Variant& value);

    // --- Signals ---
    Signal<> tree_entered;
    Signal<> ready;
    Signal<> tree_exiting;
    Signal<> tree_exited;

protected:
    // Engine-internal hooks: engine_enter_tree runs right before on_enter_tree, engine_exit_tree
    // right after on_exit_tree. Engine classes register with their world here; an override calls
    // its base class's version first.
    virtual void engine_enter_tree() {}
    virtual void engine_exit_tree() {}
    // Called after a child was added or removed or moved (for containers and draw order).
    virtual void on_children_changed() {}
    // Called when this node's parent changes (after the move).
    virtual void on_parented() {}

private:
    friend class SceneTree;

    // The display update and the physics step. These defaults only tell the tree that the class
    // has no such callback (see _no_process_callback), which is why they are private: an override
    // that called them would stop being updated.
    virtual void on_process(double dt);
    virtual void on_physics_process(double dt);

    void _propagate_enter_tree(SceneTree* tree);
    void _propagate_ready();
    void _propagate_exit_tree();
    void _invalidate_subtree();
    std::string _unique_child_name(const std::string& base);
    bool _child_name_taken(const std::string& name) const;
    void _index_name(const std::string& name, int delta);

    // Child names by count, built once a node has many children, so that adding thousands of
    // same-named children stays linear.
    struct NameIndex;
    std::unique_ptr<NameIndex> _names;

    std::string _name;
    std::vector<std::string> _groups;
    Dictionary _meta;
};

} // namespace engine

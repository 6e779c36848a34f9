/*
 * Runs the frame over a tree of nodes and keeps what callbacks request: input, timers, tweens,
 * frees and a scene change. step drives these in a fixed order, and the passes resolve nodes
 * through ids, because a callback may free nodes or reshape the tree. Two counters are shared by
 * the parts: _pass_depth delays node deletion while callbacks run, and _shape_version tells the
 * cached node lists when they must be rebuilt.
 */
#include "engine/scene/scene_tree.h"

#include "engine/core/log.h"
#include "engine/core/message_queue.h"
#include "engine/scene/node3d.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/tween.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
SceneTree*& current_tree() {
    static SceneTree* t = nullptr;
    return t;
}
} // namespace

// How many nodes ahead a pass asks for a node's memory.
constexpr size_t PREFETCH_AHEAD = 4;

// Marks a callback pass so that freed nodes are buried, not deleted, until it ends.
struct PassGuard {
    int& depth;
    // A count and not a flag, because passes nest: input dispatched from inside on_process raises
    // it from 1 to 2, and the end of the inner guard leaves 1, so burying goes on.
    explicit PassGuard(int& d) : depth(d) { ++depth; }
    ~PassGuard() { --depth; }
};

SceneTree::SceneTree() {
    _root = std::make_unique<Viewport>("root");
    _root->set_own_world_3d(true);
    _root->set_process_mode(ProcessMode::Pausable);
    // Set before the root enters, so enter and ready callbacks can already find this tree through
    // current().
    current_tree() = this;
    _root->_propagate_enter_tree(this);
    _root->_propagate_ready();
}

SceneTree::~SceneTree() {
    {
        PassGuard guard(_pass_depth);
        _root->_propagate_exit_tree();
    }
    _tweens.clear();
    _timers.clear();
    _graveyard.clear();
    _root.reset();
    MessageQueue::get().clear();
    // A tree made later may have taken the slot, and its pointer must stay.
    if (current_tree() == this) current_tree() = nullptr;
}

SceneTree* SceneTree::current() {
    return current_tree();
}

// --- The frame ---

void SceneTree::step(double frame_dt) {
    // The negated comparison also catches NaN, which compares false with everything. Such a frame
    // still runs, with zero time.
    if (!(frame_dt >= 0.0) || !std::isfinite(frame_dt)) frame_dt = 0.0;
    _process_delta = frame_dt;
    ++_process_frames;

    // 1. Input.
    {
        std::vector<InputEvent> events;
        // Events pushed by a handler land in the emptied queue and wait for the next step, so they
        // cannot keep this loop going.
        events.swap(_input_queue);
        for (InputEvent& ev : events) dispatch_input(ev);
    }

    // 2. Physics ticks.
    double tick = 1.0 / _physics_rate;
    _accumulator += frame_dt;
    // At 60 ticks a second, 0.035 s holds 2.1 ticks: two run and about 0.0017 s stays, giving a
    // fraction near 0.1. The 1e-9 lets a total that rounding left just under a whole tick count as
    // whole.
    int steps = int(std::floor(_accumulator / tick + 1e-9));
    if (steps > _max_steps) {
        steps = _max_steps;
        // With the default cap of 8 at rate 60, a one second stall asks for 60 steps, runs 8 and
        // leaves almost nothing accumulated.
        _accumulator = steps * tick; // drop the time we cannot catch up with
    }
    for (int i = 0; i < steps; ++i) {
        _accumulator -= tick;
        _physics_step(tick);
    }
    if (_accumulator < 0) _accumulator = 0;
    _interp_fraction = std::clamp(_accumulator / tick, 0.0, 1.0);

    // 3. Display update.
    _process(frame_dt);

    // 4. Flush.
    _flush();
}

// Walks depth first, parents before children. Children are pushed in reverse so that the first is
// popped first: a root holding A (with child B) and C gives root, A, B, C.
void SceneTree::_collect(std::vector<ObjectId>& out) {
    out.clear();
    std::vector<Node*> stack{_root.get()};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        out.push_back(n->object_id());
        const auto& ch = n->children();
        for (size_t i = ch.size(); i-- > 0;) stack.push_back(ch[i].get());
    }
}

// Swapping the list out leaves _order empty, which makes a nested lookup build its own. The
// version must go back with the list to _give_back_order.
std::vector<ObjectId> SceneTree::_take_order(uint64_t& version) {
    if (_order.empty() || _order_version != _shape_version) {
        _collect(_order);
        _order_version = _shape_version;
    }
    version = _order_version;
    std::vector<ObjectId> out;
    out.swap(_order);
    return out;
}

void SceneTree::_give_back_order(std::vector<ObjectId>&& order, uint64_t version) {
    // A list built for a shape the tree no longer has, or one a nested pass rebuilt meanwhile, is
    // dropped.
    if (version == _shape_version && _order.empty()) {
        _order.swap(order);
        _order_version = version;
    }
}

// --- Update lists ---

class SceneTree::ListUse {
public:
    ListUse(SceneTree& tree, UpdateKind kind) : _list(tree._lists[size_t(kind)]) {
        // The outer pass is indexing into a busy list, so it must not be rebuilt or shrunk; a
        // nested pass fills _own instead.
        if (_list.busy) {
            tree._build_list(kind, _own);
            _nodes = &_own;
            return;
        }
        if (_list.stale || _list.built_for != tree._shape_version) {
            tree._build_list(kind, _list.nodes);
            // Cleared when the list is taken, not when it is released, so a node switched on
            // during the pass marks it again and the next pass rebuilds it.
            _list.stale = false;
            _list.built_for = tree._shape_version;
        }
        _list.busy = true;
        _shared = true;
        _nodes = &_list.nodes;
    }
    ~ListUse() {
        if (_shared) _list.busy = false;
    }
    ListUse(const ListUse&) = delete;
    ListUse& operator=(const ListUse&) = delete;

    std::vector<ListEntry>& nodes() { return *_nodes; }

private:
    UpdateList& _list;
    std::vector<ListEntry> _own;
    std::vector<ListEntry>* _nodes = nullptr;
    bool _shared = false;
};

bool SceneTree::_wants(const Node& n, UpdateKind kind) {
    switch (kind) {
    case UpdateKind::Process:
        return n._process && !n._no_process_callback;
    case UpdateKind::Physics:
        return n._physics_process && !n._no_physics_callback;
    case UpdateKind::Input:
        return n._process_input;
    case UpdateKind::UnhandledInput:
        return n._process_unhandled_input;
    }
    return false;
}

void SceneTree::_build_list(UpdateKind kind, std::vector<ListEntry>& out) {
    out.clear();
    std::vector<Node*> stack{_root.get()};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (_wants(*n, kind)) out.push_back({n->object_id(), n});
        const auto& ch = n->children();
        for (size_t i = ch.size(); i-- > 0;) stack.push_back(ch[i].get());
    }
}

// Calls the update callbacks and compacts the list on the way. With A, B, C and B switched off, C
// moves to slot 1 and the list shrinks to two; B returns through a rebuild once it is switched on
// again.
void SceneTree::_update_pass(UpdateKind kind, double dt) {
    ListUse use(*this, kind);
    std::vector<ListEntry>& nodes = use.nodes();
    const bool physics = kind == UpdateKind::Physics;
    // The nodes still wanted move down over those dropped; the list does not change otherwise while
    // the pass holds it.
    size_t kept = 0;
    for (size_t i = 0; i < nodes.size(); ++i) {
        // A node's first cache line is asked for a few turns early: in a large tree the nodes are
        // not in the caches, and their ids say nothing of where they lie.
        if (i + PREFETCH_AHEAD < nodes.size()) __builtin_prefetch(nodes[i + PREFETCH_AHEAD].ahead);
        const ListEntry e = nodes[i];
        auto* n = static_cast<Node*>(Object::from_id(e.id));
        if (!n || n->_tree != this) continue;
        const bool wanted = physics ? n->_physics_process && !n->_no_physics_callback
                                    : n->_process && !n->_no_process_callback;
        if (!wanted) continue;
        if (kept != i) nodes[kept] = e; // written only once a node was dropped before it
        ++kept;
        // A node that may not run now keeps its place: set_pause does not mark the lists stale, so
        // a node dropped here would be missing after unpausing.
        if (!n->can_process()) continue;
        if (physics)
            n->on_physics_process(dt);
        else
            n->on_process(dt);
    }
    nodes.resize(kept);
}

// Goes through the list backwards, so children get the event before their parents and later
// siblings before earlier ones, until one marks it handled. It leaves the list as it is and only
// skips nodes that no longer want the event.
bool SceneTree::_input_pass(UpdateKind kind, const std::vector<ListEntry>& nodes, InputEvent& ev) {
    for (size_t i = nodes.size(); i-- > 0;) {
        auto* n = static_cast<Node*>(Object::from_id(nodes[i].id));
        if (!n || n->_tree != this || !_wants(*n, kind) || !n->can_process()) continue;
        if (kind == UpdateKind::Input)
            n->on_input(ev);
        else
            n->on_unhandled_input(ev);
        if (ev.handled) return true;
    }
    return false;
}

void SceneTree::_physics_step(double dt) {
    PassGuard guard(_pass_depth);
    _in_physics = true;
    ++_physics_frames;
    physics_frame.emit();

    // The end of the last tick becomes the start of this one before the node callbacks move
    // anything. The matching loop at the end stores the new transforms, so the pair spans one
    // tick.
    for (ObjectId id : _interpolated) {
        if (auto* n = static_cast<Node3D*>(Object::from_id(id))) n->_interp_prev = n->_interp_curr;
    }

    _update_pass(UpdateKind::Physics, dt);

    if (!_paused) {
        std::vector<std::shared_ptr<World3D>> worlds;
        // The strong references keep each world alive through both loops even if a callback drops
        // its last owner, and a world registered meanwhile does not disturb them.
        for (auto& w : _worlds)
            if (auto s = w.lock()) worlds.push_back(s);
        for (auto& w : worlds) w->physics_step(dt);
        for (auto& w : worlds) w->after_physics_step();
    }

    _advance_timers(dt, true);
    _advance_tweens(dt, true);

    for (ObjectId id : _interpolated) {
        if (auto* n = static_cast<Node3D*>(Object::from_id(id))) n->_interp_curr = n->global_transform();
    }
    _in_physics = false;
}

void SceneTree::_process(double dt) {
    PassGuard guard(_pass_depth);
    process_frame.emit();
    _update_pass(UpdateKind::Process, dt);
    _advance_timers(dt, false);
    _advance_tweens(dt, false);
}

// Counts down the timers of one clock, display or physics. Due callbacks are first moved out and
// the list cleaned, then they run, so they can add or cancel timers without disturbing the walk.
void SceneTree::_advance_timers(double dt, bool physics) {
    // Timers added by a callback start counting from the next update.
    size_t count = _timers.size();
    std::vector<std::function<void()>> due;
    for (size_t i = 0; i < count && i < _timers.size(); ++i) {
        Timer& t = _timers[i];
        if (t.fn == nullptr) continue;
        if (t.options.physics != physics) continue;
        if (t.has_owner) {
            Object* o = Object::from_id(t.owner);
            if (!o) {
                t.fn = nullptr;
                continue;
            }
        }
        if (_paused && !t.options.process_always) {
            // An owner that runs while paused keeps its timers running as well.
            auto* owner = t.has_owner ? dynamic_cast<Node*>(Object::from_id(t.owner)) : nullptr;
            if (!owner || !owner->can_process()) continue;
        }
        bool fire = false;
        if (t.frames > 0) {
            // Frame waits ignore dt: a count of 2 drops to 1 on one update and fires at 0 on the
            // next.
            fire = --t.frames == 0;
        } else {
            t.remaining -= dt;
            // Taking 0.1 from 1.0 ten times leaves about 1.4e-16, not 0; the tolerance fires the
            // timer on the tenth update and not the eleventh.
            fire = t.remaining <= 1e-9;
        }
        if (fire) {
            due.push_back(std::move(t.fn));
            t.fn = nullptr;
        }
    }
    std::erase_if(_timers, [](const Timer& t) { return t.fn == nullptr; });
    for (auto& fn : due) fn();
}

// Tweens sit behind unique_ptr, so one created by a callback may make the vector grow without
// moving the tween being advanced. It starts with the next update, since count was read before.
void SceneTree::_advance_tweens(double dt, bool physics) {
    size_t count = _tweens.size();
    for (size_t i = 0; i < count && i < _tweens.size(); ++i) {
        Tween* tw = _tweens[i].get();
        if (tw->_has_bound && !tw->_bound.get()) tw->_dead = true; // its node is gone
        if (tw->_dead || tw->_manual || tw->_physics != physics) continue;
        if (!tw->_can_run(_paused)) continue;
        if (!tw->_advance(dt)) tw->_dead = true;
    }
    std::erase_if(_tweens, [](const std::unique_ptr<Tween>& t) { return t->_dead; });
}

void SceneTree::_flush() {
    {
        PassGuard guard(_pass_depth);
        // Deferred calls run first, so nodes they queue for freeing go in this same flush.
        MessageQueue::get().flush();
        std::vector<ObjectId> frees;
        frees.swap(_queued_free);
        for (ObjectId id : frees) {
            if (auto* n = static_cast<Node*>(Object::from_id(id))) n->free();
        }
    }
    _free_graveyard();
    if (_change_pending) _do_scene_change();
    _free_graveyard();
}

void SceneTree::_bury(std::unique_ptr<Node> n) {
    if (_pass_depth > 0) {
        _graveyard.push_back(std::move(n));
    }
    // Otherwise n is deleted on return.
}

void SceneTree::_free_graveyard() {
    // Destructors may bury more nodes. These land in the emptied _graveyard, not in the vector
    // being cleared, and the loop repeats until none are left.
    while (!_graveyard.empty()) {
        std::vector<std::unique_ptr<Node>> g;
        g.swap(_graveyard);
        PassGuard guard(_pass_depth); // destructors that free more nodes bury them here
        g.clear();
    }
}

// --- Physics timing ---

void SceneTree::set_physics_ticks_per_second(int rate) {
    if (rate < 1) {
        log_warn("physics rate {} is not positive; keeping {}", rate, _physics_rate);
        return;
    }
    // Keep the fraction of a tick that is already accumulated.
    double frac = _accumulator * _physics_rate;
    _physics_rate = rate;
    // 0.01 s at rate 60 is 0.6 of a tick; at rate 30 it becomes 0.02 s, which is again 0.6.
    _accumulator = frac / rate;
}

void SceneTree::set_max_physics_steps_per_frame(int steps) {
    _max_steps = std::max(1, steps);
}

void SceneTree::set_pause(bool paused) {
    _paused = paused;
}

// --- Input ---

void SceneTree::push_input(InputEvent ev) {
    _input_queue.push_back(std::move(ev));
}

void SceneTree::add_input_observer(const Object* owner, std::function<void(const InputEvent&)> fn) {
    // has_owner tells an entry without an owner, which stays, from one whose owner has died, which
    // dispatch_input erases.
    _observers.push_back({owner ? owner->object_id() : ObjectId{}, owner != nullptr, std::move(fn)});
}

void SceneTree::add_input_hook(const Object* owner, int priority, std::function<bool(InputEvent&)> fn) {
    Hook h{owner ? owner->object_id() : ObjectId{}, owner != nullptr, priority, _hook_order++, std::move(fn)};
    // The new hook has the highest order so far, so it lands last among equals: adding 10 to 0,
    // 10, 20 gives 0, 10, new 10, 20.
    auto pos = std::upper_bound(_hooks.begin(), _hooks.end(), h, [](const Hook& a, const Hook& b) {
        return a.priority < b.priority || (a.priority == b.priority && a.order < b.order);
    });
    _hooks.insert(pos, std::move(h));
}

void SceneTree::dispatch_input(InputEvent& ev) {
    PassGuard guard(_pass_depth);
    std::erase_if(_observers, [](const Observer& o) { return o.has_owner && !Object::is_alive(o.owner); });
    std::erase_if(_hooks, [](const Hook& h) { return h.has_owner && !Object::is_alive(h.owner); });

    // A callback may add observers and make the vector reallocate, so a copy is walked. Owners are
    // checked again in the loop because an earlier callback may have freed one.
    std::vector<Observer> observers = _observers;
    for (auto& o : observers) {
        if (o.has_owner && !Object::is_alive(o.owner)) continue;
        o.fn(ev);
    }
    if (ev.handled) return;

    std::vector<Hook> hooks = _hooks;
    for (auto& h : hooks) {
        if (h.has_owner && !Object::is_alive(h.owner)) continue;
        if (h.fn(ev) || ev.handled) {
            ev.handled = true;
            return;
        }
    }

    // Both node stages see the tree as it stood when the event reached them.
    ListUse input(*this, UpdateKind::Input);
    ListUse unhandled(*this, UpdateKind::UnhandledInput);
    if (_input_pass(UpdateKind::Input, input.nodes(), ev)) return;
    if (_root->gui_input_handler && _root->gui_input_handler(ev)) ev.handled = true;
    if (ev.handled) return;
    _input_pass(UpdateKind::UnhandledInput, unhandled.nodes(), ev);
}

// --- Scenes ---

void SceneTree::change_scene(std::string path, std::function<void(Node&)> setup) {
    _change_pending = true;
    _change_path = std::move(path);
    _change_setup = std::move(setup);
    // Drops the builder of an earlier request, because _do_scene_change prefers a builder to a
    // path.
    _change_build = nullptr;
}

void SceneTree::change_scene_to(std::function<std::unique_ptr<Node>()> build, std::string path) {
    _change_pending = true;
    _change_path = std::move(path);
    _change_setup = nullptr;
    _change_build = std::move(build);
}

Node* SceneTree::set_current_scene(std::unique_ptr<Node> scene, std::string path) {
    if (Node* old = _current_scene.get()) old->free();
    _free_graveyard();
    if (!scene) {
        _current_scene.reset();
        _current_scene_path.clear();
        return nullptr;
    }
    _current_scene_path = std::move(path);
    Node* s = _root->add_child(std::move(scene));
    _current_scene = WeakRef<Node>(s);
    return s;
}

void SceneTree::_do_scene_change() {
    // The request is cleared and moved into locals first, so a change asked for by build, setup or
    // the entering scene is kept for a later flush.
    _change_pending = false;
    std::string path = std::move(_change_path);
    auto setup = std::move(_change_setup);
    auto build = std::move(_change_build);
    _change_setup = nullptr;
    _change_build = nullptr;

    std::unique_ptr<Node> scene;
    if (build) {
        scene = build();
    } else {
        scene = SceneLoader::get().instantiate(path);
    }
    if (!scene) {
        log_error("could not load scene '{}'", path);
        if (on_scene_load_failed) on_scene_load_failed(path);
        // The old scene has not been touched yet, so it stays current. A builder that returns null
        // ends here too.
        return;
    }
    if (setup) setup(*scene);
    set_current_scene(std::move(scene), path);
}

// --- Groups ---

std::vector<Node*> SceneTree::get_nodes_in_group(std::string_view group) {
    std::vector<Node*> out;
    uint64_t version = 0;
    std::vector<ObjectId> order = _take_order(version);
    for (ObjectId id : order) {
        auto* n = static_cast<Node*>(Object::from_id(id));
        if (n && n->is_in_group(group)) out.push_back(n);
    }
    _give_back_order(std::move(order), version);
    return out;
}

// Walks the tree directly and stops at the first match, without using the cached order.
Node* SceneTree::get_first_node_in_group(std::string_view group) {
    std::vector<Node*> stack{_root.get()};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        if (n->is_in_group(group)) return n;
        const auto& ch = n->children();
        for (size_t i = ch.size(); i-- > 0;) stack.push_back(ch[i].get());
    }
    return nullptr;
}

size_t SceneTree::count_nodes_in_group(std::string_view group) {
    return get_nodes_in_group(group).size();
}

// --- Timers ---

TimerHandle SceneTree::create_timer(const Object* owner, double seconds, std::function<void()> fn,
                                    TimerOptions options) {
    // Ids are incremented before use and start at 1, which leaves 0 for an empty TimerHandle.
    Timer t{++_next_timer_id, owner ? owner->object_id() : ObjectId{}, owner != nullptr, seconds, 0, options,
            std::move(fn)};
    _timers.push_back(std::move(t));
    return TimerHandle{_next_timer_id};
}

// Shares the timer list: a positive frames value selects counting updates, and the 0.0 seconds go
// unused. n below 1 is raised to 1, since 0 would turn the entry into a timed one.
TimerHandle SceneTree::wait_frames(const Object* owner, int n, std::function<void()> fn) {
    Timer t{++_next_timer_id, owner ? owner->object_id() : ObjectId{},
            owner != nullptr, 0.0,
            std::max(1, n),   TimerOptions{},
            std::move(fn)};
    _timers.push_back(std::move(t));
    return TimerHandle{_next_timer_id};
}

void SceneTree::cancel_timer(TimerHandle h) {
    // Only empties the callback; the next timer update erases the entry. An unknown id matches
    // nothing.
    for (Timer& t : _timers)
        if (t.id == h.id) t.fn = nullptr;
}

bool SceneTree::is_timer_active(TimerHandle h) const {
    for (const Timer& t : _timers)
        if (t.id == h.id) return t.fn != nullptr && (!t.has_owner || Object::is_alive(t.owner));
    return false;
}

// --- Tweens ---

Tween* SceneTree::create_tween(Node* owner) {
    // The tree owns the tween, so the returned pointer is valid only until a tween update erases
    // it as dead.
    _tweens.push_back(std::make_unique<Tween>(owner));
    return _tweens.back().get();
}

// --- Quit ---

void SceneTree::quit(int code) {
    // Only records the request; step does not read it, so the caller's loop has to.
    _quit = true;
    _exit_code = code;
}

// --- Worlds and bookkeeping ---

void SceneTree::register_world(const std::shared_ptr<World3D>& world) {
    for (auto& w : _worlds)
        if (w.lock() == world) return;
    std::erase_if(_worlds, [](const std::weak_ptr<World3D>& w) { return w.expired(); });
    // Held weakly, so registering a world does not keep it alive.
    _worlds.push_back(world);
}

void SceneTree::unregister_world(const World3D* world) {
    std::erase_if(_worlds, [&](const std::weak_ptr<World3D>& w) {
        auto s = w.lock();
        return !s || s.get() == world;
    });
}

void SceneTree::_node_entered(Node* n) {
    node_added.emit(n);
}

void SceneTree::_node_exiting(Node* n) {
    node_removed.emit(n);
}

void SceneTree::_register_interpolated(Node3D* n) {
    if (n->_interp_registered) return;
    n->_interp_registered = true;
    _interpolated.push_back(n->object_id());
    n->reset_physics_interpolation();
}

void SceneTree::_unregister_interpolated(Node3D* n) {
    if (!n->_interp_registered) return;
    n->_interp_registered = false;
    ObjectId id = n->object_id();
    std::erase(_interpolated, id);
}

} // namespace engine

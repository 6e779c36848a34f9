// SceneTree: owns the root viewport and runs the frame.
//
// One call of step(frame_dt) is one drawn image without the drawing (DESIGN: main loop):
//   1. dispatch queued input: observers, hooks by priority, nodes' on_input, the interface,
//      then unhandled input;
//   2. fixed physics steps: n = floor(accumulated time * rate), at most max_physics_steps; excess
//      time is dropped when capped. Each step: remember interpolated transforms, on_physics_process
//      in tree order, step every world's extensions, then their after-step hooks;
//   3. display update: on_process in tree order, then timers, frame waits and tweens;
//   4. flush: deferred calls, queued frees, then a pending scene change (the last request wins).
// Rendering then uses physics_interpolation_fraction().
//
// Glossary: a *frame* is one drawn image (step call); a *tick* is one physics step.
//
// Singletons (Game, Sfx, Net) are nodes added under root before the first scene; they stay
// across scene changes.
#pragma once

#include "engine/core/input_event.h"
#include "engine/core/signal.h"
#include "engine/scene/node.h"
#include "engine/scene/viewport.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Tween;
class Node3D;
class World3D;

struct TimerHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

struct TimerOptions {
    bool process_always = false; // counts down while the tree is paused
    bool physics = false;        // counts physics ticks' time instead of display time
};

class SceneTree {
public:
    SceneTree();
    ~SceneTree();
    SceneTree(const SceneTree&) = delete;
    SceneTree& operator=(const SceneTree&) = delete;

    // The tree created most recently and still alive (the program has one; tests make their own).
    static SceneTree* current();

    Viewport* root() const { return _root.get(); }

    // --- The frame ---
    void step(double frame_dt);
    uint64_t process_frames() const { return _process_frames; } // display frames started
    uint64_t physics_frames() const { return _physics_frames; } // ticks started
    bool is_in_physics_step() const { return _in_physics; }
    // Time of the current frame and tick.
    double process_delta() const { return _process_delta; }
    double physics_delta() const { return 1.0 / _physics_rate; }

    // --- Physics timing ---
    void set_physics_ticks_per_second(int rate);
    int physics_ticks_per_second() const { return _physics_rate; }
    void set_max_physics_steps_per_frame(int steps);
    int max_physics_steps_per_frame() const { return _max_steps; }
    // 0..1: how far the display is between the last two ticks.
    double physics_interpolation_fraction() const { return _interp_fraction; }
    void set_physics_interpolation(bool on) { _physics_interpolation = on; }
    bool is_physics_interpolation_enabled() const { return _physics_interpolation; }

    // --- Pause ---
    void set_pause(bool paused);
    bool is_paused() const { return _paused; }

    // --- Input ---
    // Queues an event for the next step (window events and injected ones travel the same road).
    void push_input(InputEvent ev);
    // Routes an event now through every stage.
    void dispatch_input(InputEvent& ev);
    // Observers see every event first and never consume it (the action map, touch observers).
    void add_input_observer(const Object* owner, std::function<void(const InputEvent&)> fn);
    // Hooks run after observers by ascending priority (ties: order of adding) and may consume.
    // Priorities in use: 0 key capture and focused text fields, 10 global keys, 20 match overlay.
    void add_input_hook(const Object* owner, int priority, std::function<bool(InputEvent&)> fn);

    // --- Scenes ---
    Node* current_scene() const { return _current_scene.get(); }
    const std::string& current_scene_path() const { return _current_scene_path; }
    // Changes the scene at the end of this frame; setup runs on the new scene after it is built and
    // before it enters the tree. A second request in the same frame replaces the first.
    void change_scene(std::string path, std::function<void(Node&)> setup = {});
    // Same with a scene built in code.
    void change_scene_to(std::function<std::unique_ptr<Node>()> build, std::string path = {});
    // Makes a node the current scene at once (start-up, tests).
    Node* set_current_scene(std::unique_ptr<Node> scene, std::string path = {});
    // Called with the path when loading a scene by path fails (the old scene stays).
    std::function<void(const std::string&)> on_scene_load_failed;

    // --- Groups ---
    std::vector<Node*> get_nodes_in_group(std::string_view group);
    Node* get_first_node_in_group(std::string_view group);
    size_t count_nodes_in_group(std::string_view group);

    // --- Timers and waits (cancelled when their owner is freed; owner may be null) ---
    TimerHandle create_timer(const Object* owner, double seconds, std::function<void()> fn,
                             TimerOptions options = {});
    void cancel_timer(TimerHandle h);
    bool is_timer_active(TimerHandle h) const;
    // Runs fn after n display updates (n = 1: at the end of the next frame's update).
    TimerHandle wait_frames(const Object* owner, int n, std::function<void()> fn);

    // --- Tweens ---
    // A tween bound to owner (stops with it); owner may be null (runs until done or killed).
    Tween* create_tween(Node* owner);
    size_t tween_count() const { return _tweens.size(); }

    // --- Quit ---
    void quit(int code = 0);
    bool is_quit_requested() const { return _quit; }
    int exit_code() const { return _exit_code; }

    // --- Worlds (stepped after each tick) ---
    void register_world(const std::shared_ptr<World3D>& world);
    void unregister_world(const World3D* world);

    // Signals
    Signal<Node*> node_added;   // every node that enters the tree
    Signal<Node*> node_removed; // every node about to leave it
    Signal<> process_frame;     // at the start of each display update
    Signal<> physics_frame;     // at the start of each tick

private:
    friend class Node;
    friend class Node3D;

    struct Timer {
        uint64_t id;
        ObjectId owner;
        bool has_owner;
        double remaining;
        int frames; // > 0 for frame waits
        TimerOptions options;
        std::function<void()> fn;
    };
    struct Observer {
        ObjectId owner;
        bool has_owner;
        std::function<void(const InputEvent&)> fn;
    };
    struct Hook {
        ObjectId owner;
        bool has_owner;
        int priority;
        uint64_t order;
        std::function<bool(InputEvent&)> fn;
    };

    // The nodes one kind of pass visits, in tree order: those whose switch for it is on (and, for
    // the updates, whose class has the callback). A list is built by walking the tree after its
    // shape changed or after a node switched that pass on; a display or physics pass drops the
    // nodes it finds switched off, gone or without the callback as it goes, so a node that left
    // costs at most one more visit.
    enum class UpdateKind : uint8_t { Process, Physics, Input, UnhandledInput };
    // The node is resolved through its id; the pointer beside it only lets a pass fetch a node's
    // memory ahead of its turn (it may be stale by then, and is never read through).
    struct ListEntry {
        ObjectId id;
        const void* ahead;
    };
    struct UpdateList {
        std::vector<ListEntry> nodes;
        uint64_t built_for = 0; // the shape the list was walked for
        bool stale = true;      // a node switched this pass on since
        bool busy = false;      // a pass walks it (a pass of the same kind inside it walks its own)
    };
    // Lends a pass the list of its kind, up to date; a nested pass of the same kind gets a fresh
    // one of its own.
    class ListUse;
    static bool _wants(const Node& n, UpdateKind kind);
    void _build_list(UpdateKind kind, std::vector<ListEntry>& out);
    void _update_switched_on(UpdateKind kind) { _lists[size_t(kind)].stale = true; }
    void _update_pass(UpdateKind kind, double dt);
    bool _input_pass(UpdateKind kind, const std::vector<ListEntry>& nodes, InputEvent& ev);

    void _physics_step(double dt);
    void _process(double dt);
    void _advance_timers(double dt, bool physics);
    void _advance_tweens(double dt, bool physics);
    void _flush();
    void _do_scene_change();
    void _collect(std::vector<ObjectId>& out);
    // Every node in tree order, for group lookups. The list is kept between lookups and walked anew
    // only after the tree's shape changed. A lookup takes the list and gives it back when done; one
    // nested inside it builds its own.
    std::vector<ObjectId> _take_order(uint64_t& version);
    void _give_back_order(std::vector<ObjectId>&& order, uint64_t version);
    void _shape_changed() {
        ++_shape_version;
        _groups_dirty = true;
    }
    void _node_entered(Node* n);
    void _node_exiting(Node* n);
    void _bury(std::unique_ptr<Node> n);
    void _free_graveyard();
    void _register_interpolated(Node3D* n);
    void _unregister_interpolated(Node3D* n);

    std::unique_ptr<Viewport> _root;
    WeakRef<Node> _current_scene;
    std::string _current_scene_path;

    // Pending scene change
    bool _change_pending = false;
    std::string _change_path;
    std::function<void(Node&)> _change_setup;
    std::function<std::unique_ptr<Node>()> _change_build;

    std::vector<InputEvent> _input_queue;
    std::vector<Observer> _observers;
    std::vector<Hook> _hooks;
    uint64_t _hook_order = 0;

    std::vector<Timer> _timers;
    uint64_t _next_timer_id = 0;
    std::vector<std::unique_ptr<Tween>> _tweens;

    std::vector<ObjectId> _queued_free;
    std::vector<std::unique_ptr<Node>> _graveyard;
    int _pass_depth = 0; // > 0 while a callback pass runs (frees are buried, not deleted)

    std::vector<ObjectId> _interpolated;
    std::vector<std::weak_ptr<World3D>> _worlds;

    UpdateList _lists[4];         // by UpdateKind
    std::vector<ObjectId> _order; // empty while a pass holds it
    uint64_t _order_version = 0;  // the shape _order was built for
    uint64_t _shape_version = 1;  // moves on when a node enters, leaves or moves among its siblings
    double _accumulator = 0.0;
    double _interp_fraction = 0.0;
    double _process_delta = 0.0;
    int _physics_rate = 60;
    int _max_steps = 8;
    bool _physics_interpolation = true;
    bool _paused = false;
    bool _in_physics = false;
    bool _quit = false;
    int _exit_code = 0;
    uint64_t _process_frames = 0;
    uint64_t _physics_frames = 0;
    bool _groups_dirty = true;
};

} // namespace engine

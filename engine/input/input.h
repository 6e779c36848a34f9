// Input: the action map's live state, pointer mode and vibration, for one SceneTree.
//
// One Input per SceneTree (the program has one; tests make their own). It registers an input
// observer on the tree, so every event the tree dispatches (device events, events injected by code,
// synthetic action events) updates the action state before any hook or node sees it. Input::current()
// is the one created most recently and still alive. An Input must not outlive its tree.
//
// Device events enter through parse_input_event(), which queues them on the tree and adds the
// emulated twins (mouse from touch, touch from mouse) when those are switched on.
//
// Glossary: a *frame* is one drawn image (SceneTree::step), a *tick* one physics step.
//
// Edges ("just pressed", "just released") are stamped with both counters, so each is seen exactly
// once by the display update and once by the physics step:
//   - asked in on_process, just_pressed is true in the display update of the frame whose input
//     stage saw the press (a change made later in a frame, e.g. from on_process, counts for the
//     next frame, so every node sees it in the same update);
//   - asked in on_physics_process, it is true in the first tick after the press, however many
//     frames pass before that tick. A press and a release within one frame are both seen by the
//     next tick (just_pressed and just_released true, held false).
//
// Held state: an action is held while its strength is above its dead zone. Its strength is the
// largest of its sources: 1 while any bound key or button is down, and the strength last given by
// an injected action event or set_action_strength(). A bound key releases the action when it comes
// up even if the binding changed meanwhile, so rebinding never leaves an action stuck. Losing the
// window focus or the app going to the background releases every key and button.
//
// Threading: main thread only.
#pragma once

#include "engine/core/input_event.h"
#include "engine/core/object.h"
#include "engine/input/input_device.h"
#include "engine/input/input_map.h"

#include <cstdint>
#include <glm/vec2.hpp>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class SceneTree;

class Input : public Object {
public:
    // device: the platform twin (SDL); null gives a NullInputDevice.
    explicit Input(SceneTree& tree, std::unique_ptr<InputDevice> device = nullptr);
    ~Input() override;

    static Input* current();

    InputMap& map() { return _map; }
    const InputMap& map() const { return _map; }

    // --- Events ---
    // Queues a device event on the tree, followed by its emulated twin when one applies.
    void parse_input_event(const InputEvent& ev);

    // Presses an action from code with a strength (0..1), as a synthetic event that travels the
    // whole input chain from the next input stage on.
    void action_press(std::string_view action, float strength = 1.0f);
    void action_release(std::string_view action);
    // Sets an action's code-driven strength at once, without an event (0 releases it).
    void set_action_strength(std::string_view action, float strength);

    // --- Action state (missing actions read as released, with one warning per name) ---
    bool is_action_pressed(std::string_view action) const;
    bool is_action_just_pressed(std::string_view action) const;
    bool is_action_just_released(std::string_view action) const;
    // 0 at or below the dead zone, rising to 1 at full strength.
    float get_action_strength(std::string_view action) const;
    // The strength before the dead zone.
    float get_action_raw_strength(std::string_view action) const;
    // (pos_x - neg_x, pos_y - neg_y) from raw strengths, zero while its length is at or below the
    // dead zone, then rescaled from the dead zone's edge and kept to length 1. dead_zone < 0 takes
    // the mean dead zone of the four actions.
    glm::vec2 get_vector(std::string_view neg_x, std::string_view pos_x, std::string_view neg_y,
                         std::string_view pos_y, float dead_zone = -1.0f) const;

    // --- Devices ---
    bool is_physical_key_pressed(Key key) const;

    void set_mouse_mode(MouseMode mode);
    MouseMode mouse_mode() const { return _mouse_mode; }
    // Vibrates for duration_ms (capped at MAX_VIBRATION_MS) at amplitude 0..1; nothing for a
    // duration or amplitude of 0 or less.
    void vibrate(int duration_ms, float amplitude = 0.5f);
    static constexpr int MAX_VIBRATION_MS = 5000;

    void set_device(std::unique_ptr<InputDevice> device);
    InputDevice* device() const { return _device.get(); }

    // Phones: the first finger down also acts as the left mouse button (events marked
    // emulated_from_touch); later fingers do not. Default off.
    void set_emulate_mouse_from_touch(bool on);
    bool is_emulating_mouse_from_touch() const { return _emulate_mouse_from_touch; }
    // Desktops: the left mouse button also acts as touch index 0 (press, drag, release). Default off.
    void set_emulate_touch_from_mouse(bool on);
    bool is_emulating_touch_from_mouse() const { return _emulate_touch_from_mouse; }

private:
    struct Source {
        bool mouse;   // a mouse button, else a key
        int32_t code; // key code or button index
        bool operator==(const Source&) const = default;
    };
    static constexpr uint64_t NEVER = UINT64_MAX;
    struct ActionState {
        uint64_t serial = 0;         // InputMap::action_serial of the action this state belongs to
        std::vector<Source> sources; // bound keys and buttons that are down
        float code_strength = 0.0f;  // from action events and set_action_strength
        float raw = 0.0f;
        bool held = false;
        uint64_t pressed_frame = NEVER, pressed_tick = NEVER;
        uint64_t released_frame = NEVER, released_tick = NEVER;
    };

    void _on_event(const InputEvent& ev);
    void _press_source(const InputEvent& ev, Source src);
    void _release_source(Source src);
    void _release_devices();
    ActionState* _state(std::string_view action);
    const ActionState& _peek(std::string_view action) const;
    void _refresh(ActionState& s, float dead_zone);
    void _warn_missing(std::string_view action) const;

    SceneTree* _tree;
    std::unique_ptr<InputDevice> _device;
    InputMap _map;
    std::map<std::string, ActionState, std::less<>> _states;
    mutable std::set<std::string, std::less<>> _warned;

    std::vector<Key> _keys_down;
    uint64_t _display_frame = 0; // the last frame whose display update has begun

    MouseMode _mouse_mode = MouseMode::Visible;
    bool _emulate_mouse_from_touch = false;
    bool _emulate_touch_from_mouse = false;
    int _mouse_touch_index = -1;    // the finger acting as the mouse, -1 for none
    bool _touch_from_mouse = false; // the left button is down and acting as a finger
};

} // namespace engine

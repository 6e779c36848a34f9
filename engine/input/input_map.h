// InputMap: named actions and the events that trigger them.
//
// An action has a dead zone and a list of bound events. A bound event is a key (by physical code,
// or by logical code when the physical one is None) or a mouse button by index (the wheel steps are
// buttons 4 to 7). The map is plain data: the game rebuilds it from its bindings at any time
// (erase an action's events, add the new ones); the held state lives in Input.
//
// Matching: a key binding matches a key event with the same code whose modifiers include the
// binding's (a binding without modifiers matches whatever else is held; `exact` asks for the same
// modifiers). A mouse binding matches a button event with the same index, emulated or not. An
// injected action event (InputEventType::Action) matches the action of its name.
//
// Dead zone: how much strength an action needs before it counts as held, 0..1. The default is 0:
// keys and buttons are all or nothing, and the analog strengths code sets (touch sticks) come with
// their own dead zone already applied, so a second one would only swallow small deflections.
//
// Threading: main thread only.
#pragma once

#include "engine/core/input_event.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class InputMap {
public:
    static constexpr float DEFAULT_DEAD_ZONE = 0.0f;

    // --- Actions ---
    // Creates an action; false (and a warning) when it exists already or the name is empty.
    bool add_action(std::string_view action, float dead_zone = DEFAULT_DEAD_ZONE);
    void erase_action(std::string_view action);
    bool has_action(std::string_view action) const;
    std::vector<std::string> actions() const; // names in alphabetical order
    void clear();

    void action_set_dead_zone(std::string_view action, float dead_zone); // clamped to 0..1
    float action_get_dead_zone(std::string_view action) const;           // 0 for a missing action

    // --- Bound events ---
    // Binds a key or mouse-button event (other kinds are refused with a warning). Binding the same
    // key or button twice keeps one. Only the identifying fields are kept (codes, modifiers, index).
    bool action_add_event(std::string_view action, const InputEvent& ev);
    void action_erase_event(std::string_view action, const InputEvent& ev);
    void action_erase_events(std::string_view action);
    bool action_has_event(std::string_view action, const InputEvent& ev) const;
    // The bound events in the order they were added (empty for a missing action).
    const std::vector<InputEvent>& action_get_events(std::string_view action) const;

    // --- Matching ---
    bool event_is_action(const InputEvent& ev, std::string_view action, bool exact = false) const;
    // A matching press (echoes only when allowed); for an injected action event, a press whose
    // strength is above the dead zone.
    bool event_is_action_pressed(const InputEvent& ev, std::string_view action, bool allow_echo = false,
                                 bool exact = false) const;
    bool event_is_action_released(const InputEvent& ev, std::string_view action, bool exact = false) const;

    // Whether one bound event matches ev.
    static bool binding_matches(const InputEvent& binding, const InputEvent& ev, bool exact = false);

    // Changes each time an action is created, so a state kept for an erased action is not revived
    // by a new action of the same name (0 for a missing action).
    uint64_t action_serial(std::string_view action) const;

private:
    struct Action {
        float dead_zone = DEFAULT_DEAD_ZONE;
        uint64_t serial = 0;
        std::vector<InputEvent> events;
    };
    friend class Input; // walks every action when an event arrives

    const Action* _find(std::string_view action) const;
    Action* _find(std::string_view action);

    std::map<std::string, Action, std::less<>> _actions;
    uint64_t _next_serial = 0;
};

} // namespace engine

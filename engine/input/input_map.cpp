/*
 * Stores named actions with their dead zones and bindings, and tests events against them. Bindings
 * are reduced to their identifying fields before they are stored, compared or erased, so an event
 * straight from a device can be used as a binding. Matching an event is looser than comparing
 * bindings: by default extra modifiers are allowed. Each action also carries a serial that lets
 * Input notice when a name has been erased and added again. Unknown names give neutral results,
 * and only the adding methods log a warning.
 */
#include "engine/input/input_map.h"

#include "engine/core/log.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// NaN and infinities take the default, while finite values are clamped: 7 becomes 1. At 1 an
// action can never be held, since strength stops at 1 and must exceed the dead zone.
float clamp_dead_zone(float dz) {
    if (!std::isfinite(dz)) return InputMap::DEFAULT_DEAD_ZONE;
    return std::clamp(dz, 0.0f, 1.0f);
}

// The fields that identify a binding; everything else of the given event is dropped.
bool normalise_binding(const InputEvent& ev, InputEvent& out) {
    out = InputEvent{};
    out.pressed = true;
    out.strength = 1.0f;
    if (ev.type == InputEventType::Key) {
        if (ev.physical == Key::None && ev.logical == Key::None) return false;
        out.type = InputEventType::Key;
        out.physical = ev.physical;
        // The logical key is kept only when there is no physical one, so the same physical key
        // gives the same binding whatever character it types.
        out.logical = ev.physical == Key::None ? ev.logical : Key::None;
        out.modifiers = ev.modifiers;
        return true;
    }
    if (ev.type == InputEventType::MouseButton) {
        if (ev.button <= 0) return false;
        out.type = InputEventType::MouseButton;
        out.button = ev.button;
        return true;
    }
    return false;
}

// Expects both sides normalised. Modifiers are part of the identity, so S and Ctrl+S are two
// bindings.
bool same_binding(const InputEvent& a, const InputEvent& b) {
    return a.type == b.type && a.physical == b.physical && a.logical == b.logical &&
           a.modifiers == b.modifiers && a.button == b.button;
}

} // namespace

const InputMap::Action* InputMap::_find(std::string_view action) const {
    auto it = _actions.find(action);
    return it == _actions.end() ? nullptr : &it->second;
}

InputMap::Action* InputMap::_find(std::string_view action) {
    auto it = _actions.find(action);
    return it == _actions.end() ? nullptr : &it->second;
}

bool InputMap::add_action(std::string_view action, float dead_zone) {
    if (action.empty()) {
        log_warn("InputMap: an action needs a name");
        return false;
    }
    if (_find(action)) {
        log_warn("InputMap: action '{}' exists already; erase it first to recreate it", action);
        return false;
    }
    Action a;
    a.dead_zone = clamp_dead_zone(dead_zone);
    // The counter is not reset by erase_action or clear(), so a recreated action gets a new serial
    // and Input drops the state kept for the old one.
    a.serial = ++_next_serial;
    _actions.emplace(std::string(action), std::move(a));
    return true;
}

void InputMap::erase_action(std::string_view action) {
    auto it = _actions.find(action);
    if (it != _actions.end()) _actions.erase(it);
}

bool InputMap::has_action(std::string_view action) const {
    return _find(action) != nullptr;
}

std::vector<std::string> InputMap::actions() const {
    std::vector<std::string> out;
    out.reserve(_actions.size());
    for (const auto& [name, a] : _actions) out.push_back(name);
    return out;
}

void InputMap::clear() {
    _actions.clear();
}

// Does not recompute held state: Input applies the new value at the action's next change, though
// get_action_strength uses it at once.
void InputMap::action_set_dead_zone(std::string_view action, float dead_zone) {
    if (Action* a = _find(action)) a->dead_zone = clamp_dead_zone(dead_zone);
}

float InputMap::action_get_dead_zone(std::string_view action) const {
    const Action* a = _find(action);
    return a ? a->dead_zone : 0.0f;
}

// 0 stands for "no such action", which Input tests before touching any state.
uint64_t InputMap::action_serial(std::string_view action) const {
    const Action* a = _find(action);
    return a ? a->serial : 0;
}

bool InputMap::action_add_event(std::string_view action, const InputEvent& ev) {
    Action* a = _find(action);
    if (!a) {
        log_warn("InputMap: no action '{}' to bind an event to; add_action first", action);
        return false;
    }
    InputEvent binding;
    if (!normalise_binding(ev, binding)) {
        log_warn("InputMap: only keys and mouse buttons can be bound (action '{}')", action);
        return false;
    }
    for (const InputEvent& e : a->events) {
        // A binding that is already there counts as success and is not stored twice.
        if (same_binding(e, binding)) return true;
    }
    a->events.push_back(binding);
    return true;
}

// A key that is down at this moment stays recorded in Input and holds the action until it comes
// up.
void InputMap::action_erase_event(std::string_view action, const InputEvent& ev) {
    Action* a = _find(action);
    InputEvent binding;
    if (!a || !normalise_binding(ev, binding)) return;
    std::erase_if(a->events, [&](const InputEvent& e) { return same_binding(e, binding); });
}

void InputMap::action_erase_events(std::string_view action) {
    if (Action* a = _find(action)) a->events.clear();
}

// Asks whether this very binding is stored, not whether the event would trigger the action: with
// only S bound, Ctrl+S gives false here but matches in event_is_action.
bool InputMap::action_has_event(std::string_view action, const InputEvent& ev) const {
    const Action* a = _find(action);
    InputEvent binding;
    if (!a || !normalise_binding(ev, binding)) return false;
    return std::any_of(a->events.begin(), a->events.end(),
                       [&](const InputEvent& e) { return same_binding(e, binding); });
}

// The reference points into the action, so it must not be kept past erase_action or clear().
const std::vector<InputEvent>& InputMap::action_get_events(std::string_view action) const {
    static const std::vector<InputEvent> none;
    const Action* a = _find(action);
    return a ? a->events : none;
}

bool InputMap::binding_matches(const InputEvent& binding, const InputEvent& ev, bool exact) {
    if (binding.type != ev.type) return false;
    if (binding.type == InputEventType::Key) {
        // A binding with a physical key ignores the event's logical key; the logical one is
        // compared only when no physical key was bound.
        bool code = binding.physical != Key::None
                        ? ev.physical == binding.physical
                        : binding.logical != Key::None && ev.logical == binding.logical;
        if (!code) return false;
        if (exact) return ev.modifiers == binding.modifiers;
        // The binding's modifiers must all be down and others may be: a Ctrl binding accepts
        // Ctrl+Shift, which exact refuses. A binding without modifiers accepts any combination.
        return (ev.modifiers & binding.modifiers) == binding.modifiers;
    }
    // Modifiers and exact play no part for mouse buttons.
    if (binding.type == InputEventType::MouseButton) return binding.button > 0 && ev.button == binding.button;
    return false;
}

bool InputMap::event_is_action(const InputEvent& ev, std::string_view action, bool exact) const {
    const Action* a = _find(action);
    if (!a) return false;
    // Action events match by name, so an action without any bindings can still be driven from
    // code.
    if (ev.type == InputEventType::Action) return ev.action == action;
    return std::any_of(a->events.begin(), a->events.end(),
                       [&](const InputEvent& b) { return binding_matches(b, ev, exact); });
}

bool InputMap::event_is_action_pressed(const InputEvent& ev, std::string_view action, bool allow_echo,
                                       bool exact) const {
    if (!ev.pressed || (ev.echo && !allow_echo)) return false;
    if (!event_is_action(ev, action, exact)) return false;
    // An action event must also exceed the dead zone: strength 0.3 against 0.5 is no press, and
    // event_is_action_released reports it as a release.
    if (ev.type == InputEventType::Action) return ev.strength > action_get_dead_zone(action);
    return true;
}

bool InputMap::event_is_action_released(const InputEvent& ev, std::string_view action, bool exact) const {
    if (!event_is_action(ev, action, exact)) return false;
    // The exact opposite of the test in event_is_action_pressed, so a matching non-echo action
    // event is either a press or a release, not both.
    if (ev.type == InputEventType::Action)
        return !ev.pressed || !(ev.strength > action_get_dead_zone(action));
    return !ev.pressed;
}

} // namespace engine

/*
 * Turns the tree's stream of input events into per-action held state and press and release stamps
 * that game code can poll. Device events and code presses are queued on the tree, and state
 * changes when the tree dispatches them back to _on_event; set_action_strength skips the queue.
 * Press and release handlers keep a list of down keys and buttons per action, and every change
 * ends in _refresh, which decides held and stamps the edge. Queries go through _peek and change no
 * action state. Serials from the map tie each state to one creation of its action.
 */
#include "engine/input/input.h"

#include "engine/core/log.h"
#include "engine/scene/scene_tree.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

Input*& current_input() {
    static Input* in = nullptr;
    return in;
}

// The finite test comes first because std::clamp lets NaN through. Infinity also gives 0, not 1.
float clamp_strength(float s) {
    return std::isfinite(s) ? std::clamp(s, 0.0f, 1.0f) : 0.0f;
}

// Rescales what lies above the dead zone: raw 0.6 with dz 0.2 gives 0.4 / 0.8 = 0.5. The dz >= 1
// test keeps the divisor above zero.
float apply_dead_zone(float raw, float dz) {
    if (raw <= dz || dz >= 1.0f) return 0.0f;
    return std::min((raw - dz) / (1.0f - dz), 1.0f);
}

} // namespace

Input::Input(SceneTree& tree, std::unique_ptr<InputDevice> device)
    : _tree(&tree), _device(std::move(device)) {
    if (!_device) _device = std::make_unique<NullInputDevice>();
    tree.add_input_observer(this, [this](const InputEvent& ev) { _on_event(ev); });
    tree.process_frame.connect(this, [this] { _display_frame = _tree->process_frames(); });
    current_input() = this;
}

Input::~Input() {
    // Clears the pointer only if it is still this object, so destroying an older Input leaves a
    // newer one registered.
    if (current_input() == this) current_input() = nullptr;
}

Input* Input::current() {
    return current_input();
}

// --- Events ---

void Input::parse_input_event(const InputEvent& ev) {
    _tree->push_input(ev);

    // With a finger index left over, no later finger could become the mouse. No twin release is
    // queued here; _release_devices drops the held button once the notification is dispatched.
    if (ev.type == InputEventType::Notification &&
        (ev.notification == Notification::FocusOut || ev.notification == Notification::Paused)) {
        // The matching ups may never arrive; the emulation starts afresh.
        _mouse_touch_index = -1;
        _touch_from_mouse = false;
        return;
    }

    if (_emulate_mouse_from_touch) {
        if (ev.type == InputEventType::Touch) {
            bool translate = false;
            // Finger 3 down first becomes the mouse; finger 5 down and up is then ignored. When 3
            // lifts, a finger still down does not take over: the next press does.
            if (ev.pressed && _mouse_touch_index < 0) {
                _mouse_touch_index = ev.touch_index;
                translate = true;
            } else if (!ev.pressed && ev.touch_index == _mouse_touch_index) {
                _mouse_touch_index = -1;
                translate = true;
            }
            if (translate) {
                InputEvent m = InputEvent::mouse_button(MOUSE_LEFT, ev.pressed, ev.position);
                m.emulated_from_touch = true;
                _tree->push_input(std::move(m));
            }
        } else if (ev.type == InputEventType::TouchDrag && ev.touch_index == _mouse_touch_index) {
            InputEvent m = InputEvent::mouse_motion(ev.position, ev.relative);
            m.emulated_from_touch = true;
            _tree->push_input(std::move(m));
        }
    }

    // The mark stops a mouse event that came from a finger from being turned back into a touch.
    // Twins go straight to the tree, not through this method, so they breed no twins of their own.
    if (_emulate_touch_from_mouse && !ev.emulated_from_touch) {
        if (ev.type == InputEventType::MouseButton && ev.button == MOUSE_LEFT) {
            // Lets through real changes only: a release whose press was not emulated queues no
            // touch.
            if (ev.pressed != _touch_from_mouse) {
                _touch_from_mouse = ev.pressed;
                _tree->push_input(InputEvent::touch(0, ev.pressed, ev.position));
            }
        } else if (ev.type == InputEventType::MouseMotion && _touch_from_mouse) {
            _tree->push_input(InputEvent::touch_drag(0, ev.position, ev.relative));
        }
    }
}

// An unknown action is warned about but still queued; it takes effect only if the action exists by
// the time _on_event handles it.
void Input::action_press(std::string_view action, float strength) {
    if (!_map.has_action(action)) _warn_missing(action);
    _tree->push_input(InputEvent::action_event(std::string(action), true, clamp_strength(strength)));
}

void Input::action_release(std::string_view action) {
    if (!_map.has_action(action)) _warn_missing(action);
    _tree->push_input(InputEvent::action_event(std::string(action), false));
}

void Input::set_action_strength(std::string_view action, float strength) {
    ActionState* s = _state(action);
    if (!s) {
        _warn_missing(action);
        return;
    }
    // Bound keys count separately: with one down, raw stays 1 even if this is set to 0.
    s->code_strength = clamp_strength(strength);
    _refresh(*s, _map.action_get_dead_zone(action));
}

void Input::_on_event(const InputEvent& ev) {
    switch (ev.type) {
    case InputEventType::Key: {
        // Key repeats carry no change of state.
        if (ev.echo) return;
        // The physical key wins, and press and release must pick the same code for the release to
        // find its source.
        Key code = ev.physical != Key::None ? ev.physical : ev.logical;
        if (code == Key::None) return; // typed text without a key
        if (ev.physical != Key::None) {
            auto it = std::find(_keys_down.begin(), _keys_down.end(), ev.physical);
            if (ev.pressed && it == _keys_down.end()) _keys_down.push_back(ev.physical);
            if (!ev.pressed && it != _keys_down.end()) _keys_down.erase(it);
        }
        // The mouse flag keeps a key code and a button index with the same number apart.
        Source src{false, int32_t(code)};
        if (ev.pressed) {
            _press_source(ev, src);
        } else {
            _release_source(src);
        }
        break;
    }
    case InputEventType::MouseButton: {
        Source src{true, ev.button};
        if (ev.pressed) {
            _press_source(ev, src);
        } else {
            _release_source(src);
        }
        break;
    }
    case InputEventType::Action: {
        ActionState* s = _state(ev.action);
        if (!s) return;
        s->code_strength = ev.pressed ? clamp_strength(ev.strength) : 0.0f;
        _refresh(*s, _map.action_get_dead_zone(ev.action));
        break;
    }
    case InputEventType::Notification:
        if (ev.notification == Notification::FocusOut || ev.notification == Notification::Paused) {
            _release_devices();
        }
        break;
    default:
        break;
    }
}

// Records the source once in every action it is bound to. With two keys bound to one action,
// lifting one leaves the other in the list and the action held.
void Input::_press_source(const InputEvent& ev, Source src) {
    for (auto& [name, action] : _map._actions) {
        bool bound = std::any_of(action.events.begin(), action.events.end(),
                                 [&](const InputEvent& b) { return InputMap::binding_matches(b, ev); });
        if (!bound) continue;
        ActionState* s = _state(name);
        if (std::find(s->sources.begin(), s->sources.end(), src) == s->sources.end())
            s->sources.push_back(src);
        _refresh(*s, action.dead_zone);
    }
}

// Searches the recorded sources, not the bindings, so modifiers do not matter on the way up: with
// Ctrl+S bound, letting go of Ctrl before S still releases the action.
void Input::_release_source(Source src) {
    for (auto& [name, s] : _states) {
        auto it = std::find(s.sources.begin(), s.sources.end(), src);
        if (it == s.sources.end()) continue;
        s.sources.erase(it);
        // A state whose action was erased or recreated loses the source but gets no edge; _state
        // resets it when next used.
        if (s.serial == _map.action_serial(name)) _refresh(s, _map.action_get_dead_zone(name));
    }
}

// Leaves code_strength alone, so an action pressed from code stays held when focus is lost.
void Input::_release_devices() {
    _keys_down.clear();
    for (auto& [name, s] : _states) {
        if (s.sources.empty()) continue;
        s.sources.clear();
        if (s.serial == _map.action_serial(name)) _refresh(s, _map.action_get_dead_zone(name));
    }
}

// Creates state on first use and wipes it when the serial differs, so an action erased and added
// again under the same name does not inherit old sources or stamps. Null means the map has no such
// action.
Input::ActionState* Input::_state(std::string_view action) {
    uint64_t serial = _map.action_serial(action);
    if (serial == 0) return nullptr;
    auto it = _states.find(action);
    if (it == _states.end()) it = _states.emplace(std::string(action), ActionState{}).first;
    if (it->second.serial != serial) {
        it->second = ActionState{};
        it->second.serial = serial;
    }
    return &it->second;
}

// Read-only counterpart of _state: it creates nothing and answers with a shared released state,
// whose NEVER stamps keep both edge queries false.
const Input::ActionState& Input::_peek(std::string_view action) const {
    static const ActionState released;
    uint64_t serial = _map.action_serial(action);
    if (serial == 0) {
        _warn_missing(action);
        return released;
    }
    auto it = _states.find(action);
    if (it == _states.end() || it->second.serial != serial) return released;
    return it->second;
}

void Input::_refresh(ActionState& s, float dead_zone) {
    s.raw = std::max(s.sources.empty() ? 0.0f : 1.0f, s.code_strength);
    bool held = s.raw > dead_zone;
    // Only a crossing of the dead zone is an edge; strength going from 0.6 to 0.9 with a dead zone
    // of 0.5 keeps the old stamps.
    if (held == s.held) return;
    s.held = held;
    // A change after this frame's display update began belongs to the next frame; a tick that is
    // running has already been seen by part of the tree, so the change belongs to the next tick.
    uint64_t frame = _tree->process_frames();
    // With process_frames() at 10, a change while _display_frame is 9 is stamped 10; once it has
    // become 10, the stamp is 11.
    if (_display_frame == frame) ++frame;
    uint64_t tick = _tree->physics_frames() + 1;
    if (held) {
        s.pressed_frame = frame;
        s.pressed_tick = tick;
    } else {
        s.released_frame = frame;
        s.released_tick = tick;
    }
}

void Input::_warn_missing(std::string_view action) const {
    if (_warned.contains(action)) return;
    _warned.emplace(action);
    log_warn("Input: no action '{}' in the input map", action);
}

// --- Action state ---

bool Input::is_action_pressed(std::string_view action) const {
    return _peek(action).held;
}

// Compares stamps and ignores held, so a tap pressed and released before the query is still
// reported. The counter depends on the caller: ticks inside a physics step, frames elsewhere.
bool Input::is_action_just_pressed(std::string_view action) const {
    const ActionState& s = _peek(action);
    if (_tree->is_in_physics_step()) return s.pressed_tick == _tree->physics_frames();
    return s.pressed_frame == _tree->process_frames();
}

bool Input::is_action_just_released(std::string_view action) const {
    const ActionState& s = _peek(action);
    if (_tree->is_in_physics_step()) return s.released_tick == _tree->physics_frames();
    return s.released_frame == _tree->process_frames();
}

float Input::get_action_strength(std::string_view action) const {
    return apply_dead_zone(_peek(action).raw, _map.action_get_dead_zone(action));
}

float Input::get_action_raw_strength(std::string_view action) const {
    return _peek(action).raw;
}

glm::vec2 Input::get_vector(std::string_view neg_x, std::string_view pos_x, std::string_view neg_y,
                            std::string_view pos_y, float dead_zone) const {
    glm::vec2 v(get_action_raw_strength(pos_x) - get_action_raw_strength(neg_x),
                get_action_raw_strength(pos_y) - get_action_raw_strength(neg_y));
    float dz = dead_zone;
    // Written as a negation so that NaN, like a negative value, selects the mean.
    if (!(dz >= 0.0f)) {
        dz = (_map.action_get_dead_zone(neg_x) + _map.action_get_dead_zone(pos_x) +
              _map.action_get_dead_zone(neg_y) + _map.action_get_dead_zone(pos_y)) /
             4.0f;
    }
    float len = std::sqrt(v.x * v.x + v.y * v.y);
    // Also catches length 0, which would divide by zero below. Example: (0.3, 0.4) with dz 0.2 has
    // length 0.5 and is scaled by 0.3 / 0.8 / 0.5 = 0.75 to (0.225, 0.3). Two full keys, (1, 1),
    // become about (0.71, 0.71).
    if (len <= dz || dz >= 1.0f) return glm::vec2(0.0f);
    if (len > 1.0f) return v / len;
    return v * ((len - dz) / (1.0f - dz) / len);
}

// --- Devices ---

bool Input::is_physical_key_pressed(Key key) const {
    return std::find(_keys_down.begin(), _keys_down.end(), key) != _keys_down.end();
}

void Input::set_mouse_mode(MouseMode mode) {
    _mouse_mode = mode;
    _device->set_mouse_mode(mode);
}

void Input::vibrate(int duration_ms, float amplitude) {
    // The negated test rejects a NaN amplitude too.
    if (duration_ms <= 0 || !(amplitude > 0.0f)) return;
    _device->vibrate(std::min(duration_ms, MAX_VIBRATION_MS), std::min(amplitude, 1.0f));
}

// Keeps _device non-null and hands the remembered pointer mode to the replacement. The old device
// is destroyed, so pointers obtained from device() become invalid.
void Input::set_device(std::unique_ptr<InputDevice> device) {
    _device = device ? std::move(device) : std::make_unique<NullInputDevice>();
    _device->set_mouse_mode(_mouse_mode);
}

// Forgets the tracked finger even if the setting is unchanged; only a finger pressed after the
// call can act as the mouse.
void Input::set_emulate_mouse_from_touch(bool on) {
    _emulate_mouse_from_touch = on;
    _mouse_touch_index = -1;
}

// A button already down sends no touch drags until it is pressed again.
void Input::set_emulate_touch_from_mouse(bool on) {
    _emulate_touch_from_mouse = on;
    _touch_from_mouse = false;
}

} // namespace engine

/*
 * Turns pointer and key input into presses, and keeps toggle state exclusive within a group. Input
 * reaches on_gui_input(), which tracks the hold and calls _activate() for a completed press; that
 * flips the toggle state, then runs the hook and the signals. Listeners may destroy the button, so
 * code that emits holds a WeakRef and tests it before touching members again. The group stores
 * weak references, while each button shares ownership of its group.
 */
#include "engine/ui/base_button.h"

#include "engine/ui/gui.h"

#include <algorithm>

namespace engine {

BaseButton::BaseButton(std::string name) : Control(std::move(name)) {
    set_focus_mode(FocusMode::All);
}

BaseButton::~BaseButton() {
    if (_group) _group->_remove(this);
}

void BaseButton::append_theme_types(std::vector<std::string_view>& out) const {
    out.push_back("BaseButton");
    Control::append_theme_types(out);
}

void BaseButton::set_disabled(bool disabled) {
    if (disabled == _disabled) return;
    _disabled = disabled;
    // Ends a hold in progress, so a later release cannot activate the button even if it has been
    // enabled again.
    _holding = false;
    queue_redraw();
}

void BaseButton::set_toggle_mode(bool on) {
    _toggle_mode = on;
    // Cleared directly, so toggled is not emitted here.
    if (!on) _pressed = false;
    queue_redraw();
}

void BaseButton::_set_toggle_state(bool on, bool emit) {
    // Stops repeated signals when the state is already as asked.
    if (on == _pressed) return;
    _pressed = on;
    queue_redraw();
    // Only switching on walks the group, so the nested calls with false go no deeper. The others
    // emit toggled(false) before this button emits toggled(true).
    if (on && _group) {
        for (BaseButton* other : _group->buttons())
            if (other != this && other->_pressed) other->_set_toggle_state(false, emit);
    }
    if (emit) toggled.emit(on);
}

void BaseButton::set_pressed(bool p) {
    if (!_toggle_mode) return;
    // Unlike a press, this can unpress a group's pressed member whatever allow_unpress says.
    _set_toggle_state(p, true);
}

void BaseButton::set_pressed_no_signal(bool p) {
    if (!_toggle_mode) return;
    _set_toggle_state(p, false);
}

void BaseButton::set_button_group(std::shared_ptr<ButtonGroup> group) {
    if (_group) _group->_remove(this);
    _group = std::move(group);
    if (_group) {
        _group->_add(this);
        // Toggle mode stays on when the button later leaves the group.
        _toggle_mode = true;
    }
}

bool BaseButton::is_showing_pressed() const {
    // Dragging off the button while holding falls back to the toggle state.
    return (_holding && _inside) || (_toggle_mode && _pressed);
}

BaseButton::DrawMode BaseButton::draw_mode() const {
    if (_disabled) return DrawMode::Disabled;
    bool hover = is_hovered() || (_holding && _inside);
    if (is_showing_pressed()) return hover ? DrawMode::HoverPressed : DrawMode::Pressed;
    return hover ? DrawMode::Hover : DrawMode::Normal;
}

void BaseButton::_activate() {
    WeakRef<BaseButton> self(this);
    if (_toggle_mode) {
        if (_group && _pressed && !_group->allow_unpress) {
            // Already the pressed member: it stays pressed, and the press still counts.
        } else {
            _set_toggle_state(!_pressed, true);
        }
    }
    if (!self) return;
    on_pressed();
    if (!self) return;
    pressed.emit();
    if (self && _group) {
        std::shared_ptr<ButtonGroup> g = _group; // a listener may drop us from the group
        g->pressed.emit(this);
    }
}

void BaseButton::on_gui_input(InputEvent& ev) {
    if (_disabled) {
        // A disabled button still takes the clicks aimed at it.
        if (ev.type == InputEventType::MouseButton && ev.button == MOUSE_LEFT) accept_event();
        return;
    }
    if (ev.type == InputEventType::MouseButton && ev.button == MOUSE_LEFT) {
        accept_event();
        if (ev.pressed) {
            _holding = true;
            _inside = true;
            queue_redraw();
            button_down.emit();
        } else if (_holding) {
            // Cleared before button_up is emitted, so listeners already see the button as
            // released.
            _holding = false;
            queue_redraw();
            WeakRef<BaseButton> self(this);
            button_up.emit();
            // A release outside the button emits button_up but is not a press.
            if (self && has_point(ev.position)) _activate();
        }
        return;
    }
    if (ev.type == InputEventType::MouseMotion && _holding) {
        bool inside = has_point(ev.position);
        if (inside != _inside) {
            _inside = inside;
            queue_redraw();
        }
        accept_event();
        return;
    }
    if (ev.type == InputEventType::Key || ev.type == InputEventType::Action) {
        // Other keys are left unaccepted. Repeats and releases of the accept key are consumed
        // below without activating.
        if (ui_action_of(ev) != UiAction::Accept) return;
        accept_event();
        if (ev.pressed && !ev.echo) _activate();
    }
}

void BaseButton::on_pointer_cancelled() {
    // Drops the hold without button_up or a press; the release that may follow finds _holding
    // false and does nothing more.
    _holding = false;
    _inside = false;
    queue_redraw();
}

void BaseButton::on_hover_changed() {
    queue_redraw();
}

// --- ButtonGroup ---

BaseButton* ButtonGroup::pressed_button() const {
    for (const auto& w : _members)
        if (BaseButton* b = w.get(); b && b->is_pressed()) return b;
    return nullptr;
}

std::vector<BaseButton*> ButtonGroup::buttons() const {
    std::vector<BaseButton*> out;
    for (const auto& w : _members)
        if (BaseButton* b = w.get()) out.push_back(b);
    return out;
}

void ButtonGroup::_add(BaseButton* b) {
    // Added before the check below, which then unpresses the other members silently in favour of
    // the newcomer.
    _members.emplace_back(b);
    // A member joining pressed keeps the group exclusive.
    if (b->is_pressed())
        for (BaseButton* other : buttons())
            if (other != b && other->is_pressed()) other->_set_toggle_state(false, false);
}

void ButtonGroup::_remove(BaseButton* b) {
    // Also sweeps out entries whose button no longer exists.
    std::erase_if(_members, [b](const WeakRef<BaseButton>& w) { return !w || w.get() == b; });
}

} // namespace engine

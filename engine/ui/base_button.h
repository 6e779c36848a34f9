// BaseButton: press logic shared by buttons, check boxes, switches and option buttons.
//
// A press is a left click released over the button, or accept (Enter, Space, "ui_accept") while
// it has focus. In toggle mode a press flips `pressed`; in an exclusive ButtonGroup a press always
// leaves the button pressed and unpresses the others, and pressing the member that is already
// pressed still emits `pressed` (so "select again" can be acted on). set_pressed_no_signal()
// changes the state without any signal. Disabled buttons ignore presses.
#pragma once

#include "engine/ui/control.h"

#include <memory>
#include <vector>

namespace engine {

class ButtonGroup;

class BaseButton : public Control {
public:
    enum class DrawMode : uint8_t { Normal, Hover, Pressed, HoverPressed, Disabled };

    explicit BaseButton(std::string name = "BaseButton");
    ~BaseButton() override;
    const char* type_name() const override { return "BaseButton"; }

    void set_disabled(bool disabled);
    bool is_disabled() const { return _disabled; }
    void set_toggle_mode(bool on);
    bool is_toggle_mode() const { return _toggle_mode; }
    // Toggle state (toggle mode only); emits toggled when it changes.
    void set_pressed(bool pressed);
    void set_pressed_no_signal(bool pressed);
    bool is_pressed() const { return _pressed; }
    void set_button_group(std::shared_ptr<ButtonGroup> group);
    const std::shared_ptr<ButtonGroup>& button_group() const { return _group; }

    // True while held down by the pointer or shown pressed (toggle on).
    bool is_showing_pressed() const;
    DrawMode draw_mode() const;

    Signal<> pressed;
    Signal<bool> toggled;
    Signal<> button_down;
    Signal<> button_up;

protected:
    void on_gui_input(InputEvent& ev) override;
    void on_pointer_cancelled() override;
    void on_hover_changed() override;
    void append_theme_types(std::vector<std::string_view>& out) const override;
    // Hook for subclasses (OptionButton opens its pop-up); runs before `pressed` is emitted.
    virtual void on_pressed() {}

private:
    friend class ButtonGroup;
    void _activate();
    void _set_toggle_state(bool on, bool emit);

    bool _disabled = false;
    bool _toggle_mode = false;
    bool _pressed = false;
    bool _holding = false; // the left button went down on us and is not up yet
    bool _inside = false;  // while holding: the pointer is over us
    std::shared_ptr<ButtonGroup> _group;
};

// Exclusive toggle buttons: at most one member is pressed.
class ButtonGroup {
public:
    static std::shared_ptr<ButtonGroup> create() { return std::make_shared<ButtonGroup>(); }
    BaseButton* pressed_button() const;
    std::vector<BaseButton*> buttons() const;
    // When true a press on the pressed member unpresses it; default false.
    bool allow_unpress = false;
    Signal<BaseButton*> pressed; // a member was pressed

private:
    friend class BaseButton;
    void _add(BaseButton* b);
    void _remove(BaseButton* b);
    std::vector<WeakRef<BaseButton>> _members;
};

} // namespace engine

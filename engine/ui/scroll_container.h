// ScrollContainer: shows its content children through a window that scrolls vertically only.
//
// The content is as wide as the container (less the scroll bar when one is needed) and at least
// as tall. It scrolls with the mouse wheel, a touch drag (which takes the pointer over from a
// pressed child once it moves past DRAG_THRESHOLD) and the scroll bar; it follows the focused
// control when focus moves inside it.
//
// The offset the player chose is kept even when the content is rebuilt and is briefly too short:
// the shown offset is clamped, the chosen one is not, so a list rebuilt with the same rows stays
// where it was. Theme (type "VScrollBar"): styles "scroll", "grabber", "grabber_highlight",
// "grabber_pressed"; constant "bar_width".
#pragma once

#include "engine/ui/container.h"

namespace engine {

class ScrollContainer : public Container {
public:
    static constexpr float DRAG_THRESHOLD = 8.0f; // canvas units before a touch counts as a drag
    static constexpr float MIN_GRABBER = 16.0f;   // px

    ScrollContainer();
    explicit ScrollContainer(std::string name);
    const char* type_name() const override { return "ScrollContainer"; }

    // The offset shown (px from the content's top), clamped to the content.
    float scroll_vertical() const;
    void set_scroll_vertical(float px);
    float max_scroll() const;
    // Scrolls just enough to show the control (a descendant).
    void ensure_control_visible(Control* c);
    void set_follow_focus(bool on) { _follow_focus = on; }
    bool follows_focus() const { return _follow_focus; }
    void set_wheel_step(float px) { _wheel_step = px; } // default 48
    bool is_bar_visible() const;

    glm::vec2 get_minimum_size() const override;
    Signal<> scrolled;

protected:
    void sort() override;
    void on_draw() override;
    void on_gui_input(InputEvent& ev) override;
    bool wants_pointer_steal(const InputEvent& ev) override;
    void engine_enter_tree() override;
    void append_theme_types(std::vector<std::string_view>& out) const override;

private:
    float _content_height() const;
    float _bar_width() const;
    Rect2 _grabber_rect() const;
    void _scroll_to(float px);

    float _scroll = 0.0f; // chosen offset (see preamble)
    float _wheel_step = 48.0f;
    bool _follow_focus = true;
    WeakRef<Control> _follow;
    // Touch drag
    bool _touch_tracking = false;
    bool _dragging = false;
    glm::vec2 _drag_start{0.0f};
    float _drag_start_scroll = 0.0f;
    // Scroll bar drag
    bool _bar_drag = false;
    float _bar_drag_start_y = 0.0f;
    float _bar_drag_start_scroll = 0.0f;
    bool _bar_hover = false;
};

} // namespace engine

/*
 * Lays the visible children over one another in a window, shifted up by the scroll offset, with a
 * vertical bar at the right edge when they are taller than the window. Wheel, bar, touch and focus
 * all end in _scroll_to(), which stores a rounded offset and queues a layout; sort() then places
 * the children by it. Code that needs the current offset asks scroll_vertical(), which clamps the
 * stored one again because the content may have shrunk since. A touch drag starts in
 * wants_pointer_steal() or on_gui_input(), and both fill the same start fields.
 */
#include "engine/ui/scroll_container.h"

#include "engine/ui/gui.h"
#include "engine/ui/style_box.h"

#include <cmath>

namespace engine {

ScrollContainer::ScrollContainer() : Container("ScrollContainer") {
    set_mouse_filter(MouseFilter::Stop);
    set_clip_children(true);
}

ScrollContainer::ScrollContainer(std::string name) : Container(std::move(name)) {
    set_mouse_filter(MouseFilter::Stop);
    set_clip_children(true);
}

void ScrollContainer::append_theme_types(std::vector<std::string_view>& out) const {
    out.push_back("ScrollContainer");
    Container::append_theme_types(out);
}

void ScrollContainer::engine_enter_tree() {
    Container::engine_enter_tree();
    if (Gui* g = Gui::of(this)) {
        g->focus_changed.connect(this, [this](Control* c) {
            if (!_follow_focus || !c || !is_ancestor_of(c)) return;
            // Held weakly, since the control may be gone by the time sort() picks it up.
            _follow = WeakRef<Control>(c);
            _queue_layout(); // followed once the layout is current
        });
    }
}

// The children overlap instead of stacking, so the tallest one decides: heights 300 and 500 give
// 500, not 800.
float ScrollContainer::_content_height() const {
    float h = 0.0f;
    for (Control* c : visible_children()) h = std::max(h, c->get_combined_minimum_size().y);
    return h;
}

float ScrollContainer::_bar_width() const {
    float w = float(get_theme_constant("bar_width", "VScrollBar"));
    if (auto track = get_theme_stylebox("scroll", "VScrollBar")) w = std::max(w, track->get_minimum_size().x);
    return w;
}

bool ScrollContainer::is_bar_visible() const {
    // Half a pixel of slack keeps fractional sizes from raising a bar: content of 200.4 in a
    // height of 200 shows none.
    return _content_height() > size().y + 0.5f;
}

float ScrollContainer::max_scroll() const {
    return std::max(0.0f, _content_height() - size().y);
}

float ScrollContainer::scroll_vertical() const {
    // With 300 stored and a maximum of 100 this returns 100, and 300 again once the content has
    // grown back.
    return std::clamp(_scroll, 0.0f, max_scroll());
}

void ScrollContainer::set_scroll_vertical(float px) {
    _scroll_to(px);
}

void ScrollContainer::_scroll_to(float px) {
    // Rounding comes after the clamp, so a maximum of 100.6 can store 101; scroll_vertical() still
    // reports 100.6. Storing also replaces the chosen offset, even while the content is briefly
    // short.
    float v = std::round(std::clamp(px, 0.0f, max_scroll()));
    if (v == _scroll) return;
    _scroll = v;
    _queue_layout();
    queue_redraw();
    scrolled.emit();
}

glm::vec2 ScrollContainer::get_minimum_size() const {
    float w = 0.0f;
    for (Control* c : visible_children()) w = std::max(w, c->get_combined_minimum_size().x);
    // The height is left at 0 so that a parent can make the container shorter than its content.
    return {w + (is_bar_visible() ? _bar_width() : 0.0f), 0.0f};
}

void ScrollContainer::ensure_control_visible(Control* c) {
    if (!c || !is_ancestor_of(c)) return;
    // The rectangle is in this container's own space with the scroll already applied, so the
    // window spans 0 to size().y. The children must therefore have been placed at the current
    // offset.
    Rect2 r = get_global_transform_inverse().xform_rect(c->get_global_rect());
    float shown = scroll_vertical();
    // A negative top is the distance to scroll up. Downwards the smaller move wins, so a control
    // taller than the window stops with its top at the window's top: with a window of 100, one at
    // 50 that is 200 high moves by min(150, 50) = 50.
    if (r.position.y < 0.0f)
        _scroll_to(shown + r.position.y);
    else if (r.end().y > size().y)
        _scroll_to(shown + std::min(r.end().y - size().y, r.position.y));
}

void ScrollContainer::sort() {
    float bar = is_bar_visible() ? _bar_width() : 0.0f;
    float w = std::max(0.0f, size().x - bar);
    float h = std::max(_content_height(), size().y);
    float y = -scroll_vertical();
    for (Control* c : visible_children()) fit_child_in_rect(c, Rect2(0, y, w, h));
    if (Control* f = _follow.get()) {
        // Cleared before the scroll, so the layout that _scroll_to() queues does not follow the
        // same control again. The children were placed above because ensure_control_visible()
        // reads their rectangles; they are placed once more to show the new offset in this pass.
        _follow.reset();
        ensure_control_visible(f);
        y = -scroll_vertical();
        for (Control* c : visible_children()) fit_child_in_rect(c, Rect2(0, y, w, h));
    }
}

Rect2 ScrollContainer::_grabber_rect() const {
    float total = _content_height();
    float view = size().y;
    float bw = _bar_width();
    if (total <= view || view <= 0.0f) return {};
    // A window of 200 over content of 800 gives a grabber 50 high; at scroll 300 of 600 its top is
    // at 150 * 0.5 = 75. The return above keeps max over 0 for the division.
    float gh = std::max(MIN_GRABBER, view * view / total);
    float max = total - view;
    float gy = (view - gh) * (scroll_vertical() / max);
    return {size().x - bw, gy, bw, gh};
}

void ScrollContainer::on_draw() {
    if (!is_bar_visible()) return;
    float bw = _bar_width();
    if (auto track = get_theme_stylebox("scroll", "VScrollBar"))
        draw_style_box(*track, Rect2(size().x - bw, 0, bw, size().y));
    const char* name = _bar_drag ? "grabber_pressed" : (_bar_hover ? "grabber_highlight" : "grabber");
    if (auto g = get_theme_stylebox(name, "VScrollBar")) draw_style_box(*g, _grabber_rect());
}

// A press is only noted, so the pressed child keeps its click; a later move of at least
// DRAG_THRESHOLD takes the pointer. The start point is stored unconverted and on_gui_input()
// compares it with canvas positions.
bool ScrollContainer::wants_pointer_steal(const InputEvent& ev) {
    if (ev.type == InputEventType::MouseButton) {
        _touch_tracking = ev.pressed && ev.button == MOUSE_LEFT;
        _drag_start = ev.position;
        _drag_start_scroll = scroll_vertical();
        _dragging = false;
        return false;
    }
    if (!_touch_tracking || max_scroll() <= 0.0f) return false;
    if (std::fabs(ev.position.y - _drag_start.y) < DRAG_THRESHOLD) return false;
    _dragging = true; // from now on the drag comes to on_gui_input
    return true;
}

void ScrollContainer::on_gui_input(InputEvent& ev) {
    if (ev.type == InputEventType::MouseButton) {
        if (ev.pressed && (ev.button == MOUSE_WHEEL_UP || ev.button == MOUSE_WHEEL_DOWN)) {
            // With nothing to scroll the wheel event is left unaccepted. At either end of a
            // scrollable range it is still accepted, though the offset stays put.
            if (max_scroll() <= 0.0f) return;
            float dir = ev.button == MOUSE_WHEEL_UP ? -1.0f : 1.0f;
            _scroll_to(scroll_vertical() + dir * _wheel_step * std::max(ev.factor, 0.0f));
            accept_event();
            return;
        }
        if (ev.button != MOUSE_LEFT) return;
        glm::vec2 canvas_pos = get_global_transform().xform(ev.position);
        if (ev.pressed) {
            if (is_bar_visible() && ev.position.x >= size().x - _bar_width()) {
                Rect2 g = _grabber_rect();
                if (g.has_point(ev.position)) {
                    _bar_drag = true;
                    _bar_drag_start_y = ev.position.y;
                    _bar_drag_start_scroll = scroll_vertical();
                } else {
                    // A press on the bar beside the grabber moves by one window height towards the
                    // pointer; _scroll_to() stops it at the ends.
                    _scroll_to(scroll_vertical() + (ev.position.y < g.position.y ? -size().y : size().y));
                }
                queue_redraw();
                accept_event();
                return;
            }
            // Only touch presses start dragging the content; a plain mouse press off the bar is
            // not accepted.
            if (ev.emulated_from_touch) {
                _touch_tracking = true;
                _drag_start = canvas_pos;
                _drag_start_scroll = scroll_vertical();
                accept_event();
            }
        } else {
            // Read before the flags are cleared, so a release is accepted only if it ends a drag
            // or a tracked touch.
            bool was = _bar_drag || _dragging || _touch_tracking;
            _bar_drag = _dragging = _touch_tracking = false;
            queue_redraw();
            if (was) accept_event();
        }
        return;
    }
    if (ev.type == InputEventType::MouseMotion) {
        bool over_bar = is_bar_visible() && _grabber_rect().has_point(ev.position);
        if (over_bar != _bar_hover) {
            _bar_hover = over_bar;
            queue_redraw();
        }
        if (_bar_drag) {
            Rect2 g = _grabber_rect();
            float track = size().y - g.size.y;
            // The offset is worked out from the values at the press, so rounding does not build up
            // over a drag. With a window of 200 and content of 800 the grabber can travel 150 for
            // 600 of scroll, so 10 px moves the content by 40.
            if (track > 0.0f)
                _scroll_to(_bar_drag_start_scroll +
                           (ev.position.y - _bar_drag_start_y) * max_scroll() / track);
            accept_event();
        } else if (_touch_tracking) {
            // Positions in canvas units: the content moves under the finger.
            glm::vec2 canvas_pos = get_global_transform().xform(ev.position);
            _scroll_to(_drag_start_scroll - (canvas_pos.y - _drag_start.y));
            accept_event();
        }
    }
}

} // namespace engine

/*
 * Draws two Range controls from theme boxes: a slider that input can move and a bar that only
 * shows its ratio. The slider's _value_at() turns an x position into a value and on_draw() turns
 * the ratio back into a position; both keep the whole grabber inside the control, so they must use
 * the same _grabber_size(). A drag lasts from a left press to its release, and the two drag
 * signals enclose its value changes.
 */
#include "engine/ui/slider.h"

#include "engine/ui/gui.h"
#include "engine/ui/style_box.h"

#include <cmath>

namespace engine {

HSlider::HSlider() : Range("HSlider") {
    set_focus_mode(FocusMode::All);
}

void HSlider::append_theme_types(std::vector<std::string_view>& out) const {
    out.push_back("HSlider");
    out.push_back("Slider");
    Range::append_theme_types(out);
}

void HSlider::set_editable(bool on) {
    _editable = on;
    _dragging = false;
    queue_redraw();
}

// A missing icon for the current state falls back to "grabber". If that is missing too the result
// is null, and on_draw() paints a circle.
std::shared_ptr<Texture> HSlider::_grabber_icon() const {
    if (!_editable) {
        if (auto i = get_theme_icon("grabber_disabled")) return i;
    } else if (_dragging || is_hovered() || has_focus()) {
        if (auto i = get_theme_icon("grabber_highlight")) return i;
    }
    return get_theme_icon("grabber");
}

glm::vec2 HSlider::_grabber_size() const {
    // Measured from the normal icon in every state, so hovering or disabling does not shift the
    // track or the mapping from position to value.
    if (auto i = get_theme_icon("grabber")) return {float(i->width()), float(i->height())};
    float g = float(get_theme_constant("grabber_size"));
    return {g, g};
}

glm::vec2 HSlider::get_minimum_size() const {
    glm::vec2 g = _grabber_size();
    float track = 0.0f;
    if (auto s = get_theme_stylebox("slider")) track = s->get_minimum_size().y;
    return {g.x, std::max(g.y, track)};
}

// The first and last half grabber map to the ends of the range. At width 220 with a grabber of 20,
// x = 110 gives (110 - 10) / 200 = 0.5. A control no wider than its grabber has no travel and
// yields min().
double HSlider::_value_at(float x) const {
    float gw = _grabber_size().x;
    float span = size().x - gw;
    if (span <= 0.0f) return min();
    double r = std::clamp(double((x - gw * 0.5f) / span), 0.0, 1.0);
    return min() + (max() - min()) * r;
}

double HSlider::_keyboard_step() const {
    // Without a step, one press moves a hundredth of the range: 0.5 on a range of 0 to 50. The
    // wheel uses this too.
    return step() > 0.0 ? step() : (max() - min()) / 100.0;
}

void HSlider::on_gui_input(InputEvent& ev) {
    if (!_editable) return;
    if (ev.type == InputEventType::MouseButton) {
        if (ev.button == MOUSE_LEFT) {
            accept_event();
            if (ev.pressed) {
                _dragging = true;
                // Taken before the press moves the value, so a single click that jumps to a new
                // place also counts as a change.
                _drag_start_value = value();
                drag_started.emit();
                set_value(_value_at(ev.position.x));
            } else if (_dragging) {
                _dragging = false;
                queue_redraw();
                // Compares only the two ends of the drag: moving away and back to the starting
                // value reports false.
                drag_ended.emit(value() != _drag_start_value);
            }
        } else if (_scrollable && ev.pressed &&
                   (ev.button == MOUSE_WHEEL_UP || ev.button == MOUSE_WHEEL_DOWN)) {
            set_value(value() + (ev.button == MOUSE_WHEEL_UP ? 1.0 : -1.0) * _keyboard_step());
            accept_event();
        }
        return;
    }
    if (ev.type == InputEventType::MouseMotion && _dragging) {
        set_value(_value_at(ev.position.x));
        accept_event();
        return;
    }
    if ((ev.type == InputEventType::Key || ev.type == InputEventType::Action) && ev.pressed) {
        UiAction a = ui_action_of(ev);
        if (a == UiAction::Left || a == UiAction::Right) {
            set_value(value() + (a == UiAction::Right ? 1.0 : -1.0) * _keyboard_step());
            accept_event();
        }
    }
}

void HSlider::on_draw() {
    glm::vec2 s = size();
    glm::vec2 g = _grabber_size();
    float track_h = 4.0f;
    auto track = get_theme_stylebox("slider");
    // Without a style, or with one that has no vertical margins, the track stays 4 px thick.
    if (track && track->get_minimum_size().y > 0.0f) track_h = track->get_minimum_size().y;
    float ty = std::round((s.y - track_h) * 0.5f);
    if (track) track->draw(canvas(), Rect2(0, ty, s.x, track_h));
    // Left edge of the grabber: ratio 0.5 at width 220 with a grabber of 20 gives 100, so its
    // centre is at 110, the x that _value_at() maps back to 0.5.
    float gx = std::round(float(ratio()) * (s.x - g.x));
    bool highlight = _editable && (_dragging || is_hovered() || has_focus());
    auto area = get_theme_stylebox(highlight ? "grabber_area_highlight" : "grabber_area");
    if (!area) area = get_theme_stylebox("grabber_area");
    // The filled part ends under the grabber's centre, and the grabber is drawn later to cover
    // that end.
    if (area && gx + g.x * 0.5f > 0.0f) area->draw(canvas(), Rect2(0, ty, gx + g.x * 0.5f, track_h));
    Rect2 gr(gx, std::round((s.y - g.y) * 0.5f), g.x, g.y);
    if (auto icon = _grabber_icon()) {
        glm::vec2 is{float(icon->width()), float(icon->height())};
        // Highlight and disabled icons may differ in size: keep them centred on the same spot.
        draw_texture_rect(icon, Rect2(glm::round(gr.center() - is * 0.5f), is));
    } else {
        Color c = _editable ? Color(0.9f, 0.9f, 0.9f) : Color(0.5f, 0.5f, 0.5f);
        draw_circle(gr.center(), g.x * 0.5f, highlight ? c.lightened(0.5f) : c);
    }
}

ProgressBar::ProgressBar() : Range("ProgressBar") {
    set_step(0.0);
    set_max(1.0);
    set_mouse_filter(MouseFilter::Ignore);
}

void ProgressBar::append_theme_types(std::vector<std::string_view>& out) const {
    out.push_back("ProgressBar");
    Range::append_theme_types(out);
}

// Takes the larger of the two boxes on each axis; a missing box adds nothing.
glm::vec2 ProgressBar::get_minimum_size() const {
    glm::vec2 m{0, 0};
    if (auto b = get_theme_stylebox("background")) m = glm::max(m, b->get_minimum_size());
    if (auto f = get_theme_stylebox("fill")) m = glm::max(m, f->get_minimum_size());
    return m;
}

void ProgressBar::on_draw() {
    Rect2 r({0, 0}, size());
    if (auto b = get_theme_stylebox("background")) b->draw(canvas(), r);
    // At width 200, a ratio of 0.01 gives 2 px, which a fill with margins of 4 + 4 draws as 8. A
    // ratio of 0.002 rounds to 0 and draws nothing.
    float w = std::round(float(ratio()) * r.size.x);
    if (auto f = get_theme_stylebox("fill")) {
        // A fill narrower than its own margins would draw inside out; grow it to its minimum.
        if (w > 0.0f) f->draw(canvas(), Rect2(0, 0, std::max(w, f->get_minimum_size().x), r.size.y));
    }
}

} // namespace engine

// HSlider: a horizontal slider over a Range.
//
// Input: click or drag sets the value; the wheel steps it unless set_scrollable(false); Left and
// Right (keys or ui_left / ui_right actions) step it while focused. Not editable: input ignored.
// Theme (type "HSlider"): styles "slider" (the track, as thick as its vertical content margins),
// "grabber_area" and "grabber_area_highlight" (the part before the grabber); icons "grabber",
// "grabber_highlight", "grabber_disabled"; constant "grabber_size" when there is no icon.
#pragma once

#include "engine/ui/range.h"

namespace engine {

class HSlider : public Range {
public:
    HSlider();
    const char* type_name() const override { return "HSlider"; }

    void set_scrollable(bool on) { _scrollable = on; }
    bool is_scrollable() const { return _scrollable; }
    void set_editable(bool on);
    bool is_editable() const { return _editable; }
    bool is_dragging() const { return _dragging; }
    glm::vec2 get_minimum_size() const override;

    Signal<> drag_started;
    Signal<bool> drag_ended; // true when the value changed during the drag

protected:
    void on_draw() override;
    void on_gui_input(InputEvent& ev) override;
    void on_hover_changed() override { queue_redraw(); }
    void append_theme_types(std::vector<std::string_view>& out) const override;

private:
    glm::vec2 _grabber_size() const;
    std::shared_ptr<Texture> _grabber_icon() const;
    double _value_at(float x) const;
    double _keyboard_step() const;

    bool _scrollable = true;
    bool _editable = true;
    bool _dragging = false;
    double _drag_start_value = 0.0;
};

// ProgressBar: the fill covers the value's share of the width; no text.
// Theme (type "ProgressBar"): styles "background" and "fill".
class ProgressBar : public Range {
public:
    ProgressBar();
    const char* type_name() const override { return "ProgressBar"; }
    glm::vec2 get_minimum_size() const override;

protected:
    void on_draw() override;
    void append_theme_types(std::vector<std::string_view>& out) const override;
};

} // namespace engine

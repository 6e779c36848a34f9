/*
 * Holds a number that each setter passes through snapped() before storing it. Changing a limit or
 * the step refits the current value without emitting value_changed, though the on_value_changed()
 * hook still runs.
 */
#include "engine/ui/range.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Range::append_theme_types(std::vector<std::string_view>& out) const {
    out.push_back("Range");
    Control::append_theme_types(out);
}

double Range::snapped(double v) const {
    if (!std::isfinite(v)) v = _min;
    if (_step > 0.0) v = _min + std::round((v - _min) / _step) * _step;
    // The clamp comes after the snapping, so the maximum can be reached off the grid: from 0 to 10
    // in steps of 3, 10 gives 9 but 11 gives 10. A maximum below the minimum yields the minimum.
    return std::clamp(v, _min, std::max(_min, _max));
}

void Range::set_min(double v) {
    _min = v;
    set_value_no_signal(_value);
}

void Range::set_max(double v) {
    _max = v;
    set_value_no_signal(_value);
}

void Range::set_step(double v) {
    _step = std::max(0.0, v);
    set_value_no_signal(_value);
}

void Range::set_value(double v) {
    double s = snapped(v);
    if (s == _value) return;
    // Stored before the hook and the signal, so both see the new value. The equality test above
    // ends feedback between linked controls.
    _value = s;
    queue_redraw();
    on_value_changed();
    value_changed.emit(_value);
}

void Range::set_value_no_signal(double v) {
    double s = snapped(v);
    if (s == _value) return;
    _value = s;
    queue_redraw();
    on_value_changed();
}

double Range::ratio() const {
    if (_max <= _min) return 0.0;
    return std::clamp((_value - _min) / (_max - _min), 0.0, 1.0);
}

} // namespace engine

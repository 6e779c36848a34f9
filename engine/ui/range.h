// Range: a value between min and max, snapped to `step` counted from min (0 = no snapping), with
// a value_changed signal; HSlider and ProgressBar build on it.
#pragma once

#include "engine/ui/control.h"

namespace engine {

class Range : public Control {
public:
    explicit Range(std::string name = "Range") : Control(std::move(name)) {}
    const char* type_name() const override { return "Range"; }

    void set_min(double v);
    void set_max(double v);
    void set_step(double v);
    double min() const { return _min; }
    double max() const { return _max; }
    double step() const { return _step; }
    // Clamped and snapped; emits value_changed when the stored value changes.
    void set_value(double v);
    void set_value_no_signal(double v);
    double value() const { return _value; }
    // 0..1 position of the value in the range (0 when min == max).
    double ratio() const;
    void set_ratio(double r) { set_value(_min + (_max - _min) * r); }
    // The value as set_value would store it.
    double snapped(double v) const;

    Signal<double> value_changed;

protected:
    void append_theme_types(std::vector<std::string_view>& out) const override;
    virtual void on_value_changed() {}

private:
    double _min = 0.0;
    double _max = 100.0;
    double _step = 1.0;
    double _value = 0.0;
};

} // namespace engine

/*
 * Counts time down in either the display or the physics callback, as the physics flag selects, and
 * emits timeout when the count runs out. Both callbacks feed _tick.
 */
#include "engine/scene/timer.h"

namespace engine {

Timer::Timer() : Node("Timer") {}
Timer::Timer(std::string name) : Node(std::move(name)) {}

void Timer::start(double seconds) {
    if (seconds >= 0) wait_time = seconds;
    _left = wait_time;
    _running = true;
}

void Timer::stop() {
    _running = false;
}

void Timer::on_ready() {
    if (autostart) start();
}

void Timer::on_process(double dt) {
    if (!physics) _tick(dt);
}

void Timer::on_physics_process(double dt) {
    if (physics) _tick(dt);
}

void Timer::_tick(double dt) {
    if (!_running || _paused) return;
    _left -= dt;
    if (_left > 1e-9) return;
    if (one_shot) {
        _running = false;
    } else {
        // Adding the period keeps the overshoot: with wait_time 1.0 and _left at -0.2, the next
        // count is 0.8. A tick longer than the whole period restarts it in full, so one tick emits
        // at most once.
        _left += wait_time;
        if (_left <= 0) _left = wait_time;
    }
    timeout.emit();
}

bool Timer::set_property(std::string_view name, const Variant& value) {
    if (name == "wait_time" && value.is_number()) {
        wait_time = value.as_real();
        return true;
    }
    if (name == "one_shot" && value.is_bool()) {
        one_shot = value.as_bool();
        return true;
    }
    if (name == "autostart" && value.is_bool()) {
        autostart = value.as_bool();
        return true;
    }
    return Node::set_property(name, value);
}

} // namespace engine

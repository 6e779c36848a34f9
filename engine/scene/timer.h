// Timer: a node that counts down and emits timeout.
#pragma once

#include "engine/scene/node.h"

namespace engine {

class Timer : public Node {
public:
    Timer();
    explicit Timer(std::string name);
    const char* type_name() const override { return "Timer"; }

    double wait_time = 1.0; // seconds
    bool one_shot = false;  // stop after the first timeout
    bool autostart = false; // start when ready
    bool physics = false;   // count physics ticks' time instead of display time

    void start(double seconds = -1.0); // restarts; seconds < 0 keeps wait_time
    void stop();
    bool is_stopped() const { return !_running; }
    double time_left() const { return _running ? _left : 0.0; }
    void set_paused(bool p) { _paused = p; }
    bool is_paused() const { return _paused; }

    Signal<> timeout;

    void on_ready() override;
    void on_process(double dt) override;
    void on_physics_process(double dt) override;
    bool set_property(std::string_view name, const Variant& value) override;

private:
    void _tick(double dt);
    double _left = 0.0;
    bool _running = false;
    bool _paused = false;
};

} // namespace engine

// A node that writes its callbacks into a shared log, for order tests.
#pragma once

#include "engine/scene/node3d.h"
#include "engine/scene/scene_tree.h"

#include <functional>
#include <string>
#include <vector>

struct CallLog {
    std::vector<std::string> lines;
    void add(const std::string& s) { lines.push_back(s); }
    void clear() { lines.clear(); }
};

// Enter, ready and exit lines are logged unconditionally, so a test that compares whole logs
// clears the log once its tree is built.
class Recorder : public engine::Node3D {
public:
    Recorder(std::string name, CallLog& log) : engine::Node3D(std::move(name)), _log(log) {}
    void on_enter_tree() override { _log.add("enter " + name()); }
    void on_ready() override { _log.add("ready " + name()); }
    void on_exit_tree() override { _log.add("exit " + name()); }
    void on_process(double) override {
        if (log_updates) _log.add("process " + name());
        // Runs after the line is logged and regardless of log_updates, so a test can change the
        // tree from inside the pass.
        if (on_update) on_update();
    }
    void on_physics_process(double) override {
        if (log_updates) _log.add("physics " + name());
        if (on_tick) on_tick();
    }
    bool log_updates = false;
    std::function<void()> on_update;
    std::function<void()> on_tick;

private:
    // Held by reference, so the log has to outlive the node: on_exit_tree still writes here during
    // teardown.
    CallLog& _log;
};

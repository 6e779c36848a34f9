// Stepping a test loop until something happens, with limits, so a test fails instead of hanging.
//
// A client and the test server run on the test's thread: step() polls each once (the client
// first, then the server); loopback traffic still needs a moment of real time between polls, so
// the loop yields briefly between steps. Fake clocks are stepped by the test, never here.
#pragma once

#include <chrono>
#include <thread>

namespace test_server {

// Calls step() until done() holds; false when max_steps or wall_limit ran out first.
template <class Step, class Done>
bool pump_until(Step&& step, Done&& done, int max_steps = 200000,
                std::chrono::milliseconds wall_limit = std::chrono::seconds(5)) {
    const auto until = std::chrono::steady_clock::now() + wall_limit;
    for (int i = 0; i < max_steps; ++i) {
        if (done()) return true;
        step();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return done();
}

// Calls step() n times (letting traffic that is not expected to come show that it does not).
template <class Step> void pump_for(Step&& step, std::chrono::milliseconds wall) {
    const auto until = std::chrono::steady_clock::now() + wall;
    while (std::chrono::steady_clock::now() < until) {
        step();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

} // namespace test_server

// FramePacer: how long the main loop waits after it presents an image.
//
// A rate cap (fps_cap > 0) shows at most that many images a second. Without one, v-sync on means
// one image per display refresh: a swap that returns much sooner than a refresh interval (a
// virtual display, a driver without swap control) is waited out here, so a still screen does
// not keep the processor busy. `unlimited` drops that wait of ours; a swap that really waits for
// the display still does.
//
// Time is injected: the loop reads its clock and sleeps through the pacer, so tests pace frames
// on a fake clock. Main thread only.
#pragma once

#include <cstdint>
#include <functional>

namespace engine {

struct FrameClock {
    std::function<uint64_t()> now_usec;       // monotonic microseconds; empty = the engine's clock
    std::function<void(uint64_t)> sleep_usec; // empty = a real sleep
};

struct FramePacing {
    int fps_cap = 0;        // images per second; 0 = no cap
    bool vsync = true;      // one image per display refresh is wanted
    bool unlimited = false; // no wait of our own for the display's refresh
    float refresh_hz = 0;   // the display's refresh rate; 0 = unknown (taken as 60)
};

class FramePacer {
public:
    static constexpr float DEFAULT_REFRESH_HZ = 60.0f;

    explicit FramePacer(FrameClock clock = {});

    uint64_t now() const;
    // The least time one image takes under these rules, in microseconds; 0 = none.
    static uint64_t frame_usec(const FramePacing& pacing);
    // Sleeps out the rest of the image that began at frame_start (a time from now()).
    void wait(uint64_t frame_start, const FramePacing& pacing);

private:
    FrameClock _clock;
};

} // namespace engine

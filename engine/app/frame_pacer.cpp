#include "engine/app/frame_pacer.h"

#include "engine/core/time.h"

#include <chrono>
#include <thread>

namespace engine {

FramePacer::FramePacer(FrameClock clock) : _clock(std::move(clock)) {}

uint64_t FramePacer::now() const {
    return _clock.now_usec ? _clock.now_usec() : ticks_usec();
}

uint64_t FramePacer::frame_usec(const FramePacing& p) {
    if (p.fps_cap > 0) return 1000000 / uint64_t(p.fps_cap);
    if (!p.vsync || p.unlimited) return 0;
    const float hz = p.refresh_hz > 0 ? p.refresh_hz : DEFAULT_REFRESH_HZ;
    return uint64_t(1e6 / double(hz));
}

void FramePacer::wait(uint64_t frame_start, const FramePacing& p) {
    const uint64_t frame = frame_usec(p);
    const uint64_t spent = now() - frame_start;
    if (spent >= frame) return;
    const uint64_t rest = frame - spent;
    // A swap that waited for the display leaves only jitter: sleeping that off could miss the
    // next refresh. Only a swap that came back much too soon is waited out.
    if (p.fps_cap <= 0 && rest < frame / 8) return;
    if (_clock.sleep_usec)
        _clock.sleep_usec(rest);
    else
        std::this_thread::sleep_for(std::chrono::microseconds(rest));
}

} // namespace engine

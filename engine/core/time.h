// A monotonic clock, counted from the first call.
#pragma once

#include <cstdint>

namespace engine {

uint64_t ticks_usec();
inline uint64_t ticks_msec() {
    return ticks_usec() / 1000;
}
inline double ticks_seconds() {
    return double(ticks_usec()) * 1e-6;
}

} // namespace engine

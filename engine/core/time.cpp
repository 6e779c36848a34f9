/*
 * Measures from a start point captured on the first call, using a clock that wall-clock changes do
 * not move.
 */
#include "engine/core/time.h"

#include <chrono>

namespace engine {

uint64_t ticks_usec() {
    using clock = std::chrono::steady_clock;
    static const clock::time_point start = clock::now();
    return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(clock::now() - start).count());
}

} // namespace engine

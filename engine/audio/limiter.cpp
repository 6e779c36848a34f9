#include "engine/audio/limiter.h"

#include "engine/audio/audio_server.h"

#include <algorithm>
#include <cmath>

namespace engine::audio_detail {

namespace {
constexpr float RELEASE_SECONDS = 0.1f; // time for the gain to recover most of the way
}

Limiter::Limiter(const LimiterParams& p, int sample_rate) {
    set(CEILING_DB, p.ceiling_db);
    _release = 1.0f - std::exp(-1.0f / (RELEASE_SECONDS * float(sample_rate)));
}

void Limiter::set(int param, float value) {
    if (param == CEILING_DB) _ceiling = db_to_linear(value);
}

void Limiter::process(float* left, float* right, int frames) {
    const float ceiling = _ceiling;
    float gain = _gain;
    for (int i = 0; i < frames; ++i) {
        gain += (1.0f - gain) * _release;
        const float peak = std::max(std::fabs(left[i]), std::fabs(right[i]));
        if (peak * gain > ceiling) gain = ceiling / peak;
        // The clamp catches the last rounding step of the division.
        left[i] = std::clamp(left[i] * gain, -ceiling, ceiling);
        right[i] = std::clamp(right[i] * gain, -ceiling, ceiling);
    }
    _gain = gain;
}

} // namespace engine::audio_detail

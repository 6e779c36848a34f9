// Limiter: a hard, stereo-linked peak limiter. The gain drops at once to whatever keeps the louder
// side at the ceiling and recovers over about 0.1 s, so no sample leaves above the ceiling.
//
// Internal to the audio module: the public parameters are engine::LimiterParams (audio_server.h).
#pragma once

#include "engine/audio/audio_effect.h"

namespace engine {
struct LimiterParams;
}

namespace engine::audio_detail {

class Limiter final : public AudioEffect {
public:
    enum Param { CEILING_DB };

    Limiter(const LimiterParams& params, int sample_rate);

    void process(float* left, float* right, int frames) override;
    void set(int param, float value) override;

private:
    float _ceiling = 1.0f; // linear
    float _gain = 1.0f;
    float _release = 0.0f; // per-sample recovery factor toward unity
};

} // namespace engine::audio_detail

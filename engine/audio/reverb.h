// Reverb: a stereo room reverb of eight damped feedback combs and four all-pass diffusers per side,
// tuned for 44,100 samples per second. The right side's delays are a few samples longer than the
// left's, and `spread` blends the two sides, from mono (0) to fully apart (1).
//
// Internal to the audio module: the public parameters are engine::ReverbParams (audio_server.h).
#pragma once

#include "engine/audio/audio_effect.h"

#include <array>
#include <cstddef>
#include <vector>

namespace engine {
struct ReverbParams;
}

namespace engine::audio_detail {

class Reverb final : public AudioEffect {
public:
    enum Param { ROOM_SIZE, DAMPING, WET, DRY, SPREAD };

    explicit Reverb(const ReverbParams& params);

    void process(float* left, float* right, int frames) override;
    void set(int param, float value) override;

private:
    struct Comb {
        std::vector<float> buf;
        size_t pos = 0;
        float store = 0.0f;
    };
    struct AllPass {
        std::vector<float> buf;
        size_t pos = 0;
    };
    static constexpr int COMBS = 8;
    static constexpr int ALLPASSES = 4;

    void _update();

    std::array<Comb, COMBS> _comb_l, _comb_r;
    std::array<AllPass, ALLPASSES> _ap_l, _ap_r;
    float _room = 0.0f, _damping = 0.0f, _wet = 0.0f, _dry = 0.0f, _spread = 0.0f;
    // Derived from the parameters by _update().
    float _feedback = 0.0f, _damp1 = 0.0f, _damp2 = 0.0f, _wet1 = 0.0f, _wet2 = 0.0f;
};

} // namespace engine::audio_detail

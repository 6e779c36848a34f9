// Clips and measurements shared by the audio tests.
#pragma once

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_server.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace audio_test {

constexpr double RATE = engine::AudioClip::SAMPLE_RATE;

// A sine of `amplitude` (0..1 of full scale) at `hz`.
inline std::shared_ptr<const engine::AudioClip> sine_clip(double hz, double amplitude, size_t frames) {
    std::vector<int16_t> s(frames);
    for (size_t i = 0; i < frames; ++i)
        s[i] = int16_t(std::lround(amplitude * 32767.0 * std::sin(2.0 * M_PI * hz * double(i) / RATE)));
    return engine::AudioClip::from_samples(std::move(s));
}

// A constant level: whatever gain a voice gets shows directly in the output (even through the
// distance low-pass, which passes a constant untouched).
inline std::shared_ptr<const engine::AudioClip> level_clip(int16_t value, size_t frames) {
    return engine::AudioClip::from_samples(std::vector<int16_t>(frames, value));
}

// One channel (0 left, 1 right) of an interleaved stereo buffer.
inline std::vector<float> channel(const std::vector<float>& stereo, int ch) {
    std::vector<float> out(stereo.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) out[i] = stereo[2 * i + size_t(ch)];
    return out;
}

inline float peak(const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX) {
    float p = 0.0f;
    for (size_t i = from; i < std::min(to, x.size()); ++i) p = std::max(p, std::fabs(x[i]));
    return p;
}

inline double rms(const std::vector<float>& x, size_t from, size_t to) {
    to = std::min(to, x.size());
    if (to <= from) return 0.0;
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) sum += double(x[i]) * x[i];
    return std::sqrt(sum / double(to - from));
}

// Index of the last sample louder than `threshold`, or -1.
inline long last_audible(const std::vector<float>& x, float threshold = 1e-4f) {
    for (size_t i = x.size(); i-- > 0;)
        if (std::fabs(x[i]) > threshold) return long(i);
    return -1;
}

// Amplitude of the `hz` component over [from, to) (Goertzel).
inline double tone_level(const std::vector<float>& x, double hz, size_t from, size_t to) {
    const double w = 2.0 * M_PI * hz / RATE;
    const double c = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = from; i < to; ++i) {
        const double s0 = x[i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return 2.0 * std::sqrt(std::max(power, 0.0)) / double(to - from);
}

} // namespace audio_test

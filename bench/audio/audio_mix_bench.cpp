// What the mixer costs the audio thread: 32 voices on the "World" bus with the game's reverb and a
// limiter on Master, mixed in blocks of 512 frames (one callback at the default buffer size).
// core_pct is the time spent per second of sound, in percent of one core at 44.1 kHz. Each run checks
// the mix it timed: sound in every block after the first, no NaN, and with the limiter no sample over
// its ceiling.
#include "engine/audio/audio_server.h"
#include "engine/core/random.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <vector>

namespace {

using namespace engine;

constexpr int VOICES = 32;
constexpr int BLOCK = 512;

// Two seconds of filtered noise with a decaying tone, loud enough that the limiter works.
std::shared_ptr<const AudioClip> make_clip(uint64_t seed) {
    Rng rng(seed);
    std::vector<int16_t> s(2 * AudioClip::SAMPLE_RATE);
    double lp = 0.0;
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / AudioClip::SAMPLE_RATE;
        lp += (rng.randf_range(-1.0, 1.0) - lp) * 0.3;
        const double v = 0.6 * lp + 0.4 * std::sin(2.0 * 3.14159265 * (180.0 + 40.0 * double(seed)) * t);
        s[i] = int16_t(std::lround(std::clamp(v * std::exp(-t), -1.0, 1.0) * 30000.0));
    }
    return AudioClip::from_samples(std::move(s));
}

struct Rig {
    explicit Rig(bool effects) {
        world = server.add_bus("World");
        if (effects) {
            server.add_reverb(
                world, {.room_size = 0.4f, .damping = 0.6f, .wet = 0.12f, .dry = 1.0f, .spread = 0.8f});
            server.add_limiter(AudioServer::MASTER_BUS, {.ceiling_db = -0.5f});
        }
        for (int i = 0; i < 8; ++i) clips.push_back(make_clip(uint64_t(i + 1)));
        for (int i = 0; i < VOICES; ++i) start(i);
    }

    // Voices start over as they end, so 32 play at all times. Half are filtered like distant
    // positional sounds, and pitches vary like the game's jitter.
    void start(int i) {
        VoiceMix mix{.gain_left = 0.3f + 0.02f * float(i % 8),
                     .gain_right = 0.5f - 0.02f * float(i % 8),
                     .pitch = 0.94f + 0.004f * float(i)};
        if (i % 2) {
            mix.lowpass_hz = 6000.0f;
            mix.highs_db = -9.0f;
        }
        server.play_voice(
            VoiceDesc{clips[size_t(i) % clips.size()], world, mix, false, [this, i] { start(i); }});
    }

    AudioServer server{{.device = AudioDeviceKind::Offline}};
    int world = -1;
    std::vector<std::shared_ptr<const AudioClip>> clips;
};

void run(benchmark::State& state, bool effects) {
    Rig rig(effects);
    std::vector<float> out(2 * BLOCK);
    // -0.5 dB, with a little room for the limiter's rounding.
    const float ceiling = effects ? std::pow(10.0f, -0.5f / 20.0f) + 1e-3f : 1e9f;
    int64_t silent_blocks = 0, blocks = 0;
    bool bad = false;
    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) {
        bad |= !rig.server.pull(std::span<float>(out));
        rig.server.update();
        benchmark::DoNotOptimize(out.data());
        float peak = 0.0f;
        for (float v : out) {
            bad |= !std::isfinite(v);
            peak = std::max(peak, std::abs(v));
        }
        bad |= peak > ceiling;
        silent_blocks += blocks++ > 0 && peak < 1e-4f;
    }
    if (bad)
        return state.SkipWithError(effects ? "the mix has NaN or goes over the limiter's ceiling"
                                           : "the mix has NaN");
    if (silent_blocks > 0) return state.SkipWithError("32 voices mixed to silence");
    const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const double sound_seconds = double(state.iterations()) * BLOCK / AudioClip::SAMPLE_RATE;
    state.counters["core_pct"] = 100.0 * spent / sound_seconds;
    state.SetItemsProcessed(state.iterations() * BLOCK); // frames
}

void BM_Mix32VoicesReverbLimiter(benchmark::State& state) {
    run(state, true);
}
void BM_Mix32VoicesNoEffects(benchmark::State& state) {
    run(state, false);
}

BENCHMARK(BM_Mix32VoicesReverbLimiter)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Mix32VoicesNoEffects)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();

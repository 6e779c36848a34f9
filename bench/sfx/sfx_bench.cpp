// Start-up cost of the sound effects: synthesising every clip (desktops, and a phone's first
// start) against decoding the sound cache (later phone starts). Run with
//   bench_sfx --benchmark_repetitions=20 --benchmark_report_aggregates_only=true
// and quote the medians. A synthesis without sound or a decode that fails or gives other clips than
// were encoded fails the run.
#include "game/sfx/sfx_cache.h"
#include "game/sfx/sfx_synth.h"

#include <benchmark/benchmark.h>

namespace {

void BM_SynthesizeAll(benchmark::State& state) {
    size_t samples = 0;
    for (auto _ : state) {
        auto clips = orvel::synth::synthesize_all();
        samples = 0;
        for (const auto& c : clips) samples += c.samples.size();
        benchmark::DoNotOptimize(clips.data());
        if (clips.empty() || samples == 0) {
            state.SkipWithError("synthesis made no sound");
            return;
        }
    }
    state.counters["samples"] = double(samples);
}
BENCHMARK(BM_SynthesizeAll)->Unit(benchmark::kMillisecond);

void BM_DecodeCache(benchmark::State& state) {
    const auto made = orvel::synth::synthesize_all();
    const auto bytes = orvel::sound_cache::encode(made);
    for (auto _ : state) {
        std::vector<orvel::synth::Clip> clips;
        const bool ok = orvel::sound_cache::decode(bytes, clips);
        benchmark::DoNotOptimize(ok);
        state.PauseTiming();
        bool same = ok && clips.size() == made.size();
        for (size_t i = 0; same && i < clips.size(); ++i) same = clips[i].samples == made[i].samples;
        state.ResumeTiming();
        if (!same) {
            state.SkipWithError(ok ? "the decoded clips differ from those encoded"
                                   : "the cache did not decode");
            return;
        }
    }
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_DecodeCache)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

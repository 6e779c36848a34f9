// The project's own random numbers and string hash.
//
// Generated content (textures, clips, maps) must come out the same on every machine, so nothing
// here uses std::hash or the std:: distributions (both differ between standard libraries). The
// generator is PCG32 (XSH RR); its stream for a given seed is fixed forever. The game server
// rebuilds every map's solids from the same draws, so the seeding, the real from two words and the
// range mapping are a contract: README ("What the game server rebuilds") writes them out with
// known answers, which tests/engine/core/random_math_test.cpp pins.
#pragma once

#include <cstdint>
#include <string_view>

namespace engine {

class Rng {
public:
    explicit Rng(uint64_t seed = 0x853c49e6748fea9bULL) { set_seed(seed); }

    void set_seed(uint64_t seed);
    uint64_t seed() const { return _seed; }
    // Seeds from the operating system's entropy.
    void randomize();

    uint32_t next_u32();
    // Uniform real in [0, 1).
    double randf();
    // Uniform real in [lo, hi) (hi < lo is allowed and mirrors the range).
    double randf_range(double lo, double hi) { return lo + (hi - lo) * randf(); }
    // Uniform integer in [lo, hi], both ends included; lo > hi swaps them. Unbiased.
    int64_t randi_range(int64_t lo, int64_t hi);
    // Uniform integer in [0, n); 0 when n is 0.
    uint32_t below(uint32_t n);
    // Normal distribution (Box-Muller), fixed stream.
    double randfn(double mean = 0.0, double deviation = 1.0);
    bool chance(double p) { return randf() < p; }

private:
    uint64_t _state = 0;
    uint64_t _inc = 0;
    uint64_t _seed = 0;
};

// The global generator (the map builders seed it; most gameplay draws are unseeded).
Rng& global_rng();
void seed_global(uint64_t seed);
void randomize_global();
inline double randf() {
    return global_rng().randf();
}
inline double randf_range(double lo, double hi) {
    return global_rng().randf_range(lo, hi);
}
inline int64_t randi_range(int64_t lo, int64_t hi) {
    return global_rng().randi_range(lo, hi);
}

// FNV-1a, 32 and 64 bit: fixed string hashes.
constexpr uint32_t hash_string(std::string_view s) {
    uint32_t h = 2166136261u;
    for (char c : s) {
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    return h;
}
constexpr uint64_t hash_string64(std::string_view s) {
    uint64_t h = 14695981039346656037ull;
    for (char c : s) {
        h ^= static_cast<uint8_t>(c);
        h *= 1099511628211ull;
    }
    return h;
}
// A 32-bit integer mix with wrapping arithmetic (for seeded per-cell noise).
constexpr uint32_t hash_u32(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

} // namespace engine

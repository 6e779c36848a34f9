/*
 * Runs a PCG32 generator and maps its 32-bit words to reals, bounded integers and normal values.
 * The mappings all draw from the same state, so adding or removing a draw changes the results that
 * follow it under a fixed seed.
 */
#include "engine/core/random.h"

#include <chrono>
#include <cmath>
#include <random>

namespace engine {

void Rng::set_seed(uint64_t seed) {
    _seed = seed;
    _state = 0;
    // The increment must be odd for the generator to reach its full period.
    _inc = (seed << 1u) | 1u;
    next_u32();
    _state += 0x853c49e6748fea9bULL ^ seed;
    next_u32();
}

void Rng::randomize() {
    uint64_t s = 0;
    try {
        std::random_device rd;
        s = (uint64_t(rd()) << 32) ^ rd();
    } catch (...) {
    }
    s ^= uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    set_seed(s);
}

uint32_t Rng::next_u32() {
    uint64_t old = _state;
    _state = old * 6364136223846793005ULL + _inc;
    uint32_t xorshifted = uint32_t(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = uint32_t(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
}

double Rng::randf() {
    uint64_t hi = next_u32() >> 5; // 27 bits
    uint64_t lo = next_u32() >> 6; // 26 bits
    // The 27 high and 26 low bits form a 53-bit integer, which a double holds exactly; scaling by
    // 2^-53 keeps the result below 1.
    return double((hi << 26) | lo) * (1.0 / 9007199254740992.0);
}

uint32_t Rng::below(uint32_t n) {
    if (n == 0) return 0;
    // Lemire's nearly divisionless method with rejection: unbiased.
    uint64_t m = uint64_t(next_u32()) * n;
    uint32_t l = uint32_t(m);
    if (l < n) {
        // t is 2^32 mod n. For n = 10 it is 6, so low words 0 to 5 are redrawn.
        uint32_t t = uint32_t(-n) % n;
        while (l < t) {
            m = uint64_t(next_u32()) * n;
            l = uint32_t(m);
        }
    }
    return uint32_t(m >> 32);
}

int64_t Rng::randi_range(int64_t lo, int64_t hi) {
    if (lo > hi) std::swap(lo, hi);
    uint64_t span = uint64_t(hi) - uint64_t(lo);
    // A span of 0xffffffff is excluded because span + 1 would wrap to 0, and below(0) returns only
    // 0.
    if (span < 0xffffffffULL) return lo + int64_t(below(uint32_t(span + 1)));
    // Wide ranges: rejection on 64 bits.
    uint64_t limit = span == UINT64_MAX ? UINT64_MAX : (UINT64_MAX - (UINT64_MAX % (span + 1)) - 1);
    while (true) {
        uint64_t r = (uint64_t(next_u32()) << 32) | next_u32();
        if (span == UINT64_MAX) return int64_t(uint64_t(lo) + r);
        if (r <= limit) return int64_t(uint64_t(lo) + r % (span + 1));
    }
}

double Rng::randfn(double mean, double deviation) {
    double u1 = 1.0 - randf(); // (0, 1]
    double u2 = randf();
    return mean + deviation * std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
}

Rng& global_rng() {
    static Rng rng = [] {
        Rng r;
        r.randomize();
        return r;
    }();
    return rng;
}
void seed_global(uint64_t seed) {
    global_rng().set_seed(seed);
}
void randomize_global() {
    global_rng().randomize();
}

} // namespace engine

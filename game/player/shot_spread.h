// ShotSpread: where each pellet of a shot goes.
//
// A pellet's direction is a pure function of the aim, the cone and three integers that the game
// server knows as well: the life's shot seed, the shot's number and the pellet's index. The server
// runs this same function on the same numbers, so its rays and our tracers and holes agree while
// no pellet direction ever crosses the wire. Change nothing here without changing the server.
//
// The integers go through a hash on unsigned 32-bit values (the lowbias32 finaliser): only the low
// 32 bits of each input count, a negative value by its two's complement, and the result is exact
// on every machine. The rotation runs in double precision; its unit is compiled without contracted
// multiply-adds, so a phone rounds it as a desktop does.
//
// Glossary: the *cone* is the half-angle of the spread in radians; a *unit* is a number in [0, 1)
// drawn from the hash. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <glm/vec3.hpp>

namespace orvel {

struct ShotSpread {
    // (a x b) modulo 2^32.
    static uint32_t mul32(uint32_t a, uint32_t b);
    // The hash of (seed, shot number, pellet, k) before it becomes a unit: k = 0 draws the pellet's
    // angle round the aim, k = 1 its distance from it.
    static uint32_t unit_bits(int64_t seed, int64_t seq, int64_t pellet, int64_t k);
    // unit_bits / 2^32, in [0, 1).
    static double spread_unit(int64_t seed, int64_t seq, int64_t pellet, int64_t k);
    // The pellet's direction: `dir` (a unit vector) turned within the cone, the pellets filling its
    // disc evenly. A cone of 0 or less gives `dir` unchanged.
    static glm::dvec3 spread_dir(const glm::dvec3& dir, double cone, int64_t seed, int64_t seq,
                                 int64_t pellet);
};

} // namespace orvel

#include "game/player/shot_spread.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <numbers>

namespace orvel {

namespace {

// v turned by `angle` about the unit `axis`, by the right-hand rule.
glm::dvec3 rotated(const glm::dvec3& v, const glm::dvec3& axis, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return v * c + glm::cross(axis, v) * s + axis * (glm::dot(axis, v) * (1.0 - c));
}

} // namespace

uint32_t ShotSpread::mul32(uint32_t a, uint32_t b) {
    return uint32_t(uint64_t(a) * uint64_t(b));
}

uint32_t ShotSpread::unit_bits(int64_t seed, int64_t seq, int64_t pellet, int64_t k) {
    // Conversions to unsigned are modulo 2^32: -1 becomes 0xFFFFFFFF.
    uint32_t x = uint32_t(seed) ^ mul32(uint32_t(seq), 0x9E3779B1u) ^ mul32(uint32_t(pellet), 0x85EBCA6Bu) ^
                 mul32(uint32_t(k), 0xC2B2AE35u);
    x ^= x >> 16;
    x = mul32(x, 0x7FEB352Du);
    x ^= x >> 15;
    x = mul32(x, 0x846CA68Bu);
    x ^= x >> 16;
    return x;
}

double ShotSpread::spread_unit(int64_t seed, int64_t seq, int64_t pellet, int64_t k) {
    return double(unit_bits(seed, seq, pellet, k)) / 4294967296.0;
}

glm::dvec3 ShotSpread::spread_dir(const glm::dvec3& dir, double cone, int64_t seed, int64_t seq,
                                  int64_t pellet) {
    if (!(cone > 0.0)) return dir;
    const double angle = spread_unit(seed, seq, pellet, 0) * 2.0 * std::numbers::pi;
    const double r = std::sqrt(spread_unit(seed, seq, pellet, 1)) * cone;
    // The aim's own axes: z behind it, x level to its right (world x when it points straight up or
    // down), y its up.
    const glm::dvec3 z = -dir;
    glm::dvec3 x = glm::cross(glm::dvec3(0.0, 1.0, 0.0), z);
    const double len = glm::length(x);
    x = len < 0.0001 ? glm::dvec3(1.0, 0.0, 0.0) : x / len;
    const glm::dvec3 y = glm::cross(z, x);
    return rotated(rotated(dir, x, std::sin(angle) * r), y, std::cos(angle) * r);
}

} // namespace orvel

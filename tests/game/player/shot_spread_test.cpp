// Pellet directions: the integer hash against known answers, bit for bit (the game server
// computes the same numbers), and the directions it turns them into.
#include "engine/core/random.h"
#include "game/player/shot_spread.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <limits>

using orvel::ShotSpread;

namespace {

TEST(ShotSpread, HashKnownAnswers) {
    struct Case {
        int64_t seed, seq, pellet, k;
        uint32_t bits;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0u},
        {0, 1, 0, 0, 0x6D523710u},
        {0, 1, 0, 1, 0x13372D09u},
        {-1, 1, 0, 0, 1244385455u}, // a negative seed counts by its two's complement
        {0xFFFFFFFFll, 1, 0, 0, 1244385455u},
        {-2, 1, 0, 0, 0x81AF2019u},
        {12345, 7, 3, 0, 0x8E992938u},
        {(1ll << 32) + 12345, 7, 3, 0, 0x8E992938u}, // only the low 32 bits of the seed count
        {12345, 7, 3, 1, 0x42ACB37Au},
        {0xDEADBEEFll, 1000, 8, 1, 0xD1D10451u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.seed << ", " << c.seq << ", " << c.pellet << ", " << c.k);
        EXPECT_EQ(ShotSpread::unit_bits(c.seed, c.seq, c.pellet, c.k), c.bits);
        // The unit is the hash over 2^32 exactly: every bit of it.
        EXPECT_EQ(ShotSpread::spread_unit(c.seed, c.seq, c.pellet, c.k), double(c.bits) / 4294967296.0);
    }
    EXPECT_EQ(ShotSpread::spread_unit(0, 1, 0, 0), 0.42703575268387794);
    EXPECT_EQ(ShotSpread::spread_unit(0, 1, 0, 1), 0.07506066770292819);
}

// The server multiplies in two 16-bit halves with signed 64-bit arithmetic; any exact 32-bit
// product must agree with it.
TEST(ShotSpread, Mul32AgreesWithTheTwoHalvesForm) {
    auto halves = [](int64_t a, int64_t b) {
        a &= 0xFFFFFFFFll;
        const int64_t low = (a * (b & 0xFFFF)) & 0xFFFFFFFFll;
        const int64_t high = ((a * ((b >> 16) & 0xFFFF)) & 0xFFFF) << 16;
        return uint32_t((low + high) & 0xFFFFFFFFll);
    };
    engine::Rng rng(77);
    for (int i = 0; i < 20000; ++i) {
        const uint32_t a = rng.next_u32(), b = rng.next_u32();
        ASSERT_EQ(ShotSpread::mul32(a, b), halves(a, b)) << a << " x " << b;
    }
    EXPECT_EQ(ShotSpread::mul32(0xFFFFFFFFu, 0xFFFFFFFFu), 1u);
}

TEST(ShotSpread, DirectionKnownAnswers) {
    struct Case {
        glm::dvec3 dir;
        double cone;
        int64_t seed, seq, pellet;
        glm::dvec3 want;
    };
    const Case cases[] = {
        {{0, 0, -1}, 0.1, 0, 1, 0, {0.024564, 0.012125, -0.999625}},
        // Straight up or down, the aim's first axis is world x.
        {{0, 1, 0}, 0.1, 0, 1, 0, {0.024564, 0.999625, 0.012125}},
        {{0, -1, 0}, 0.1, 0, 1, 0, {0.024564, -0.999625, -0.012125}},
        {{0.7071068, 0, -0.7071068}, 0.05, 12345, 7, 3, {0.723772, -0.008948, -0.689981}},
    };
    for (const Case& c : cases) {
        const glm::dvec3 got = ShotSpread::spread_dir(c.dir, c.cone, c.seed, c.seq, c.pellet);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], c.want[i], 5e-7) << "axis " << i;
    }
}

TEST(ShotSpread, NoConeLeavesTheAimAsItIs) {
    const glm::dvec3 aim = glm::normalize(glm::dvec3(0.3, -0.2, -0.9));
    for (double cone : {0.0, -0.1, std::numeric_limits<double>::quiet_NaN()}) {
        const glm::dvec3 got = ShotSpread::spread_dir(aim, cone, 99, 4, 2);
        EXPECT_EQ(got, aim) << cone;
    }
}

// Pellets stay unit vectors inside the cone and fill its disc evenly: the squared angle from
// the aim is uniform, so its mean is half the cone's squared.
TEST(ShotSpread, PelletsFillTheConeEvenly) {
    const glm::dvec3 aim = glm::normalize(glm::dvec3(-0.4, 0.1, -0.8));
    const double cone = 0.08;
    double sum = 0.0;
    const int n = 4000;
    for (int i = 0; i < n; ++i) {
        const glm::dvec3 d = ShotSpread::spread_dir(aim, cone, 31337, 1 + i / 8, i % 8);
        ASSERT_NEAR(glm::length(d), 1.0, 1e-12);
        const double angle = std::acos(std::clamp(glm::dot(d, aim), -1.0, 1.0));
        ASSERT_LE(angle, cone * std::sqrt(2.0) + 1e-9); // the two turns compose to at most this
        sum += angle * angle;
    }
    EXPECT_NEAR(sum / n / (cone * cone), 0.5, 0.03);
}

} // namespace

#include "engine/core/color.h"
#include "engine/core/math.h"
#include "engine/core/random.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(Rng, FixedStreamForAFixedSeed) {
    // These values are part of the generated content of the game: they must never change.
    Rng a(7), b(7);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(a.next_u32(), b.next_u32());
    Rng c(1234);
    uint32_t first[3] = {c.next_u32(), c.next_u32(), c.next_u32()};
    Rng d(1234);
    EXPECT_EQ(d.next_u32(), first[0]);
    EXPECT_NE(first[0], first[1]);
    Rng e(1234);
    e.next_u32();
    e.set_seed(1234); // reseeding restarts the stream
    EXPECT_EQ(e.next_u32(), first[0]);
}

TEST(Rng, KnownAnswersAServerAuthorChecksAgainst) {
    // The README gives these to whoever rebuilds a map's solids: PCG32 seeded as written there, a
    // real from two words, a range as lo + (hi - lo) * real.
    Rng words(7);
    for (uint32_t want : {196970625u, 559158582u, 4177317089u, 2661393522u})
        EXPECT_EQ(words.next_u32(), want);
    Rng reals(7);
    for (double want : {0.045860798136809766, 0.97260743096213009, 0.29354898265072715})
        EXPECT_EQ(reals.randf(), want);
    EXPECT_EQ(Rng(7).randf_range(-8.0, 8.0), -7.2662272298110437);
    Rng zero(0);
    EXPECT_EQ(zero.next_u32(), 1774745655u);
    EXPECT_EQ(zero.next_u32(), 1721023772u);
    // The global generator is the same generator.
    seed_global(7);
    EXPECT_EQ(randf(), 0.045860798136809766);
}

TEST(Rng, RangesAreInclusiveAndUnbiased) {
    Rng r(42);
    int counts[3] = {0, 0, 0};
    for (int i = 0; i < 30000; ++i) {
        int64_t v = r.randi_range(-1, 1);
        ASSERT_GE(v, -1);
        ASSERT_LE(v, 1);
        counts[v + 1]++;
    }
    for (int c : counts) EXPECT_NEAR(c, 10000, 500);
    EXPECT_EQ(r.randi_range(5, 5), 5);
    int64_t swapped = r.randi_range(10, 3);
    EXPECT_TRUE(swapped >= 3 && swapped <= 10);
    int64_t wide = r.randi_range(INT64_MIN, INT64_MAX); // must not hang or overflow
    (void)wide;
    for (int i = 0; i < 1000; ++i) {
        double f = r.randf();
        ASSERT_GE(f, 0.0);
        ASSERT_LT(f, 1.0);
    }
    EXPECT_EQ(r.below(0), 0u);
}

TEST(Hash, FnvValuesAreFixed) {
    EXPECT_EQ(hash_string(""), 2166136261u);
    EXPECT_EQ(hash_string("a"), 0xe40c292cu);
    EXPECT_EQ(hash_string("concrete"), hash_string("concrete"));
    EXPECT_NE(hash_string("concrete"), hash_string("Concrete"));
    static_assert(hash_string("x") != 0);
}

TEST(Math, EulerOrderZThenXThenY) {
    // A positive yaw turns +x toward -z.
    glm::vec3 x = basis_from_euler({0, PI / 2, 0}) * glm::vec3(1, 0, 0);
    EXPECT_NEAR(x.z, -1.0f, 1e-6f);
    // Roll is applied first, yaw last: roll 90 then yaw 90 takes +x to +y, then stays +y.
    glm::vec3 v = basis_from_euler({0, PI / 2, PI / 2}) * glm::vec3(1, 0, 0);
    EXPECT_NEAR(v.y, 1.0f, 1e-6f);
    // Decomposition recovers the angles away from the poles.
    const glm::vec3 cases[] = {{0.3f, -1.2f, 0.7f}, {-1.0f, 3.0f, -2.5f}, {0, 0, 0}, {1.5f, 0.1f, 0.2f}};
    for (glm::vec3 e : cases) {
        glm::mat3 m = basis_from_euler(e);
        glm::mat3 back = basis_from_euler(euler_from_basis(m));
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r) EXPECT_NEAR(m[c][r], back[c][r], 1e-5f);
    }
    // Straight up: still a valid rotation.
    glm::mat3 up = basis_from_euler({PI / 2, 0.4f, 0.0f});
    glm::mat3 up_back = basis_from_euler(euler_from_basis(up));
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) EXPECT_NEAR(up[c][r], up_back[c][r], 1e-4f);
}

TEST(Math, HelpersHandleDegenerateInput) {
    EXPECT_EQ(safe_normalize(glm::vec3(0)), glm::vec3(0));
    EXPECT_EQ(basis_from_axis_angle(glm::vec3(0), 1.0f), glm::mat3(1.0f));
    // Looking straight up with the default up vector picks another up instead of NaNs.
    glm::mat3 b = basis_looking_at({0, 1, 0});
    for (int c = 0; c < 3; ++c) EXPECT_FALSE(std::isnan(b[c].x));
    EXPECT_NEAR(glm::dot(-b[2], glm::vec3(0, 1, 0)), 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(move_toward(0.0f, 10.0f, 3.0f), 3.0f);
    EXPECT_FLOAT_EQ(move_toward(9.0f, 10.0f, 3.0f), 10.0f);
    EXPECT_EQ(move_toward(glm::vec3(1), glm::vec3(1), 0.5f), glm::vec3(1));
    EXPECT_NEAR(lerp_angle(PI - 0.1f, -PI + 0.1f, 0.5f), PI, 1e-5f); // across the seam
    glm::vec3 p = project_on_plane({1, 2, 3}, {0, 1, 0});
    EXPECT_EQ(p, glm::vec3(1, 0, 3));
    glm::vec3 r = rotate_about({1, 0, 0}, {0, 1, 0}, PI / 2); // right-hand rule
    EXPECT_NEAR(r.z, -1.0f, 1e-6f);
}

TEST(Math, TransformInverseAndBlend) {
    Transform3D t(basis_scaled(basis_from_euler({0.2f, 1.0f, -0.3f}), {2, 1, 0.5f}), {1, 2, 3});
    Transform3D id = t * t.affine_inverse();
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r) EXPECT_NEAR(id.basis[c][r], c == r ? 1.0f : 0.0f, 1e-5f);
    EXPECT_NEAR(glm::length(id.origin), 0.0f, 1e-5f);
    Transform3D a, b(basis_from_euler({0, PI / 2, 0}), {10, 0, 0});
    Transform3D mid = a.interpolate_with(b, 0.5f);
    EXPECT_NEAR(mid.origin.x, 5.0f, 1e-5f);
    EXPECT_NEAR(euler_from_basis(mid.basis).y, PI / 4, 1e-5f);
}

TEST(Color, ParseAndFormat) {
    Color c;
    EXPECT_TRUE(Color::parse_html("#ff8000", c));
    EXPECT_EQ(c.to_html(false), "ff8000");
    EXPECT_TRUE(Color::parse_html("0f08", c) == false);
    EXPECT_TRUE(Color::parse_html("#fff", c));
    EXPECT_EQ(c, Color(1, 1, 1, 1));
    EXPECT_FALSE(Color::parse_html("#ggg", c));
    EXPECT_EQ(Color::hex(0x102030).to_rgba8(), 0x102030ffu);
}

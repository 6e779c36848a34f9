#include "engine/scene/viewport.h"
#include "physics_fixture.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <set>

using namespace engine;
using namespace physics_test;

namespace {

TEST(PhysicsQueries, RaysRespectMasksAndExclusions) {
    PhysicsWorld w;
    StaticBody3D* wall = w.box({1.0f, 4.0f, 4.0f}, {10.0f, 0.0f, 0.0f}, {}, 1);   // face at x = 9.5
    StaticBody3D* soldier = w.box({1.0f, 2.0f, 1.0f}, {5.0f, 0.0f, 0.0f}, {}, 4); // face at x = 4.5
    struct Case {
        uint32_t mask;
        bool exclude_soldier;
        StaticBody3D* expect;
    };
    const Case cases[] = {
        {1, false, wall},    {4, false, soldier}, {1 | 4, false, soldier},
        {1 | 4, true, wall}, {8, false, nullptr}, {4, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask " << c.mask << " exclude " << c.exclude_soldier);
        RayQuery q{.from = {0.0f, 0.0f, 0.0f}, .to = {20.0f, 0.0f, 0.0f}, .mask = c.mask};
        if (c.exclude_soldier) q.exclude.push_back(soldier->object_id());
        auto hit = w.space().intersect_ray(q);
        if (!c.expect) {
            EXPECT_FALSE(hit);
            continue;
        }
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->collider, c.expect);
        EXPECT_EQ(hit->collider_id, c.expect->object_id());
        float face = c.expect == wall ? 9.5f : 4.5f;
        EXPECT_NEAR(hit->position.x, face, 1e-3f);
        EXPECT_NEAR(hit->distance, face, 1e-3f);
        EXPECT_NEAR(hit->normal.x, -1.0f, 1e-4f);
    }
}

TEST(PhysicsQueries, RaysSeeRunTimeChanges) {
    PhysicsWorld w;
    StaticBody3D* box = w.box({1.0f, 1.0f, 1.0f}, {5.0f, 0.0f, 0.0f}, {}, 1);
    RayQuery q{.from = {0.0f, 0.0f, 0.0f}, .to = {20.0f, 0.0f, 0.0f}, .mask = 1};
    ASSERT_TRUE(w.space().intersect_ray(q));
    box->set_collision_layer(8);
    EXPECT_FALSE(w.space().intersect_ray(q));
    box->set_collision_layer(1);
    box->set_position({5.0f, 3.0f, 0.0f}); // moved out of the ray's way, no step in between
    EXPECT_FALSE(w.space().intersect_ray(q));
    box->set_position({2.0f, 0.0f, 0.0f});
    auto hit = w.space().intersect_ray(q);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->position.x, 1.5f, 1e-3f);
    // Leaving the tree takes it out of the space.
    std::unique_ptr<Node> kept = w.scene->remove_child(box);
    EXPECT_FALSE(w.space().intersect_ray(q));
    w.scene->add_child(std::move(kept));
    EXPECT_TRUE(w.space().intersect_ray(q));
}

TEST(PhysicsQueries, ARayStartingInsideAConvexShapeDoesNotHitIt) {
    PhysicsWorld w;
    w.box({2.0f, 2.0f, 2.0f}, {0.0f, 0.0f, 0.0f});
    StaticBody3D* far = w.box({1.0f, 1.0f, 1.0f}, {6.0f, 0.0f, 0.0f});
    auto hit = w.space().intersect_ray({.from = {0.0f, 0.0f, 0.0f}, .to = {10.0f, 0.0f, 0.0f}});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, far);
}

// A ray that starts a hair off a face still meets it, exactly at the face: a grenade put 6 cm off
// the floor in a corner lies 2 mm from the wall beside it.
TEST(PhysicsQueries, ARayStartingCloseToABoxMeetsItsFace) {
    PhysicsWorld w;
    w.box({1.0f, 4.0f, 4.0f}, {10.0f, 0.0f, 0.0f}, {}, 1); // face at x = 9.5
    for (float gap : {0.002f, 0.01f, 0.03f, 0.2f}) {
        SCOPED_TRACE(gap);
        const glm::vec3 from(9.5f - gap, 0.3f, 0.1f);
        auto hit = w.space().intersect_ray({.from = from, .to = from + glm::vec3(0.5f, 0.1f, 0.0f)});
        ASSERT_TRUE(hit);
        EXPECT_NEAR(hit->position.x, 9.5f, 1e-5f);
        EXPECT_NEAR(hit->position.y, 0.3f + gap * 0.2f, 1e-5f);
        EXPECT_EQ(hit->normal, glm::vec3(-1.0f, 0.0f, 0.0f));
    }
    // A turned box is met on its face too, along the face's own normal; a ray starting inside it
    // (through the far face) does not hit it.
    w.box({2.0f, 2.0f, 2.0f}, {0.0f, 0.0f, -5.0f}, {0.0f, 30.0f, 0.0f});
    const glm::vec3 n(std::sin(engine::deg_to_rad(30.0f)), 0.0f, std::cos(engine::deg_to_rad(30.0f)));
    const glm::vec3 face = glm::vec3(0.0f, 0.0f, -5.0f) + n;
    auto hit = w.space().intersect_ray({.from = face + n * 0.004f, .to = face - n * 0.5f});
    ASSERT_TRUE(hit);
    EXPECT_LT(glm::length(hit->position - face), 1e-5f);
    EXPECT_LT(glm::length(hit->normal - n), 1e-6f);
    EXPECT_NEAR(hit->distance, 0.004f, 1e-5f);
    EXPECT_FALSE(w.space().intersect_ray({.from = face - n * 0.1f, .to = face - n * 3.0f}));
}

TEST(PhysicsQueries, MeshBackFacesAreHitOnlyWhenAsked) {
    PhysicsWorld w;
    auto* body = w.scene->add_new<StaticBody3D>();
    // A quad in the plane z = 0, counter-clockwise seen from +z: its front faces +z.
    body->add_new<CollisionShape3D>(
        ConcaveMeshShape::make({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}));
    struct Case {
        float from_z;
        bool back_faces;
        bool hits;
    };
    for (const Case& c :
         {Case{5, true, true}, Case{5, false, true}, Case{-5, true, true}, Case{-5, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.from_z << " " << c.back_faces);
        auto hit = w.space().intersect_ray(
            {.from = {0.2f, 0.3f, c.from_z}, .to = {0.2f, 0.3f, -c.from_z}, .hit_back_faces = c.back_faces});
        ASSERT_EQ(bool(hit), c.hits);
        if (!hit) continue;
        EXPECT_NEAR(hit->position.z, 0.0f, 1e-4f);
        EXPECT_NEAR(hit->normal.z, c.from_z > 0 ? 1.0f : -1.0f, 1e-4f); // facing the ray's start
    }
}

TEST(PhysicsQueries, SphereOverlapReportsEachBodyOnceUpToTheLimit) {
    PhysicsWorld w;
    std::vector<StaticBody3D*> soldiers;
    for (int i = 0; i < 6; ++i) {
        float a = float(i) * TAU / 6.0f;
        soldiers.push_back(w.box({0.3f, 0.3f, 0.3f}, {std::cos(a), 0.0f, std::sin(a)}, {}, 4));
    }
    w.box({0.3f, 0.3f, 0.3f}, {0.0f, 0.5f, 0.0f}, {}, 1); // level geometry inside the sphere too
    w.box({0.3f, 0.3f, 0.3f}, {3.0f, 0.0f, 0.0f}, {}, 4); // a soldier out of reach
    // A soldier with two shapes, both inside.
    auto* twin = w.box({0.2f, 0.2f, 0.2f}, {0.0f, -0.6f, 0.0f}, {}, 4);
    twin->add_new<CollisionShape3D>(BoxShape::make({0.2f, 0.2f, 0.2f}))->set_position({0.2f, 0.0f, 0.0f});

    auto all = w.space().intersect_sphere({0.0f, 0.0f, 0.0f}, 1.2f, 4, 32);
    EXPECT_EQ(all.size(), 7u);
    std::set<CollisionObject3D*> unique;
    for (const ShapeHit& h : all) {
        unique.insert(h.collider);
        EXPECT_EQ(h.collider->collision_layer(), 4u);
        EXPECT_EQ(h.collider->object_id(), h.collider_id);
    }
    EXPECT_EQ(unique.size(), all.size());

    auto four = w.space().intersect_sphere({0.0f, 0.0f, 0.0f}, 1.2f, 4, 4);
    ASSERT_EQ(four.size(), 4u);
    // The order is stable: the same query gives the same first four.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(four[i].collider, all[i].collider);

    auto without = w.space().intersect_sphere({0.0f, 0.0f, 0.0f}, 1.2f, 4, 32, {soldiers[0]->object_id()});
    EXPECT_EQ(without.size(), 6u);
    EXPECT_TRUE(std::none_of(without.begin(), without.end(),
                             [&](const ShapeHit& h) { return h.collider == soldiers[0]; }));
    EXPECT_TRUE(w.space().intersect_sphere({10.0f, 0.0f, 0.0f}, 0.5f, 4, 4).empty());
}

TEST(PhysicsQueries, ShapeOverlapTellsTouchingFromComingNear) {
    // A slab sloping at 20 degrees, like a ramp: the narrow phase reports a capsule standing
    // beside it as a contact though the two are apart, and the depth says which is which.
    PhysicsWorld w;
    StaticBody3D* slab = w.box({2.0f, 0.4f, 10.0f}, {0.0f, 0.0f, 0.0f}, {20.0f, 0.0f, 0.0f});
    const glm::vec3 up = slab->global_transform().basis[1];
    const CapsuleShape capsule(0.3f, 1.8f);
    struct Case {
        float gap; // from the slab's top face to the capsule's side
        bool touching;
    };
    for (const Case& c : {Case{0.15f, false}, Case{0.02f, false}, Case{-0.05f, true}}) {
        SCOPED_TRACE(testing::Message() << "gap " << c.gap);
        // The capsule stands upright; its lower sphere meets the sloped face along `up`.
        const glm::vec3 sphere = up * (0.2f + 0.3f + c.gap);
        const auto hits = w.space().intersect_shape(
            {.shape = &capsule, .transform = Transform3D(sphere + glm::vec3(0.0f, 0.6f, 0.0f))});
        const float depth = hits.empty() ? -1.0f : hits.front().depth;
        if (c.touching) {
            ASSERT_EQ(hits.size(), 1u);
            EXPECT_NEAR(depth, -c.gap, 0.01f);
        } else {
            EXPECT_LE(depth, 0.0f);
        }
    }
}

TEST(PhysicsQueries, CastMotionStopsAtTheFirstObstacle) {
    PhysicsWorld w;
    StaticBody3D* wall = w.box({1.0f, 4.0f, 4.0f}, {5.5f, 0.0f, 0.0f}, {}, 1); // face at x = 5
    SphereShape ball(0.5f);
    MotionCast c = w.space().cast_motion(
        {.shape = &ball, .from = Transform3D(glm::vec3(0.0f)), .motion = {10.0f, 0.0f, 0.0f}, .mask = 1});
    ASSERT_TRUE(c.hit);
    EXPECT_EQ(c.collider, wall);
    EXPECT_NEAR(c.unsafe_fraction, 0.45f, 2e-4f);
    EXPECT_LT(c.safe_fraction, c.unsafe_fraction);
    EXPECT_NEAR(c.normal.x, -1.0f, 1e-3f);
    EXPECT_NEAR(c.position.x, 5.0f, 2e-3f);

    MotionCast miss = w.space().cast_motion(
        {.shape = &ball, .from = Transform3D(glm::vec3(0.0f)), .motion = {10.0f, 0.0f, 0.0f}, .mask = 2});
    EXPECT_FALSE(miss.hit);
    EXPECT_EQ(miss.safe_fraction, 1.0f);
    ConcaveMeshShape mesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    EXPECT_FALSE(w.space().cast_motion({.shape = &mesh, .motion = {10.0f, 0.0f, 0.0f}}).hit);
}

TEST(PhysicsSpace, OneSpacePerWorldAndBodiesOutliveTheirWorld) {
    PhysicsWorld w;
    w.box({1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f});
    auto* view = w.tree.root()->add_new<Viewport>("Sub");
    view->set_own_world_3d(true);
    auto* other = view->add_new<StaticBody3D>();
    other->set_position({0.0f, 5.0f, 0.0f});
    other->add_new<CollisionShape3D>(BoxShape::make({1.0f, 1.0f, 1.0f}));
    PhysicsSpace& sub = view->world_3d()->ext<PhysicsSpace>();
    ASSERT_NE(&sub, &w.space());
    EXPECT_EQ(other->space(), &sub);
    RayQuery down{.from = {0.0f, 10.0f, 0.0f}, .to = {0.0f, -10.0f, 0.0f}};
    EXPECT_NEAR(w.space().intersect_ray(down)->position.y, 0.5f, 1e-3f);
    EXPECT_NEAR(sub.intersect_ray(down)->position.y, 5.5f, 1e-3f);
    w.tick();
    // The sub-viewport drops its world while the body is inside: the body is left without a space.
    view->set_own_world_3d(false);
    EXPECT_EQ(other->space(), nullptr);
    w.tick();
    other->free();
    w.tick();
    EXPECT_EQ(w.space().object_count(), 1u);
}

// Bodies taken out of the space before it ever synced them (a level torn down in the frame it was
// built), or after they were queued again: the rest are synced where they stand, the others never.
TEST(PhysicsSpace, BodiesLeavingBeforeTheirSyncAreSkipped) {
    PhysicsWorld w;
    std::vector<StaticBody3D*> boxes;
    for (int i = 0; i < 8; ++i) boxes.push_back(w.box({1.0f, 1.0f, 1.0f}, {3.0f * float(i), 0.5f, 0.0f}));
    // Never synced: freed, and taken out and put back (queued a second time).
    boxes[1]->free();
    boxes[6]->free();
    w.scene->add_child(w.scene->remove_child(boxes[3]));
    // Synced by a query, queued again by a move, then freed; and one moved that stays.
    EXPECT_EQ(w.space().object_count(), 6u);
    ASSERT_TRUE(w.space().intersect_ray({.from = {0.0f, 5.0f, 0.0f}, .to = {0.0f, -5.0f, 0.0f}}));
    boxes[2]->set_position({6.0f, 0.5f, 5.0f});
    boxes[5]->set_position({15.0f, 1.5f, 0.0f});
    boxes[2]->free();
    w.tick();
    EXPECT_EQ(w.space().object_count(), 5u);
    // Straight down at every place a box was: the top of the box where one stands, else nothing.
    const float tops[] = {1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 2.0f, 0.0f, 1.0f};
    for (int i = 0; i < 8; ++i) {
        glm::vec3 at(3.0f * float(i), 5.0f, 0.0f);
        auto hit = w.space().intersect_ray({.from = at, .to = at - glm::vec3(0.0f, 10.0f, 0.0f)});
        if (tops[i] == 0.0f) {
            EXPECT_FALSE(hit) << i;
        } else {
            ASSERT_TRUE(hit) << i;
            EXPECT_NEAR(hit->position.y, tops[i], 1e-3f) << i;
        }
    }
    EXPECT_FALSE(w.space().intersect_ray({.from = {6.0f, 5.0f, 5.0f}, .to = {6.0f, -5.0f, 5.0f}}));
}

} // namespace

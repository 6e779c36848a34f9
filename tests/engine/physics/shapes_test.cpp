#include "engine/physics/area_3d.h"
#include "engine/physics/physics_types.h"
#include "engine/scene/scene_loader.h"
#include "physics_fixture.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using namespace engine;
using namespace physics_test;

namespace {

// Drops a ray from high above (x, z) and returns the height it hits at, or NAN.
float probe(PhysicsWorld& w, float x, float z = 0.0f) {
    auto hit = w.space().intersect_ray({.from = {x, 20.0f, z}, .to = {x, -20.0f, z}});
    return hit ? hit->position.y : NAN;
}

CollisionShape3D* static_shape(PhysicsWorld& w, std::shared_ptr<Shape> s,
                               glm::vec3 body_scale = glm::vec3(1.0f)) {
    auto* b = w.scene->add_new<StaticBody3D>();
    b->set_scale(body_scale);
    return b->add_new<CollisionShape3D>(std::move(s));
}

struct ShapeCase {
    const char* name;
    std::function<void(PhysicsWorld&)> build;
    float x;
    float top; // NAN: the ray misses
    float tolerance = 2e-3f;
};

TEST(PhysicsShapes, SizesTransformsAndScaleReachTheWorld) {
    const ShapeCase cases[] = {
        {"box",
         [](PhysicsWorld& w) {
             static_shape(w, BoxShape::make({2, 1, 2}));
         },
         0.9f, 0.5f},
        {"box scaled by its body",
         [](PhysicsWorld& w) {
             static_shape(w, BoxShape::make({2, 1, 2}), {1, 3, 1});
         },
         0.0f, 1.5f},
        {"box scaled by its shape node",
         [](PhysicsWorld& w) {
             static_shape(w, BoxShape::make({1, 1, 1}))->set_scale({4, 2, 4});
         },
         1.9f, 1.0f},
        {"beside a scaled box",
         [](PhysicsWorld& w) {
             static_shape(w, BoxShape::make({2, 1, 2}), {2, 1, 2});
         },
         2.1f, NAN},
        {"turned box",
         [](PhysicsWorld& w) {
             static_shape(w, BoxShape::make({4, 0.2f, 0.2f}))->set_rotation_degrees({0, 0, 90});
         },
         0.0f, 2.0f},
        {"box under a moved parent",
         [](PhysicsWorld& w) {
             auto* parent = w.scene->add_new<Node3D>("Parent");
             parent->set_position({0, 3, 0});
             parent->add_new<StaticBody3D>()->add_new<CollisionShape3D>(BoxShape::make({1, 1, 1}));
         },
         0.0f, 3.5f},
        {"sphere centre", [](PhysicsWorld& w) { static_shape(w, SphereShape::make(1.0f)); }, 0.0f, 1.0f},
        {"sphere side", [](PhysicsWorld& w) { static_shape(w, SphereShape::make(1.0f)); }, 0.6f, 0.8f},
        // A capsule's height is its total height: a 3 m capsule reaches 1.5 m above its centre.
        {"capsule", [](PhysicsWorld& w) { static_shape(w, CapsuleShape::make(0.5f, 3.0f)); }, 0.0f, 1.5f},
        {"capsule cap", [](PhysicsWorld& w) { static_shape(w, CapsuleShape::make(0.5f, 3.0f)); }, 0.3f,
         1.0f + std::sqrt(0.25f - 0.09f)},
        {"capsule shorter than its caps",
         [](PhysicsWorld& w) { static_shape(w, CapsuleShape::make(0.5f, 0.2f)); }, 0.0f, 0.5f},
        // Bullet's ray cast against curved convex shapes stops within about a centimetre.
        {"cylinder", [](PhysicsWorld& w) { static_shape(w, CylinderShape::make(1.0f, 2.0f)); }, 0.95f, 1.0f,
         0.01f},
        {"beside a cylinder", [](PhysicsWorld& w) { static_shape(w, CylinderShape::make(1.0f, 2.0f)); },
         1.05f, NAN},
        // Hulls carry their margin outside the points.
        {"convex hull",
         [](PhysicsWorld& w) {
             static_shape(w,
                          ConvexHullShape::make({{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}, {0, 2, 0}}));
         },
         0.5f, 1.0f, 0.03f},
        {"concave mesh",
         [](PhysicsWorld& w) {
             static_shape(w, ConcaveMeshShape::make({{-1, 0.5f, -1}, {0, 0.5f, 1}, {1, 0.5f, -1}}));
         },
         0.0f, 0.5f},
        {"compound with offsets",
         [](PhysicsWorld& w) {
             auto* b = w.scene->add_new<StaticBody3D>();
             b->set_position({1, 0, 0});
             b->add_new<CollisionShape3D>(BoxShape::make({1, 1, 1}));
             b->add_new<CollisionShape3D>(SphereShape::make(0.5f))->set_position({2, 1, 0});
         },
         3.0f, 1.5f},
        {"disabled shape",
         [](PhysicsWorld& w) {
             static_shape(w, BoxShape::make({1, 1, 1}))->set_disabled(true);
         },
         0.0f, NAN},
        {"shape that is no child of a body",
         [](PhysicsWorld& w) {
             w.scene->add_new<CollisionShape3D>(BoxShape::make({1, 1, 1}));
         },
         0.0f, NAN},
        // Areas never block rays.
        {"area",
         [](PhysicsWorld& w) {
             w.scene->add_new<Area3D>()->add_new<CollisionShape3D>(BoxShape::make({1, 1, 1}));
         },
         0.0f, NAN},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld w;
        c.build(w);
        float y = probe(w, c.x);
        if (std::isnan(c.top))
            EXPECT_TRUE(std::isnan(y)) << y;
        else
            EXPECT_NEAR(y, c.top, c.tolerance);
    }
}

TEST(PhysicsShapes, ChangesAfterEnteringTheTreeRebuildTheBody) {
    PhysicsWorld w;
    auto capsule = CapsuleShape::make(0.5f, 3.0f);
    CollisionShape3D* node = static_shape(w, capsule);
    EXPECT_NEAR(probe(w, 0.0f), 1.5f, 2e-3f);
    capsule->set_height(2.0f); // the resource changes: every user rebuilds
    EXPECT_NEAR(probe(w, 0.0f), 1.0f, 2e-3f);
    node->set_position({0, 1, 0}); // the shape moves within its body
    EXPECT_NEAR(probe(w, 0.0f), 2.0f, 2e-3f);
    node->set_shape(BoxShape::make({1, 1, 1}));
    EXPECT_NEAR(probe(w, 0.0f), 1.5f, 2e-3f);
    node->owner_body()->set_scale({1, 2, 1}); // scale of the body: baked again
    EXPECT_NEAR(probe(w, 0.0f), 3.0f, 2e-3f);
    std::unique_ptr<Node> taken = node->owner_body()->remove_child(node);
    EXPECT_TRUE(std::isnan(probe(w, 0.0f)));
    w.scene->child(0)->add_child(std::move(taken));
    EXPECT_NEAR(probe(w, 0.0f), 3.0f, 2e-3f);

    // One resource shared by two bodies.
    auto shared = BoxShape::make({1, 1, 1});
    static_shape(w, shared)->owner_body()->set_position({5, 0, 0});
    static_shape(w, shared)->owner_body()->set_position({-5, 0, 0});
    shared->set_size({1, 4, 1});
    EXPECT_NEAR(probe(w, 5.0f), 2.0f, 2e-3f);
    EXPECT_NEAR(probe(w, -5.0f), 2.0f, 2e-3f);
}

// A soldier's capsule follows its crouch every frame: the height and the shape's placement change
// in place, and only changes Bullet cannot take in place build the body's shapes again.
TEST(PhysicsShapes, ResizedCapsulesAndMovedShapesAreAppliedInPlace) {
    PhysicsWorld w;
    w.floor();
    Walker* soldier = w.walker({0.0f, 0.0f, 0.0f}, 1.95f);
    soldier->walking = false;
    w.tick();
    const uint32_t built = soldier->shape_builds();
    EXPECT_EQ(built, 1u);
    for (int i = 0; i <= 20; ++i) {
        const float h = 1.95f - 0.39f * float(i) / 20.0f;
        soldier->set_height(h);
        w.tick();
        SCOPED_TRACE(h);
        EXPECT_NEAR(probe(w, 0.0f), h, 2e-3f);
        // The side of the capsule, at a quarter of its height: the radius is the same (rays stop
        // within a few millimetres of curved shapes).
        auto side =
            w.space().intersect_ray({.from = {2.0f, h * 0.25f, 0.0f}, .to = {-2.0f, h * 0.25f, 0.0f}});
        ASSERT_TRUE(side);
        EXPECT_NEAR(side->position.x, RADIUS, 0.01f);
    }
    EXPECT_EQ(soldier->shape_builds(), built);
    // Sweeps see the resized shape too: the crouched soldier passes under a 1.7 m overhang.
    w.box({2.0f, 0.2f, 2.0f}, {2.0f, 1.8f, 0.0f});
    EXPECT_FALSE(soldier->test_move(soldier->global_transform(), {2.0f, 0.0f, 0.0f}));
    soldier->set_height(1.95f);
    EXPECT_TRUE(soldier->test_move(soldier->global_transform(), {2.0f, 0.0f, 0.0f}));
    EXPECT_EQ(soldier->shape_builds(), built);

    // A capsule alone at the body's origin is resized in place as well; moving it off the origin,
    // resizing another kind or swapping the shape builds anew.
    auto capsule = CapsuleShape::make(0.5f, 3.0f);
    CollisionShape3D* node = static_shape(w, capsule);
    node->owner_body()->set_position({6.0f, 0.0f, 0.0f});
    EXPECT_NEAR(probe(w, 6.0f), 1.5f, 2e-3f);
    CollisionObject3D* body = node->owner_body();
    const uint32_t before = body->shape_builds();
    capsule->set_height(2.0f);
    capsule->set_radius(0.25f);
    EXPECT_NEAR(probe(w, 6.0f), 1.0f, 2e-3f);
    EXPECT_NEAR(probe(w, 6.3f), 0.0f, 1e-3f); // past the thinner capsule: the floor
    EXPECT_EQ(body->shape_builds(), before);
    node->set_position({0.0f, 1.0f, 0.0f});
    EXPECT_NEAR(probe(w, 6.0f), 2.0f, 2e-3f);
    EXPECT_EQ(body->shape_builds(), before + 1);
    auto sphere = SphereShape::make(0.5f);
    node->set_shape(sphere);
    EXPECT_NEAR(probe(w, 6.0f), 1.5f, 2e-3f);
    sphere->set_radius(1.0f);
    EXPECT_NEAR(probe(w, 6.0f), 2.0f, 2e-3f);
    EXPECT_EQ(body->shape_builds(), before + 3);
}

// A rigid body takes a resized capsule in place too: a log lying on the floor grows fatter and
// rests on its new radius.
TEST(PhysicsShapes, ARigidCapsuleIsResizedInPlace) {
    PhysicsWorld w;
    w.floor();
    auto* body = w.scene->add_new<RigidBody3D>("Log");
    body->set_position({0.0f, 0.5f, 0.0f});
    body->set_rotation_degrees({0.0f, 0.0f, 90.0f});
    auto capsule = CapsuleShape::make(0.3f, 2.0f);
    body->add_new<CollisionShape3D>(capsule)->set_position({0.0f, 0.5f, 0.0f});
    w.run(2.0);
    EXPECT_NEAR(body->global_position().y, 0.3f, 0.01f);
    const uint32_t built = body->shape_builds();
    capsule->set_radius(0.5f);
    w.run(2.0);
    EXPECT_EQ(body->shape_builds(), built);
    EXPECT_NEAR(body->global_position().y, 0.5f, 0.01f);
    EXPECT_NEAR(probe(w, body->global_position().x - 0.5f), 1.0f, 0.03f); // rays stop short on curves
}

TEST(PhysicsShapes, SceneDescriptionsBuildBodiesAndShapes) {
    register_physics_types();
    std::unique_ptr<Node> root = SceneLoader::get().instantiate_text(R"({
        "type": "Node3D", "name": "World",
        "children": [
          {"type": "CharacterBody3D", "name": "Player",
           "properties": {"collision_layer": 2, "collision_mask": 1, "position": [0, 2, 0]},
           "children": [{"type": "CollisionShape3D", "name": "Collision",
                         "properties": {"shape": {"type": "capsule", "radius": 0.35, "height": 1.8},
                                        "position": [0, 0.9, 0]}}]},
          {"type": "StaticBody3D", "name": "Floor", "properties": {"position": [0, -0.5, 0]},
           "children": [{"type": "CollisionShape3D", "properties": {"shape": {"type": "box", "size": [40, 1, 40]}}}]},
          {"type": "RigidBody3D", "name": "Crate",
           "properties": {"mass": 20, "position": [0, 3, 5], "linear_velocity": [1, 0, 0], "continuous_cd": true, "max_contacts_reported": 2},
           "children": [{"type": "CollisionShape3D", "properties": {"shape": {"type": "box", "size": [1, 2, 1]}}}]},
          {"type": "CollisionShape3D", "name": "Bad", "properties": {"shape": {"type": "torus"}}}
        ]})",
                                                                     "test");
    ASSERT_TRUE(root);
    auto* player = root->get_node_as<CharacterBody3D>("Player");
    ASSERT_TRUE(player);
    EXPECT_EQ(player->collision_layer(), 2u);
    EXPECT_EQ(player->collision_mask(), 1u);
    auto* capsule = player->get_node_as<CollisionShape3D>("Collision");
    ASSERT_TRUE(capsule);
    ASSERT_TRUE(capsule->shape_as<CapsuleShape>());
    EXPECT_FLOAT_EQ(capsule->shape_as<CapsuleShape>()->height(), 1.8f);
    auto* crate = root->get_node_as<RigidBody3D>("Crate");
    ASSERT_TRUE(crate);
    EXPECT_FLOAT_EQ(crate->mass(), 20.0f);
    EXPECT_TRUE(crate->is_continuous_collision_detection());
    EXPECT_EQ(crate->max_contacts_reported(), 2);
    EXPECT_NEAR(crate->linear_velocity().x, 1.0f, 1e-6f);
    auto* bad = root->get_node_as<CollisionShape3D>("Bad");
    ASSERT_TRUE(bad); // the node is built, the unknown shape is refused
    EXPECT_FALSE(bad->shape());
    EXPECT_FALSE(bad->set_property("shape", Variant("box")));

    // In a world: the crate falls onto the floor, the player (no script moves it) stays put.
    PhysicsWorld w;
    w.scene->add_child(std::move(root));
    w.run(3.0);
    EXPECT_NEAR(player->global_position().y, 2.0f, 1e-4f);
    EXPECT_NEAR(crate->global_position().y, 1.0f, 0.02f);
    auto hit = w.space().intersect_ray({.from = {0, 10, 0}, .to = {0, -10, 0}, .mask = 2});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider, player);
    EXPECT_NEAR(hit->position.y, 3.8f, 1e-3f);
}

} // namespace

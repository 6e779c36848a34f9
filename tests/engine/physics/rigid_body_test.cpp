#include "physics_fixture.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace engine;
using namespace physics_test;

namespace {

RigidBody3D* crate(PhysicsWorld& w, const glm::vec3& at, float size = 1.0f) {
    auto* b = w.scene->add_new<RigidBody3D>("Crate");
    b->set_position(at);
    b->set_collision_layer(8);
    b->set_collision_mask(1 | 8);
    b->add_new<CollisionShape3D>(BoxShape::make(glm::vec3(size)));
    return b;
}

TEST(RigidBody, FallsRestsAndSleeps) {
    PhysicsWorld w;
    w.floor();
    RigidBody3D* box = crate(w, {0.0f, 3.0f, 0.0f});
    w.run(0.5);
    // Free fall under the space's default gravity, written back to the node every step.
    float t = 0.5f, g = 9.8f;
    EXPECT_NEAR(box->position().y, 3.0f - 0.5f * g * t * t, 0.05f);
    EXPECT_FALSE(box->is_sleeping());
    int ticks = 0;
    while (!box->is_sleeping() && ticks < 60 * 6) {
        w.tick();
        ++ticks;
    }
    ASSERT_TRUE(box->is_sleeping());
    EXPECT_NEAR(box->position().y, 0.5f, 0.02f);
    EXPECT_LT(glm::length(box->rotation()), 0.01f);
    EXPECT_LT(glm::length(box->linear_velocity()), 0.05f);
    // Setting a velocity wakes it.
    box->set_linear_velocity({0.0f, 4.0f, 0.0f});
    EXPECT_FALSE(box->is_sleeping());
    w.tick(5);
    EXPECT_GT(box->position().y, 0.6f);
}

TEST(RigidBody, NodeTransformsFeedPhysicsInterpolation) {
    PhysicsWorld w;
    RigidBody3D* box = crate(w, {0.0f, 10.0f, 0.0f});
    box->set_physics_interpolation_mode(InterpolationMode::On);
    w.tick(10);
    float before = box->global_position().y;
    w.tick();
    float after = box->global_position().y;
    ASSERT_LT(after, before);
    // Half a tick later the drawn transform lies halfway between the last two steps.
    w.tree.step(0.5 / 60.0);
    EXPECT_NEAR(box->global_transform_interpolated().origin.y, 0.5f * (before + after), 1e-4f);
}

TEST(RigidBody, ContactMonitoringReportsEachNewTouchOnce) {
    PhysicsWorld w;
    StaticBody3D* ground = w.floor();
    RigidBody3D* box = crate(w, {0.0f, 2.0f, 0.0f});
    box->set_contact_monitor(true);
    box->set_max_contacts_reported(2);
    RigidBody3D* quiet = crate(w, {3.0f, 2.0f, 0.0f}); // monitoring off: never reports
    std::vector<Node*> touched;
    int quiet_count = 0;
    box->body_entered.connect([&](Node* n) { touched.push_back(n); });
    quiet->body_entered.connect([&](Node*) { ++quiet_count; });
    w.run(3.0);
    ASSERT_EQ(touched.size(), 1u);
    EXPECT_EQ(touched[0], ground);
    EXPECT_EQ(quiet_count, 0);
    ASSERT_EQ(box->colliding_bodies().size(), 1u);
    // A second crate dropped on it is a new touch.
    RigidBody3D* second = crate(w, {0.0f, 3.0f, 0.0f});
    w.run(1.5);
    ASSERT_EQ(touched.size(), 2u);
    EXPECT_EQ(touched[1], second);
    EXPECT_EQ(box->colliding_bodies().size(), 2u);
}

TEST(RigidBody, CollisionExceptionsAreAddedAndRemoved) {
    PhysicsWorld w;
    // The floor must be a body for an exception: a static one.
    auto* ground = w.floor();
    RigidBody3D* ghost = crate(w, {0.0f, 1.0f, 0.0f});
    RigidBody3D* solid = crate(w, {3.0f, 1.0f, 0.0f});
    ghost->add_collision_exception_with(ground);
    solid->add_collision_exception_with(ground);
    ASSERT_EQ(ground->collision_exceptions().size(), 2u);
    EXPECT_EQ(ghost->collision_exceptions().at(0), ground);
    w.tick(5);
    solid->remove_collision_exception_with(ground); // before it reaches the floor
    w.run(1.5);
    EXPECT_LT(ghost->position().y, -2.0f);
    EXPECT_NEAR(solid->position().y, 0.5f, 0.03f);
    EXPECT_EQ(ground->collision_exceptions().size(), 1u);
    // A freed body leaves no exception behind.
    ghost->free();
    EXPECT_TRUE(ground->collision_exceptions().empty());
}

TEST(RigidBody, AnExceptionAddedWhileTouchingTakesEffectAtOnce) {
    PhysicsWorld w;
    auto* ground = w.floor();
    RigidBody3D* box = crate(w, {0.0f, 0.5f, 0.0f});
    w.run(0.5);
    ASSERT_NEAR(box->position().y, 0.5f, 0.02f);
    box->add_collision_exception_with(ground);
    box->set_sleeping(false);
    w.run(0.5);
    EXPECT_LT(box->position().y, -0.3f);
}

TEST(RigidBody, FrozenBodyHoldsStillAndCarriesOthers) {
    PhysicsWorld w;
    w.floor();
    RigidBody3D* shelf = crate(w, {0.0f, 3.0f, 0.0f});
    shelf->set_freeze(true);
    EXPECT_TRUE(shelf->is_frozen());
    RigidBody3D* top = crate(w, {0.0f, 5.0f, 0.0f});
    w.run(2.0);
    EXPECT_NEAR(shelf->position().y, 3.0f, 1e-5f);
    EXPECT_NEAR(top->position().y, 4.0f, 0.03f);
    shelf->set_freeze(false);
    w.run(3.0);
    EXPECT_NEAR(shelf->position().y, 0.5f, 0.03f);
    EXPECT_NEAR(top->position().y, 1.5f, 0.05f);
}

TEST(RigidBody, CentreOfMassMovesThePivotNotTheShapes) {
    PhysicsWorld w;
    w.space().set_gravity(glm::vec3(0.0f));
    auto make = [&](glm::vec3 com) {
        auto* b = w.scene->add_new<RigidBody3D>();
        b->add_new<CollisionShape3D>(BoxShape::make({0.4f, 1.0f, 0.4f}))->set_position({0.0f, 0.5f, 0.0f});
        b->set_center_of_mass(com);
        b->set_angular_velocity({0.0f, 0.0f, 2.0f});
        b->set_collision_mask(0);
        return b;
    };
    RigidBody3D* at_origin = make(glm::vec3(0.0f));
    RigidBody3D* at_middle = make({0.0f, 0.5f, 0.0f});
    w.run(1.0);
    // Spinning about the chosen point: the centre stays put and the node's origin orbits it.
    EXPECT_LT(glm::length(at_origin->global_position()), 1e-4f);
    glm::vec3 pivot = at_middle->to_global({0.0f, 0.5f, 0.0f});
    EXPECT_NEAR(glm::length(pivot - glm::vec3(0.0f, 0.5f, 0.0f)), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::length(at_middle->global_position() - pivot), 0.5f, 1e-3f);
    EXPECT_GT(glm::length(at_middle->global_position()), 0.1f);
    // Where it rests is where its shapes put it, wherever the centre of mass is.
    w.space().set_gravity({0.0f, -9.8f, 0.0f});
    w.floor();
    for (RigidBody3D* b : {at_origin, at_middle}) {
        b->set_angular_velocity(glm::vec3(0.0f));
        b->set_collision_mask(1);
    }
    at_origin->set_global_transform(Transform3D(glm::vec3(-2.0f, 2.0f, 0.0f)));
    at_middle->set_global_transform(Transform3D(glm::vec3(2.0f, 2.0f, 0.0f)));
    w.run(3.0);
    EXPECT_NEAR(at_origin->global_position().y, 0.0f, 0.02f);
    EXPECT_NEAR(at_middle->global_position().y, 0.0f, 0.02f);
}

TEST(RigidBody, InitialVelocitiesAndDamping) {
    PhysicsWorld w;
    w.space().set_gravity(glm::vec3(0.0f));
    auto make = [&](float linear_damp, float angular_damp) {
        auto body = std::make_unique<RigidBody3D>();
        body->add_new<CollisionShape3D>(SphereShape::make(0.2f));
        body->set_collision_mask(0);
        body->set_linear_velocity({3.0f, 0.0f, 0.0f}); // set before entering the tree
        body->set_angular_velocity({0.0f, 4.0f, 0.0f});
        body->set_linear_damp(linear_damp);
        body->set_angular_damp(angular_damp);
        return w.scene->add(std::move(body));
    };
    RigidBody3D* free_flying = make(0.0f, 0.0f);
    RigidBody3D* damped = make(0.4f, 1.5f);
    w.run(1.0);
    EXPECT_NEAR(free_flying->global_position().x, 3.0f, 1e-3f);
    EXPECT_NEAR(free_flying->angular_velocity().y, 4.0f, 1e-3f);
    EXPECT_NEAR(damped->linear_velocity().x, 3.0f * std::pow(1.0f - 0.4f / 60.0f, 60.0f), 1e-3f);
    EXPECT_NEAR(damped->angular_velocity().y, 4.0f * std::pow(1.0f - 1.5f / 60.0f, 60.0f), 1e-3f);
}

TEST(RigidBody, FrictionAndBounceCombineWithTheFloor) {
    struct Case {
        float friction;
        float bounce;
        float min_slide;
        float max_slide;
        bool rebounds;
    };
    for (const Case& c : {Case{0.0f, 0.0f, 2.5f, 3.5f, false}, Case{1.0f, 0.0f, 0.0f, 1.0f, false},
                          Case{0.5f, 0.8f, 0.0f, 10.0f, true}}) {
        SCOPED_TRACE(testing::Message() << c.friction << " " << c.bounce);
        PhysicsWorld w;
        w.floor();
        RigidBody3D* puck = crate(w, {0.0f, c.rebounds ? 2.0f : 0.5f, 0.0f}, 1.0f);
        puck->set_friction(c.friction);
        puck->set_bounce(c.bounce);
        if (!c.rebounds) puck->set_linear_velocity({3.0f, 0.0f, 0.0f});
        float highest_after_bounce = 0.0f;
        bool fell = false;
        for (int i = 0; i < 60; ++i) {
            w.tick();
            float y = puck->position().y;
            if (y < 0.52f)
                fell = true;
            else if (fell)
                highest_after_bounce = std::max(highest_after_bounce, y);
        }
        float slid = puck->position().x;
        if (c.rebounds) {
            EXPECT_GT(highest_after_bounce, 1.0f);
        } else {
            EXPECT_GE(slid, c.min_slide);
            EXPECT_LE(slid, c.max_slide);
        }
    }
}

TEST(RigidBody, ContinuousCollisionStopsFastBodiesAtThinWalls) {
    for (bool ccd : {false, true}) {
        SCOPED_TRACE(ccd);
        PhysicsWorld w;
        w.space().set_gravity(glm::vec3(0.0f));
        w.box({0.05f, 4.0f, 4.0f}, {5.0f, 0.0f, 0.0f});
        auto* bullet = w.scene->add_new<RigidBody3D>();
        bullet->add_new<CollisionShape3D>(SphereShape::make(0.05f));
        bullet->set_continuous_collision_detection(ccd);
        bullet->set_linear_velocity({150.0f, 0.0f, 0.0f});
        w.run(0.2);
        if (ccd)
            EXPECT_LT(bullet->global_position().x, 5.0f);
        else
            EXPECT_GT(bullet->global_position().x, 5.0f); // shows the case needs it
    }
}

// Bodies leave the space in any order: after each one goes the rest still step, and a body taken
// out and put back counts once.
TEST(RigidBody, BodiesLeaveTheSpaceInAnyOrder) {
    PhysicsWorld w;
    w.floor();
    std::vector<Node*> bodies;
    for (int i = 0; i < 6; ++i)
        bodies.push_back(w.box({1.0f, 1.0f, 1.0f}, {10.0f + 3.0f * float(i), 0.5f, 0.0f}));
    for (int i = 0; i < 3; ++i) bodies.push_back(crate(w, {3.0f * float(i), 2.0f + float(i), 0.0f}));
    w.tick();
    size_t left = 10; // the floor, six boxes, three crates
    ASSERT_EQ(w.space().object_count(), left);
    for (int k : {4, 0, 8, 5, 2}) { // from the middle, the front and the back, statics and crates
        bodies[size_t(k)]->free();
        w.tick();
        EXPECT_EQ(w.space().object_count(), --left);
    }
    std::unique_ptr<Node> away = w.scene->remove_child(bodies[1]);
    EXPECT_EQ(w.space().object_count(), left - 1);
    w.scene->add_child(std::move(away));
    bodies[3]->free();
    --left;
    w.run(2.0);
    EXPECT_EQ(w.space().object_count(), left);
    for (int k : {6, 7}) EXPECT_NEAR(static_cast<RigidBody3D*>(bodies[size_t(k)])->position().y, 0.5f, 0.05f);
}

// Several monitors at once: each new touch is reported once, monitor by monitor in the order the
// bodies entered; a monitor that leaves takes nothing of the others' with it, and a body that takes
// the place (and the slot) of one just freed is a new touch.
TEST(RigidBody, ContactReportsOfManyMonitors) {
    PhysicsWorld w;
    StaticBody3D* ground = w.floor();
    std::vector<std::pair<std::string, Node*>> log;
    std::vector<RigidBody3D*> crates;
    for (const char* name : {"A", "B", "C", "D"}) {
        RigidBody3D* c = crate(w, {3.0f * float(crates.size()), 1.0f, 0.0f});
        c->set_name(name);
        c->set_contact_monitor(true);
        c->set_max_contacts_reported(4);
        c->set_can_sleep(false);
        c->body_entered.connect([&log, c](Node* n) { log.emplace_back(c->name(), n); });
        crates.push_back(c);
    }
    w.run(1.5);
    using Log = std::vector<std::pair<std::string, Node*>>;
    EXPECT_EQ(log, (Log{{"A", ground}, {"B", ground}, {"C", ground}, {"D", ground}}));
    w.run(0.5);
    EXPECT_EQ(log.size(), 4u); // resting is no new touch

    // B leaves; the ground is freed and a new one made in the same frame (it gets the old one's slot).
    log.clear();
    const uint32_t ground_slot = ground->object_id().index;
    crates[1]->free();
    ground->free();
    StaticBody3D* ground2 = w.floor();
    ASSERT_EQ(ground2->object_id().index, ground_slot);
    w.tick(2);
    EXPECT_EQ(log, (Log{{"A", ground2}, {"C", ground2}, {"D", ground2}}));
    for (int i : {0, 2, 3}) {
        ASSERT_EQ(crates[size_t(i)]->colliding_bodies().size(), 1u) << i;
        EXPECT_EQ(crates[size_t(i)]->colliding_bodies()[0], ground2) << i;
    }
}

} // namespace

/*
 * Puts box-shaped areas into a small physics world and checks which bodies they report as entering
 * and leaving, and in which tick. A test builds the world, connects its listeners, advances the
 * simulation and then compares the recorded signals with the area's own list of overlapping
 * bodies. Listeners have to be connected before the ticks whose signals they should catch. What
 * they capture must live as long as those ticks, because they write straight into the test's local
 * variables.
 */
#include "engine/physics/area_3d.h"
#include "physics_fixture.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace physics_test;

namespace {

struct Log {
    struct Entry {
        bool entered;
        // May point to a body that has since been freed, so compare it but do not follow it.
        Node* body;
        uint64_t tick;
    };
    std::vector<Entry> entries;
    // The listeners keep this log and the caller's tree by reference, so neither may be destroyed
    // or moved while the area can still send signals.
    void watch(SceneTree& tree, Area3D* area) {
        area->body_entered.connect([&, this](Node* n) {
            entries.push_back({true, n, tree.physics_frames()});
        });
        area->body_exited.connect([&, this](Node* n) {
            entries.push_back({false, n, tree.physics_frames()});
        });
    }
};

Area3D* trigger(PhysicsWorld& w, const glm::vec3& centre, const glm::vec3& size, uint32_t mask = 2) {
    auto* a = w.scene->add_new<Area3D>("Trigger");
    a->set_position(centre);
    // On no layer at all, the area cannot be found through anyone's mask; it still finds others
    // through its own.
    a->set_collision_layer(0);
    a->set_collision_mask(mask);
    a->add_new<CollisionShape3D>(BoxShape::make(size));
    return a;
}

TEST(Area, ReportsEnterAndExitOnceEachAfterTheStep) {
    PhysicsWorld w;
    w.floor();
    Area3D* area = trigger(w, {5.0f, 1.0f, 0.0f}, {2.0f, 2.0f, 2.0f}); // x from 4 to 6
    Log log;
    log.watch(w.tree, area);
    Walker* c = w.walker({0.0f, 0.0f, 0.0f});
    // At 5 m/s for 2.5 s the walker covers about 12.5 m, enough to pass right through the area.
    c->wish = {5.0f, 0.0f, 0.0f};
    uint64_t first_inside = 0, first_outside_again = 0;
    c->after_move = [&](Walker& b) {
        // The tick number as seen inside this step (physics_frames counts the step being run).
        float x = b.position().x;
        // Overlap begins when the capsule's leading side passes x = 4 and ends when its trailing
        // side passes x = 6, hence plus and then minus the radius. Zero means "not yet" in both
        // variables.
        if (!first_inside && x + RADIUS > 4.0f) first_inside = w.tree.physics_frames();
        if (first_inside && !first_outside_again && x - RADIUS > 6.0f)
            first_outside_again = w.tree.physics_frames();
    };
    bool inside_seen = false;
    // Asks the area from inside its own signal: the overlap list must already hold the body when
    // listeners run.
    area->body_entered.connect([&](Node*) { inside_seen = area->overlaps_body(c); });
    w.run(2.5);
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_TRUE(log.entries[0].entered);
    EXPECT_EQ(log.entries[0].body, c);
    EXPECT_FALSE(log.entries[1].entered);
    EXPECT_EQ(log.entries[1].body, c);
    // Delivered in the step whose move made the change, once every body has moved.
    EXPECT_EQ(log.entries[0].tick, first_inside);
    EXPECT_EQ(log.entries[1].tick, first_outside_again);
    EXPECT_TRUE(inside_seen);
    EXPECT_TRUE(area->overlapping_bodies().empty());
}

TEST(Area, SeesOnlyBodiesOnItsMask) {
    PhysicsWorld w;
    // The mask is 2 | 8 = 10, which shares a bit with layers 2 and 8 but none with layer 1.
    Area3D* area = trigger(w, {0.0f, 0.0f, 0.0f}, {4.0f, 4.0f, 4.0f}, 2 | 8);
    Area3D* blind = trigger(w, {0.0f, 0.0f, 0.0f}, {4.0f, 4.0f, 4.0f}, 0); // layer 0, mask 0: sees nothing
    Log log, blind_log;
    log.watch(w.tree, area);
    blind_log.watch(w.tree, blind);
    w.walker({0.0f, -1.0f, 0.0f})->walking = false;       // layer 2
    w.box({0.5f, 0.5f, 0.5f}, {1.0f, 0.0f, 0.0f}, {}, 1); // layer 1: not seen
    auto* debris = w.scene->add_new<RigidBody3D>();       // layer 8
    debris->set_collision_layer(8);
    debris->set_collision_mask(0);
    debris->set_position({-1.0f, 0.0f, 0.0f});
    debris->add_new<CollisionShape3D>(SphereShape::make(0.2f));
    // Without gravity the loose sphere stays inside the area for all the ticks below.
    w.space().set_gravity(glm::vec3(0.0f));
    w.tick(3);
    // Three ticks but two entries: a body that stays inside is not reported again.
    EXPECT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(area->overlapping_bodies().size(), 2u);
    EXPECT_TRUE(blind_log.entries.empty());
    // Monitoring off clears quietly; on again reports afresh.
    area->set_monitoring(false);
    w.tick();
    EXPECT_TRUE(area->overlapping_bodies().empty());
    area->set_monitoring(true);
    w.tick();
    // Two entries from before plus two new enters. Had switching off sent exits, there would be
    // six.
    EXPECT_EQ(log.entries.size(), 4u);
}

TEST(Area, BodiesLeavingTheTreeOrFreedWhileInside) {
    PhysicsWorld w;
    Area3D* area = trigger(w, {0.0f, 0.0f, 0.0f}, {4.0f, 4.0f, 4.0f});
    Log log;
    log.watch(w.tree, area);
    Walker* leaving = w.walker({0.0f, -1.0f, 0.0f});
    Walker* freed = w.walker({1.0f, -1.0f, 0.0f});
    leaving->walking = freed->walking = false;
    w.space().set_gravity(glm::vec3(0.0f));
    w.tick();
    ASSERT_EQ(log.entries.size(), 2u);
    // The returned pointer owns the removed body and keeps it alive, so its exit can still be
    // compared by address.
    std::unique_ptr<Node> kept = w.scene->remove_child(leaving);
    freed->free();
    w.tick();
    ASSERT_EQ(log.entries.size(), 3u); // the removed body exits; the freed one is dropped
    EXPECT_FALSE(log.entries[2].entered);
    EXPECT_EQ(log.entries[2].body, kept.get());
    EXPECT_TRUE(area->overlapping_bodies().empty());
}

TEST(Area, ListenersMayFreeBodiesAndAreas) {
    PhysicsWorld w;
    Area3D* first = trigger(w, {0.0f, 0.0f, 0.0f}, {4.0f, 4.0f, 4.0f});
    Area3D* second = trigger(w, {0.0f, 0.0f, 0.0f}, {4.0f, 4.0f, 4.0f});
    Walker* a = w.walker({0.0f, -1.0f, 0.0f});
    Walker* b = w.walker({1.0f, -1.0f, 0.0f});
    a->walking = b->walking = false;
    w.space().set_gravity(glm::vec3(0.0f));
    int second_calls = 0;
    // The listener below runs again if the other body is reported too; the weak reference is then
    // null, so the area is not freed twice.
    WeakRef<Area3D> second_ref(second);
    first->body_entered.connect([&](Node* n) {
        n->free();                                   // a pickup taken at once...
        if (Area3D* s = second_ref.get()) s->free(); // ...and another area gone with it
    });
    second->body_entered.connect([&](Node*) { ++second_calls; });
    WeakRef<Walker> a_ref(a), b_ref(b);
    w.tick(3);
    // Both bodies were inside the second area as well, but it was freed before it could report
    // them.
    EXPECT_EQ(second_calls, 0);
    EXPECT_FALSE(a_ref || b_ref);
    // Two areas and two walkers were made, with no floor; three of the four have been freed.
    EXPECT_EQ(w.space().object_count(), 1u); // `first` alone
}

} // namespace

#include "recorder.h"

#include <gtest/gtest.h>
#include <set>

using namespace engine;

TEST(Node, LifecycleOrder) {
    CallLog log; // outlives the tree, whose teardown still logs
    SceneTree tree;
    auto a = std::make_unique<Recorder>("A", log);
    auto* b = a->add_new<Recorder>("B", log);
    b->add_new<Recorder>("B1", log);
    a->add_new<Recorder>("C", log);
    tree.set_current_scene(std::move(a));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"enter A", "enter B", "enter B1", "enter C", "ready B1",
                                                   "ready B", "ready C", "ready A"}));
    log.clear();
    tree.set_current_scene(nullptr);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"exit C", "exit B1", "exit B", "exit A"}));
}

TEST(Node, ChildAddedDuringEntryReadiesWithItsParent) {
    CallLog log; // outlives the tree, whose teardown still logs
    SceneTree tree;
    struct Spawner : Recorder {
        using Recorder::Recorder;
        CallLog* l = nullptr;
        void on_enter_tree() override {
            Recorder::on_enter_tree();
            add_new<Recorder>("Late", *l);
        }
    };
    auto s = std::make_unique<Spawner>("S", log);
    s->l = &log;
    tree.set_current_scene(std::move(s));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"enter S", "enter Late", "ready Late", "ready S"}));
    // Added to a node already in the tree: enters and readies at once.
    log.clear();
    tree.current_scene()->add_new<Recorder>("Now", log);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"enter Now", "ready Now"}));
}

TEST(Node, PathsNamesAndMoves) {
    SceneTree tree;
    auto scene = std::make_unique<Node3D>("Level");
    auto* a = scene->add_new<Node3D>("A");
    auto* a2 = scene->add_new<Node3D>("A"); // clash: renamed
    auto* deep = a->add_new<Node3D>("Deep");
    Node* s = tree.set_current_scene(std::move(scene));
    EXPECT_EQ(a2->name(), "A2");
    EXPECT_EQ(s->get_node("A/Deep"), deep);
    EXPECT_EQ(deep->get_node("../.."), s);
    EXPECT_EQ(deep->get_node("/root/Level/A2"), a2);
    EXPECT_EQ(s->get_node("A/Missing/x"), nullptr);
    EXPECT_EQ(s->find_child("Deep"), deep);
    EXPECT_EQ(deep->path(), "/root/Level/A/Deep");

    s->move_child(a2, 0);
    EXPECT_EQ(s->child(0), a2);
    a->move_to_front();
    EXPECT_EQ(s->child(1), a);

    // Reparenting keeps the local transform.
    deep->set_position({1, 0, 0});
    a->set_position({10, 0, 0});
    EXPECT_FLOAT_EQ(deep->global_position().x, 11.0f);
    deep->reparent(a2);
    EXPECT_EQ(deep->parent(), a2);
    EXPECT_FLOAT_EQ(deep->global_position().x, 1.0f);
}

TEST(Node3D, GlobalTransformFollowsParents) {
    SceneTree tree;
    auto scene = std::make_unique<Node3D>("S");
    auto* p = scene->add_new<Node3D>("P");
    auto* c = p->add_new<Node3D>("C");
    tree.set_current_scene(std::move(scene));
    c->set_position({0, 0, -1});
    p->set_rotation({0, PI / 2, 0});
    // Parent yaw of +90 turns the child's -z offset toward -x.
    EXPECT_NEAR(c->global_position().x, -1.0f, 1e-6f);
    p->set_position({0, 5, 0});
    EXPECT_NEAR(c->global_position().y, 5.0f, 1e-6f);
    c->set_global_position({3, 3, 3});
    EXPECT_NEAR(glm::length(c->global_position() - glm::vec3(3)), 0.0f, 1e-5f);
    // Non-uniform scale survives decomposition.
    Transform3D t(basis_scaled(basis_from_euler({0.1f, 0.2f, 0.3f}), {1, 2, 3}), {});
    c->set_transform(t);
    EXPECT_NEAR(c->scale().y, 2.0f, 1e-5f);
    EXPECT_NEAR(c->rotation().z, 0.3f, 1e-5f);
    // Visibility in the tree.
    p->hide();
    EXPECT_TRUE(c->is_visible());
    EXPECT_FALSE(c->is_visible_in_tree());
}

TEST(Node, GroupsAndMetadata) {
    SceneTree tree;
    auto scene = std::make_unique<Node>("S");
    auto* a = scene->add_new<Node>("A");
    auto* b = scene->add_new<Node>("B");
    auto* a1 = a->add_new<Node>("A1");
    b->add_to_group("enemy");
    a1->add_to_group("enemy");
    a->add_to_group("enemy");
    tree.set_current_scene(std::move(scene));
    auto enemies = tree.get_nodes_in_group("enemy");
    EXPECT_EQ(enemies, (std::vector<Node*>{a, a1, b})); // tree order, not joining order
    a1->remove_from_group("enemy");
    EXPECT_EQ(tree.count_nodes_in_group("enemy"), 2u);
    b->free();
    EXPECT_EQ(tree.get_nodes_in_group("enemy"), std::vector<Node*>{a});

    a->set_meta("look", Dictionary{{"skin", 3}});
    EXPECT_EQ(a->get_meta("look")["skin"].as_int(), 3);
    EXPECT_TRUE(a->get_meta("missing").is_nil());
    EXPECT_EQ(a->get_meta("missing", 7).as_int(), 7);
}

TEST(Node, FreeInsideItsOwnCallbackAndDuringEmission) {
    CallLog log; // outlives the tree, whose teardown still logs
    SceneTree tree;
    auto scene = std::make_unique<Node3D>("S");
    auto* self_freer = scene->add_new<Recorder>("SelfFreer", log);
    auto* victim = scene->add_new<Recorder>("Victim", log);
    victim->log_updates = true;
    WeakRef<Node> weak_self(self_freer), weak_victim(victim);
    self_freer->on_update = [self_freer, victim] {
        victim->free();     // a node later in this pass: skipped, not called
        self_freer->free(); // itself: memory stays valid until the pass ends
    };
    tree.set_current_scene(std::move(scene));
    log.clear();
    tree.step(0.0);
    EXPECT_FALSE(weak_self);
    EXPECT_FALSE(weak_victim);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"exit Victim", "exit SelfFreer"}));

    // A listener that frees the emitter and another listener's receiver.
    struct Emitter : Node {
        Signal<> fired;
    };
    auto* em = tree.current_scene()->add_new<Emitter>();
    auto* other = tree.current_scene()->add_new<Recorder>("Other", log);
    int other_calls = 0;
    em->fired.connect(em, [em, other] {
        other->free();
        em->free();
    });
    em->fired.connect(other, [&] { ++other_calls; });
    em->fired.emit();
    EXPECT_EQ(other_calls, 0);
}

TEST(Node, DeferredCallsAndQueuedFree) {
    SceneTree tree;
    auto scene = std::make_unique<Node>("S");
    auto* a = scene->add_new<Node>("A");
    auto* b = scene->add_new<Node>("B");
    tree.set_current_scene(std::move(scene));
    int a_calls = 0, b_calls = 0;
    a->call_deferred([&] { ++a_calls; });
    b->call_deferred([&] { ++b_calls; });
    b->queue_free();
    b->queue_free(); // twice is fine
    EXPECT_TRUE(b->is_queued_for_deletion());
    a->free(); // gone before the flush: its deferred call is dropped
    tree.step(0.0);
    EXPECT_EQ(a_calls, 0);
    EXPECT_EQ(b_calls, 1); // deferred calls run before queued frees
    EXPECT_EQ(tree.current_scene()->child_count(), 0u);
}

TEST(Node, ManySameNamedChildrenStayUniqueAndFast) {
    auto parent = std::make_unique<Node>("Level");
    for (int i = 0; i < 20000; ++i) parent->add_new<Node>("Body"); // quadratic naming would take minutes
    std::set<std::string> names;
    for (const auto& c : parent->children()) names.insert(c->name());
    EXPECT_EQ(names.size(), 20000u);
    EXPECT_EQ(parent->child(0)->name(), "Body");
    EXPECT_EQ(parent->child(1)->name(), "Body2");
    // Renames and removals keep the index right.
    Node* second = parent->child(1);
    second->set_name("Crate");
    EXPECT_EQ(second->name(), "Crate");
    auto first = parent->remove_child(parent->child(0));
    auto* fresh = parent->add_new<Node>("Body"); // the name is free again
    EXPECT_EQ(fresh->name(), "Body");
    auto* crate2 = parent->add_new<Node>("Crate");
    EXPECT_EQ(crate2->name(), "Crate2");
    parent->child(5)->set_name("Crate"); // taken: gets a suffix
    EXPECT_NE(parent->child(5)->name(), "Crate");
}

// Children taken out from the front, the back and the middle, in any order: each comes out as
// itself, and the rest keep their order.
TEST(Node, ChildrenLeaveFromAnyPlaceKeepingTheOthersInOrder) {
    const std::vector<std::vector<int>> orders = {
        {0, 1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1, 0}, {3, 0, 6, 2, 4, 1, 5}, {5, 1, 3}, {2}, {4},
    };
    for (const std::vector<int>& order : orders) {
        auto parent = std::make_unique<Node>("P");
        std::vector<Node*> kids;
        for (int i = 0; i < 7; ++i) kids.push_back(parent->add_new<Node>("K" + std::to_string(i)));
        std::vector<Node*> left = kids;
        for (int k : order) {
            std::unique_ptr<Node> out = parent->remove_child(kids[size_t(k)]);
            ASSERT_EQ(out.get(), kids[size_t(k)]) << k;
            EXPECT_EQ(out->parent(), nullptr);
            std::erase(left, kids[size_t(k)]);
            ASSERT_EQ(parent->child_count(), left.size());
            for (size_t i = 0; i < left.size(); ++i) EXPECT_EQ(parent->child(i), left[i]) << k << " " << i;
            EXPECT_EQ(parent->remove_child(out.get()), nullptr); // no longer a child
        }
    }
}

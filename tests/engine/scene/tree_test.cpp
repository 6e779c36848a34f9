#include "engine/scene/timer.h"
#include "recorder.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(SceneTree, PhysicsTicksRunBeforeTheDisplayUpdate) {
    CallLog log; // outlives the tree, whose teardown still logs
    SceneTree tree;
    auto scene = std::make_unique<Recorder>("A", log);
    scene->add_new<Recorder>("B", log)->log_updates = true;
    scene->log_updates = true;
    tree.set_current_scene(std::move(scene));
    tree.set_physics_ticks_per_second(60);
    log.clear();
    tree.step(2.0 / 60.0);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"physics A", "physics B", "physics A", "physics B",
                                                   "process A", "process B"}));
}

TEST(SceneTree, FixedStepsCapAndFraction) {
    struct Case {
        int rate, cap;
        double frame;
        int ticks_first, ticks_second;
        double fraction_after_second;
    };
    const Case cases[] = {
        {60, 8, 1.0 / 60, 1, 1, 0.0},     {60, 8, 1.0 / 120, 0, 1, 0.0}, // half a tick, then a full one
        {128, 8, 1.0 / 60, 2, 2, 0.2667},                                // 2.133 ticks a frame
        {64, 2, 1.0 / 20, 2, 2, 0.0}, // capped: 3.2 ticks wanted, 2 run, the rest dropped
        {30, 8, 0.1, 3, 3, 0.0},
    };
    for (const Case& c : cases) {
        SceneTree tree;
        tree.set_physics_ticks_per_second(c.rate);
        tree.set_max_physics_steps_per_frame(c.cap);
        uint64_t before = tree.physics_frames();
        tree.step(c.frame);
        EXPECT_EQ(int(tree.physics_frames() - before), c.ticks_first) << c.rate << " " << c.frame;
        uint64_t mid = tree.physics_frames();
        tree.step(c.frame);
        EXPECT_EQ(int(tree.physics_frames() - mid), c.ticks_second) << c.rate << " " << c.frame;
        EXPECT_NEAR(tree.physics_interpolation_fraction(), c.fraction_after_second, 1e-3) << c.rate;
    }
}

TEST(SceneTree, RateChangeKeepsTheAccumulatedFraction) {
    SceneTree tree;
    tree.set_physics_ticks_per_second(60);
    tree.step(0.5 / 60); // half a tick pending
    tree.set_physics_ticks_per_second(120);
    uint64_t before = tree.physics_frames();
    tree.step(0.5 / 120); // half of the new tick more: one tick
    EXPECT_EQ(tree.physics_frames() - before, 1u);
}

TEST(SceneTree, InterpolatedTransformsBlendBetweenTicks) {
    SceneTree tree;
    tree.set_physics_ticks_per_second(10);
    struct Mover : Node3D {
        void on_physics_process(double) override { translate({1, 0, 0}); }
    };
    auto* m = tree.root()->add_new<Mover>();
    m->set_physics_interpolation_mode(InterpolationMode::On);
    tree.step(0.1);  // tick: x = 1
    tree.step(0.05); // half way to the next tick
    EXPECT_NEAR(m->global_transform_interpolated().origin.x, 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(m->global_position().x, 1.0f);
    m->set_position({5, 0, 0});
    m->reset_physics_interpolation();
    EXPECT_FLOAT_EQ(m->global_transform_interpolated().origin.x, 5.0f);
    tree.set_physics_interpolation(false);
    EXPECT_FLOAT_EQ(m->global_transform_interpolated().origin.x, 5.0f);
}

TEST(SceneTree, PauseModes) {
    CallLog log; // outlives the tree, whose teardown still logs
    SceneTree tree;
    auto scene = std::make_unique<Recorder>("Scene", log);
    auto* always = scene->add_new<Recorder>("Always", log);
    auto* under_always = always->add_new<Recorder>("UnderAlways", log);
    auto* disabled = scene->add_new<Recorder>("Disabled", log);
    auto* pausable = disabled->add_new<Recorder>("Pausable", log);
    always->set_process_mode(ProcessMode::Always);
    disabled->set_process_mode(ProcessMode::Disabled);
    pausable->set_process_mode(ProcessMode::Pausable);
    for (Recorder* r : {scene.get(), always, under_always, disabled, pausable}) r->log_updates = true;
    tree.set_current_scene(std::move(scene));
    tree.set_physics_ticks_per_second(1); // no ticks in these steps

    log.clear();
    tree.step(0.01);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"process Scene", "process Always", "process UnderAlways",
                                                   "process Pausable"}));
    tree.set_pause(true);
    log.clear();
    tree.step(0.01);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"process Always", "process UnderAlways"}));
    // Switching a node's own update off.
    under_always->set_process(false);
    log.clear();
    tree.step(0.01);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"process Always"}));
}

TEST(SceneTree, TimersPauseUnlessAskedAndDieWithTheirOwner) {
    SceneTree tree;
    auto* owner = tree.root()->add_new<Node>("Owner");
    int plain = 0, through_pause = 0, owned = 0;
    tree.create_timer(nullptr, 0.3, [&] { ++plain; });
    tree.create_timer(
        nullptr, 0.3, [&] { ++through_pause; }, TimerOptions{.process_always = true});
    tree.create_timer(owner, 0.1, [&] { ++owned; });
    tree.set_pause(true);
    for (int i = 0; i < 4; ++i) tree.step(0.1);
    EXPECT_EQ(plain, 0);
    EXPECT_EQ(through_pause, 1);
    EXPECT_EQ(owned, 0);
    owner->free();
    tree.set_pause(false);
    for (int i = 0; i < 4; ++i) tree.step(0.1);
    EXPECT_EQ(plain, 1);
    EXPECT_EQ(owned, 0); // cancelled with its owner

    TimerHandle h = tree.create_timer(nullptr, 0.1, [&] { ++plain; });
    tree.cancel_timer(h);
    tree.step(0.2);
    EXPECT_EQ(plain, 1);
}

TEST(SceneTree, WaitFramesCountsDisplayUpdates) {
    SceneTree tree;
    std::vector<uint64_t> fired;
    tree.wait_frames(nullptr, 2, [&] { fired.push_back(tree.process_frames()); });
    uint64_t start = tree.process_frames();
    for (int i = 0; i < 4; ++i) tree.step(0.016);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0], start + 2);
}

TEST(SceneTree, TimerNodeRepeatsAndStops) {
    SceneTree tree;
    auto* t = tree.root()->add_new<Timer>();
    int fires = 0;
    t->timeout.connect([&] { ++fires; });
    t->start(0.25);
    for (int i = 0; i < 10; ++i) tree.step(0.1);
    EXPECT_EQ(fires, 4);
    t->one_shot = true;
    t->start(0.1);
    for (int i = 0; i < 5; ++i) tree.step(0.1);
    EXPECT_EQ(fires, 5);
    EXPECT_TRUE(t->is_stopped());
}

TEST(SceneTree, SceneChangeIsDeferredAndTheLastRequestWins) {
    CallLog log; // outlives the tree, whose teardown still logs
    SceneTree tree;
    tree.set_current_scene(std::make_unique<Recorder>("Menu", log), "menu");
    log.clear();
    tree.change_scene_to([&] { return std::make_unique<Recorder>("First", log); }, "first");
    tree.change_scene_to([&] { return std::make_unique<Recorder>("World", log); }, "world");
    EXPECT_EQ(tree.current_scene_path(), "menu"); // nothing happens before the frame ends
    tree.step(0.0);
    EXPECT_EQ(tree.current_scene_path(), "world");
    EXPECT_EQ(tree.current_scene()->name(), "World");
    EXPECT_EQ(log.lines, (std::vector<std::string>{"exit Menu", "enter World", "ready World"}));

    // A scene that cannot be loaded leaves the current one in place and says so.
    std::string failed;
    tree.on_scene_load_failed = [&](const std::string& p) { failed = p; };
    tree.change_scene("scenes/does_not_exist.json");
    tree.step(0.0);
    EXPECT_EQ(failed, "scenes/does_not_exist.json");
    EXPECT_EQ(tree.current_scene_path(), "world");
}

TEST(SceneTree, InputStagesInOrder) {
    SceneTree tree;
    std::vector<std::string> seen;
    struct Listener : Node {
        std::vector<std::string>* seen;
        std::string tag;
        bool consume = false;
        void on_unhandled_input(InputEvent& ev) override {
            seen->push_back(tag);
            if (consume) ev.handled = true;
        }
    };
    auto* first = tree.root()->add_new<Listener>();
    auto* last = tree.root()->add_new<Listener>();
    first->seen = last->seen = &seen;
    first->tag = "unhandled first";
    last->tag = "unhandled last";
    first->set_process_unhandled_input(true);
    last->set_process_unhandled_input(true);

    tree.add_input_observer(nullptr, [&](const InputEvent&) { seen.push_back("observer"); });
    tree.add_input_hook(nullptr, 10, [&](InputEvent& ev) {
        seen.push_back("hook 10");
        return ev.physical == Key::F11;
    });
    tree.add_input_hook(nullptr, 0, [&](InputEvent&) {
        seen.push_back("hook 0");
        return false;
    });
    tree.root()->gui_input_handler = [&](InputEvent& ev) {
        seen.push_back("gui");
        return ev.physical == Key::Enter;
    };

    tree.push_input(InputEvent::key(Key::W, true));
    tree.step(0.0);
    EXPECT_EQ(seen, (std::vector<std::string>{"observer", "hook 0", "hook 10", "gui", "unhandled last",
                                              "unhandled first"}));
    seen.clear();
    InputEvent f11 = InputEvent::key(Key::F11, true);
    tree.dispatch_input(f11);
    EXPECT_TRUE(f11.handled);
    EXPECT_EQ(seen, (std::vector<std::string>{"observer", "hook 0", "hook 10"}));
    seen.clear();
    last->consume = true;
    InputEvent w = InputEvent::key(Key::W, true);
    tree.dispatch_input(w);
    EXPECT_EQ(seen.back(), "unhandled last");
}

TEST(SceneTree, PausedTreeDoesNotStepWorlds) {
    struct CountingExt : WorldExtension {
        explicit CountingExt(World3D&) {}
        int steps = 0;
        void physics_step(double) override { ++steps; }
    };
    SceneTree tree;
    CountingExt& ext = tree.root()->world_3d()->ext<CountingExt>();
    tree.set_physics_ticks_per_second(60);
    tree.step(1.0 / 60);
    EXPECT_EQ(ext.steps, 1);
    tree.set_pause(true);
    tree.step(1.0 / 60);
    EXPECT_EQ(ext.steps, 1);
    // A sub-viewport with its own world is stepped too, while it is in the tree.
    auto* sub = tree.root()->add_new<Viewport>("Sub");
    sub->set_own_world_3d(true);
    CountingExt& sub_ext = sub->world_3d()->ext<CountingExt>();
    tree.set_pause(false);
    tree.step(1.0 / 60);
    EXPECT_EQ(sub_ext.steps, 1);
    sub->free();
    tree.step(1.0 / 60);
    EXPECT_EQ(ext.steps, 3);
}

// The update order is kept between steps; every change to the tree's shape must show in the next
// pass, and a change made inside a pass must not disturb the pass that runs.
TEST(SceneTree, UpdateOrderFollowsTheTreeAcrossSteps) {
    CallLog log;
    SceneTree tree;
    tree.set_physics_ticks_per_second(1); // display updates only
    auto scene = std::make_unique<Recorder>("S", log);
    Recorder* a = scene->add_new<Recorder>("A", log);
    Recorder* b = scene->add_new<Recorder>("B", log);
    Recorder* c = scene->add_new<Recorder>("C", log);
    Node* s = tree.set_current_scene(std::move(scene));
    for (Recorder* r : {a, b, c}) r->log_updates = true;
    auto updates = [&] {
        log.clear();
        tree.step(0.001);
        std::vector<std::string> out;
        for (const std::string& l : log.lines)
            if (l.starts_with("process ")) out.push_back(l.substr(8));
        return out;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(updates(), (Names{"A", "B", "C"}));

    s->move_child(c, 0);
    EXPECT_EQ(updates(), (Names{"C", "A", "B"}));

    // Reparented under A: runs right after it.
    b->reparent(a);
    EXPECT_EQ(updates(), (Names{"C", "A", "B"}));
    a->move_child(b, 0);
    s->move_child(a, 0);
    EXPECT_EQ(updates(), (Names{"A", "B", "C"}));

    // Added and freed during a pass: the new node first runs in the next step, the freed one
    // never again, and a group lookup inside the pass sees the tree as it is then.
    Recorder* d = nullptr;
    size_t seen_in_group = 0;
    a->on_update = [&] {
        if (d) return;
        d = s->add_new<Recorder>("D", log);
        d->log_updates = true;
        d->add_to_group("late");
        c->free();
        seen_in_group = tree.get_nodes_in_group("late").size();
    };
    EXPECT_EQ(updates(), (Names{"A", "B"}));
    EXPECT_EQ(seen_in_group, 1u);
    EXPECT_EQ(updates(), (Names{"A", "B", "D"}));

    // A subtree that leaves and comes back keeps no stale place.
    std::unique_ptr<Node> away = s->remove_child(a);
    EXPECT_EQ(updates(), (Names{"D"}));
    s->add_child(std::move(away));
    EXPECT_EQ(updates(), (Names{"D", "A", "B"}));
}

// Switching a node's update off shows at once, later in the running pass too; switching it on shows
// from the next pass, in the node's place in the tree. Either way the order stays the tree's.
TEST(SceneTree, UpdatesSwitchedOnAndOffMidRunKeepTheTreeOrder) {
    CallLog log;
    SceneTree tree;
    tree.set_physics_ticks_per_second(1000); // one tick per step of a millisecond
    auto scene = std::make_unique<Recorder>("S", log);
    Recorder* a = scene->add_new<Recorder>("A", log);
    Recorder* b = scene->add_new<Recorder>("B", log);
    Recorder* c = scene->add_new<Recorder>("C", log);
    tree.set_current_scene(std::move(scene));
    for (Recorder* r : {a, b, c}) r->log_updates = true;
    auto step = [&] {
        log.clear();
        tree.step(0.001);
        return log.lines;
    };
    using Lines = std::vector<std::string>;
    EXPECT_EQ(step(), (Lines{"physics A", "physics B", "physics C", "process A", "process B", "process C"}));

    // Between steps.
    b->set_process(false);
    c->set_physics_process(false);
    EXPECT_EQ(step(), (Lines{"physics A", "physics B", "process A", "process C"}));
    b->set_process(true);
    c->set_physics_process(true);
    EXPECT_EQ(step(), (Lines{"physics A", "physics B", "physics C", "process A", "process B", "process C"}));

    // From inside a pass: A switches C's display update off (it misses this very pass) and, in its
    // tick, B's off and on again before B's turn (B still runs).
    a->on_update = [&] { c->set_process(false); };
    a->on_tick = [&] {
        b->set_physics_process(false);
        b->set_physics_process(true);
    };
    EXPECT_EQ(step(), (Lines{"physics A", "physics B", "physics C", "process A", "process B"}));
    // C switched back on from inside the pass that would have run it: from the next pass on.
    a->on_update = nullptr;
    a->on_tick = nullptr;
    b->on_update = [&] { c->set_process(true); };
    EXPECT_EQ(step(), (Lines{"physics A", "physics B", "physics C", "process A", "process B"}));
    b->on_update = nullptr;
    EXPECT_EQ(step(), (Lines{"physics A", "physics B", "physics C", "process A", "process B", "process C"}));

    // Switched off, moved while off, switched on: it runs in its new place.
    a->set_process(false);
    a->move_to_front();
    EXPECT_EQ(step(), (Lines{"physics B", "physics C", "physics A", "process B", "process C"}));
    a->set_process(true);
    EXPECT_EQ(step(), (Lines{"physics B", "physics C", "physics A", "process B", "process C", "process A"}));
}

// Nodes added, freed, or taken out and dropped during a tick: the added ones tick from the next one,
// the others never again, and the tick goes on in order past them.
TEST(SceneTree, NodesAddedAndFreedDuringATick) {
    CallLog log;
    SceneTree tree;
    tree.set_physics_ticks_per_second(1000);
    auto scene = std::make_unique<Recorder>("S", log);
    Recorder* nodes[5];
    for (int i = 0; i < 5; ++i) nodes[i] = scene->add_new<Recorder>(std::string(1, char('A' + i)), log);
    Node* s = tree.set_current_scene(std::move(scene));
    for (Recorder* r : nodes) r->log_updates = true;
    auto ticks = [&] {
        log.clear();
        tree.step(0.001);
        std::vector<std::string> out;
        for (const std::string& l : log.lines)
            if (l.starts_with("physics ")) out.push_back(l.substr(8));
        return out;
    };
    using Names = std::vector<std::string>;
    Recorder* late = nullptr;
    nodes[1]->on_tick = [&] {
        if (late) return;
        late = nodes[3]->add_new<Recorder>("Late", log); // under D, which is still to come
        late->log_updates = true;
        nodes[2]->free();
        std::unique_ptr<Node> gone = s->remove_child(nodes[4]); // deleted here, in the middle of the tick
    };
    EXPECT_EQ(ticks(), (Names{"A", "B", "D"}));
    EXPECT_EQ(ticks(), (Names{"A", "B", "D", "Late"}));
    // A node that frees itself in its own tick.
    late->on_tick = [&] { late->free(); };
    EXPECT_EQ(ticks(), (Names{"A", "B", "D", "Late"}));
    EXPECT_EQ(ticks(), (Names{"A", "B", "D"}));
}

// Nodes whose class has no update callback are not visited by the passes, whatever their switches
// say; a class that has one keeps its place among them.
TEST(SceneTree, NodesWithoutCallbacksKeepSwitchesAndOrder) {
    CallLog log;
    SceneTree tree;
    tree.set_physics_ticks_per_second(1000);
    auto scene = std::make_unique<Node3D>("S");
    scene->add_new<Node3D>("Idle1");
    Recorder* a = scene->add_new<Recorder>("A", log);
    Node* idle = scene->add_new<Node>("Idle2");
    Recorder* b = idle->add_new<Recorder>("B", log);
    tree.set_current_scene(std::move(scene));
    a->log_updates = b->log_updates = true;
    for (int i = 0; i < 3; ++i) {
        log.clear();
        tree.step(0.001);
        EXPECT_EQ(log.lines, (std::vector<std::string>{"physics A", "physics B", "process A", "process B"}));
    }
    EXPECT_TRUE(idle->is_processing());
    EXPECT_TRUE(idle->is_physics_processing());
    // Switching an idle node off and on again changes nothing for the others.
    idle->set_process(false);
    idle->set_process(true);
    idle->move_child(b, 0);
    log.clear();
    tree.step(0.001);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"physics A", "physics B", "process A", "process B"}));
}

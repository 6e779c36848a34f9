/*
 * Checks the easing curves by value, then drives tweens on scene nodes by stepping a SceneTree
 * with chosen deltas. The fixture gives each test a fresh tree and target node; a test queues
 * steps on a tween created by a node, advances time and compares the property with the value due
 * at that moment. The tree drops tweens that are over, so tests hold a WeakRef where they ask
 * whether one still exists.
 */
#include "engine/scene/tween.h"
#include "recorder.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(Easing, ValuesAtChosenPoints) {
    struct Case {
        Trans trans;
        Ease ease;
        float t, want;
    };
    // Quad Out mirrors Quad In: 1 - 0.5 * 0.5 = 0.75. Cubic InOut at 0.25 is 4 * 0.25^3 = 0.0625,
    // and Sine Out at 0.5 is sin(pi/4).
    const Case cases[] = {
        {Trans::Linear, Ease::InOut, 0.3f, 0.3f},    {Trans::Quad, Ease::In, 0.5f, 0.25f},
        {Trans::Quad, Ease::Out, 0.5f, 0.75f},       {Trans::Cubic, Ease::In, 0.5f, 0.125f},
        {Trans::Cubic, Ease::InOut, 0.25f, 0.0625f}, {Trans::Sine, Ease::In, 1.0f, 1.0f},
        {Trans::Sine, Ease::Out, 0.5f, 0.70710678f}, {Trans::Sine, Ease::InOut, 0.5f, 0.5f},
        {Trans::Back, Ease::In, 0.5f, -0.0876975f}, // dips below the start
        {Trans::Back, Ease::Out, 0.5f, 1.0876975f}, // overshoots the end
        {Trans::Quad, Ease::In, 2.0f, 1.0f},        // clamped
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ease_value(c.trans, c.ease, c.t), c.want, 1e-5f) << int(c.trans) << " " << int(c.ease);
}

class TweenTest : public ::testing::Test {
protected:
    SceneTree tree;
    Node3D* node = nullptr;
    void SetUp() override {
        node = tree.root()->add_new<Node3D>("Target");
        tree.set_physics_ticks_per_second(1000000); // keep ticks out of the way... and cheap:
        // At that rate a step of 0.25 s would ask for 250,000 ticks; the cap runs one and drops
        // the rest.
        tree.set_max_physics_steps_per_frame(1);
    }
};

TEST_F(TweenTest, StepsRunInOrderParallelTweensEndWithTheLongest) {
    float alpha = 1.0f;
    std::vector<std::string> calls;
    Tween* t = node->create_tween();
    t->tween_property(tween_position(node), glm::vec3(10, 0, 0), 1.0);
    // parallel() puts the fade in the same step as the move, so the callback queued next waits for
    // the longer of the two. After 0.25 s the fade is half done and the move a quarter.
    t->parallel()->tween_property(tween_float(node, &alpha), 0.0f, 0.5);
    t->tween_callback([&] { calls.push_back("after move"); });
    t->tween_interval(0.5);
    t->tween_callback([&] { calls.push_back("done"); });
    WeakRef<Tween> weak(t);

    tree.step(0.25);
    EXPECT_NEAR(node->position().x, 2.5f, 1e-5f);
    EXPECT_NEAR(alpha, 0.5f, 1e-5f);
    tree.step(0.5); // alpha's tween ended; the step goes on with the longer one
    EXPECT_NEAR(alpha, 0.0f, 1e-6f);
    EXPECT_NEAR(node->position().x, 7.5f, 1e-5f);
    EXPECT_TRUE(calls.empty());
    tree.step(0.5); // 0.25 finishes the move, the call runs, 0.25 of the interval passes
    EXPECT_EQ(calls, std::vector<std::string>{"after move"});
    EXPECT_FLOAT_EQ(node->position().x, 10.0f);
    // The interval had already received 0.25 s left over from the previous tree step, so this
    // completes its 0.5 s and the last call runs.
    tree.step(0.25);
    EXPECT_EQ(calls, (std::vector<std::string>{"after move", "done"}));
    EXPECT_FALSE(weak); // finished tweens are dropped by the tree
}

TEST_F(TweenTest, StartsFromTheValueWhenItsStepStarts) {
    Tween* t = node->create_tween();
    t->tween_interval(1.0);
    t->tween_property(tween_position(node), glm::vec3(0, 4, 0), 1.0);
    tree.step(0.5);
    node->set_position({0, 2, 0}); // moved by someone else before the step starts
    tree.step(0.5);
    tree.step(0.5);
    // Half way from 2 to 4. Had the start been read when the tween was built, y would run from 0
    // and be 2 here.
    EXPECT_NEAR(node->position().y, 3.0f, 1e-5f);
}

TEST_F(TweenTest, KilledFromItsOwnCallStep) {
    int after = 0;
    Tween* t = node->create_tween();
    WeakRef<Tween> weak(t);
    // The kill arrives while the tween is running its own steps, so the tween must neither go on
    // to the next call nor be destroyed under the running one.
    t->tween_callback([&] { weak->kill(); });
    t->tween_callback([&] { ++after; });
    tree.step(0.1);
    tree.step(0.1);
    EXPECT_EQ(after, 0);
    EXPECT_FALSE(weak); // dropped by the tree
}

TEST_F(TweenTest, StopsWhenItsOwnerIsFreedAndPausesWithIt) {
    auto* other = tree.root()->add_new<Node3D>("Other");
    Tween* t = other->create_tween();
    WeakRef<Tween> weak(t);
    t->tween_property(tween_position(other), glm::vec3(1, 0, 0), 1.0);
    tree.set_pause(true);
    tree.step(0.5);
    EXPECT_FLOAT_EQ(other->position().x, 0.0f); // paused with its node
    tree.set_pause(false);
    tree.step(0.5);
    EXPECT_NEAR(other->position().x, 0.5f, 1e-5f);
    other->free();
    tree.step(0.1);
    EXPECT_FALSE(weak);

    // A tween that runs while paused.
    Tween* p = node->create_tween();
    // By default a tween stops with its paused node, as shown above; this mode lets it advance
    // anyway.
    p->set_pause_mode(Tween::PauseMode::Process);
    p->tween_property(tween_rotation_axis(node, 1), 1.0f, 1.0);
    tree.set_pause(true);
    tree.step(0.5);
    EXPECT_NEAR(node->rotation().y, 0.5f, 1e-5f);
}

TEST_F(TweenTest, ReplacingATweenKillsTheOldOne) {
    Tween* first = node->create_tween();
    WeakRef<Tween> old(first);
    first->tween_property(tween_scale(node), glm::vec3(3), 1.0);
    tree.step(0.5);
    // Without the kill both tweens would write the same scale on each step.
    old->kill();
    Tween* second = node->create_tween();
    second->tween_property(tween_scale(node), glm::vec3(1), 0.5).set_trans(Trans::Quad).set_ease(Ease::Out);
    float start = node->scale().x; // 2.0
    tree.step(0.25);
    // Quad Out at half its duration gives 0.75, so the scale is 2 - 0.75 = 1.25.
    EXPECT_NEAR(node->scale().x, start + (1.0f - start) * 0.75f, 1e-5f);
    tree.step(0.25);
    EXPECT_FLOAT_EQ(node->scale().x, 1.0f);
}

TEST_F(TweenTest, FinishedSignalAndEmptyTween) {
    int finished = 0;
    Tween* t = node->create_tween();
    t->finished.connect([&] { ++finished; });
    tree.step(0.1);
    EXPECT_EQ(finished, 1);
    // With no steps queued, the first tree step both emits the signal and drops the tween.
    EXPECT_EQ(tree.tween_count(), 0u);
}

TEST_F(TweenTest, AManualTweenMovesOnlyWhenItsOwnerStepsIt) {
    Tween* t = node->create_tween();
    t->set_manual(true);
    t->tween_property(tween_position(node), glm::vec3(1, 0, 0), 1.0);
    t->tween_callback([] {});
    WeakRef<Tween> weak(t);
    tree.step(0.5); // the tree leaves it alone
    EXPECT_FLOAT_EQ(node->position().x, 0.0f);
    tree.set_pause(true); // and so does the pause: the owner keeps the clock
    // step() returns true while work remains; the empty callback queued after the move is part of
    // that work.
    EXPECT_TRUE(t->step(0.25));
    EXPECT_NEAR(node->position().x, 0.25f, 1e-5f);
    tree.set_pause(false);
    EXPECT_FALSE(t->step(1.0)); // over: the call ran, and the tree drops it at its next pass
    EXPECT_FLOAT_EQ(node->position().x, 1.0f);
    tree.step(0.0);
    EXPECT_FALSE(weak);

    // One whose node is gone is over too.
    auto* other = tree.root()->add_new<Node3D>("Other");
    Tween* u = other->create_tween();
    u->set_manual(true);
    u->tween_interval(1.0);
    WeakRef<Tween> gone(u);
    other->free();
    // The tween object outlives its node until the tree's next pass, so u can still be called here
    // and reports that it is over.
    EXPECT_FALSE(u->step(0.1));
    tree.step(0.0);
    EXPECT_FALSE(gone);
}

/*
 * Drives Input through a real SceneTree, stepping frames by hand and checking what game code would
 * read. Queued events, from devices or from action_press, take effect during the next tree step,
 * while set_action_strength changes the state at once and makes no event. A Probe node, installed
 * as the current scene, notes the frame and tick numbers at which it sees an edge, and the tests
 * compare those lists with exact numbers. Later tests cover dead zones, rebinding while keys are
 * down, focus loss, mouse and touch emulation, and the calls passed on to the device.
 */
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/scene/scene_tree.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using namespace engine;

namespace {

// Records, per display frame and per tick, what one action reads like from inside the callbacks.
class Probe : public Node {
public:
    // Keeps a reference to the Input, so that Input has to be alive whenever the tree runs this
    // node's callbacks.
    Probe(Input& input, std::string action) : Node("Probe"), _input(input), _action(std::move(action)) {
        set_process_input(true);
    }
    // The edges are recorded before the hook runs, so a change made by on_update cannot alter what
    // this frame has already noted.
    void on_process(double) override {
        uint64_t f = tree()->process_frames();
        if (_input.is_action_just_pressed(_action)) pressed_frames.push_back(f);
        if (_input.is_action_just_released(_action)) released_frames.push_back(f);
        if (on_update) on_update();
    }
    void on_physics_process(double) override {
        uint64_t t = tree()->physics_frames();
        if (_input.is_action_just_pressed(_action)) {
            pressed_ticks.push_back(t);
            // A just-pressed action need not be held: when press and release arrive in one frame,
            // the tick sees both edges while the action already reads as up.
            held_at_press_tick = _input.is_action_pressed(_action);
        }
        if (_input.is_action_just_released(_action)) released_ticks.push_back(t);
        if (on_tick) on_tick();
    }
    void on_input(InputEvent& ev) override { events.push_back(ev); }

    // One entry is added for each update or tick that reports the edge, so an edge seen twice
    // shows up as an extra entry and a lost one as an empty list.
    std::vector<uint64_t> pressed_frames, released_frames, pressed_ticks, released_ticks;
    bool held_at_press_tick = false;
    std::vector<InputEvent> events;
    // Optional hooks that let a test act from inside a callback; an empty one is skipped.
    std::function<void()> on_update, on_tick;

private:
    Input& _input;
    std::string _action;
};

// Keeps the text of each warning. The sink points back at this object, so it is removed in the
// destructor, before the list is destroyed.
class QuietLog {
public:
    QuietLog() {
        set_log_sink([this](LogLevel level, std::string_view text) {
            if (level == LogLevel::Warn) warnings.emplace_back(text);
        });
    }
    ~QuietLog() { set_log_sink({}); }
    std::vector<std::string> warnings;
};

struct InputTest : ::testing::Test {
    SceneTree tree;
    // Built from tree, so tree must be declared first. Members are destroyed in reverse, which
    // means the Probe owned by the tree outlives input; its destructor must therefore not use the
    // reference it holds.
    Input input{tree};
    Probe* probe = nullptr;

    void SetUp() override {
        // With 60 ticks a second, a step of 1/60 s runs one tick, so frame and tick numbers
        // advance together in the tests that use this fixture's tree.
        tree.set_physics_ticks_per_second(60);
        for (const char* a : {"move_forward", "move_back", "move_left", "move_right", "jump", "fire",
                              "next_weapon", "pause"}) {
            input.map().add_action(a);
        }
        // move_forward and pause get two keys each, and next_weapon a wheel step; the tests for
        // several sources on one action rely on the W and Up pair.
        input.map().action_add_event("move_forward", InputEvent::key(Key::W, true));
        input.map().action_add_event("move_forward", InputEvent::key(Key::Up, true));
        input.map().action_add_event("move_back", InputEvent::key(Key::S, true));
        input.map().action_add_event("move_left", InputEvent::key(Key::A, true));
        input.map().action_add_event("move_right", InputEvent::key(Key::D, true));
        input.map().action_add_event("jump", InputEvent::key(Key::Space, true));
        input.map().action_add_event("fire", InputEvent::mouse_button(MOUSE_LEFT, true));
        input.map().action_add_event("next_weapon", InputEvent::mouse_button(MOUSE_WHEEL_DOWN, true));
        input.map().action_add_event("pause", InputEvent::key(Key::Escape, true));
        input.map().action_add_event("pause", InputEvent::key(Key::P, true));
    }

    // Hands the tree a new Probe as its current scene and keeps only a plain pointer. The tree
    // owns the node, so the returned reference is good only while that scene stays in place. The
    // cast holds because the node passed in is a Probe.
    Probe& watch(const std::string& action) {
        probe = static_cast<Probe*>(tree.set_current_scene(std::make_unique<Probe>(input, action)));
        return *probe;
    }
    // Only queues the event; the action state changes when the tree is next stepped.
    void key(Key k, bool down) { input.parse_input_event(InputEvent::key(k, down)); }
};

using Ticks = std::vector<uint64_t>;

} // namespace

// The edge rules, for frames that run three ticks, one tick, or (at 1/180 s a frame) a tick only
// every third frame: every edge is seen in exactly one display update and exactly one tick.
TEST_F(InputTest, EdgesAreSeenOnceByTheDisplayAndOnceByThePhysicsStep) {
    // Frame and tick numbers count from 1. held_in_press_tick is what is_action_pressed gives in
    // the tick that sees the press, which is false when the release came before that tick.
    struct Case {
        const char* what;
        double dt;
        bool wheel; // a wheel step (press and release in one frame) instead of a key
        uint64_t press_frame, release_frame;
        Ticks press_ticks, release_ticks;
        bool held_in_press_tick;
    };
    // At three ticks a frame, frame f runs ticks 3f-2 to 3f, and an edge belongs to the first of
    // them: a press in frame 2 is seen in tick 4, a release in frame 4 in tick 10. At 1/180 s a
    // frame, tick n runs in frame 3n: a press in frame 3 is seen in tick 1, while a release in
    // frame 7 waits for frame 9, which is tick 3.
    const Case cases[] = {
        {"3 ticks, same frame", 3.0 / 60, false, 2, 2, {4}, {4}, false},
        {"3 ticks, held two frames", 3.0 / 60, false, 2, 4, {4}, {10}, true},
        {"3 ticks, wheel", 3.0 / 60, true, 3, 3, {7}, {7}, false},
        {"1 tick, same frame", 1.0 / 60, false, 2, 2, {2}, {2}, false},
        {"1 tick, held", 1.0 / 60, false, 2, 5, {2}, {5}, true},
        {"1 tick, wheel", 1.0 / 60, true, 4, 4, {4}, {4}, false},
        // Ticks run in frames 3, 6, 9: a press and release in frames 1 and 2 both reach tick 1.
        {"0 ticks, press and release before a tick", 1.0 / 180, false, 1, 2, {1}, {1}, false},
        {"0 ticks, same frame", 1.0 / 180, false, 4, 4, {2}, {2}, false},
        {"0 ticks, press in a frame with a tick", 1.0 / 180, false, 3, 7, {1}, {3}, true},
        {"0 ticks, wheel", 1.0 / 180, true, 5, 5, {2}, {2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh tree and Input for each case, so that the counters begin again and no held key
        // carries over; the fixture's own pair is not used here.
        SceneTree t;
        t.set_physics_ticks_per_second(60);
        Input in(t);
        in.map().add_action("act");
        in.map().action_add_event("act", InputEvent::key(Key::J, true));
        in.map().action_add_event("act", InputEvent::mouse_button(MOUSE_WHEEL_UP, true));
        auto* p = static_cast<Probe*>(t.set_current_scene(std::make_unique<Probe>(in, "act")));
        // Ten frames are enough for the slowest case: a release in frame 7 at 1/180 s is not seen
        // by a tick until frame 9.
        for (uint64_t f = 1; f <= 10; ++f) {
            if (c.wheel && f == c.press_frame) {
                in.parse_input_event(InputEvent::mouse_button(MOUSE_WHEEL_UP, true));
                // Both halves are queued before the same step, so the action ends the frame
                // released and only the edges show that it happened.
                in.parse_input_event(InputEvent::mouse_button(MOUSE_WHEEL_UP, false));
            } else if (!c.wheel) {
                if (f == c.press_frame) in.parse_input_event(InputEvent::key(Key::J, true));
                if (f == c.release_frame) in.parse_input_event(InputEvent::key(Key::J, false));
            }
            // Events are queued before the step with the same number, which is why press_frame is
            // also the frame whose display update sees the edge.
            t.step(c.dt);
        }
        EXPECT_EQ(p->pressed_frames, Ticks{c.press_frame});
        EXPECT_EQ(p->released_frames, Ticks{c.release_frame});
        EXPECT_EQ(p->pressed_ticks, c.press_ticks);
        EXPECT_EQ(p->released_ticks, c.release_ticks);
        EXPECT_EQ(p->held_at_press_tick, c.held_in_press_tick);
        EXPECT_FALSE(in.is_action_pressed("act"));
    }
}

// A change made by code after the display update began (from on_process, or between frames)
// belongs to the next frame, and a change from inside a tick to the next tick, so nodes that run
// earlier in the order see it as well.
TEST_F(InputTest, ChangesFromCodeMidFrameCountForTheNextFrameAndTick) {
    Probe& p = watch("jump");
    int frame = 0;
    // The hook reads the loop variable below by reference. It fires in frame 2 after the probe has
    // looked, so the press is expected in frame 3 and tick 3.
    p.on_update = [&] {
        if (frame == 2) input.set_action_strength("jump", 1.0f);
    };
    int tick = 0;
    p.on_tick = [&] {
        if (++tick == 4) input.set_action_strength("jump", 0.0f);
    };
    // Uses the outer variable so that the hook can see it. Afterwards frame is 6 and tick is 5, so
    // neither hook acts in the extra step further down.
    for (frame = 1; frame <= 5; ++frame) tree.step(1.0 / 60);
    EXPECT_EQ(p.pressed_frames, Ticks{3});
    EXPECT_EQ(p.pressed_ticks, Ticks{3});
    // Released in tick 4: the display update of frame 4 (after that tick) and tick 5 see it.
    EXPECT_EQ(p.released_frames, Ticks{4});
    EXPECT_EQ(p.released_ticks, Ticks{5});

    // Between frames: the frame that ran is over, so the edge is the next one's.
    input.set_action_strength("jump", 1.0f);
    EXPECT_TRUE(input.is_action_pressed("jump"));
    // The held state changes at once, but the edge waits for the next step; code that polls
    // between frames sees the one without the other.
    EXPECT_FALSE(input.is_action_just_pressed("jump"));
    tree.step(1.0 / 60);
    EXPECT_EQ(p.pressed_frames, (Ticks{3, 6}));
    EXPECT_EQ(p.pressed_ticks, (Ticks{3, 6}));
}

TEST_F(InputTest, SyntheticActionsTravelTheWholeChain) {
    Probe& p = watch("jump");
    input.action_press("jump", 0.8f);
    EXPECT_FALSE(input.is_action_pressed("jump")); // queued, like a device event
    tree.step(1.0 / 60);
    ASSERT_EQ(p.events.size(), 1u);
    EXPECT_EQ(p.events[0].type, InputEventType::Action);
    EXPECT_TRUE(input.map().event_is_action_pressed(p.events[0], "jump"));
    EXPECT_FALSE(input.map().event_is_action(p.events[0], "fire"));
    EXPECT_TRUE(input.is_action_pressed("jump"));
    // The strength comes through unscaled because the fixture leaves jump at the default dead
    // zone.
    EXPECT_FLOAT_EQ(input.get_action_strength("jump"), 0.8f);
    EXPECT_EQ(p.pressed_frames, Ticks{1});
    EXPECT_EQ(p.pressed_ticks, Ticks{1});

    // The key and the synthetic press are separate sources: releasing one keeps the other.
    key(Key::Space, true);
    input.action_release("jump");
    tree.step(1.0 / 60);
    // The press from the first step is still in the list, followed by the key press and then the
    // synthetic release, which is the one at index 2.
    ASSERT_EQ(p.events.size(), 3u);
    EXPECT_TRUE(input.map().event_is_action_released(p.events[2], "jump"));
    EXPECT_TRUE(input.is_action_pressed("jump"));
    // The key alone holds the action now, at full strength; the 0.8 went away with the source that
    // gave it.
    EXPECT_FLOAT_EQ(input.get_action_strength("jump"), 1.0f);
    key(Key::Space, false);
    tree.step(1.0 / 60);
    EXPECT_FALSE(input.is_action_pressed("jump"));
    // The synthetic release in frame 2 left no edge, because the key was still holding the action.
    EXPECT_EQ(p.released_frames, Ticks{3});

    // A tap: press now, release at the end of the update; both edges reach the next frame.
    p.on_update = [&] {
        if (tree.process_frames() == 4) {
            input.action_press("jump");
            input.action_release("jump");
        }
    };
    tree.step(1.0 / 60);
    tree.step(1.0 / 60);
    // The tap adds 5 to both lists. The earlier entries are the first synthetic press, in tick 1,
    // and the key's release, in tick 3.
    EXPECT_EQ(p.pressed_ticks, (Ticks{1, 5}));
    EXPECT_EQ(p.released_ticks, (Ticks{3, 5}));
}

TEST_F(InputTest, StrengthsSetByCodeMakeNoEvent) {
    Probe& p = watch("move_right");
    input.set_action_strength("move_right", 0.13f);
    // Read before any step: a strength set by code does not wait in the queue.
    EXPECT_TRUE(input.is_action_pressed("move_right"));
    EXPECT_FLOAT_EQ(input.get_action_strength("move_right"), 0.13f);
    tree.step(1.0 / 60);
    EXPECT_TRUE(p.events.empty());
    // The edge is still reported, although the node received no event for it.
    EXPECT_EQ(p.pressed_frames, Ticks{1});

    // Finite values are clamped to 0..1, but infinity becomes 0 like NaN, not 1, so a broken
    // calculation reads as released instead of fully pressed.
    const std::pair<float, float> clamped[] = {{1.7f, 1.0f}, {-1.0f, 0.0f}, {NAN, 0.0f}, {INFINITY, 0.0f}};
    for (auto [given, kept] : clamped) {
        input.set_action_strength("move_right", given);
        EXPECT_FLOAT_EQ(input.get_action_raw_strength("move_right"), kept) << given;
    }
    EXPECT_FALSE(input.is_action_pressed("move_right"));
}

TEST_F(InputTest, DeadZones) {
    struct Case {
        float dead_zone, raw;
        bool held;
        float strength;
    };
    // The action is held only when raw is above the dead zone, and the rest of the range is
    // stretched to 0..1 as (raw - zone) / (1 - zone). With zone 0.2 and raw 0.6 that is 0.4 / 0.8
    // = 0.5. At the zone itself the result is 0, so a dead zone of 1 blocks even full strength.
    const Case cases[] = {
        {0.0f, 0.13f, true, 0.13f}, {0.0f, 0.0f, false, 0.0f}, {0.5f, 0.3f, false, 0.0f},
        {0.5f, 0.5f, false, 0.0f},  {0.5f, 0.75f, true, 0.5f}, {0.5f, 1.0f, true, 1.0f},
        {0.2f, 0.6f, true, 0.5f},   {1.0f, 1.0f, false, 0.0f},
    };
    for (const Case& c : cases) {
        input.map().action_set_dead_zone("jump", c.dead_zone);
        input.set_action_strength("jump", c.raw);
        EXPECT_EQ(input.is_action_pressed("jump"), c.held) << c.dead_zone << " " << c.raw;
        EXPECT_NEAR(input.get_action_strength("jump"), c.strength, 1e-6) << c.dead_zone << " " << c.raw;
        // Lets go before the next row changes the dead zone, so each row starts from a released
        // action.
        input.set_action_strength("jump", 0.0f);
    }

    // A key is full strength: any dead zone below 1 lets it through.
    input.map().action_set_dead_zone("jump", 0.9f);
    key(Key::Space, true);
    tree.step(1.0 / 60);
    EXPECT_TRUE(input.is_action_pressed("jump"));
    key(Key::Space, false);
    tree.step(1.0 / 60);

    // An injected press at or below the dead zone is no press, for the state and for matching.
    input.map().action_set_dead_zone("jump", 0.5f);
    InputEvent weak = InputEvent::action_event("jump", true, 0.5f);
    EXPECT_FALSE(input.map().event_is_action_pressed(weak, "jump"));
    // Strength decides over the flag: 0.5 is not above the dead zone of 0.5, so an event marked as
    // pressed matches as a release.
    EXPECT_TRUE(input.map().event_is_action_released(weak, "jump"));
    input.action_press("jump", 0.5f);
    tree.step(1.0 / 60);
    EXPECT_FALSE(input.is_action_pressed("jump"));

    input.map().action_set_dead_zone("jump", -3.0f);
    EXPECT_EQ(input.map().action_get_dead_zone("jump"), 0.0f);
    input.map().action_set_dead_zone("jump", 7.0f);
    EXPECT_EQ(input.map().action_get_dead_zone("jump"), 1.0f);
}

TEST_F(InputTest, GetVectorStaysWithinTheUnitCircle) {
    // A dead_zone of -1 asks for the mean of the four actions' own dead zones; 0 or more replaces
    // it.
    struct Case {
        const char* what;
        float left, right, fwd, back, dead_zone, action_dead_zone;
        glm::vec2 expected;
    };
    // About 0.707, the length of each side when a diagonal has length 1.
    const float d = std::sqrt(0.5f);
    // The dead zone applies to the length of the whole vector, not to each axis. Two full keys
    // give (1, 1), which is scaled back to (d, d), while (0.6, 0.8) already has length 1 and
    // stays. With a mean zone of 0.2, 0.6 becomes 0.4 / 0.8 = 0.5. A given zone of 0 leaves 0.6 as
    // it is, so the vector is built from raw strengths, not from ones already rescaled by each
    // action.
    const Case cases[] = {
        {"right", 0, 1, 0, 0, -1, 0, {1, 0}},
        {"diagonal keys", 0, 1, 0, 1, -1, 0, {d, d}},
        {"opposites cancel", 1, 1, 0, 0, -1, 0, {0, 0}},
        {"forward is negative y", 0, 0, 1, 0, -1, 0, {0, -1}},
        {"small stick", 0, 0.13f, 0, 0, -1, 0, {0.13f, 0}},
        {"stick on the circle", 0, 0.6f, 0, 0.8f, -1, 0, {0.6f, 0.8f}},
        {"full analog corner", 0.0f, 1, 1, 0, -1, 0, {d, -d}},
        {"inside the given dead zone", 0, 0.5f, 0, 0, 0.5f, 0, {0, 0}},
        {"rescaled from the dead zone", 0, 0.75f, 0, 0, 0.5f, 0, {0.5f, 0}},
        {"mean of the actions' dead zones", 0, 0.6f, 0, 0, -1, 0.2f, {0.5f, 0}},
        {"given dead zone wins", 0, 0.6f, 0, 0, 0.0f, 0.2f, {0.6f, 0}},
    };
    for (const Case& c : cases) {
        for (const char* a : {"move_left", "move_right", "move_forward", "move_back"}) {
            input.map().action_set_dead_zone(a, c.action_dead_zone);
        }
        // Each row sets all four strengths, zeros included, so nothing is left from the row
        // before.
        input.set_action_strength("move_left", c.left);
        input.set_action_strength("move_right", c.right);
        input.set_action_strength("move_forward", c.fwd);
        input.set_action_strength("move_back", c.back);
        glm::vec2 v = input.get_vector("move_left", "move_right", "move_forward", "move_back", c.dead_zone);
        EXPECT_NEAR(v.x, c.expected.x, 1e-5) << c.what;
        EXPECT_NEAR(v.y, c.expected.y, 1e-5) << c.what;
        // The small slack is for float rounding on vectors that were scaled to length 1.
        EXPECT_LE(std::hypot(v.x, v.y), 1.0f + 1e-6) << c.what;
    }
}

TEST_F(InputTest, SeveralEventsPerAction) {
    Probe& p = watch("move_forward");
    key(Key::W, true);
    tree.step(1.0 / 60);
    // Up goes down before W is let go, so one source holds the action throughout and frame 2 has
    // no release edge.
    key(Key::Up, true);
    key(Key::W, false);
    tree.step(1.0 / 60);
    EXPECT_TRUE(input.is_action_pressed("move_forward"));
    key(Key::Up, false);
    tree.step(1.0 / 60);
    EXPECT_FALSE(input.is_action_pressed("move_forward"));
    EXPECT_EQ(p.pressed_frames, Ticks{1});
    EXPECT_EQ(p.released_frames, Ticks{3});

    // A key and a mouse button on one action; a modifier held does not stop a plain binding.
    input.map().action_add_event("fire", InputEvent::key(Key::F, true));
    input.parse_input_event(InputEvent::key(Key::F, true, MOD_SHIFT | MOD_CTRL));
    input.parse_input_event(InputEvent::mouse_button(MOUSE_LEFT, true));
    // The press came with Shift and Ctrl and the release without; the key must still let go, or it
    // would hold fire after the mouse button is released below.
    input.parse_input_event(InputEvent::key(Key::F, false));
    tree.step(1.0 / 60);
    EXPECT_TRUE(input.is_action_pressed("fire"));
    input.parse_input_event(InputEvent::mouse_button(MOUSE_LEFT, false));
    tree.step(1.0 / 60);
    EXPECT_FALSE(input.is_action_pressed("fire"));

    // Repeats change nothing.
    InputEvent echo = InputEvent::key(Key::W, true);
    // Both keys are up by now, so a repeat that counted as a press would turn the action on again.
    echo.echo = true;
    input.parse_input_event(echo);
    tree.step(1.0 / 60);
    EXPECT_FALSE(input.is_action_pressed("move_forward"));
}

TEST_F(InputTest, RebuildingTheMapNeverLeavesAnActionStuck) {
    Probe& p = watch("move_forward");
    key(Key::W, true);
    tree.step(1.0 / 60);

    // Rebuilding with the same bindings while the key is down changes nothing.
    input.map().action_erase_events("move_forward");
    input.map().action_add_event("move_forward", InputEvent::key(Key::W, true));
    tree.step(1.0 / 60);
    EXPECT_TRUE(input.is_action_pressed("move_forward"));

    // Rebound to I while W is down: W's release still lets go.
    input.map().action_erase_events("move_forward");
    input.map().action_add_event("move_forward", InputEvent::key(Key::I, true));
    key(Key::W, false);
    tree.step(1.0 / 60);
    EXPECT_FALSE(input.is_action_pressed("move_forward"));
    key(Key::W, true);
    tree.step(1.0 / 60);
    EXPECT_FALSE(input.is_action_pressed("move_forward"));
    key(Key::I, true);
    tree.step(1.0 / 60);
    EXPECT_TRUE(input.is_action_pressed("move_forward"));
    // Frame 1 is the first W press and frame 5 the press of I. The rebuild before frame 2 and the
    // unbound W in frame 4 leave no edge, and the one release is W's in frame 3.
    EXPECT_EQ(p.pressed_frames, (Ticks{1, 5}));
    EXPECT_EQ(p.released_frames, Ticks{3});

    // An erased action reads as released; recreated, it starts afresh (no state carried over).
    QuietLog quiet;
    input.map().erase_action("move_forward");
    EXPECT_FALSE(input.is_action_pressed("move_forward"));
    // The same read again on purpose: the second must not log another warning.
    EXPECT_FALSE(input.is_action_pressed("move_forward"));
    EXPECT_EQ(quiet.warnings.size(), 1u); // one warning per missing name
    input.map().add_action("move_forward");
    input.map().action_add_event("move_forward", InputEvent::key(Key::I, true));
    EXPECT_FALSE(input.is_action_pressed("move_forward"));
    // Released first so that the next event counts as a new press of I.
    key(Key::I, false);
    key(Key::I, true);
    tree.step(1.0 / 60);
    EXPECT_TRUE(input.is_action_pressed("move_forward"));

    // Events for unknown actions pass through without state.
    input.action_press("no_such_action");
    tree.step(1.0 / 60);
    // The queued event neither created the action nor left a strength behind.
    EXPECT_FALSE(input.is_action_pressed("no_such_action"));
}

TEST_F(InputTest, LosingFocusReleasesKeysAndButtons) {
    Probe& p = watch("move_forward");
    key(Key::W, true);
    // Bound to no action, so it tests the tracking of physical keys apart from that of actions.
    key(Key::Alt, true);
    input.parse_input_event(InputEvent::mouse_button(MOUSE_LEFT, true));
    input.set_action_strength("jump", 1.0f);
    tree.step(1.0 / 60);
    EXPECT_TRUE(input.is_physical_key_pressed(Key::Alt));
    EXPECT_TRUE(input.is_action_pressed("fire"));

    // In the first pass W is already down and the notification releases it in frame 2. In the
    // second, W is pressed and released within frame 3, because the notification is queued right
    // behind the key. Alt and the mouse button are not pressed again, so the second pass also
    // shows that they stay released.
    for (Notification n : {Notification::FocusOut, Notification::Paused}) {
        key(Key::W, true);
        input.parse_input_event(InputEvent::notify(n));
        tree.step(1.0 / 60);
        EXPECT_FALSE(input.is_action_pressed("move_forward"));
        EXPECT_FALSE(input.is_action_pressed("fire"));
        EXPECT_FALSE(input.is_physical_key_pressed(Key::Alt));
        EXPECT_TRUE(input.is_action_pressed("jump")); // code owns its strengths
    }
    EXPECT_EQ(p.released_frames, (Ticks{2, 3}));
}

TEST_F(InputTest, MouseFromTouch) {
    Probe& p = watch("fire");
    // Returns the mouse events received since the last call. It clears the whole list, touch
    // events included, so each call starts from an empty record.
    auto mouse_events = [&] {
        std::vector<InputEvent> out;
        for (const InputEvent& e : p.events) {
            if (e.type == InputEventType::MouseButton || e.type == InputEventType::MouseMotion)
                out.push_back(e);
        }
        p.events.clear();
        return out;
    };

    input.parse_input_event(InputEvent::touch(0, true, {10, 20}));
    input.parse_input_event(InputEvent::touch(0, false, {10, 20}));
    tree.step(1.0 / 60);
    EXPECT_TRUE(mouse_events().empty()); // off by default

    input.set_emulate_mouse_from_touch(true);
    input.parse_input_event(InputEvent::touch(0, true, {10, 20}));
    input.parse_input_event(InputEvent::touch(1, true, {50, 60})); // a second finger is no mouse
    input.parse_input_event(InputEvent::touch_drag(1, {55, 60}, {5, 0}));
    input.parse_input_event(InputEvent::touch_drag(0, {12, 21}, {2, 1}));
    tree.step(1.0 / 60);
    auto m = mouse_events();
    // Four touch events went in, but only finger 0's press and drag have a mouse form; finger 1
    // adds nothing while finger 0 is down.
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].type, InputEventType::MouseButton);
    EXPECT_EQ(m[0].button, MOUSE_LEFT);
    EXPECT_TRUE(m[0].pressed);
    EXPECT_EQ(m[0].position, glm::vec2(10, 20));
    EXPECT_EQ(m[1].type, InputEventType::MouseMotion);
    EXPECT_EQ(m[1].relative, glm::vec2(2, 1));
    EXPECT_TRUE(m[0].emulated_from_touch && m[1].emulated_from_touch);
    EXPECT_TRUE(input.is_action_pressed("fire")); // the emulated click is a click

    input.parse_input_event(InputEvent::touch(1, false, {55, 60}));
    // The emulated button is released by the finger that pressed it, at that finger's last
    // position; finger 1's release just before makes no mouse event.
    input.parse_input_event(InputEvent::touch(0, false, {12, 21}));
    input.parse_input_event(InputEvent::touch(2, true, {70, 80})); // the next first finger
    tree.step(1.0 / 60);
    m = mouse_events();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_FALSE(m[0].pressed);
    EXPECT_EQ(m[0].position, glm::vec2(12, 21));
    // Finger 2 takes over the mouse because no finger was left on the screen, so the role does not
    // depend on index 0.
    EXPECT_TRUE(m[1].pressed);
    EXPECT_EQ(m[1].position, glm::vec2(70, 80));
}

TEST_F(InputTest, TouchFromMouse) {
    Probe& p = watch("fire");
    // Works like the helper in the test above, but for touch events, and it too empties the whole
    // list.
    auto touch_events = [&] {
        std::vector<InputEvent> out;
        for (const InputEvent& e : p.events) {
            if (e.type == InputEventType::Touch || e.type == InputEventType::TouchDrag) out.push_back(e);
        }
        p.events.clear();
        return out;
    };

    input.set_emulate_touch_from_mouse(true);
    input.parse_input_event(InputEvent::mouse_motion({5, 5}, {1, 1}));            // no finger down
    input.parse_input_event(InputEvent::mouse_button(MOUSE_RIGHT, true, {5, 5})); // not the left
    input.parse_input_event(InputEvent::mouse_button(MOUSE_LEFT, true, {5, 5}));
    input.parse_input_event(InputEvent::mouse_motion({8, 9}, {3, 4}));
    input.parse_input_event(InputEvent::mouse_button(MOUSE_LEFT, false, {8, 9}));
    tree.step(1.0 / 60);
    auto t = touch_events();
    // Five mouse events give three touch events: the motion before the press and the right button
    // are dropped, and the left button's press, motion and release become finger 0's touch, drag
    // and release.
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].type, InputEventType::Touch);
    EXPECT_TRUE(t[0].pressed);
    EXPECT_EQ(t[0].touch_index, 0);
    EXPECT_EQ(t[1].type, InputEventType::TouchDrag);
    EXPECT_EQ(t[1].relative, glm::vec2(3, 4));
    EXPECT_FALSE(t[2].pressed);
    EXPECT_EQ(t[2].position, glm::vec2(8, 9));

    // Both switches on: a touch makes a mouse click, which makes no second touch.
    input.set_emulate_mouse_from_touch(true);
    input.parse_input_event(InputEvent::touch(0, true, {1, 1}));
    input.parse_input_event(InputEvent::touch(0, false, {1, 1}));
    tree.step(1.0 / 60);
    // These are the two touches sent in. If the emulated click were turned back into touches,
    // there would be more than two.
    EXPECT_EQ(touch_events().size(), 2u);
}

TEST_F(InputTest, MouseModeAndVibrationReachTheDevice) {
    // The fixture sets no device, so this is the one Input starts with; the cast relies on that
    // being a NullInputDevice.
    auto* dev = static_cast<NullInputDevice*>(input.device());
    input.set_mouse_mode(MouseMode::Captured);
    EXPECT_EQ(dev->last_mouse_mode, MouseMode::Captured);
    EXPECT_EQ(input.mouse_mode(), MouseMode::Captured);

    input.vibrate(45, 0.7f);
    input.vibrate(0, 0.5f);
    input.vibrate(-5, 0.5f);
    input.vibrate(30, 0.0f);
    input.vibrate(30, NAN);
    input.vibrate(1000000, 3.0f);
    // Only the first and last calls arrive. A duration of zero or less, a zero amplitude or NaN is
    // dropped before the device, while too long a duration and an amplitude of 3 are cut to their
    // limits.
    ASSERT_EQ(dev->vibrations.size(), 2u);
    EXPECT_EQ(dev->vibrations[0].duration_ms, 45);
    EXPECT_FLOAT_EQ(dev->vibrations[0].amplitude, 0.7f);
    EXPECT_EQ(dev->vibrations[1].duration_ms, Input::MAX_VIBRATION_MS);
    EXPECT_FLOAT_EQ(dev->vibrations[1].amplitude, 1.0f);

    // A new device takes over the current mode.
    auto fresh = std::make_unique<NullInputDevice>();
    // Kept because the move gives the device to Input; the check must look at the new device, not
    // at dev.
    NullInputDevice* raw = fresh.get();
    input.set_device(std::move(fresh));
    EXPECT_EQ(raw->last_mouse_mode, MouseMode::Captured);
}

// A plain TEST on purpose: the fixture has an Input of its own, so current() could not start out
// null there.
TEST(InputCurrent, IsTheNewestLiveInput) {
    SceneTree tree;
    EXPECT_EQ(Input::current(), nullptr);
    {
        Input a(tree);
        EXPECT_EQ(Input::current(), &a);
    }
    // Destroying the Input clears the global pointer, so current() does not go on naming an object
    // that is gone.
    EXPECT_EQ(Input::current(), nullptr);
}

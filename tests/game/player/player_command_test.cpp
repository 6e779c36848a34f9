// The input command the player hands the match client each physics step: its button bits for
// every input and setting, its length and axis at wire precision, and the decision that the client
// simulates exactly the values the server reads.
#include "player_fixture.h"

#include <functional>
#include <vector>

using namespace player_test;
using orvel::InputCommand;

namespace {

constexpr int JUMP = InputCommand::BTN_JUMP, CROUCH = InputCommand::BTN_CROUCH,
              EDGE = InputCommand::BTN_CROUCH_EDGE, SPRINT = InputCommand::BTN_SPRINT,
              ADS = InputCommand::BTN_ADS, FIRE = InputCommand::BTN_FIRE, HOLD = InputCommand::BTN_SLIDE_HOLD,
              SJUMP = InputCommand::BTN_SLIDE_JUMP;

struct BitsCase {
    const char* name;
    std::function<void(Walk&)> setup; // settings and fields, before anything is pressed
    std::vector<const char*> held;    // pressed at the first tick and kept
    std::vector<const char*> tapped;  // pressed for the first tick only
    int first, second;                // the bits of the first and the second tick
};

TEST(PlayerCommand, ButtonBitsForEachInput) {
    auto none = [](Walk&) {};
    const BitsCase cases[] = {
        {"nothing", none, {}, {}, SJUMP, SJUMP},
        {"slide jumps off", [](Walk& w) { w.game->slide_jump = false; }, {}, {}, 0, 0},
        {"jump", none, {}, {"jump"}, JUMP | SJUMP, SJUMP},
        {"crouch held", none, {"crouch"}, {}, CROUCH | EDGE | HOLD | SJUMP, CROUCH | HOLD | SJUMP},
        {"aim", none, {"aim"}, {}, ADS | SJUMP, ADS | SJUMP},
        {"fire", none, {"fire"}, {}, FIRE | SJUMP, FIRE | SJUMP},
        {"sprint", none, {"move_forward", "sprint"}, {}, SPRINT | SJUMP, SPRINT | SJUMP},
        {"sprint while aiming", none, {"move_forward", "sprint", "aim"}, {}, ADS | SJUMP, ADS | SJUMP},
        // Toggle settings latch on a press; toggled crouch always holds the slide.
        {"toggle crouch",
         [](Walk& w) { w.game->toggle_crouch = true; },
         {},
         {"crouch"},
         CROUCH | EDGE | HOLD | SJUMP,
         CROUCH | HOLD | SJUMP},
        {"toggle aim", [](Walk& w) { w.game->toggle_aim = true; }, {}, {"aim"}, ADS | SJUMP, ADS | SJUMP},
        {"toggle sprint",
         [](Walk& w) { w.game->toggle_sprint = true; },
         {"move_forward"},
         {"sprint"},
         SPRINT | SJUMP,
         SPRINT | SJUMP},
        // The touch controls latch their own buttons: the toggles count for nothing then.
        {"touch ignores toggles",
         [](Walk& w) {
             w.game->touch_mode = orvel::TouchMode::ON;
             w.game->toggle_crouch = w.game->toggle_aim = true;
         },
         {},
         {"crouch", "aim"},
         CROUCH | EDGE | HOLD | ADS | SJUMP,
         SJUMP},
        // Frozen: no jump, but the crouch press, aim and fire still go out.
        {"frozen jump", [](Walk& w) { w.player->frozen = true; }, {}, {"jump"}, SJUMP, SJUMP},
        {"frozen crouch, aim, fire",
         [](Walk& w) { w.player->frozen = true; },
         {"aim", "fire"},
         {"crouch"},
         CROUCH | EDGE | HOLD | ADS | FIRE | SJUMP,
         ADS | FIRE | SJUMP},
        // Under a menu: no jump and no fire; the crouch press still goes out.
        {"blocked",
         [](Walk& w) { w.player->ui_blocked = true; },
         {"fire"},
         {"jump", "crouch"},
         CROUCH | EDGE | HOLD | SJUMP,
         SJUMP},
        // The click that takes the mouse back fires nothing for 0.2 s.
        {"fire lock", [](Walk& w) { w.player->_fire_lock = Player::FIRE_LOCK; }, {"fire"}, {}, SJUMP, SJUMP},
    };
    for (const BitsCase& c : cases) {
        SCOPED_TRACE(c.name);
        Walk w(64);
        w.place(StandInWorld::OPEN);
        c.setup(w);
        for (const char* a : c.held) w.hold(a);
        for (const char* a : c.tapped) w.hold(a);
        w.tick();
        for (const char* a : c.tapped) w.release(a);
        EXPECT_EQ(w.last_bits(), c.first);
        w.tick();
        EXPECT_EQ(w.last_bits(), c.second);
        EXPECT_EQ(w.link->commands.size(), 2u);
    }
}

TEST(PlayerCommand, ASlideAloneDoesNotSayCrouch) {
    Walk w(64);
    w.game->toggle_crouch = true;
    w.place(StandInWorld::OPEN);
    w.hold("move_forward");
    w.hold("sprint");
    w.run(0.3);
    w.release("move_forward");
    w.release("sprint");
    w.tap("crouch"); // while sprinting: no toggle, only the slide
    ASSERT_TRUE(w.player->sliding);
    EXPECT_EQ(w.last_bits(), EDGE | HOLD | SJUMP);
    w.tick();
    EXPECT_EQ(w.last_bits(), HOLD | SJUMP);
}

TEST(PlayerCommand, LengthAxisAndViewAtWirePrecision) {
    for (int rate : {64, 128}) {
        SCOPED_TRACE(rate);
        Walk w(rate);
        w.place(StandInWorld::OPEN);
        w.hold("move_forward", 0.4137f);
        w.hold("move_right", 0.2871f);
        w.hold("lean_right", 0.5f);
        w.player->set_rotation({0.0f, 0.3f, 0.0f});
        w.player->head->set_rotation({-0.2f, 0.0f, 0.0f});
        w.tick();
        ASSERT_EQ(w.link->commands.size(), 1u);
        const InputCommand& c = w.link->commands[0];
        EXPECT_EQ(c.seq, 1u);
        EXPECT_EQ(c.dt, rate == 64 ? 0.015625 : 0.007813);
        EXPECT_EQ(float(c.axis_x), float(36.0 / 127.0));  // 0.2871 x 127 = 36.46
        EXPECT_EQ(float(c.axis_y), float(-53.0 / 127.0)); // 0.4137 x 127 = 52.54
        EXPECT_FLOAT_EQ(float(c.yaw), 0.3f);
        EXPECT_FLOAT_EQ(float(c.pitch), -0.2f);
        EXPECT_FLOAT_EQ(float(c.lean), 0.5f) << "the player's lean input";
        EXPECT_EQ(w.link->positions[0], w.player->global_position()) << "the position after the move";
    }
}

TEST(PlayerCommand, TheMoveAxisIsZeroWhileFrozenOrUnderAMenu) {
    for (bool frozen : {true, false}) {
        Walk w(64);
        w.place(StandInWorld::OPEN);
        (frozen ? w.player->frozen : w.player->ui_blocked) = true;
        w.hold("move_forward");
        w.hold("move_left", 0.5f);
        w.tick();
        EXPECT_EQ(w.link->commands.back().axis_x, 0.0);
        EXPECT_EQ(w.link->commands.back().axis_y, 0.0);
    }
}

// A run with a stick held at odd angles and the mouse turning by odd amounts records its commands;
// a second run is fed those commands as the server reads them (decoded from the wire) and must
// move the body to the very same positions, bit for bit, at every step.
TEST(PlayerCommand, AClientRunEqualsARunFedTheDecodedCommands) {
    constexpr int RATE = 128;
    struct Frame {
        float forward, right; // stick
        float turn;           // mouse pixels to the right
        bool sprint, jump, crouch;
    };
    std::vector<Frame> script;
    for (int i = 0; i < 3 * RATE; ++i) {
        const float t = float(i) / RATE;
        script.push_back({0.83f + 0.1f * std::sin(t * 3.1f), 0.31f * std::cos(t * 1.7f),
                          1.37f * std::sin(t * 2.3f), t > 0.5f && t<1.5f, i == RATE * 2, i> RATE * 5 / 2});
    }

    Walk a(RATE);
    a.place(StandInWorld::OPEN);
    for (const Frame& f : script) {
        a.input.set_action_strength("move_forward", f.forward);
        a.input.set_action_strength("move_right", f.right);
        a.input.set_action_strength("sprint", f.sprint ? 1.0f : 0.0f);
        a.input.set_action_strength("jump", f.jump ? 1.0f : 0.0f);
        a.input.set_action_strength("crouch", f.crouch ? 1.0f : 0.0f);
        a.tree.push_input(engine::InputEvent::mouse_motion({}, {f.turn, 0.0f}));
        a.tick();
    }
    const std::vector<InputCommand> sent = a.link->commands;
    ASSERT_EQ(sent.size(), script.size());

    Walk b(RATE);
    b.place(StandInWorld::OPEN);
    bool differs = false;
    for (const InputCommand& raw : sent) {
        const InputCommand c = orvel::decoded(orvel::quantise(raw));
        differs |= c.yaw != raw.yaw;
        b.input.set_action_strength("move_forward", float(std::max(0.0, -c.axis_y)));
        b.input.set_action_strength("move_back", float(std::max(0.0, c.axis_y)));
        b.input.set_action_strength("move_right", float(std::max(0.0, c.axis_x)));
        b.input.set_action_strength("move_left", float(std::max(0.0, -c.axis_x)));
        b.input.set_action_strength("sprint", (c.buttons & SPRINT) ? 1.0f : 0.0f);
        b.input.set_action_strength("jump", (c.buttons & JUMP) ? 1.0f : 0.0f);
        b.input.set_action_strength("crouch", (c.buttons & CROUCH) ? 1.0f : 0.0f);
        b.player->set_rotation({0.0f, float(c.yaw), 0.0f});
        b.tick();
    }
    EXPECT_TRUE(differs) << "the mouse turned by amounts the wire rounds";
    ASSERT_EQ(b.link->commands.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        ASSERT_EQ(b.link->positions[i], a.link->positions[i]) << "step " << i;
        ASSERT_EQ(orvel::quantise(b.link->commands[i]).buttons, orvel::quantise(sent[i]).buttons) << i;
    }
    // The run went somewhere: sprinting, a jump and a slide to finish.
    EXPECT_GT(glm::length(a.player->global_position()), 10.0f);
}

TEST(PlayerCommand, TheUseInputReachesTheMatchClient) {
    Walk w(64);
    w.place(StandInWorld::OPEN);
    w.tap("interact");
    EXPECT_EQ(w.link->interacts, 1);
    w.player->ui_blocked = true; // a menu takes the key
    w.tap("interact");
    EXPECT_EQ(w.link->interacts, 1);
}

} // namespace

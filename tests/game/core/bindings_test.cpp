/*
 * Checks how Game turns bindings into events in the device's input map. The fixture points a fake
 * device at a fresh folder, builds a Game on it and applies the default bindings, so the tests
 * start from a filled map. They then rebind, switch touch mode or load a settings file, and count
 * the events left under an action name; records and display names are checked without the map.
 */
#include "engine/core/log.h"
#include "fake_platform.h"

#include <fstream>
#include <gtest/gtest.h>

using namespace orvel;
using engine::Key;

class BindingsTest : public ::testing::Test {
protected:
    TempDir tmp;
    // Members are destroyed in reverse order, so the Game goes first, then the device its platform
    // refers to, then the folder.
    FakeDevice dev;
    std::unique_ptr<Game> game;
    void SetUp() override {
        dev.dir = tmp.path;
        game = make_game(dev);
        game->apply_bindings();
    }
    size_t events(std::string_view action) { return dev.map.action_get_events(action).size(); }
};

TEST_F(BindingsTest, DefaultsBuildTheMapWithPause) {
    EXPECT_EQ(Game::ACTIONS.size(), 27u);
    for (const ActionInfo& a : Game::ACTIONS) EXPECT_EQ(events(a.name), 1u) << a.name;
    // This action cannot be one of ACTIONS, since the loop above found exactly one event under
    // each of those.
    EXPECT_EQ(events("pause"), 2u);
    auto ev = engine::InputEvent::key(Key::W, true);
    ev.logical = Key::Z; // another layout: the physical key still counts
    EXPECT_TRUE(dev.map.event_is_action_pressed(ev, "move_forward"));
    EXPECT_TRUE(dev.map.event_is_action_pressed(
        engine::InputEvent::mouse_button(engine::MOUSE_WHEEL_DOWN, true), "next_weapon"));
}

TEST_F(BindingsTest, RebindTakesTheBindingFromOthers) {
    // The left button is the default of "fire". Giving it to "aim" empties "fire", and the map
    // shows that at once, with no apply_bindings call here.
    game->rebind("aim", Binding::mouse(engine::MOUSE_LEFT));
    EXPECT_TRUE(game->binding_of("fire").empty());
    EXPECT_EQ(Game::binding_name(game->binding_of("fire")), "\u2014");
    EXPECT_EQ(events("fire"), 0u);
    // Rebinding to the same binding changes nothing but still saves.
    game->rebind("aim", Binding::mouse(engine::MOUSE_LEFT));
    EXPECT_EQ(game->binding_of("aim"), Binding::mouse(engine::MOUSE_LEFT));
    EXPECT_TRUE(std::ifstream(dev.dir + "/settings.cfg").good());
    game->reset_bindings();
    EXPECT_EQ(game->binding_of("fire"), Binding::mouse(engine::MOUSE_LEFT));
    EXPECT_EQ(game->bindings, Game::default_bindings());
    // "pause" is never touched by rebinding.
    game->rebind("jump", Binding::key(Key::Escape));
    EXPECT_EQ(events("pause"), 2u);
}

TEST_F(BindingsTest, TouchModeLeavesMouseBindingsOut) {
    game->touch_mode = TouchMode::ON;
    // Applying the settings also rebuilds the map, which is how the touch mode takes effect.
    // "jump" keeps its event because it is bound to a key.
    game->apply_settings();
    for (auto a : {"fire", "aim", "next_weapon", "prev_weapon"}) EXPECT_EQ(events(a), 0u) << a;
    EXPECT_EQ(events("jump"), 1u);
    game->touch_mode = TouchMode::OFF;
    game->apply_settings();
    EXPECT_EQ(events("fire"), 1u);
}

TEST_F(BindingsTest, RecordsAndNames) {
    struct Case {
        engine::Variant record;
        Binding want;
    };
    // A record that cannot be read gives an empty binding instead of an error: 1e30 fits no key
    // code and -5 is negative, while 87.0 is whole and reads as W.
    const Case cases[] = {
        {engine::Dictionary{{"key", int(Key::G)}}, Binding::key(Key::G)},
        {engine::Dictionary{{"mouse", 2}}, Binding::mouse(2)},
        {engine::Dictionary{{"key", 65}, {"mouse", 3}}, Binding::mouse(3)}, // the mouse wins
        {engine::Dictionary{{"key", "W"}}, Binding{}},                      // wrong type: unbound
        {engine::Dictionary{{"key", 1e30}}, Binding{}},
        {engine::Dictionary{{"key", -5}}, Binding{}},
        {engine::Dictionary{}, Binding{}},
        {engine::Variant(42), Binding{}},
        {engine::Dictionary{{"key", 87.0}}, Binding::key(Key::W)}, // whole real accepted
    };
    for (const Case& c : cases)
        EXPECT_EQ(Binding::from_variant(c.record), c.want) << c.record.to_debug_string();

    EXPECT_EQ(Game::binding_name(Binding::mouse(engine::MOUSE_WHEEL_UP)), "Wheel up");
    EXPECT_EQ(Game::binding_name(Binding::mouse(engine::MOUSE_MIDDLE)), "Mouse 3");
    EXPECT_EQ(Game::binding_name(Binding::mouse(engine::MOUSE_XBUTTON2)), "Mouse 5");
    EXPECT_EQ(Game::binding_name(Binding::key(Key::Space)), "Space");
    EXPECT_EQ(Game::binding_name(Binding::key(Key::W)), "W");
}

TEST_F(BindingsTest, PartialBindingsMapFromTheFile) {
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // load_settings reads it.
    std::ofstream(dev.dir + "/settings.cfg")
        << "[bindings]\nmap = {\"jump\": {\"key\": 74}, \"fire\": {}, \"dance\": {\"key\": 68}}\n";
    // This second Game shares the map with the fixture's, which has already put the defaults
    // there.
    auto g = make_game(dev);
    g->load_settings();
    g->apply_bindings();
    EXPECT_EQ(g->binding_of("jump"), Binding::key(Key::J));
    EXPECT_TRUE(g->binding_of("fire").empty());               // stored unbound stays unbound
    EXPECT_EQ(g->binding_of("reload"), Binding::key(Key::R)); // absent: keeps the default
    EXPECT_TRUE(g->bindings.has("dance"));                    // kept and written back...
    EXPECT_FALSE(dev.map.has_action("dance"));                // ...but binds nothing
}

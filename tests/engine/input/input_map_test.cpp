/*
 * Checks the action table on its own, with no Input or scene tree: which actions and bindings it
 * accepts, and which events it then matches to an action. The first test follows an action from
 * creation through binding to erasure and counts the warnings that refusals log. The second builds
 * one action with physical, logical, modifier and wheel bindings and runs a table of events
 * against it, then checks the pressed and released forms, where the press flag, echo and
 * strictness decide the answer.
 */
#include "engine/core/log.h"
#include "engine/input/input_map.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Counts warnings through the log sink. The sink captures this object's address, so the destructor
// has to remove it before the counter goes out of scope.
struct QuietLog {
    int warnings = 0;
    QuietLog() {
        // The comparison adds 1 for a warning and 0 for any other level.
        set_log_sink([this](LogLevel level, std::string_view) { warnings += level == LogLevel::Warn; });
    }
    ~QuietLog() { set_log_sink({}); }
};

// Leaves the physical code at Key::None, so a binding made from this event can be matched only by
// its logical key.
InputEvent logical_key(Key k, uint32_t mods = MOD_NONE) {
    InputEvent e = InputEvent::key(Key::None, true, mods);
    e.logical = k;
    return e;
}

} // namespace

TEST(InputMap, ActionsAndTheirEvents) {
    QuietLog quiet;
    InputMap map;
    EXPECT_TRUE(map.add_action("pause"));
    EXPECT_TRUE(map.add_action("fire", 0.25f));
    EXPECT_FALSE(map.add_action("fire")); // exists: kept as it was
    EXPECT_FALSE(map.add_action(""));
    EXPECT_EQ(map.action_get_dead_zone("fire"), 0.25f);
    EXPECT_EQ(map.action_get_dead_zone("pause"), InputMap::DEFAULT_DEAD_ZONE);
    // pause was added first, so the list does not follow insertion order.
    EXPECT_EQ(map.actions(), (std::vector<std::string>{"fire", "pause"}));

    // Only the identifying fields of a bound event are kept, and a binding is kept once.
    InputEvent esc = InputEvent::key(Key::Escape, false);
    esc.unicode = 27;
    esc.echo = true;
    EXPECT_TRUE(map.action_add_event("pause", esc));
    // Without the press flag, echo and unicode this equals the binding made from esc, so the call
    // succeeds but adds nothing; with P the list holds two events, not three.
    EXPECT_TRUE(map.action_add_event("pause", InputEvent::key(Key::Escape, true)));
    EXPECT_TRUE(map.action_add_event("pause", InputEvent::key(Key::P, true)));
    ASSERT_EQ(map.action_get_events("pause").size(), 2u);
    const InputEvent& first = map.action_get_events("pause")[0];
    EXPECT_EQ(first.physical, Key::Escape);
    EXPECT_EQ(first.unicode, 0u);
    EXPECT_TRUE(first.pressed);
    EXPECT_FALSE(first.echo);

    // Refused: other kinds, an empty key, button 0, a missing action.
    EXPECT_EQ(quiet.warnings, 2);
    EXPECT_FALSE(map.action_add_event("fire", InputEvent::touch(0, true, {})));
    EXPECT_FALSE(map.action_add_event("fire", InputEvent::key(Key::None, true)));
    EXPECT_FALSE(map.action_add_event("fire", InputEvent::mouse_button(0, true)));
    EXPECT_FALSE(map.action_add_event("missing", InputEvent::key(Key::A, true)));
    // Two warnings came from the refused add_action calls, the repeated name and the empty one;
    // each of the four refusals above adds one more.
    EXPECT_EQ(quiet.warnings, 6);
    EXPECT_TRUE(map.action_get_events("fire").empty());
    EXPECT_TRUE(map.action_get_events("missing").empty());

    // The binding was made from a press, yet the release form finds it, because the press flag
    // does not identify a binding.
    EXPECT_TRUE(map.action_has_event("pause", InputEvent::key(Key::P, false)));
    map.action_erase_event("pause", InputEvent::key(Key::P, true));
    EXPECT_FALSE(map.action_has_event("pause", InputEvent::key(Key::P, true)));
    map.action_erase_events("pause");
    EXPECT_TRUE(map.action_get_events("pause").empty());

    uint64_t serial = map.action_serial("pause");
    map.erase_action("pause");
    EXPECT_FALSE(map.has_action("pause"));
    EXPECT_EQ(map.action_serial("pause"), 0u);
    map.add_action("pause");
    // A recreated action gets a new serial, so whoever kept the old number can tell that this is a
    // different action under the same name. A missing action reads as 0.
    EXPECT_NE(map.action_serial("pause"), serial);
    map.clear();
    EXPECT_TRUE(map.actions().empty());
}

TEST(InputMap, MatchingEvents) {
    InputMap map;
    map.add_action("act");
    map.action_add_event("act", InputEvent::key(Key::W, true));
    map.action_add_event("act", logical_key(Key::Z));
    map.action_add_event("act", InputEvent::key(Key::S, true, MOD_CTRL));
    map.action_add_event("act", InputEvent::mouse_button(MOUSE_WHEEL_DOWN, true));
    map.add_action("other");

    InputEvent azerty_z = InputEvent::key(Key::W, true); // the key at W's place, a Z on this layout
    azerty_z.logical = Key::Z;
    // No binding has Z as its physical code, so only the logical one can match this event.
    InputEvent qwerty_z = InputEvent::key(Key::Z, true);
    InputEvent emulated = InputEvent::mouse_button(MOUSE_WHEEL_DOWN, true);
    emulated.emulated_from_touch = true;

    struct Case {
        const char* what;
        InputEvent ev;
        bool exact;
        bool matches;
    };
    // In a loose match the binding's modifiers must be held and extra ones are ignored:
    // Ctrl+Shift+S passes for Ctrl+S, while S alone fails. An exact match wants the same set, so
    // Shift+W fails against plain W.
    const Case cases[] = {
        {"physical code", InputEvent::key(Key::W, true), false, true},
        {"physical code, other layout", azerty_z, false, true},
        {"logical binding", qwerty_z, false, true},
        {"logical binding ignores the physical code", InputEvent::key(Key::Q, true), false, false},
        {"extra modifiers", InputEvent::key(Key::W, true, MOD_SHIFT), false, true},
        {"extra modifiers, exact", InputEvent::key(Key::W, true, MOD_SHIFT), true, false},
        {"needed modifier", InputEvent::key(Key::S, true, MOD_CTRL | MOD_SHIFT), false, true},
        {"needed modifier, exact", InputEvent::key(Key::S, true, MOD_CTRL), true, true},
        {"needed modifier missing", InputEvent::key(Key::S, true), false, false},
        {"wheel", InputEvent::mouse_button(MOUSE_WHEEL_DOWN, true), false, true},
        {"other wheel", InputEvent::mouse_button(MOUSE_WHEEL_UP, true), false, false},
        {"emulated from touch", emulated, false, true},
        {"action event", InputEvent::action_event("act", true), false, true},
        {"other action event", InputEvent::action_event("other", true), false, false},
        {"motion", InputEvent::mouse_motion({}, {1, 0}), false, false},
        {"text only", InputEvent::key(Key::None, true), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(map.event_is_action(c.ev, "act", c.exact), c.matches) << c.what;
    }
    // The event carries the very name asked for, but the map has no such action, so it does not
    // match.
    EXPECT_FALSE(map.event_is_action(InputEvent::action_event("missing", true), "missing"));

    // Pressed and released forms.
    InputEvent down = InputEvent::key(Key::W, true);
    InputEvent up = InputEvent::key(Key::W, false);
    InputEvent repeat = down;
    repeat.echo = true;
    EXPECT_TRUE(map.event_is_action_pressed(down, "act"));
    EXPECT_FALSE(map.event_is_action_pressed(up, "act"));
    EXPECT_FALSE(map.event_is_action_pressed(repeat, "act"));
    // The last argument lets key repeats count as presses; without it the same event is refused.
    EXPECT_TRUE(map.event_is_action_pressed(repeat, "act", true));
    EXPECT_TRUE(map.event_is_action_released(up, "act"));
    EXPECT_FALSE(map.event_is_action_released(down, "act"));
    EXPECT_FALSE(map.event_is_action_pressed(down, "other"));
}

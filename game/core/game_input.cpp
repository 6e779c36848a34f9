// Game: the rebindable actions, their default bindings, rebinding and the input map.
#include "engine/core/log.h"
#include "engine/input/input_map.h"
#include "engine/input/key_names.h"
#include "engine/text/translator.h"
#include "game/core/game.h"

#include <algorithm>

namespace orvel {

using engine::Key;
using engine::Variant;

// The array size is fixed: an extra row fails to compile, but a missing one would leave an empty
// action at the end. The names are the keys used in DEFAULTS, in the saved bindings and in the
// input map.
const std::array<ActionInfo, 27> Game::ACTIONS = {{
    {"move_forward", "Move forward"},
    {"move_back", "Move back"},
    {"move_left", "Move left"},
    {"move_right", "Move right"},
    {"jump", "Jump"},
    {"sprint", "Sprint"},
    {"crouch", "Crouch / slide"},
    {"fire", "Fire"},
    {"aim", "Aim"},
    {"reload", "Reload"},
    {"lean_left", "Lean left"},
    {"lean_right", "Lean right"},
    {"weapon_1", "Rifle"},
    {"weapon_2", "Pistol"},
    {"weapon_3", "Fists"},
    {"weapon_4", "Grenade"},
    {"grenade", "Quick grenade"},
    {"melee", "Quick melee"},
    {"next_weapon", "Next weapon"},
    {"prev_weapon", "Previous weapon"},
    {"inspect", "Inspect"},
    {"interact", "Use: pick up, plant, defuse"},
    {"buy_menu", "Buy menu"},
    {"scoreboard", "Scoreboard"},
    {"chat", "Chat (everyone)"},
    {"team_chat", "Chat (team)"},
    {"drop_weapon", "Drop weapon"},
}};

// binding_name translates a key's name only if it is listed here, so the spelling has to match
// engine::key_name exactly.
const std::array<std::string_view, 20> Game::KEY_NAMES = {
    "Space",  "Shift", "Ctrl", "Alt",    "Tab",      "Enter", "Backspace", "Escape", "CapsLock", "Insert",
    "Delete", "Home",  "End",  "PageUp", "PageDown", "Left",  "Right",     "Up",     "Down",     "Menu",
};

namespace {
struct DefaultBinding {
    std::string_view action;
    Binding binding;
};
// Matched to ACTIONS by name, not by position.
const DefaultBinding DEFAULTS[] = {
    {"move_forward", Binding::key(Key::W)},
    {"move_back", Binding::key(Key::S)},
    {"move_left", Binding::key(Key::A)},
    {"move_right", Binding::key(Key::D)},
    {"jump", Binding::key(Key::Space)},
    {"sprint", Binding::key(Key::Shift)},
    {"crouch", Binding::key(Key::Ctrl)},
    {"fire", Binding::mouse(engine::MOUSE_LEFT)},
    {"aim", Binding::mouse(engine::MOUSE_RIGHT)},
    {"reload", Binding::key(Key::R)},
    {"lean_left", Binding::key(Key::Q)},
    {"lean_right", Binding::key(Key::E)},
    {"weapon_1", Binding::key(Key::Num1)},
    {"weapon_2", Binding::key(Key::Num2)},
    {"weapon_3", Binding::key(Key::Num3)},
    {"weapon_4", Binding::key(Key::Num4)},
    {"grenade", Binding::key(Key::G)},
    {"melee", Binding::key(Key::V)},
    {"next_weapon", Binding::mouse(engine::MOUSE_WHEEL_DOWN)},
    {"prev_weapon", Binding::mouse(engine::MOUSE_WHEEL_UP)},
    {"inspect", Binding::key(Key::F)},
    {"interact", Binding::key(Key::X)},
    {"buy_menu", Binding::key(Key::B)},
    {"scoreboard", Binding::key(Key::Tab)},
    {"chat", Binding::key(Key::Y)},
    {"team_chat", Binding::key(Key::U)},
    {"drop_weapon", Binding::key(Key::H)},
};
// Catches a row added or removed here, but not a misspelled action name, for which default_binding
// would return an empty binding.
static_assert(std::size(DEFAULTS) == 27);

bool is_action(std::string_view name) {
    return std::any_of(Game::ACTIONS.begin(), Game::ACTIONS.end(),
                       [&](const ActionInfo& a) { return a.name == name; });
}
} // namespace

// Writes a dictionary with a single entry, whose key tells the device. An unbound action becomes
// an empty dictionary, which from_variant reads back as unbound.
Variant Binding::to_variant() const {
    switch (kind) {
    case Kind::Key:
        return Variant(engine::Dictionary{{"key", code}});
    case Kind::Mouse:
        return Variant(engine::Dictionary{{"mouse", code}});
    case Kind::None:
        break;
    }
    return Variant(engine::Dictionary{});
}

// Anything malformed gives an empty binding. "mouse" takes precedence: if it is present with a bad
// code, the result is empty even when a valid "key" stands beside it.
Binding Binding::from_variant(const Variant& v) {
    const engine::Dictionary* d = v.as_dict();
    if (!d) return {};
    // Non-numbers and negative codes give nothing. Zero gets through here and is turned down by
    // the n > 0 tests below.
    auto code_of = [](const Variant& c) -> std::optional<int> {
        if (!c.is_number()) return std::nullopt;
        int sentinel = -1;
        int n = c.as_int32(sentinel);
        if (n == sentinel && c.as_real(0) != -1.0) return std::nullopt;
        if (n < 0) return std::nullopt;
        return n;
    };
    if (d->has("mouse")) {
        if (auto n = code_of(d->get("mouse")); n && *n > 0) return mouse(*n);
        return {};
    }
    if (d->has("key")) {
        if (auto n = code_of(d->get("key")); n && *n > 0) return Binding{Kind::Key, *n};
    }
    return {};
}

Binding Game::default_binding(std::string_view action) {
    for (const DefaultBinding& d : DEFAULTS)
        if (d.action == action) return d.binding;
    return {};
}

// Stores the same form that rebind writes, so binding_of reads defaults and user choices alike.
engine::Dictionary Game::default_bindings() {
    engine::Dictionary out;
    for (const DefaultBinding& d : DEFAULTS) out.set(d.action, d.binding.to_variant());
    return out;
}

// Expects a bound key or button: an empty binding would fall through to the key path, which is why
// apply_bindings skips those first.
engine::InputEvent Game::event_for(const Binding& b) {
    if (b.kind == Binding::Kind::Mouse) return engine::InputEvent::mouse_button(b.code, true);
    engine::InputEvent ev = engine::InputEvent::key(Key(b.code), true);
    ev.logical = Key::None; // match by position on the keyboard only
    return ev;
}

std::string Game::binding_name(const Binding& b) {
    switch (b.kind) {
    case Binding::Kind::None:
        return "\u2014";
    case Binding::Kind::Mouse: {
        // The wheel directions are button codes too, so they are picked out before the numbering
        // below.
        if (b.code == engine::MOUSE_WHEEL_UP) return engine::tr("Wheel up");
        if (b.code == engine::MOUSE_WHEEL_DOWN) return engine::tr("Wheel down");
        // Display numbers are set apart from the engine's codes: left is 1, right 2, middle 3 and
        // the side buttons 4 and 5. Any other button shows its code unchanged.
        int shown = b.code;
        switch (b.code) {
        case engine::MOUSE_LEFT:
            shown = 1;
            break;
        case engine::MOUSE_RIGHT:
            shown = 2;
            break;
        case engine::MOUSE_MIDDLE:
            shown = 3;
            break;
        case engine::MOUSE_XBUTTON1:
            shown = 4;
            break;
        case engine::MOUSE_XBUTTON2:
            shown = 5;
            break;
        default:
            break;
        }
        return engine::tr_format("Mouse %d", {shown});
    }
    case Binding::Kind::Key: {
        std::string name = engine::key_name(Key(b.code));
        // Names outside the list, such as those of letter keys, are shown untranslated.
        if (std::find(KEY_NAMES.begin(), KEY_NAMES.end(), name) != KEY_NAMES.end()) return engine::tr(name);
        return name;
    }
    }
    return {};
}

// Parsed anew on each call, so a change to bindings shows at once without a cache to refresh.
Binding Game::binding_of(std::string_view action) const {
    return Binding::from_variant(bindings.get(action));
}

// Keeps each key or button on one action at most. Binding jump to R, for example, leaves reload
// unbound until it is given another key. Clearing an action skips the search, as any number of
// actions may be unbound together.
void Game::rebind(std::string_view action, const Binding& b) {
    if (!b.empty()) {
        for (const ActionInfo& a : ACTIONS) {
            // The loop walks ACTIONS, not bindings, so writing to the dictionary here does not
            // disturb the iteration. The other action keeps an entry, now an empty one.
            if (a.name != action && binding_of(a.name) == b) bindings.set(a.name, Binding{}.to_variant());
        }
    }
    bindings.set(action, b.to_variant());
    apply_bindings();
    save_settings();
}

void Game::reset_bindings() {
    bindings = default_bindings();
    apply_bindings();
    save_settings();
}

// Brings the platform's input map in line with bindings and can be repeated freely. Changes to
// bindings have no effect on input until this runs.
void Game::apply_bindings() {
    engine::InputMap& map = _platform->input_map();
    bool touch = touch_active();
    for (const ActionInfo& a : ACTIONS) {
        if (map.has_action(a.name)) {
            // Without this the previous key would go on triggering the action next to the new one.
            map.action_erase_events(a.name);
        } else {
            map.add_action(a.name);
        }
        Binding b = binding_of(a.name);
        // With touch controls active, actions on the mouse get no event; by default that includes
        // fire and aim. Their entries in bindings stay, so the first call after touch is switched
        // off restores them.
        if (b.empty() || (touch && b.kind == Binding::Kind::Mouse)) continue;
        map.action_add_event(a.name, event_for(b));
    }
    // Pause is not among ACTIONS, so rebind's search for duplicates does not see Escape or P. The
    // events are added only when the action is new, otherwise every call would add both again.
    if (!map.has_action("pause")) {
        map.add_action("pause");
        for (Key k : {Key::Escape, Key::P}) {
            engine::InputEvent ev = engine::InputEvent::key(k, true);
            // Matched by keyboard position, as in event_for.
            ev.logical = Key::None;
            map.action_add_event("pause", ev);
        }
    }
    (void)is_action;
}

} // namespace orvel

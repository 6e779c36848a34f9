/*
 * Feeds hand-made SDL events to SdlEventTranslator and checks the engine events that come out, so
 * no window or device is needed. The helpers build one kind of SDL event each, and run() passes it
 * on and returns what was added. The translator keeps state between calls (canvas transform,
 * window size, finger table), so the order of calls inside a test matters. One test carries events
 * on through Input and the scene tree to the action state, and the last one calls the output
 * device without hardware.
 */
#include "engine/input/input.h"
#include "engine/input/sdl_input.h"
#include "engine/scene/scene_tree.h"

#include <SDL.h>
#include <cstring>
#include <gtest/gtest.h>

using namespace engine;

namespace {

// The scancode tells where the key sits and the keycode what the layout types there. They are
// separate arguments so that a test can pair them as a non-QWERTY layout does.
SDL_Event key_event(SDL_Scancode sc, SDL_Keycode sym, bool down, uint16_t mod = KMOD_NONE,
                    bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    return e;
}

// which is the mouse id: SDL_TOUCH_MOUSEID marks a click that SDL made from a touch. clicks is 2
// on the second press of a double click.
SDL_Event button_event(uint8_t button, bool down, int x = 0, int y = 0, uint32_t which = 0,
                       uint8_t clicks = 1) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    e.button.which = which;
    e.button.clicks = clicks;
    return e;
}

// Fills both the precise and the whole steps. The whole ones are cut toward zero, so 0.5 becomes 0
// there and only a translator that reads the precise fields sees that step. The pointer is fixed
// at 30, 40, which the wheel test expects back.
SDL_Event wheel_event(float x, float y, bool flipped = false) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.preciseX = x;
    e.wheel.preciseY = y;
    e.wheel.x = int(x);
    e.wheel.y = int(y);
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    e.wheel.mouseX = 30;
    e.wheel.mouseY = 40;
    return e;
}

// Positions and movements are fractions of the window, as SDL reports fingers, not pixels. A
// finger is known by touch and finger id together.
SDL_Event finger_event(uint32_t type, int64_t finger, float x, float y, float dx = 0, float dy = 0,
                       int64_t touch = 1) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = touch;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.dx = dx;
    e.tfinger.dy = dy;
    return e;
}

// The meaning of a and b depends on the event: width and height for a size change, x and y for a
// move.
SDL_Event window_event(uint8_t what, int a = 0, int b = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    e.window.data1 = a;
    e.window.data2 = b;
    return e;
}

// Translates one event into an empty list and checks that the returned count equals the number of
// events added. translate() appends, so reusing a list would mix in the events of earlier calls.
std::vector<InputEvent> run(SdlEventTranslator& tr, const SDL_Event& e) {
    std::vector<InputEvent> out;
    size_t n = tr.translate(&e, out);
    EXPECT_EQ(n, out.size());
    return out;
}

} // namespace

// The physical code must come from the scancode and the logical code from the keycode. Most rows
// have both the same; the rows where they differ would fail if one were derived from the other.
TEST(SdlInput, KeysKeepPhysicalAndLogicalCodes) {
    struct Case {
        SDL_Scancode sc;
        SDL_Keycode sym;
        Key physical, logical;
    };
    // The key at 2 typing é has no named logical key, so its code point 0xE9 is kept. Left and
    // right modifiers fold into one key. SDL's scancodes run from 1 to 9 and then 0, unlike
    // character codes, so a plain offset from 1 would get 0 wrong; the rows for 0 and 9 cover both
    // ends.
    const Case cases[] = {
        {SDL_SCANCODE_W, SDLK_w, Key::W, Key::W},
        {SDL_SCANCODE_Q, SDLK_a, Key::Q, Key::A}, // AZERTY
        {SDL_SCANCODE_2, SDL_Keycode(0xE9), Key::Num2, Key(0xE9)},
        {SDL_SCANCODE_0, SDLK_0, Key::Num0, Key::Num0},
        {SDL_SCANCODE_9, SDLK_9, Key::Num9, Key::Num9},
        {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, Key::Shift, Key::Shift},
        {SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, Key::Shift, Key::Shift},
        {SDL_SCANCODE_RCTRL, SDLK_RCTRL, Key::Ctrl, Key::Ctrl},
        {SDL_SCANCODE_LALT, SDLK_LALT, Key::Alt, Key::Alt},
        {SDL_SCANCODE_LGUI, SDLK_LGUI, Key::Meta, Key::Meta},
        {SDL_SCANCODE_SPACE, SDLK_SPACE, Key::Space, Key::Space},
        {SDL_SCANCODE_RETURN, SDLK_RETURN, Key::Enter, Key::Enter},
        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, Key::Escape, Key::Escape},
        {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, Key::Backspace, Key::Backspace},
        {SDL_SCANCODE_TAB, SDLK_TAB, Key::Tab, Key::Tab},
        {SDL_SCANCODE_DELETE, SDLK_DELETE, Key::Delete, Key::Delete},
        {SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, Key::QuoteLeft, Key::QuoteLeft},
        {SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE, Key::Apostrophe, Key::Apostrophe},
        {SDL_SCANCODE_F1, SDLK_F1, Key::F1, Key::F1},
        {SDL_SCANCODE_F12, SDLK_F12, Key::F12, Key::F12},
        {SDL_SCANCODE_KP_1, SDLK_KP_1, Key::Kp1, Key::Kp1},
        {SDL_SCANCODE_KP_0, SDLK_KP_0, Key::Kp0, Key::Kp0},
        {SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, Key::KpAdd, Key::KpAdd},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, Key::KpEnter, Key::KpEnter},
        {SDL_SCANCODE_UP, SDLK_UP, Key::Up, Key::Up},
        {SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, Key::PageDown, Key::PageDown},
        {SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, Key::CapsLock, Key::CapsLock},
        {SDL_SCANCODE_APPLICATION, SDLK_APPLICATION, Key::Menu, Key::Menu},
    };
    SdlEventTranslator tr;
    for (const Case& c : cases) {
        auto out = run(tr, key_event(c.sc, c.sym, true));
        ASSERT_EQ(out.size(), 1u) << c.sc;
        EXPECT_EQ(out[0].type, InputEventType::Key);
        EXPECT_EQ(out[0].physical, c.physical) << c.sc;
        EXPECT_EQ(out[0].logical, c.logical) << c.sc;
        EXPECT_TRUE(out[0].pressed);
    }

    // Repeats, releases and modifiers.
    auto repeat = run(tr, key_event(SDL_SCANCODE_W, SDLK_w, true, KMOD_LCTRL | KMOD_RSHIFT, true));
    ASSERT_EQ(repeat.size(), 1u);
    EXPECT_TRUE(repeat[0].echo);
    // The side is lost here as well: left Ctrl with right Shift gives the same two bits as any
    // other pairing of sides.
    EXPECT_EQ(repeat[0].modifiers, uint32_t(MOD_CTRL | MOD_SHIFT));
    auto up = run(tr, key_event(SDL_SCANCODE_W, SDLK_w, false, KMOD_RALT | KMOD_LGUI));
    ASSERT_EQ(up.size(), 1u);
    EXPECT_FALSE(up[0].pressed);
    EXPECT_EQ(up[0].modifiers, uint32_t(MOD_ALT | MOD_META));

    // A key the engine does not name makes no event.
    EXPECT_TRUE(run(tr, key_event(SDL_SCANCODE_F13, SDLK_F13, true)).empty());
}

// The first press gives a notification in place of a key event. Repeats and the release give
// nothing, so holding the key asks to go back only once.
TEST(SdlInput, BackKeyIsTheBackRequest) {
    SdlEventTranslator tr;
    auto out = run(tr, key_event(SDL_SCANCODE_AC_BACK, SDLK_AC_BACK, true));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].type, InputEventType::Notification);
    EXPECT_EQ(out[0].notification, Notification::GoBack);
    EXPECT_TRUE(run(tr, key_event(SDL_SCANCODE_AC_BACK, SDLK_AC_BACK, true, 0, true)).empty());
    EXPECT_TRUE(run(tr, key_event(SDL_SCANCODE_AC_BACK, SDLK_AC_BACK, false)).empty());
}

TEST(SdlInput, TypedTextBecomesCharacterEvents) {
    SdlEventTranslator tr;
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // a, é, €, an emoji, a stray continuation byte, a truncated sequence at the end.
    const char text[] = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x80z\xE2\x82";
    // sizeof counts the terminating zero, so the text fits in SDL's fixed buffer together with its
    // end mark, and the copy below brings that mark along.
    static_assert(sizeof(text) <= sizeof(e.text.text));
    std::memcpy(e.text.text, text, sizeof(text));
    auto out = run(tr, e);
    std::vector<uint32_t> cps;
    // Typed characters carry no key code, so they cannot be taken for a press of a bound key.
    for (const InputEvent& ev : out) {
        EXPECT_EQ(ev.physical, Key::None);
        EXPECT_EQ(ev.logical, Key::None);
        EXPECT_TRUE(ev.pressed);
        cps.push_back(ev.unicode);
    }
    // F0 9F 98 80 decodes to 0x1F600. The lone 80 is skipped without losing the z after it, and E2
    // 82 lacks its third byte, so it gives nothing.
    EXPECT_EQ(cps, (std::vector<uint32_t>{'a', 0xE9, 0x20AC, 0x1F600, 'z'}));

    // Overlong forms and surrogates are refused.
    const char bad[] = "\xC0\xAF\xED\xA0\x80";
    // C0 AF is a two-byte spelling of '/', which must be one byte, and ED A0 80 would be the
    // surrogate 0xD800. The buffer is cleared first because the earlier text was longer.
    std::memset(e.text.text, 0, sizeof(e.text.text));
    std::memcpy(e.text.text, bad, sizeof(bad));
    EXPECT_TRUE(run(tr, e).empty());
}

// SDL and the engine number the buttons differently, so each one is looked up by pair. Button 6
// lies past SDL's named buttons and is expected at index 10.
TEST(SdlInput, MouseButtonsByFixedIndex) {
    const std::pair<uint8_t, int> cases[] = {
        {SDL_BUTTON_LEFT, MOUSE_LEFT},   {SDL_BUTTON_RIGHT, MOUSE_RIGHT}, {SDL_BUTTON_MIDDLE, MOUSE_MIDDLE},
        {SDL_BUTTON_X1, MOUSE_XBUTTON1}, {SDL_BUTTON_X2, MOUSE_XBUTTON2}, {6, 10},
    };
    SdlEventTranslator tr;
    // The origin is subtracted before scaling: (110 - 10) * 0.5 = 50 and (220 - 20) * 0.5 = 100.
    // Scaling first would give 45 and 90.
    tr.set_canvas_transform({10, 20}, 0.5f);
    for (auto [sdl, index] : cases) {
        auto out = run(tr, button_event(sdl, true, 110, 220));
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].type, InputEventType::MouseButton);
        EXPECT_EQ(out[0].button, index);
        EXPECT_EQ(out[0].position, glm::vec2(50, 100));
        EXPECT_FALSE(out[0].emulated_from_touch);
    }
    auto dbl = run(tr, button_event(SDL_BUTTON_LEFT, true, 0, 0, 0, 2));
    ASSERT_EQ(dbl.size(), 1u);
    EXPECT_TRUE(dbl[0].double_click);
    // SDL's own clicks from touches are dropped: Input emulates those under its own switch.
    EXPECT_TRUE(run(tr, button_event(SDL_BUTTON_LEFT, true, 0, 0, SDL_TOUCH_MOUSEID)).empty());
}

// The wheel has no held state, so every direction gives a press followed at once by its release,
// as if it were a button.
TEST(SdlInput, WheelStepsArePressAndRelease) {
    struct Case {
        float x, y;
        bool flipped;
        std::vector<int> buttons;
        float factor;
    };
    // The size of the step goes into factor, not into the number of events: -2 gives one pair with
    // factor 2. A flipped wheel swaps the direction, a diagonal step gives the vertical pair
    // before the horizontal one, and a zero step gives nothing.
    const Case cases[] = {
        {0, 1, false, {MOUSE_WHEEL_UP, MOUSE_WHEEL_UP}, 1},
        {0, -2, false, {MOUSE_WHEEL_DOWN, MOUSE_WHEEL_DOWN}, 2},
        {0, 1, true, {MOUSE_WHEEL_DOWN, MOUSE_WHEEL_DOWN}, 1},
        {0.5f, 0, false, {MOUSE_WHEEL_RIGHT, MOUSE_WHEEL_RIGHT}, 0.5f},
        {-1, 0, false, {MOUSE_WHEEL_LEFT, MOUSE_WHEEL_LEFT}, 1},
        {-1, 1, false, {MOUSE_WHEEL_UP, MOUSE_WHEEL_UP, MOUSE_WHEEL_LEFT, MOUSE_WHEEL_LEFT}, 1},
        {0, 0, false, {}, 0},
    };
    SdlEventTranslator tr;
    for (const Case& c : cases) {
        auto out = run(tr, wheel_event(c.x, c.y, c.flipped));
        ASSERT_EQ(out.size(), c.buttons.size()) << c.x << " " << c.y;
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].button, c.buttons[i]);
            EXPECT_EQ(out[i].pressed, i % 2 == 0); // press, then release
            EXPECT_EQ(out[i].position, glm::vec2(30, 40));
        }
        // The zero step has no first event to look at.
        if (!out.empty()) {
            EXPECT_FLOAT_EQ(out[0].factor, c.factor);
        }
    }
}

// Position is shifted and scaled, while a movement is only scaled, since a distance has no origin:
// 4 * 0.5 = 2. screen_relative keeps SDL's pixels, so it does not change with the canvas scale.
TEST(SdlInput, MotionInCanvasUnitsAndRawPixels) {
    SdlEventTranslator tr;
    tr.set_canvas_transform({10, 20}, 0.5f);
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 110;
    e.motion.y = 220;
    e.motion.xrel = 4;
    e.motion.yrel = -2;
    auto out = run(tr, e);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].type, InputEventType::MouseMotion);
    EXPECT_EQ(out[0].position, glm::vec2(50, 100));
    EXPECT_EQ(out[0].relative, glm::vec2(2, -1));
    EXPECT_EQ(out[0].screen_relative, glm::vec2(4, -2));
    // Motion that SDL makes from a touch is dropped like its clicks, or a finger would be reported
    // twice.
    e.motion.which = SDL_TOUCH_MOUSEID;
    EXPECT_TRUE(run(tr, e).empty());
}

// SDL's finger ids can be any large number, so the translator gives each finger a small index from
// its table. The index must hold from press to lift, which is why the steps below depend on the
// ones before.
TEST(SdlInput, FingersGetSmallStableIndices) {
    SdlEventTranslator tr;
    tr.set_window_size({800, 600});
    // Fractions are multiplied by the window size and then by the scale: 0.5 * 800 * 0.5 = 200 and
    // 0.25 * 600 * 0.5 = 75.
    tr.set_canvas_transform({0, 0}, 0.5f);

    auto a = run(tr, finger_event(SDL_FINGERDOWN, 1000, 0.5f, 0.25f));
    auto b = run(tr, finger_event(SDL_FINGERDOWN, 2000, 0.1f, 0.1f));
    // The same finger id on another touch device is another finger.
    auto b2 = run(tr, finger_event(SDL_FINGERDOWN, 2000, 0.2f, 0.2f, 0, 0, 2));
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    ASSERT_EQ(b2.size(), 1u);
    EXPECT_EQ(a[0].type, InputEventType::Touch);
    EXPECT_TRUE(a[0].pressed);
    EXPECT_EQ(a[0].touch_index, 0);
    EXPECT_EQ(a[0].position, glm::vec2(200, 75));
    EXPECT_EQ(b[0].touch_index, 1);
    EXPECT_EQ(b2[0].touch_index, 2);

    auto drag = run(tr, finger_event(SDL_FINGERMOTION, 1000, 0.55f, 0.25f, 0.05f, 0.0f));
    ASSERT_EQ(drag.size(), 1u);
    EXPECT_EQ(drag[0].type, InputEventType::TouchDrag);
    EXPECT_EQ(drag[0].touch_index, 0);
    EXPECT_NEAR(drag[0].relative.x, 20.0f, 1e-4); // 0.05 of 800 units, halved
    EXPECT_EQ(drag[0].relative.y, 0.0f);

    // The lift still reports index 0; the place is free only for the fingers that come after it.
    auto lift = run(tr, finger_event(SDL_FINGERUP, 1000, 0.55f, 0.25f));
    ASSERT_EQ(lift.size(), 1u);
    EXPECT_FALSE(lift[0].pressed);
    EXPECT_EQ(lift[0].touch_index, 0);
    // A new finger takes the lowest free index; the others keep theirs.
    auto c = run(tr, finger_event(SDL_FINGERDOWN, 3000, 0, 0));
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].touch_index, 0);
    auto b_drag = run(tr, finger_event(SDL_FINGERMOTION, 2000, 0.1f, 0.2f, 0, 0.1f));
    ASSERT_EQ(b_drag.size(), 1u);
    EXPECT_EQ(b_drag[0].touch_index, 1);

    // Unknown fingers, SDL's own touches from the mouse, and fingers beyond the table are dropped.
    EXPECT_TRUE(run(tr, finger_event(SDL_FINGERUP, 4242, 0, 0)).empty());
    EXPECT_TRUE(run(tr, finger_event(SDL_FINGERMOTION, 4242, 0, 0)).empty());
    EXPECT_TRUE(run(tr, finger_event(SDL_FINGERDOWN, 5, 0, 0, 0, 0, SDL_MOUSE_TOUCHID)).empty());
    // Three fingers are down at this point: 3000, and 2000 on each of two touch devices. A finger
    // that finds no place gives no event, so the sum counts the places that were left. The loop
    // must offer at least that many: if MAX_FINGERS grew past 43, 40 fingers would no longer fill
    // the table.
    int indices = 0;
    for (int i = 0; i < 40; ++i)
        indices += int(run(tr, finger_event(SDL_FINGERDOWN, 10000 + i, 0, 0)).size());
    EXPECT_EQ(indices, SdlEventTranslator::MAX_FINGERS - 3);

    // Losing the focus forgets every finger; a resize rescales what comes next.
    run(tr, window_event(SDL_WINDOWEVENT_FOCUS_LOST));
    // The size event alone updates the window size, with no call of set_window_size(). The canvas
    // scale stays 0.5, so the middle of 400 x 300 lands at 100, 75.
    run(tr, window_event(SDL_WINDOWEVENT_SIZE_CHANGED, 400, 300));
    auto d = run(tr, finger_event(SDL_FINGERDOWN, 1, 0.5f, 0.5f));
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].touch_index, 0);
    EXPECT_EQ(d[0].position, glm::vec2(100, 75));
}

// Each of these SDL events must become exactly one notification. They come from two sources,
// window events and application events, but leave in the same form.
TEST(SdlInput, WindowAndApplicationNotifications) {
    SdlEventTranslator tr;
    struct Case {
        SDL_Event e;
        Notification n;
    };
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_Event bg{};
    bg.type = SDL_APP_WILLENTERBACKGROUND;
    SDL_Event fg{};
    fg.type = SDL_APP_DIDENTERFOREGROUND;
    const Case cases[] = {
        {window_event(SDL_WINDOWEVENT_SIZE_CHANGED, 1024, 576), Notification::Resized},
        {window_event(SDL_WINDOWEVENT_FOCUS_GAINED), Notification::FocusIn},
        {window_event(SDL_WINDOWEVENT_FOCUS_LOST), Notification::FocusOut},
        {quit, Notification::CloseRequest},
        {bg, Notification::Paused},
        {fg, Notification::Resumed},
    };
    for (const Case& c : cases) {
        auto out = run(tr, c.e);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].type, InputEventType::Notification);
        EXPECT_EQ(out[0].notification, c.n);
    }
    // A resize also carries the new size. Window events with no matching notification, such as a
    // move, give nothing.
    EXPECT_EQ(run(tr, cases[0].e)[0].size, glm::ivec2(1024, 576));
    EXPECT_TRUE(run(tr, window_event(SDL_WINDOWEVENT_MOVED, 5, 5)).empty());
    // A sensor that was never opened as the gyroscope gives nothing.
    SDL_Event sensor{};
    sensor.type = SDL_SENSORUPDATE;
    sensor.sensor.which = 0;
    EXPECT_TRUE(run(tr, sensor).empty());
    std::vector<InputEvent> out;
    // A null event is accepted and counts as no events.
    EXPECT_EQ(tr.translate(nullptr, out), 0u);
}

// The whole road: SDL event, translator, Input, the tree's input stage, the action state.
TEST(SdlInput, TranslatedEventsDriveActions) {
    SceneTree tree;
    Input input(tree);
    input.map().add_action("move_forward");
    input.map().action_add_event("move_forward", InputEvent::key(Key::W, true));
    input.map().add_action("prev_weapon");
    // The binding names only the button and the press; the position and factor of the real wheel
    // event need not match it.
    input.map().action_add_event("prev_weapon", InputEvent::mouse_button(MOUSE_WHEEL_UP, true));
    SdlEventTranslator tr;
    std::vector<InputEvent> out;
    // On AZERTY the key at W's place types Z: the physical binding still holds.
    SDL_Event k = key_event(SDL_SCANCODE_W, SDLK_z, true);
    SDL_Event w = wheel_event(0, 1);
    // Both calls append to the same list, so the events reach Input in the order they happened.
    tr.translate(&k, out);
    tr.translate(&w, out);
    for (const InputEvent& ev : out) input.parse_input_event(ev);
    // The wheel's press and release both arrive before this one step. So prev_weapon is no longer
    // held afterwards, yet counts as just pressed and just released; code that asks only
    // is_action_pressed() would miss a wheel step. The key had no release and stays held.
    tree.step(1.0 / 60);
    EXPECT_TRUE(input.is_action_pressed("move_forward"));
    EXPECT_FALSE(input.is_action_pressed("prev_weapon"));
    EXPECT_TRUE(input.is_action_just_pressed("prev_weapon"));
    EXPECT_TRUE(input.is_action_just_released("prev_weapon"));
}

// Without a video or haptic device the SDL device does nothing, quietly.
TEST(SdlInput, DeviceIsANoOpHeadless) {
    // Passing means only that the calls return. vibrate() is called twice so that a call following
    // one without a device is covered too.
    SdlInputDevice dev;
    dev.set_mouse_mode(MouseMode::Captured);
    dev.vibrate(30, 0.5f);
    dev.vibrate(30, 0.5f);
    SUCCEED();
}

// SDL2 events into InputEvents, and the SDL InputDevice.
//
// Sections: key tables, the translator (keys and text, mouse, touch, sensors, window), the device.
#include "engine/input/sdl_input.h"

#include <SDL.h>
#include <cmath>

namespace engine {

// --- Key tables ---

Key key_from_sdl_scancode(int scancode) {
    // The offset arithmetic needs both enumerations to list these keys consecutively and in the
    // same order: SDL_SCANCODE_D is 3 past SDL_SCANCODE_A, so it gives the key 3 past Key::A.
    // Reordering the Key values would break the four range blocks here.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        return Key(int32_t(Key::A) + (scancode - SDL_SCANCODE_A));
    }
    // SDL numbers its digit row 1 to 9 and then 0, so 0 cannot join this range and has its own
    // case below. The keypad digits follow the same pattern.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
        return Key(int32_t(Key::Num1) + (scancode - SDL_SCANCODE_1));
    }
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
        return Key(int32_t(Key::F1) + (scancode - SDL_SCANCODE_F1));
    }
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) {
        return Key(int32_t(Key::Kp1) + (scancode - SDL_SCANCODE_KP_1));
    }
    switch (scancode) {
    case SDL_SCANCODE_0:
        return Key::Num0;
    case SDL_SCANCODE_RETURN:
        return Key::Enter;
    case SDL_SCANCODE_ESCAPE:
        return Key::Escape;
    case SDL_SCANCODE_BACKSPACE:
        return Key::Backspace;
    case SDL_SCANCODE_TAB:
        return Key::Tab;
    case SDL_SCANCODE_SPACE:
        return Key::Space;
    case SDL_SCANCODE_MINUS:
        return Key::Minus;
    case SDL_SCANCODE_EQUALS:
        return Key::Equal;
    case SDL_SCANCODE_LEFTBRACKET:
        return Key::BracketLeft;
    case SDL_SCANCODE_RIGHTBRACKET:
        return Key::BracketRight;
    case SDL_SCANCODE_BACKSLASH:
        return Key::Backslash;
    case SDL_SCANCODE_NONUSHASH:
        return Key::Backslash; // the same position on ISO keyboards
    case SDL_SCANCODE_SEMICOLON:
        return Key::Semicolon;
    case SDL_SCANCODE_APOSTROPHE:
        return Key::Apostrophe;
    case SDL_SCANCODE_GRAVE:
        return Key::QuoteLeft;
    case SDL_SCANCODE_COMMA:
        return Key::Comma;
    case SDL_SCANCODE_PERIOD:
        return Key::Period;
    case SDL_SCANCODE_SLASH:
        return Key::Slash;
    case SDL_SCANCODE_CAPSLOCK:
        return Key::CapsLock;
    case SDL_SCANCODE_PRINTSCREEN:
        return Key::Print;
    case SDL_SCANCODE_SCROLLLOCK:
        return Key::ScrollLock;
    case SDL_SCANCODE_PAUSE:
        return Key::Pause;
    case SDL_SCANCODE_INSERT:
        return Key::Insert;
    case SDL_SCANCODE_HOME:
        return Key::Home;
    case SDL_SCANCODE_PAGEUP:
        return Key::PageUp;
    case SDL_SCANCODE_DELETE:
        return Key::Delete;
    case SDL_SCANCODE_END:
        return Key::End;
    case SDL_SCANCODE_PAGEDOWN:
        return Key::PageDown;
    case SDL_SCANCODE_RIGHT:
        return Key::Right;
    case SDL_SCANCODE_LEFT:
        return Key::Left;
    case SDL_SCANCODE_DOWN:
        return Key::Down;
    case SDL_SCANCODE_UP:
        return Key::Up;
    case SDL_SCANCODE_NUMLOCKCLEAR:
        return Key::NumLock;
    case SDL_SCANCODE_KP_DIVIDE:
        return Key::KpDivide;
    case SDL_SCANCODE_KP_MULTIPLY:
        return Key::KpMultiply;
    case SDL_SCANCODE_KP_MINUS:
        return Key::KpSubtract;
    case SDL_SCANCODE_KP_PLUS:
        return Key::KpAdd;
    case SDL_SCANCODE_KP_ENTER:
        return Key::KpEnter;
    case SDL_SCANCODE_KP_0:
        return Key::Kp0;
    case SDL_SCANCODE_KP_PERIOD:
        return Key::KpPeriod;
    case SDL_SCANCODE_APPLICATION:
        return Key::Menu;
    case SDL_SCANCODE_MENU:
        return Key::Menu;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
        return Key::Ctrl;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
        return Key::Shift;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
        return Key::Alt;
    case SDL_SCANCODE_LGUI:
    case SDL_SCANCODE_RGUI:
        return Key::Meta;
    case SDL_SCANCODE_AC_BACK:
        return Key::Back;
    default:
        // translate() drops a key event when this and the keycode lookup both give None; one known
        // code is enough to keep it.
        return Key::None;
    }
}

// The switch has to come before the character ranges: Enter, Escape, Backspace and Tab have
// control codes below 32 and Delete is 127, so the range test would reject them all.
Key key_from_sdl_keycode(int32_t keycode) {
    // SDL marks keys that have no character by setting this bit on their scancode. Clearing it
    // gives the scancode back, so SDLK_F1 (0x4000003A) becomes 0x3A and goes through the scancode
    // table.
    if (keycode & SDLK_SCANCODE_MASK) return key_from_sdl_scancode(keycode & ~SDLK_SCANCODE_MASK);
    switch (keycode) {
    case SDLK_RETURN:
        return Key::Enter;
    case SDLK_ESCAPE:
        return Key::Escape;
    case SDLK_BACKSPACE:
        return Key::Backspace;
    case SDLK_TAB:
        return Key::Tab;
    case SDLK_DELETE:
        return Key::Delete;
    default:
        break;
    }
    // SDL reports letter keys in lower case while the Key values use the capital: 'a' (97) becomes
    // 65.
    if (keycode >= 'a' && keycode <= 'z') return Key(keycode - 32);
    // Other characters keep their code point: printable ASCII matches the Key numbering, and
    // layouts with their own letters give Unicode values below Key::Special.
    if ((keycode >= 32 && keycode < 127) || (keycode >= 0xA0 && keycode <= 0x10FFFF)) return Key(keycode);
    return Key::None;
}

namespace {

// The KMOD masks tested here cover the left and right key together, so either side sets the same
// flag. Lock states such as Caps Lock and Num Lock are not carried over.
uint32_t sdl_modifiers(uint16_t mod) {
    uint32_t m = MOD_NONE;
    if (mod & KMOD_SHIFT) m |= MOD_SHIFT;
    if (mod & KMOD_CTRL) m |= MOD_CTRL;
    if (mod & KMOD_ALT) m |= MOD_ALT;
    if (mod & KMOD_GUI) m |= MOD_META;
    return m;
}

// Returns 0 for a number SDL does not use, which translate() takes as "drop the event". Buttons
// past X2 (5) move up by 4, so button 6 becomes 10 and stays clear of the wheel indices 4 to 7.
int engine_mouse_button(int sdl_button) {
    switch (sdl_button) {
    case SDL_BUTTON_LEFT:
        return MOUSE_LEFT;
    case SDL_BUTTON_MIDDLE:
        return MOUSE_MIDDLE;
    case SDL_BUTTON_RIGHT:
        return MOUSE_RIGHT;
    case SDL_BUTTON_X1:
        return MOUSE_XBUTTON1;
    case SDL_BUTTON_X2:
        return MOUSE_XBUTTON2;
    default:
        return sdl_button > SDL_BUTTON_X2 ? sdl_button + 4 : 0;
    }
}

// Decodes one UTF-8 sequence at s[i] (s ends at the first NUL); 0 for a malformed one, which
// is skipped by one byte.
uint32_t next_code_point(const char* s, size_t size, size_t& i) {
    // Plain char may be signed; going through uint8_t keeps bytes from 0x80 up positive for the
    // shifts and comparisons.
    auto b = [&](size_t k) { return uint8_t(s[k]); };
    uint8_t c = b(i);
    // The high bits of the first byte give the sequence length: 0xC3 >> 5 is 6, so two bytes. A
    // stray continuation byte matches no pattern and gives 0.
    int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > size) {
        ++i;
        return 0;
    }
    // Strips the length bits from the first byte; each further byte then adds six bits. For é (C3
    // A9): 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < len; ++k) {
        // Steps over the first byte only, so the byte that broke the sequence is read again as a
        // possible start: in C3 41 the 'A' survives.
        if ((b(i + k) & 0xC0) != 0x80) {
            ++i;
            return 0;
        }
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Smallest code point that needs each length, indexed by length. It rejects overlong forms: C0
    // 80 decodes to 0, below the 0x80 a two-byte sequence must reach. Sequences refused by this
    // check are consumed whole, since i has already moved past them.
    static const uint32_t MIN_FOR_LEN[] = {0, 0, 0x80, 0x800, 0x10000};
    i += len;
    if (cp < MIN_FOR_LEN[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return cp;
}

// A wheel has no release of its own, so both halves are made here, press first, and an action
// bound to the wheel does not stay held. The sign of the amount is dropped because the button
// index already tells the direction.
void push_wheel(std::vector<InputEvent>& out, int button, float amount, glm::vec2 pos, uint32_t mods) {
    for (bool pressed : {true, false}) {
        InputEvent e = InputEvent::mouse_button(button, pressed, pos);
        e.factor = std::fabs(amount);
        e.modifiers = mods;
        out.push_back(std::move(e));
    }
}

} // namespace

// --- The translator ---

SdlEventTranslator::~SdlEventTranslator() {
    // Once the sensor subsystem has been shut down the handle must not go back to SDL, so closing
    // is skipped then.
    if (_gyro && SDL_WasInit(SDL_INIT_SENSOR)) SDL_SensorClose(static_cast<SDL_Sensor*>(_gyro));
}

void SdlEventTranslator::set_canvas_transform(glm::vec2 origin, float scale) {
    _origin = origin;
    // A zero, negative, infinite or NaN scale would collapse, mirror or spoil every canvas
    // position, so 1 is used in its place.
    _scale = std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
}

// Calling it again after a success keeps the sensor already open. After a failure nothing is
// stored, so a later call searches afresh.
bool SdlEventTranslator::open_gyroscope() {
    if (_gyro) return true;
    if (!SDL_WasInit(SDL_INIT_SENSOR)) return false;
    for (int i = 0; i < SDL_NumSensors(); ++i) {
        if (SDL_SensorGetDeviceType(i) != SDL_SENSOR_GYRO) continue;
        // A gyroscope that fails to open does not end the search; the next one is tried.
        if (SDL_Sensor* s = SDL_SensorOpen(i)) {
            _gyro = s;
            // Sensor events carry the instance id, not the device index i, so this is the value
            // translate() compares with.
            _gyro_id = SDL_SensorGetInstanceID(s);
            return true;
        }
    }
    return false;
}

// Known fingers are looked up first, so a repeated touch-down keeps its index. Only a touch-down
// passes allocate; motion or a lift from an unknown finger gets -1. If fingers 0, 1 and 2 are down
// and 1 lifts, the next to land becomes 1 while 2 keeps its index.
int SdlEventTranslator::_finger_index(int64_t touch, int64_t finger, bool allocate) {
    for (int i = 0; i < MAX_FINGERS; ++i) {
        const Finger& f = _fingers[i];
        if (f.used && f.touch == touch && f.finger == finger) return i;
    }
    if (!allocate) return -1;
    for (int i = 0; i < MAX_FINGERS; ++i) {
        if (!_fingers[i].used) {
            _fingers[i] = {true, touch, finger};
            return i;
        }
    }
    return -1; // more fingers than we track: ignored
}

size_t SdlEventTranslator::translate(const void* sdl_event, std::vector<InputEvent>& out) {
    if (!sdl_event) return 0;
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdl_event);
    // out may already hold events from earlier calls, so the return value is the growth, not the
    // size.
    size_t before = out.size();

    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const SDL_KeyboardEvent& k = e.key;
        if (k.keysym.scancode == SDL_SCANCODE_AC_BACK) {
            // One notification per press: repeats and the release give nothing, and no Key event
            // is made for this scancode.
            if (k.state == SDL_PRESSED && !k.repeat) out.push_back(InputEvent::notify(Notification::GoBack));
            break;
        }
        InputEvent ev;
        ev.type = InputEventType::Key;
        ev.pressed = k.state == SDL_PRESSED;
        ev.echo = k.repeat != 0;
        ev.physical = key_from_sdl_scancode(k.keysym.scancode);
        ev.logical = key_from_sdl_keycode(k.keysym.sym);
        ev.modifiers = sdl_modifiers(k.keysym.mod);
        // A Key event with both codes None is the form typed characters take below, so an unmapped
        // key must not be sent that way.
        if (ev.physical == Key::None && ev.logical == Key::None) break;
        out.push_back(std::move(ev));
        break;
    }
    case SDL_TEXTINPUT: {
        const char* text = e.text.text;
        size_t size = 0;
        while (size < sizeof(e.text.text) && text[size] != '\0') ++size;
        // The loop has no step of its own: next_code_point moves i on by at least one byte even
        // for malformed input, which is what ends it.
        for (size_t i = 0; i < size;) {
            uint32_t cp = next_code_point(text, size, i);
            if (cp < 32 || cp == 127) continue; // malformed or a control character
            InputEvent ev;
            ev.type = InputEventType::Key;
            ev.pressed = true;
            ev.unicode = cp;
            out.push_back(std::move(ev));
        }
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const SDL_MouseButtonEvent& b = e.button;
        if (b.which == SDL_TOUCH_MOUSEID) break;
        int button = engine_mouse_button(b.button);
        if (button == 0) break;
        InputEvent ev = InputEvent::mouse_button(button, b.state == SDL_PRESSED,
                                                 _to_canvas(glm::vec2(float(b.x), float(b.y))));
        // SDL counts clicks in a row, so a third quick press is flagged too; releases never are.
        ev.double_click = b.state == SDL_PRESSED && b.clicks >= 2;
        // SDL mouse events hold no modifiers, so the keyboard state at the time of translation is
        // used.
        ev.modifiers = sdl_modifiers(uint16_t(SDL_GetModState()));
        out.push_back(std::move(ev));
        break;
    }
    case SDL_MOUSEMOTION: {
        const SDL_MouseMotionEvent& m = e.motion;
        if (m.which == SDL_TOUCH_MOUSEID) break;
        glm::vec2 rel(float(m.xrel), float(m.yrel));
        // A movement is a difference between two positions, so the origin cancels out and only the
        // scale applies: at scale 0.5, 10 window units become 5.
        InputEvent ev = InputEvent::mouse_motion(_to_canvas(glm::vec2(float(m.x), float(m.y))), rel * _scale);
        ev.screen_relative = rel;
        ev.modifiers = sdl_modifiers(uint16_t(SDL_GetModState()));
        out.push_back(std::move(ev));
        break;
    }
    case SDL_MOUSEWHEEL: {
        const SDL_MouseWheelEvent& w = e.wheel;
        if (w.which == SDL_TOUCH_MOUSEID) break;
        // The precise value keeps fractions of a step that the integer field loses; the integer is
        // used when the precise one is 0.
        float x = w.preciseX != 0.0f ? w.preciseX : float(w.x);
        float y = w.preciseY != 0.0f ? w.preciseY : float(w.y);
        // SDL marks natural scrolling as flipped and leaves the sign reversed; negating restores
        // the usual meaning, so a flipped y of -1 counts as wheel up.
        if (w.direction == SDL_MOUSEWHEEL_FLIPPED) {
            x = -x;
            y = -y;
        }
        glm::vec2 pos = _to_canvas(glm::vec2(float(w.mouseX), float(w.mouseY)));
        uint32_t mods = sdl_modifiers(uint16_t(SDL_GetModState()));
        // Both axes can be non-zero in one event, which then gives four events: the vertical press
        // and release, then the horizontal pair.
        if (y != 0.0f) push_wheel(out, y > 0.0f ? MOUSE_WHEEL_UP : MOUSE_WHEEL_DOWN, y, pos, mods);
        if (x != 0.0f) push_wheel(out, x > 0.0f ? MOUSE_WHEEL_RIGHT : MOUSE_WHEEL_LEFT, x, pos, mods);
        break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
        const SDL_TouchFingerEvent& f = e.tfinger;
        if (f.touchId == SDL_MOUSE_TOUCHID) break;
        int index = _finger_index(f.touchId, f.fingerId, e.type == SDL_FINGERDOWN);
        if (index < 0) break;
        glm::vec2 size(_window_size);
        // Fractions become window units before the canvas transform: (0.5, 0.25) in an 800 x 600
        // window is (400, 150). Until a size is set or reported, the window counts as 1 x 1.
        glm::vec2 pos = _to_canvas(glm::vec2(f.x, f.y) * size);
        if (e.type == SDL_FINGERMOTION) {
            out.push_back(InputEvent::touch_drag(index, pos, glm::vec2(f.dx, f.dy) * size * _scale));
        } else {
            out.push_back(InputEvent::touch(index, e.type == SDL_FINGERDOWN, pos));
            // The slot is freed only at the lift, so the touch-up event still carries the finger's
            // index, and the next finger to land may take it.
            if (e.type == SDL_FINGERUP) _fingers[index].used = false;
        }
        break;
    }
    case SDL_SENSORUPDATE: {
        // An id of -1 means no gyroscope was opened; updates from other sensors are ignored as
        // well.
        if (_gyro_id < 0 || e.sensor.which != _gyro_id) break;
        InputEvent ev;
        ev.type = InputEventType::Gyro;
        ev.rate = glm::vec3(e.sensor.data[0], e.sensor.data[1], e.sensor.data[2]);
        out.push_back(std::move(ev));
        break;
    }
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // Stored before the notification goes out, so touches translated after it already use
            // the new size.
            _window_size = {e.window.data1, e.window.data2};
            out.push_back(InputEvent::notify(Notification::Resized, _window_size));
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            out.push_back(InputEvent::notify(Notification::FocusIn));
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            _fingers = {}; // their lifts may never reach us
            out.push_back(InputEvent::notify(Notification::FocusOut));
            break;
        default:
            break;
        }
        break;
    case SDL_QUIT:
        out.push_back(InputEvent::notify(Notification::CloseRequest));
        break;
    case SDL_APP_WILLENTERBACKGROUND:
        // Forgets the fingers without sending touch-up events for them. A late lift or motion then
        // finds no slot and is dropped.
        _fingers = {};
        out.push_back(InputEvent::notify(Notification::Paused));
        break;
    case SDL_APP_DIDENTERFOREGROUND:
        out.push_back(InputEvent::notify(Notification::Resumed));
        break;
    default:
        break;
    }
    return out.size() - before;
}

// --- The device ---

SdlInputDevice::~SdlInputDevice() {
    if (_haptic && SDL_WasInit(SDL_INIT_HAPTIC)) SDL_HapticClose(static_cast<SDL_Haptic*>(_haptic));
}

// Captured turns on relative mode; the cursor shows in Visible alone, so any other mode hides it
// while positions stay absolute.
void SdlInputDevice::set_mouse_mode(MouseMode mode) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_SetRelativeMouseMode(mode == MouseMode::Captured ? SDL_TRUE : SDL_FALSE);
    SDL_ShowCursor(mode == MouseMode::Visible ? SDL_ENABLE : SDL_DISABLE);
}

// The haptic device is opened on the first call, so a program that never vibrates does not start
// that subsystem here.
void SdlInputDevice::vibrate(int duration_ms, float amplitude) {
    if (!_haptic_tried) {
        // Set before any of the early returns, so a missing or failing device is tried once and
        // not on every call.
        _haptic_tried = true;
        if (!SDL_WasInit(SDL_INIT_HAPTIC) && SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) return;
        if (SDL_NumHaptics() <= 0) return;
        SDL_Haptic* h = SDL_HapticOpen(0);
        if (!h) return;
        // Kept only when rumble is supported and initialised. Otherwise the device is closed at
        // once and _haptic stays null, which turns later calls into no-ops.
        if (SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0) {
            _haptic = h;
        } else {
            SDL_HapticClose(h);
        }
    }
    // Checked on each call, because the subsystem may have been shut down since the device was
    // opened.
    if (!_haptic || !SDL_WasInit(SDL_INIT_HAPTIC)) return;
    SDL_HapticRumblePlay(static_cast<SDL_Haptic*>(_haptic), amplitude, Uint32(duration_ms));
}

} // namespace engine

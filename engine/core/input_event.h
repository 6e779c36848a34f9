// Input events as the engine's own plain data.
//
// The platform backend translates window-system events into these once; the scene tree routes
// them; the action map and the interface read only these. Code may inject events of any kind.
//
// Key codes: printable keys use their upper-case ASCII code ('A' = 65, '1' = 49, Space = 32);
// other keys count up from KEY_SPECIAL. The numbering is saved in settings files and never changes.
#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <string>

namespace engine {

enum class Key : int32_t {
    None = 0,
    Space = 32,
    Apostrophe = 39,
    Comma = 44,
    Minus = 45,
    Period = 46,
    Slash = 47,
    Num0 = 48,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    Semicolon = 59,
    Equal = 61,
    A = 65,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    BracketLeft = 91,
    Backslash = 92,
    BracketRight = 93,
    QuoteLeft = 96,

    Special = 0x400000,
    Escape = Special + 1,
    Tab,
    Backtab,
    Backspace,
    Enter,
    KpEnter,
    Insert,
    Delete,
    Pause,
    Print,
    Home = Special + 20,
    End,
    Left,
    Up,
    Right,
    Down,
    PageUp,
    PageDown,
    Shift = Special + 40,
    Ctrl,
    Meta,
    Alt,
    CapsLock,
    NumLock,
    ScrollLock,
    F1 = Special + 60,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Kp0 = Special + 80,
    Kp1,
    Kp2,
    Kp3,
    Kp4,
    Kp5,
    Kp6,
    Kp7,
    Kp8,
    Kp9,
    KpMultiply = Special + 90,
    KpDivide,
    KpSubtract,
    KpPeriod,
    KpAdd,
    Menu = Special + 100,
    Back,
};

enum KeyModifier : uint32_t {
    MOD_NONE = 0,
    MOD_SHIFT = 1,
    MOD_CTRL = 2,
    MOD_ALT = 4,
    MOD_META = 8,
};

// Mouse buttons by fixed index; the wheel arrives as a press and a release of its own index.
enum MouseButton : int {
    MOUSE_LEFT = 1,
    MOUSE_RIGHT = 2,
    MOUSE_MIDDLE = 3,
    MOUSE_WHEEL_UP = 4,
    MOUSE_WHEEL_DOWN = 5,
    MOUSE_WHEEL_LEFT = 6,
    MOUSE_WHEEL_RIGHT = 7,
    MOUSE_XBUTTON1 = 8,
    MOUSE_XBUTTON2 = 9,
};

enum class InputEventType : uint8_t {
    Key,
    MouseButton,
    MouseMotion,
    Touch,     // a finger down or up
    TouchDrag, // a finger moved
    Gyro,      // rotation rate in rad/s
    Action,    // an action pressed or released by code
    Notification,
};

enum class Notification : uint8_t {
    None,
    Resized, // size holds the new window size
    FocusIn,
    FocusOut,
    Paused, // the application went to the background
    Resumed,
    CloseRequest, // the window's close button
    GoBack,       // the phone's back request
};

struct InputEvent {
    InputEventType type = InputEventType::Key;
    bool pressed = false;
    bool echo = false;    // key repeat
    bool handled = false; // set by a stage that consumed it

    // Key
    Key physical = Key::None; // position on the keyboard, whatever the layout
    Key logical = Key::None;  // what the layout makes of it
    uint32_t unicode = 0;     // typed character, 0 when none
    uint32_t modifiers = MOD_NONE;

    // Mouse
    int button = 0; // MouseButton index
    bool double_click = false;
    bool emulated_from_touch = false;
    float factor = 1.0f; // wheel amount

    // Pointer and touch, in canvas units
    glm::vec2 position{0.0f};
    glm::vec2 relative{0.0f};
    glm::vec2 screen_relative{0.0f}; // mouse motion in window pixels, unscaled (mouse look)
    int touch_index = 0;             // small, stable per finger

    // Gyroscope
    glm::vec3 rate{0.0f};

    // Injected action
    std::string action;
    float strength = 1.0f;

    // Notification
    Notification notification = Notification::None;
    glm::ivec2 size{0};

    bool is_pointer() const {
        return type == InputEventType::MouseButton || type == InputEventType::MouseMotion ||
               type == InputEventType::Touch || type == InputEventType::TouchDrag;
    }

    static InputEvent key(Key physical, bool pressed, uint32_t mods = MOD_NONE) {
        InputEvent e;
        e.type = InputEventType::Key;
        e.physical = e.logical = physical;
        e.pressed = pressed;
        e.modifiers = mods;
        return e;
    }
    static InputEvent mouse_button(int button, bool pressed, glm::vec2 pos = {}) {
        InputEvent e;
        e.type = InputEventType::MouseButton;
        e.button = button;
        e.pressed = pressed;
        e.position = pos;
        return e;
    }
    static InputEvent mouse_motion(glm::vec2 pos, glm::vec2 rel) {
        InputEvent e;
        e.type = InputEventType::MouseMotion;
        e.position = pos;
        e.relative = e.screen_relative = rel;
        return e;
    }
    static InputEvent touch(int index, bool pressed, glm::vec2 pos) {
        InputEvent e;
        e.type = InputEventType::Touch;
        e.touch_index = index;
        e.pressed = pressed;
        e.position = pos;
        return e;
    }
    static InputEvent touch_drag(int index, glm::vec2 pos, glm::vec2 rel) {
        InputEvent e;
        e.type = InputEventType::TouchDrag;
        e.touch_index = index;
        e.position = pos;
        e.relative = rel;
        return e;
    }
    static InputEvent action_event(std::string name, bool pressed, float strength = 1.0f) {
        InputEvent e;
        e.type = InputEventType::Action;
        e.action = std::move(name);
        e.pressed = pressed;
        e.strength = pressed ? strength : 0.0f;
        return e;
    }
    static InputEvent notify(Notification n, glm::ivec2 size = {}) {
        InputEvent e;
        e.type = InputEventType::Notification;
        e.notification = n;
        e.size = size;
        return e;
    }
};

} // namespace engine

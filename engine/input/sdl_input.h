// The SDL2 side of input: window-system events into InputEvents, and the SDL InputDevice.
//
// No SDL type appears here: translate() takes the address of an SDL_Event as `const void*`. The
// app's event loop feeds every polled event through one SdlEventTranslator and hands the results to
// Input::parse_input_event (or SceneTree::push_input when there is no Input).
//
// Translation:
//   - keys: SDL scancode -> physical Key, SDL keycode -> logical Key (printable keys by their
//     upper-case character, so AZERTY's A key is physical Q, logical A); left and right modifier keys
//     are one Key each; repeats are echoes. The phone's back key becomes Notification::GoBack.
//   - typed text: one Key event per character with physical = logical = Key::None, pressed, and
//     the character in `unicode` (bindings never match it).
//   - mouse buttons: SDL left/middle/right/X1/X2 -> MOUSE_LEFT/MIDDLE/RIGHT/XBUTTON1/XBUTTON2; any
//     further button n -> index n + 4. Each wheel event becomes a press and a release of the wheel
//     button of its direction, with the step size in `factor`.
//   - motion: position in canvas units; `relative` in canvas units, `screen_relative` in window
//     units as SDL reports them (relative mode gives raw motion there).
//   - touch: a small index per finger (the lowest free one, kept until the finger lifts), position
//     and per-event relative motion in canvas units.
//   - the gyroscope opened by open_gyroscope(): its rate in rad/s.
//   - window and application: Resized (window units), FocusIn/FocusOut, CloseRequest (window close
//     and quit), Paused/Resumed (the app leaving and re-entering the foreground).
// SDL's own touch-to-mouse and mouse-to-touch events are dropped: Input emulates both itself, under
// its own switches.
//
// Canvas units: canvas = (window - origin) * scale, set with set_canvas_transform().
#pragma once

#include "engine/core/input_event.h"
#include "engine/input/input_device.h"

#include <array>
#include <cstdint>
#include <glm/vec2.hpp>
#include <memory>
#include <vector>

namespace engine {

class SdlEventTranslator {
public:
    SdlEventTranslator() = default;
    ~SdlEventTranslator();
    SdlEventTranslator(const SdlEventTranslator&) = delete;
    SdlEventTranslator& operator=(const SdlEventTranslator&) = delete;

    // Appends the events one SDL_Event gives (often one, none for events of no interest, two for a
    // wheel step) and returns how many it appended.
    size_t translate(const void* sdl_event, std::vector<InputEvent>& out);

    // Window size in window units, for touch coordinates (SDL gives them as fractions of the
    // window). Resize events update it; set it once after opening the window.
    void set_window_size(glm::ivec2 size) { _window_size = size; }
    void set_canvas_transform(glm::vec2 origin, float scale);

    // Opens the first gyroscope SDL knows of (the sensor subsystem must be initialised); false when
    // there is none. Its updates then arrive as InputEventType::Gyro.
    bool open_gyroscope();

    static constexpr int MAX_FINGERS = 16;

private:
    glm::vec2 _to_canvas(glm::vec2 window) const { return (window - _origin) * _scale; }
    int _finger_index(int64_t touch, int64_t finger, bool allocate);

    glm::ivec2 _window_size{1, 1};
    glm::vec2 _origin{0.0f};
    float _scale = 1.0f;
    struct Finger {
        bool used = false;
        int64_t touch = 0;  // SDL touch device
        int64_t finger = 0; // SDL finger id, unique per device
    };
    std::array<Finger, MAX_FINGERS> _fingers{};
    void* _gyro = nullptr; // SDL_Sensor*
    int32_t _gyro_id = -1;
};

// SDL key codes into engine keys (Key::None for keys the engine does not name).
Key key_from_sdl_scancode(int scancode);
Key key_from_sdl_keycode(int32_t keycode);

// Mouse modes through SDL's relative mode and cursor, vibration through SDL's haptic rumble. With no
// video subsystem (headless) the mouse calls do nothing; with no haptic device vibration does
// nothing.
class SdlInputDevice : public InputDevice {
public:
    SdlInputDevice() = default;
    ~SdlInputDevice() override;
    void set_mouse_mode(MouseMode mode) override;
    void vibrate(int duration_ms, float amplitude) override;

private:
    void* _haptic = nullptr; // SDL_Haptic*
    bool _haptic_tried = false;
};

} // namespace engine

// InputDevice: what Input asks of the platform beyond events (pointer mode, vibration).
//
// The SDL twin lives in sdl_input.h; NullInputDevice is the headless twin that tests and windowless
// runs use. It does nothing but remember the last requests, so a test can check them.
#pragma once

#include <cstdint>
#include <vector>

namespace engine {

enum class MouseMode : uint8_t {
    Visible,  // the pointer is shown and moves freely
    Hidden,   // the pointer is hidden but still moves over the window
    Captured, // hidden and held in the window; motion arrives as relative motion only
};

class InputDevice {
public:
    virtual ~InputDevice() = default;
    virtual void set_mouse_mode(MouseMode mode) = 0;
    // Vibrates the device for duration_ms at amplitude 0..1 (arguments already checked).
    virtual void vibrate(int duration_ms, float amplitude) = 0;
};

class NullInputDevice : public InputDevice {
public:
    struct Vibration {
        int duration_ms;
        float amplitude;
    };
    void set_mouse_mode(MouseMode mode) override { last_mouse_mode = mode; }
    void vibrate(int duration_ms, float amplitude) override {
        vibrations.push_back({duration_ms, amplitude});
    }

    MouseMode last_mouse_mode = MouseMode::Visible;
    std::vector<Vibration> vibrations;
};

} // namespace engine

// The contract between the OS layer and what answers its display, window and clipboard queries.
//
// Two implementations: HeadlessOs (no window; values set by the program or a test) and the SDL2
// backend the app installs once it has a window (sdl_os.h). Unknown values are 0 or empty, never
// made up. Threading: main thread only, like SDL's video functions.
#pragma once

#include <glm/vec2.hpp>
#include <string>
#include <string_view>

namespace engine {

class OsBackend {
public:
    virtual ~OsBackend() = default;
    virtual const char* name() const = 0; // "headless", "sdl"

    // The display showing the window (the first display without one).
    virtual glm::ivec2 screen_size() const = 0; // pixels; {0, 0} when unknown
    virtual float screen_dpi() const = 0;       // dots per inch, vertical; 0 when unknown
    virtual float refresh_rate() const = 0;     // Hz; 0 when unknown
    virtual std::string
    adapter_name() const = 0; // graphics adapter ("llvmpipe (LLVM 15.0.6, 256 bits)"); "" unknown

    virtual bool has_window() const = 0;
    virtual glm::ivec2 window_size() const = 0; // drawable pixels; {0, 0} without a window
    virtual bool window_has_focus() const = 0;
    virtual bool is_fullscreen() const = 0;
    // Switches between fullscreen (the desktop's resolution) and a window; false when refused.
    virtual bool set_fullscreen(bool on) = 0;
    virtual bool vsync() const = 0;
    // False when the swap interval cannot be set (no GL context yet); the wish is kept and reported.
    virtual bool set_vsync(bool on) = 0;

    // Plain UTF-8 text; "" when the clipboard is empty, holds no text or is unavailable.
    virtual std::string clipboard_text() const = 0;
    virtual bool set_clipboard_text(std::string_view text) = 0;

    virtual bool has_touchscreen() const = 0;
    // A vibration of the handheld device; nothing where there is none.
    virtual void vibrate(int duration_ms, float amplitude) = 0;
};

} // namespace engine

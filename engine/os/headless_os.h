// The OS backend for runs without a window: tests, tools, and the time before the app opens one.
// Every answer comes from its Desc, which a test may change at any time; the clipboard lives in
// memory and vibrations are recorded.
#pragma once

#include "engine/os/os_backend.h"

#include <string>

namespace engine {

struct HeadlessOsDesc {
    glm::ivec2 screen_size{0, 0}; // pixels; 0 = unknown
    float screen_dpi = 0;         // 0 = unknown
    float refresh_rate = 0;       // Hz; 0 = unknown
    std::string adapter_name;     // "" = unknown
    glm::ivec2 window_size{0, 0}; // a window is reported when both are above 0
    bool window_focus = true;
    bool fullscreen = false;
    bool vsync = true;
    bool touchscreen = false;
    std::string clipboard;
};

class HeadlessOs final : public OsBackend {
public:
    explicit HeadlessOs(HeadlessOsDesc desc = {}) : _d(std::move(desc)) {}

    HeadlessOsDesc& desc() { return _d; }
    int vibrations() const { return _vibrations; }     // calls so far
    int last_vibration_ms() const { return _last_ms; } // 0 before the first
    float last_vibration_amplitude() const { return _last_amplitude; }

    const char* name() const override { return "headless"; }
    glm::ivec2 screen_size() const override { return _d.screen_size; }
    float screen_dpi() const override { return _d.screen_dpi; }
    float refresh_rate() const override { return _d.refresh_rate; }
    std::string adapter_name() const override { return _d.adapter_name; }
    bool has_window() const override { return _d.window_size.x > 0 && _d.window_size.y > 0; }
    glm::ivec2 window_size() const override { return has_window() ? _d.window_size : glm::ivec2(0, 0); }
    bool window_has_focus() const override { return has_window() && _d.window_focus; }
    bool is_fullscreen() const override { return _d.fullscreen; }
    bool set_fullscreen(bool on) override;
    bool vsync() const override { return _d.vsync; }
    bool set_vsync(bool on) override;
    std::string clipboard_text() const override { return _d.clipboard; }
    bool set_clipboard_text(std::string_view text) override;
    bool has_touchscreen() const override { return _d.touchscreen; }
    void vibrate(int duration_ms, float amplitude) override;

private:
    HeadlessOsDesc _d;
    int _vibrations = 0;
    int _last_ms = 0;
    float _last_amplitude = 0;
};

} // namespace engine

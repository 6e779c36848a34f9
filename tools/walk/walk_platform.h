// WalkPlatform: the device Game asks while the player is walked outside the program (the walk
// tool, the player's tests and its benchmark).
//
// It answers from plain fields, reads and writes the input map of the running engine::Input (so
// Game's bindings drive the player as they do in the game), keeps no settings file and pushes
// nothing: Game stays out of the tree, so nothing is loaded or saved. Main thread only.
#pragma once

#include "engine/input/input_map.h"
#include "game/core/game_platform.h"

#include <memory>

namespace orvel {
class Game;
}

namespace walk {

struct WalkDevice {
    bool mobile = false;          // the platform feature "mobile" (touch controls by default)
    bool mobile_renderer = false; // the phone renderer: the player adds its reduced world view
    int window_height = 720;      // pixels; the weapon view's shrink follows it
};

class WalkPlatform : public orvel::GamePlatform {
public:
    explicit WalkPlatform(const WalkDevice& device) : _d(device) {}
    bool is_mobile() const override { return _d.mobile; }
    bool mobile_renderer() const override { return _d.mobile_renderer; }
    std::string adapter_name() const override { return "walk"; }
    uint64_t memory_bytes() const override { return 0; }
    double refresh_rate() const override { return 60.0; }
    int screen_height_px() const override { return _d.window_height; }
    double screen_dpi() const override { return 0.0; }
    int window_height_px() const override { return _d.window_height; }
    std::string settings_path() const override { return {}; }
    engine::InputMap& input_map() override;
    engine::RenderSettings render_settings() const override { return {}; }
    void push(const orvel::PlatformSettings&) override {}
    void vibrate(int, float) override {}
    void show_mouse() override {}
    void load_translations() override {}
    std::vector<std::string> set_fallback_fonts(std::span<const orvel::FallbackFont>) override { return {}; }

private:
    WalkDevice _d;
    engine::InputMap _fallback; // without an engine::Input nobody reads the map
};

// A Game on this platform with the default settings and its bindings in the input map of the
// running engine::Input (make that first).
std::unique_ptr<orvel::Game> make_walk_game(const WalkDevice& device = {});

} // namespace walk

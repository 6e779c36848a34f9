// What Game asks of the device and what it pushes into the engine.
//
// Game never calls the window, mixer or renderer directly: it asks this seam, so its settings
// logic runs headless under tests with a fake device. The program uses the engine implementation
// (engine_platform.cpp), which forwards to the engine modules.
//
// Graphics settings travel as the renderer's own engine::RenderSettings: Game reads the settings in
// force (render_settings), changes what its settings decide and pushes the whole record back, so
// every field the game does not decide keeps the renderer's own value.
#pragma once

#include "engine/render/renderer.h"

#include <cstdint>
#include <glm/vec2.hpp>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class InputMap;
} // namespace engine

namespace orvel {

// Every display, sound and graphics state that apply_settings decides, pushed in one piece.
struct PlatformSettings {
    float master_volume_db = 0.0f;
    bool fullscreen = false;
    int fps_cap = 0;        // images per second, 0 = none
    bool unlimited = false; // no wait for the display's refresh either (the "Unlimited" rate)
    bool vsync = true;
    float content_scale = 1.0f;
    // The main window's 3D view: render scale and upscaler, anti-aliasing, anisotropy, the sun's
    // shadow atlas and filter; the other fields as render_settings() gave them.
    engine::RenderSettings render;
    // 3D resolution of the reduced-resolution views (ScaledView) as a share of the window's:
    // render_scale within VIEW_SCALE_MIN..VIEW_SCALE_MAX. Game's own views read it; the
    // platform has nothing to do with it.
    float view_scale = 1.0f;
    static constexpr float VIEW_SCALE_MIN = 0.4f;
    static constexpr float VIEW_SCALE_MAX = 1.0f;
};

// A fallback font for one language family.
struct FallbackFont {
    std::string_view prefix; // language part of a locale: "zh", "ja", "ko"
    std::string_view path;   // resource path of the font file; a build may leave it out
    int system_face = -1;    // face of the system's CJK collection used when the file is absent
};

class GamePlatform {
public:
    virtual ~GamePlatform() = default;

    // Device queries
    virtual bool is_mobile() const = 0;       // the platform feature "mobile"
    virtual bool mobile_renderer() const = 0; // the mobile renderer profile runs
    virtual bool web_on_mobile() const { return false; }
    virtual std::string adapter_name() const = 0;
    virtual uint64_t memory_bytes() const = 0; // 0 when unknown
    virtual double refresh_rate() const = 0;   // Hz, 0 when unknown
    virtual int screen_height_px() const = 0;
    virtual double screen_dpi() const = 0; // 0 when unknown
    virtual int window_height_px() const = 0;
    // Where settings.cfg lives.
    virtual std::string settings_path() const = 0;

    // The input map Game rebuilds from its bindings.
    virtual engine::InputMap& input_map() = 0;

    // The renderer's settings in force (the renderer's defaults when there is none).
    virtual engine::RenderSettings render_settings() const = 0;

    // Pushes
    virtual void push(const PlatformSettings& s) = 0;
    virtual void vibrate(int ms, float amplitude) = 0;
    // Shows the mouse pointer and lets it move freely.
    virtual void show_mouse() = 0;
    // Builds, ahead of their first draw, the shader programs that drawing `view` needs for every
    // material now in its world (the world's warm-up). The number built; 0 without a renderer.
    virtual uint32_t warm_up_shaders(engine::Viewport& /*view*/) { return 0; }

    // Text
    // Reads the translation catalogues the program ships (once, at start).
    virtual void load_translations() = 0;
    // Loads each of the fonts that exists, in this order, and makes them the fallback list of the
    // interface's default font, closed by the symbol face. Returns the files it loaded.
    virtual std::vector<std::string> set_fallback_fonts(std::span<const FallbackFont> fonts) = 0;
};

// The platform of the running program: engine modules and the user data folder.
// `renderer` (may be null: tools without a window) takes the graphics part of every push.
std::unique_ptr<GamePlatform> make_engine_platform(engine::Renderer* renderer = nullptr);

} // namespace orvel

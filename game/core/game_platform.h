// What Game asks of the device and what it pushes into the engine.
//
// Game never calls the window, mixer or renderer directly: it asks this seam, so its settings
// logic runs headless under tests with a fake device. The program uses the engine implementation
// (engine_platform.cpp), which forwards to the engine modules.
#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class InputMap;
class Renderer;
struct RenderSettings;
} // namespace engine

namespace orvel {

enum class ShadowFilter { Hard, SoftLow, SoftMedium };
enum class Upscale { Bilinear, Fsr };

// Every display, sound and graphics state that apply_settings decides, pushed in one piece.
struct PlatformSettings {
    float master_volume_db = 0.0f;
    bool fullscreen = false;
    int fps_cap = 0;        // images per second, 0 = none
    bool unlimited = false; // no wait for the display's refresh either (the "Unlimited" rate)
    bool vsync = true;
    float content_scale = 1.0f;
    float render_scale = 1.0f; // 3D resolution scale of the main window
    Upscale upscale = Upscale::Bilinear;
    float fsr_sharpness = 0.2f; // 0 = sharpest
    int msaa = 0;               // samples: 0, 2 or 4
    bool fxaa = false;
    bool taa = false;
    int anisotropy = 1;      // 1 = off, 16 = 16x
    int shadow_atlas = 4096; // texels square
    bool shadow_16bit = true;
    ShadowFilter shadow_filter = ShadowFilter::SoftMedium;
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

    // Pushes
    virtual void push(const PlatformSettings& s) = 0;
    virtual void vibrate(int ms, float amplitude) = 0;
    // Shows the mouse pointer and lets it move freely.
    virtual void show_mouse() = 0;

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

// The graphics part of a push as the renderer's settings: render scale and upscaler, MSAA, FXAA,
// TAA, anisotropy, the sun's shadow atlas and its filter. Everything else in `out` is kept.
void apply_render_settings(const PlatformSettings& s, engine::RenderSettings& out);

} // namespace orvel

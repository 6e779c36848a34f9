// The platform of the running program: Game's queries and pushes, forwarded to the engine.
//
// The mixer's master volume and the renderer's graphics settings are set on every push.
#include "engine/app/app.h"
#include "engine/audio/audio_server.h"
#include "engine/core/paths.h"
#include "engine/input/input.h"
#include "engine/input/input_map.h"
#include "engine/io/user_data.h"
#include "engine/os/os.h"
#include "engine/os/os_backend.h"
#include "engine/render/renderer.h"
#include "engine/text/translator.h"
#include "engine/ui/default_fonts.h"
#include "engine/ui/font.h"
#include "engine/ui/font_face.h"
#include "game/core/game_platform.h"

#include <filesystem>
#include <map>
#include <memory>

namespace orvel {

namespace {

class EnginePlatform : public GamePlatform {
public:
    explicit EnginePlatform(engine::Renderer* renderer) : _renderer(renderer) {}
    bool is_mobile() const override { return engine::is_mobile(); }
    bool mobile_renderer() const override {
#ifdef ORVEL_MOBILE_PROFILE
        return true;
#else
        return false;
#endif
    }
    std::string adapter_name() const override {
        return engine::os().adapter_name();
    }
    uint64_t memory_bytes() const override {
        return engine::physical_memory_bytes();
    }
    double refresh_rate() const override {
        return engine::os().refresh_rate();
    }
    int screen_height_px() const override {
        return engine::os().screen_size().y;
    }
    double screen_dpi() const override {
        return engine::os().screen_dpi();
    }
    int window_height_px() const override {
        int h = engine::os().window_size().y;
        return h > 0 ? h : 720;
    }
    std::string settings_path() const override {
        engine::ensure_user_data_dir();
        return engine::user_data_path("settings.cfg");
    }
    engine::RenderSettings render_settings() const override {
        return _renderer ? _renderer->settings() : engine::RenderSettings{};
    }
    engine::InputMap& input_map() override {
        if (engine::Input* in = engine::Input::current()) return in->map();
        return _fallback_map; // no input device yet (tools): a map nobody reads
    }
    void push(const PlatformSettings& s) override {
        engine::OsBackend& os = engine::os();
        if (os.has_window() && os.is_fullscreen() != s.fullscreen) os.set_fullscreen(s.fullscreen);
        // The app keeps v-sync as wanted: where the swap cannot wait for the display, its loop does.
        if (engine::App* app = engine::App::current()) {
            app->set_vsync(s.vsync);
            app->set_unlimited(s.unlimited);
        } else if (os.has_window()) {
            os.set_vsync(s.vsync);
        }
        engine::set_max_fps(s.fps_cap);
        if (engine::AudioServer* audio = engine::AudioServer::current())
            audio->set_bus_volume_db(engine::AudioServer::MASTER_BUS, s.master_volume_db);
        engine::set_content_scale(s.content_scale);
        if (_renderer) _renderer->settings() = s.render;
    }
    void vibrate(int ms, float amplitude) override {
        if (engine::Input* in = engine::Input::current()) in->vibrate(ms, amplitude);
    }
    void show_mouse() override {
        if (engine::Input* in = engine::Input::current()) in->set_mouse_mode(engine::MouseMode::Visible);
    }
    uint32_t warm_up_shaders(engine::Viewport& view) override {
        return _renderer ? _renderer->warm_up(view) : 0;
    }
    void load_translations() override {
        engine::translator().load_folder(engine::resource_path("assets/translations"));
    }
    std::vector<std::string> set_fallback_fonts(std::span<const FallbackFont> fonts) override {
        std::vector<std::shared_ptr<engine::FontFace>> faces;
        std::vector<std::string> loaded;
        for (const FallbackFont& f : fonts) {
            if (std::shared_ptr<engine::FontFace> face = _face(f)) {
                loaded.push_back(face->path() +
                                 (face->face_index() ? "#" + std::to_string(face->face_index()) : ""));
                faces.push_back(std::move(face));
            }
        }
        // Symbols none of the text faces has (the lock of a locked lobby) come from the last face.
        if (std::shared_ptr<engine::FontFace> symbols = engine::load_symbol_face()) {
            loaded.push_back(symbols->path());
            faces.push_back(std::move(symbols));
        }
        if (std::shared_ptr<engine::Font> font = engine::default_font())
            font->set_fallbacks(std::move(faces));
        return loaded;
    }

private:
    // The shipped file (source tree or build assets), else the system's face for that language.
    // Faces are loaded once; a language switch only reorders them.
    std::shared_ptr<engine::FontFace> _face(const FallbackFont& f) {
        auto it = _faces.find(f.prefix);
        if (it != _faces.end()) return it->second;
        std::shared_ptr<engine::FontFace> face;
        std::string file = engine::find_font_file(std::filesystem::path(f.path).filename().string());
        if (!file.empty()) face = engine::FontFace::load(file);
        if (!face && f.system_face >= 0) face = engine::load_system_cjk_face(engine::CjkFace(f.system_face));
        _faces.emplace(f.prefix, face);
        return face;
    }

    engine::InputMap _fallback_map;
    engine::Renderer* _renderer = nullptr;
    std::map<std::string_view, std::shared_ptr<engine::FontFace>> _faces; // by prefix; null = none
};

} // namespace

std::unique_ptr<GamePlatform> make_engine_platform(engine::Renderer* renderer) {
    return std::make_unique<EnginePlatform>(renderer);
}

} // namespace orvel

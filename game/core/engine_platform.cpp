// The platform of the running program: Game's queries and pushes, forwarded to the engine.
//
// Render and mixer settings are held here until the renderer and the mixer take them
// (PlatformSettings is kept whole, so they can read the last one pushed).
#include <memory>

#include "engine/audio/audio_server.h"
#include "engine/input/input.h"
#include "engine/input/input_map.h"
#include "engine/io/user_data.h"
#include "engine/os/os.h"
#include "engine/os/os_backend.h"
#include "game/core/game_platform.h"

namespace orvel {

namespace {

class EnginePlatform : public GamePlatform {
public:
    bool is_mobile() const override { return engine::is_mobile(); }
    bool mobile_renderer() const override {
#ifdef ORVEL_MOBILE_PROFILE
        return true;
#else
        return false;
#endif
    }
    std::string adapter_name() const override { return engine::os().adapter_name(); }
    uint64_t memory_bytes() const override { return engine::physical_memory_bytes(); }
    double refresh_rate() const override { return engine::os().refresh_rate(); }
    int screen_height_px() const override { return engine::os().screen_size().y; }
    double screen_dpi() const override { return engine::os().screen_dpi(); }
    int window_height_px() const override {
        int h = engine::os().window_size().y;
        return h > 0 ? h : 720;
    }
    std::string settings_path() const override {
        engine::ensure_user_data_dir();
        return engine::user_data_path("settings.cfg");
    }
    engine::InputMap& input_map() override {
        if (engine::Input* in = engine::Input::current()) return in->map();
        return _fallback_map; // no input device yet (tools): a map nobody reads
    }
    void push(const PlatformSettings& s) override {
        engine::OsBackend& os = engine::os();
        if (os.has_window() && os.is_fullscreen() != s.fullscreen) os.set_fullscreen(s.fullscreen);
        if (os.has_window()) os.set_vsync(s.vsync);
        engine::set_max_fps(s.fps_cap);
        if (engine::AudioServer* audio = engine::AudioServer::current())
            audio->set_bus_volume_db(engine::AudioServer::MASTER_BUS, s.master_volume_db);
        engine::set_content_scale(s.content_scale);
    }
    void vibrate(int ms, float amplitude) override {
        if (engine::Input* in = engine::Input::current()) in->vibrate(ms, amplitude);
    }

private:
    engine::InputMap _fallback_map;
};

} // namespace

std::unique_ptr<GamePlatform> make_engine_platform() { return std::make_unique<EnginePlatform>(); }

} // namespace orvel

// A device for Game's tests: answers from plain fields, records what Game pushes, keeps the
// settings file in a fresh temporary folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/input/input_map.h"
#include "game/core/game.h"

// The test and the platform share this one object: a field changed after the game is built shows
// in the next answer, and what the game pushes can be read back here.
struct FakeDevice {
    bool mobile = false;
    bool mobile_renderer = false;
    std::string adapter = "llvmpipe";
    // 8 GiB in bytes. The shift needs the 64-bit literal, as the result does not fit in 32 bits.
    uint64_t memory = 8ull << 30;
    double refresh = 60;
    int screen_h = 1080;
    double dpi = 96;
    int window_h = 720;
    std::string dir;
    engine::InputMap map;
    std::vector<orvel::PlatformSettings> pushes;
    std::vector<std::pair<int, float>> vibrations;
};

class FakePlatform : public orvel::GamePlatform {
public:
    explicit FakePlatform(FakeDevice& d) : _d(d) {}
    bool is_mobile() const override { return _d.mobile; }
    bool mobile_renderer() const override { return _d.mobile_renderer; }
    std::string adapter_name() const override { return _d.adapter; }
    uint64_t memory_bytes() const override { return _d.memory; }
    double refresh_rate() const override { return _d.refresh; }
    int screen_height_px() const override { return _d.screen_h; }
    double screen_dpi() const override { return _d.dpi; }
    int window_height_px() const override { return _d.window_h; }
    std::string settings_path() const override { return _d.dir + "/settings.cfg"; }
    engine::InputMap& input_map() override { return _d.map; }
    void push(const orvel::PlatformSettings& s) override { _d.pushes.push_back(s); }
    void vibrate(int ms, float amp) override { _d.vibrations.emplace_back(ms, amp); }

private:
    // Borrowed, not owned: the device has to outlive the platform and the game that holds it, so
    // declare it before the game.
    FakeDevice& _d;
};

// A fresh folder per test, removed afterwards.
struct TempDir {
    std::string path;
    // mkdtemp overwrites the six X characters in place, which is why the template is a writable
    // string and not a literal.
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "orvel_game_XXXXXX").string();
        path = mkdtemp(tmpl.data());
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

// The game takes ownership of the platform; the caller keeps the device.
inline std::unique_ptr<orvel::Game> make_game(FakeDevice& d) {
    return std::make_unique<orvel::Game>(std::make_unique<FakePlatform>(d));
}

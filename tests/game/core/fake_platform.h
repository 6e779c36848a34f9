// A device for Game's tests: answers from plain fields, records what Game pushes, keeps the
// settings file in a fresh temporary folder.
#pragma once

#include "engine/input/input_map.h"
#include "game/core/game.h"

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

// Holds the state of the device apart from the platform object, because Game takes ownership of
// that object. A test keeps this struct, changes a field between two calls, and Game sees the new
// value the next time it asks.
struct FakeDevice {
    bool mobile = false;
    bool mobile_renderer = false;
    std::string adapter = "llvmpipe";
    // The ull suffix makes the shift 64 bits wide; 8 GiB does not fit in a 32-bit int.
    uint64_t memory = 8ull << 30;
    double refresh = 60;
    int screen_h = 1080;
    double dpi = 96;
    int window_h = 720;
    std::string dir;
    engine::InputMap map;
    engine::RenderSettings render; // the "renderer's" settings: read by Game, replaced by each push
    std::vector<orvel::PlatformSettings> pushes;
    // Each entry is the duration in milliseconds and the amplitude.
    std::vector<std::pair<int, float>> vibrations;
    std::set<std::string> fonts_present = {"zh", "ja", "ko"}; // fallback fonts that "exist", by prefix
    std::vector<std::string> calls;                           // what Game asked, in order (see FakePlatform)
};

// Answers Game from a FakeDevice it does not own. The simple getters leave no trace in calls, so a
// test of the order sees just the requests that are logged there.
class FakePlatform : public orvel::GamePlatform {
public:
    explicit FakePlatform(FakeDevice& d) : _d(d) {}
    bool is_mobile() const override { return _d.mobile; }
    bool mobile_renderer() const override { return _d.mobile_renderer; }
    // A const method can still log, since constness does not reach through the reference to the
    // device.
    std::string adapter_name() const override {
        _d.calls.push_back("adapter_name");
        return _d.adapter;
    }
    uint64_t memory_bytes() const override { return _d.memory; }
    double refresh_rate() const override { return _d.refresh; }
    int screen_height_px() const override { return _d.screen_h; }
    double screen_dpi() const override { return _d.dpi; }
    int window_height_px() const override { return _d.window_h; }
    std::string settings_path() const override {
        _d.calls.push_back("settings_path");
        return _d.dir + "/settings.cfg";
    }
    engine::InputMap& input_map() override {
        _d.calls.push_back("input_map");
        return _d.map;
    }
    engine::RenderSettings render_settings() const override { return _d.render; }
    void push(const orvel::PlatformSettings& s) override {
        _d.calls.push_back("push");
        _d.pushes.push_back(s);
        // Feeds the push back, so the next render_settings call returns what was last applied.
        _d.render = s.render;
    }
    void vibrate(int ms, float amp) override { _d.vibrations.emplace_back(ms, amp); }
    void show_mouse() override { _d.calls.push_back("show_mouse"); }
    void load_translations() override { _d.calls.push_back("load_translations"); }
    // Logs one entry that names the accepted fonts in the order given, such as "fonts zh ja", or
    // just "fonts" when none is present. The paths returned are those of the same fonts.
    std::vector<std::string> set_fallback_fonts(std::span<const orvel::FallbackFont> fonts) override {
        std::string call = "fonts";
        std::vector<std::string> loaded;
        for (const orvel::FallbackFont& f : fonts) {
            if (!_d.fonts_present.count(std::string(f.prefix))) continue;
            call += " " + std::string(f.prefix);
            loaded.emplace_back(f.path);
        }
        _d.calls.push_back(call);
        return loaded;
    }

private:
    FakeDevice& _d;
};

// A fresh folder per test, removed afterwards.
struct TempDir {
    std::string path;
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "orvel_game_XXXXXX").string();
        // mkdtemp replaces the X characters in the buffer itself, so it needs a writable string.
        // It returns a pointer into that buffer, which path copies before the local string ends.
        path = mkdtemp(tmpl.data());
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

// The Game keeps a reference to the device through its platform, so the device must be declared
// first and outlive it.
inline std::unique_ptr<orvel::Game> make_game(FakeDevice& d) {
    return std::make_unique<orvel::Game>(std::make_unique<FakePlatform>(d));
}

// Game: the one global object of game state.
//
// Every user setting is a plain member named like its key in settings.cfg (game_settings_list.h);
// code that changes one writes the member, then calls apply_settings() and save_settings(). Game
// also owns the input bindings, the graphics presets and phone tiers, and the device queries the
// rest of the game asks (touch_active, mobile_renderer, ui_factor, fps_cap, view_shrink, ...).
//
// Sections of the implementation:
//   game_settings.cpp  the settings table, load, save, reset and migrations
//   game_input.cpp     actions, default bindings, rebinding and the input map
//   game_display.cpp   presets, phone tiers, apply_settings and the device queries
//
// Threading: main thread only. Game lives under the tree's root from start to exit and keeps
// running while the tree is paused.
#pragma once

#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/color.h"
#include "engine/core/input_event.h"
#include "engine/core/signal.h"
#include "engine/core/variant.h"
#include "engine/scene/node.h"
#include "game/core/game_platform.h"
#include "game/core/game_settings_list.h"
#include "game/core/game_tables.h"

namespace orvel {

namespace Quality {
enum : int { LOW = 0, MEDIUM = 1, HIGH = 2, CUSTOM = 3 };
}
namespace AA {
enum : int { OFF = 0, FXAA = 1, MSAA_2X = 2, MSAA_4X = 3, TAA = 4 };
}
namespace TouchMode {
enum : int { AUTO = 0, ON = 1, OFF = 2 };
}
namespace Gyro {
enum : int { OFF = 0, AIMING = 1, ALWAYS = 2 };
}

enum class TextureFilter { Nearest, NearestMipmaps, NearestMipmapsAnisotropic };

// One key or mouse-button binding, or none. Stored as {"key": code}, {"mouse": index} or {}.
struct Binding {
    enum class Kind { None, Key, Mouse };
    Kind kind = Kind::None;
    int code = 0; // engine::Key value or mouse button index

    static Binding key(engine::Key k) { return {Kind::Key, int(k)}; }
    static Binding mouse(int button) { return {Kind::Mouse, button}; }
    bool empty() const { return kind == Kind::None; }
    bool operator==(const Binding&) const = default;

    engine::Variant to_variant() const;
    // A record with "mouse" is a mouse binding (it wins over "key"); one with a whole-number "key"
    // is a key binding; anything else is unbound.
    static Binding from_variant(const engine::Variant& v);
};

struct ActionInfo {
    std::string_view name;
    std::string_view label; // English, translated at display
};

// One row of a graphics preset.
struct Preset {
    double render_scale;
    int aa, shadows, texture_quality;
    bool ssao, bloom, volumetric;
    double draw_distance, sharpness, vignette;
    bool fog;
    int details;
};

struct SettingInfo {
    std::string_view name;
    std::string_view section;
};

class Game : public engine::Node, public GameTables {
public:
    static constexpr int GRAPHICS_REV = 5;
    static constexpr int TOUCH_LAYOUT_REV = 3;
    static constexpr std::array<double, 4> UI_SCALES = {0.0, 1.0, 1.25, 1.5};
    static constexpr std::array<int, 6> FPS_LIMITS = {0, 30, 60, 90, 120, -1};
    static const std::array<ActionInfo, 27> ACTIONS;
    static const std::array<std::string_view, 20> KEY_NAMES;
    static const std::array<Preset, 3> PRESETS;        // LOW, MEDIUM, HIGH on desktops
    static const std::array<Preset, 3> PRESETS_MOBILE; // the same on phones
    static constexpr std::string_view SETTINGS_FILE = "settings.cfg";

    explicit Game(std::unique_ptr<GamePlatform> platform);
    ~Game() override;
    const char* type_name() const override { return "Game"; }

    // The running Game, or nullptr.
    static Game* get();

    // --- Settings (one member per key) ---
#define ORVEL_DECLARE_SETTING(section, type, name, desktop, phone, check) type name = desktop;
    ORVEL_SETTINGS(ORVEL_DECLARE_SETTING)
#undef ORVEL_DECLARE_SETTING
    engine::Dictionary bindings; // action name -> Binding record

    // The 84 settings with their sections, in file order.
    static std::span<const SettingInfo> saved();
    static const SettingInfo* find_setting(std::string_view name);
    // Names of the settings that have a reset value (30).
    static std::span<const std::string_view> defaults_keys();
    static bool has_default(std::string_view name);
    // A setting as a value, and back (type-checked and range-checked like a loaded value).
    engine::Variant get_setting(std::string_view name) const;
    bool set_setting(std::string_view name, const engine::Variant& value);

    // Reads settings.cfg into the members (once, at start).
    void load_settings();
    // Writes every member to settings.cfg, replacing it atomically; a failure is silent.
    void save_settings();
    // Gives each named setting its reset value, then applies and saves once.
    void reset_keys(std::span<const std::string_view> keys);
    void reset_keys(std::initializer_list<std::string_view> keys) {
        reset_keys(std::span<const std::string_view>(keys.begin(), keys.size()));
    }

    // --- Bindings ---
    static Binding default_binding(std::string_view action);
    static engine::Dictionary default_bindings();
    static engine::InputEvent event_for(const Binding& b);
    static std::string binding_name(const Binding& b);
    Binding binding_of(std::string_view action) const;
    void rebind(std::string_view action, const Binding& b);
    void reset_bindings();
    void apply_bindings();

    // --- Display, graphics and device ---
    void apply_settings();
    void apply_preset(int q);
    int phone_tier() const;
    static int tier_for(std::string_view gpu_name, double ram_gb);
    TextureFilter texture_filter() const;
    int view_shrink(int px) const;
    double ui_factor() const;
    int fps_cap() const;
    bool mobile_renderer() const { return _platform->mobile_renderer(); }
    bool touch_active() const;
    bool is_mobile() const { return _platform->is_mobile(); }
    void buzz(int ms, float amplitude = 0.4f);
    // The global keys: F11, or Alt+Enter, toggles fullscreen on desktops. True when consumed.
    bool handle_global_key(engine::InputEvent& ev);

    GamePlatform& platform() { return *_platform; }
    const PlatformSettings& last_pushed() const { return _last_pushed; }

    // --- Signals ---
    engine::Signal<> settings_changed;
    engine::Signal<> account_changed;
    engine::Signal<> language_changed;
    engine::Signal<std::string> unlocked;

private:
    void _apply_phone_start_values();
    void _load_value(const SettingInfo& info, const engine::Variant& v);

    std::unique_ptr<GamePlatform> _platform;
    PlatformSettings _last_pushed;
    bool _pause_action_created = false;
};

} // namespace orvel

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
//   game_account.cpp   the account mirror, unlocks and shop requests
//   game_crosshair.cpp the crosshair tables, its colour and the share code
//   game_start.cpp     start-up, platform notifications, scene changes and the screen fade
//   game_language.cpp  interface languages, fallback fonts and texts from the server
//
// Threading: main thread only. Game lives under the tree's root from start to exit and keeps
// running while the tree is paused.
#pragma once

#include "engine/core/color.h"
#include "engine/core/input_event.h"
#include "engine/core/signal.h"
#include "engine/core/variant.h"
#include "engine/render/texture.h"
#include "engine/scene/node.h"
#include "game/core/game_colors.h"
#include "game/core/game_platform.h"
#include "game/core/game_settings_list.h"
#include "game/core/game_tables.h"
#include "game/core/server_requests.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class ColorRect;
class Tween;
} // namespace engine

namespace engine {
class Font;
class Theme;
} // namespace engine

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

namespace CrosshairStyle {
enum : int { CROSS = 0, T_SHAPE = 1, DOT = 2, CIRCLE = 3, OFF = 4, CROSS_AND_CIRCLE = 5 };
}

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

struct CrosshairColor {
    std::string_view name; // English, translated at display
    engine::Color color;   // the last row ("Custom") stands for ch_custom
};

struct LanguageChoice {
    std::string_view code; // locale code; "" follows the system's language
    std::string_view name; // the language's own name ("System" is translated at display)
};

// A scene that answers the platform's back request itself (the main menu).
class BackHandler {
public:
    virtual ~BackHandler() = default;
    // True when the request was consumed; false ends the program.
    virtual bool go_back() = 0;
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
    static const std::array<std::string_view, 6> CROSSHAIR_STYLES;                  // by crosshair_style
    static constexpr std::array<int, 6> CROSSHAIR_STYLE_ORDER = {0, 1, 5, 3, 2, 4}; // as the panel lists them
    static const std::array<CrosshairColor, 9> CROSSHAIR_COLORS;                    // by ch_color
    static constexpr std::string_view CROSSHAIR_CODE_PREFIX = "OVCH-";
    static constexpr int CROSSHAIR_CODE_VERSION = 1;
    static constexpr std::string_view MENU_SCENE = "scenes/main_menu.json";
    static constexpr std::string_view WORLD_SCENE = "scenes/world.json";
    static constexpr int FADE_LAYER = 120;                 // above every other canvas layer (the HUD uses 2)
    static constexpr double FADE_TIME = 0.6;               // seconds from black to clear
    static const std::array<LanguageChoice, 14> LANGUAGES; // the settings panel's order
    static const std::array<FallbackFont, 3> CJK_FONTS;    // default order: Chinese, Japanese, Korean

    explicit Game(std::unique_ptr<GamePlatform> platform);
    ~Game() override;
    const char* type_name() const override { return "Game"; }
    // The start-up: settings, language, bindings, display, the fade layer and the tree's rules.
    void on_enter_tree() override;

    // The running Game, or nullptr.
    static Game* current();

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
    engine::TextureFilter texture_filter() const; // of palette materials made from now on
    int view_shrink(int px) const;
    double ui_factor() const;
    int fps_cap() const;
    bool mobile_renderer() const {
        return _platform->mobile_renderer();
    }
    bool touch_active() const;
    bool is_mobile() const {
        return _platform->is_mobile();
    }
    void buzz(int ms, float amplitude = 0.4f);
    // The global keys: F11, or Alt+Enter, toggles fullscreen on desktops. True when consumed.
    bool handle_global_key(engine::InputEvent& ev);

    // --- Start-up, scenes and the fade ---
    std::string mode = "menu";    // "online" while a server match runs
    engine::Dictionary net_rules; // the last match's rules, for the match client
    engine::Dictionary lobby;     // the running match's setup, written by the match client

    // Unpauses, shows the pointer, covers the screen and loads the main menu.
    void go_to_menu();
    // Unpauses, emits online_starting (the world's sound comes back up), clears the cover and
    // loads the world scene.
    void start_online();
    // Ends the program at the end of this frame; saves nothing (every change was saved already).
    void quit();
    // Fades the black cover out over time x its opacity, replacing a running fade.
    void fade_in(double time = FADE_TIME);
    // The cover's opacity: 1 at start and after go_to_menu, 0 when clear.
    float fade_opacity() const;
    // The full-screen cover (null before start-up).
    engine::ColorRect* fade_rect() const;
    // Close, background and back requests of the platform; true when consumed.
    bool handle_notification(engine::InputEvent& ev);

    // --- Language and server texts ---
    // Sets the locale from `language` ("" = the system's) and orders the CJK fallback fonts.
    void apply_language();
    // Stores a language choice, applies and saves it, then emits language_changed.
    void set_language(std::string_view code);
    // The fallback fonts the last apply_language loaded, in order.
    const std::vector<std::string>& fallback_fonts() const {
        return _fallback_fonts;
    }
    // The display form of a text from the server: translated, with a removal reason or a trailing
    // factor ("x1.5") kept as it came. Server text is never used as a template.
    static std::string server_text(std::string_view text);
    // The display form of a server error with its code.
    static std::string server_error(std::string_view code, std::string_view text);

    // --- Crosshair ---
    // The colour of ch_color (clamped into the table); the last row is ch_custom.
    engine::Color crosshair_color() const;
    // The crosshair settings as a share code: "OVCH-" and 22 characters of URL-safe Base64.
    // Settings outside the ranges a code can carry are clamped into them first.
    std::string crosshair_code() const;
    // Reads a share code (blanks around it allowed) into the settings, then applies and saves
    // them. False, with nothing changed, when the code is malformed.
    bool apply_crosshair_code(std::string_view code);

    // --- Account mirror ---
    // The server's last account record and the members copied from it. The client never changes
    // them itself: buying and equipping are requests, answered by the next record.
    engine::Dictionary account; // the record as it came; empty when signed out
    int credits = 0;
    std::vector<std::string> owned_guns;                         // the pistol is owned always
    std::vector<std::string> gun_skins_owned;                    // "factory" is owned always
    std::map<std::string, std::string, std::less<>> gun_skin;    // gun id -> gun skin id
    std::map<std::string, std::string, std::less<>> knife_skins; // melee id -> knife skin id
    std::string melee = "fists";                                 // as the record says, unchecked
    std::string loadout_sidearm = "pistol";
    std::string loadout_primary; // "" = no primary
    int total_kills = 0;
    int total_headshots = 0;
    int matches_won = 0;
    int account_best_wave = 0;
    std::map<std::string, int, std::less<>> account_waves; // map id -> best survival wave

    // Replaces the mirror with a record from the server, announces every melee weapon and knife
    // skin it newly unlocks (`unlocked`, melee weapons first), then emits `account_changed`.
    // Fields that are missing or of the wrong type take their defaults.
    void apply_account(const engine::Dictionary& acc);
    // An account is held and the connection is online.
    bool signed_in() const;
    // Progress towards a need kind: "kills", "headshots", "wins", "wave" (0 unless signed in).
    int progress_value(std::string_view kind) const;
    bool is_unlocked(const UnlockNeed& need) const;
    // The unlock condition with progress capped at the amount: "10 kills (7/10)".
    std::string need_text(const UnlockNeed& need) const;
    // Best survival wave on a map while signed in, else 0.
    int best_wave_on(std::string_view map) const;
    // Requests to the server; nothing changes here until its answer arrives.
    void equip(std::string_view slot, std::string_view item);
    void buy(std::string_view item);
    bool owns_gun(std::string_view id) const;
    bool owns_gun_skin(std::string_view id) const;
    // The catalogue price of a gun in credits, 0 when it has none or the id is not in the catalogue.
    static int gun_price(std::string_view id);
    // The sidearm when it is a sidearm and owned, else "pistol".
    std::string equipped_sidearm() const;
    // The starting primary when it is a primary and owned, else "" (none).
    std::string equipped_starter() const;
    // The melee weapon when it is a melee row whose need is met, else "fists".
    std::string equipped_melee() const;
    // The knife skin equipped on a melee weapon if unlocked, else the "standard" row.
    const KnifeSkin& skin_for(std::string_view melee_id) const;
    // The gun skin equipped on a gun ("factory" when none or unknown).
    const GunSkin& gun_skin_def(std::string_view gun) const;
    // Kills and wins are counted by the server and arrive with the next account.
    void add_kill(bool /*headshot*/) {}
    void add_win() {}
    // The connection that carries requests; it clears itself before it goes. Null = offline.
    void set_server(ServerRequests* server) {
        _server = server;
    }
    ServerRequests* server() const {
        return _server;
    }

    GamePlatform& platform() {
        return *_platform;
    }
    const PlatformSettings& last_pushed() const {
        return _last_pushed;
    }

    // --- The interface theme (built by install_theme of game/interface before the first screen) ---
    static constexpr engine::Color ACCENT = colors::ACCENT;
    static constexpr engine::Color INK = colors::INK;
    static constexpr engine::Color MUTED = colors::MUTED;
    static constexpr engine::Color FAINT = colors::FAINT;
    static constexpr engine::Color SURFACE = colors::SURFACE;
    static constexpr engine::Color RAISED = colors::RAISED;
    static constexpr engine::Color LINE = colors::LINE;
    static constexpr engine::Color GOOD = colors::GOOD;
    static constexpr engine::Color BAD = colors::BAD;
    static constexpr engine::Color BLUE_TEAM = colors::BLUE_TEAM;
    static constexpr engine::Color RED_TEAM = colors::RED_TEAM;
    static constexpr engine::Color CT_COLOR = colors::CT_COLOR;
    static constexpr engine::Color T_COLOR = colors::T_COLOR;
    std::shared_ptr<engine::Theme> theme;     // every screen sets it on its root control
    std::shared_ptr<engine::Font> title_font; // bold and widely spaced

    // --- Signals ---
    engine::Signal<> settings_changed;
    engine::Signal<> account_changed;
    engine::Signal<> language_changed;
    engine::Signal<std::string> unlocked;
    engine::Signal<> online_starting; // start_online, before the world scene loads

private:
    void _apply_phone_start_values();
    void _render_settings(engine::RenderSettings& r) const;

    void _build_fade();
    void _stop_fade();
    void _set_fade(float opacity);
    void _back_request();

    std::unique_ptr<GamePlatform> _platform;
    ServerRequests* _server = nullptr;
    engine::WeakRef<engine::ColorRect> _fade;
    engine::WeakRef<engine::Tween> _fade_tween;
    std::vector<std::string> _fallback_fonts;
    bool _started = false;
    PlatformSettings _last_pushed;
    bool _pause_action_created = false;
};

} // namespace orvel

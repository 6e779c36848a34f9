// Weapon: the first-person weapon controller — the carried items and their ammunition, the held
// item's viewmodel (gun and knife models, procedural hands and forearms, flash), its per-update
// motion, and its actions (switching, firing, melee, grenade cooking, reloads, inspects).
//
// A node of the player scene (under the viewmodel camera), also made on its own by the item
// preview. When it enters the tree it builds the whole rig once; switching the held item only shows
// and hides pieces. Every action is a timeline of tweened pose members that `animate` composes into
// the drawn viewmodel; `animate` is the controller's only clock and its owner must call it every
// display update (the viewmodel is visible only while it is called).
//
// The catalogue's tables and queries come from WeaponCatalogue, so they read as Weapon::STATS...
//
// Threading: main thread only.
#pragma once

#include "engine/core/signal.h"
#include "engine/scene/node3d.h"
#include "game/core/weapon_catalogue.h"
#include "game/player/match_link.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Texture;
}

namespace orvel {

class Weapon : public engine::Node3D, public WeaponCatalogue {
public:
    // The weapon view's camera (the player's "ViewCamera"): it draws only VIEW_LAYER, with its own
    // depth, so walls never cut the gun. The rig is placed for this field of view.
    static constexpr double VIEW_CAMERA_FOV = 60.0;  // degrees, vertical
    static constexpr double VIEW_CAMERA_NEAR = 0.01; // metres

    Weapon();
    ~Weapon() override;
    const char* type_name() const override { return "Weapon"; }

    // --- Signals ---
    engine::Signal<int, int> ammo_changed;             // (mag, reserve) of the held item
    engine::Signal<const std::string&> weapon_changed; // the new held id
    engine::Signal<> loadout_changed;
    engine::Signal<> reloaded;
    engine::Signal<double> melee_impact;     // damage of the strike's hit moment
    engine::Signal<double> grenade_released; // seconds cooked

    // --- Inventory ---
    std::string kind = "pistol";        // the held item
    std::string sidearm = "pistol";     // the carried sidearm
    std::vector<std::string> primaries; // carried primaries in slot order
    int grenades = 0;                   // frags carried
    std::string locked_to;              // when set, the only item carried (a gun-game level)
    std::string melee_override;         // the match's melee item; empty = the account's
    double grenade_cooldown = 0;        // seconds until a frag may be drawn or cooked again
    bool infinite_ammo = false;         // set by the match client
    double fire_rate = 1.0;             // divides every shot interval; set by the match client
    double reload_scale = 1.0;          // multiplies reload durations; set by the match client
    engine::WeakRef<MatchLink> net;     // the match client, or none

    int mag() const;              // rounds in the held gun's magazine, 0 without an entry
    void set_mag(int rounds);     // changes an existing entry only
    int reserve() const;          // loose rounds of the held gun's calibre, 0 for other items
    void set_reserve(int rounds); // only when the held item has a calibre

    void setup_online(const std::vector<std::string>& primary_list, const std::string& secondary,
                      const std::string& melee, int grenade_count,
                      const std::map<std::string, int>& mag_counts,
                      const std::map<std::string, int>& reserve_counts, const std::string& hold, bool locked,
                      bool keep_pose = false);
    void sync_ammo(const std::map<std::string, int>& mag_counts,
                   const std::map<std::string, int>& reserve_counts);
    std::vector<std::string> slot_list() const;
    bool owns(const std::string& id) const;
    bool takes_automatically(const std::string& gun) const;

    // --- Held-item queries ---
    bool is_gun() const;
    bool is_knife() const;
    bool is_melee() const;
    bool is_scoped() const;
    std::string melee_kind() const; // melee_override, else the account's equipped melee item
    double melee_reach() const;
    double zoom_factor() const; // field-of-view factor at full aim, 1 for unscoped items
    double zoom_sens() const;   // 0.55 for scoped guns, 1 otherwise
    int pellets() const;
    double kick_scale() const;
    double move_factor() const;
    double damage_at(double distance) const;
    double hip_spread_deg = 2.0; // of the held item
    double ads_spread_deg = 2.0; // of the held item
    bool automatic = false;      // the held gun repeats while the trigger is held

    // --- State read by the player, the HUD and the match client ---
    bool busy = false; // a switch, swing, throw or draw runs
    bool reloading = false;
    bool inspecting = false;
    bool aiming = false; // set by the player every physics step
    bool last_melee_heavy = false;
    double cook_time = 0; // seconds cooked so far
    bool is_cooking() const;
    double reload_progress() const; // 0..1 while reloading, else 0
    double ads_amount() const;      // aim-down-sights blend 0..1
    double scope_amount() const;    // smoothstep(0.3, 0.95, ads) for scoped guns, else 0
    glm::vec3 scope_sway() const;   // extra camera rotation while scoped, radians
    double view_alpha() const;      // opacity of the weapon view (fades while a scope is raised)
    double spread() const;          // current crosshair spread, radians

    // --- Actions ---
    void select(const std::string& id);
    void cycle(int step);
    void select_primary();
    bool can_fire() const;
    double fire(bool moving); // spends the round; returns the cone's half-angle in radians
    void dry_fire();
    bool melee(bool heavy = false);
    void quick_melee();
    void quick_cook();
    void cook();
    void release();
    void start_reload();
    void cancel_reload();
    void inspect();

    // --- Motion ---
    // The per-update step the owner must call: timers, cooldowns, draw progress, sway, bob, pose.
    void animate(double delta, glm::vec2 look, glm::vec3 local_velocity, bool on_floor, bool sprinting,
                 bool sliding);
    void on_jump();
    void on_land(double strength);

    // Shows every piece of the rig for 0.1 s, then the held item again (the world's warm-up).
    void warm_up();
    // Puts every model's equipped skin back (on account_changed).
    void refresh_skins();
    // A new texture of the muzzle-flash star (8 x 8, white on transparent); the soldier uses it too.
    static std::shared_ptr<engine::Texture> flash_texture();

    // The held item at once, without a switch animation.
    void _apply_kind(const std::string& id);
    void _draw_knife();
    void _reset_pose();
    void _stop_inspect();
    std::map<std::string, engine::Node3D*> _knife_models; // knife id to its model node

protected:
    void on_enter_tree() override;

private:
    std::map<std::string, int> _mags;
    std::map<std::string, int> _reserve;
};

} // namespace orvel

// The weapon catalogue: every item a player can hold (18 guns, 3 knives, the fists and the frag).
//
// Fixed at build time and shared with the game server: the ids are spelled exactly as the server
// spells them, and a weapon's number on the wire is its position in the welcome's weapon list.
// Rows carry only the keys their kind of item has; the accessors give the documented default when
// a key is absent. Units: metres, seconds, hit points, credits; spread in degrees; rotations are
// Euler angles in radians applied z, then x, then y.
//
// Every id that comes from the server or a saved file is checked with has_stats() (or membership of
// GUNS, SIDEARMS, PRIMARIES, model_path) before a row is looked up.
#pragma once

#include "engine/core/color.h"

#include <array>
#include <glm/vec3.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvel {

// One row of the calibre table.
struct AmmoInfo {
    std::string_view key;  // "9mm", "556", ...
    std::string_view name; // display text (English source)
    int box;               // rounds of an ammo pickup given no amount
    int cap;               // most loose rounds of this calibre the starting loadout gives
    engine::Color color;   // tints the ammo pickup and its label
    std::string_view icon; // icon shown beside the held gun's ammunition
};

// One row of the weapon table. Optional members are keys that only some rows carry.
struct WeaponStats {
    std::string_view id;
    std::string_view name;
    std::optional<std::string_view> style; // "rifle", "pistol" or "knife"
    int tier = 0;                          // index into TIER_NAMES (guns)
    int price = 0;                         // credits; 0 when the row has none
    std::string_view ammo;                 // calibre key (guns)
    int mag = 0;                           // rounds (guns)
    double reload = 0;                     // seconds; per shell for shell guns
    bool auto_fire = false;                // "auto": holding the trigger repeats shots
    std::optional<std::string_view> sound; // shot sound name
    bool shells = false;                   // loads one shell at a time
    std::optional<double> cycle;           // metres of bolt travel after each shot
    std::optional<double> zoom;            // field-of-view factor at full aim (makes the gun scoped)
    std::optional<double> interval;        // seconds between shots; the fists' recovery
    double damage = 0;                     // hit points per pellet within range
    std::optional<int> pellets;
    double range = 0;                      // metres of full damage
    double far = 1;                        // damage factor from three times range on
    std::optional<double> hip, ads;        // degrees
    std::optional<double> kick, move;      // factors
    bool melee = false;                    // strikes instead of shooting (knives)
    double light = 0, heavy = 0;           // knife damage
    double light_time = 0, heavy_time = 0; // knife recovery
    std::optional<double> reach;           // melee ray length
    bool reverse = false;                  // held in reverse grip
    std::optional<glm::vec3> pivot;
    std::optional<double> slide;
    std::optional<std::string_view> hand;
    // Viewmodel placement
    glm::vec3 pos{0};
    std::optional<double> relief;
    std::optional<glm::vec3> rot;
    glm::vec3 rh{0}, lh{0}, rel{0}, lel{0};
    std::optional<glm::vec3> mag_hand, tilt, charge;

    std::string_view style_or_id() const { return style ? *style : id; }
    std::string_view sound_or(std::string_view def) const { return sound ? *sound : def; }
    int pellets_or_one() const { return pellets ? *pellets : 1; }
    double hip_deg() const { return hip ? *hip : 2.0; }
    double ads_deg() const { return ads ? *ads : 2.0; }
    double kick_scale() const { return kick ? *kick : 1.0; }
    double move_factor() const { return move ? *move : 1.0; }
    double reach_or_default() const { return reach ? *reach : 2.3; }
    bool is_gun() const;
    // Damage of one pellet at a distance in metres: full within range, falling linearly to
    // far * damage at three times range, flat beyond.
    double damage_at(double distance) const;
};

// The catalogue's constants and static queries. The weapon controller derives from it, so they read
// as Weapon::GUNS, Weapon::stats(id) and so on.
class WeaponCatalogue {
public:
    static constexpr int MAX_PRIMARIES = 2;
    static constexpr double GRENADE_COOLDOWN = 3.0; // seconds
    static constexpr double MAX_COOK = 2.6;         // seconds
    static constexpr double MELEE_DAMAGE = 55.0;
    static constexpr int VIEW_LAYER = 2; // render layer bit of first-person meshes
    static constexpr const char* MISSING_MODEL_WARNING = "Missing weapon model %s, using the rifle";

    static const std::array<std::string_view, 5> SIDEARMS;
    static const std::array<std::string_view, 13> PRIMARIES;
    static const std::array<std::string_view, 18> GUNS;
    static const std::array<std::string_view, 3> KNIVES;
    static const std::array<std::string_view, 3> TIER_NAMES;
    static const std::array<AmmoInfo, 7> AMMO;

    // All 23 rows, in catalogue order (sidearms, primaries, knives, fists, grenade).
    static std::span<const WeaponStats> all_stats();
    static bool has_stats(std::string_view id);
    // The row of an id, or nullptr for an id outside the catalogue.
    static const WeaponStats* stats(std::string_view id);
    static const AmmoInfo* ammo_info(std::string_view calibre);
    static bool is_gun_id(std::string_view id);
    static bool is_sidearm(std::string_view id);
    static bool is_primary(std::string_view id);
    static bool is_knife_id(std::string_view id);
    // Model file (relative to the resource root) of the 22 items that have one; empty otherwise.
    static std::string_view model_path(std::string_view id);
    // The row's style, else the id itself (an unknown id answers with itself too).
    static std::string_view style_of(std::string_view id);
    // The calibre of a gun; empty for anything else.
    static std::string_view ammo_type(std::string_view id);
    // Tier name for a tier index, clamped into the table.
    static std::string_view tier_name(int tier);
};

} // namespace orvel

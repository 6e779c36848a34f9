// The vocabulary tables of the game: maps, match modes, the gun-game ladder, melee weapons and
// their unlocks, knife and gun skins, rarities, shop sections, loadout names and collision layers.
//
// The server names maps, modes, weapons and skins by the same ids, so they are spelled exactly as
// here. Texts are English source texts; screens translate them when they show them. Game derives
// from GameTables, so these read as Game::MAPS, Game::mode_info(...) and so on.
#pragma once

#include "engine/core/color.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvel {

// What unlocks an item: nothing (kind empty), or reaching n of a kind.
struct UnlockNeed {
    std::string_view kind; // "", "kills", "headshots", "wins" or "wave"
    int n = 0;
    bool empty() const { return kind.empty(); }
};

struct MapInfo {
    std::string_view id, name, blurb, tags;
};

struct ModeInfo {
    std::string id; // may name a mode only the match client knows
    std::string name;
    bool solo = false;
    std::string blurb;
};

struct MeleeInfo {
    std::string_view id, name, blurb;
    UnlockNeed need;
};

// The look of one part of a skin: a palette name, or a colour with a glow energy (0 = no glow).
struct SkinPartSpec {
    std::string_view palette; // empty when the part is a colour
    engine::Color color;
    float glow = 0.0f;
    bool is_palette() const { return !palette.empty(); }
};

struct KnifeSkin {
    std::string_view id, name;
    int rarity = 0;
    UnlockNeed need;
    bool has_parts = false; // "standard" leaves the model's own materials
    SkinPartSpec blade, handle, guard, accent;
};

struct GunSkin {
    std::string_view id, name;
    int rarity = 0;
    int price = 0;
    bool has_parts = false; // "factory" leaves the model's own materials
    SkinPartSpec body, metal, grip, accent;
};

struct ShopSection {
    std::string_view name;      // upper-case heading
    std::string_view gun_class; // singular class label
    std::span<const std::string_view> guns;
};

struct LoadoutName {
    std::string_view id, name;
};

// The builder class that makes a map.
struct MapScript {
    std::string_view id, builder;
};

struct GameTables {
    static constexpr int LAYER_WORLD = 1;
    static constexpr int LAYER_PLAYER = 2;
    static constexpr int LAYER_ENEMY = 4;
    static constexpr int LAYER_DEBRIS = 8;

    static const std::array<MapInfo, 12> MAPS; // menu order; "yard" is the default
    static const std::array<ModeInfo, 4> MATCH_MODES;
    static const std::array<std::string_view, 6> LADDER;
    static const std::array<MeleeInfo, 4> MELEE;
    static const std::array<KnifeSkin, 12> SKINS;
    static const std::array<GunSkin, 11> GUN_SKINS;
    static const std::array<std::string_view, 4> RARITY_NAMES;
    static const std::array<engine::Color, 4> RARITY_COLORS;
    static const std::array<ShopSection, 5> SHOP_SECTIONS;
    static const std::array<LoadoutName, 4> LOADOUT_NAMES;
    static const std::array<MapScript, 12> MAP_SCRIPTS; // one row per MAPS row, same order
    static constexpr std::string_view DEFAULT_MAP = "yard";

    static bool map_exists(std::string_view id);
    static const MapInfo* map_info(std::string_view id);
    // English name of a map; an unknown id gives the id itself.
    static std::string map_name_source(std::string_view id);
    // The translated name of a map; an unknown id gives the id itself, untranslated.
    static std::string map_name(std::string_view id);
    // The builder class of a map (its class name, "DocksMap"), from a compiled table: a map id
    // never names a file. An id the table does not hold gives the default map's builder.
    static std::string_view map_script(std::string_view id);
    // The mode's record; a mode only the match client names gets its name (solo only for
    // "sandbox") and an empty blurb; anything else gives the "tdm" row.
    static ModeInfo mode_info(std::string_view kind);
    // English display name of a loadout or weapon id; an unknown id gives the id itself.
    static std::string loadout_name_source(std::string_view id);
    // The same, translated; an unknown id gives the id itself, untranslated.
    static std::string loadout_name(std::string_view id);
    static const MeleeInfo* melee_info(std::string_view id);
    // Skin lookups fall back to the first row ("standard", "factory").
    static const KnifeSkin& knife_skin_by_id(std::string_view id);
    static const GunSkin& gun_skin_by_id(std::string_view id);
    static bool knife_skin_exists(std::string_view id);
    static bool gun_skin_exists(std::string_view id);
    static std::string_view rarity_name(int rarity); // clamped into the table
    static engine::Color rarity_color(int rarity);   // clamped into the table
};

} // namespace orvel

/*
 * Holds the game's fixed content (maps, modes, weapons in the shop, skins, rarities) as constant
 * arrays and finds rows in them by id. Lookups walk an array from the start and compare ids
 * exactly. What an unknown id gives depends on the lookup: a null pointer, the id itself as the
 * name, or the table's first row, so the first rows of the modes, skins and map scripts double as
 * defaults and must stay first. Texts are stored untranslated; map_name and loadout_name translate
 * them when called, while the _source variants return them as stored.
 */
#include "game/core/game_tables.h"

#include "engine/text/translator.h"
#include "game/core/match_mode_names.h"
#include "game/core/weapon_catalogue.h"

#include <algorithm>

namespace orvel {

namespace {
using engine::Color;

// A skin part is described in one of two ways: pal gives a name and leaves the colour empty, glow
// gives a colour with an energy and leaves the name empty.
SkinPartSpec pal(std::string_view name) {
    return {name, {}, 0.0f};
}
// An energy of 0 still carries its colour, as on the Carbon skins; Void has the same kind of
// accent with 2.5.
SkinPartSpec glow(float r, float g, float b, float energy) {
    return {{}, Color(r, g, b), energy};
}

// The empty need, for rows that ask for nothing, such as the fists and the standard knife skin.
constexpr UnlockNeed NONE{};
// Pairs the word "kills" with a count, so the Arctic knife's kills(75) is the need {"kills", 75}.
// The two helpers below do the same with their own words.
constexpr UnlockNeed kills(int n) {
    return {"kills", n};
}
constexpr UnlockNeed wins(int n) {
    return {"wins", n};
}
constexpr UnlockNeed headshots(int n) {
    return {"headshots", n};
}

// Builds a row for a knife skin that has its own look: the fifth field is true and blade, handle
// and guard are named parts. The standard row is written out by hand because it has false there
// and empty parts. Rarity is not checked here; it has to be 0 to 3 to match the rarity tables.
KnifeSkin knife(std::string_view id, std::string_view name, int rarity, UnlockNeed need,
                std::string_view blade, std::string_view handle, std::string_view guard,
                SkinPartSpec accent) {
    return {id, name, rarity, need, true, pal(blade), pal(handle), pal(guard), accent};
}

// The counterpart of knife for guns, with a price where a knife skin has an unlock need. The
// factory row is likewise written by hand, with false and empty parts.
GunSkin gun(std::string_view id, std::string_view name, int rarity, int price, std::string_view body,
            std::string_view metal, std::string_view grip, SkinPartSpec accent) {
    return {id, name, rarity, price, true, pal(body), pal(metal), pal(grip), accent};
}

// The weapon ids of each shop section, in lists of different lengths (5, 3, 4, 3 and 3). They are
// separate arrays because each row of SHOP_SECTIONS takes one as its last column, and they live as
// long as the program does.
const std::string_view SHOP_SIDEARMS[] = {"pistol", "mk45", "hornet", "marshal", "titan"};
const std::string_view SHOP_SMGS[] = {"smg", "thumper", "wasp"};
const std::string_view SHOP_RIFLES[] = {"carbine", "rifle", "br9", "hammer"};
const std::string_view SHOP_SHOTGUNS[] = {"sawn", "shotgun", "riot"};
const std::string_view SHOP_MARKSMAN[] = {"falcon", "sniper", "anvil"};
} // namespace

// The size is part of the type: a row too many does not compile, but a row too few does and leaves
// an entry with an empty id, which map_exists("") would then find. Each id here also needs a row
// in MAP_SCRIPTS, or the map would be built as the yard.
const std::array<MapInfo, 12> GameTables::MAPS = {{
    {"yard", "Yard", "Walled freight yard, last light", "Mixed, large"},
    {"docks", "Docks", "The harbour after dark, a freighter tied up at the quay", "Night, long sightlines"},
    {"foundry", "Foundry", "Inside the steelworks. Hot floor, high catwalks", "Indoor, verticality"},
    {"quarry", "Quarry", "Open sandstone pit at noon. A raised bench, a crusher plant, heaps of cover",
     "Open, daylight"},
    {"outpost", "Outpost", "Polar research station in a whiteout. Fog keeps every fight close",
     "Fog, short range"},
    {"station", "Station", "Disused metro stop. Parked trains, flickering strips, rubble tunnels",
     "Dark, close quarters"},
    {"bazaar", "Bazaar", "Walled desert market. Alleys, stalls and two rooftop perches", "Daylight, alleys"},
    {"lab", "Lab", "Sealed research facility around a glowing reactor hall", "Indoor, tight rooms"},
    {"woodland", "Woodland", "Misty forest clearing at dawn. A cabin, a watchtower and a knoll",
     "Dawn, trees for cover"},
    {"servers", "Servers", "A data centre: aisles of racks, a cable catwalk, a glass control room",
     "Indoor, aisles, vertical"},
    {"city", "City", "Downtown at dusk: streets, shops you can enter, rooftops and alleys",
     "Large, interiors, rooftops"},
    {"mall", "Mall", "A two-level shopping mall around a glass atrium and a food court",
     "Indoor, two levels"},
}};

// The first row is what mode_info returns for a kind that nobody knows. The third column is true
// for the modes without teams.
const std::array<ModeInfo, 4> GameTables::MATCH_MODES = {{
    {"tdm", "Team Deathmatch", false,
     "Two teams, first to the kill target. You respawn after a few seconds."},
    {"ffa", "Free For All", true,
     "Everyone against everyone. Most kills when the clock ends, or first to the target."},
    {"gungame", "Gun Game", true,
     "Every kill gives you the next gun, pistol to sniper. Finish with a punch kill to win."},
    {"elim", "Elimination", false,
     "One life a round. Wipe the other team to win it; first to three rounds takes the match."},
}};

// The order agrees with the Gun Game text above, which promises pistol to sniper and a punch to
// finish. Changing either end means changing that text and its translations.
const std::array<std::string_view, 6> GameTables::LADDER = {"pistol", "smg",    "shotgun",
                                                            "rifle",  "sniper", "fists"};

// The fists have no need, so there is one melee weapon that nothing has to be earned for. The
// other rows ask for kills or wins.
const std::array<MeleeInfo, 4> GameTables::MELEE = {{
    {"fists", "Fists", "Two punches, no sound, no unlock needed.", NONE},
    {"knife_combat", "K-7 Combat Knife",
     "Quick and sharp. A slash is two hits; the stab kills; from behind it always does.", kills(10)},
    {"knife_karambit", "Talon Karambit",
     "The fastest blade, spinning slashes and a reverse-grip stab. Light on damage.", kills(60)},
    {"knife_machete", "Cleaver Machete", "Slow, wide chops that hit hard. The overhead chop splits anything.",
     wins(3)},
}};

// The first row is the plain knife and also the answer for an unknown id. The rows run from rarity
// 0 to 3, and that number is an index into RARITY_NAMES and RARITY_COLORS. The kind of need can
// vary within a rarity: Void asks for 400 kills and Neon Edge for 50 headshots, both at rarity 2.
const std::array<KnifeSkin, 12> GameTables::SKINS = {{
    {"standard", "Standard Issue", 0, NONE, false, {}, {}, {}, {}},
    knife("carbon", "Carbon", 0, kills(10), "sk_carbon_blade", "sk_black", "sk_carbon",
          glow(0.25f, 0.8f, 1.0f, 0)),
    knife("forest", "Forest", 0, kills(25), "sk_forest_blade", "sk_forest", "sk_forest_blade",
          glow(0.8f, 0.85f, 0.4f, 0)),
    knife("rust", "Rust", 0, kills(40), "sk_rust", "sk_black", "sk_carbon", glow(0.9f, 0.5f, 0.2f, 0)),
    knife("arctic", "Arctic", 1, kills(75), "sk_arctic", "sk_white", "sk_chrome", glow(0.3f, 0.7f, 1.0f, 0)),
    knife("crimson", "Crimson", 1, kills(120), "sk_crimson", "sk_blackred", "sk_black",
          glow(1.0f, 0.2f, 0.2f, 1.5f)),
    knife("chrome", "Chrome", 1, wins(2), "sk_chrome", "sk_carbon", "sk_chrome", glow(0.9f, 0.95f, 1.0f, 0)),
    knife("bone", "Bone", 2, kills(250), "sk_bone", "sk_bone", "sk_black", glow(0.1f, 0.1f, 0.1f, 0)),
    knife("void", "Void", 2, kills(400), "sk_void", "sk_black", "sk_void", glow(0.7f, 0.3f, 1.0f, 2.5f)),
    knife("neon", "Neon Edge", 2, headshots(50), "sk_carbon_blade", "sk_black", "sk_carbon",
          glow(0.2f, 1.0f, 0.9f, 3.0f)),
    knife("gold", "Gilded", 3, kills(600), "sk_gold", "sk_black", "sk_gold", glow(1.0f, 0.85f, 0.3f, 2.0f)),
    knife("ember", "Ember", 3, wins(10), "sk_ember", "sk_blackred", "sk_black",
          glow(1.0f, 0.45f, 0.1f, 3.5f)),
}};

// Ids are unique only within their own table. Carbon and void, among others, are in both skin
// tables, so an id has to be kept together with whether it belongs to a knife or a gun. Their rows
// are independent: chrome has rarity 1 on a knife and 2 on a gun. The gilded look even has two
// ids, "gold" for knives and "gilded" for guns.
const std::array<GunSkin, 11> GameTables::GUN_SKINS = {{
    {"factory", "Factory", 0, 0, false, {}, {}, {}, {}},
    gun("carbon", "Carbon", 0, 300, "sk_carbon", "sk_black", "sk_black", glow(0.25f, 0.8f, 1.0f, 0)),
    gun("woodland", "Woodland", 0, 300, "sk_forest", "sk_forest_blade", "sk_black",
        glow(0.8f, 0.85f, 0.4f, 0)),
    gun("oxide", "Oxide", 0, 450, "sk_rust", "sk_carbon", "sk_black", glow(0.9f, 0.5f, 0.2f, 0)),
    gun("arctic", "Arctic", 1, 900, "sk_arctic", "sk_white", "sk_carbon", glow(0.3f, 0.7f, 1.0f, 0)),
    gun("crimson", "Crimson", 1, 1200, "sk_crimson", "sk_blackred", "sk_black", glow(1.0f, 0.2f, 0.2f, 1.5f)),
    gun("bone", "Bone", 2, 2000, "sk_bone", "sk_black", "sk_bone", glow(0.1f, 0.1f, 0.1f, 0)),
    gun("void", "Void", 2, 2500, "sk_void", "sk_black", "sk_void", glow(0.7f, 0.3f, 1.0f, 2.5f)),
    gun("chrome", "Chrome", 2, 3000, "sk_chrome", "sk_chrome", "sk_carbon", glow(0.9f, 0.95f, 1.0f, 0)),
    gun("ember", "Ember", 3, 5000, "sk_ember", "sk_blackred", "sk_black", glow(1.0f, 0.45f, 0.1f, 3.5f)),
    gun("gilded", "Gilded", 3, 6000, "sk_gold", "sk_gold", "sk_black", glow(1.0f, 0.85f, 0.3f, 2.0f)),
}};

// Names and colours share one index, the rarity number of a skin, so both arrays must keep the
// same order. A fifth rarity would also need the limit of 3 raised in rarity_name and
// rarity_color.
const std::array<std::string_view, 4> GameTables::RARITY_NAMES = {"Common", "Rare", "Epic", "Legendary"};
const std::array<Color, 4> GameTables::RARITY_COLORS = {Color(0.72f, 0.75f, 0.8f), Color(0.45f, 0.7f, 1.0f),
                                                        Color(0.75f, 0.5f, 1.0f), Color(1.0f, 0.8f, 0.3f)};

// Each section has a plural heading in capitals, a singular name for one weapon and its list of
// ids.
const std::array<ShopSection, 5> GameTables::SHOP_SECTIONS = {{
    {"SIDEARMS", "Sidearm", SHOP_SIDEARMS},
    {"SUBMACHINE GUNS", "Submachine gun", SHOP_SMGS},
    {"RIFLES", "Rifle", SHOP_RIFLES},
    {"SHOTGUNS", "Shotgun", SHOP_SHOTGUNS},
    {"MARKSMAN AND SNIPER", "Marksman / sniper", SHOP_MARKSMAN},
}};

// These names win over the weapon catalogue's, because both loadout lookups search here first. Ids
// without a row take their catalogue name.
const std::array<LoadoutName, 4> GameTables::LOADOUT_NAMES = {{
    {"smg", "K9 SMG"},
    {"rifle", "OV-7 rifle"},
    {"shotgun", "M12 shotgun"},
    {"sniper", "L96 sniper"},
}};

// Repeats the ids of MAPS, and nothing checks that the two agree. The first row is the fallback of
// map_script.
const std::array<MapScript, 12> GameTables::MAP_SCRIPTS = {{
    {"yard", "YardMap"},
    {"docks", "DocksMap"},
    {"foundry", "FoundryMap"},
    {"quarry", "QuarryMap"},
    {"outpost", "OutpostMap"},
    {"station", "StationMap"},
    {"bazaar", "BazaarMap"},
    {"lab", "LabMap"},
    {"woodland", "WoodlandMap"},
    {"servers", "ServersMap"},
    {"city", "CityMap"},
    {"mall", "MallMap"},
}};

// Returns a pointer into the static table, so it stays valid and must not be freed. Null means
// that there is no such map.
const MapInfo* GameTables::map_info(std::string_view id) {
    for (const MapInfo& m : MAPS)
        if (m.id == id) return &m;
    return nullptr;
}

bool GameTables::map_exists(std::string_view id) {
    return map_info(id) != nullptr;
}

// An unknown id is returned as its own name, so the caller always has something to show or log.
std::string GameTables::map_name_source(std::string_view id) {
    const MapInfo* m = map_info(id);
    return std::string(m ? m->name : id);
}

// The text is translated at the time of the call. A caller that keeps the string has to ask again
// after the language changes.
std::string GameTables::map_name(std::string_view id) {
    const MapInfo* m = map_info(id);
    return m ? engine::tr(m->name) : std::string(id);
}

// Never fails, so a wrong id cannot be noticed from the result: "random", the start value of
// match_map, has no row and gives "YardMap". Use map_exists where the difference matters.
std::string_view GameTables::map_script(std::string_view id) {
    for (const MapScript& s : MAP_SCRIPTS)
        if (s.id == id) return s.builder;
    return MAP_SCRIPTS[0].builder; // the default map, "yard"
}

// Returns by value because the middle case makes a row on the spot. The id in the result can
// differ from the one asked for, since an unknown kind yields the whole "tdm" row.
ModeInfo GameTables::mode_info(std::string_view kind) {
    for (const ModeInfo& m : MATCH_MODES)
        if (m.id == kind) return m;
    std::string_view name = mode_display_name(kind);
    // For a kind that has a display name but no row in MATCH_MODES. The description stays empty,
    // and of these kinds only "sandbox" gets true in the third field.
    if (!name.empty()) return ModeInfo{std::string(kind), std::string(name), kind == "sandbox", ""};
    return MATCH_MODES[0];
}

// Tries the short loadout list, then the weapon catalogue, then falls back to the id. loadout_name
// follows the same order and has to be changed along with it, or the two would name different
// things.
std::string GameTables::loadout_name_source(std::string_view id) {
    for (const LoadoutName& l : LOADOUT_NAMES)
        if (l.id == id) return std::string(l.name);
    if (const WeaponStats* s = WeaponCatalogue::stats(id)) return std::string(s->name);
    return std::string(id);
}

std::string GameTables::loadout_name(std::string_view id) {
    for (const LoadoutName& l : LOADOUT_NAMES)
        if (l.id == id) return engine::tr(l.name);
    // Catalogue names are translated as well; only the bare id at the end is returned
    // untranslated.
    if (const WeaponStats* s = WeaponCatalogue::stats(id)) return engine::tr(s->name);
    return std::string(id);
}

// Null for an unknown id, unlike the skin lookups below, so the caller must test the result.
const MeleeInfo* GameTables::melee_info(std::string_view id) {
    for (const MeleeInfo& m : MELEE)
        if (m.id == id) return &m;
    return nullptr;
}

// Returns a row in every case, so a stored id that no longer exists shows as the standard knife.
// The caller cannot tell this from the result alone except by comparing ids, as knife_skin_exists
// does.
const KnifeSkin& GameTables::knife_skin_by_id(std::string_view id) {
    for (const KnifeSkin& s : SKINS)
        if (s.id == id) return s;
    return SKINS[0];
}

// The same rule for guns, with the factory look as the fallback.
const GunSkin& GameTables::gun_skin_by_id(std::string_view id) {
    for (const GunSkin& s : GUN_SKINS)
        if (s.id == id) return s;
    return GUN_SKINS[0];
}

// Relies on the fallback having a different id: "oxide" is no knife skin, so the lookup returns
// "standard", the ids differ and the answer is false. Asking for "standard" itself gives true.
bool GameTables::knife_skin_exists(std::string_view id) {
    return knife_skin_by_id(id).id == id;
}
// The same comparison against the gun table, so "gold" is false here although it is a knife skin.
bool GameTables::gun_skin_exists(std::string_view id) {
    return gun_skin_by_id(id).id == id;
}

// The clamp comes before the cast, since a negative number turned into size_t would be a huge
// index. Thus -1 reads as "Common" and 7 as "Legendary".
std::string_view GameTables::rarity_name(int r) {
    return RARITY_NAMES[size_t(std::clamp(r, 0, 3))];
}
// Clamps in the same way as rarity_name, so name and colour agree even for a number out of range.
Color GameTables::rarity_color(int r) {
    return RARITY_COLORS[size_t(std::clamp(r, 0, 3))];
}

} // namespace orvel

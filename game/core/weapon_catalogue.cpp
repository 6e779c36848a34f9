/*
 * Builds the fixed table of holdable items and answers lookups on it by id. Compact gun rows are
 * expanded by make_gun, knives by make_knife, and the fists and frag are filled in by hand;
 * build_rows joins them into one vector that rows() creates on first use and then keeps unchanged.
 * The stats lookups scan that vector, while group membership, calibres and model paths come from
 * separate constant tables. Nothing ties those tables together but the spelling of the ids, so a
 * new gun has to be entered in each table that concerns it.
 */
#include "game/core/weapon_catalogue.h"

#include <algorithm>
#include <vector>

namespace orvel {

namespace {

using glm::vec3;
using std::string_view;

// Placement values shared by whole groups, so changing one shifts each row that uses it. The
// _SHORT values serve sidearms and knives alike; the _PRIMARY values serve the other guns, except
// where make_gun picks a value for a particular id.
const vec3 RH_PRIMARY{0.006f, -0.01f, 0.012f};
const vec3 RH_SHORT{0.0f, -0.02f, 0.008f}; // sidearms and knives
const vec3 REL_PRIMARY{0.11f, -0.22f, 0.4f};
const vec3 REL_SHORT{0.12f, -0.28f, 0.44f};
const vec3 LEL_PRIMARY{-0.17f, -0.24f, -0.04f};
const vec3 LEL_SHORT{-0.24f, -0.28f, 0.22f};
const vec3 TILT_PRIMARY{0.22f, 0.0f, -0.4f};
const vec3 CHARGE_LONG{-0.05f, 0.09f, -0.165f};
const vec3 MAG_HAND_COMMON{-0.004f, -0.09f, -0.01f};
const vec3 POS_PRIMARY{0.14f, -0.16f, -0.3f};

// Rows are filled by position, so the member order here must match the columns of GUN_ROWS. Many
// neighbours are doubles, and two swapped numbers would still compile. The "rifle" row ends 30,
// 0.7, 2.0, 0.2, 1.0, 0.95: range, far, hip, ads, kick, move.
struct Gun {
    string_view id, name, style;
    int tier, price;
    string_view ammo;
    int mag;
    double reload;
    bool auto_fire;
    string_view sound;
    double interval, damage;
    int pellets; // 0: the row has no "pellets"
    double range, far, hip, ads, kick, move;
};

// Identity, economy, magazine, ballistics and handling of the 18 guns.
const Gun GUN_ROWS[] = {
    {"pistol", "P9", "pistol", 0, 0, "9mm", 12, 1.5, false, "pistol", 0.13, 34, 0, 25, 0.6, 1.4, 0.35, 1.5,
     1.0},
    {"mk45", "Mk45", "pistol", 0, 350, "45", 8, 1.6, false, "pistol", 0.18, 48, 0, 24, 0.55, 1.5, 0.3, 2.0,
     1.0},
    {"hornet", "Hornet", "pistol", 1, 900, "9mm", 20, 1.3, true, "smg", 0.058, 13, 0, 14, 0.4, 3.4, 1.8, 0.7,
     1.02},
    {"marshal", "Marshal", "pistol", 1, 1100, "357", 6, 2.3, false, "shotgun", 0.42, 76, 0, 32, 0.6, 2.0, 0.2,
     3.2, 1.0},
    {"titan", "Titan", "pistol", 2, 2600, "50ae", 6, 2.8, false, "sniper", 0.72, 118, 0, 36, 0.65, 2.6, 0.15,
     4.6, 0.97},
    {"smg", "K9", "rifle", 0, 400, "9mm", 30, 1.7, true, "smg", 0.075, 17, 0, 15, 0.45, 2.6, 0.9, 0.65, 0.98},
    {"thumper", "Thumper", "rifle", 0, 500, "45", 25, 1.9, true, "smg", 0.085, 22, 0, 17, 0.5, 2.4, 0.8, 0.85,
     0.97},
    {"wasp", "Wasp", "rifle", 1, 1000, "9mm", 40, 2.0, true, "pistol", 0.055, 13.5, 0, 14, 0.4, 2.2, 0.7,
     0.45, 1.0},
    {"carbine", "C-8", "rifle", 0, 600, "556", 30, 1.8, true, "shot", 0.08, 22, 0, 28, 0.65, 1.8, 0.25, 0.8,
     1.0},
    {"rifle", "OV-7", "rifle", 1, 1200, "556", 30, 2.0, true, "shot", 0.092, 26, 0, 30, 0.7, 2.0, 0.2, 1.0,
     0.95},
    {"br9", "BR-9", "rifle", 1, 1600, "762", 20, 2.3, false, "shot", 0.17, 52, 0, 45, 0.8, 3.0, 0.12, 2.0,
     0.92},
    {"falcon", "Falcon", "rifle", 1, 2200, "762", 10, 2.2, false, "sniper", 0.3, 68, 0, 70, 0.85, 4.0, 0.05,
     2.2, 0.9},
    {"hammer", "Hammer", "rifle", 2, 3200, "556", 100, 5.0, true, "shot", 0.082, 24, 0, 32, 0.65, 3.2, 1.2,
     0.9, 0.8},
    {"shotgun", "M12", "rifle", 0, 450, "12ga", 6, 0.6, false, "shotgun", 0.85, 12, 8, 8, 0.2, 5.0, 3.2, 2.4,
     0.94},
    {"riot", "Riot", "rifle", 1, 1400, "12ga", 8, 0.5, true, "shotgun", 0.26, 9, 7, 7, 0.2, 5.5, 3.6, 1.8,
     0.93},
    {"sawn", "Sawn-off", "rifle", 0, 450, "12ga", 2, 0.5, false, "shotgun", 0.22, 12, 10, 6, 0.15, 7.0, 5.0,
     3.4, 1.0},
    {"sniper", "L96", "rifle", 2, 3000, "762", 5, 2.6, false, "sniper", 1.35, 105, 0, 120, 0.9, 4.5, 0.04,
     3.0, 0.88},
    {"anvil", "Anvil", "rifle", 2, 3800, "50ae", 3, 3.2, false, "sniper", 1.9, 190, 0, 150, 0.95, 5.5, 0.03,
     4.5, 0.82},
};

// Left-hand z along the handguard of each primary.
float primary_lh_z(string_view id) {
    struct Z {
        string_view id;
        float z;
    };
    // Matched by id, so the order from nearest to farthest hold is only for reading. The "shotgun"
    // value appears again in that gun's charge position in make_gun.
    static const Z table[] = {{"sawn", -0.185f}, {"wasp", -0.215f},    {"thumper", -0.24f},
                              {"smg", -0.245f},  {"carbine", -0.255f}, {"riot", -0.265f},
                              {"br9", -0.295f},  {"falcon", -0.295f},  {"hammer", -0.315f},
                              {"rifle", -0.32f}, {"shotgun", -0.345f}, {"anvil", -0.365f},
                              {"sniper", -0.4f}};
    for (const Z& e : table)
        if (e.id == id) return e.z;
    // A primary added without an entry above gets this middling hold, which may not fit its model.
    return -0.3f;
}

bool is_one_of(string_view id, std::initializer_list<string_view> ids) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Copies the row's numbers, then derives what the row does not hold from the id and the style.
// Optional members left unset keep meaning "absent", which the accessors of WeaponStats turn into
// their defaults.
WeaponStats make_gun(const Gun& g) {
    WeaponStats s;
    s.id = g.id;
    s.name = g.name;
    s.style = g.style;
    s.tier = g.tier;
    s.price = g.price;
    s.ammo = g.ammo;
    s.mag = g.mag;
    s.reload = g.reload;
    s.auto_fire = g.auto_fire;
    s.sound = g.sound;
    s.interval = g.interval;
    s.damage = g.damage;
    // A zero must not be stored, because pellets_or_one() would then return 0 instead of 1.
    // "rifle" stays empty and counts as one pellet; "shotgun" stores 8, so a full hit within range
    // deals 8 * 12 = 96.
    if (g.pellets > 0) s.pellets = g.pellets;
    s.range = g.range;
    s.far = g.far;
    s.hip = g.hip;
    s.ads = g.ads;
    s.kick = g.kick;
    s.move = g.move;
    // For these three, reload is the time of a single shell: filling the empty six-round "shotgun"
    // takes 6 * 0.6 = 3.6 seconds of loading, not 0.6.
    s.shells = is_one_of(g.id, {"shotgun", "riot", "sawn"});
    if (g.id == "shotgun") s.cycle = 0.08;
    if (g.id == "sniper" || g.id == "anvil") s.cycle = 0.07;
    // Having a value at all is what marks a gun as scoped, so the others are left empty rather
    // than set to 1.0. A smaller factor gives a narrower view: "anvil" at 0.2 magnifies more than
    // "falcon" at 0.5.
    if (g.id == "falcon") s.zoom = 0.5;
    if (g.id == "sniper") s.zoom = 0.28;
    if (g.id == "anvil") s.zoom = 0.2;

    // The style column decides this, not the SIDEARMS list, so the two must agree for each gun.
    // Sidearms share one full set of placement values and return early; nothing below applies to
    // them, and only they get a rot here.
    bool sidearm = g.style == "pistol";
    if (sidearm) {
        s.pos = {0.13f, -0.115f, -0.44f};
        s.relief = 0.24;
        s.rot = vec3{0.0f, 0.28f, 0.06f};
        s.rh = RH_SHORT;
        s.lh = {-0.034f, -0.03f, 0.0f};
        s.rel = REL_SHORT;
        s.lel = LEL_SHORT;
        s.mag_hand = vec3{-0.004f, -0.12f, 0.035f};
        s.tilt = vec3{0.1f, 0.35f, -0.35f};
        s.charge = vec3{-0.03f, 0.06f, 0.04f};
        return s;
    }
    // Each chain from here on names the exceptions first and ends in the common value, so a new
    // primary gets usable placement without being listed.
    if (g.id == "rifle")
        s.pos = {0.14f, -0.165f, -0.32f};
    else if (g.id == "shotgun" || g.id == "sniper")
        s.pos = {0.14f, -0.17f, -0.3f};
    else
        s.pos = POS_PRIMARY;

    if (is_one_of(g.id, {"smg", "thumper", "wasp"}))
        s.relief = 0.08;
    else if (is_one_of(g.id, {"sniper", "falcon", "anvil"}))
        s.relief = 0.06;
    else
        s.relief = 0.1;

    s.rh = RH_PRIMARY;
    s.lh = {-0.008f, 0.028f, primary_lh_z(g.id)};
    s.rel = REL_PRIMARY;
    s.lel = LEL_PRIMARY;

    if (is_one_of(g.id, {"wasp", "hammer"}))
        s.mag_hand = vec3{-0.004f, -0.12f, -0.01f};
    else if (g.id == "sniper")
        s.mag_hand = vec3{-0.004f, -0.06f, -0.01f};
    else if (g.id == "shotgun")
        s.mag_hand = vec3{-0.004f, -0.04f, 0.0f};
    else
        s.mag_hand = MAG_HAND_COMMON;

    s.tilt = g.id == "shotgun" ? vec3{0.3f, 0.0f, -0.5f} : TILT_PRIMARY;

    // The "shotgun" position equals its lh value, z -0.345 included, so a change to its entry in
    // primary_lh_z needs the same change here. "sniper" is the only gun whose charge x is
    // positive.
    if (g.id == "rifle")
        s.charge = vec3{-0.058f, 0.072f, -0.175f};
    else if (g.id == "sniper")
        s.charge = vec3{0.05f, 0.09f, -0.12f};
    else if (g.id == "shotgun")
        s.charge = vec3{-0.008f, 0.028f, -0.345f};
    else
        s.charge = CHARGE_LONG;
    return s;
}

// Damage and time are chosen as pairs: in the three calls below, heavy damage over heavy time is
// 100 per second (125 / 1.25 for "knife_machete"). Light strikes give the same, except
// "knife_karambit" with 38 / 0.34, about 112, which pays for it with the shortest reach.
WeaponStats make_knife(string_view id, string_view name, double light, double heavy, double light_time,
                       double heavy_time, double reach, double move) {
    WeaponStats s;
    s.id = id;
    s.name = name;
    s.style = "knife";
    s.melee = true;
    s.light = light;
    s.heavy = heavy;
    s.light_time = light_time;
    s.heavy_time = heavy_time;
    s.reach = reach;
    s.move = move;
    s.pos = {0.15f, -0.17f, -0.4f};
    s.rot = vec3{0.5f, 0.55f, -0.5f};
    s.rh = RH_SHORT;
    s.lh = {-0.12f, -0.42f, 0.02f}; // out of view
    s.rel = REL_SHORT;
    s.lel = LEL_SHORT;
    return s;
}

// The order of the push_back calls is the catalogue order that all_stats() promises: guns as
// listed in GUN_ROWS, then knives, fists and frag.
std::vector<WeaponStats> build_rows() {
    std::vector<WeaponStats> rows;
    for (const Gun& g : GUN_ROWS) rows.push_back(make_gun(g));
    rows.push_back(make_knife("knife_combat", "K-7", 50, 100, 0.5, 1.0, 2.3, 1.08));
    // Kept in a variable because push_back stores a copy: the reverse-grip values have to be set
    // before the row goes in.
    WeaponStats talon = make_knife("knife_karambit", "Talon", 38, 85, 0.34, 0.85, 2.0, 1.1);
    talon.reverse = true;
    talon.pivot = vec3{0.0f, -0.0685f, 0.0f};
    talon.slide = -0.0495;
    talon.hand = "knife_ring";
    rows.push_back(talon);
    rows.push_back(make_knife("knife_machete", "Cleaver", 72, 125, 0.72, 1.25, 2.8, 1.04));

    // No style is set, so style_or_id() answers "fists". The melee flag and damage also keep their
    // defaults, which makes damage_at() return 0 for this row.
    WeaponStats fists;
    fists.id = "fists";
    fists.name = "Fists";
    fists.interval = 0.42;
    fists.pos = {0.0f, -0.1f, -0.34f};
    fists.rh = {0.11f, 0.0f, 0.03f};
    fists.lh = {-0.11f, 0.02f, -0.03f};
    fists.rel = {0.26f, -0.3f, 0.2f};
    fists.lel = {-0.26f, -0.3f, 0.16f};
    rows.push_back(fists);

    WeaponStats frag;
    frag.id = "grenade";
    frag.name = "Frag";
    frag.pos = {0.11f, -0.13f, -0.38f};
    frag.rh = {0.0f, 0.0f, 0.0f};
    frag.lh = {-0.16f, -0.02f, -0.08f};
    frag.rel = {0.15f, -0.27f, 0.15f};
    frag.lel = {-0.28f, -0.27f, 0.1f};
    rows.push_back(frag);
    return rows;
}

// Built once, on the first call, and never resized afterwards. That is why stats() and all_stats()
// can hand out pointers and spans into it that stay valid while the program runs.
const std::vector<WeaponStats>& rows() {
    static const std::vector<WeaponStats> r = build_rows();
    return r;
}

struct ModelPath {
    string_view id, path;
};
// The fists have no entry, so model_path("fists") is empty although has_stats("fists") is true;
// the two checks are not interchangeable.
const ModelPath MODEL_PATHS[] = {
    {"rifle", "assets/weapons/ov7/ov7_pixel.glb"},
    {"smg", "assets/weapons/k9/k9_pixel.glb"},
    {"shotgun", "assets/weapons/m12/m12_pixel.glb"},
    {"sniper", "assets/weapons/l96/l96_pixel.glb"},
    {"pistol", "assets/weapons/p9/p9_pixel.glb"},
    {"mk45", "assets/weapons/arsenal/mk45.glb"},
    {"hornet", "assets/weapons/arsenal/hornet.glb"},
    {"marshal", "assets/weapons/arsenal/marshal.glb"},
    {"titan", "assets/weapons/arsenal/titan.glb"},
    {"thumper", "assets/weapons/arsenal/thumper.glb"},
    {"wasp", "assets/weapons/arsenal/wasp.glb"},
    {"carbine", "assets/weapons/arsenal/carbine.glb"},
    {"br9", "assets/weapons/arsenal/br9.glb"},
    {"falcon", "assets/weapons/arsenal/falcon.glb"},
    {"hammer", "assets/weapons/arsenal/hammer.glb"},
    {"riot", "assets/weapons/arsenal/riot.glb"},
    {"sawn", "assets/weapons/arsenal/sawn.glb"},
    {"anvil", "assets/weapons/arsenal/anvil.glb"},
    {"grenade", "assets/weapons/frag/frag_pixel.glb"},
    {"knife_combat", "assets/weapons/knife_combat/knife_combat_pixel.glb"},
    {"knife_karambit", "assets/weapons/knife_karambit/knife_karambit_pixel.glb"},
    {"knife_machete", "assets/weapons/knife_machete/knife_machete_pixel.glb"},
};

// The array size is deduced, so one function serves the id lists of 3, 5, 13 and 18 entries.
template <size_t N> bool contains(const std::array<string_view, N>& a, string_view id) {
    return std::find(a.begin(), a.end(), id) != a.end();
}

} // namespace

const std::array<std::string_view, 5> WeaponCatalogue::SIDEARMS = {"pistol", "mk45", "hornet", "marshal",
                                                                   "titan"};
const std::array<std::string_view, 13> WeaponCatalogue::PRIMARIES = {
    "smg",    "thumper", "wasp", "carbine", "rifle",  "br9",  "falcon",
    "hammer", "shotgun", "riot", "sawn",    "sniper", "anvil"};
// SIDEARMS followed by PRIMARIES, in the order of GUN_ROWS. A gun with a row but no entry here
// would have stats, yet is_gun() would be false and ammo_type() empty.
const std::array<std::string_view, 18> WeaponCatalogue::GUNS = {
    "pistol", "mk45", "hornet", "marshal", "titan",   "smg",  "thumper", "wasp",   "carbine",
    "rifle",  "br9",  "falcon", "hammer",  "shotgun", "riot", "sawn",    "sniper", "anvil"};
const std::array<std::string_view, 3> WeaponCatalogue::KNIVES = {"knife_combat", "knife_karambit",
                                                                 "knife_machete"};
const std::array<std::string_view, 3> WeaponCatalogue::TIER_NAMES = {"Common", "Uncommon", "Rare"};
// The keys must match the ammo column of GUN_ROWS. Icons are shared between calibres: "45" and
// "357" use the "9mm" icon, "50ae" the "762" one.
const std::array<AmmoInfo, 7> WeaponCatalogue::AMMO = {{
    {"9mm", "9 mm", 24, 150, engine::Color::hex(0xd8b04a), "ammo_9"},
    {"556", "5.56", 30, 150, engine::Color::hex(0x7fa05a), "ammo_556"},
    {"12ga", "12 ga", 8, 40, engine::Color::hex(0xc4483a), "ammo_12"},
    {"762", "7.62", 10, 40, engine::Color::hex(0x5a82b8), "ammo_762"},
    {"45", ".45", 16, 96, engine::Color::hex(0xc8884a), "ammo_9"},
    {"357", ".357", 12, 48, engine::Color::hex(0xa8a8b0), "ammo_9"},
    {"50ae", ".50 AE", 7, 28, engine::Color::hex(0xd8d060), "ammo_762"},
}};

bool WeaponStats::is_gun() const {
    return contains(WeaponCatalogue::GUNS, id);
}

double WeaponStats::damage_at(double distance) const {
    // Rows without a range, such as knives, leave here, which also avoids dividing by zero below.
    if (range <= 0) return damage;
    // t runs from 0 at range to 1 at three times range, and the clamp keeps both ends flat. For
    // "rifle" (26 damage, range 30, far 0.7), 60 m gives t = 0.5 and 26 * 0.85 = 22.1; from 90 m
    // on it stays at 18.2.
    double t = std::clamp((distance - range) / (2.0 * range), 0.0, 1.0);
    return damage * (1.0 + t * (far - 1.0));
}

std::span<const WeaponStats> WeaponCatalogue::all_stats() {
    return rows();
}

// Matching is exact and case-sensitive. The pointer refers to the shared row, so callers must not
// free it, and must test it for null when the id is unchecked.
const WeaponStats* WeaponCatalogue::stats(std::string_view id) {
    for (const WeaponStats& s : rows())
        if (s.id == id) return &s;
    return nullptr;
}

bool WeaponCatalogue::has_stats(std::string_view id) {
    return stats(id) != nullptr;
}

const AmmoInfo* WeaponCatalogue::ammo_info(std::string_view calibre) {
    for (const AmmoInfo& a : AMMO)
        if (a.key == calibre) return &a;
    return nullptr;
}

bool WeaponCatalogue::is_gun_id(std::string_view id) {
    return contains(GUNS, id);
}
bool WeaponCatalogue::is_sidearm(std::string_view id) {
    return contains(SIDEARMS, id);
}
bool WeaponCatalogue::is_primary(std::string_view id) {
    return contains(PRIMARIES, id);
}
bool WeaponCatalogue::is_knife_id(std::string_view id) {
    return contains(KNIVES, id);
}

std::string_view WeaponCatalogue::model_path(std::string_view id) {
    for (const ModelPath& m : MODEL_PATHS)
        if (m.id == id) return m.path;
    return {};
}

// For an unknown id the result is the caller's own view, so it lives only as long as the string
// behind it.
std::string_view WeaponCatalogue::style_of(std::string_view id) {
    const WeaponStats* s = stats(id);
    return s ? s->style_or_id() : id;
}

std::string_view WeaponCatalogue::ammo_type(std::string_view id) {
    const WeaponStats* s = stats(id);
    return s && s->is_gun() ? s->ammo : std::string_view{};
}

std::string_view WeaponCatalogue::tier_name(int tier) {
    // Clamped before the cast, since a negative tier would turn into a huge index. Tier -1 gives
    // "Common" and 7 gives "Rare"; the upper bound 2 must follow the size of TIER_NAMES.
    return TIER_NAMES[size_t(std::clamp(tier, 0, 2))];
}

} // namespace orvel

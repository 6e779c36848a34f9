// World: the root of the world scene (scenes/world.json), the level every match is played in and,
// inside the main menu, its moving backdrop.
//
// When the world enters the scene it builds the map of the id it shows (map_registry.h), runs face
// deconfliction and batching, places the player, applies the map's look and the graphics settings,
// and then either starts the menu backdrop or adds the match client, binds the HUD and warms the
// shaders up under the HUD's cover. It runs no match logic of its own: the match client (a higher
// floor, made through set_match_client_factory) writes the match state below and emits the seven
// signals, and the HUD (another higher floor, reached through WorldHud) reads them.
//
// Sections of the implementation:
//   world.cpp          the scene's nodes, the load sequence, the display update, the match state
//   world_kit.cpp      the level geometry kit
//   world_look.cpp     the map's look, the graphics settings, the vignette, the light budget and
//                      the phone sky
//   world_backdrop.cpp the menu backdrop: the orbiting camera and its probe
//   world_warm_up.cpp  the shader warm-up under the cover
//   world_solids.cpp   the record of the level's solid geometry
//
// Node layout (the constructor makes Nav, Outside and Enemies, so the kit works on a bare World;
// the scene description adds Player, HUD, Environment and Sun):
//   World
//     Nav          solid pieces (StaticBody3D on LAYER_WORLD, mask 0, holding a CollisionShape3D
//                  and a leaf MeshInstance3D at its origin), and boxes by default
//     Outside      far scenery; nothing under it collides (far ground, ridges, beacons)
//     Enemies      the soldier puppets the match client makes
//     Player       the local player
//     HUD          the in-game interface (a WorldHud once the HUD exists)
//     Environment  the LevelEnvironment: sky shader, ambient light, fog, tone
//     Sun          the directional light
//     lights and the maps' own glowing meshes, as direct children
//
// The level geometry kit: the building operations the map builders call while the world enters
// the scene, between the seeding of the global generator and the face deconfliction and batching
// passes. Nothing calls the kit afterwards. Every box owns its BoxMesh and carries its material as
// the instance's material override, so deconfliction can resize exactly one box and batching can
// group by material. Materials come from one cache per (palette, texture space), so touching boxes
// of one palette share one object.
//
// Units: metres; y up, -z north. Yaws are degrees about +y, counter-clockwise seen from above (a
// yaw turns local -z to (-sin yaw, 0, -cos yaw)); `rot` holds Euler angles in degrees applied
// about z, then x, then y.
//
// Lifetimes: everything the world makes is a node under it and goes with it; the settings
// connection, the warm-up's waits and the backdrop's camera are tied to the world, so nothing of
// it runs after it is freed.
//
// Threading: main thread only.
#pragma once

#include "engine/core/color.h"
#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/render/material.h"
#include "engine/scene/node3d.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace engine {
class Camera3D;
class CanvasLayer;
class ColorRect;
class DirectionalLight3D;
class Light3D;
class MeshInstance3D;
class OmniLight3D;
class Shader;
class ShaderMaterial;
class WorldEnvironment;
} // namespace engine

namespace orvel {

class MapBase;
class Player;
class WorldHud;
struct MapEnvironment;

// An opening in a wall: [centre, width, bottom, top] in metres. The centre is measured along the
// wall from its start point, bottom and top up from the wall's foot. A bottom of 0 makes a door (no
// sill); a top at or above the wall's height leaves the opening open to the top.
using WallGap = std::array<float, 4>;

// One player's line in the match state: the local team (0 own, 1 other; in modes without teams 0
// the local player and 100 + the id everyone else), kills and deaths.
struct MatchStatsEntry {
    int team = 0;
    int kills = 0;
    int deaths = 0;
};
// Display name to entry, in the order the match client listed them (the local player is "YOU");
// names are unique. Replaced whole on every roster or board change.
using MatchStats = std::vector<std::pair<std::string, MatchStatsEntry>>;

// One row of a scoreboard; `level` (the gun-game level from 0) only in scoreboard_all's rows.
struct ScoreboardRow {
    std::string name;
    int kills = 0;
    int deaths = 0;
    int level = 0;
};

class World : public engine::Node3D {
public:
    static constexpr std::string_view ENEMY = "scenes/enemy.json"; // the soldier puppet scene
    static constexpr std::string_view VIGNETTE_SHADER = "shaders/vignette.glsl";
    static constexpr int VIGNETTE_LAYER = -5; // canvas layer: under the HUD (2), over the phone view (-10)
    static constexpr uint64_t BUILD_SEED = 7; // the global generator's seed while the map builds
    // Flicker of the listed lights: re-rolls per second, and the share of re-rolls that light up.
    static constexpr double FLICKER_RATE = 3.0;
    static constexpr double FLICKER_ON = 0.65;
    // The warm-up: the point it shows everything at (metres along the view), and its length.
    static constexpr float WARM_UP_DISTANCE = 4.0f;
    static constexpr int WARM_UP_FIRST_WAIT = 1; // display updates under the cover before the show
    static constexpr int WARM_UP_SHOW = 4;       // display updates the show stays
    // The menu backdrop's orbit round the map's start point.
    static constexpr float ORBIT_RADIUS = 16.0f;     // metres
    static constexpr float ORBIT_HEIGHT = 7.0f;      // metres above the start point
    static constexpr float ORBIT_LOOK_HEIGHT = 1.5f; // the point looked at, above the start point
    static constexpr double ORBIT_SPEED = 0.07;      // radians per second
    static constexpr float BACKDROP_FOV = 70.0f;     // degrees
    static constexpr float BACKDROP_FAR = 600.0f;    // metres
    // The backdrop camera keeps this far from every surface; it is pulled in toward the point it
    // looks at when geometry stands between, and eases back out at CAMERA_RETURN_SPEED.
    static constexpr float CAMERA_CLEARANCE = 0.3f; // metres
    // The physics engine rounds the corners of boxes by a few centimetres: the probe's sphere is
    // this much larger, so the clearance holds at corners too.
    static constexpr float PROBE_ALLOWANCE = 0.02f;    // metres
    static constexpr float CAMERA_RETURN_SPEED = 3.0f; // metres per second
    static constexpr float FADE_IN_TIME = 1.0f;        // seconds: the backdrop lifts the start-up cover

    World();
    ~World() override;
    const char* type_name() const override { return "World"; }

    // ---- the scene's nodes (taken when the world enters the scene) ------------------------------
    engine::Node3D* nav = nullptr;     // child "Nav": solid pieces and default parent of boxes
    engine::Node3D* outside = nullptr; // child "Outside": far scenery, nothing collides
    engine::Node3D* enemies = nullptr; // child "Enemies": the soldier puppets
    Player* player = nullptr;          // child "Player"
    engine::Node* hud = nullptr;       // child "HUD"
    // The HUD through its seam, or null while there is none.
    WorldHud* hud_link() const;
    engine::WorldEnvironment* environment_node() const { return _env_node; }
    engine::DirectionalLight3D* sun() const { return _sun; }

    // ---- loading ----------------------------------------------------------------------------------
    std::unique_ptr<MapBase> map; // the builder of the loaded map
    std::string map_id; // the id built (an id outside the map table is "yard"; MapRegistry's override's name)
    std::vector<glm::vec3> spawns;
    // Backdrop mode and its map, set by the main menu before the world enters the scene.
    bool attract = false;
    std::string attract_map;
    // Omni lights the maps register to flicker (handles: a light freed early is skipped).
    std::vector<engine::WeakRef<engine::OmniLight3D>> flicker_lights;

    // Makes the match client in an online world. The online floor installs it; without one an
    // online world stays offline (no match client, `online` false).
    using MatchClientFactory = std::function<std::unique_ptr<engine::Node>(World&)>;
    static void set_match_client_factory(MatchClientFactory make);
    // Called with each step's name as the load sequence finishes it (tests and benchmarks):
    // "ready" (the scene's children have entered and the load begins), "map", "seed", "build",
    // "build_outside", "deconflict", "batch", "reseed", "spawn", "environment", "graphics", "bake_nav", then
    // "attract" in the backdrop, else "match_client" (online only), "hud", "warm_up". Set before the world
    // enters the scene.
    std::function<void(std::string_view step)> load_observer;

    // ---- match state: written only by the match client, read by the HUD --------------------------
    bool online = false;               // set just before the match client is made
    engine::WeakRef<engine::Node> net; // the match client, the child "NetMatch"
    bool match_mode = false;           // a versus match (every server mode but "survival")
    std::string match_kind = "tdm";    // the mode id
    bool solo = false;                 // a mode without teams
    std::array<int, 2> scores{0, 0};   // [own team, other team]
    int score_limit = 15;              // 0 for none
    double match_left = 0.0;           // seconds; 0 when the match has no clock
    double round_left = 0.0;           // seconds, never below 0
    double respawn_left = 0.0;         // seconds; counted down here while the player is dead
    bool match_over = false;
    std::string winner; // modes without teams: the winner's name, "YOU", or empty
    MatchStats stats;
    std::map<std::string, int, std::less<>> levels; // display name to gun-game level, from 0
    int wave = 0;                                   // survival
    bool _in_wave = false;
    double _intermission = 3.0;
    int kills = 0; // survival: bots killed by the local player
    int headshots = 0;

    // ---- signals, all emitted by the match client --------------------------------------------------
    engine::Signal<int> wave_started;         // (wave)
    engine::Signal<int> wave_cleared;         // (wave)
    engine::Signal<int, int> enemies_changed; // (alive, remaining)
    engine::Signal<int, int> stats_changed;   // (kills, headshots)
    // (killer, victim, killer_team, victim_team, headshot); killer "" and team -1 for no killer.
    engine::Signal<const std::string&, const std::string&, int, int, bool> kill_feed;
    engine::Signal<int> match_ended;                // 1 a win, 0 a draw, -1 a loss
    engine::Signal<const std::string&> round_event; // a translated banner text

    // The rows of the entries of `team`, most kills first (equal rows keep the order of stats).
    std::vector<ScoreboardRow> scoreboard(int team) const;
    // Every entry with its level (0 when levels lacks it): in "gungame" the higher level first and
    // equal levels by kills, otherwise by kills alone.
    std::vector<ScoreboardRow> scoreboard_all() const;
    // [name, value] of the entry other than "YOU" with the highest value (level in "gungame", else
    // kills); the first entry met keeps a tie; ["", -1] without another entry.
    std::pair<std::string, int> leader() const;

    // ---- look and graphics (world_look.cpp) ---------------------------------------------------------
    // Applies a map's look once per load, after the player is placed.
    void _apply_environment(const MapEnvironment& e);
    // Applies the graphics settings: at load and on every Game::settings_changed.
    void _apply_graphics();
    void _apply_vignette();
    void _apply_light_budget();
    // Gives the sky the phone renderer's patched shader and a new cloud picture.
    void _use_phone_sky();

    // The sun's shadows by the `shadows` setting (clamped into 0..3 here).
    struct ShadowTier {
        bool on;
        float max_distance; // metres
        float blur;
        int splits; // 1 orthogonal, 2 or 4 parallel splits
    };
    static const std::array<ShadowTier, 4> SHADOW_TIERS;
    static constexpr float SHADOW_NORMAL_BIAS = 1.5f;
    static const ShadowTier& shadow_tier(int shadows);
    // How many of `count` budgeted lights stay on: all on the desktop renderer; on the phone
    // renderer 0 for LOW, 2 for MEDIUM and 6 otherwise.
    static size_t light_budget(bool mobile_renderer, int quality, size_t count);
    // Energy x range squared, the lights' rank in the budget.
    static float _lamp_weight(const engine::Light3D& light);
    // The phone renderer's sky source: a cloud_time parameter (default 0) declared before
    // cloud_speed, every TIME read from it, the cloud loop bounded at 3 passes. A source without the
    // cloud_speed declaration gets cloud_time's declaration at its top; one without the loop bound
    // keeps its loop.
    static std::string phone_sky_source(std::string_view source);
    // The patched sky shader of this run (made at the first phone world), or null.
    static const std::shared_ptr<engine::Shader>& phone_sky();
    static constexpr float CLOUD_TIME_RANGE =
        400.0f; // the phone sky's frozen cloud time is drawn in [0, this)

    bool _map_volumetric = false; // the map asked for volumetric fog
    // The budgeted lights, heaviest first; collected once, at the first graphics application.
    std::vector<engine::WeakRef<engine::Light3D>> _lamps;
    bool _lamps_collected = false;
    engine::ColorRect* vignette_rect() const;

    // ---- backdrop (world_backdrop.cpp) --------------------------------------------------------------
    void _start_attract();
    void _attract_tick(double delta);
    engine::Camera3D* backdrop_camera() const;
    double _orbit = 0.0;            // radians
    float _camera_distance = -1.0f; // metres from the looked-at point; < 0 before the first placement
    // Where the camera may stand on the way from `target` toward `wanted`: the farthest point with
    // CAMERA_CLEARANCE from everything solid (the target itself when it has none).
    glm::vec3 _probe(const glm::vec3& target, const glm::vec3& wanted) const;

    // ---- warm-up (world_warm_up.cpp) -----------------------------------------------------------------
    // Whether the warm-up's show stands now (the holder of everything it shows, or null).
    engine::Node3D* warm_up_holder() const;
    bool warming_up() const { return _warming; }

    // ---- solid geometry (world_solids.cpp) -----------------------------------------------------------
    // Every collision shape of the level's static bodies (outside the player, Enemies and the HUD)
    // in build order, as JSON: {"map": id, "solids": [{"kind", the shape's measures, "basis" (the
    // three axes), "origin"}, ...]}, one solid a line, numbers in their shortest exact form.
    std::string solid_record() const;
    // A 64-bit digest of the solids of that record (the map id left out).
    uint64_t solid_digest() const;

protected:
    void on_enter_tree() override;
    void on_ready() override;
    void on_process(double delta) override;

private:
    // world.cpp
    void _take_nodes();
    void _load();
    void _step_done(std::string_view step);
    std::vector<engine::Node*> _skip_list() const;
    // world_solids.cpp
    std::vector<const engine::Node*> _skip_nodes() const;
    void _flicker(double delta);
    // world_warm_up.cpp
    void _warm_up();
    void _warm_up_show();
    void _warm_up_end();
    void _warm_up_shaders();
    // world_look.cpp
    void _set_sky_parameter(engine::ShaderMaterial& sky, std::string_view name, const engine::Color& c);
    void _apply_shadows(int shadows);
    void _collect_lamps();

    engine::WorldEnvironment* _env_node = nullptr;
    engine::DirectionalLight3D* _sun = nullptr;
    engine::WeakRef<engine::CanvasLayer> _vignette;
    engine::WeakRef<engine::ColorRect> _vignette_rect;
    engine::WeakRef<engine::Camera3D> _cam;
    engine::WeakRef<engine::Node3D> _holder;
    bool _warming = false;
    bool _loaded = false;

public:
    // ---- geometry kit -------------------------------------------------------------------------

    // The cached material of `palette` in world space (texture fixed to the world) or object space.
    std::shared_ptr<engine::Material> _mat(std::string_view palette, bool world_space = true);

    // One box of `size` centred on `pos`, turned by `rot`; world-space texture exactly when all of
    // rot is zero. Solid: a body with an equal box shape, and the body is returned; else the bare
    // mesh. Goes under `parent`, or under Nav when none is given.
    engine::Node3D* box(const glm::vec3& pos, const glm::vec3& size, std::string_view palette,
                        const glm::vec3& rot = glm::vec3(0.0f), bool solid = true,
                        engine::Node* parent = nullptr);
    // A solid upright 10-sided cylinder standing on `pos`, object-space material, under Nav.
    void cylinder(const glm::vec3& pos, float radius, float height, std::string_view palette);
    // A solid wall from a to b standing on a.y, centred on the line, cut by the openings.
    void wall(const glm::vec3& a, const glm::vec3& b, float height, float thick, std::string_view palette,
              std::span<const WallGap> gaps = {});
    // One solid box of a wall between distances s0..s1 along it and heights y0..y1 above a.y.
    void _wall_piece(const glm::vec3& a, const glm::vec3& dir, float yaw, float s0, float s1, float y0,
                     float y1, float thick, std::string_view palette);
    // A solid slab 0.4 m thick whose top face runs from 0.15 m before `bottom` up to `top`.
    void ramp(const glm::vec3& bottom, const glm::vec3& top, float width, std::string_view palette);

    // Props (see world_kit.cpp for the pieces).
    void container(const glm::vec3& pos, float yaw, std::string_view palette);
    void barrel_cluster(const glm::vec3& pos); // draws the global generator once per barrel
    void crate_stack(const glm::vec3& pos, float yaw, bool tall);
    void jersey_barrier(const glm::vec3& pos, float yaw);
    void truck(const glm::vec3& pos, float yaw);     // cab toward local -z
    void lamp_post(const glm::vec3& pos, float yaw); // arm toward local -z, with its light
    // A guard rail on the floor line a-b; posts already standing in this world are not repeated.
    void rail_line(const glm::vec3& a, const glm::vec3& b);
    // Collision without a mesh, 0.5 m thick, standing on the line a-b.
    void invisible_wall(const glm::vec3& a, const glm::vec3& b, float height = 6.0f);

    // An omni light without shadows at `pos`, a direct child of the world.
    engine::OmniLight3D* _light(const glm::vec3& pos, const engine::Color& color, float energy,
                                float light_range);
    // A 0.6 m glowing red cube under Outside that fog does not hide.
    void beacon(const glm::vec3& pos);
    // A closed ring of mountains round the origin, the same for a given seed. Returned without a
    // parent; the caller adds it under Outside.
    std::unique_ptr<engine::MeshInstance3D> ridge(float radius, float min_h, float max_h,
                                                  const engine::Color& color, int64_t seed_value);

    // Rail posts placed so far, snapped to the 0.05 m grid (tests and tools).
    size_t rail_post_count() const { return _rail_posts.size(); }
    // Every ramp built so far, as its caller gave it (tests check that each top meets a floor).
    struct RampLine {
        glm::vec3 bottom{0.0f}, top{0.0f};
        float width = 0.0f;
    };
    const std::vector<RampLine>& ramps() const { return _ramps; }

    static constexpr int RIDGE_SEGMENTS = 72;
    static constexpr float RAIL_POST_GRID = 0.05f; // metres

private:
    // Places a box of `size` at `pos` with orientation `basis`; see box().
    engine::Node3D* _place_box(const glm::vec3& pos, const glm::mat3& basis, const glm::vec3& size,
                               std::shared_ptr<engine::Material> material, bool solid, engine::Node* parent);

    std::map<std::string, std::shared_ptr<engine::Material>, std::less<>> _mats; // "name" / "name#obj"
    std::set<std::tuple<int64_t, int64_t, int64_t>> _rail_posts;                 // grid cells
    std::vector<RampLine> _ramps;
};

} // namespace orvel

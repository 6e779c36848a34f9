// World: the scene's nodes, the load sequence, the display update and the match state.
#include "game/world/world.h"

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/render/environment.h"
#include "engine/render/light_3d.h"
#include "engine/scene/scene_tree.h"
#include "game/core/game.h"
#include "game/look/batcher.h"
#include "game/player/player.h"
#include "game/world/deconflict.h"
#include "game/world/maps/map_base.h"
#include "game/world/maps/map_registry.h"
#include "game/world/world_hud.h"

#include <algorithm>

namespace orvel {

namespace {

World::MatchClientFactory& match_client_factory() {
    static World::MatchClientFactory make;
    return make;
}

} // namespace

World::World() : Node3D("World") {
    nav = add_new<Node3D>("Nav");
    outside = add_new<Node3D>("Outside");
    enemies = add_new<Node3D>("Enemies");
}

World::~World() = default;

void World::set_match_client_factory(MatchClientFactory make) {
    match_client_factory() = std::move(make);
}

WorldHud* World::hud_link() const {
    return dynamic_cast<WorldHud*>(hud);
}

// ---- the scene's nodes ------------------------------------------------------------------------

void World::_take_nodes() {
    player = dynamic_cast<Player*>(find_child("Player", false));
    hud = find_child("HUD", false);
    _env_node = find_child_of_type<engine::WorldEnvironment>(false);
    _sun = dynamic_cast<engine::DirectionalLight3D*>(find_child("Sun", false));
    if (!player) engine::log_warn("World: the scene has no Player; the level loads without one");
    if (!_env_node) engine::log_warn("World: the scene has no environment; the map's look is not applied");
}

void World::on_enter_tree() {
    _take_nodes();
    // The player skips its phone world view in the backdrop; it reads this when it enters next.
    if (attract && player) player->backdrop = true;
}

void World::on_ready() {
    if (_loaded) return;
    _loaded = true;
    _load();
}

void World::_step_done(std::string_view step) {
    if (load_observer) load_observer(step);
}

std::vector<engine::Node*> World::_skip_list() const {
    return {player, enemies, hud};
}

// ---- the load sequence ------------------------------------------------------------------------

// Runs once, within the display update the world enters in; the player, the HUD and every other
// child have entered and are ready.
void World::_load() {
    _step_done("ready");
    set_physics_interpolation_mode(engine::InterpolationMode::Off);
    Game* g = Game::current();
    const std::string wanted = attract ? attract_map : g ? g->map_id : std::string(GameTables::DEFAULT_MAP);
    map_id = MapRegistry::has_override()      ? MapRegistry::override_name()
             : GameTables::map_exists(wanted) ? wanted
                                              : std::string(GameTables::DEFAULT_MAP);
    map = MapRegistry::make(map_id, *this);
    _step_done("map");

    // Every draw from the global generator between here and the reseed repeats on every load.
    engine::seed_global(BUILD_SEED);
    _step_done("seed");
    map->build();
    _step_done("build");
    map->build_outside();
    _step_done("build_outside");
    const std::vector<engine::Node*> skip = _skip_list();
    if (!get_meta("skip_deconflict", false).as_bool()) Deconflict::run(this, skip);
    _step_done("deconflict");
    Batcher::merge(this, skip);
    _step_done("batch");
    engine::randomize_global();
    _step_done("reseed");

    spawns = map->spawns();
    if (player) {
        player->set_global_transform(map->player_spawn());
        player->reset_physics_interpolation();
    }
    _step_done("spawn");
    _apply_environment(map->environment());
    _step_done("environment");
    // The first application collects the level's lights for the budget: lights made later (by
    // the match client, effects or soldiers) are never budgeted.
    _apply_graphics();
    if (g) g->settings_changed.connect(this, [this] { _apply_graphics(); });
    _step_done("graphics");
    if (get_meta("bake_nav", false).as_bool())
        engine::log_warn("World: this build bakes no navigation mesh; \"bake_nav\" is ignored");
    _step_done("bake_nav");

    if (attract) {
        _start_attract();
        _step_done("attract");
        return;
    }
    if (g && g->mode == "online") {
        // The match client's own entry runs inside add_child: it attaches to the connection and
        // tells the server the level stands.
        if (const MatchClientFactory& make = match_client_factory()) {
            online = true;
            if (std::unique_ptr<engine::Node> client = make(*this)) {
                client->set_name("NetMatch");
                net = add_child(std::move(client));
            }
        } else {
            engine::log_warn("World: no match client in this build; the match plays offline");
        }
        _step_done("match_client");
    }
    // The HUD reads match_mode, online and net, so it binds after the match client.
    if (WorldHud* h = hud_link(); h && player) h->bind(*this, *player);
    _step_done("hud");
    _warm_up();
    _step_done("warm_up");
}

// ---- display update ---------------------------------------------------------------------------

void World::on_process(double delta) {
    if (!_loaded) return;
    if (attract) {
        _attract_tick(delta);
        return;
    }
    _flicker(delta);
    if (player && player->dead && respawn_left > 0.0) respawn_left = std::max(respawn_left - delta, 0.0);
}

void World::_flicker(double delta) {
    for (const engine::WeakRef<engine::OmniLight3D>& ref : flicker_lights) {
        engine::OmniLight3D* light = ref.get();
        if (!light || !(engine::randf() < FLICKER_RATE * delta)) continue;
        // The energy at the first re-roll is the light's base from then on.
        if (!light->has_meta("flicker_base")) light->set_meta("flicker_base", double(light->energy));
        const float base = float(light->get_meta("flicker_base").as_real());
        light->energy = engine::randf() < FLICKER_ON ? base : 0.0f;
    }
}

// ---- match state ------------------------------------------------------------------------------

std::vector<ScoreboardRow> World::scoreboard(int team) const {
    std::vector<ScoreboardRow> rows;
    for (const auto& [name, e] : stats)
        if (e.team == team) rows.push_back({name, e.kills, e.deaths, 0});
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ScoreboardRow& a, const ScoreboardRow& b) { return a.kills > b.kills; });
    return rows;
}

std::vector<ScoreboardRow> World::scoreboard_all() const {
    std::vector<ScoreboardRow> rows;
    for (const auto& [name, e] : stats) {
        auto it = levels.find(name);
        rows.push_back({name, e.kills, e.deaths, it == levels.end() ? 0 : it->second});
    }
    const bool by_level = match_kind == "gungame";
    std::stable_sort(rows.begin(), rows.end(), [by_level](const ScoreboardRow& a, const ScoreboardRow& b) {
        if (by_level && a.level != b.level) return a.level > b.level;
        return a.kills > b.kills;
    });
    return rows;
}

std::pair<std::string, int> World::leader() const {
    std::pair<std::string, int> best{"", -1};
    const bool by_level = match_kind == "gungame";
    for (const auto& [name, e] : stats) {
        if (name == "YOU") continue;
        int value = e.kills;
        if (by_level) {
            auto it = levels.find(name);
            value = it == levels.end() ? 0 : it->second;
        }
        if (value > best.second) best = {name, value};
    }
    return best;
}

} // namespace orvel

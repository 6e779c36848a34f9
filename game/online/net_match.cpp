// NetMatch: start-up and leaving, the dispatch of match messages, the spawn and the kill.
//
// Every handler reads its fields by the rules of net_records.h: a field of the wrong type or out
// of range counts as absent, and a message that lacks a field without a default is ignored whole.
#include "game/online/net_match.h"

#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/scene/scene_tree.h"
#include "game/core/game.h"
#include "game/online/net.h"
#include "game/player/enemy.h"
#include "game/player/player.h"
#include "game/player/weapon.h"
#include "game/world/world.h"
#include "game/world/world_hud.h"

#include <cmath>
#include <limits>

namespace orvel {

namespace {

// The full 64-bit range makes net_whole reject an epoch or id only for not being a whole number
// that fits, never for its size.
constexpr int64_t I64_MIN = std::numeric_limits<int64_t>::min();
constexpr int64_t I64_MAX = std::numeric_limits<int64_t>::max();

} // namespace

// on_message scans this table from the top and the first equal name wins, so each type needs one
// row. A handler without a row is never reached from the network.
const NetMatch::HandlerRow NetMatch::HANDLERS[] = {
    {"spawn", &NetMatch::_on_spawn},
    {"killed", &NetMatch::_on_killed},
    {"inv", &NetMatch::_on_inventory},
    {"gun", &NetMatch::_on_gun},
    {"ammo", &NetMatch::_on_ammo},
    {"hp", &NetMatch::_on_hp},
    {"hurt", &NetMatch::_on_hurt},
    {"clock", &NetMatch::_on_clock},
    {"round", &NetMatch::_on_round},
    {"round_start", &NetMatch::_on_round_start},
    {"round_live", &NetMatch::_on_round_live},
    {"round_end", &NetMatch::_on_round_end},
    {"halftime", &NetMatch::_on_halftime},
    {"overtime", &NetMatch::_on_overtime},
    {"money", &NetMatch::_on_money},
    {"wave", &NetMatch::_on_wave},
    {"wave_start", &NetMatch::_on_wave_start},
    {"wave_clear", &NetMatch::_on_wave_clear},
    {"match_end", &NetMatch::_on_match_end},
    {"bomb", &NetMatch::_on_bomb},
    {"use", &NetMatch::_on_use},
    {"throw", &NetMatch::_on_throw},
    {"explode", &NetMatch::_on_explode},
    {"drops", &NetMatch::_on_drops},
    {"picked", &NetMatch::_on_picked},
    {"hit_confirm", &NetMatch::_on_hit_confirm},
    {"buy_ok", &NetMatch::_on_buy_ok},
    {"buy_fail", &NetMatch::_on_buy_fail},
    {"fired", &NetMatch::_on_fired},
    {"swung", &NetMatch::_on_swung},
    {"sound", &NetMatch::_on_sound},
    {"steps", &NetMatch::_on_steps},
};

NetMatch::NetMatch(NetMatchDesc desc)
    : MatchLink(), _offset_ms(std::numeric_limits<double>::quiet_NaN()), _desc(std::move(desc)) {
    set_name("NetMatch");
    _level = _desc.level;
    _player_ref = _desc.player;
    // From here on the nodes are reached through the weak handles; the raw pointers left in _desc
    // do not notice when a node is freed.
    _enemies = _desc.enemies ? _desc.enemies : _desc.level;
    _world_ref = _desc.world ? _desc.world : dynamic_cast<World*>(_desc.level);
}

NetMatch::~NetMatch() = default;

void NetMatch::install_in_worlds() {
    // The lambda captures nothing and reads the world's fields when it is called, so player and
    // enemies must be set before the world makes its match client.
    World::set_match_client_factory([](World& w) -> std::unique_ptr<engine::Node> {
        return std::make_unique<NetMatch>(NetMatchDesc{.level = &w,
                                                       .player = w.player,
                                                       .enemies = w.enemies,
                                                       .world = &w,
                                                       .enemy_scene = std::string(World::ENEMY)});
    });
}

Net* NetMatch::_net() const {
    return Net::current();
}

// Becomes null once the player is freed, so callers ask again each time and test the result
// instead of keeping the pointer.
Player* NetMatch::_player() const {
    return _player_ref.get();
}

World* NetMatch::_world() const {
    return _world_ref.get();
}

// ---- start-up and leaving ---------------------------------------------------------------------

void NetMatch::on_enter_tree() {
    set_process_unhandled_input(true);
    _read_mode();
    _set_match_rate();
    if (Player* p = _player()) {
        p->net = this;
        if (p->weapon) p->weapon->net = this;
    } else {
        engine::log_error("NetMatch: no local player; commands and shots will not be sent");
    }
    // Has to come before attach: a queued spawn runs _reset_prediction, which empties the slots of
    // this history.
    _allocate_history();
    _configure(); // the rules on the player, the weapon, the world and the lobby; the score table
    // A missing connection ends the start-up here with the physics rate already changed;
    // on_exit_tree restores the rate before it asks for the connection, so that case is covered
    // too.
    Net* net = _net();
    if (!net) {
        engine::log_error("NetMatch: no connection to attach to; the match will not be seen");
        return;
    }
    _roster_conn = net->lobby_changed.connect(this, [this](const LobbyInfo&) { _on_roster(); });
    net->attach(*this); // a queued spawn is applied here
    // attach returns only after the whole queue has been handled, so the server hears "loaded"
    // once the earlier messages have taken effect.
    net->send({{"t", "loaded"}});
}

void NetMatch::on_exit_tree() {
    _restore_rate();
    if (Net* net = _net()) {
        net->lobby_changed.disconnect(_roster_conn);
        net->detach(*this);
    }
}

void NetMatch::_read_mode() {
    const Game* g = Game::current();
    const engine::Variant m = g ? g->net_rules.get("mode") : engine::Variant();
    // No Game, no "mode", a value that is not text and an empty text all end as "tdm". Any other
    // text is kept, even an unknown one.
    mode = m.is_string() && !m.as_string().empty() ? m.as_string() : std::string("tdm");
    // At most one of the three flags is true: "wingman" sets comp alone, while "tdm" or an unknown
    // mode sets none.
    comp = mode == "comp" || mode == "wingman";
    solo = mode == "ffa" || mode == "gungame" || mode == "sandbox";
    survival = mode == "survival";
}

// ---- dispatch ---------------------------------------------------------------------------------

void NetMatch::on_message(const engine::Json& message) {
    const std::optional<std::string> type = net_text(message, "t");
    if (!type) return;
    for (const HandlerRow& row : HANDLERS)
        if (row.type == *type) return (this->*row.handler)(message);
}

void NetMatch::on_snapshot(std::span<const uint8_t> body) {
    // The first byte selects the reader below, so an empty body must be dropped before it is
    // looked at.
    if (body.empty()) return;
    if (body[0] == NetUdp::SERVER_ACK)
        _on_ack(body);
    else
        _on_body(body);
}

// ---- spawn and kill ---------------------------------------------------------------------------

// Required: "pos", "yaw", "epoch", "max_hp", "hp", "seed", "gun"; without any of them the
// message is ignored whole.
void NetMatch::_on_spawn(const engine::Json& m) {
    const std::optional<glm::vec3> pos = net_vec3(m, "pos");
    const std::optional<double> yaw = net_real(m, "yaw");
    const std::optional<int64_t> epoch = net_whole(m, "epoch", I64_MIN, I64_MAX);
    const std::optional<double> max_hp = net_real(m, "max_hp");
    const std::optional<double> hp = net_real(m, "hp");
    const std::optional<uint32_t> seed = net_seed(m, "seed");
    // Every required field is checked before anything changes, so an incomplete message leaves the
    // current life as it was. "gun" is only tested here; _equip_spawn gets the whole message
    // later.
    if (!pos || !yaw || !epoch || !max_hp || !hp || !seed || !net_text(m, "gun")) return;

    Player* p = _player();
    // Only the yaw is used, so the player stands upright. The health, shield and frozen values are
    // written after respawn, so the server's values are the ones that remain.
    if (p) p->respawn(engine::Transform3D(engine::basis_from_euler({0.0f, float(*yaw), 0.0f}), *pos));
    _reset_prediction(*epoch);
    if (p) {
        p->spawn_shield = std::max(0.0, net_real(m, "shield").value_or(0.0));
        p->max_health = *max_hp;
        p->health = *hp;
        // Emitted after both values are set, so listeners never see the new health beside the old
        // maximum.
        p->health_changed.emit(p->health, p->max_health);
        p->frozen = net_flag(m, "frozen").value_or(false);
    }
    // The seed and the shot number change together: pellet directions are drawn from both, and the
    // server computes the same ones, so a leftover number would make the two sides disagree.
    _seed = int64_t(*seed);
    _seq = 0;
    alive = true;
    spectating = false;
    if (World* w = _world()) w->respawn_left = 0.0;
    _equip_spawn(m);
    // Safe before the HUD is bound: a spawn queued before the world started lands here first.
    if (World* w = _world())
        if (WorldHud* h = w->hud_link()) h->on_respawn();
}

// Required: "victim".
void NetMatch::_on_killed(const engine::Json& m) {
    const std::optional<int64_t> victim = net_whole(m, "victim", I64_MIN, I64_MAX);
    if (!victim) return;
    const int64_t killer = net_whole(m, "killer", I64_MIN, I64_MAX).value_or(0);
    const bool head = net_flag(m, "head").value_or(false);
    // Absent scores are passed on as an empty value, whereas an absent board leaves the last one
    // in place.
    _apply_scores(m.contains("scores") ? m["scores"] : engine::Json());
    if (m.contains("board")) _apply_board(m["board"]);

    Net* net = _net();
    const int64_t me = net ? net->my_id() : 0;
    engine::Node3D* killer_node = nullptr;
    // 0 means no killer and is ruled out first, because me is also 0 when there is no connection.
    if (killer != 0 && killer == me)
        killer_node = _player();
    else if (killer != 0)
        killer_node = remote(killer);

    if (*victim == me) {
        alive = false;
        if (Player* p = _player()) p->net_die(killer_node);
    } else if (Enemy* puppet = remote(*victim)) {
        const glm::vec3 at = puppet->global_position();
        // Without another soldier to push from, the point one metre along the puppet's own -Z
        // serves. An unrotated puppet at (5, 0, 5) gets (5, 0, 4) and is pushed toward (0, 0, 1).
        const glm::vec3 from = killer_node && killer_node != puppet
                                   ? killer_node->global_position()
                                   : at + puppet->global_transform().basis * glm::vec3(0.0f, 0.0f, -1.0f);
        glm::vec3 push = at - from;
        // Height is dropped so the push stays level: a killer at (0, 3, 0) and a victim at (4, 0,
        // 0) give (4, 0, 0), then (1, 0, 0).
        push.y = 0.0f;
        const float len = glm::length(push);
        // A killer straight above or below leaves a length near 0, and dividing by it would give
        // no usable direction.
        push = len < 0.01f ? glm::vec3(0.0f, 0.0f, -1.0f) : push / len;
        puppet->net_die(push, head);
        // Erasing the entry drops only a weak handle, so the puppet lives on as a corpse while
        // remote() stops finding it under this id.
        _remotes.erase(*victim);
        // The corpse frees itself before then; this only makes sure nothing stays behind.
        engine::WeakRef<Enemy> gone(puppet);
        if (engine::SceneTree* t = tree())
            t->create_timer(this, CORPSE_FREE_AFTER, [gone] {
                // The timer holds a weak handle because the corpse is usually gone by then; a
                // plain pointer would dangle.
                if (Enemy* e = gone.get()) e->free();
            });
    }
    // Runs last, and also when the victim has no puppet, so it sees the new scores, board and
    // alive flag.
    _after_kill(m, *victim, killer, head);
}

} // namespace orvel

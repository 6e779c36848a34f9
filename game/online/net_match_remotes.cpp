// NetMatch: snapshots, the server clock, the soldier puppets and the remote effects.
//
//   1. Receiving a snapshot: the clock estimate, then one sample per entry
//   2. Samples at a time: interpolation and extrapolation
//   3. Drawing: puppets made, shown or hidden, posed
//   4. Making and removing puppets; the roster
//   5. Teams and names
//   6. Remote shots, swings and sounds
//
// The clock estimate follows quickly the snapshots that came with the least delay (a rising
// offset) and forgets slowly (a falling one), so one late datagram barely moves the soldiers.
// Each id keeps about the last second of samples on the server's clock, sorted by time: a
// snapshot that overtook another on the way (the datagram and the WebSocket paths race) goes in
// its place rather than at the end.
#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/core/variant_json.h"
#include "engine/os/os.h"
#include "engine/physics/physics_space.h"
#include "engine/scene/scene_loader.h"
#include "engine/text/translator.h"
#include "game/core/game_tables.h"
#include "game/core/weapon_catalogue.h"
#include "game/look/effects.h"
#include "game/online/net.h"
#include "game/online/net_match.h"
#include "game/player/enemy.h"
#include "game/player/player.h"
#include "game/sfx/sfx.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <limits>
#include <numbers>

namespace orvel {

static_assert(NetMatch::ENTRY == NetUdp::SNAPSHOT_ENTRY, "one snapshot entry, one size");

namespace {

constexpr int64_t I64_MIN = std::numeric_limits<int64_t>::min();
constexpr int64_t I64_MAX = std::numeric_limits<int64_t>::max();

float wrap_pi(float a) {
    constexpr double TAU = 2.0 * std::numbers::pi;
    return float(double(a) - TAU * std::floor((double(a) + std::numbers::pi) / TAU));
}

std::string_view gun_sound(std::string_view weapon) {
    const WeaponStats* s = WeaponCatalogue::stats(weapon);
    return s ? s->sound_or("shot") : std::string_view("shot");
}

} // namespace

// ---- 1. Receiving a snapshot ------------------------------------------------------------------

double NetMatch::next_clock_estimate(double estimate, double offset) {
    if (std::isnan(estimate) || std::fabs(offset - estimate) > CLOCK_RESET_MS) return offset;
    return estimate + (offset - estimate) * (offset > estimate ? CLOCK_RISE : CLOCK_FALL);
}

void NetMatch::_on_body(std::span<const uint8_t> body) {
    const std::optional<SnapshotPacket> snap = NetUdp::decode_snapshot(body);
    if (!snap) return;
    const double now = engine::clock_msec();
    _offset_ms = next_clock_estimate(_offset_ms, double(snap->server_ms) - now);
    if (snap->entries_cut) return; // the clock still counts

    for (const SnapshotEntry& e : snap->entries) {
        const int64_t id = e.id;
        if (id >= BOT_BASE && (e.flags & FLAG_HEAVY)) _heavy.insert(id);
        if (e.flags & ENTRY_RADAR_ONLY) continue;
        Remote& r = _remotes[id];
        // After a silence the list starts again: nothing is interpolated across the gap.
        if (now - r.last_seen_ms > HIDE_AFTER * 1000.0) r.samples.clear();
        _add_sample(r, Sample{.server_ms = double(snap->server_ms),
                              .pos = {e.pos[0], e.pos[1], e.pos[2]},
                              .yaw = e.yaw,
                              .pitch = e.pitch,
                              .crouch = e.crouch,
                              .vel = {e.vel_x, 0.0f, e.vel_z},
                              .weapon = e.weapon,
                              .flags = e.flags,
                              .lean = e.lean,
                              .back_weapon = e.back_weapon});
        r.last_seen_ms = now;
    }
}

void NetMatch::_add_sample(Remote& r, const Sample& s) {
    auto& list = r.samples;
    const auto at = std::upper_bound(list.begin(), list.end(), s.server_ms,
                                     [](double t, const Sample& x) { return t < x.server_ms; });
    list.insert(at, s);
    size_t drop = 0;
    while (list.size() - drop > 2 && list[drop].server_ms < s.server_ms - SAMPLE_KEEP_MS) ++drop;
    // A server clock that stalls would keep every sample within the second: a hard cap.
    drop = std::max(drop, list.size() > SAMPLE_CAP ? list.size() - SAMPLE_CAP : size_t(0));
    list.erase(list.begin(), list.begin() + ptrdiff_t(drop));
}

// ---- 2. Samples at a time ---------------------------------------------------------------------

NetMatch::Sample NetMatch::sample_at(const std::deque<Sample>& samples, double t) {
    if (samples.size() == 1 || t <= samples.front().server_ms) return samples.front();
    for (size_t i = 1; i < samples.size(); ++i) {
        const Sample& b = samples[i];
        if (b.server_ms < t) continue;
        const Sample& a = samples[i - 1];
        const float k = float((t - a.server_ms) / std::max(b.server_ms - a.server_ms, 0.001));
        Sample out = b; // velocity, weapons and flags
        out.server_ms = t;
        out.pos = a.pos + (b.pos - a.pos) * k;
        out.yaw = wrap_pi(a.yaw + wrap_pi(b.yaw - a.yaw) * k); // the shorter way round
        out.pitch = a.pitch + (b.pitch - a.pitch) * k;
        out.crouch = a.crouch + (b.crouch - a.crouch) * k;
        out.lean = a.lean + (b.lean - a.lean) * k;
        return out;
    }
    Sample out = samples.back();
    const double ahead = std::min((t - out.server_ms) / 1000.0, EXTRAPOLATE);
    out.pos += out.vel * float(ahead);
    out.server_ms = t;
    return out;
}

// ---- 3. Drawing -------------------------------------------------------------------------------

void NetMatch::on_process(double delta) {
    _draw_remotes(delta);
    // After the soldiers, so the beeper too waits for the first snapshot's clock.
    if (!std::isnan(_offset_ms)) _beep(delta);
}

void NetMatch::_draw_remotes(double delta) {
    if (std::isnan(_offset_ms)) return; // no snapshot yet
    const double now = engine::clock_msec();
    const double render = now + _offset_ms - INTERP_DELAY * 1000.0;
    const Net* net = _net();
    for (auto& [id, r] : _remotes) {
        if (r.samples.empty()) continue;
        const bool visible = now - r.last_seen_ms < HIDE_AFTER * 1000.0;
        Enemy* e = r.puppet.get();
        if (!e && visible) e = _remote(id);
        if (!e) continue;
        e->set_visible(visible);
        e->set_collision_layer(visible ? uint32_t(GameTables::LAYER_ENEMY) : 0u);
        if (!visible) continue;
        const Sample s = sample_at(r.samples, render);
        const std::string weapon = net ? net->weapon_id(s.weapon) : std::string();
        const std::string back = net ? net->weapon_id(s.back_weapon) : std::string();
        e->net_apply(s.pos, s.yaw, s.pitch, s.crouch, s.vel, weapon, s.flags & ENTRY_AIMING, s.lean,
                     s.flags & ENTRY_SLIDING, s.flags & ENTRY_RELOADING, back,
                     id < BOT_BASE && (s.flags & ENTRY_INSPECTING), delta);
    }
}

// ---- 4. Making and removing puppets -----------------------------------------------------------

Enemy* NetMatch::remote(int64_t id) const {
    const auto it = _remotes.find(id);
    return it == _remotes.end() ? nullptr : it->second.puppet.get();
}

// A puppet for a bot, or for a player of the roster other than the local one; every field is
// set before it enters the tree, where it builds itself from them.
Enemy* NetMatch::_remote(int64_t id) {
    engine::Node3D* parent = _enemies.get();
    const Net* net = _net();
    if (!parent || !net) return nullptr;
    const bool bot = id >= BOT_BASE;
    const RosterEntry* entry = bot || id == net->my_id() ? nullptr : net->player(id);
    if (!bot && !entry) return nullptr;

    std::unique_ptr<engine::Node> node = engine::SceneLoader::get().instantiate(_desc.enemy_scene);
    if (!dynamic_cast<Enemy*>(node.get())) {
        engine::log_error("NetMatch: {} is not a soldier scene; remote soldiers will not show",
                          _desc.enemy_scene);
        return nullptr;
    }
    std::unique_ptr<Enemy> e(static_cast<Enemy*>(node.release()));
    e->networked = true;
    e->level = _level.get();
    if (bot) {
        e->team = 1;
        e->heavy = _heavy.count(id) > 0;
        e->drops_gun = false;
    } else {
        e->team = local_team(entry->team, id);
        e->team_colors = !solo;
        e->callsign = entry->name;
        e->drops_gun = !comp;
        engine::Variant look = engine::variant_from_json(entry->look);
        e->set_meta("look", look.as_dict() ? std::move(look) : engine::Variant(engine::Dictionary()));
    }
    Enemy* made = parent->add(std::move(e));
    _remotes[id].puppet = made;
    return made;
}

// A corpse stays: its own death frees it (or the kill's timer does).
void NetMatch::_drop_remote(int64_t id) {
    const auto it = _remotes.find(id);
    if (it == _remotes.end()) return;
    Enemy* e = it->second.puppet.get();
    _remotes.erase(it);
    if (e && e->state == Enemy::State::ALIVE) e->free();
}

void NetMatch::_on_roster() {
    const Net* net = _net();
    if (!net) return;
    std::vector<int64_t> gone;
    for (const auto& [id, r] : _remotes)
        if (id < BOT_BASE && r.puppet.get() && !net->player(id)) gone.push_back(id);
    for (int64_t id : gone) _drop_remote(id);
    _rebuild_score_table();
    board_changed.emit();
}

// ---- 5. Teams and names -----------------------------------------------------------------------

int NetMatch::local_team(int server_team, int64_t id) const {
    const Net* net = _net();
    if (solo) {
        const bool me = net && id == net->my_id();
        // Saturated: an id too large for a team number never wraps onto a small one.
        constexpr int64_t lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max() - 100;
        return me ? 0 : int(std::clamp(id, lo, hi) + 100);
    }
    return net && server_team == net->my_team() ? 0 : 1;
}

int NetMatch::team_of(int64_t id) const {
    if (id >= BOT_BASE) return 1;
    const Net* net = _net();
    return net ? net->team_of(id) : -1;
}

std::string NetMatch::name_of(int64_t id) const {
    if (id >= BOT_BASE) return engine::tr(_heavy.count(id) ? "Heavy" : "Soldier");
    const Net* net = _net();
    if (net && id == net->my_id()) return "YOU"; // the HUD translates it
    return net ? net->player_name(id) : std::string("?");
}

// ---- 6. Remote shots, swings and sounds -------------------------------------------------------

void NetMatch::_on_fired(const engine::Json& m) {
    const int64_t id = net_whole(m, "id", I64_MIN, I64_MAX).value_or(0);
    const std::string weapon = net_text(m, "w").value_or("");
    const glm::vec3 from = net_vec3(m, "from").value_or(glm::vec3(0.0f));
    const glm::vec3 to = net_vec3(m, "to").value_or(glm::vec3(0.0f));
    if (Enemy* e = remote(id); e && e->is_visible()) e->net_fired(to, gun_sound(weapon));
    _impact(from, to);
}

void NetMatch::_on_swung(const engine::Json& m) {
    const int64_t id = net_whole(m, "id", I64_MIN, I64_MAX).value_or(0);
    if (Enemy* e = remote(id); e && e->is_visible()) e->net_swung(net_flag(m, "heavy").value_or(false));
}

void NetMatch::_on_sound(const engine::Json& m) {
    Sfx* sfx = Sfx::current();
    engine::Node3D* level = _level.get();
    if (!sfx || !level) return;
    sfx->play_at(gun_sound(net_text(m, "w").value_or("")), net_vec3(m, "pos").value_or(glm::vec3(0.0f)),
                 level, -6.0f);
}

void NetMatch::_on_steps(const engine::Json& m) {
    Sfx* sfx = Sfx::current();
    engine::Node3D* level = _level.get();
    if (!sfx || !level) return;
    sfx->play_at(Sound::Step, net_vec3(m, "pos").value_or(glm::vec3(0.0f)), level, -3.0f);
}

// A mark where a remote shot met the level: a short ray through its end point against level
// geometry only, so a shot that ended on a soldier or in the air leaves nothing.
void NetMatch::_impact(const glm::vec3& from, const glm::vec3& to) {
    engine::Node3D* level = _level.get();
    engine::World3D* world = level ? level->world_3d() : nullptr;
    const glm::vec3 along = to - from;
    const float length = glm::length(along);
    if (!world || !(length > 1e-6f)) return; // no direction to look along
    const glm::vec3 d = along / length;
    const float reach = float(IMPACT_REACH);
    const std::optional<engine::RayHit> hit = world->ext<engine::PhysicsSpace>().intersect_ray(
        {.from = to - d * reach, .to = to + d * reach, .mask = uint32_t(GameTables::LAYER_WORLD)});
    if (!hit) return;
    Effects::bullet_hole(level, hit->position, hit->normal);
    Effects::sparks(level, hit->position, hit->normal);
}

} // namespace orvel

// NetMatch: shot tickets, pellet spread, the local player's requests and the server's answers.
//
// Every request goes out through Net::send, which drops it in silence while the message channel
// is not open; nothing is retried. The numbers of a request round halves upward (round_half_up):
// view angles to 1/10000 rad, points and directions to millimetres, the cook time to 1/100 s.
#include "engine/core/variant_json.h"
#include "engine/input/input.h"
#include "game/online/net.h"
#include "game/online/net_match.h"
#include "game/player/player.h"
#include "game/player/shot_spread.h"
#include "game/player/weapon.h"
#include "game/sfx/sfx.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <limits>

namespace orvel {

namespace {

constexpr int64_t I64_MIN = std::numeric_limits<int64_t>::min();
constexpr int64_t I64_MAX = std::numeric_limits<int64_t>::max();

// A number rounded to 1/units, halves upward; 0 for a value that is not finite (JSON has no NaN).
double rounded(double v, double units) {
    return std::isfinite(v) ? round_half_up(v * units) / units : 0.0;
}

engine::Json rounded(const glm::vec3& v, double units) {
    return engine::Json::array({rounded(v.x, units), rounded(v.y, units), rounded(v.z, units)});
}

void play(std::string_view sound, float volume_db) {
    if (Sfx* sfx = Sfx::current()) sfx->play(sound, volume_db);
}

} // namespace

// ---- pellet spread ----------------------------------------------------------------------------

glm::dvec3 NetMatch::spread_dir(const glm::dvec3& dir, double spread, int64_t seed_value, int64_t seq,
                                int64_t pellet) {
    return ShotSpread::spread_dir(dir, spread, seed_value, seq, pellet);
}

double NetMatch::spread_unit(int64_t seed_value, int64_t seq, int64_t pellet, int64_t k) {
    return ShotSpread::spread_unit(seed_value, seq, pellet, k);
}

uint32_t NetMatch::_mul32(uint32_t a, uint32_t b) {
    return ShotSpread::mul32(a, b);
}

ShotTicket NetMatch::next_shot() {
    return {.seq = ++_seq, .seed = _seed};
}

// ---- requests ---------------------------------------------------------------------------------

void NetMatch::_send(engine::Json message) const {
    if (Net* net = _net()) net->send(message);
}

// The view fields of "fire", "melee" and "throw": the body's yaw (not wrapped) and the head's
// pitch, the held weapon, the state flags and the last command's number.
engine::Json NetMatch::_view(std::string_view weapon) const {
    const Player* p = _player();
    return {{"yaw", p ? rounded(p->rotation().y, VIEW_ANGLE_UNITS) : 0.0},
            {"pitch", p ? rounded(p->head->rotation().x, VIEW_ANGLE_UNITS) : 0.0},
            {"w", std::string(weapon)},
            {"fl", _flags()},
            {"cmd", _cmd_seq}};
}

namespace {

engine::Json with_view(engine::Json message, const engine::Json& view) {
    for (const auto& [k, v] : view.items()) message[k] = v;
    return message;
}

std::string held_weapon(const Player* p) {
    return p && p->weapon ? p->weapon->kind : std::string();
}

} // namespace

void NetMatch::send_fire(int64_t seq, const std::string& gun, glm::vec3 origin, glm::vec3 dir) {
    _send(with_view({{"t", "fire"},
                     {"seq", seq},
                     {"gun", gun},
                     {"from", rounded(origin, VIEW_VECTOR_UNITS)},
                     {"dir", rounded(dir, VIEW_VECTOR_UNITS)}},
                    _view(held_weapon(_player()))));
}

void NetMatch::send_melee(const std::string& gun, bool heavy, glm::vec3 origin, glm::vec3 dir) {
    _send(with_view({{"t", "melee"},
                     {"gun", gun},
                     {"heavy", heavy},
                     {"from", rounded(origin, VIEW_VECTOR_UNITS)},
                     {"dir", rounded(dir, VIEW_VECTOR_UNITS)}},
                    _view(held_weapon(_player()))));
}

void NetMatch::send_throw(double cook_time, glm::vec3 origin, glm::vec3 dir) {
    _send(with_view({{"t", "throw"},
                     {"held", rounded(cook_time, COOK_UNITS)},
                     {"from", rounded(origin, VIEW_VECTOR_UNITS)},
                     {"dir", rounded(dir, VIEW_VECTOR_UNITS)}},
                    _view("grenade")));
}

void NetMatch::send_reload() {
    _send({{"t", "reload"}});
}

void NetMatch::buy(std::string_view item) {
    _send({{"t", "buy"}, {"item", std::string(item)}});
}

void NetMatch::drop_weapon() {
    _send({{"t", "drop"}});
}

// The nearest drop strictly within PICKUP_REACH of the body's origin; on equal distances the one
// listed first. Ammunition and grenade boxes are never asked for: the server hands them out by
// itself. A drop id of 0 is never asked for either.
void NetMatch::interact() {
    const Player* p = _player();
    if (!p) return;
    const glm::vec3 at = p->global_position();
    int64_t best = 0;
    // In the positions' own precision, so a drop placed 2.1 m away is out of reach.
    float best_distance = float(PICKUP_REACH);
    for (const ShownDrop& d : _drops) {
        const engine::Node3D* node = d.node.get();
        if (!node || d.id == 0 || d.label == "grenade" || d.label.starts_with("ammo:")) continue;
        const float distance = glm::length(node->global_position() - at);
        if (distance < best_distance) {
            best_distance = distance;
            best = d.id;
        }
    }
    if (best != 0) _send({{"t", "pickup"}, {"id", best}});
}

void NetMatch::on_unhandled_input(engine::InputEvent& ev) {
    const engine::Input* in = engine::Input::current();
    if (!in || !in->map().event_is_action_pressed(ev, "drop_weapon")) return;
    if (!alive || !comp) return;
    drop_weapon();
    ev.handled = true;
}

// ---- buy menu queries -------------------------------------------------------------------------

int64_t NetMatch::price(std::string_view item) const {
    const Net* net = _net();
    if (!net) return 0;
    const auto& prices = net->welcome().prices;
    const auto it = prices.find(item);
    return it == prices.end() ? 0 : it->second;
}

const std::vector<BuySection>& NetMatch::catalogue() const {
    static const std::vector<BuySection> none;
    const Net* net = _net();
    return net ? net->welcome().shop : none;
}

bool NetMatch::can_buy() const {
    return comp && buy_open && alive;
}

// ---- answers ----------------------------------------------------------------------------------

// Shown even while the local player is dead.
void NetMatch::_on_hit_confirm(const engine::Json& m) {
    if (Player* p = _player())
        p->net_confirm(net_flag(m, "killed").value_or(false), net_flag(m, "head").value_or(false));
}

// Required: "money".
void NetMatch::_on_buy_ok(const engine::Json& m) {
    const std::optional<int64_t> new_money = net_whole(m, "money", I64_MIN, I64_MAX);
    if (!new_money) return;
    const std::string item = net_text(m, "item").value_or("");
    money = *new_money;
    play("pickup", -6.0f);
    buy_result.emit(true, item, "");
    money_changed.emit(money, "");
}

void NetMatch::_on_buy_fail(const engine::Json& m) {
    play("empty", -6.0f);
    buy_result.emit(false, net_text(m, "item").value_or(""), net_text(m, "msg").value_or(""));
}

} // namespace orvel

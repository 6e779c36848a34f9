// NetMatch: input commands, the prediction history, acknowledgements and the physics rate.
//
// The player calls record_tick after its move, so the position kept for a command is where that
// command left the body -- which is what an acknowledgement reports for it. Predictions are kept
// less the shift at the time they were stored; comparing one later as the kept value plus the
// present shift counts every correction made since, so acknowledgements of commands that were in
// flight during a correction do not correct the same error again: a steady error e shrinks to
// 0.75^k e after k acknowledgements.
#include "engine/input/input.h"
#include "engine/os/os.h"
#include "engine/scene/scene_tree.h"
#include "game/core/game.h"
#include "game/online/net.h"
#include "game/online/net_match.h"
#include "game/player/player.h"
#include "game/player/weapon.h"

#include <algorithm>
#include <glm/geometric.hpp>

namespace orvel {

static_assert(NetMatch::COMMAND_REPEAT <= NetUdp::MAX_COMMANDS, "the repeated commands fit one datagram");

// ---- the history ------------------------------------------------------------------------------

void NetMatch::_allocate_history() {
    _predicted.assign(COMMAND_HISTORY, glm::dvec3(0.0));
    _predicted_seq.assign(COMMAND_HISTORY, 0);
}

void NetMatch::_reset_prediction(int64_t epoch) {
    _epoch = epoch;
    _commands.clear();
    _shift = glm::dvec3(0.0);
    std::fill(_predicted_seq.begin(), _predicted_seq.end(), int64_t(-1));
}

// ---- recording a command ----------------------------------------------------------------------

void NetMatch::record_tick(double delta, glm::vec2 axis, int buttons) {
    Player* p = _player();
    if (!alive || !p || p->dead || _predicted.empty()) return;
    Net* net = _net();
    ++_cmd_seq;
    InputCommand c;
    c.seq = uint32_t(_cmd_seq);
    c.dt = delta;
    c.axis_x = axis.x;
    c.axis_y = axis.y;
    c.yaw = p->rotation().y;
    c.pitch = p->head->rotation().x;
    c.buttons = buttons;
    c.weapon = net && p->weapon ? net->weapon_index(p->weapon->kind) : 0;
    c.flags = _flags();
    c.epoch = _epoch;
    c.lean = p->lean_input();
    _commands.push_back(c);
    if (_commands.size() > COMMAND_REPEAT) _commands.erase(_commands.begin());

    const size_t slot = size_t(_cmd_seq % COMMAND_HISTORY);
    _predicted[slot] = glm::dvec3(p->global_position()) - _shift; // the body, not the drawn image
    _predicted_seq[slot] = _cmd_seq;
    if (net) net->send_commands(_commands);
}

int NetMatch::_flags() const {
    const Player* p = _player();
    if (!p) return 0;
    int flags = 0;
    if (engine::clock_msec() < double(p->flash_until) - FIRED_FLAG_MS) flags |= FL_FIRED;
    if (p->sliding) flags |= FL_SLIDING;
    if (const Weapon* w = p->weapon) {
        if (w->aiming && w->ads_amount() > 0.5) flags |= FL_ADS;
        if (w->reloading) flags |= FL_RELOADING;
        if (w->inspecting) flags |= FL_INSPECTING;
    }
    if (const engine::Input* in = engine::Input::current(); in && in->is_action_pressed("interact"))
        flags |= FL_INTERACT;
    if (const Game* g = Game::current(); g && g->touch_active()) flags |= FL_TOUCH;
    return flags;
}

// ---- acknowledgements -------------------------------------------------------------------------

NetMatch::Correction NetMatch::correction_for(const glm::dvec3& error) {
    const double size = glm::length(error);
    if (!(size > CORRECT_DEADZONE)) return {}; // a size that is not a number corrects nothing
    if (size > CORRECT_SNAP) return {.kind = CorrectionKind::SNAP, .move = error};
    return {.kind = CorrectionKind::STEP, .move = error * CORRECT_RATE};
}

// Ignored, in this order: a short body or one with a value that is not finite, no life running,
// another life's epoch, a command not newer than the last accepted, a command no longer in the
// history (emptied at a spawn, or its slot reused 512 commands later).
void NetMatch::_on_ack(std::span<const uint8_t> body) {
    const std::optional<AckPacket> ack = NetUdp::decode_ack(body);
    if (!ack || !alive || _predicted.empty() || ack->epoch != uint8_t(_epoch & 0xFF)) return;
    const int64_t n = ack->seq;
    const size_t slot = size_t(n % COMMAND_HISTORY);
    if (n <= _acked || _predicted_seq[slot] != n) return;
    _acked = n;

    const glm::dvec3 server(ack->pos[0], ack->pos[1], ack->pos[2]);
    const glm::dvec3 error = server - (_predicted[slot] + _shift);
    const Correction c = correction_for(error);
    if (c.kind == CorrectionKind::NONE) return;
    _shift += c.move;
    Player* p = _player();
    if (!p) return;
    // Straight to the corrected point, without collision response.
    p->set_global_position(glm::vec3(glm::dvec3(p->global_position()) + c.move));
    if (c.kind == CorrectionKind::SNAP) {
        p->set_velocity({ack->vel[0], ack->vel[1], ack->vel[2]});
        p->reset_physics_interpolation(); // the drawn image jumps at once
    }
}

// ---- the physics rate -------------------------------------------------------------------------

int NetMatch::match_tick_rate(bool phone, int welcome_tick_rate) {
    if (phone) return PHONE_TICK_RATE;
    return std::clamp(welcome_tick_rate, MIN_TICK_RATE, MAX_TICK_RATE);
}

void NetMatch::_set_match_rate() {
    engine::SceneTree* t = tree();
    if (!t) return;
    _saved_rate = t->physics_ticks_per_second();
    const Game* g = Game::current();
    const Net* net = _net();
    const int welcome_rate = net ? net->welcome().tick_rate : WelcomeMessage::DEFAULT_TICK_RATE;
    t->set_physics_ticks_per_second(match_tick_rate(g && g->is_mobile(), welcome_rate));
}

void NetMatch::_restore_rate() {
    if (engine::SceneTree* t = tree(); t && _saved_rate > 0) t->set_physics_ticks_per_second(_saved_rate);
}

} // namespace orvel

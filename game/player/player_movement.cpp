// Player: the physics step -- movement, crouch, slide, landing, footsteps and the input command.
//
// The order of the step is part of the movement contract (movement_rules.h): the server replays
// each command through the same sequence. "On the floor" is always the contact the previous move
// reported; "pressed" is a press edge as the physics step sees it (one step per press).
#include "engine/core/math.h"
#include "engine/input/input.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/shape.h"
#include "engine/render/camera_3d.h"
#include "game/core/game.h"
#include "game/player/input_command.h"
#include "game/player/player.h"
#include "game/player/weapon.h"
#include "game/sfx/sfx.h"

#include <algorithm>
#include <cmath>

namespace orvel {

namespace {

constexpr float AUTO_FIRE_ANGLE = engine::deg_to_rad(3.0f); // touch auto-fire's cone

glm::vec2 flat(const glm::vec3& v) {
    return {v.x, v.z};
}

void play(Sound sound, float volume_db, float pitch_jitter) {
    if (Sfx* sfx = Sfx::current()) sfx->play(sound, volume_db, pitch_jitter);
}

} // namespace

void Player::on_physics_process(double delta) {
    const Game* g = Game::current();
    if (!g) return;
    camera->set_position(_camera_offset); // the drawn interpolation shift stays out of the step
    _step(*g, _read_input(), float(at_wire_precision({.dt = delta}).dt));
}

Player::StepInput Player::_read_input() const {
    StepInput in;
    const engine::Input* input = engine::Input::current();
    if (!input) return in;
    in.axis = input->get_vector("move_left", "move_right", "move_forward", "move_back");
    in.jump_pressed = input->is_action_just_pressed("jump");
    in.crouch_pressed = input->is_action_just_pressed("crouch");
    in.crouch_held = input->is_action_pressed("crouch");
    in.sprint_held = input->is_action_pressed("sprint");
    in.aim_held = input->is_action_pressed("aim");
    in.fire_held = input->is_action_pressed("fire");
    return in;
}

void Player::_step(const Game& g, const StepInput& in, float delta) {
    const bool touch = g.touch_active();
    glm::vec3 v = velocity();

    // Spawn protection runs out, and firing gives it up.
    spawn_shield = std::max(0.0, spawn_shield - delta);
    if (spawn_shield > 0.0 && in.fire_held) spawn_shield = 0.0;

    // A dead body only falls and stops; it sends no command and fires nothing.
    if (dead) {
        v.y -= GRAVITY * float(gravity_mult) * delta;
        v.x = engine::move_toward(v.x, 0.0f, DEAD_DECEL * delta);
        v.z = engine::move_toward(v.z, 0.0f, DEAD_DECEL * delta);
        set_velocity(v);
        move_and_slide(delta);
        return;
    }

    // The step's command at wire precision: the axis and the yaw the server will read.
    const bool locked = frozen || ui_blocked;
    const InputCommand wire = at_wire_precision({
        .dt = delta,
        .axis_x = locked ? 0.0 : double(in.axis.x),
        .axis_y = locked ? 0.0 : double(in.axis.y),
        .yaw = double(rotation().y),
    });
    const glm::vec2 axis(float(wire.axis_x), float(wire.axis_y));
    const glm::mat3 turn = engine::basis_from_euler({0.0f, float(wire.yaw), 0.0f});
    const glm::vec3 wish = engine::safe_normalize(turn * glm::vec3(axis.x, 0.0f, axis.y));
    const glm::vec3 forward = turn * glm::vec3(0.0f, 0.0f, -1.0f);

    glm::vec2 hv = flat(v);
    float hspeed = glm::length(hv);
    const bool firing = _firing(g, in);
    const bool aim = _aim_wanted(g, in);
    const bool on_floor = is_on_floor();

    _slide_cooldown -= delta;
    if (!sliding && on_floor && in.crouch_pressed && hspeed >= SLIDE_MIN_START && _slide_cooldown <= 0.0f) {
        sliding = true;
        _slide_time = 0.0f;
        hv *= (hspeed + SLIDE_BOOST) / hspeed;
        v.x = hv.x;
        v.z = hv.y;
        hspeed = glm::length(hv);
        play(Sound::Slide, -4.0f, 0.08f);
    }

    const bool toggles = !touch; // the touch controls latch their own buttons
    const bool crouch = toggles && g.toggle_crouch ? _crouch_toggled : in.crouch_held;
    const bool sprint_held = toggles && g.toggle_sprint ? _sprint_toggled : in.sprint_held;
    const bool slide_held = toggles && g.toggle_crouch ? true : in.crouch_held;
    if (axis.y >= SPRINT_AXIS) _sprint_toggled = false;
    _sprinting = sprint_held && axis.y < SPRINT_AXIS && !crouch && !aim && !firing && !sliding;
    if (_sprinting) _crouch_toggled = _aim_toggled = false;

    _update_crouch(crouch || sliding, delta);
    if (sliding)
        _slide(g, in, v, wish, forward, hspeed, on_floor, slide_held, delta);
    else
        _walk(in, v, wish, hspeed, on_floor, aim, delta);
    if (!on_floor) v.y -= GRAVITY * float(gravity_mult) * delta;

    const float fall_speed = v.y;
    set_velocity(v);
    move_and_slide(delta);
    const bool landed_on_floor = is_on_floor();
    _air_time = landed_on_floor ? 0.0f : _air_time + delta;
    if (landed_on_floor && !_was_on_floor && fall_speed < LAND_MIN_FALL) _land(fall_speed);
    _was_on_floor = landed_on_floor;

    if (MatchLink* link = net.get())
        link->record_tick(wire.dt, axis, _command_bits(g, in, crouch, aim, firing, slide_held));

    const float speed_after = glm::length(flat(velocity()));
    _footsteps(speed_after, delta);
    weapon->aiming = aim && !_sprinting;
    _handle_fire(delta, firing, speed_after);
    _update_assist(delta, firing || aim);
    _touch_auto_reload();
}

int Player::_command_bits(const Game& g, const StepInput& in, bool crouch, bool aim, bool firing,
                          bool slide_held) const {
    int bits = 0;
    if (in.jump_pressed && !frozen && !ui_blocked) bits |= InputCommand::BTN_JUMP; // a jump or not
    if (crouch) bits |= InputCommand::BTN_CROUCH;                 // wanted: a slide alone does not set it
    if (in.crouch_pressed) bits |= InputCommand::BTN_CROUCH_EDGE; // frozen or blocked too
    if (_sprinting) bits |= InputCommand::BTN_SPRINT;
    if (aim) bits |= InputCommand::BTN_ADS;
    if (firing) bits |= InputCommand::BTN_FIRE;
    if (slide_held) bits |= InputCommand::BTN_SLIDE_HOLD;
    if (g.slide_jump) bits |= InputCommand::BTN_SLIDE_JUMP;
    return bits;
}

// Fire held and allowed, or the touch aim assist's auto-fire on a target in its cone.
bool Player::_firing(const Game& g, const StepInput& in) const {
    if (in.fire_held && _fire_lock <= 0.0 && !ui_blocked && !_alt_free) return true;
    return g.touch_active() && g.touch_auto_fire && _assist_target.get() && _assist_angle < AUTO_FIRE_ANGLE &&
           weapon->is_gun() && _fire_lock <= 0.0;
}

bool Player::_aim_wanted(const Game& g, const StepInput& in) const {
    return g.toggle_aim && !g.touch_active() ? _aim_toggled : in.aim_held;
}

// The capsule goes low or stands up (when there is room above), and the eye follows it.
void Player::_update_crouch(bool low, float delta) {
    if (!low && _crouching &&
        test_move(global_transform(), glm::vec3(0.0f, STAND_HEIGHT - CROUCH_HEIGHT, 0.0f)))
        low = true; // a ceiling: stay down
    _crouching = low;

    const float target = _crouching ? CROUCH_HEIGHT : STAND_HEIGHT;
    const float rate = (sliding ? SLIDE_CROUCH_RATE : CROUCH_RATE) * delta;
    const float height = engine::move_toward(_capsule->height(), target, rate);
    if (height != _capsule->height()) {
        _capsule->set_height(height);
        collider->set_position({0.0f, height * 0.5f, 0.0f});
    }

    const float eye = sliding ? CROUCH_HEIGHT - EYE_OFFSET - SLIDE_EYE_DROP : target - EYE_OFFSET;
    glm::vec3 p = head->position();
    p.y += (eye - p.y) * std::min(EYE_BLEND * delta, 1.0f);
    head->set_position(p);
}

// The walking rules: the jump, then each horizontal axis toward the wish at a capped rate.
void Player::_walk(const StepInput& in, glm::vec3& v, glm::vec3 wish, float hspeed, bool on_floor, bool aim,
                   float delta) {
    float speed = WALK_SPEED;
    if (_crouching)
        speed = CROUCH_SPEED;
    else if (aim)
        speed = ADS_SPEED;
    else if (_sprinting)
        speed = SPRINT_SPEED;
    speed *= float(weapon->move_factor() * speed_mult);
    const bool wishing = wish != glm::vec3(0.0f);

    if (on_floor) {
        if (in.jump_pressed && !_crouching && !frozen && !ui_blocked) {
            v.y = JUMP_VELOCITY * float(jump_mult);
            weapon->on_jump();
        }
        const float step = (wishing ? GROUND_ACCEL : GROUND_STOP) * speed * delta;
        v.x = engine::move_toward(v.x, wish.x * speed, step);
        v.z = engine::move_toward(v.z, wish.z * speed, step);
    } else {
        const glm::vec3 target = wish * std::max(speed, hspeed);
        const float step = AIR_ACCEL * speed * delta;
        v.x = engine::move_toward(v.x, target.x, step);
        v.z = engine::move_toward(v.z, target.z, step);
    }
}

// The slide rules: friction along the slide, steering, the slope's push, and the ways it ends.
void Player::_slide(const Game& g, const StepInput& in, glm::vec3& v, glm::vec3 wish, glm::vec3 forward,
                    float hspeed, bool on_floor, bool slide_held, float delta) {
    _slide_time += delta;
    glm::vec2 hv = flat(v);
    const glm::vec2 dir = hspeed > 0.01f ? hv / hspeed : flat(forward);
    hv -= dir * (SLIDE_FRICTION * delta);
    hv += flat(wish) * (SLIDE_STEER * delta);
    if (on_floor) {
        const glm::vec3 n = floor_normal();
        const glm::vec3 g_down(0.0f, -GRAVITY, 0.0f);
        hv += flat(g_down - n * glm::dot(g_down, n)) * (SLIDE_SLOPE_PUSH * delta);
    }
    v.x = hv.x;
    v.z = hv.y;

    if (in.jump_pressed && on_floor && !frozen && !ui_blocked) {
        v.y = JUMP_VELOCITY * float(jump_mult);
        weapon->on_jump();
        const float len = glm::length(hv);
        if (g.slide_jump)
            hv *= SLIDE_JUMP_KEEP;
        else if (len > SPRINT_SPEED)
            hv *= SPRINT_SPEED / len;
        v.x = hv.x;
        v.z = hv.y;
        _end_slide();
        return;
    }
    if (hspeed < SLIDE_END_SPEED || _slide_time > SLIDE_MAX_TIME || _air_time > SLIDE_AIR_LIMIT ||
        (!slide_held && _slide_time > SLIDE_HOLD_GRACE))
        _end_slide();
}

// The capsule stays low through this step (the crouch update ran already) and rises from the next.
void Player::_end_slide() {
    sliding = false;
    _slide_cooldown = SLIDE_COOLDOWN;
}

void Player::_land(float fall_speed) {
    const float strength = std::clamp(-fall_speed / LAND_STRENGTH_SPEED, 0.2f, 1.0f);
    _land_dip = LAND_DIP * strength;
    weapon->on_land(strength);
    play(Sound::Step, -2.0f, 0.05f);
}

// One step sound per FOOTSTEP_DISTANCE walked on the floor above 1 m/s, softer crouched.
void Player::_footsteps(float hspeed, float delta) {
    if (hspeed <= 1.0f || !is_on_floor() || sliding) return;
    _step_time += double(delta) * hspeed;
    if (_step_time <= FOOTSTEP_DISTANCE) return;
    _step_time = 0.0;
    play(Sound::Step, _crouching ? -10.0f : -6.0f, 0.15f);
}

} // namespace orvel

// Player: look and camera -- turning by mouse, touch and gyroscope, the lean with its wall clamp,
// the free cursor, and the camera composed in every display update.
#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/input/input.h"
#include "engine/physics/physics_space.h"
#include "engine/render/camera_3d.h"
#include "engine/render/sub_viewport.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/viewport_container.h"
#include "game/core/game.h"
#include "game/interface/scaled_view.h"
#include "game/player/player.h"
#include "game/player/weapon.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvel {

namespace {

constexpr double PITCH_LIMIT = Player::PITCH_LIMIT_DEG * std::numbers::pi / 180.0;
constexpr double TOUCH_ASSIST_SLOW = 0.55; // touch look while the aim assist holds a target
constexpr double GYRO_DEAD_ZONE = 0.015;   // rad/s
constexpr double LEAN_RATE = 6.0;          // lean amount per second
constexpr double LEAN_WALL_GAP = 0.2;      // metres kept between the leaning camera and a wall
constexpr double SLIDE_ROLL = engine::deg_to_rad(-5.0f);

double blend(double from, double to, double fraction) {
    return from + (to - from) * std::min(fraction, 1.0);
}

bool paused(const engine::Node& n) {
    return n.tree() && n.tree()->is_paused();
}

} // namespace

// ---- turning ----------------------------------------------------------------------------------

// Shared by mouse, touch and gyroscope: the aim blend slows it, invert_y flips it, pitch is held
// within the limit, and the weapon's sway hears of it.
void Player::_turn(glm::vec2 amount) {
    const Game* g = Game::current();
    if (!g) return;
    const double ads = weapon->ads_amount();
    const double s = 1.0 + (g->ads_sensitivity * weapon->zoom_sens() - 1.0) * ads;
    const double vertical = g->invert_y ? amount.y : -amount.y;
    glm::vec3 body = rotation();
    body.y = float(std::remainder(double(body.y) - amount.x * s, 2.0 * std::numbers::pi));
    set_rotation(body);
    glm::vec3 pitch = head->rotation();
    pitch.x = float(std::clamp(double(pitch.x) + vertical * s, -PITCH_LIMIT, PITCH_LIMIT));
    head->set_rotation(pitch);
    _look_delta += amount / float(MOUSE_RADIANS);
}

void Player::touch_look(glm::vec2 amount) {
    const Game* g = Game::current();
    if (!g || dead || paused(*this)) return;
    if (_assist_target.get() && g->touch_aim_assist) amount *= float(TOUCH_ASSIST_SLOW);
    _turn(amount);
}

void Player::_update_gyro(double delta) {
    const Game* g = Game::current();
    const engine::Input* in = engine::Input::current();
    const bool off = !g || !in || !g->touch_active() || g->gyro_mode == Gyro::OFF || dead || paused(*this) ||
                     (g->gyro_mode == Gyro::AIMING && !in->is_action_pressed("aim"));
    if (off) {
        _gyro_rate = glm::vec3(0.0f);
        return;
    }
    _gyro_rate += (_gyro_reading - _gyro_rate) * float(1.0 - std::exp(-30.0 * delta));
    if (glm::length(_gyro_rate) < GYRO_DEAD_ZONE) return;
    const double k = delta * g->gyro_sensitivity;
    const double rate_x = g->gyro_invert ? -_gyro_rate.x : _gyro_rate.x;
    _turn(glm::vec2(float(-_gyro_rate.y * k), float(-rate_x * k)));
}

// ---- lean and free cursor ---------------------------------------------------------------------

// The lean eases toward its input; the camera's sideways offset stops short of a wall.
void Player::_update_lean(double delta) {
    const double lean = lean_input();
    _lean += std::clamp(lean - _lean, -LEAN_RATE * delta, LEAN_RATE * delta);
    double target = _lean * LEAN_OFFSET;
    if (std::abs(target) > 0.01 && world_3d()) {
        const glm::vec3 from = head->global_position();
        const float side = target > 0.0 ? 1.0f : -1.0f;
        const glm::vec3 to = from + right() * side * float(std::abs(target) + LEAN_WALL_GAP);
        engine::PhysicsSpace& space = world_3d()->ext<engine::PhysicsSpace>();
        if (auto hit = space.intersect_ray({.from = from,
                                            .to = to,
                                            .mask = uint32_t(GameTables::LAYER_WORLD),
                                            .exclude = {object_id()}}))
            target = side * std::max(0.0, double(hit->distance) - LEAN_WALL_GAP);
    }
    _lean_offset = blend(_lean_offset, target, 14.0 * delta);
}

// Alt held frees the cursor over the match; letting go takes the mouse back unless a menu is up.
void Player::_update_alt_free() {
    engine::Input* in = engine::Input::current();
    if (!in) return;
    const bool blocked = dead || ui_blocked || paused(*this);
    const bool wanted = in->is_physical_key_pressed(engine::Key::Alt) && !blocked && !_touch_active();
    if (wanted && !_alt_free && in->mouse_mode() == engine::MouseMode::Captured) {
        _alt_free = true;
        in->set_mouse_mode(engine::MouseMode::Visible);
    } else if (_alt_free && !wanted) {
        _alt_free = false;
        if (!blocked) {
            _capture_mouse();
            _fire_lock = FIRE_LOCK;
        }
    }
}

// ---- the display update -----------------------------------------------------------------------

void Player::on_process(double delta) {
    const Game* g = Game::current();
    if (!g) return;
    _update_alt_free();
    _update_gyro(delta);
    _recoil *= float(1.0 - std::min(9.0 * delta, 1.0));
    _roll = blend(_roll, sliding && g->camera_tilt ? SLIDE_ROLL : 0.0, 8.0 * delta);
    _update_lean(delta);
    _update_camera(*g, delta);
    _follow_camera();
    _update_grenade_preview(); // from the view as this image shows it

    const double alpha = weapon->view_alpha();
    engine::Color tint = view_container->modulate();
    tint.a = float(alpha);
    view_container->set_modulate(tint);
    view_container->set_visible(alpha >= 0.01);

    if (!dead) {
        const glm::vec3 local_velocity = glm::transpose(global_transform().basis) * velocity();
        const bool fast_sprint = _sprinting && glm::length(glm::vec2(velocity().x, velocity().z)) > 1.0f;
        weapon->animate(delta, _look_delta, local_velocity, is_on_floor(), fast_sprint, sliding);
    }
    _look_delta = glm::vec2(0.0f);
}

// Shake, recoil, roll and lean turn the camera; lean, bob and the landing dip move it; the field
// of view follows aim, slide and sprint.
void Player::_update_camera(const Game& g, double delta) {
    _shake = std::max(0.0, _shake - 2.5 * delta);
    glm::vec3 jitter(0.0f);
    if (_shake > 0.0) {
        const double size = _shake * _shake * 0.03 * g.camera_shake;
        jitter = glm::vec3(float(engine::randf_range(-1.0, 1.0) * size),
                           float(engine::randf_range(-1.0, 1.0) * size),
                           float(engine::randf_range(-1.0, 1.0) * size));
    }
    // A negative roll tilts the top of the view to the right: leaning right and sliding both do.
    camera->set_rotation(glm::vec3(_recoil.x, _recoil.y, float(_roll - _lean * LEAN_ROLL)) + jitter +
                         weapon->scope_sway());

    _land_dip = std::max(0.0, _land_dip - 0.6 * delta);
    const double ads = weapon->ads_amount();
    const float hspeed = glm::length(glm::vec2(velocity().x, velocity().z));
    double bob = 0.0;
    if (hspeed > 1.0f && is_on_floor() && !dead && !sliding) {
        _bob_phase = std::fmod(_bob_phase + delta * hspeed * 2.2, 2.0 * std::numbers::pi);
        bob = std::sin(_bob_phase) * 0.025 * g.head_bob * (1.0 - ads);
    }
    _camera_offset.x = float(_lean_offset);
    _camera_offset.y = float(blend(_camera_offset.y, bob - _land_dip, 12.0 * delta));
    camera->set_position(_camera_offset);

    if (!dead) {
        double target = g.fov * (1.0 + (weapon->zoom_factor() - 1.0) * ads);
        if (g.dynamic_fov) target += sliding ? 8.0 : _sprinting ? 4.0 : 0.0;
        camera->fov = float(blend(camera->fov, target, 10.0 * delta * g.ads_speed));
    }
}

// The drawn view: the camera moved by the head's interpolation shift (see player.h), copied to
// the weapon view's camera and, on phones, to the world view's.
void Player::_follow_camera() {
    if (head->is_physics_interpolated()) {
        const glm::vec3 shift = head->global_transform_interpolated().origin - head->global_position();
        camera->set_position(_camera_offset + glm::transpose(head->global_transform().basis) * shift);
    }
    const engine::Transform3D view = camera->global_transform();
    view_camera->set_global_transform(view);
    if (!_world_view) return;
    if (engine::Camera3D* c = _world_view->camera()) {
        c->set_global_transform(view);
        c->fov = camera->fov;
        c->near = camera->near;
        c->far = camera->far;
        c->cull_mask = camera->cull_mask;
    }
}

// Phones see the world only through a reduced-resolution view under everything else.
void Player::_build_world_view() {
    if (!_world_view) {
        auto* layer = add_new<engine::CanvasLayer>("WorldView", WORLD_VIEW_LAYER);
        _world_view = layer->add(std::make_unique<ScaledView>());
        if (engine::Camera3D* c = _world_view->camera())
            c->set_physics_interpolation_mode(engine::InterpolationMode::Off);
    }
    if (engine::Viewport* vp = viewport()) vp->render_enabled = false;
}

} // namespace orvel

// Player: the node tree, start-up, input events and the operations others call.
#include "game/player/player.h"

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/shape.h"
#include "engine/render/camera_3d.h"
#include "engine/render/sub_viewport.h"
#include "engine/scene/scene_tree.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/viewport_container.h"
#include "game/core/game.h"
#include "game/player/throw_preview.h"
#include "game/player/weapon.h"

#include <algorithm>

namespace orvel {

using engine::Input;
using engine::InputEvent;
using engine::InputEventType;

// The player's body and the engine's character body must agree on the contract's values.
static_assert(MovementRules::FLOOR_MAX_ANGLE_DEG == 45.0f &&
              engine::CharacterBody3D::FLOOR_MAX_ANGLE == engine::deg_to_rad(45.0f));
// The build stops when the engine or the table changes one of these values alone; the client's
// slide would otherwise differ from the one the server replays.
static_assert(MovementRules::FLOOR_ANGLE_TOLERANCE == engine::CharacterBody3D::FLOOR_ANGLE_TOLERANCE);
static_assert(MovementRules::FLOOR_SNAP_LENGTH == engine::CharacterBody3D::FLOOR_SNAP_LENGTH);
static_assert(MovementRules::SAFE_MARGIN == engine::CharacterBody3D::SAFE_MARGIN);
static_assert(MovementRules::MAX_SLIDES == engine::CharacterBody3D::MAX_SLIDES);
static_assert(MovementRules::RECOVERY_PASSES == engine::CharacterBody3D::RECOVERY_PASSES);

Player::Player() : engine::CharacterBody3D("Player") {
    set_collision_layer(uint32_t(GameTables::LAYER_PLAYER));
    // Only level geometry stops the body's move; soldiers are on LAYER_ENEMY, which the mask
    // leaves out.
    set_collision_mask(uint32_t(GameTables::LAYER_WORLD));

    // The collider and _capsule share this one shape, so a later set_height() changes the
    // collision directly. The collider's centre must then be moved too.
    _capsule = engine::CapsuleShape::make(CAPSULE_RADIUS, STAND_HEIGHT);
    collider = add_new<engine::CollisionShape3D>(_capsule, "Collision");
    collider->set_position({0.0f, STAND_HEIGHT * 0.5f, 0.0f});

    head = add_new<engine::Node3D>("Head");
    // The standing eye height is 1.8 - 0.2 = 1.6 m above the body's origin.
    head->set_position({0.0f, STAND_HEIGHT - EYE_OFFSET, 0.0f});
    camera = head->add_new<engine::Camera3D>("Camera");
    // Clears only the weapon's bit. ViewCamera draws that layer, so leaving it set here would show
    // the gun in both views.
    camera->cull_mask &= ~uint32_t(Weapon::VIEW_LAYER);

    _viewmodel = add_new<engine::CanvasLayer>("Viewmodel", VIEWMODEL_LAYER);
    auto container = std::make_unique<engine::ViewportContainer>();
    container->set_name("Container");
    container->set_anchors_and_offsets_preset(engine::LayoutPreset::FullRect);
    container->set_mouse_filter(engine::MouseFilter::Ignore); // clicks go on to the player
    container->set_texture_filter(engine::CanvasFilter::Nearest);
    container->set_stretch(true);
    // Ownership moves into the tree here and `container` is empty afterwards; use view_container
    // from this line on.
    view_container = _viewmodel->add(std::move(container));
    view_port = view_container->add_new<engine::SubViewport>("SubViewport");
    view_port->set_transparent_background(true);
    view_camera = view_port->add_new<engine::Camera3D>("ViewCamera");
    view_camera->fov = float(Weapon::VIEW_CAMERA_FOV);
    view_camera->near = float(Weapon::VIEW_CAMERA_NEAR);
    view_camera->cull_mask = uint32_t(Weapon::VIEW_LAYER);
    weapon = view_camera->add(std::make_unique<Weapon>());
    preview = add(std::make_unique<ThrowPreview>());
}

Player::~Player() = default;

// ---- start-up ---------------------------------------------------------------------------------

void Player::on_enter_tree() {
    // A missing Game is tolerated: the steps that need its settings are skipped and the rest of
    // the set-up still runs.
    Game* g = Game::current();
    if (!g) engine::log_error("Player: no Game is running; the player will stand still");

    set_physics_interpolation_mode(engine::InterpolationMode::On);
    // Waits until the current call chain is over, so a transform set just after the player is
    // added is already in place when interpolation restarts.
    call_deferred([this] {
        reset_physics_interpolation();
        head->reset_physics_interpolation();
    });
    camera->set_physics_interpolation_mode(engine::InterpolationMode::Off);
    view_camera->set_physics_interpolation_mode(engine::InterpolationMode::Off);
    set_process_unhandled_input(true);
    add_to_group("player");
    // respawn() puts the head back to this pose. It is read again on every entry, so the head must
    // be at rest when the player enters the tree.
    _head_rest_position = head->position();
    _head_rest_rotation = head->rotation();
    // Height and centre are reset together, because a player that left the tree crouched would
    // otherwise come back with a low or displaced capsule.
    _capsule->set_height(STAND_HEIGHT);
    collider->set_position({0.0f, STAND_HEIGHT * 0.5f, 0.0f});
    if (!_touch_active()) _capture_mouse();
    if (g) {
        _settings_conn = g->settings_changed.connect(this, [this] { _apply_settings(); });
        _resize_conn = tree()->root()->size_changed.connect(this, [this] { _apply_settings(); });
        _apply_settings();
    }
    // Deferred so that listeners connecting during the same start-up still receive the first
    // health value.
    call_deferred([this] { health_changed.emit(health, max_health); });
    _connect_weapon();
    if (g && g->mobile_renderer() && !backdrop) _build_world_view();

    // The flag keeps a second entry into the tree from adding a second observer. The observer only
    // stores the latest rate.
    if (!_observing_gyro) {
        _observing_gyro = true;
        tree()->add_input_observer(this, [this](const InputEvent& ev) {
            if (ev.type == InputEventType::Gyro) _gyro_reading = ev.rate;
        });
    }
}

void Player::on_ready() {
    camera->make_current();
}

void Player::on_exit_tree() {
    // The Game is looked up again because it may be gone by now. Dropping both connections keeps a
    // later entry from connecting the handlers twice.
    if (Game* g = Game::current()) g->settings_changed.disconnect(_settings_conn);
    if (tree()) tree()->root()->size_changed.disconnect(_resize_conn);
    // With a phone world view, the viewport gets its own rendering back so that it is not left
    // switched off once the player has gone.
    if (engine::Viewport* vp = viewport(); vp && _world_view) vp->render_enabled = true;
}

// A strike's hit moment and a cooked grenade leaving the hand come from the weapon's timelines.
void Player::_connect_weapon() {
    // The weapon stays the player's child across tree exits and keeps these connections;
    // connecting again would run each strike and throw twice.
    if (_weapon_connected) return;
    _weapon_connected = true;
    weapon->melee_impact.connect(this, [this](double damage) { _do_melee(damage); });
    weapon->grenade_released.connect(this, [this](double cooked) { _throw_grenade(cooked); });
}

void Player::_capture_mouse() {
    if (Input* in = Input::current()) in->set_mouse_mode(engine::MouseMode::Captured);
}

// False without a Game, so on_enter_tree() and respawn() then capture the mouse.
bool Player::_touch_active() const {
    const Game* g = Game::current();
    return g && g->touch_active();
}

// The camera's field of view and the weapon view's resolution follow the settings and the window.
void Player::_apply_settings() {
    const Game* g = Game::current();
    if (!g) return;
    camera->fov = float(g->fov);
    view_container->set_stretch_shrink(g->view_shrink(g->pixel_size));
}

// ---- input events -----------------------------------------------------------------------------

void Player::on_unhandled_input(InputEvent& ev) {
    Input* in = Input::current();
    const Game* g = Game::current();
    if (!in || !g || dead || ui_blocked) return;
    const bool touch = g->touch_active();
    const bool pointer = ev.type == InputEventType::MouseMotion || ev.type == InputEventType::MouseButton;
    // While touch is active, mouse events pass on unhandled: they neither turn the view nor
    // capture the mouse.
    if (touch && pointer) return;
    const bool captured = in->mouse_mode() == engine::MouseMode::Captured;
    if (ev.type == InputEventType::MouseMotion) {
        if (captured) {
            // At sensitivity 1, 100 pixels give 100 x 0.0022 = 0.22 rad, about 12.6 degrees.
            _turn(ev.screen_relative * float(MOUSE_RADIANS * g->sensitivity));
            ev.handled = true;
        }
        return;
    }
    // While the free cursor is shown (_alt_free), a click must not take the mouse back, so it
    // falls through to the action rows.
    if (ev.type == InputEventType::MouseButton && ev.pressed && !captured && !_alt_free) {
        _capture_mouse();
        _fire_lock = FIRE_LOCK; // the click that took the mouse does not fire
        ev.handled = true;
        return;
    }

    const engine::InputMap& map = in->map();
    // The aim, crouch and sprint rows match only in toggle mode. In hold mode those presses reach
    // the final return unhandled, and the physics step reads the held state through StepInput.
    auto pressed = [&](std::string_view action) { return map.event_is_action_pressed(ev, action); };
    // The first matching row acts.
    if (pressed("reload"))
        weapon->start_reload();
    else if (pressed("weapon_1"))
        weapon->select_primary();
    else if (pressed("weapon_2"))
        weapon->select(weapon->sidearm);
    else if (pressed("weapon_3"))
        weapon->select(weapon->melee_kind());
    else if (pressed("weapon_4"))
        weapon->select("grenade");
    else if (pressed("grenade")) {
        // _handle_fire() releases a cooking grenade as soon as the _cook_key action is not held. A
        // leftover "fire" here would throw it on the next step.
        _cook_key = "grenade";
        weapon->quick_cook();
    } else if (pressed("melee"))
        weapon->quick_melee();
    else if (pressed("next_weapon"))
        weapon->cycle(1);
    else if (pressed("prev_weapon"))
        weapon->cycle(-1);
    else if (pressed("inspect"))
        weapon->inspect();
    else if (pressed("aim") && g->toggle_aim && !touch)
        _aim_toggled = !_aim_toggled;
    else if (pressed("crouch") && g->toggle_crouch && !_sprinting && !touch)
        _crouch_toggled = !_crouch_toggled;
    else if (pressed("sprint") && g->toggle_sprint && !touch)
        _sprint_toggled = !_sprint_toggled;
    else if (pressed("interact"))
        interact();
    else
        return;
    ev.handled = true;
}

// ---- operations -------------------------------------------------------------------------------

double Player::lean_input() const {
    const Input* in = Input::current();
    if (!in || dead || sliding || _sprinting) return 0.0;
    // Both directions held at full strength cancel out: 1 - 1 = 0.
    return double(in->get_action_strength("lean_right")) - double(in->get_action_strength("lean_left"));
}

void Player::interact() {
    // `net` is a weak reference; without a match client the press does nothing.
    if (MatchLink* link = net.get()) link->interact();
}

void Player::add_shake(double amount) {
    // Shakes add up to the ceiling: 1.0 + 0.5 gives 1.2, not 1.5.
    _shake = std::clamp(_shake + amount, 0.0, MAX_SHAKE);
}

void Player::respawn(const engine::Transform3D& at) {
    // Must come first: the death tweens write the head's pose and the weapon's position, and one
    // ends by hiding the weapon. Left running, they would undo the resets below.
    _stop_death_view();
    dead = false;
    set_global_transform(at);
    set_velocity(glm::vec3(0.0f));
    head->set_position(_head_rest_position);
    head->set_rotation(_head_rest_rotation);
    // Follows the new transform and head pose; otherwise the drawn view would sweep from the place
    // of death to the spawn point.
    reset_physics_interpolation();
    head->reset_physics_interpolation();
    _recoil = glm::vec2(0.0f);
    _shake = 0.0;
    _roll = 0.0;
    spawn_shield = SPAWN_SHIELD;
    weapon->set_position(glm::vec3(0.0f));
    weapon->show();
    // _die() does not clear this flag. Left set, it would block cooking in _handle_fire() and the
    // touch auto-reload.
    weapon->busy = false;
    // Comes after the other resets, so health_changed listeners find the player alive, in place
    // and armed.
    heal_full();
    if (!_touch_active()) _capture_mouse();
}

void Player::heal_full() {
    health = max_health;
    // Emitted even when health was already full, so listeners are refreshed on every respawn.
    health_changed.emit(health, max_health);
}

} // namespace orvel

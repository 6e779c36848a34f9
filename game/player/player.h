// Player: the local first-person soldier. A capsule that walks, sprints, crouches, slides, leans
// and jumps; the view it looks through; and the input command it hands the match client at the
// end of every physics step.
//
// The node tree, built by the constructor (these names are the player scene's contract):
//   Player              CharacterBody3D on LAYER_PLAYER, mask LAYER_WORLD, physics-interpolated
//     Collision         the capsule: CAPSULE_RADIUS, height STAND_HEIGHT or CROUCH_HEIGHT, its
//                       centre at half its height, so its bottom stays on the body's origin
//     Head              the pitch (its x rotation) and the eye height
//       Camera          the main view: every visual layer but Weapon::VIEW_LAYER
//     Viewmodel         a canvas layer (VIEWMODEL_LAYER) over the 3D view
//       Container       shows the weapon view stretched over the window, 1/view_shrink of its
//                       resolution, at the weapon's view_alpha
//         SubViewport   shares the world; transparent background and a depth buffer of its own
//           ViewCamera  draws only VIEW_LAYER (so walls never cut the gun); copies Camera's
//                       transform every display update
//             Weapon
//     ThrowPreview      the grenade's arc and landing ring, kept at the world's origin (never
//                       interpolated) so its dots are placed in world coordinates
//
// Movement is a contract with the game server (movement_rules.h): every physics step runs on the
// values the server will read from the step's command -- delta, the move axis and the yaw rounded
// as the wire carries them (at_wire_precision) -- so the prediction never drifts by rounding.
// Look and camera effects run in the display update.
//
// The drawn view: Camera does not interpolate by itself (mouse look turns the body between
// physics steps, and an interpolated camera would show that turn a step late). Each display
// update moves it by the head's interpolation shift instead, and each physics step takes that
// shift back out, so the view is smooth while the step sees the camera where the body is.
//
// Shots, strikes and throws: the server decides every hit, damage and death. The player turns the
// fire, aim and cook inputs into weapon actions, casts the rays that draw tracers, holes and sparks
// and flash the soldier puppets, and hands each shot, strike and throw to the match client; the
// server's verdicts come back through net_confirm, net_hurt, net_die and respawn. The player counts
// no damage and never decides a death.
//
// Glossary: a *step* is one physics tick (on_physics_process); an *update* one display frame.
// Sections: player.cpp (the tree, start-up, input events, the operations), player_movement.cpp
// (the physics step), player_look.cpp (turning, gyroscope, lean, free cursor, the camera),
// player_combat.cpp (fire handling, shots, strikes, throws, the aim assist, vitals and the death
// view), player_preview.cpp (the throw's geometry and its trajectory preview).
//
// Fields with a leading underscore are the player's own state; they are public so that tests and
// tools can read them, and nothing but the player writes them.
//
// Threading: main thread only.
#pragma once

#include "engine/core/color.h"
#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/physics/character_body_3d.h"
#include "game/player/match_link.h"
#include "game/player/movement_rules.h"

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>

namespace engine {
class Camera3D;
class CanvasLayer;
class CapsuleShape;
class CollisionShape3D;
class SubViewport;
class Tween;
class ViewportContainer;
} // namespace engine

namespace orvel {

class Enemy;
class Game;
class ScaledView;
class ThrowPreview;
class Weapon;

class Player : public engine::CharacterBody3D, public MovementRules {
public:
    // --- Look (radians unless named) ---
    static constexpr double LEAN_OFFSET = 0.42;      // metres of sideways camera offset at full lean
    static constexpr double LEAN_ROLL = 0.17;        // camera roll at full lean
    static constexpr double PITCH_LIMIT_DEG = 88.0;  // the head's pitch stays within +-this
    static constexpr double MOUSE_RADIANS = 0.0022;  // per pixel of mouse motion, at sensitivity 1
    static constexpr double MAX_SHAKE = 1.2;         // add_shake's ceiling
    static constexpr double FIRE_LOCK = 0.2;         // seconds without firing after a recapture
    static constexpr int VIEWMODEL_LAYER = 1;        // canvas layer of the weapon view
    static constexpr int WORLD_VIEW_LAYER = -10;     // canvas layer of the phone world view
    static constexpr double SPAWN_SHIELD = 2.5;      // seconds, given by respawn
    static constexpr double FOOTSTEP_DISTANCE = 2.2; // metres walked per footstep

    // --- Shots, strikes and throws ---
    static constexpr double RANGE = 250.0;         // metres, a shot's ray
    static constexpr double MELEE_RANGE = 2.3;     // metres, a bash with an item that is not a melee item
    static constexpr double THROW_MIN = 9.0;       // m/s, an uncooked grenade
    static constexpr double THROW_MAX = 21.0;      // m/s, after CHARGE_TIME of cooking
    static constexpr double CHARGE_TIME = 1.0;     // seconds of cooking that reach THROW_MAX
    static constexpr int ARC_DOTS = 60;            // most dots of the trajectory preview
    static constexpr double HEADSHOT_FACTOR = 2.2; // damage of a head hit, times the body's
    static constexpr double FLASH_TIME_MS = 350.0; // flash_until: the clock at a shot plus this
    static constexpr engine::Color HIT_SPARK_COLOR{0.55f, 0.06f, 0.05f}; // sparks off a soldier
    static constexpr engine::Color THUD_SPARK_COLOR{0.7f, 0.68f, 0.6f};  // a strike on anything else

    Player();
    ~Player() override;
    const char* type_name() const override { return "Player"; }

    // --- Signals ---
    engine::Signal<double, double> health_changed; // (health, max_health)
    engine::Signal<glm::vec3> damaged;             // unit vector toward the damage's origin
    engine::Signal<bool, bool> hit_confirmed;      // (killed, headshot)
    engine::Signal<> died;
    engine::Signal<const std::string&> picked_up; // an already translated notice

    // --- Scene nodes (owned by the tree; fixed for the player's life) ---
    engine::Node3D* head = nullptr;
    engine::Camera3D* camera = nullptr;
    engine::CollisionShape3D* collider = nullptr;
    engine::ViewportContainer* view_container = nullptr;
    engine::SubViewport* view_port = nullptr; // the weapon view, under view_container
    engine::Camera3D* view_camera = nullptr;
    Weapon* weapon = nullptr;
    ThrowPreview* preview = nullptr; // the grenade's trajectory preview

    // --- State other parts read and write ---
    double max_health = 100.0;
    double health = 100.0;
    bool dead = false; // from death until the next respawn
    int team = 0;      // the local team
    bool sliding = false;
    double spread = 0.0;            // crosshair spread, radians
    int64_t flash_until = 0;        // millisecond clock at the last shot + 350
    double spawn_shield = 0.0;      // seconds; counts down, and drops to 0 when firing
    engine::WeakRef<MatchLink> net; // the match client, or none
    double speed_mult = 1.0;        // match rules; set by the match client
    double jump_mult = 1.0;
    double gravity_mult = 1.0;
    bool no_spread = false;
    bool regen_enabled = true;
    bool frozen = false;     // movement input zeroed and jumps refused; look, aim and fire stay live
    bool ui_blocked = false; // a menu lies over the match: no movement, jumps, firing or input events
    // Set by the world before the player enters the tree when it is the main menu's backdrop:
    // no phone world view is built then.
    bool backdrop = false;

    // --- Operations ---
    // Whether this physics step sprints.
    bool is_sprinting() const { return _sprinting; }
    // "lean_right" minus "lean_left" strength, -1..1; 0 while dead, sliding or sprinting.
    double lean_input() const;
    // Asks the match client to pick up the nearest drop (the "interact" action).
    void interact();
    // Turns the view by `amount` radians before sensitivity (x right, y down), as the touch
    // controls drag it; nothing while dead or paused.
    void touch_look(glm::vec2 amount);
    // Camera shake, kept within 0..MAX_SHAKE.
    void add_shake(double amount);
    // Back to life at `at`: zero velocity, head at rest, camera effects cleared, spawn shield, the
    // weapon at rest and full health, the mouse captured (not on touch). Toggled crouch survives.
    void respawn(const engine::Transform3D& at);
    // health = max_health, announced by health_changed.
    void heal_full();

    // --- The server's verdicts (the match client calls these) ---
    // Damage as the server counts it: health becomes new_health (never below 0), a buzz, a kick of
    // the view, health_changed, damaged toward from_pos and the hurt sound. It never kills.
    void net_hurt(double new_health, const glm::vec3& from_pos);
    // The player's death (nothing when already dead): health 0, health_changed, the death view and
    // died. `by` is the killer's node (this player, a soldier puppet) or null.
    void net_die(engine::Node* by);
    // A hit of the player's shot or strike that the server confirms: hit_confirmed and the hit,
    // kill or headshot sound. Also while dead.
    void net_confirm(bool killed, bool headshot);

    // --- The throw ---
    // Throw speed after `held` seconds of cooking: THROW_MIN to THROW_MAX over CHARGE_TIME.
    static double throw_speed(double held);
    // Where a throw would leave the hand now, and how fast (see player_preview.cpp).
    struct ThrowStart {
        glm::vec3 position{0.0f};
        glm::vec3 velocity{0.0f};
    };
    ThrowStart throw_start(double held) const;
    // One dot and the ring of the preview at a point, until the next display update that has no
    // preview to show (the world's warm-up: its materials are ready before play).
    void warm_up_preview(glm::vec3 at);

    // --- The player's own state (see the preamble) ---
    bool _crouching = false; // the capsule is (going) low
    bool _crouch_toggled = false, _aim_toggled = false, _sprint_toggled = false;
    bool _sprinting = false;
    float _slide_time = 0.0f;     // age of the current slide (float, as every movement number)
    float _slide_cooldown = 0.0f; // may go below 0
    float _air_time = 0.0f;       // since the body last stood on a floor
    bool _was_on_floor = true;
    double _step_time = 0.0;                        // metres walked since the last footstep
    double _fire_lock = 0.0;                        // firing is refused while above 0
    double _land_dip = 0.0;                         // metres
    std::string _cook_key = "fire";                 // the action whose release throws a cooked grenade
    engine::WeakRef<engine::Node3D> _assist_target; // the touch aim assist's soldier, or none
    double _assist_angle = 3.14159265358979323846;  // from the view axis to that target
    double _assist_check = 0.0;                     // seconds to the next target search
    // Look and camera.
    glm::vec2 _look_delta{0.0f};       // look input since the last update, in mouse units (rad / 0.0022)
    glm::vec2 _recoil{0.0f};           // camera kick: x pitch (up), y yaw
    double _roll = 0.0;                // slide tilt
    double _lean = 0.0;                // eased lean, -1..1
    double _lean_offset = 0.0;         // eased sideways camera offset, metres
    double _shake = 0.0;               // 0..MAX_SHAKE
    glm::vec3 _gyro_rate{0.0f};        // smoothed gyroscope rate, rad/s
    bool _alt_free = false;            // the free cursor is shown
    ScaledView* _world_view = nullptr; // the phone world view, or none
    // Head bob phase, radians. Accumulated (speed x 2.2 per second) rather than taken from the
    // clock: sin(clock x speed) would jump whenever the speed changes.
    double _bob_phase = 0.0;
    glm::vec3 _camera_offset{0.0f};   // the camera's own offset in the head: lean (x), bob and dip (y)
    int64_t _preview_warm_frame = -1; // the display frame warm_up_preview showed the preview in

    // --- The player's own steps, public for tests and tools ---
    // One shot with the held gun: `cone` is the half-angle fire() of the weapon returned, radians.
    void _shoot(double cone);
    // The hit moment of a strike with the swing's damage (the weapon's melee_impact).
    void _do_melee(double damage);
    // A cooked grenade left the hand after `cooked` seconds (the weapon's grenade_released).
    void _throw_grenade(double cooked);

protected:
    void on_enter_tree() override;
    void on_ready() override;
    void on_exit_tree() override;
    void on_physics_process(double delta) override;
    void on_process(double delta) override;
    void on_unhandled_input(engine::InputEvent& ev) override;

private:
    // What the devices say for one physics step.
    struct StepInput {
        glm::vec2 axis{0.0f}; // the move actions' vector: x right, y back, length at most 1
        bool jump_pressed = false, crouch_pressed = false;
        bool crouch_held = false, sprint_held = false, aim_held = false, fire_held = false;
    };

    // player.cpp
    void _capture_mouse();
    void _apply_settings();
    void _connect_weapon();
    bool _touch_active() const;

    // player_movement.cpp
    StepInput _read_input() const;
    void _step(const Game& g, const StepInput& in, float delta);
    int _command_bits(const Game& g, const StepInput& in, bool crouch, bool aim, bool firing,
                      bool slide_held) const;
    bool _firing(const Game& g, const StepInput& in) const;
    bool _aim_wanted(const Game& g, const StepInput& in) const;
    void _update_crouch(bool low, float delta);
    void _walk(const StepInput& in, glm::vec3& v, glm::vec3 wish, float hspeed, bool on_floor, bool aim,
               float delta);
    void _slide(const Game& g, const StepInput& in, glm::vec3& v, glm::vec3 wish, glm::vec3 forward,
                float hspeed, bool on_floor, bool slide_held, float delta);
    void _end_slide();
    void _land(float fall_speed);
    void _footsteps(float hspeed, float delta);

    // player_combat.cpp
    void _handle_fire(float delta, bool firing, float hspeed);
    void _ease_spread(float delta, bool moving);
    void _fire_ray(const engine::Transform3D& view, const glm::vec3& dir, double ads, bool one_pellet);
    void _search_assist_target(const Game& g);
    void _update_assist(float delta, bool engaged);
    void _touch_auto_reload();
    void _die();
    void _stop_death_view();

    // player_look.cpp
    void _turn(glm::vec2 amount);
    void _update_alt_free();
    void _update_gyro(double delta);
    void _update_lean(double delta);
    void _update_camera(const Game& g, double delta);
    void _follow_camera();
    void _build_world_view();

    // player_preview.cpp
    void _update_grenade_preview();

    std::shared_ptr<engine::CapsuleShape> _capsule;
    engine::CanvasLayer* _viewmodel = nullptr;
    glm::vec3 _head_rest_position{0.0f};
    glm::vec3 _head_rest_rotation{0.0f};
    glm::vec3 _gyro_reading{0.0f}; // the last gyroscope event's rate
    bool _observing_gyro = false;
    bool _weapon_connected = false;
    engine::Connection _settings_conn;
    engine::Connection _resize_conn;
    engine::WeakRef<engine::Tween> _death_head; // the death view's fall of the head
    engine::WeakRef<engine::Tween> _death_gun;  // and its lowering of the weapon
};

} // namespace orvel

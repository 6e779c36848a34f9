// Enemy: the soldier puppet that stands for every other combatant of a match, each remote player
// and each server bot.
//
// A blocky soldier of textured boxes holding a real weapon model, built once when it enters the
// tree from the fields its creator set beforehand (team, colours, call sign, the "look" metadata).
// It never moves, decides or counts health by itself: the match client places and poses it once
// per display update from the server's snapshots (net_apply), and shows remote shots (net_fired),
// knife swings (net_swung) and the server's kill (net_die). The local player's rays only flash and
// flinch it (take_damage); the server alone decides hits and kills.
//
// The scene: scenes/enemy.json, a character body with this behaviour and the children "Model"
// (an empty node at the origin holding every visible part) and "Collision" (a capsule; each puppet
// takes its own copy, so resizing it touches no other soldier). The capsule's height follows the
// crouch every sample; the physics layer applies that in place.
//
// Model space: +y up, the feet on the origin, the soldier facing -z, its right hand toward +x;
// metres and radians. The limbs are placed every update in closed form by two two-bone solvers,
// arms to the hands on the weapon and legs to the feet: no skeleton, no skinning.
//
// Death: the Model moves into a corpse, one rigid body on the debris layer pushed along the kill
// direction, while a short timeline folds the limbs; the corpse freezes and fades and, 6.15 s after
// the kill, the corpse and the puppet free themselves. A dropped gun lives out its own timeline.
//
// Lifetimes: every timer, tween and signal connection holds weak handles only, so the match
// client may free the puppet at any time (its corpse goes with it) and the puppet's own free never
// meets a stale pointer. The part pointers below are valid while the puppet is ALIVE; at the kill
// they are cleared (the parts ride the corpse, which anyone may free).
//
// Threading: main thread only.
#pragma once

#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/physics/character_body_3d.h"
#include "engine/render/aabb.h"

#include <array>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class CapsuleShape;
class CollisionShape3D;
class Label3D;
class MeshInstance3D;
class OmniLight3D;
class PhysicsSpace;
class RigidBody3D;
class StandardMaterial3D;
} // namespace engine

namespace orvel {

class Enemy : public engine::CharacterBody3D {
public:
    enum class State : uint8_t { ALIVE, DEAD };

    // --- Body measures ---
    static constexpr float UPPER_ARM = 0.3f;               // metres, shoulder to elbow
    static constexpr float FOREARM = 0.32f;                // metres, elbow to wrist
    static constexpr float LEG_THIGH = 0.46f;              // metres, hip to knee
    static constexpr float LEG_SHIN = 0.42f;               // metres, knee to ankle
    static constexpr float ANKLE = 0.09f;                  // metres above the floor in the leg pose
    static constexpr float HEAD_HEIGHT = 1.55f;            // metres above the feet: hits higher are headshots
    static constexpr float CROUCH_HEAD = 1.22f;            // the same, fully crouched
    static constexpr float STAND_HEIGHT = 1.95f;           // capsule height, metres
    static constexpr float CROUCH_HEIGHT = 1.56f;          // capsule height fully crouched
    static constexpr float LEAN_REACH = 0.78f;             // metres above the hip that a lean moves sideways
    static constexpr float HEAVY_SCALE = 1.12f;            // the heavy bot's size
    static constexpr size_t MAX_CALLSIGN = 20;             // code points of a call sign shown above the head
    static const std::array<std::string_view, 3> UNIFORMS; // uniform palettes without team colours

    // The soldier kinds a puppet may be made as, each naming its first held weapon.
    struct Arch {
        std::string_view name;
        std::string_view gun; // weapon id
    };
    static const std::array<Arch, 4> ARCH;

    Enemy();
    ~Enemy() override;
    const char* type_name() const override { return "Enemy"; }

    // --- Configuration: set by the creator before the puppet enters the tree ---
    bool networked = false;   // driven by the match client: no group, no interpolation
    int team = 1;             // local team: 0 the player's side, 1 the other, 100 + id without teams
    bool heavy = false;       // the heavy bot: 1.12 times larger, darker armour, face plate
    bool team_colors = false; // uniform in its team's colour; team 0 gets a blue visor and tag
    std::string callsign;     // the name shown above a team-mate's head (plain text)
    bool drops_gun = true;    // the held weapon falls as debris at death
    engine::WeakRef<engine::Node> level; // parent of sounds, effects, corpse and dropped gun
    std::string archetype = "rifle";     // row of ARCH; an unknown name holds the rifle
    // Node metadata "look" (a remote player's skins): "skin" maps weapon ids to gun-skin ids,
    // "knife_skin" is a knife-skin id. Anything else than dictionaries and texts counts as absent.

    State state = State::ALIVE;

    // --- Hits from the local player ---
    // Whether a world point lies higher above the feet than the head line (strictly).
    bool is_headshot(const glm::vec3& pos) const;
    // Flashes and flinches a living puppet hit along `dir` (unit, the way the shot travelled).
    // Always false: the server decides damage and kills.
    bool take_damage(double amount, const glm::vec3& dir, bool headshot, engine::Node* attacker = nullptr);

    // --- Driven by the match client ---
    // One snapshot sample: feet position, heading, view pitch (up positive), crouch 0..1,
    // velocity, held weapon id, aiming, lean (metres, right positive), sliding, reloading, the
    // weapon on the back, inspecting, and the seconds since the previous display update.
    // Ignored once dead.
    void net_apply(const glm::vec3& pos, float yaw, float pitch, float crouch, const glm::vec3& vel,
                   std::string_view weapon, bool aiming, float lean, bool sliding, bool reloading,
                   std::string_view back, bool inspecting, double delta);
    // A remote shot that ended at `to`, with the gun's sound name. Ignored once dead.
    void net_fired(const glm::vec3& to, std::string_view sound);
    // A remote knife swing. Ignored once dead or without a knife in the hands.
    void net_swung(bool heavy_swing);
    // The server's kill; `dir` runs from the killer to the victim. Ignored when already dead.
    void net_die(const glm::vec3& dir, bool headshot);

    // --- Pose ---
    // Places the held model, the hands and both arms from the pose state below.
    void _pose();
    // The box enclosing every mesh below `node`, in the node's own space (the empty box at the
    // origin without any mesh).
    static engine::Aabb _model_bounds(const engine::Node3D* node);

    // The solvers, in the space of the limb's parent.
    struct ArmSolution {
        glm::vec3 elbow{0.0f};
        glm::vec3 wrist{0.0f};
    };
    // Shoulder to hand target, the elbow bending toward the pole; out of reach the arm points
    // straight at the target with the wrist UPPER_ARM + FOREARM - 1 mm away.
    static ArmSolution solve_arm(const glm::vec3& shoulder, const glm::vec3& hand, const glm::vec3& pole);
    struct LegSolution {
        engine::Transform3D hip; // the hip pivot's transform (its -y runs down the thigh)
        float knee_angle = 0.0f; // the knee pivot's turn about its x axis
        glm::vec3 knee{0.0f};
        glm::vec3 ankle{0.0f};
    };
    // Hip to foot, the knee always bending forward (-z); out of reach the leg is straight with the
    // ankle LEG_THIGH + LEG_SHIN - 2 mm away.
    static LegSolution solve_leg(const glm::vec3& hip, const glm::vec3& foot);
    // The transform that stretches a box one metre long along z from a to b, and its rotation.
    static engine::Transform3D segment(const glm::vec3& a, const glm::vec3& b, glm::mat3* rotation = nullptr);

    // --- Pose state (written by net_apply; public for the tools and tests that pose by hand) ---
    float net_lean = 0.0f;       // metres, right positive
    float _aim_blend = 0.0f;     // 0 low ready .. 1 shouldered
    float _kick = 0.0f;          // recoil, 1 after a shot
    float _switch_t = 1.0f;      // weapon switch progress; 1 when none runs
    float _reload = 0.0f;        // 0..1 reload pose
    float _inspect = 0.0f;       // 0..1 inspection weight
    float _inspect_clock = 0.0f; // seconds since the inspection began
    bool _knife_held = false;
    float _swing = 0.0f; // 1 at a swing, falling to 0
    bool _swing_heavy = false;
    float _walk_time = 0.0f;                   // gait phase, radians
    float _run = 0.0f;                         // 0..1, horizontal speed over 5 m/s
    float _crouch = 0.0f;                      // 0..1
    float _slide = 0.0f;                       // 0..1
    float _air = 0.0f;                         // 0..1
    glm::vec3 _flinch{0.0f};                   // Euler offset of the upper body from hits
    glm::vec3 _lh_anchor{0.0f, 0.03f, -0.32f}; // left-hand grip on the held gun, in its space
    glm::vec3 _local_velocity{0.0f};           // the last sample's velocity in the puppet's space
    float _hip_height = 0.92f;                 // the last sample's hip height, bob included
    // The clock of breathing and the reload hand, milliseconds; the same for every soldier.
    static double clock_ms();
    // Tools and tests may stop it at a value (< 0 runs the real clock again).
    static void set_clock_ms(double ms);

    // --- Parts (valid while ALIVE; see the preamble) ---
    struct ArmParts {
        engine::MeshInstance3D* upper = nullptr;
        engine::MeshInstance3D* fore = nullptr;
        engine::MeshInstance3D* hand = nullptr;
        engine::MeshInstance3D* pad = nullptr;
    };
    engine::Node3D* model = nullptr;
    engine::Node3D* _upper = nullptr;
    engine::Node3D* _chest = nullptr;
    engine::Node3D* _head = nullptr;
    std::array<engine::Node3D*, 2> _legs{};          // hip pivots: 0 left, 1 right
    std::array<engine::Node3D*, 2> _knees{};         // knee pivots
    std::array<engine::MeshInstance3D*, 2> _boots{}; // children of the model, never turned
    std::array<ArmParts, 2> _arms{};                 // 0 right, 1 left
    engine::Node3D* _rifle = nullptr;                // the held model (node metadata "gun": its id)
    engine::Node3D* _muzzle = nullptr;
    engine::MeshInstance3D* _flash = nullptr;
    engine::OmniLight3D* _flash_light = nullptr;
    engine::Node3D* _back_model = nullptr;
    engine::Label3D* _tag = nullptr;
    // One material per palette, this soldier's own (hit flash and fade act on them).
    std::vector<std::shared_ptr<engine::StandardMaterial3D>> _materials;
    std::vector<std::string> _palettes; // the palette of each material, same order
    std::shared_ptr<engine::StandardMaterial3D> _visor_material;

    // --- Weapons shown ---
    std::string _shown_weapon;   // in the hands; "" until a sample names one
    std::string _pending_weapon; // shown at the half of the running switch
    std::string _back_id;        // on the back
    std::string _back_target;    // what the last sample asked for on the back
    bool _have_last_y = false;
    float _last_y = 0.0f;
    engine::WeakRef<engine::RigidBody3D> _corpse;

    // Whether a weapon id is shown in the hands: the 18 guns and the 3 knives.
    static bool shows_in_hands(std::string_view weapon);
    // A call sign as the tag shows it: control characters dropped, blanks at the ends trimmed,
    // at most MAX_CALLSIGN code points.
    static std::string clean_callsign(std::string_view text);
    // The gun-skin id and knife-skin id the "look" metadata names (absent: "factory", "standard").
    std::string look_gun_skin(std::string_view weapon) const;
    std::string look_knife_skin() const;
    // The puppet's own unseeded generator (uniforms, flash roll, corpse spin); tests may seed it.
    static engine::Rng& rng();

    // Fall search: the first of `want` turned about the vertical by 0, 90, -90, 180, 45 and -45
    // degrees with 1.8 m of room in the level (rays 1.9 m long from 1.1 m above `feet`), else the
    // one with the most room (the earlier on a tie).
    static glm::vec3 _fall_direction(engine::PhysicsSpace& space, const glm::vec3& feet,
                                     const glm::vec3& want);

    // "heavy" and "archetype" (the scene's exported fields), then the body's names.
    bool set_property(std::string_view name, const engine::Variant& value) override;

protected:
    void on_enter_tree() override;
    void on_exit_tree() override;

private:
    // Building (enemy.cpp)
    void _build();
    engine::MeshInstance3D* _box(engine::Node3D* parent, const glm::vec3& size, const glm::vec3& pos,
                                 std::string_view palette);
    std::shared_ptr<engine::StandardMaterial3D> _material(std::string_view palette);
    engine::Node3D* _pivot(engine::Node3D* parent, std::string name, const glm::vec3& pos);
    std::unique_ptr<engine::Node3D> _weapon_model(std::string_view weapon, bool dressed) const;
    void _hit_flash(const glm::vec3& dir, bool headshot);
    // Pose (enemy_pose.cpp)
    void _pose_gun();
    void _pose_knife();
    void _pose_arm(int arm, const glm::vec3& shoulder, const glm::vec3& hand, const glm::vec3& pole);
    void _pose_legs(const glm::vec3& local_velocity, float h, float hip_height);
    void _leg_to(int leg, const glm::vec3& hip, const glm::vec3& foot);
    glm::vec3 _shoulder(int arm) const;
    // Weapons (enemy_net.cpp)
    void _net_set_weapon(std::string_view weapon);
    void _set_back(std::string_view id);
    bool _weapon_shown() const;
    // Death (enemy_death.cpp)
    void _die(const glm::vec3& dir, bool headshot);
    engine::RigidBody3D* _drop_rifle(const glm::vec3& dir);
    engine::RigidBody3D* _make_corpse(const glm::vec3& fall, bool headshot);
    void _death_timeline(engine::RigidBody3D* corpse, bool headshot);

    std::shared_ptr<engine::CapsuleShape> _capsule;
    engine::CollisionShape3D* _collision = nullptr; // the scene's "Collision" child
    float _scale = 1.0f; // the model's scale, kept for is_headshot after the model left
    glm::vec3 _death_origin{0.0f};
    bool _built = false;
};

} // namespace orvel

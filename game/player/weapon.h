// Weapon: the first-person weapon controller — the carried items and their ammunition, the held
// item's viewmodel (gun and knife models, procedural hands and forearms, flash), its per-update
// motion, and its actions (switching, firing, melee, grenade cooking, reloads, inspects).
//
// A node of the player scene (under the viewmodel camera), also made on its own by the item
// preview. When it enters the tree it builds the whole rig once; switching the held item only shows
// and hides pieces. Every action is a timeline of tweened pose members that `animate` composes into
// the drawn viewmodel; `animate` is the controller's only clock and its owner must call it every
// display update (the viewmodel is visible only while it is called).
//
// The catalogue's tables and queries come from WeaponCatalogue, so they read as Weapon::STATS...
//
// Sections of the implementation:
//   weapon_loadout.cpp     the carried items and their counts, the server's loadout, slots, the
//                          pick-up rule and the held-item queries
//   weapon_select.cpp      switching, cycling, the action timelines and resetting the pose
//   weapon_fire.cpp        firing, the empty click, the bolt and the crosshair's spread
//   weapon_melee.cpp       punches, bashes, knife attacks, the knife's draw and inspect, the quick
//                          melee
//   weapon_knife_anims.cpp the knives' key-pose sequences
//   weapon_grenade.cpp     cooking, releasing and throwing the frag, the quick cook
//   weapon_reload.cpp      magazine and shell reloads, dropped magazines
//   weapon_inspect.cpp     the inspects of guns, fists and the frag
//   weapon_rig.cpp         building the rig, gun models, showing the held item, arms, sight dots,
//                          skins, warm-up, the flash and the casings
//   weapon_hands.cpp       the box hands, fists and forearms
//   weapon_motion.cpp      animate: timers, timelines, blends, springs, bob, sway and the pose
//
// Clock: every action is a timeline of the engine's tweens bound to this node and marked manual,
// so only animate advances it, by the same clamped time as the controller's timers: a knife's
// sequence and its cooldown, a reload and its progress never drift apart, and everything stands
// still while the owner stops calling animate. A timeline that another one's call starts first
// moves in the next update. Three slots hold them: the action timeline (strikes, knife keys, cooking and the
// throw, reloads, inspects), the switch timeline (switches and the quick switches, which a pose
// reset leaves alone) and the bolt timeline of the last shot.
//
// Counts: the server's magazine, reserve and frag counts are taken as whole numbers, a negative
// one as 0; between two syncs shots and reloads spend them and none ever goes below 0.
//
// Spaces (metres, radians): the viewmodel camera's axes are x right, y up, -z ahead. The Weapon
// node is the whole viewmodel's pose in that space; the inner gun node (`_gun`) below it carries the
// action offsets; gun and knife models, both hand nodes, the flash and its light hang below that, so
// "gun space" is the space of a model at rest. Forearms hang directly under the Weapon node.
//
// Rig parts are plain pointers into the Weapon's own subtree: they are made once, when the node
// first enters the tree, and never freed before the Weapon itself. A part a model lacks is null and
// every use checks it.
//
// Threading: main thread only.
#pragma once

#include "engine/core/math.h"
#include "engine/core/signal.h"
#include "engine/scene/node3d.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/tween.h"
#include "game/core/weapon_catalogue.h"
#include "game/player/match_link.h"

#include <array>
#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class RigidBody3D;
class Texture;
class Material;
class Mesh;
class MeshInstance3D;
class OmniLight3D;
class StandardMaterial3D;
} // namespace engine

namespace orvel {

// Where the right hand holds a gun or knife: a box of half extents `h`, raked by `tilt` about x and
// centred on `c`, in the space of the model at rest. The grip's own axes are x across the grip (to
// the right), y along it (up the handle) and z through it (+z toward the shooter).
struct GripSpec {
    std::string_view style;         // "rifle", "pistol" or "knife"
    glm::vec3 c;                    // centre, metres
    float tilt;                     // rake about x, degrees
    glm::vec3 h;                    // half extents, metres
    std::array<float, 4> levels;    // heights (grip y) of the wrapping fingers
    int level_count;                // 3, or 4 for the knife (no index finger)
    std::array<glm::vec3, 4> index; // index finger, knuckle to tip (model space at rest)
    float index_r;                  // its thickness; 0 = no index finger
    bool has_index() const { return index_r > 0; }
    // The rotation by `tilt` about x followed by the move to `c`.
    engine::Transform3D placement() const;
};

// One sight surface of a gun model (a surface whose own material name ends in "_reticle" or "_dot").
struct SightSurface {
    engine::MeshInstance3D* mesh = nullptr;
    size_t surface = 0;
    bool hidden = false;
    std::shared_ptr<engine::Material> saved; // the override it had before it was hidden
};

// One gun model of the rig. Parts the model lacks are null.
struct GunModelInfo {
    engine::Node3D* node = nullptr;    // the model instance under the inner gun node
    engine::Node3D* mag = nullptr;     // "Magazine"
    engine::Node3D* trigger = nullptr; // "Trigger"
    engine::Node3D* muzzle = nullptr;  // "Muzzle"
    engine::Node3D* eject = nullptr;   // "EjectionPort"
    engine::Node3D* bolt = nullptr;    // "ChargingHandle" (rifle style) or "Slide" (pistol style)
    std::vector<SightSurface> sight_dots;
    engine::Transform3D mag_rest; // the magazine's transform in its parent at load
    glm::vec3 bolt_rest{0.0f};    // the bolt's position in its parent at load
    // The Weapon node's position at full aim: the sight point ("ADS") on the camera axis `relief`
    // metres ahead. A model without a sight point aims at its hip position.
    glm::vec3 ads_pos{0.0f};
};

struct WeaponArmLooks; // the palette looks of the hands and forearms (weapon_hands.cpp)

// One key pose of a knife sequence: the targets of the knife's four key members.
struct KnifeKey {
    double t = 0;      // seconds of the key's step; 0 for a snap key
    glm::vec3 p{0.0f}; // _kpos: offset of the whole viewmodel, metres
    glm::vec3 r{0.0f}; // _krot: extra rotation of the whole viewmodel, radians
    glm::vec3 s{0.0f}; // _kspin: spin of the knife about its pivot, radians
    glm::vec3 o{0.0f}; // _koff: shift of the knife in the hand, metres
    bool snap = false; // set at once
    bool acc = false;  // cubic easing in
    bool fast = false; // quadratic easing out (without acc)
    bool hit = false;  // the strike's hit moment follows this key
};

// The sequences of one knife, each an ordered list of keys.
struct KnifeAnims {
    std::string_view id;
    std::array<std::vector<KnifeKey>, 2> lights; // light attacks A and B, taken in turn
    std::vector<KnifeKey> heavy, draw, inspect;
};

// A casing in flight, in the viewmodel camera's space.
struct EjectedShell {
    engine::WeakRef<engine::MeshInstance3D> node; // a child of the viewmodel camera
    glm::vec3 vel{0.0f};                          // m/s
    glm::vec3 spin{0.0f};                         // rates of its rotation angles, rad/s
    double life = 0;                              // seconds left
};

class Weapon : public engine::Node3D, public WeaponCatalogue {
public:
    // The weapon view's camera (the player's "ViewCamera"): it draws only VIEW_LAYER, with its own
    // depth, so walls never cut the gun. It keeps its own field of view, never the player's fov
    // setting or a scope's zoom, so a gun keeps its proportions whatever the world view does.
    // 75 degrees (vertical) is the angle the catalogue's hip positions are made for: the right hand
    // on the grip, the support hand and the magazine are in the picture and the muzzle points at
    // the centre right; at 60 the grip hand drops out of the bottom edge, and wider angles shrink
    // the sights. The near plane is 1 cm: at full aim the sight sits 6 cm (the scoped guns) to
    // 24 cm (the sidearms) ahead of the eye and the back of the receiver only a few centimetres,
    // which a 5 cm plane would cut open. The far plane only has to hold the arms and the casings;
    // kept short, the view's own sun shadows cover no more than the viewmodel.
    static constexpr double VIEW_CAMERA_FOV = 75.0;  // degrees, vertical
    static constexpr double VIEW_CAMERA_NEAR = 0.01; // metres
    static constexpr double VIEW_CAMERA_FAR = 8.0;   // metres

    // --- Rig constants (metres, radians) ---
    static constexpr float ARM_W = 0.054f;     // forearm width
    static constexpr float WRIST_R = 0.006f;   // wrist radius
    static constexpr float FINGER_R = 0.0085f; // finger radius; wrapping fingers are 0.82 of it
    static constexpr float SKIN_GAP = 0.0006f; // between a grip and the glove
    static constexpr glm::vec3 LH_OFFSCREEN{-0.12f, -0.42f, 0.02f};   // the left hand out of view
    static constexpr glm::vec3 RIGHT_FIST_REST{0.35f, 0.15f, -1.35f}; // the fists' rest rotations
    static constexpr glm::vec3 LEFT_FIST_REST{0.35f, -0.15f, 1.35f};
    static constexpr glm::vec3 FRAG_REST{-0.005f, 0.045f, -0.03f}; // the held frag in the right hand
    static constexpr float INDEX_PULL_ANGLE = -0.1f;
    static constexpr glm::vec3 INDEX_PULL_SHIFT{0.0f, -0.002f, 0.011f};
    static constexpr float INDEX_OFF_ANGLE = -0.45f;
    static constexpr glm::vec3 INDEX_OFF_SHIFT{0.006f, 0.014f, 0.004f};
    static constexpr double FLASH_TIME = 0.04;  // seconds a muzzle flash shows
    static constexpr double WARM_UP_TIME = 0.1; // seconds warm_up shows the whole rig

    // --- Action constants ---
    static constexpr double MAG_LIFETIME = 30.0;  // seconds a dropped magazine lies in the world
    static constexpr int MAX_DROPPED_MAGS = 12;   // more frees the oldest at once
    static constexpr double DRAW_RATE = 2.4;      // draw progress per second
    static constexpr double FIRE_DRAW = 0.6;      // draw progress a gun must pass to fire
    static constexpr double DRY_FIRE_TIME = 0.25; // seconds between two empty clicks
    static constexpr double HEAVY_REACH = 0.35;   // metres a heavy attack adds to the melee ray

    // The knives' sequences, and those of one knife (nullptr for anything else).
    static const std::array<KnifeAnims, 3> KNIFE_ANIMS;
    static const KnifeAnims* knife_anims(std::string_view id);

    // The right hand's grips by style ("rifle", "pistol") and the knives' grip.
    static const std::array<GripSpec, 2> GRIPS;
    static const GripSpec KNIFE_GRIP;
    // The grip of a style ("rifle", "pistol", "knife"), or nullptr.
    static const GripSpec* grip_spec(std::string_view style);

    Weapon();
    ~Weapon() override;
    const char* type_name() const override { return "Weapon"; }

    // --- Signals ---
    engine::Signal<int, int> ammo_changed;             // (mag, reserve) of the held item
    engine::Signal<const std::string&> weapon_changed; // the new held id
    engine::Signal<> loadout_changed;
    engine::Signal<> reloaded;
    engine::Signal<double> melee_impact;     // damage of the strike's hit moment
    engine::Signal<double> grenade_released; // seconds cooked

    // --- Inventory ---
    std::string kind = "pistol";        // the held item
    std::string sidearm = "pistol";     // the carried sidearm
    std::vector<std::string> primaries; // carried primaries in slot order
    int grenades = 0;                   // frags carried
    std::string locked_to;              // when set, the only item carried (a gun-game level)
    std::string melee_override;         // the match's melee item; empty = the account's
    double grenade_cooldown = 0;        // seconds until a frag may be drawn or cooked again
    bool infinite_ammo = false;         // set by the match client
    double fire_rate = 1.0;             // divides every shot interval; set by the match client
    double reload_scale = 1.0;          // multiplies reload durations; set by the match client
    engine::WeakRef<MatchLink> net;     // the match client, or none

    int mag() const;              // rounds in the held gun's magazine, 0 without an entry
    void set_mag(int rounds);     // changes an existing entry only
    int reserve() const;          // loose rounds of the held gun's calibre, 0 for other items
    void set_reserve(int rounds); // only when the held item has a calibre

    void setup_online(const std::vector<std::string>& primary_list, const std::string& secondary,
                      const std::string& melee, int grenade_count,
                      const std::map<std::string, int>& mag_counts,
                      const std::map<std::string, int>& reserve_counts, const std::string& hold, bool locked,
                      bool keep_pose = false);
    // Overwrites the named magazine and calibre counts, leaves the others, emits ammo_changed.
    void sync_ammo(const std::map<std::string, int>& mag_counts,
                   const std::map<std::string, int>& reserve_counts);
    std::vector<std::string> slot_list() const;
    bool owns(const std::string& id) const;
    bool takes_automatically(const std::string& gun) const;
    int _worst_tier() const; // lowest tier among the carried primaries, 99 without any
    // The account's equipped sidearm with three magazines, and its starter primary if any.
    void _set_starting_loadout();

    // --- Held-item queries ---
    bool is_gun() const;
    bool is_knife() const;
    bool is_melee() const;
    bool is_scoped() const; // the held row has "zoom"
    // The match's melee item when it names the fists or a knife, else the account's equipped one.
    std::string melee_kind() const;
    double melee_reach() const;
    double zoom_factor() const; // field-of-view factor at full aim: "zoom", else the aim zoom setting
    double zoom_sens() const;   // 0.55 for scoped guns, 1 otherwise
    int pellets() const;
    double kick_scale() const;
    double move_factor() const;
    double damage_at(double distance) const;
    double hip_spread_deg = 2.0; // of the held item
    double ads_spread_deg = 2.0; // of the held item
    bool automatic = false;      // the held gun repeats while the trigger is held

    // --- State read by the player, the HUD and the match client ---
    bool busy = false; // a switch, swing, throw or draw runs
    bool reloading = false;
    bool inspecting = false;
    bool aiming = false; // set by the player every physics step
    bool last_melee_heavy = false;
    double cook_time = 0; // seconds cooked so far
    bool is_cooking() const;
    double reload_progress() const; // 0..1 while reloading, else 0
    double ads_amount() const;      // aim-down-sights blend 0..1, unsmoothed
    double scope_amount() const;    // smoothstep(0.3, 0.95, ads) for scoped guns, else 0
    glm::vec3 scope_sway() const;   // extra camera rotation while scoped, radians
    double view_alpha() const;      // opacity of the weapon view (fades while a scope is raised)
    // The cone a shot fired now standing still would get: the held item's hip spread blended to
    // its aim spread by the aim blend, radians (the base of the player's crosshair).
    double spread() const;

    // --- Actions ---
    void select(const std::string& id);
    void cycle(int step);
    void select_primary();
    bool can_fire() const;
    double fire(bool moving); // spends the round; returns the cone's half-angle in radians
    void dry_fire();
    bool melee(bool heavy = false);
    void quick_melee();
    void quick_cook();
    void cook();
    void release();
    void start_reload();
    void cancel_reload();
    void inspect();

    // --- Motion ---
    // The per-update step the owner must call: timers, cooldowns, draw progress, sway, bob, pose.
    // delta: seconds since the last call (clamped to 0.05); look: look input since the last call in
    // mouse counts (radians / 0.0022, x right, y down); local_velocity: the body's velocity in its
    // own axes (x right, y up, z back), m/s. Every call shows the Weapon node: stop calling it to
    // keep the viewmodel hidden (the death view, the preview's turntable).
    void animate(double delta, glm::vec2 look, glm::vec3 local_velocity, bool on_floor, bool sprinting,
                 bool sliding);
    void on_jump();
    void on_land(double strength); // strength 0.2..1 (the fall speed over 10)
    // 1 + 2.4 t^3 + 1.4 t^2 with t = clamp(x, 0, 1) - 1: an ease that overshoots to about 1.0706
    // near x = 0.611 and settles at 1.
    static double _ease_out_back(double x);

    // Shows every piece of the rig for 0.1 s, then the held item again (the world's warm-up).
    void warm_up();
    // Puts every model's equipped skin back (on account_changed).
    void refresh_skins();
    // A new texture of the muzzle-flash star (8 x 8, white on transparent); the soldier uses it too.
    static std::shared_ptr<engine::Texture> flash_texture();

    // The held item at once, without a switch animation: shows its model and hands, puts the hands
    // at rest, clears cooking and the pose offsets, restarts the draw and emits weapon_changed, then
    // ammo_changed. An id outside the catalogue is refused with a warning.
    void _apply_kind(const std::string& id);
    void _draw_knife();    // the held knife's draw sequence, busy until it ends
    void _inspect_knife(); // the held knife's inspect sequence
    // Stops the action timeline and puts the gun, knife, magazine, bolt, hands, fists and frag at
    // rest; clears busy. Leaves the switch and bolt timelines, cooking, reloading and inspecting.
    void _reset_pose();
    void _stop_inspect(); // ends a running inspect and resets the pose; nothing otherwise
    std::map<std::string, engine::Node3D*> _knife_models; // knife id to its model node

protected:
    void on_enter_tree() override;

private:
    friend struct WeaponTestAccess;

    // One piece of a hand (a grip shape, a fist) and the point where the forearm meets it, in the
    // piece's own space.
    struct HandPiece {
        engine::Node3D* node = nullptr;
        glm::vec3 wrist{0.0f};
    };

    // --- Rig (weapon_rig.cpp) ---
    void _build_rig();
    GunModelInfo _load_gun(std::string_view id);
    void _build_knives();
    void _build_held_items();
    void _build_flash();
    void _update_arms();
    glm::vec3 _wrist_of(const std::vector<HandPiece>& pieces, const engine::Node3D* hand) const;
    engine::Transform3D _index_pose(std::string_view style) const;
    void _show_sight_dot(SightSurface& surface, bool show);
    void _show_all_sight_dots(bool show);
    void _show_flash();
    void _eject_shell(const std::string& gun);
    const GunModelInfo* _held_model() const;

    // --- Timelines (weapon_select.cpp) ---
    // A new timeline bound to this node that only animate advances, replacing (and stopping) the
    // one in `slot`; null outside the tree, where no action runs.
    engine::Tween* _timeline(engine::WeakRef<engine::Tween>& slot);
    void _step_timelines(double delta);
    engine::TweenTarget<glm::vec3> _vec_member(glm::vec3* member);
    engine::TweenTarget<double> _double_member(double* member);
    void _switch_out(engine::Tween* t, double seconds);
    void _drop_stale_actions(); // stops every switch and action and forgets what they would do
    void _play(std::string_view sound, float volume_db = 0.0f, float pitch_jitter = 0.05f) const;
    double _fire_rate() const; // fire_rate, or 1 when it is not a positive number

    // --- Fire (weapon_fire.cpp) ---
    void _work_bolt(double travel, double total);

    // --- Melee (weapon_melee.cpp) ---
    void _punch();
    void _bash();
    void _knife_attack(bool heavy);
    void _play_keys(const std::vector<KnifeKey>& keys, std::function<void()> done);
    void _return_from_quick();

    // --- Grenade (weapon_grenade.cpp) ---
    void _throw(double cooked, std::string back_to);

    // --- Reload (weapon_reload.cpp) ---
    void _reload_magazine();
    void _reload_shells();
    void _finish_reload();
    void _load_shell();
    void _drop_mag(const engine::Node3D* magazine, glm::vec3 push);

    // --- Inspect (weapon_inspect.cpp) ---
    void _inspect_gun();
    void _inspect_fists();
    void _inspect_frag();

    // --- Hands (weapon_hands.cpp) ---
    void _build_arms();
    void _build_right_hand(const WeaponArmLooks& looks);
    void _build_left_hand(const WeaponArmLooks& looks);
    static void _pose_forearm(engine::Node3D* sleeve, engine::Node3D* cuff, glm::vec3 wrist, glm::vec3 elbow);

    // --- Motion (weapon_motion.cpp), the steps of animate in their order ---
    void _advance_timers(double delta);
    void _blend(double delta, bool sprinting, bool sliding, double ads_speed);
    void _move_parts(double delta);
    void _step_springs(double delta);
    void _compose_pose(double delta, glm::vec2 look, glm::vec3 velocity, bool on_floor, bool sliding,
                       double sway_setting, double bob_setting);
    void _pose_knife_in_hand();
    void _update_shells(double delta);

    std::map<std::string, int> _mags;
    std::map<std::string, int> _reserve;

    // Rig nodes.
    bool _built = false;
    engine::Node3D* _gun = nullptr; // the inner gun node
    std::map<std::string, GunModelInfo, std::less<>> _models;
    engine::Node3D* _right_hand = nullptr;
    engine::Node3D* _left_hand = nullptr;
    std::map<std::string, engine::Node3D*, std::less<>> _right_grips; // "rifle", "pistol", "knife", ...
    engine::Node3D* _right_fist = nullptr;
    engine::Node3D* _left_fist = nullptr;
    engine::Node3D* _left_grip = nullptr;                             // the support hand under a handguard
    engine::Node3D* _left_cup = nullptr;                              // the left hand cupping a pistol grip
    std::vector<HandPiece> _right_pieces, _left_pieces;               // in order of creation
    std::map<std::string, engine::Node3D*, std::less<>> _index_nodes; // by style
    std::map<std::string, engine::Transform3D, std::less<>> _index_rest;
    engine::Node3D* _right_index = nullptr; // the held grip's index finger, or none
    engine::Transform3D _right_index_rest;  // and its rest transform
    engine::Node3D* _right_sleeve = nullptr;
    engine::Node3D* _right_cuff = nullptr;
    engine::Node3D* _left_sleeve = nullptr;
    engine::Node3D* _left_cuff = nullptr;
    engine::Node3D* _held_frag = nullptr;
    engine::Node3D* _held_shell = nullptr;
    engine::MeshInstance3D* _flash = nullptr;
    engine::OmniLight3D* _flash_light = nullptr;
    std::shared_ptr<engine::Mesh> _shell_mesh;
    std::shared_ptr<engine::StandardMaterial3D> _shell_mat;
    engine::TimerHandle _warm_timer;
    engine::TimerHandle _flash_timer;

    // Timelines: every one started and not yet over, and the three slots.
    std::vector<engine::WeakRef<engine::Tween>> _timelines;
    engine::WeakRef<engine::Tween> _anim_tween;   // the action timeline last started
    engine::WeakRef<engine::Tween> _switch_tween; // the running switch or quick switch
    engine::WeakRef<engine::Tween> _bolt_tween;   // the bolt timeline of the last shot

    // Pose members (moved by animate and the action timelines).
    glm::vec3 rh_pos{0.0f}, lh_pos{0.0f}; // hand positions in gun space
    engine::Transform3D _elbow_hold;      // keeps the right elbow still during knife key poses
    double _time = 0;                     // seconds of animation
    double _ads = 0, _sprint = 0, _slide = 0;
    double _equip = 0;   // draw progress, 0 right after a change of the held item
    double _holster = 0; // switch-out progress
    double _index_pull = 0, _index_off = 0;
    double _slide_back = 0;                           // pistol slide travel, 1 fully back
    glm::vec3 _spring_pos{0.0f}, _spring_pos_v{0.0f}; // metres, m/s
    glm::vec3 _spring_rot{0.0f}, _spring_rot_v{0.0f}; // radians, rad/s
    glm::vec2 _sway{0.0f};
    double _bob_time = 0, _bob_amount = 0;
    double _tilt = 0;
    glm::vec3 _kpos{0.0f}, _krot{0.0f}, _kspin{0.0f}, _koff{0.0f}; // knife key offsets
    std::vector<EjectedShell> _shells;

    // Timers of the actions, advanced by animate.
    double _cooldown = 0;         // shot or strike recovery; lowered without a floor
    double _last_delta = 0;       // the clamped time of the last update
    uint64_t _animated_frame = 0; // the tree's display update of the last animate
    std::string _queued;          // a switch asked for while busy
    bool _cooking = false;
    double _reload_elapsed = 0;
    double _reload_total = 1.0;

    // Action state.
    std::string _previous = "pistol"; // the item a throw returns to
    std::string _quick_return;        // the item a running quick melee returns to
    int _knife_combo = 0;             // light knife attacks so far; never reset
    bool _punch_left = false;         // the last punch was the left fist's
    std::string _reload_gun;          // the gun the running reload fills
    std::vector<engine::WeakRef<engine::RigidBody3D>> _dropped_mags; // oldest first
};

} // namespace orvel

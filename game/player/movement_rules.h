// MovementRules: every number of the local player's movement, in one place.
//
// The game server replays each input command with these same rules and corrects the client
// whenever the two disagree, so nothing here is a tuning value: a server author copies this header
// as it stands, and a change to any line is a change of the protocol. Player inherits the table,
// so the code reads Player::WALK_SPEED.
//
// What the rules are applied to, per physics step (player_movement.cpp holds the step in order):
//   - delta, the move axis and the yaw at the precision the command carries them (quantise() of
//     input_command.h): the client simulates exactly what the server receives;
//   - a capsule of CAPSULE_RADIUS standing on the body's origin, its total height (caps
//     included) STAND_HEIGHT or CROUCH_HEIGHT, centred at half that height;
//   - the character body's move-and-slide (engine/physics/character_body_3d.h), whose own values
//     are restated below and checked against the engine at compile time;
//   - 32-bit float arithmetic for velocities, positions and the slide's and the air's timers, delta
//     included (7813 us is 0.007813f).
//
// The step rule: there is no step-up. The capsule's round bottom rides over an edge whenever the
// contact normal at the edge still counts as a floor: CAPSULE_RADIUS x (1 - cos(FLOOR_MAX_ANGLE +
// FLOOR_ANGLE_TOLERANCE)) = 0.090 m, plus what the safe margin lends (edges of 0.092 m still ride,
// 0.095 m do not). Maps keep their edges at STEP_HEIGHT_MAX or below, or build them as walls to
// be jumped.
//
// Units: metres, seconds, metres per second, radians unless a name says degrees.
#pragma once

namespace orvel {

struct MovementRules {
    // --- Speeds (m/s) ---
    static constexpr float WALK_SPEED = 5.0f;
    static constexpr float SPRINT_SPEED = 7.8f; // also the cap of a slide jump without slide_jump
    static constexpr float CROUCH_SPEED = 2.6f;
    static constexpr float ADS_SPEED = 3.2f; // while aim is wanted
    // The held item's move factor and the match rule speed_mult multiply these four.

    // --- Jump and gravity ---
    static constexpr float JUMP_VELOCITY = 5.2f; // m/s upward; times jump_mult
    static constexpr float GRAVITY = 14.0f;      // m/s^2; times gravity_mult (not the slide's slope push)

    // --- The capsule ---
    static constexpr float CAPSULE_RADIUS = 0.3f;
    static constexpr float STAND_HEIGHT = 1.8f;    // total height standing
    static constexpr float CROUCH_HEIGHT = 1.1f;   // total height crouched and sliding
    static constexpr float EYE_OFFSET = 0.2f;      // eye below the top of the capsule
    static constexpr float SLIDE_EYE_DROP = 0.15f; // eye lower still while sliding: 0.75 m
    static constexpr float CROUCH_RATE = 6.0f;     // capsule height change, m/s
    static constexpr float SLIDE_CROUCH_RATE = 9.0f;
    static constexpr float EYE_BLEND = 12.0f; // the eye moves toward its height by min(12 delta, 1)
    // Standing up needs the body to move up STAND_HEIGHT - CROUCH_HEIGHT (0.7 m) from where it
    // stands, with the capsule it has then, without touching anything.

    // --- The character body (the engine's move-and-slide; checked against it) ---
    static constexpr float FLOOR_MAX_ANGLE_DEG = 45.0f; // steeper is a wall
    static constexpr float FLOOR_ANGLE_TOLERANCE = 0.01f;
    static constexpr float FLOOR_SNAP_LENGTH = 0.2f; // kept on a floor found this far below
    static constexpr float SAFE_MARGIN = 0.001f;     // kept clear of every surface
    static constexpr int MAX_SLIDES = 4;             // sweeps per move
    static constexpr int RECOVERY_PASSES = 4;        // depenetration passes per move
    static constexpr float STEP_HEIGHT_MAX = 0.09f;  // highest edge sure to be ridden over (the step rule)

    // --- Walking ---
    static constexpr float GROUND_ACCEL = 12.0f; // x speed per second, per axis, toward the wish
    static constexpr float GROUND_STOP = 14.0f;  // the same without a wish direction
    static constexpr float AIR_ACCEL = 2.5f;     // x speed per second, per axis, in the air
    static constexpr float SPRINT_AXIS = -0.3f;  // sprinting needs the axis's y below this
    static constexpr float DEAD_DECEL = 10.0f;   // m/s^2 per horizontal axis while dead

    // --- Sliding ---
    static constexpr float SLIDE_BOOST = 2.6f;       // speed added when a slide starts
    static constexpr float SLIDE_MIN_START = 6.0f;   // least horizontal speed that starts one
    static constexpr float SLIDE_FRICTION = 7.0f;    // m/s^2 along the slide
    static constexpr float SLIDE_END_SPEED = 3.2f;   // a slide ends below this
    static constexpr float SLIDE_MAX_TIME = 1.1f;    // longest slide
    static constexpr float SLIDE_COOLDOWN = 0.45f;   // before the next slide may start
    static constexpr float SLIDE_STEER = 2.0f;       // m/s^2 along the wish direction
    static constexpr float SLIDE_SLOPE_PUSH = 0.9f;  // share of gravity along the floor
    static constexpr float SLIDE_AIR_LIMIT = 0.25f;  // a slide ends after this long in the air
    static constexpr float SLIDE_HOLD_GRACE = 0.25f; // releasing crouch ends a slide only after this
    static constexpr float SLIDE_JUMP_KEEP = 1.1f;   // a slide jump's speed factor with slide_jump on

    // --- Landing (drives the camera and the weapon, not the motion) ---
    static constexpr float LAND_MIN_FALL = -3.0f;       // a landing needs a fall faster than this
    static constexpr float LAND_STRENGTH_SPEED = 10.0f; // strength = -fall / this, in 0.2..1
    static constexpr float LAND_DIP = 0.12f;            // camera dip at strength 1, metres
};

} // namespace orvel

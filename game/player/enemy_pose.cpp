// Enemy: the pose. Everything here is closed form, run every display update for every soldier
// shown.
//
//   1. Helpers (easing, turning a transform)
//   2. Gun and empty hands
//   3. Knife
//   4. Arm solver and stretched boxes
//   5. Legs
//   6. Model bounds
#include "engine/render/mesh_instance_3d.h"
#include "game/player/enemy.h"

#include <cmath>

namespace orvel {

using engine::Transform3D;
using glm::mat3;
using glm::vec3;

// --- 1. Helpers ---

namespace {

float smoothstep(float a, float b, float x) {
    const float u = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return u * u * (3.0f - 2.0f * u);
}

// Rises from 0 to 1 with a small overshoot (the gun coming back up after a switch).
float ease_out_back(float x) {
    const float t = std::clamp(x, 0.0f, 1.0f) - 1.0f;
    return 1.0f + 2.4f * t * t * t + 1.4f * t * t;
}

mat3 axis_turn(int axis, float angle) {
    vec3 a(0.0f);
    a[axis] = 1.0f;
    return engine::basis_from_axis_angle(a, angle);
}

// Turns a transform's basis about one of its own axes.
void turn_own(Transform3D& t, int axis, float angle) {
    t.basis = t.basis * axis_turn(axis, angle);
}

// Turns a transform's basis about the vertical of the space it is expressed in.
void turn_vertical(Transform3D& t, float angle) {
    t.basis = axis_turn(1, angle) * t.basis;
}

constexpr vec3 RIGHT_POLE_GUN{1.0f, -1.0f, 0.3f};
constexpr vec3 LEFT_POLE_GUN{-0.6f, -1.0f, 0.0f};
constexpr vec3 LEFT_POLE_KNIFE{-0.5f, -1.0f, 0.25f};

} // namespace

// --- 2. Gun and empty hands ---

void Enemy::_pose() {
    if (!_upper) return;
    if (_knife_held && _rifle && _rifle->is_visible())
        _pose_knife();
    else
        _pose_gun();
}

glm::vec3 Enemy::_shoulder(int arm) const {
    return _chest->transform().xform({arm == 0 ? 0.3f : -0.3f, 0.58f, 0.0f});
}

void Enemy::_pose_gun() {
    const double ms = clock_ms();
    // Low ready toward shouldered.
    const Transform3D low(engine::basis_from_euler({-0.75f, 0.55f, 0.2f}), {0.12f, 0.3f, -0.28f});
    const Transform3D shouldered(mat3(1.0f), {0.1f, 0.56f, -0.36f});
    Transform3D t = low.interpolate_with(shouldered, _aim_blend);

    // Recoil: back toward the body, muzzle up.
    t.origin += vec3(0.0f, 0.0f, 0.06f) * _kick;
    turn_own(t, 0, 0.12f * _kick);

    // Switch: the gun sinks in the first half and rises back, overshooting, in the second.
    const float d = _switch_t < 0.5f ? smoothstep(0.0f, 0.5f, _switch_t)
                                     : 1.0f - ease_out_back((_switch_t - 0.5f) * 2.0f);
    t.origin += vec3(0.09f, -0.34f, 0.08f) * d;
    turn_own(t, 0, -0.9f * d);
    turn_vertical(t, 0.4f * d);

    // Breathing: 3 mm, one breath every 3.93 s.
    t.origin.y += 0.003f * float(std::sin(0.0016 * ms));

    const float r = _reload;
    t.origin += vec3(-0.05f, 0.02f, 0.1f) * r;
    turn_own(t, 0, 0.45f * r);
    turn_vertical(t, 0.25f * r);

    // Inspection: one roll about the barrel over 1.8 s, lifted toward the face.
    const float u = std::clamp(_inspect_clock / 1.8f, 0.0f, 1.0f);
    const float bell = std::sin(engine::PI * u) * _inspect;
    if (bell > 0.0f) {
        t.origin += vec3(-0.06f, 0.07f, 0.08f) * bell;
        turn_own(t, 2, engine::TAU * smoothstep(0.0f, 1.0f, u) * _inspect);
        turn_vertical(t, 0.55f * bell);
    }

    vec3 right_hand{0.17f, 0.46f, -0.34f};
    vec3 left_hand{-0.13f, 0.43f, -0.37f};
    if (_rifle && _rifle->is_visible()) {
        _rifle->set_transform(t);
        right_hand = t.xform({0.0f, -0.01f, 0.01f});
        // The left hand leaves the handguard for the magazine, working it up and down.
        const vec3 grip = t.xform(_lh_anchor);
        const vec3 magazine = t.xform({0.0f, -0.17f + 0.03f * float(std::sin(0.011 * ms)), 0.0f});
        left_hand = grip + (magazine - grip) * _reload;
    }
    _pose_arm(0, _shoulder(0), right_hand, RIGHT_POLE_GUN);
    _pose_arm(1, _shoulder(1), left_hand, LEFT_POLE_GUN);
}

// --- 3. Knife ---

void Enemy::_pose_knife() {
    const float s = std::sin(engine::PI * _swing);
    const float w = std::sin(_walk_time) * _run * (1.0f - 0.6f * _crouch);
    // A light slash sweeps the blade across; a heavy one turns less and lifts the hand.
    Transform3D h(
        engine::basis_from_euler({0.2f - 0.7f * s, -0.15f + (_swing_heavy ? 0.2f : 0.9f) * s, 0.0f}) *
            mat3(1.35f),
        {0.27f - 0.25f * s, 0.4f + (_swing_heavy ? 0.14f * s : 0.0f), -0.42f - 0.12f * s});
    // Inspection: two flips over 1.6 s.
    const float u = std::clamp(_inspect_clock / 1.6f, 0.0f, 1.0f);
    const float fb = std::sin(engine::PI * u) * _inspect;
    if (fb > 0.0f) {
        h.origin += vec3(0.0f, 0.05f, 0.04f) * fb;
        turn_own(h, 0, 2.0f * engine::TAU * smoothstep(0.0f, 1.0f, u) * _inspect);
        turn_vertical(h, 0.4f * fb);
    }
    // Lowered while running, swaying with the stride.
    h.origin += vec3(0.0f, -0.08f, 0.1f) * _run * (1.0f - s) + vec3(0.0f, 0.0f, 0.07f) * w;
    _rifle->set_transform(h);

    // The right hand lets go of the handle during a flip.
    const vec3 right_hand = fb > 0.0f ? vec3(0.24f, 0.5f, -0.4f) : h.xform({0.0f, -0.012f, -0.003f});
    const vec3 left_hand =
        vec3(-0.2f, 0.5f, -0.44f) + vec3(0.0f, -0.08f, 0.1f) * _run - vec3(0.0f, 0.0f, 0.07f) * w;
    _pose_arm(0, _shoulder(0), right_hand, RIGHT_POLE_GUN);
    _pose_arm(1, _shoulder(1), left_hand, LEFT_POLE_KNIFE);
}

// --- 4. Arm solver and stretched boxes ---

Enemy::ArmSolution Enemy::solve_arm(const glm::vec3& shoulder, const glm::vec3& hand, const glm::vec3& pole) {
    const float u = UPPER_ARM, f = FOREARM;
    const vec3 v = hand - shoulder;
    // A hand target on the shoulder has no direction: reach forward, folded.
    const vec3 n = glm::dot(v, v) > 1e-12f ? glm::normalize(v) : vec3(0.0f, 0.0f, -1.0f);
    const float d = std::clamp(glm::length(v), 0.05f, u + f - 0.001f);
    const float cos_a = (u * u + d * d - f * f) / (2.0f * u * d);
    const float sin_a = std::sqrt(std::max(0.0f, 1.0f - cos_a * cos_a));
    // The pole without its part along the reach: the side the elbow bends to. A pole along the
    // reach gives none; the elbow then drops (or, reaching straight down, goes out to the side),
    // so the arm keeps its length instead of folding onto the line.
    vec3 b = pole - n * glm::dot(pole, n);
    if (glm::dot(b, b) < 1e-8f) b = vec3(0.0f, -1.0f, 0.0f) - n * -n.y;
    if (glm::dot(b, b) < 1e-8f) b = vec3(1.0f, 0.0f, 0.0f) - n * n.x;
    b = engine::safe_normalize(b);
    return {shoulder + n * (u * cos_a) + b * (u * sin_a), shoulder + n * d};
}

Transform3D Enemy::segment(const glm::vec3& a, const glm::vec3& b, glm::mat3* rotation) {
    const vec3 d = b - a;
    const float len = glm::length(d);
    mat3 r(1.0f);
    if (len > 1e-6f) {
        const vec3 n = d / len;
        // Near vertical the usual up would make the cross product vanish: use forward instead.
        const vec3 up_hint = std::fabs(n.y) >= 0.98f ? vec3(0.0f, 0.0f, -1.0f) : vec3(0.0f, 1.0f, 0.0f);
        const vec3 z = -n;
        const vec3 x = glm::normalize(glm::cross(up_hint, z));
        r = mat3(x, glm::cross(z, x), z);
    }
    if (rotation) *rotation = r;
    mat3 stretched = r;
    stretched[2] *= std::max(len, 0.01f);
    return {stretched, a + d * 0.5f};
}

void Enemy::_pose_arm(int arm, const glm::vec3& shoulder, const glm::vec3& hand, const glm::vec3& pole) {
    ArmParts& parts = _arms[size_t(arm)];
    if (!parts.upper) return; // still building
    const ArmSolution s = solve_arm(shoulder, hand, pole);
    parts.upper->set_transform(segment(shoulder, s.elbow));
    mat3 fore_rotation;
    parts.fore->set_transform(segment(s.elbow, s.wrist, &fore_rotation));
    parts.hand->set_transform(Transform3D(fore_rotation, s.wrist));
    parts.pad->set_transform(Transform3D(mat3(1.0f), shoulder + vec3(0.0f, 0.02f, 0.0f)));
}

// --- 5. Legs ---

Enemy::LegSolution Enemy::solve_leg(const glm::vec3& hip, const glm::vec3& foot) {
    const float t_len = LEG_THIGH, s_len = LEG_SHIN;
    const vec3 v = foot - hip;
    // A foot exactly at the hip has no direction: hang the leg straight down.
    const vec3 u = glm::dot(v, v) > 1e-12f ? glm::normalize(v) : vec3(0.0f, -1.0f, 0.0f);
    const float r = std::clamp(glm::length(v), 0.1f, t_len + s_len - 0.002f);
    const float cos_a = (t_len * t_len + r * r - s_len * s_len) / (2.0f * t_len * r);
    const float sin_a = std::sqrt(std::max(0.0f, 1.0f - cos_a * cos_a));
    // Knees always bend forward. A leg pointing straight ahead or back has no forward across it:
    // the knee then rises over a leg thrust ahead and drops under one kicked back, square to
    // the leg so the thigh keeps its length.
    const vec3 forward(0.0f, 0.0f, -1.0f);
    vec3 bend = forward - u * glm::dot(forward, u);
    if (glm::length(bend) > 0.01f) {
        bend = glm::normalize(bend);
    } else {
        const vec3 across(0.0f, u.z < 0.0f ? 1.0f : -1.0f, 0.0f);
        bend = glm::normalize(across - u * glm::dot(across, u));
    }
    const vec3 thigh = u * cos_a + bend * sin_a;
    const vec3 ankle = hip + u * r;
    const vec3 knee = hip + thigh * t_len;
    const vec3 shin = engine::safe_normalize(ankle - knee);

    // The hip pivot's -y runs down the thigh. With the thigh along z the usual x (y cross z)
    // vanishes; the soldier's right (+x, which is then across the thigh) takes its place.
    const vec3 y = -thigh;
    vec3 x = glm::cross(y, vec3(0.0f, 0.0f, 1.0f));
    x = glm::length(x) > 1e-4f ? glm::normalize(x) : engine::safe_normalize(vec3(1.0f, 0.0f, 0.0f) - y * y.x);
    const vec3 z = engine::safe_normalize(glm::cross(x, y));
    LegSolution out;
    out.hip = Transform3D(mat3(x, y, z), hip);
    const vec3 q = glm::transpose(out.hip.basis) * shin;
    out.knee_angle = std::atan2(-q.z, -q.y);
    out.knee = knee;
    out.ankle = ankle;
    return out;
}

void Enemy::_leg_to(int leg, const glm::vec3& hip, const glm::vec3& foot) {
    const LegSolution s = solve_leg(hip, foot);
    _legs[size_t(leg)]->set_transform(s.hip);
    _knees[size_t(leg)]->set_position({0.0f, -LEG_THIGH, 0.0f});
    _knees[size_t(leg)]->set_rotation({s.knee_angle, 0.0f, 0.0f});
    _boots[size_t(leg)]->set_position(s.ankle + vec3(0.0f, -0.04f, -0.04f));
}

void Enemy::_pose_legs(const glm::vec3& local_velocity, float h, float hip_height) {
    const vec3 dir =
        h > 0.3f ? engine::safe_normalize(vec3(local_velocity.x, 0.0f, local_velocity.z)) : vec3(0.0f);
    const float stride = std::clamp(0.1f * h, 0.0f, 0.42f);
    const float c = _crouch;
    for (int i = 0; i < 2; ++i) {
        const float side = i == 0 ? -1.0f : 1.0f;
        const float p = _walk_time + float(i) * engine::PI;
        // Crouching spreads the feet and puts the left one forward, the right one back.
        vec3 foot(side * (0.12f + 0.08f * c), ANKLE, 0.12f * c * side);
        foot += dir * stride * std::sin(p) * (1.0f - 0.6f * c);
        foot.y += 0.2f * _run * std::max(0.0f, std::cos(p)) * (1.0f - c); // the swinging foot lifts
        if (_slide > 0.0f) {
            // Left leg thrust ahead, right one tucked.
            const vec3 ahead = dir == vec3(0.0f) ? vec3(0.0f, 0.0f, -1.0f) : dir;
            const vec3 slide = vec3(0.1f * side, ANKLE + 0.05f, 0.0f) +
                               (i == 0 ? ahead * 0.78f : ahead * -0.05f + vec3(0.0f, 0.12f, 0.0f));
            foot += (slide - foot) * _slide;
        }
        if (_air > 0.0f) {
            const vec3 tucked(0.14f * side, 0.4f, i == 0 ? -0.14f : 0.06f);
            foot += (tucked - foot) * _air;
        }
        _leg_to(i, {0.12f * side, hip_height + 0.03f, 0.0f}, foot);
    }
}

// --- 6. Model bounds ---

engine::Aabb Enemy::_model_bounds(const engine::Node3D* node) {
    engine::Aabb box;
    bool any = false;
    // Walks the subtree with each node's transform relative to `node`.
    auto visit = [&](auto&& self, const engine::Node* n, const Transform3D& to_node) -> void {
        for (const auto& child : n->children()) {
            const auto* c3 = dynamic_cast<const engine::Node3D*>(child.get());
            const Transform3D xf = c3 ? to_node * c3->transform() : to_node;
            if (const auto* mi = dynamic_cast<const engine::MeshInstance3D*>(child.get()); mi && mi->mesh()) {
                const engine::Aabb b = mi->aabb().transformed(xf);
                box = any ? box.merged(b) : b;
                any = true;
            }
            self(self, child.get(), xf);
        }
    };
    if (node) visit(visit, node, Transform3D());
    return box;
}

} // namespace orvel

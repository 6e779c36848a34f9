/*
 * Builds, takes apart and blends rotation bases, and gives Transform3D its inverses, conversions
 * and aiming. Matrices are stored by column, and a column's length is the scale on that axis. The
 * rotation helpers work on unit columns, so code that must keep scale measures it first with
 * basis_scale and multiplies it back with basis_scaled. Degenerate directions are caught through
 * safe_normalize, which returns an exact zero vector that can be compared.
 */
#include "engine/core/math.h"

#include <algorithm>
#include <cmath>

namespace engine {

glm::mat3 basis_from_euler(const glm::vec3& e) {
    float cx = std::cos(e.x), sx = std::sin(e.x);
    float cy = std::cos(e.y), sy = std::sin(e.y);
    float cz = std::cos(e.z), sz = std::sin(e.z);
    // Ry * Rx * Rz written out; glm is column-major: m[col][row].
    glm::mat3 m;
    m[0][0] = cy * cz + sy * sx * sz;
    m[1][0] = -cy * sz + sy * sx * cz;
    m[2][0] = sy * cx;
    m[0][1] = cx * sz;
    m[1][1] = cx * cz;
    m[2][1] = -sx;
    m[0][2] = -sy * cz + cy * sx * sz;
    m[1][2] = sy * sz + cy * sx * cz;
    m[2][2] = cy * cx;
    return m;
}

glm::vec3 euler_from_basis(const glm::mat3& m) {
    float m12 = m[2][1]; // row 1, column 2 = -sin(x)
    // Away from the poles cos(x) is positive, so it cancels out of both atan2 ratios.
    if (m12 < 0.9999999f && m12 > -0.9999999f) {
        float x = std::asin(-m12);
        float y = std::atan2(m[2][0], m[2][2]);
        float z = std::atan2(m[0][1], m[1][1]);
        return {x, y, z};
    }
    // Looking straight up or down: roll folds into yaw.
    float x = m12 < 0 ? PI * 0.5f : -PI * 0.5f;
    // At a pole only one combination of yaw and roll can be recovered: y - z looking up, y + z
    // looking down. With x = 90, y = 50 and z = 20 degrees this returns yaw 30 and roll 0, which
    // rebuilds the same basis.
    float y = std::atan2(-m[0][2], m[0][0]);
    return {x, y, 0.0f};
}

glm::mat3 basis_from_axis_angle(const glm::vec3& axis, float angle) {
    glm::vec3 a = safe_normalize(axis);
    if (a == glm::vec3(0.0f)) return glm::mat3(1.0f);
    return glm::mat3_cast(glm::angleAxis(angle, a));
}

glm::mat3 basis_looking_at(const glm::vec3& forward, const glm::vec3& up) {
    glm::vec3 z = -safe_normalize(forward);
    if (z == glm::vec3(0.0f)) return glm::mat3(1.0f);
    glm::vec3 u = safe_normalize(up);
    if (std::fabs(glm::dot(u, z)) > 0.9999f || u == glm::vec3(0.0f)) {
        // Looking straight down with the default up, z is (0, 1, 0), so -z becomes the up vector
        // and x comes out as (1, 0, 0).
        u = std::fabs(z.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, -1);
    }
    glm::vec3 x = glm::normalize(glm::cross(u, z));
    // Needs no normalising, since z and x are already unit length and perpendicular.
    glm::vec3 y = glm::cross(z, x);
    return glm::mat3(x, y, z);
}

glm::mat3 orthonormalized(const glm::mat3& b) {
    glm::vec3 x = safe_normalize(b[0]);
    glm::vec3 y = safe_normalize(b[1] - x * glm::dot(x, b[1]));
    glm::vec3 z = safe_normalize(b[2] - x * glm::dot(x, b[2]) - y * glm::dot(y, b[2]));
    return glm::mat3(x, y, z);
}

glm::vec3 basis_scale(const glm::mat3& b) {
    return {glm::length(b[0]), glm::length(b[1]), glm::length(b[2])};
}

glm::mat3 basis_scaled(const glm::mat3& b, const glm::vec3& s) {
    return glm::mat3(b[0] * s.x, b[1] * s.y, b[2] * s.z);
}

float move_toward(float from, float to, float delta) {
    if (std::fabs(to - from) <= delta) return to;
    return from + (to > from ? delta : -delta);
}

glm::vec3 move_toward(const glm::vec3& from, const glm::vec3& to, float delta) {
    glm::vec3 d = to - from;
    float len = glm::length(d);
    // Returning the target itself avoids overshoot and rounding drift. The second test keeps a
    // negative delta from dividing by zero when the points coincide.
    if (len <= delta || len < 1e-12f) return to;
    return from + d / len * delta;
}

glm::vec2 move_toward(const glm::vec2& from, const glm::vec2& to, float delta) {
    glm::vec2 d = to - from;
    float len = glm::length(d);
    if (len <= delta || len < 1e-12f) return to;
    return from + d / len * delta;
}

glm::vec3 rotate_about(const glm::vec3& v, const glm::vec3& axis, float angle) {
    return basis_from_axis_angle(axis, angle) * v;
}

float wrap_angle(float a) {
    float w = std::fmod(a + PI, TAU);
    // fmod keeps the sign of its input, so negative remainders are shifted up. An input of 1.5 PI
    // gives 0.5 PI here and returns -0.5 PI.
    if (w < 0) w += TAU;
    return w - PI;
}

float lerp_angle(float from, float to, float t) {
    float diff = std::fmod(to - from, TAU);
    // Folds the difference into the shorter way round. From 350 to 10 degrees, diff is -340 and
    // dist is -320 + 340 = 20, so the result climbs from 350 to 370 and is not wrapped.
    float dist = std::fmod(2.0f * diff, TAU) - diff;
    return from + dist * t;
}

glm::mat3 basis_slerp(const glm::mat3& a, const glm::mat3& b, float t) {
    glm::quat qa = glm::quat_cast(orthonormalized(a));
    glm::quat qb = glm::quat_cast(orthonormalized(b));
    return glm::mat3_cast(glm::slerp(qa, qb, t));
}

Transform3D Transform3D::affine_inverse() const {
    glm::mat3 inv = glm::inverse(basis);
    return {inv, -(inv * origin)};
}

Transform3D Transform3D::orthonormal_inverse() const {
    // The transpose equals the inverse only while the columns are orthonormal; with a scale of 2
    // it would double lengths instead of halving them.
    glm::mat3 inv = glm::transpose(basis);
    return {inv, -(inv * origin)};
}

glm::mat4 Transform3D::to_mat4() const {
    glm::mat4 m(basis);
    m[3] = glm::vec4(origin, 1.0f);
    return m;
}

Transform3D Transform3D::from_mat4(const glm::mat4& m) {
    return {glm::mat3(m), glm::vec3(m[3])};
}

Transform3D Transform3D::interpolate_with(const Transform3D& to, float t) const {
    // Scale is measured separately because basis_slerp orthonormalises both inputs and so drops
    // it.
    glm::vec3 s0 = basis_scale(basis), s1 = basis_scale(to.basis);
    glm::mat3 r = basis_slerp(basis, to.basis, t);
    return {basis_scaled(r, glm::mix(s0, s1, t)), glm::mix(origin, to.origin, t)};
}

Transform3D Transform3D::looking_at(const glm::vec3& target, const glm::vec3& up) const {
    // A target equal to origin gives a zero forward vector, so the rotation becomes identity while
    // the scale is kept.
    glm::mat3 b = basis_looking_at(target - origin, up);
    return {basis_scaled(b, basis_scale(basis)), origin};
}

} // namespace engine

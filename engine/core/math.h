// Math conventions on GLM.
//
// y points up and -z is forward (north). Euler angles (x = pitch, y = yaw, z = roll) are applied
// z first, then x, then y: basis = Ry * Rx * Rz. Angles are radians except where a function says
// degrees. Rotations follow the right-hand rule (a positive yaw turns +x toward -z).
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

constexpr float PI = 3.14159265358979323846f;
constexpr float TAU = 2.0f * PI;

constexpr float deg_to_rad(float d) {
    return d * (PI / 180.0f);
}
constexpr float rad_to_deg(float r) {
    return r * (180.0f / PI);
}

// Basis from Euler angles in radians (z, then x, then y).
glm::mat3 basis_from_euler(const glm::vec3& euler);
inline glm::mat3 basis_from_euler_degrees(const glm::vec3& deg) {
    return basis_from_euler({deg_to_rad(deg.x), deg_to_rad(deg.y), deg_to_rad(deg.z)});
}
// Euler angles of a rotation basis (no scale), inverse of basis_from_euler.
glm::vec3 euler_from_basis(const glm::mat3& basis);
// Basis whose columns are the given axes.
inline glm::mat3 basis_from_axes(const glm::vec3& x, const glm::vec3& y, const glm::vec3& z) {
    return glm::mat3(x, y, z);
}
// Rotation of `angle` radians about `axis` (normalised here; a zero axis gives identity).
glm::mat3 basis_from_axis_angle(const glm::vec3& axis, float angle);
// A basis whose -z looks along `forward`, with y as close to `up` as possible. When forward is
// parallel to up another up is chosen rather than producing NaNs.
glm::mat3 basis_looking_at(const glm::vec3& forward, const glm::vec3& up = {0, 1, 0});
// Gram-Schmidt on the columns (x kept, then y, then z), scale removed.
glm::mat3 orthonormalized(const glm::mat3& basis);
// Column lengths.
glm::vec3 basis_scale(const glm::mat3& basis);
glm::mat3 basis_scaled(const glm::mat3& basis, const glm::vec3& scale);

// Zero-safe normalise: a (nearly) zero vector stays zero.
inline glm::vec3 safe_normalize(const glm::vec3& v) {
    float l2 = glm::dot(v, v);
    return l2 > 1e-20f ? v / std::sqrt(l2) : glm::vec3(0.0f);
}
inline glm::vec2 safe_normalize(const glm::vec2& v) {
    float l2 = glm::dot(v, v);
    return l2 > 1e-20f ? v / std::sqrt(l2) : glm::vec2(0.0f);
}
// Moves `from` toward `to` by at most `delta`.
float move_toward(float from, float to, float delta);
glm::vec3 move_toward(const glm::vec3& from, const glm::vec3& to, float delta);
glm::vec2 move_toward(const glm::vec2& from, const glm::vec2& to, float delta);
// Rotates v about axis (need not be unit) by angle radians, right-hand rule.
glm::vec3 rotate_about(const glm::vec3& v, const glm::vec3& axis, float angle);
// The part of v that lies in the plane with the given unit normal.
inline glm::vec3 project_on_plane(const glm::vec3& v, const glm::vec3& normal) {
    return v - normal * glm::dot(v, normal);
}
// Angle interpolation along the shortest arc.
float lerp_angle(float from, float to, float t);
// Wraps an angle into [-PI, PI).
float wrap_angle(float a);
// Spherical interpolation of two rotation bases.
glm::mat3 basis_slerp(const glm::mat3& a, const glm::mat3& b, float t);

// An affine transform: basis (rotation and scale) and origin.
struct Transform3D {
    glm::mat3 basis{1.0f};
    glm::vec3 origin{0.0f};

    Transform3D() = default;
    Transform3D(const glm::mat3& b, const glm::vec3& o) : basis(b), origin(o) {}
    explicit Transform3D(const glm::vec3& o) : origin(o) {}

    glm::vec3 xform(const glm::vec3& p) const { return basis * p + origin; }
    glm::vec3 xform_dir(const glm::vec3& d) const { return basis * d; }
    Transform3D operator*(const Transform3D& o) const { return {basis * o.basis, basis * o.origin + origin}; }
    Transform3D affine_inverse() const;
    // Inverse for rotation + translation only (faster, exact for orthonormal bases).
    Transform3D orthonormal_inverse() const;
    glm::mat4 to_mat4() const;
    static Transform3D from_mat4(const glm::mat4& m);
    // Blend: origin lerped, rotation slerped, scale lerped.
    Transform3D interpolate_with(const Transform3D& to, float t) const;
    Transform3D looking_at(const glm::vec3& target, const glm::vec3& up = {0, 1, 0}) const;
    bool operator==(const Transform3D&) const = default;
};

} // namespace engine

// Triplanar projection: texture coordinates from a position, shared by the GPU shader and by code
// that bakes the same projection into ordinary UVs (static batching).
//
//   q = position * scale + offset, then q.y = -q.y
//   seen along x: uv = (q.z, q.y)    along y: uv = (q.x, -q.z)    along z: uv = (q.x, q.y)
//
// The shader blends the two planes the normal faces most, with weights |n|^sharpness
// (normalised); a baker picks the dominant axis of the face instead (ties go to x, then y). On
// axis-aligned faces both give the same texel. The GLSL twin of these functions is in
// gl/gl_shaders.cpp; keep them in step.
#pragma once

#include <cmath>
#include <glm/glm.hpp>

namespace engine {

struct TriplanarUvs {
    glm::vec2 x; // projection seen along the x axis
    glm::vec2 y;
    glm::vec2 z;
};

inline TriplanarUvs triplanar_uvs(const glm::vec3& position, const glm::vec3& scale,
                                  const glm::vec3& offset) {
    glm::vec3 q = position * scale + offset;
    q.y = -q.y;
    return {{q.z, q.y}, {q.x, -q.z}, {q.x, q.y}};
}

// 0 = x, 1 = y, 2 = z: the largest |component| of `n` (a face normal or a cross product).
inline int triplanar_dominant_axis(const glm::vec3& n) {
    const glm::vec3 a = glm::abs(n);
    if (a.x >= a.y && a.x >= a.z) return 0;
    if (a.y >= a.z) return 1;
    return 2;
}

// Blend weights of the three projections, summing to 1 (a zero normal weighs all three alike).
inline glm::vec3 triplanar_weights(const glm::vec3& normal, float sharpness) {
    glm::vec3 w = glm::pow(glm::abs(normal), glm::vec3(sharpness));
    const float sum = w.x + w.y + w.z;
    return sum > 1e-20f ? w / sum : glm::vec3(1.0f / 3.0f);
}

// The coordinate a baker stores: the projection along the dominant axis of `face_normal`.
inline glm::vec2 triplanar_uv(const glm::vec3& position, const glm::vec3& face_normal, const glm::vec3& scale,
                              const glm::vec3& offset) {
    const TriplanarUvs uv = triplanar_uvs(position, scale, offset);
    switch (triplanar_dominant_axis(face_normal)) {
    case 0:
        return uv.x;
    case 1:
        return uv.y;
    default:
        return uv.z;
    }
}

} // namespace engine

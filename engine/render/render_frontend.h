// The renderer's front end: from a world and a camera to sorted, culled, grouped draw lists.
//
// Shared by every backend (no GL here), so the null backend and the tests see exactly what the GL
// backend draws. Internal to the render module; the types may change without notice.
//
// Output per view:
//   - a depth pre-pass of the opaque items big enough on screen to hide much behind them (grouped
//     by mesh), so few hidden pixels are shaded; the others lay down their own depth as they are
//     shaded;
//   - opaque items sorted by state (material, mesh; the light set past MAX_VIEW_LIGHTS), grouped
//     into instanced draws;
//   - transparent items back to front, one draw each (a single-sided surface after what its
//     bounds enclose);
//   - the lights in force and, for each object, up to N of them, strongest first;
//   - the sun with its shadow cascades and the casters of each cascade (grouped by mesh).
#pragma once

#include "engine/core/math.h"
#include "engine/render/aabb.h"
#include "engine/render/light_3d.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"

#include <array>
#include <unordered_map>
#include <vector>

namespace engine {

class Mesh;
class Material;
class MeshInstance3D;
class RenderScene;

constexpr int MAX_LIGHTS_PER_OBJECT = 8;
// A draw binds up to this many of the view's omni and spot lights at once. While the view has no
// more, every draw binds them all and each instance picks its own from them, so objects lit by
// different lights still share one instanced draw; past it, an object's lights become part of its
// draw state.
constexpr int MAX_VIEW_LIGHTS = 32;
constexpr int MAX_SHADOW_CASCADES = 4;

struct FrameCamera {
    Transform3D transform; // world, offsets applied, scale removed
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    glm::mat4 view_projection{1.0f};
    glm::vec3 position{0.0f};
    glm::vec3 forward{0, 0, -1};
    float near = 0.05f, far = 4000.0f, fov_y = 1.0f, aspect = 1.0f;
    uint32_t cull_mask = 0xFFFFFu;
};

// A surface's visual layers as the 8 stencil bits the opaque pass leaves behind, so passes over
// the finished image (decals) can tell layers apart: bits 0-6 are layers 1-7, bit 7 stands for
// any of layers 8-20.
inline uint8_t layer_marks(uint32_t layers) {
    return uint8_t((layers & 0x7Fu) | ((layers & ~0x7Fu) ? 0x80u : 0u));
}

struct FrameLight {
    LightType type = LightType::Omni;
    glm::vec3 color{1.0f}; // linear, times energy
    glm::vec3 position{0.0f};
    glm::vec3 direction{0, 0, -1};
    float range = 5.0f;
    float attenuation = 1.0f;
    float spot_cos = -1.0f; // cosine of the cone's half angle
    float spot_attenuation = 1.0f;
    uint32_t cull_mask = 0xFFFFFu;
};

struct ShadowCascade {
    glm::mat4 view_projection{1.0f}; // world to light clip space
    glm::ivec4 viewport{0};          // tile in the atlas: x, y, w, h (pixels)
    float split_far = 0.0f;          // view depth where this cascade ends (metres)
    float texel_size = 0.0f;         // world metres per shadow texel
    float depth_range = 1.0f;        // metres covered by the depth of this cascade
};

struct FrameSun {
    bool present = false;
    glm::vec3 direction{0, -1, 0}; // the way light travels
    glm::vec3 color{1.0f};         // linear, times energy
    bool shadows = false;
    int cascade_count = 0;
    std::array<ShadowCascade, MAX_SHADOW_CASCADES> cascades{};
    float max_distance = 100.0f;
    float fade_start = 0.8f;
    float bias = 0.03f;
    float normal_bias = 1.0f;
    float blur = 1.0f;
};

struct DrawItem {
    const Mesh* mesh = nullptr;
    uint32_t surface = 0;
    const Material* material = nullptr; // nullptr: the default white lit material
    glm::mat4 model{1.0f};
    glm::mat3 normal_matrix{1.0f}; // inverse transpose of the model's basis
    float view_depth = 0.0f;       // along the camera's forward axis
    Aabb bounds;                   // in world space
    uint32_t triangles = 0;
    uint8_t light_count = 0;
    std::array<uint8_t, MAX_LIGHTS_PER_OBJECT> lights{}; // indices into FrameData::lights
    uint8_t light_mask = 0xFF; // bit i: lights[i] can reach the object (the shader skips the rest)
    bool cast_shadow = true;
    bool depth_only = false;        // the plain depth program can place it (no vertex shader)
    bool in_prepass = false;        // its depth is laid down by the depth pre-pass
    CullMode cull = CullMode::Back; // the material's face culling
    glm::vec4 color{1.0f};          // display colour multiplied into albedo and alpha (particles)
    uint8_t layer_marks = 1;        // layer_marks() of its layers, written to stencil when opaque
    const MeshInstance3D* node = nullptr;
};

struct FrameDecal {
    glm::mat4 model{1.0f};        // unit cube (-0.5..0.5) to world, size included
    glm::mat4 world_to_box{1.0f}; // its inverse
    glm::vec3 up{0, 1, 0};        // world direction the decal faces (its +y)
    const Texture* texture = nullptr;
    glm::vec4 modulate{1.0f}; // display colour and alpha
    float normal_fade = 0.0f;
    uint8_t layer_marks = 0xFF; // layer_marks() of its cull mask: the surfaces it paints
};

// A run of items drawn by one call (instanced when count > 1).
struct DrawGroup {
    uint32_t first = 0;
    uint32_t count = 0;
};

// What the front end remembers between frames to keep shadow work down: which casters moved
// lately, and where each cascade was placed (a cascade stays put while its slice still fits, so
// its cached depth stays valid).
struct ShadowHistory {
    struct Motion {
        glm::mat4 model{1.0f};
        const Mesh* mesh = nullptr;
        uint64_t mesh_version = 0;
        uint64_t moved_at = 0; // frame of the last change (0: never seen moving)
        uint64_t seen_at = 0;
    };
    struct Placement {
        bool valid = false;
        glm::vec3 sun_dir{0.0f};
        int tile = 0;
        glm::vec3 centre{0.0f}; // light space, snapped
        float radius = 0.0f;
        float z_near = 0.0f;
    };
    uint64_t frame = 0;
    std::unordered_map<const MeshInstance3D*, Motion> motion;
    std::array<Placement, MAX_SHADOW_CASCADES> placement{};
};

// A caster counts as moving for this many shadowed frames after its last change.
constexpr uint64_t SHADOW_DYNAMIC_FRAMES = 30;

struct FrameData {
    FrameCamera camera;
    glm::ivec2 size{1, 1};
    const Environment* environment = nullptr;
    std::vector<FrameLight> lights;
    bool shared_lights = true; // every draw binds all of `lights` (at most MAX_VIEW_LIGHTS)
    FrameSun sun;
    std::vector<DrawItem> prepass; // opaque depth, by mesh, front to back
    std::vector<DrawGroup> prepass_groups;
    std::vector<DrawItem> opaque;
    std::vector<DrawGroup> opaque_groups;
    std::vector<DrawItem> transparent; // back to front
    std::vector<FrameDecal> decals;
    // Per cascade: casters that stood still (their depth may be cached) and casters that move.
    std::vector<DrawItem> casters[MAX_SHADOW_CASCADES];
    std::vector<DrawGroup> caster_groups[MAX_SHADOW_CASCADES];
    std::vector<DrawItem> dynamic_casters[MAX_SHADOW_CASCADES];
    std::vector<DrawGroup> dynamic_caster_groups[MAX_SHADOW_CASCADES];
    // Changes whenever the depth of a cascade's still casters would change (placement included).
    uint64_t static_caster_key[MAX_SHADOW_CASCADES] = {};
    uint32_t culled = 0;
    ShadowHistory history; // kept across calls
};

// Fills `out` for one view. The camera may be null (nothing is drawn but the background).
void build_frame(const RenderScene* scene, const Camera3D* camera, glm::ivec2 size,
                 const RenderSettings& settings, FrameData& out);

// The six planes of a view-projection matrix (normals point inward; ax + by + cz + d >= 0 inside).
std::array<glm::vec4, 6> frustum_planes(const glm::mat4& view_projection);
bool aabb_in_frustum(const Aabb& box, const std::array<glm::vec4, 6>& planes);

// sRGB display colour to linear light (per channel, exact curve).
glm::vec3 srgb_to_linear(const Color& c);

} // namespace engine

#include "engine/render/render_frontend.h"

#include "engine/render/camera_3d.h"
#include "engine/render/cpu_particles_3d.h"
#include "engine/render/decal.h"
#include "engine/render/environment.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"
#include "engine/render/render_scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <tuple>

namespace engine {

namespace {

// The depth prepass takes only items whose bounding sphere spans at least this radius on screen
// (pixels of the view): a small item costs the prepass as much per triangle as a big one and hides
// little behind it.
constexpr float PREPASS_MIN_RADIUS_PX = 14.0f;

float srgb_channel(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// Rebuilds the model matrix of a billboard so it faces the camera; keep_scale keeps the node's
// scale and its roll about its own z.
glm::mat4 billboard_model(const Transform3D& node, const FrameCamera& cam, BillboardMode mode,
                          bool keep_scale) {
    glm::mat3 cb = orthonormalized(cam.transform.basis);
    if (mode == BillboardMode::FixedY) {
        // Upright, its face turned the way the camera looks back along the ground plane; looking
        // straight down or up keeps the camera's own heading.
        glm::vec3 z(cb[2].x, 0.0f, cb[2].z);
        if (glm::dot(z, z) < 1e-8f) z = glm::vec3(cb[1].x, 0.0f, cb[1].z) * (cb[2].y > 0.0f ? -1.0f : 1.0f);
        z = safe_normalize(z);
        const glm::vec3 y(0, 1, 0);
        cb = glm::mat3(glm::cross(y, z), y, z);
    }
    glm::mat3 basis = cb;
    if (keep_scale) {
        const glm::vec3 s = basis_scale(node.basis);
        const glm::vec3 euler = euler_from_basis(orthonormalized(node.basis));
        basis = cb * basis_from_euler({0, 0, euler.z}) * glm::mat3(glm::scale(glm::mat4(1.0f), s));
    }
    return Transform3D(basis, node.origin).to_mat4();
}

bool light_reaches(const FrameLight& l, const Aabb& box) {
    const glm::vec3 nearest = glm::clamp(l.position, box.position, box.end());
    const glm::vec3 d = nearest - l.position;
    return glm::dot(d, d) < l.range * l.range;
}

float light_strength(const FrameLight& l, const Aabb& box) {
    const glm::vec3 nearest = glm::clamp(l.position, box.position, box.end());
    const float d = glm::length(nearest - l.position);
    if (d >= l.range) return 0.0f;
    const float lum = 0.2126f * l.color.r + 0.7152f * l.color.g + 0.0722f * l.color.b;
    return lum * std::pow(1.0f - d / l.range, std::max(l.attenuation, 0.01f)) + 1e-6f;
}

// Boxes of every size draw as one shared unit box scaled by the model matrix, so boxes that each
// own their mesh (as map pieces do) still batch into one instanced draw per material. Not for
// object-space triplanar materials, whose pattern follows the unscaled vertex positions.
const Mesh* unit_box() {
    static const std::shared_ptr<BoxMesh> box = BoxMesh::create(glm::vec3(1.0f));
    return box.get();
}

bool substitute_box(const Mesh& mesh, const Material* mat, glm::vec3& size) {
    const auto* box = dynamic_cast<const BoxMesh*>(&mesh);
    if (!box || glm::any(glm::lessThan(box->size(), glm::vec3(1e-6f)))) return false;
    if (mat && !mat->is_standard()) return false;
    if (mat) {
        const auto* sm = static_cast<const StandardMaterial3D*>(mat);
        if (sm->uv1_triplanar && !sm->uv1_world_triplanar) return false;
        if (sm->billboard != BillboardMode::Disabled) return false;
    }
    size = box->size();
    return true;
}

// Sorts big items through small keys: only the keys move while sorting, each item once after.
template <class Key, class MakeKey>
void sort_items(std::vector<DrawItem>& items, MakeKey&& make_key, std::vector<DrawItem>& scratch) {
    std::vector<std::pair<Key, uint32_t>> keys(items.size());
    for (uint32_t i = 0; i < items.size(); ++i) keys[i] = {make_key(items[i]), i};
    std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) {
        return a.first < b.first || (!(b.first < a.first) && a.second < b.second);
    });
    scratch.clear();
    scratch.reserve(items.size());
    for (const auto& k : keys) scratch.push_back(items[k.second]);
    items.swap(scratch);
}

// With the view's lights shared by every draw (FrameData::shared_lights), an object's own lights
// travel with its instance and do not split runs.
bool same_state(const DrawItem& a, const DrawItem& b, bool shared_lights) {
    return a.mesh == b.mesh && a.surface == b.surface && a.material == b.material &&
           a.layer_marks == b.layer_marks &&
           (shared_lights ||
            (a.light_count == b.light_count &&
             std::equal(a.lights.begin(), a.lights.begin() + a.light_count, b.lights.begin())));
}

void group_runs(const std::vector<DrawItem>& items, std::vector<DrawGroup>& groups, bool by_mesh_only,
                bool shared_lights = true) {
    groups.clear();
    for (uint32_t i = 0; i < items.size(); ++i) {
        if (!groups.empty()) {
            const DrawItem& prev = items[groups.back().first];
            const bool same = by_mesh_only ? (prev.mesh == items[i].mesh &&
                                              prev.surface == items[i].surface && prev.cull == items[i].cull)
                                           : same_state(prev, items[i], shared_lights);
            if (same) {
                ++groups.back().count;
                continue;
            }
        }
        groups.push_back({i, 1});
    }
}

int render_priority(const DrawItem& it) {
    return it.material ? it.material->render_priority : 0;
}

bool encloses(const Aabb& outer, const Aabb& inner) {
    return outer != inner && glm::all(glm::lessThanEqual(outer.position, inner.position)) &&
           glm::all(glm::lessThanEqual(inner.end(), outer.end()));
}

// Back to front by the depth of each item's centre, except that a single-sided surface is drawn
// after everything its bounds enclose: its visible side lies in front of them (smoke inside a
// fireball would otherwise be laid over the fireball whenever its centre is the nearer one, and
// the glowing ball would show a dark core). Enclosing items get the key of what they hold, a hair
// nearer; items are visited smallest first so nested ones pass their keys outward.
void order_transparent(std::vector<DrawItem>& items) {
    constexpr size_t MAX_NESTING_CHECKS = 512; // items; beyond this the plain order (n^2 checks)
    std::vector<float> key(items.size());
    for (size_t i = 0; i < items.size(); ++i) key[i] = items[i].view_depth;
    if (items.size() > 1 && items.size() <= MAX_NESTING_CHECKS) {
        std::vector<uint32_t> by_size(items.size());
        for (uint32_t i = 0; i < by_size.size(); ++i) by_size[i] = i;
        auto volume = [&](uint32_t i) {
            const glm::vec3 s = items[i].bounds.size;
            return s.x * s.y * s.z;
        };
        std::stable_sort(by_size.begin(), by_size.end(),
                         [&](uint32_t a, uint32_t b) { return volume(a) < volume(b); });
        for (uint32_t outer : by_size) {
            const DrawItem& o = items[outer];
            if (o.cull == CullMode::Disabled) continue; // both sides show: no side is in front
            for (uint32_t inner = 0; inner < items.size(); ++inner) {
                if (inner == outer || render_priority(items[inner]) != render_priority(o) ||
                    !encloses(o.bounds, items[inner].bounds))
                    continue;
                key[outer] = std::min(key[outer], key[inner] - 1e-4f * (1.0f + std::fabs(key[inner])));
            }
        }
    }
    std::vector<uint32_t> order(items.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const int pa = render_priority(items[a]), pb = render_priority(items[b]);
        if (pa != pb) return pa < pb;
        return key[a] > key[b];
    });
    std::vector<DrawItem> sorted;
    sorted.reserve(items.size());
    for (uint32_t i : order) sorted.push_back(items[i]);
    items.swap(sorted);
}

uint64_t hash_mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h ^= h >> 31;
    h *= 0xbf58476d1ce4e5b9ull;
    return h ^ (h >> 29);
}

uint64_t hash_bytes(uint64_t h, const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = hash_mix(h, w);
    }
    for (; i < n; ++i) h = hash_mix(h, p[i]);
    return h;
}

// The bounding sphere of the slice of the view frustum between two depths.
void slice_sphere(const FrameCamera& cam, float d0, float d1, glm::vec3& centre, float& radius) {
    const float ty = std::tan(cam.fov_y * 0.5f), tx = ty * cam.aspect;
    const glm::mat3 b = orthonormalized(cam.transform.basis);
    glm::vec3 corners[8];
    int k = 0;
    for (float d : {d0, d1})
        for (int sx : {-1, 1})
            for (int sy : {-1, 1}) corners[k++] = cam.position + b * glm::vec3(sx * tx * d, sy * ty * d, -d);
    // A sphere centred on the slice's axis that holds all eight corners (tight enough and stable
    // under rotation, so shadows do not shimmer as the camera turns).
    const float k2 = tx * tx + ty * ty;
    float zc = 0.5f * (d0 + d1) * (1.0f + k2);
    zc = std::min(zc, d1);
    centre = cam.position + b * glm::vec3(0, 0, -zc);
    radius = 0.0f;
    for (const auto& c : corners) radius = std::max(radius, glm::length(c - centre));
}

} // namespace

glm::vec3 srgb_to_linear(const Color& c) {
    return {srgb_channel(c.r), srgb_channel(c.g), srgb_channel(c.b)};
}

std::array<glm::vec4, 6> frustum_planes(const glm::mat4& m) {
    const glm::mat4 t = glm::transpose(m);
    std::array<glm::vec4, 6> p = {t[3] + t[0], t[3] - t[0], t[3] + t[1],
                                  t[3] - t[1], t[3] + t[2], t[3] - t[2]};
    for (auto& q : p) q /= glm::length(glm::vec3(q));
    return p;
}

bool aabb_in_frustum(const Aabb& box, const std::array<glm::vec4, 6>& planes) {
    const glm::vec3 c = box.center(), h = box.size * 0.5f;
    for (const auto& p : planes) {
        const glm::vec3 n(p);
        const float r = glm::dot(h, glm::abs(n));
        if (glm::dot(n, c) + p.w + r < 0.0f) return false;
    }
    return true;
}

void build_frame(const RenderScene* scene, const Camera3D* camera, glm::ivec2 size,
                 const RenderSettings& settings, FrameData& out) {
    out.size = glm::max(size, glm::ivec2(1));
    out.lights.clear();
    out.shared_lights = true;
    out.sun = {};
    out.prepass.clear();
    out.prepass_groups.clear();
    out.opaque.clear();
    out.opaque_groups.clear();
    out.transparent.clear();
    out.decals.clear();
    for (int i = 0; i < MAX_SHADOW_CASCADES; ++i) {
        out.casters[i].clear();
        out.caster_groups[i].clear();
        out.dynamic_casters[i].clear();
        out.dynamic_caster_groups[i].clear();
        out.static_caster_key[i] = 0;
    }
    out.culled = 0;
    out.environment = nullptr;
    if (scene)
        if (WorldEnvironment* we = scene->environment()) out.environment = we->environment().get();
    if (!scene || !camera) return;

    // --- Camera ---
    FrameCamera& cam = out.camera;
    cam.aspect = float(out.size.x) / float(out.size.y);
    cam.transform = camera->view_transform();
    cam.transform.basis = orthonormalized(cam.transform.basis);
    cam.position = cam.transform.origin;
    cam.forward = -cam.transform.basis[2];
    cam.near = std::max(camera->near, 1e-4f);
    cam.far = std::max(camera->far, cam.near * 1.001f);
    cam.fov_y = deg_to_rad(std::clamp(camera->fov, 1.0f, 179.0f));
    cam.cull_mask = camera->cull_mask;
    cam.view = cam.transform.orthonormal_inverse().to_mat4();
    cam.projection = camera->projection_matrix(cam.aspect);
    cam.view_projection = cam.projection * cam.view;
    const auto planes = frustum_planes(cam.view_projection);

    // --- Lights ---
    const DirectionalLight3D* sun_node = nullptr;
    for (Light3D* l : scene->lights()) {
        if (!l->is_active()) continue;
        const glm::vec3 col = srgb_to_linear(l->color) * l->energy;
        if (l->light_type() == LightType::Directional) {
            if (sun_node) continue; // one sun
            sun_node = static_cast<const DirectionalLight3D*>(l);
            out.sun.present = true;
            out.sun.direction = sun_node->direction();
            out.sun.color = col;
            continue;
        }
        FrameLight fl;
        fl.type = l->light_type();
        fl.color = col;
        fl.position = l->global_transform_interpolated().origin;
        fl.cull_mask = l->cull_mask;
        if (auto* o = dynamic_cast<const OmniLight3D*>(l)) {
            fl.range = std::max(o->range, 1e-3f);
            fl.attenuation = o->attenuation;
        } else if (auto* s = dynamic_cast<const SpotLight3D*>(l)) {
            fl.range = std::max(s->range, 1e-3f);
            fl.attenuation = s->attenuation;
            fl.direction = s->direction();
            fl.spot_cos = std::cos(deg_to_rad(std::clamp(s->spot_angle, 0.1f, 89.9f)));
            fl.spot_attenuation = s->spot_angle_attenuation;
        }
        // A light whose sphere is outside the view lights nothing we draw.
        if (!aabb_in_frustum(Aabb(fl.position - glm::vec3(fl.range), glm::vec3(fl.range * 2)), planes))
            continue;
        if (out.lights.size() < 255) out.lights.push_back(fl);
    }

    // --- Sun shadow cascades ---
    FrameSun& sun = out.sun;
    if (sun_node && sun_node->shadow_enabled && settings.shadows_enabled) {
        sun.shadows = true;
        sun.max_distance = std::clamp(sun_node->shadow_max_distance, cam.near * 2.0f, cam.far);
        sun.fade_start = std::clamp(sun_node->shadow_fade_start, 0.0f, 1.0f);
        sun.bias = sun_node->shadow_bias;
        sun.normal_bias = sun_node->shadow_normal_bias;
        sun.blur = std::max(sun_node->shadow_blur, 0.0f);
        float splits[4] = {1, 1, 1, 1};
        switch (sun_node->shadow_mode) {
        case DirectionalShadowMode::Orthogonal:
            sun.cascade_count = 1;
            break;
        case DirectionalShadowMode::Parallel2Splits:
            sun.cascade_count = 2;
            splits[0] = sun_node->shadow_split_1;
            break;
        case DirectionalShadowMode::Parallel4Splits:
            sun.cascade_count = 4;
            splits[0] = sun_node->shadow_split_1;
            splits[1] = std::max(sun_node->shadow_split_2, splits[0]);
            splits[2] = std::max(sun_node->shadow_split_3, splits[1]);
            break;
        }
        const int atlas = std::clamp(settings.shadow_atlas_size, 256, 8192);
        const int tile = sun.cascade_count == 1 ? atlas : atlas / 2;
        const glm::mat3 lb = basis_looking_at(
            sun.direction, std::fabs(sun.direction.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0));
        const glm::mat3 to_light = glm::transpose(lb);

        // Every caster once: where it is, whether it moved lately, its box in light space.
        ShadowHistory& hist = out.history;
        const uint64_t frame = ++hist.frame;
        struct Candidate {
            MeshInstance3D* node;
            glm::mat4 model;
            Aabb world_box, light_box;
            bool dynamic;
        };
        std::vector<Candidate> candidates;
        candidates.reserve(scene->meshes().size());
        for (MeshInstance3D* m : scene->meshes()) {
            if (!m->cast_shadow() || !m->mesh() || !m->is_visible_in_tree()) continue;
            const Transform3D xf = m->global_transform_interpolated();
            Candidate cd{m, xf.to_mat4(), m->aabb().transformed(xf), {}, false};
            cd.light_box = cd.world_box.transformed(Transform3D(to_light, glm::vec3(0)));
            ShadowHistory::Motion& mo = hist.motion[m];
            if (mo.seen_at != 0 && (mo.model != cd.model || mo.mesh != m->mesh().get() ||
                                    mo.mesh_version != m->mesh()->version()))
                mo.moved_at = frame;
            mo.model = cd.model;
            mo.mesh = m->mesh().get();
            mo.mesh_version = m->mesh()->version();
            mo.seen_at = frame;
            cd.dynamic = mo.moved_at != 0 && frame - mo.moved_at < SHADOW_DYNAMIC_FRAMES;
            candidates.push_back(cd);
        }
        if ((frame & 255u) == 0)
            std::erase_if(hist.motion, [frame](const auto& kv) { return frame - kv.second.seen_at > 256; });

        std::vector<DrawItem> caster_scratch;
        float d0 = cam.near;
        for (int c = 0; c < sun.cascade_count; ++c) {
            ShadowCascade& sc = sun.cascades[size_t(c)];
            const float d1 = std::max(sun.max_distance * std::clamp(splits[c], 0.01f, 1.0f), d0 + 0.01f);
            glm::vec3 centre;
            float radius;
            slice_sphere(cam, d0, d1, centre, radius);
            // Placement: a sphere a little larger than the slice needs, kept while the slice fits in
            // it, so a moving camera re-renders a cascade only now and then. The centre is snapped to
            // whole texels in light space so edges stay put when it does move.
            ShadowHistory::Placement& pl = hist.placement[size_t(c)];
            const glm::vec3 lc_needed = to_light * centre;
            const bool keep = pl.valid && pl.tile == tile && pl.sun_dir == sun.direction &&
                              glm::length(glm::vec2(lc_needed - pl.centre)) + radius <= pl.radius &&
                              std::fabs(lc_needed.z - pl.centre.z) + radius <= pl.radius &&
                              pl.radius <= radius * 1.5f;
            if (!keep) {
                pl.valid = true;
                pl.tile = tile;
                pl.sun_dir = sun.direction;
                pl.radius = radius * 1.15f;
                const float texel = 2.0f * pl.radius / float(tile);
                pl.centre = lc_needed;
                pl.centre.x = std::floor(pl.centre.x / texel) * texel;
                pl.centre.y = std::floor(pl.centre.y / texel) * texel;
                pl.z_near = 0.0f; // set below
            }
            const glm::vec3 lc = pl.centre;
            const float R = pl.radius;
            sc.texel_size = 2.0f * R / float(tile);
            sc.split_far = d1;
            sc.viewport = sun.cascade_count == 1 ? glm::ivec4(0, 0, atlas, atlas)
                                                 : glm::ivec4((c % 2) * tile, (c / 2) * tile, tile, tile);
            // The slice of the view frustum this cascade shades: a caster matters only if its box,
            // swept along the light, can reach it.
            std::array<glm::vec4, 6> slice = planes;
            slice[4] = glm::vec4(cam.forward, -glm::dot(cam.forward, cam.position) - d0);
            slice[5] = glm::vec4(-cam.forward, glm::dot(cam.forward, cam.position) + d1);
            auto reaches_slice = [&](const Aabb& box) {
                const glm::vec3 bc = box.center(), h = box.size * 0.5f;
                for (const auto& p : slice) {
                    const glm::vec3 n(p);
                    if (glm::dot(n, bc) + p.w + glm::dot(h, glm::abs(n)) < 0.0f &&
                        glm::dot(n, sun.direction) <= 0.0f)
                        return false;
                }
                return true;
            };
            // Casters: anything between the light and the receivers' sphere, in the tile's x/y.
            float z_needed = lc.z + R; // light space z grows toward the light
            std::vector<DrawItem>& still = out.casters[c];
            std::vector<DrawItem>& moving = out.dynamic_casters[c];
            for (const Candidate& cd : candidates) {
                const Aabb& lbx = cd.light_box;
                if (lbx.end().x < lc.x - R || lbx.position.x > lc.x + R || lbx.end().y < lc.y - R ||
                    lbx.position.y > lc.y + R || lbx.end().z < lc.z - R)
                    continue;
                // Moving casters are drawn every frame, so they are culled tightly; still ones are
                // kept by the tile alone, so the cached set (and its key) holds while the camera moves.
                if (cd.dynamic && !reaches_slice(cd.world_box)) continue;
                z_needed = std::max(z_needed, lbx.end().z);
                const MeshInstance3D* m = cd.node;
                const size_t ns = m->mesh()->surface_count();
                for (size_t s = 0; s < ns; ++s) {
                    auto mat = m->active_material(s);
                    if (mat && mat->is_transparent()) continue;
                    DrawItem it;
                    it.mesh = m->mesh().get();
                    it.surface = uint32_t(s);
                    it.model = cd.model;
                    it.triangles = uint32_t(m->mesh()->surface_arrays(s).triangle_count());
                    it.node = m;
                    glm::vec3 box_size;
                    if (substitute_box(*it.mesh, nullptr, box_size)) {
                        it.mesh = unit_box();
                        it.model = glm::scale(it.model, box_size);
                    }
                    (cd.dynamic ? moving : still).push_back(it);
                }
            }
            using MeshKey = std::pair<uint64_t, uint32_t>;
            auto by_mesh = [](const DrawItem& it) { return MeshKey(it.mesh->id(), it.surface); };
            sort_items<MeshKey>(still, by_mesh, caster_scratch);
            sort_items<MeshKey>(moving, by_mesh, caster_scratch);
            group_runs(still, out.caster_groups[c], true);
            group_runs(moving, out.dynamic_caster_groups[c], true);
            // The light's near plane sits just beyond the nearest caster; it is kept (with room to
            // spare) until a caster rises above it or it is far more than needed.
            if (pl.z_near < z_needed || pl.z_near > z_needed + 2.0f * R) pl.z_near = z_needed + 0.25f * R;
            const float z_near = pl.z_near;
            // Light view: looking along the light from just beyond the nearest caster.
            const glm::vec3 eye_l(lc.x, lc.y, z_near + 1.0f);
            const glm::mat4 lview = glm::translate(glm::mat4(1.0f), -eye_l) * glm::mat4(to_light);
            const float depth = (z_near + 1.0f) - (lc.z - R);
            const glm::mat4 proj = glm::ortho(-R, R, -R, R, 0.0f, depth);
            sc.view_projection = proj * lview;
            sc.depth_range = depth;
            // The key of the still casters' depth: placement, tile and every still caster.
            uint64_t key = hash_mix(0x5eed, uint64_t(atlas));
            key = hash_bytes(key, &sc.view_projection, sizeof(sc.view_projection));
            key = hash_bytes(key, &sc.viewport, sizeof(sc.viewport));
            for (const DrawItem& it : still) {
                key = hash_mix(key, it.mesh->id() * 1315423911u + it.mesh->version() * 31u + it.surface);
                key = hash_bytes(key, &it.model, sizeof(it.model));
            }
            out.static_caster_key[c] = key;
            d0 = d1;
        }
    }

    // --- Visible surfaces ---
    out.shared_lights = out.lights.size() <= size_t(MAX_VIEW_LIGHTS);
    const int max_lights = std::clamp(settings.max_lights_per_object, 0, MAX_LIGHTS_PER_OBJECT);
    const bool all_lights_fit = out.lights.size() <= size_t(max_lights);
    std::vector<std::pair<float, uint8_t>> ranked;
    // Adds the surfaces of one drawn copy of a mesh. `material_of(s)` resolves each surface's
    // material; `color` tints it (particles).
    auto add_instance = [&](const Mesh& mesh, const Transform3D& xf, uint32_t layers, bool cast_shadow,
                            const MeshInstance3D* node, const glm::vec4& color, auto&& material_of) {
        const Aabb wb = mesh.aabb().transformed(xf);
        if (!aabb_in_frustum(wb, planes)) {
            ++out.culled;
            return;
        }
        // Lights for this object, strongest first. When every light of the view fits the budget,
        // each object takes them all so objects keep sharing one state and instancing holds up;
        // the per-object mask then tells the shader which of them can reach it at all. Otherwise
        // the strongest that reach it.
        ranked.clear();
        uint8_t mask = 0;
        for (size_t li = 0; li < out.lights.size(); ++li) {
            if (!(out.lights[li].cull_mask & layers)) continue;
            if (all_lights_fit) {
                if (light_reaches(out.lights[li], wb)) mask |= uint8_t(1u << ranked.size());
                ranked.push_back({1.0f, uint8_t(li)});
            } else if (const float s = light_strength(out.lights[li], wb); s > 0.0f) {
                ranked.push_back({s, uint8_t(li)});
            }
        }
        if (!all_lights_fit)
            std::sort(ranked.begin(), ranked.end(), [](auto& a, auto& b) { return a.first > b.first; });
        const size_t nl = std::min(ranked.size(), size_t(max_lights));
        // Kept in index order so objects lit by the same lights share a state.
        std::array<uint8_t, MAX_LIGHTS_PER_OBJECT> lights{};
        for (size_t i = 0; i < nl; ++i) lights[i] = ranked[i].second;
        if (!all_lights_fit) {
            std::sort(lights.begin(), lights.begin() + std::ptrdiff_t(nl));
            mask = uint8_t((1u << nl) - 1u);
        }
        const glm::mat4 model = xf.to_mat4();
        const glm::mat3 nmat = glm::transpose(glm::inverse(xf.basis));
        const float depth = glm::dot(wb.center() - cam.position, cam.forward);
        const size_t ns = mesh.surface_count();
        for (size_t s = 0; s < ns; ++s) {
            const Material* mat = material_of(s);
            DrawItem it;
            it.mesh = &mesh;
            it.surface = uint32_t(s);
            it.material = mat;
            it.model = model;
            it.normal_matrix = nmat;
            it.view_depth = depth;
            it.bounds = wb;
            it.triangles = uint32_t(mesh.surface_arrays(s).triangle_count());
            it.light_count = uint8_t(nl);
            it.lights = lights;
            it.light_mask = mask;
            it.cast_shadow = cast_shadow;
            it.color = color;
            it.layer_marks = layer_marks(layers);
            it.node = node;
            if (mat)
                it.cull = mat->is_standard() ? static_cast<const StandardMaterial3D*>(mat)->cull
                                             : static_cast<const ShaderMaterial*>(mat)->cull;
            bool transparent = false;
            glm::vec3 box_size;
            if (substitute_box(mesh, mat, box_size)) {
                it.mesh = unit_box();
                it.model = glm::scale(model, box_size);
                it.normal_matrix = glm::transpose(glm::inverse(glm::mat3(it.model)));
            }
            if (mat && mat->is_standard()) {
                const auto* sm = static_cast<const StandardMaterial3D*>(mat);
                if (sm->billboard != BillboardMode::Disabled) {
                    it.model = billboard_model(xf, cam, sm->billboard, sm->billboard_keep_scale);
                    it.normal_matrix = glm::transpose(glm::inverse(glm::mat3(it.model)));
                }
                transparent = sm->is_transparent() || sm->no_depth_test;
                // A fully transparent blended material draws nothing.
                if (sm->transparency == Transparency::AlphaBlend &&
                    (sm->albedo_color.a <= 0.0f || color.a <= 0.0f)) {
                    ++out.culled;
                    continue;
                }
            } else if (mat) {
                transparent = mat->is_transparent();
            }
            (transparent ? out.transparent : out.opaque).push_back(it);
        }
    };

    for (MeshInstance3D* m : scene->meshes()) {
        const auto& mesh = m->mesh();
        if (!mesh || !(m->layers() & cam.cull_mask) || !m->is_visible_in_tree()) {
            ++out.culled;
            continue;
        }
        const Transform3D xf = m->global_transform_interpolated();
        if (m->visibility_range_end > 0.0f || m->visibility_range_begin > 0.0f) {
            const float d = glm::length(xf.origin - cam.position);
            if (d < m->visibility_range_begin ||
                (m->visibility_range_end > 0.0f && d > m->visibility_range_end)) {
                ++out.culled;
                continue;
            }
        }
        add_instance(*mesh, xf, m->layers(), m->cast_shadow(), m, glm::vec4(1.0f),
                     [m](size_t s) { return m->active_material(s).get(); });
    }
    for (CPUParticles3D* ps : scene->particles()) {
        if (!ps->mesh || !(ps->layers & cam.cull_mask) || !ps->is_visible_in_tree()) continue;
        const Transform3D base = ps->local_coords ? ps->global_transform_interpolated() : Transform3D();
        const Mesh& mesh = *ps->mesh;
        auto material_of = [ps](size_t s) {
            return ps->material_override ? ps->material_override.get() : ps->mesh->surface_material(s).get();
        };
        for (const Particle& p : ps->particles()) {
            if (!p.alive) continue;
            const Transform3D xf = base * Transform3D(glm::mat3(p.scale), p.position);
            add_instance(mesh, xf, ps->layers, false, nullptr, p.color.vec4(), material_of);
        }
    }
    for (Decal* d : scene->decals()) {
        if (!(d->cull_mask & cam.cull_mask) || !d->is_visible_in_tree() || d->modulate.a <= 0.0f) continue;
        if (glm::any(glm::lessThanEqual(d->size, glm::vec3(0.0f)))) continue;
        const Transform3D xf = d->global_transform_interpolated();
        const Transform3D box(xf.basis * glm::mat3(glm::scale(glm::mat4(1.0f), d->size)), xf.origin);
        if (!aabb_in_frustum(Aabb(glm::vec3(-0.5f), glm::vec3(1.0f)).transformed(box), planes)) {
            ++out.culled;
            continue;
        }
        FrameDecal fd;
        fd.model = box.to_mat4();
        fd.world_to_box = glm::inverse(fd.model);
        fd.up = safe_normalize(xf.basis[1]);
        fd.texture = d->texture_albedo.get();
        fd.modulate = d->modulate.vec4();
        fd.normal_fade = std::clamp(d->normal_fade, 0.0f, 1.0f);
        fd.layer_marks = layer_marks(d->cull_mask);
        out.decals.push_back(fd);
    }

    // Opaque: by material, mesh, surface (and light set, when the lights are not shared), front to
    // back inside a state.
    using OpaqueKey = std::tuple<uint64_t, uint64_t, uint32_t, uint8_t, uint64_t, uint8_t, float>;
    std::vector<DrawItem> scratch;
    const bool shared = out.shared_lights;
    sort_items<OpaqueKey>(
        out.opaque,
        [shared](const DrawItem& it) {
            uint64_t lights = 0;
            const int n = shared ? 0 : it.light_count;
            for (int i = 0; i < n; ++i) lights |= uint64_t(it.lights[size_t(i)]) << (56 - 8 * i);
            return OpaqueKey(it.material ? it.material->id() : 0, it.mesh->id(), it.surface, uint8_t(n),
                             lights, it.layer_marks, it.view_depth);
        },
        scratch);
    group_runs(out.opaque, out.opaque_groups, false, shared);
    // Pixels one metre spans at one metre's depth.
    const float px_per_metre = std::fabs(cam.projection[1][1]) * 0.5f * float(out.size.y);
    // Surfaces whose vertices a shader moves, or that are widened to a minimum width, cannot share
    // the plain depth pass.
    for (DrawItem& it : out.opaque) {
        const Material* m = it.material;
        const auto* shm = m && !m->is_standard() ? static_cast<const ShaderMaterial*>(m) : nullptr;
        const auto* sm = m && m->is_standard() ? static_cast<const StandardMaterial3D*>(m) : nullptr;
        it.depth_only = (!shm || (shm->shader() && !shm->shader()->has_function("vertex"))) &&
                        !(sm && sm->min_line_width > 0.0f); // widened in the vertex stage too
        // Small on screen, it hides too little to pay for a second trip through the vertex stage:
        // it lays down its own depth as it is shaded.
        const float radius = 0.5f * glm::length(it.bounds.size);
        it.in_prepass = it.depth_only && (it.view_depth <= radius ||
                                          radius * px_per_metre >= PREPASS_MIN_RADIUS_PX * it.view_depth);
        if (it.in_prepass) out.prepass.push_back(it);
    }
    using PrepassKey = std::tuple<uint64_t, uint32_t, uint8_t, float>;
    sort_items<PrepassKey>(
        out.prepass,
        [](const DrawItem& it) {
            return PrepassKey(it.mesh->id(), it.surface, uint8_t(it.cull), it.view_depth);
        },
        scratch);
    group_runs(out.prepass, out.prepass_groups, true);
    order_transparent(out.transparent);
}

} // namespace engine

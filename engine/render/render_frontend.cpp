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
#include <glm/gtc/matrix_transform.hpp>

namespace engine {

namespace {

float srgb_channel(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// Rebuilds the model matrix of a billboard so it faces the camera; keep_scale keeps the node's
// scale and its roll about its own z.
glm::mat4 billboard_model(const Transform3D& node, const FrameCamera& cam, bool keep_scale) {
    glm::mat3 cb = orthonormalized(cam.transform.basis);
    glm::mat3 basis = cb;
    if (keep_scale) {
        const glm::vec3 s = basis_scale(node.basis);
        const glm::vec3 euler = euler_from_basis(orthonormalized(node.basis));
        basis = cb * basis_from_euler({0, 0, euler.z}) * glm::mat3(glm::scale(glm::mat4(1.0f), s));
    }
    return Transform3D(basis, node.origin).to_mat4();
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

bool same_state(const DrawItem& a, const DrawItem& b) {
    return a.mesh == b.mesh && a.surface == b.surface && a.material == b.material &&
           a.light_count == b.light_count &&
           std::equal(a.lights.begin(), a.lights.begin() + a.light_count, b.lights.begin());
}

void group_runs(const std::vector<DrawItem>& items, std::vector<DrawGroup>& groups, bool by_mesh_only) {
    groups.clear();
    for (uint32_t i = 0; i < items.size(); ++i) {
        if (!groups.empty()) {
            const DrawItem& prev = items[groups.back().first];
            const bool same = by_mesh_only ? (prev.mesh == items[i].mesh && prev.surface == items[i].surface)
                                           : same_state(prev, items[i]);
            if (same) {
                ++groups.back().count;
                continue;
            }
        }
        groups.push_back({i, 1});
    }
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
        float d0 = cam.near;
        for (int c = 0; c < sun.cascade_count; ++c) {
            ShadowCascade& sc = sun.cascades[size_t(c)];
            const float d1 = sun.max_distance * std::clamp(splits[c], 0.01f, 1.0f);
            glm::vec3 centre;
            float radius;
            slice_sphere(cam, d0, std::max(d1, d0 + 0.01f), centre, radius);
            // Snap the centre to whole texels in light space so edges stay put while moving.
            const float texel = 2.0f * radius / float(tile);
            glm::vec3 lc = to_light * centre;
            lc.x = std::floor(lc.x / texel) * texel;
            lc.y = std::floor(lc.y / texel) * texel;
            sc.texel_size = texel;
            sc.split_far = d1;
            sc.viewport = sun.cascade_count == 1 ? glm::ivec4(0, 0, atlas, atlas)
                                                 : glm::ivec4((c % 2) * tile, (c / 2) * tile, tile, tile);
            // Casters: anything between the light and the receivers' sphere, in the tile's x/y.
            float z_near = lc.z + radius; // light space z grows toward the light
            std::vector<DrawItem>& casters = out.casters[c];
            for (MeshInstance3D* m : scene->meshes()) {
                if (!m->cast_shadow() || !m->mesh() || !m->is_visible_in_tree()) continue;
                const Transform3D xf = m->global_transform_interpolated();
                const Aabb wb = m->aabb().transformed(xf);
                const Aabb lbx = wb.transformed(Transform3D(to_light, glm::vec3(0)));
                if (lbx.end().x < lc.x - radius || lbx.position.x > lc.x + radius ||
                    lbx.end().y < lc.y - radius || lbx.position.y > lc.y + radius ||
                    lbx.end().z < lc.z - radius)
                    continue;
                z_near = std::max(z_near, lbx.end().z);
                const size_t ns = m->mesh()->surface_count();
                for (size_t s = 0; s < ns; ++s) {
                    auto mat = m->active_material(s);
                    if (mat && mat->is_transparent()) continue;
                    DrawItem it;
                    it.mesh = m->mesh().get();
                    it.surface = uint32_t(s);
                    it.model = xf.to_mat4();
                    it.triangles = uint32_t(m->mesh()->surface_arrays(s).triangle_count());
                    it.node = m;
                    glm::vec3 box_size;
                    if (substitute_box(*it.mesh, nullptr, box_size)) {
                        it.mesh = unit_box();
                        it.model = glm::scale(it.model, box_size);
                    }
                    casters.push_back(it);
                }
            }
            std::sort(casters.begin(), casters.end(), [](const DrawItem& a, const DrawItem& b) {
                return a.mesh != b.mesh ? a.mesh->id() < b.mesh->id() : a.surface < b.surface;
            });
            group_runs(casters, out.caster_groups[c], true);
            // Light view: looking along the light from just beyond the nearest caster.
            const glm::vec3 eye_l(lc.x, lc.y, z_near + 1.0f);
            const glm::mat4 lview = glm::translate(glm::mat4(1.0f), -eye_l) * glm::mat4(to_light);
            const float depth = (z_near + 1.0f) - (lc.z - radius);
            const glm::mat4 proj = glm::ortho(-radius, radius, -radius, radius, 0.0f, depth);
            sc.view_projection = proj * lview;
            sc.depth_range = depth;
            d0 = d1;
        }
    }

    // --- Visible surfaces ---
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
        // each object takes them all (the shader skips lights out of range per pixel), so objects
        // keep sharing one state and instancing holds up; otherwise the strongest that reach it.
        ranked.clear();
        for (size_t li = 0; li < out.lights.size(); ++li) {
            if (!(out.lights[li].cull_mask & layers)) continue;
            const float s = all_lights_fit ? 1.0f : light_strength(out.lights[li], wb);
            if (s > 0.0f) ranked.push_back({s, uint8_t(li)});
        }
        std::sort(ranked.begin(), ranked.end(), [](auto& a, auto& b) { return a.first > b.first; });
        const size_t nl = std::min(ranked.size(), size_t(max_lights));
        // Kept in index order so objects lit by the same lights share a state.
        std::array<uint8_t, MAX_LIGHTS_PER_OBJECT> lights{};
        for (size_t i = 0; i < nl; ++i) lights[i] = ranked[i].second;
        std::sort(lights.begin(), lights.begin() + std::ptrdiff_t(nl));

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
            it.triangles = uint32_t(mesh.surface_arrays(s).triangle_count());
            it.light_count = uint8_t(nl);
            it.lights = lights;
            it.cast_shadow = cast_shadow;
            it.color = color;
            it.node = node;
            bool transparent = false;
            glm::vec3 box_size;
            if (substitute_box(mesh, mat, box_size)) {
                it.mesh = unit_box();
                it.model = glm::scale(model, box_size);
                it.normal_matrix = glm::transpose(glm::inverse(glm::mat3(it.model)));
            }
            if (mat && mat->is_standard()) {
                const auto* sm = static_cast<const StandardMaterial3D*>(mat);
                if (sm->billboard == BillboardMode::Enabled) {
                    it.model = billboard_model(xf, cam, sm->billboard_keep_scale);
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
        out.decals.push_back(fd);
    }

    std::sort(out.opaque.begin(), out.opaque.end(), [](const DrawItem& a, const DrawItem& b) {
        const uint64_t ma = a.material ? a.material->id() : 0, mb = b.material ? b.material->id() : 0;
        if (ma != mb) return ma < mb;
        if (a.mesh != b.mesh) return a.mesh->id() < b.mesh->id();
        if (a.surface != b.surface) return a.surface < b.surface;
        if (a.light_count != b.light_count) return a.light_count < b.light_count;
        if (!std::equal(a.lights.begin(), a.lights.begin() + a.light_count, b.lights.begin()))
            return std::lexicographical_compare(a.lights.begin(), a.lights.begin() + a.light_count,
                                                b.lights.begin(), b.lights.begin() + b.light_count);
        return a.view_depth < b.view_depth; // front to back inside a state
    });
    group_runs(out.opaque, out.opaque_groups, false);
    // Surfaces whose vertices a shader moves cannot share the plain depth pass.
    for (DrawItem& it : out.opaque) {
        const Material* m = it.material;
        const auto* shm = m && !m->is_standard() ? static_cast<const ShaderMaterial*>(m) : nullptr;
        it.in_prepass = !shm || (shm->shader() && !shm->shader()->has_function("vertex"));
        if (it.in_prepass) out.prepass.push_back(it);
    }
    std::sort(out.prepass.begin(), out.prepass.end(), [](const DrawItem& a, const DrawItem& b) {
        if (a.mesh != b.mesh) return a.mesh->id() < b.mesh->id();
        if (a.surface != b.surface) return a.surface < b.surface;
        return a.view_depth < b.view_depth;
    });
    group_runs(out.prepass, out.prepass_groups, true);
    std::stable_sort(out.transparent.begin(), out.transparent.end(),
                     [](const DrawItem& a, const DrawItem& b) {
                         const int pa = a.material ? a.material->render_priority : 0,
                                   pb = b.material ? b.material->render_priority : 0;
                         if (pa != pb) return pa < pb;
                         return a.view_depth > b.view_depth;
                     });
}

} // namespace engine

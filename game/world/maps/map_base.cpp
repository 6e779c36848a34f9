// MapBase: the shared builders and the look record.
#include "game/world/maps/map_base.h"

#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"
#include "engine/scene/node3d.h"
#include "game/look/pixel_tex.h"

#include <algorithm>
#include <cmath>

namespace orvel {

using glm::vec3;

// ---- the look record --------------------------------------------------------------------------

std::vector<MapEnvironment::SkyValue> MapEnvironment::sky_values() const {
    // The names are string literals, so the views in the returned list outlive both the list and
    // this record.
    std::vector<SkyValue> out;
    auto colour = [&](std::string_view name, const std::optional<engine::Color>& c) {
        if (c) out.push_back({name, c, std::nullopt});
    };
    auto number = [&](std::string_view name, const std::optional<float>& f) {
        // Tests presence, not value: a star brightness set to 0 is still listed, while an unset
        // one is left out.
        if (f) out.push_back({name, std::nullopt, f});
    };
    colour("top_color", top_color);
    colour("mid_color", mid_color);
    colour("horizon_color", horizon_color);
    colour("ground_color", ground_color);
    colour("sun_color", sun_color);
    colour("cloud_shadow", cloud_shadow);
    colour("cloud_lit", cloud_lit);
    number("cloud_coverage", cloud_coverage);
    number("stars", stars);
    number("sun_size", sun_size);
    number("sun_glow", sun_glow);
    number("sun_disc", sun_disc);
    return out;
}

// Starts from a record with every field empty and fills in what it finds under the known keys.
// Other keys in the dictionary are ignored, and numbers are stored without clamping.
MapEnvironment MapEnvironment::from_variant(const engine::Dictionary& d) {
    MapEnvironment e;
    auto colour = [&](std::string_view key, std::optional<engine::Color>& out) {
        engine::Color c;
        // The conversion writes to a local, so a failed one leaves the field empty rather than
        // half filled.
        if (const engine::Variant* v = d.find(key); v && engine::variant_to_color(*v, c)) out = c;
    };
    auto number = [&](std::string_view key, std::optional<float>& out) {
        if (const engine::Variant* v = d.find(key); v && v->is_number()) out = float(v->as_real());
    };
    colour("top_color", e.top_color);
    colour("mid_color", e.mid_color);
    colour("horizon_color", e.horizon_color);
    colour("ground_color", e.ground_color);
    colour("sun_color", e.sun_color);
    colour("cloud_shadow", e.cloud_shadow);
    colour("cloud_lit", e.cloud_lit);
    number("cloud_coverage", e.cloud_coverage);
    number("stars", e.stars);
    number("sun_size", e.sun_size);
    number("sun_glow", e.sun_glow);
    number("sun_disc", e.sun_disc);
    if (const engine::Variant* v = d.find("sun_dir")) {
        vec3 dir;
        if (engine::variant_to_vec3(*v, dir)) e.sun_dir = dir;
    }
    colour("light_color", e.light_color);
    number("light_energy", e.light_energy);
    colour("ambient_color", e.ambient_color);
    number("ambient_energy", e.ambient_energy);
    number("ambient_sky", e.ambient_sky);
    colour("fog_color", e.fog_color);
    number("fog_density", e.fog_density);
    number("exposure", e.exposure);
    number("volumetric", e.volumetric);
    colour("volumetric_color", e.volumetric_color);
    // All or nothing: the list must hold exactly two numbers. One entry, three entries or a
    // non-number among the two leaves room empty.
    if (const engine::Array* room = d.get("room").as_array();
        room && room->size() == 2 && (*room)[0].is_number() && (*room)[1].is_number())
        e.room = std::array<float, 2>{float((*room)[0].as_real()), float((*room)[1].as_real())};
    return e;
}

// ---- shared builders --------------------------------------------------------------------------

glm::mat3 MapBase::sun_basis(const vec3& dir_toward_sun) {
    // Builds a right-handed basis from the normalised direction by two cross products. For (1, 0,
    // 0), z is (1, 0, 0), x becomes (0, 0, -1) and y (0, 1, 0).
    const float len = glm::length(dir_toward_sun);
    // No direction at all: the sun stands overhead.
    const vec3 z = len > 1e-6f ? dir_toward_sun / len : vec3(0.0f, 1.0f, 0.0f);
    // Up crossed with z gives a level x axis, so the basis has no roll. The product shrinks to
    // zero as z nears vertical, which the test below catches before the division in normalize.
    vec3 x = glm::cross(vec3(0.0f, 1.0f, 0.0f), z);
    // Straight up or down there is no horizontal part to turn about: north is the reference.
    if (glm::length(x) < 1e-6f) x = glm::cross(vec3(0.0f, 0.0f, -1.0f), z);
    // The cross product's length is the sine of the angle between its inputs, below 1 for any sun
    // off the horizon. Without this step the basis would carry a scale.
    x = glm::normalize(x);
    // z and x are unit length and perpendicular by now, so y needs no normalising.
    const vec3 y = glm::cross(z, x);
    return engine::basis_from_axes(x, y, z);
}

void MapBase::floor_slab(float hx, float hz, std::string_view palette) {
    // The box is 1 m thick and centred at -0.5, which puts its top at 0. With hx = 20 it is 42 m
    // wide and reaches x = -21 and 21.
    w.box({0.0f, -0.5f, 0.0f}, {2.0f * hx + 2.0f, 1.0f, 2.0f * hz + 2.0f}, palette);
}

void MapBase::perimeter(float hx, float hz, float height, float thick, std::string_view palette,
                        std::span<const WallGap> gaps) {
    // Seen from above with north up, the walls run clockwise, each starting at the corner where
    // the last one ended.
    const vec3 nw(-hx, 0.0f, -hz), ne(hx, 0.0f, -hz), se(hx, 0.0f, hz), sw(-hx, 0.0f, hz);
    w.wall(nw, ne, height, thick, palette, gaps);
    w.wall(ne, se, height, thick, palette);
    w.wall(se, sw, height, thick, palette);
    w.wall(sw, nw, height, thick, palette);
}

// On a 10 m side with door_at 0 the door is centred at 5.0 and the windows at 2.0 and 8.4. With
// door_at 1 the door moves to 6.0 but the windows only half as far, to 2.5 and 8.9. The list holds
// the door first, so it is not sorted along the side.
std::vector<WallGap> MapBase::house_gaps(float length, bool door, bool windows, float door_at) {
    std::vector<WallGap> gaps;
    if (door) gaps.push_back({length / 2.0f + door_at, 2.2f, 0.0f, 2.5f});
    // The comparison is strict: a side of exactly 7 m gets no windows. Windows follow door_at even
    // on a side without a door.
    if (windows && length > 7.0f) {
        gaps.push_back({length / 2.0f - 3.0f + door_at / 2.0f, 1.4f, 1.0f, 2.1f});
        gaps.push_back({length / 2.0f + 3.4f + door_at / 2.0f, 1.4f, 1.0f, 2.1f});
    }
    return gaps;
}

// Expects x0 < x1 and z0 < z1, since the roof's size comes from their plain differences. door_at
// applies to every side, not only to those with a door.
void MapBase::house(float x0, float z0, float x1, float z1, float height, std::string_view palette,
                    std::initializer_list<std::string_view> doors, bool windows,
                    std::string_view roof_palette, float door_at) {
    struct Side {
        std::string_view letter;
        vec3 a, b;
    };
    // Each side runs from its low corner: gap centres count from the west (n, s) or north (w, e).
    const Side sides[] = {{"n", {x0, 0.0f, z0}, {x1, 0.0f, z0}},
                          {"s", {x0, 0.0f, z1}, {x1, 0.0f, z1}},
                          {"w", {x0, 0.0f, z0}, {x0, 0.0f, z1}},
                          {"e", {x1, 0.0f, z0}, {x1, 0.0f, z1}}};
    for (const Side& s : sides) {
        // A letter listed twice still gives one door, and a letter matching no side is ignored.
        const bool door = std::find(doors.begin(), doors.end(), s.letter) != doors.end();
        const std::vector<WallGap> gaps = house_gaps(glm::length(s.b - s.a), door, windows, door_at);
        w.wall(s.a, s.b, height, HOUSE_WALL, palette, gaps);
    }
    // The roof is 0.4 m thick and centred 0.2 m above `height`, so its underside lies at `height`
    // and its top 0.4 m higher.
    w.box({(x0 + x1) / 2.0f, height + 0.2f, (z0 + z1) / 2.0f}, {x1 - x0 + 0.6f, 0.4f, z1 - z0 + 0.6f},
          roof_palette);
}

// At the default y the plane lies 5 cm below the top of floor_slab, so the two surfaces do not
// coincide and flicker. w.outside must exist before the call.
void MapBase::far_ground(std::string_view palette, float tile, float y) {
    auto mesh = std::make_unique<engine::MeshInstance3D>("FarGround");
    mesh->set_mesh(engine::PlaneMesh::create({FAR_GROUND_SIZE, FAR_GROUND_SIZE}));
    mesh->set_material_override(PixelTex::material(palette, tile, true));
    mesh->set_position({0.0f, y, 0.0f});
    w.outside->add_child(std::move(mesh));
}

// pos is the middle, not the foot: a ring of height 2 at y = 1 spans 0 to 2. It adds only a mesh
// with an emissive material, no light node.
void MapBase::glow_ring(const vec3& pos, float radius, float height, const engine::Color& color,
                        float energy) {
    auto mesh = std::make_unique<engine::MeshInstance3D>("GlowRing");
    mesh->set_mesh(engine::CylinderMesh::create(
        {.top_radius = radius, .bottom_radius = radius, .height = height, .radial_segments = 10}));
    mesh->set_material_override(PixelTex::emissive(color, energy));
    mesh->set_cast_shadow(false);
    mesh->set_position(pos);
    w.add_child(std::move(mesh));
}

// Makes a bare mesh instead of going through the kit's box, so it adds no collision. The mesh is
// centred on its origin, so rot turns it in place about pos.
void MapBase::glow(const vec3& pos, const vec3& size, const engine::Color& color, float energy,
                   const vec3& rot) {
    auto mesh = std::make_unique<engine::MeshInstance3D>("Glow");
    mesh->set_mesh(engine::BoxMesh::create(size));
    mesh->set_material_override(PixelTex::emissive(color, energy));
    mesh->set_cast_shadow(false);
    mesh->set_rotation_degrees(rot);
    mesh->set_position(pos);
    w.add_child(std::move(mesh));
}

} // namespace orvel

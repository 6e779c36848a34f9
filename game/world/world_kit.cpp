// World: the level geometry kit.
//
// Sections: materials; boxes and cylinders; walls and ramps; props; rails and invisible walls;
// lights, beacons and ridges.
//
// Every size and offset here is part of the level the game server simulates: collision comes out
// exactly as written, so these numbers are not tuning values.
#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/shape.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/light_3d.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"
#include "game/core/game_tables.h"
#include "game/look/pixel_tex.h"
#include "game/world/world.h"

#include <algorithm>
#include <cmath>

namespace orvel {

using engine::Node3D;
using glm::vec3;

namespace {

// Below this a line's two points count as one, and the piece is not built (no NaN bodies).
constexpr float MIN_LENGTH = 1e-5f;

// Turns an offset from a prop's own frame into world axes, so that its parts keep together at any
// yaw.
vec3 turned(const vec3& offset, float yaw_deg) {
    return engine::basis_from_euler_degrees({0.0f, yaw_deg, 0.0f}) * offset;
}

// The body sits on the world layer for others to hit and, with a mask of 0, looks for nothing
// itself. It has no shape yet: the caller adds one.
std::unique_ptr<engine::StaticBody3D> make_world_body() {
    auto body = std::make_unique<engine::StaticBody3D>();
    body->set_collision_layer(uint32_t(GameTables::LAYER_WORLD));
    body->set_collision_mask(0);
    return body;
}

// The yaw in degrees that lays a piece's local +x along the horizontal direction (dx, dz).
float line_yaw_degrees(float dx, float dz) {
    // A positive yaw turns +x towards -z, hence the minus sign: the direction (0, 1) gives -90
    // degrees. Only the ratio counts, so the input need not be normalised.
    return engine::rad_to_deg(std::atan2(-dz, dx));
}

} // namespace

// ---- materials --------------------------------------------------------------------------------

std::shared_ptr<engine::Material> World::_mat(std::string_view palette, bool world_space) {
    // Materials are shared per palette and texture space: "crate" and "crate#obj" are two entries.
    // Changing a returned material changes the other pieces that use it.
    std::string key(palette);
    if (!world_space) key += "#obj";
    if (auto it = _mats.find(key); it != _mats.end()) return it->second;
    std::shared_ptr<engine::Material> m;
    // The lamp is a plain glow, so the texture space makes no difference to it, although each key
    // still gets its own entry.
    if (palette == "lamp")
        m = PixelTex::emissive(engine::Color::hex(0xffe2a8), 4.0f);
    else
        m = PixelTex::material(palette, palette == "hazard" ? 24.0 : 16.0, world_space);
    // The key is moved away here, so this has to be its last use.
    _mats.emplace(std::move(key), m);
    return m;
}

// ---- boxes and cylinders ----------------------------------------------------------------------

Node3D* World::_place_box(const vec3& pos, const glm::mat3& basis, const vec3& size,
                          std::shared_ptr<engine::Material> material, bool solid, engine::Node* parent) {
    auto mesh = std::make_unique<engine::MeshInstance3D>();
    mesh->set_mesh(engine::BoxMesh::create(size));
    mesh->set_material_override(std::move(material));
    // Without a parent the piece goes under nav.
    engine::Node* into = parent ? parent : nav;
    std::unique_ptr<Node3D> placed;
    // For a solid piece the body is the placed node, with the shape and the mesh as children, so
    // one transform moves both. Otherwise the mesh itself is placed and returned.
    if (solid) {
        auto body = make_world_body();
        body->add_child(std::make_unique<engine::CollisionShape3D>(engine::BoxShape::make(size)));
        body->add_child(std::move(mesh));
        placed = std::move(body);
    } else {
        placed = std::move(mesh);
    }
    placed->set_basis(basis);
    placed->set_position(pos);
    // The parent owns the node from here on; the returned pointer is borrowed.
    return static_cast<Node3D*>(into->add_child(std::move(placed)));
}

Node3D* World::box(const vec3& pos, const vec3& size, std::string_view palette, const vec3& rot, bool solid,
                   engine::Node* parent) {
    // -0.0 compares equal to 0, so a wall along +x (yaw -0) keeps the world-space texture.
    const bool unrotated = rot.x == 0.0f && rot.y == 0.0f && rot.z == 0.0f;
    // A turned box gets the object-space material, so its texture turns along with it.
    auto* n =
        _place_box(pos, engine::basis_from_euler_degrees(rot), size, _mat(palette, unrotated), solid, parent);
    // Keep the node's own Euler angles as given (the basis is the same).
    n->set_rotation_degrees(rot);
    return n;
}

// pos is the centre of the base, so the body is lifted by half the height. This piece is solid in
// all cases and goes under nav.
void World::cylinder(const vec3& pos, float radius, float height, std::string_view palette) {
    auto mesh = std::make_unique<engine::MeshInstance3D>();
    mesh->set_mesh(engine::CylinderMesh::create(
        {.top_radius = radius, .bottom_radius = radius, .height = height, .radial_segments = 10}));
    mesh->set_material_override(_mat(palette, false));
    auto body = make_world_body();
    body->add_child(std::make_unique<engine::CollisionShape3D>(engine::CylinderShape::make(radius, height)));
    body->add_child(std::move(mesh));
    body->set_position(pos + vec3(0.0f, height * 0.5f, 0.0f));
    nav->add_child(std::move(body));
}

// ---- walls and ramps --------------------------------------------------------------------------

void World::wall(const vec3& a, const vec3& b, float height, float thick, std::string_view palette,
                 std::span<const WallGap> gaps) {
    // Distances are measured along the wall from a. A gap is {centre, width, bottom, top}: in a
    // wall 10 m long and 4 m high, {5, 2, 0, 3} leaves full pieces from 0 to 4 and from 6 to 10,
    // and a lintel from 3 to 4 m above the opening.
    const vec3 along = b - a;
    const float length = glm::length(along);
    if (!(length > MIN_LENGTH)) return;
    const vec3 dir = along / length;
    const float yaw = line_yaw_degrees(dir.x, dir.z);

    // The sweep below needs gaps in order along the wall. The stable sort keeps the caller's order
    // for equal centres, so the pieces come out in the same order on each run.
    std::vector<WallGap> sorted(gaps.begin(), gaps.end());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const WallGap& l, const WallGap& r) { return l[0] < r[0]; });
    float cursor = 0.0f;
    for (const WallGap& g : sorted) {
        // Sills and lintels take the gap's full width, so a gap is expected to lie between 0 and
        // the wall's length.
        const float g0 = g[0] - g[1] * 0.5f, g1 = g[0] + g[1] * 0.5f;
        const float bottom = g[2], top = g[3];
        if (g0 > cursor) _wall_piece(a, dir, yaw, cursor, g0, 0.0f, height, thick, palette);
        // The sill stops 1 cm short of the opening: for a bottom at 1.0 it ends at 0.99.
        if (bottom > 0.0f) _wall_piece(a, dir, yaw, g0, g1, 0.0f, bottom - 0.01f, thick, palette);
        if (top < height) _wall_piece(a, dir, yaw, g0, g1, top, height, thick, palette);
        // Overlapping gaps must not let the cursor run back into an opening already cut.
        cursor = std::max(cursor, g1);
    }
    // Closes the wall after the last gap; with no gaps this is the whole wall. A gap reaching the
    // end leaves nothing to add.
    if (cursor < length) _wall_piece(a, dir, yaw, cursor, length, 0.0f, height, thick, palette);
}

void World::_wall_piece(const vec3& a, const vec3& dir, float yaw, float s0, float s1, float y0, float y1,
                        float thick, std::string_view palette) {
    // A sill under a gap starting below 1 cm, or a piece of no length, would be an inside-out box.
    if (!(s1 > s0) || !(y1 > y0)) return;
    // Heights count from a.y, which replaces any height the direction brought in, so a wall is
    // level even if b is not.
    vec3 centre = a + dir * ((s0 + s1) * 0.5f);
    centre.y = a.y + (y0 + y1) * 0.5f;
    box(centre, {s1 - s0, y1 - y0, thick}, palette, {0.0f, yaw, 0.0f});
}

// bottom and top are points on the walking surface, and the slab is fitted beneath them. The line
// between them must not be vertical, as the look uses y as its up vector.
void World::ramp(const vec3& bottom, const vec3& top, float width, std::string_view palette) {
    const vec3 d = top - bottom;
    const float dist = glm::length(d);
    if (!(dist > MIN_LENGTH)) return;
    const vec3 dir = d / dist;
    // The extra 0.15 m goes entirely to the lower end, because the centre is pulled back by half
    // of it. For points 5 m apart the slab runs from -0.15 to 5, which sinks its foot below the
    // bottom point.
    const float length = dist + 0.15f;
    const glm::mat3 basis = engine::basis_looking_at(dir, {0.0f, 1.0f, 0.0f});
    const vec3 up = basis[1];
    // Half of the 0.4 m thickness is taken off along the slab's own up, which puts the upper face
    // exactly through both points.
    const vec3 centre = (bottom + top) * 0.5f - dir * 0.075f - up * 0.2f;
    _place_box(centre, basis, {width, 0.4f, length}, _mat(palette, false), true, nullptr);
    // Records the points as given, without the extension. A ramp skipped above is not recorded.
    _ramps.push_back({bottom, top, width});
}

// ---- props ------------------------------------------------------------------------------------

void World::container(const vec3& pos, float yaw, std::string_view palette) {
    // pos is the centre of the footprint on the ground. The plate is on the local +z end only, so
    // yaw and yaw + 180 look different.
    const vec3 rot(0.0f, yaw, 0.0f);
    box(pos + vec3(0.0f, 1.3f, 0.0f), {2.5f, 2.6f, 6.1f}, palette, rot);
    // The body ends at 3.05, inside the plate's 3.03 to 3.09, so the plate stands 4 cm proud
    // without a shared face. Neither plate collides.
    box(pos + turned({0.0f, 1.3f, 3.06f}, yaw), {2.3f, 2.4f, 0.06f}, "metal", rot, false);
    box(pos + turned({0.0f, 2.62f, 0.0f}, yaw), {2.52f, 0.06f, 6.12f}, "metal", rot, false);
}

void World::barrel_cluster(const vec3& pos) {
    static constexpr vec3 OFFSETS[] = {{0.0f, 0.0f, 0.0f}, {0.75f, 0.0f, 0.15f}, {0.35f, 0.0f, -0.65f}};
    for (const vec3& off : OFFSETS) {
        // One draw from the global generator per barrel, three per cluster. It only picks a
        // colour, but removing it would shift the values that later solid pieces get from that
        // generator.
        const char* palette = engine::randf() < 0.5 ? "container_red" : "container_teal";
        cylinder(pos + off, 0.33f, 1.0f, palette);
    }
}

void World::crate_stack(const vec3& pos, float yaw, bool tall) {
    // Offsets are in world axes: only the crates themselves turn.
    box(pos + vec3(0.0f, 0.75f, 0.0f), vec3(1.5f), "crate", {0.0f, yaw, 0.0f});
    // A separate, smaller crate on the ground, 1.2 m high, beside the first one.
    box(pos + vec3(1.55f, 0.6f, 0.1f), vec3(1.2f), "crate", {0.0f, yaw + 12.0f, 0.0f});
    // The first crate ends at 1.5 m, so this one spans 1.5 to 3.0.
    if (tall) box(pos + vec3(0.2f, 2.25f, 0.0f), {1.4f, 1.5f, 1.4f}, "crate", {0.0f, yaw - 9.0f, 0.0f});
}

void World::jersey_barrier(const vec3& pos, float yaw) {
    const vec3 rot(0.0f, yaw, 0.0f);
    // Only this 0.6 m wide block stops anything. The wider foot is decoration, and its extra 2 cm
    // of length keeps the end faces apart.
    box(pos + vec3(0.0f, 0.5f, 0.0f), {3.0f, 1.0f, 0.6f}, "barrier", rot);
    box(pos + vec3(0.0f, 0.12f, 0.0f), {3.02f, 0.24f, 0.8f}, "hazard", rot, false);
}

// The front points to local -z. The three solid boxes start 0.4 to 0.5 m above the ground, and the
// wheels that fill the space below do not collide.
void World::truck(const vec3& pos, float yaw) {
    const vec3 rot(0.0f, yaw, 0.0f);
    box(pos + turned({0.0f, 1.6f, 2.0f}, yaw), {2.5f, 2.2f, 8.0f}, "siding", rot);
    box(pos + turned({0.0f, 1.45f, -3.2f}, yaw), {2.4f, 2.1f, 2.0f}, "container_red", rot);
    box(pos + turned({0.0f, 1.05f, -4.6f}, yaw), {2.3f, 1.1f, 1.0f}, "container_red", rot);
    // The cab's front face is at -3.2 - 1.0 = -4.2, and the pane, 4 cm thick, straddles it.
    box(pos + turned({0.0f, 2.0f, -4.21f}, yaw), {2.0f, 0.7f, 0.04f}, "gun", rot, false);
    for (float x : {-1.15f, 1.15f})
        for (float z : {-4.3f, -2.6f, 1.0f, 4.5f})
            box(pos + turned({x, 0.5f, z}, yaw), {0.35f, 1.0f, 1.0f}, "asphalt", rot, false);
}

void World::lamp_post(const vec3& pos, float yaw) {
    const vec3 rot(0.0f, yaw, 0.0f);
    // The post ignores the yaw, so its collision is the same whichever way the arm points; only
    // the parts that do not collide turn.
    box(pos + vec3(0.0f, 3.5f, 0.0f), {0.22f, 7.0f, 0.22f}, "metal");
    box(pos + turned({0.0f, 6.9f, -0.6f}, yaw), {0.14f, 0.14f, 1.3f}, "metal", rot, false);
    box(pos + turned({0.0f, 6.8f, -1.2f}, yaw), {0.45f, 0.12f, 0.3f}, "lamp", rot, false);
    // Hangs 0.34 m under the head's lower face, so the source is outside the head.
    _light(pos + turned({0.0f, 6.4f, -1.2f}, yaw), engine::Color(1.0f, 0.8f, 0.55f), 1.6f, 13.0f);
}

// ---- rails and invisible walls ----------------------------------------------------------------

void World::rail_line(const vec3& a, const vec3& b) {
    // Both ends are expected at one height: the bars are turned by yaw alone and lie level at the
    // midpoint.
    const vec3 d = b - a;
    const float length = glm::length(d);
    if (!(length > MIN_LENGTH)) return;
    const float yaw = line_yaw_degrees(d.x, d.z);
    const vec3 mid = (a + b) * 0.5f;
    // Runs mostly north-south sit 6 mm higher, so crossing bars never share a face.
    const float lift = std::abs(d.z) > std::abs(d.x) ? 0.006f : 0.0f;
    box(mid + vec3(0.0f, 1.0f + lift, 0.0f), {length, 0.08f, 0.08f}, "accent", {0.0f, yaw, 0.0f});
    box(mid + vec3(0.0f, 0.5f + lift, 0.0f), {length, 0.05f, 0.05f}, "metal", {0.0f, yaw, 0.0f});

    // Adding 1 after truncation keeps posts less than 2 m apart: 5 m gives 3 intervals of 1.67 m,
    // and 4 m gives 3 of 1.33 m.
    const int n = int(length / 2.0f) + 1;
    for (int i = 0; i <= n; ++i) {
        const vec3 p = a + d * (float(i) / float(n));
        // Positions become whole grid cells, because rails that meet at a corner may compute its
        // point with slightly different rounding.
        auto snap = [](float c) { return int64_t(std::llround(double(c) / double(RAIL_POST_GRID))); };
        // The set outlives this call, so a post already built by another rail in the same cell is
        // skipped.
        if (!_rail_posts.emplace(snap(p.x), snap(p.y), snap(p.z)).second) continue;
        // Spans 0 to 0.96 m, which is the underside of an unlifted top bar. The bars carry the
        // collision, so the posts need none.
        box(p + vec3(0.0f, 0.48f, 0.0f), {0.064f, 0.96f, 0.064f}, "metal", vec3(0.0f), false);
    }
}

// Collision only, with no mesh, 0.5 m thick and standing on the line from a to b.
void World::invisible_wall(const vec3& a, const vec3& b, float height) {
    const vec3 d = b - a;
    const float length = glm::length(d);
    if (!(length > MIN_LENGTH)) return;
    auto body = make_world_body();
    body->add_child(
        std::make_unique<engine::CollisionShape3D>(engine::BoxShape::make({length, height, 0.5f})));
    body->set_position((a + b) * 0.5f + vec3(0.0f, height * 0.5f, 0.0f));
    // The same angle as line_yaw_degrees, but this setter takes radians.
    body->set_rotation({0.0f, std::atan2(-d.z, d.x), 0.0f});
    nav->add_child(std::move(body));
}

// ---- lights, beacons and ridges ---------------------------------------------------------------

engine::OmniLight3D* World::_light(const vec3& pos, const engine::Color& color, float energy,
                                   float light_range) {
    // The settings go in before add(), which takes ownership and leaves this pointer empty.
    auto light = std::make_unique<engine::OmniLight3D>();
    light->color = color;
    light->energy = energy;
    light->range = light_range;
    light->shadow_enabled = false;
    light->set_position(pos);
    return add(std::move(light));
}

void World::beacon(const vec3& pos) {
    // Built directly and not through _mat, so this fog setting is not applied to an entry of the
    // shared material table. Without fog the glow is not dimmed by distance.
    auto m = PixelTex::emissive(engine::Color(1.0f, 0.15f, 0.1f), 5.0f);
    m->fog_disabled = true;
    auto mesh = std::make_unique<engine::MeshInstance3D>();
    mesh->set_mesh(engine::BoxMesh::create(vec3(0.6f)));
    mesh->set_material_override(std::move(m));
    mesh->set_cast_shadow(false);
    mesh->set_position(pos);
    // Goes under outside and has no body, so it plays no part in collision.
    outside->add_child(std::move(mesh));
}

std::unique_ptr<engine::MeshInstance3D> World::ridge(float radius, float min_h, float max_h,
                                                     const engine::Color& color, int64_t seed_value) {
    constexpr int N = RIDGE_SEGMENTS;
    // The generator is local, so a ridge depends only on its arguments and leaves the global draws
    // alone.
    engine::Rng rng{static_cast<uint64_t>(seed_value)};
    std::array<float, N> h{}, r{};
    // The sine scales each drawn height by 0.2 to 1.0, so a summit can end up well below min_h:
    // with min_h = 50, as low as 10.
    for (int i = 0; i < N; ++i)
        h[size_t(i)] =
            float(rng.randf_range(min_h, max_h) * (0.6 + 0.4 * std::sin(0.37 * i + double(seed_value))));
    // Summits stay within 20 m of radius, between the front foot at radius - 30 and the back foot
    // at radius + 40, so neither slope folds over. These draws follow all the heights; mixing the
    // two loops would change the shape.
    for (int i = 0; i < N; ++i) r[size_t(i)] = radius + float(rng.randf_range(-20.0, 20.0));

    // Ring points by index, so the last segment ends on exactly the first one's start points.
    auto ring = [](int k, float distance, float y) {
        // The modulo makes index N give the very same floats as index 0; an angle of a full turn
        // could differ in its last bits and open a seam.
        const double t = 2.0 * M_PI * double(k % N) / double(N);
        return vec3(float(std::cos(t)) * distance, y, float(std::sin(t)) * distance);
    };
    engine::SurfaceArrays arrays;
    // Four triangles of three points per segment, with no index list, so neighbours repeat their
    // shared points.
    arrays.positions.reserve(size_t(N) * 12);
    for (int i = 0; i < N; ++i) {
        const int j = (i + 1) % N;
        const vec3 front0 = ring(i, radius - 30.0f, 0.0f), front1 = ring(j, radius - 30.0f, 0.0f);
        const vec3 base0 = ring(i, radius + 40.0f, 0.0f), base1 = ring(j, radius + 40.0f, 0.0f);
        const vec3 top0 = ring(i, r[size_t(i)], h[size_t(i)]), top1 = ring(j, r[size_t(j)], h[size_t(j)]);
        // The four triangles front0-top0-front1, front1-top0-top1, top0-base0-top1, top1-base0-base1,
        // each wound counter-clockwise seen from its lit side (the slopes face the map and away).
        const vec3 tris[4][3] = {
            {front0, front1, top0}, {front1, top1, top0}, {top0, top1, base0}, {top1, base1, base0}};
        for (const auto& t : tris)
            for (const vec3& p : t) arrays.positions.push_back(p);
    }
    // Points closer than the tolerance share one normal, which smooths the slopes across the
    // repeated points and over the closing segment.
    engine::generate_smooth_normals(arrays, 1e-4f);

    auto mat = engine::StandardMaterial3D::create();
    mat->albedo_color = color;
    mat->roughness = 1.0f;
    mat->cull = engine::CullMode::Disabled;
    auto mesh = engine::ArrayMesh::create();
    mesh->add_surface(std::move(arrays));
    auto mi = std::make_unique<engine::MeshInstance3D>();
    mi->set_mesh(std::move(mesh));
    mi->set_material_override(std::move(mat));
    mi->set_cast_shadow(false);
    // Not attached to anything yet: the caller owns the ridge and decides where it goes.
    return mi;
}

} // namespace orvel

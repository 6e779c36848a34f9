// WorldDetails: the yard's dressing.
//
// Sections: amounts; own pieces; road paint; stains; pipes; props; signs and lights.
#include "game/world/world_details.h"

#include "engine/core/math.h"
#include "engine/render/decal.h"
#include "engine/render/light_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"
#include "game/core/game.h"
#include "game/look/effects.h"
#include "game/look/pixel_tex.h"
#include "game/world/world.h"

#include <algorithm>
#include <cmath>

namespace orvel {

using engine::Color;
using glm::vec3;

namespace {

// These strengths go to PixelTex::emissive and set how bright a surface looks; the light falling
// around a sign or flood comes from a separate light with an energy of its own.
constexpr float SIGN_ENERGY = 3.0f, LED_ENERGY = 4.0f, LENS_ENERGY = 3.0f;
constexpr Color FLOOD_WARM{1.0f, 0.82f, 0.6f}, FLOOD_COLD{0.65f, 0.8f, 1.0f};
constexpr Color LED_GREEN{0.2f, 1.0f, 0.3f};

// Places a part given in a piece's own frame: at yaw 90 an offset of (0, 0, 0.4) becomes (0.4, 0,
// 0), so local +z points east.
vec3 turned(const vec3& offset, float yaw_deg) {
    return engine::basis_from_euler_degrees({0.0f, yaw_deg, 0.0f}) * offset;
}

// A mesh of the dressing's own, a direct child of the world, placed by a basis.
engine::MeshInstance3D* own_mesh(World& w, std::string name, std::shared_ptr<engine::Mesh> mesh,
                                 std::shared_ptr<engine::Material> material, const vec3& pos,
                                 const glm::mat3& basis) {
    // The world takes ownership in add(); the returned pointer is borrowed, for settings such as
    // the shadow flag. Only a mesh is made here, so nothing built this way collides.
    auto mi = std::make_unique<engine::MeshInstance3D>(std::move(name));
    mi->set_mesh(std::move(mesh));
    mi->set_material_override(std::move(material));
    mi->set_basis(basis);
    mi->set_position(pos);
    return w.add(std::move(mi));
}

// A glowing box of its own (signs, lenses), casting no shadow.
void glowing_box(World& w, std::string name, const vec3& pos, const vec3& size, const glm::mat3& basis,
                 const Color& color, float energy) {
    auto* mi = own_mesh(w, std::move(name), engine::BoxMesh::create(size), PixelTex::emissive(color, energy),
                        pos, basis);
    mi->set_cast_shadow(false);
}

} // namespace

// ---- amounts ----------------------------------------------------------------------------------

float WorldDetails::amount_for(int details) {
    // Out-of-range settings take the nearest entry: -1 gives 0.3 and 7 gives 1.5.
    static constexpr float AMOUNTS[] = {0.3f, 1.0f, 1.5f};
    return AMOUNTS[std::clamp(details, 0, 2)];
}

int WorldDetails::floor_stain_count(float amount, bool mobile_renderer) {
    // The cast drops the fraction: at the lowest setting 46 * 0.3 = 13.8 gives 13 stains, or 14 *
    // 0.3 = 4.2 gives 4 on the mobile renderer.
    return int((mobile_renderer ? 14.0f : 46.0f) * amount);
}

int WorldDetails::streak_count(float amount, bool mobile_renderer) {
    // On the mobile renderer the lowest setting gives 3 * 0.3 = 0.9, which truncates to 0; the
    // lower bound of 1 keeps a streak on each wall.
    return std::max(int((mobile_renderer ? 3.0f : 9.0f) * amount), 1);
}

// Runs once per world: a second call would add the pieces again, with both stain generators
// continuing from where they stopped. Of these steps only _props draws from the global generator.
void WorldDetails::build() {
    _road_paint();
    _stains();
    _pipes();
    _props();
    _signs_and_lights();
}

// ---- own pieces -------------------------------------------------------------------------------

void WorldDetails::_pipe(const vec3& a, const vec3& b, float radius, std::string_view palette) {
    // A run with coinciding ends is skipped before the division. The negated comparison also
    // rejects a NaN length, which a plain "length <= 1e-5f" would let through.
    const vec3 d = b - a;
    const float length = glm::length(d);
    if (!(length > 1e-5f)) return;
    const vec3 dir = d / length;
    // Looking along the pipe, then a quarter turn about x lays the cylinder's axis (its local y)
    // along the look.
    const vec3 up = std::abs(dir.y) >= 0.98f ? vec3(0.0f, 0.0f, -1.0f) : vec3(0.0f, 1.0f, 0.0f);
    // The look needs an up vector that is not parallel to dir, so a pipe within about 11 degrees
    // of vertical uses -z instead of y. A downpipe with dir (0, 1, 0) takes that case.
    const glm::mat3 look = engine::basis_looking_at(dir, up);
    // The columns are the look's right, the pipe's direction and the look's up. In this order they
    // stay right-handed, so the mesh is turned and not mirrored.
    const glm::mat3 basis = engine::basis_from_axes(look[0], dir, look[1]);
    own_mesh(w, "Pipe",
             engine::CylinderMesh::create(
                 {.top_radius = radius, .bottom_radius = radius, .height = length, .radial_segments = 8}),
             w._mat(palette, false), (a + b) * 0.5f, basis);
}

// The cylinder is centred on its origin, so half of its 0.5 m height lifts it onto pos.
void WorldDetails::_cone(const vec3& pos) {
    own_mesh(w, "Cone",
             engine::CylinderMesh::create(
                 {.top_radius = 0.03f, .bottom_radius = 0.16f, .height = 0.5f, .radial_segments = 8}),
             w._mat("accent", false), pos + vec3(0.0f, 0.25f, 0.0f), glm::mat3(1.0f));
    // The plate is square, so a quarter turn covers all its distinct headings. The draw is global
    // and has to stay at one per cone, or later users of that generator would see other values.
    const float yaw = float(engine::randf() * 90.0);
    w.box(pos + vec3(0.0f, 0.02f, 0.0f), {0.4f, 0.04f, 0.4f}, "gun", {0.0f, yaw, 0.0f}, false);
}

void WorldDetails::_led(const vec3& pos, const Color& color) {
    // The cube keeps the world's axes whatever it is mounted on, so callers turn only its
    // position.
    auto* mi = own_mesh(w, "Led", engine::BoxMesh::create(vec3(0.05f)), PixelTex::emissive(color, LED_ENERGY),
                        pos, glm::mat3(1.0f));
    mi->set_cast_shadow(false);
}

void WorldDetails::_pallet_stack(const vec3& pos, float yaw, int layers, bool with_box) {
    for (int i = 0; i < layers; ++i) {
        // One global draw per layer, taken from the bottom up. These turns are part of the
        // collision, so changing a layer count or adding a draw before this one changes the solid
        // level for whatever is built after it.
        const float turn = yaw + float(engine::randf_range(-4.0, 4.0));
        w.box(pos + vec3(0.0f, 0.075f + 0.15f * float(i), 0.0f), {1.2f, 0.15f, 1.0f}, "crate",
              {0.0f, turn, 0.0f});
    }
    // The box's extra 6 degrees are fixed, so asking for a box does not change the number of
    // draws.
    if (with_box)
        w.box(pos + vec3(0.0f, 0.15f * float(layers) + 0.4f, 0.0f), {1.0f, 0.8f, 0.85f}, "barrier",
              {0.0f, yaw + 6.0f, 0.0f});
}

// ---- road paint -------------------------------------------------------------------------------

void WorldDetails::_road_paint() {
    // Dashes 2 m long with 2 m between them: z = 40 paints 38 to 40, z = 36 paints 34 to 36, and
    // the last paints 18 to 20. That last one passes between two stripes of the crossing below, so
    // the paints do not overlap.
    for (int z = 40; z > 19; z -= 4)
        w.box({0.0f, 0.03f, float(z) - 1.0f}, {0.15f, 0.01f, 2.0f}, "paint_yellow", vec3(0.0f), false);
    // The same rhythm along x, from -18 to -16 for the first dash up to 14 to 16 for the last.
    for (int x = -18; x < 18; x += 4)
        w.box({float(x) + 1.0f, 0.03f, -16.0f}, {2.0f, 0.01f, 0.15f}, "paint_yellow", vec3(0.0f), false);
    // Six stripes 0.5 m wide, 1 m apart, centred on x = 0.
    for (int i = 0; i < 6; ++i)
        w.box({-2.5f + float(i), 0.03f, 19.6f}, {0.5f, 0.01f, 2.4f}, "paint_white", vec3(0.0f), false);
    for (int i = 0; i < 5; ++i)
        w.box({-12.0f, 0.03f, 30.0f - 3.0f * float(i)}, {4.5f, 0.01f, 0.12f}, "paint_white", vec3(0.0f),
              false);
    // In front of the south doors, at the same x as their exit signs. Centred 5 mm lower than the
    // other paint.
    for (float x : {-6.0f, 6.0f})
        w.box({x, 0.025f, -19.9f}, {3.4f, 0.01f, 1.6f}, "hazard", vec3(0.0f), false);
}

// ---- stains -----------------------------------------------------------------------------------

void WorldDetails::_stains() {
    // Without a current game the yard gets the middle setting and the full, non-mobile counts.
    const Game* g = Game::current();
    const float amount = amount_for(g ? g->details : 1);
    const bool phone = g && g->mobile_renderer();

    const int floor = floor_stain_count(amount, phone);
    for (int i = 0; i < floor; ++i) {
        // Each value is drawn in a statement of its own because C++ does not fix the order in
        // which call arguments are evaluated; drawn inside the call, x, z, alpha and size could
        // swap values between compilers.
        const float x = float(_stain_rng.randf_range(-39.0, 39.0));
        const float z = float(_stain_rng.randf_range(-39.0, 39.0));
        const float alpha = float(_stain_rng.randf_range(0.35, 0.65));
        const float size = float(_stain_rng.randf_range(0.8, 3.2));
        Effects::stain(&w, {x, 0.2f, z}, size, Color(0.03f, 0.028f, 0.025f, alpha), 0.0f, _turn_rng);
    }
    // Oil under the trucks and by the cabinet.
    for (const vec3& at : {vec3(-15.0f, 0.3f, 27.0f), vec3(16.0f, 0.3f, 31.0f), vec3(-20.0f, 0.3f, 7.0f)})
        Effects::stain(&w, at, 3.5f, Color(0.02f, 0.02f, 0.02f, 0.7f), 0.0f, _turn_rng);

    // Rust running down the outer wall's inner face from 0.3 m up: the decal turned so that it
    // projects (along its local -y) onto the wall of each side.
    const int n = streak_count(amount, phone);
    // Sides are built as the north wall and then turned: 0 is north, 1 west, 2 south and 3 east.
    for (int side = 0; side < 4; ++side) {
        const glm::mat3 t = engine::basis_from_euler_degrees({0.0f, 90.0f * float(side), 0.0f});
        // The quarter turn about x is applied first: it points local -y at the north wall and
        // stands local z upright. The yaw then carries that to the wall of this side.
        const glm::mat3 onto_wall = t * engine::basis_from_euler_degrees({90.0f, 0.0f, 0.0f});
        for (int i = 0; i < n; ++i) {
            // Spreads n streaks at a pitch of 81 / n, then shifts each by up to 2 m. With n = 9
            // they start at -36, -27 and so on to 36; with n = 1 the only streak is near -36.
            const float along =
                -36.0f + float(i) * 81.0f / float(n) + float(_stain_rng.randf_range(-2.0, 2.0));
            const float size = float(_stain_rng.randf_range(2.0, 4.0));
            const float tall = float(_stain_rng.randf_range(1.2, 2.4));
            // The centre rises with the height, so the lower edge stays at 0.3 m: a streak 2.4 m
            // tall is centred at 1.5 and ends at 2.7.
            const vec3 at = t * vec3(along, 0.3f + tall * 0.5f, -41.8f);
            engine::Decal* d =
                Effects::stain(&w, at, size, Color(0.18f, 0.11f, 0.07f, 0.45f), 0.0f, _turn_rng);
            // Replaces the size given to the stain call: local x is the width, y the projection
            // depth and z the height on the wall. At 0.4 m deep and centred at 41.8, the decal
            // reaches from 41.6 to 42.0.
            d->size = {size, 0.4f, tall};
            // Overwrites whatever turn the stain was given, as a streak has to hang straight down.
            d->set_basis(onto_wall);
        }
    }
}

// ---- pipes ------------------------------------------------------------------------------------

void WorldDetails::_pipes() {
    // Along the north and the west wall, on brackets.
    const std::pair<vec3, vec3> runs[] = {{{-40.0f, 0.0f, -41.3f}, {40.0f, 0.0f, -41.3f}},
                                          {{-41.3f, 0.0f, -40.0f}, {-41.3f, 0.0f, 40.0f}}};
    for (const auto& [a, b] : runs) {
        _pipe(a + vec3(0.0f, 4.7f, 0.0f), b + vec3(0.0f, 4.7f, 0.0f), 0.18f, "container_red");
        _pipe(a + vec3(0.0f, 5.25f, 0.0f), b + vec3(0.0f, 5.25f, 0.0f), 0.11f, "metal");
        // Both ends get a bracket, so 13 intervals make 14 brackets, about 6.15 m apart on an 80 m
        // run.
        for (int i = 0; i <= 13; ++i) {
            vec3 at = a + (b - a) * (float(i) / 13.0f);
            // Centred here, a 0.9 m bracket spans 4.5 to 5.4 and so backs both pipes, which
            // together reach from 4.52 to 5.36.
            at.y = 4.95f;
            w.box(at, {0.12f, 0.9f, 0.12f}, "gun", vec3(0.0f), false);
        }
    }
    // The rack east of the warehouse: the pipes rest on the arms' tops at 5.41 m.
    _pipe({12.25f, 5.63f, -30.0f}, {42.0f, 5.63f, -30.0f}, 0.22f, "siding");
    // Each pipe's height is the arm top plus its own radius: 5.41 + 0.22, 5.41 + 0.14 and 5.41 +
    // 0.1. A new radius needs a new height.
    _pipe({12.25f, 5.55f, -29.55f}, {42.0f, 5.55f, -29.55f}, 0.14f, "container_teal");
    _pipe({12.25f, 5.51f, -30.4f}, {42.0f, 5.51f, -30.4f}, 0.1f, "metal");
    for (float x : {18.0f, 26.0f, 34.0f}) {
        // Only the post collides; the arm and the pipes are passed through.
        w.box({x, 2.8f, -30.0f}, {0.3f, 5.6f, 0.3f}, "metal");
        w.box({x, 5.35f, -30.0f}, {0.26f, 0.12f, 1.4f}, "metal", vec3(0.0f), false);
    }
    // Downpipes from the roofs' edges, each on a shoe.
    for (const vec3& p : {vec3(-21.6f, 0.0f, -1.6f), vec3(-21.6f, 0.0f, 13.6f), vec3(-12.4f, 0.0f, -21.4f),
                          vec3(12.4f, 0.0f, -21.4f)}) {
        _pipe(p, p + vec3(0.0f, 7.3f, 0.0f), 0.07f, "metal");
        w.box(p + vec3(0.0f, 0.15f, 0.0f), {0.2f, 0.3f, 0.2f}, "metal", vec3(0.0f), false);
    }
    // Two feeds up the office's east wall.
    for (float z : {5.4f, 5.9f}) _pipe({-21.2f, 0.0f, z}, {-21.2f, 2.6f, z}, 0.06f, "container_red");
}

// ---- props ------------------------------------------------------------------------------------

void WorldDetails::_props() {
    // The four stacks take 4 + 6 + 3 + 5 = 18 global draws, ahead of the drums and the cones.
    // Reordering these calls hands the layers different turns.
    _pallet_stack({-10.5f, 0.0f, -18.5f}, 5.0f, 4, true);
    _pallet_stack({10.6f, 0.0f, -18.2f}, -12.0f, 6, false);
    _pallet_stack({-9.0f, 0.0f, -33.0f}, 0.0f, 3, true);
    _pallet_stack({9.5f, 0.0f, -24.0f}, 20.0f, 5, false);
    _forklift();

    // Bins, each a solid body under a lid.
    const std::pair<vec3, float> bins[] = {
        {{-17.0f, 0.0f, -39.6f}, 0.0f}, {{27.0f, 0.0f, -39.6f}, 0.0f}, {{-39.3f, 0.0f, 30.0f}, 90.0f}};
    for (const auto& [p, yaw] : bins) {
        // The solid body ends at 1.3 m, where the lid's underside begins; the lid overhangs it by
        // 5 cm on each side.
        w.box(p + vec3(0.0f, 0.65f, 0.0f), {2.2f, 1.3f, 1.3f}, "container_teal", {0.0f, yaw, 0.0f});
        w.box(p + vec3(0.0f, 1.33f, 0.0f), {2.3f, 0.06f, 1.4f}, "gun", {0.0f, yaw, 0.0f}, false);
    }

    // The electrical cabinet by the office, vents on its east face.
    w.box({-20.2f, 0.7f, 7.0f}, {1.0f, 1.4f, 2.0f}, "siding");
    // The cabinet's east face is at -20.2 + 0.5 = -19.7, so the vents at -19.68 stand just clear
    // of it instead of sharing its plane.
    for (int i = 0; i < 4; ++i)
        w.box({-19.68f, 0.5f + 0.22f * float(i), 7.0f}, {0.02f, 0.08f, 1.4f}, "gun", vec3(0.0f), false);
    _led({-19.68f, 1.25f, 6.3f}, LED_GREEN);

    // The yaw turns a box's local +z away from its wall: 0 faces south, 90 east, -90 west and 180
    // north.
    _wall_box({-2.5f, 1.5f, -20.65f}, 0.0f, LED_GREEN);
    _wall_box({9.0f, 1.5f, -20.65f}, 0.0f, Color(1.0f, 0.25f, 0.15f));
    _wall_box({-41.75f, 1.6f, 18.0f}, 90.0f, LED_GREEN);
    _wall_box({41.75f, 1.6f, -12.0f}, -90.0f, Color(1.0f, 0.7f, 0.2f));
    _wall_box({14.0f, 1.6f, 41.75f}, 180.0f, LED_GREEN);

    // Roof units on the warehouse and the office.
    for (const vec3& p : {vec3(-6.0f, 7.8f, -25.0f), vec3(6.0f, 7.8f, -31.0f), vec3(-2.0f, 7.8f, -31.0f),
                          vec3(-28.0f, 7.8f, 2.0f), vec3(-26.0f, 7.8f, 10.0f)}) {
        // The unit spans 7.4 to 8.2, and the plate above it starts at exactly 8.2.
        w.box(p, {1.6f, 0.8f, 1.2f}, "barrier", vec3(0.0f), false);
        w.box(p + vec3(0.0f, 0.41f, 0.0f), {1.0f, 0.02f, 0.9f}, "gun", vec3(0.0f), false);
    }

    for (const vec3& p : {vec3(5.0f, 0.0f, 30.0f), vec3(-28.0f, 0.0f, 32.0f), vec3(25.0f, 0.0f, -25.0f)})
        _drum(p);

    for (const vec3& p : {vec3(-1.0f, 0.0f, 22.4f), vec3(1.3f, 0.0f, 23.0f), vec3(7.6f, 0.0f, 18.8f),
                          vec3(-6.4f, 0.0f, 13.6f), vec3(18.5f, 0.0f, -1.0f), vec3(18.5f, 0.0f, 1.6f),
                          vec3(-17.6f, 0.0f, -11.5f)})
        _cone(p);
}

// Parts are given in the truck's own frame, with the forks towards local -z, and moved by at().
// Only the body box is solid.
void WorldDetails::_forklift() {
    const vec3 f(3.5f, 0.0f, -16.8f);
    constexpr float YAW = 30.0f;
    const vec3 rot(0.0f, YAW, 0.0f);
    auto at = [&](const vec3& offset) { return f + turned(offset, YAW); };
    w.box(at({0.0f, 0.525f, 0.0f}), {1.1f, 1.05f, 1.8f}, "paint_yellow", rot);
    w.box(at({0.0f, 1.45f, 0.3f}), {1.0f, 0.06f, 1.0f}, "gun", rot, false);
    // One sx places both sides, scaled for each part: roof posts at 0.45, mast at 0.7 * 0.45 =
    // 0.315 and forks at 0.6 * 0.45 = 0.27. The mast fills -1.0 to -0.9 along z, between the forks
    // and the body's front.
    for (float sx : {-0.45f, 0.45f}) {
        w.box(at({sx, 1.0f, 0.75f}), {0.06f, 0.9f, 0.06f}, "gun", rot, false);
        w.box(at({sx, 1.0f, -0.2f}), {0.06f, 0.9f, 0.06f}, "gun", rot, false);
        w.box(at({0.7f * sx, 1.3f, -0.95f}), {0.1f, 2.6f, 0.1f}, "gun", rot, false);
        w.box(at({0.6f * sx, 0.1f, -1.5f}), {0.12f, 0.06f, 1.0f}, "metal", rot, false);
    }
}

// pos is the centre of the box. The panel and the LED are offset along local +z so that they show
// in front of the 0.125 m half depth.
void WorldDetails::_wall_box(const vec3& pos, float yaw, const Color& led) {
    const vec3 rot(0.0f, yaw, 0.0f);
    w.box(pos, {0.7f, 0.9f, 0.25f}, "metal", rot, false);
    w.box(pos + turned({0.0f, 0.0f, 0.13f}, yaw), {0.6f, 0.8f, 0.02f}, "siding", rot, false);
    _led(pos + turned({0.22f, 0.32f, 0.15f}, yaw), led);
    // The conduit runs from the box's underside to the ground: for a centre at 1.5 m, from 1.05
    // down to 0.
    _pipe(pos - vec3(0.0f, 0.45f, 0.0f), {pos.x, 0.0f, pos.z}, 0.04f, "gun");
}

void WorldDetails::_drum(const vec3& p) {
    // The drum lies on its side; a hidden upright box is what a player walks against.
    const float turn = float(engine::randf() * engine::TAU);
    // Angles here are in radians. The quarter turn about z lays the cylinder's axis flat and the
    // drawn turn picks its heading.
    const glm::mat3 basis = engine::basis_from_euler({0.0f, turn, engine::PI * 0.5f});
    own_mesh(w, "Drum",
             engine::CylinderMesh::create(
                 {.top_radius = 0.6f, .bottom_radius = 0.6f, .height = 0.7f, .radial_segments = 10}),
             w._mat("crate", false), p + vec3(0.0f, 0.6f, 0.0f), basis);
    // The box ignores the drawn turn, so what a player touches is the same for any heading.
    w.box(p + vec3(0.0f, 0.55f, 0.0f), {0.9f, 1.1f, 0.9f}, "crate")->set_visible(false);
}

// ---- signs and lights -------------------------------------------------------------------------

void WorldDetails::_signs_and_lights() {
    // Exit signs over the warehouse's south doors and the office's ground-floor doors.
    const std::pair<vec3, float> signs[] = {{{-6.0f, 3.95f, -20.725f}, 0.0f},
                                            {{6.0f, 3.95f, -20.725f}, 0.0f},
                                            {{-21.725f, 3.15f, 4.0f}, 90.0f},
                                            {{-21.725f, 3.15f, 10.0f}, 90.0f}};
    for (const auto& [p, yaw] : signs) {
        glowing_box(w, "ExitSign", p, {0.5f, 0.18f, 0.05f},
                    engine::basis_from_euler_degrees({0.0f, yaw, 0.0f}), Color(0.2f, 1.0f, 0.45f),
                    SIGN_ENERGY);
        // The light sits 0.4 m out from the sign's face and 0.2 m below it: the sign at (-21.725,
        // 3.15, 4) gets its light at (-21.325, 2.95, 4).
        w._light(p + turned({0.0f, -0.2f, 0.4f}, yaw), Color(0.3f, 1.0f, 0.5f), 0.5f, 3.5f);
    }

    _flood({-30.0f, 6.4f, 41.4f}, {-20.0f, 0.0f, 25.0f}, FLOOD_WARM);
    _flood({30.0f, 6.4f, 41.4f}, {20.0f, 0.0f, 26.0f}, FLOOD_WARM);
    _flood({41.4f, 6.4f, 6.0f}, {28.0f, 0.0f, 4.0f}, FLOOD_COLD);
    _flood({41.4f, 6.4f, -20.0f}, {28.0f, 0.0f, -14.0f}, FLOOD_COLD);
    _flood({-30.0f, 6.4f, -41.4f}, {-24.0f, 0.0f, -26.0f}, FLOOD_WARM);

    // Among the containers and inside the warehouse.
    w.flicker_lights.push_back(w._light({29.0f, 2.4f, 9.0f}, Color(0.75f, 0.85f, 1.0f), 1.2f, 7.0f));
    // The list holds borrowed pointers to lights already added to the world.
    w.flicker_lights.push_back(w._light({-9.0f, 5.6f, -30.0f}, Color(0.85f, 0.9f, 1.0f), 1.0f, 9.0f));
    // Under the bridge.
    w._light({-13.5f, 3.0f, 0.0f}, Color(1.0f, 0.7f, 0.4f), 0.8f, 6.0f);
}

void WorldDetails::_flood(const vec3& pos, const vec3& target, const Color& color) {
    // target must differ from pos and must not lie straight below or above it, or the look has no
    // defined roll. The first flood is about 20.2 m from its target, well within FLOOD_RANGE.
    const vec3 aim = glm::normalize(target - pos);
    const glm::mat3 basis = engine::basis_looking_at(aim, {0.0f, 1.0f, 0.0f});

    auto light = std::make_unique<engine::SpotLight3D>();
    light->color = color;
    light->energy = FLOOD_ENERGY;
    light->range = FLOOD_RANGE;
    light->spot_angle = FLOOD_ANGLE;
    light->spot_angle_attenuation = FLOOD_ANGLE_ATTENUATION;
    light->shadow_enabled = false;
    light->set_basis(basis);
    light->set_position(pos);
    w.add(std::move(light));

    // The housing is placed by angles in degrees, so the look is turned back into Euler angles to
    // match the light's aim.
    const vec3 euler = engine::euler_from_basis(basis);
    w.box(pos, {0.6f, 0.35f, 0.35f}, "gun",
          {engine::rad_to_deg(euler.x), engine::rad_to_deg(euler.y), engine::rad_to_deg(euler.z)}, false);
    // The housing is 0.35 m deep, so its front is 0.175 m along the aim; the lens spans 0.18 to
    // 0.20 and stays just in front of it.
    glowing_box(w, "Lens", pos + aim * 0.19f, {0.5f, 0.28f, 0.02f}, basis, color, LENS_ENERGY);
}

} // namespace orvel

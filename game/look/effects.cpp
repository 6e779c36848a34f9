/*
 * Spawns effect nodes under a parent the caller gives, places them and leaves most of them to
 * remove themselves. Particle bursts free themselves through their finished signal; tracers, the
 * fireball, ring and flash, and stains with a lifetime end in a tween whose last step frees the
 * node. Bullet holes have no timer: one list shared by all parents keeps the newest and frees the
 * oldest. Common meshes and materials are made once in shared(), while each tracer fades a copy of
 * the shared material. Calls with a null parent do nothing.
 */
#include "game/look/effects.h"

#include "engine/core/math.h"
#include "engine/core/random.h"
#include "engine/render/cpu_particles_3d.h"
#include "engine/render/decal.h"
#include "engine/render/image.h"
#include "engine/render/light_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"
#include "engine/render/texture.h"
#include "engine/scene/tween.h"
#include "game/look/pixel_tex.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace orvel {

using engine::Color;
using engine::Ease;
using engine::Trans;

namespace {

constexpr int BLOB_SIZE = 32;
constexpr uint32_t BLOB_NOISE_SEED = 4;
constexpr double BLOB_NOISE_FREQUENCY = 0.12;

// Made at the first effect and kept for the run.
struct Shared {
    std::shared_ptr<engine::QuadMesh> hole_mesh;
    std::shared_ptr<engine::BoxMesh> spark_mesh;
    std::shared_ptr<engine::StandardMaterial3D> tracer_material;
    // Weak references, as a hole can be freed together with its parent; the list counts holes and
    // does not own them.
    std::deque<engine::WeakRef<engine::MeshInstance3D>> holes; // oldest first
};

Shared& shared() {
    static Shared s = [] {
        Shared n;
        auto hole = engine::StandardMaterial3D::create();
        hole->albedo_color = Color(0.04f, 0.04f, 0.045f);
        hole->roughness = 1.0f;
        n.hole_mesh = engine::QuadMesh::create({0.07f, 0.07f});
        n.hole_mesh->set_material(hole);
        n.spark_mesh = engine::BoxMesh::create(glm::vec3(0.025f));
        n.tracer_material = PixelTex::emissive(Effects::TRACER_COLOR, 4.0f);
        n.tracer_material->transparency = engine::Transparency::AlphaBlend;
        // Two centimetres are under a pixel from a few metres on (and sooner at reduced render
        // scales): the streak is widened as it is drawn so it never breaks into dashes.
        n.tracer_material->min_line_width = 1.0f;
        return n;
    }();
    return s;
}

// Smooth 2D gradient noise in [-1, 1]: a seeded hash picks one of eight gradients at each lattice
// point, blended with a quintic fade. Table gradients and plain arithmetic keep the values the same
// on every machine (no trigonometry from the platform's maths library).
double gradient_noise(uint32_t seed, double x, double y) {
    static constexpr double D = 0.70710678118654752;
    static constexpr double GRADS[8][2] = {{1, 0}, {-1, 0}, {0, 1},  {0, -1},
                                           {D, D}, {-D, D}, {D, -D}, {-D, -D}};
    const double fx = std::floor(x), fy = std::floor(y);
    const int x0 = int(fx), y0 = int(fy);
    const double tx = x - fx, ty = y - fy;
    auto dot_grad = [seed](int ix, int iy, double dx, double dy) {
        uint32_t h = engine::hash_u32(uint32_t(ix) * 0x8da6b343u ^
                                      engine::hash_u32(uint32_t(iy) + seed * 0x9e3779b9u));
        const double* g = GRADS[h & 7u];
        return g[0] * dx + g[1] * dy;
    };
    // Goes from 0 to 1 with slope 0 at both ends (0.5 stays 0.5), so neighbouring cells join
    // without a visible crease.
    auto fade = [](double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); };
    const double n00 = dot_grad(x0, y0, tx, ty), n10 = dot_grad(x0 + 1, y0, tx - 1.0, ty);
    const double n01 = dot_grad(x0, y0 + 1, tx, ty - 1.0), n11 = dot_grad(x0 + 1, y0 + 1, tx - 1.0, ty - 1.0);
    const double u = fade(tx), v = fade(ty);
    const double a = n00 + (n10 - n00) * u, b = n01 + (n11 - n01) * u;
    // Gradient noise of unit gradients stays within +-sqrt(1/2): stretch it to +-1.
    return std::clamp((a + (b - a) * v) * 1.4142135623730951, -1.0, 1.0);
}

// A float a tween drives through a getter and setter on a material the lambdas keep alive.
engine::TweenTarget<float> albedo_alpha(std::shared_ptr<engine::StandardMaterial3D> m) {
    return {[m] { return m->albedo_color.a; }, [m](const float& a) { m->albedo_color.a = a; }};
}

engine::TweenTarget<float> modulate_alpha(engine::Decal* decal) {
    // Unlike the material above, which its lambdas keep alive, a node can be freed early, so the
    // decal is reached through a weak reference and a dead one reads as 0.
    engine::WeakRef<engine::Decal> ref(decal);
    return {[ref] { return ref ? ref->modulate.a : 0.0f; },
            [ref](const float& a) {
                if (auto* d = ref.get()) d->modulate.a = a;
            }};
}

// Call this last on a tween: the callback is added behind the steps already there, so the node
// goes only after its fade.
void free_with(engine::Tween* t, engine::Node* node) {
    engine::WeakRef<engine::Node> ref(node);
    t->tween_callback([ref] {
        if (auto* n = ref.get()) n->queue_free();
    });
}

// A glowing, see-through material for the fireball and the ring.
std::shared_ptr<engine::StandardMaterial3D> glow_alpha(const Color& c, float energy) {
    auto m = PixelTex::emissive(c, energy);
    m->transparency = engine::Transparency::AlphaBlend;
    return m;
}

// Returns a burst that is not ready yet: callers set mesh, amount and motion, place it and call
// restart() last. By default particles leave along -z, the axis facing() turns towards its
// argument. Once the single shot has finished the node frees itself, so the pointer must not be
// kept.
engine::CPUParticles3D* add_burst(engine::Node* parent, std::string name) {
    auto* p = parent->add_new<engine::CPUParticles3D>(std::move(name));
    p->one_shot = true;
    p->local_coords = false;
    p->cast_shadow = false;
    p->direction = {0, 0, -1};
    p->finished.connect(p, [p] { p->queue_free(); });
    return p;
}

} // namespace

glm::mat3 Effects::facing(const glm::vec3& direction) {
    const glm::vec3 d = engine::safe_normalize(direction);
    if (d == glm::vec3(0.0f)) return glm::mat3(1.0f);
    // An up vector parallel to the direction would leave the basis undefined, so within about 8
    // degrees of vertical (cos 8.1 = 0.99) -z takes over as up.
    const glm::vec3 up = std::fabs(d.y) >= 0.99f ? glm::vec3(0, 0, -1) : glm::vec3(0, 1, 0);
    return engine::basis_looking_at(d, up);
}

void Effects::bullet_hole(engine::Node* parent, const glm::vec3& position, const glm::vec3& normal) {
    if (!parent) return;
    Shared& s = shared();
    auto* hole = parent->add_new<engine::MeshInstance3D>("BulletHole");
    hole->set_mesh(s.hole_mesh);
    hole->set_cast_shadow(false);
    // The quad shows its +z face: looking into the surface turns that face out along the normal.
    const glm::vec3 n = engine::safe_normalize(normal);
    // Lifted 5 mm off the surface, since a quad in the same plane would flicker against it.
    hole->set_global_transform({facing(-n), position + n * 0.005f});

    // Holes already gone are dropped first, so that they do not take up places and push out holes
    // that still exist.
    std::erase_if(s.holes, [](const auto& h) { return !h.is_valid(); });
    s.holes.push_back(hole);
    while (int(s.holes.size()) > MAX_HOLES) {
        if (auto* old = s.holes.front().get()) old->free();
        s.holes.pop_front();
    }
}

void Effects::sparks(engine::Node* parent, const glm::vec3& position, const glm::vec3& normal,
                     const Color& color, int amount) {
    if (!parent || amount < 1) return;
    Shared& s = shared();
    auto* p = add_burst(parent, "Sparks");
    p->mesh = s.spark_mesh;
    p->material_override = PixelTex::emissive(color, 2.0f);
    p->amount = amount;
    p->explosiveness = 1.0f;
    // In 0.35 s a spark at the top speed of 5 flies at most about 1.75 m, while gravity pulls it
    // down by 0.5 * 12 * 0.35 * 0.35 = about 0.74 m.
    p->lifetime = 0.35f;
    p->spread = 40.0f;
    p->initial_velocity_min = 2.0f;
    p->initial_velocity_max = 5.0f;
    p->gravity = {0, -12.0f, 0};
    p->scale_min = 0.6f;
    p->scale_max = 1.4f;
    p->set_global_transform({facing(normal), position});
    p->restart();
}

void Effects::tracer(engine::Node* parent, const glm::vec3& from, const glm::vec3& to, const Color& color) {
    if (!parent) return;
    const float length = glm::length(to - from);
    // A shot of exactly the minimum length still counts when float rounding leaves it a hair short.
    if (!(length >= TRACER_MIN_LENGTH - 1e-5f)) return;
    // A copy per shot, because the tween fades this material's alpha and a shared one would fade
    // every tracer in flight.
    auto mat = shared().tracer_material->copy();
    mat->albedo_color = color;
    mat->emission = color;
    auto* t = parent->add_new<engine::MeshInstance3D>("Tracer");
    t->set_mesh(engine::BoxMesh::create({0.02f, 0.02f, length}));
    t->set_material_override(mat);
    t->set_cast_shadow(false);
    // The box is as long as the shot along z and sits at the midpoint, so turning -z towards the
    // target makes its two ends meet from and to.
    t->set_global_transform({facing(to - from), (from + to) * 0.5f});
    if (engine::Tween* tw = t->create_tween()) {
        tw->tween_property(albedo_alpha(mat), 0.0f, 0.08).set_trans(Trans::Linear);
        free_with(tw, t);
    }
}

void Effects::explosion(engine::Node* parent, const glm::vec3& position, float radius) {
    if (!parent) return;
    const glm::vec3 up(0, 1, 0);
    sparks(parent, position, up, Color(1.0f, 0.6f, 0.2f), 60);
    sparks(parent, position, up, Color(1.0f, 0.85f, 0.4f), 36);

    // Fireball: grows quickly while it fades.
    {
        auto mat = glow_alpha(Color(1.0f, 0.62f, 0.25f), 6.0f);
        auto* ball = parent->add_new<engine::MeshInstance3D>("Fireball");
        ball->set_mesh(
            engine::SphereMesh::create({.radius = 1.0f, .height = 2.0f, .radial_segments = 10, .rings = 6}));
        ball->set_material_override(mat);
        ball->set_cast_shadow(false);
        ball->set_global_position(position);
        ball->set_scale(glm::vec3(0.3f));
        if (engine::Tween* tw = ball->create_tween()) {
            // The sphere has radius 1, so the scale is its size in metres: a blast radius of 6
            // swells it from 0.3 to 2.1. Growth takes 0.25 s and the parallel fade 0.3 s, so it is
            // fully grown just before it vanishes.
            tw->tween_property(engine::tween_scale(ball), glm::vec3(radius * 0.35f), 0.25)
                .set_trans(Trans::Cubic)
                .set_ease(Ease::Out);
            tw->parallel()->tween_property(albedo_alpha(mat), 0.0f, 0.3).set_trans(Trans::Linear);
            free_with(tw, ball);
        }
    }
    // Ring: a flat shock wave spreading along the ground.
    {
        auto mat = glow_alpha(Color(1.0f, 0.8f, 0.55f), 2.0f);
        auto* ring = parent->add_new<engine::MeshInstance3D>("Ring");
        ring->set_mesh(engine::TorusMesh::create(
            {.inner_radius = 0.9f, .outer_radius = 1.0f, .rings = 32, .ring_segments = 4}));
        ring->set_material_override(mat);
        ring->set_cast_shadow(false);
        ring->set_global_position(position + glm::vec3(0, 0.1f, 0));
        ring->set_scale({0.5f, 0.3f, 0.5f});
        if (engine::Tween* tw = ring->create_tween()) {
            // The outer radius of the torus is 1, so scaling by radius stops the ring at the blast
            // radius just as its fade ends.
            tw->tween_property(engine::tween_scale(ring), glm::vec3(radius, 0.6f, radius), 0.35)
                .set_trans(Trans::Quad)
                .set_ease(Ease::Out);
            tw->parallel()->tween_property(albedo_alpha(mat), 0.0f, 0.35).set_trans(Trans::Linear);
            free_with(tw, ring);
        }
    }
    // Smoke: big grey cubes that drift up slowly and thin out.
    {
        auto mat = engine::StandardMaterial3D::create();
        mat->albedo_color = Color(0.22f, 0.21f, 0.2f, 0.75f);
        mat->transparency = engine::Transparency::AlphaBlend;
        auto* smoke = add_burst(parent, "Smoke");
        smoke->mesh = engine::BoxMesh::create(glm::vec3(0.5f));
        smoke->material_override = mat;
        smoke->amount = 28;
        smoke->explosiveness = 0.9f;
        smoke->lifetime = 1.6f;
        smoke->direction = {0, 1, 0};
        smoke->spread = 70.0f;
        smoke->initial_velocity_min = 1.0f;
        smoke->initial_velocity_max = 3.5f;
        // Gravity points up here, so smoke keeps rising while damping eats its first speed.
        smoke->gravity = {0, 0.6f, 0};
        smoke->damping_min = 1.5f;
        smoke->damping_max = 2.5f;
        smoke->scale_min = 0.6f;
        smoke->scale_max = 1.6f;
        smoke->color_ramp = {{0.0f, Color(0.3f, 0.28f, 0.26f, 0.8f)},
                             {1.0f, Color(0.3f, 0.28f, 0.26f, 0.0f)}};
        smoke->set_global_position(position);
        smoke->restart();
    }
    // Flash: lights up the surroundings for a moment.
    {
        auto* light = parent->add_new<engine::OmniLight3D>();
        light->set_name("Flash");
        light->color = Color(1.0f, 0.6f, 0.3f);
        light->energy = 10.0f;
        light->range = radius * 2.0f;
        light->set_global_position(position + glm::vec3(0, 0.5f, 0));
        if (engine::Tween* tw = light->create_tween()) {
            tw->tween_property(engine::tween_float(light, &light->energy), 0.0f, 0.35)
                .set_trans(Trans::Linear);
            free_with(tw, light);
        }
    }
    // The scorch mark outlasts the rest of the blast: 30 s at full strength, then the 3 s fade in
    // stain().
    stain(parent, position - glm::vec3(0, 0.1f, 0), radius * 0.45f, Color(0.05f, 0.045f, 0.04f, 0.85f),
          30.0f);
}

engine::Decal* Effects::stain(engine::Node* parent, const glm::vec3& position, float size, const Color& color,
                              float life) {
    return stain(parent, position, size, color, life, engine::global_rng());
}

// Takes one number from turn per stain, and none when the parent is null, so a caller passing its
// own seeded generator can get the same turns again. The tree owns the returned decal: with a life
// above 0 it is freed about 3 s after that time, so do not hold the bare pointer longer.
engine::Decal* Effects::stain(engine::Node* parent, const glm::vec3& position, float size, const Color& color,
                              float life, engine::Rng& turn) {
    if (!parent) return nullptr;
    auto* d = parent->add_new<engine::Decal>("Stain");
    d->texture_albedo = blob_texture();
    d->modulate = color;
    d->size = {size, 0.6f, size};
    d->cull_mask = 1u; // level geometry
    d->normal_fade = 0.6f;
    d->set_global_position(position);
    d->rotate_y(float(turn.randf() * engine::TAU));
    // A life of 0 or less makes no tween, and the stain stays until its parent or the caller frees
    // it.
    if (life > 0.0f) {
        if (engine::Tween* tw = d->create_tween()) {
            tw->tween_interval(life);
            tw->tween_property(modulate_alpha(d), 0.0f, 3.0).set_trans(Trans::Linear);
            free_with(tw, d);
        }
    }
    return d;
}

std::shared_ptr<engine::Texture> Effects::blob_texture() {
    static const std::shared_ptr<engine::Texture> tex = [] {
        auto img = engine::Image::create(BLOB_SIZE, BLOB_SIZE, engine::ImageFormat::RGBA8);
        const double half = BLOB_SIZE / 2.0;
        for (int y = 0; y < BLOB_SIZE; ++y)
            for (int x = 0; x < BLOB_SIZE; ++x) {
                // Measured from pixel centres, -15.5 to 15.5, so the blob is symmetric before
                // noise is added.
                const double dx = x + 0.5 - half, dy = y + 0.5 - half;
                const double d = std::sqrt(dx * dx + dy * dy) / half;
                const double n =
                    gradient_noise(BLOB_NOISE_SEED, x * BLOB_NOISE_FREQUENCY, y * BLOB_NOISE_FREQUENCY);
                // Without noise the blob is solid up to d = 0.45 and partly clear up to 0.65;
                // noise of +-1 shifts both limits by 0.55, which frays the outline. The corner
                // pixels, at d = 1.37, would need noise above 1.3 and so stay clear.
                const double v = 1.0 - d + 0.55 * n;
                const uint8_t a = v > 0.55 ? 255 : v > 0.35 ? 140 : 0; // 140 / 255 = 0.55
                img->set_pixel_rgba8(x, y, 255, 255, 255, a);
            }
        return engine::Texture::create(img, engine::TextureFilter::Linear, false);
    }();
    return tex;
}

} // namespace orvel

// Enemy: the server's kill -- the corpse, the dropped gun, the fall search, the thud, the timeline
// that folds the limbs, fades the soldier and frees it.
//
// Every later step holds weak handles only: the match client may free the puppet (the corpse goes
// with it), anything may free the level, and each timer or tween then finds its objects gone.
//
//   1. The kill
//   2. The corpse and its pushes
//   3. The dropped gun
//   4. The fall search
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/physics_space.h"
#include "engine/physics/rigid_body_3d.h"
#include "engine/physics/shape.h"
#include "engine/render/light_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/tween.h"
#include "engine/ui/label_3d.h"
#include "game/core/game_tables.h"
#include "game/player/enemy.h"
#include "game/sfx/sfx.h"

#include <cmath>

namespace orvel {

using engine::RigidBody3D;
using engine::Transform3D;
using engine::WeakRef;
using glm::mat3;
using glm::vec3;

namespace {

constexpr vec3 UP{0.0f, 1.0f, 0.0f};
constexpr uint32_t DEBRIS_MASK = GameTables::LAYER_WORLD | GameTables::LAYER_DEBRIS;
constexpr float THUD_SPIN = 1.2f;     // rad/s a corpse must turn at for its contact to thud
constexpr double GUN_LIFE = 6.5;      // seconds a dropped gun lies before it shrinks away
constexpr double GUN_SHRINK = 0.4;    // seconds
constexpr double GUN_EXCEPTION = 0.5; // seconds the corpse and its gun pass through each other
constexpr float MIN_GUN_BOX_SIDE = 0.012f;
constexpr float MIN_GUN_MESH = 0.02f; // metres of diagonal below which a mesh gets no box

engine::PhysicsSpace* space_of(const engine::Node3D* node) {
    engine::World3D* world = node ? node->world_3d() : nullptr;
    return world ? &world->ext<engine::PhysicsSpace>() : nullptr;
}

vec3 horizontal_unit(const vec3& v) {
    const vec3 h(v.x, 0.0f, v.z);
    return glm::length(h) >= 0.01f ? glm::normalize(h) : vec3(0.0f);
}

} // namespace

// --- 1. The kill ---

void Enemy::net_die(const glm::vec3& dir, bool headshot) {
    // A soldier taken out of the tree has no level to fall in; the match client never kills one.
    if (state == State::DEAD || !_built || !is_inside_tree()) return;
    _die(dir, headshot);
}

void Enemy::_die(const glm::vec3& dir_in, bool headshot) {
    const vec3 dir = std::isfinite(dir_in.x + dir_in.y + dir_in.z) ? dir_in : vec3(0.0f);
    state = State::DEAD;
    // Rays and swings pass through from now on.
    set_collision_layer(0);
    set_collision_mask(GameTables::LAYER_WORLD);
    set_velocity(vec3(0.0f));
    if (_flash) _flash->hide();
    if (_flash_light) _flash_light->energy = 0.0f;
    for (const auto& m : _materials) m->emission_enabled = false;
    _death_origin = global_position();

    RigidBody3D* gun = drops_gun && _weapon_shown() ? _drop_rifle(dir) : nullptr;
    if (_rifle) _rifle->hide();
    // Limp arms.
    for (int arm = 0; arm < 2; ++arm) {
        const float side = arm == 0 ? 1.0f : -1.0f;
        const vec3 shoulder = _shoulder(arm);
        _pose_arm(arm, shoulder, shoulder + vec3(0.08f * side, -0.58f, 0.08f), {side, 0.0f, -1.0f});
    }

    vec3 fall = horizontal_unit(dir);
    if (fall == vec3(0.0f)) fall = horizontal_unit(forward());
    if (fall == vec3(0.0f)) fall = {0.0f, 0.0f, -1.0f};
    if (engine::PhysicsSpace* space = space_of(this)) fall = _fall_direction(*space, _death_origin, fall);

    RigidBody3D* corpse = _make_corpse(fall, headshot);
    if (corpse && gun) {
        corpse->add_collision_exception_with(gun);
        WeakRef<RigidBody3D> c(corpse), g(gun);
        tree()->create_timer(corpse, GUN_EXCEPTION,
                             [c, g] {
                                 if (c && g) c->remove_collision_exception_with(g.get());
                             },
                             {.process_always = true});
    }

    // The legs straighten under the falling body.
    for (size_t i = 0; i < 2; ++i) {
        const float side = i == 0 ? -1.0f : 1.0f;
        _legs[i]->set_transform(Transform3D(vec3(0.12f * side, 0.92f, 0.0f)));
        _knees[i]->set_transform(Transform3D(vec3(0.0f, -LEG_THIGH, 0.0f)));
        _boots[i]->set_position({0.12f * side, 0.05f, -0.04f});
    }
    _upper->set_position({0.0f, 0.92f, 0.0f});

    _death_timeline(corpse, headshot);

    // The parts ride the corpse now, which anyone may free: nothing here points at them any more.
    model = _upper = _chest = _head = _rifle = _muzzle = _back_model = nullptr;
    _legs = {};
    _knees = {};
    _boots = {};
    _arms = {};
    _flash = nullptr;
    _flash_light = nullptr;
    _tag = nullptr;
}

void Enemy::_death_timeline(engine::RigidBody3D* corpse, bool headshot) {
    engine::Rng& r = rng();
    engine::Tween* t = create_tween();
    t->tween_property(engine::tween_rotation(_upper),
                      vec3(headshot ? -0.35f : -0.18f, 0.0f, float(r.randf_range(-0.25, 0.25))), 0.09);
    if (headshot)
        t->parallel()->tween_property(engine::tween_rotation(_head),
                                      vec3(-0.7f, float(r.randf_range(-0.3, 0.3)), 0.2f), 0.09);
    t->tween_property(engine::tween_rotation_axis(_legs[0], 0), 0.35f, 0.16);
    t->parallel()->tween_property(engine::tween_rotation_axis(_legs[1], 0), -0.2f, 0.16);
    t->parallel()->tween_property(engine::tween_rotation_axis(_upper, 0), 0.3f, 0.16);
    t->tween_property(engine::tween_rotation_axis(_legs[0], 0), 0.08f, 0.4);
    t->parallel()->tween_property(engine::tween_rotation_axis(_legs[1], 0), -0.05f, 0.4);
    t->parallel()->tween_property(engine::tween_rotation_axis(_upper, 0), 0.05f, 0.4);
    t->tween_interval(4.5);

    // The fade: the soldier's own materials only (the visor and the tag stay lit to the end).
    const auto materials = _materials;
    WeakRef<RigidBody3D> c(corpse);
    t->tween_callback([c, materials] {
        if (c) c->set_freeze(true);
        for (const auto& m : materials) m->transparency = engine::Transparency::AlphaBlend;
    });
    t->tween_method<float>(
        [materials](const float& a) {
            for (const auto& m : materials) m->albedo_color.a = a;
        },
        1.0f, 0.0f, 1.0);
    WeakRef<Enemy> self(this);
    t->tween_callback([c, self] {
        if (c) c->queue_free();
        if (self) self->queue_free();
    });
}

// --- 2. The corpse and its pushes ---

engine::RigidBody3D* Enemy::_make_corpse(const glm::vec3& fall, bool headshot) {
    engine::Node* lvl = level ? level.get() : parent();
    if (!lvl || !lvl->is_inside_tree()) return nullptr;
    const float k = _scale;
    auto body = std::make_unique<RigidBody3D>("Corpse");
    body->set_collision_layer(GameTables::LAYER_DEBRIS);
    body->set_collision_mask(DEBRIS_MASK);
    body->set_mass(70.0f);
    body->set_continuous_collision_detection(true);
    body->set_angular_damp(1.5f);
    body->set_linear_damp(0.4f);
    body->set_friction(1.0f);
    body->set_bounce(0.05f);
    body->add_new<engine::CollisionShape3D>(engine::BoxShape::make(vec3(0.64f, 1.45f, 0.32f) * k), "Body")
        ->set_position({0.0f, 0.74f * k, 0.0f});
    body->add_new<engine::CollisionShape3D>(engine::BoxShape::make(vec3(0.3f) * k), "Head")
        ->set_position({0.0f, 1.62f * k, 0.0f});
    body->set_center_of_mass({0.0f, 0.95f * k, 0.0f});
    body->set_physics_interpolation_mode(engine::InterpolationMode::On);
    body->set_contact_monitor(true);
    body->set_max_contacts_reported(2);

    RigidBody3D* corpse = lvl->add(std::move(body));
    corpse->set_global_transform(Transform3D(engine::orthonormalized(global_transform().basis),
                                             global_position() + vec3(0.0f, 0.02f, 0.0f)));
    corpse->reset_physics_interpolation();
    _corpse = corpse;
    const vec3 at = model->position();
    model->reparent(corpse);
    model->set_position({at.x, 0.0f, at.z});

    // It topples toward the fall direction, with a little random spin about the vertical.
    corpse->set_linear_velocity(fall * (headshot ? 2.2f : 1.6f));
    corpse->set_angular_velocity(engine::safe_normalize(glm::cross(UP, fall)) * (headshot ? 3.2f : 2.4f) +
                                 UP * float(rng().randf_range(-0.6, 0.6)));

    // The thud: the first contact made while the body still turns fast, once per corpse. A touch
    // while it turns slowly (a soldier that slid to a stop against a wall) does not count and does
    // not use the thud up.
    WeakRef<RigidBody3D> c(corpse);
    WeakRef<engine::Node> where(lvl);
    auto thudded = std::make_shared<bool>(false);
    corpse->body_entered.connect(corpse, [c, where, thudded](engine::Node*) {
        if (*thudded || !c || glm::length(c->angular_velocity()) <= THUD_SPIN) return;
        *thudded = true;
        if (Sfx* sfx = Sfx::current(); sfx && where)
            sfx->play_at(Sound::Thud, c->global_position(), where.get(), -2.0f);
    });

    // A soldier left standing against a wall is pushed over, at 1 s and again at 2 s.
    const vec3 feet = _death_origin;
    for (double when : {1.0, 2.0})
        corpse->tree()->create_timer(
            corpse, when,
            [c, feet, fall] {
                RigidBody3D* body = c.get();
                if (!body) return;
                const vec3 up = engine::safe_normalize(body->global_transform().basis[1]);
                if (up.y < 0.3f) return; // already down
                vec3 d(up.x, 0.0f, up.z);
                d = glm::length(d) > 0.05f ? glm::normalize(d) : fall;
                if (engine::PhysicsSpace* space = space_of(body)) d = _fall_direction(*space, feet, d);
                body->set_sleeping(false);
                body->set_angular_velocity(engine::safe_normalize(glm::cross(UP, d)) * 3.0f);
                body->set_linear_velocity(body->linear_velocity() + d * 0.8f);
            },
            {.process_always = true});
    return corpse;
}

// --- 3. The dropped gun ---

engine::RigidBody3D* Enemy::_drop_rifle(const glm::vec3& dir) {
    engine::Node* lvl = level.get();
    if (!lvl || !lvl->is_inside_tree() || !_rifle) return nullptr;
    // A fresh instance in the weapon's own look.
    std::unique_ptr<engine::Node3D> gun_model = _weapon_model(_rifle->get_meta("gun").as_string(), false);
    if (!gun_model) return nullptr;
    auto body = std::make_unique<RigidBody3D>("DroppedGun");
    body->set_collision_layer(GameTables::LAYER_DEBRIS);
    body->set_collision_mask(DEBRIS_MASK);
    body->set_mass(3.0f);
    body->set_continuous_collision_detection(true);
    body->set_angular_damp(0.8f);
    body->set_friction(0.8f);
    body->set_bounce(0.15f);

    // One box per mesh, its scale baked into the box's size.
    auto visit = [&](auto&& self, const engine::Node* n, const Transform3D& to_body) -> void {
        for (const auto& child : n->children()) {
            const auto* c3 = dynamic_cast<const engine::Node3D*>(child.get());
            const Transform3D xf = c3 ? to_body * c3->transform() : to_body;
            if (const auto* mi = dynamic_cast<const engine::MeshInstance3D*>(child.get()); mi && mi->mesh()) {
                const engine::Aabb box = mi->aabb();
                if (glm::length(box.size) >= MIN_GUN_MESH) {
                    const vec3 size =
                        glm::max(box.size * engine::basis_scale(xf.basis), vec3(MIN_GUN_BOX_SIDE));
                    auto* shape = body->add_new<engine::CollisionShape3D>(engine::BoxShape::make(size));
                    shape->set_transform(
                        Transform3D(engine::orthonormalized(xf.basis), xf.xform(box.center())));
                }
            }
            self(self, child.get(), xf);
        }
    };
    visit(visit, gun_model.get(), gun_model->transform());
    engine::Node3D* shown = body->add(std::move(gun_model));
    body->set_physics_interpolation_mode(engine::InterpolationMode::On);

    // Exactly where the held model was, without its hold's scale.
    Transform3D at = _rifle->global_transform();
    at.basis = engine::orthonormalized(at.basis);
    RigidBody3D* gun = lvl->add(std::move(body));
    gun->set_global_transform(at);
    gun->reset_physics_interpolation();
    gun->set_linear_velocity(dir * 2.0f + vec3(0.0f, 1.6f, 0.0f));
    engine::Rng& r = rng();
    gun->set_angular_velocity(
        {float(r.randf_range(-6.0, 6.0)), float(r.randf_range(-4.0, 4.0)), float(r.randf_range(-6.0, 6.0))});

    // It lies a while, then shrinks away; the timeline lives on the gun, not on the soldier.
    engine::Tween* t = gun->create_tween();
    t->tween_interval(GUN_LIFE);
    WeakRef<RigidBody3D> g(gun);
    t->tween_callback([g] {
        if (g) g->set_freeze(true);
    });
    t->tween_property(engine::tween_scale(shown), shown->scale() * 0.01f, GUN_SHRINK);
    t->tween_callback([g] {
        if (g) g->queue_free();
    });
    return gun;
}

// --- 4. The fall search ---

glm::vec3 Enemy::_fall_direction(engine::PhysicsSpace& space, const glm::vec3& feet, const glm::vec3& want) {
    static constexpr float TURNS[] = {0.0f,       engine::PI * 0.5f,  -engine::PI * 0.5f,
                                      engine::PI, engine::PI * 0.25f, -engine::PI * 0.25f};
    const vec3 from = feet + vec3(0.0f, 1.1f, 0.0f);
    vec3 best = want;
    float best_room = -1.0f;
    for (float turn : TURNS) {
        const vec3 d = engine::rotate_about(want, UP, turn);
        const auto hit =
            space.intersect_ray({.from = from, .to = from + d * 1.9f, .mask = GameTables::LAYER_WORLD});
        const float room = hit ? hit->distance : 1.9f;
        if (room >= 1.8f) return d;
        if (room > best_room) {
            best_room = room;
            best = d;
        }
    }
    return best;
}

} // namespace orvel

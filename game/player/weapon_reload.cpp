// Weapon: reloads — the magazine reload (the old magazine dropped into the world, a fresh one in,
// the gun charged when it was empty), the shell-by-shell reload that a shot may end, cancelling,
// the progress the HUD draws, and the dropped magazines.
//
// The counts change only as rounds go in: at the end of a magazine reload, from the counts as they
// stand then (the server may have synced them meanwhile), and shell by shell. No count goes below
// 0 and a magazine never takes more than its size, whatever a sync did during the reload.
#include "engine/core/random.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/rigid_body_3d.h"
#include "engine/physics/shape.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/scene/viewport.h"
#include "game/core/game_tables.h"
#include "game/player/weapon.h"

#include <algorithm>
#include <optional>

namespace orvel {

namespace {

using engine::Node3D;
using engine::Transform3D;
using glm::vec3;

constexpr double EMPTY_EXTRA = 0.4;              // seconds a magazine reload from empty adds
constexpr vec3 TILT_POS{-0.04f, -0.03f, -0.06f}; // the inner gun node while reloading
constexpr vec3 PUSH_EMPTY{0.0f, -1.3f, 0.1f};    // m/s of a magazine dropped from empty
constexpr vec3 PUSH_LEFT{-0.5f, -0.9f, 0.3f};    // and of one with rounds left
constexpr double MAG_TO_WORLD = 0.25;            // seconds before a dropped magazine joins the world
constexpr float MAG_MASS = 0.4f;                 // kg
constexpr float MIN_BOX_SIDE = 0.01f;            // metres

// A tween of a node's whole local transform toward `to`, from wherever it stands when its step
// starts (the rotation slerped).
engine::TweenTarget<float> transform_toward(Node3D* node, Transform3D to) {
    auto from = std::make_shared<Transform3D>();
    engine::WeakRef<Node3D> w(node);
    return {[w, from] {
                if (Node3D* n = w.get()) *from = n->transform();
                return 0.0f;
            },
            [w, from, to](const float& u) {
                if (Node3D* n = w.get()) n->set_transform(u >= 1.0f ? to : from->interpolate_with(to, u));
            }};
}

// A copy of a model part and its meshes (the parts of a loaded model are plain 3D nodes and meshes).
std::unique_ptr<Node3D> copy_part(const Node3D& src) {
    std::unique_ptr<Node3D> out;
    if (const auto* mi = dynamic_cast<const engine::MeshInstance3D*>(&src)) {
        auto m = std::make_unique<engine::MeshInstance3D>(src.name());
        m->set_mesh(mi->mesh());
        m->set_material_override(mi->material_override());
        for (size_t i = 0; i < mi->surface_override_material_count(); ++i)
            m->set_surface_override_material(i, mi->surface_override_material(i));
        m->set_layers(mi->layers());
        m->set_cast_shadow(mi->cast_shadow());
        out = std::move(m);
    } else {
        out = std::make_unique<Node3D>(src.name());
    }
    out->set_transform(src.transform());
    out->set_visible(src.is_visible());
    for (const auto& c : src.children())
        if (const auto* c3 = dynamic_cast<const Node3D*>(c.get())) out->add(copy_part(*c3));
    return out;
}

// Bounds of every mesh below `n` (n included), in the space that `to_space` maps n into.
void mesh_bounds(const engine::Node* n, const Transform3D& to_space, std::optional<engine::Aabb>& box) {
    if (const auto* mi = dynamic_cast<const engine::MeshInstance3D*>(n); mi && mi->mesh()) {
        const engine::Aabb b = mi->aabb().transformed(to_space);
        box = box ? box->merged(b) : b;
    }
    for (const auto& c : n->children())
        if (const auto* c3 = dynamic_cast<const Node3D*>(c.get()))
            mesh_bounds(c3, to_space * c3->transform(), box);
}

// The magazine reload's timeline, built step by step; times are fractions of the reload's unit d.
// Poses are in the magazine's parent space, which is the inner gun node's.
struct MagReload {
    engine::Tween* t;
    double d;
    engine::TweenTarget<vec3> hand; // the left hand's position
    Node3D* gun;                    // the inner gun node
    Node3D* magazine;               // or none: its moves then only take their time
    Transform3D rest;               // the magazine at rest
    Transform3D drop, stash;        // pulled down and turned out; below the view
    vec3 on_mag, at_drop;           // the hand on the magazine at rest, and in the drop pose

    MagReload(engine::Tween* t, double d, engine::TweenTarget<vec3> hand, Node3D* gun, Node3D* magazine,
              Transform3D rest, bool rifle, vec3 mag_hand)
        : t(t), d(d), hand(std::move(hand)), gun(gun), magazine(magazine), rest(rest),
          drop(engine::basis_from_axis_angle({1, 0, 0}, rifle ? 0.35f : 0.1f) * rest.basis,
               rest.origin + (rifle ? vec3(0, -0.14f, 0.04f) : vec3(0, -0.12f, 0))),
          stash(drop.basis, rest.origin + vec3(0, -0.45f, 0.1f)), on_mag(rest.origin + mag_hand),
          at_drop(drop.xform(rest.affine_inverse().xform(on_mag))) {}

    // The next tween joins the step before.
    void also() { t->parallel(); }
    void hand_to(vec3 to, double f) { t->tween_property(hand, to, f * d); }
    void mag_to(const Transform3D& to, double f) {
        if (magazine)
            t->tween_property(transform_toward(magazine, to), 1.0f, f * d);
        else
            t->tween_interval(f * d);
    }
    void gun_to(vec3 rot, vec3 pos, double f) {
        t->tween_property(engine::tween_rotation(gun), rot, f * d);
        t->parallel()->tween_property(engine::tween_position(gun), pos, f * d);
    }
    void bolt_to(Node3D* bolt, vec3 to, double f) {
        if (bolt)
            t->tween_property(engine::tween_position(bolt), to, f * d);
        else
            t->tween_interval(f * d);
    }
};

template <class F> void for_each_mesh(engine::Node* n, F&& f) {
    if (auto* mi = dynamic_cast<engine::MeshInstance3D*>(n)) f(mi);
    for (const auto& c : n->children()) for_each_mesh(c.get(), f);
}

} // namespace

// --- Starting, cancelling, progress ---

void Weapon::start_reload() {
    const WeaponStats* row = stats(kind);
    if (!row || !row->is_gun() || reloading || busy || mag() >= row->mag || reserve() < 1 || !tree()) return;
    _stop_inspect();
    reloading = true;
    _reload_gun = kind;
    if (MatchLink* link = net.get()) link->send_reload();
    if (row->shells)
        _reload_shells();
    else
        _reload_magazine();
}

void Weapon::cancel_reload() {
    if (!reloading) return;
    _reset_pose();
    reloading = false;
    _reload_gun.clear();
}

double Weapon::reload_progress() const {
    return reloading && _reload_total > 0 ? std::clamp(_reload_elapsed / _reload_total, 0.0, 1.0) : 0.0;
}

// --- Magazine reload ---

void Weapon::_reload_magazine() {
    const WeaponStats& row = *stats(kind);
    const GunModelInfo* gm = _held_model();
    Node3D* magazine = gm ? gm->mag : nullptr;
    const bool rifle = style_of(kind) == "rifle";
    const bool empty = mag() <= 0;
    const double d = (row.reload + (empty ? EMPTY_EXTRA : 0.0)) * reload_scale;
    _reload_elapsed = 0;
    _reload_total = (!empty ? 0.80 : rifle ? 0.78 : 0.75) * d;

    engine::Tween* t = _timeline(_anim_tween);
    t->set_trans(engine::Trans::Sine).set_ease(engine::Ease::InOut);
    MagReload b{t,
                d,
                _vec_member(&lh_pos),
                _gun,
                magazine,
                magazine ? gm->mag_rest : Transform3D(),
                rifle,
                row.mag_hand.value_or(vec3(0.0f))};
    auto drop_old = [this, magazine](vec3 push) {
        _drop_mag(magazine, push);
        if (magazine) magazine->hide();
    };

    // Out with the old magazine: at once from empty, else taken by the hand and let go.
    const vec3 tilt = row.tilt.value_or(vec3(0.0f));
    if (empty) {
        t->tween_callback([this, drop_old] {
            _play("mag_out");
            drop_old(PUSH_EMPTY);
        });
        b.hand_to(LH_OFFSCREEN, 0.16);
        b.also();
        b.gun_to(tilt, TILT_POS, 0.14);
    } else {
        b.gun_to(tilt, TILT_POS, 0.14);
        b.also();
        b.hand_to(b.on_mag, 0.14);
        t->tween_callback([this] { _play("mag_out"); });
        b.mag_to(b.drop, 0.12);
        b.also();
        b.hand_to(b.at_drop, 0.12);
        t->tween_callback([drop_old] { drop_old(PUSH_LEFT); });
        b.hand_to(LH_OFFSCREEN, 0.1);
    }
    // In with a fresh one, from below the view.
    t->tween_interval(0.06 * d);
    t->tween_callback([magazine, stash = b.stash] {
        if (!magazine) return;
        magazine->set_transform(stash);
        magazine->show();
    });
    b.hand_to(b.at_drop, 0.14);
    b.also();
    b.mag_to(b.drop, 0.14);
    b.mag_to(b.rest, 0.1);
    b.also();
    b.hand_to(b.on_mag, 0.1);
    t->tween_callback([this] {
        _play("mag_in");
        _spring_pos_v += vec3(0, 0.5f, 0);
        _spring_rot_v += vec3(-1.5f, 0, 0);
    });
    // From empty the gun is charged: the rifle's handle pulled, the pistol's slide let go.
    if (empty) {
        const vec3 charge = row.charge.value_or(row.lh);
        b.hand_to(charge, 0.1);
        t->tween_callback([this] { _play("charge"); });
        b.hand_to(charge + vec3(0, 0, rifle ? 0.07f : 0.03f), 0.05);
        if (rifle) {
            b.also();
            b.bolt_to(gm ? gm->bolt : nullptr, gm ? gm->bolt_rest + vec3(0, 0, 0.07f) : vec3(0.0f), 0.05);
            b.bolt_to(gm ? gm->bolt : nullptr, gm ? gm->bolt_rest : vec3(0.0f), 0.03);
        } else {
            t->tween_callback([this] { _slide_back = 0; }); // the slide snaps home
        }
    }
    b.gun_to(vec3(0.0f), vec3(0.0f), 0.14);
    b.also();
    b.hand_to(row.lh, 0.14);
    t->tween_callback([this] { _finish_reload(); });
}

void Weapon::_finish_reload() {
    if (const WeaponStats* row = stats(_reload_gun)) {
        // A gun the server named no magazine count for still takes the rounds its reserve gives.
        int& in_mag = _mags[_reload_gun];
        int& loose = _reserve[std::string(row->ammo)];
        const int take = std::clamp(row->mag - in_mag, 0, std::max(loose, 0));
        in_mag += take;
        loose -= take;
    }
    reloading = false;
    _reload_gun.clear();
    _slide_back = 0;
    ammo_changed.emit(mag(), reserve());
    reloaded.emit();
}

// --- Shell reload ---

void Weapon::_reload_shells() {
    const WeaponStats& row = *stats(kind);
    const GunModelInfo* gm = _held_model();
    const double per = row.reload * reload_scale;
    const bool empty = mag() <= 0;
    const int count = std::max(std::min(row.mag - mag(), reserve()), 0); // fixed from here on
    const bool pump = empty && row.cycle.has_value();
    const vec3 gate = (gm && gm->mag ? gm->mag_rest.origin : vec3(0.0f)) + row.mag_hand.value_or(vec3(0.0f));
    _reload_elapsed = 0;
    _reload_total = 0.4 + count * per + (pump ? 0.32 : 0.0);

    engine::Tween* t = _timeline(_anim_tween);
    t->set_trans(engine::Trans::Sine).set_ease(engine::Ease::InOut);
    auto gun_to = [&](vec3 rot, vec3 pos, double seconds) {
        t->tween_property(engine::tween_rotation(_gun), rot, seconds);
        t->parallel()->tween_property(engine::tween_position(_gun), pos, seconds);
    };
    gun_to(row.tilt.value_or(vec3(0.0f)), TILT_POS, 0.2);
    for (int i = 0; i < count; ++i) {
        t->tween_property(_vec_member(&lh_pos), LH_OFFSCREEN + vec3(0, 0.1f, 0), per * 0.45);
        t->tween_callback([this] { _held_shell->show(); });
        t->tween_property(_vec_member(&lh_pos), gate, per * 0.35);
        t->tween_callback([this] { _load_shell(); });
        t->tween_interval(per * 0.2);
    }
    if (pump) {
        t->tween_property(_vec_member(&lh_pos), row.charge.value_or(row.lh), 0.12);
        t->tween_callback([this] { _play("charge"); });
        if (gm && gm->bolt) {
            t->tween_property(engine::tween_position(gm->bolt), gm->bolt_rest + vec3(0, 0, float(*row.cycle)),
                              0.1);
            t->tween_property(engine::tween_position(gm->bolt), gm->bolt_rest, 0.1);
        } else {
            t->tween_interval(0.2);
        }
    }
    gun_to(vec3(0.0f), vec3(0.0f), 0.2);
    t->parallel()->tween_property(_vec_member(&lh_pos), row.lh, 0.2);
    t->tween_callback([this] {
        reloading = false;
        _reload_gun.clear();
        ammo_changed.emit(mag(), reserve());
        reloaded.emit();
    });
}

void Weapon::_load_shell() {
    _held_shell->hide();
    const WeaponStats* row = stats(_reload_gun);
    if (!row) return;
    int& in_mag = _mags[_reload_gun];
    int& loose = _reserve[std::string(row->ammo)];
    // A sync during the reload may have emptied the reserve or filled the magazine: then the hand
    // goes through the motion with nothing in it.
    if (loose < 1 || in_mag >= row->mag) return;
    ++in_mag;
    --loose;
    _play("mag_in", -4.0f);
    ammo_changed.emit(mag(), reserve());
}

// --- Dropped magazines ---

void Weapon::_drop_mag(const Node3D* magazine, vec3 push) {
    engine::Viewport* view = viewport();
    if (!magazine || !view) return;
    auto body = std::make_unique<engine::RigidBody3D>("DroppedMag");
    body->set_collision_layer(GameTables::LAYER_DEBRIS);
    body->set_collision_mask(GameTables::LAYER_WORLD | GameTables::LAYER_DEBRIS);
    body->set_mass(MAG_MASS);
    body->set_physics_interpolation_mode(engine::InterpolationMode::On);

    // The body stands where the magazine is, without its scale; the copy keeps the scale, so it
    // looks exactly as it did in the gun, and the box is measured in the body's space.
    const Transform3D world = magazine->global_transform();
    const Transform3D at(engine::orthonormalized(world.basis), world.origin);
    std::unique_ptr<Node3D> copy = copy_part(*magazine);
    copy->set_transform(
        Transform3D(engine::basis_scaled(glm::mat3(1.0f), engine::basis_scale(world.basis)), vec3(0)));
    copy->show();
    std::optional<engine::Aabb> box;
    mesh_bounds(copy.get(), copy->transform(), box);
    const engine::Aabb b = box.value_or(engine::Aabb());
    auto* shape = body->add_new<engine::CollisionShape3D>(
        engine::BoxShape::make(glm::max(b.size, vec3(MIN_BOX_SIDE))), "Shape");
    shape->set_position(b.center());
    Node3D* shown = body->add(std::move(copy));

    engine::RigidBody3D* dropped = view->add(std::move(body));
    dropped->set_global_transform(at);
    dropped->set_linear_velocity(at.basis * push);
    dropped->set_angular_velocity({float(engine::randf_range(-4.0, 4.0)),
                                   float(engine::randf_range(-2.0, 2.0)),
                                   float(engine::randf_range(-4.0, 4.0))});
    dropped->reset_physics_interpolation();

    // It lies in the world on the world's clock, whatever becomes of the weapon.
    engine::WeakRef<Node3D> mesh_root(shown);
    engine::WeakRef<engine::RigidBody3D> self(dropped);
    engine::Tween* life = dropped->create_tween();
    life->tween_interval(MAG_TO_WORLD);
    life->tween_callback([mesh_root] {
        if (Node3D* n = mesh_root.get())
            for_each_mesh(n, [](engine::MeshInstance3D* mi) {
                mi->set_layers(1);
                mi->set_cast_shadow(true);
            });
    });
    life->tween_interval(MAG_LIFETIME - MAG_TO_WORLD);
    life->tween_callback([self] {
        if (engine::RigidBody3D* b = self.get()) b->queue_free();
    });

    std::erase_if(_dropped_mags, [](const engine::WeakRef<engine::RigidBody3D>& w) {
        const engine::RigidBody3D* b = w.get();
        return !b || b->is_queued_for_deletion();
    });
    _dropped_mags.emplace_back(dropped);
    if (_dropped_mags.size() > size_t(MAX_DROPPED_MAGS)) {
        if (engine::RigidBody3D* oldest = _dropped_mags.front().get()) oldest->free();
        _dropped_mags.erase(_dropped_mags.begin());
    }
}

} // namespace orvel

// Enemy: entering the tree, building the soldier, the look, hits and the hit flash.
//
//   1. Tables and small helpers
//   2. Entering and leaving the tree
//   3. Building the model
//   4. Held model and muzzle flash
//   5. Hits
#include "game/player/enemy.h"

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/utf8.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/rigid_body_3d.h"
#include "engine/physics/shape.h"
#include "engine/render/light_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"
#include "engine/ui/label_3d.h"
#include "game/core/game.h"
#include "game/core/game_tables.h"
#include "game/core/weapon_catalogue.h"
#include "game/look/pixel_tex.h"
#include "game/look/skins.h"
#include "game/player/weapon.h"
#include "game/player/weapon_models.h"

#include <map>

namespace orvel {

using engine::Color;
using glm::vec3;

// --- 1. Tables and small helpers ---

const std::array<std::string_view, 3> Enemy::UNIFORMS = {"uniform", "uniform_tan", "uniform_grey"};
const std::array<Enemy::Arch, 4> Enemy::ARCH = {{
    {"rifle", "rifle"},
    {"smg", "smg"},
    {"shotgun", "shotgun"},
    {"sniper", "sniper"},
}};

namespace {

constexpr float MATERIAL_DENSITY = 24.0f; // palette pixels per metre, fixed to each box
constexpr float SCENE_RADIUS = 0.32f;     // capsule radius when the scene gives none
const Color VISOR_TEAM{0.3f, 0.7f, 1.0f};
const Color VISOR_HEAVY{1.0f, 0.55f, 0.1f};
const Color VISOR_OTHER{1.0f, 0.25f, 0.1f};
const Color TAG_TINT{0.55f, 0.8f, 1.0f};
const Color FLASH_COLOR{1.0f, 0.75f, 0.35f};
const Color FLASH_LIGHT_COLOR{1.0f, 0.7f, 0.35f};

bool mobile_renderer() {
    const Game* g = Game::current();
    return g && g->mobile_renderer();
}

// Box meshes by size, shared by every soldier: the same size and material draw as one instanced
// call, and a soldier made later uploads nothing new.
std::shared_ptr<engine::BoxMesh> box_mesh(const vec3& size) {
    static std::map<std::array<float, 3>, std::shared_ptr<engine::BoxMesh>> cache;
    auto& slot = cache[{size.x, size.y, size.z}];
    if (!slot) slot = engine::BoxMesh::create(size);
    return slot;
}

// The muzzle-flash star, made once for every soldier.
std::shared_ptr<engine::Texture> flash_texture() {
    static std::shared_ptr<engine::Texture> tex = Weapon::flash_texture();
    return tex;
}

double& clock_override() {
    static double ms = -1.0;
    return ms;
}

} // namespace

double Enemy::clock_ms() {
    return clock_override() >= 0.0 ? clock_override() : double(engine::ticks_msec());
}

void Enemy::set_clock_ms(double ms) {
    clock_override() = ms;
}

engine::Rng& Enemy::rng() {
    static engine::Rng r = [] {
        engine::Rng g;
        g.randomize();
        return g;
    }();
    return r;
}

bool Enemy::shows_in_hands(std::string_view weapon) {
    if (weapon.empty() || weapon == "grenade" || WeaponCatalogue::model_path(weapon).empty()) return false;
    const WeaponStats* row = WeaponCatalogue::stats(weapon);
    return row && (WeaponCatalogue::is_knife_id(weapon) || !row->melee);
}

std::string Enemy::clean_callsign(std::string_view text) {
    // Decoded and written back, so a malformed byte becomes U+FFFD instead of reaching the font.
    std::string out;
    size_t shown = 0;
    for (size_t i = 0; i < text.size() && shown < MAX_CALLSIGN;) {
        const char32_t cp = engine::utf8_next(text, i);
        // Control characters (line breaks among them) and the bidirectional controls, which could
        // turn or hide the rest of the name.
        const bool control = cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
        const bool bidi = (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069) || cp == 0x200E ||
                          cp == 0x200F || cp == 0x061C;
        if (control || bidi) continue;
        if (cp == U' ' && out.empty()) continue;
        engine::utf8_append(out, cp);
        ++shown;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::string Enemy::look_gun_skin(std::string_view weapon) const {
    if (const engine::Dictionary* look = get_meta("look").as_dict())
        if (const engine::Dictionary* skins = look->get_dict("skin"))
            if (const engine::Variant* v = skins->find(weapon); v && v->is_string()) return v->as_string();
    return "factory";
}

std::string Enemy::look_knife_skin() const {
    if (const engine::Dictionary* look = get_meta("look").as_dict())
        if (const engine::Variant* v = look->find("knife_skin"); v && v->is_string()) return v->as_string();
    return "standard";
}

Enemy::Enemy() : engine::CharacterBody3D("Enemy") {}

Enemy::~Enemy() = default;

bool Enemy::set_property(std::string_view name, const engine::Variant& value) {
    if (name == "heavy") {
        if (!value.is_bool()) return false;
        heavy = value.as_bool();
        return true;
    }
    if (name == "archetype") {
        if (!value.is_string()) return false;
        archetype = value.as_string();
        return true;
    }
    return engine::CharacterBody3D::set_property(name, value);
}

// --- 2. Entering and leaving the tree ---

void Enemy::on_enter_tree() {
    if (_built) return; // moved to another parent: already built
    _built = true;
    // A networked puppet is placed every display update; the others draw between physics steps.
    set_physics_interpolation_mode(networked ? engine::InterpolationMode::Off
                                             : engine::InterpolationMode::On);
    call_deferred([this] { reset_physics_interpolation(); });
    add_to_group("enemy");
    if (networked) remove_from_group("enemy");

    model = get_node_as<engine::Node3D>("Model");
    if (!model) {
        engine::log_warn("Enemy '{}': the soldier scene has no \"Model\"; making one", name());
        model = add_new<engine::Node3D>("Model");
    }
    if (heavy) model->set_scale(vec3(HEAVY_SCALE));
    _scale = model->scale().y;
    if (!level && parent()) level = parent();

    // A capsule of this puppet's own, so resizing it never touches another soldier.
    auto* collision = get_node_as<engine::CollisionShape3D>("Collision");
    if (!collision) {
        engine::log_warn("Enemy '{}': the soldier scene has no \"Collision\"; making one", name());
        collision = add_new<engine::CollisionShape3D>(nullptr, "Collision");
        collision->set_position({0.0f, STAND_HEIGHT * 0.5f, 0.0f});
    }
    const auto* scene_capsule = collision->shape_as<engine::CapsuleShape>();
    _capsule = engine::CapsuleShape::make(scene_capsule ? scene_capsule->radius() : SCENE_RADIUS,
                                          scene_capsule ? scene_capsule->height() : STAND_HEIGHT);
    collision->set_shape(_capsule);
    _collision = collision;
    _build();
    _capsule->set_radius(_capsule->radius() * model->scale().x);
}

void Enemy::on_exit_tree() {
    // The corpse lives under the level; it goes with the puppet unless it is already on its way.
    if (engine::RigidBody3D* corpse = _corpse.get(); corpse && !corpse->is_queued_for_deletion())
        corpse->queue_free();
}

// --- 3. Building the model ---

std::shared_ptr<engine::StandardMaterial3D> Enemy::_material(std::string_view palette) {
    for (size_t i = 0; i < _palettes.size(); ++i)
        if (_palettes[i] == palette) return _materials[i];
    auto m = PixelTex::material(palette, MATERIAL_DENSITY, false);
    _palettes.emplace_back(palette);
    _materials.push_back(m);
    return m;
}

engine::MeshInstance3D* Enemy::_box(engine::Node3D* parent, const vec3& size, const vec3& pos,
                                    std::string_view palette) {
    auto* box = parent->add_new<engine::MeshInstance3D>("Box");
    box->set_mesh(box_mesh(size));
    box->set_material_override(_material(palette));
    box->set_position(pos);
    box->set_cast_shadow(!mobile_renderer());
    return box;
}

engine::Node3D* Enemy::_pivot(engine::Node3D* parent, std::string name, const vec3& pos) {
    auto* p = parent->add_new<engine::Node3D>(std::move(name));
    p->set_position(pos);
    return p;
}

void Enemy::_build() {
    // Palettes: team colours win, the heavy bot wears its vest and dark armour, the rest a random
    // uniform.
    std::string uniform = heavy ? "vest" : std::string(UNIFORMS[rng().below(uint32_t(UNIFORMS.size()))]);
    if (team_colors) uniform = team == 0 ? "uniform_blue" : "uniform_red";
    const std::string_view armour = heavy ? "gun" : "vest";
    const std::string_view helmet = heavy ? "gun" : "helmet";

    static constexpr const char* LEG_NAMES[2] = {"LeftHip", "RightHip"};
    static constexpr const char* KNEE_NAMES[2] = {"LeftKnee", "RightKnee"};
    for (int i = 0; i < 2; ++i) {
        const float s = i == 0 ? -1.0f : 1.0f;
        engine::Node3D* hip = _pivot(model, LEG_NAMES[i], {0.12f * s, 0.92f, 0.0f});
        _box(hip, {0.19f, 0.46f, 0.21f}, {0.0f, -0.23f, 0.0f}, uniform);
        engine::Node3D* knee = _pivot(hip, KNEE_NAMES[i], {0.0f, -LEG_THIGH, 0.0f});
        _box(knee, {0.2f, 0.09f, 0.22f}, {0.0f, 0.0f, -0.01f}, armour);
        _box(knee, {0.18f, 0.42f, 0.2f}, {0.0f, -0.21f, 0.0f}, uniform);
        _boots[size_t(i)] = _box(model, {0.2f, 0.1f, 0.3f}, {0.12f * s, 0.05f, -0.04f}, "vest");
        _legs[size_t(i)] = hip;
        _knees[size_t(i)] = knee;
    }

    _upper = _pivot(model, "Upper", {0.0f, 0.92f, 0.0f});
    _chest = _pivot(_upper, "Chest", {0.0f, 0.0f, 0.0f});
    _chest->set_rotation({0.0f, -0.35f, 0.0f});
    _box(_chest, {0.44f, 0.2f, 0.24f}, {0.0f, 0.08f, 0.0f}, uniform);
    _box(_chest, {0.5f, 0.48f, 0.28f}, {0.0f, 0.4f, 0.0f}, uniform);
    _box(_chest, {0.54f, 0.4f, 0.32f}, {0.0f, 0.42f, 0.0f}, armour);
    _box(_chest, {0.14f, 0.12f, 0.06f}, {-0.13f, 0.33f, -0.18f}, armour);
    _box(_chest, {0.14f, 0.12f, 0.06f}, {0.03f, 0.33f, -0.18f}, armour);
    _box(_chest, {0.12f, 0.08f, 0.02f}, {0.14f, 0.52f, -0.165f}, "accent");
    _box(_chest, {0.3f, 0.36f, 0.12f}, {0.0f, 0.42f, 0.2f}, armour);
    _box(_chest, {0.14f, 0.1f, 0.14f}, {0.0f, 0.68f, 0.0f}, "skin");

    // The head hangs from the upper body, not the turned chest, so it looks straight ahead.
    _head = _pivot(_upper, "Head", {0.0f, 0.84f, 0.0f});
    _box(_head, {0.26f, 0.28f, 0.26f}, {0.0f, 0.0f, 0.0f}, "skin");
    _box(_head, {0.3f, 0.14f, 0.3f}, {0.0f, 0.1f, 0.01f}, helmet);
    _box(_head, {0.32f, 0.03f, 0.34f}, {0.0f, 0.035f, -0.014f}, helmet);
    if (heavy) _box(_head, {0.28f, 0.16f, 0.04f}, {0.0f, -0.07f, -0.13f}, "gun");

    const bool friend_tag = team_colors && team == 0;
    _visor_material = PixelTex::emissive(friend_tag ? VISOR_TEAM : heavy ? VISOR_HEAVY : VISOR_OTHER, 2.5f);
    auto* visor = _head->add_new<engine::MeshInstance3D>("Visor");
    visor->set_mesh(box_mesh({0.22f, 0.06f, 0.02f}));
    visor->set_material_override(_visor_material);
    visor->set_position({0.0f, -0.01f, heavy ? -0.155f : -0.135f});
    visor->set_cast_shadow(!mobile_renderer());

    // A team-mate's name, shown through walls: plain text, never markup.
    const std::string shown_name = clean_callsign(callsign);
    if (friend_tag && !shown_name.empty()) {
        _tag = _head->add_new<engine::Label3D>("CallSign");
        _tag->set_text(shown_name);
        _tag->set_modulate(TAG_TINT);
        _tag->set_outline_size(8);
        _tag->set_font_size(40);
        _tag->set_pixel_size(0.004f);
        _tag->set_billboard(true);
        _tag->sprite_material()->billboard_keep_scale = false; // upright on screen, however the head leans
        _tag->set_no_depth_test(true);
        _tag->set_position({0.0f, 0.45f, 0.0f});
    }

    // The held model comes before the arms, so the arms draw over nothing of their own.
    _net_set_weapon([this] {
        for (const Arch& a : ARCH)
            if (a.name == archetype) return a.gun;
        return ARCH[0].gun;
    }());

    for (size_t i = 0; i < 2; ++i) {
        const std::string side = i == 0 ? "Right" : "Left";
        ArmParts& arm = _arms[i];
        arm.upper = _box(_upper, {0.14f, 0.14f, 1.0f}, {}, uniform);
        arm.fore = _box(_upper, {0.12f, 0.12f, 1.0f}, {}, uniform);
        arm.hand = _box(_upper, {0.1f, 0.1f, 0.12f}, {}, "glove");
        arm.pad = _box(_upper, {0.16f, 0.12f, 0.16f}, {}, armour);
        arm.upper->set_name(side + "UpperArm");
        arm.fore->set_name(side + "Forearm");
        arm.hand->set_name(side + "Hand");
        arm.pad->set_name(side + "ShoulderPad");
    }
    _pose();
}

// --- 4. Held model and muzzle flash ---

std::unique_ptr<engine::Node3D> Enemy::_weapon_model(std::string_view weapon, bool dressed) const {
    std::shared_ptr<engine::GltfScene> scene = WeaponModels::model_scene(weapon);
    if (!scene) return nullptr;
    std::unique_ptr<engine::Node3D> m = scene->instantiate();
    m->set_meta("gun", engine::Variant(std::string(weapon)));
    PixelTex::prepare_glb(m.get());
    if (dressed) {
        if (WeaponCatalogue::is_knife_id(weapon))
            Skins::apply(m.get(), GameTables::knife_skin_by_id(look_knife_skin()));
        else
            Skins::apply_gun(m.get(), GameTables::gun_skin_by_id(look_gun_skin(weapon)));
    }
    return m;
}

namespace {

engine::Node3D* muzzle_of(engine::Node3D* model) {
    auto* m = dynamic_cast<engine::Node3D*>(model->find_child("Muzzle"));
    return m ? m : model;
}

} // namespace

void Enemy::_net_set_weapon(std::string_view weapon) {
    const bool show = shows_in_hands(weapon);
    const bool same = _rifle && _rifle->get_meta("gun").as_string() == weapon;
    std::unique_ptr<engine::Node3D> fresh = show && !same ? _weapon_model(weapon, true) : nullptr;
    const bool replaced = fresh != nullptr;
    if (replaced) {
        engine::Node3D* old = _rifle;
        _rifle = _upper->add(std::move(fresh));
        const WeaponStats* row = WeaponCatalogue::stats(weapon);
        const vec3 lh = row ? row->lh : vec3(0.0f);
        _lh_anchor = {0.0f, lh.y + 0.002f, lh.z};
        _muzzle = muzzle_of(_rifle);
        if (!_flash) {
            _flash = _muzzle->add_new<engine::MeshInstance3D>("Flash");
            _flash->set_mesh(engine::QuadMesh::create({0.3f, 0.3f}));
            auto m = PixelTex::emissive(FLASH_COLOR, 6.0f);
            m->transparency = engine::Transparency::AlphaBlend;
            m->billboard = engine::BillboardMode::Enabled;
            m->billboard_keep_scale = true; // keeps the random roll of each shot
            m->albedo_texture = flash_texture();
            m->texture_filter = engine::TextureFilter::Nearest;
            _flash->set_material_override(m);
            _flash->set_cast_shadow(false);
            _flash->set_position({0.0f, 0.0f, -0.08f});
            _flash->hide();
            _flash_light = _muzzle->add_new<engine::OmniLight3D>();
            _flash_light->set_name("FlashLight");
            _flash_light->color = FLASH_LIGHT_COLOR;
            _flash_light->energy = 0.0f;
            _flash_light->range = 5.0f;
            _flash_light->set_visible(!mobile_renderer());
        } else {
            _flash->reparent(_muzzle);
            _flash_light->reparent(_muzzle);
        }
        if (old) old->free();
    }
    // A model that could not be loaded shows empty hands.
    const bool shown = show && (same || replaced);
    if (_rifle) _rifle->set_visible(shown);
    _knife_held = shown && WeaponCatalogue::is_knife_id(weapon);
    if (replaced) _pose();
}

// --- 5. Hits ---

bool Enemy::is_headshot(const glm::vec3& pos) const {
    const float line = HEAD_HEIGHT + (CROUCH_HEAD - HEAD_HEIGHT) * _crouch;
    return pos.y - global_position().y > line * _scale;
}

bool Enemy::take_damage(double /*amount*/, const glm::vec3& dir, bool headshot, engine::Node* /*attacker*/) {
    if (state == State::DEAD) return false;
    _hit_flash(dir, headshot);
    return false;
}

void Enemy::_hit_flash(const glm::vec3& dir, bool headshot) {
    for (const auto& m : _materials) {
        m->emission_enabled = true;
        m->emission = Color(1.0f, 0.85f, 0.8f);
        m->emission_energy = 0.6f;
    }
    // The shot's direction in the puppet's own space: the body rolls toward where it travels.
    const vec3 k = glm::transpose(engine::orthonormalized(global_transform().basis)) * dir;
    _flinch += vec3(headshot ? -0.25f : -0.12f, 0.0f, -0.25f * k.x);
}

} // namespace orvel

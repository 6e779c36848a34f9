// Weapon: the viewmodel rig — building it once, the gun models and their named parts, showing the
// held item, placing hands and forearms, the index finger, sight dots, skins, the warm-up, the
// muzzle flash and the casings.
//
// Sections: grips; building; gun models; showing the held item; hands and forearms each update;
// sight dots; skins and warm-up; flash and casings.
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/render/image.h"
#include "engine/render/light_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"
#include "engine/render/texture.h"
#include "engine/scene/tween.h"
#include "game/core/game.h"
#include "game/look/pixel_tex.h"
#include "game/look/skins.h"
#include "game/player/weapon.h"
#include "game/player/weapon_models.h"
#include "game/sfx/sfx.h"

#include <algorithm>
#include <cctype>

namespace orvel {

namespace {

using engine::Node3D;
using engine::Transform3D;
using glm::vec3;

// Keep these in lower case: is_sight_material lowers the material's name before comparing, but not
// the suffixes.
constexpr std::string_view SIGHT_SUFFIXES[] = {"_reticle", "_dot"};

// Matches at the end of the name only, in any letter case: "Holo_Dot" becomes "holo_dot" and
// counts, while "holo_dot_glass" does not. The size test comes first because a name shorter than
// the suffix would make the subtraction wrap around.
bool is_sight_material(std::string_view name) {
    std::string lower(name);
    for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    for (std::string_view suffix : SIGHT_SUFFIXES)
        if (lower.size() >= suffix.size() &&
            lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0)
            return true;
    return false;
}

// Null also when the named node is not a Node3D, so callers must test the result before using it.
Node3D* find_part(Node3D* model, std::string_view name) {
    return dynamic_cast<Node3D*>(model->find_child(name));
}

// Walks the whole subtree, parents before children. It records the surface index beside the mesh
// because one mesh can carry a sight next to ordinary surfaces, and only the sight may be hidden.
// The names are read from the mesh's own materials, not from overrides set on the instance.
void collect_sights(engine::Node* n, std::vector<SightSurface>& out) {
    if (auto* mi = dynamic_cast<engine::MeshInstance3D*>(n))
        if (const auto& mesh = mi->mesh())
            for (size_t i = 0; i < mesh->surface_count(); ++i)
                if (const auto m = mesh->surface_material(i); m && is_sight_material(m->name()))
                    out.push_back({.mesh = mi, .surface = i, .hidden = false, .saved = nullptr});
    for (const auto& c : n->children()) collect_sights(c.get(), out);
}

// The one material of every hidden sight surface: drawn, it leaves nothing.
const std::shared_ptr<engine::StandardMaterial3D>& invisible_material() {
    // Made on the first call and shared from then on, so changing a property of it would change
    // every hidden sight surface at once.
    static const auto m = [] {
        auto mat = engine::StandardMaterial3D::create();
        mat->shading = engine::ShadingMode::Unshaded;
        mat->transparency = engine::Transparency::AlphaBlend;
        mat->albedo_color = engine::Color(1, 1, 1, 0);
        return mat;
    }();
    return m;
}

// A model instance of an id under `parent`, prepared for the viewmodel layer. A placeholder node
// when no model can be loaded at all (even the rifle's), so the rig never holds a null model.
Node3D* add_model(Node3D* parent, std::string_view id) {
    auto scene = WeaponModels::model_scene(id);
    std::unique_ptr<engine::Node> inst;
    if (scene)
        inst = scene->instantiate();
    else
        inst = std::make_unique<Node3D>(std::string(id));
    // The parent owns the instance; the pointer returned is borrowed. The cast is unchecked, so
    // the root of a model scene has to be a Node3D.
    auto* node = static_cast<Node3D*>(parent->add_child(std::move(inst)));
    PixelTex::prepare_glb(node, uint32_t(Weapon::VIEW_LAYER), /*cast_shadow=*/false);
    return node;
}

} // namespace

// --- Grips ---

const std::array<GripSpec, 2> Weapon::GRIPS = {{
    {"rifle",
     {0.0f, -0.0086f, 0.0055f},
     -18.0f,
     {0.016f, 0.05f, 0.018f},
     {-0.005f, -0.022f, -0.039f, 0.0f},
     3,
     {{{0.027f, 0.01f, -0.006f},
       {0.018f, 0.02f, -0.042f},
       {0.011f, 0.021f, -0.0675f},
       {0.002f, 0.018f, -0.0692f}}},
     0.012f},
    {"pistol",
     {0.0f, -0.0119f, -0.0028f},
     -16.0f,
     {0.0165f, 0.055f, 0.0225f},
     {0.0f, -0.019f, -0.036f, 0.0f},
     3,
     {{{0.026f, 0.006f, -0.012f},
       {0.018f, 0.021f, -0.048f},
       {0.0105f, 0.029f, -0.0745f},
       {0.002f, 0.027f, -0.0758f}}},
     0.011f},
}};

// Kept out of GRIPS, so a loop over that array meets the two gun styles only; grip_spec finds the
// knife by its name.
const GripSpec Weapon::KNIFE_GRIP = {"knife",
                                     {0.0f, -0.0119f, -0.0028f},
                                     -16.0f,
                                     {0.0145f, 0.05f, 0.0205f},
                                     {0.019f, 0.0f, -0.019f, -0.036f},
                                     4,
                                     {},
                                     0.0f};

// The result points into static data and stays valid for the whole run. A style without a grip
// gives null, which _index_pose turns into an identity pose.
const GripSpec* Weapon::grip_spec(std::string_view style) {
    for (const GripSpec& g : GRIPS)
        if (g.style == style) return &g;
    return style == KNIFE_GRIP.style ? &KNIFE_GRIP : nullptr;
}

// Turns by the tilt, given in degrees, about the x axis and then moves by c. The offset itself is
// not rotated, so the grip's origin lands exactly on c whatever the tilt.
Transform3D GripSpec::placement() const {
    return Transform3D(engine::basis_from_axis_angle({1, 0, 0}, engine::deg_to_rad(tilt)), c);
}

// --- Building ---

void Weapon::on_enter_tree() {
    if (_built) return; // once for the node's whole life, whatever moves it around later
    // Set before building, because the _apply_kind call that ends _build_rig touches the rig only
    // when this is true. Set afterwards, the first item would stay hidden until the next switch.
    _built = true;
    _build_rig();
}

// The order matters. The gun node comes first because models, knives and flash hang under it, the
// hands must exist before _build_held_items attaches the grenade and the shell to them, and
// _apply_kind comes last because it shows and hides all of these.
void Weapon::_build_rig() {
    _set_starting_loadout();
    _gun = add_new<Node3D>("Gun");
    for (std::string_view id : GUNS) _models.emplace(std::string(id), _load_gun(id));
    _build_knives();
    _build_arms();
    if (Game* game = Game::current()) game->account_changed.connect(this, [this] { refresh_skins(); });
    _build_held_items();
    _build_flash();
    _shell_mesh = engine::BoxMesh::create({0.008f, 0.008f, 0.03f});
    _shell_mat = engine::StandardMaterial3D::create();
    _shell_mat->albedo_color = engine::Color::hex(0xa8823a);
    _shell_mat->metallic = 0.3f;
    _shell_mat->roughness = 0.7f;
    _apply_kind(sidearm);
}

// Loads one gun, leaves it hidden and measures it while nothing has moved it yet. The id must have
// a row in the catalogue, since the row is used here without a test.
GunModelInfo Weapon::_load_gun(std::string_view id) {
    GunModelInfo info;
    info.node = add_model(_gun, id);
    if (Game* game = Game::current()) Skins::apply_gun(info.node, game->gun_skin_def(id));
    info.node->hide();

    const bool rifle_style = style_of(id) == "rifle";
    const char* bolt_name = rifle_style ? "ChargingHandle" : "Slide";
    struct Part {
        Node3D*& slot;
        const char* name;
    };
    // A part that is not found stays null and every user has to allow for that: the flash then
    // mounts on the model's root, and casings start from there too.
    for (Part p : {Part{info.mag, "Magazine"}, Part{info.trigger, "Trigger"}, Part{info.muzzle, "Muzzle"},
                   Part{info.eject, "EjectionPort"}, Part{info.bolt, bolt_name}}) {
        p.slot = find_part(info.node, p.name);
        if (!p.slot) engine::log_warn("The {} model has no '{}' node; that part stays still", id, p.name);
    }
    collect_sights(info.node, info.sight_dots);
    // These rest poses are what _reset_pose puts back when an action is cut short, so they must be
    // taken before any animation runs.
    if (info.mag) info.mag_rest = info.mag->transform();
    if (info.bolt) info.bolt_rest = info.bolt->position();

    const WeaponStats& row = *stats(id);
    const float relief = float(row.relief.value_or(0.0));
    if (Node3D* ads = find_part(info.node, "ADS")) {
        Transform3D sight = ads->transform();
        // Collects the transforms of every node between the sight and _gun, leaving out _gun's
        // own, so the result is in _gun's space. A sight at (0, 0.05, 0) under a node moved by (0,
        // 0, -0.1) comes out at (0, 0.05, -0.1) if nothing is rotated or scaled.
        for (auto* n = dynamic_cast<Node3D*>(ads->parent()); n && n != _gun;
             n = dynamic_cast<Node3D*>(n->parent()))
            sight = n->transform() * sight;
        // The negated sight position brings the sight to the origin, and the relief then pushes it
        // forward along -z. With the sight at (0, 0.06, -0.1) and a relief of 0.2 this gives (0,
        // -0.06, -0.1), which leaves the sight at (0, 0, -0.2).
        info.ads_pos = -sight.origin + vec3(0, 0, -relief);
    } else {
        engine::log_warn("The {} model has no 'ADS' node; aiming keeps it at the hip", id);
        info.ads_pos = row.pos;
    }
    return info;
}

void Weapon::_build_knives() {
    for (std::string_view id : KNIVES) {
        Node3D* node = add_model(_gun, id);
        if (Game* game = Game::current()) Skins::apply(node, game->skin_for(id));
        node->hide();
        _knife_models[std::string(id)] = node;
    }
}

// These props are children of the hands rather than of the gun models, so they follow whatever
// moves the hand. The shell starts hidden, and _reset_pose hides it again after an interrupted
// action.
void Weapon::_build_held_items() {
    _held_frag = add_model(_right_hand, "grenade");
    _held_frag->set_position(FRAG_REST);

    _held_shell = _left_hand->add_new<Node3D>("Shell");
    auto piece = [&](vec3 size, vec3 at, uint32_t rgb, float metallic, float roughness) {
        auto* mi = _held_shell->add_new<engine::MeshInstance3D>();
        mi->set_mesh(engine::BoxMesh::create(size));
        auto mat = engine::StandardMaterial3D::create();
        mat->albedo_color = engine::Color::hex(rgb);
        mat->metallic = metallic;
        mat->roughness = roughness;
        mi->set_material_override(mat);
        mi->set_layers(uint32_t(VIEW_LAYER));
        mi->set_cast_shadow(false);
        mi->set_position(at);
    };
    // The two boxes meet without a gap or an overlap: the body spans z from -0.031 to 0.019 and
    // the base from 0.019 to 0.031. Changing one length means moving the other piece.
    piece({0.019f, 0.019f, 0.05f}, {0, 0, -0.006f}, 0x8c2b22, 0.0f, 0.8f);
    piece({0.021f, 0.021f, 0.012f}, {0, 0, 0.025f}, 0xa8823a, 0.3f, 0.6f);
    _held_shell->set_position({0, 0.035f, -0.02f});
    _held_shell->hide();
}

void Weapon::_build_flash() {
    auto mat = PixelTex::emissive(engine::Color(1.0f, 0.75f, 0.35f), 6.0f);
    mat->transparency = engine::Transparency::AlphaBlend;
    mat->albedo_texture = flash_texture();
    mat->texture_filter = engine::TextureFilter::Nearest;
    mat->billboard = engine::BillboardMode::Enabled;
    mat->billboard_keep_scale = true; // the shot's random roll and size survive facing the camera
    mat->cull = engine::CullMode::Disabled;
    // Starts under _gun only for want of a better place; _apply_kind moves it and the light to the
    // muzzle of whichever gun is held.
    _flash = _gun->add_new<engine::MeshInstance3D>("Flash");
    _flash->set_mesh(engine::QuadMesh::create({0.16f, 0.16f}));
    _flash->set_material_override(mat);
    _flash->set_layers(uint32_t(VIEW_LAYER));
    _flash->set_cast_shadow(false);
    _flash->hide();

    _flash_light = _gun->add_new<engine::OmniLight3D>();
    _flash_light->set_name("FlashLight");
    _flash_light->color = engine::Color(1.0f, 0.7f, 0.35f);
    _flash_light->energy = 0.0f; // dark until a shot
    _flash_light->range = 4.0f;
}

// Null while a knife, the fists or the grenade is held, as only the ids in GUNS have an entry.
const GunModelInfo* Weapon::_held_model() const {
    auto it = _models.find(kind);
    return it == _models.end() ? nullptr : &it->second;
}

// --- Showing the held item ---

void Weapon::_apply_kind(const std::string& id) {
    // An unknown id returns before anything has changed, and no signal is sent.
    const WeaponStats* row = stats(id);
    if (!row) {
        engine::log_warn("Weapon: '{}' is not in the catalogue; keeping {}", id, kind);
        return;
    }
    kind = id;
    const std::string_view style = style_of(id);
    // Without a rig only the plain state further down is updated, so an item can be chosen before
    // the nodes exist.
    if (_built) {
        for (auto& [gid, info] : _models) info.node->set_visible(gid == id);
        for (auto& [kid, node] : _knife_models) node->set_visible(kid == id);
        _held_frag->set_visible(id == "grenade" && grenade_cooldown <= 0);

        // The right hand's shape: the row's "hand", else the style's; the fists close instead.
        const std::string_view shape = row->hand ? *row->hand : style;
        for (auto& [name, node] : _right_grips) node->set_visible(name == shape);
        _right_fist->set_visible(id == "fists");
        const bool left = style != "knife";
        _left_hand->set_visible(left);
        _left_sleeve->set_visible(left);
        _left_cuff->set_visible(left);
        _left_grip->set_visible(style == "rifle");
        _left_cup->set_visible(style == "pistol");
        _left_fist->set_visible(id == "fists" || id == "grenade");
        auto index = _index_nodes.find(style);
        _right_index = index == _index_nodes.end() ? nullptr : index->second;
        // Every finger goes back to rest, not just the one about to be used; one hidden in the
        // middle of a pull would otherwise come back bent.
        for (auto& [s, node] : _index_nodes) node->set_transform(_index_rest[s]);
        if (_right_index) _right_index_rest = _index_rest.find(style)->second;

        if (const GunModelInfo* gm = _held_model()) {
            // For items that are not guns this block is skipped and the flash stays on the last
            // gun's mount, which does no harm to the picture because _show_flash refuses such
            // items.
            Node3D* mount = gm->muzzle ? gm->muzzle : gm->node;
            _flash->reparent(mount);
            _flash_light->reparent(mount);
            // Placed after the reparenting because the positions are relative to the new mount.
            _flash->set_position({0, 0, -0.06f});
            _flash_light->set_position({0, 0, 0});
        }
        _gun->set_position({0, 0, 0});
        _gun->set_rotation({0, 0, 0});
    }
    rh_pos = row->rh;
    lh_pos = row->lh;
    _index_pull = 0;
    _cooking = false;
    cook_time = 0;
    // An empty pistol appears with its slide back: 0 rounds give 1.0 and 5 rounds give 0.0. Other
    // styles get 0.0 whatever the magazine holds.
    _slide_back = style == "pistol" && mag() <= 0 ? 1.0 : 0.0;
    _equip = 0;
    _kpos = _krot = _kspin = _koff = vec3(0.0f);
    hip_spread_deg = row->hip_deg();
    ads_spread_deg = row->ads_deg();
    automatic = row->auto_fire;
    // Sent last, so that listeners who read the weapon back find the new item's state complete.
    weapon_changed.emit(kind);
    ammo_changed.emit(mag(), reserve());
}

// --- Hands and forearms, each update ---

vec3 Weapon::_wrist_of(const std::vector<HandPiece>& pieces, const Node3D* hand) const {
    // The first visible piece decides, so the order of the list matters if two show at once. Its
    // wrist point goes from the piece's space through the hand's into _gun's; with no visible
    // piece the hand's own position stands in.
    for (const HandPiece& p : pieces)
        if (p.node->is_visible()) return hand->transform().xform(p.node->transform().xform(p.wrist));
    return hand->position();
}

void Weapon::_update_arms() {
    const WeaponStats* row = stats(kind);
    if (!_built || !row) return;
    _left_hand->set_position(lh_pos);
    _right_hand->set_position(rh_pos);
    // An elbow follows 65 percent of the way its hand has moved from the row's rest position: a
    // hand 0.10 lower takes the elbow 0.065 lower.
    const vec3 left_elbow = row->lel + 0.65f * (lh_pos - row->lh);
    vec3 right_elbow = row->rel + 0.65f * (rh_pos - row->rh);
    // Blends a quarter of the free elbow with three quarters of the one carried by _elbow_hold. If
    // that transform shifts the elbow by 0.04, it ends up shifted by 0.03.
    right_elbow = glm::mix(right_elbow, _elbow_hold.xform(right_elbow), 0.75f);
    const Transform3D& gun = _gun->transform();
    // The wrists pass through the gun's transform and the elbows do not, so a kick of the gun
    // swings the forearms instead of sliding them along whole.
    _pose_forearm(_right_sleeve, _right_cuff, gun.xform(_wrist_of(_right_pieces, _right_hand)), right_elbow);
    _pose_forearm(_left_sleeve, _left_cuff, gun.xform(_wrist_of(_left_pieces, _left_hand)), left_elbow);
}

Transform3D Weapon::_index_pose(std::string_view style) const {
    const GripSpec* grip = grip_spec(style);
    if (!grip || !grip->has_index()) return {};
    const float pull = float(_index_pull), off = float(_index_off);
    const vec3 knuckle = grip->index[0];
    const float angle = INDEX_PULL_ANGLE * pull + INDEX_OFF_ANGLE * off;
    const vec3 shift = INDEX_PULL_SHIFT * pull + INDEX_OFF_SHIFT * off;
    // Read from right to left: the knuckle goes to the origin, the finger turns about x, then it
    // returns with the shift added. The knuckle itself therefore moves by the shift alone, and
    // with pull and off both 0 the result is the identity.
    return Transform3D(knuckle + shift) *
           Transform3D(engine::basis_from_axis_angle({1, 0, 0}, angle), vec3(0)) * Transform3D(-knuckle);
}

// --- Sight dots ---

void Weapon::_show_sight_dot(SightSurface& s, bool show) {
    if (!s.mesh || show != s.hidden) return; // already as asked
    if (show) {
        s.mesh->set_surface_override_material(s.surface, std::move(s.saved));
        s.saved.reset();
    } else {
        // An empty override is saved as it is, so a surface that had none gets none back.
        s.saved = s.mesh->surface_override_material(s.surface);
        s.mesh->set_surface_override_material(s.surface, invisible_material());
    }
    s.hidden = !show;
}

void Weapon::_show_all_sight_dots(bool show) {
    // Covers the guns not in hand as well, so a switch cannot bring up a sight left in the other
    // state.
    for (auto& [id, info] : _models)
        for (SightSurface& s : info.sight_dots) _show_sight_dot(s, show);
}

// --- Skins and warm-up ---

void Weapon::refresh_skins() {
    Game* game = Game::current();
    if (!game || !_built) return;
    // A hidden sight surface keeps its stand-in: the skins never dress sight materials.
    for (auto& [id, info] : _models) Skins::apply_gun(info.node, game->gun_skin_def(id));
    for (auto& [id, node] : _knife_models) Skins::apply(node, game->skin_for(id));
}

void Weapon::warm_up() {
    // Needs the tree for its timer: without one nothing would hide the models again.
    if (!_built || !tree()) return;
    for (auto& [id, info] : _models) info.node->show();
    for (auto& [id, node] : _knife_models) node->show();
    _held_frag->show();
    _left_hand->show();
    _left_grip->show();
    _left_cup->show();
    _right_fist->show();
    _left_fist->show();
    for (auto& [name, node] : _right_grips) node->show();
    _flash->show();
    // A second call starts the wait afresh; the older timer would otherwise end it early.
    tree()->cancel_timer(_warm_timer);
    // Bound to this node: a Weapon freed within the 0.1 s is never called back.
    _warm_timer = tree()->create_timer(this, WARM_UP_TIME,
                                       [this] {
                                           // Hidden by hand because _apply_kind leaves the flash's
                                           // visibility alone.
                                           _flash->hide();
                                           // Works out every other visibility again from the item
                                           // held now, which may have changed during the wait. It
                                           // also resets cooking and the pose offsets and sends
                                           // both signals once more.
                                           _apply_kind(kind);
                                       },
                                       {.process_always = true});
}

// --- Flash and casings ---

std::shared_ptr<engine::Texture> Weapon::flash_texture() {
    // Opaque pixels of the star, one string per row from the top, '#' opaque.
    static constexpr const char* ROWS[8] = {"...#....", ".#.##.#.", "..####..", "########",
                                            ".######.", "..####..", ".#.##.#.", "...#...."};
    auto image = engine::Image::create(8, 8, engine::ImageFormat::RGBA8);
    // ROWS is read by y and then x: row 0 sets the single pixel (3, 0), row 3 sets all eight.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (ROWS[y][x] == '#') image->set_pixel_rgba8(x, y, 255, 255, 255, 255);
    return engine::Texture::create(image, engine::TextureFilter::Nearest, false);
}

void Weapon::_show_flash() {
    const WeaponStats* row = stats(kind);
    if (!_built || !row || !row->is_gun()) return;
    // The factors multiply. A rifle with one pellet gets 0.8 to 1.3, a pistol 0.56 to 0.91, and a
    // gun that is no pistol but fires several pellets 1.2 to 1.95, all applied to a quad 0.16
    // wide.
    float size = float(engine::randf_range(0.8, 1.3));
    if (style_of(kind) == "pistol") size *= 0.7f;
    if (row->pellets_or_one() > 1) size *= 1.5f;
    _flash->set_rotation({0, 0, float(engine::randf_range(0.0, engine::TAU))});
    _flash->set_scale(vec3(size));
    _flash->show();
    _flash_light->energy = 1.2f;
    if (!tree()) return;
    // In rapid fire the previous shot's timer may still be running, and it would cut this flash
    // short.
    tree()->cancel_timer(_flash_timer);
    _flash_timer = tree()->create_timer(this, FLASH_TIME, [this] {
        _flash->hide();
        _flash_light->energy = 0.0f;
    });
}

void Weapon::_eject_shell(const std::string& gun) {
    auto it = _models.find(gun);
    // The casing hangs on the weapon's parent, so once ejected it no longer follows the gun's
    // recoil, though it still turns with the view.
    auto* camera = dynamic_cast<Node3D*>(parent());
    if (it == _models.end() || !camera) return;
    const Node3D* port = it->second.eject ? it->second.eject : it->second.node;
    // Usable without a test because an id in _models already needed its row in _load_gun.
    const WeaponStats& row = *stats(gun);
    auto* mi = camera->add_new<engine::MeshInstance3D>("Casing");
    mi->set_mesh(_shell_mesh);
    mi->set_material_override(_shell_mat);
    mi->set_layers(uint32_t(VIEW_LAYER));
    mi->set_cast_shadow(false);
    mi->set_position(camera->to_local(port->global_position()));
    // A quarter turn about y lays the long side of the box, its z, along the x axis.
    mi->set_rotation({0, engine::PI / 2, 0});
    // Stretches one shared box of 0.008 by 0.008 by 0.03 into three shapes: 0.0144 by 0.0144 by
    // 0.054 for several pellets, 0.0088 by 0.0088 by 0.045 for rifles, and 0.0096 by 0.0096 by
    // 0.0195 for the rest.
    mi->set_scale(row.pellets_or_one() > 1   ? vec3(1.8f)
                  : style_of(gun) == "rifle" ? vec3(1.1f, 1.1f, 1.5f)
                                             : vec3(1.2f, 1.2f, 0.65f));
    EjectedShell shell;
    shell.node = mi;
    // All three ranges are positive and x is much the largest, so casings leave mainly sideways
    // and no two shots look quite alike.
    shell.vel = {float(engine::randf_range(3.2, 4.0)), float(engine::randf_range(0.8, 1.3)),
                 float(engine::randf_range(0.4, 0.9))};
    shell.spin = {float(engine::randf_range(-25, 25)), float(engine::randf_range(-25, 25)),
                  float(engine::randf_range(-25, 25))};
    shell.life = 0.35;
    _shells.push_back(shell);
}

} // namespace orvel

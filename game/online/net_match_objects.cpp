// NetMatch: what the server keeps in the world and the client only shows -- the bomb and its
// sites, grenades in flight, the items on the ground.
//
//   1. The bomb: its states, its model, the beeper, the site letters; plant and defuse progress
//   2. Grenades: visual copies of every throw, explosions
//   3. Drops: the listed items on the ground, a picked item's flight, the pick-up prompt
//
// The bomb model is made once and afterwards only shown, moved or hidden, so the lamp's short
// flash never outlives what it lights. Visual grenades free themselves when no explosion comes;
// the table holds them by weak handles.
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/render/camera_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/tween.h"
#include "engine/text/translator.h"
#include "engine/ui/label_3d.h"
#include "game/core/game.h"
#include "game/core/weapon_catalogue.h"
#include "game/look/effects.h"
#include "game/look/pixel_tex.h"
#include "game/online/net.h"
#include "game/online/net_match.h"
#include "game/player/ammo_pickup.h"
#include "game/player/enemy.h"
#include "game/player/grenade.h"
#include "game/player/player.h"
#include "game/player/weapon.h"
#include "game/player/weapon_models.h"
#include "game/player/weapon_pickup.h"
#include "game/sfx/sfx.h"

#include <algorithm>
#include <climits>
#include <glm/geometric.hpp>
#include <limits>
#include <numbers>

namespace orvel {

namespace {

// With the full 64-bit range as its limits, net_whole has no whole number to refuse for its size;
// a narrower range is applied afterwards where one is needed, as for the site number.
constexpr int64_t I64_MIN = std::numeric_limits<int64_t>::min();
constexpr int64_t I64_MAX = std::numeric_limits<int64_t>::max();

// The sizes and offsets belong together: the body is 0.12 high and raised by BOMB_RAISE, half of
// that, so it rests on the node's origin. The lamp is 0.03 high and centred at 0.135, so it spans
// 0.12 to 0.15 and sits on the body's top face.
const glm::vec3 BOMB_SIZE{0.34f, 0.12f, 0.24f};
const glm::vec3 LAMP_SIZE{0.05f, 0.03f, 0.05f};
const glm::vec3 LAMP_AT{0.1f, 0.135f, 0.05f};
const engine::Color LAMP_COLOR{1.0f, 0.15f, 0.1f};
constexpr float LAMP_ENERGY = 4.0f;
constexpr float BOMB_RAISE = 0.06f;
constexpr float DROP_RAISE = 0.05f;
const engine::Color SITE_COLOR{1.0f, 0.85f, 0.3f, 0.85f};
constexpr int SITE_FONT = 160;
constexpr float SITE_PIXEL = 0.01f;
constexpr int SITE_OUTLINE = 12;
constexpr float FLY_SCALE = 0.15f;
constexpr float FLY_DROP = 0.5f; // metres below the camera a picked item flies to

// Does nothing without a sound system or a parent, which lets the callers here pass the level on
// without testing it for null first.
void play_at(std::string_view sound, const glm::vec3& at, engine::Node* parent, float db) {
    if (Sfx* sfx = Sfx::current(); sfx && parent) sfx->play_at(sound, at, parent, db);
}

// An id missing from the catalogue is shown as it came, so the notice still names something.
std::string gun_name(std::string_view id) {
    const WeaponStats* s = WeaponCatalogue::stats(id);
    return s ? engine::tr(s->name) : std::string(id);
}

} // namespace

// ---- 1. The bomb ------------------------------------------------------------------------------

// Required: "state".
void NetMatch::_on_bomb(const engine::Json& m) {
    const std::optional<std::string> state = net_text(m, "state");
    if (!state) return;
    engine::Node3D* level = _level.get();
    // Defusing is passed on to listeners but not stored: `bomb` keeps the state it had, the model
    // stays as shown, and the beeping goes on undisturbed.
    if (*state == "defusing") {
        play_at("defuse", bomb_position(), level, 0.0f);
        bomb_changed.emit(m);
        return;
    }
    // Stored whole, before the branches, because carrying_bomb answers from this message later.
    bomb = m;
    const std::optional<glm::vec3> pos = net_vec3(m, "pos");
    if (*state == "planted") {
        // Without a position the bomb is planted where it was last shown.
        if (pos)
            _place_bomb(*pos, true);
        else if (engine::Node3D* node = _bomb_node.get())
            _place_bomb(node->global_position(), true);
        // Zero makes the next call of _beep sound at once instead of waiting out an interval left
        // over from an earlier plant.
        _beep_left = 0.0;
        // A missing site counts as 0 and anything out of range goes to the nearer end, so 7
        // becomes 1 and reads as B.
        const int64_t site = std::clamp<int64_t>(net_whole(m, "site", I64_MIN, I64_MAX).value_or(0), 0, 1);
        _announce(engine::tr_format("Bomb planted at %s", {site == 0 ? "A" : "B"}));
    } else if (*state == "dropped" && pos) {
        // A dropped state without a position falls through to the last branch and hides the bomb,
        // as a carried one does.
        _place_bomb(*pos, false);
    } else if (*state == "defused") {
        _announce(engine::tr("Bomb defused"));
        _hide_bomb();
    } else {
        _hide_bomb();
    }
    // Sent last, so that a listener asking for bomb_position or carrying_bomb gets the answer for
    // the new state.
    bomb_changed.emit(m);
}

// Builds the model when no node exists yet and otherwise reuses it, so the place, the visibility,
// the planted mark and the lamp must all be set again on each call. Without a level nothing
// changes.
void NetMatch::_place_bomb(const glm::vec3& at, bool planted) {
    engine::Node3D* level = _level.get();
    if (!level) return;
    engine::Node3D* node = _bomb_node.get();
    if (!node) {
        auto made = std::make_unique<engine::Node3D>("Bomb");
        auto* box = made->add_new<engine::MeshInstance3D>("Body");
        box->set_mesh(engine::BoxMesh::create(BOMB_SIZE));
        box->set_material_override(PixelTex::material("gun", 32.0, false));
        box->set_position({0.0f, BOMB_RAISE, 0.0f});
        auto* lamp = made->add_new<engine::MeshInstance3D>("Lamp");
        lamp->set_mesh(engine::BoxMesh::create(LAMP_SIZE));
        lamp->set_material_override(PixelTex::emissive(LAMP_COLOR, LAMP_ENERGY));
        lamp->set_position(LAMP_AT);
        // The level takes ownership here; `node` and _bomb_node merely refer to the model from now
        // on.
        node = level->add(std::move(made));
        _bomb_node = node;
    }
    node->set_global_position(at);
    node->set_visible(true);
    // _beep reads this mark from the node, not from the stored message, to tell a planted bomb
    // from one lying dropped.
    node->set_meta("planted", planted);
    // A dropped bomb's lamp stays lit; a planted one lights at each beep.
    if (auto* lamp = dynamic_cast<engine::Node3D*>(node->find_child("Lamp", false)))
        lamp->set_visible(!planted);
}

// The hidden node keeps its last position, which a later plant message without a position falls
// back on.
void NetMatch::_hide_bomb() {
    if (engine::Node3D* node = _bomb_node.get()) {
        node->set_visible(false);
        node->set_meta("planted", false);
    }
}

// The zero vector stands for "no bomb shown", so a caller can't tell that case from a bomb lying
// exactly at the origin.
glm::vec3 NetMatch::bomb_position() const {
    const engine::Node3D* node = _bomb_node.get();
    return node && node->is_visible() ? node->global_position() : glm::vec3(0.0f);
}

// Both sides of the carrier test are optionals: a message without a carrier compares as empty and
// so matches no id, not even 0.
bool NetMatch::carrying_bomb() const {
    const Net* net = _net();
    return net && net_text(bomb, "state").value_or("") == "carried" &&
           net_whole(bomb, "carrier", I64_MIN, I64_MAX) == std::optional<int64_t>(net->my_id());
}

// Counts _beep_left down by each delta and acts when it reaches zero, at most one beep per call.
// It does nothing unless the bomb is both visible and marked as planted.
void NetMatch::_beep(double delta) {
    engine::Node3D* node = _bomb_node.get();
    if (!node || !node->is_visible() || !node->get_meta("planted", false).as_bool()) return;
    _beep_left -= delta;
    if (_beep_left > 0.0) return;
    // round_left measures the bomb's time during the planted stage alone; in any other stage the
    // full BEEP_TIME stands in for it, giving a ratio of 1.
    const double left = stage == "planted" ? double(round_left) : BEEP_TIME;
    // The interval shrinks in step with the time left: half of BEEP_TIME gives 0.5 and a tenth
    // gives 0.1, each then held between the shortest and longest beep. The lower bound keeps the
    // interval from reaching zero as time runs out.
    _beep_left = std::clamp(left / BEEP_TIME, BEEP_SHORTEST, BEEP_LONGEST);
    play_at("beep", node->global_position(), _level.get(), -2.0f);
    auto* lamp = dynamic_cast<engine::Node3D*>(node->find_child("Lamp", false));
    if (!lamp) return;
    lamp->set_visible(true);
    // The lamp can be freed along with the level before the timer fires, so the callback holds a
    // weak handle and checks it.
    engine::WeakRef<engine::Node3D> weak(lamp);
    if (engine::SceneTree* t = tree())
        t->create_timer(this, LAMP_FLASH, [weak] {
            if (engine::Node3D* l = weak.get()) l->set_visible(false);
        });
}

// The letters over the sites, once a match: "A" over the first, "B" over every other.
void NetMatch::_build_site_labels() {
    // Old letters go first, even when there is no level to put new ones in, so that a repeated
    // call doesn't stack a second set over the sites.
    for (auto& old : _site_labels)
        if (engine::Node3D* n = old.get()) n->free();
    _site_labels.clear();
    engine::Node3D* level = _level.get();
    if (!level) return;
    const Game* g = Game::current();
    for (size_t i = 0; i < sites.size(); ++i) {
        auto label = std::make_unique<engine::Label3D>(i == 0 ? "SiteA" : "SiteB");
        if (g && g->title_font) label->set_font(g->title_font);
        label->set_font_size(SITE_FONT);
        label->set_pixel_size(SITE_PIXEL);
        label->set_modulate(SITE_COLOR);
        label->set_outline_size(SITE_OUTLINE);
        // Turns the letter towards the camera about the vertical axis alone, so it stays upright
        // when seen from above or below.
        label->set_billboard_mode(engine::BillboardMode::FixedY);
        label->set_text(i == 0 ? "A" : "B");
        engine::Label3D* made = level->add(std::move(label));
        made->set_global_position(sites[i] + glm::vec3(0.0f, SITE_LABEL_HEIGHT, 0.0f));
        _site_labels.push_back(made);
    }
}

void NetMatch::_on_use(const engine::Json& m) {
    const std::string kind = net_text(m, "kind").value_or("");
    // "none" and a missing kind both become the empty string, the one value that means nothing is
    // in use; other kinds pass through unchanged.
    use_kind = kind == "none" ? std::string() : kind;
    use_progress = std::clamp(net_real(m, "progress").value_or(0.0), 0.0, 1.0);
    use_changed.emit(use_kind, use_progress);
}

// ---- 2. Grenades ------------------------------------------------------------------------------

// Required: "gid", "pos", "vel".
void NetMatch::_on_throw(const engine::Json& m) {
    const std::optional<int64_t> gid = net_whole(m, "gid", I64_MIN, I64_MAX);
    const std::optional<glm::vec3> pos = net_vec3(m, "pos");
    const std::optional<glm::vec3> vel = net_vec3(m, "vel");
    engine::Node3D* level = _level.get();
    // All checks come before the grenade is made, so a message with a part missing leaves the
    // table and the level untouched.
    if (!gid || !pos || !vel || !level) return;
    const int64_t by = net_whole(m, "id", I64_MIN, I64_MAX).value_or(0);
    const Net* net = _net();
    const bool mine = net && by == net->my_id();
    auto g = std::make_unique<Grenade>();
    g->visual_only = true;
    g->net_id = *gid;
    g->thrower = mine ? static_cast<engine::Node3D*>(_player()) : static_cast<engine::Node3D*>(remote(by));
    g->level = level;
    // The extra time lets the server's explosion message arrive before the copy's own fuse runs
    // out. The sent value is held to 0 to 60 first: 100 becomes 60 plus the extra, and a missing
    // one uses the normal fuse.
    g->fuse = std::clamp(net_real(m, "fuse").value_or(Grenade::FUSE), 0.0, 60.0) + GRENADE_FUSE_EXTRA;
    Grenade* made = level->add(std::move(g));
    made->set_global_position(*pos);
    made->velocity = *vel;
    // A second throw under one id replaces the first in the table; the first flies on alone.
    _grenades[*gid] = made;
    // The local player's own throw gets its copy here without this sound; throws by others are
    // heard from where they start.
    if (!mine) play_at("pin", *pos, level, -4.0f);
}

// Required: "pos".
void NetMatch::_on_explode(const engine::Json& m) {
    const std::optional<glm::vec3> pos = net_vec3(m, "pos");
    engine::Node3D* level = _level.get();
    if (!pos) return;
    const int64_t gid = net_whole(m, "gid", I64_MIN, I64_MAX).value_or(0);
    Grenade* known = nullptr;
    // The entry leaves the table whether or not its grenade still exists. A copy that has already
    // freed itself leaves `known` null, and the explosion is then drawn without it.
    if (const auto it = _grenades.find(gid); it != _grenades.end()) {
        known = it->second.get();
        _grenades.erase(it);
    }
    if (net_flag(m, "bomb").value_or(false)) {
        play_at("explosion", *pos, level, 12.0f);
        if (level) Effects::explosion(level, *pos, float(BOMB_BLAST));
        if (Player* p = _player()) p->add_shake(BOMB_SHAKE);
    } else if (known) {
        known->explode_at(*pos);
    } else {
        // Reached for an id that was not in the table or whose copy is gone: the blast still has
        // to be heard and seen at the sent position.
        play_at("explosion", *pos, level, 6.0f);
        if (level) Effects::explosion(level, *pos, float(Grenade::RADIUS));
    }
}

// Frees the copies the table still reaches. One displaced by a later throw under the same id is no
// longer listed and ends by its own fuse.
void NetMatch::_clear_grenades() {
    for (auto& [id, g] : _grenades)
        if (Grenade* n = g.get()) n->free();
    _grenades.clear();
}

// ---- 3. Drops ---------------------------------------------------------------------------------

// The node that shows a drop, or null for a label that shows nothing.
engine::Node3D* NetMatch::_make_drop(const std::string& label, const glm::vec3& at) {
    engine::Node3D* level = _level.get();
    if (!level) return nullptr;
    std::unique_ptr<engine::Node3D> node;
    // In survival a drop is a real pickup object set to display only, and its class later tells
    // nearest_drop_gun what it is. In other modes it is a bare node with a gun model as its child.
    if (survival) {
        if (label == "grenade") {
            auto box = std::make_unique<AmmoPickup>();
            box->item = "grenade";
            box->display_only = true;
            node = std::move(box);
        } else if (label.starts_with("ammo:")) {
            // The prefix is five characters long, so "ammo:abc" leaves "abc"; a calibre the
            // catalogue doesn't know shows nothing.
            const std::string calibre = label.substr(5);
            if (!WeaponCatalogue::ammo_info(calibre)) return nullptr;
            auto box = std::make_unique<AmmoPickup>();
            box->ammo_type = calibre;
            box->display_only = true;
            node = std::move(box);
        } else if (WeaponCatalogue::has_stats(label) && !WeaponCatalogue::model_path(label).empty()) {
            auto gun = std::make_unique<WeaponPickup>();
            gun->gun = label;
            gun->display_only = true;
            node = std::move(gun);
        } else {
            return nullptr;
        }
    } else {
        // Outside survival a label without a model still yields an empty node rather than null, so
        // the drop is listed and counts as shown.
        node = std::make_unique<engine::Node3D>("Drop");
        if (!WeaponCatalogue::model_path(label).empty())
            if (auto scene = WeaponModels::model_scene(label)) {
                std::unique_ptr<engine::Node3D> model = scene->instantiate();
                // nearest_drop_gun finds the gun's name through this mark on the child, so it must
                // stay on the model and not on the outer node.
                model->set_meta("gun", label);
                PixelTex::prepare_glb(model.get());
                // A random heading keeps the guns from all lying the same way, while the quarter
                // turn about z lays each on its side.
                const float yaw = float(engine::randf() * 2.0 * std::numbers::pi);
                model->set_rotation({0.0f, yaw, float(std::numbers::pi / 2.0)});
                model->set_position({0.0f, DROP_RAISE, 0.0f});
                node->add(std::move(model));
            }
    }
    engine::Node3D* made = level->add(std::move(node));
    made->set_global_position(at);
    return made;
}

// Required: "list". Entries that are not [id, label, x, y, z] are skipped.
void NetMatch::_on_drops(const engine::Json& m) {
    const auto it = m.find("list");
    if (it == m.end() || !it->is_array()) return;
    std::set<int64_t> listed;
    for (const engine::Json& e : *it) {
        if (!e.is_array() || e.size() < 5 || !e[1].is_string()) continue;
        // net_whole and net_vec3 look values up by key, so the array entry is rewrapped as an
        // object to pass through the same checks as other messages.
        const engine::Json named = {{"id", e[0]}, {"at", engine::Json::array({e[2], e[3], e[4]})}};
        const std::optional<int64_t> id = net_whole(named, "id", I64_MIN, I64_MAX);
        const std::optional<glm::vec3> at = net_vec3(named, "at");
        if (!id || !at) continue;
        // Entered before the test for drops already shown; otherwise the sweep at the end would
        // free every drop that stays.
        listed.insert(*id);
        const bool shown =
            std::any_of(_drops.begin(), _drops.end(), [&](const ShownDrop& d) { return d.id == *id; });
        // A known id keeps its node as it is, so a changed label or position under the same id has
        // no effect. This also covers an id repeated within one list.
        if (shown) continue;
        const std::string label = e[1].get<std::string>();
        if (engine::Node3D* node = _make_drop(label, *at))
            _drops.push_back({.id = *id, .label = label, .node = node});
    }
    std::erase_if(_drops, [&](const ShownDrop& d) {
        if (listed.count(d.id)) return false;
        if (engine::Node3D* n = d.node.get()) n->free();
        return true;
    });
}

// Tells the player what was picked up, then sends the matching drop flying towards the camera. The
// notice and sound don't depend on a position or on finding a drop; an unknown item gives an empty
// notice.
void NetMatch::_on_picked(const engine::Json& m) {
    const std::string item = net_text(m, "item").value_or("");
    const int64_t amount = net_whole(m, "amount", I64_MIN, I64_MAX).value_or(0);
    std::string notice;
    engine::Dictionary values;
    values.set("amount", amount);
    if (item == "ammo") {
        const std::string calibre = net_text(m, "ammo").value_or("");
        const AmmoInfo* info = WeaponCatalogue::ammo_info(calibre);
        values.set("calibre", info ? engine::tr(info->name) : calibre);
        notice = engine::tr_named("{calibre} ammo +{amount}", values);
    } else if (item == "grenade") {
        notice = engine::tr("Frag grenade");
    } else if (item == "gun") {
        const std::string name = gun_name(net_text(m, "gun").value_or(""));
        values.set("gun", name);
        // A positive amount means the pick-up gave ammunition for the gun, so the notice shows the
        // count; otherwise the gun's name alone is the notice.
        notice = amount > 0 ? engine::tr_named("{gun} ammo +{amount}", values) : name;
    }
    if (Sfx* sfx = Sfx::current()) sfx->play("pickup", -2.0f);
    Player* p = _player();
    if (p) p->picked_up.emit(notice);

    const std::optional<glm::vec3> pos = net_vec3(m, "pos");
    if (!pos) return;
    // Takes the first entry within reach in list order. Entries whose node is gone are passed
    // over, so the node taken below is not null.
    const auto it = std::find_if(_drops.begin(), _drops.end(), [&](const ShownDrop& d) {
        const engine::Node3D* n = d.node.get();
        return n && glm::length(n->global_position() - *pos) <= float(PICKED_REACH);
    });
    if (it == _drops.end()) return;
    engine::Node3D* node = it->node.get();
    // Removed before the flight starts, so that a drops message without this id can't free the
    // node halfway.
    _drops.erase(it);
    // The target is fixed at the start and does not follow the camera. Without a camera the item
    // shrinks where it lies.
    const glm::vec3 target = p && p->camera ? p->camera->global_position() - glm::vec3(0.0f, FLY_DROP, 0.0f)
                                            : node->global_position();
    engine::Tween* t = node->create_tween();
    if (!t) {
        node->free();
        return;
    }
    engine::WeakRef<engine::Node3D> weak(node);
    // The move and the shrinking run side by side; switching parallel off again below makes the
    // callback wait for both to finish.
    t->set_parallel(true);
    t->tween_property(
         engine::TweenTarget<glm::vec3>{[weak] { return weak ? weak->global_position() : glm::vec3(0.0f); },
                                        [weak](const glm::vec3& v) {
                                            if (engine::Node3D* n = weak.get()) n->set_global_position(v);
                                        }},
         target, FLY_TIME)
        .set_trans(engine::Trans::Quad)
        .set_ease(engine::Ease::In);
    t->tween_property(engine::tween_scale(node), glm::vec3(FLY_SCALE), FLY_TIME)
        .set_trans(engine::Trans::Quad)
        .set_ease(engine::Ease::In);
    t->set_parallel(false);
    t->tween_callback([weak] {
        // The tween was created by this node, so freeing is queued rather than done inside the
        // tween's own callback.
        if (engine::Node3D* n = weak.get()) n->queue_free();
    });
}

// Gives the gun for the pick-up prompt from the first drop within PICKUP_REACH that settles the
// answer, in the order of _drops. An empty string means no prompt.
std::string NetMatch::nearest_drop_gun() const {
    const Player* p = _player();
    if (!p) return {};
    const glm::vec3 at = p->global_position();
    for (const ShownDrop& d : _drops) {
        const engine::Node3D* node = d.node.get();
        // Written as "not less than", so a distance that is not a number also counts as out of
        // reach.
        if (!node || !(glm::length(node->global_position() - at) < float(PICKUP_REACH))) continue;
        // A gun that the held weapon takes automatically needs no prompt; it ends the search with
        // an empty answer instead of moving on to the next drop.
        if (const auto* gun = dynamic_cast<const WeaponPickup*>(node))
            return p->weapon && p->weapon->takes_automatically(gun->gun) ? std::string() : gun->gun;
        if (dynamic_cast<const AmmoPickup*>(node)) continue;
        // For the plain nodes used outside survival: one without a marked model has no gun to
        // name, and the search goes on.
        for (const auto& child : node->children())
            if (child->has_meta("gun")) return child->get_meta("gun", "").as_string();
    }
    return {};
}

} // namespace orvel

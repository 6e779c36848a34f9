// The viewmodel rig: every model with its named parts, the stand-in for a missing one, prototypes
// shared between two weapons, the hands on their grips and handguards, what each held item shows,
// sight dots, skins, the warm-up, the flash and the casings. Headless.
#include "engine/core/paths.h"
#include "engine/core/variant_json.h"
#include "engine/render/light_3d.h"
#include "engine/render/texture.h"
#include "game/core/game.h"
#include "game/look/pixel_tex.h"
#include "game/player/weapon_models.h"
#include "tests/game/core/fake_platform.h"
#include "tests/game/player/weapon_test_util.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace orvel;
using namespace weapon_test;
using engine::Node3D;
using glm::vec3;
namespace fs = std::filesystem;

namespace {

// Builds the exact log line to expect: the two characters "%s" in the catalogue's format give way
// to the path. If the format ever lost its "%s", find would return npos and replace would throw,
// so the test would stop here.
std::string missing_warning(std::string_view path) {
    std::string w = WeaponCatalogue::MISSING_MODEL_WARNING;
    w.replace(w.find("%s"), 2, path);
    return w;
}

// A resource root in a temporary folder holding copies of chosen committed models.
class TempRoot {
public:
    // The process id in the folder name keeps test processes that run side by side apart. Two of
    // these objects alive in one process would share the folder, so a test makes only one. The
    // cache is cleared because models loaded earlier from the real root would otherwise hide that
    // the files are absent here.
    TempRoot() : _old(engine::resource_root()) {
        _dir = fs::temp_directory_path() / ("orvel_weapon_rig_" + std::to_string(::getpid()));
        fs::remove_all(_dir);
        fs::create_directories(_dir);
        engine::set_resource_root(_dir.string());
        engine::GltfScene::clear_cache();
    }
    // The old root goes back before the cache is cleared, so whatever is loaded next comes from
    // the real files. The error_code form of remove_all is used because a destructor must not
    // throw.
    ~TempRoot() {
        engine::set_resource_root(_old);
        engine::GltfScene::clear_cache();
        std::error_code ec;
        fs::remove_all(_dir, ec);
    }
    // Keeps the model's path relative to the root, so the same lookup that works in the source
    // tree finds the copy here.
    void copy_model(std::string_view id) const {
        const std::string rel(WeaponCatalogue::model_path(id));
        fs::create_directories((_dir / rel).parent_path());
        fs::copy_file(fs::path(ORVEL_SOURCE_DIR) / rel, _dir / rel, fs::copy_options::overwrite_existing);
    }
    // Items whose model path is empty have no file to copy and are passed over.
    void copy_all() const {
        for (const WeaponStats& s : WeaponCatalogue::all_stats())
            if (!WeaponCatalogue::model_path(s.id).empty()) copy_model(s.id);
    }
    // Deletes the files but leaves the scene cache alone, so what was loaded before this call can
    // still be shared afterwards.
    void remove_all_files() const { fs::remove_all(_dir / "assets"); }

private:
    // The root in force before the test, put back by the destructor.
    std::string _old;
    fs::path _dir;
};

// Every mesh node below a node, hidden ones too.
std::vector<engine::MeshInstance3D*> meshes_below(const engine::Node* n) {
    std::vector<engine::MeshInstance3D*> out;
    n->collect_of_type(out);
    return out;
}

// A null node counts as not shown, so an absent part gives a failed expectation and not a crash.
bool shown(const Node3D* n) {
    return n && n->is_visible_in_tree();
}

} // namespace

TEST(WeaponRig, EveryModelIsBuiltOnceWithItsNamedParts) {
    // The capture starts before the stage is built, because warnings about models and parts are
    // logged while the weapon is being set up.
    LogCapture log;
    Stage s;
    WeaponTestAccess rig = s.rig();
    ASSERT_EQ(rig.model_count(), 18u);
    for (std::string_view id : Weapon::GUNS) {
        SCOPED_TRACE(id);
        const GunModelInfo& m = rig.model(id);
        ASSERT_TRUE(m.node);
        EXPECT_EQ(m.node->parent(), rig.gun());
        EXPECT_FALSE(meshes_below(m.node).empty());
        // The tests with missing models show that these five pointers may be null, so each is
        // asserted before it is used.
        for (Node3D* part : {m.mag, m.trigger, m.muzzle, m.eject, m.bolt}) {
            ASSERT_TRUE(part);
            EXPECT_TRUE(m.node->is_ancestor_of(part));
        }
        EXPECT_EQ(m.bolt->name(), Weapon::style_of(id) == "rifle" ? "ChargingHandle" : "Slide");
        EXPECT_EQ(m.mag->name(), "Magazine");
        // The rest poses are compared right after the build, before a shot or a reload has moved
        // the magazine or the bolt away from them.
        EXPECT_EQ(m.mag_rest, m.mag->transform());
        EXPECT_EQ(m.bolt_rest, m.bolt->position());
        // Every surface drawn with a dot or reticle material is one.
        size_t sight_surfaces = 0;
        // Counts the sight surfaces a second way, from the material names alone, so that a surface
        // left out of sight_dots shows up as a difference in the two counts.
        for (engine::MeshInstance3D* mi : meshes_below(m.node))
            for (size_t i = 0; i < mi->mesh()->surface_count(); ++i) {
                if (mi == rig.flash()) continue; // hangs below the held gun's muzzle
                std::string name = mi->mesh()->surface_material(i)->name();
                // The cast matters: tolower on a negative char is undefined behaviour.
                for (char& ch : name) ch = char(std::tolower(static_cast<unsigned char>(ch)));
                // The bool adds 0 or 1. No name can end in both suffixes, so a surface is counted
                // once at most.
                sight_surfaces += name.ends_with("_dot") || name.ends_with("_reticle");
            }
        EXPECT_EQ(m.sight_dots.size(), sight_surfaces);
        if (Weapon::stats(id)->zoom) {
            EXPECT_GT(sight_surfaces, 0u) << "a scope has its reticle";
        }
        for (const SightSurface& d : m.sight_dots) {
            const std::string name = d.mesh->mesh()->surface_material(d.surface)->name();
            EXPECT_TRUE(name.ends_with("_dot") || name.ends_with("_reticle")) << name;
        }
    }
    for (std::string_view id : Weapon::KNIVES) {
        // at() throws for a knife that has no entry, where operator[] would quietly add a null
        // one.
        Node3D* knife = s.weapon->_knife_models.at(std::string(id));
        ASSERT_TRUE(knife) << id;
        EXPECT_EQ(knife->parent(), rig.gun());
        EXPECT_FALSE(meshes_below(knife).empty()) << id;
    }
    EXPECT_FALSE(meshes_below(rig.held_frag()).empty());
    EXPECT_EQ(rig.held_frag()->parent(), rig.right_hand());

    // Everything the rig draws is on the viewmodel layer and casts no shadow.
    for (engine::MeshInstance3D* mi : meshes_below(s.weapon)) {
        EXPECT_EQ(mi->layers(), uint32_t(Weapon::VIEW_LAYER)) << mi->path();
        EXPECT_FALSE(mi->cast_shadow()) << mi->path();
    }
    EXPECT_EQ(s.weapon->kind, s.weapon->sidearm);
    // front() on an empty list would be undefined, but the streamed message is evaluated only when
    // the expectation has failed, and then there is at least one line.
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();

    // Entering the tree again builds nothing more.
    const size_t before = meshes_below(s.weapon).size();
    // remove_child hands over ownership. The weapon lives in this variable until add_child takes
    // it back, so s.weapon stays valid throughout.
    auto detached = s.camera->remove_child(s.weapon);
    s.camera->add_child(std::move(detached));
    EXPECT_EQ(meshes_below(s.weapon).size(), before);
}

TEST(WeaponRig, AMissingModelIsTheRifleWithItsPartsCheckedNone) {
    // Must come before the stage. Locals are destroyed in reverse order, so the stage is gone
    // before the root changes back and the cache is cleared.
    TempRoot root;
    root.copy_model("rifle");
    LogCapture log;
    Stage s;
    WeaponTestAccess rig = s.rig();
    EXPECT_TRUE(log.saw(missing_warning(WeaponCatalogue::model_path("pistol"))));
    EXPECT_TRUE(log.saw(missing_warning(WeaponCatalogue::model_path("knife_combat"))));
    EXPECT_TRUE(log.saw(missing_warning(WeaponCatalogue::model_path("grenade"))));
    EXPECT_TRUE(log.saw("The pistol model has no 'Slide' node; that part stays still"));

    // The rifle standing in for the pistol has a charging handle but no slide.
    const GunModelInfo& pistol = rig.model("pistol");
    EXPECT_EQ(pistol.bolt, nullptr);
    EXPECT_TRUE(pistol.mag && pistol.trigger && pistol.muzzle && pistol.eject);
    // Holding, firing from empty and animating it never touches the missing slide.
    s.weapon->sync_ammo({{"pistol", 1}}, {});
    s.weapon->_apply_kind("pistol");
    s.run(30);
    s.weapon->fire(false);
    s.run(30);
    EXPECT_EQ(s.weapon->mag(), 0);
    EXPECT_DOUBLE_EQ(rig.slide_back(), 1.0);
    s.weapon->_apply_kind("sniper");
    s.weapon->fire(false);
    s.run(60);
}

TEST(WeaponRig, WithNoModelAtAllEveryPartIsNone) {
    TempRoot root; // empty: not even the rifle
    LogCapture log;
    Stage s;
    WeaponTestAccess rig = s.rig();
    for (std::string_view id : Weapon::GUNS) {
        const GunModelInfo& m = rig.model(id);
        ASSERT_TRUE(m.node) << id;
        EXPECT_TRUE(!m.mag && !m.trigger && !m.muzzle && !m.eject && !m.bolt) << id;
        EXPECT_TRUE(m.sight_dots.empty());
        // Without a sight point the gun aims where it is held.
        EXPECT_EQ(m.ads_pos, Weapon::stats(id)->pos);
    }
    // The point of this loop is that holding, aiming, firing, animating and warming up all get by
    // with null parts. The one expectation after it only confirms that the last item is still
    // held.
    for (std::string_view id : {"rifle", "pistol", "shotgun", "sniper", "knife_karambit", "grenade"}) {
        s.weapon->_apply_kind(std::string(id));
        s.weapon->aiming = true;
        if (Weapon::is_gun_id(id)) s.weapon->fire(false);
        s.run(40);
        // The warm-up lasts a tenth of a second and ten steps at 60 a second are 0.167 s, so it is
        // over before the next item is taken up.
        s.weapon->warm_up();
        s.run(10);
    }
    EXPECT_EQ(s.weapon->kind, "grenade");
}

TEST(WeaponRig, ASecondWeaponReusesTheLoadedModels) {
    TempRoot root;
    root.copy_all();
    LogCapture log;
    // This stage has to be built while the files still exist, since it fills the cache that the
    // second one draws on.
    Stage first;
    root.remove_all_files(); // a second load from files would now fail and warn
    Stage second;
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
    WeaponTestAccess a = first.rig(), b = second.rig();
    // The models' own meshes: the flash, which hangs below the held gun's muzzle, is each rig's.
    auto model_meshes = [](WeaponTestAccess& rig, std::string_view id) {
        auto all = meshes_below(rig.model(id).node);
        // Removes the flash's pointer from the local list only, not from the scene. For a gun that
        // is not held it finds nothing and changes nothing.
        std::erase(all, rig.flash());
        return all;
    };
    for (std::string_view id : Weapon::GUNS) {
        SCOPED_TRACE(id);
        const auto ma = model_meshes(a, id), mb = model_meshes(b, id);
        ASSERT_EQ(ma.size(), mb.size());
        ASSERT_FALSE(ma.empty());
        for (size_t i = 0; i < ma.size(); ++i) {
            // Meshes and materials are compared by pointer: they must be the same objects, not
            // equal copies. With no skin equipped on either side the active materials match as
            // well.
            EXPECT_EQ(ma[i]->mesh(), mb[i]->mesh());
            for (size_t k = 0; k < ma[i]->mesh()->surface_count(); ++k)
                EXPECT_EQ(ma[i]->active_material(k), mb[i]->active_material(k));
        }
        // The nodes themselves must differ, because each weapon moves and hides its own parts.
        EXPECT_NE(a.model(id).node, b.model(id).node);
    }
    EXPECT_EQ(meshes_below(first.weapon->_knife_models["knife_machete"])[0]->mesh(),
              meshes_below(second.weapon->_knife_models["knife_machete"])[0]->mesh());
}

// --- Hands on their grips ---

// How far a model's surface may stand off the grip it is built round (the model files keep to
// this; their own suite checks it).
constexpr float MODEL_TOLERANCE = 0.0015f;

// Along a ray from inside a grip, the glove's first surface must lie on the model: the model has
// a face at most `touch` behind it and none beyond it, allowing for the models' own tolerance
// (the glove is not sunk into the model).
void expect_on_surface(const std::vector<Triangle>& glove, const std::vector<Triangle>& solid, vec3 origin,
                       vec3 dir, float touch, const std::string& what) {
    // With a touch of 0.0025 and the glove met at 0.0200 m, a model face from 0.0175 to 0.0215
    // counts as touching, and one between 0.0215 and 0.0300 means the glove is sunk. Faces more
    // than 1 cm beyond the glove are ignored, as they may belong to another part of the model.
    SCOPED_TRACE(what);
    const float b = first_hit(glove, origin, dir);
    // A ray that meets no glove gives a distance that is not finite. The assert leaves only this
    // helper, so the caller goes on with its other rays.
    ASSERT_TRUE(std::isfinite(b)) << "no glove along the ray";
    bool touching = false, sunk = false;
    // The loop looks at every hit and does not stop at the first: one face may touch while another
    // lies just beyond the glove, and both results are reported.
    for (float a : hits(solid, origin, dir)) {
        if (a <= b + MODEL_TOLERANCE && a >= b - touch) touching = true;
        if (a > b + MODEL_TOLERANCE && a < b + 0.01f) sunk = true;
    }
    EXPECT_TRUE(touching) << "the glove floats " << touch << " m or more off the model at " << b;
    EXPECT_FALSE(sunk) << "the glove is sunk into the model at " << b;
}

TEST(WeaponRig, TheRightHandWrapsEveryGrip) {
    Stage s;
    WeaponTestAccess rig = s.rig();
    struct Case {
        std::string id;
        const GripSpec* grip;
    };
    std::vector<Case> cases;
    for (std::string_view id : Weapon::GUNS)
        cases.push_back({std::string(id), Weapon::grip_spec(Weapon::style_of(id))});
    for (std::string_view id : Weapon::KNIVES) cases.push_back({std::string(id), &Weapon::KNIFE_GRIP});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        s.weapon->_apply_kind(c.id);
        // One step lets the weapon put the hands in the pose of the new item before their
        // triangles are read.
        s.run(1);
        Node3D* model = Weapon::is_gun_id(c.id) ? rig.model(c.id).node : s.weapon->_knife_models[c.id];
        // Both sets of triangles are taken relative to the gun node, so sway or the draw movement
        // of the weapon as a whole does not affect the distances.
        const auto glove = triangles(rig.right_hand(), *rig.gun());
        const auto solid = triangles(model, *rig.gun());
        ASSERT_FALSE(glove.empty());
        // Takes points from the grip's own box into gun space. In the box, y runs along the
        // handle, -z is the front and +x the right, and the origin is inside the grip, so the rays
        // start within the model.
        const engine::Transform3D g = c.grip->placement();
        const bool ring = Weapon::stats(c.id)->hand == "knife_ring";
        // Only the first level_count entries of the table's array are in use, so the range stops
        // there.
        std::vector<float> levels(c.grip->levels.begin(), c.grip->levels.begin() + c.grip->level_count);
        if (ring) levels = {0.0f, -0.019f, -0.036f}; // the fourth finger goes through the ring
        for (float y : levels) {
            const vec3 at = g.xform({0, y, 0});
            const vec3 front = g.basis * vec3(0, 0, -1), right = g.basis * vec3(1, 0, 0);
            const std::string level = " at level " + std::to_string(y);
            expect_on_surface(glove, solid, at, front, 0.0025f, "fingers in front" + level);
            expect_on_surface(glove, solid, at, -right, 0.0025f, "fingers on the left" + level);
            // The hand's own layout: the wrap sits a skin gap off the grip box it is built for.
            EXPECT_NEAR(first_hit(glove, at, front), c.grip->h.z + Weapon::SKIN_GAP, 1e-4f) << level;
        }
        // The palm is tried at one height, 15 mm below the middle of the grip, on the side
        // opposite the wrapped fingers.
        const vec3 palm_at = g.xform({0, -0.015f, 0});
        expect_on_surface(glove, solid, palm_at, g.basis * vec3(1, 0, 0), 0.0025f, "palm");
        // The ray starts on the grip's centre line, so h.x is half the grip's width and the palm
        // must begin one skin gap beyond it.
        EXPECT_NEAR(first_hit(glove, palm_at, g.basis * vec3(1, 0, 0)), c.grip->h.x + Weapon::SKIN_GAP,
                    1e-4f);
    }
}

TEST(WeaponRig, TheLeftHandHoldsEveryHandguardAndCupsThePistolGrips) {
    Stage s;
    WeaponTestAccess rig = s.rig();
    for (std::string_view id : Weapon::PRIMARIES) {
        SCOPED_TRACE(id);
        s.weapon->_apply_kind(std::string(id));
        s.run(1);
        ASSERT_TRUE(shown(rig.support()));
        const auto glove = triangles(rig.left_hand(), *rig.gun());
        const auto solid = triangles(rig.model(id).node, *rig.gun());
        const vec3 lh = Weapon::stats(id)->lh;
        // The palm under the handguard, the fingers up its right side, across the hand's width.
        for (float dz : {-0.03f, 0.0f, 0.02f}) {
            // The left-hand point lies below the handguard. Moving 8 mm right and 44 mm up from it
            // gives a start inside the guard, from which a ray goes down to the palm or right to
            // the fingers.
            const vec3 inside(lh.x + 0.008f, lh.y + 0.044f, lh.z + dz);
            expect_on_surface(glove, solid, inside, {0, -1, 0}, 0.002f, "palm at dz " + std::to_string(dz));
        }
        for (float dz : {-0.04f, 0.0f}) {
            const vec3 inside(lh.x + 0.008f, lh.y + 0.044f, lh.z + dz);
            expect_on_surface(glove, solid, inside, {1, 0, 0}, 0.002f, "fingers at dz " + std::to_string(dz));
        }
    }
    const GripSpec& grip = *Weapon::grip_spec("pistol");
    for (std::string_view id : Weapon::SIDEARMS) {
        SCOPED_TRACE(id);
        s.weapon->_apply_kind(std::string(id));
        s.run(1);
        ASSERT_TRUE(shown(rig.cup()));
        // The cup wraps the right hand and the grip together, a skin gap off the right hand.
        const auto cup = triangles(rig.cup(), *rig.gun());
        // Not const, because the right hand's triangles are added below. Where the cup covers the
        // right hand, the surface behind it is that glove and not the pistol.
        auto solid = triangles(rig.model(id).node, *rig.gun());
        const auto right = triangles(rig.right_hand(), *rig.gun());
        solid.insert(solid.end(), right.begin(), right.end());
        const engine::Transform3D g = grip.placement();
        for (float y : {-0.004f, -0.023f, -0.042f}) {
            // The start is 5 mm ahead of the grip's centre line, as -z is forward, and the same
            // start serves for the front and the left ray.
            expect_on_surface(cup, solid, g.xform({0, y, -0.005f}), g.basis * vec3(0, 0, -1), 0.002f,
                              "cup fingers in front at " + std::to_string(y));
            expect_on_surface(cup, solid, g.xform({0, y, -0.005f}), g.basis * vec3(-1, 0, 0), 0.002f,
                              "cup on the left at " + std::to_string(y));
        }
    }
}

TEST(WeaponRig, TheFragSitsInTheHandThatThrowsIt) {
    Stage s;
    WeaponTestAccess rig = s.rig();
    s.weapon->_apply_kind("grenade");
    s.run(1);
    ASSERT_TRUE(shown(rig.held_frag()));
    ASSERT_TRUE(shown(rig.right_shape("grenade")));
    auto glove = triangles(rig.right_shape("grenade"), *rig.gun());
    const auto frag = triangles(rig.held_frag(), *rig.gun());
    // The frag's position is converted into gun space to match the triangles, which were taken in
    // that frame.
    const vec3 centre = rig.gun()->to_local(rig.held_frag()->global_position());
    for (vec3 dir : {vec3(1, 0, 0), vec3(0, 0, -1), vec3(-1, 0, 0)})
        expect_on_surface(glove, frag, centre + vec3(0, -0.012f, 0), dir, 0.004f, "wrap");
}

// --- What each held item shows ---

TEST(WeaponRig, EachItemShowsItsOwnPieces) {
    struct Case {
        std::string id;
        double cooldown;
        const char* shape; // right-hand shape, "" for none
        // What must be visible, in the order the rows give it. For "mk45" that is false, true,
        // false, true, false, false: the left hand is out and cups the grip, and there is no
        // support hand, fist or frag.
        bool fist, left, support, cup, left_fist, frag;
        // The right-hand shape whose index finger is the one that moves, or "" when held_index
        // must be null.
        const char* index;
    };
    // The two grenade rows differ only in the cooldown. With 1.5 s still to run, the hand keeps
    // its grenade shape but the frag is hidden.
    const Case cases[] = {
        {"rifle", 0, "rifle", false, true, true, false, false, false, "rifle"},
        {"sawn", 0, "rifle", false, true, true, false, false, false, "rifle"},
        {"mk45", 0, "pistol", false, true, false, true, false, false, "pistol"},
        {"knife_combat", 0, "knife", false, false, false, false, false, false, ""},
        {"knife_machete", 0, "knife", false, false, false, false, false, false, ""},
        {"knife_karambit", 0, "knife_ring", false, false, false, false, false, false, ""},
        {"fists", 0, "", true, true, false, false, true, false, ""},
        {"grenade", 0, "grenade", false, true, false, false, true, true, ""},
        {"grenade", 1.5, "grenade", false, true, false, false, true, false, ""},
    };
    Stage s;
    WeaponTestAccess rig = s.rig();
    std::vector<std::string> events;
    // Both signals write into one list, so the test checks their order as well as their values.
    s.weapon->weapon_changed.connect([&](const std::string& k) { events.push_back("weapon " + k); });
    s.weapon->ammo_changed.connect(
        [&](int m, int r) { events.push_back("ammo " + std::to_string(m) + " " + std::to_string(r)); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id + " cooldown " + std::to_string(c.cooldown));
        // Set before the item is applied, because _apply_kind decides there and then whether the
        // frag shows.
        s.weapon->grenade_cooldown = c.cooldown;
        events.clear();
        s.weapon->_apply_kind(c.id);
        EXPECT_EQ(s.weapon->kind, c.id);
        // Goes through all the shapes and not just the wanted one, so a shape left over from the
        // previous row is caught. For the fists c.shape is "", which must match none of them.
        for (const std::string& name : rig.right_shapes())
            EXPECT_EQ(shown(rig.right_shape(name)), name == c.shape) << name;
        EXPECT_EQ(shown(rig.right_fist()), c.fist);
        EXPECT_EQ(shown(rig.left_hand()), c.left);
        EXPECT_EQ(shown(rig.left_sleeve()), c.left);
        EXPECT_EQ(shown(rig.left_cuff()), c.left);
        EXPECT_TRUE(shown(rig.right_sleeve()) && shown(rig.right_cuff()));
        EXPECT_EQ(shown(rig.support()), c.support);
        EXPECT_EQ(shown(rig.cup()), c.cup);
        EXPECT_EQ(shown(rig.left_fist()), c.left_fist);
        EXPECT_EQ(shown(rig.held_frag()), c.frag);
        EXPECT_EQ(rig.held_index(), *c.index ? rig.index(c.index) : nullptr);
        for (std::string_view gun : Weapon::GUNS) EXPECT_EQ(shown(rig.model(gun).node), gun == c.id) << gun;
        for (std::string_view knife : Weapon::KNIVES)
            EXPECT_EQ(shown(s.weapon->_knife_models[std::string(knife)]), knife == c.id) << knife;
        EXPECT_EQ(rig.rh_pos(), Weapon::stats(c.id)->rh);
        EXPECT_EQ(rig.lh_pos(), Weapon::stats(c.id)->lh);
        // A change of item starts the draw again from 0.
        EXPECT_EQ(rig.equip(), 0.0);
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0], "weapon " + c.id);
        EXPECT_EQ(events[1],
                  "ammo " + std::to_string(s.weapon->mag()) + " " + std::to_string(s.weapon->reserve()));
        // A knife shows its right shape's index finger only for guns: no finger moves here.
        s.run(20);
    }
    // Also when the item does not change.
    events.clear();
    s.weapon->_apply_kind("grenade");
    EXPECT_EQ(events.size(), 2u);
    // An id outside the catalogue is never held.
    LogCapture log;
    events.clear();
    // Refused with one logged line: the held item stays and neither signal is sent.
    s.weapon->_apply_kind("bazooka");
    EXPECT_EQ(s.weapon->kind, "grenade");
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST(WeaponRig, APistolWithAnEmptyMagazineShowsItsSlideBack) {
    Stage s;
    WeaponTestAccess rig = s.rig();
    s.weapon->sync_ammo({{"pistol", 0}, {"titan", 6}}, {});
    s.weapon->_apply_kind("pistol");
    // The slide state is set by the change of item itself, before any step has run. The node's
    // position is checked after the steps below.
    EXPECT_EQ(rig.slide_back(), 1.0);
    s.run(30);
    const GunModelInfo& p = rig.model("pistol");
    // Fully back is 28 mm towards +z from the rest position.
    EXPECT_NEAR(p.bolt->position().z, p.bolt_rest.z + 0.028f, 1e-6f);
    // The titan has 6 rounds and so its slide is forward. This also shows that the state does not
    // carry over from the empty pistol.
    s.weapon->_apply_kind("titan");
    EXPECT_EQ(rig.slide_back(), 0.0);
    s.weapon->_apply_kind("rifle");
    EXPECT_EQ(rig.slide_back(), 0.0);
}

TEST(WeaponRig, ActionOffsetsAreClearedByAChangeOfItem) {
    Stage s;
    WeaponTestAccess rig = s.rig();
    s.weapon->_apply_kind("knife_karambit");
    // The accessors return references, so this one chain writes 0.1 into all four offsets.
    // Starting from values other than zero is what makes the checks for zero below mean something.
    rig.kpos() = rig.krot() = rig.kspin() = rig.koff() = vec3(0.1f);
    rig.index_pull() = 1;
    rig.cooking() = true;
    s.weapon->cook_time = 1.2;
    rig.gun()->set_position({0.1f, 0, 0});
    rig.gun()->set_rotation({0, 0.3f, 0});
    s.weapon->_apply_kind("knife_combat");
    EXPECT_EQ(rig.kpos(), vec3(0.0f));
    EXPECT_EQ(rig.krot(), vec3(0.0f));
    EXPECT_EQ(rig.kspin(), vec3(0.0f));
    EXPECT_EQ(rig.koff(), vec3(0.0f));
    EXPECT_EQ(rig.index_pull(), 0.0);
    EXPECT_FALSE(s.weapon->is_cooking());
    EXPECT_EQ(s.weapon->cook_time, 0.0);
    EXPECT_EQ(rig.gun()->position(), vec3(0.0f));
    EXPECT_EQ(rig.gun()->rotation(), vec3(0.0f));
}

// --- Forearms and the index finger ---

TEST(WeaponRig, ForearmsRunFromWristToElbow) {
    Stage s;
    WeaponTestAccess rig = s.rig();
    for (std::string_view id : {"rifle", "pistol", "fists", "grenade", "knife_combat"}) {
        SCOPED_TRACE(id);
        s.weapon->_apply_kind(std::string(id));
        s.run(40);
        const WeaponStats& row = *Weapon::stats(id);
        // The sleeve's far end is the elbow; its near end lies a wrist radius past the cuff's wrist.
        const engine::Transform3D& sl = rig.right_sleeve()->transform();
        // The sleeve's z column carries its whole length and its origin is the middle, so origin
        // plus half the axis is the elbow end and origin minus half the axis the wrist end.
        const vec3 axis = sl.basis[2];
        EXPECT_NEAR(glm::length(sl.origin + 0.5f * axis - row.rel), 0.0f, 1e-4f);
        const vec3 dir = glm::normalize(axis);
        // The cuff's centre sits 22 mm from the wrist towards the elbow, so stepping back by that
        // much gives the wrist.
        const vec3 wrist = rig.right_cuff()->position() - 0.022f * dir;
        EXPECT_NEAR(glm::length(sl.origin - 0.5f * axis - (wrist - Weapon::WRIST_R * dir)), 0.0f, 1e-4f);
        // Its width stays; its up axis is as near straight up as it can be.
        EXPECT_NEAR(glm::length(sl.basis[0]), 1.0f, 1e-5f);
        // With no y part in the x axis the sleeve does not roll about its length, which keeps its
        // up axis as upright as the slope allows.
        EXPECT_NEAR(sl.basis[0].y, 0.0f, 1e-5f);
        EXPECT_GT(sl.basis[1].y, 0.0f);
        // The combat knife is held with the right hand alone, so there is no left forearm to
        // check.
        if (std::string_view(id) != "knife_combat") {
            const engine::Transform3D& ls = rig.left_sleeve()->transform();
            EXPECT_NEAR(glm::length(ls.origin + 0.5f * ls.basis[2] - row.lel), 0.0f, 1e-4f);
        }
    }
}

TEST(WeaponRig, TheTriggerFingerTurnsAboutItsKnuckle) {
    Stage s;
    WeaponTestAccess rig = s.rig();
    s.weapon->_apply_kind("rifle");
    s.run(60);
    Node3D* index = rig.held_index();
    ASSERT_EQ(index, rig.index("rifle"));
    const GripSpec& g = *Weapon::grip_spec("rifle");
    // At rest the finger's points are where the grip table puts them, in gun space.
    auto in_gun = [&](vec3 p) { return rig.gun()->to_local(index->to_global(p)); };
    // Applying the item again clears what the steps left behind. The values wanted are then
    // written straight into the rig: fully drawn, finger on the trigger, trigger fully pulled.
    s.weapon->_apply_kind("rifle");
    rig.equip() = 1;
    rig.index_off() = 0;
    rig.index_pull() = 1;
    // A time step of zero works out the pose from those values without letting them move on.
    s.weapon->animate(0.0, {}, {}, true, false, false);
    // Fully pulled: the knuckle only moves by the pull's shift, the tip swings down and back.
    EXPECT_NEAR(glm::length(in_gun(g.index[0]) - (g.index[0] + Weapon::INDEX_PULL_SHIFT)), 0.0f, 1e-5f);
    const vec3 tip = in_gun(g.index[3]);
    // The same movement done by hand: the tip is turned about the knuckle, index[0], round the x
    // axis, and then everything is moved by the pull's shift.
    const vec3 expect = g.index[0] + Weapon::INDEX_PULL_SHIFT +
                        engine::rotate_about(g.index[3] - g.index[0], {1, 0, 0}, Weapon::INDEX_PULL_ANGLE);
    EXPECT_NEAR(glm::length(tip - expect), 0.0f, 1e-5f);
}

// --- Sight dots, skins, warm-up ---

TEST(WeaponRig, HiddenSightDotsComeBackWithTheirOwnMaterial) {
    Stage s;
    WeaponTestAccess rig = s.rig();
    SightSurface& dot = rig.sight("rifle", 0);
    // Kept so that the last line can take the custom material off again.
    const auto own = dot.mesh->surface_override_material(dot.surface);
    auto custom = engine::StandardMaterial3D::create(); // as a skin might have put there
    dot.mesh->set_surface_override_material(dot.surface, custom);
    rig.show_sight_dot(dot, false);
    const auto stand_in = dot.mesh->active_material(dot.surface);
    EXPECT_NE(stand_in, custom);
    EXPECT_TRUE(stand_in->is_transparent());
    rig.show_sight_dot(dot, false); // twice changes nothing
    rig.show_sight_dot(dot, true);
    EXPECT_EQ(dot.mesh->surface_override_material(dot.surface), custom);
    rig.show_sight_dot(dot, true);
    EXPECT_EQ(dot.mesh->surface_override_material(dot.surface), custom);
    // Every hidden surface of every gun shares the one stand-in.
    rig.show_sight_dot(dot, false);
    SightSurface& other = rig.sight("sniper", 0);
    rig.show_sight_dot(other, false);
    EXPECT_EQ(other.mesh->active_material(other.surface), stand_in);
    rig.show_sight_dot(other, true);
    rig.show_sight_dot(dot, true);
    dot.mesh->set_surface_override_material(dot.surface, own);
}

TEST(WeaponRig, TheCrosshairSettingHidesEverySightDotAndGivesThemBack) {
    TempDir tmp;
    FakeDevice dev;
    dev.dir = tmp.path;
    auto game = make_game(dev);
    Stage s;
    WeaponTestAccess rig = s.rig();
    // Holds pointers into each gun's sight_dots together with the material seen at the start. They
    // stay good only while those lists are not rebuilt.
    std::vector<std::pair<SightSurface*, std::shared_ptr<engine::Material>>> before;
    for (std::string_view id : Weapon::GUNS)
        for (size_t i = 0; i < rig.model(id).sight_dots.size(); ++i) {
            SightSurface& d = rig.sight(id, i);
            before.emplace_back(&d, d.mesh->active_material(d.surface));
        }
    game->ch_show_ads = true;
    // The setting is picked up during a step, so one has to run after each change of it.
    s.run(1);
    for (auto& [d, m] : before) EXPECT_NE(d->mesh->active_material(d->surface), m);
    game->ch_show_ads = false;
    s.run(1);
    for (auto& [d, m] : before) EXPECT_EQ(d->mesh->active_material(d->surface), m);
}

TEST(WeaponRig, AnAccountChangePutsTheEquippedSkinsBack) {
    TempDir tmp;
    FakeDevice dev;
    dev.dir = tmp.path;
    auto game = make_game(dev);
    Stage s;
    WeaponTestAccess rig = s.rig();
    s.weapon->_apply_kind("rifle");
    s.run(30);
    // Finds the surface by the name of the mesh's own material but reads the material active on
    // the node, so a skin laid over it is seen. If there is no such surface it returns null, and
    // the check for the gold texture then fails.
    auto body_texture = [&] {
        for (engine::MeshInstance3D* mi : meshes_below(rig.model("rifle").node))
            for (size_t i = 0; i < mi->mesh()->surface_count(); ++i)
                if (mi->mesh()->surface_material(i)->name().ends_with("_gunmetal"))
                    return std::static_pointer_cast<engine::StandardMaterial3D>(mi->active_material(i))
                        ->albedo_texture;
        return std::shared_ptr<engine::Texture>();
    };
    EXPECT_NE(body_texture(), PixelTex::texture("sk_gold"));
    const vec3 pose = s.weapon->position();
    engine::Json j =
        engine::Json::parse(R"({"guns": ["rifle"], "gun_skins": ["gilded"], "skin": {"rifle": "gilded"}})");
    game->apply_account(*engine::variant_from_json(j).as_dict());
    EXPECT_EQ(body_texture(), PixelTex::texture("sk_gold"));
    // Putting the skin on must not start the draw again or move the weapon.
    EXPECT_EQ(s.weapon->position(), pose);
    EXPECT_TRUE(shown(rig.model("rifle").node));
    EXPECT_FALSE(shown(rig.model("smg").node));
}

TEST(WeaponRig, WarmUpShowsEverythingForATenthOfASecond) {
    Stage s;
    WeaponTestAccess rig = s.rig();
    s.weapon->_apply_kind("smg");
    s.run(60);
    int changes = 0;
    s.weapon->weapon_changed.connect([&](const std::string&) { ++changes; });
    s.tree.set_pause(true); // the world's warm-up may run paused: the timer still ends
    s.weapon->warm_up();
    for (std::string_view id : Weapon::GUNS) EXPECT_TRUE(shown(rig.model(id).node)) << id;
    for (auto& [id, node] : s.weapon->_knife_models) EXPECT_TRUE(shown(node)) << id;
    for (const std::string& name : rig.right_shapes()) EXPECT_TRUE(shown(rig.right_shape(name))) << name;
    for (Node3D* n : {rig.right_fist(), rig.left_fist(), rig.support(), rig.cup(), rig.held_frag()})
        EXPECT_TRUE(shown(n)) << n->name();
    EXPECT_TRUE(shown(rig.flash()));
    // 0.06 s is still inside the tenth of a second. The second step brings it to 0.12 s, past the
    // end.
    s.tree.step(0.06);
    EXPECT_TRUE(shown(rig.flash()));
    s.tree.step(0.06);
    EXPECT_FALSE(shown(rig.flash()));
    // The end of the warm-up announces the held item just once, and the draw starts over from 0.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(rig.equip(), 0.0);
    for (std::string_view id : Weapon::GUNS) EXPECT_EQ(shown(rig.model(id).node), id == "smg") << id;
    EXPECT_TRUE(shown(rig.support()));
    EXPECT_FALSE(shown(rig.cup()));
    EXPECT_FALSE(shown(rig.held_frag()));
}

TEST(WeaponRig, AWeaponFreedDuringItsWarmUpIsNeverCalledBack) {
    Stage s;
    s.weapon->warm_up();
    // From here s.weapon points to a destroyed node, so the test goes on with the tree and the
    // camera only.
    s.weapon->free();
    s.tree.step(0.2); // the sanitizer build catches a call into the freed node
    EXPECT_EQ(s.camera->child_count(), 0u);
}

// --- The flash and the casings ---

TEST(WeaponRig, FlashTextureIsANewStarEachTime) {
    auto a = Weapon::flash_texture(), b = Weapon::flash_texture();
    EXPECT_NE(a, b);
    const char* rows[8] = {"...#....", ".#.##.#.", "..####..", "########",
                           ".######.", "..####..", ".#.##.#.", "...#...."};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const uint32_t px = a->image()->get_pixel_rgba8(x, y);
            // A pixel is either opaque white or fully clear. All four channels are equal in both
            // cases, so the order of the bytes does not matter.
            EXPECT_EQ(px, rows[y][x] == '#' ? 0xffffffffu : 0u) << x << "," << y;
            EXPECT_EQ(px, b->image()->get_pixel_rgba8(x, y));
        }
    EXPECT_EQ(a->filter(), engine::TextureFilter::Nearest);
}

TEST(WeaponRig, AShotFlashesAtTheMuzzleAndThrowsACasing) {
    Stage s;
    WeaponTestAccess rig = s.rig();
    for (std::string_view id : {"rifle", "pistol", "shotgun"}) {
        SCOPED_TRACE(id);
        s.weapon->sync_ammo({{std::string(id), 5}}, {});
        s.weapon->_apply_kind(std::string(id));
        s.run(60);
        const GunModelInfo& m = rig.model(id);
        EXPECT_EQ(rig.flash()->parent(), m.muzzle);
        EXPECT_EQ(rig.flash_light()->parent(), m.muzzle);
        // Casings are added as children of the camera, so its child count shows when one appears
        // and when it goes.
        const size_t casings = s.camera->child_count();
        s.weapon->fire(false);
        EXPECT_EQ(s.weapon->mag(), 4);
        EXPECT_TRUE(shown(rig.flash()));
        EXPECT_FLOAT_EQ(rig.flash_light()->energy, 1.2f);
        EXPECT_EQ(rig.flash()->position(), vec3(0, 0, -0.06f));
        const float scale = rig.flash()->scale().x;
        // The flash size is random within a range times this factor: 0.56 to 0.91 for a pistol,
        // 1.2 to 1.95 for a gun with several pellets and 0.8 to 1.3 otherwise.
        const float k = Weapon::style_of(id) == "pistol"          ? 0.7f
                        : Weapon::stats(id)->pellets_or_one() > 1 ? 1.5f
                                                                  : 1.0f;
        EXPECT_GE(scale, 0.8f * k - 1e-5f);
        EXPECT_LE(scale, 1.3f * k + 1e-5f);
        EXPECT_NEAR(m.trigger->rotation().x, engine::deg_to_rad(-20.0f), 1e-6f);
        s.run(2); // 33 ms: still up
        EXPECT_TRUE(shown(rig.flash()));
        // The third step makes 50 ms, by which time the flash and its light must both be out.
        s.run(1);
        EXPECT_FALSE(shown(rig.flash()));
        EXPECT_FLOAT_EQ(rig.flash_light()->energy, 0.0f);
        // The shotgun works its bolt: its casing leaves a quarter of the interval later.
        s.run(Weapon::stats(id)->cycle ? 22 : 0);
        ASSERT_EQ(rig.shells().size(), 1u);
        ASSERT_EQ(s.camera->child_count(), casings + 1);
        // A casing lives 0.35 s and falls out of view to the right.
        engine::MeshInstance3D* casing = rig.shells()[0].node.get();
        const vec3 start = casing->position();
        s.run(10);
        EXPECT_GT(casing->position().x, start.x);
        // Ten and twelve steps make 22, or 0.367 s, just past the casing's 0.35 s. Fewer steps
        // could leave it alive.
        s.run(12);
        EXPECT_TRUE(rig.shells().empty());
        EXPECT_EQ(s.camera->child_count(), casings);
        EXPECT_NEAR(m.trigger->rotation().x, 0.0f, 1e-4f);
    }
}

// The shipped weapon models prepared and dressed: their material names must keep meeting the
// naming the skins rely on.
#include "engine/render/gltf_scene.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/scene/node3d.h"
#include "game/look/pixel_tex.h"
#include "game/look/skins.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

using namespace orvel;
using engine::StandardMaterial3D;

namespace {

// Both caches start empty, so any pointers a test compares belong to textures and materials made
// during that test.
class ModelSkinsTest : public ::testing::Test {
protected:
    void SetUp() override {
        PixelTex::clear_caches();
        Skins::clear_cache();
    }
};

// Linear search by id. An id the table does not hold yields its first row, without failing the
// test.
const GunSkin& gun_skin(std::string_view id) {
    for (const GunSkin& s : GameTables::GUN_SKINS)
        if (s.id == id) return s;
    return GameTables::GUN_SKINS[0];
}
const KnifeSkin& knife_skin(std::string_view id) {
    for (const KnifeSkin& s : GameTables::SKINS)
        if (s.id == id) return s;
    return GameTables::SKINS[0];
}

// Every (mesh node, surface) of an instance.
template <class F> void each_surface(engine::Node* n, F&& f) {
    // A plain node, or a mesh node without a mesh, adds no surface of its own, but its children
    // are still visited.
    if (auto* mi = dynamic_cast<engine::MeshInstance3D*>(n))
        if (mi->mesh())
            for (size_t i = 0; i < mi->mesh()->surface_count(); ++i) f(*mi, i);
    // The parent's surfaces come before the children's. Two instances of one scene are therefore
    // walked in the same order, which the pointer comparison in the rifle test depends on.
    for (const auto& c : n->children()) each_surface(c.get(), f);
}

TEST_F(ModelSkinsTest, RifleTakesAGunSkinAndKeepsItsGlass) {
    auto scene = engine::GltfScene::load("assets/weapons/ov7/ov7_pixel.glb");
    ASSERT_TRUE(scene);
    auto a = scene->instantiate(), b = scene->instantiate();
    // The arguments 2 and false show up below as layer mask 2 and no shadow on each mesh node.
    PixelTex::prepare_glb(a.get(), 2, false);
    PixelTex::prepare_glb(b.get(), 2, false);
    Skins::apply_gun(a.get(), gun_skin("gilded"));
    Skins::apply_gun(b.get(), gun_skin("gilded"));

    int body = 0, lens = 0, untouched = 0;
    each_surface(a.get(), [&](engine::MeshInstance3D& mi, size_t i) {
        EXPECT_EQ(mi.layers(), 2u);
        EXPECT_FALSE(mi.cast_shadow());
        // The mesh keeps the model's own material, and its name decides the part. What is drawn
        // can be another material set on the instance, so the two are fetched separately. A failed
        // ASSERT here leaves only the lambda, and the walk goes on with the next surface.
        const auto own = mi.mesh()->surface_material(i);
        ASSERT_TRUE(own);
        const auto drawn = std::static_pointer_cast<StandardMaterial3D>(mi.active_material(i));
        const std::string_view part = Skins::gun_part(own->name());
        if (part == "body") {
            ++body;
            // Textures are cached by name, so comparing pointers is enough to show which one the
            // skin chose.
            EXPECT_EQ(drawn->albedo_texture, PixelTex::texture("sk_gold")) << own->name();
        } else if (part.empty()) {
            // Parts the skins never touch keep the prepared copy: lenses stay glass.
            EXPECT_EQ(drawn, PixelTex::prepared(*own)) << own->name();
            if (own->name().find("lens") != std::string::npos) {
                ++lens;
                EXPECT_TRUE(drawn->is_transparent());
            } else {
                ++untouched;
            }
        }
    });
    // The checks above run only for surfaces that are found. Without these counts, a model whose
    // materials were renamed could pass with nothing checked.
    EXPECT_GT(body, 0);
    EXPECT_GT(lens, 0);
    EXPECT_GT(untouched, 0); // the red dot
    // The second instance shares every material with the first.
    std::vector<const engine::Material*> first, second;
    each_surface(a.get(),
                 [&](engine::MeshInstance3D& mi, size_t i) { first.push_back(mi.active_material(i).get()); });
    each_surface(b.get(), [&](engine::MeshInstance3D& mi, size_t i) {
        second.push_back(mi.active_material(i).get());
    });
    EXPECT_EQ(first, second);
}

TEST_F(ModelSkinsTest, EveryKnifeModelHasTheFourParts) {
    for (const char* path : {"assets/weapons/knife_combat/knife_combat_pixel.glb",
                             "assets/weapons/knife_karambit/knife_karambit_pixel.glb",
                             "assets/weapons/knife_machete/knife_machete_pixel.glb"}) {
        auto scene = engine::GltfScene::load(path);
        ASSERT_TRUE(scene) << path;
        auto knife = scene->instantiate();
        PixelTex::prepare_glb(knife.get());
        Skins::apply(knife.get(), knife_skin("void"));
        std::set<std::string> parts;
        each_surface(knife.get(), [&](engine::MeshInstance3D& mi, size_t i) {
            const auto own = mi.mesh()->surface_material(i);
            const std::string_view part = Skins::knife_part(own->name());
            // Each surface of a knife must map to a part, whereas the rifle may have surfaces that
            // skins skip.
            ASSERT_FALSE(part.empty()) << path << " " << own->name();
            parts.insert(std::string(part));
            const auto drawn = std::static_pointer_cast<StandardMaterial3D>(mi.active_material(i));
            // The accent glows with the skin's energy of 2.5; the other three parts must carry a
            // texture.
            if (part == "accent") {
                EXPECT_TRUE(drawn->emission_enabled);
                EXPECT_FLOAT_EQ(drawn->emission_energy, 2.5f);
            } else {
                EXPECT_NE(drawn->albedo_texture, nullptr) << path << " " << part;
            }
        });
        // Comparing whole sets catches a missing part as well as an unexpected fifth one.
        EXPECT_EQ(parts, (std::set<std::string>{"accent", "blade", "guard", "handle"})) << path;
    }
}

} // namespace

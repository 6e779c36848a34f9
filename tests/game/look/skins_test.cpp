// Knife and gun skins on synthetic models named as the weapon models name their materials.
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/scene/node3d.h"
#include "game/look/pixel_tex.h"
#include "game/look/skins.h"

#include <gtest/gtest.h>

using namespace orvel;
using engine::Color;
using engine::StandardMaterial3D;

namespace {

class SkinsTest : public ::testing::Test {
protected:
    void SetUp() override {
        PixelTex::clear_caches();
        Skins::clear_cache();
    }
    // Clearing again afterwards keeps skinned materials and textures from reaching whichever test
    // runs next.
    void TearDown() override { SetUp(); }
};

// One mesh (shared by every instance) with one surface per material name, under a root node.
struct Asset {
    std::vector<std::shared_ptr<StandardMaterial3D>> own;
    std::shared_ptr<engine::ArrayMesh> mesh = engine::ArrayMesh::create();

    explicit Asset(std::initializer_list<const char*> names) {
        for (const char* n : names) {
            auto m = StandardMaterial3D::create();
            m->set_name(n);
            // Unlike the 0.8 metallic and 0.3 roughness of the shiny finish, so a part that kept
            // its base finish can be told from one the skin changed.
            m->metallic = 0.1f;
            m->roughness = 0.7f;
            m->albedo_color = Color(0.4f, 0.4f, 0.4f);
            engine::SurfaceArrays a;
            a.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
            a.uvs = {{0, 0}, {1, 0}, {0, 1}};
            mesh->add_surface(std::move(a), m);
            // Kept in the order of the names, so own[i] is the material of surface i. The move
            // comes last, since add_surface still needs m.
            own.push_back(std::move(m));
        }
    }
    // The root is a mesh node itself, with a child that holds the same mesh.
    std::unique_ptr<engine::MeshInstance3D> instance() const {
        // With meshes on both levels, a skin has to reach the node it is given and the nodes below
        // it.
        auto root = std::make_unique<engine::MeshInstance3D>("Model");
        root->set_mesh(mesh);
        root->add_new<engine::MeshInstance3D>("Child")->set_mesh(mesh);
        return root;
    }
};

// The cast is unchecked, so this is only for surfaces that draw a standard material, not for the
// shader-material case at the end.
std::shared_ptr<StandardMaterial3D> drawn(const engine::MeshInstance3D& mi, size_t surface) {
    return std::static_pointer_cast<StandardMaterial3D>(mi.active_material(surface));
}

// Rows of the skin tables by id (a missing id fails the test).
const KnifeSkin& knife_skin(std::string_view id) {
    for (const KnifeSkin& s : GameTables::SKINS)
        if (s.id == id) return s;
    ADD_FAILURE() << "no knife skin " << id;
    return GameTables::SKINS[0];
}
const GunSkin& gun_skin(std::string_view id) {
    for (const GunSkin& s : GameTables::GUN_SKINS)
        if (s.id == id) return s;
    ADD_FAILURE() << "no gun skin " << id;
    return GameTables::GUN_SKINS[0];
}

// Child 0 is the mesh node that instance() adds, which makes the unchecked cast valid.
engine::MeshInstance3D& child(const engine::MeshInstance3D& root) {
    return *static_cast<engine::MeshInstance3D*>(root.child(0));
}

// The two rules differ. A knife part is the text after an exact "KNF_" prefix. A gun part depends
// on the last word, in any capitals: "A_B_Tan" ends in "Tan" and counts as body, and "polymer"
// without an underscore is its own last word. "Gunmetal_Lens" ends in "Lens" and "Steel_" in
// nothing, so neither has a part. "KNF_accent" satisfies both rules.
TEST_F(SkinsTest, PartNamesFromMaterialNames) {
    const struct {
        const char* name;
        const char* knife;
        const char* gun;
    } cases[] = {
        {"KNF_blade", "blade", ""},
        {"knf_blade", "", ""},
        {"KNF_", "", ""},
        {"Rifle_Gunmetal", "", "body"},
        {"Rifle_GUNMETAL", "", "body"},
        {"rifle_gunmetal", "", "body"},
        {"polymer", "", "body"},
        {"A_B_Tan", "", "body"},
        {"Stock_wood", "", "body"},
        {"Olive", "", "body"},
        {"Bolt_Steel", "", "metal"},
        {"Case_brass", "", "metal"},
        {"Grip_Rubber", "", "grip"},
        {"Dot_ACCENT", "", "accent"},
        {"Scope_Lens", "", ""},
        {"Gunmetal_Lens", "", ""},
        {"Steel_", "", ""},
        {"KNF_accent", "accent", "accent"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Skins::knife_part(c.name), c.knife) << c.name;
        EXPECT_EQ(Skins::gun_part(c.name), c.gun) << c.name;
    }
}

TEST_F(SkinsTest, KnifeSkinsStartFromThePreparedLookEveryTime) {
    Asset knife({"KNF_blade", "KNF_handle", "KNF_guard", "KNF_accent", "knf_blade", "Edge"});
    auto model = knife.instance();
    PixelTex::prepare_glb(model.get());
    // Kept as the reference for later: parts without a skin must show exactly these pointers, not
    // equal copies.
    std::vector<std::shared_ptr<StandardMaterial3D>> prepared;
    for (size_t i = 0; i < 6; ++i) prepared.push_back(drawn(*model, i));

    Skins::apply(model.get(), knife_skin("chrome"));
    auto blade = drawn(*model, 0);
    EXPECT_EQ(blade->albedo_texture, PixelTex::texture("sk_chrome"));
    EXPECT_EQ(blade->albedo_color, Color(1, 1, 1, 1));
    EXPECT_EQ(blade->texture_filter, engine::TextureFilter::Nearest);
    // The blade gets the shiny finish along with the texture, replacing the 0.1 and 0.7 it started
    // with.
    EXPECT_FLOAT_EQ(blade->metallic, 0.8f);
    EXPECT_FLOAT_EQ(blade->roughness, 0.3f);
    auto guard = drawn(*model, 2); // sk_chrome on the guard keeps the base's finish
    EXPECT_EQ(guard->albedo_texture, PixelTex::texture("sk_chrome"));
    EXPECT_FLOAT_EQ(guard->metallic, 0.1f);
    EXPECT_FLOAT_EQ(guard->roughness, 0.7f);
    EXPECT_EQ(drawn(*model, 4), prepared[4]); // lower-case prefix: not a knife part
    EXPECT_EQ(drawn(*model, 5), prepared[5]);

    // Applied straight over chrome with no reset between. If a skin were built on what is
    // currently drawn, the blade would keep the 0.8 metallic from chrome.
    Skins::apply(model.get(), knife_skin("carbon"));
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(drawn(*model, i)->metallic, 0.1f) << i; // no chrome left anywhere
        EXPECT_FALSE(drawn(*model, i)->emission_enabled) << i;
    }
    EXPECT_EQ(drawn(*model, 0)->albedo_texture, PixelTex::texture("sk_carbon_blade"));
    auto accent = drawn(*model, 3);
    // This accent is a flat colour, so the texture must be absent and not merely tinted.
    EXPECT_EQ(accent->albedo_texture, nullptr);
    EXPECT_EQ(accent->albedo_color, Color(0.25f, 0.8f, 1.0f));

    Skins::apply(model.get(), knife_skin("crimson"));
    accent = drawn(*model, 3);
    EXPECT_TRUE(accent->emission_enabled);
    EXPECT_EQ(accent->emission, Color(1.0f, 0.2f, 0.2f));
    EXPECT_FLOAT_EQ(accent->emission_energy, 1.5f);

    // "standard" has no parts: every part shows the prepared look again.
    Skins::apply(model.get(), knife_skin("standard"));
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(drawn(*model, i), prepared[i]) << i;
    // The meshes and the model's own materials never change.
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(knife.mesh->surface_material(i), knife.own[i]);
    EXPECT_FALSE(knife.own[3]->emission_enabled);
}

TEST_F(SkinsTest, GunSkinsDressPartsByLastWord) {
    // By surface index: 0 and 1 are body, 2 is metal, 3 is grip, 4 is accent, and 5 has no part.
    // The mixed capitals are intended, as the match ignores case.
    Asset gun({"Rifle_Gunmetal", "Stock_WOOD", "Bolt_Steel", "Grip_Rubber", "Sight_Accent", "Scope_Lens"});
    auto model = gun.instance();
    PixelTex::prepare_glb(model.get());
    auto lens = drawn(*model, 5);
    ASSERT_TRUE(lens->is_transparent());

    Skins::apply_gun(model.get(), gun_skin("gilded"));
    for (size_t body : {0u, 1u}) {
        EXPECT_EQ(drawn(*model, body)->albedo_texture, PixelTex::texture("sk_gold")) << body;
        EXPECT_FLOAT_EQ(drawn(*model, body)->metallic, 0.8f);
    }
    EXPECT_EQ(drawn(*model, 2)->albedo_texture, PixelTex::texture("sk_gold"));
    EXPECT_FLOAT_EQ(drawn(*model, 2)->metallic, 0.8f); // metal in gold is shiny too
    // The grip takes a different texture from the same skin and keeps its own 0.1 metallic, so the
    // finish is chosen per part.
    EXPECT_EQ(drawn(*model, 3)->albedo_texture, PixelTex::texture("sk_black"));
    EXPECT_FLOAT_EQ(drawn(*model, 3)->metallic, 0.1f);
    EXPECT_TRUE(drawn(*model, 4)->emission_enabled);
    EXPECT_FLOAT_EQ(drawn(*model, 4)->emission_energy, 2.0f);
    EXPECT_EQ(drawn(*model, 5), lens); // the lens keeps its glass
    // The child holds the same mesh, so it must draw the same shared material, not a second copy.
    EXPECT_EQ(drawn(child(*model), 0), drawn(*model, 0));

    // A second instance in the same skin gets the very same materials.
    auto other = gun.instance();
    PixelTex::prepare_glb(other.get());
    Skins::apply_gun(other.get(), gun_skin("gilded"));
    // Pointer equality: instances with the same base material and skin share one dressed material
    // instead of each getting its own.
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(drawn(*other, i), drawn(*model, i)) << i;

    Skins::apply_gun(model.get(), gun_skin("factory"));
    // The skin without changes leads back to the shared prepared copy, not to the raw material of
    // the model.
    EXPECT_EQ(drawn(*model, 0), PixelTex::prepared(*gun.own[0]));
}

TEST_F(SkinsTest, UnpreparedModelStartsFromItsOwnMaterials) {
    Asset knife({"KNF_handle", "Rivets"});
    auto model = knife.instance();
    // No prepare_glb call came first, so there is no prepared copy and the skin has to copy the
    // model's own material.
    Skins::apply(model.get(), knife_skin("bone"));
    auto handle = drawn(*model, 0);
    EXPECT_NE(handle, knife.own[0]);
    EXPECT_EQ(handle->albedo_texture, PixelTex::texture("sk_bone"));
    // The dressed copy gets the nearest filter even though preparation never ran.
    EXPECT_EQ(handle->texture_filter, engine::TextureFilter::Nearest);
    // "Rivets" is not a knife part, so no override is set and the mesh's own material stays
    // visible.
    EXPECT_EQ(model->surface_override_material(1), nullptr);
    Skins::apply(model.get(), knife_skin("standard"));
    // With nothing prepared, undressing returns to the model's own material.
    EXPECT_EQ(drawn(*model, 0), knife.own[0]);
}

TEST_F(SkinsTest, ModelsWithoutTheSkinsPartsAreLeftAlone) {
    // A gun skin on a knife model, a knife skin on a gun model, and a shader-material part.
    Asset knife({"KNF_blade"});
    auto k = knife.instance();
    // The last word of "KNF_blade" is no gun part, so the surface gets no override at all.
    Skins::apply_gun(k.get(), gun_skin("chrome"));
    EXPECT_EQ(k->surface_override_material(0), nullptr);

    Asset gun({"Body_Polymer"});
    auto g = gun.instance();
    // "Body_Polymer" lacks the knife prefix, so the knife skin finds nothing to dress.
    Skins::apply(g.get(), knife_skin("void"));
    EXPECT_EQ(g->surface_override_material(0), nullptr);

    auto shader = engine::ShaderMaterial::create(nullptr);
    shader->set_name("KNF_blade");
    // The mesh is shared, so the existing instance sees the new material without being rebuilt.
    // The name now fits a knife part, but only standard materials can be dressed.
    gun.mesh->set_surface_material(0, shader);
    Skins::apply(g.get(), knife_skin("void"));
    EXPECT_EQ(g->surface_override_material(0), nullptr);
    // A null model must be accepted and ignored; the test passes if the call returns.
    Skins::apply(nullptr, knife_skin("void"));
}

} // namespace

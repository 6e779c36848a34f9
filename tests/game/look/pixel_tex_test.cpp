// Palette textures, palette materials and model preparation.
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/scene/node3d.h"
#include "game/look/pixel_tex.h"
#include "tests/game/core/fake_platform.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <string>

using namespace orvel;
using engine::Color;
using engine::Image;
using engine::StandardMaterial3D;

namespace {

class PixelTexTest : public ::testing::Test {
protected:
    // Textures and prepared copies outlive a single test, so they are dropped on both sides of it.
    // Tests that count warnings or compare pointers need this: a name already looked up would not
    // warn again.
    void SetUp() override { PixelTex::clear_caches(); }
    void TearDown() override { PixelTex::clear_caches(); }
};

// The view is built with an explicit length, because pixel data may contain zero bytes that would
// end a C string early.
uint64_t digest(const Image& img) {
    const auto d = img.data();
    return engine::hash_string64(std::string_view(reinterpret_cast<const char*>(d.data()), d.size()));
}

// FNV-1a 64 of each palette's level-0 bytes. A change here changes how every map looks: only
// change the generator on purpose, then re-pin (ORVEL_PRINT_DIGESTS=1 prints the table).
const std::map<std::string_view, uint64_t> PINNED = {
#include "palette_digests.inc"
};

// Counts what the painter draws from the generator.
struct CountingRng {
    // Offers the two calls the painter makes, below and randf, and forwards them to a real
    // generator. Counting therefore does not change the painted pixels.
    explicit CountingRng(uint64_t seed = 0) : rng(seed) {}
    engine::Rng rng;
    int ints = 0, reals = 0;
    std::string order;
    uint32_t below(uint32_t n) {
        ++ints;
        // Only the first four calls are recorded, enough to show the alternation while the
        // counters cover the rest.
        if (order.size() < 4) order += 'i';
        return rng.below(n);
    }
    double randf() {
        ++reals;
        if (order.size() < 4) order += 'f';
        return rng.randf();
    }
};

TEST_F(PixelTexTest, EveryPaletteGivesItsPinnedPixels) {
    // The table size is pinned too, so adding or removing a palette means updating this number
    // along with the digests.
    ASSERT_EQ(PixelTex::PALETTES.size(), 82u);
    // With the variable set, the run prints rows in the format of the include file and skips the
    // digest and shade checks. The size, format and mip checks still apply.
    const bool print = std::getenv("ORVEL_PRINT_DIGESTS") != nullptr;
    for (const Palette& p : PixelTex::PALETTES) {
        auto tex = PixelTex::texture(p.name);
        ASSERT_TRUE(tex && tex->image()) << p.name;
        const Image& img = *tex->image();
        EXPECT_EQ(img.width(), PixelTex::SIZE);
        EXPECT_EQ(img.height(), PixelTex::SIZE);
        EXPECT_EQ(img.format(), engine::ImageFormat::RGB8);
        EXPECT_EQ(img.mip_count(), 5) << p.name; // 16, 8, 4, 2, 1
        if (print)
            std::printf("    {\"%s\", 0x%016llxull},\n", std::string(p.name).c_str(),
                        static_cast<unsigned long long>(digest(img)));
        if (print) continue;
        auto it = PINNED.find(p.name);
        ASSERT_NE(it, PINNED.end()) << p.name;
        EXPECT_EQ(digest(img), it->second) << p.name;
        // Every pixel is one of the palette's shades.
        for (int y = 0; y < PixelTex::SIZE; ++y)
            for (int x = 0; x < PixelTex::SIZE; ++x) {
                // Pixels are packed with red in the top byte and alpha in the lowest, while shades
                // hold no alpha. Shifting by 8 aligns them: 0xfff1c8ff becomes 0xfff1c8.
                const uint32_t rgb = img.get_pixel_rgba8(x, y) >> 8;
                bool known = false;
                // Only the first count entries are real shades; the rest of the fixed array is
                // filler and must not be accepted as a match.
                for (int i = 0; i < p.count; ++i) known |= p.shades[size_t(i)] == rgb;
                ASSERT_TRUE(known) << p.name << " (" << x << ", " << y << ")";
            }
    }
}

TEST_F(PixelTexTest, TextureIsMadeOnceAndRemadeIdentically) {
    auto a = PixelTex::texture("concrete");
    EXPECT_EQ(PixelTex::texture("concrete"), a);
    EXPECT_NE(PixelTex::texture("brick"), a);
    const uint64_t before = digest(*a->image());
    PixelTex::clear_caches();
    auto b = PixelTex::texture("concrete");
    // The old texture is still held by a, so the new one cannot land at its address and the
    // pointers must differ. Only the pixels have to agree.
    EXPECT_NE(b, a);
    EXPECT_EQ(digest(*b->image()), before);
}

TEST_F(PixelTexTest, PainterDrawsTwicePerPixelIntegerFirst) {
    const Palette* concrete = PixelTex::find_palette("concrete");
    const Palette* hazard = PixelTex::find_palette("hazard");
    ASSERT_TRUE(concrete && hazard);
    Image img(16, 16, engine::ImageFormat::RGB8);
    // Seeded from the palette's name. The digest comparison below holds only if texture() seeds
    // its generator the same way and draws in the same order.
    CountingRng gen(engine::hash_string("concrete"));
    PixelTex::paint(img, *concrete, gen);
    // One integer and one real for each of the 16 * 16 = 256 pixels. An extra or swapped draw
    // would shift the stream and change the pixels that follow.
    EXPECT_EQ(gen.ints, 256);
    EXPECT_EQ(gen.reals, 256);
    EXPECT_EQ(gen.order, "ifif");
    // The same stream as the cached texture's.
    EXPECT_EQ(digest(img), digest(*PixelTex::texture("concrete")->image()));

    // The striped palette comes from a formula on x and y, so the generator must stay untouched.
    CountingRng none;
    PixelTex::paint(img, *hazard, none);
    EXPECT_EQ(none.ints + none.reals, 0);
}

TEST_F(PixelTexTest, LampIsOneColourAndHazardIsSeamlessStripes) {
    const Image& lamp = *PixelTex::texture("lamp")->image();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(lamp.get_pixel_rgba8(x, y), 0xfff1c8ffu) << x << "," << y;

    const Image& hz = *PixelTex::texture("hazard")->image();
    const uint32_t yellow = 0xe0b020ffu, black = 0x1a1a1affu;
    // The band index is (x + y) / 4 in whole numbers, and even bands are yellow. On row 0, x from
    // 0 to 3 gives band 0, and x = 4 gives band 1, which is black.
    for (int x = 0; x < 4; ++x) EXPECT_EQ(hz.get_pixel_rgba8(x, 0), yellow) << x;
    EXPECT_EQ(hz.get_pixel_rgba8(4, 0), black);
    EXPECT_EQ(hz.get_pixel_rgba8(0, 4), black);
    // (3 + 1) / 4 = 1 is black, while (2 + 1) / 4 = 0 is yellow, so the edge moves one pixel left
    // on each row down.
    EXPECT_EQ(hz.get_pixel_rgba8(3, 1), black); // bands run from upper right to lower left
    EXPECT_EQ(hz.get_pixel_rgba8(2, 1), yellow);
    // Seamless: the pixel one tile further along either axis is what the formula gives there.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const uint32_t want = ((x + y) / 4) % 2 ? black : yellow;
            ASSERT_EQ(hz.get_pixel_rgba8(x, y), want);
            // Across the right edge: column 16 would be column 0 of the next tile.
            const uint32_t next = ((16 + y) / 4) % 2 ? black : yellow;
            ASSERT_EQ(hz.get_pixel_rgba8(0, y), next);
        }
}

TEST_F(PixelTexTest, ShadesFollowTheirWeightsPlusTheLightOverride) {
    // 1 5 3 1: 1/10 * 0.96, 5/10 * 0.96, 3/10 * 0.96, 1/10 * 0.96 + 0.04.
    const Palette* p = PixelTex::find_palette("concrete");
    ASSERT_TRUE(p);
    int counts[4] = {};
    int total = 0;
    Image img(16, 16, engine::ImageFormat::RGB8);
    // 800 images of 256 pixels give 204800 samples. For the most common shade the standard error
    // is about 0.0011, well inside the 0.004 tolerance. The seeds are fixed, so the result is the
    // same on every run.
    for (uint32_t seed = 1; seed <= 800; ++seed) {
        engine::Rng rng(seed);
        PixelTex::paint(img, *p, rng);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const uint32_t rgb = img.get_pixel_rgba8(x, y) >> 8;
                // The loop does not stop at a match, so the counts are right only while the four
                // shades of this palette differ from each other.
                for (int i = 0; i < 4; ++i)
                    if (p->shades[size_t(i)] == rgb) ++counts[i];
                ++total;
            }
    }
    // The shares sum to 1. The last shade has weight 1 like the first, but gains the 0.04 of the
    // override: 0.096 + 0.04 = 0.136.
    const double want[4] = {0.096, 0.48, 0.288, 0.136};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(double(counts[i]) / total, want[i], 0.004) << "shade " << i;
}

TEST_F(PixelTexTest, UnknownPaletteFallsBackWithOneWarning) {
    int warnings = 0;
    // The sink captures a local variable by reference, so it has to be removed before this test
    // returns. That happens ahead of the ASSERT below, which could leave early.
    engine::set_log_sink(
        [&](engine::LogLevel l, std::string_view) { warnings += l == engine::LogLevel::Warn; });
    auto a = PixelTex::texture("no_such_palette");
    auto b = PixelTex::texture("no_such_palette");
    auto c = PixelTex::texture("");
    // A material fetches its texture through the same lookup, so a name that has already warned
    // stays quiet here as well.
    auto m = PixelTex::material("no_such_palette");
    engine::set_log_sink({});
    ASSERT_TRUE(a && a->image());
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    EXPECT_EQ(m->albedo_texture, a);
    // The unknown name is asked for three times and the empty name once, which makes two distinct
    // names and two warnings.
    EXPECT_EQ(warnings, 2); // once per name
    // The fallback is opaque magenta, and both unknown names share a single texture.
    EXPECT_EQ(a->image()->get_pixel_rgba8(0, 0), 0xff00ffffu);
    // A zero-weight palette paints without dividing by zero.
    const Palette empty{"empty", {0x112233, 0, 0, 0}, {0, 0, 0, 0}, 1};
    Image img(16, 16, engine::ImageFormat::RGB8);
    engine::Rng rng(1);
    PixelTex::paint(img, empty, rng);
    EXPECT_EQ(img.get_pixel_rgba8(5, 5), 0x112233ffu);
}

TEST_F(PixelTexTest, MaterialsShareTheTextureAndKeepTheirFilter) {
    FakeDevice d;
    // The material's filter follows the game's texture_quality, so a game has to exist before the
    // quality can be set.
    auto game = make_game(d);
    game->texture_quality = 0;
    auto a = PixelTex::material("crate");
    auto b = PixelTex::material("crate");
    // Each call makes a new material, so a caller can change one without affecting another. The
    // texture behind them is shared.
    EXPECT_NE(a, b);
    EXPECT_EQ(a->albedo_texture, b->albedo_texture);
    EXPECT_EQ(a->albedo_texture, PixelTex::texture("crate"));
    EXPECT_EQ(a->texture_filter, engine::TextureFilter::Nearest);
    EXPECT_TRUE(a->uv1_triplanar);
    EXPECT_TRUE(a->uv1_world_triplanar);
    EXPECT_FLOAT_EQ(a->uv1_triplanar_sharpness, 8.0f);
    EXPECT_EQ(a->uv1_scale, glm::vec3(1.0f));
    EXPECT_EQ(a->uv1_offset, glm::vec3(0.0f));
    EXPECT_FLOAT_EQ(a->roughness, 0.9f);
    EXPECT_EQ(a->albedo_color, Color(1, 1, 1, 1));
    EXPECT_FALSE(a->is_transparent());
    EXPECT_EQ(a->shading, engine::ShadingMode::Lit);

    game->texture_quality = 1;
    // The second argument divided by the 16 pixels of a tile becomes the UV scale: 24 / 16 = 1.5
    // here, and 4 / 16 = 0.25 for the floor below. The third argument turns off world-space
    // mapping.
    auto c = PixelTex::material("hazard", 24.0, false);
    EXPECT_EQ(c->texture_filter, engine::TextureFilter::NearestMipmap);
    EXPECT_FALSE(c->uv1_world_triplanar);
    EXPECT_EQ(c->uv1_scale, glm::vec3(1.5f));
    game->texture_quality = 2;
    EXPECT_EQ(PixelTex::material("floor", 4.0)->texture_filter,
              engine::TextureFilter::NearestMipmapAnisotropic);
    EXPECT_EQ(PixelTex::material("floor", 4.0)->uv1_scale, glm::vec3(0.25f));
    // The quality is read when a material is made. Changing it later does not reach materials that
    // already exist.
    EXPECT_EQ(a->texture_filter, engine::TextureFilter::Nearest); // made earlier, keeps its filter
    // The shared texture keeps its mip chain for whichever filter a material picks.
    EXPECT_TRUE(engine::texture_filter_uses_mipmaps(a->albedo_texture->filter()));
}

TEST_F(PixelTexTest, EmissiveGlowsUnshaded) {
    const Color c(1.0f, 0.6f, 0.2f);
    auto e = PixelTex::emissive(c);
    auto f = PixelTex::emissive(c, 8.0f);
    EXPECT_NE(e, f);
    // Unshaded, with the same colour as albedo and as emission. The optional second argument
    // changes only the energy, which is 3 by default.
    EXPECT_EQ(e->shading, engine::ShadingMode::Unshaded);
    EXPECT_EQ(e->albedo_color, c);
    EXPECT_EQ(e->emission, c);
    EXPECT_TRUE(e->emission_enabled);
    EXPECT_FLOAT_EQ(e->emission_energy, 3.0f);
    EXPECT_FLOAT_EQ(f->emission_energy, 8.0f);
    EXPECT_FALSE(e->is_transparent());
}

// A model as an importer would give it: a root, a mesh node with four surfaces (body, lens, a
// custom shader material, none) and a child mesh sharing the body material.
struct Model {
    // The root owns the whole tree. The two raw pointers point into it and are valid only as long
    // as the root lives.
    std::unique_ptr<engine::Node3D> root = std::make_unique<engine::Node3D>("Gun");
    engine::MeshInstance3D* body = nullptr;
    engine::MeshInstance3D* sight = nullptr;
};

// One three-vertex surface per material, in list order, so a position in the list is also the
// surface index. A null entry makes a surface without a material.
std::shared_ptr<engine::ArrayMesh> quad_mesh(std::initializer_list<std::shared_ptr<engine::Material>> mats) {
    auto mesh = engine::ArrayMesh::create();
    for (const auto& m : mats) {
        engine::SurfaceArrays a;
        a.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        mesh->add_surface(std::move(a), m);
    }
    return mesh;
}

// Holds what the instances share: materials and meshes. Each call to instance() builds new nodes
// around the same meshes, so copies can be compared between instances.
struct ModelAsset {
    std::shared_ptr<StandardMaterial3D> body = StandardMaterial3D::create();
    std::shared_ptr<StandardMaterial3D> lens = StandardMaterial3D::create();
    std::shared_ptr<engine::ShaderMaterial> custom = engine::ShaderMaterial::create(nullptr);
    std::shared_ptr<engine::ArrayMesh> mesh, sight_mesh;
    ModelAsset() {
        body->set_name("Gun_Gunmetal");
        body->albedo_color = Color(0.3f, 0.3f, 0.3f);
        // Deliberately not the filter that preparation sets. If the copy shows Nearest, it was
        // changed, while the colour and metallic value show that the rest was carried over.
        body->texture_filter = engine::TextureFilter::LinearMipmap;
        body->metallic = 0.6f;
        lens->set_name("Front_LENS");
        // The name contains "lens", yet the surface must be skipped because this is not a standard
        // material.
        custom->set_name("lens_shader");
        mesh = quad_mesh({body, lens, custom, nullptr});
        sight_mesh = quad_mesh({body});
    }
    Model instance() const {
        Model m;
        m.body = m.root->add_new<engine::MeshInstance3D>("Body");
        m.body->set_mesh(mesh);
        // A mask other than the 2 used further down, so a kept mask can be told from a replaced
        // one.
        m.body->set_layers(5);
        m.sight = m.body->add_new<engine::MeshInstance3D>("Sight");
        m.sight->set_mesh(sight_mesh);
        return m;
    }
};

TEST_F(PixelTexTest, PrepareGivesNearestCopiesAndGlassForLenses) {
    ModelAsset asset;
    Model a = asset.instance();
    PixelTex::prepare_glb(a.root.get());

    auto body = std::dynamic_pointer_cast<StandardMaterial3D>(a.body->surface_override_material(0));
    ASSERT_TRUE(body);
    EXPECT_NE(body, asset.body);
    EXPECT_EQ(body->texture_filter, engine::TextureFilter::Nearest);
    EXPECT_EQ(body->albedo_color, asset.body->albedo_color);
    EXPECT_FLOAT_EQ(body->metallic, 0.6f);
    EXPECT_FALSE(body->is_transparent());
    // The lookup by the model's own material returns the very copy that was set on the node, not
    // an equal one.
    EXPECT_EQ(PixelTex::prepared(*asset.body), body);

    auto lens = std::dynamic_pointer_cast<StandardMaterial3D>(a.body->surface_override_material(1));
    ASSERT_TRUE(lens);
    EXPECT_TRUE(lens->is_transparent());
    // A lens takes fixed glass values in place of its own: a faint tint with alpha 0.12, no metal,
    // low roughness and both faces drawn.
    EXPECT_EQ(lens->albedo_color, Color(0.5f, 0.9f, 0.8f, 0.12f));
    EXPECT_FLOAT_EQ(lens->metallic, 0.0f);
    EXPECT_FLOAT_EQ(lens->roughness, 0.05f);
    EXPECT_EQ(lens->cull, engine::CullMode::Disabled);
    EXPECT_FALSE(asset.lens->is_transparent()); // the model's own material is untouched

    EXPECT_EQ(a.body->surface_override_material(2), nullptr); // shader material: left alone
    EXPECT_EQ(a.body->surface_override_material(3), nullptr); // no material: left alone
    EXPECT_EQ(a.sight->surface_override_material(0), body);   // children too, same shared copy
    EXPECT_EQ(a.body->layers(), 5u);                          // layer 0 keeps the masks
    EXPECT_TRUE(a.body->cast_shadow());
    EXPECT_EQ(a.body->mesh(), asset.mesh); // the mesh stays shared

    // A second instance, and the first again, reuse the very same copies.
    Model b = asset.instance();
    PixelTex::prepare_glb(b.root.get(), 2, false);
    // Preparing a dressed instance again must start from the mesh's own material. Starting from
    // the override would make a copy of the copy, and the pointer check below would fail.
    PixelTex::prepare_glb(a.root.get());
    EXPECT_EQ(b.body->surface_override_material(0), body);
    EXPECT_EQ(b.body->surface_override_material(1), a.body->surface_override_material(1));
    EXPECT_EQ(a.body->surface_override_material(0), body);
    EXPECT_EQ(b.body->layers(), 2u);
    EXPECT_EQ(b.sight->layers(), 2u);
    EXPECT_FALSE(b.body->cast_shadow());
    EXPECT_FALSE(b.sight->cast_shadow());
}

TEST_F(PixelTexTest, LensIsFoundInAnyCapitalsAnywhere) {
    const struct {
        const char* name;
        // The letters must stand together, in any case: "LeNs2" matches, but "len_s" does not
        // because the underscore splits them. An empty name is an ordinary material.
        bool glass;
    } cases[] = {{"lens", true},   {"Scope_Lens_Front", true}, {"REDDOTLENS", true}, {"LeNs2", true},
                 {"len_s", false}, {"Glass", false},           {"", false}};
    for (const auto& c : cases) {
        auto own = StandardMaterial3D::create();
        own->set_name(c.name);
        engine::MeshInstance3D mi;
        mi.set_mesh(quad_mesh({own}));
        // The mesh node is itself the root passed in, so preparation has to handle the starting
        // node and not only its children.
        PixelTex::prepare_glb(&mi);
        auto copy = PixelTex::prepared(*own);
        ASSERT_TRUE(copy) << c.name;
        EXPECT_EQ(copy->is_transparent(), c.glass) << c.name;
    }
}

TEST_F(PixelTexTest, FreedModelMaterialNeverLendsItsCopy) {
    // Materials made one after another often land at the same address; the cache must not care.
    for (int i = 0; i < 50; ++i) {
        // This material and its mesh are released at the end of each pass, which lets the next one
        // reuse the address.
        auto own = StandardMaterial3D::create();
        // Names alternate between glass and solid. A cache that trusted the address alone would
        // hand the previous pass's copy to this one, with the opposite transparency, and the last
        // check would catch it.
        own->set_name(i % 2 ? "Body_Polymer" : "Sight_Lens");
        engine::MeshInstance3D mi;
        mi.set_mesh(quad_mesh({own}));
        PixelTex::prepare_glb(&mi);
        auto copy = std::static_pointer_cast<StandardMaterial3D>(mi.surface_override_material(0));
        ASSERT_TRUE(copy);
        ASSERT_EQ(copy->is_transparent(), i % 2 == 0) << i;
    }
}

} // namespace

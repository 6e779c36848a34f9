// CPU resources: images, textures, meshes, materials and shaders, with no GL context.
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/primitive_meshes.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"
#include "engine/render/triplanar.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <string_view>
#include <vector>

using namespace engine;

namespace {

TEST(Image, PixelsFormatsAndBounds) {
    Image rgb(3, 2, ImageFormat::RGB8, Color(0, 0, 0));
    // The last pixel of the 3x2 image. Packed values run red, green, blue, alpha from the high
    // byte down, so the alpha of 40 must come back as FF.
    rgb.set_pixel_rgba8(2, 1, 10, 20, 30, 40);
    EXPECT_EQ(rgb.get_pixel_rgba8(2, 1), 0x0a141eFFu) << "RGB8 drops alpha";
    const uint64_t v = rgb.version();
    // One step past the left edge and one past the right, the nearest misses a wrong comparison
    // would let through.
    rgb.set_pixel(-1, 0, Color(1, 1, 1));
    rgb.set_pixel(3, 0, Color(1, 1, 1));
    EXPECT_EQ(rgb.get_pixel_rgba8(-1, 0), 0u);
    EXPECT_EQ(rgb.version(), v) << "writes outside the image change nothing";
    Image rgba = rgb.converted(ImageFormat::RGBA8);
    EXPECT_EQ(rgba.get_pixel_rgba8(2, 1), 0x0a141eFFu);
    // Four bytes for each of six pixels, 24 in all, with no padding at the ends of rows.
    EXPECT_EQ(rgba.data().size(), 3u * 2u * 4u);
}

TEST(Image, MipmapChainAveragesAndGoesStaleOnEdit) {
    Image img(5, 3, ImageFormat::RGBA8, Color(0, 0, 0, 1));
    for (int x = 0; x < 5; ++x) img.set_pixel(x, 0, Color(1, 1, 1, 1));
    img.generate_mipmaps();
    ASSERT_TRUE(img.has_mipmaps());
    // 5x3 -> 2x1 -> 1x1
    ASSERT_EQ(img.mip_count(), 3);
    EXPECT_EQ(img.mip_level(1)->width(), 2);
    EXPECT_EQ(img.mip_level(1)->height(), 1);
    EXPECT_EQ(img.mip_level(2)->width(), 1);
    // Level 1's left texel covers rows 0..2 (the odd last row folds in): one white row of three.
    EXPECT_NEAR(img.mip_level(1)->get_pixel(0, 0).r, 1.0f / 3.0f, 0.01f);
    // Levels count from 0, the image itself, so an index equal to mip_count() is already out of
    // range and gives null.
    EXPECT_EQ(img.mip_level(3), nullptr);
    // One edited pixel drops the whole chain, because smaller levels made from the old pixels
    // would no longer match the image.
    img.set_pixel(0, 0, Color(0, 0, 0, 1));
    EXPECT_FALSE(img.has_mipmaps());
    EXPECT_EQ(img.mip_level(1), nullptr);
}

TEST(Image, TransparentTexelsDoNotDarkenMipmaps) {
    Image img(2, 2, ImageFormat::RGBA8, Color(0, 0, 0, 0));
    img.set_pixel(0, 0, Color(1, 0, 0, 1));
    img.generate_mipmaps();
    const Color c = img.mip_level(1)->get_pixel(0, 0);
    // Colour is averaged by alpha weight. One opaque red texel among three clear black ones gives
    // red 1 and alpha 0.25, where a plain average would give red 0.25 and a dark fringe.
    EXPECT_NEAR(c.r, 1.0f, 0.01f);
    EXPECT_NEAR(c.a, 0.25f, 0.01f);
}

TEST(Image, PngRoundTripAndBadInput) {
    Image img(4, 3, ImageFormat::RGBA8, Color(0, 0, 0, 0));
    img.set_pixel_rgba8(1, 2, 200, 100, 50, 128);
    const std::string path = std::string(ORVEL_TEST_OUTPUT_DIR) + "/render_roundtrip.png";
    ASSERT_TRUE(img.save_png(path));
    auto back = Image::load_png(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width(), 4);
    EXPECT_EQ(back->format(), ImageFormat::RGBA8);
    // The bytes are 200, 100, 50 and 128 in hex. The colour must survive beside half alpha, so
    // saving and loading must not multiply it in.
    EXPECT_EQ(back->get_pixel_rgba8(1, 2), 0xc8643280u);
    const uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(Image::load_from_memory(junk), nullptr);
    EXPECT_EQ(Image::load_png(path + ".missing"), nullptr);
    // A default image has no pixels to encode, so saving reports failure.
    EXPECT_FALSE(Image().save_png(path + ".empty.png"));
}

std::vector<uint8_t> encoded(int w, int h, bool jpeg) {
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 3);
    // The product wraps at 256 (0, 37, 74, 111, 148, 185, 222, 3, ...), which gives the encoders
    // varied bytes instead of one flat colour.
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 37);
    std::vector<uint8_t> out;
    // The lambda captures nothing so that it converts to the C callback stb expects; the output
    // vector travels through ctx. The writer may deliver its output in several pieces, so each
    // call appends.
    auto sink = [](void* ctx, void* data, int size) {
        auto* v = static_cast<std::vector<uint8_t>*>(ctx);
        v->insert(v->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    };
    if (jpeg)
        stbi_write_jpg_to_func(sink, &out, w, h, 3, px.data(), 90);
    else
        stbi_write_png_to_func(sink, &out, w, h, 3, px.data(), w * 3);
    return out;
}

std::vector<uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(Image, LoadsPngAndJpegAndRefusesEverythingElse) {
    const std::vector<uint8_t> png = encoded(16, 8, false), jpeg = encoded(16, 8, true);
    for (const auto* good : {&png, &jpeg}) {
        auto img = Image::load_from_memory(*good);
        ASSERT_TRUE(img);
        EXPECT_EQ(img->width(), 16);
        EXPECT_EQ(img->height(), 8);
    }
    // An 18-byte TGA header that promises 16384 x 16384 true-colour pixels and carries none.
    std::vector<uint8_t> tga(18, 0);
    tga[2] = 2;
    // Width and height are stored low byte first: 0x00 then 0x40 is 0x4000, or 16384. At three
    // bytes a pixel that promises about 805 MB, which must be refused before anything of that size
    // is allocated.
    tga[12] = tga[14] = 0x00;
    tga[13] = tga[15] = 0x40;
    tga[16] = 24;
    std::vector<uint8_t> pnm = bytes_of("P6\n2 2\n255\n");
    // 2 x 2 pixels of three bytes are 12, so this file is complete and the refusal can be down to
    // its format alone.
    pnm.resize(pnm.size() + 12, 200);
    // One pixel past the limit in one direction and a single pixel in the other: just over the
    // edge, yet a small file.
    const std::vector<uint8_t> wide = encoded(Image::MAX_SIDE + 1, 1, false);
    // A Huffman table whose 16 code counts add up to far more than the 256 codes a table holds.
    std::vector<uint8_t> huffman = jpeg;
    // Starts after the two-byte start marker. A table segment is FF C4, two length bytes and one
    // table id, so its 16 counts begin at i + 5. Setting each to 0x40 gives 16 * 64 = 1024 codes.
    // The loop bound keeps the last write, at i + 20, inside the file.
    for (size_t i = 2; i + 21 < huffman.size(); ++i) {
        if (huffman[i] != 0xFF || huffman[i + 1] != 0xC4) continue;
        for (size_t k = 0; k < 16; ++k) huffman[i + 5 + k] = 0x40;
        break;
    }
    const std::vector<uint8_t> tall = encoded(1, Image::MAX_SIDE + 1, true);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // A PNG ends in a 12-byte chunk with no data (length, type and checksum), so dropping 12 bytes
    // leaves whole pixel data with the end mark gone.
    const Case cases[] = {
        {"empty PNM", bytes_of("P6\n4 0\n255\n")},
        {"a whole PNM", pnm},
        {"a TGA header without pixels", tga},
        {"PNG wider than the limit", wide},
        {"JPEG taller than the limit", tall},
        {"PNG cut in its pixel data", {png.begin(), png.begin() + long(png.size() / 2)}},
        {"PNG without its end", {png.begin(), png.end() - 12}},
        {"JPEG cut in its pixel data", {jpeg.begin(), jpeg.begin() + long(jpeg.size() * 3 / 4)}},
        {"a PNG signature alone", {png.begin(), png.begin() + 8}},
        {"JPEG with a Huffman table of 1024 codes", huffman},
    };
    for (const Case& c : cases) EXPECT_EQ(Image::load_from_memory(c.bytes), nullptr) << c.what;
}

TEST(Texture, VersionsAndIdentity) {
    auto img = Image::create(2, 2, ImageFormat::RGB8);
    auto a = Texture::create(img, TextureFilter::Nearest);
    auto b = Texture::create(img, TextureFilter::Nearest);
    // Two textures over one image with equal settings are still separate objects, so their ids
    // must differ.
    EXPECT_NE(a->id(), b->id());
    const uint64_t v = a->version();
    a->set_filter(TextureFilter::Nearest);
    EXPECT_EQ(a->version(), v) << "unchanged settings do not force an upload";
    a->set_filter(TextureFilter::NearestMipmapAnisotropic);
    EXPECT_GT(a->version(), v);
    EXPECT_EQ(a->width(), 2);
    auto rt = Texture::create_render_target(64, 32);
    EXPECT_TRUE(rt->is_render_target());
    EXPECT_EQ(rt->height(), 32);
}

// Every triangle of a closed primitive faces the way its vertex normals point (outward).
void expect_outward(const Mesh& m, const char* what) {
    const SurfaceArrays& a = m.surface_arrays(0);
    ASSERT_TRUE(a.is_valid()) << what;
    ASSERT_GT(a.triangle_count(), 0u) << what;
    int wrong = 0;
    // Indices are taken three at a time; the bound leaves out an incomplete group at the end.
    for (size_t t = 0; t + 2 < a.indices.size(); t += 3) {
        uint32_t i0 = a.indices[t], i1 = a.indices[t + 1], i2 = a.indices[t + 2];
        glm::vec3 n = glm::cross(a.positions[i1] - a.positions[i0], a.positions[i2] - a.positions[i0]);
        // A triangle without area, as can occur where a primitive closes to a point, has no
        // direction to compare.
        if (glm::length(n) < 1e-9f) continue;
        // The sum is not normalised, since only the sign of the dot product counts.
        glm::vec3 vn = a.normals[i0] + a.normals[i1] + a.normals[i2];
        if (glm::dot(n, vn) <= 0) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << what;
}

TEST(PrimitiveMesh, WindingAndBounds) {
    BoxMesh box({2, 4, 6});
    expect_outward(box, "box");
    // The bounds are a low corner and a size, and the box is centred: a 2 x 4 x 6 box starts at
    // (-1, -2, -3).
    EXPECT_EQ(box.aabb(), Aabb({-1, -2, -3}, {2, 4, 6}));
    CylinderMesh cone(CylinderDesc{.top_radius = 0, .bottom_radius = 1, .height = 2, .radial_segments = 7});
    expect_outward(cone, "cone");
    // A top radius of 0 leaves one triangle on each of the 7 sides instead of two, and the bottom
    // cap adds 7 more, 14 in all.
    EXPECT_EQ(cone.surface_arrays(0).triangle_count(), 7u + 7u)
        << "sides without the degenerate top, plus a cap";
    CylinderMesh cyl(
        CylinderDesc{.top_radius = 0.5f, .bottom_radius = 0.5f, .height = 1, .radial_segments = 6});
    expect_outward(cyl, "cylinder");
    SphereMesh ellipsoid(SphereDesc{.radius = 1, .height = 4, .radial_segments = 12, .rings = 8});
    expect_outward(ellipsoid, "ellipsoid");
    // Radius and height are independent: radius 1 with height 4 stretches the sphere along y.
    EXPECT_NEAR(ellipsoid.aabb().size.y, 4.0f, 1e-4f);
    SphereMesh dome(
        SphereDesc{.radius = 1, .height = 2, .radial_segments = 12, .rings = 4, .hemisphere = true});
    expect_outward(dome, "dome");
    // The half sphere stands on y = 0 and is not centred about its own height.
    EXPECT_NEAR(dome.aabb().position.y, 0.0f, 1e-4f);
    TorusMesh torus(TorusDesc{.inner_radius = 1, .outer_radius = 2, .rings = 12, .ring_segments = 8});
    expect_outward(torus, "torus");
    // The outer radius reaches the outer edge of the tube, so radius 2 measures 4 across.
    EXPECT_NEAR(torus.aabb().size.x, 4.0f, 1e-3f);
    PlaneMesh plane({900, 900});
    EXPECT_EQ(plane.surface_arrays(0).normals[0], glm::vec3(0, 1, 0));
    expect_outward(plane, "plane");
    QuadMesh quad({2, 1});
    EXPECT_EQ(quad.surface_arrays(0).normals[0], glm::vec3(0, 0, 1));
    expect_outward(quad, "quad");
}

TEST(PrimitiveMesh, SizeEditAfterCreationKeepsMaterial) {
    BoxMesh box({1, 1, 1});
    auto mat = StandardMaterial3D::create();
    box.set_material(mat);
    EXPECT_EQ(box.surface_material(0), mat);
    const uint64_t v = box.version();
    box.set_size({3, 1, 1});
    // A size edit rebuilds the geometry under a higher version, while the material set before it
    // must stay in place.
    EXPECT_GT(box.version(), v);
    EXPECT_EQ(box.aabb().size, glm::vec3(3, 1, 1));
    EXPECT_EQ(box.surface_material(0), mat);
}

TEST(ArrayMesh, SurfacesValidationAndNormals) {
    ArrayMesh mesh;
    SurfaceArrays bad;
    bad.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // Three vertices allow indices 0 to 2, so 3 is the first bad one.
    bad.indices = {0, 1, 3};
    EXPECT_FALSE(mesh.add_surface(bad));
    // The bad index goes first, so the second refusal can come only from one uv standing against
    // three positions.
    bad.indices.clear();
    bad.uvs = {{0, 0}};
    EXPECT_FALSE(mesh.add_surface(bad)) << "uvs must match positions";
    // A refused surface must leave nothing behind in the mesh.
    EXPECT_EQ(mesh.surface_count(), 0u);

    // Two slopes meeting at a ridge vertex, listed without indices: welding smooths the ridge.
    SurfaceArrays ridge;
    ridge.positions = {{0, 0, 0}, {1, 1, 0}, {1, 1, -1}, {0, 0, 0}, {1, 1, -1}, {0, 0, -1}};
    SurfaceArrays hill;
    hill.positions = {{0, 0, 0}, {1, 1, 0}, {1, 1, -1}, {1, 1, 0}, {2, 0, 0}, {2, 0, -1}};
    generate_smooth_normals(hill);
    // The first slope's normal is along (-1, 1, 0) and the second's along (1, 1, 0). Their sum,
    // (0, 2, 0), normalises to straight up. Vertices 1 and 3 are separate entries at one position,
    // so this needs matching by position.
    EXPECT_NEAR(hill.normals[1].x, 0.0f, 1e-4f) << "the shared ridge vertex averages both slopes";
    EXPECT_GT(hill.normals[1].y, 0.99f);
    EXPECT_LT(hill.normals[0].x, -0.5f) << "a lone vertex keeps its face's normal";
    ASSERT_TRUE(mesh.add_surface(hill, nullptr, "hill"));
    ASSERT_TRUE(mesh.add_surface(ridge));
    EXPECT_EQ(mesh.surface_count(), 2u);
    EXPECT_EQ(mesh.surface_name(0), "hill");
    EXPECT_EQ(mesh.surface_arrays(5).vertex_count(), 0u) << "out of range gives empty arrays";
    EXPECT_EQ(mesh.aabb(), Aabb({0, 0, -1}, {2, 1, 1}));
}

TEST(Triplanar, MatchesTheBakedProjection) {
    // Up-facing triangle, 16 px/m (scale 1): uv = (x, -z).
    EXPECT_EQ(triplanar_uv({3, 7, -5}, {0, 1, 0}, glm::vec3(1), glm::vec3(0)), glm::vec2(3, 5));
    // Along x: (q.z, q.y) with y negated; along z: (q.x, q.y).
    EXPECT_EQ(triplanar_uv({1, 2, 3}, {-1, 0, 0}, glm::vec3(2), glm::vec3(0)), glm::vec2(6, -4));
    // The offset is added to the scaled position before v is negated: y gives -(2 + 0.5) = -2.5,
    // where adding it afterwards would give -1.5.
    EXPECT_EQ(triplanar_uv({1, 2, 3}, {0, 0, 1}, glm::vec3(1), glm::vec3(0.5f)), glm::vec2(1.5f, -2.5f));
    // Ties: x before y before z.
    EXPECT_EQ(triplanar_dominant_axis({1, 1, 0}), 0);
    // The sign does not matter when axes are compared, so -1 in y ties with 1 in z and the earlier
    // axis wins.
    EXPECT_EQ(triplanar_dominant_axis({0, -1, 1}), 1);
    // With sharpness the blend of an axis-aligned face is all one plane.
    const glm::vec3 w = triplanar_weights(glm::normalize(glm::vec3(0.2f, 1, 0.1f)), 8);
    EXPECT_GT(w.y, 0.99f);
    // The weights must add up to one, or the blended texture would come out lighter or darker.
    EXPECT_NEAR(w.x + w.y + w.z, 1.0f, 1e-5f);
}

TEST(Material, CopyGetsNewIdentityAndKeepsSettings) {
    auto m = StandardMaterial3D::create();
    m->set_name("lens");
    m->uv1_triplanar = true;
    m->texture_filter = TextureFilter::Nearest;
    auto c = m->copy();
    EXPECT_NE(c->id(), m->id());
    EXPECT_EQ(c->name(), "lens");
    EXPECT_TRUE(c->uv1_triplanar);
    EXPECT_TRUE(c->is_standard());
    auto d = m->duplicate();
    EXPECT_TRUE(d->is_standard());
    // A shader material may be made with a null shader.
    ShaderMaterial sm(nullptr);
    EXPECT_FALSE(sm.is_standard());
}

TEST(Shader, UniformDefaultsAreParsedAndStripped) {
    auto s = Shader::from_source("// uniform float commented = 3.0;\n"
                                 "uniform float vignette = 0.4;\n"
                                 "uniform vec3 tint = vec3(1.0, 0.5, 0.25);\n"
                                 "uniform vec4 all = vec4(2.0);\n"
                                 "uniform bool on = true;\n"
                                 "uniform sampler2D noise;\n"
                                 "uniform float plain;\n"
                                 "void sky() { COLOR = tint * vignette; }\n");
    // Seven lines mention a uniform, but the first is a comment, which leaves six. Those without
    // an initialiser count too.
    ASSERT_EQ(s->uniforms().size(), 6u);
    EXPECT_FLOAT_EQ(s->find_uniform("vignette")->default_value.v.x, 0.4f);
    // A vec3 fills the first three components and leaves w at 0, while the one-argument vec4 below
    // spreads its value over all four.
    EXPECT_EQ(s->find_uniform("tint")->default_value.v, glm::vec4(1, 0.5f, 0.25f, 0));
    EXPECT_EQ(s->find_uniform("all")->default_value.v, glm::vec4(2));
    EXPECT_EQ(s->find_uniform("on")->default_value.v.x, 1.0f);
    EXPECT_EQ(s->find_uniform("noise")->type, ShaderValueType::Sampler2D);
    EXPECT_EQ(s->find_uniform("commented"), nullptr);
    EXPECT_EQ(s->code().find("= 0.4"), std::string::npos) << "GLSL ES has no uniform initialisers";
    EXPECT_NE(s->code().find("uniform float vignette;"), std::string::npos);
    EXPECT_TRUE(s->has_function("sky"));
    EXPECT_FALSE(s->has_function("fragment"));

    ShaderMaterial m(s);
    // Until a parameter is set, the material answers with the shader's own default; a name the
    // shader lacks gives no value.
    EXPECT_FLOAT_EQ(m.parameter_float("vignette"), 0.4f);
    m.set_parameter("vignette", 0.9f);
    EXPECT_FLOAT_EQ(m.parameter_float("vignette"), 0.9f);
    EXPECT_FALSE(m.parameter("missing").has_value());
}

TEST(Shader, LoadRefusesPathsOutsideTheResourceRoot) {
    EXPECT_EQ(Shader::load("../etc/passwd"), nullptr);
    EXPECT_EQ(Shader::load("/etc/passwd"), nullptr);
    EXPECT_EQ(Shader::load("shaders/does_not_exist.glsl"), nullptr);
    // A path that does load shows that the refusals above are not caused by a missing resource
    // root.
    EXPECT_NE(Shader::load("tests/engine/render/data/test_sky.glsl"), nullptr);
}

} // namespace

// Binary glTF loading: a small model written with tinygltf in the test, loaded back and checked
// field by field, then broken in the ways hostile or damaged files break, which must be refused.
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/render/gltf_scene.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/scene/node3d.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stb/stb_image_write.h>
#include <tiny_gltf.h>
#include <unistd.h>

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Collects warnings and errors through the global log sink for as long as it lives. Captures must
// not overlap: the destructor sets an empty sink and does not bring back an earlier one.
struct LogCapture {
    std::vector<std::string> warnings;
    LogCapture() {
        set_log_sink([this](LogLevel level, std::string_view text) {
            if (level >= LogLevel::Warn) warnings.emplace_back(text);
        });
    }
    // The sink holds a pointer to this object, so it has to be removed before the object goes.
    ~LogCapture() { set_log_sink({}); }
    bool saw(std::string_view part) const {
        for (const auto& w : warnings)
            if (w.find(part) != std::string::npos) return true;
        return false;
    }
};

std::vector<unsigned char> png(int w, int h, const std::vector<uint8_t>& rgba) {
    std::vector<unsigned char> out;
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            auto* v = static_cast<std::vector<unsigned char>*>(ctx);
            v->insert(v->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
        },
        &out, w, h, 4, rgba.data(), w * 4);
    return out;
}

// Appends bytes to buffer 0 as a new buffer view; returns its index.
int add_view(tinygltf::Model& m, const void* data, size_t bytes) {
    // Everything goes into buffer 0, which must already exist; the Fixture constructor creates it
    // before its first call.
    auto& buf = m.buffers[0].data;
    while (buf.size() % 4) buf.push_back(0);
    tinygltf::BufferView v;
    v.buffer = 0;
    // Read after the padding and before the append, so it is where the new bytes will start. If
    // the buffer ends at byte 75, one zero is added and the view starts at 76.
    v.byteOffset = buf.size();
    v.byteLength = bytes;
    const auto* p = static_cast<const unsigned char*>(data);
    buf.insert(buf.end(), p, p + bytes);
    m.bufferViews.push_back(v);
    return int(m.bufferViews.size() - 1);
}

template <class T>
int add_accessor(tinygltf::Model& m, const std::vector<T>& values, int component, int type, size_t count) {
    // Each accessor gets a view of its own and starts at its first byte. The count is passed in
    // because one element may span several values: 12 floats read as VEC3 are 4 elements.
    tinygltf::Accessor a;
    a.bufferView = add_view(m, values.data(), values.size() * sizeof(T));
    a.componentType = component;
    a.type = type;
    a.count = count;
    m.accessors.push_back(a);
    return int(m.accessors.size() - 1);
}

// Texture pixels, top-left first.
const std::vector<uint8_t> PIXELS = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};

// The fixture: "Body" (a mesh of two primitives, moved up and turned a quarter about y) holding
// "Muzzle" (an empty placed by a matrix). Primitive 0 is an indexed quad in the textured, blended,
// double-sided "Gun_metal"; primitive 1 a bare triangle in the default-valued "Grip_rubber".
struct Fixture {
    tinygltf::Model m;
    // Each of these accessors adds exactly one view and all accessors are made before the image's
    // view, so an accessor's index is also its view's index. The breaking cases rely on that when
    // they use pos0 to pick a buffer view.
    int pos0 = -1, nrm0 = -1, idx0 = -1, image_view = -1;

    Fixture() {
        m.asset.version = "2.0";
        m.buffers.resize(1);
        pos0 = add_accessor(m, std::vector<float>{-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0},
                            TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, 4);
        nrm0 = add_accessor(m, std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1},
                            TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, 4);
        // glTF puts v = 0 at the top of the image, so the quad's lower left corner at (-1, -1) has
        // uv (0, 1).
        const int uv0 = add_accessor(m, std::vector<float>{0, 1, 1, 1, 1, 0, 0, 0},
                                     TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2, 4);
        const int col0 =
            add_accessor(m, std::vector<float>{0.5f, 0.5f, 0.5f, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
                         TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC4, 4);
        idx0 = add_accessor(m, std::vector<uint16_t>{0, 1, 2, 0, 2, 3},
                            TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_SCALAR, 6);
        // These corners wind so that the triangle faces -z, away from the quad. No normals are
        // given, which leaves the loader to make them.
        const int pos1 = add_accessor(m, std::vector<float>{0, 0, -1, 0, 0.5f, -1, 0.5f, 0, -1},
                                      TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, 3);

        const std::vector<unsigned char> image = png(2, 2, PIXELS);
        // The PNG sits in the binary buffer like the vertex data, so the model needs no outside
        // file.
        image_view = add_view(m, image.data(), image.size());
        tinygltf::Image img;
        img.bufferView = image_view;
        img.mimeType = "image/png";
        m.images.push_back(img);
        tinygltf::Sampler s;
        s.magFilter = TINYGLTF_TEXTURE_FILTER_NEAREST;
        s.minFilter = TINYGLTF_TEXTURE_FILTER_NEAREST;
        s.wrapS = s.wrapT = TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE;
        m.samplers.push_back(s);
        tinygltf::Texture t;
        t.source = 0;
        t.sampler = 0;
        m.textures.push_back(t);

        tinygltf::Material metal;
        metal.name = "Gun_metal";
        // Base colour factors are linear in glTF. The unequal values would show up swapped
        // channels as well as a missing colour conversion.
        metal.pbrMetallicRoughness.baseColorFactor = {0.5, 0.25, 1.0, 0.5};
        metal.pbrMetallicRoughness.metallicFactor = 0.8;
        metal.pbrMetallicRoughness.roughnessFactor = 0.3;
        metal.pbrMetallicRoughness.baseColorTexture.index = 0;
        metal.emissiveFactor = {1.0, 0.0, 0.0};
        metal.alphaMode = "BLEND";
        metal.doubleSided = true;
        m.materials.push_back(metal);
        tinygltf::Material rubber;
        // Nothing is set beyond the name, so the loaded values must come from the format's
        // defaults.
        rubber.name = "Grip_rubber";
        m.materials.push_back(rubber);

        tinygltf::Mesh mesh;
        mesh.name = "body_mesh";
        tinygltf::Primitive p0;
        p0.mode = TINYGLTF_MODE_TRIANGLES;
        p0.attributes = {{"POSITION", pos0}, {"NORMAL", nrm0}, {"TEXCOORD_0", uv0}, {"COLOR_0", col0}};
        p0.indices = idx0;
        p0.material = 0;
        tinygltf::Primitive p1;
        p1.mode = TINYGLTF_MODE_TRIANGLES;
        p1.attributes = {{"POSITION", pos1}};
        p1.material = 1;
        mesh.primitives = {p0, p1};
        m.meshes.push_back(mesh);

        tinygltf::Node body;
        body.name = "Body";
        body.mesh = 0;
        body.translation = {0, 1, 0};
        body.rotation = {0, std::sqrt(0.5), 0, std::sqrt(0.5)}; // x, y, z, w: a quarter turn about y
        body.children = {1};
        tinygltf::Node muzzle;
        muzzle.name = "Muzzle";
        // The matrix is stored column by column, so the translation is in elements 12 to 14 and
        // not at the end of each row.
        muzzle.matrix = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, -2, 1}; // scale 2, then move to z = -2
        m.nodes = {body, muzzle};
        tinygltf::Scene scene;
        scene.nodes = {0};
        m.scenes.push_back(scene);
        m.defaultScene = 0;
    }

    std::vector<uint8_t> encode() const {
        tinygltf::TinyGLTF io;
        // The image is already stored in a buffer view, so no writer is needed to embed it or put
        // it on disk.
        io.SetImageWriter(nullptr, nullptr);
        std::ostringstream out;
        // The last two arguments ask for compact JSON and for the binary container, which the byte
        // offsets used elsewhere in these tests depend on.
        EXPECT_TRUE(io.WriteGltfSceneToStream(&m, out, false, true));
        const std::string s = out.str();
        return {s.begin(), s.end()};
    }
};

// Rewrites the JSON chunk of a .glb (for what tinygltf's writer will not write).
std::vector<uint8_t> edit_json(const std::vector<uint8_t>& glb,
                               const std::function<void(nlohmann::json&)>& edit) {
    // A .glb opens with a 12-byte file header, followed by the JSON chunk's length at 12 and its
    // type at 16. The text itself starts at 20.
    uint32_t json_len;
    std::memcpy(&json_len, &glb[12], 4);
    nlohmann::json j = nlohmann::json::parse(glb.begin() + 20, glb.begin() + 20 + json_len);
    edit(j);
    // Chunks must be a multiple of four bytes long. Spaces fill up the JSON because a parser skips
    // them: 101 characters become 104.
    std::string text = j.dump();
    while (text.size() % 4) text += ' ';
    std::vector<uint8_t> out(glb.begin(), glb.begin() + 12);
    const uint32_t len = uint32_t(text.size()), kind = 0x4E4F534A;
    out.insert(out.end(), reinterpret_cast<const uint8_t*>(&len), reinterpret_cast<const uint8_t*>(&len) + 4);
    out.insert(out.end(), reinterpret_cast<const uint8_t*>(&kind),
               reinterpret_cast<const uint8_t*>(&kind) + 4);
    out.insert(out.end(), text.begin(), text.end());
    // Everything after the old JSON text is copied unchanged, so the binary chunk keeps its own
    // header and data.
    out.insert(out.end(), glb.begin() + 20 + json_len, glb.end());
    // The file header's total length at byte 8 covers all chunks, so it can be written only once
    // the new size is known. Left stale, it would get the file refused for a reason the test did
    // not intend.
    const uint32_t total = uint32_t(out.size());
    std::memcpy(&out[8], &total, 4);
    return out;
}

std::shared_ptr<GltfScene> load(const std::vector<uint8_t>& bytes) {
    // The path is just a label for bytes already in memory: the scene takes its name from it and
    // warnings quote it.
    return GltfScene::load_from_memory(bytes, "models/fixture.glb");
}

void expect_vec3(const glm::vec3& a, const glm::vec3& b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

void expect_color(const Color& c, float r, float g, float b, float a) {
    // The tolerance is about half of one 8-bit step (1 / 255 is near 0.0039), enough for expected
    // values rounded to four digits.
    EXPECT_NEAR(c.r, r, 2e-3f);
    EXPECT_NEAR(c.g, g, 2e-3f);
    EXPECT_NEAR(c.b, b, 2e-3f);
    EXPECT_NEAR(c.a, a, 2e-3f);
}

// Points the resource root at an empty temporary directory for one test and puts the old root back
// afterwards. The scene cache is cleared at both ends, because the same relative path names a
// different file under another root.
class ScopedRoot {
public:
    // The old root is read in the initialiser, before the body replaces it.
    ScopedRoot() : _old(resource_root()) {
        // The process id keeps test processes running side by side out of each other's directory.
        // Leftovers under a reused id are removed first.
        _dir = fs::temp_directory_path() / ("orvel_gltf_" + std::to_string(::getpid()));
        fs::remove_all(_dir);
        fs::create_directories(_dir / "models");
        set_resource_root(_dir.string());
        GltfScene::clear_cache();
    }
    ~ScopedRoot() {
        set_resource_root(_old);
        GltfScene::clear_cache();
        // The error code overload reports a failed removal without throwing, which a destructor
        // must not do.
        std::error_code ec;
        fs::remove_all(_dir, ec);
    }
    void write(const std::string& rel, const std::vector<uint8_t>& bytes) const {
        // Only the "models" directory is created, so rel has to name a file in it or directly
        // under the root.
        std::ofstream f(_dir / rel, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    fs::path dir() const { return _dir; }

private:
    std::string _old;
    fs::path _dir;
};

} // namespace

TEST(GltfScene, LoadsNodesMeshesMaterialsAndTexture) {
    LogCapture log;
    auto scene = load(Fixture().encode());
    ASSERT_NE(scene, nullptr);
    // The message is evaluated only when the check fails, which means the list has entries;
    // front() on an empty vector would not be valid.
    EXPECT_TRUE(log.warnings.empty()) << log.warnings.front();
    // The scene's name is the file name without its directory and extension.
    EXPECT_EQ(scene->name(), "fixture");

    // Hierarchy and transforms.
    auto root = scene->instantiate();
    ASSERT_EQ(root->child_count(), 1u);
    // The scene's root nodes hang under an extra node made by instantiate(), so "Body" is a child
    // and not the root itself.
    auto* body = dynamic_cast<MeshInstance3D*>(root->child(0));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->name(), "Body");
    expect_vec3(body->position(), {0, 1, 0});
    expect_vec3(body->transform().xform_dir({1, 0, 0}), {0, 0, -1}); // a quarter turn: +x to -z
    ASSERT_EQ(body->child_count(), 1u);
    auto* muzzle = dynamic_cast<Node3D*>(body->child(0));
    ASSERT_NE(muzzle, nullptr);
    // A node without a mesh becomes a plain Node3D, not a mesh instance with nothing to show.
    EXPECT_EQ(dynamic_cast<MeshInstance3D*>(muzzle), nullptr);
    EXPECT_EQ(muzzle->name(), "Muzzle");
    expect_vec3(muzzle->position(), {0, 0, -2});
    expect_vec3(muzzle->scale(), {2, 2, 2});
    // The parent's quarter turn takes -z to -x, so the local (0, 0, -2) becomes (-2, 0, 0), and
    // the parent's height of 1 gives (-2, 1, 0).
    expect_vec3(muzzle->global_position(), {-2, 1, 0});
    EXPECT_EQ(scene->find_node("Muzzle"), 1);
    EXPECT_EQ(scene->find_node("Nope"), -1);
    // The scene works out the same placement from its own node list, with no instance involved.
    expect_vec3(scene->model_transform(1).origin, {-2, 1, 0});

    // Surfaces.
    const auto& mesh = body->mesh();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->surface_count(), 2u);
    const SurfaceArrays& quad = mesh->surface_arrays(0);
    ASSERT_EQ(quad.positions.size(), 4u);
    expect_vec3(quad.positions[2], {1, 1, 0});
    ASSERT_EQ(quad.normals.size(), 4u);
    expect_vec3(quad.normals[0], {0, 0, 1});
    ASSERT_EQ(quad.uvs.size(), 4u);
    // The v coordinate is passed through without being flipped.
    EXPECT_FLOAT_EQ(quad.uvs[0].y, 1.0f);
    ASSERT_EQ(quad.colors.size(), 4u);
    expect_color(quad.colors[0], 0.7354f, 0.7354f, 0.7354f, 1.0f); // linear 0.5 in display colour
    EXPECT_EQ(quad.indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(mesh->surface_name(0), "Gun_metal");
    const SurfaceArrays& tri = mesh->surface_arrays(1);
    EXPECT_EQ(tri.triangle_count(), 1u);
    ASSERT_EQ(tri.normals.size(), 3u); // none in the file: flat normals made
    // The edges (0, 0.5, 0) and (0.5, 0, 0) have a cross product along -z, so the made normal
    // follows the winding.
    expect_vec3(tri.normals[0], {0, 0, -1});

    // Materials.
    auto metal = std::dynamic_pointer_cast<StandardMaterial3D>(mesh->surface_material(0));
    ASSERT_NE(metal, nullptr);
    // The surface and the lookup by name must share one object, so a change through either is seen
    // by both.
    EXPECT_EQ(metal, scene->find_material("Gun_metal"));
    EXPECT_EQ(metal->name(), "Gun_metal");
    // The linear factors 0.5 and 0.25 become 0.7354 and 0.5371 in display colour. Alpha is
    // coverage and not light, so it stays 0.5.
    expect_color(metal->albedo_color, 0.7354f, 0.5371f, 1.0f, 0.5f);
    EXPECT_NEAR(metal->metallic, 0.8f, 1e-6f);
    EXPECT_NEAR(metal->roughness, 0.3f, 1e-6f);
    EXPECT_TRUE(metal->emission_enabled);
    expect_color(metal->emission, 1, 0, 0, 1);
    EXPECT_EQ(metal->transparency, Transparency::AlphaBlend);
    EXPECT_EQ(metal->cull, CullMode::Disabled);
    // Follows from the COLOR_0 attribute on the primitive that uses this material; the second
    // primitive has none, so its material leaves the flag off.
    EXPECT_TRUE(metal->vertex_color_use_as_albedo);
    auto rubber = std::dynamic_pointer_cast<StandardMaterial3D>(mesh->surface_material(1));
    ASSERT_NE(rubber, nullptr);
    EXPECT_EQ(rubber->name(), "Grip_rubber");
    expect_color(rubber->albedo_color, 1, 1, 1, 1);
    EXPECT_FLOAT_EQ(rubber->metallic, 1.0f); // the format's defaults
    EXPECT_FLOAT_EQ(rubber->roughness, 1.0f);
    EXPECT_FALSE(rubber->emission_enabled);
    EXPECT_EQ(rubber->transparency, Transparency::Opaque);
    EXPECT_EQ(rubber->cull, CullMode::Back);
    EXPECT_FALSE(rubber->vertex_color_use_as_albedo);
    EXPECT_EQ(rubber->albedo_texture, nullptr);

    // The embedded texture, pixel for pixel, with its sampler.
    ASSERT_NE(metal->albedo_texture, nullptr);
    EXPECT_EQ(metal->albedo_texture->filter(), TextureFilter::Nearest);
    // Clamping to the edge in the sampler turns repeating off.
    EXPECT_FALSE(metal->albedo_texture->repeat());
    const auto& img = metal->albedo_texture->image();
    ASSERT_NE(img, nullptr);
    ASSERT_EQ(img->width(), 2);
    ASSERT_EQ(img->height(), 2);
    EXPECT_EQ(img->get_pixel_rgba8(0, 0), 0xFF0000FFu);
    // (1, 0) is the second pixel of the top row. Green here and blue at (0, 1) show that rows and
    // columns were not swapped or the picture turned upside down.
    EXPECT_EQ(img->get_pixel_rgba8(1, 0), 0x00FF00FFu);
    EXPECT_EQ(img->get_pixel_rgba8(0, 1), 0x0000FFFFu);
    EXPECT_EQ(img->get_pixel_rgba8(1, 1), 0xFFFFFF80u);

    // Bounds: the quad (x, y in -1..1, z in -1..0 with the triangle) turned a quarter and raised by 1.
    const Aabb box = scene->aabb();
    // The quarter turn maps z to x and x to -z: z in -1..0 becomes x in -1..0, and x in -1..1
    // becomes z in -1..1. Raising y by 1 gives 0..2.
    expect_vec3(box.position, {-1, 0, -1});
    expect_vec3(box.size, {1, 2, 2});
}

TEST(GltfScene, StripsAndFansBecomeTriangleLists) {
    // The fixture's quad (corners 0..3 counter-clockwise from (-1, -1), facing +z) drawn as a
    // strip or a fan, with indices and without.
    struct Case {
        const char* what;
        int mode;
        std::vector<uint16_t> indices; // empty: the vertices in order
        std::vector<uint32_t> want;
        bool faces_front; // every triangle winds counter-clockwise seen from +z
    };
    // In a strip every second triangle is turned to keep the winding: entries 0, 1, 3, 2 give (0,
    // 1, 3) and then (3, 1, 2). A fan lists its shared corner last. Feeding the quad's corners to
    // a strip in plain order folds it over, so (0, 1, 2) faces +z but (2, 1, 3) faces away, and
    // facing is not checked there.
    const Case cases[] = {
        {"indexed strip", TINYGLTF_MODE_TRIANGLE_STRIP, {0, 1, 3, 2}, {0, 1, 3, 3, 1, 2}, true},
        {"strip in vertex order", TINYGLTF_MODE_TRIANGLE_STRIP, {}, {0, 1, 2, 2, 1, 3}, false},
        {"indexed fan", TINYGLTF_MODE_TRIANGLE_FAN, {0, 1, 2, 3}, {1, 2, 0, 2, 3, 0}, true},
        {"fan in vertex order", TINYGLTF_MODE_TRIANGLE_FAN, {}, {1, 2, 0, 2, 3, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        tinygltf::Primitive& p = f.m.meshes[0].primitives[0];
        p.mode = c.mode;
        // An index of -1 means that the primitive has no indices, so the loader has to number the
        // vertices itself.
        p.indices = c.indices.empty() ? -1
                                      : add_accessor(f.m, c.indices, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                                                     TINYGLTF_TYPE_SCALAR, c.indices.size());
        LogCapture log;
        auto scene = load(f.encode());
        ASSERT_NE(scene, nullptr);
        EXPECT_TRUE(log.warnings.empty()) << log.warnings.front();
        auto root = scene->instantiate();
        const auto& mesh = dynamic_cast<MeshInstance3D*>(root->child(0))->mesh();
        ASSERT_EQ(mesh->surface_count(), 2u);
        const SurfaceArrays& a = mesh->surface_arrays(0);
        // The lists must match exactly. The same triangle started from another corner would fail,
        // even though it draws alike.
        EXPECT_EQ(a.indices, c.want);
        EXPECT_EQ(a.positions.size(), 4u);
        for (size_t t = 0; t + 2 < a.indices.size(); t += 3) {
            // The cross product of two edges points toward the side from which the corners run
            // counter-clockwise, so a positive z means the triangle faces the viewer.
            const glm::vec3 n = glm::cross(a.positions[a.indices[t + 1]] - a.positions[a.indices[t]],
                                           a.positions[a.indices[t + 2]] - a.positions[a.indices[t]]);
            if (c.faces_front) {
                EXPECT_GT(n.z, 0.0f) << "triangle " << t / 3;
            }
        }
    }
}

TEST(GltfScene, MatrixAndTrsGiveTheSamePlacement) {
    // The same placement written both ways: translation (1, 2, 3), a quarter turn about x, scale 3.
    Fixture trs;
    // The fixture places this node by a matrix, and glTF allows a node either a matrix or separate
    // parts, not both.
    trs.m.nodes[1].matrix.clear();
    trs.m.nodes[1].translation = {1, 2, 3};
    trs.m.nodes[1].rotation = {std::sqrt(0.5), 0, 0, std::sqrt(0.5)};
    trs.m.nodes[1].scale = {3, 3, 3};
    Fixture mat;
    // Read in columns: x goes to (3, 0, 0), y to (0, 0, 3), z to (0, -3, 0), and the origin to (1,
    // 2, 3).
    mat.m.nodes[1].matrix = {3, 0, 0, 0, 0, 0, 3, 0, 0, -3, 0, 0, 1, 2, 3, 1};
    auto a = load(trs.encode()), b = load(mat.encode());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const Transform3D ta = a->nodes()[1].transform, tb = b->nodes()[1].transform;
    for (int c = 0; c < 3; ++c) expect_vec3(ta.basis[c], tb.basis[c]);
    expect_vec3(ta.origin, tb.origin);
    // Checked against a known result as well, since two equal placements could both be wrong.
    expect_vec3(ta.xform_dir({0, 1, 0}), {0, 0, 3});
}

// Every case damages one thing in an otherwise valid fixture and names a part of the warning
// expected, so a file refused for another reason does not pass unnoticed.
TEST(GltfScene, RefusesBrokenAndHostileFiles) {
    struct Case {
        const char* what;
        std::function<void(Fixture&)> breakit;
        const char* reason; // part of the logged warning
    };
    // The cases that edit bufferViews through pos0 count on its view having the same index as its
    // accessor.
    const Case cases[] = {
        {"accessor past its view", [](Fixture& f) { f.m.accessors[size_t(f.pos0)].count = 1000; },
         "accessor past the end"},
        {"huge accessor count", [](Fixture& f) { f.m.accessors[size_t(f.pos0)].count = size_t(1) << 40; },
         "limit"},
        {"accessor offset past its view", [](Fixture& f) { f.m.accessors[size_t(f.pos0)].byteOffset = 4000; },
         "accessor past the end"},
        {"view past the buffer", [](Fixture& f) { f.m.bufferViews[size_t(f.pos0)].byteLength = 1 << 20; },
         "past the end of its buffer"},
        {"view offset near 2^64",
         [](Fixture& f) { f.m.bufferViews[size_t(f.pos0)].byteOffset = ~size_t(0) - 7; }, ""},
        {"image view out of range", [](Fixture& f) { f.m.images[0].bufferView = 99; }, ""},
        {"image view past the buffer",
         [](Fixture& f) { f.m.bufferViews[size_t(f.image_view)].byteLength = 1 << 20; }, "image"},
        {"index past the last vertex",
         [](Fixture& f) {
             // 60000 fits the 16-bit index type but the quad has four vertices, so the values
             // themselves have to be checked, not just the accessor's extent.
             f.m.meshes[0].primitives[0].indices =
                 add_accessor(f.m, std::vector<uint16_t>{0, 1, 60000}, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                              TINYGLTF_TYPE_SCALAR, 3);
         },
         "index past the last vertex"},
        {"float indices",
         [](Fixture& f) {
             f.m.meshes[0].primitives[0].indices = add_accessor(
                 f.m, std::vector<float>{0, 1, 2}, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_SCALAR, 3);
         },
         "unsigned"},
        {"corners not a multiple of three",
         [](Fixture& f) {
             // Four indices are well-formed data, but triangle mode needs whole groups of three.
             f.m.meshes[0].primitives[0].indices =
                 add_accessor(f.m, std::vector<uint16_t>{0, 1, 2, 3}, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                              TINYGLTF_TYPE_SCALAR, 4);
         },
         "multiple of three"},
        {"position of the wrong type",
         [](Fixture& f) { f.m.accessors[size_t(f.pos0)].type = TINYGLTF_TYPE_VEC2; }, "wrong type"},
        {"normal count differs", [](Fixture& f) { f.m.accessors[size_t(f.nrm0)].count = 3; },
         "count differs"},
        {"accessor index out of range",
         [](Fixture& f) { f.m.meshes[0].primitives[0].attributes["NORMAL"] = 77; },
         "accessor index out of range"},
        {"material out of range", [](Fixture& f) { f.m.meshes[0].primitives[1].material = 9; }, "material"},
        {"texture image out of range", [](Fixture& f) { f.m.textures[0].source = 5; }, "texture image"},
        {"material texture out of range",
         [](Fixture& f) { f.m.materials[0].pbrMetallicRoughness.baseColorTexture.index = 4; }, "texture"},
        {"node mesh out of range", [](Fixture& f) { f.m.nodes[0].mesh = 3; }, "node mesh"},
        {"child out of range", [](Fixture& f) { f.m.nodes[0].children = {7}; }, "child out of range"},
        {"node is its own child",
         [](Fixture& f) {
             f.m.nodes[0].children = {0, 1};
         },
         "two parents"},
        {"node with two parents",
         [](Fixture& f) {
             // The new node also claims node 1, which "Body" already holds. It is not listed in
             // the scene, so parents have to be checked over all nodes.
             tinygltf::Node other;
             other.children = {1};
             f.m.nodes.push_back(other);
         },
         "two parents"},
        {"cycle", [](Fixture& f) { f.m.nodes[1].children = {0}; }, "cycle"},
        {"scene root out of range", [](Fixture& f) { f.m.scenes[0].nodes = {5}; }, "scene node"},
        {"scene root that is a child",
         [](Fixture& f) {
             // Node 1 is a child of node 0, so listing it as a root as well would place it twice.
             f.m.scenes[0].nodes = {0, 1};
         },
         "child"},
        {"translation too large for a float",
         [](Fixture& f) {
             // 1e39 is an ordinary double but lies above the largest float, about 3.4e38, so it is
             // not finite once narrowed.
             f.m.nodes[0].translation = {1e39, 0, 0};
         },
         "finite"},
        {"matrix of the wrong size",
         [](Fixture& f) {
             f.m.nodes[1].matrix = {1, 0, 0};
         },
         "16"},
        {"node tree too deep",
         [](Fixture& f) {
             // Each link names the next index as its child: with two nodes present, the first link
             // is node 2 and points to 3. The chain is not reached from the scene, so the depth
             // limit has to hold for nodes outside it too.
             for (int i = 0; i < 200; ++i) {
                 tinygltf::Node n;
                 n.name = "link";
                 n.children = {int(f.m.nodes.size()) + 1};
                 f.m.nodes.push_back(n);
             }
             // The last link would point past the end of the list and be refused as a bad child,
             // which would hide the depth check.
             f.m.nodes.back().children.clear();
         },
         "deeply"},
        {"JSON nested too deep",
         [](Fixture& f) {
             tinygltf::Value v(1);
             // Each pass wraps the value in one more array, giving 100 levels of JSON inside a
             // single node's extras.
             for (int i = 0; i < 100; ++i) v = tinygltf::Value(tinygltf::Value::Array{v});
             f.m.nodes[0].extras = v;
         },
         "nested too deeply"},
        {"points", [](Fixture& f) { f.m.meshes[0].primitives[0].mode = TINYGLTF_MODE_POINTS; }, "points"},
        {"lines", [](Fixture& f) { f.m.meshes[0].primitives[1].mode = TINYGLTF_MODE_LINE; }, "lines"},
        {"line strip", [](Fixture& f) { f.m.meshes[0].primitives[0].mode = TINYGLTF_MODE_LINE_STRIP; },
         "cannot be drawn"},
        {"unknown mode", [](Fixture& f) { f.m.meshes[0].primitives[0].mode = 9; }, "mode 9"},
        {"glTF 1", [](Fixture& f) { f.m.asset.version = "1.0"; }, "version '1.0' is not 2.x"},
        {"glTF 3", [](Fixture& f) { f.m.asset.version = "3.0"; }, "not 2.x"},
        {"a required extension",
         [](Fixture& f) {
             f.m.extensionsUsed = {"KHR_draco_mesh_compression"};
             f.m.extensionsRequired = {"KHR_draco_mesh_compression"};
         },
         "KHR_draco_mesh_compression"},
        {"image larger than the limit",
         [](Fixture& f) {
             // One pixel over the limit in width and a single row high, so the size check is met
             // exactly while the file stays small.
             const auto big = png(GltfLimits::MAX_IMAGE_SIDE + 1, 1,
                                  std::vector<uint8_t>(size_t(GltfLimits::MAX_IMAGE_SIDE + 1) * 4, 0));
             // The image moves to a new view at the end of the buffer, leaving the other views and
             // their offsets as they were.
             f.m.images[0].bufferView = add_view(f.m, big.data(), big.size());
         },
         "image larger"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        c.breakit(f);
        LogCapture log;
        EXPECT_EQ(load(f.encode()), nullptr);
        // Exactly one warning: loading stops at the first fault and reports it once. As an ASSERT
        // it also keeps warnings[0] below valid.
        ASSERT_EQ(log.warnings.size(), 1u);
        EXPECT_TRUE(log.saw("models/fixture.glb")) << log.warnings[0];
        EXPECT_TRUE(log.saw(c.reason)) << log.warnings[0];
    }
}

TEST(GltfScene, OutsideFilesAreNeverOpened) {
    // Readable files beside the test: a loader that opened outside files would take them in.
    const fs::path image_file = fs::temp_directory_path() / "orvel_gltf_outside.png";
    const fs::path buffer_file = fs::temp_directory_path() / "orvel_gltf_outside.bin";
    const auto bytes = png(2, 2, PIXELS);
    std::ofstream(image_file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // The file holds as many bytes as the buffer declares below, so a wrong size cannot be the
    // reason for the refusal.
    std::ofstream(buffer_file, std::ios::binary) << std::string(64, '\0');
    const auto good = Fixture().encode();
    {
        LogCapture log;
        auto scene = load(edit_json(good, [&](nlohmann::json& j) {
            // The whole image entry is replaced, so its buffer view is gone and the outside path
            // is the one source left.
            j["images"][0] = {{"uri", image_file.string()}};
        }));
        ASSERT_NE(scene, nullptr); // the model itself is fine; its texture stays blank
        EXPECT_EQ(scene->images()[0], nullptr);
        EXPECT_EQ(scene->find_material("Gun_metal")->albedo_texture, nullptr);
        EXPECT_TRUE(log.saw("cannot be decoded"));
    }
    {
        LogCapture log;
        EXPECT_EQ(
            load(edit_json(good,
                           [&](nlohmann::json& j) {
                               // No buffer view uses this second buffer, yet naming an outside
                               // file is enough to refuse the model. An image is treated more
                               // mildly: it is left blank and the rest still loads.
                               j["buffers"].push_back({{"uri", buffer_file.string()}, {"byteLength", 64}});
                           })),
            nullptr);
        EXPECT_TRUE(log.saw("outside files")) << log.warnings.at(0);
    }
    fs::remove(image_file);
    fs::remove(buffer_file);
}

TEST(GltfScene, RefusesTruncatedAndDamagedContainers) {
    const std::vector<uint8_t> good = Fixture().encode();
    LogCapture log;
    auto cut = [&](size_t n) { return std::vector<uint8_t>(good.begin(), good.begin() + long(n)); };
    // The cuts fall in the file header (0, 3), right after it (12), in the JSON chunk's header
    // (19), just before its text (20), further into the file (64 and the middle) and in the last
    // bytes of the file.
    for (size_t n : {size_t(0), size_t(3), size_t(12), size_t(19), size_t(20), size_t(64), good.size() / 2,
                     good.size() - 4, good.size() - 1})
        EXPECT_EQ(load(cut(n)), nullptr) << "cut at " << n;

    auto patched = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> b = good;
        std::memcpy(&b[at], &value, 4);
        return b;
    };
    uint32_t json_len;
    std::memcpy(&json_len, &good[12], 4);
    // The binary chunk's header follows the JSON text, which starts at 20, so this is the offset
    // of its length field.
    const size_t bin_at = 20 + json_len;
    EXPECT_EQ(load(patched(0, 0x46544C68)), nullptr);                 // magic
    EXPECT_EQ(load(patched(4, 1)), nullptr);                          // version
    EXPECT_EQ(load(patched(8, uint32_t(good.size() + 8))), nullptr);  // length past the end
    EXPECT_EQ(load(patched(12, uint32_t(good.size()))), nullptr);     // JSON past the end
    EXPECT_EQ(load(patched(bin_at, uint32_t(good.size()))), nullptr); // binary chunk past the end
    // The BIN chunk's length may not run into the 8 bytes past the file that its header takes.
    EXPECT_EQ(load(patched(bin_at, uint32_t(good.size() - bin_at - 4))), nullptr);
    // Nine cuts and six patched fields, with one warning for each refusal.
    EXPECT_EQ(log.warnings.size(), 15u);

    // Random damage must never crash or read out of bounds (the sanitizer build checks the latter):
    // bytes anywhere, and JSON text turned into digits and brackets (large counts, offsets, indices).
    uint32_t state = 12345;
    // Starting from a fixed state, the sequence repeats on every run, so a failing round can be
    // reproduced. The unsigned arithmetic wraps at 2^32, and the byte values are taken from higher
    // bits because the lowest bits of such a generator repeat quickly.
    auto next = [&] { return state = state * 1664525u + 1013904223u; };
    const std::string_view json_chars = "0123456789999-[]{},:\"e";
    int loaded = 0;
    for (int round = 0; round < 1500; ++round) {
        std::vector<uint8_t> b = good;
        for (int k = 0; k < 1 + round % 4; ++k) {
            // Odd rounds overwrite 2 or 4 bytes anywhere, headers included. Even rounds change 1
            // or 3 characters within the JSON text, so the container stays intact and the damage
            // reaches the parsing behind it.
            if (round % 2)
                b[next() % b.size()] = uint8_t(next() >> 24);
            else
                b[20 + next() % json_len] = uint8_t(json_chars[(next() >> 8) % json_chars.size()]);
        }
        // A file that still loads is instantiated too, so damage that got past the loader's checks
        // is carried into building the nodes.
        if (auto s = load(b)) {
            ++loaded;
            (void)s->instantiate();
        }
    }
    EXPECT_GT(loaded, 0); // some damage is harmless (vertex data, names)
}

TEST(GltfScene, CacheSharesMeshesAndMaterialsAcrossInstances) {
    ScopedRoot root;
    root.write("models/gun.glb", Fixture().encode());
    LogCapture log;
    EXPECT_FALSE(GltfScene::is_cached("models/gun.glb"));
    auto a = GltfScene::load("models/gun.glb");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(GltfScene::is_cached("models/gun.glb"));
    // The second load returns the same object, not an equal copy.
    EXPECT_EQ(GltfScene::load("models/gun.glb"), a);
    EXPECT_EQ(a->name(), "gun");

    auto one = a->instantiate(), two = a->instantiate();
    auto* m1 = dynamic_cast<MeshInstance3D*>(one->child(0));
    auto* m2 = dynamic_cast<MeshInstance3D*>(two->child(0));
    ASSERT_TRUE(m1 && m2);
    // Each instance has nodes of its own, while the mesh and its materials are shared with the
    // scene.
    EXPECT_NE(m1, m2);
    EXPECT_EQ(m1->mesh(), m2->mesh());
    EXPECT_EQ(m1->mesh(), a->meshes()[0]);
    EXPECT_EQ(m1->active_material(0), m2->active_material(0));
    // A skin on one instance goes through its surface override and leaves the other alone.
    auto skin = StandardMaterial3D::create();
    m1->set_surface_override_material(0, skin);
    EXPECT_EQ(m1->active_material(0), skin);
    EXPECT_EQ(m2->active_material(0), a->find_material("Gun_metal"));
    EXPECT_TRUE(log.warnings.empty());

    GltfScene::clear_cache();
    // The old scene is still held by a, so its address cannot be reused and a different pointer
    // proves a fresh load. Clearing the cache leaves scenes already handed out alive.
    EXPECT_NE(GltfScene::load("models/gun.glb"), a);
}

TEST(GltfScene, RefusesPathsOutsideTheResourceRootAndMissingFiles) {
    ScopedRoot root;
    root.write("models/gun.glb", Fixture().encode());
    const std::string absolute = (root.dir() / "models/gun.glb").string();
    struct Case {
        std::string path;
        const char* reason;
    };
    // The first two paths lead to a file that does exist, so they are refused for their form and
    // not for a missing file. The last names a directory, which is reported like a file that is
    // not there.
    const Case cases[] = {
        {absolute, "not a relative resource path"},
        {"models/../models/gun.glb", "not a relative resource path"},
        {"models/none.glb", "no such file"},
        {"models", "no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        LogCapture log;
        EXPECT_EQ(GltfScene::load(c.path), nullptr);
        EXPECT_TRUE(log.saw(c.reason));
    }
    root.write("models/junk.glb", std::vector<uint8_t>(100, 'x'));
    LogCapture log;
    EXPECT_EQ(GltfScene::load("models/junk.glb"), nullptr);
    EXPECT_TRUE(log.saw("models/junk.glb"));
    // A failed load leaves no entry behind, so the cache does not claim a scene that never loaded.
    EXPECT_FALSE(GltfScene::is_cached("models/junk.glb"));
}

TEST(GltfScene, ImageWithHuffmanTablesTooLargeStaysBlank) {
    // A model whose only image is a JPEG declaring a Huffman table of 1024 codes before its frame
    // header: the decoder's size query alone would overrun its tables. The model loads, the image
    // stays blank, and the log says so.
    std::ifstream f(ORVEL_SOURCE_DIR "/tests/fuzz/reproducers/gltf/huffman_before_frame.glb",
                    std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(f), {}};
    // A file that cannot be opened reads as no bytes, so this stops the test here with a clear
    // cause.
    ASSERT_FALSE(bytes.empty());
    LogCapture log;
    const std::shared_ptr<GltfScene> model = load(bytes);
    ASSERT_TRUE(model);
    // The image keeps its slot as a null entry, so the indices used by textures still line up.
    ASSERT_EQ(model->images().size(), 1u);
    EXPECT_EQ(model->images()[0], nullptr);
    EXPECT_TRUE(log.saw("cannot be decoded"));
}

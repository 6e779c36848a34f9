// Static batching on small fixture levels: which meshes merge, into which batches, with which UVs.
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"
#include "engine/scene/node3d.h"
#include "game/look/batcher.h"
#include "game/look/pixel_tex.h"

#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace orvel;
using engine::MeshInstance3D;
using engine::Node3D;
using engine::StandardMaterial3D;

namespace {

// Both caches are emptied before each test, so the pointer comparisons below are between materials
// made within that test and do not depend on the order the tests run in.
class BatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        PixelTex::clear_caches();
        Batcher::clear_cache();
    }
};

// The position is relative to the parent. A null material leaves the override unset, so the mesh's
// own surface material decides how it looks; a null mesh is passed through as well. The parent
// owns the new node, and the returned pointer is only borrowed.
MeshInstance3D* add_mesh(engine::Node* parent, std::shared_ptr<engine::Mesh> mesh,
                         std::shared_ptr<engine::Material> m, glm::vec3 pos = {}) {
    auto* mi = parent->add_new<MeshInstance3D>("Mesh");
    mi->set_mesh(std::move(mesh));
    mi->set_material_override(std::move(m));
    mi->set_position(pos);
    return mi;
}

// A solid box as the map kit makes one: a body holding a collision shape and the visible mesh.
Node3D* add_solid(engine::Node* parent, glm::vec3 pos, glm::vec3 size, std::shared_ptr<engine::Material> m) {
    auto* body = parent->add_new<Node3D>("Body");
    body->set_position(pos);
    // A plain node is enough here: it gives the body a child that is not a mesh, which has to
    // survive the merge.
    body->add_new<Node3D>("Shape");
    add_mesh(body, engine::BoxMesh::create(size), std::move(m));
    return body;
}

// A missing "Batches" node and an empty one both give an empty list, so a test that cares about
// the difference has to look the node up itself. The cast relies on the merge putting nothing but
// mesh instances under that node.
std::vector<MeshInstance3D*> batches_of(engine::Node* root) {
    std::vector<MeshInstance3D*> out;
    if (auto* b = root->get_node("Batches"))
        for (const auto& c : b->children()) out.push_back(static_cast<MeshInstance3D*>(c.get()));
    return out;
}

// The instance must have a mesh. Batches are told apart by this count: a box gives 12, so 48 means
// four boxes were joined.
size_t triangles(const MeshInstance3D* mi) {
    return mi->mesh()->triangle_count();
}

// Differs from its base only in its C++ type and its type name. That alone must keep it out of a
// batch, since a derived mesh may have behaviour that merging would lose.
class BehaviourMesh : public MeshInstance3D {
public:
    const char* type_name() const override { return "Spinner"; }
};

TEST_F(BatcherTest, LevelMergesByLookLayersShadowAndCell) {
    Node3D root("World");
    root.set_position({10, 0, 0}); // cells are counted in the root's own space
    std::vector<Node3D*> bodies;
    // Cell (0, 0), one look made by two separate calls, and the same look on a two-box crate stack.
    bodies.push_back(add_solid(&root, {12, 1, 5}, {2, 2, 2}, PixelTex::material("concrete")));
    bodies.push_back(add_solid(&root, {20, 1, 5}, {1, 1, 1}, PixelTex::material("concrete")));
    auto* stack = root.add_new<Node3D>("Stack");
    add_mesh(stack, engine::BoxMesh::create(), PixelTex::material("concrete"), {30, 0, 0});
    // 63.9 and 64.0 in root space are two cells (globally both lie in cell 1); -0.1 is cell -1.
    add_mesh(&root, engine::BoxMesh::create(), PixelTex::material("concrete"), {63.9f, 0, 0});
    // A mesh goes whole into one cell, chosen by where it stands, and is not cut at the border.
    add_mesh(&root, engine::BoxMesh::create(), PixelTex::material("concrete"), {64.0f, 0, 0});
    add_mesh(&root, engine::BoxMesh::create(), PixelTex::material("concrete"), {-0.1f, 0, 0});
    add_mesh(&root, engine::BoxMesh::create(), PixelTex::material("concrete"), {0, 0, -0.1f});
    // Same palette in object space, another palette, another layer, no shadow: four more batches.
    add_mesh(&root, engine::BoxMesh::create(), PixelTex::material("concrete", 16, false), {11, 0, 0});
    add_mesh(&root, engine::BoxMesh::create(), PixelTex::material("brick"), {11, 0, 0});
    add_mesh(&root, engine::BoxMesh::create(), PixelTex::material("concrete"), {11, 0, 0})->set_layers(4);
    add_mesh(&root, engine::BoxMesh::create(), PixelTex::material("concrete"), {11, 0, 0})
        ->set_cast_shadow(false);
    // A cylinder with a surface material of its own (no override) joins the brick look.
    auto cyl = engine::CylinderMesh::create();
    // The test keeps its own pointer to this mesh, so its triangle count can still be read after
    // the merge has removed the node.
    cyl->set_material(PixelTex::material("brick"));
    add_mesh(&root, cyl, nullptr, {12, 0, 0});

    const int merged = Batcher::merge(&root);
    // Seven concrete boxes that differ only in place (two bodies, one in the stack, four near cell
    // borders), four variants and the cylinder make 12 source meshes. The return value counts
    // those, not the eight batches they become.
    EXPECT_EQ(merged, 12);

    struct Want {
        std::string look;
        uint32_t layers;
        bool shadow;
        size_t tris;
    };
    // The looks are taken from newly made materials, which works because a look depends on a
    // material's properties and not on which object holds them.
    const std::string concrete = Batcher::look(*PixelTex::material("concrete"));
    const std::string concrete_obj = Batcher::look(*PixelTex::material("concrete", 16, false));
    const std::string brick = Batcher::look(*PixelTex::material("brick"));
    EXPECT_NE(concrete, concrete_obj);
    const size_t cyl_tris = cyl->triangle_count();
    // In order of first appearance; 63.9 joins cell (0, 0) with the bodies and the stack.
    const Want want[] = {
        {concrete, 1, true, 12 * 4}, // cell (0, 0)
        {concrete, 1, true, 12},     // cell (1, 0): 64.0
        {concrete, 1, true, 12},     // cell (-1, 0): -0.1
        {concrete, 1, true, 12},     // cell (0, -1)
        {concrete_obj, 1, true, 12}, {brick, 1, true, 12 + cyl_tris},
        {concrete, 4, true, 12},     {concrete, 1, false, 12},
    };
    const auto batches = batches_of(&root);
    // The size is asserted before the loop because batches and expectations are matched by index;
    // the order of the batches is part of what is tested.
    ASSERT_EQ(batches.size(), std::size(want));
    std::set<const engine::Material*> materials;
    for (size_t i = 0; i < batches.size(); ++i) {
        const MeshInstance3D* b = batches[i];
        auto mat = std::dynamic_pointer_cast<StandardMaterial3D>(b->material_override());
        ASSERT_TRUE(mat) << i;
        // The projection and its scale are already in the baked UVs. If the material still had
        // triplanar mapping on, or a scale other than 1, the pattern would be mapped a second
        // time.
        EXPECT_FALSE(mat->uv1_triplanar) << i;
        EXPECT_EQ(mat->uv1_scale, glm::vec3(1.0f)) << i;
        EXPECT_EQ(b->layers(), want[i].layers) << i;
        EXPECT_EQ(b->cast_shadow(), want[i].shadow) << i;
        EXPECT_EQ(triangles(b), want[i].tris) << i;
        // Asking for the baked material again has to return the very object the batch uses, so
        // this compares pointers. The last argument is false only for the object-space look.
        EXPECT_EQ(mat, Batcher::baked(*PixelTex::material(want[i].look == brick ? "brick" : "concrete", 16,
                                                          want[i].look != concrete_obj)))
            << i;
        materials.insert(mat.get());
        // Batches are not indexed: each triangle has three corners of its own, because a corner
        // shared by two faces may need a different UV on each.
        EXPECT_TRUE(b->mesh()->surface_arrays(0).indices.empty());
    }
    EXPECT_EQ(materials.size(), 3u); // one baked material per look

    // The bodies and their shapes stay; only the visible meshes left.
    for (Node3D* body : bodies) {
        // The meshes are gone from their parents as soon as the merge returns; there is no scene
        // tree here whose step could remove them later.
        ASSERT_EQ(body->child_count(), 1u);
        EXPECT_EQ(body->child(0)->name(), "Shape");
    }
    // The stack loses its last child but stays itself, as merging does not tidy away emptied
    // parents.
    EXPECT_EQ(stack->child_count(), 0u);
    auto* batches_node = root.get_node_as<Node3D>("Batches");
    ASSERT_TRUE(batches_node);
    // Batch vertices are stored in the root's space, so this node must add no transform of its
    // own.
    EXPECT_EQ(batches_node->transform().origin, glm::vec3(0.0f));
    EXPECT_EQ(batches_node->transform().basis, glm::mat3(1.0f));
}

// Each mesh here has some reason to stay, and most differ from an eligible box in just that one
// respect, so a rule that stops working shows up as a higher merge count and a changed parent at
// that index.
TEST_F(BatcherTest, MeshesThatMustStayAreLeftExactlyAsTheyWere) {
    Node3D root("World");
    auto mat = PixelTex::material("concrete");
    std::vector<MeshInstance3D*> stay;

    auto two = engine::ArrayMesh::create();
    engine::SurfaceArrays tri;
    tri.positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    // Both surfaces and the override use the same eligible material, so the number of surfaces is
    // the only thing that keeps this mesh out.
    two->add_surface(tri, mat);
    two->add_surface(tri, mat);
    stay.push_back(add_mesh(&root, two, mat));
    stay.push_back(add_mesh(&root, engine::BoxMesh::create(), mat));
    stay.back()->hide();
    auto* hidden_parent = root.add_new<Node3D>("Hidden");
    hidden_parent->hide();
    // The mesh itself is not hidden; it must inherit that from its parent.
    stay.push_back(add_mesh(hidden_parent, engine::BoxMesh::create(), mat));
    // This is stay[3], which is looked up by that index at the end. Adding a case before it means
    // changing the index there.
    stay.push_back(add_mesh(&root, engine::BoxMesh::create(), mat));
    add_mesh(stay.back(), engine::BoxMesh::create(), mat); // its child merges, the parent stays
    stay.push_back(add_mesh(&root, engine::BoxMesh::create(), mat));
    stay.back()->add_to_group("dynamic");
    auto glass = PixelTex::material("glass_dark");
    // PixelTex::material hands out a separate material per call, so making this one transparent
    // affects only the meshes that are given it.
    glass->transparency = engine::Transparency::AlphaBlend;
    stay.push_back(add_mesh(&root, engine::BoxMesh::create(), glass));
    stay.push_back(add_mesh(&root, engine::BoxMesh::create(), engine::ShaderMaterial::create(nullptr)));
    stay.push_back(add_mesh(&root, engine::BoxMesh::create(), nullptr)); // the default material
    stay.push_back(add_mesh(&root, nullptr, mat));
    stay.push_back(add_mesh(&root, engine::BoxMesh::create(), mat));
    // A mesh that disappears beyond 80 m cannot share a batch, since the batch is drawn or culled
    // as a whole.
    stay.back()->visibility_range_end = 80.0f;
    auto* spinner = root.add_new<BehaviourMesh>();
    spinner->set_mesh(engine::BoxMesh::create());
    spinner->set_material_override(mat);
    stay.push_back(spinner);
    // Edited on a copy, because the other meshes in this test still use the original and must stay
    // eligible.
    auto sign = mat->copy();
    sign->billboard = engine::BillboardMode::Enabled;
    stay.push_back(add_mesh(&root, engine::BoxMesh::create(), sign));
    // Below excluded nodes (and an excluded mesh itself); a null entry is ignored.
    auto* player = root.add_new<Node3D>("Player");
    // The inner call puts a mesh under the player and the outer call puts another under that mesh.
    // The deeper one has no children and an eligible material, so only the exclusion of its
    // ancestor keeps it.
    stay.push_back(
        add_mesh(add_mesh(player, engine::BoxMesh::create(), mat), engine::BoxMesh::create(), mat));
    // The parent is the mesh made by the inner call above, which is what makes the cast valid.
    stay.push_back(static_cast<MeshInstance3D*>(stay.back()->parent()));
    auto* hud_mesh = add_mesh(&root, engine::BoxMesh::create(), mat);
    stay.push_back(hud_mesh);
    // A surface override drawn instead of the mesh's material is what counts: here it is glass.
    auto* overridden = root.add_new<MeshInstance3D>("Overridden");
    auto own_box = engine::BoxMesh::create();
    // By its own material this box would be eligible, so it stays only if the merge looks at the
    // material that is really drawn.
    own_box->set_material(mat);
    overridden->set_mesh(own_box);
    overridden->set_surface_override_material(0, glass);
    stay.push_back(overridden);

    // Holding shared pointers keeps the old meshes and materials alive, so an equal address later
    // really means the same object.
    struct Snapshot {
        engine::Node* parent;
        std::shared_ptr<engine::Mesh> mesh;
        std::shared_ptr<engine::Material> material;
        size_t children;
    };
    std::vector<Snapshot> before;
    for (auto* mi : stay)
        before.push_back({mi->parent(), mi->mesh(), mi->material_override(), mi->child_count()});

    engine::Node* exclude[] = {player, nullptr, hud_mesh};
    EXPECT_EQ(Batcher::merge(&root, exclude), 1); // only the child of the parent mesh
    for (size_t i = 0; i < stay.size(); ++i) {
        EXPECT_EQ(stay[i]->parent(), before[i].parent) << i;
        EXPECT_EQ(stay[i]->mesh(), before[i].mesh) << i;
        EXPECT_EQ(stay[i]->material_override(), before[i].material) << i;
    }
    // The parent mesh kept its place but its only child was merged. Eligibility is judged before
    // that child leaves, so one call does not go on to merge the parent too.
    EXPECT_EQ(stay[3]->child_count(), 0u);
    EXPECT_EQ(batches_of(&root).size(), 1u);
}

// Code that looks up "Batches" after a merge finds it even when nothing was merged. A null root is
// accepted and counts as zero meshes.
TEST_F(BatcherTest, NothingEligibleStillAddsEmptyBatches) {
    Node3D root("World");
    root.add_new<Node3D>("Empty");
    EXPECT_EQ(Batcher::merge(&root), 0);
    auto* b = root.get_node("Batches");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->child_count(), 0u);
    EXPECT_EQ(Batcher::merge(nullptr), 0);
}

// Sharing rests on the look being a key built from property values: equal keys give one baked
// material, and a property left out of the key would let two different materials be drawn as one.
TEST_F(BatcherTest, LooksAreSharedAcrossWorldsAndCallers) {
    auto a = PixelTex::material("crate");
    auto b = PixelTex::material("crate");
    EXPECT_EQ(Batcher::look(*a), Batcher::look(*b));
    EXPECT_EQ(Batcher::baked(*a), Batcher::baked(*b));
    // Any one of the sixteen properties makes another look.
    std::vector<std::function<void(StandardMaterial3D&)>> edits = {
        [](auto& m) { m.albedo_texture = PixelTex::texture("brick"); },
        [](auto& m) { m.albedo_texture.reset(); },
        [](auto& m) { m.albedo_color.g = 0.5f; },
        [](auto& m) { m.uv1_scale.z = 2.0f; },
        [](auto& m) { m.uv1_offset.x = 0.5f; },
        [](auto& m) { m.uv1_triplanar = false; },
        [](auto& m) { m.uv1_world_triplanar = false; },
        [](auto& m) { m.uv1_triplanar_sharpness = 4.0f; },
        [](auto& m) { m.emission_enabled = true; },
        [](auto& m) { m.emission.r = 1.0f; },
        [](auto& m) { m.emission_energy = 2.0f; },
        [](auto& m) { m.fog_disabled = true; },
        [](auto& m) { m.roughness = 0.5f; },
        [](auto& m) { m.metallic = 0.5f; },
        [](auto& m) { m.texture_filter = engine::TextureFilter::Linear; },
        [](auto& m) { m.texture_filter.reset(); },
        [](auto& m) { m.shading = engine::ShadingMode::Unshaded; },
        [](auto& m) { m.cull = engine::CullMode::Disabled; },
    };
    // The set starts with the unedited look, so an edit that leaves the key unchanged adds nothing
    // and the final count falls short.
    std::set<std::string> looks = {Batcher::look(*a)};
    for (auto& edit : edits) {
        auto m = a->copy();
        edit(*m);
        looks.insert(Batcher::look(*m));
    }
    // There are 18 edits for 16 properties, as the texture and the filter are each both replaced
    // and reset. All 18 looks must differ from the original and from one another, giving 19. A new
    // edit has to set a value that the crate material does not already have.
    EXPECT_EQ(looks.size(), edits.size() + 1);

    // Two worlds merged one after the other draw with the same baked material.
    Node3D w1("W1"), w2("W2");
    add_mesh(&w1, engine::BoxMesh::create(), a);
    add_mesh(&w2, engine::BoxMesh::create(), b);
    Batcher::merge(&w1);
    Batcher::merge(&w2);
    EXPECT_EQ(batches_of(&w1)[0]->material_override(), batches_of(&w2)[0]->material_override());

    // A non-triplanar material keeps its scale; its copy is still a fresh object.
    auto plain = StandardMaterial3D::create();
    plain->uv1_scale = glm::vec3(3.0f);
    auto baked = Batcher::baked(*plain);
    // A separate object even when there is no projection to bake, so the caller's material is
    // never the one put on a batch.
    EXPECT_NE(baked, plain);
    EXPECT_EQ(baked->uv1_scale, glm::vec3(3.0f));
}

// Projection of a point, written out independently of the engine's helper.
glm::vec2 project(glm::vec3 p, glm::vec3 face, float scale) {
    glm::vec3 q = p * scale;
    q.y = -q.y;
    const glm::vec3 a = glm::abs(face);
    if (a.x >= a.y && a.x >= a.z) return {q.z, q.y};
    if (a.y >= a.z) return {q.x, -q.z};
    return {q.x, q.y};
}

// Turns, a tilt and an uneven scale are stacked on purpose: with simpler transforms, a mix-up
// between root, global and object space could still give the right UVs.
TEST_F(BatcherTest, BakedUvsEqualTheTriplanarProjection) {
    for (bool world : {true, false}) {
        SCOPED_TRACE(world ? "world space" : "object space");
        Batcher::clear_cache();
        Node3D root("World");
        root.set_position({3, -2, 7});
        root.set_rotation({0, 0.4f, 0});
        auto* holder = root.add_new<Node3D>("Holder");
        holder->set_position({-5, 1, 2});
        holder->set_rotation({0.3f, 1.1f, -0.2f});
        holder->set_scale({1.5f, 0.5f, 2.0f});
        auto mat = PixelTex::material("tile", 24.0, world);
        auto cyl = engine::CylinderMesh::create(
            {.top_radius = 0.3f, .bottom_radius = 0.6f, .height = 1.7f, .radial_segments = 13});
        auto* part = add_mesh(holder, cyl, mat, {0.7f, 0.2f, -0.4f});
        part->set_rotation({0.2f, 0, 0.5f});
        // The part's transform in the root's space: what the batch's vertices are in.
        const engine::Transform3D to_root =
            root.global_transform().affine_inverse() * part->global_transform();
        const engine::Transform3D to_own = to_root.affine_inverse();
        // The holder's scale is uneven, so normals need the inverse transpose; the plain basis
        // would tilt them off the surface.
        const glm::mat3 normal_matrix = glm::inverse(glm::transpose(to_root.basis));
        const auto& src = cyl->surface_arrays(0);

        ASSERT_EQ(Batcher::merge(&root), 1);
        const auto batches = batches_of(&root);
        ASSERT_EQ(batches.size(), 1u);
        const auto& a = batches[0]->mesh()->surface_arrays(0);
        // One output vertex per source index, which is what lets the loop below pair them up by
        // position in the list.
        ASSERT_EQ(a.positions.size(), src.indices.size());
        const float scale = 24.0f / 16.0f;
        for (size_t t = 0; t + 2 < a.positions.size(); t += 3) {
            glm::vec3 p[3], proj[3];
            for (int k = 0; k < 3; ++k) {
                p[k] = a.positions[t + size_t(k)];
                // World-space mapping is projected from the root's space, not from global
                // coordinates, although the root is itself moved and turned. Object-space mapping
                // goes back to the cylinder's own unscaled coordinates.
                proj[k] = world ? p[k] : to_own.xform(p[k]);
                // Vertex order and position follow the source's index list.
                const uint32_t v = src.indices[t + size_t(k)];
                ASSERT_LT(glm::distance(p[k], to_root.xform(src.positions[v])), 1e-4f);
                ASSERT_LT(
                    glm::distance(a.normals[t + size_t(k)], glm::normalize(normal_matrix * src.normals[v])),
                    1e-5f);
            }
            // The axis comes from the triangle's real plane, in the space being projected, and not
            // from the vertex normals. Those can differ between corners, which could send one
            // triangle's corners along different axes.
            const glm::vec3 face = glm::cross(proj[1] - proj[0], proj[2] - proj[0]);
            // Sampled points inside the triangle: the interpolated UV is the projection there.
            for (glm::vec3 w :
                 {glm::vec3(1, 0, 0), glm::vec3(0, 1, 0), glm::vec3(0, 0, 1), glm::vec3(1.0f / 3),
                  glm::vec3(0.7f, 0.2f, 0.1f), glm::vec3(0.05f, 0.15f, 0.8f)}) {
                const glm::vec3 pos = proj[0] * w.x + proj[1] * w.y + proj[2] * w.z;
                // The projection is linear while the axis stays the same, so UVs set only at the
                // corners are right across the whole triangle. The weights add up to 1 and cover
                // the corners, the centre and two uneven points.
                const glm::vec2 uv = a.uvs[t] * w.x + a.uvs[t + 1] * w.y + a.uvs[t + 2] * w.z;
                ASSERT_LT(glm::distance(uv, project(pos, face, scale)), 2e-4f) << "triangle " << t / 3;
            }
        }
    }
}

// The root has no transform and the material has the default 16 px/m, so the scale is 1 and the
// expected UVs are small whole numbers that can be compared exactly. In the tie case, choosing y
// over x would give the second corner (1, 0) instead of (0, 1).
TEST_F(BatcherTest, ProjectionAxisAndOrientation) {
    struct Case {
        const char* what;
        std::vector<glm::vec3> tri;
        glm::vec2 want[3];
    } cases[] = {
        // Up-facing at 16 px/m: (x, y, z) -> (x, -z).
        {"up", {{1, 2, 3}, {1, 2, 2}, {2, 2, 3}}, {{1, -3}, {1, -2}, {2, -3}}},
        // Face normal equally strong along x and y: projected along x, (z, -y).
        {"tie", {{0, 0, 0}, {1, -1, 0}, {0, 0, 1}}, {{0, 0}, {0, 1}, {1, 0}}},
        // Facing +z: (x, -y).
        {"front", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0}, {1, 0}, {0, -1}}},
    };
    for (const Case& c : cases) {
        Node3D root("World");
        auto mesh = engine::ArrayMesh::create();
        engine::SurfaceArrays a;
        // Only positions are given, so this also covers meshes with no indices, normals or UVs.
        // The "front" triangle gets an upward normal yet is still projected along z, which shows
        // that the axis does not come from the normals.
        a.positions = c.tri;
        mesh->add_surface(a);
        add_mesh(&root, mesh, PixelTex::material("floor"));
        ASSERT_EQ(Batcher::merge(&root), 1) << c.what;
        const auto& out = batches_of(&root)[0]->mesh()->surface_arrays(0);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(out.uvs[size_t(k)], c.want[k]) << c.what << " corner " << k;
            EXPECT_EQ(out.normals[size_t(k)], glm::vec3(0, 1, 0)) << c.what; // no normals: up
        }
    }
    // Without triplanar mapping the mesh's own UVs pass through.
    Node3D root("World");
    auto mesh = engine::ArrayMesh::create();
    engine::SurfaceArrays a;
    a.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    a.uvs = {{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}};
    mesh->add_surface(a);
    auto plain = StandardMaterial3D::create();
    plain->albedo_texture = PixelTex::texture("floor");
    add_mesh(&root, mesh, plain);
    Batcher::merge(&root);
    // An exact comparison, as the UVs are copied without arithmetic; any scale stays on the
    // material to be applied when drawing.
    EXPECT_EQ(batches_of(&root)[0]->mesh()->surface_arrays(0).uvs, a.uvs);
}

// The local merge follows looser rules than the full one: hidden meshes and "dynamic" ones are
// joined too, but only direct children that have no children of their own.
TEST_F(BatcherTest, MergeLocalTakesDirectMeshChildrenOnly) {
    Node3D hands("Hands");
    hands.set_position({100, 0, 0}); // merged vertices stay in the hands' own space
    auto skin = PixelTex::material("skin", 100.0);
    auto glove = PixelTex::material("glove", 100.0);
    auto* palm = add_mesh(&hands, engine::BoxMesh::create({0.1f, 0.02f, 0.1f}), skin, {0.0f, 0.0f, -0.3f});
    palm->hide(); // visibility is not asked here
    add_mesh(&hands, engine::BoxMesh::create({0.02f, 0.02f, 0.06f}), skin, {0.03f, 0.0f, -0.36f})
        ->add_to_group("dynamic");
    add_mesh(&hands, engine::BoxMesh::create({0.1f, 0.1f, 0.1f}), glove, {0.0f, 0.0f, -0.2f});
    auto* wrist = hands.add_new<Node3D>("Wrist");
    auto* deep = add_mesh(wrist, engine::BoxMesh::create(), skin);
    auto* parent_mesh = add_mesh(&hands, engine::BoxMesh::create(), skin);
    add_mesh(parent_mesh, engine::BoxMesh::create(), skin);

    Batcher::merge_local(&hands);
    // Wrist, the parent mesh and two new batches (skin, glove); no "Batches" node.
    ASSERT_EQ(hands.child_count(), 4u);
    EXPECT_EQ(hands.child(0), wrist);
    EXPECT_EQ(hands.child(1), parent_mesh);
    EXPECT_EQ(deep->parent(), wrist);
    auto* skin_batch = dynamic_cast<MeshInstance3D*>(hands.child(2));
    auto* glove_batch = dynamic_cast<MeshInstance3D*>(hands.child(3));
    ASSERT_TRUE(skin_batch && glove_batch);
    // Two boxes of 12 triangles: the hidden palm and the finger in the "dynamic" group were both
    // merged.
    EXPECT_EQ(triangles(skin_batch), 24u);
    EXPECT_EQ(triangles(glove_batch), 12u);
    EXPECT_EQ(skin_batch->material_override(), Batcher::baked(*skin));
    const engine::Aabb box = glove_batch->mesh()->aabb();
    // The glove box is 0.1 m wide and centred at z = -0.2, so it starts at -0.25, and in x at
    // -0.05. Had the hands' own position been baked in, x would start at 99.95.
    EXPECT_NEAR(box.position.z, -0.25f, 1e-5f);
    EXPECT_NEAR(box.position.x, -0.05f, 1e-5f);
    // World-space mapping is baked from the hands' own space, so the pattern moves with them.
    const auto& uv = glove_batch->mesh()->surface_arrays(0);
    const glm::vec3 face = glm::cross(uv.positions[1] - uv.positions[0], uv.positions[2] - uv.positions[0]);
    // 100 px/m over the base of 16 gives a scale of 6.25. The positions passed in are in the
    // hands' space, so their offset of 100 m must leave no trace in the UVs.
    const glm::vec2 want = project(uv.positions[0], face, 100.0f / 16.0f);
    EXPECT_LT(glm::distance(uv.uvs[0], want), 1e-4f);
}

} // namespace

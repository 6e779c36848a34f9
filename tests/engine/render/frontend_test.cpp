// The renderer's front end through the null backend: culling, layers, sorting, grouping, lights
// and shadow work, all without a GL context.
#include "engine/render/camera_3d.h"
#include "engine/render/environment.h"
#include "engine/render/light_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"
#include "engine/render/render_frontend.h"
#include "engine/render/render_scene.h"
#include "engine/render/sprite_3d.h"
#include "engine/render/sub_viewport.h"
#include "engine/scene/scene_tree.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace engine;

namespace {

struct World {
    SceneTree tree;
    Camera3D* camera;
    std::shared_ptr<BoxMesh> box = BoxMesh::create();
    std::shared_ptr<StandardMaterial3D> mat = StandardMaterial3D::create();
    RenderSettings settings;
    FrameData frame;

    World() {
        camera = tree.root()->add_new<Camera3D>();
        camera->far = 100;
        camera->set_position({0, 0, 0}); // looks along -z
    }
    MeshInstance3D* add(glm::vec3 pos, std::shared_ptr<Material> m = nullptr) {
        auto* mi = tree.root()->add_new<MeshInstance3D>();
        mi->set_mesh(box);
        mi->set_material_override(m ? m : mat);
        mi->set_position(pos);
        return mi;
    }
    RenderScene* scene() { return tree.root()->world_3d()->find_ext<RenderScene>(); }
    void build() { build_frame(scene(), camera, {640, 360}, settings, frame); }
};

TEST(Frontend, NodesRegisterWithTheirWorldAndLeaveOnExit) {
    World w;
    auto* m = w.add({0, 0, -5});
    ASSERT_NE(w.scene(), nullptr);
    EXPECT_EQ(w.scene()->meshes().size(), 1u);
    EXPECT_EQ(w.tree.root()->current_camera(), w.camera) << "the first camera becomes current";
    m->free();
    EXPECT_TRUE(w.scene()->meshes().empty());
    w.camera->free();
    EXPECT_EQ(w.tree.root()->current_camera(), nullptr);
}

TEST(Frontend, RegisteredMeshesKeepTheirOrderThroughRemovalsAndReturns) {
    World w;
    std::vector<MeshInstance3D*> m;
    for (int i = 0; i < 6; ++i) m.push_back(w.add({float(i), 0, -5}));
    m[1]->free();
    m[4]->free();
    // A mesh that leaves and comes back goes to the end, once.
    auto kept = w.tree.root()->remove_child(m[2]);
    w.scene()->add_mesh(m[3]); // already there: ignored
    const std::vector<MeshInstance3D*> after_removals{m[0], m[3], m[5]};
    EXPECT_EQ(w.scene()->meshes(), after_removals);
    w.tree.root()->add_child(std::move(kept));
    m[0]->free(); // a hole at the front after a read
    const std::vector<MeshInstance3D*> after_return{m[3], m[5], m[2]};
    EXPECT_EQ(w.scene()->meshes(), after_return);
    EXPECT_EQ(w.scene()->meshes(), after_return) << "reading twice changes nothing";
}

TEST(Frontend, CullsByFrustumLayerVisibilityAndRange) {
    World w;
    w.add({0, 0, -5});                  // drawn
    w.add({0, 0, 5});                   // behind the camera
    w.add({0, 0, -150});                // past the far plane
    w.add({0, 0, -8})->set_layers(2);   // layer not in the cull mask
    w.add({1, 0, -8})->hide();          // hidden
    auto* ranged = w.add({-1, 0, -30}); // beyond its visibility range
    ranged->visibility_range_end = 20;
    w.camera->cull_mask = 1;
    w.build();
    EXPECT_EQ(w.frame.opaque.size(), 1u);
    EXPECT_EQ(w.frame.culled, 5u);
    w.camera->cull_mask = 3;
    ranged->visibility_range_end = 0;
    w.build();
    EXPECT_EQ(w.frame.opaque.size(), 3u);
}

TEST(Frontend, OpaqueGroupsByStateTransparentSortsBackToFront) {
    World w;
    auto other = StandardMaterial3D::create();
    for (int i = 0; i < 6; ++i) w.add({float(i % 3), 0, -5.0f - float(i)}, i % 2 ? other : w.mat);
    auto glass = StandardMaterial3D::create();
    glass->transparency = Transparency::AlphaBlend;
    glass->albedo_color.a = 0.5f;
    w.add({0, 0, -4}, glass);
    w.add({0, 0, -12}, glass);
    w.add({0, 0, -8}, glass);
    auto invisible = glass->copy();
    invisible->albedo_color.a = 0.0f;
    w.add({0, 0, -6}, invisible);
    w.build();
    ASSERT_EQ(w.frame.opaque.size(), 6u);
    EXPECT_EQ(w.frame.opaque_groups.size(), 2u) << "one instanced draw per material";
    ASSERT_EQ(w.frame.transparent.size(), 3u) << "a fully transparent material draws nothing";
    EXPECT_GT(w.frame.transparent[0].view_depth, w.frame.transparent[1].view_depth);
    EXPECT_GT(w.frame.transparent[1].view_depth, w.frame.transparent[2].view_depth);

    auto r = Renderer::create_null();
    r->begin_frame();
    r->render_viewport(*w.tree.root());
    EXPECT_EQ(r->stats().visible_objects, 9u);
    // One depth pre-pass draw (every box shares the unit box), two opaque states, three blended.
    EXPECT_EQ(w.frame.prepass_groups.size(), 1u);
    EXPECT_EQ(r->stats().draw_calls, 1u + 2u + 3u);
    EXPECT_EQ(r->stats().triangles, (6u + 9u) * 12u);
}

// Smoke inside a fireball: whatever the centres say, a single-sided see-through surface comes
// after everything its bounds enclose, since its visible side is in front of them. One with both
// sides drawn, or one that only overlaps, keeps the plain back-to-front order.
TEST(Frontend, TransparentSurfacesComeAfterWhatTheyEnclose) {
    World w;
    auto glow = StandardMaterial3D::create();
    glow->transparency = Transparency::AlphaBlend;
    glow->albedo_color.a = 0.7f;
    auto smoke = glow->copy();
    auto* ball = w.add({0, 0, -10}, glow);
    ball->set_mesh(SphereMesh::create({.radius = 1.0f, .height = 2.0f}));
    ball->set_scale(glm::vec3(1.5f));
    auto* inner_near = w.add({0.2f, 0, -9.4f}, smoke); // nearer than the ball's centre
    inner_near->set_scale(glm::vec3(0.5f));
    auto* inner_far = w.add({-0.2f, 0, -10.5f}, smoke);
    inner_far->set_scale(glm::vec3(0.5f));
    auto* overlapping = w.add({1.2f, 0, -9.0f}, smoke); // pokes out of the ball's bounds
    overlapping->set_scale(glm::vec3(0.8f));
    auto order = [&] {
        w.build();
        std::vector<const MeshInstance3D*> nodes;
        for (const DrawItem& it : w.frame.transparent) nodes.push_back(it.node);
        return nodes;
    };
    using Order = std::vector<const MeshInstance3D*>;
    EXPECT_EQ(order(), (Order{inner_far, inner_near, ball, overlapping}));

    // Nested: a glass box round the ball holds all of it and comes last.
    auto* case_ = w.add({0, 0, -10}, smoke);
    case_->set_scale(glm::vec3(6.0f));
    EXPECT_EQ(order(), (Order{inner_far, inner_near, ball, overlapping, case_}));
    case_->free();

    auto both_sides = glow->copy();
    both_sides->cull = CullMode::Disabled;
    ball->set_material_override(both_sides);
    EXPECT_EQ(order(), (Order{inner_far, ball, inner_near, overlapping}));
}

TEST(Frontend, LayerMarksSplitInstancedRunsSoDecalsCanTellLayersApart) {
    EXPECT_EQ(layer_marks(1u), 0x01);
    EXPECT_EQ(layer_marks(0x41u), 0x41) << "layers 1-7 keep a bit each";
    EXPECT_EQ(layer_marks(1u << 12), 0x80) << "layers 8-20 share the top bit";
    EXPECT_EQ(layer_marks(0xFFFFFu), 0xFF);
    World w;
    w.camera->cull_mask = 3;
    for (int i = 0; i < 4; ++i) w.add({float(i), 0, -5.0f - float(i)})->set_layers(i < 2 ? 1 : 2);
    w.build();
    ASSERT_EQ(w.frame.opaque_groups.size(), 2u) << "one run per layer set";
    for (const DrawGroup& g : w.frame.opaque_groups)
        for (uint32_t i = g.first; i < g.first + g.count; ++i)
            EXPECT_EQ(w.frame.opaque[i].layer_marks, w.frame.opaque[g.first].layer_marks);
    EXPECT_EQ(w.frame.prepass_groups.size(), 1u) << "depth alone needs no split";
}

// The depth prepass pays per triangle, so only what covers enough of the screen to hide much
// behind it goes there; the rest stays opaque and lays down its own depth as it is shaded.
TEST(Frontend, DepthPrepassTakesOnlyWhatIsBigOnScreen) {
    World w;
    auto moved = ShaderMaterial::create(Shader::from_source("void vertex() { VERTEX.y += 1.0; }", "moved"));
    struct Case {
        const char* what;
        glm::vec3 pos;
        float scale;
        std::shared_ptr<Material> mat;
        bool in_prepass;
    };
    const Case cases[] = {
        {"a near box", {0, 0, -5}, 1.0f, nullptr, true},
        {"the same box far off", {0, 0, -60}, 1.0f, nullptr, false},
        {"a big box as far", {10, 0, -60}, 20.0f, nullptr, true},
        {"a box round the camera", {0, 0, 1}, 4.0f, nullptr, true},
        {"a near box whose shader moves it", {2, 0, -5}, 1.0f, moved, false},
    };
    std::vector<MeshInstance3D*> nodes;
    for (const Case& c : cases) {
        nodes.push_back(w.add(c.pos, c.mat));
        nodes.back()->set_scale(glm::vec3(c.scale));
    }
    w.build();
    ASSERT_EQ(w.frame.opaque.size(), std::size(cases)) << "all of them are drawn";
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto it = std::find_if(w.frame.opaque.begin(), w.frame.opaque.end(),
                                     [&](const DrawItem& d) { return d.node == nodes[i]; });
        ASSERT_NE(it, w.frame.opaque.end()) << cases[i].what;
        EXPECT_EQ(it->in_prepass, cases[i].in_prepass) << cases[i].what;
        EXPECT_EQ(it->depth_only, cases[i].mat == nullptr) << cases[i].what;
        const bool listed = std::any_of(w.frame.prepass.begin(), w.frame.prepass.end(),
                                        [&](const DrawItem& d) { return d.node == nodes[i]; });
        EXPECT_EQ(listed, cases[i].in_prepass) << cases[i].what;
    }
}

TEST(Frontend, MaterialResolutionOrder) {
    World w;
    auto surface_mat = StandardMaterial3D::create();
    auto per_surface = StandardMaterial3D::create();
    auto mesh = BoxMesh::create();
    mesh->set_material(surface_mat);
    auto* mi = w.tree.root()->add_new<MeshInstance3D>();
    mi->set_mesh(mesh);
    EXPECT_EQ(mi->active_material(0), surface_mat);
    mi->set_surface_override_material(0, per_surface);
    EXPECT_EQ(mi->active_material(0), per_surface);
    mi->set_surface_override_material(7, per_surface); // past the surfaces: ignored
    EXPECT_EQ(mi->surface_override_material(7), nullptr);
    mi->set_material_override(w.mat);
    EXPECT_EQ(mi->active_material(0), w.mat);
}

TEST(Frontend, NonUniformScaleGetsAProperNormalMatrix) {
    World w;
    auto* m = w.add({0, 0, -5});
    m->set_scale({4, 1, 1});
    m->set_rotation({0, 0.5f, 0});
    w.build();
    ASSERT_EQ(w.frame.opaque.size(), 1u);
    const DrawItem& it = w.frame.opaque[0];
    // A surface tangent (the x axis, scaled) stays perpendicular to the transformed normal of +y
    // and of a slanted normal (1, 1, 0)/sqrt2, which a plain model matrix would skew.
    const glm::vec3 n = it.normal_matrix * glm::normalize(glm::vec3(1, -1, 0));
    const glm::vec3 t = glm::mat3(it.model) * glm::vec3(1, 1, 0);
    EXPECT_NEAR(glm::dot(glm::normalize(n), glm::normalize(t)), 0.0f, 1e-5f);
}

TEST(Frontend, LightBudgetKeepsTheStrongestAndSkipsFarLights) {
    World w;
    w.add({0, 0, -5});
    for (int i = 0; i < 12; ++i) {
        auto* l = w.tree.root()->add_new<OmniLight3D>();
        l->set_position({0, 2, -5});
        l->range = 10;
        l->energy = float(i + 1); // light i has energy i + 1
    }
    auto* far = w.tree.root()->add_new<OmniLight3D>();
    far->set_position({0, 0, -60});
    far->range = 5;
    far->energy = 100;
    auto* off = w.tree.root()->add_new<OmniLight3D>();
    off->set_position({0, 2, -5});
    off->energy = 0;
    w.settings.max_lights_per_object = 8;
    w.build();
    ASSERT_EQ(w.frame.opaque.size(), 1u);
    const DrawItem& it = w.frame.opaque[0];
    ASSERT_EQ(it.light_count, 8);
    for (int i = 0; i < 8; ++i) {
        const FrameLight& l = w.frame.lights[it.lights[size_t(i)]];
        EXPECT_GE(l.color.r, 5.0f - 1e-4f) << "only the eight strongest (energies 5..12)";
    }
    EXPECT_EQ(w.frame.lights.size(), 13u)
        << "the energy-0 light is gone; the far one still counts for the view";
}

TEST(Frontend, SunShadowsCascadesAndEnergyZeroCostsNothing) {
    World w;
    w.add({0, 0, -5});
    auto* caster = w.add({0, 5, -5});
    caster->set_cast_shadow(false);
    auto* sun = w.tree.root()->add_new<DirectionalLight3D>();
    sun->set_basis(basis_looking_at({0.3f, -1, 0.2f}));
    sun->shadow_enabled = true;
    sun->shadow_max_distance = 50;
    w.build();
    ASSERT_TRUE(w.frame.sun.shadows);
    EXPECT_EQ(w.frame.sun.cascade_count, 4);
    EXPECT_FLOAT_EQ(w.frame.sun.cascades[3].split_far, 50.0f);
    for (int c = 1; c < 4; ++c)
        EXPECT_GT(w.frame.sun.cascades[size_t(c)].split_far, w.frame.sun.cascades[size_t(c) - 1].split_far);
    EXPECT_EQ(w.frame.casters[0].size(), 1u) << "only the shadow-casting box";
    sun->shadow_mode = DirectionalShadowMode::Parallel2Splits;
    w.build();
    EXPECT_EQ(w.frame.sun.cascade_count, 2);
    sun->energy = 0;
    w.build();
    EXPECT_FALSE(w.frame.sun.present);
    EXPECT_FALSE(w.frame.sun.shadows);
    EXPECT_TRUE(w.frame.casters[0].empty());
}

TEST(Frontend, ShadowCacheKeysHoldWhileStillAndMovingCastersAreSetApart) {
    World w;
    w.add({0, 0, -5});
    auto* mover = w.add({2, 0, -6});
    auto* sun = w.tree.root()->add_new<DirectionalLight3D>();
    sun->set_basis(basis_looking_at({0.3f, -1, 0.2f}));
    sun->shadow_enabled = true;
    sun->shadow_mode = DirectionalShadowMode::Orthogonal;
    sun->shadow_max_distance = 40;
    w.build();
    const uint64_t key = w.frame.static_caster_key[0];
    EXPECT_EQ(w.frame.casters[0].size(), 2u);
    EXPECT_TRUE(w.frame.dynamic_casters[0].empty());
    w.build();
    EXPECT_EQ(w.frame.static_caster_key[0], key) << "nothing moved: the cached depth stays valid";
    // A small camera step keeps the cascade where it was.
    w.camera->set_position({0.05f, 0, 0});
    w.build();
    EXPECT_EQ(w.frame.static_caster_key[0], key);
    // A moving caster leaves the cached set and is drawn on its own each frame.
    mover->set_position({2.5f, 0, -6});
    w.build();
    EXPECT_EQ(w.frame.casters[0].size(), 1u);
    EXPECT_EQ(w.frame.dynamic_casters[0].size(), 1u);
    const uint64_t without = w.frame.static_caster_key[0];
    EXPECT_NE(without, key);
    for (uint64_t f = 0; f < SHADOW_DYNAMIC_FRAMES; ++f) w.build();
    EXPECT_EQ(w.frame.casters[0].size(), 2u) << "standing still again, it rejoins the cached set";
    EXPECT_NE(w.frame.static_caster_key[0], without);
    // Growing a still caster's mesh changes what the cache holds.
    const uint64_t settled = w.frame.static_caster_key[0];
    w.box->set_size({1, 3, 1});
    w.build();
    EXPECT_NE(w.frame.static_caster_key[0], settled);
}

TEST(Frontend, ObjectsKeepTheSharedLightSetButMarkWhichLightsReachThem) {
    World w;
    auto* near_a = w.add({-3, 0, -6});
    auto* near_b = w.add({3, 0, -6});
    auto* l = w.tree.root()->add_new<OmniLight3D>();
    l->range = 2.0f;
    l->set_position({-3, 1.2f, -6});
    auto* l2 = w.tree.root()->add_new<OmniLight3D>();
    l2->range = 2.0f;
    l2->set_position({3, 1.2f, -6});
    w.build();
    ASSERT_EQ(w.frame.opaque.size(), 2u);
    ASSERT_EQ(w.frame.opaque_groups.size(), 1u) << "one state: both lights for both boxes";
    for (const DrawItem& it : w.frame.opaque) {
        EXPECT_EQ(it.light_count, 2);
        // Only the light beside it reaches it.
        const int own = it.node == near_a ? 0 : 1;
        EXPECT_EQ(it.light_mask, uint8_t(1u << own)) << (it.node == near_b ? "right box" : "left box");
    }
}

// Boxes in a row, each under a light of its own: past the per-object budget each box keeps the
// strongest lights that reach it, and while the view's lights fit one draw they no longer split
// the instanced run; past that, a light set is part of the draw state again.
TEST(Frontend, ObjectsLitByDifferentLightsShareARunWhileTheViewsLightsFitOneDraw) {
    for (const int n : {16, MAX_VIEW_LIGHTS, MAX_VIEW_LIGHTS + 1}) {
        SCOPED_TRACE(n);
        World w;
        w.settings.max_lights_per_object = 8;
        std::vector<MeshInstance3D*> boxes;
        for (int i = 0; i < n; ++i) {
            boxes.push_back(w.add({float(i) * 3.0f - float(n) * 1.5f, 0, -60}));
            auto* l = w.tree.root()->add_new<OmniLight3D>();
            l->range = 1.5f;
            l->set_position({float(i) * 3.0f - float(n) * 1.5f, 1.2f, -60});
        }
        w.build();
        ASSERT_EQ(w.frame.opaque.size(), size_t(n));
        const bool shared = n <= MAX_VIEW_LIGHTS;
        EXPECT_EQ(w.frame.shared_lights, shared);
        EXPECT_EQ(w.frame.opaque_groups.size(), shared ? 1u : size_t(n));
        for (const DrawItem& it : w.frame.opaque) {
            const auto i = size_t(std::find(boxes.begin(), boxes.end(), it.node) - boxes.begin());
            ASSERT_EQ(it.light_count, 1) << "box " << i;
            EXPECT_EQ(it.lights[0], i) << "box " << i << " has its own light";
        }
    }
}

TEST(Frontend, RenderFrameDrawsLayersInAscendingOrder) {
    // Draw order is only visible in the GL backend; here each layer's batches are counted once.
    World w;
    Canvas a, b;
    a.draw_rect({0, 0, 10, 10}, Color(1, 0, 0));
    b.draw_rect({0, 0, 10, 10}, Color(0, 1, 0));
    b.draw_rect({0, 0, 10, 10}, Color(0, 0, 1));
    const CanvasLayerRef layers[] = {{120, &a}, {-10, &b}, {2, nullptr}};
    auto r = Renderer::create_null();
    r->begin_frame();
    r->render_frame(*w.tree.root(), layers);
    EXPECT_EQ(r->stats().canvas_draw_calls, 2u);
}

} // namespace

namespace {

TEST(Frontend, BillboardsFaceTheCameraKeepingScaleAndRoll) {
    World w;
    auto bb = StandardMaterial3D::create();
    bb->billboard = BillboardMode::Enabled;
    bb->billboard_keep_scale = true;
    auto* m = w.tree.root()->add_new<MeshInstance3D>();
    m->set_mesh(QuadMesh::create());
    m->set_material_override(bb);
    m->set_position({0, 0, -5});
    m->set_rotation({0, 1.0f, 0.5f}); // yaw is dropped, roll kept
    m->set_scale({2, 2, 2});
    w.camera->set_rotation({0, 0.3f, 0});
    w.build();
    ASSERT_EQ(w.frame.opaque.size(), 1u);
    const glm::mat3 b(w.frame.opaque[0].model);
    const glm::vec3 cam_z = w.camera->global_transform().basis[2];
    EXPECT_NEAR(glm::dot(glm::normalize(b[2]), glm::normalize(cam_z)), 1.0f, 1e-4f)
        << "quad front faces the camera";
    EXPECT_NEAR(glm::length(b[0]), 2.0f, 1e-4f);
    // The roll shows as the quad's x axis turned within the camera's plane by 0.5 rad.
    const glm::vec3 cam_x = w.camera->global_transform().basis[0];
    EXPECT_NEAR(glm::dot(glm::normalize(b[0]), glm::normalize(cam_x)), std::cos(0.5f), 1e-4f);
}

TEST(Frontend, VerticalBillboardsTurnAboutTheUpAxisOnly) {
    World w;
    auto bb = StandardMaterial3D::create();
    bb->billboard = BillboardMode::FixedY;
    auto* m = w.tree.root()->add_new<MeshInstance3D>();
    m->set_mesh(QuadMesh::create());
    m->set_material_override(bb);
    m->set_position({0, 0, -5});
    // Camera yawed and pitched down: the quad follows the yaw, stays upright.
    struct Case {
        float pitch, yaw;
    };
    for (const Case c : {Case{-0.6f, 0.4f}, Case{0.5f, -1.0f}, Case{-1.5707f, 0.7f}}) {
        w.camera->set_rotation({c.pitch, c.yaw, 0});
        w.camera->set_position(glm::vec3(0, 0, -5) + w.camera->global_transform().basis[2] * 5.0f);
        w.build();
        ASSERT_EQ(w.frame.opaque.size(), 1u);
        const glm::mat3 b(w.frame.opaque[0].model);
        EXPECT_NEAR(glm::normalize(b[1]).y, 1.0f, 1e-4f) << "upright at pitch " << c.pitch;
        EXPECT_NEAR(b[2].y, 0.0f, 1e-4f);
        // Its face points back along the camera's heading.
        const glm::vec3 heading(std::sin(c.yaw), 0, std::cos(c.yaw));
        EXPECT_NEAR(glm::dot(glm::normalize(b[2]), heading), 1.0f, 1e-3f) << "at pitch " << c.pitch;
    }
}

TEST(Frontend, SubViewportsDrawBeforeTheMainViewAndHonourTheirUpdateMode) {
    World w;
    w.add({0, 0, -5});
    auto* sub = w.tree.root()->add_new<SubViewport>();
    sub->set_size({64, 32});
    auto* cam = sub->add_new<Camera3D>();
    EXPECT_EQ(sub->current_camera(), cam) << "its own current camera";
    EXPECT_EQ(w.tree.root()->current_camera(), w.camera);
    // Sound sources below it hear through its camera (the listener is the viewport's camera).
    auto* source = sub->add_new<Node3D>();
    EXPECT_EQ(source->viewport()->current_camera(), cam);
    EXPECT_EQ(w.tree.root()->add_new<Node3D>()->viewport()->current_camera(), w.camera);
    EXPECT_EQ(sub->world_3d(), w.tree.root()->world_3d()) << "shares the world by default";
    EXPECT_EQ(sub->texture()->width(), 64);
    sub->update_mode = SubViewportUpdate::Once;
    auto r = Renderer::create_null();
    r->begin_frame();
    r->render_frame(*w.tree.root(), {});
    EXPECT_EQ(r->stats().visible_objects, 2u) << "the box through both cameras";
    r->begin_frame();
    r->render_frame(*w.tree.root(), {});
    EXPECT_EQ(r->stats().visible_objects, 1u) << "a Once view is drawn a single time";
    sub->set_own_world_3d(true);
    EXPECT_NE(sub->world_3d(), w.tree.root()->world_3d());
}

} // namespace

namespace {

TEST(Frontend, SpriteSizesItsQuadFromTheTexture) {
    World w;
    auto* s = w.tree.root()->add_new<Sprite3D>();
    s->set_position({0, 0, -5});
    s->set_texture(
        Texture::create(Image::create(8, 4, ImageFormat::RGBA8, Color(1, 1, 1, 1)), TextureFilter::Nearest));
    s->set_pixel_size(0.25f);
    EXPECT_EQ(s->aabb().size, glm::vec3(2, 1, 0));
    s->set_billboard(true);
    s->set_no_depth_test(true);
    w.build();
    ASSERT_EQ(w.frame.transparent.size(), 1u) << "alpha blended and drawn over everything";
    EXPECT_FALSE(s->cast_shadow());
    s->set_modulate(Color(1, 1, 1, 0));
    w.build();
    EXPECT_TRUE(w.frame.transparent.empty()) << "faded out completely";
}

} // namespace

// The first-person weapon view drawn by the GL renderer over the world: it draws only the weapon
// layer, with a depth of its own, on a transparent background; the world camera never draws that
// layer. On the phone renderer the world comes through the reduced-resolution view instead.
#include "engine/render/camera_3d.h"
#include "engine/render/material.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/primitive_meshes.h"
#include "engine/ui/gui.h"
#include "engine/ui/viewport_container.h"
#include "game/player/weapon.h"
#include "player_fixture.h"
#include "tests/engine/render/gl_test_util.h"

using namespace player_test;
using render_test::GlFixture;
using render_test::Rgb;
using render_test::sample;

namespace {

constexpr int W = 320, H = 180;

std::shared_ptr<engine::Material> flat_colour(engine::Color c) {
    auto m = engine::StandardMaterial3D::create();
    m->albedo_color = c;
    m->shading = engine::ShadingMode::Unshaded;
    return m;
}

engine::MeshInstance3D* block(engine::Node* parent, glm::vec3 size, glm::vec3 at, engine::Color c,
                              uint32_t layers) {
    auto* mi = parent->add_new<engine::MeshInstance3D>();
    mi->set_mesh(engine::BoxMesh::create(size));
    mi->set_material_override(flat_colour(c));
    mi->set_position(at);
    mi->set_layers(layers);
    return mi;
}

bool near(const Rgb& got, engine::Color want) {
    return std::abs(got.r - want.r) < 0.1f && std::abs(got.g - want.g) < 0.1f &&
           std::abs(got.b - want.b) < 0.1f;
}

class PlayerGl : public ::testing::TestWithParam<engine::GlProfile> {};

INSTANTIATE_TEST_SUITE_P(Profiles, PlayerGl,
                         ::testing::Values(engine::GlProfile::Desktop, engine::GlProfile::Mobile),
                         [](const auto& info) { return std::string(render_test::profile_name(info.param)); });

TEST_P(PlayerGl, TheWeaponViewLiesOverTheWorldAndNothingElseDrawsIt) {
    GlFixture gl;
    if (!gl.open(GetParam(), W, H)) GTEST_SKIP() << "no GL context: " << gl.error;
    const bool phone = GetParam() == engine::GlProfile::Mobile;
    const engine::Color RED(0.9f, 0.1f, 0.1f), GREEN(0.1f, 0.8f, 0.2f);
    Walk w(64, {.mobile = phone, .mobile_renderer = phone, .window_height = H});
    engine::Gui* gui = engine::Gui::install(w.tree);
    w.tree.root()->set_size({W, H});
    w.game->pixel_size = 1; // the weapon view at full resolution, for crisp edges
    w.game->settings_changed.emit();
    w.place(StandInWorld::OPEN);

    // A red block on the weapon layer 0.5 m ahead of the view, a green wall 0.3 m ahead. The block
    // hangs from the view camera, not the weapon, whose pose its own motion moves.
    const uint32_t view_layer = uint32_t(orvel::Weapon::VIEW_LAYER);
    block(w.player->view_camera, {0.1f, 0.1f, 0.1f}, {0.0f, 0.0f, -0.5f}, RED, view_layer);
    const glm::vec3 eye = w.player->head->global_position();
    block(w.world, {4.0f, 4.0f, 0.05f}, eye + glm::vec3(0.0f, 0.0f, -0.3f), GREEN, 1u);
    // A small red block on the weapon layer between the eye and the wall, to the right: the world
    // camera must never draw it.
    block(w.world, {0.06f, 0.06f, 0.06f}, eye + glm::vec3(0.1f, 0.0f, -0.2f), RED, view_layer);
    // Where the world camera (90 degrees, 16:9) would show it.
    const int stray_x = int(W / 2 + (0.1f / 0.2f) / (float(W) / H) * (W / 2));

    auto draw = [&] {
        w.tree.step(0.0);
        gl.renderer->begin_frame();
        gl.renderer->render_frame(*w.tree.root(), gui->draw());
        auto img = gl.renderer->read_pixels(nullptr);
        EXPECT_TRUE(img);
        return img;
    };
    auto img = draw();
    ASSERT_TRUE(img);
    img->save_png(render_test::output_path(std::string("player_weapon_view_") +
                                           render_test::profile_name(GetParam()) + ".png"));
    const Rgb centre = sample(*img, W / 2, H / 2), beside = sample(*img, W / 2 - 60, H / 2);
    EXPECT_TRUE(near(centre, RED)) << "the gun, nearer the wall than the view: " << centre.r << " "
                                   << centre.g;
    EXPECT_TRUE(near(beside, GREEN)) << "the wall through the weapon view's clear background: " << beside.r
                                     << " " << beside.g;

    // Without the weapon view the wall alone is seen: the world camera drew no weapon layer.
    w.player->view_container->hide();
    gl.renderer->begin_frame();
    gl.renderer->render_frame(*w.tree.root(), gui->draw());
    img = gl.renderer->read_pixels(nullptr);
    ASSERT_TRUE(img);
    EXPECT_TRUE(near(sample(*img, W / 2, H / 2), GREEN));
    const Rgb stray = sample(*img, stray_x, H / 2);
    EXPECT_TRUE(near(stray, GREEN)) << "the weapon layer in the world view: " << stray.r << " " << stray.g;
    EXPECT_EQ(w.tree.root()->render_enabled, !phone);
}

} // namespace

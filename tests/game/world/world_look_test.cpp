// The world's look: a map's environment keys over the scene's own values, the graphics settings
// (shadow tiers, volumetric fog, vignette, far plane), the phone light budget and the phone sky.
#include "engine/core/paths.h"
#include "engine/core/random.h"
#include "engine/render/camera_3d.h"
#include "engine/render/environment.h"
#include "engine/render/light_3d.h"
#include "engine/render/material.h"
#include "engine/render/shader.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/texture_rect.h"
#include "world_fixture.h"

using namespace world_test;
namespace Quality = orvel::Quality;

namespace {

// Returns the live environment by reference, so a later settings change shows through it. The
// world must be non-null and already have its environment node.
engine::Environment& env_of(World* w) {
    return *w->environment_node()->environment();
}

TEST(WorldLook, MapKeysReachTheSkySunAndEnvironmentAndAbsentKeysKeepTheScenesValues) {
    WorldFixture f;
    // The scene's own look, from the description.
    World* plain = f.load();
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(plain->environment_node(), nullptr);
    ASSERT_NE(plain->sun(), nullptr);
    // Copied by value so the scene's numbers outlast the second load. The copy is shallow for the
    // sky material, which is held by shared pointer, so the star count is read out separately as a
    // plain number.
    const engine::Environment scene = env_of(plain);
    ASSERT_TRUE(scene.sky_material);
    // The -1 fallback is used again in the second read, so a scene that leaves the parameter unset
    // still compares equal.
    const float scene_stars = scene.sky_material->parameter_float("stars", -1.0f);
    const glm::mat3 scene_sun = plain->sun()->basis();
    const engine::Color scene_light = plain->sun()->color;
    EXPECT_EQ(scene.background, engine::BackgroundMode::Sky);
    EXPECT_FALSE(scene.volumetric_fog_enabled);

    // Installed after the first load, so just the second world gets these keys. Stars, light
    // colour, ambient energy and fog colour are left out on purpose: they are the absent keys
    // checked at the end.
    f.setup_map = [](TestMap& m) {
        m.look.top_color = engine::Color(0.1f, 0.2f, 0.36f);
        m.look.sun_size = 1.2f;
        m.look.sun_dir = glm::vec3(0.75f, 0.2f, 0.4f);
        m.look.light_energy = 1.9f;
        m.look.ambient_color = engine::Color(0.5f, 0.56f, 0.66f);
        m.look.ambient_sky = 0.5f;
        m.look.fog_density = 0.014f;
        m.look.exposure = 1.05f;
        m.look.volumetric = 0.02f;
    };
    World* w = f.load();
    ASSERT_NE(w, nullptr);
    const engine::Environment& e = env_of(w);
    // Applied: the sky parameters (a colour as the shader declares it, rgb), sun, ambient, fog.
    auto top = e.sky_material->parameter("top_color");
    ASSERT_TRUE(top);
    // The map gives an engine::Color, but the shader's uniform is a vec3, so the value has to
    // arrive with that type and without alpha. Blue lands in z, hence 0.36 there.
    EXPECT_EQ(top->type, engine::ShaderValueType::Vec3);
    EXPECT_NEAR(top->v.z, 0.36f, 1e-6f);
    EXPECT_FLOAT_EQ(e.sky_material->parameter_float("sun_size"), 1.2f);
    const glm::vec3 toward = glm::normalize(glm::vec3(0.75f, 0.2f, 0.4f));
    // The key points from the ground toward the sun, while the light's direction is the way it
    // shines. The two are opposite, so the dot product of the unit vectors is -1. The key itself
    // need not have unit length.
    EXPECT_NEAR(glm::dot(w->sun()->direction(), toward), -1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(w->sun()->energy, 1.9f);
    EXPECT_FLOAT_EQ(e.ambient_light_color.g, 0.56f);
    EXPECT_FLOAT_EQ(e.ambient_light_sky_contribution, 0.5f);
    EXPECT_FLOAT_EQ(e.fog_density, 0.014f);
    EXPECT_FLOAT_EQ(e.tonemap_exposure, 1.05f);
    // The map's request is recorded apart from whether the fog is switched on, which also depends
    // on the setting and the renderer. The key supplies the density; length and colour come from
    // the MapEnvironment constants.
    EXPECT_TRUE(w->_map_volumetric);
    EXPECT_FLOAT_EQ(e.volumetric_fog_density, 0.02f);
    EXPECT_FLOAT_EQ(e.volumetric_fog_length, MapEnvironment::VOLUMETRIC_LENGTH);
    EXPECT_FLOAT_EQ(e.volumetric_fog_albedo.r, MapEnvironment::VOLUMETRIC_COLOR.r);
    // Absent: the scene's values.
    EXPECT_FLOAT_EQ(e.sky_material->parameter_float("stars", -1.0f), scene_stars);
    EXPECT_EQ(w->sun()->color, scene_light);
    EXPECT_FLOAT_EQ(e.ambient_light_energy, scene.ambient_light_energy);
    EXPECT_EQ(e.fog_light_color, scene.fog_light_color);
    // The sun of the plain world kept the scene's orientation.
    EXPECT_NE(scene_sun, w->sun()->basis());
}

TEST(WorldLook, TheMapsLookChangesACopyNotWhatTheNextWorldStartsFrom) {
    WorldFixture f(true);
    std::shared_ptr<engine::Environment> original;
    std::shared_ptr<engine::ShaderMaterial> original_sky;
    f.setup_map = [](TestMap& m) {
        m.look.fog_density = 0.5f;
        m.look.stars = 3.0f;
    };
    // The callback sees the world before the map's look is applied, so it can take hold of the
    // scene's own environment and sky. Keeping shared pointers also keeps both objects alive, so a
    // new object cannot reuse an old address and spoil the inequality checks below.
    World* w = f.load([&](World& world) {
        auto* node = world.find_child_of_type<engine::WorldEnvironment>(false);
        original = node->environment();
        original_sky = original->sky_material;
    });
    ASSERT_NE(w, nullptr);
    EXPECT_NE(w->environment_node()->environment(), original);
    EXPECT_NE(env_of(w).sky_material, original_sky);
    // Different pointers alone would not show that the originals were left unwritten, so the map's
    // values 0.5 and 3.0 are looked for in them as well.
    EXPECT_NE(original->fog_density, 0.5f);
    EXPECT_NE(original_sky->parameter_float("stars"), 3.0f);
}

TEST(WorldGraphics, ShadowTiersFollowTheSettingAndAValueOutOfRangeIsClamped) {
    struct Case {
        int shadows;
        bool on;
        float distance, blur;
        engine::DirectionalShadowMode mode;
    };
    using M = engine::DirectionalShadowMode;
    // The last two rows test the clamp: 7 behaves as tier 3 and -2 as tier 0. Tier 0 turns shadows
    // off and still sets a definite distance, blur and mode, so nothing is left over from the tier
    // before it.
    const Case cases[] = {
        {0, false, 0.0f, 1.0f, M::Orthogonal},       {1, true, 40.0f, 1.0f, M::Orthogonal},
        {2, true, 70.0f, 1.5f, M::Parallel2Splits},  {3, true, 100.0f, 2.0f, M::Parallel4Splits},
        {7, true, 100.0f, 2.0f, M::Parallel4Splits}, // never read past the table
        {-2, false, 0.0f, 1.0f, M::Orthogonal},
    };
    WorldFixture f;
    World* w = f.load();
    ASSERT_NE(w, nullptr);
    for (const Case& c : cases) {
        f.game->shadows = c.shadows;
        // The signal is emitted directly, which shows that the loaded world listens to it and
        // updates its sun without a reload.
        f.game->settings_changed.emit();
        const engine::DirectionalLight3D& sun = *w->sun();
        EXPECT_EQ(sun.shadow_enabled, c.on) << c.shadows;
        EXPECT_FLOAT_EQ(sun.shadow_max_distance, c.distance) << c.shadows;
        EXPECT_FLOAT_EQ(sun.shadow_blur, c.blur) << c.shadows;
        EXPECT_EQ(sun.shadow_mode, c.mode) << c.shadows;
        EXPECT_FLOAT_EQ(sun.shadow_normal_bias, World::SHADOW_NORMAL_BIAS);
    }
}

TEST(WorldGraphics, VolumetricFogOnlyWhereTheMapAndTheSettingBothAskAndNeverOnThePhone) {
    struct Case {
        bool map_asks, setting, phone, want;
    };
    const Case cases[] = {
        {true, false, false, false},
        {true, true, false, true},
        {false, true, false, false},
        {true, true, true, false}, // the phone renderer has none
    };
    for (const Case& c : cases) {
        WorldFixture f;
        f.dev.mobile_renderer = c.phone;
        // Loading with the opposite setting means the result has to come from the later
        // apply_settings. In the second row the world loads with the fog off and must turn it on;
        // in the first it loads with it on and must turn it off.
        f.game->volumetric = !c.setting; // then switched while in the match
        f.setup_map = [&c](TestMap& m) {
            if (c.map_asks) m.look.volumetric = 0.03f;
        };
        World* w = f.load();
        ASSERT_NE(w, nullptr);
        f.game->volumetric = c.setting;
        f.game->apply_settings();
        EXPECT_EQ(env_of(w).volumetric_fog_enabled, c.want)
            << "map " << c.map_asks << " setting " << c.setting << " phone " << c.phone;
    }
}

TEST(WorldGraphics, TheEnvironmentFollowsTheSettingsAndTheCameraTheDrawDistance) {
    WorldFixture f;
    World* w = f.load();
    ASSERT_NE(w, nullptr);
    f.game->ssao = false;
    f.game->bloom = true;
    // The game holds these settings as doubles and the environment as floats, so the expectations
    // compare against the float values.
    f.game->brightness = 1.2;
    f.game->contrast = 0.9;
    f.game->saturation = 1.4;
    f.game->fog = false;
    f.game->draw_distance = 150.0;
    f.game->apply_settings();
    const engine::Environment& e = env_of(w);
    EXPECT_FALSE(e.ssao_enabled);
    EXPECT_TRUE(e.glow_enabled);
    EXPECT_TRUE(e.adjustment_enabled);
    EXPECT_FLOAT_EQ(e.adjustment_brightness, 1.2f);
    EXPECT_FLOAT_EQ(e.adjustment_contrast, 0.9f);
    EXPECT_FLOAT_EQ(e.adjustment_saturation, 1.4f);
    EXPECT_FALSE(e.fog_enabled);
    EXPECT_FLOAT_EQ(w->player->camera->far, 150.0f);
}

TEST(WorldGraphics, TheVignetteShowsAboveZeroAndComesBackAsTheSameOverlay) {
    WorldFixture f;
    // Set before the load, so the overlay is already there when the world is ready. The setting is
    // a percentage and the shader takes a fraction: 40 becomes 0.4, and 100 becomes 1.0 further
    // down.
    f.game->vignette = 40.0;
    World* w = f.load();
    ASSERT_NE(w, nullptr);
    engine::ColorRect* rect = w->vignette_rect();
    ASSERT_NE(rect, nullptr);
    EXPECT_TRUE(rect->is_visible());
    ASSERT_TRUE(rect->material());
    EXPECT_FLOAT_EQ(rect->material()->parameter_float("vignette"), 0.4f);
    auto* layer = dynamic_cast<engine::CanvasLayer*>(rect->parent());
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->layer(), World::VIGNETTE_LAYER);
    // The overlay must let the mouse through, or it would take clicks meant for the controls
    // beneath it.
    EXPECT_EQ(rect->mouse_filter(), engine::MouseFilter::Ignore);
    f.game->vignette = 0.0;
    f.game->apply_settings();
    // At zero the rectangle is hidden rather than freed, so the pointer stays valid and the next
    // value above zero shows the same node again.
    EXPECT_FALSE(rect->is_visible());
    f.game->vignette = 100.0;
    f.game->apply_settings();
    EXPECT_EQ(w->vignette_rect(), rect);
    EXPECT_TRUE(rect->is_visible());
    EXPECT_FLOAT_EQ(rect->material()->parameter_float("vignette"), 1.0f);
}

TEST(WorldGraphics, NoVignetteOnThePhoneRendererOrInTheBackdrop) {
    for (const bool phone : {true, false}) {
        WorldFixture f;
        f.dev.mobile_renderer = phone;
        f.game->vignette = 50.0;
        // Each pass has exactly one reason for the missing overlay: the phone renderer with
        // attract off, or the desktop renderer with attract on. The setting of 50 would otherwise
        // show it.
        World* w = f.load([phone](World& world) {
            world.attract = !phone; // the desktop case is the backdrop
        });
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->vignette_rect(), nullptr) << "phone " << phone;
    }
}

// Seven lights, two pairs of equal weight: energy x range^2 ranks them, ties keep build order.
void seven_lights(TestMap& m) {
    // The lights are built out of weight order, so the expected order can come only from sorting.
    // For example "a" is built first but weighs 1 x 10^2 = 100, behind "c" with 1 x 20^2 = 400.
    m.on_build = [](TestMap& t) {
        const struct {
            const char* name;
            float energy, range;
        } lights[] = {{"a", 1.0f, 10.0f}, {"b", 4.0f, 10.0f}, {"c", 1.0f, 20.0f}, {"d", 2.0f, 5.0f},
                      {"e", 0.5f, 20.0f}, {"f", 3.0f, 3.0f},  {"g", 8.0f, 1.0f}};
        for (const auto& l : lights)
            t.w._light({0, 3, 0}, engine::Color(1, 1, 1), l.energy, l.range)->set_name(l.name);
        // A spot light is ranked in the same list as the omni lights and by the same formula,
        // which brings the list to eight.
        auto* spot = t.w.add_new<engine::SpotLight3D>();
        spot->set_name("s");
        spot->energy = 1.0f;
        spot->range = 15.0f; // 225: between "e" and "d"
    };
}

// Joins the names of the visible lamps in ranked order, so an empty string means none is lit. The
// list holds weak references, and a lamp that has been freed yields null and is skipped.
std::string shown(World* w) {
    std::string out;
    for (const auto& l : w->_lamps)
        if (auto* light = l.get(); light && light->is_visible()) out += light->name();
    return out;
}

TEST(WorldLightBudget, ThePhoneShowsTheHeaviestLightsByQualityTiesInBuildOrder) {
    WorldFixture f;
    f.dev.mobile_renderer = true;
    f.game->quality = Quality::MEDIUM;
    f.setup_map = seven_lights;
    World* w = f.load();
    ASSERT_NE(w, nullptr);
    // Weights: b 400, c 400, s 225, e 200, a 100, d 50, f 27, g 8.
    std::string order;
    for (const auto& l : w->_lamps) order += l.get()->name();
    EXPECT_EQ(order, "bcseadfg");
    // Medium allows two lamps on the phone, just enough for the tied pair "b" and "c".
    EXPECT_EQ(shown(w), "bc");
    struct Case {
        int quality;
        const char* want;
    };
    // High and custom allow six, low allows none. Going down to none and then up again shows that
    // lamps hidden by one quality are shown again by the next.
    for (const Case& c : {Case{Quality::HIGH, "bcsead"}, Case{Quality::LOW, ""},
                          Case{Quality::CUSTOM, "bcsead"}, Case{Quality::MEDIUM, "bc"}}) {
        f.game->quality = c.quality;
        f.game->apply_settings();
        EXPECT_EQ(shown(w), c.want) << "quality " << c.quality;
    }
    // Lights made after the first application are never budgeted; freed ones are skipped.
    auto* late = w->add_new<engine::OmniLight3D>();
    // Its weight of 100 x 100^2 = 1,000,000 would put it at the head of the list if it were
    // collected. Staying visible at low quality, where the budget is zero, proves it was not.
    late->energy = 100.0f;
    late->range = 100.0f;
    w->find_child("b", false)->free();
    f.game->quality = Quality::LOW;
    f.game->apply_settings();
    EXPECT_TRUE(late->is_visible());
    // The freed lamp keeps its slot as a dead reference and the late one is not added, so the size
    // is still eight.
    EXPECT_EQ(w->_lamps.size(), 8u);
    EXPECT_EQ(shown(w), "");
}

TEST(WorldLightBudget, TheDesktopShowsEveryLight) {
    WorldFixture f;
    // On the phone this quality would hide every lamp, so seeing them all here comes from the
    // renderer and not from the setting.
    f.game->quality = Quality::LOW;
    f.setup_map = seven_lights;
    World* w = f.load();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(shown(w), "bcseadfg");
    // The desktop budget is simply the number of lamps. On the phone the budget is capped by that
    // number too: high allows six, but with three lamps the answer is 3.
    EXPECT_EQ(World::light_budget(false, Quality::LOW, 20), 20u);
    EXPECT_EQ(World::light_budget(true, Quality::HIGH, 3), 3u);
}

TEST(WorldLightBudget, ALevelWithoutLightsIsCollectedOnceAndLaterLightsStayLit) {
    WorldFixture f;
    f.dev.mobile_renderer = true;
    f.game->quality = Quality::LOW;
    World* w = f.load();
    ASSERT_NE(w, nullptr);
    // The flag is needed because an empty list cannot tell "not collected yet" from "collected,
    // none found". Without it the next settings change would collect the flash below and hide it
    // under the zero budget.
    EXPECT_TRUE(w->_lamps_collected);
    EXPECT_TRUE(w->_lamps.empty());
    // An explosion's flash made during play: a settings change must not budget (hide) it.
    auto* flash = w->add_new<engine::OmniLight3D>();
    f.game->apply_settings();
    EXPECT_TRUE(flash->is_visible());
}

TEST(PhoneSky, ThePatchFreezesTheCloudsAndShortensTheirLoop) {
    const std::string source = "uniform vec3 top_color = vec3(0.2);\n"
                               "uniform float cloud_speed = 0.01;\n"
                               "void sky() {\n"
                               "    float t = TIME * cloud_speed + TIME;\n"
                               "    for (int i = 0; i < 5; i++) t += 1.0;\n"
                               "}\n";
    const std::string patched = World::phone_sky_source(source);
    // Three edits are expected: cloud_time is declared just before cloud_speed, both uses of TIME
    // on the line become cloud_time, and the loop bound drops from 5 to 3. The rest must come
    // through unchanged, so the whole text is compared.
    EXPECT_EQ(patched, "uniform vec3 top_color = vec3(0.2);\n"
                       "uniform float cloud_time = 0.0;\n"
                       "uniform float cloud_speed = 0.01;\n"
                       "void sky() {\n"
                       "    float t = cloud_time * cloud_speed + cloud_time;\n"
                       "    for (int i = 0; i < 3; i++) t += 1.0;\n"
                       "}\n");
    // Markers missing: cloud_time is still declared (at the top), so the sky still compiles.
    const std::string bare = World::phone_sky_source("void sky() { COLOR = vec3(fract(TIME)); }\n");
    EXPECT_EQ(bare, "uniform float cloud_time = 0.0;\nvoid sky() { COLOR = vec3(fract(cloud_time)); }\n");
    auto shader = engine::Shader::from_source(bare);
    ASSERT_NE(shader->find_uniform("cloud_time"), nullptr);
}

TEST(PhoneSky, TheShippedSkyCarriesEveryMarkerAndParameter) {
    std::string text;
    ASSERT_TRUE(engine::read_file(std::string(ORVEL_SOURCE_DIR) + "/shaders/sky.glsl", text));
    // These are the strings the patch looks for. It does not fail when one is missing, so
    // rewording the shader, say to "i<5", would quietly leave that part unpatched; this test
    // catches it.
    EXPECT_NE(text.find("uniform float cloud_speed"), std::string::npos);
    EXPECT_NE(text.find("TIME"), std::string::npos);
    EXPECT_NE(text.find("i < 5"), std::string::npos);
    auto sky = engine::Shader::from_source(text);
    for (const char* name :
         {"top_color", "mid_color", "horizon_color", "ground_color", "sun_color", "cloud_shadow", "cloud_lit",
          "cloud_coverage", "stars", "sun_size", "sun_glow", "sun_disc"})
        EXPECT_NE(sky->find_uniform(name), nullptr) << name;
    auto phone = engine::Shader::from_source(World::phone_sky_source(text));
    EXPECT_NE(phone->find_uniform("cloud_time"), nullptr);
    // The search is case-sensitive, so cloud_time does not match. It covers the whole text,
    // comments included.
    EXPECT_EQ(phone->code().find("TIME"), std::string::npos);
    EXPECT_NE(phone->code().find("i < 3"), std::string::npos);
}

TEST(PhoneSky, EveryPhoneWorldOfARunSharesOnePatchedSkyWithItsOwnCloudTime) {
    WorldFixture f;
    f.dev.mobile_renderer = true;
    World* a = f.load();
    ASSERT_NE(a, nullptr);
    const std::shared_ptr<engine::Shader> first = World::phone_sky();
    ASSERT_NE(first, nullptr);
    // The shader is shared but the material belongs to the world, which is why cloud_time can
    // differ between worlds that use the same patched code.
    EXPECT_EQ(env_of(a).sky_material->shader(), first);
    // The fallback of -1 lies outside the accepted range, so a cloud_time that was never set fails
    // the next check. The value is kept as a number, so the last comparison does not need the
    // first world any more.
    const float t1 = env_of(a).sky_material->parameter_float("cloud_time", -1.0f);
    EXPECT_GE(t1, 0.0f);
    EXPECT_LT(t1, World::CLOUD_TIME_RANGE);
    World* b = f.load();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(World::phone_sky(), first);
    EXPECT_EQ(env_of(b).sky_material->shader(), first);
    EXPECT_NE(env_of(b).sky_material->parameter_float("cloud_time", -1.0f), t1);
}

} // namespace

/*
 * Checks how Game turns the device's properties and the player's settings into what it pushes to
 * the platform. The tests set fields of a fake device or of Game, call apply_settings or one of
 * the calculations, and read the result from the return value, the last recorded push or the
 * device's render settings. Desktop and phone follow different rules for the frame cap, interface
 * size, presets, antialiasing and resolution, so several tests switch the device between the two
 * midway.
 */
#include "engine/render/renderer.h"
#include "fake_platform.h"

#include <gtest/gtest.h>

using namespace orvel;

TEST(Display, PhoneTiers) {
    struct Case {
        const char* gpu;
        double ram;
        int want;
    };
    // Memory stays at 8 for most cases so that the name alone decides. A bare "Adreno" falls to
    // LOW but a bare "Mali" to MEDIUM. With a fast chip, 2.5 lowers the tier to MEDIUM and 3.0
    // does not, and 0 does not count as little memory.
    const Case cases[] = {
        {"Adreno (TM) 640", 8, Quality::HIGH},
        {"Adreno 618", 8, Quality::MEDIUM},
        {"Adreno 430", 8, Quality::LOW},
        {"Adreno", 8, Quality::LOW},
        {"Mali-G78 MP14", 8, Quality::HIGH},
        {"Mali-G710", 8, Quality::HIGH},
        {"Mali-G57", 8, Quality::MEDIUM},
        {"Mali-T880", 8, Quality::LOW},
        {"Mali-400", 8, Quality::LOW},
        {"Mali", 8, Quality::MEDIUM},
        {"Samsung Xclipse 920", 8, Quality::HIGH},
        {"Apple M2", 8, Quality::HIGH},
        {"PowerVR Rogue GE8320", 8, Quality::LOW},
        {"PowerVR DXT-48", 8, Quality::HIGH},
        {"Adreno (TM) 740", 2.5, Quality::MEDIUM},
        {"Adreno (TM) 740", 3.0, Quality::HIGH},
        {"Adreno (TM) 740", 0, Quality::HIGH},
        {"llvmpipe", 8, Quality::MEDIUM},
        {"Adreno 99999999999999999999", 8, Quality::HIGH}, // a very long number does not wrap
    };
    for (const Case& c : cases) EXPECT_EQ(Game::tier_for(c.gpu, c.ram), c.want) << c.gpu << " " << c.ram;
}

TEST(Display, FpsCapUiFactorAndShrink) {
    FakeDevice d;
    auto g = make_game(d);
    struct Cap {
        bool mobile;
        int limit;
        double hz;
        int want;
    };
    // A desktop passes its limit through, with 0 for no cap. On a phone -1 means no cap and 0
    // chooses from the refresh rate: 144 is halved to 72 and 90 to 45, while 75 and 60 stay whole,
    // and an unknown rate of 0 gives 60.
    for (Cap c : {Cap{false, 0, 144, 0}, Cap{false, 90, 60, 90}, Cap{true, -1, 60, 0}, Cap{true, 0, 60, 60},
                  Cap{true, 0, 90, 45}, Cap{true, 0, 120, 60}, Cap{true, 0, 144, 72}, Cap{true, 0, 0, 60},
                  Cap{true, 0, 75, 75}, Cap{true, 30, 120, 30}}) {
        d.mobile = c.mobile;
        d.refresh = c.hz;
        g->fps_limit = c.limit;
        EXPECT_EQ(g->fps_cap(), c.want) << c.mobile << " " << c.limit << " " << c.hz;
    }
    d.mobile = false;
    g->ui_scale = 1.25;
    EXPECT_EQ(g->ui_factor(), 1.25);
    // Zero asks for an automatic factor, which is 1.0 on a desktop and comes from the physical
    // screen height on a phone.
    g->ui_scale = 0;
    EXPECT_EQ(g->ui_factor(), 1.0);
    d.mobile = true;
    d.screen_h = 2400;
    d.dpi = 400; // 6 inches high: 3.3/6 clamps to 1.0
    EXPECT_EQ(g->ui_factor(), 1.0);
    d.screen_h = 1000;
    d.dpi = 400; // 2.5 inches: 1.32 clamps to 1.25
    EXPECT_EQ(g->ui_factor(), 1.25);
    // At 96 the 1000 pixels are about 10.4 inches, and 3.3 / 10.4 is raised to 1.0.
    d.dpi = 0; // unknown density counts as 96
    EXPECT_EQ(g->ui_factor(), 1.0);

    // The results fit 3 * 720 / height: 2160 / 1080 = 2 and 2160 / 720 = 3. A height of 0 gives
    // 2160, as if it were 1, so there is no division by zero.
    for (auto [h, want] : {std::pair{1080, 2}, {720, 3}, {2160, 1}, {0, 2160}}) {
        d.window_h = h;
        EXPECT_EQ(g->view_shrink(3), want) << h;
    }
}

TEST(Display, ApplySettingsPushesWhatTheRulesSay) {
    FakeDevice d;
    auto g = make_game(d);
    int changed = 0;
    g->settings_changed.connect([&] { ++changed; });
    // The logarithm of zero has no finite value, so silence is pushed as a fixed -80 dB.
    g->volume = 0;
    g->render_scale = 0.85;
    g->sharpness = 0;
    g->aa = AA::FXAA;
    g->shadows = 1;
    g->texture_quality = 2;
    g->apply_settings();
    // This reference points into the vector of pushes, which may move its elements when it grows.
    // After the next apply_settings the last push has to be fetched again, as the lines below do.
    const PlatformSettings& s = d.pushes.back();
    EXPECT_FLOAT_EQ(s.master_volume_db, -80.0f);
    EXPECT_EQ(s.render.scale_filter, engine::ScaleFilter::Bilinear);
    EXPECT_TRUE(s.render.fxaa);
    EXPECT_EQ(s.render.shadow_atlas_size, 1024);
    EXPECT_EQ(s.render.shadow_filter, engine::ShadowFilter::Hard);
    EXPECT_EQ(s.render.anisotropy, 16);
    EXPECT_EQ(changed, 1);

    // FSR's own sharpness is 1 - sharpness / 100 (0 the sharpest); the renderer takes the
    // strength, sharpness / 100 (1 the sharpest).
    g->sharpness = 40;
    g->aa = AA::MSAA_4X;
    g->apply_settings();
    EXPECT_EQ(d.pushes.back().render.scale_filter, engine::ScaleFilter::Fsr);
    EXPECT_NEAR(d.pushes.back().render.sharpness, 0.4f, 1e-6f);
    EXPECT_EQ(d.pushes.back().render.msaa, 4);

    // The mobile renderer gets no TAA, and nothing else takes its place. Its render scale stays at
    // 1.0 and the reduction goes into view_scale instead, so the picture is not scaled down twice.
    d.mobile_renderer = true;
    g->aa = AA::TAA;
    g->apply_settings();
    EXPECT_FALSE(d.pushes.back().render.taa);
    EXPECT_FALSE(d.pushes.back().render.fxaa);
    EXPECT_EQ(d.pushes.back().render.msaa, 0);
    EXPECT_EQ(d.pushes.back().render.render_scale, 1.0f);
    EXPECT_EQ(d.pushes.back().render.scale_filter, engine::ScaleFilter::Bilinear);
    EXPECT_FLOAT_EQ(d.pushes.back().view_scale, 0.85f) << "phones scale their reduced-resolution view";
}

TEST(Display, ThePushKeepsWhatTheSettingsDoNotDecide) {
    FakeDevice d;
    // These values are set on the device before Game exists. Game has to start from the device's
    // render settings and change only the fields it decides, or a push would reset them.
    d.render.shadows_enabled = false; // as the mobile renderer starts
    d.render.clear_color = engine::Color(0.1f, 0.2f, 0.3f, 1);
    d.render.max_lights_per_object = 3;
    auto g = make_game(d);
    g->apply_settings();
    const engine::RenderSettings& r = d.pushes.back().render;
    EXPECT_FALSE(r.shadows_enabled);
    EXPECT_EQ(r.clear_color, engine::Color(0.1f, 0.2f, 0.3f, 1));
    EXPECT_EQ(r.max_lights_per_object, 3);
    EXPECT_EQ(r.msaa, 2) << "the desktop default, MSAA 2x, is still applied";
}

TEST(Display, ViewScaleIsTheRenderScaleWithinTheViewsRange) {
    FakeDevice d;
    auto g = make_game(d);
    // The view's range is 0.4 to 1.0, so 0.3 is raised and 1.2 lowered, while 0.5 passes
    // unchanged.
    for (auto [scale, want] : {std::pair{0.5, 0.5f}, {0.3, 0.4f}, {0.1, 0.4f}, {1.2, 1.0f}, {2.0, 1.0f}}) {
        g->render_scale = scale;
        g->apply_settings();
        EXPECT_FLOAT_EQ(d.pushes.back().view_scale, want) << scale;
    }
}

TEST(Display, UnlimitedLiftsTheVsyncWait) {
    FakeDevice d;
    auto g = make_game(d);
    // "Unlimited" also lifts the wait for the display that v-sync asks of the main loop.
    for (auto [limit, unlimited] : {std::pair{-1, true}, {0, false}, {60, false}}) {
        g->fps_limit = limit;
        g->apply_settings();
        EXPECT_EQ(d.pushes.back().unlimited, unlimited) << limit;
        // The v-sync setting itself stays on even at -1; the separate unlimited flag carries the
        // exception.
        EXPECT_TRUE(d.pushes.back().vsync) << limit;
    }
}

TEST(Display, PresetsAndGlobalKeys) {
    TempDir tmp;
    FakeDevice d;
    d.dir = tmp.path;
    auto g = make_game(d);
    g->apply_preset(Quality::LOW);
    EXPECT_EQ(g->quality, Quality::LOW);
    EXPECT_EQ(g->render_scale, 0.7);
    EXPECT_EQ(g->vignette, 10);
    // The custom preset marks the quality but writes no values, so those of LOW remain.
    g->apply_preset(Quality::CUSTOM);
    EXPECT_EQ(g->quality, Quality::CUSTOM);
    EXPECT_EQ(g->render_scale, 0.7); // unchanged
    d.mobile = true;
    // A phone has its own preset values: HIGH gives 0.85 here and 1.0 on a desktop.
    g->apply_preset(Quality::HIGH);
    EXPECT_EQ(g->render_scale, 0.85);

    // F11 toggles fullscreen on a desktop and is consumed; repeats and phones do nothing.
    d.mobile = false;
    auto f11 = engine::InputEvent::key(engine::Key::F11, true);
    EXPECT_TRUE(g->handle_global_key(f11));
    EXPECT_TRUE(g->fullscreen);
    EXPECT_TRUE(f11.handled);
    // A new event is needed because the first one is already marked as handled.
    auto echo = engine::InputEvent::key(engine::Key::F11, true);
    echo.echo = true;
    EXPECT_FALSE(g->handle_global_key(echo));
    // This is the second toggle, so it turns fullscreen off again. Enter without Alt is left alone
    // for other uses.
    auto alt_enter = engine::InputEvent::key(engine::Key::Enter, true, engine::MOD_ALT);
    EXPECT_TRUE(g->handle_global_key(alt_enter));
    EXPECT_FALSE(g->fullscreen);
    auto plain_enter = engine::InputEvent::key(engine::Key::Enter, true);
    EXPECT_FALSE(g->handle_global_key(plain_enter));
    d.mobile = true;
    auto phone = engine::InputEvent::key(engine::Key::F11, true);
    EXPECT_FALSE(g->handle_global_key(phone));

    g->vibration = true;
    g->buzz(30);
    d.mobile = false;
    g->buzz(30);
    // The single entry comes from the phone call; the same call on a desktop must not reach the
    // device.
    EXPECT_EQ(d.vibrations.size(), 1u);
}

TEST(Display, DesktopPresetsReachTheRendererSettings) {
    FakeDevice d;
    auto g = make_game(d);
    struct Case {
        int quality;
        float scale;
        engine::ScaleFilter filter;
        float sharpness;
        int msaa;
        bool fxaa;
        int atlas;
        engine::ShadowFilter pcf;
        int anisotropy;
    };
    // FSR appears only in the MEDIUM row: LOW has no sharpness, and HIGH renders at full scale, so
    // there is nothing to enlarge even though its sharpness of 0.6 is still passed on.
    const Case cases[] = {
        {Quality::LOW, 0.7f, engine::ScaleFilter::Bilinear, 0.0f, 0, false, 1024, engine::ShadowFilter::Hard,
         1},
        {Quality::MEDIUM, 0.85f, engine::ScaleFilter::Fsr, 0.4f, 0, true, 2048, engine::ShadowFilter::Low, 1},
        {Quality::HIGH, 1.0f, engine::ScaleFilter::Bilinear, 0.6f, 2, false, 4096,
         engine::ShadowFilter::Medium, 16},
    };
    for (const Case& c : cases) {
        g->apply_preset(c.quality);
        g->apply_settings();
        // The fake device replaces these settings on each push, so they show what the renderer
        // would hold after the preset.
        const engine::RenderSettings& rs = d.render;
        EXPECT_FLOAT_EQ(rs.render_scale, c.scale) << c.quality;
        EXPECT_EQ(rs.scale_filter, c.filter) << c.quality;
        EXPECT_NEAR(rs.sharpness, c.sharpness, 1e-5f) << c.quality;
        EXPECT_EQ(rs.msaa, c.msaa) << c.quality;
        EXPECT_EQ(rs.fxaa, c.fxaa) << c.quality;
        EXPECT_FALSE(rs.taa) << c.quality;
        EXPECT_EQ(rs.shadow_atlas_size, c.atlas) << c.quality;
        EXPECT_EQ(rs.shadow_filter, c.pcf) << c.quality;
        EXPECT_EQ(rs.anisotropy, c.anisotropy) << c.quality;
    }
    // HIGH left MSAA at 2, so this also shows that choosing TAA turns it off.
    g->aa = AA::TAA;
    g->apply_settings();
    EXPECT_TRUE(d.render.taa);
    EXPECT_EQ(d.render.msaa, 0);
}

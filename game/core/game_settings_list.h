// The 84 settings, in file order: ORVEL_SETTING(section, type, name, desktop start, phone start, check).
//
// Each name is at once the member of Game and the key in settings.cfg. `check` says what a loaded
// value must satisfy: NONE, RANGE(lo, hi) (clamped into it), or a choice list (ignored when the
// value is not one of them). Enumerations are stored as whole numbers. A range is what the
// setting's control in the settings panel offers, widened to the presets' values (render_scale
// 0.4 and draw_distance 90 on phones); indices cover their table; the other numbers (stamps,
// match_diff) are read by nothing that could go wrong with them.
#pragma once

#define ORVEL_SETTINGS(X)                                                                                    \
    /* input */                                                                                              \
    X(input, double, sensitivity, 1.0, 1.0, RANGE(0.1, 4.0))                                                 \
    X(input, double, ads_sensitivity, 0.8, 0.8, RANGE(0.2, 1.5))                                             \
    X(input, bool, invert_y, false, false, NONE)                                                             \
    X(input, bool, toggle_aim, false, false, NONE)                                                           \
    X(input, bool, toggle_crouch, false, false, NONE)                                                        \
    X(input, bool, toggle_sprint, false, false, NONE)                                                        \
    /* gameplay */                                                                                           \
    X(gameplay, bool, recoil, true, true, NONE)                                                              \
    X(gameplay, bool, slide_jump, true, true, NONE)                                                          \
    X(gameplay, std::string, map_id, "yard", "yard", NONE)                                                   \
    /* video */                                                                                              \
    X(video, double, fov, 90.0, 90.0, RANGE(60, 120))                                                        \
    X(video, bool, fullscreen, false, false, NONE)                                                           \
    X(video, bool, vsync, true, true, NONE)                                                                  \
    X(video, bool, show_fps, false, false, NONE)                                                             \
    X(video, int, pixel_size, 3, 3, RANGE(1, 6))                                                             \
    X(video, double, ui_scale, 0.0, 0.0, UI_SCALE_CHOICE)                                                    \
    X(video, int, fps_limit, 0, 0, FPS_LIMIT_CHOICE)                                                         \
    X(video, double, brightness, 1.0, 1.0, RANGE(0.5, 1.5))                                                  \
    X(video, double, contrast, 1.0, 1.0, RANGE(0.5, 1.5))                                                    \
    X(video, double, saturation, 1.1, 1.1, RANGE(0.0, 2.0))                                                  \
    /* audio */                                                                                              \
    X(audio, double, volume, 0.8, 0.8, RANGE(0.0, 1.0))                                                      \
    /* graphics */                                                                                           \
    X(graphics, int, quality, Quality::HIGH, Quality::MEDIUM, RANGE(0, 3))                                   \
    X(graphics, double, render_scale, 1.0, 0.5, RANGE(0.4, 1.0))                                             \
    X(graphics, int, aa, AA::MSAA_2X, AA::OFF, RANGE(0, 4))                                                  \
    X(graphics, int, shadows, 3, 0, RANGE(0, 3))                                                             \
    X(graphics, int, texture_quality, 2, 0, RANGE(0, 2))                                                     \
    X(graphics, bool, ssao, true, false, NONE)                                                               \
    X(graphics, bool, bloom, true, false, NONE)                                                              \
    X(graphics, bool, volumetric, true, false, NONE)                                                         \
    X(graphics, double, draw_distance, 400.0, 120.0, RANGE(90, 500))                                         \
    X(graphics, double, sharpness, 40.0, 60.0, RANGE(0.0, 100.0))                                            \
    X(graphics, double, vignette, 15.0, 15.0, RANGE(0.0, 100.0))                                             \
    X(graphics, bool, fog, true, true, NONE)                                                                 \
    X(graphics, int, details, 2, 1, RANGE(0, 2))                                                             \
    X(graphics, int, graphics_rev, 0, 0, NONE)                                                               \
    X(graphics, bool, sharp_upscale, false, false, NONE)                                                     \
    /* touch */                                                                                              \
    X(touch, int, touch_mode, TouchMode::AUTO, TouchMode::AUTO, RANGE(0, 2))                                 \
    X(touch, double, touch_scale, 1.0, 1.0, RANGE(0.6, 2.5))                                                 \
    X(touch, double, touch_opacity, 0.75, 0.75, RANGE(0.2, 1.0))                                             \
    X(touch, double, touch_look, 1.0, 1.0, RANGE(0.2, 3.0))                                                  \
    X(touch, bool, touch_left_handed, false, false, NONE)                                                    \
    X(touch, bool, touch_auto_sprint, true, true, NONE)                                                      \
    X(touch, engine::Dictionary, touch_layout, engine::Dictionary{}, engine::Dictionary{}, NONE)             \
    X(touch, bool, touch_aim_assist, true, true, NONE)                                                       \
    X(touch, bool, vibration, true, true, NONE)                                                              \
    X(touch, bool, touch_fire_look, false, false, NONE)                                                      \
    X(touch, bool, touch_lean, true, true, NONE)                                                             \
    X(touch, bool, touch_scope_fire, false, false, NONE)                                                     \
    X(touch, int, touch_layout_rev, 0, 0, NONE)                                                              \
    X(touch, int, gyro_mode, Gyro::AIMING, Gyro::AIMING, RANGE(0, 2))                                        \
    X(touch, double, gyro_sensitivity, 1.0, 1.0, RANGE(0.2, 3.0))                                            \
    X(touch, bool, gyro_invert, false, false, NONE)                                                          \
    X(touch, bool, touch_auto_fire, false, false, NONE)                                                      \
    /* crosshair */                                                                                          \
    X(crosshair, int, crosshair_style, 0, 0, RANGE(0, 5))                                                    \
    X(crosshair, double, ch_size, 7.0, 7.0, RANGE(2, 24))                                                    \
    X(crosshair, double, ch_thickness, 2.0, 2.0, RANGE(1, 6))                                                \
    X(crosshair, double, ch_gap, 5.0, 5.0, RANGE(0, 24))                                                     \
    X(crosshair, bool, ch_dynamic, true, true, NONE)                                                         \
    X(crosshair, bool, ch_dot, true, true, NONE)                                                             \
    X(crosshair, int, ch_color, 0, 0, RANGE(0, 8))                                                           \
    X(crosshair, double, ch_opacity, 0.85, 0.85, RANGE(0.2, 1.0))                                            \
    X(crosshair, bool, ch_outline, false, false, NONE)                                                       \
    X(crosshair, bool, ch_show_ads, false, false, NONE)                                                      \
    X(crosshair, bool, hit_marker, true, true, NONE)                                                         \
    X(crosshair, double, hit_marker_size, 1.0, 1.0, RANGE(0.5, 2.0))                                         \
    X(crosshair, double, ch_dot_size, 2.0, 2.0, RANGE(1, 8))                                                 \
    X(crosshair, double, ch_outline_size, 1.0, 1.0, RANGE(1, 3))                                             \
    X(crosshair, double, ch_spread_scale, 1.0, 1.0, RANGE(0.25, 2.0))                                        \
    X(crosshair, engine::Color, ch_custom, engine::Color(0.3f, 1.0f, 0.4f, 1.0f),                            \
      engine::Color(0.3f, 1.0f, 0.4f, 1.0f), NONE)                                                           \
    /* aim */                                                                                                \
    X(aim, double, ads_zoom, 0.72, 0.72, RANGE(0.5, 1.0))                                                    \
    X(aim, double, ads_speed, 1.0, 1.0, RANGE(0.5, 2.0))                                                     \
    /* view */                                                                                               \
    X(view, double, head_bob, 1.0, 1.0, RANGE(0.0, 2.0))                                                     \
    X(view, double, weapon_bob, 1.0, 1.0, RANGE(0.0, 2.0))                                                   \
    X(view, double, weapon_sway, 1.0, 1.0, RANGE(0.0, 2.0))                                                  \
    X(view, double, camera_shake, 1.0, 1.0, RANGE(0.0, 1.5))                                                 \
    X(view, bool, camera_tilt, true, true, NONE)                                                             \
    X(view, bool, dynamic_fov, true, true, NONE)                                                             \
    X(view, bool, damage_arcs, true, true, NONE)                                                             \
    /* match */                                                                                              \
    X(match, int, match_size, 0, 0, NONE)                                                                    \
    X(match, int, match_diff, 1, 1, NONE)                                                                    \
    X(match, std::string, match_loadout, "rifle", "rifle", NONE)                                             \
    X(match, std::string, match_map, "random", "random", NONE)                                               \
    X(match, std::string, match_kind, "tdm", "tdm", NONE)                                                    \
    /* online */                                                                                             \
    X(online, std::string, net_name, "", "", NONE)                                                           \
    /* interface */                                                                                          \
    X(interface, std::string, language, "", "", NONE)

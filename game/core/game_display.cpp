// Game: graphics presets, phone tiers, apply_settings and the device queries.
#include "engine/core/log.h"
#include "game/core/game.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace orvel {

// render_scale, aa, shadows, texture_quality, ssao, bloom, volumetric, draw_distance, sharpness,
// vignette, fog, details
const std::array<Preset, 3> Game::PRESETS = {{
    {0.7, AA::OFF, 1, 0, false, false, false, 120.0, 0, 10, true, 0},
    {0.85, AA::FXAA, 2, 1, false, true, false, 220.0, 40, 15, true, 1},
    {1.0, AA::MSAA_2X, 3, 2, true, true, true, 400.0, 60, 20, true, 2},
}};
// Same column order as PRESETS, and the rows must stay in the order of the quality levels, because
// apply_preset uses the level as the index.
const std::array<Preset, 3> Game::PRESETS_MOBILE = {{
    {0.4, AA::OFF, 0, 0, false, false, false, 90.0, 50, 0, true, 0},
    {0.5, AA::OFF, 0, 0, false, false, false, 120.0, 60, 15, true, 1},
    {0.85, AA::MSAA_2X, 2, 1, false, true, false, 220.0, 60, 25, true, 2},
}};

// Only fills in the fields. They reach the platform with the next apply_settings, and nothing is
// saved here.
void Game::apply_preset(int q) {
    quality = q;
    const auto& table = is_mobile() ? PRESETS_MOBILE : PRESETS;
    // Also guards the index below, where a negative q would turn into a huge size_t. The level is
    // stored by then and the other fields stay as they were.
    if (q < Quality::LOW || q > Quality::HIGH) return; // CUSTOM has no row
    const Preset& p = table[size_t(q)];
    render_scale = p.render_scale;
    aa = p.aa;
    shadows = p.shadows;
    texture_quality = p.texture_quality;
    ssao = p.ssao;
    bloom = p.bloom;
    volumetric = p.volumetric;
    draw_distance = p.draw_distance;
    sharpness = p.sharpness;
    vignette = p.vignette;
    fog = p.fog;
    details = p.details;
}

// The name picks the tier and the memory can only lower it. "Adreno (TM) 650" yields 650 and HIGH,
// 530 gives MEDIUM and 430 LOW; with 2.5 GB the 650 drops to MEDIUM.
int Game::tier_for(std::string_view gpu_name, double ram_gb) {
    std::string name(gpu_name);
    // The cast matters because std::tolower is undefined for negative char values other than EOF.
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    auto has = [&](std::string_view s) { return name.find(s) != std::string::npos; };

    // The model number: the first run of decimal digits, 0 when there is none. Long runs saturate
    // instead of overflowing.
    long number = 0;
    size_t i = name.find_first_of("0123456789");
    if (i != std::string::npos) {
        for (; i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])); ++i)
            number = std::min(number * 10 + (name[i] - '0'), 1000000000L);
    }

    // Stays in force for names no branch recognises, and for Mali models outside the ranges below:
    // G78 and G710 become HIGH, while G57 remains MEDIUM.
    int tier = Quality::MEDIUM;
    if (has("adreno")) {
        tier = number >= 640 ? Quality::HIGH : number >= 500 ? Quality::MEDIUM : Quality::LOW;
    } else if (has("mali")) {
        if (has("mali-t") || has("mali-4")) {
            // "immortalis" is tested here as well as below, since a name that also contains "mali"
            // never reaches the later branch.
            tier = Quality::LOW;
        } else if (has("immortalis") ||
                   (has("-g") && ((number >= 610 && number < 1000) || (number >= 76 && number < 100)))) {
            tier = Quality::HIGH;
        }
    } else if (has("immortalis") || has("xclipse") || has("dxt") || has("apple")) {
        tier = Quality::HIGH;
    } else if (has("powervr") || has("sgx")) {
        tier = Quality::LOW;
    }
    // A size of 0 counts as unknown and sets no cap. std::min keeps a LOW tier LOW.
    if (ram_gb > 0.0 && ram_gb < 3.0) tier = std::min(tier, int(Quality::MEDIUM));
    return tier;
}

int Game::phone_tier() const {
    double gb = double(_platform->memory_bytes()) / double(1ull << 30);
    return tier_for(_platform->adapter_name(), gb);
}

engine::TextureFilter Game::texture_filter() const {
    if (texture_quality == 0) return engine::TextureFilter::Nearest;
    if (texture_quality == 1) return engine::TextureFilter::NearestMipmap;
    return engine::TextureFilter::NearestMipmapAnisotropic;
}

// Converts window pixels to pixels of a view 720 high: 3 px in a 1080 px window become 2. The
// result is at least 1, and so is the height, which avoids a division by zero.
int Game::view_shrink(int px) const {
    int h = std::max(1, _platform->window_height_px());
    return std::max(1, int(std::lround(double(px) * 720.0 / double(h))));
}

bool Game::touch_active() const {
    if (touch_mode == TouchMode::ON) return true;
    if (touch_mode == TouchMode::OFF) return false;
    return is_mobile() || _platform->web_on_mobile();
}

double Game::ui_factor() const {
    if (ui_scale > 0.0) return ui_scale;
    if (!is_mobile()) return 1.0; // desktops, with or without touch controls
    // The lower bounds keep a screen that reports no density or height from causing a division by
    // zero. A height of 1080 px at 400 dpi is 2.7 inches, and 3.3 / 2.7 gives about 1.22.
    double dpi = std::max(96.0, _platform->screen_dpi());
    double inches = std::max(1.0, double(_platform->screen_height_px()) / dpi);
    return std::clamp(3.3 / inches, 1.0, 1.25);
}

int Game::fps_cap() const {
    if (fps_limit > 0) return fps_limit;
    // 0 stands for no cap; apply_settings passes the negative, unlimited case on separately.
    if (fps_limit < 0 || !is_mobile()) return 0;
    double hz = _platform->refresh_rate();
    int rate = hz > 0 ? int(std::lround(hz)) : 60;
    if (rate <= 0) rate = 60;
    if (rate <= 75) return rate;
    // Fast phone screens run at half rate but not below 45: 120 Hz gives 60, 144 gives 72, and 80
    // gives 45 instead of 40.
    return std::max(45, rate / 2);
}

void Game::buzz(int ms, float amplitude) {
    if (vibration && is_mobile()) _platform->vibrate(ms, amplitude);
}

// Pushes the complete state built from the fields, so it can be called after any change. It does
// not save.
void Game::apply_settings() {
    PlatformSettings s;
    // Converts the linear volume to decibels: 1 gives 0 dB and 0.5 about -6 dB. The floor turns a
    // volume of 0 into -80 dB, as the logarithm of 0 is infinite.
    s.master_volume_db = float(20.0 * std::log10(std::max(volume, 0.0001)));
    s.fullscreen = fullscreen || is_mobile();
    s.fps_cap = fps_cap();
    s.unlimited = fps_limit < 0;
    s.vsync = vsync || is_mobile();
    s.content_scale = float(ui_factor());
    s.render = _platform->render_settings();
    _render_settings(s.render);
    s.view_scale = float(std::clamp(render_scale, double(PlatformSettings::VIEW_SCALE_MIN),
                                    double(PlatformSettings::VIEW_SCALE_MAX)));
    _platform->push(s);
    _last_pushed = s;
    // Rebuilt here too, because a changed touch mode decides whether mouse bindings are put into
    // the map.
    apply_bindings();
    settings_changed.emit();
}

// The window's 3D view; fields the settings do not decide keep the renderer's values.
void Game::_render_settings(engine::RenderSettings& r) const {
    const bool mobile_r = mobile_renderer();
    r.render_scale = mobile_r ? 1.0f : float(render_scale); // phones scale through ScaledView
    // FSR is chosen only when there is something to upscale, so at full scale the filter is
    // bilinear whatever the sharpness.
    const bool fsr = !mobile_r && sharpness > 0.0 && render_scale < 1.0;
    r.scale_filter = fsr ? engine::ScaleFilter::Fsr : engine::ScaleFilter::Bilinear;
    // The renderer's strength, 1 the sharpest; FSR's own scale (0 the sharpest) is 1 minus it.
    r.sharpness = float(sharpness / 100.0);
    r.msaa = aa == AA::MSAA_2X ? 2 : aa == AA::MSAA_4X ? 4 : 0;
    r.fxaa = aa == AA::FXAA && !mobile_r;
    r.taa = aa == AA::TAA && !mobile_r;
    r.anisotropy = texture_quality == 2 ? 16 : 1;
    // Depth is 16-bit in every case.
    static constexpr int ATLAS[] = {1024, 1024, 2048, 4096};
    static constexpr engine::ShadowFilter FILTER[] = {engine::ShadowFilter::Hard, engine::ShadowFilter::Hard,
                                                      engine::ShadowFilter::Low,
                                                      engine::ShadowFilter::Medium};
    // Keeps an out-of-range setting from indexing past the two tables, which must keep four
    // entries each.
    const int sh = std::clamp(shadows, 0, 3);
    r.shadow_atlas_size = ATLAS[sh];
    r.shadow_filter = FILTER[sh];
}

bool Game::handle_global_key(engine::InputEvent& ev) {
    // Echoes are ignored, or holding the key would flip the window back and forth. On phones
    // apply_settings forces full screen, so there is nothing to toggle.
    if (ev.type != engine::InputEventType::Key || !ev.pressed || ev.echo || is_mobile()) return false;
    using engine::Key;
    bool f11 = ev.logical == Key::F11;
    bool alt_enter =
        (ev.logical == Key::Enter || ev.logical == Key::KpEnter) && (ev.modifiers & engine::MOD_ALT);
    if (!f11 && !alt_enter) return false;
    fullscreen = !fullscreen;
    apply_settings();
    save_settings();
    ev.handled = true;
    return true;
}

} // namespace orvel

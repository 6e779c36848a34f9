// World: the map's look, the graphics settings, the vignette, the light budget and the phone sky.
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/render/camera_3d.h"
#include "engine/render/environment.h"
#include "engine/render/light_3d.h"
#include "engine/render/material.h"
#include "engine/render/shader.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/texture_rect.h"
#include "game/core/game.h"
#include "game/player/player.h"
#include "game/sfx/sfx.h"
#include "game/world/maps/map_base.h"
#include "game/world/world.h"

#include <algorithm>

namespace orvel {

namespace {

// One slot for the whole process: _use_phone_sky fills it through the reference and phone_sky
// reads it, so every world shares the same patched shader.
std::shared_ptr<engine::Shader>& phone_sky_slot() {
    static std::shared_ptr<engine::Shader> s;
    return s;
}

// The static runs the load on the first call only. A failed load is kept as null too, so the
// warning comes once and later calls don't try again.
std::shared_ptr<engine::Shader> vignette_shader() {
    static const std::shared_ptr<engine::Shader> s = [] {
        auto sh = engine::Shader::load(World::VIGNETTE_SHADER);
        if (!sh) engine::log_warn("World: no vignette shader; the vignette is not drawn");
        return sh;
    }();
    return s;
}

// The search goes on behind the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty: an empty one matches at every position and the loop
// would not end.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

// ---- the map's look ---------------------------------------------------------------------------

void World::_apply_environment(const MapEnvironment& e) {
    if (!_env_node || !_env_node->environment()) return;
    // Work on a copy, sky material included, so nothing reaches what the next world starts from.
    auto env = std::make_shared<engine::Environment>(*_env_node->environment());
    if (env->sky_material)
        env->sky_material = std::static_pointer_cast<engine::ShaderMaterial>(env->sky_material->duplicate());
    // Set on the node before it is filled: _use_phone_sky finds the environment through the node,
    // and the writes through `env` further down count on the node holding this same object.
    _env_node->set_environment(env);

    const Game* g = Game::current();
    // The shader is swapped before the sky values are written, so _set_sky_parameter looks names
    // up in the shader that will be drawn.
    if (g && g->mobile_renderer()) _use_phone_sky();
    if (engine::ShaderMaterial* sky = env->sky_material.get()) {
        // An entry with both a colour and a number counts as a colour; one with neither is
        // skipped.
        for (const MapEnvironment::SkyValue& v : e.sky_values()) {
            if (v.color)
                _set_sky_parameter(*sky, v.name, *v.color);
            else if (v.number)
                sky->set_parameter(std::string(v.name), *v.number);
        }
    }
    if (Sfx* sfx = Sfx::current()) {
        // A map without a room of its own sends the default, so the room of an earlier map does
        // not linger in the sound.
        const std::array<float, 2> room = e.room.value_or(MapEnvironment::ROOM);
        sfx->set_room(room[0], room[1]);
    }
    // From here on a field the map leaves unset keeps the value the copied environment, or the
    // sun, already has.
    if (_sun) {
        if (e.sun_dir) _sun->set_basis(MapBase::sun_basis(*e.sun_dir));
        if (e.light_color) _sun->color = *e.light_color;
        if (e.light_energy) _sun->energy = *e.light_energy;
    }
    if (e.ambient_color) env->ambient_light_color = *e.ambient_color;
    if (e.ambient_energy) env->ambient_light_energy = *e.ambient_energy;
    if (e.ambient_sky) env->ambient_light_sky_contribution = *e.ambient_sky;
    if (e.fog_color) env->fog_light_color = *e.fog_color;
    if (e.fog_density) env->fog_density = *e.fog_density;
    if (e.exposure) env->tonemap_exposure = *e.exposure;
    if (e.volumetric) {
        // Whether it stays on is the graphics settings' decision.
        _map_volumetric = true;
        // _apply_graphics writes this flag again from the setting, _map_volumetric and the
        // renderer, so it has to run after this function for the player's choice to count.
        env->volumetric_fog_enabled = true;
        env->volumetric_fog_density = *e.volumetric;
        env->volumetric_fog_albedo = e.volumetric_color.value_or(MapEnvironment::VOLUMETRIC_COLOR);
        env->volumetric_fog_length = MapEnvironment::VOLUMETRIC_LENGTH;
    }
}

// Colours go to the sky as its parameter declares them (rgb or rgba); a name the shader lacks
// changes nothing.
void World::_set_sky_parameter(engine::ShaderMaterial& sky, std::string_view name, const engine::Color& c) {
    const engine::Shader* shader = sky.shader().get();
    const engine::ShaderUniform* u = shader ? shader->find_uniform(name) : nullptr;
    if (!u) return;
    // A Vec3 parameter drops the alpha; a parameter of another type is left alone.
    if (u->type == engine::ShaderValueType::Vec3)
        sky.set_parameter(std::string(name), glm::vec3(c.r, c.g, c.b));
    else if (u->type == engine::ShaderValueType::Vec4)
        sky.set_parameter(std::string(name), c);
}

// ---- the phone sky ----------------------------------------------------------------------------

std::string World::phone_sky_source(std::string_view source) {
    static constexpr std::string_view SPEED = "uniform float cloud_speed";
    static constexpr std::string_view CLOUD_TIME = "uniform float cloud_time = 0.0;\n";
    std::string s(source);
    // A plain, case-sensitive text match: `TIME * cloud_speed` becomes `cloud_time * cloud_speed`,
    // but a longer name with TIME in it would change as well.
    replace_all(s, "TIME", "cloud_time");
    // The declaration goes in after the replacement, so its own name stays as it is.
    if (size_t at = s.find(SPEED); at != std::string::npos)
        s.insert(at, CLOUD_TIME);
    else
        s.insert(0, CLOUD_TIME);
    // Loops written with exactly this spacing make three passes instead of five. The match is on
    // text alone, so `i < 50` would turn into `i < 30`.
    replace_all(s, "i < 5", "i < 3");
    return s;
}

// Null until a world has first gone through _use_phone_sky.
const std::shared_ptr<engine::Shader>& World::phone_sky() {
    return phone_sky_slot();
}

void World::_use_phone_sky() {
    engine::Environment* env = _env_node ? _env_node->environment().get() : nullptr;
    if (!env || !env->sky_material || !env->sky_material->shader()) return;
    std::shared_ptr<engine::Shader>& patched = phone_sky_slot();
    // Patched once, from the first sky that gets here; later worlds take the same shader without
    // looking at their own source.
    if (!patched) {
        const engine::Shader& own = *env->sky_material->shader();
        patched = engine::Shader::from_source(phone_sky_source(own.source()), own.name() + " (phone)");
    }
    // The shader is shared, but cloud_time belongs to the material, which _apply_environment has
    // duplicated for this world. With TIME gone from the source, the clouds stand still while that
    // parameter keeps its value.
    env->sky_material->set_shader(patched);
    // Drawn after the reseed: every load shows another cloud picture.
    env->sky_material->set_parameter("cloud_time", float(engine::randf() * CLOUD_TIME_RANGE));
}

// ---- graphics settings ------------------------------------------------------------------------

const std::array<World::ShadowTier, 4> World::SHADOW_TIERS = {{
    {false, 0.0f, 1.0f, 1},
    {true, 40.0f, 1.0f, 1},
    {true, 70.0f, 1.5f, 2},
    {true, 100.0f, 2.0f, 4},
}};

const World::ShadowTier& World::shadow_tier(int shadows) {
    // A setting out of range takes the nearest row: -1 gives shadows off, 9 gives the last row
    // with distance 100 and 4 splits.
    return SHADOW_TIERS[size_t(std::clamp(shadows, 0, int(SHADOW_TIERS.size()) - 1))];
}

void World::_apply_graphics() {
    const Game* g = Game::current();
    if (!g) return;
    if (engine::Environment* env = _env_node ? _env_node->environment().get() : nullptr) {
        env->ssao_enabled = g->ssao;
        env->glow_enabled = g->bloom;
        // Stays on whatever the settings are, since the three values below work through it.
        env->adjustment_enabled = true;
        env->adjustment_brightness = float(g->brightness);
        env->adjustment_contrast = float(g->contrast);
        env->adjustment_saturation = float(g->saturation);
        // The phone renderer has no volumetric fog: a setting switched on there is ignored.
        env->volumetric_fog_enabled = g->volumetric && _map_volumetric && !g->mobile_renderer();
        env->fog_enabled = g->fog;
    }
    _apply_vignette();
    _apply_shadows(g->shadows);
    _apply_light_budget();
    if (player && player->camera) player->camera->far = float(g->draw_distance);
}

void World::_apply_shadows(int shadows) {
    if (!_sun) return;
    const ShadowTier& t = shadow_tier(shadows);
    _sun->shadow_enabled = t.on;
    _sun->shadow_max_distance = t.max_distance;
    _sun->shadow_blur = t.blur;
    // Rows with one split, the shadows-off row included, end up as Orthogonal.
    _sun->shadow_mode = t.splits == 4   ? engine::DirectionalShadowMode::Parallel4Splits
                        : t.splits == 2 ? engine::DirectionalShadowMode::Parallel2Splits
                                        : engine::DirectionalShadowMode::Orthogonal;
    _sun->shadow_normal_bias = SHADOW_NORMAL_BIAS;
}

void World::_apply_vignette() {
    const Game* g = Game::current();
    // The phone renderer and attract mode leave before anything is built, so vignette_rect stays
    // null there.
    if (!g || g->mobile_renderer() || attract) return;
    engine::ColorRect* rect = _vignette_rect.get();
    // The layer is built on the first call that gets this far; later calls only update visibility
    // and strength.
    if (!rect) {
        std::shared_ptr<engine::Shader> shader = vignette_shader();
        if (!shader) return;
        auto layer = std::make_unique<engine::CanvasLayer>("Vignette", VIGNETTE_LAYER);
        auto r = std::make_unique<engine::ColorRect>();
        r->set_name("Overlay");
        r->set_anchors_preset(engine::LayoutPreset::FullRect);
        // The rectangle covers the whole view and would otherwise take the mouse from what lies
        // under it.
        r->set_mouse_filter(engine::MouseFilter::Ignore);
        r->set_material(engine::ShaderMaterial::create(std::move(shader)));
        // The layer owns the rectangle and the world owns the layer; the pointers kept here are
        // only for finding them again.
        rect = layer->add(std::move(r));
        _vignette = add(std::move(layer));
        _vignette_rect = rect;
    }
    // The setting is a percentage: 35 reaches the shader as 0.35, and 0 hides the rectangle
    // altogether.
    rect->set_visible(g->vignette > 0.0);
    if (const auto& m = rect->material()) m->set_parameter("vignette", float(g->vignette / 100.0));
}

engine::ColorRect* World::vignette_rect() const {
    return _vignette_rect.get();
}

// ---- the light budget -------------------------------------------------------------------------

float World::_lamp_weight(const engine::Light3D& light) {
    // Range counts squared, so reach beats brightness: energy 1 with range 10 weighs 100, energy 2
    // with range 5 only 50. A light that is neither omni nor spot weighs 0.
    float range = 0.0f;
    if (auto* omni = dynamic_cast<const engine::OmniLight3D*>(&light))
        range = omni->range;
    else if (auto* spot = dynamic_cast<const engine::SpotLight3D*>(&light))
        range = spot->range;
    return light.energy * range * range;
}

// How many lamps may shine. Desktop keeps them all; on the phone renderer, 10 lamps are cut to 0
// on low, 2 on medium and 6 on any other quality, and 4 lamps on high stay 4.
size_t World::light_budget(bool mobile_renderer, int quality, size_t count) {
    if (!mobile_renderer) return count;
    const size_t budget = quality == Quality::LOW ? 0 : quality == Quality::MEDIUM ? 2 : 6;
    return std::min(budget, count);
}

// Every omni and spot light of the level in tree order (the kit adds its lights to the world in
// the order it makes them), heaviest first; lights of equal weight keep that order.
void World::_collect_lamps() {
    std::vector<engine::Light3D*> found;
    collect_of_type<engine::Light3D>(found);
    std::vector<std::pair<float, engine::Light3D*>> ranked;
    for (engine::Light3D* l : found) {
        if (l->light_type() == engine::LightType::Directional) continue;
        // Lights carried by the player or the enemies stay out of the list, so the budget neither
        // counts nor hides them.
        if ((player && player->is_ancestor_of(l)) || (enemies && enemies->is_ancestor_of(l))) continue;
        ranked.emplace_back(_lamp_weight(*l), l);
    }
    // Compares weights only: the pair's own ordering would break ties by pointer, and the choice
    // of lamps could differ from run to run.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    _lamps.clear();
    for (const auto& [weight, l] : ranked) _lamps.emplace_back(l);
    _lamps_collected = true;
}

void World::_apply_light_budget() {
    const Game* g = Game::current();
    if (!g) return;
    // Once per world, even when the level has no lights: lights made later are never budgeted.
    if (!_lamps_collected) _collect_lamps();
    const size_t budget = light_budget(g->mobile_renderer(), g->quality, _lamps.size());
    // Visibility is written both ways, so raising the quality brings hidden lamps back. A lamp
    // that is gone is skipped but keeps its place, so the next in line does not move up.
    for (size_t i = 0; i < _lamps.size(); ++i)
        if (engine::Light3D* l = _lamps[i].get()) l->set_visible(i < budget);
}

} // namespace orvel

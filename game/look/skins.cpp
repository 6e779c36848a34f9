/*
 * Repaints knife and gun models: walks the node tree, sorts each surface into a part by its
 * material's name, and overrides it with a material built for that skin and part. Both kinds share
 * one walk and differ in how names become parts and which part_spec() overload is picked. Results
 * are cached, so models with the same skin and base materials share them. The walk builds on the
 * copies from PixelTex::prepare_glb(), which therefore has to run first.
 */
#include "game/look/skins.h"

#include "engine/render/mesh_instance_3d.h"
#include "game/look/pixel_tex.h"

#include <cctype>
#include <functional>
#include <map>

namespace orvel {

using engine::StandardMaterial3D;

namespace {

constexpr std::string_view KNIFE_PREFIX = "KNF_";

struct GunWord {
    std::string_view word, part;
};
// Several words fold into one part, so a skin paints "polymer" and "wood" surfaces alike as the
// body.
constexpr GunWord GUN_WORDS[] = {
    {"gunmetal", "body"}, {"polymer", "body"}, {"tan", "body"},    {"olive", "body"},    {"wood", "body"},
    {"steel", "metal"},   {"brass", "metal"},  {"rubber", "grip"}, {"accent", "accent"},
};

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::map<std::string, std::shared_ptr<engine::Material>, std::less<>>& cache() {
    static std::map<std::string, std::shared_ptr<engine::Material>, std::less<>> c;
    return c;
}

// A surface whose name yields no part is skipped and keeps the override it has, for example the
// lens glass from PixelTex.
template <class Skin, class PartOf> void dress(engine::Node* node, const Skin& skin, PartOf part_of) {
    if (auto* mi = dynamic_cast<engine::MeshInstance3D*>(node)) {
        if (const auto& mesh = mi->mesh()) {
            for (size_t i = 0; i < mesh->surface_count(); ++i) {
                const auto own = mesh->surface_material(i);
                if (!own || !own->is_standard()) continue;
                const std::string_view part = part_of(own->name());
                if (part.empty()) continue;
                std::shared_ptr<engine::Material> base = PixelTex::prepared(*own);
                if (!base) base = own;
                // The override is set even when part_spec() gives nullptr; skin_material() then
                // returns the base itself. Changing to a skin without parts thus removes the paint
                // of the one before.
                mi->set_surface_override_material(
                    i, Skins::skin_material(skin.id, part, Skins::part_spec(skin, part), base));
            }
        }
    }
    for (const auto& child : node->children()) dress(child.get(), skin, part_of);
}

std::shared_ptr<engine::Material> make_skin_material(std::string_view part, const SkinPartSpec& spec,
                                                     const StandardMaterial3D& base) {
    auto m = base.copy();
    if (spec.is_palette()) {
        m->albedo_texture = PixelTex::texture(spec.palette);
        m->albedo_color = engine::Color(1, 1, 1, 1);
        m->texture_filter = engine::TextureFilter::Nearest;
        // The copy may come from a glowing base, so emission is switched off explicitly; otherwise
        // the glow would lie over the palette.
        m->emission_enabled = false;
        const bool shiny_palette = spec.palette == "sk_chrome" || spec.palette == "sk_gold";
        const bool shiny_part = part == "blade" || part == "body" || part == "metal";
        // Both conditions must hold: "sk_gold" on a blade turns metallic, while on a grip it keeps
        // the metallic and roughness values of the base.
        if (shiny_palette && shiny_part) {
            m->metallic = 0.8f;
            m->roughness = 0.3f;
        }
    } else {
        // The base's texture has to go, or it would still pattern the flat colour.
        m->albedo_texture.reset();
        m->albedo_color = spec.color;
        m->emission_enabled = spec.glow > 0.0f;
        if (m->emission_enabled) {
            m->emission = spec.color;
            m->emission_energy = spec.glow;
        }
    }
    return m;
}

} // namespace

std::string_view Skins::knife_part(std::string_view name) {
    return name.starts_with(KNIFE_PREFIX) ? name.substr(KNIFE_PREFIX.size()) : std::string_view();
}

// Only the word after the last underscore counts: "AR_Dark_Rubber" gives "Rubber" and so "grip".
// Without an underscore the whole name is compared. A suffix such as "steel.001" matches nothing
// and leaves the surface unpainted.
std::string_view Skins::gun_part(std::string_view name) {
    const size_t cut = name.rfind('_');
    const std::string_view word = cut == std::string_view::npos ? name : name.substr(cut + 1);
    for (const GunWord& w : GUN_WORDS)
        if (equals_ignoring_case(word, w.word)) return w.part;
    return {};
}

// The pointer leads into `skin`, so it must not outlive it.
const SkinPartSpec* Skins::part_spec(const KnifeSkin& skin, std::string_view part) {
    if (!skin.has_parts) return nullptr;
    if (part == "blade") return &skin.blade;
    if (part == "handle") return &skin.handle;
    if (part == "guard") return &skin.guard;
    if (part == "accent") return &skin.accent;
    return nullptr;
}

const SkinPartSpec* Skins::part_spec(const GunSkin& skin, std::string_view part) {
    if (!skin.has_parts) return nullptr;
    if (part == "body") return &skin.body;
    if (part == "metal") return &skin.metal;
    if (part == "grip") return &skin.grip;
    if (part == "accent") return &skin.accent;
    return nullptr;
}

std::shared_ptr<engine::Material> Skins::skin_material(std::string_view skin_id, std::string_view part,
                                                       const SkinPartSpec* spec,
                                                       const std::shared_ptr<engine::Material>& base) {
    if (!base) return nullptr;
    std::string key;
    key.reserve(skin_id.size() + part.size() + 24);
    // A key looks like "id/blade/17". The spec is not part of it: the first spec seen for a skin,
    // part and base wins until clear_cache(), so edited colours under the same id do not show
    // before then.
    key.append(skin_id).append("/").append(part).append("/").append(std::to_string(base->id()));
    auto& c = cache();
    if (auto it = c.find(key); it != c.end()) return it->second;
    // Without a spec, or with a base that is not standard, the base itself is cached and returned,
    // so callers must not modify the result.
    std::shared_ptr<engine::Material> m = base;
    if (spec && base->is_standard())
        m = make_skin_material(part, *spec, static_cast<const StandardMaterial3D&>(*base));
    c.emplace(std::move(key), m);
    return m;
}

void Skins::apply(engine::Node* knife_root, const KnifeSkin& skin) {
    if (knife_root) dress(knife_root, skin, knife_part);
}

void Skins::apply_gun(engine::Node* gun_root, const GunSkin& skin) {
    if (gun_root) dress(gun_root, skin, gun_part);
}

// Models already dressed keep their materials through their own overrides; only the sharing with
// models dressed later ends.
void Skins::clear_cache() {
    cache().clear();
}

} // namespace orvel

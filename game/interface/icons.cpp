#include "game/interface/icons.h"

#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/render/texture.h"
#include "engine/ui/svg_image.h"

#include <map>
#include <string>

namespace orvel {

namespace {

constexpr size_t MAX_NAME = 64; // longer names are refused (no icon is named like that)

using Cache = std::map<std::string, std::shared_ptr<engine::Texture>, std::less<>>;

// Never destroyed: textures released during static destruction would queue their GPU ids into
// engine state that may already be gone.
Cache& cache() {
    static Cache* icons = new Cache;
    return *icons;
}

std::shared_ptr<engine::Texture> load(std::string_view name) {
    std::string path = engine::resource_path("assets/icons/" + std::string(name) + ".svg");
    if (path.empty()) return nullptr;
    std::shared_ptr<engine::Image> image = engine::rasterize_svg_file(path);
    if (!image) return nullptr;
    // No wrapping: a filtered edge must not pick up the opposite side of the drawing.
    return engine::Texture::create(std::move(image), engine::TextureFilter::Linear, false);
}

} // namespace

bool Icons::is_valid_name(std::string_view name) {
    if (name.empty() || name.size() > MAX_NAME) return false;
    for (char ch : name)
        if (!((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_')) return false;
    return true;
}

std::shared_ptr<engine::Texture> Icons::get_icon(std::string_view name) {
    if (!is_valid_name(name)) {
        engine::log_warn("Icons: refused icon name of {} bytes", name.size());
        return nullptr;
    }
    auto& icons = cache();
    if (auto it = icons.find(name); it != icons.end()) return it->second;
    auto icon = load(name);
    icons.emplace(std::string(name), icon);
    return icon;
}

std::shared_ptr<engine::Texture> Icons::for_kind(std::string_view weapon_id) {
    return get_icon(weapon_id);
}

glm::vec2 Icons::draw_size(const std::shared_ptr<engine::Texture>& icon, float cell) {
    if (!icon) return {0.0f, 0.0f};
    return glm::vec2(float(icon->width()), float(icon->height())) * (cell / float(CELL_PX));
}

void Icons::clear_caches() {
    cache().clear();
}

} // namespace orvel

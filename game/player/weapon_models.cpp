/*
 * Turns a weapon id into a loaded model scene, taking the path from the catalogue and falling back
 * to the rifle's model when that path cannot be loaded. An id without a path gets null at once,
 * with no fallback.
 */
#include "game/player/weapon_models.h"

#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "game/core/weapon_catalogue.h"

#include <filesystem>
#include <string>

namespace orvel {

namespace {

constexpr std::string_view FALLBACK_ID = "rifle";

bool file_exists(std::string_view relative) {
    const std::string full = engine::resource_path(relative);
    std::error_code ec;
    // With the error code passed in, a failed query counts as no file instead of throwing.
    return !full.empty() && std::filesystem::is_regular_file(full, ec);
}

} // namespace

std::shared_ptr<engine::GltfScene> WeaponModels::model_scene(std::string_view id) {
    const std::string_view path = WeaponCatalogue::model_path(id);
    if (path.empty()) {
        engine::log_warn("No weapon model for '{}'", id);
        return nullptr;
    }
    // A prototype loaded before stays valid even if its file went away since.
    if (engine::GltfScene::is_cached(path) || file_exists(path))
        if (auto scene = engine::GltfScene::load(path)) return scene;
    engine::log_warn("Missing weapon model {}, using the rifle", path);
    const std::string_view rifle = WeaponCatalogue::model_path(FALLBACK_ID);
    // The rifle is not tried twice: if its own load failed, the result is null.
    auto scene = id == FALLBACK_ID ? nullptr : engine::GltfScene::load(rifle);
    if (!scene) engine::log_error("The rifle's model {} cannot be loaded; no weapon model", rifle);
    return scene;
}

} // namespace orvel

// Weapon models: the loaded model of a catalogue item, ready to instantiate.
//
// Models come from WeaponCatalogue::model_path and are loaded once per file (engine::GltfScene's
// cache), so every viewmodel, pickup, puppet and preview of one weapon shares its meshes and
// materials. A weapon whose file is missing or unusable falls back to the rifle's model.
//
// Threading: main thread only.
#pragma once

#include "engine/render/gltf_scene.h"

#include <memory>
#include <string_view>

namespace orvel {

class WeaponModels {
public:
    // The model of a catalogue id. When the id's file does not exist, warns "Missing weapon model
    // <path>, using the rifle" and gives the rifle's model; a file that exists but cannot be loaded
    // is reported by the loader and falls back the same way. nullptr when the rifle's model cannot be
    // loaded either, or for an id that has no model (the fists, anything outside the catalogue).
    static std::shared_ptr<engine::GltfScene> model_scene(std::string_view id);
};

} // namespace orvel

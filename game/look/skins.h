// Skins: dresses knife and gun models in the skins of the game's tables.
//
// A model's skinnable parts are found by the names of its own materials:
//   knives  "KNF_" + part, prefix in exactly those capitals ("KNF_blade" is the blade);
//   guns    the last word after the last underscore, any capitals: gunmetal, polymer, tan, olive and
//           wood are the body; steel and brass the metal; rubber the grip; accent the accent.
// Every other material (a sight's lens among them) is never touched.
//
// Only the per-surface override materials change, so a model can be dressed again at any time and
// the result never depends on the skin shown before: each part starts from the model's prepared
// material (PixelTex::prepare_glb), or from its own when it was never prepared.
//
// Skin materials are cached under "skin id/part/base material id" for the whole run, so every
// instance of a model in one skin shares the same materials.
//
// Threading: main thread only.
#pragma once

#include "engine/render/material.h"
#include "game/core/game_tables.h"

#include <memory>
#include <string>
#include <string_view>

namespace engine {
class Node;
}

namespace orvel {

class Skins {
public:
    static void apply(engine::Node* knife_root, const KnifeSkin& skin);
    static void apply_gun(engine::Node* gun_root, const GunSkin& skin);

    // The part a material name belongs to, or "" for none.
    static std::string_view knife_part(std::string_view material_name);
    static std::string_view gun_part(std::string_view material_name);
    // The skin's spec for a part, or nullptr when the skin leaves that part alone.
    static const SkinPartSpec* part_spec(const KnifeSkin& skin, std::string_view part);
    static const SkinPartSpec* part_spec(const GunSkin& skin, std::string_view part);

    // The material of `part` in a skin, made from `base` (cached; `base` itself when spec is null).
    static std::shared_ptr<engine::Material> skin_material(std::string_view skin_id, std::string_view part,
                                                           const SkinPartSpec* spec,
                                                           const std::shared_ptr<engine::Material>& base);

    static void clear_cache();
};

} // namespace orvel

// PixelTex: the palette textures and the materials that give every surface its pixel look.
//
// A palette ("concrete", "hazard", "sk_gold" ...) is a short list of shades with weights. Its
// texture is a 16 x 16 RGB image painted from a generator seeded by the palette's name, made at
// first use and then shared by every caller (batching groups materials by that texture's id).
// Materials map the texture in three planes at a density in texture pixels per metre, sampled
// nearest-neighbour so the pixels stay square.
//
// prepare_glb gives imported models (guns, knives, the grenade) the same look: nearest sampling,
// and glass for materials named "...lens...". The prepared copy of each model material is made
// once and shared by every instance of the model.
//
// Caches: textures by palette name, prepared copies by the model material's id(). Material ids are
// never reused within a run, so a freed material can never hand its copy to a new one.
// clear_caches() empties both (tests, tools).
//
// Threading: main thread only.
#pragma once

#include "engine/core/color.h"
#include "engine/render/image.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

namespace engine {
class Node;
}

namespace orvel {

struct Palette {
    std::string_view name;
    std::array<uint32_t, 4> shades; // 0xRRGGBB, darkest first (except "hazard": yellow, then black)
    std::array<uint8_t, 4> weights; // positive, one per shade
    uint8_t count = 4;              // shades in use: 4, or 2 for "hazard" and "lamp"

    int total_weight() const {
        int t = 0;
        for (int i = 0; i < count; ++i) t += weights[size_t(i)];
        return t;
    }
};

class PixelTex {
public:
    static constexpr int SIZE = 16;                // texture edge in pixels
    static constexpr double LIGHT_OVERRIDE = 0.04; // chance that a pixel takes the lightest shade
    static constexpr float TRIPLANAR_SHARPNESS = 8.0f;
    static const std::array<Palette, 82> PALETTES;

    // The palette of that name, or nullptr.
    static const Palette* find_palette(std::string_view name);

    // The palette's texture: the same object on every call. A name missing from the table gives a
    // shared magenta-and-grey checker and one warning.
    static std::shared_ptr<engine::Texture> texture(std::string_view name);

    // A new lit, opaque material showing the palette by triplanar mapping at `pixels_per_meter`,
    // fixed to the world or to the object. Its filter is the texture-quality setting of the moment.
    static std::shared_ptr<engine::StandardMaterial3D>
    material(std::string_view name, double pixels_per_meter = 16.0, bool world_space = true);
    // A new unshaded material glowing in `color`.
    static std::shared_ptr<engine::StandardMaterial3D> emissive(const engine::Color& color,
                                                                float energy = 3.0f);

    // Prepares an imported model in place: every mesh node takes `layer` as its visual layers
    // (0 keeps them) and casts shadows or not; each standard surface material gets its shared
    // prepared copy as the surface override. Other materials, and surfaces without one, stay.
    static void prepare_glb(engine::Node* root, uint32_t layer = 0, bool cast_shadow = true);
    // The prepared copy made of a model material, or nullptr when it was never prepared.
    static std::shared_ptr<engine::StandardMaterial3D> prepared(const engine::Material& own);

    // The filter of palette materials made now: Game's texture_filter(), or nearest with mipmaps
    // when no Game runs (tools, tests).
    static engine::TextureFilter current_filter();

    static void clear_caches();

    // Paints a palette into a SIZE x SIZE image: row by row from the top, per pixel a whole number
    // below the total weight picks the shade, then a real below LIGHT_OVERRIDE swaps in the lightest
    // shade -- two draws per pixel, in that order. "hazard" takes no draws: diagonal stripes four
    // pixels wide, yellow at the top-left, seamless from tile to tile. `Gen` needs below(n) and
    // randf() as engine::Rng has them.
    template <class Gen> static void paint(engine::Image& image, const Palette& p, Gen& gen);
};

template <class Gen> void PixelTex::paint(engine::Image& image, const Palette& p, Gen& gen) {
    auto put = [&](int x, int y, uint32_t rgb) {
        image.set_pixel_rgba8(x, y, uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
    };
    if (p.name == "hazard") {
        for (int y = 0; y < SIZE; ++y)
            for (int x = 0; x < SIZE; ++x) put(x, y, p.shades[size_t(((x + y) / 4) % 2)]);
        return;
    }
    const int total = p.total_weight();
    const int last = p.count - 1;
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x) {
            int r = int(gen.below(uint32_t(total)));
            int i = 0;
            while (i < last && r >= p.weights[size_t(i)]) r -= p.weights[size_t(i++)];
            if (gen.randf() < LIGHT_OVERRIDE) i = last;
            put(x, y, p.shades[size_t(i)]);
        }
}

} // namespace orvel

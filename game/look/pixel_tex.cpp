/*
 * Paints palette textures on first request, wraps them in new materials, and overrides the
 * surfaces of imported models with shared nearest-sampled copies. material() takes its albedo from
 * texture(), which tries the cache, then the palette table, then a checker for unknown names.
 * prepare_glb() walks a node tree and fills the map that prepared() later reads, so prepared()
 * finds a copy only after some mesh using that material was visited. Both paths share one set of
 * caches that has no lock.
 */
#include "game/look/pixel_tex.h"

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/render/mesh_instance_3d.h"
#include "game/core/game.h"

#include <cctype>
#include <map>
#include <string>
#include <unordered_map>

namespace orvel {

using engine::StandardMaterial3D;

// clang-format off
const std::array<Palette, 82> PixelTex::PALETTES = {{
    {"concrete", {0x4b4e52, 0x55595e, 0x5f6369, 0x6c7177}, {1, 5, 3, 1}, 4},
    {"floor", {0x36393d, 0x3d4045, 0x44484d, 0x50555b}, {1, 5, 3, 1}, 4},
    {"metal", {0x2b3038, 0x323842, 0x3b424d, 0x4a5260}, {1, 5, 3, 1}, 4},
    {"crate", {0x6b4a2a, 0x7a5532, 0x8a613a, 0x9c7048}, {1, 4, 4, 1}, 4},
    {"container_red", {0x6e2a22, 0x7d3127, 0x8c392e, 0xa04536}, {1, 5, 3, 1}, 4},
    {"container_teal", {0x1f4a4a, 0x255656, 0x2c6363, 0x367575}, {1, 5, 3, 1}, 4},
    {"accent", {0xb8520f, 0xd8681a, 0xee8226, 0xffa04a}, {1, 4, 4, 1}, 4},
    {"uniform", {0x3b4232, 0x434b39, 0x4c5541, 0x57614b}, {1, 5, 3, 1}, 4},
    {"vest", {0x23261f, 0x292d25, 0x30352b, 0x3a4034}, {1, 5, 3, 1}, 4},
    {"helmet", {0x2e332b, 0x353b32, 0x3d4439, 0x4a5245}, {1, 5, 3, 1}, 4},
    {"skin", {0xa87250, 0xb67d59, 0xc48a62, 0xd09872}, {1, 4, 4, 1}, 4},
    {"gun", {0x1c1d20, 0x222428, 0x2a2c31, 0x34373d}, {1, 5, 3, 1}, 4},
    {"uniform_tan", {0x6b5d44, 0x776850, 0x83745a, 0x948468}, {1, 5, 3, 1}, 4},
    {"uniform_grey", {0x3e4247, 0x474c52, 0x51565d, 0x5e646b}, {1, 5, 3, 1}, 4},
    {"glove", {0x2c2a27, 0x312e2a, 0x36332e, 0x3d3a34}, {1, 6, 3, 1}, 4},
    {"glove_dark", {0x1f1d1b, 0x23211e, 0x272522, 0x2c2925}, {1, 6, 3, 1}, 4},
    {"sleeve", {0x2c3230, 0x333a37, 0x3b433f, 0x47504b}, {1, 5, 3, 1}, 4},
    {"asphalt", {0x3a3c40, 0x414347, 0x484a4f, 0x53565b}, {1, 5, 3, 1}, 4},
    {"paint_yellow", {0xa88a2a, 0xb69631, 0xc2a23a, 0xcfb048}, {1, 4, 4, 1}, 4},
    {"paint_white", {0x9c9c96, 0xa8a8a2, 0xb3b3ad, 0xbfbfb9}, {1, 4, 4, 1}, 4},
    {"sand", {0x7d6e55, 0x887860, 0x93836a, 0xa29276}, {1, 5, 3, 1}, 4},
    {"siding", {0x4f5b63, 0x57646d, 0x606e77, 0x6e7d87}, {1, 5, 3, 1}, 4},
    {"brick", {0x5a372d, 0x663f33, 0x72473a, 0x805244}, {1, 5, 3, 1}, 4},
    {"barrier", {0x8c8c86, 0x979791, 0xa2a29c, 0xb0b0aa}, {1, 5, 3, 1}, 4},
    {"roof", {0x2f3236, 0x35383c, 0x3b3f44, 0x464a50}, {1, 5, 3, 1}, 4},
    {"hazard", {0xe0b020, 0x1a1a1a, 0x000000, 0x000000}, {1, 1, 0, 0}, 2},
    {"lamp", {0xfff1c8, 0xfff1c8, 0x000000, 0x000000}, {1, 1, 0, 0}, 2},
    {"steel", {0x4a4e54, 0x53585f, 0x5c626a, 0x6a7179}, {1, 5, 3, 1}, 4},
    {"snow", {0xc4ccd6, 0xd3dae3, 0xe0e6ee, 0xeff3f8}, {1, 4, 4, 2}, 4},
    {"ice", {0x7da4bd, 0x8db3cb, 0xa0c3d8, 0xb8d6e6}, {1, 4, 4, 1}, 4},
    {"grass", {0x2f4a24, 0x385a2b, 0x42682f, 0x4f7a38}, {1, 5, 3, 1}, 4},
    {"dirt", {0x4d3b28, 0x58442f, 0x654f37, 0x745c41}, {1, 5, 3, 1}, 4},
    {"rock", {0x5a544d, 0x665f57, 0x736b62, 0x837a70}, {1, 5, 3, 1}, 4},
    {"sandstone", {0xa2814f, 0xb08f5a, 0xbe9d66, 0xcdae79}, {1, 5, 3, 1}, 4},
    {"adobe", {0xa8845e, 0xb59068, 0xc29d73, 0xd0ac85}, {1, 5, 3, 1}, 4},
    {"tile", {0x8d9a9c, 0x9aa7a9, 0xa8b4b6, 0xb9c4c5}, {1, 5, 3, 1}, 4},
    {"tile_dark", {0x2c3a3d, 0x324245, 0x394a4e, 0x43565a}, {1, 5, 3, 1}, 4},
    {"wood", {0x4a3d2e, 0x554636, 0x615040, 0x715f4b}, {1, 5, 3, 1}, 4},
    {"bark", {0x2a2622, 0x322d28, 0x3b352f, 0x463f38}, {1, 5, 3, 1}, 4},
    {"leaf", {0x1f3a1c, 0x264822, 0x2e562a, 0x376633}, {1, 5, 3, 1}, 4},
    {"cloth_red", {0x8a2a2a, 0x9b3232, 0xab3c3c, 0xbd4a4a}, {1, 5, 3, 1}, 4},
    {"cloth_blue", {0x254a7a, 0x2d5788, 0x366596, 0x4575a8}, {1, 5, 3, 1}, 4},
    {"cloth_green", {0x2f6a40, 0x387848, 0x418651, 0x4e9660}, {1, 5, 3, 1}, 4},
    {"uniform_blue", {0x26395a, 0x2d4468, 0x34507a, 0x3e5d8c}, {1, 5, 3, 1}, 4},
    {"uniform_red", {0x5a2626, 0x683030, 0x763a3a, 0x864646}, {1, 5, 3, 1}, 4},
    {"sidewalk", {0x8d8f90, 0x999b9c, 0xa5a7a8, 0xb3b5b6}, {1, 5, 3, 1}, 4},
    {"concrete_dark", {0x34373b, 0x3b3e43, 0x424549, 0x4c5055}, {1, 5, 3, 1}, 4},
    {"plaster", {0xb9b3a5, 0xc4beb0, 0xd0cabc, 0xddd7c9}, {1, 5, 3, 1}, 4},
    {"plaster_warm", {0xc8a98a, 0xd3b496, 0xddbfa2, 0xe7cdb2}, {1, 5, 3, 1}, 4},
    {"marble", {0xb8bcc2, 0xc6cad0, 0xd4d8dd, 0xe4e7ea}, {1, 5, 3, 2}, 4},
    {"carpet_red", {0x5e2530, 0x6a2a36, 0x772f3d, 0x863647}, {1, 5, 3, 1}, 4},
    {"carpet_blue", {0x243456, 0x2a3d64, 0x314873, 0x3a5586}, {1, 5, 3, 1}, 4},
    {"wood_floor", {0x6b4d30, 0x775638, 0x845f40, 0x946d4a}, {1, 5, 3, 1}, 4},
    {"server_black", {0x22262b, 0x292d33, 0x31363d, 0x3a4048}, {1, 5, 3, 1}, 4},
    {"server_panel", {0x3a444f, 0x434e5a, 0x4d5967, 0x5a6877}, {1, 5, 3, 1}, 4},
    {"brick_grey", {0x4f4d4b, 0x5a5856, 0x656260, 0x726f6c}, {1, 5, 3, 1}, 4},
    {"roof_tar", {0x26282b, 0x2c2f32, 0x323538, 0x3a3d41}, {1, 5, 3, 1}, 4},
    {"car_red", {0x7a1f22, 0x8a2528, 0x9b2c30, 0xae3538}, {1, 4, 4, 1}, 4},
    {"car_blue", {0x1f3f78, 0x264a8a, 0x2e579c, 0x3866b0}, {1, 4, 4, 1}, 4},
    {"car_white", {0xb8bbbf, 0xc6c9cd, 0xd4d7da, 0xe3e5e7}, {1, 4, 4, 1}, 4},
    {"car_black", {0x17191c, 0x1c1f23, 0x222529, 0x2a2e33}, {1, 4, 4, 1}, 4},
    {"car_yellow", {0xb8921c, 0xc8a022, 0xd8b02a, 0xe6c034}, {1, 4, 4, 1}, 4},
    {"glass_dark", {0x1b2e3a, 0x203543, 0x273f4f, 0x2f4a5c}, {1, 5, 3, 1}, 4},
    {"tile_white", {0xc9ced1, 0xd4d9dc, 0xdfe3e5, 0xeceff0}, {1, 5, 3, 1}, 4},
    {"soil", {0x3a2b20, 0x43332a, 0x4d3b2f, 0x5a4638}, {1, 5, 3, 1}, 4},
    {"sk_carbon", {0x101114, 0x15171b, 0x1b1e23, 0x23272d}, {1, 5, 3, 1}, 4},
    {"sk_carbon_blade", {0x1d2126, 0x252a31, 0x2e353d, 0x3a434d}, {1, 5, 3, 1}, 4},
    {"sk_black", {0x0c0d0f, 0x111317, 0x16191d, 0x1c2026}, {1, 5, 3, 1}, 4},
    {"sk_forest_blade", {0x3f4a35, 0x49563d, 0x546344, 0x617250}, {1, 5, 3, 1}, 4},
    {"sk_forest", {0x2f3a25, 0x3a4730, 0x475838, 0x58693f}, {2, 4, 4, 2}, 4},
    {"sk_rust", {0x6e3a1b, 0x7d4421, 0x8f5028, 0xa35d30}, {1, 4, 4, 2}, 4},
    {"sk_arctic", {0xa9c9dc, 0xbcd8e8, 0xcfe5f1, 0xe4f1f8}, {1, 4, 4, 1}, 4},
    {"sk_white", {0xcfd5d9, 0xdadfe2, 0xe5e9eb, 0xf0f2f3}, {1, 5, 3, 1}, 4},
    {"sk_crimson", {0x6e1218, 0x7f161d, 0x921b23, 0xa8212a}, {1, 4, 4, 1}, 4},
    {"sk_blackred", {0x14080a, 0x1b0c0f, 0x231012, 0x2d1316}, {1, 5, 3, 1}, 4},
    {"sk_chrome", {0xc9ced3, 0xd8dce0, 0xe6e9ec, 0xf6f8f9}, {1, 4, 4, 2}, 4},
    {"sk_bone", {0xcbbfa4, 0xd8ccb2, 0xe4dac3, 0xf0e8d6}, {1, 4, 4, 1}, 4},
    {"sk_void", {0x1a0f2e, 0x231440, 0x2e1b55, 0x3b256d}, {1, 4, 4, 2}, 4},
    {"sk_gold", {0xb8891b, 0xcd9a22, 0xe2ae2c, 0xf5c53a}, {1, 4, 4, 2}, 4},
    {"sk_ember", {0x8a2a0a, 0xa63510, 0xc4421a, 0xe0551f}, {1, 3, 5, 3}, 4},
    {"lab_white", {0xaeb6ba, 0xbac2c6, 0xc7ced1, 0xd6dcde}, {1, 5, 3, 1}, 4},
    {"lab_green", {0x2b5a4e, 0x32675a, 0x3a7567, 0x468576}, {1, 5, 3, 1}, 4},
}};
// clang-format on

namespace {

// Owns what it lists: a texture or prepared copy stays alive here until clear_caches(), even when
// the last model or material using it is gone. The std::less<> comparator lets a string_view be
// looked up without building a std::string first.
struct Caches {
    std::map<std::string, std::shared_ptr<engine::Texture>, std::less<>> textures;
    std::unordered_map<uint64_t, std::shared_ptr<StandardMaterial3D>> glb_mats; // by Material::id()
    std::shared_ptr<engine::Texture> missing;
};

// A function-local static is built at the first call, so code that runs during the static
// initialisation of another source file still finds it constructed.
Caches& caches() {
    static Caches c;
    return c;
}

std::shared_ptr<engine::Texture> finish_texture(std::shared_ptr<engine::Image> image) {
    // The mip levels have to exist before the image is moved into the texture; after the move this
    // function no longer holds it.
    image->generate_mipmaps();
    // The texture's own filter asks for the mip chain; each material picks its sampling.
    return engine::Texture::create(std::move(image), engine::TextureFilter::NearestMipmap);
}

// What a palette name outside the table shows: loud enough to be noticed, harmless to draw.
std::shared_ptr<engine::Texture> missing_texture() {
    // One checker serves every unknown name, so materials with different wrong names still share a
    // texture id and can be batched together.
    Caches& c = caches();
    if (!c.missing) {
        auto img = engine::Image::create(PixelTex::SIZE, PixelTex::SIZE, engine::ImageFormat::RGB8);
        for (int y = 0; y < PixelTex::SIZE; ++y)
            for (int x = 0; x < PixelTex::SIZE; ++x) {
                // Squares are four pixels wide: (5, 2) gives 1 + 0 = 1 and is grey, (5, 6) gives 1
                // + 1 = 2 and is magenta. Four squares fit along an edge, an even number, so the
                // pattern continues without a seam when the texture repeats.
                const bool odd = ((x / 4) + (y / 4)) % 2;
                img->set_pixel_rgba8(x, y, odd ? 0x40 : 0xff, odd ? 0x40 : 0x00, odd ? 0x40 : 0xff);
            }
        c.missing = finish_texture(std::move(img));
    }
    return c.missing;
}

// Matches anywhere in the name and in any letter case, so "Scope_LENS_01" counts. The cast to
// unsigned char is needed because std::tolower is undefined for negative char values.
bool contains_lens(std::string_view name) {
    std::string lower(name);
    for (char& ch : lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return lower.find("lens") != std::string::npos;
}

// Changes a copy and leaves the model's own material as imported, since that one is shared by
// every user of the mesh and its id is the cache key. The filter is fixed to plain nearest here
// and does not follow current_filter().
std::shared_ptr<StandardMaterial3D> make_prepared(const StandardMaterial3D& own) {
    auto copy = own.copy();
    copy->texture_filter = engine::TextureFilter::Nearest;
    // Whatever the import said, a lens becomes a faint tint at alpha 0.12. Culling is off so that
    // the glass also shows when seen from its back side.
    if (contains_lens(own.name())) {
        copy->transparency = engine::Transparency::AlphaBlend;
        copy->albedo_color = engine::Color(0.5f, 0.9f, 0.8f, 0.12f);
        copy->metallic = 0.0f;
        copy->roughness = 0.05f;
        copy->cull = engine::CullMode::Disabled;
    }
    return copy;
}

// Visits the node, then its children. A node that is not a mesh is left as it is, but the walk
// still goes on below it, so meshes under plain grouping nodes are reached too.
void prepare_node(engine::Node* node, uint32_t layer, bool cast_shadow) {
    if (auto* mi = dynamic_cast<engine::MeshInstance3D*>(node)) {
        if (layer != 0) mi->set_layers(layer);
        mi->set_cast_shadow(cast_shadow);
        if (const auto& mesh = mi->mesh()) {
            for (size_t i = 0; i < mesh->surface_count(); ++i) {
                // Reads the material stored in the mesh, not the instance's current override.
                // Preparing the same tree twice therefore finds the same copy instead of copying a
                // copy. It also means that a later run replaces overrides set in between, such as
                // a skin, so skins belong after this step.
                const auto own = mesh->surface_material(i);
                if (!own || !own->is_standard()) continue;
                // operator[] inserts an empty slot for an id not seen before, and the next line
                // fills it at once. The second instance of a model finds the slot filled and
                // shares the copy. make_prepared() does not touch the map, so the reference stays
                // good.
                auto& slot = caches().glb_mats[own->id()];
                if (!slot) slot = make_prepared(static_cast<const StandardMaterial3D&>(*own));
                mi->set_surface_override_material(i, slot);
            }
        }
    }
    for (const auto& child : node->children()) prepare_node(child.get(), layer, cast_shadow);
}

} // namespace

// A linear scan with an exact, case-sensitive match. The pointer leads into the static table, so
// it stays valid for the whole run and must not be freed. texture() calls this only on a cache
// miss, which keeps the scan rare.
const Palette* PixelTex::find_palette(std::string_view name) {
    for (const Palette& p : PALETTES)
        if (p.name == name) return &p;
    return nullptr;
}

std::shared_ptr<engine::Texture> PixelTex::texture(std::string_view name) {
    Caches& c = caches();
    if (auto it = c.textures.find(name); it != c.textures.end()) return it->second;
    const Palette* p = find_palette(name);
    std::shared_ptr<engine::Texture> tex;
    if (p) {
        auto img = engine::Image::create(SIZE, SIZE, engine::ImageFormat::RGB8);
        // Seeding from the name alone makes the pixels independent of the order in which palettes
        // are requested. Renaming a palette gives it a new pattern; changing only its shades keeps
        // the pattern and recolours it.
        engine::Rng rng(engine::hash_string(name));
        paint(*img, *p, rng);
        tex = finish_texture(std::move(img));
    } else {
        engine::log_warn("PixelTex: no palette named '{}'; drawing the missing-palette checker", name);
        tex = missing_texture();
    }
    // The checker is stored under the unknown name as well, so the next request ends at the cache
    // lookup above and the warning is not repeated until clear_caches().
    c.textures.emplace(std::string(name), tex);
    return tex;
}

// material() reads this once, while it builds a material. A later change of the setting does not
// reach existing materials through this code.
engine::TextureFilter PixelTex::current_filter() {
    const Game* g = Game::current();
    return g ? g->texture_filter() : engine::TextureFilter::NearestMipmap;
}

std::shared_ptr<StandardMaterial3D> PixelTex::material(std::string_view name, double pixels_per_meter,
                                                       bool world_space) {
    // Only the texture is shared. The material is new at each call, so a caller may change its own
    // without altering other surfaces that show the same palette.
    auto m = StandardMaterial3D::create();
    m->albedo_texture = texture(name);
    m->albedo_color = engine::Color(1, 1, 1, 1);
    m->roughness = 0.9f;
    m->texture_filter = current_filter();
    m->uv1_triplanar = true;
    m->uv1_world_triplanar = world_space;
    m->uv1_triplanar_sharpness = TRIPLANAR_SHARPNESS;
    // The scale is texture repeats per metre: 16 pixels per metre over a 16 pixel edge gives 1.0,
    // a repeat every metre, while 32 gives 2.0, a repeat every half metre. The value is not
    // checked; 0 would stretch a single point of the texture over the whole surface.
    m->uv1_scale = glm::vec3(float(pixels_per_meter / double(SIZE)));
    m->uv1_offset = glm::vec3(0.0f);
    return m;
}

// Not cached, so a caller can fade or recolour the result without touching another glow. Both the
// albedo and the emission take the colour, and `energy` scales only the emission.
std::shared_ptr<StandardMaterial3D> PixelTex::emissive(const engine::Color& color, float energy) {
    auto m = StandardMaterial3D::create();
    m->albedo_color = color;
    m->emission_enabled = true;
    m->emission = color;
    m->emission_energy = energy;
    m->shading = engine::ShadingMode::Unshaded;
    return m;
}

// A null root is ignored, so a model that failed to load needs no check by the caller.
void PixelTex::prepare_glb(engine::Node* root, uint32_t layer, bool cast_shadow) {
    if (!root) return;
    prepare_node(root, layer, cast_shadow);
}

// Uses find() and not operator[], so asking about an unprepared material leaves no empty slot
// behind. Skins relies on the nullptr to fall back to the model's own material.
std::shared_ptr<StandardMaterial3D> PixelTex::prepared(const engine::Material& own) {
    const auto& mats = caches().glb_mats;
    auto it = mats.find(own.id());
    return it == mats.end() ? nullptr : it->second;
}

// Drops only the references held here; materials and textures still in use live on with their
// owners. Later calls build new objects, so a palette texture made afterwards is not the same
// object as one handed out before. The cache in Skins is separate and has to be cleared on its
// own.
void PixelTex::clear_caches() {
    Caches& c = caches();
    c.textures.clear();
    c.glb_mats.clear();
    c.missing.reset();
}

} // namespace orvel

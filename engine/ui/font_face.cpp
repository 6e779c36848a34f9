/*
 * Opens a font file twice over, as a FreeType face for characters and outlines and as a HarfBuzz
 * face for shaping, and hands both out as one shared object. The FreeType library starts on first
 * use. Per-size objects are created on demand and kept until the face goes, so asking for a known
 * size again is a map lookup.
 */
#include "engine/ui/font_face.h"

#include "engine/core/log.h"
#include "engine/ui/font_backend.h"

namespace engine {

namespace {

struct FreeTypeLibrary {
    FT_Library lib = nullptr;
    FreeTypeLibrary() {
        if (FT_Init_FreeType(&lib) != 0) {
            log_error("FreeType failed to start; text will not be drawn");
            lib = nullptr;
        }
    }
    ~FreeTypeLibrary() {
        if (lib) FT_Done_FreeType(lib);
    }
};

uint32_t g_next_face_id = 0;

} // namespace

FT_Library freetype_library() {
    static FreeTypeLibrary library;
    return library.lib;
}

FontFace::Impl::~Impl() {
    // The sized fonts are released before the HarfBuzz face they were created from.
    for (auto& [size, font] : hb_fonts) hb_font_destroy(font);
    if (hb_face) hb_face_destroy(hb_face);
    if (ft) FT_Done_Face(ft); // also frees its FT_Size objects
}

hb_font_t* FontFace::Impl::hb_font_at(int size) {
    auto it = hb_fonts.find(size);
    if (it != hb_fonts.end()) return it->second;
    hb_font_t* font = hb_font_create(hb_face);
    // 64 units make one pixel, so size 16 gives a scale of 1024.
    hb_font_set_scale(font, size * 64, size * 64);
    hb_fonts.emplace(size, font);
    return font;
}

bool FontFace::Impl::activate_size(int size) {
    auto it = ft_sizes.find(size);
    if (it == ft_sizes.end()) {
        FT_Size s = nullptr;
        if (FT_New_Size(ft, &s) != 0) return false;
        // FT_Set_Pixel_Sizes changes the active size object, so the new one must be active first;
        // otherwise the previous size would be overwritten.
        FT_Activate_Size(s);
        if (FT_Set_Pixel_Sizes(ft, 0, FT_UInt(size)) != 0) {
            FT_Done_Size(s);
            return false;
        }
        ft_sizes.emplace(size, s);
        return true;
    }
    return FT_Activate_Size(it->second) == 0;
}

std::shared_ptr<FontFace> FontFace::load(const std::string& path, int face_index) {
    FT_Library lib = freetype_library();
    if (!lib) return nullptr;
    if (face_index < 0) {
        log_warn("font '{}': face index {} is negative", path, face_index);
        return nullptr;
    }
    // From here on an early return destroys the Impl, which releases whatever has been opened so
    // far.
    auto impl = std::make_unique<Impl>();
    if (FT_New_Face(lib, path.c_str(), FT_Long(face_index), &impl->ft) != 0) {
        impl->ft = nullptr;
        log_warn("font '{}' (face {}) could not be loaded", path, face_index);
        return nullptr;
    }
    if (!FT_IS_SCALABLE(impl->ft)) {
        log_warn("font '{}' has no outlines", path);
        return nullptr;
    }
    FT_Select_Charmap(impl->ft, FT_ENCODING_UNICODE);
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(path.c_str());
    if (!blob) {
        log_warn("font '{}' could not be mapped for shaping", path);
        return nullptr;
    }
    impl->hb_face = hb_face_create(blob, unsigned(face_index));
    // The HarfBuzz face holds its own reference to the blob, so the local one can be dropped.
    hb_blob_destroy(blob);
    impl->units_per_em = int(hb_face_get_upem(impl->hb_face));

    std::shared_ptr<FontFace> face(new FontFace());
    face->_impl = std::move(impl);
    face->_path = path;
    face->_face_index = face_index;
    // FreeType may leave family_name null, which a std::string cannot be assigned from.
    face->_family = face->_impl->ft->family_name ? face->_impl->ft->family_name : "";
    // Incremented before use, so the first face loaded gets id 1.
    face->_id = ++g_next_face_id;
    return face;
}

FontFace::~FontFace() = default;

bool FontFace::has_char(uint32_t cp) const {
    // FreeType returns glyph index 0 for a character the charmap lacks.
    return FT_Get_Char_Index(_impl->ft, FT_ULong(cp)) != 0;
}

} // namespace engine

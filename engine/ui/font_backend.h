// Internal: the FreeType and HarfBuzz objects behind FontFace. Only the text engine's .cpp files
// include this header.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include "engine/ui/font_face.h"

#include <hb.h>
#include <map>

namespace engine {

FT_Library freetype_library();

struct FontFace::Impl {
    FT_Face ft = nullptr;
    hb_face_t* hb_face = nullptr;
    std::map<int, hb_font_t*> hb_fonts; // per pixel size
    std::map<int, FT_Size> ft_sizes;    // per pixel size
    int units_per_em = 1000;

    ~Impl();
    // HarfBuzz font scaled to `size` pixels (26.6 fixed point positions).
    hb_font_t* hb_font_at(int size);
    // Makes `size` the FreeType face's active size; false when the face cannot take it.
    bool activate_size(int size);
};

} // namespace engine

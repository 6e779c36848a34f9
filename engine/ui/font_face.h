// FontFace: one face of a font file, loaded once and shared by every Font that uses it.
//
// HarfBuzz shapes with the face's own tables (unhinted, so a text measures the same on every
// machine); FreeType rasterises its glyphs into the glyph atlas. Faces are main-thread objects.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class FontFace {
public:
    // Loads face `face_index` of a font file (.ttf, .otf, .ttc); null when the file is missing or
    // not a font (logged).
    static std::shared_ptr<FontFace> load(const std::string& path, int face_index = 0);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    bool has_char(uint32_t cp) const;
    const std::string& path() const { return _path; }
    int face_index() const { return _face_index; }
    const std::string& family_name() const { return _family; }
    // Unique for the run; keys the glyph atlas.
    uint32_t id() const { return _id; }

    // Backend state (font_backend.h); not part of the public interface.
    struct Impl;
    Impl* impl() const { return _impl.get(); }

private:
    FontFace() = default;
    std::unique_ptr<Impl> _impl;
    std::string _path;
    std::string _family;
    int _face_index = 0;
    uint32_t _id = 0;
};

} // namespace engine

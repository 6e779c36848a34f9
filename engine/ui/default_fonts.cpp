/*
 * Looks a font up by file name in an ordered list of places and loads the first hit as a face, or
 * as a font with that face as its primary. The interface fonts and the symbol face sit in
 * function-local statics, so search and load run on the first call and later calls return the same
 * pointer, null included. The CJK faces skip the search: they come from one fixed collection file
 * and go through FontFace::load on every call.
 */
#include "engine/ui/default_fonts.h"

#include "engine/core/log.h"
#include "engine/core/paths.h"

#include <filesystem>

#ifndef ORVEL_BUILD_ASSETS_DIR
#define ORVEL_BUILD_ASSETS_DIR ""
#endif

namespace engine {

namespace {

constexpr const char* SYSTEM_DEJAVU_DIR = "/usr/share/fonts/truetype/dejavu/";
constexpr const char* SYSTEM_CJK_COLLECTION = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
constexpr const char* SYSTEM_SYMBOLA_DIR = "/usr/share/fonts/truetype/ancient-scripts/";
constexpr const char* SYMBOL_FONT = "Symbola_hint.ttf";

std::shared_ptr<Font> load_default(const char* file) {
    std::string path = find_font_file(file);
    if (path.empty()) {
        log_error("default font {} not found (looked in assets/fonts and {})", file, SYSTEM_DEJAVU_DIR);
        return nullptr;
    }
    // FontFace::load warns and returns null for an unusable file, and Font::create passes that
    // null on.
    return Font::create(FontFace::load(path));
}

} // namespace

std::string find_font_file(const std::string& file_name) {
    // With an error_code, is_regular_file reports failure instead of throwing, so an unreadable
    // place counts as a miss.
    std::error_code ec;
    std::string candidates[] = {
        resource_path("assets/fonts/" + file_name),
        std::string(ORVEL_BUILD_ASSETS_DIR).empty()
            ? std::string()
            : std::string(ORVEL_BUILD_ASSETS_DIR) + "/fonts/" + file_name,
        std::string(SYSTEM_DEJAVU_DIR) + file_name,
        std::string(SYSTEM_SYMBOLA_DIR) + file_name,
    };
    for (const std::string& c : candidates)
        if (!c.empty() && std::filesystem::is_regular_file(c, ec)) return c;
    return {};
}

std::shared_ptr<Font> default_font() {
    static std::shared_ptr<Font> font = load_default("DejaVuSans.ttf");
    return font;
}

std::shared_ptr<Font> default_bold_font() {
    static std::shared_ptr<Font> font = load_default("DejaVuSans-Bold.ttf");
    return font;
}

std::shared_ptr<FontFace> load_symbol_face() {
    static std::shared_ptr<FontFace> face = [] {
        const std::string path = find_font_file(SYMBOL_FONT);
        if (path.empty()) {
            log_warn("symbol font {} not found: the lock and other symbols will show as boxes", SYMBOL_FONT);
            return std::shared_ptr<FontFace>();
        }
        return FontFace::load(path);
    }();
    return face;
}

std::shared_ptr<FontFace> load_system_cjk_face(CjkFace face) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(SYSTEM_CJK_COLLECTION, ec)) return nullptr;
    // The enum value is the face index, so Korean loads face 1.
    return FontFace::load(SYSTEM_CJK_COLLECTION, int(face));
}

} // namespace engine

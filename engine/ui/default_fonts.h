// The program's default fonts, the symbol face and the system's CJK faces.
//
// The default interface font is DejaVu Sans; the build copies it (and the bold face) and the
// symbol face, Symbola, into the build's assets/fonts. Files are looked up below the resource root first
// ("assets/fonts/..."), then in the build's assets, then in the system font folder, so a source checkout, a
// build tree and an installed package all find them.
//
// Fonts are created once and shared: fallbacks set on default_font() reach every variation of it.
#pragma once

#include "engine/ui/font.h"

#include <memory>
#include <string>

namespace engine {

// DejaVu Sans, or null when no copy can be found (logged once).
std::shared_ptr<Font> default_font();
std::shared_ptr<Font> default_bold_font();

// The Noto Sans CJK faces in the system's collection, in the collection's order.
enum class CjkFace : int { Japanese = 0, Korean = 1, SimplifiedChinese = 2, TraditionalChinese = 3 };
// Null when the collection is not installed.
std::shared_ptr<FontFace> load_system_cjk_face(CjkFace face);

// Symbola, the last face of a fallback chain: the interface's symbols that the text faces lack,
// such as the lock U+1F512. Loaded once; null (warned once) when it cannot be found.
std::shared_ptr<FontFace> load_symbol_face();

// Finds a font file by name ("DejaVuSans.ttf") in the places the preamble lists; empty if none.
std::string find_font_file(const std::string& file_name);

} // namespace engine

// Label3D: plain text shown in the 3D world (site letters, pickup names).
//
// The text is laid out and rasterised by the interface's text engine (fonts, shaping, glyph
// atlas) into an image once per change, and shown through the render module's Sprite3D: an
// unshaded, alpha-blended quad of image size times pixel_size metres, centred on the node.
// '\n' starts a new line; lines are centred on each other. The outline is drawn under the
// glyphs in its own colour, so it never covers them.
//
// The render module knows nothing of fonts (engine/ui sits above engine/render); this node is the
// bridge. Main thread only.
#pragma once

#include "engine/render/sprite_3d.h"
#include "engine/ui/font.h"

#include <memory>
#include <string>

namespace engine {

class Label3D : public Sprite3D {
public:
    Label3D();
    explicit Label3D(std::string name);
    const char* type_name() const override { return "Label3D"; }

    const std::string& text() const { return _text; }
    void set_text(std::string text);
    // Null: the default interface font.
    const std::shared_ptr<Font>& font() const { return _font; }
    void set_font(std::shared_ptr<Font> font);
    int font_size() const { return _font_size; }
    void set_font_size(int px); // clamped to the font engine's 1..512
    int outline_size() const { return _outline_size; }
    void set_outline_size(int px); // 0 = none
    const Color& outline_modulate() const { return _outline_modulate; }
    void set_outline_modulate(const Color& c);
    float line_spacing() const { return _line_spacing; }
    void set_line_spacing(float px); // extra px between lines

    // Sprite3D's pixel_size (metres per text pixel), modulate (the text's tint, alpha included),
    // billboard mode (FixedY turns it about the vertical only) and no-depth-test apply as they are.

    // The rasterised text (white glyphs carry the tint through modulate); null for empty text.
    const std::shared_ptr<Image>& image() const { return _image; }

    bool set_property(std::string_view name, const Variant& value) override;

private:
    void _rasterise();
    std::string _text;
    std::shared_ptr<Font> _font;
    int _font_size = 32;
    int _outline_size = 12;
    Color _outline_modulate{0, 0, 0, 1};
    float _line_spacing = 0.0f;
    std::shared_ptr<Image> _image;
};

} // namespace engine

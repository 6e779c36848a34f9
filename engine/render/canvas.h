// Canvas: a recorded list of 2D drawing commands, drawn over the 3D view by the GL backend.
//
// The interface toolkit records into a Canvas every frame (clear(), then draw_*); tests read
// commands() back. The backend's canvas renderer batches the commands in order into as few draw
// calls as the textures, clip rectangles and materials allow.
//
// Coordinates are screen pixels (x right, y down) after the canvas's current transform, which is
// stored with each command. Colours are display colours with straight alpha; the current modulate
// is multiplied in when a command is recorded, so commands() shows the colours that will be drawn.
//
// Clip rectangles: push_clip takes a rectangle in the current transform's space; the renderer clips
// to that rectangle's screen bounds, intersected with the enclosing clip.
//
// Revisions: revision() names what a canvas holds. Every recorded command and every clear() gives
// it a new one, unique for the run (a copy shares it, holding the same). The GL backend keeps the
// picture of a canvas drawn again and again with the same revision instead of drawing its commands
// anew.
//
// Canvas layers: a CanvasLayerRef pairs a canvas with an integer order; layers are composited over
// the 3D view in ascending order (a lower order is drawn first, so it lies below).
//
// Threading: main thread only.
#pragma once

#include "engine/core/color.h"
#include "engine/render/math_2d.h"
#include "engine/render/texture.h"

#include <memory>
#include <span>
#include <vector>

namespace engine {

class ShaderMaterial;

enum class CanvasCommandType : uint8_t {
    Rect,         // filled rect
    RectOutline,  // rect border of `width`, drawn inside and outside the edge equally
    Line,         // points[0] to points[1]
    Polyline,     // points in order (closed joins the last point to the first)
    Circle,       // filled disc: center, radius
    Arc,          // ring segment: center, radius (middle of the stroke), angles, point_count, width
    Polygon,      // convex or simple polygon: points, colors (1 or one per point), optional uvs + texture
    Quads,        // quadrilaterals of one colour: points, four corners each in order
    TextureRect,  // texture over rect, uv_rect, color = modulate
    Glyphs,       // quads cut from an atlas texture, one colour
    GradientRect, // rect with colour stops along x
    ShaderRect,   // rect (or the whole target when full_screen) shaded by `material`
    PushClip,     // rect
    PopClip,
};

// How a textured command samples: as its texture says, or forced.
enum class CanvasFilter : uint8_t { Inherit, Nearest, Linear };

struct CanvasGlyph {
    Rect2 rect; // screen rect (before the transform)
    Rect2 uv;   // sub-rect of the atlas in 0..1 coordinates
    bool operator==(const CanvasGlyph&) const = default;
};

struct GradientStop {
    float offset = 0.0f; // 0..1 across the rect's width
    Color color;
    bool operator==(const GradientStop&) const = default;
};

struct CanvasCommand {
    CanvasCommandType type = CanvasCommandType::Rect;
    Transform2D transform;
    Color color{1, 1, 1, 1};         // fill, stroke or modulate
    Rect2 rect;                      // Rect, RectOutline, TextureRect, GradientRect, ShaderRect, PushClip
    Rect2 uv_rect{0, 0, 1, 1};       // TextureRect, ShaderRect: 0..1 texture coordinates
    std::vector<glm::vec2> points;   // Line, Polyline, Polygon, Quads
    std::vector<Color> colors;       // Polygon: per-point colours (empty = `color`)
    std::vector<glm::vec2> uvs;      // Polygon: per-point texture coordinates
    std::vector<GradientStop> stops; // GradientRect: sorted by offset
    std::vector<CanvasGlyph> glyphs; // Glyphs
    glm::vec2 center{0.0f};          // Circle, Arc
    float radius = 0.0f;             // Circle, Arc
    float start_angle = 0.0f;        // Arc: radians; +x is 0, angles grow toward +y
    float end_angle = 0.0f;          // Arc
    int point_count = 0;             // Arc: points along the arc (at least 2)
    float width = 1.0f;              // pixels: RectOutline, Line, Polyline, Arc (any width, even thousands)
    bool antialiased = false;        // Line, Polyline, Circle, Arc: 1 px soft edge
    bool closed = false;             // Polyline
    bool full_screen = false;        // ShaderRect: cover the whole target, ignoring rect and transform
    CanvasFilter filter = CanvasFilter::Inherit;
    std::shared_ptr<Texture> texture;         // TextureRect, Glyphs, Polygon, ShaderRect (optional)
    std::shared_ptr<ShaderMaterial> material; // ShaderRect; optional on TextureRect

    // Same drawing: every field equal, textures and materials the same objects.
    bool operator==(const CanvasCommand&) const = default;
};

class Canvas {
public:
    void clear();
    const std::vector<CanvasCommand>& commands() const { return _commands; }
    bool is_empty() const { return _commands.empty(); }
    // Changes with every recorded command and clear(); see the preamble.
    uint64_t revision() const { return _revision; }

    // State applied to the commands recorded after it.
    void set_transform(const Transform2D& t) { _transform = t; }
    const Transform2D& transform() const { return _transform; }
    void set_modulate(const Color& c) { _modulate = c; }
    const Color& modulate() const { return _modulate; }

    void draw_rect(const Rect2& rect, const Color& color);
    void draw_rect_outline(const Rect2& rect, const Color& color, float width = 1.0f);
    void draw_line(glm::vec2 from, glm::vec2 to, const Color& color, float width = 1.0f,
                   bool antialiased = false);
    void draw_polyline(std::span<const glm::vec2> points, const Color& color, float width = 1.0f,
                       bool antialiased = false, bool closed = false);
    void draw_circle(glm::vec2 center, float radius, const Color& color, bool antialiased = true);
    // An arc (or a full ring when end - start reaches TAU) of `width` centred on `radius`.
    void draw_arc(glm::vec2 center, float radius, float start_angle, float end_angle, int point_count,
                  const Color& color, float width = 1.0f, bool antialiased = false);
    // colors: empty (white), one colour, or one per point; uvs: empty or one per point.
    void draw_polygon(std::span<const glm::vec2> points, std::span<const Color> colors,
                      std::span<const glm::vec2> uvs = {}, std::shared_ptr<Texture> texture = nullptr);
    // Quadrilaterals of one colour, four corners each in order around it (a box's border in one
    // command); a trailing incomplete group is ignored.
    void draw_quads(std::span<const glm::vec2> corners, const Color& color);
    void draw_texture_rect(std::shared_ptr<Texture> texture, const Rect2& rect,
                           const Color& modulate = {1, 1, 1, 1}, const Rect2& uv_rect = {0, 0, 1, 1},
                           CanvasFilter filter = CanvasFilter::Inherit);
    void draw_glyphs(std::shared_ptr<Texture> atlas, std::span<const CanvasGlyph> glyphs, const Color& color,
                     CanvasFilter filter = CanvasFilter::Inherit);
    // Stops are sorted by offset here; none draws nothing.
    void draw_gradient_rect(const Rect2& rect, std::span<const GradientStop> stops);
    // A rect shaded by a canvas shader material (TEXTURE is `texture` when given).
    void draw_shader_rect(const Rect2& rect, std::shared_ptr<ShaderMaterial> material,
                          const Color& color = {1, 1, 1, 1}, std::shared_ptr<Texture> texture = nullptr);
    // The whole target (the vignette overlay, fades).
    void draw_fullscreen_shader(std::shared_ptr<ShaderMaterial> material, const Color& color = {1, 1, 1, 1});

    void push_clip(const Rect2& rect);
    // Unbalanced pops are ignored.
    void pop_clip();
    int clip_depth() const { return _clip_depth; }

private:
    CanvasCommand& _add(CanvasCommandType type, const Color& color);

    static uint64_t _next_revision();

    std::vector<CanvasCommand> _commands;
    uint64_t _revision = _next_revision();
    Transform2D _transform;
    Color _modulate{1, 1, 1, 1};
    int _clip_depth = 0;
};

struct CanvasLayerRef {
    int order = 0;
    const Canvas* canvas = nullptr;
};

} // namespace engine

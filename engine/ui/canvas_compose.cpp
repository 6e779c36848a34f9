/*
 * Copies a recorded canvas into another by issuing each command again through the target's draw
 * calls. The target's modulate is set once and its transform before every command, so the stored
 * shapes and colours are passed on unchanged and the target applies both.
 */
#include "engine/ui/canvas_compose.h"

namespace engine {

void append_canvas(Canvas& dst, const Canvas& src, const Transform2D& xf, const Color& modulate,
                   CanvasFilter filter) {
    dst.set_modulate(modulate);
    for (const CanvasCommand& c : src.commands()) {
        // The command's own transform acts first, then xf: a command moved by 5 under an xf that
        // scales by 2 lands at 10. Clip rects are pushed under this transform too.
        dst.set_transform(xf * c.transform);
        CanvasFilter f = c.filter == CanvasFilter::Inherit ? filter : c.filter;
        switch (c.type) {
        case CanvasCommandType::Rect:
            dst.draw_rect(c.rect, c.color);
            break;
        case CanvasCommandType::RectOutline:
            dst.draw_rect_outline(c.rect, c.color, c.width);
            break;
        case CanvasCommandType::Line:
            // Both end points are indexed below, so a line with fewer than two points is dropped.
            if (c.points.size() >= 2)
                dst.draw_line(c.points[0], c.points[1], c.color, c.width, c.antialiased);
            break;
        case CanvasCommandType::Polyline:
            dst.draw_polyline(c.points, c.color, c.width, c.antialiased, c.closed);
            break;
        case CanvasCommandType::Circle:
            dst.draw_circle(c.center, c.radius, c.color, c.antialiased);
            break;
        case CanvasCommandType::Arc:
            dst.draw_arc(c.center, c.radius, c.start_angle, c.end_angle, c.point_count, c.color, c.width,
                         c.antialiased);
            break;
        case CanvasCommandType::Polygon:
            // Without per-point colours, the single command colour goes in as a span of one
            // element.
            if (c.colors.empty()) {
                dst.draw_polygon(c.points, std::span<const Color>(&c.color, 1), c.uvs, c.texture);
            } else {
                dst.draw_polygon(c.points, c.colors, c.uvs, c.texture);
            }
            break;
        case CanvasCommandType::Quads:
            dst.draw_quads(c.points, c.color);
            break;
        case CanvasCommandType::TextureRect:
            dst.draw_texture_rect(c.texture, c.rect, c.color, c.uv_rect, f);
            break;
        case CanvasCommandType::Glyphs:
            dst.draw_glyphs(c.texture, c.glyphs, c.color, f);
            break;
        case CanvasCommandType::GradientRect:
            dst.draw_gradient_rect(c.rect, c.stops);
            break;
        case CanvasCommandType::ShaderRect:
            if (c.full_screen)
                dst.draw_fullscreen_shader(c.material, c.color);
            else
                dst.draw_shader_rect(c.rect, c.material, c.color, c.texture);
            break;
        case CanvasCommandType::PushClip:
            dst.push_clip(c.rect);
            break;
        case CanvasCommandType::PopClip:
            dst.pop_clip();
            break;
        }
    }
    // Back to white, so that what is drawn into dst afterwards is not tinted by this item's
    // modulate.
    dst.set_modulate({1, 1, 1, 1});
}

} // namespace engine

// Replays a recorded Canvas into another under a transform and a modulate: how the Gui stacks each
// item's own recording into its layer's canvas. The render Canvas records only through its draw
// calls, so this goes through them too; commands keep their order.
#pragma once

#include "engine/render/canvas.h"

namespace engine {

// Every command of src, with transform = xf * its own and colours multiplied by modulate.
// Textured commands that sample as Inherit take `filter`.
void append_canvas(Canvas& dst, const Canvas& src, const Transform2D& xf, const Color& modulate,
                   CanvasFilter filter = CanvasFilter::Inherit);

} // namespace engine

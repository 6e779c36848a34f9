// A counter of look changes that reach every drawn item: a theme edited, fallback fonts set, the
// content scale changed. Items recorded under an older value redraw on the next frame.
#pragma once

#include <cstdint>

namespace engine {

uint64_t style_generation();
void bump_style_generation();

} // namespace engine

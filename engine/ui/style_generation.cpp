/*
 * Keeps two counters that start at 1 and go up by one per bump; a style bump raises both, a layout
 * bump only its own.
 */
#include "engine/ui/style_generation.h"

#include "engine/ui/control.h"

namespace engine {

namespace {
uint64_t g_style_generation = 1;
uint64_t g_layout_generation = 1;
} // namespace

uint64_t style_generation() {
    return g_style_generation;
}

void bump_style_generation() {
    ++g_style_generation;
    ++g_layout_generation; // looks change sizes too
}

uint64_t layout_generation() {
    return g_layout_generation;
}
void bump_layout_generation() {
    ++g_layout_generation;
}

} // namespace engine

/*
 * Setters write into the same Desc that the getters read, so a change shows at the next query;
 * vibrate keeps only the latest arguments.
 */
#include "engine/os/headless_os.h"

namespace engine {

bool HeadlessOs::set_fullscreen(bool on) {
    _d.fullscreen = on;
    return true;
}

bool HeadlessOs::set_vsync(bool on) {
    _d.vsync = on;
    return true;
}

bool HeadlessOs::set_clipboard_text(std::string_view text) {
    _d.clipboard = std::string(text);
    return true;
}

void HeadlessOs::vibrate(int duration_ms, float amplitude) {
    ++_vibrations;
    _last_ms = duration_ms;
    _last_amplitude = amplitude;
}

} // namespace engine

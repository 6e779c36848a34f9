/*
 * Answers the engine's display, window, GL and clipboard queries by asking SDL afresh on each
 * call. The only state kept is the window pointer and the last v-sync wish. Display, GL and
 * clipboard calls check video_up() first, GL calls also need a current context, and window calls
 * test the pointer; a failed check gives zero, empty, false or, for v-sync, the wish.
 */
#include "engine/os/sdl_os.h"

#include "engine/core/log.h"

#include <SDL.h>

namespace engine {

namespace {

constexpr unsigned GL_RENDERER_ENUM = 0x1F01; // glGetString(GL_RENDERER), without a GL header

class SdlOs final : public OsBackend {
public:
    explicit SdlOs(SDL_Window* window) : _window(window) {}

    const char* name() const override { return "sdl"; }

    glm::ivec2 screen_size() const override {
        SDL_DisplayMode mode{};
        if (!video_up() || SDL_GetDesktopDisplayMode(display(), &mode) != 0) return {0, 0};
        return {mode.w, mode.h};
    }

    float screen_dpi() const override {
        float ddpi = 0, hdpi = 0, vdpi = 0;
        if (!video_up() || SDL_GetDisplayDPI(display(), &ddpi, &hdpi, &vdpi) != 0) return 0;
        // The vertical value wins and the diagonal one stands in when it is missing: vdpi 0 with
        // ddpi 96 gives 96.
        return vdpi > 0 ? vdpi : ddpi > 0 ? ddpi : 0;
    }

    float refresh_rate() const override {
        SDL_DisplayMode mode{};
        if (!video_up()) return 0;
        int got =
            _window ? SDL_GetWindowDisplayMode(_window, &mode) : SDL_GetCurrentDisplayMode(display(), &mode);
        if (got != 0 || mode.refresh_rate <= 0) {
            // A window's mode can be unavailable or carry rate 0, which SDL uses for unspecified,
            // so the display's current mode is asked before giving up.
            if (SDL_GetCurrentDisplayMode(display(), &mode) != 0) return 0;
        }
        return mode.refresh_rate > 0 ? float(mode.refresh_rate) : 0;
    }

    std::string adapter_name() const override {
        if (!video_up() || !SDL_GL_GetCurrentContext()) return {};
        using GetString = const unsigned char* (*)(unsigned);
        // Looked up at run time, so no GL header or direct GL link is needed here; a failed lookup
        // ends as an empty name.
        auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
        const unsigned char* s = get ? get(GL_RENDERER_ENUM) : nullptr;
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
    }

    bool has_window() const override { return _window != nullptr; }

    glm::ivec2 window_size() const override {
        if (!_window) return {0, 0};
        int w = 0, h = 0;
        // Pixels differ from window units on high-DPI displays: an 800x600 window at scale 2 gives
        // 1600x1200.
        SDL_GetWindowSizeInPixels(_window, &w, &h);
        return {w, h};
    }

    bool window_has_focus() const override {
        return _window && (SDL_GetWindowFlags(_window) & SDL_WINDOW_INPUT_FOCUS) != 0;
    }

    bool is_fullscreen() const override {
        // SDL_WINDOW_FULLSCREEN_DESKTOP contains this bit, so the mode chosen by set_fullscreen is
        // recognised too.
        return _window && (SDL_GetWindowFlags(_window) & SDL_WINDOW_FULLSCREEN) != 0;
    }

    bool set_fullscreen(bool on) override {
        if (!_window) return false;
        if (SDL_SetWindowFullscreen(_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
            log_warn("cannot switch {} fullscreen: {}", on ? "to" : "out of", SDL_GetError());
            return false;
        }
        return true;
    }

    bool vsync() const override {
        // SDL reports adaptive v-sync as -1, so testing against 0 counts it as on.
        if (video_up() && SDL_GL_GetCurrentContext()) return SDL_GL_GetSwapInterval() != 0;
        return _vsync_wish;
    }

    bool set_vsync(bool on) override {
        // Stored before the context check, so the wish survives the early return and vsync() can
        // report it.
        _vsync_wish = on;
        if (!video_up() || !SDL_GL_GetCurrentContext()) return false;
        return SDL_GL_SetSwapInterval(on ? 1 : 0) == 0;
    }

    std::string clipboard_text() const override {
        if (!video_up()) return {};
        char* text = SDL_GetClipboardText(); // "" (allocated) when empty or unavailable
        if (!text) return {};
        std::string out(text);
        // SDL allocated the buffer, so it goes back through SDL_free once copied.
        SDL_free(text);
        return out;
    }

    bool set_clipboard_text(std::string_view text) override {
        if (!video_up()) return false;
        // SDL takes a C string: text past an embedded NUL cannot reach the clipboard.
        std::string copy(text.substr(0, text.find('\0')));
        // Without a NUL, find gives npos and the whole text is copied; the copy also supplies the
        // terminator a string_view may lack.
        return SDL_SetClipboardText(copy.c_str()) == 0;
    }

    bool has_touchscreen() const override { return SDL_GetNumTouchDevices() > 0; }

    void vibrate(int, float) override {} // desktops have nothing to vibrate

private:
    static bool video_up() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }
    int display() const {
        int i = _window ? SDL_GetWindowDisplayIndex(_window) : 0;
        // SDL returns a negative index on failure; the first display is used then.
        return i >= 0 ? i : 0;
    }

    SDL_Window* _window;
    bool _vsync_wish = true;
};

} // namespace

// The cast checks nothing, so the pointer must really be an SDL_Window* or null.
std::unique_ptr<OsBackend> create_sdl_os(void* sdl_window) {
    return std::make_unique<SdlOs>(static_cast<SDL_Window*>(sdl_window));
}

} // namespace engine

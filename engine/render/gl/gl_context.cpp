/*
 * Brings up SDL video, a window and an OpenGL context, and wraps the pair for the renderer.
 * GlContext::create runs in a fixed order: the video driver, the GL attributes, the window, the
 * context, and last a check of the version really obtained. Each failing step returns null and
 * puts its reason in the optional error string. The other methods pass the stored window or
 * context to SDL, or query GL itself, and those GL queries need this context to be current.
 */
#include "engine/render/gl_context.h"

#include "engine/core/log.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#include <epoxy/gl.h>
#include <string_view>

namespace engine {

namespace {

// A variable that is set but empty counts as not set, so DISPLAY="" is treated like no DISPLAY at
// all.
bool env_set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// SDL falls back to these when no display answers: they run, but show nothing.
bool shows_nothing(const char* driver) {
    const std::string_view d = driver ? driver : "";
    return d == "offscreen" || d == "dummy" || d == "evdev";
}

// Starts SDL's video. A visible window that nobody chose a driver for must reach a real display:
// without a display server only the console's own driver can show one, and probing the others
// just prints their complaints.
bool start_video(bool visible, std::string& why) {
    // Video that is already running keeps its driver, so the choice below only matters for the
    // first start.
    if (SDL_WasInit(SDL_INIT_VIDEO) & SDL_INIT_VIDEO) return true;
    const bool no_server = !env_set("DISPLAY") && !env_set("WAYLAND_DISPLAY");
    if (visible && !env_set("SDL_VIDEODRIVER") && no_server) {
        // The hint is in force only during this one initialisation; resetting it afterwards keeps
        // the forced driver from affecting a later start.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "KMSDRM");
        const bool up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        if (!up) why = "no display (DISPLAY and WAYLAND_DISPLAY are not set)";
        return up;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = std::string("SDL video: ") + SDL_GetError();
        return false;
    }
    return true;
}

} // namespace

// The caller owns the result. A null error pointer is allowed and simply drops the message.
std::unique_ptr<GlContext> GlContext::create(const GlContextDesc& desc, std::string* error) {
    auto fail = [error](std::string msg) -> std::unique_ptr<GlContext> {
        if (error) *error = std::move(msg);
        return nullptr;
    };
    std::string why;
    if (!start_video(desc.visible, why)) return fail(why);
    // A driver named in SDL_VIDEODRIVER is accepted even if it shows nothing, and so is one for a
    // hidden window. Only a visible window with an automatically picked driver is refused.
    if (desc.visible && !env_set("SDL_VIDEODRIVER") && shows_nothing(SDL_GetCurrentVideoDriver())) {
        // The message is built before video is shut down, because the driver name is only
        // available while it runs.
        why = std::string("no display to show a window on (only SDL's ") + SDL_GetCurrentVideoDriver() +
              " driver started)";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail(why);
    }

    // SDL keeps these attributes globally, so values from an earlier call, such as multisampling,
    // would leak into this window. They must all be set before SDL_CreateWindow, which may choose
    // the pixel format from them.
    SDL_GL_ResetAttributes();
    if (desc.profile == GlProfile::Mobile) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    if (desc.msaa_samples > 1) {
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, desc.msaa_samples);
    }

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= desc.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    if (desc.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (desc.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* win = SDL_CreateWindow(desc.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       desc.width, desc.height, flags);
    if (!win) return fail(std::string("SDL window: ") + SDL_GetError());
    SDL_GLContext ctx = SDL_GL_CreateContext(win);
    if (!ctx) {
        // The error text is copied before the window is destroyed, as a further SDL call could
        // replace it.
        std::string msg = std::string("GL context: ") + SDL_GetError();
        SDL_DestroyWindow(win);
        return fail(msg);
    }
    // The vsync setting, the version queries and the GL strings below all act on the current
    // context.
    SDL_GL_MakeCurrent(win, ctx);
    std::unique_ptr<GlContext> out(new GlContext());
    out->_window = win;
    out->_context = ctx;
    out->_profile = desc.profile;
    out->set_vsync(desc.vsync);
    // A context that reports a lower version than asked for is no use to the renderer.
    const int ver = epoxy_gl_version();
    // Epoxy reports 3.3 as 33 and 3.0 as 30. On failure the message is composed first, then out
    // goes out of scope and its destructor frees both context and window.
    if ((desc.profile == GlProfile::Desktop && (epoxy_is_desktop_gl() == 0 || ver < 33)) ||
        (desc.profile == GlProfile::Mobile && (epoxy_is_desktop_gl() != 0 || ver < 30)))
        return fail("GL context: version too low (" + out->version_string() + ")");
    log_info("gl: {}", out->version_string());
    return out;
}

// The context goes before the window it was created for.
GlContext::~GlContext() {
    if (_context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_context));
    if (_window) SDL_DestroyWindow(static_cast<SDL_Window*>(_window));
}

// The size is in pixels, not window units: with high DPI allowed, a 1280x720 window at scale 2 can
// give 2560x1440.
glm::ivec2 GlContext::drawable_size() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(_window), &w, &h);
    return {w, h};
}

void GlContext::make_current() {
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(_window), _context);
}
void GlContext::swap_buffers() {
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(_window));
}
// Returns false when the driver refuses the interval; create ignores that and carries on.
bool GlContext::set_vsync(bool on) {
    return SDL_GL_SetSwapInterval(on ? 1 : 0) == 0;
}

void GlContext::set_fullscreen(bool on) {
    SDL_SetWindowFullscreen(static_cast<SDL_Window*>(_window), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

bool GlContext::is_fullscreen() const {
    // SDL's desktop fullscreen value includes the SDL_WINDOW_FULLSCREEN bit, so this test also
    // recognises the mode that set_fullscreen uses.
    return (SDL_GetWindowFlags(static_cast<SDL_Window*>(_window)) & SDL_WINDOW_FULLSCREEN) != 0;
}

void GlContext::set_title(const std::string& title) {
    SDL_SetWindowTitle(static_cast<SDL_Window*>(_window), title.c_str());
}

std::string GlContext::version_string() const {
    const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return std::string(v ? v : "?") + " / " + (r ? r : "?");
}

// Reading an error clears it, so a second call reports only what happened since. An empty string
// means no error was pending.
std::string GlContext::take_errors() {
    std::string out;
    // GL keeps one flag per kind of error; a lost context can report the same one forever.
    for (int i = 0; i < 16; ++i) {
        const GLenum e = glGetError();
        if (e == GL_NO_ERROR) break;
        const char* name = e == GL_INVALID_ENUM                    ? "GL_INVALID_ENUM"
                           : e == GL_INVALID_VALUE                 ? "GL_INVALID_VALUE"
                           : e == GL_INVALID_OPERATION             ? "GL_INVALID_OPERATION"
                           : e == GL_INVALID_FRAMEBUFFER_OPERATION ? "GL_INVALID_FRAMEBUFFER_OPERATION"
                           : e == GL_OUT_OF_MEMORY                 ? "GL_OUT_OF_MEMORY"
                                                                   : nullptr;
        // Holds the code of an error without a name above, for example 0x0507 as "GL error
        // 0x0507". Even eight hex digits fit in the 24 bytes.
        char other[24];
        std::snprintf(other, sizeof other, "GL error 0x%04x", unsigned(e));
        if (!out.empty()) out += ", ";
        out += name ? name : other;
    }
    return out;
}

} // namespace engine

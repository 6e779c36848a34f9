/*
 * Owns the window and its GL context and drives the frame loop. Opening creates the context,
 * installs the OS backend for its window and makes this App the current one; closing undoes that.
 * Each iteration feeds translated SDL events to the input system, steps the scene tree, updates
 * audio, then draws and presents through optional callbacks. The run loop repeats this with a
 * measured, clamped time step and lets the pacer wait between frames until the tree asks to quit.
 */
#include "engine/app/app.h"

#include "engine/audio/audio_server.h"
#include "engine/core/input_event.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/input/sdl_input.h"
#include "engine/os/os.h"
#include "engine/os/sdl_os.h"
#include "engine/render/gl_context.h"
#include "engine/scene/scene_tree.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <vector>

namespace engine {

namespace {
App*& current_app() {
    static App* a = nullptr;
    return a;
}
} // namespace

struct App::Impl {
    std::unique_ptr<GlContext> context;
    SDL_Window* window = nullptr;
    uint64_t last_usec = 0;
    SdlEventTranslator translator;
    std::vector<InputEvent> events;
};

App::App() : _impl(std::make_unique<Impl>()) {}
App::~App() {
    close();
}

App* App::current() {
    return current_app();
}

// Closes whatever was open first, so a second call replaces the window. The new config is stored
// before the context is made and stays stored on failure, when drawable_size() reports its size.
bool App::open(const AppConfig& config, std::string* error_out) {
    close();
    _config = config;
    GlContextDesc desc;
    desc.width = config.size.x;
    desc.height = config.size.y;
    desc.visible = !config.hidden;
    desc.vsync = config.vsync;
    desc.profile = config.profile;
    desc.title = config.title;
    std::string error;
    _impl->context = GlContext::create(desc, &error);
    if (!_impl->context) {
        if (error_out)
            *error_out = error;
        else
            log_error("cannot open a window with a {} context: {}",
                      config.profile == GlProfile::Mobile ? "GLES 3.0" : "GL 3.3", error);
        return false;
    }
    _impl->window = static_cast<SDL_Window*>(_impl->context->sdl_window());
    SDL_InitSubSystem(SDL_INIT_EVENTS);
    // The window and backend must be in place before set_vsync(), which only reaches the OS when a
    // window is set.
    set_os_backend(create_sdl_os(_impl->window));
    set_vsync(config.vsync);
    int ww = 0, wh = 0;
    SDL_GetWindowSize(_impl->window, &ww, &wh);
    _impl->translator.set_window_size({ww, wh});
    _impl->last_usec = _pacer.now();
    current_app() = this;
    return true;
}

void App::close() {
    if (!_impl->context) return;
    // The backend was built around this window, so it is removed before the context that supplied
    // the window goes.
    set_os_backend(nullptr);
    _impl->window = nullptr;
    _impl->context.reset();
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    // Another App may have opened since and become current; closing this one must not clear it.
    if (current_app() == this) current_app() = nullptr;
}

bool App::is_open() const {
    return _impl->context != nullptr;
}

void* App::native_window() const {
    return _impl->window;
}

void App::set_vsync(bool on) {
    _config.vsync = on;
    if (_impl->window) os().set_vsync(on);
}

void App::set_fullscreen(bool on) {
    if (_impl->window) os().set_fullscreen(on);
}

bool App::is_fullscreen() const {
    return _impl->window && os().is_fullscreen();
}

glm::ivec2 App::drawable_size() const {
    return _impl->context ? _impl->context->drawable_size() : _config.size;
}

// Reads the framebuffer bound for reading into tightly packed RGBA, top row first; returns false
// without a window and leaves both outputs untouched.
bool App::read_pixels(std::vector<unsigned char>& rgba, glm::ivec2& size) const {
    if (!_impl->window) return false;
    size = drawable_size();
    rgba.assign(size_t(size.x) * size.y * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL rows run bottom-up.
    size_t row = size_t(size.x) * 4;
    std::vector<unsigned char> tmp(row);
    // Swaps rows from the outside in. With 5 rows, 0 swaps with 4 and 1 with 3, while the middle
    // row stays.
    for (int y = 0; y < size.y / 2; ++y) {
        unsigned char* a = rgba.data() + size_t(y) * row;
        unsigned char* b = rgba.data() + size_t(size.y - 1 - y) * row;
        std::copy(a, a + row, tmp.data());
        std::copy(b, b + row, a);
        std::copy(tmp.data(), tmp.data() + row, b);
    }
    return true;
}

void App::_poll_events(SceneTree& tree) {
    SDL_Event e;
    Input* input = Input::current();
    while (SDL_PollEvent(&e)) {
        _impl->events.clear();
        _impl->translator.translate(&e, _impl->events);
        for (InputEvent& ev : _impl->events) {
            if (ev.type == InputEventType::Notification && ev.notification == Notification::CloseRequest &&
                _config.auto_accept_quit)
                tree.quit(0);
            // Updated at once, so later events in the same batch are translated against the new
            // size.
            if (ev.type == InputEventType::Notification && ev.notification == Notification::Resized)
                _impl->translator.set_window_size(ev.size);
            // A false return keeps the event from the input system and the tree, but the quit and
            // resize handling above has already happened.
            if (on_event && !on_event(ev)) continue;
            // Input adds its emulated twins (mouse from touch and back) and queues both.
            if (input)
                input->parse_input_event(ev);
            else
                tree.push_input(std::move(ev));
        }
    }
}

void App::iterate(SceneTree& tree, double frame_dt) {
    _poll_events(tree);
    tree.step(frame_dt);
    // Hands this frame's voice commands to the mixer and delivers its finished signals.
    if (AudioServer* audio = AudioServer::current()) audio->update();
    if (_impl->window) {
        glm::ivec2 size = drawable_size();
        if (on_draw) {
            on_draw(tree, size);
        } else {
            glViewport(0, 0, size.x, size.y);
            glClearColor(0.02f, 0.02f, 0.03f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
    }
    // A present callback replaces the buffer swap rather than adding to it.
    if (on_present)
        on_present();
    else if (_impl->context)
        _impl->context->swap_buffers();
}

FramePacing App::_pacing() const {
    // A positive cap in the config wins over max_fps(); zero or less falls back to it.
    return {.fps_cap = _config.fps_cap > 0 ? _config.fps_cap : max_fps(),
            .vsync = _config.vsync,
            .unlimited = _config.unlimited,
            .refresh_hz = os().refresh_rate()};
}

int App::run(SceneTree& tree) {
    // Restarts the clock so that time spent between open() and here does not count in the first
    // step.
    _impl->last_usec = _pacer.now();
    while (!tree.is_quit_requested()) {
        const uint64_t start = _pacer.now();
        // A long stall (a debugger, a dragged window) must not turn into a burst of catch-up.
        double dt = std::min(double(start - _impl->last_usec) * 1e-6, 0.25);
        // Steps run from start to start, so the pacer's wait is included: 16667 microseconds apart
        // gives about 0.0167 s, and a 2 s stall gives 0.25.
        _impl->last_usec = start;
        iterate(tree, dt);
        _pacer.wait(start, _pacing());
    }
    return tree.exit_code();
}

} // namespace engine

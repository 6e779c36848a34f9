#include "engine/app/app.h"

#include <epoxy/gl.h>

#include <SDL.h>

#include <chrono>
#include <thread>
#include <vector>

#include "engine/audio/audio_server.h"
#include "engine/core/input_event.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/input/sdl_input.h"
#include "engine/os/os.h"
#include "engine/os/sdl_os.h"
#include "engine/scene/scene_tree.h"

namespace engine {

namespace {
App*& current_app() {
    static App* a = nullptr;
    return a;
}
} // namespace

struct App::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    uint64_t last_usec = 0;
    SdlEventTranslator translator;
    std::vector<InputEvent> events;
};

App::App() : _impl(std::make_unique<Impl>()) {}
App::~App() { close(); }

App* App::current() { return current_app(); }

bool App::open(const AppConfig& config) {
    close();
    _config = config;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        log_error("cannot start the video system: {}", SDL_GetError());
        return false;
    }
    if (config.profile == RenderProfile::Mobile) {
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
    uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (config.hidden) flags |= SDL_WINDOW_HIDDEN;
    _impl->window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     config.size.x, config.size.y, flags);
    if (!_impl->window) {
        log_error("cannot open a window: {}", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    _impl->gl = SDL_GL_CreateContext(_impl->window);
    if (!_impl->gl) {
        log_error("cannot create a {} context: {}", config.profile == RenderProfile::Mobile ? "GLES 3.0" : "GL 3.3",
                  SDL_GetError());
        SDL_DestroyWindow(_impl->window);
        _impl->window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    SDL_GL_MakeCurrent(_impl->window, _impl->gl);
    set_os_backend(create_sdl_os(_impl->window));
    set_vsync(config.vsync);
    int ww = 0, wh = 0;
    SDL_GetWindowSize(_impl->window, &ww, &wh);
    _impl->translator.set_window_size({ww, wh});
    log_info("{} on {}", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
             reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    _impl->last_usec = ticks_usec();
    current_app() = this;
    return true;
}

void App::close() {
    if (!_impl->window) return;
    set_os_backend(nullptr);
    SDL_GL_DeleteContext(_impl->gl);
    SDL_DestroyWindow(_impl->window);
    _impl->gl = nullptr;
    _impl->window = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    if (current_app() == this) current_app() = nullptr;
}

bool App::is_open() const { return _impl->window != nullptr; }

void* App::native_window() const { return _impl->window; }

void App::set_vsync(bool on) {
    _config.vsync = on;
    if (_impl->window) os().set_vsync(on);
}

void App::set_fullscreen(bool on) {
    if (_impl->window) os().set_fullscreen(on);
}

bool App::is_fullscreen() const { return _impl->window && os().is_fullscreen(); }

glm::ivec2 App::drawable_size() const {
    if (!_impl->window) return _config.size;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(_impl->window, &w, &h);
    return {w, h};
}

bool App::read_pixels(std::vector<unsigned char>& rgba, glm::ivec2& size) const {
    if (!_impl->window) return false;
    size = drawable_size();
    rgba.assign(size_t(size.x) * size.y * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL rows run bottom-up.
    size_t row = size_t(size.x) * 4;
    std::vector<unsigned char> tmp(row);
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
            if (ev.type == InputEventType::Notification && ev.notification == Notification::Resized)
                _impl->translator.set_window_size(ev.size);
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
    if (!_impl->window) return;
    glm::ivec2 size = drawable_size();
    if (on_draw) {
        on_draw(tree, size);
    } else {
        glViewport(0, 0, size.x, size.y);
        glClearColor(0.02f, 0.02f, 0.03f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    SDL_GL_SwapWindow(_impl->window);
}

int App::run(SceneTree& tree) {
    _impl->last_usec = ticks_usec();
    while (!tree.is_quit_requested()) {
        uint64_t now = ticks_usec();
        // A long stall (a debugger, a dragged window) must not turn into a burst of catch-up.
        double dt = std::min(double(now - _impl->last_usec) * 1e-6, 0.25);
        _impl->last_usec = now;
        iterate(tree, dt);
        int cap = _config.fps_cap > 0 ? _config.fps_cap : max_fps();
        if (cap > 0) {
            uint64_t frame_usec = 1000000 / uint64_t(cap);
            uint64_t spent = ticks_usec() - now;
            if (spent < frame_usec) std::this_thread::sleep_for(std::chrono::microseconds(frame_usec - spent));
        }
    }
    return tree.exit_code();
}

} // namespace engine

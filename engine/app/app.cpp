#include "engine/app/app.h"

#include <epoxy/gl.h>

#include <SDL.h>

#include <chrono>
#include <thread>
#include <vector>

#include "engine/core/input_event.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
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
    bool fullscreen = false;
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
    set_vsync(config.vsync);
    log_info("{} on {}", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
             reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    _impl->last_usec = ticks_usec();
    current_app() = this;
    return true;
}

void App::close() {
    if (!_impl->window) return;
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
    if (_impl->window) SDL_GL_SetSwapInterval(on ? 1 : 0);
}

void App::set_fullscreen(bool on) {
    if (!_impl->window) return;
    if (SDL_SetWindowFullscreen(_impl->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) _impl->fullscreen = on;
}

bool App::is_fullscreen() const { return _impl->fullscreen; }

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
    while (SDL_PollEvent(&e)) {
        InputEvent ev;
        bool have = false;
        switch (e.type) {
        case SDL_QUIT:
            ev = InputEvent::notify(Notification::CloseRequest);
            have = true;
            if (_config.auto_accept_quit) tree.quit(0);
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                ev = InputEvent::notify(Notification::Resized, {e.window.data1, e.window.data2});
                have = true;
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                ev = InputEvent::notify(Notification::FocusOut);
                have = true;
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                ev = InputEvent::notify(Notification::FocusIn);
                have = true;
            }
            break;
        default: break;
        }
        if (have && (!on_event || on_event(ev))) tree.push_input(std::move(ev));
    }
}

void App::iterate(SceneTree& tree, double frame_dt) {
    _poll_events(tree);
    tree.step(frame_dt);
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
        if (_config.fps_cap > 0) {
            uint64_t frame_usec = 1000000 / uint64_t(_config.fps_cap);
            uint64_t spent = ticks_usec() - now;
            if (spent < frame_usec) std::this_thread::sleep_for(std::chrono::microseconds(frame_usec - spent));
        }
    }
    return tree.exit_code();
}

} // namespace engine

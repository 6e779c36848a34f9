// GlContext: an SDL2 window with an OpenGL context, for the app, the tests and the tools.
//
// Profiles: Desktop is OpenGL 3.3 core; Mobile is OpenGL ES 3.0. Both run under Xvfb (Mesa) and,
// with SDL_VIDEODRIVER=offscreen, through EGL with no X server. A hidden window is enough for
// off-screen rendering and screenshots.
//
// create() returns nullptr (with the reason in *error) when no display or context can be had; tests
// skip then. A visible window needs a real display unless SDL_VIDEODRIVER names a driver: SDL's
// invisible fallbacks (offscreen, dummy) serve hidden windows only. One context may exist at a time per
// thread; it is current after create().
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>

namespace engine {

enum class GlProfile : uint8_t {
    Desktop, // OpenGL 3.3 core
    Mobile,  // OpenGL ES 3.0
};

struct GlContextDesc {
    int width = 1280;
    int height = 720;
    bool visible = true;
    bool resizable = true;
    bool vsync = false;
    bool fullscreen = false;
    GlProfile profile = GlProfile::Desktop;
    int msaa_samples = 0; // of the window's own framebuffer; the renderer does its own MSAA
    std::string title = "ORVEL";
};

class GlContext {
public:
    static std::unique_ptr<GlContext> create(const GlContextDesc& desc, std::string* error = nullptr);
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    GlProfile profile() const { return _profile; }
    // Size of the window's drawable in pixels.
    glm::ivec2 drawable_size() const;
    void make_current();
    void swap_buffers();
    bool set_vsync(bool on);
    void set_fullscreen(bool on);
    bool is_fullscreen() const;
    void set_title(const std::string& title);
    // The SDL_Window* (as void*, so this header stays free of SDL) for input and the app loop.
    void* sdl_window() const { return _window; }
    // "OpenGL ES 3.2 Mesa ..." and friends, for logs.
    std::string version_string() const;
    // The GL errors raised since the last call, by name ("GL_INVALID_ENUM, GL_OUT_OF_MEMORY"); empty
    // when there were none. Benchmarks and tools call it after their frames.
    std::string take_errors();

private:
    GlContext() = default;
    void* _window = nullptr;
    void* _context = nullptr;
    GlProfile _profile = GlProfile::Desktop;
};

} // namespace engine

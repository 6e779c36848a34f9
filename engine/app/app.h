// App: the window, the GL context and the main loop that drives a SceneTree.
//
// One iteration per drawn image: poll window events into the tree's input queue, step the tree
// (physics ticks, display update, flush), draw, present, then wait as the frame pacing says
// (frame_pacer.h: the rate cap, or one image per display refresh with v-sync on).
// Everything else (the renderer, audio, the interface) plugs in through the hooks below, so this
// module stays the only one that knows how the frame is assembled.
#pragma once

#include "engine/app/frame_pacer.h"
#include "engine/render/gl_context.h"

#include <functional>
#include <glm/vec2.hpp>
#include <memory>
#include <string>

namespace engine {

class SceneTree;
struct InputEvent;

struct AppConfig {
    std::string title = "ORVEL";
    glm::ivec2 size{1280, 720};             // window size in pixels
    GlProfile profile = GlProfile::Desktop; // OpenGL 3.3 core or OpenGL ES 3.0
    bool vsync = true;
    bool hidden = false;          // no visible window (tools, tests)
    bool auto_accept_quit = true; // closing the window ends the loop
    int fps_cap = 0;              // 0 = uncapped
    bool unlimited = false;       // no wait of the loop's own for the display's refresh
};

class App {
public:
    App();
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Opens the window and the GL context; false when that is impossible, with the reason in
    // *error, or logged when error is null.
    bool open(const AppConfig& config, std::string* error = nullptr);
    void close();
    bool is_open() const;

    // Runs until the tree asks to quit or the window closes. Returns the tree's exit code.
    int run(SceneTree& tree);
    // One iteration of the loop with a given frame time (tools and tests drive frames themselves).
    void iterate(SceneTree& tree, double frame_dt);

    // Draw hook, called after the tree stepped, with the GL context current. Default: clear.
    std::function<void(SceneTree&, glm::ivec2 drawable_size)> on_draw;
    // Every translated window event goes through here before it reaches the tree (return false to
    // drop it). Default: forward everything.
    std::function<bool(InputEvent&)> on_event;
    // Replaces the buffer swap that ends each iteration (tests pace a loop without a window).
    // Default: swap the window's buffers.
    std::function<void()> on_present;
    // The clock and sleep of run() (tests: a fake clock). Default: the real ones.
    void set_frame_clock(FrameClock clock) { _pacer = FramePacer(std::move(clock)); }

    void set_fps_cap(int fps) { _config.fps_cap = fps; }
    // V-sync as the player wants it: the swap interval, and the loop's own wait where the swap does
    // not wait for the display.
    void set_vsync(bool on);
    void set_unlimited(bool on) { _config.unlimited = on; }
    void set_fullscreen(bool on);
    bool is_fullscreen() const;
    glm::ivec2 drawable_size() const;
    const AppConfig& config() const { return _config; }
    GlProfile profile() const { return _config.profile; }
    // The SDL window as an opaque pointer, for modules that talk to SDL themselves (input, os).
    void* native_window() const;
    // Saves the front buffer's last frame as PNG-ready RGBA rows (top row first).
    bool read_pixels(std::vector<unsigned char>& rgba, glm::ivec2& size) const;

    // The app that is open, or nullptr.
    static App* current();

private:
    void _poll_events(SceneTree& tree);
    FramePacing _pacing() const;
    struct Impl;
    std::unique_ptr<Impl> _impl;
    AppConfig _config;
    FramePacer _pacer;
};

} // namespace engine

// Shared set-up for tests that need a GL context: a hidden window, or a skip when none can be made.
#pragma once

#include "engine/render/gl_context.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace render_test {

// Without an X display SDL's offscreen driver still gives a context through EGL.
inline void prefer_offscreen_without_display() {
    const char* display = std::getenv("DISPLAY");
    if ((!display || !*display) && !std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
}

struct GlFixture {
    std::unique_ptr<engine::GlContext> context;
    std::unique_ptr<engine::Renderer> renderer;
    std::string error;

    bool open(engine::GlProfile profile, int w, int h) {
        prefer_offscreen_without_display();
        engine::GlContextDesc d;
        d.width = w;
        d.height = h;
        d.visible = false;
        d.profile = profile;
        context = engine::GlContext::create(d, &error);
        if (!context) return false;
        renderer = engine::Renderer::create_gl(profile);
        if (!renderer) {
            error = "renderer";
            return false;
        }
        renderer->set_window_size(context->drawable_size());
        return true;
    }
};

inline const char* profile_name(engine::GlProfile p) {
    return p == engine::GlProfile::Mobile ? "mobile" : "desktop";
}

inline std::string output_path(const std::string& name) {
    return std::string(ORVEL_TEST_OUTPUT_DIR) + "/" + name;
}

struct Rgb {
    float r, g, b;
};

// Average colour of a (2r+1)^2 block, 0..1.
inline Rgb sample(const engine::Image& img, int x, int y, int r = 2) {
    Rgb acc{0, 0, 0};
    int n = 0;
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            engine::Color c = img.get_pixel(x + dx, y + dy);
            acc.r += c.r;
            acc.g += c.g;
            acc.b += c.b;
            ++n;
        }
    return {acc.r / float(n), acc.g / float(n), acc.b / float(n)};
}

inline float luma(const Rgb& c) {
    return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
}

} // namespace render_test

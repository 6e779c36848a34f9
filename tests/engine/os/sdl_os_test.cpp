// The SDL backend against a real window. Needs a display: test.sh starts Xvfb when there is none;
// without one these tests skip.
#include "engine/core/log.h"
#include "engine/os/os.h"
#include "engine/os/sdl_os.h"

#include <SDL.h>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace engine;

namespace {

// A skip in SetUp leaves out the test body but TearDown still runs, so window and context start as
// null and are checked there before release.
class SdlOsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no display";
        if (SDL_Init(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no video: " << SDL_GetError();
        // SDL applies the GL attributes when it creates the window and the context, so they have
        // to be set before both.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        window = SDL_CreateWindow("os test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640, 360,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window) GTEST_SKIP() << "no window: " << SDL_GetError();
    }
    void TearDown() override {
        // The backend was given this window, so it is dropped before the window is destroyed. The
        // context goes before its window for the same reason.
        set_os_backend(nullptr);
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        // No SDL_Quit: an unloaded GL driver's own leaks could no longer be told apart from ours.
    }
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

} // namespace

TEST_F(SdlOsTest, WindowAndDisplayQueries) {
    set_os_backend(create_sdl_os(window));
    EXPECT_STREQ(os().name(), "sdl");
    EXPECT_TRUE(os().has_window());
    EXPECT_EQ(os().window_size(), glm::ivec2(640, 360));
    glm::ivec2 screen = os().screen_size();
    EXPECT_GT(screen.x, 0);
    EXPECT_GT(screen.y, 0);
    // Zero is accepted here and for the DPI, since it stands for "unknown" and a virtual display
    // may report neither.
    EXPECT_GE(os().refresh_rate(), 0.0f);
    EXPECT_GE(os().screen_dpi(), 0.0f);
    EXPECT_FALSE(os().is_fullscreen());
    EXPECT_EQ(os().adapter_name(), "") << "no GL context yet";
}

TEST_F(SdlOsTest, VsyncAndAdapterNeedAContext) {
    set_os_backend(create_sdl_os(window));
    set_log_sink([](LogLevel, std::string_view) {});
    EXPECT_FALSE(os().set_vsync(false)) << "no context: only the wish is kept";
    EXPECT_FALSE(os().vsync());
    set_log_sink({});
    // Stored in the fixture's member so that TearDown deletes it, also when a later check ends the
    // test early.
    context = SDL_GL_CreateContext(window);
    if (!context) GTEST_SKIP() << "no GL context: " << SDL_GetError();
    // The driver's name and the swap interval belong to the context that is current on this
    // thread, so the queries below depend on this call.
    SDL_GL_MakeCurrent(window, context);
    EXPECT_FALSE(os().adapter_name().empty());
    // Some drivers (GLX under Xvfb) offer no swap control; where it exists, it must stick.
    if (os().set_vsync(false)) {
        EXPECT_FALSE(os().vsync());
        ASSERT_TRUE(os().set_vsync(true));
        EXPECT_TRUE(os().vsync());
    } else {
        EXPECT_FALSE(os().vsync()) << "unsupported swap control reports no v-sync";
    }
}

TEST_F(SdlOsTest, ClipboardRoundTripOrEmpty) {
    set_os_backend(create_sdl_os(window));
    // The characters outside ASCII take several bytes in UTF-8, which shows that the text comes
    // back byte for byte.
    std::string code = "OVCH-AQABAgMEBQYHCAkKCwwNDg · ünïcode";
    if (!os().set_clipboard_text(code)) {
        EXPECT_EQ(os().clipboard_text(), "") << "unavailable reads as empty";
        return;
    }
    EXPECT_EQ(os().clipboard_text(), code);
    // The length of 8 keeps the NUL and "here" in the string. SDL's clipboard works on C strings,
    // so the text ends at the NUL and "cut" is what remains.
    EXPECT_TRUE(os().set_clipboard_text(std::string("cut\0here", 8)));
    EXPECT_EQ(os().clipboard_text(), "cut");
}

TEST_F(SdlOsTest, WorksWithoutAWindow) {
    set_os_backend(create_sdl_os(nullptr));
    EXPECT_FALSE(os().has_window());
    EXPECT_EQ(os().window_size(), glm::ivec2(0, 0));
    EXPECT_FALSE(os().window_has_focus());
    EXPECT_FALSE(os().set_fullscreen(true));
    // The size comes from the display, so it is known even though there is no window to ask.
    EXPECT_GT(os().screen_size().x, 0);
}

// Before SDL's video starts (or after it stops) every query still answers, with "unknown".
TEST(SdlOs, AnswersBeforeVideoStarts) {
    // SetUp above starts video and TearDown leaves it running, so this test needs a process in
    // which no fixture test has got that far.
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    // Held locally and queried directly, not installed with set_os_backend, so the global backend
    // stays as it was.
    auto backend = create_sdl_os(nullptr);
    EXPECT_EQ(backend->screen_size(), glm::ivec2(0, 0));
    EXPECT_EQ(backend->screen_dpi(), 0.0f);
    EXPECT_EQ(backend->refresh_rate(), 0.0f);
    EXPECT_EQ(backend->adapter_name(), "");
    EXPECT_EQ(backend->clipboard_text(), "");
    EXPECT_FALSE(backend->set_clipboard_text("x"));
    // Without a context nothing can be applied, hence false, but the request is remembered and
    // vsync() returns it.
    EXPECT_FALSE(backend->set_vsync(false));
    EXPECT_FALSE(backend->vsync()) << "the wish is reported";
}

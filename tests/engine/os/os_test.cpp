/*
 * Checks the process-wide services of the OS layer: platform features, environment, processes,
 * memory, clock, main loop settings and the backend behind os(). Much of this is global state that
 * outlives a test. The overrides for mobile, clock, log sink and backend are therefore undone at
 * the end of the test that sets them. Those tests use EXPECT, which carries on after a failure, so
 * the resets are still reached.
 */
#include "engine/core/log.h"
#include "engine/os/headless_os.h"
#include "engine/os/os.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace engine;

TEST(Os, MobileFeature) {
    EXPECT_FALSE(is_mobile()) << "desktop builds are not mobile";
    EXPECT_TRUE(has_feature("pc"));
    set_mobile_override(true);
    EXPECT_TRUE(is_mobile());
    EXPECT_TRUE(has_feature("mobile"));
    EXPECT_FALSE(has_feature("pc"));
    EXPECT_FALSE(has_feature("web")) << "never the web, not even on phones";
    // An empty optional removes the override instead of forcing "not mobile", so the real platform
    // answers again.
    set_mobile_override(std::nullopt);
    EXPECT_FALSE(has_feature("mobile"));
    EXPECT_TRUE(has_feature("linux"));
    EXPECT_FALSE(has_feature(""));
}

TEST(Os, Environment) {
    setenv("ORVEL_TEST_VALUE", "wss://example.invalid:1234", 1);
    EXPECT_EQ(env_get("ORVEL_TEST_VALUE"), "wss://example.invalid:1234");
    EXPECT_TRUE(env_has("ORVEL_TEST_VALUE"));
    setenv("ORVEL_TEST_EMPTY", "", 1);
    EXPECT_TRUE(env_has("ORVEL_TEST_EMPTY"));
    EXPECT_EQ(env_get("ORVEL_TEST_EMPTY", "def"), "") << "set but empty is not unset";
    unsetenv("ORVEL_TEST_VALUE");
    EXPECT_EQ(env_get("ORVEL_TEST_VALUE", "def"), "def");
    EXPECT_FALSE(env_has("ORVEL_TEST_VALUE"));
    // An environment variable's name cannot be empty or hold '=' or a NUL. The last view needs its
    // explicit length of 3; built from the literal alone it would end at the NUL and be the valid
    // name "A".
    for (std::string_view bad :
         {std::string_view(""), std::string_view("A=B"), std::string_view("A\0B", 3)}) {
        EXPECT_EQ(env_get(bad, "def"), "def");
        EXPECT_FALSE(env_has(bad));
    }
}

// The largest pid tried below, 1 << 40, does not fit a 32-bit pid_t: cut down to 32 bits it would
// turn into 0.
TEST(Os, ProcessesAndMemory) {
    EXPECT_EQ(process_id(), int64_t(getpid()));
    EXPECT_TRUE(process_alive(process_id()));
    EXPECT_TRUE(process_alive(1)) << "init runs, whoever owns it";
    // 0 and -1 would mean "my group" and "everyone" to kill(); they are no process.
    for (int64_t pid : {int64_t(0), int64_t(-1), int64_t(-2), int64_t(1) << 40})
        EXPECT_FALSE(process_alive(pid));
    pid_t child = fork();
    // _exit skips the exit handlers and stdio buffers copied from the parent, which would
    // otherwise run or be flushed twice.
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    // Until it is reaped, an exited child stays a zombie whose pid still exists, so the check
    // below has to come after this wait.
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(process_alive(child)) << "a reaped child is gone";

    uint64_t mem = physical_memory_bytes();
    std::ifstream info("/proc/meminfo");
    std::string key;
    uint64_t kib = 0;
    // The first line reads like "MemTotal: 8000000 kB", where kB means 1024 bytes; that example
    // would be 8,192,000,000 bytes.
    info >> key >> kib;
    ASSERT_EQ(key, "MemTotal:");
    EXPECT_EQ(mem, kib * 1024);
}

TEST(Os, ClockAndMainLoopSettings) {
    double a = clock_msec();
    EXPECT_GE(clock_msec(), a);
    uint64_t fake = 2'500'000;
    // The fake clock counts microseconds: 2,500,000 gives 2500 ms and 2.5 s. It is captured by
    // reference, so adding to it moves time on, and the override must be removed before the
    // variable goes out of scope.
    set_clock_override([&] { return fake; });
    EXPECT_EQ(clock_msec(), 2500.0);
    EXPECT_EQ(clock_seconds(), 2.5);
    fake += 16'667;
    EXPECT_DOUBLE_EQ(clock_msec(), 2516.667);
    set_clock_override({});
    // 1e9 ms is about 11.6 days, which rules out a clock counted from the Unix epoch.
    EXPECT_LT(clock_msec(), 1e9);

    EXPECT_EQ(max_fps(), 0);
    set_max_fps(60);
    EXPECT_EQ(max_fps(), 60);
    set_max_fps(-1);
    EXPECT_EQ(max_fps(), 0) << "unlimited is no cap";

    set_log_sink([](LogLevel, std::string_view) {});
    EXPECT_EQ(content_scale(), 1.0f);
    set_content_scale(1.25f);
    set_content_scale(0.0f);
    set_content_scale(-2.0f);
    // NaN fails every ordered comparison, so a plain "scale <= 0" test would let it through.
    set_content_scale(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(content_scale(), 1.25f);
    set_log_sink({});

    EXPECT_FALSE(quit_requested());
    request_quit(3);
    EXPECT_TRUE(quit_requested());
    EXPECT_EQ(quit_exit_code(), 3);
    clear_quit_request();
    EXPECT_FALSE(quit_requested());
}

TEST(Os, HeadlessBackendIsTheDefaultAndFakesADevice) {
    EXPECT_STREQ(os().name(), "headless");
    EXPECT_FALSE(os().has_window());
    EXPECT_EQ(os().window_size(), glm::ivec2(0, 0));
    EXPECT_EQ(os().screen_dpi(), 0.0f) << "unknown, not made up";
    EXPECT_EQ(os().clipboard_text(), "");

    auto fake = std::make_unique<HeadlessOs>(HeadlessOsDesc{
        .screen_size = {2400, 1080},
        .screen_dpi = 400,
        .refresh_rate = 120,
        .adapter_name = "Adreno (TM) 640",
        .window_size = {2400, 1080},
        .touchscreen = true,
        .clipboard = "",
    });
    // Kept before the move hands over ownership, to reach the vibration record and the editable
    // description. It is not used after the backend is replaced below.
    HeadlessOs* phone = fake.get();
    set_os_backend(std::move(fake));
    EXPECT_EQ(os().screen_size(), glm::ivec2(2400, 1080));
    EXPECT_EQ(os().refresh_rate(), 120.0f);
    EXPECT_EQ(os().adapter_name(), "Adreno (TM) 640");
    EXPECT_TRUE(os().has_window());
    EXPECT_TRUE(os().window_has_focus());
    EXPECT_TRUE(os().has_touchscreen());
    EXPECT_TRUE(os().set_fullscreen(true));
    EXPECT_TRUE(os().is_fullscreen());
    EXPECT_TRUE(os().set_vsync(false));
    EXPECT_FALSE(os().vsync());
    EXPECT_TRUE(os().set_clipboard_text("OVCH-AQABAgMEBQYHCAkKCwwNDg"));
    EXPECT_EQ(os().clipboard_text(), "OVCH-AQABAgMEBQYHCAkKCwwNDg");
    os().vibrate(40, 0.4f);
    EXPECT_EQ(phone->vibrations(), 1);
    EXPECT_EQ(phone->last_vibration_ms(), 40);
    phone->desc().window_focus = false;
    EXPECT_FALSE(os().window_has_focus());

    set_os_backend(nullptr);
    EXPECT_STREQ(os().name(), "headless");
    EXPECT_FALSE(os().has_window());
}

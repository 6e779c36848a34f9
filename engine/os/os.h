// Platform and device queries: what kind of device this is, the process and its environment,
// the display, window and clipboard (through the installed OsBackend), and the app-wide settings
// the main loop reads (rate cap, interface scale, quit request).
//
// Until the app installs a backend with a window (sdl_os.h), a HeadlessOs answers, so everything
// here works with no display. Tests install their own HeadlessOs to fake a device.
// Threading: main thread, except process_id, process_alive, env_get and physical_memory_bytes.
// Clock: the monotonic clock is the core's (engine/core/time.h); clock_msec adds a test override.
#pragma once

#include "engine/os/os_backend.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// The backend answering display, window and clipboard queries.
OsBackend& os();
// Installs a backend; null goes back to a fresh HeadlessOs. The previous backend is destroyed.
void set_os_backend(std::unique_ptr<OsBackend> backend);

// Phones and tablets. False on desktops; true in builds made with ORVEL_MOBILE.
bool is_mobile();
// Test hook: forces the answer of is_mobile; nullopt restores the build's answer.
void set_mobile_override(std::optional<bool> mobile);
// Platform features by name: "mobile", "pc" (not mobile), "linux"; "web" and unknown names are false.
bool has_feature(std::string_view name);

// The variable's value, or def when it is not set.
std::string env_get(std::string_view name, std::string_view def = {});
bool env_has(std::string_view name);

int64_t process_id();
// Whether a process with this id exists (one we may not signal counts); false for ids <= 0.
bool process_alive(int64_t pid);

// Installed memory in bytes; 0 when the system does not say.
uint64_t physical_memory_bytes();

// Milliseconds and seconds on the monotonic clock.
double clock_msec();
double clock_seconds();
// Test hook: replaces the clock with a function giving microseconds; an empty function restores it.
void set_clock_override(std::function<uint64_t()> usec);

// Drawn images per second the main loop may show; 0 = no cap. Negative values are taken as 0.
void set_max_fps(int fps);
int max_fps();

// Interface content scale (physical pixels per canvas unit); default 1, values <= 0 ignored.
void set_content_scale(float scale);
float content_scale();

// Asks the main loop to end after the current image, with this exit status.
void request_quit(int exit_code = 0);
bool quit_requested();
int quit_exit_code();
void clear_quit_request(); // tests

} // namespace engine

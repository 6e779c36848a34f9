/*
 * Keeps the installed backend and the app-wide settings in one shared state object, and answers
 * the other queries from build flags or the system. Both clock functions read through now_usec, so
 * one override moves them together. Quit, rate cap and scale are only stored here; nothing in
 * these functions acts on them.
 */
#include "engine/os/os.h"

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/os/headless_os.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace engine {

namespace {

struct OsState {
    // Never null: it starts as a HeadlessOs and set_os_backend swaps null for a new one, so os()
    // dereferences it unchecked.
    std::unique_ptr<OsBackend> backend = std::make_unique<HeadlessOs>();
    std::optional<bool> mobile_override;
    std::function<uint64_t()> clock;
    int max_fps = 0;
    float content_scale = 1.0f;
    bool quit = false;
    int exit_code = 0;
};

// Built on the first call, so initializers of other static objects can use it too.
OsState& state() {
    static OsState s;
    return s;
}

#ifdef ORVEL_MOBILE
constexpr bool BUILT_FOR_MOBILE = true;
#else
constexpr bool BUILT_FOR_MOBILE = false;
#endif

uint64_t now_usec() {
    const auto& clock = state().clock;
    return clock ? clock() : ticks_usec();
}

} // namespace

OsBackend& os() {
    return *state().backend;
}

void set_os_backend(std::unique_ptr<OsBackend> backend) {
    // References obtained earlier from os() dangle after this assignment.
    state().backend = backend ? std::move(backend) : std::make_unique<HeadlessOs>();
}

bool is_mobile() {
    // An override of false also wins over a mobile build; only nullopt falls through.
    return state().mobile_override.value_or(BUILT_FOR_MOBILE);
}

void set_mobile_override(std::optional<bool> mobile) {
    state().mobile_override = mobile;
}

bool has_feature(std::string_view name) {
    if (name == "mobile") return is_mobile();
    if (name == "pc") return !is_mobile();
#ifdef __linux__
    if (name == "linux") return true;
#endif
    return false;
}

std::string env_get(std::string_view name, std::string_view def) {
    // An embedded NUL would cut the name short at c_str(), so "HOME\0X" would look up HOME.
    if (name.empty() || name.find_first_of(std::string_view("=\0", 2)) != std::string_view::npos)
        return std::string(def);
    const char* v = std::getenv(std::string(name).c_str());
    return v ? std::string(v) : std::string(def);
}

bool env_has(std::string_view name) {
    if (name.empty() || name.find_first_of(std::string_view("=\0", 2)) != std::string_view::npos)
        return false;
    return std::getenv(std::string(name).c_str()) != nullptr;
}

int64_t process_id() {
    return int64_t(::getpid());
}

bool process_alive(int64_t pid) {
    // 0 and negative ids name process groups (or every process) to kill(): never ask about those.
    if (pid <= 0 || pid > INT_MAX) return false;
    // Signal 0 tests for existence and delivers nothing. The INT_MAX bound keeps the cast from
    // wrapping: 4294967297 would become 1.
    if (::kill(pid_t(pid), 0) == 0) return true;
    return errno == EPERM; // it exists, it just is not ours
}

uint64_t physical_memory_bytes() {
    if (FILE* f = std::fopen("/proc/meminfo", "r")) {
        char line[256];
        unsigned long long kib = 0;
        bool found = false;
        // Stops at the first matching line; 2048 kB there returns 2097152 bytes.
        while (!found && std::fgets(line, sizeof line, f))
            found = std::sscanf(line, "MemTotal: %llu kB", &kib) == 1;
        std::fclose(f);
        if (found && kib > 0) return uint64_t(kib) * 1024;
    }
    // Reached when /proc/meminfo gives no usable figure. sysconf reports failure as -1, so both
    // values are checked before the unsigned casts.
    long pages = ::sysconf(_SC_PHYS_PAGES), page_size = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && page_size > 0) return uint64_t(pages) * uint64_t(page_size);
    return 0;
}

double clock_msec() {
    return double(now_usec()) / 1000.0;
}
double clock_seconds() {
    return double(now_usec()) * 1e-6;
}
void set_clock_override(std::function<uint64_t()> usec) {
    state().clock = std::move(usec);
}

void set_max_fps(int fps) {
    state().max_fps = fps > 0 ? fps : 0;
}
int max_fps() {
    return state().max_fps;
}

void set_content_scale(float scale) {
    // Written as a negation so that NaN is refused too; scale <= 0 would let it through.
    if (!(scale > 0.0f)) {
        log_warn("set_content_scale: {} is not a scale; keeping {}", scale, state().content_scale);
        return;
    }
    state().content_scale = scale;
}
float content_scale() {
    return state().content_scale;
}

void request_quit(int exit_code) {
    // Repeated requests overwrite the exit code, so the last one counts.
    state().quit = true;
    state().exit_code = exit_code;
}
bool quit_requested() {
    return state().quit;
}
int quit_exit_code() {
    return state().exit_code;
}
void clear_quit_request() {
    state().quit = false;
    state().exit_code = 0;
}

} // namespace engine

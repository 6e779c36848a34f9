/*
 * Chooses and creates the program's data folder and builds paths into it. The choice lives in one
 * static string in dir_storage, filled on first use; later changes to the environment have no
 * effect until set_user_data_dir is given an empty string. Building a path does not touch the
 * disk, so ensure_user_data_dir has to run before a file is written there.
 */
#include "engine/io/user_data.h"

#include "engine/core/log.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

std::string strip_trailing_slashes(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

std::string default_dir() {
    if (const char* own = std::getenv("ORVEL_USER_DATA_DIR"); own && *own) return strip_trailing_slashes(own);
    // The base-directory rules ignore a relative XDG_DATA_HOME.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        return strip_trailing_slashes(xdg) + "/orvel";
    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h) {
        home = h;
    } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
        home = pw->pw_dir;
    }
    if (home.empty()) return {};
    return strip_trailing_slashes(home) + "/.local/share/orvel";
}

std::string& dir_storage() {
    static std::string dir = default_dir();
    return dir;
}

// Works from the top down by calling itself on the parent: with only "/" present, "/a/b" makes
// "/a" first.
bool make_dirs(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !make_dirs(path.substr(0, slash))) return false;
    // EEXIST can mean that another process made the folder since the first stat, so the path is
    // checked again instead of failing.
    if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST)
        return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    return false;
}

} // namespace

const std::string& user_data_dir() {
    return dir_storage();
}

void set_user_data_dir(std::string dir) {
    dir_storage() = dir.empty() ? default_dir() : strip_trailing_slashes(std::move(dir));
}

bool ensure_user_data_dir() {
    const std::string& dir = user_data_dir();
    if (dir.empty()) {
        log_error("user data folder: no home folder found; set ORVEL_USER_DATA_DIR");
        return false;
    }
    if (!make_dirs(dir)) {
        log_error("user data folder: cannot create {}", dir);
        return false;
    }
    return true;
}

std::string user_data_path(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return {};
    // The explicit length 3 keeps the NUL in the search set; a plain literal would end before it.
    if (name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) return {};
    const std::string& dir = user_data_dir();
    if (dir.empty()) return {};
    std::string out = dir;
    if (out.back() != '/') out += '/';
    out += name;
    return out;
}

} // namespace engine

/*
 * Keeps the resource root in a function-local static, builds paths under it and reads whole files.
 * A rejected name becomes an empty path, which read_file refuses, so the two can be chained
 * without a check between them.
 */
#include "engine/core/paths.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#ifndef ORVEL_DEFAULT_RESOURCE_DIR
#define ORVEL_DEFAULT_RESOURCE_DIR "."
#endif

namespace engine {

namespace {
std::string& root() {
    static std::string r = [] {
        const char* env = std::getenv("ORVEL_RESOURCE_DIR");
        // A variable that is set but empty counts as unset.
        return std::string(env && *env ? env : ORVEL_DEFAULT_RESOURCE_DIR);
    }();
    return r;
}
} // namespace

void set_resource_root(std::string r) {
    root() = std::move(r);
}
const std::string& resource_root() {
    return root();
}

std::string resource_path(std::string_view rel) {
    if (rel.empty() || rel[0] == '/') return {};
    size_t start = 0;
    while (start <= rel.size()) {
        size_t end = rel.find('/', start);
        if (end == std::string_view::npos) end = rel.size();
        // Whole components are compared, so "a/../b" is rejected while "a..b" passes.
        if (rel.substr(start, end - start) == "..") return {};
        start = end + 1;
    }
    std::string out = root();
    if (!out.empty() && out.back() != '/') out += '/';
    out += rel;
    return out;
}

bool read_file(const std::string& path, std::string& out) {
    if (path.empty()) return false;
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream ss;
    ss << f.rdbuf();
    if (f.bad()) return false;
    out = std::move(ss).str();
    return true;
}

} // namespace engine

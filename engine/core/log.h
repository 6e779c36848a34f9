// Logging to stderr with safe formatting.
//
// Formats use "{}" placeholders filled in order by our own formatter; no printf is involved,
// so a format string that came from outside can at worst misplace text, never read memory.
// Still, pass outside text only as an argument: log_warn("bad name {}", name).
#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Debug, Info, Warn, Error };

// Fills "{}" placeholders with the given strings in order; "{{" and "}}" stand for braces.
// Missing arguments leave "{}" as it stands; extra arguments are appended after a space.
std::string format_braces(std::string_view fmt, const std::string* args, size_t count);

template <class T> std::string to_log_string(const T& v) {
    if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return std::string(std::string_view(v));
    } else {
        std::ostringstream os;
        os << v;
        return os.str();
    }
}

template <class... Args> std::string format(std::string_view fmt, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        return format_braces(fmt, nullptr, 0);
    } else {
        const std::string strs[] = {to_log_string(args)...};
        return format_braces(fmt, strs, sizeof...(Args));
    }
}

void log_message(LogLevel level, std::string_view text);

// Replaces where messages go (tests capture them); pass an empty function to restore stderr.
void set_log_sink(std::function<void(LogLevel, std::string_view)> sink);
// Messages below this level are dropped. Default: Info.
void set_log_level(LogLevel level);

template <class... Args> void log_debug(std::string_view fmt, const Args&... args) {
    log_message(LogLevel::Debug, format(fmt, args...));
}
template <class... Args> void log_info(std::string_view fmt, const Args&... args) {
    log_message(LogLevel::Info, format(fmt, args...));
}
template <class... Args> void log_warn(std::string_view fmt, const Args&... args) {
    log_message(LogLevel::Warn, format(fmt, args...));
}
template <class... Args> void log_error(std::string_view fmt, const Args&... args) {
    log_message(LogLevel::Error, format(fmt, args...));
}

} // namespace engine

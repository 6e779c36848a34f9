/*
 * Fills brace templates and sends finished messages to the installed sink, or to stderr when there
 * is none. The sink and the minimum level are function-local statics, so they are ready on first
 * use, even from another file's static initialiser. The level is tested first, so a sink sees no
 * message below it.
 */
#include "engine/core/log.h"

#include <cstdio>

namespace engine {

namespace {
std::function<void(LogLevel, std::string_view)>& sink() {
    static std::function<void(LogLevel, std::string_view)> s;
    return s;
}
LogLevel& min_level() {
    static LogLevel level = LogLevel::Info;
    return level;
}
} // namespace

std::string format_braces(std::string_view fmt, const std::string* args, size_t count) {
    std::string out;
    out.reserve(fmt.size() + 16 * count);
    size_t next = 0;
    for (size_t i = 0; i < fmt.size(); ++i) {
        char c = fmt[i];
        // Doubled braces are matched before "{}", so "{{}}" prints "{}" and uses up no argument.
        // Inserted arguments are not scanned again, so braces inside them stay as they are.
        if (c == '{' && i + 1 < fmt.size() && fmt[i + 1] == '{') {
            out += '{';
            ++i;
        } else if (c == '}' && i + 1 < fmt.size() && fmt[i + 1] == '}') {
            out += '}';
            ++i;
        } else if (c == '{' && i + 1 < fmt.size() && fmt[i + 1] == '}') {
            if (next < count) {
                out += args[next++];
            } else {
                out += "{}";
            }
            ++i;
        } else {
            out += c;
        }
    }
    for (; next < count; ++next) {
        out += ' ';
        out += args[next];
    }
    return out;
}

void log_message(LogLevel level, std::string_view text) {
    if (level < min_level()) return;
    if (sink()) {
        sink()(level, text);
        return;
    }
    // Indexed by LogLevel's numeric value, so the order here must follow the enum.
    static const char* const prefixes[] = {"debug: ", "", "WARNING: ", "ERROR: "};
    std::fprintf(stderr, "%s%.*s\n", prefixes[static_cast<int>(level)], static_cast<int>(text.size()),
                 text.data());
}

void set_log_sink(std::function<void(LogLevel, std::string_view)> s) {
    sink() = std::move(s);
}
void set_log_level(LogLevel level) {
    min_level() = level;
}

} // namespace engine

#include "engine/core/log.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(Log, FormatNeverInterpretsArguments) {
    struct Case {
        std::string fmt, arg, want;
    };
    const Case cases[] = {
        {"name {}", "%s%n%x", "name %s%n%x"}, // printf codes in an argument stay text
        {"{} and {}", "a", "a and {}"},       // a missing argument leaves the placeholder
        {"{{}} {}", "x", "{} x"},             // escaped braces
        {"%s %d {}", "v", "%s %d v"},         // printf codes in the format are plain text too
        {"", "extra", " extra"},              // extra arguments are kept, not lost
    };
    for (const Case& c : cases) EXPECT_EQ(format(c.fmt, c.arg), c.want) << c.fmt;
    EXPECT_EQ(format("{} {}", 3, 2.5), "3 2.5");
}

TEST(Log, SinkAndLevel) {
    std::vector<std::string> got;
    set_log_sink([&](LogLevel, std::string_view t) { got.emplace_back(t); });
    set_log_level(LogLevel::Warn);
    log_info("hidden");
    log_warn("shown {}", 1);
    set_log_sink({});
    set_log_level(LogLevel::Info);
    EXPECT_EQ(got, std::vector<std::string>{"shown 1"});
}

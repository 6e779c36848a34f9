/*
 * Checks which texts count as IP literals and what resolve_host returns for literals, for
 * localhost and for unusable names.
 */
#include "engine/net/address.h"

#include <gtest/gtest.h>

TEST(Address, IsIpAddress) {
    struct Case {
        const char* text;
        bool ip;
    };
    // Only a bare, complete address counts: no port, no brackets, no part above 255 and no
    // shorthand such as "127.1", which some system parsers accept.
    const Case cases[] = {{"127.0.0.1", true},     {"10.0.0.5", true},   {"::1", true},
                          {"2001:db8::7", true},   {"localhost", false}, {"", false},
                          {"127.0.0.1:80", false}, {"[::1]", false},     {"1.2.3", false},
                          {"256.1.1.1", false},    {"127.1", false}};
    for (const auto& c : cases) EXPECT_EQ(engine::is_ip_address(c.text), c.ip) << c.text;
}

TEST(Address, ResolveHostKeepsLiteralsAndPrefersIpv4) {
    EXPECT_EQ(engine::resolve_host("127.0.0.1"), "127.0.0.1");
    EXPECT_EQ(engine::resolve_host("::1"), "::1");
    // IPv6 literals come back in their shortest form, not as typed.
    EXPECT_EQ(engine::resolve_host("0:0:0:0:0:0:0:1"), "::1");
    // localhost has both families on most systems; the IPv4 one wins.
    EXPECT_EQ(engine::resolve_host("localhost"), "127.0.0.1");
    // Never handed to the system resolver.
    EXPECT_EQ(engine::resolve_host(""), std::nullopt);
    EXPECT_EQ(engine::resolve_host("bad host"), std::nullopt);
    // Length 10 keeps the nul and "host"; a C string would silently become "local".
    EXPECT_EQ(engine::resolve_host(std::string_view("local\0host", 10)), std::nullopt);
}

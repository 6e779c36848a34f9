// English display names of every match mode the server may run, by mode id. The match client
// (NetMatch) owns this table; the vocabulary tables read it for modes they do not describe.
#pragma once

#include <array>
#include <string_view>

namespace orvel {

struct ModeName {
    std::string_view id;
    std::string_view name;
};

inline constexpr std::array<ModeName, 8> MODE_NAMES = {{
    {"tdm", "Team Deathmatch"},
    {"ffa", "Free For All"},
    {"gungame", "Gun Game"},
    {"elim", "Elimination"},
    {"sandbox", "Sandbox"},
    {"comp", "Competitive"},
    {"wingman", "Wingman"},
    {"survival", "Survival"},
}};

// The English name of a mode id, or empty when the table does not know it.
constexpr std::string_view mode_display_name(std::string_view id) {
    for (const ModeName& m : MODE_NAMES)
        if (m.id == id) return m.name;
    return {};
}

} // namespace orvel

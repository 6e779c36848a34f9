// The floor plan: every #include in engine/ and game/ points down.
//
// Engine modules include their own module and the modules drawn below them in the README's
// module graph; nothing in engine/ includes game/. The game's folders form floors, and a unit
// includes its own floor and the floors below, never above:
//   1 core, 2 the kits (sfx, look, interface), 3 player, 4 world (and world/maps), 5 online, 6 ui,
//   7 main.cpp and scenes.cpp.
// A new folder has to take its place in these tables before anything in it builds the test green.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each engine module and the modules drawn directly below it.
const std::map<std::string, std::vector<std::string>> ENGINE_BELOW = {
    {"core", {}},
    {"scene", {"core"}},
    {"io", {"scene"}},
    {"text", {"io"}}, // catalogues are read through io's bounded file reads
    {"os", {"scene"}},
    {"input", {"scene"}},
    {"render", {"scene"}},
    {"physics", {"scene"}},
    {"audio", {"scene"}},
    {"net", {"scene"}},
    {"ui", {"render", "physics", "audio", "input", "text", "io", "os", "net"}},
    {"app", {"ui"}},
};

// Each game folder's floor; "" is game/ itself (main.cpp, scenes.cpp).
const std::map<std::string, int> GAME_FLOORS = {
    {"core", 1},  {"sfx", 2},        {"look", 2},   {"interface", 2}, {"player", 3},
    {"world", 4}, {"world/maps", 4}, {"online", 5}, {"ui", 6},        {"", 7},
};

// The modules an engine module may include: itself and everything below it.
std::set<std::string> engine_reach(const std::string& module) {
    std::set<std::string> reach;
    std::vector<std::string> todo{module};
    while (!todo.empty()) {
        const std::string m = todo.back();
        todo.pop_back();
        if (!reach.insert(m).second) continue;
        if (auto it = ENGINE_BELOW.find(m); it != ENGINE_BELOW.end())
            todo.insert(todo.end(), it->second.begin(), it->second.end());
    }
    return reach;
}

// "engine/<module>/..." -> module; "game/<folder>/<file>" -> folder ("" for game/<file>).
std::string engine_module(const std::string& path) {
    const size_t end = path.find('/', 7);
    return end == std::string::npos ? "" : path.substr(7, end - 7);
}
std::string game_folder(const std::string& path) {
    const size_t end = path.rfind('/');
    return end <= 4 ? "" : path.substr(5, end - 5);
}
bool starts_with(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

// Why `from` (a path from the repository root) may not include `included`, or nothing when it may.
std::optional<std::string> climbs(const std::string& from, const std::string& included) {
    const bool to_engine = starts_with(included, "engine/"), to_game = starts_with(included, "game/");
    if (!to_engine && !to_game)
        return "names a header by a relative path; use its path from the repository root";
    if (starts_with(from, "engine/")) {
        if (to_game) return std::string("the engine never includes the game");
        const std::string m = engine_module(from), n = engine_module(included);
        if (!ENGINE_BELOW.count(m)) return "engine/" + m + " is not in the module graph";
        if (!ENGINE_BELOW.count(n)) return "engine/" + n + " is not in the module graph";
        if (!engine_reach(m).count(n))
            return "engine/" + m + " is not above engine/" + n + " in the module graph";
        return std::nullopt;
    }
    if (to_engine) return std::nullopt; // the game stands on the whole engine
    const std::string f = game_folder(from), g = game_folder(included);
    const auto ff = GAME_FLOORS.find(f), gf = GAME_FLOORS.find(g);
    if (ff == GAME_FLOORS.end()) return "game/" + f + " is on no floor";
    if (gf == GAME_FLOORS.end()) return "game/" + g + " is on no floor";
    if (gf->second > ff->second)
        return "game/" + f + " (floor " + std::to_string(ff->second) + ") is below game/" + g + " (floor " +
               std::to_string(gf->second) + ")";
    return std::nullopt;
}

struct Include {
    std::string file; // from the repository root
    int line;
    std::string path;
};

// Every #include of a project header ("..." of any path, <...> under engine/ or game/) in the
// sources under `folder`.
std::vector<Include> project_includes(const fs::path& root, const char* folder, size_t& files) {
    static const std::regex INCLUDE(R"(^\s*#\s*include\s*([<"])([^">]+)[">])");
    std::vector<Include> out;
    std::vector<fs::path> sources;
    for (const auto& e : fs::recursive_directory_iterator(root / folder)) {
        const std::string ext = e.path().extension().string();
        if (e.is_regular_file() && (ext == ".h" || ext == ".cpp" || ext == ".inc"))
            sources.push_back(e.path());
    }
    std::sort(sources.begin(), sources.end());
    files += sources.size();
    for (const fs::path& p : sources) {
        std::ifstream in(p);
        std::string text;
        std::smatch m;
        for (int line = 1; std::getline(in, text); ++line) {
            if (!std::regex_search(text, m, INCLUDE)) continue;
            const std::string path = m[2];
            if (m[1] == "<" && !starts_with(path, "engine/") && !starts_with(path, "game/")) continue;
            out.push_back({fs::relative(p, root).generic_string(), line, path});
        }
    }
    return out;
}

} // namespace

TEST(IncludeOrder, TheRulesThemselves) {
    struct Case {
        const char* from;
        const char* included;
        bool allowed;
    };
    const Case cases[] = {
        {"engine/core/log.cpp", "engine/core/log.h", true},
        {"engine/scene/node.h", "engine/core/object.h", true},
        {"engine/core/object.h", "engine/scene/node.h", false},
        {"engine/text/translator.cpp", "engine/io/file_io.h", true},
        {"engine/io/file_io.cpp", "engine/text/format.h", false},
        {"engine/render/mesh.h", "engine/physics/shape.h", false}, // siblings stay apart
        {"engine/ui/font.cpp", "engine/text/unicode.h", true},
        {"engine/ui/control.h", "engine/app/app.h", false},
        {"engine/app/app.cpp", "engine/core/log.h", true},
        {"engine/render/gl/gl_device.cpp", "engine/render/gl/gl_device.h", true},
        {"engine/core/log.cpp", "game/core/game.h", false},
        {"engine/newmodule/a.h", "engine/core/log.h", false},
        {"game/core/game.h", "engine/ui/control.h", true},
        {"game/core/game_start.cpp", "game/ui/main_menu.h", false},
        {"game/core/game_tables.cpp", "game/online/match_mode_names.h", false},
        {"game/core/game.cpp", "game/sfx/sfx.h", false},
        {"game/look/pixel_tex.cpp", "game/core/game.h", true},
        {"game/look/effects.cpp", "game/sfx/sfx.h", true}, // kits share a floor
        {"game/player/weapon_models.cpp", "game/online/net_udp.h", false},
        {"game/online/net_udp.h", "game/player/input_command.h", true},
        {"game/world/maps/yard_map.cpp", "game/world/world.h", true},
        {"game/world/world.h", "game/world/maps/yard_map.h", true},
        {"game/ui/main_menu.cpp", "game/world/world.h", true},
        {"game/main.cpp", "game/ui/main_menu.h", true},
        {"game/ui/hud.cpp", "game/scenes.h", false},
        {"game/newfolder/a.cpp", "game/core/game.h", false},
        {"game/core/game.cpp", "game.h", false}, // relative: the check could not tell where it points
    };
    for (const Case& c : cases)
        EXPECT_EQ(!climbs(c.from, c.included).has_value(), c.allowed) << c.from << " -> " << c.included;
}

TEST(IncludeOrder, NothingInTheTreeClimbs) {
    const fs::path root = ORVEL_SOURCE_DIR;
    for (const char* folder : {"engine", "game"}) {
        size_t files = 0;
        const std::vector<Include> includes = project_includes(root, folder, files);
        // A scan that found nothing would pass whatever the tree holds.
        EXPECT_GT(files, 20u) << folder;
        EXPECT_GT(includes.size(), files) << folder;
        for (const Include& inc : includes)
            if (std::optional<std::string> why = climbs(inc.file, inc.path))
                ADD_FAILURE() << inc.file << ":" << inc.line << " includes " << inc.path << ": " << *why;
    }
}

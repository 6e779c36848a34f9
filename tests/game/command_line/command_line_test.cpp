// The game binary run as a player runs it, in a child process: --help, arguments it does not
// know, and a start where no window can be opened.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Outcome {
    bool exited = false; // false: still running after the guard time, killed
    int status = -1;
    std::vector<std::string> out, err; // lines
    long peak_rss_kib = 0;
};

std::vector<std::string> lines_of(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Runs the game with these arguments; `unset` names variables removed from its environment.
Outcome run_game(const std::vector<std::string>& args, const std::vector<std::string>& unset = {}) {
    const fs::path dir = fs::temp_directory_path() / ("orvel_cli_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path out_file = dir / "out", err_file = dir / "err";
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::FILE* out = std::freopen(out_file.c_str(), "w", stdout);
        std::FILE* err = std::freopen(err_file.c_str(), "w", stderr);
        if (!out || !err) ::_exit(126);
        ::setenv("XDG_DATA_HOME", dir.c_str(), 1); // nothing of the real user's is touched
        for (const std::string& name : unset) ::unsetenv(name.c_str());
        std::vector<char*> argv{const_cast<char*>(ORVEL_BINARY)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(ORVEL_BINARY, argv.data());
        ::_exit(127);
    }
    Outcome o;
    // A guard against a game that never ends, not a measure of speed.
    for (int waited_ms = 0; waited_ms < 30000 && !o.exited; waited_ms += 20) {
        int status = 0;
        rusage usage{};
        const pid_t got = ::wait4(pid, &status, WNOHANG, &usage);
        if (got == pid) {
            o.exited = true;
            o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            o.peak_rss_kib = usage.ru_maxrss;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    if (!o.exited) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    o.out = lines_of(out_file);
    o.err = lines_of(err_file);
    fs::remove_all(dir);
    return o;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

} // namespace

TEST(CommandLine, HelpPrintsOneUsageLineAndUnknownArgumentsAreRefused) {
    struct Case {
        std::vector<std::string> args;
        int status;
        bool usage_on_stdout; // else one line on stderr
        const char* says;
    };
    const Case cases[] = {
        {{"--help"}, 0, true, "usage: orvel"},
        {{"-h"}, 0, true, "usage: orvel"},
        {{"--fullscreen"}, 2, false, "orvel: unknown argument '--fullscreen'"},
        {{"yard"}, 2, false, "orvel: unknown argument 'yard'"},
        {{"--help", "--nope"}, 0, true, "usage: orvel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        const Outcome o = run_game(c.args);
        ASSERT_TRUE(o.exited) << "the game kept running";
        EXPECT_EQ(o.status, c.status);
        const auto& said = c.usage_on_stdout ? o.out : o.err;
        const auto& quiet = c.usage_on_stdout ? o.err : o.out;
        ASSERT_EQ(said.size(), 1u) << joined(said);
        EXPECT_EQ(said[0].rfind(c.says, 0), 0u) << said[0];
        EXPECT_TRUE(quiet.empty()) << joined(quiet);
    }
}

TEST(CommandLine, WithoutADisplayTheGameSaysSoInOneLineAndEnds) {
    const Outcome o = run_game({}, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
    ASSERT_TRUE(o.exited) << "the game kept running without a window:\n" << joined(o.err);
    EXPECT_NE(o.status, 0);
    ASSERT_EQ(o.err.size(), 1u) << joined(o.err);
    EXPECT_EQ(o.err[0].rfind("orvel: cannot open a window: ", 0), 0u) << o.err[0];
    EXPECT_TRUE(o.out.empty()) << joined(o.out);
    // It stops before the game is built: no scene, no sounds, no textures. A sanitizer build maps
    // its shadow memory and a program several times the size before main() runs.
#if defined(__SANITIZE_ADDRESS__)
    constexpr long CAP_KIB = 400 * 1024;
#else
    constexpr long CAP_KIB = 200 * 1024;
#endif
    EXPECT_LT(o.peak_rss_kib, CAP_KIB);
}

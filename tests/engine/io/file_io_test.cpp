/*
 * Checks that write_file_atomic leaves either the new contents or the untouched old file, that
 * reads report a status without spoiling the output, and that user files stay inside one folder.
 * Failures are provoked by injected faults, by a real file-size limit and by unusable paths, then
 * judged by the old contents and the number of directory entries. The UserData tests change
 * environment variables and the process-wide folder, so they call set_user_data_dir after each
 * change before reading the result.
 */
#include "engine/core/log.h"
#include "engine/io/file_io.h"
#include "engine/io/user_data.h"
#include "temp_dir.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace engine;

namespace {

// Returns only the permission bits; the mask drops the file type, so a regular file's 0100644
// becomes 0644.
mode_t mode_of(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 0777;
}

// Reports a failed read with its path but does not stop the test; the caller's comparison still
// runs.
std::string slurp(const std::string& path) {
    std::string s;
    EXPECT_EQ(read_whole_file(path, s), FileStatus::Ok) << path;
    return s;
}

// Counts direct entries, without "." and "..". A temporary file left beside a single target would
// raise the count from 1 to 2.
size_t entries_in(const std::string& dir) {
    size_t n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir)) ++n;
    return n;
}

// Discards the messages that expected failures log. The unnamed namespace keeps this struct apart
// from the one of the same name in the config file tests.
struct QuietLog {
    QuietLog() {
        set_log_sink([](LogLevel, std::string_view) {});
    }
    ~QuietLog() { set_log_sink({}); }
};

} // namespace

TEST(FileIo, WriteReplacesAndReadsBack) {
    TempDir dir;
    std::string path = dir.file("settings.cfg");
    ASSERT_TRUE(write_file_atomic(path, std::string_view("first")));
    // The length is given because the literal alone would end at the nul: 6 + 1 + 8 = 15 bytes.
    ASSERT_TRUE(write_file_atomic(path, std::string("second\0with nul", 15)));
    EXPECT_EQ(slurp(path), std::string("second\0with nul", 15));
    EXPECT_TRUE(write_file_atomic(path, std::string_view()));
    EXPECT_EQ(slurp(path), "");
    EXPECT_EQ(entries_in(dir.path), 1u) << "no temporary file may be left behind";
}

// Each step of the write can fail; in every case the old file stays whole and no temporary remains.
TEST(FileIo, FailedWriteLeavesTheOldFile) {
    QuietLog quiet;
    TempDir dir;
    std::string path = dir.file("sounds.cache");
    ASSERT_TRUE(write_file_atomic(path, std::string_view("old contents")));
    for (WriteFault f : {WriteFault::Open, WriteFault::Write, WriteFault::Sync, WriteFault::Rename}) {
        set_write_fault_for_tests(f);
        EXPECT_FALSE(write_file_atomic(path, std::string_view("new contents"))) << int(f);
        // Cleared before the checks, so no later write meets a fault that is still set.
        set_write_fault_for_tests(WriteFault::None);
        EXPECT_EQ(slurp(path), "old contents") << int(f);
        EXPECT_EQ(entries_in(dir.path), 1u) << int(f);
    }
}

// A real mid-write failure: the file-size limit stops the write part-way (as a full disk would).
TEST(FileIo, WriteCutShortByTheSystemLeavesTheOldFile) {
    QuietLog quiet;
    TempDir dir;
    std::string path = dir.file("big.bin");
    ASSERT_TRUE(write_file_atomic(path, std::string_view("old")));
    // The default action of SIGXFSZ ends the process. When it is ignored, a write past the limit
    // fails with an error that write_file_atomic can handle.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // 100000 bytes cannot fit under 4096. The result is stored and checked only after the limit is
    // restored, so the test program's own output is not limited as well.
    bool wrote = write_file_atomic(path, std::string(100000, 'x'));
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(wrote);
    EXPECT_EQ(slurp(path), "old");
    EXPECT_EQ(entries_in(dir.path), 1u);
}

TEST(FileIo, WriteIntoMissingFolderFails) {
    QuietLog quiet;
    TempDir dir;
    // Parent folders are not created here, unlike in write_user_file, which makes its folder on
    // demand.
    EXPECT_FALSE(write_file_atomic(dir.file("no/such/folder/x"), std::string_view("x")));
    EXPECT_FALSE(write_file_atomic(dir.path + "/", std::string_view("x")));
    // A folder in the way is not overwritten.
    std::filesystem::create_directory(dir.file("sub"));
    EXPECT_FALSE(write_file_atomic(dir.file("sub"), std::string_view("x")));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("sub")));
}

TEST(FileIo, OwnerOnlyModeAlsoWhenReplacingALooserFile) {
    TempDir dir;
    std::string key = dir.file("account.key");
    ASSERT_TRUE(write_file_atomic(key, std::string_view("loose")));
    // chmod ignores the umask, so the starting mode is exactly 0644 on any machine.
    chmod(key.c_str(), 0644);
    ASSERT_EQ(mode_of(key), 0644u);
    ASSERT_TRUE(write_file_atomic(key, std::string_view("secret"), {.owner_only = true}));
    // The replacement must not take over the mode of the file it replaces, or a secret would stay
    // readable by others.
    EXPECT_EQ(mode_of(key), 0600u);
    EXPECT_EQ(slurp(key), "secret");

    std::string fresh = dir.file("account_2.key");
    ASSERT_TRUE(write_file_atomic(fresh, std::string_view("secret"), {.owner_only = true}));
    EXPECT_EQ(mode_of(fresh), 0600u);

    // Ordinary files follow the umask.
    mode_t old_mask = umask(022);
    std::string plain = dir.file("plain.txt");
    ASSERT_TRUE(write_file_atomic(plain, std::string_view("x")));
    umask(old_mask);
    // New files ask for 0666, and the umask 022 takes the write bits of group and others away:
    // 0644.
    EXPECT_EQ(mode_of(plain), 0644u);
}

TEST(FileIo, ReadStatuses) {
    TempDir dir;
    std::string out = "untouched";
    EXPECT_EQ(read_whole_file(dir.file("missing"), out), FileStatus::NotFound);
    EXPECT_EQ(read_whole_file("", out), FileStatus::NotFound);
    EXPECT_EQ(read_whole_file(dir.path, out), FileStatus::Error) << "a folder is not a file";
    ASSERT_TRUE(write_file_atomic(dir.file("f"), std::string(1000, 'a')));
    EXPECT_EQ(read_whole_file(dir.file("f"), out, 999), FileStatus::TooLarge);
    // None of the failed reads above, TooLarge included, may change the output string.
    EXPECT_EQ(out, "untouched");
    // The size limit is inclusive: 1000 bytes pass a limit of 1000 and fail one of 999.
    EXPECT_EQ(read_whole_file(dir.file("f"), out, 1000), FileStatus::Ok);
    EXPECT_EQ(out.size(), 1000u);

    EXPECT_TRUE(file_exists(dir.file("f")));
    EXPECT_FALSE(file_exists(dir.path));
    EXPECT_FALSE(file_exists(dir.file("missing")));
    EXPECT_TRUE(remove_file(dir.file("f")));
    EXPECT_FALSE(file_exists(dir.file("f")));
}

TEST(UserData, DefaultFolderFollowsTheEnvironment) {
    // This variable takes precedence over the others, so one set by the surrounding shell would
    // hide the cases below.
    unsetenv("ORVEL_USER_DATA_DIR");
    setenv("XDG_DATA_HOME", "/xdg/data/", 1);
    set_user_data_dir("");
    EXPECT_EQ(user_data_dir(), "/xdg/data/orvel");

    // A relative XDG_DATA_HOME is skipped in favour of HOME, as the XDG base directory rules
    // require.
    setenv("XDG_DATA_HOME", "relative/is/ignored", 1);
    setenv("HOME", "/home/player", 1);
    set_user_data_dir("");
    EXPECT_EQ(user_data_dir(), "/home/player/.local/share/orvel");

    unsetenv("XDG_DATA_HOME");
    set_user_data_dir("");
    EXPECT_EQ(user_data_dir(), "/home/player/.local/share/orvel");

    setenv("ORVEL_USER_DATA_DIR", "/sandbox/", 1);
    set_user_data_dir("");
    // The override is used as it stands, without an added "orvel"; only the trailing slash is
    // removed.
    EXPECT_EQ(user_data_dir(), "/sandbox");
    unsetenv("ORVEL_USER_DATA_DIR");
}

TEST(UserData, FolderIsCreatedOnDemandAndNamesStayInside) {
    TempDir dir;
    // None of the three levels exists yet, so the first write has to create the whole chain.
    std::string root = dir.file("a/b/orvel");
    set_user_data_dir(root);
    EXPECT_FALSE(std::filesystem::exists(root));
    std::string out;
    EXPECT_EQ(read_user_file("settings.cfg", out), FileStatus::NotFound);
    EXPECT_FALSE(std::filesystem::exists(root)) << "reading creates nothing";

    ASSERT_TRUE(write_user_file("settings.cfg", "x = 1"));
    // Access for the owner only, since the folder also holds keys.
    EXPECT_EQ(mode_of(root), 0700u);
    EXPECT_TRUE(user_file_exists("settings.cfg"));
    EXPECT_EQ(read_user_file("settings.cfg", out), FileStatus::Ok);
    EXPECT_EQ(out, "x = 1");
    EXPECT_EQ(user_data_path("account_team_red.key"), root + "/account_team_red.key");

    QuietLog quiet;
    const std::string_view bads[] = {
        "", ".", "..", "../escape", "sub/file", "a\\b", std::string_view("a\0b", 3)};
    for (std::string_view bad : bads) {
        EXPECT_EQ(user_data_path(bad), "") << bad;
        EXPECT_FALSE(write_user_file(bad, "x")) << bad;
    }
    // From a/b/orvel, the name "../escape" would have landed here.
    EXPECT_FALSE(std::filesystem::exists(dir.file("a/b/escape")));
    set_user_data_dir("");
}

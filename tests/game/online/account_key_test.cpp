/*
 * Exercises the account keys on real files: how a profile name becomes a file name, when a stored
 * key is kept or replaced, and how unnamed copies running side by side claim numbered slots. The
 * fixture points the engine's user data folder at a scratch folder before each test, so the
 * AccountKeys objects of one test see the same files. Separate objects stand in for later runs or
 * for other copies of the game. Where a test has to imitate another process, it passes a process
 * id and a liveness check to the constructor.
 */
#include "engine/core/log.h"
#include "engine/io/file_io.h"
#include "engine/io/user_data.h"
#include "engine/os/os.h"
#include "game/online/account_key.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvel {
namespace {

namespace fs = std::filesystem;

// A fresh user data folder per test, inside a parent that lets a test see escapes from it.
class AccountKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps test processes that run at the same time out of each
        // other's folders.
        parent = fs::path(ORVEL_TEST_OUTPUT_DIR) / ("account_keys_" + std::to_string(::getpid()));
        // An aborted run with the same id may have left files behind, and a leftover key or lock
        // would change the results.
        fs::remove_all(parent);
        dir = parent / "data";
        fs::create_directories(dir);
        engine::set_user_data_dir(dir.string());
    }
    void TearDown() override {
        engine::set_user_data_dir("");
        fs::remove_all(parent);
    }

    std::string read(const std::string& name) {
        std::string text;
        EXPECT_EQ(engine::read_whole_file((dir / name).string(), text), engine::FileStatus::Ok) << name;
        return text;
    }
    void write(const std::string& name, const std::string& text) {
        ASSERT_TRUE(engine::write_file_atomic((dir / name).string(), text));
    }
    unsigned mode_of(const std::string& name) {
        struct stat st {};
        EXPECT_EQ(::stat((dir / name).c_str(), &st), 0);
        // Masks off the file type bits, so a regular file with mode 0100600 compares equal to
        // 0600.
        return st.st_mode & 0777;
    }
    // Names of the direct entries only, files and folders alike, without descending. Listing the
    // parent therefore shows "data" but not what is in it.
    std::set<std::string> files(const fs::path& where) {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(where)) out.insert(e.path().filename().string());
        return out;
    }

    // The id of a process that has ended (and been reaped).
    static int64_t dead_pid() {
        const pid_t child = ::fork();
        // Ends the child at once, without running the exit handlers and buffer flushes it
        // inherited from the test program.
        if (child == 0) ::_exit(0);
        ::waitpid(child, nullptr, 0);
        return child;
    }

    fs::path parent, dir;
};

bool is_lower_hex(const std::string& s) {
    return s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST_F(AccountKeysTest, FirstRunMakesOwnerOnlyKeyAndLock) {
    AccountKeys keys;
    const std::string key = keys.token_for_profile("");
    EXPECT_EQ(key.size(), 48u);
    EXPECT_TRUE(is_lower_hex(key));
    EXPECT_EQ(read("account.key"), key) << "exactly the key, no line end";
    EXPECT_EQ(mode_of("account.key"), 0600u);
    EXPECT_EQ(keys.slot(), 1);
    EXPECT_EQ(read("instance_1.lock"), std::to_string(engine::process_id()));

    // The same run and a later run both keep using it.
    EXPECT_EQ(keys.token_for_profile(""), key);
    // A new object stands for a later run. The lock already holds this process's id, which counts
    // as its own, so slot 1 and its key are used again.
    EXPECT_EQ(AccountKeys().token_for_profile(""), key);
    // A named profile has a key of its own, whatever the id and the liveness check say.
    EXPECT_NE(AccountKeys(12345, [](int64_t) { return false; }).token_for_profile("other"), key);
}

// Blanks at both ends are ignored and at least 32 characters must remain. 31 letters and 9 blanks
// make 40 bytes in the file but only 31 that count, so that key is replaced.
TEST_F(AccountKeysTest, ExistingKeysKeptOrReplaced) {
    struct Case {
        const char* name;
        std::string content;
        std::string expected; // empty: a fresh 48-character key replaces it
    } cases[] = {
        {"40 characters and a line end", std::string(40, 'K') + "\n", std::string(40, 'K')},
        {"32 characters padded by blanks", "  " + std::string(32, 'z') + " \t\r\n", std::string(32, 'z')},
        {"any characters count", "key with inner spaces, 32 chars!", "key with inner spaces, 32 chars!"},
        {"31 characters", std::string(31, 'a'), ""},
        {"31 characters padded to 40 by blanks", std::string(31, 'a') + std::string(9, ' '), ""},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        write("account.key", c.content);
        ::chmod((dir / "account.key").c_str(), 0644);
        const std::string key = AccountKeys().token_for_profile("");
        if (c.expected.empty()) {
            EXPECT_EQ(key.size(), 48u) << c.name;
            EXPECT_TRUE(is_lower_hex(key)) << c.name;
            EXPECT_EQ(read("account.key"), key) << c.name;
        } else {
            EXPECT_EQ(key, c.expected) << c.name;
            // A usable key is trimmed only in memory; the padding in the file stays as it was.
            EXPECT_EQ(read("account.key"), c.content) << c.name << ": the file is not rewritten";
        }
        // The file was opened up to 0644 above, so this shows that access is narrowed to the owner
        // even when the key is kept.
        EXPECT_EQ(mode_of("account.key"), 0600u) << c.name;
    }
}

// Outer blanks are dropped first, then separators, dots, inner spaces and other unsuitable bytes
// each become one underscore. "../../escape" has six such characters and gives six underscores.
// Replacement goes by byte, so an accented letter of two bytes gives two.
TEST_F(AccountKeysTest, ProfileNamesStayInsideTheDataFolder) {
    struct Case {
        std::string raw, safe;
    } cases[] = {
        {"team/red", "team_red"},
        {"  blue-2 ", "blue-2"},
        {"../../escape", "______escape"},
        {"..", "__"},
        {"a\\b:c*d?e\"f|g%h<i>j", "a_b_c_d_e_f_g_h_i_j"},
        {"sp ace", "sp_ace"},
        {"\xc3\xa9t\xc3\xa9", "__t__"},
        {"   ", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(AccountKeys::safe_profile_name(c.raw), c.safe) << c.raw;

    AccountKeys keys;
    const std::string red = keys.token_for_profile("team/red");
    EXPECT_EQ(read("account_team_red.key"), red);
    const std::string escaped = keys.token_for_profile("../../escape");
    // Seven underscores: one from the "account_" prefix and six from the cleaned name.
    EXPECT_EQ(read("account_______escape.key"), escaped);
    EXPECT_EQ(files(dir), (std::set<std::string>{"account_team_red.key", "account_______escape.key"}))
        << "a named profile claims no slot";
    // A file written through the "../" parts would appear here, next to the data folder.
    EXPECT_EQ(files(parent), std::set<std::string>{"data"});
    // Zero means that no slot has been claimed.
    EXPECT_EQ(keys.slot(), 0);
}

TEST_F(AccountKeysTest, InstanceSlots) {
    const int64_t me = engine::process_id();
    const int64_t gone = dead_pid();
    auto real_alive = [](int64_t pid) { return engine::process_alive(pid); };

    // A second copy while the first runs: slot 2 and its own key file.
    write("instance_1.lock", std::to_string(me));
    // The lock names this test process, which is certainly running, while the copy claims another
    // id. Slot 1 therefore counts as taken by someone else.
    AccountKeys second(me + 100000, real_alive);
    const std::string key2 = second.token_for_profile("");
    EXPECT_EQ(second.slot(), 2);
    EXPECT_EQ(read("instance_2.lock"), std::to_string(me + 100000));
    EXPECT_EQ(read("account_2.key"), key2);
    // The second copy must not create or touch the first slot's key, or both would sign in as the
    // same account.
    EXPECT_FALSE(fs::exists(dir / "account.key"));
    EXPECT_EQ(second.instance_slot(), 2) << "remembered for the run";

    // Locks left by ended copies, or holding no usable number, are taken over in order.
    struct Case {
        const char* name;
        std::string lock1;
        std::string lock2;
        int expected;
    } cases[] = {
        {"slot 1 left by an ended copy", std::to_string(gone), std::to_string(me), 1},
        {"slot 1 holds our own id", std::to_string(me), "", 1},
        {"slot 1 not a number", "abc", std::to_string(me), 1},
        {"slot 1 holds 0", "0", "", 1},
        {"slot 1 negative", "-1", "", 1},
        {"slot 1 live, slot 2 dead", std::to_string(me), std::to_string(gone) + "\n", 2},
    };
    for (const Case& c : cases) {
        // Both locks are cleared first, so an empty lock2 in the table means that the file does
        // not exist.
        fs::remove(dir / "instance_1.lock");
        fs::remove(dir / "instance_2.lock");
        write("instance_1.lock", c.lock1);
        if (!c.lock2.empty()) write("instance_2.lock", c.lock2);
        // Only the named case runs under the id found in the lock; the others use a different one,
        // so a lock with the live id blocks them. The choice compares the case's text, so
        // rewording that name here or in the table changes what is tested.
        const int64_t pid = (std::string(c.name) == "slot 1 holds our own id") ? me : me + 1;
        AccountKeys copy(pid, real_alive);
        // Asking for the slot is enough to claim it and write the lock; no key has to be requested
        // first.
        EXPECT_EQ(copy.instance_slot(), c.expected) << c.name;
        EXPECT_EQ(read("instance_" + std::to_string(c.expected) + ".lock"), std::to_string(pid)) << c.name;
    }

    // Eight live copies: a ninth shares slot 1 and writes no lock.
    for (int n = 1; n <= AccountKeys::SLOTS; ++n) write(AccountKeys::lock_file_name(n), std::to_string(me));
    AccountKeys ninth(me + 9, real_alive);
    const std::string key9 = ninth.token_for_profile("");
    EXPECT_EQ(ninth.slot(), 1);
    EXPECT_EQ(read("account.key"), key9);
    // Each lock still names its first holder, so the extra copy took nothing over.
    for (int n = 1; n <= AccountKeys::SLOTS; ++n)
        EXPECT_EQ(read(AccountKeys::lock_file_name(n)), std::to_string(me)) << n;
}

TEST_F(AccountKeysTest, UnwritableKeyStillSignsInOnce) {
    std::string log;
    // Collects messages of all levels, since the key must not appear in any of them. The sink
    // refers to a local string and is removed before the test ends.
    engine::set_log_sink([&](engine::LogLevel, std::string_view text) { (log += text) += '\n'; });
    // Makes opening a file for writing fail. The setting is global, so it is switched back right
    // after the two calls, before any check.
    engine::set_write_fault_for_tests(engine::WriteFault::Open);
    AccountKeys keys(1, [](int64_t) { return false; });
    const std::string a = keys.token_for_profile("p");
    const std::string b = keys.token_for_profile("p");
    engine::set_write_fault_for_tests(engine::WriteFault::None);
    engine::set_log_sink({});
    EXPECT_EQ(a.size(), 48u);
    // The message names the full path, so a user can find the folder that could not be written.
    EXPECT_NE(log.find("Cannot save the account key to " + (dir / "account_p.key").string()),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find(a), std::string::npos) << "the key never reaches the log";
    EXPECT_EQ(log.find(b), std::string::npos);
    // The new key lives only in the returned value. The second call finds no file and makes
    // another.
    EXPECT_NE(a, b) << "nothing was saved, so every attempt makes a new key";
    EXPECT_FALSE(fs::exists(dir / "account_p.key"));
}

} // namespace
} // namespace orvel

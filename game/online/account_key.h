// AccountKeys: the device's account key (sent as the sign-in token) and the instance slot that
// lets several copies of the game on one machine sign in as different accounts.
//
// Files, all directly inside the user data folder:
//   account.key            key of slot 1 (no profile named)
//   account_<n>.key        key of instance slot n = 2..8 (no profile named)
//   account_<profile>.key  key of the profile named by ORVEL_PROFILE (no slot is claimed then)
//   instance_<n>.lock      decimal id of the process holding slot n; never deleted, taken over
//                          once that process has ended
// A key is 48 lower-case hex characters (24 random bytes), no line end, mode 0600. An existing key
// file whose text, trimmed of surrounding white space, has at least 32 characters is used as is.
//
// The key is a credential: it is never logged, and nothing here puts it anywhere but its file.
// Threading: main thread. Nothing throws; file failures fall back as described per function.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace orvel {

class AccountKeys {
public:
    static constexpr int SLOTS = 8;
    static constexpr size_t KEY_BYTES = 24;
    static constexpr size_t MIN_KEY_CHARS = 32;

    using AliveQuery = std::function<bool(int64_t pid)>;

    // own_pid is this process's id; alive answers whether a process runs (tests fake both).
    AccountKeys();
    AccountKeys(int64_t own_pid, AliveQuery alive);

    // The key for this run: the profile from ORVEL_PROFILE, else the instance slot's file. May
    // create the key file. When the file cannot be written an error naming the path is logged and
    // the fresh key is returned all the same (it then lasts for this attempt only).
    std::string token();
    // The same with the raw profile name given (empty: use the instance slot).
    std::string token_for_profile(std::string_view raw_profile);

    // Slot 1..8, claimed on the first call of the run and remembered; 1 without a lock when all
    // eight are held by running copies.
    int instance_slot();
    // The slot chosen so far; 0 before the first instance_slot().
    int slot() const { return _slot; }

    // The profile name as a file-name part: surrounding blanks removed, every character outside
    // [A-Za-z0-9_-] replaced by '_' (so "team/red" is "team_red" and "../x" cannot leave the
    // folder). Empty means no profile.
    static std::string safe_profile_name(std::string_view raw);
    // "account.key" for an empty name, else "account_<name>.key".
    static std::string key_file_name(std::string_view safe_name);
    static std::string lock_file_name(int slot);
    // Whether a process with this id runs (false for ids <= 0).
    static bool process_alive(int64_t pid);

private:
    std::string key_from_file(const std::string& file_name);

    int64_t _own_pid;
    AliveQuery _alive;
    int _slot = 0;
};

} // namespace orvel

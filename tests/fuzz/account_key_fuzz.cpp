// The account key file and the instance lock records beside it. Whatever the files hold, the slot
// is one of the eight, the lock of the slot taken names this process, no other lock is touched,
// and the key is either the file's own (which stays as it was) or a fresh one that the file then
// holds; the profile name never leads out of the data folder.
#include "engine/io/user_data.h"
#include "game/online/account_key.h"
#include "tests/fuzz/fuzz_check.h"

#include <array>
#include <string>

namespace {

constexpr int64_t OWN_PID = 4242;

std::string_view trim(std::string_view s) {
    const size_t first = s.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n\v\f") - first + 1);
}

bool is_fresh_key(const std::string& key) {
    if (key.size() != 2 * orvel::AccountKeys::KEY_BYTES) return false;
    for (char c : key)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_logs();
    engine::set_user_data_dir(fuzz::scratch_dir());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using orvel::AccountKeys;
    fuzz::Input in(data, size);
    const uint8_t present = in.u8(); // which lock files exist
    const uint8_t alive = in.u8();   // which parity of process id runs
    const std::string_view profile = in.text();
    std::array<std::string, AccountKeys::SLOTS + 1> locks;
    for (int n = 1; n <= AccountKeys::SLOTS; ++n) {
        const std::string name = AccountKeys::lock_file_name(n);
        if (present & (1u << (n - 1))) {
            locks[size_t(n)] = std::string(in.text());
            fuzz::put_file(name, locks[size_t(n)]);
        } else {
            fuzz::remove_file(name);
        }
    }

    // Which key file the run reads: the profile's, or the slot's.
    AccountKeys keys(OWN_PID, [alive](int64_t pid) { return pid > 0 && ((pid ^ alive) & 1) == 0; });
    const std::string safe = AccountKeys::safe_profile_name(profile);
    for (char c : safe)
        FUZZ_CHECK((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                   c == '-');
    int slot = 0;
    if (safe.empty()) {
        slot = keys.instance_slot();
        FUZZ_CHECK(slot >= 1 && slot <= AccountKeys::SLOTS);
        FUZZ_CHECK(keys.slot() == slot && keys.instance_slot() == slot);
    }
    const std::string key_name =
        AccountKeys::key_file_name(safe.empty() && slot != 1 ? std::to_string(slot) : safe);
    FUZZ_CHECK(key_name.find('/') == std::string::npos && key_name != "." && key_name != "..");
    const std::string key_text(fuzz::as_text(in.rest()));
    fuzz::put_file(key_name, key_text);
    // A name too long for the folder holds no file: the key cannot have been read.
    const bool stored = fuzz::get_file(key_name) == key_text;

    const std::string token = keys.token_for_profile(profile);
    const std::string_view kept = trim(key_text);
    if (stored && kept.size() >= AccountKeys::MIN_KEY_CHARS) {
        FUZZ_CHECK(token == kept);
        FUZZ_CHECK(fuzz::get_file(key_name) == key_text);
    } else {
        FUZZ_CHECK(is_fresh_key(token));
        // A name too long for the folder with the temporary file's suffix cannot be saved: the key
        // then lasts for this attempt only, as the log says.
        if (key_name.size() <= 200) FUZZ_CHECK(fuzz::get_file(key_name) == token);
    }

    // The locks: the slot taken names this process; every other one is as it was.
    if (safe.empty()) {
        for (int n = 1; n <= AccountKeys::SLOTS; ++n) {
            const std::string now = fuzz::get_file(AccountKeys::lock_file_name(n));
            if (n == slot) {
                // Slot 1 is also the fallback when every lock is held: then it is left as it was.
                if (now != std::to_string(OWN_PID)) FUZZ_CHECK(n == 1 && now == locks[1]);
            } else {
                FUZZ_CHECK(now == ((present & (1u << (n - 1))) ? locks[size_t(n)] : std::string()));
            }
        }
        // A slot is passed over only for a lock that exists.
        for (int n = 1; n < slot; ++n) FUZZ_CHECK(present & (1u << (n - 1)));
    }
    fuzz::remove_file(key_name);
    return 0;
}

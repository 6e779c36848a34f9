/*
 * Picks which account file this run uses and returns the key stored there, making one when none is
 * usable. A profile name, once cleaned, names the file directly; without one, the process claims a
 * numbered slot through lock files, and the slot number picks the file. The claim is remembered in
 * the object, so later calls keep the same slot, while the key file is read again on each call.
 */
#include "game/online/account_key.h"

#include "engine/core/log.h"
#include "engine/io/base64.h"
#include "engine/io/file_io.h"
#include "engine/io/user_data.h"
#include "engine/net/crypto.h"
#include "engine/os/os.h"

#include <charconv>
#include <string>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/stat.h>
#endif

namespace orvel {

namespace {

constexpr std::string_view BLANKS = " \t\r\n\v\f";

// The result is a view into the caller's text, so that text must outlive it and stay unchanged.
std::string_view trim(std::string_view s) {
    const size_t first = s.find_first_not_of(BLANKS);
    if (first == std::string_view::npos) return {};
    const size_t last = s.find_last_not_of(BLANKS);
    return s.substr(first, last - first + 1);
}

// A lock file's process id; 0 when the text is not a decimal number.
int64_t read_lock_pid(const std::string& path) {
    std::string text;
    if (engine::read_whole_file(path, text, 64) != engine::FileStatus::Ok) return 0;
    const std::string_view digits = trim(text);
    int64_t pid = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    // Parsing stops at the first non-digit, so "12x" is refused by the end check instead of
    // passing as 12. A negative number does parse; instance_slot() turns it away with its pid > 0
    // test.
    if (ec != std::errc() || end != digits.data() + digits.size()) return 0;
    return pid;
}

// A key file kept from an older run may have been made with looser permissions: make it the
// owner's alone again (best effort; the key itself is not touched).
void keep_owner_only(const std::string& path) {
#if defined(__unix__) || defined(__APPLE__)
    struct stat st {};
    // 077 selects the group and other bits: mode 0644 leaves 044 and is tightened, 0600 leaves 0
    // and is not touched.
    if (::stat(path.c_str(), &st) == 0 && (st.st_mode & 077) != 0) ::chmod(path.c_str(), 0600);
#else
    (void)path;
#endif
}

} // namespace

AccountKeys::AccountKeys() : AccountKeys(engine::process_id(), &AccountKeys::process_alive) {}

AccountKeys::AccountKeys(int64_t own_pid, AliveQuery alive) : _own_pid(own_pid), _alive(std::move(alive)) {}

bool AccountKeys::process_alive(int64_t pid) {
    return engine::process_alive(pid);
}

std::string AccountKeys::safe_profile_name(std::string_view raw) {
    std::string out(trim(raw));
    // Works byte by byte, so a letter of two UTF-8 bytes becomes two underscores.
    for (char& c : out) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '_' || c == '-';
        if (!plain) c = '_';
    }
    return out;
}

std::string AccountKeys::key_file_name(std::string_view safe_name) {
    if (safe_name.empty()) return "account.key";
    return "account_" + std::string(safe_name) + ".key";
}

std::string AccountKeys::lock_file_name(int slot) {
    return "instance_" + std::to_string(slot) + ".lock";
}

std::string AccountKeys::token() {
    return token_for_profile(engine::env_get("ORVEL_PROFILE"));
}

std::string AccountKeys::token_for_profile(std::string_view raw_profile) {
    std::string name = safe_profile_name(raw_profile);
    if (name.empty()) {
        const int slot = instance_slot();
        // Slot 1 leaves the name empty and so gets "account.key"; slot 3 gets "account_3.key".
        if (slot != 1) name = std::to_string(slot);
    }
    return key_from_file(key_file_name(name));
}

std::string AccountKeys::key_from_file(const std::string& file_name) {
    const std::string path = engine::user_data_path(file_name);
    std::string text;
    if (!path.empty() && engine::read_whole_file(path, text) == engine::FileStatus::Ok) {
        const std::string_view kept = trim(text);
        // Shorter text counts as no key: the code falls through and a new key replaces the file's
        // content.
        if (kept.size() >= MIN_KEY_CHARS) {
            keep_owner_only(path);
            std::string key(kept);
            // `kept` points into `text`, so the key must be copied out before this wipe.
            engine::crypto::secure_wipe(text.data(), text.size());
            return key;
        }
    }
    engine::crypto::secure_wipe(text.data(), text.size());

    uint8_t raw[KEY_BYTES];
    std::string key;
    // 24 bytes give 48 hex characters, above MIN_KEY_CHARS, so the next run accepts the file.
    if (engine::crypto::random_bytes(raw)) key = engine::hex_encode(raw);
    engine::crypto::secure_wipe(raw, sizeof raw);
    if (key.empty()) {
        // No randomness: there is no key to offer, and a guessable one must never become an account.
        engine::log_error("Cannot make an account key: the system's random source failed");
        return {};
    }
    if (path.empty() || !engine::ensure_user_data_dir() ||
        !engine::write_file_atomic(path, key, {.owner_only = true}))
        engine::log_error("Cannot save the account key to {}", path.empty() ? file_name : path);
    return key;
}

int AccountKeys::instance_slot() {
    if (_slot != 0) return _slot;
    for (int n = 1; n <= SLOTS; ++n) {
        const std::string path = engine::user_data_path(lock_file_name(n));
        if (path.empty()) break; // no data folder: nothing can be claimed
        if (engine::file_exists(path)) {
            const int64_t pid = read_lock_pid(path);
            // Only another live process blocks a slot. An unreadable lock (pid 0), our own id or
            // an empty query lets it be taken over.
            if (pid != _own_pid && pid > 0 && _alive && _alive(pid)) continue;
        }
        if (!engine::ensure_user_data_dir() || !engine::write_file_atomic(path, std::to_string(_own_pid)))
            engine::log_warn("Cannot write the instance lock {}", path);
        // The slot is kept even when its lock could not be written.
        _slot = n;
        return _slot;
    }
    _slot = 1;
    return _slot;
}

} // namespace orvel

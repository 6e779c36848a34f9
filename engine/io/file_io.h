// Reading and atomically replacing files.
//
// Every write goes to a new temporary file in the target's folder, is flushed to the disk and then
// renamed over the old file, so a crash or a failed write leaves either the old file or the new
// one, never a mix. Owner-only files are created with mode 0600; since the new file replaces the
// old one, an old file with looser permissions is fixed by the next write.
// Threading: any thread, but two writers of the same path must not race.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace engine {

enum class FileStatus { Ok, NotFound, TooLarge, Error };

struct WriteOptions {
    bool owner_only = false; // mode 0600 instead of 0666 minus the umask; for credentials
};

// Files larger than this are refused by default (no file the program reads comes near it).
inline constexpr size_t DEFAULT_MAX_FILE_SIZE = size_t(64) << 20;

// Writes data to path through a temporary file and a rename; false (old file untouched) on failure.
bool write_file_atomic(const std::string& path, std::string_view data, const WriteOptions& options = {});
bool write_file_atomic(const std::string& path, std::span<const uint8_t> data,
                       const WriteOptions& options = {});
// Reads a whole regular file; out is left unchanged unless the result is Ok.
FileStatus read_whole_file(const std::string& path, std::string& out,
                           size_t max_bytes = DEFAULT_MAX_FILE_SIZE);
// True for an existing regular file (following symbolic links).
bool file_exists(const std::string& path);
bool remove_file(const std::string& path);

// The same for a file named directly inside the user data folder (see user_data.h); the folder is
// created before a write. A name that is not a plain file name fails.
bool write_user_file(std::string_view name, std::string_view data, const WriteOptions& options = {});
bool write_user_file(std::string_view name, std::span<const uint8_t> data, const WriteOptions& options = {});
FileStatus read_user_file(std::string_view name, std::string& out, size_t max_bytes = DEFAULT_MAX_FILE_SIZE);
bool user_file_exists(std::string_view name);

// Test hook: makes the next atomic writes fail at one step, as a full disk or a read-only folder
// would. None restores normal writing.
enum class WriteFault { None, Open, Write, Sync, Rename };
void set_write_fault_for_tests(WriteFault fault);

} // namespace engine

/*
 * Reads whole files and replaces them through POSIX calls, reporting failure by return value and,
 * for writes, in the log as well. Writes by name are checked and turned into a path, then join the
 * path-based route in write_file_atomic; the byte-span overloads only recast their data and
 * forward. Reads collect into a local buffer that is handed over at the end. Tests steer the write
 * steps through the shared g_fault, so an injected failure takes the real cleanup path.
 */
#include "engine/io/file_io.h"

#include "engine/core/log.h"
#include "engine/io/user_data.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

std::atomic<WriteFault> g_fault{WriteFault::None};

// Stands in for a failing system call. It sets errno because the callers build their log text from
// it. The fault is not used up: it stays in force until another value is stored.
bool fault_at(WriteFault step) {
    if (g_fault.load() != step) return false;
    errno = EIO;
    return true;
}

// One write call may take only part of the data: if 4 of 10 bytes are accepted, the next call gets
// the other 6. With size 0 the loop does not run and the empty file counts as written.
bool write_all(int fd, const char* data, size_t size) {
    if (fault_at(WriteFault::Write)) return false;
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // Zero progress sets no errno and could repeat forever, so it becomes an EIO failure.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

// "a/b.txt" gives "a", "/b.txt" gives "/" and "b.txt" gives ".". The temporary file goes there
// because rename cannot cross file systems.
std::string folder_of(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Makes the rename itself durable; a failure here is not worth failing the write for.
void sync_folder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

void set_write_fault_for_tests(WriteFault fault) {
    g_fault.store(fault);
}

bool write_file_atomic(const std::string& path, std::string_view data, const WriteOptions& options) {
    if (path.empty() || path.back() == '/') {
        log_error("write_file_atomic: '{}' is not a file path", path);
        return false;
    }
    static std::atomic<uint32_t> counter{0};
    std::string folder = folder_of(path);
    std::string base = path.substr(path.find_last_of('/') + 1);
    // Hidden, unique per process and call; O_EXCL refuses to follow a planted link.
    std::string tmp = folder + "/." + base + ".tmp" + std::to_string(::getpid()) + "_" +
                      std::to_string(counter.fetch_add(1));
    mode_t mode = options.owner_only ? 0600 : 0666;
    int fd =
        fault_at(WriteFault::Open) ? -1 : ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        log_error("cannot write {}: {}", path, std::strerror(errno));
        return false;
    }
    const char* failed = nullptr; // the step that failed
    int error = 0;
    // Saves errno at the moment of failure, since the close and unlink that follow may overwrite
    // it before it is logged.
    auto fail = [&](const char* step) {
        failed = step;
        error = errno;
    };
    // The umask can remove bits from the mode passed to open; fchmod sets exactly 0600, before any
    // data is in the file.
    if (options.owner_only && ::fchmod(fd, 0600) != 0) fail("chmod");
    if (!failed && !write_all(fd, data.data(), data.size())) fail("write");
    if (!failed && (fault_at(WriteFault::Sync) || ::fsync(fd) != 0)) fail("sync");
    // Runs after a failure too, to release the descriptor, but the earlier step's error is the one
    // kept.
    if (::close(fd) != 0 && !failed) fail("close");
    if (!failed && (fault_at(WriteFault::Rename) || ::rename(tmp.c_str(), path.c_str()) != 0)) fail("rename");
    if (failed) {
        ::unlink(tmp.c_str());
        log_error("cannot write {} ({} failed: {})", path, failed, std::strerror(error));
        return false;
    }
    sync_folder(folder);
    return true;
}

bool write_file_atomic(const std::string& path, std::span<const uint8_t> data, const WriteOptions& options) {
    return write_file_atomic(path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()),
                             options);
}

FileStatus read_whole_file(const std::string& path, std::string& out, size_t max_bytes) {
    if (path.empty()) return FileStatus::NotFound;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? FileStatus::NotFound : FileStatus::Error;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return FileStatus::Error;
    }
    // Refuses a large file before reserving memory for it; exactly max_bytes is still accepted.
    if (uint64_t(st.st_size) > max_bytes) {
        ::close(fd);
        return FileStatus::TooLarge;
    }
    std::string buf;
    buf.reserve(size_t(st.st_size));
    char chunk[16384];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return FileStatus::Error;
        }
        if (n == 0) break;
        // The file may grow while we read it.
        if (buf.size() + size_t(n) > max_bytes) {
            ::close(fd);
            return FileStatus::TooLarge;
        }
        buf.append(chunk, size_t(n));
    }
    ::close(fd);
    out = std::move(buf);
    return FileStatus::Ok;
}

bool file_exists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool remove_file(const std::string& path) {
    return !path.empty() && ::unlink(path.c_str()) == 0;
}

// The name is checked before the folder is created, so a refused name leaves nothing behind on
// disk.
bool write_user_file(std::string_view name, std::string_view data, const WriteOptions& options) {
    std::string path = user_data_path(name);
    if (path.empty()) {
        log_error("write_user_file: '{}' is not a plain file name", name);
        return false;
    }
    if (!ensure_user_data_dir()) return false;
    return write_file_atomic(path, data, options);
}

bool write_user_file(std::string_view name, std::span<const uint8_t> data, const WriteOptions& options) {
    return write_user_file(name, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()),
                           options);
}

FileStatus read_user_file(std::string_view name, std::string& out, size_t max_bytes) {
    std::string path = user_data_path(name);
    if (path.empty()) return FileStatus::NotFound;
    return read_whole_file(path, out, max_bytes);
}

bool user_file_exists(std::string_view name) {
    return file_exists(user_data_path(name));
}

} // namespace engine

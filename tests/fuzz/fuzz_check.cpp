/*
 * Stops the process on a failed check, keeps scratch files for the targets and cuts a fuzz input
 * into fields. Input holds one span over the caller's bytes and each read shortens it from the
 * front, so the order of reads decides what a byte means. The texts and spans it returns point
 * into that same memory and must not outlive it. The file helpers all go through scratch_dir(),
 * whose first call makes the folder.
 */
#include "tests/fuzz/fuzz_check.h"

#include "engine/core/log.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace fuzz {

void broken_promise(const char* what, const char* file, int line) {
    std::fprintf(stderr, "fuzz: broken promise at %s:%d: %s\n", file, line, what);
    std::fflush(stderr);
    // abort() runs no static destructors, so after a broken promise the scratch folder stays on
    // disk.
    std::abort();
}

void silence_logs() {
    engine::set_log_sink([](engine::LogLevel, std::string_view) {});
}

namespace {

struct Scratch {
    std::string path;
    Scratch() {
        namespace fs = std::filesystem;
        const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string tmpl = (base / "orvel_fuzz_XXXXXX").string();
        // mkdtemp writes the chosen name over the six X's, hence the writable string.
        if (!mkdtemp(tmpl.data())) {
            std::fprintf(stderr, "fuzz: cannot make a scratch folder under %s\n", base.c_str());
            std::abort();
        }
        path = tmpl;
    }
    ~Scratch() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(path, ec);
    }
};

} // namespace

const std::string& scratch_dir() {
    static Scratch scratch;
    return scratch.path;
}

void put_file(const std::string& name, std::span<const uint8_t> bytes) {
    put_file(name, as_text(bytes));
}

void put_file(const std::string& name, std::string_view text) {
    std::ofstream f(scratch_dir() + "/" + name, std::ios::binary | std::ios::trunc);
    f.write(text.data(), std::streamsize(text.size()));
}

std::string get_file(const std::string& name) {
    std::ifstream f(scratch_dir() + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void remove_file(const std::string& name) {
    ::unlink((scratch_dir() + "/" + name).c_str());
}

uint8_t Input::u8() {
    if (_rest.empty()) return 0;
    const uint8_t b = _rest[0];
    _rest = _rest.subspan(1);
    return b;
}

uint32_t Input::u32() {
    uint32_t v = 0;
    // Low byte first: 01 02 00 00 gives 513. Bytes past the end count as zero.
    for (int i = 0; i < 4; ++i) v |= uint32_t(u8()) << (8 * i);
    return v;
}

std::string_view Input::text() {
    if (_rest.empty()) return {};
    const auto* begin = reinterpret_cast<const char*>(_rest.data());
    const void* nul = std::memchr(begin, 0, _rest.size());
    const size_t n = nul ? size_t(static_cast<const char*>(nul) - begin) : _rest.size();
    std::string_view out(begin, n);
    // The NUL is dropped with its text: "ab", NUL, "c" returns "ab" and leaves "c".
    _rest = _rest.subspan(nul ? n + 1 : n);
    return out;
}

std::span<const uint8_t> Input::bytes(size_t n) {
    // first(n) past the end would be undefined, so a short input gives a short span.
    n = std::min(n, _rest.size());
    const auto out = _rest.first(n);
    _rest = _rest.subspan(n);
    return out;
}

std::span<const uint8_t> Input::rest() {
    const auto out = _rest;
    _rest = {};
    return out;
}

bool is_utf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto c = uint8_t(text[i]);
        size_t n = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        for (size_t k = 1; k <= n; ++k) {
            if (i + k >= text.size()) return false;
            const auto d = uint8_t(text[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Indexed by the number of continuation bytes. C0 80 decodes to 0, below 0x80, and is
        // refused as overlong; F5 80 80 80 passes the lead byte test but gives 0x140000, past the
        // last code point.
        const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n + 1;
    }
    return true;
}

} // namespace fuzz

// What every fuzz target shares: stating a promise of the reader under test, cutting one input
// into fields, a scratch folder, and silence in the logs.
//
// A target is one LLVMFuzzerTestOneInput(data, size) per file. It feeds the input to one reader
// and checks what that reader promises (a value read, written and read again is the same; a
// refused input changes nothing; sizes and counts stay inside their limits) with FUZZ_CHECK,
// which names the broken promise and aborts: libFuzzer then keeps the input as a finding, and
// the plain replay test (replay_main.cpp) fails on it.
// Threading: one input at a time on the calling thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#define FUZZ_CHECK(cond) ((cond) ? void(0) : ::fuzz::broken_promise(#cond, __FILE__, __LINE__))

namespace fuzz {

[[noreturn]] void broken_promise(const char* what, const char* file, int line);

// Routes the engine's log to nothing: readers log every refusal, which would drown the fuzzer.
void silence_logs();

// A folder of this process's own, made on first use and removed at exit; in memory (/dev/shm)
// where there is one, since the file targets write on every input.
const std::string& scratch_dir();
// Replaces the file at scratch_dir()/name with bytes (written directly, not atomically).
void put_file(const std::string& name, std::span<const uint8_t> bytes);
void put_file(const std::string& name, std::string_view text);
// The file's bytes; empty when missing.
std::string get_file(const std::string& name);
void remove_file(const std::string& name);

// Takes fields off the front of an input; a field asked for past the end is empty or zero, so
// every input is a valid sequence of fields.
class Input {
public:
    Input(const uint8_t* data, size_t size) : _rest(data, size) {}

    uint8_t u8();
    uint32_t u32();
    bool boolean() { return (u8() & 1) != 0; }
    // Up to the next NUL byte (taken too), or to the end.
    std::string_view text();
    std::span<const uint8_t> bytes(size_t n);
    std::span<const uint8_t> rest();
    bool empty() const { return _rest.empty(); }

private:
    std::span<const uint8_t> _rest;
};

inline std::string_view as_text(std::span<const uint8_t> b) {
    return {reinterpret_cast<const char*>(b.data()), b.size()};
}
inline std::span<const uint8_t> as_bytes(std::string_view s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Whether text is well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool is_utf8(std::string_view text);

} // namespace fuzz

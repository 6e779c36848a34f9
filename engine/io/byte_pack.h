// Little-endian packing of fixed-size numbers, for caches and network messages.
//
// ByteWriter appends to a growing buffer. ByteReader reads from a borrowed span and never past its
// end: a read that does not fit fails, leaves its output untouched and makes the reader fail for
// good (ok() turns false), so a parser can check once at the end.
// store_* / load_* write and read at a known offset; the caller guarantees the room.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

inline void store_u16_le(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void store_u32_le(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline void store_u64_le(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline uint16_t load_u16_le(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t load_u32_le(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t load_u64_le(const uint8_t* p) {
    return uint64_t(load_u32_le(p)) | (uint64_t(load_u32_le(p + 4)) << 32);
}

class ByteWriter {
public:
    void put_u8(uint8_t v) { _buf.push_back(v); }
    void put_i8(int8_t v) { put_u8(uint8_t(v)); }
    void put_u16(uint16_t v);
    void put_i16(int16_t v) { put_u16(uint16_t(v)); }
    void put_u32(uint32_t v);
    void put_i32(int32_t v) { put_u32(uint32_t(v)); }
    void put_u64(uint64_t v);
    void put_i64(int64_t v) { put_u64(uint64_t(v)); }
    void put_f32(float v);
    void put_f64(double v);
    void put_bytes(std::span<const uint8_t> bytes);
    void put_bytes(std::string_view bytes);

    const std::vector<uint8_t>& data() const { return _buf; }
    std::vector<uint8_t> take() { return std::move(_buf); }
    size_t size() const { return _buf.size(); }

private:
    std::vector<uint8_t> _buf;
};

class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> data) : _data(data) {}
    explicit ByteReader(std::string_view data)
        : _data(reinterpret_cast<const uint8_t*>(data.data()), data.size()) {}

    bool get_u8(uint8_t& v);
    bool get_i8(int8_t& v);
    bool get_u16(uint16_t& v);
    bool get_i16(int16_t& v);
    bool get_u32(uint32_t& v);
    bool get_i32(int32_t& v);
    bool get_u64(uint64_t& v);
    bool get_i64(int64_t& v);
    bool get_f32(float& v);
    bool get_f64(double& v);
    // A view of the next n bytes (valid while the underlying buffer is).
    bool get_bytes(size_t n, std::span<const uint8_t>& out);
    bool skip(size_t n);

    size_t position() const { return _pos; }
    size_t remaining() const { return _data.size() - _pos; }
    bool at_end() const { return _pos == _data.size(); }
    bool ok() const { return _ok; }
    // Marks the input as bad (a value that fits but makes no sense).
    void fail() { _ok = false; }

private:
    const uint8_t* take(size_t n);
    std::span<const uint8_t> _data;
    size_t _pos = 0;
    bool _ok = true;
};

} // namespace engine

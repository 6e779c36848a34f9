/*
 * Implements the appending writer and the bounds-checked reader for little-endian numbers. Wider
 * integers are laid out byte by byte in a small local array before they are appended, so the
 * result does not depend on the host's byte order. On the reading side everything goes through
 * take, which alone checks the bounds and moves the position; signed and floating-point reads
 * convert the unsigned read of the same width.
 */
#include "engine/io/byte_pack.h"

#include <bit>
#include <cstring>

namespace engine {

void ByteWriter::put_u16(uint16_t v) {
    uint8_t b[2];
    store_u16_le(b, v);
    _buf.insert(_buf.end(), b, b + 2);
}
void ByteWriter::put_u32(uint32_t v) {
    uint8_t b[4];
    store_u32_le(b, v);
    _buf.insert(_buf.end(), b, b + 4);
}
void ByteWriter::put_u64(uint64_t v) {
    uint8_t b[8];
    store_u64_le(b, v);
    _buf.insert(_buf.end(), b, b + 8);
}
// Stores the bit pattern, not a converted number, so values such as -0.0 and infinity come back
// exactly.
void ByteWriter::put_f32(float v) {
    put_u32(std::bit_cast<uint32_t>(v));
}
void ByteWriter::put_f64(double v) {
    put_u64(std::bit_cast<uint64_t>(v));
}
// The source must not be a view of this writer's own buffer, since resize may move it before the
// copy.
void ByteWriter::put_bytes(std::span<const uint8_t> bytes) {
    // resize + memcpy rather than insert: GCC 12 warns falsely about insert into an empty vector.
    if (bytes.empty()) return;
    size_t at = _buf.size();
    _buf.resize(at + bytes.size());
    std::memcpy(_buf.data() + at, bytes.data(), bytes.size());
}
void ByteWriter::put_bytes(std::string_view bytes) {
    put_bytes(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// Steps over n bytes and returns where they start. Comparing n with remaining() avoids a sum that
// a huge n could overflow. Failure sticks: after a 4-byte read with 3 bytes left, a 1-byte read
// fails too.
const uint8_t* ByteReader::take(size_t n) {
    if (!_ok || n > remaining()) {
        _ok = false;
        return nullptr;
    }
    const uint8_t* p = _data.data() + _pos;
    _pos += n;
    return p;
}

bool ByteReader::get_u8(uint8_t& v) {
    const uint8_t* p = take(1);
    if (p) v = *p;
    return p != nullptr;
}
bool ByteReader::get_i8(int8_t& v) {
    uint8_t u;
    if (!get_u8(u)) return false;
    v = int8_t(u);
    return true;
}
bool ByteReader::get_u16(uint16_t& v) {
    const uint8_t* p = take(2);
    if (p) v = load_u16_le(p);
    return p != nullptr;
}
bool ByteReader::get_i16(int16_t& v) {
    uint16_t u;
    if (!get_u16(u)) return false;
    v = int16_t(u);
    return true;
}
bool ByteReader::get_u32(uint32_t& v) {
    const uint8_t* p = take(4);
    if (p) v = load_u32_le(p);
    return p != nullptr;
}
bool ByteReader::get_i32(int32_t& v) {
    uint32_t u;
    if (!get_u32(u)) return false;
    v = int32_t(u);
    return true;
}
bool ByteReader::get_u64(uint64_t& v) {
    const uint8_t* p = take(8);
    if (p) v = load_u64_le(p);
    return p != nullptr;
}
bool ByteReader::get_i64(int64_t& v) {
    uint64_t u;
    if (!get_u64(u)) return false;
    v = int64_t(u);
    return true;
}
bool ByteReader::get_f32(float& v) {
    uint32_t u;
    if (!get_u32(u)) return false;
    v = std::bit_cast<float>(u);
    return true;
}
bool ByteReader::get_f64(double& v) {
    uint64_t u;
    if (!get_u64(u)) return false;
    v = std::bit_cast<double>(u);
    return true;
}
bool ByteReader::get_bytes(size_t n, std::span<const uint8_t>& out) {
    const uint8_t* p = take(n);
    if (p) out = std::span<const uint8_t>(p, n);
    return p != nullptr;
}
bool ByteReader::skip(size_t n) {
    return take(n) != nullptr;
}

} // namespace engine

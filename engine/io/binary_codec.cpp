/*
 * Writes Variant trees as tagged bytes and reads them back, and does the same for plain arrays of
 * 16-bit samples. Both directions recurse through arrays and dictionaries with a depth that starts
 * at 0, and the decoder also keeps one running count of values for the whole tree. The stream
 * forms start that recursion; the whole-buffer forms wrap them with a writer or reader of their
 * own. Failure travels up as false.
 */
#include "engine/io/binary_codec.h"

#include <string>

namespace engine {

namespace {

// These numbers are part of the stored form: renumbering or reusing one makes bytes written
// earlier decode as something else. A new tag needs a case in both encode and Decoder::value.
enum Tag : uint8_t {
    TAG_NIL = 0,
    TAG_FALSE = 1,
    TAG_TRUE = 2,
    TAG_INT = 3,
    TAG_REAL = 4,
    TAG_STRING = 5,
    TAG_COLOR = 6,
    TAG_VECTOR2 = 7,
    TAG_VECTOR3 = 8,
    TAG_ARRAY = 9,
    TAG_DICTIONARY = 10,
};

void put_string(ByteWriter& w, const std::string& s) {
    w.put_u32(uint32_t(s.size()));
    w.put_bytes(std::string_view(s));
}

bool encode(ByteWriter& w, const Variant& v, int depth, const CodecLimits& limits) {
    using T = Variant::Type;
    switch (v.type()) {
    case T::Nil:
        w.put_u8(TAG_NIL);
        return true;
    case T::Bool:
        w.put_u8(v.as_bool() ? TAG_TRUE : TAG_FALSE);
        return true;
    case T::Int:
        w.put_u8(TAG_INT);
        w.put_i64(v.as_int());
        return true;
    case T::Real:
        w.put_u8(TAG_REAL);
        w.put_f64(v.as_real());
        return true;
    case T::String:
        // The length field has 32 bits, so a longer string would be stored with a wrapped length.
        // The test comes before the tag is written.
        if (v.string_ptr()->size() > UINT32_MAX) return false;
        w.put_u8(TAG_STRING);
        put_string(w, *v.string_ptr());
        return true;
    case T::Color: {
        Color c = v.as_color();
        w.put_u8(TAG_COLOR);
        for (float f : {c.r, c.g, c.b, c.a}) w.put_f32(f);
        return true;
    }
    case T::Vector2: {
        glm::vec2 p = v.as_vec2();
        w.put_u8(TAG_VECTOR2);
        w.put_f32(p.x);
        w.put_f32(p.y);
        return true;
    }
    case T::Vector3: {
        glm::vec3 p = v.as_vec3();
        w.put_u8(TAG_VECTOR3);
        w.put_f32(p.x);
        w.put_f32(p.y);
        w.put_f32(p.z);
        return true;
    }
    case T::Array: {
        // Only containers test the depth. With max_depth 32, 32 arrays may nest and the innermost
        // may hold plain values at depth 32, but a 33rd array fails. The decoder makes the same
        // test, so equal limits accept equal nesting.
        if (depth >= limits.max_depth) return false;
        const Array& a = *v.as_array();
        w.put_u8(TAG_ARRAY);
        w.put_u32(uint32_t(a.size()));
        for (const Variant& e : a)
            if (!encode(w, e, depth + 1, limits)) return false;
        return true;
    }
    case T::Dictionary: {
        if (depth >= limits.max_depth) return false;
        const Dictionary& d = *v.as_dict();
        w.put_u8(TAG_DICTIONARY);
        w.put_u32(uint32_t(d.size()));
        for (const auto& [k, e] : d) {
            put_string(w, k);
            if (!encode(w, e, depth + 1, limits)) return false;
        }
        return true;
    }
    }
    return false;
}

// State of one decode. The reader and the limits are held by reference and must outlive it. A
// single Decoder serves the whole tree, because a fresh one per level would restart the count of
// values.
struct Decoder {
    ByteReader& r;
    const CodecLimits& limits;
    size_t values = 0;

    // get_bytes checks n against the bytes left before the string allocates; assign then copies,
    // so s does not depend on the input buffer.
    bool get_string(std::string& s) {
        uint32_t n = 0;
        std::span<const uint8_t> bytes;
        if (!r.get_u32(n) || !r.get_bytes(n, bytes)) return false;
        s.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return true;
    }

    // Each element takes at least one byte, so a count past the bytes left is a lie.
    bool get_count(uint32_t& n) {
        if (!r.get_u32(n)) return false;
        // values already includes the container itself: with max_values 10 and 4 counted, n may be
        // at most 6. A count of 1000 with 10 bytes left fails here, before the array is resized.
        if (n > r.remaining() || values + n > limits.max_values) {
            r.fail();
            return false;
        }
        return true;
    }

    bool value(Variant& out, int depth) {
        if (++values > limits.max_values) return false;
        uint8_t tag = 0;
        if (!r.get_u8(tag)) return false;
        switch (tag) {
        case TAG_NIL:
            out = Variant();
            return true;
        case TAG_FALSE:
            out = false;
            return true;
        case TAG_TRUE:
            out = true;
            return true;
        case TAG_INT: {
            int64_t i = 0;
            if (!r.get_i64(i)) return false;
            out = i;
            return true;
        }
        case TAG_REAL: {
            double d = 0;
            if (!r.get_f64(d)) return false;
            out = d;
            return true;
        }
        case TAG_STRING: {
            std::string s;
            if (!get_string(s)) return false;
            out = std::move(s);
            return true;
        }
        case TAG_COLOR: {
            Color c;
            if (!r.get_f32(c.r) || !r.get_f32(c.g) || !r.get_f32(c.b) || !r.get_f32(c.a)) return false;
            out = c;
            return true;
        }
        case TAG_VECTOR2: {
            glm::vec2 p;
            if (!r.get_f32(p.x) || !r.get_f32(p.y)) return false;
            out = p;
            return true;
        }
        case TAG_VECTOR3: {
            glm::vec3 p;
            if (!r.get_f32(p.x) || !r.get_f32(p.y) || !r.get_f32(p.z)) return false;
            out = p;
            return true;
        }
        case TAG_ARRAY: {
            uint32_t n = 0;
            if (depth >= limits.max_depth || !get_count(n)) return false;
            Array a;
            a.resize(n);
            // Elements are decoded in place; when one fails, the half-filled local array is
            // dropped and out keeps its value.
            for (uint32_t i = 0; i < n; ++i)
                if (!value(a[i], depth + 1)) return false;
            out = std::move(a);
            return true;
        }
        case TAG_DICTIONARY: {
            uint32_t n = 0;
            if (depth >= limits.max_depth || !get_count(n)) return false;
            Dictionary d;
            for (uint32_t i = 0; i < n; ++i) {
                std::string key;
                Variant e;
                if (!get_string(key) || !value(e, depth + 1)) return false;
                d.set(key, std::move(e));
            }
            out = std::move(d);
            return true;
        }
        default:
            return false;
        }
    }
};

} // namespace

bool encode_variant(ByteWriter& w, const Variant& v, const CodecLimits& limits) {
    return encode(w, v, 0, limits);
}

bool decode_variant(ByteReader& r, Variant& out, const CodecLimits& limits) {
    Decoder d{r, limits};
    Variant v;
    if (!d.value(v, 0)) {
        // An unknown tag or too much nesting is not noticed by the reader itself, so it is marked
        // here and ok() agrees with the result.
        r.fail();
        return false;
    }
    out = std::move(v);
    return true;
}

std::vector<uint8_t> encode_variant(const Variant& v) {
    ByteWriter w;
    if (!encode_variant(w, v)) return {};
    return w.take();
}

bool decode_variant(std::span<const uint8_t> bytes, Variant& out, const CodecLimits& limits) {
    ByteReader r(bytes);
    Variant v;
    // Trailing bytes show up only after the value has been read, so it goes to a local first and
    // out is still unchanged on failure.
    if (!decode_variant(r, v, limits) || !r.at_end()) return false;
    out = std::move(v);
    return true;
}

void encode_samples(ByteWriter& w, std::span<const int16_t> samples) {
    w.put_u32(uint32_t(samples.size()));
    for (int16_t s : samples) w.put_i16(s);
}

bool decode_samples(ByteReader& r, std::vector<int16_t>& out, size_t max_samples) {
    uint32_t n = 0;
    if (!r.get_u32(n)) return false;
    // Each sample takes 2 bytes, so 3 samples need 6. Once this passes, the get_i16 calls below
    // cannot run out of input, which is why their results are not tested.
    if (n > max_samples || size_t(n) * 2 > r.remaining()) {
        r.fail();
        return false;
    }
    std::vector<int16_t> samples(n);
    for (uint32_t i = 0; i < n; ++i) r.get_i16(samples[i]);
    out = std::move(samples);
    return true;
}

} // namespace engine

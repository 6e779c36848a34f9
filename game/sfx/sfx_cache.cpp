/*
 * Turns the synthesised clips into one block of bytes and back, and keeps that block in a user
 * file. Saving encodes the clips and writes the result; loading reads the file, compares the
 * trailing checksum with the raw bytes and only then parses the fields. The parser holds each
 * header field against the current recipes, so a file made from other recipes fails as a plain
 * mismatch. Writer and reader share no state, only the field order, so encode and read_body must
 * change together.
 */
#include "game/sfx/sfx_cache.h"

#include "engine/core/log.h"
#include "engine/io/binary_codec.h"
#include "engine/io/byte_pack.h"
#include "engine/io/file_io.h"

#include <algorithm>
#include <string>

namespace orvel::sound_cache {

namespace {

constexpr uint8_t MAGIC[4] = {'O', 'V', 'S', 'C'};
constexpr size_t CHECKSUM_BYTES = 8;

uint64_t fnv1a64(std::span<const uint8_t> bytes) {
    uint64_t h = 14695981039346656037ull;
    for (uint8_t b : bytes) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return h;
}

// Stops at the first mismatch and may then leave clips partly filled, which is why decode passes
// it a scratch vector.
bool read_body(engine::ByteReader& r, std::vector<synth::Clip>& clips) {
    std::span<const uint8_t> magic;
    uint32_t version = 0;
    uint64_t digest = 0;
    uint32_t sounds = 0;
    if (!r.get_bytes(sizeof MAGIC, magic) || !std::equal(magic.begin(), magic.end(), MAGIC)) return false;
    if (!r.get_u32(version) || version != CACHE_VERSION) return false;
    if (!r.get_u64(digest) || digest != synth::recipe_digest()) return false;
    if (!r.get_u32(sounds) || sounds != uint32_t(SOUND_COUNT)) return false;

    clips.reserve(synth::CLIP_COUNT);
    for (int s = 0; s < SOUND_COUNT; ++s) {
        const Sound sound = Sound(s);
        const std::string_view expected = sound_name(sound);
        uint32_t name_length = 0;
        std::span<const uint8_t> name;
        if (!r.get_u32(name_length) || name_length != expected.size()) return false;
        if (!r.get_bytes(name_length, name) || !std::equal(name.begin(), name.end(), expected.begin()))
            return false;

        const auto variants = synth::recipes_of(sound);
        uint32_t count = 0;
        if (!r.get_u32(count) || count != variants.size()) return false;
        for (const synth::Recipe& recipe : variants) {
            // The expected length comes from the recipe, so a stored clip of any other size ends
            // the parse.
            const size_t length = synth::samples_for(recipe.seconds);
            std::vector<int16_t> samples;
            if (!engine::decode_samples(r, samples, length) || samples.size() != length) return false;
            clips.push_back({sound, std::move(samples)});
        }
    }
    // Bytes left over after the last clip also refuse the file.
    return r.ok() && r.at_end();
}

} // namespace

// Groups the clips by sound and keeps their order within each. Nothing is checked here: a list
// that lacks a variant still encodes, but decode refuses the result because the count differs from
// recipes_of.
std::vector<uint8_t> encode(std::span<const synth::Clip> clips) {
    engine::ByteWriter w;
    for (uint8_t b : MAGIC)
        w.put_u8(b); // (inserting a span into the empty buffer trips a GCC 12 false warning)
    w.put_u32(CACHE_VERSION);
    w.put_u64(synth::recipe_digest());
    w.put_u32(uint32_t(SOUND_COUNT));
    for (int s = 0; s < SOUND_COUNT; ++s) {
        const Sound sound = Sound(s);
        const std::string_view name = sound_name(sound);
        w.put_u32(uint32_t(name.size()));
        w.put_bytes(name);
        uint32_t count = 0;
        for (const synth::Clip& c : clips) count += c.sound == sound ? 1u : 0u;
        w.put_u32(count);
        for (const synth::Clip& c : clips)
            if (c.sound == sound) engine::encode_samples(w, c.samples);
    }
    // Has to stay the last field: it covers all bytes put before it, and decode splits it off as
    // the final 8.
    w.put_u64(fnv1a64(w.data()));
    return w.take();
}

bool decode(std::span<const uint8_t> bytes, std::vector<synth::Clip>& out) {
    // Without this test the subtraction below would wrap around for input shorter than 8 bytes.
    if (bytes.size() < CHECKSUM_BYTES) return false;
    const auto body = bytes.first(bytes.size() - CHECKSUM_BYTES);
    if (engine::load_u64_le(bytes.data() + body.size()) != fnv1a64(body)) return false;
    engine::ByteReader r(body);
    std::vector<synth::Clip> clips;
    if (!read_body(r, clips)) return false;
    out = std::move(clips);
    return true;
}

bool load(std::vector<synth::Clip>& out) {
    std::string data;
    const engine::FileStatus status = engine::read_user_file(CACHE_FILE, data, MAX_FILE_BYTES);
    // A missing file is normal at a first start, so that case returns false without a log line.
    if (status != engine::FileStatus::Ok) {
        if (status != engine::FileStatus::NotFound)
            engine::log_warn("sfx: the sound cache cannot be read; rebuilding it");
        return false;
    }
    const auto bytes = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    if (!decode(bytes, out)) {
        engine::log_info("sfx: the sound cache is stale or damaged; rebuilding it");
        return false;
    }
    return true;
}

bool save(std::span<const synth::Clip> clips) {
    const std::vector<uint8_t> bytes = encode(clips);
    if (!engine::write_user_file(
            CACHE_FILE, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
        engine::log_warn("sfx: the sound cache cannot be written; it will be made again at the next start");
        return false;
    }
    return true;
}

} // namespace orvel::sound_cache

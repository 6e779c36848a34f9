/*
 * Converts between signed 16-bit samples and little-endian bytes, building each value with shifts
 * so the result does not depend on the machine's byte order.
 */
#include "engine/audio/audio_clip.h"

namespace engine {

std::shared_ptr<const AudioClip> AudioClip::from_s16le(std::span<const uint8_t> bytes) {
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        const auto lo = uint16_t(bytes[2 * i]);
        const auto hi = uint16_t(bytes[2 * i + 1]);
        // The value is assembled unsigned and turned signed last, so the top bit of the high byte
        // becomes the sign: FF FF gives -1, 34 12 gives 0x1234.
        samples[i] = int16_t(uint16_t(lo | (hi << 8)));
    }
    return std::make_shared<const AudioClip>(std::move(samples));
}

std::shared_ptr<const AudioClip> AudioClip::from_samples(std::vector<int16_t> samples) {
    return std::make_shared<const AudioClip>(std::move(samples));
}

std::vector<uint8_t> AudioClip::to_s16le() const {
    std::vector<uint8_t> out(_samples.size() * 2);
    for (size_t i = 0; i < _samples.size(); ++i) {
        const auto v = uint16_t(_samples[i]);
        out[2 * i] = uint8_t(v & 0xff);
        out[2 * i + 1] = uint8_t(v >> 8);
    }
    return out;
}

} // namespace engine

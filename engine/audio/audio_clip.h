// AudioClip: a mono, signed 16-bit sound at 44,100 samples per second, played once (no loop).
//
// Clips are CPU data, immutable once made, and shared: players and the mixer hold them through
// std::shared_ptr<const AudioClip>. The audio callback reads the samples without owning them; the
// audio server keeps every clip a voice uses alive until the callback has let go of that voice.
//
// Glossary: a *sample* is one 16-bit value; for a mono clip a sample is also a frame.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace engine {

class AudioClip {
public:
    static constexpr int SAMPLE_RATE = 44100; // samples per second, fixed for every clip

    // From raw signed 16-bit little-endian bytes without a header; an odd last byte is dropped.
    static std::shared_ptr<const AudioClip> from_s16le(std::span<const uint8_t> bytes);
    static std::shared_ptr<const AudioClip> from_samples(std::vector<int16_t> samples);

    std::span<const int16_t> samples() const { return _samples; }
    size_t frame_count() const { return _samples.size(); }
    double length_seconds() const { return double(_samples.size()) / SAMPLE_RATE; }
    // The samples as signed 16-bit little-endian bytes (what from_s16le reads back).
    std::vector<uint8_t> to_s16le() const;

    explicit AudioClip(std::vector<int16_t> samples) : _samples(std::move(samples)) {}

private:
    std::vector<int16_t> _samples;
};

} // namespace engine

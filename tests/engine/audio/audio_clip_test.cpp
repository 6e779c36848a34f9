/*
 * Pins AudioClip's conversion from bytes to samples and back, and its length in seconds, on small
 * hand-made data.
 */
#include "engine/audio/audio_clip.h"

#include <gtest/gtest.h>

using engine::AudioClip;

TEST(AudioClip, ReadsLittleEndianSignedSamplesAndWritesThemBack) {
    // 1, -1, 32767, -32768, then a stray odd byte that must be dropped.
    const std::vector<uint8_t> bytes = {0x01, 0x00, 0xff, 0xff, 0xff, 0x7f, 0x00, 0x80, 0x42};
    auto clip = AudioClip::from_s16le(bytes);
    // Nine bytes make four whole samples. The low byte comes first, so 0xff 0x7f reads as 0x7fff,
    // 32767.
    ASSERT_EQ(clip->frame_count(), 4u);
    EXPECT_EQ(clip->samples()[0], 1);
    EXPECT_EQ(clip->samples()[1], -1);
    EXPECT_EQ(clip->samples()[2], 32767);
    EXPECT_EQ(clip->samples()[3], -32768);
    EXPECT_EQ(clip->to_s16le(), std::vector<uint8_t>(bytes.begin(), bytes.end() - 1));
}

TEST(AudioClip, LengthFollowsTheFixedRate) {
    auto clip = AudioClip::from_samples(std::vector<int16_t>(30869));
    // At 44100 samples a second 0.7 s is 30870 samples; 30869 is one short, hence a tolerance of
    // one sample.
    EXPECT_NEAR(clip->length_seconds(), 0.7, 1.0 / AudioClip::SAMPLE_RATE);
    EXPECT_EQ(AudioClip::from_s16le({})->frame_count(), 0u);
}

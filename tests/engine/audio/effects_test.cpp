// The bus effects, heard through an offline server.
#include "audio_test_util.h"
#include "engine/audio/audio_server.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace audio_test;

namespace {

// A 10 ms burst of a 1 kHz tone on its own bus, then silence: the reverb's tail is what follows.
struct ReverbRig {
    // 441 frames are 10 ms at 44100 Hz, and the recording lasts one second.
    static constexpr size_t BURST = 441;
    static constexpr size_t TOTAL = 44100;

    // All the work happens here: the reverb goes on the bus before the voice starts, and the whole
    // second is mixed before the test body looks at it. The server stays alive, so a test can
    // change the effect afterwards and pull more.
    explicit ReverbRig(const ReverbParams& p) {
        bus = server.add_bus("World");
        id = server.add_reverb(bus, p);
        server.play_voice(VoiceDesc{sine_clip(1000.0, 0.5, BURST), bus, {}, false, {}});
        out = server.pull(int(TOTAL));
        left = channel(out, 0);
        right = channel(out, 1);
    }

    AudioServer server{{.device = AudioDeviceKind::Offline}};
    int bus = -1;
    AudioEffectId id;
    std::vector<float> out, left, right;
};

} // namespace

TEST(Limiter, HoldsTheCeilingAndKeepsTheLevelUpToIt) {
    for (float ceiling_db : {-0.5f, -6.0f, -12.0f}) {
        SCOPED_TRACE(ceiling_db);
        AudioServer server({.device = AudioDeviceKind::Offline});
        const AudioEffectId lim = server.add_limiter(AudioServer::MASTER_BUS, {.ceiling_db = ceiling_db});
        ASSERT_TRUE(lim);
        EXPECT_FLOAT_EQ(server.limiter(lim)->ceiling_db, ceiling_db);
        // Two loud voices summed to about 2.5 times full scale, left and right unequal.
        auto clip = sine_clip(220.0, 0.9, 22050);
        server.play_voice(VoiceDesc{clip, 0, {.gain_left = 1.5f, .gain_right = 1.0f}, false, {}});
        server.play_voice(
            VoiceDesc{sine_clip(330.0, 0.9, 22050), 0, {.gain_left = 1.2f, .gain_right = 0.8f}, false, {}});
        const auto out = server.pull(22050);
        const float ceiling = db_to_linear(ceiling_db);
        // Unlimited, the left side could reach 0.9 * 1.5 + 0.9 * 1.2 = 2.43. Each ceiling is below
        // 1.0, so the server's own clamp to full scale can't make this pass in the limiter's
        // place.
        EXPECT_LE(peak(out), ceiling + 1e-6f);
        EXPECT_GT(peak(out), 0.98f * ceiling) << "limited, not just turned down";
    }
}

TEST(Limiter, QuietSoundPassesUntouchedAndTheCeilingCanChange) {
    AudioServer server({.device = AudioDeviceKind::Offline});
    const AudioEffectId lim = server.add_limiter(AudioServer::MASTER_BUS, {.ceiling_db = -0.5f});
    server.play_voice(VoiceDesc{sine_clip(441.0, 0.3, 44100), 0, {}, false, {}});
    auto out = server.pull(4410);
    EXPECT_NEAR(peak(out), 0.3f, 1e-3f);

    ASSERT_TRUE(server.set_limiter(lim, {.ceiling_db = -20.0f}));
    EXPECT_FALSE(server.set_limiter(AudioEffectId{99}, {}));
    out = server.pull(4410);
    // 0.1 from the first frame on: a lower ceiling takes hold at once, with no louder samples let
    // through from before.
    EXPECT_LE(peak(out), db_to_linear(-20.0f) + 1e-6f);
    // Out-of-range ceilings are clamped to 0 dB at most.
    server.set_limiter(lim, {.ceiling_db = 12.0f});
    EXPECT_FLOAT_EQ(server.limiter(lim)->ceiling_db, 0.0f);
}

TEST(Limiter, VolumeBeforeTheLimiterCannotPushPastTheCeiling) {
    AudioServer server({.device = AudioDeviceKind::Offline});
    server.add_limiter(AudioServer::MASTER_BUS, {.ceiling_db = -0.5f});
    // +12 dB is a gain of about 3.98, so the 0.8 sine arrives at about 3.2. Holding it near 0.944
    // needs the bus volume to come ahead of the bus's effects.
    server.set_bus_volume_db(AudioServer::MASTER_BUS, 12.0f);
    server.play_voice(VoiceDesc{sine_clip(441.0, 0.8, 8820), 0, {}, false, {}});
    EXPECT_LE(peak(server.pull(8820)), db_to_linear(-0.5f) + 1e-6f);
}

TEST(Reverb, WetZeroDryOneIsTransparent) {
    ReverbRig rig({.room_size = 0.9f, .damping = 0.2f, .wet = 0.0f, .dry = 1.0f});
    AudioServer plain({.device = AudioDeviceKind::Offline});
    plain.play_voice(VoiceDesc{sine_clip(1000.0, 0.5, ReverbRig::BURST), 0, {}, false, {}});
    const auto expected = plain.pull(int(ReverbRig::TOTAL));
    ASSERT_EQ(rig.out.size(), expected.size());
    // ASSERT stops at the first difference; with EXPECT a real one could print up to 88200
    // failures.
    for (size_t i = 0; i < expected.size(); ++i) ASSERT_NEAR(rig.out[i], expected[i], 1e-6f) << i;
}

TEST(Reverb, LeavesATailThatGrowsWithTheRoom) {
    // The RMS of a sine is its amplitude over the root of two, here about 0.354.
    const double dry_level = 0.5 / std::sqrt(2.0);
    ReverbRig small({.room_size = 0.2f, .damping = 0.5f, .wet = 0.3f, .dry = 1.0f});
    ReverbRig big({.room_size = 0.9f, .damping = 0.5f, .wet = 0.3f, .dry = 1.0f});
    // The direct sound comes first and unchanged (the first echo is ~25 ms late).
    EXPECT_NEAR(rms(big.left, 0, ReverbRig::BURST), dry_level, 0.01);
    // Well after the burst ended, something still sounds.
    const size_t late_from = 8820, late_to = 22050; // 0.2 s .. 0.5 s
    // Starts at frame 1641, about 37 ms in, when the burst is over and its first echo has arrived.
    EXPECT_GT(rms(small.left, ReverbRig::BURST + 1200, late_from), 1e-3);
    EXPECT_GT(rms(big.left, late_from, late_to), 3.0 * rms(small.left, late_from, late_to));
}

TEST(Reverb, DryZeroRemovesTheDirectSoundAndWetScalesTheTail) {
    ReverbRig wet_only({.room_size = 0.5f, .damping = 0.5f, .wet = 0.3f, .dry = 0.0f});
    // Frame 1000 is about 23 ms, short of the first echo, so with no dry sound the output is
    // exactly zero.
    EXPECT_EQ(peak(wet_only.left, 0, 1000), 0.0f) << "nothing before the first echo";
    const double tail = rms(wet_only.left, 2000, 10000);
    EXPECT_GT(tail, 1e-3);

    ReverbRig softer({.room_size = 0.5f, .damping = 0.5f, .wet = 0.15f, .dry = 0.0f});
    // Wet is a plain factor on the tail: 0.15 / 0.3 = 0.5.
    EXPECT_NEAR(rms(softer.left, 2000, 10000) / tail, 0.5, 0.01);
}

TEST(Reverb, SpreadZeroIsMonoAndOneIsWide) {
    ReverbRig mono({.wet = 0.5f, .dry = 0.0f, .spread = 0.0f});
    ReverbRig wide({.wet = 0.5f, .dry = 0.0f, .spread = 1.0f});
    double mono_diff = 0.0, wide_diff = 0.0;
    // The differences add up over 18000 frames, so the 1.0 asked of the wide case is a mean of
    // about 0.00006 a frame.
    for (size_t i = 2000; i < 20000; ++i) {
        mono_diff += std::fabs(mono.left[i] - mono.right[i]);
        wide_diff += std::fabs(wide.left[i] - wide.right[i]);
    }
    EXPECT_LT(mono_diff, 1e-3);
    EXPECT_GT(wide_diff, 1.0);
}

TEST(Reverb, ParametersChangeLaterAndAreClamped) {
    ReverbRig rig({.room_size = 0.4f, .damping = 0.6f, .wet = 0.12f, .dry = 1.0f, .spread = 0.8f});
    ASSERT_TRUE(
        rig.server.set_reverb(rig.id, {.room_size = 0.7f, .damping = 0.6f, .wet = 2.0f, .dry = 1.0f}));
    const ReverbParams p = *rig.server.reverb(rig.id);
    EXPECT_FLOAT_EQ(p.room_size, 0.7f);
    EXPECT_FLOAT_EQ(p.wet, 1.0f);
    EXPECT_FALSE(rig.server.reverb(AudioEffectId{}));
    EXPECT_FALSE(rig.server.set_reverb(AudioEffectId{42}, {}));
    EXPECT_EQ(rig.server.bus_effects(rig.bus), std::vector<AudioEffectId>{rig.id});

    // Wet to zero: the tail still ringing in the combs is no longer heard.
    rig.server.set_reverb(rig.id, {.room_size = 0.7f, .wet = 0.0f, .dry = 1.0f});
    // The burst ended long ago, so the dry path is silent too, and an exact zero shows that the
    // new wet level applies without a ramp.
    EXPECT_EQ(peak(rig.server.pull(4096)), 0.0f);
}

TEST(Reverb, ALimiterLaterOnMasterHoldsTheSum) {
    // The game's layout: a reverb on "World", a limiter on Master.
    AudioServer server({.device = AudioDeviceKind::Offline});
    const int world = server.add_bus("World");
    server.add_reverb(world, {.room_size = 0.4f, .damping = 0.6f, .wet = 0.12f, .dry = 1.0f, .spread = 0.8f});
    server.add_limiter(AudioServer::MASTER_BUS, {.ceiling_db = -0.5f});
    // Six sines of 0.9 can add up to 5.4, well past full scale.
    for (int i = 0; i < 6; ++i)
        server.play_voice(VoiceDesc{sine_clip(200.0 + 50.0 * i, 0.9, 22050), world, {}, false, {}});
    const auto out = server.pull(44100);
    EXPECT_LE(peak(out), db_to_linear(-0.5f) + 1e-6f);
    // The voices end at frame 22050, so from 26000 on it is the tail alone.
    EXPECT_GT(rms(channel(out, 0), 26000, 40000), 1e-4) << "the tail survives the limiter";
}

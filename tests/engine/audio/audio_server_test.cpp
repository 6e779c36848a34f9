/*
 * Exercises AudioServer directly, without scene nodes. The fixture's server is offline: play and
 * set calls queue work for the mixer, pull() mixes and returns the result, and update() then runs
 * finished callbacks and takes back voices the mixer is done with. Much of what is checked depends
 * on that order, such as a stopped voice staying busy until it has been both mixed and updated.
 * The AudioServerDevices tests open the Null and Sdl devices instead, which run on their own time,
 * so those tests poll or capture stderr.
 */
#include "audio_test_util.h"
#include "engine/audio/audio_server.h"
#include "engine/core/log.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using namespace engine;
using namespace audio_test;

namespace {

class AudioServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_log_sink([this](LogLevel level, std::string_view text) {
            if (level >= LogLevel::Warn) warnings.emplace_back(text);
        });
    }
    void TearDown() override { set_log_sink({}); }

    VoiceId play(std::shared_ptr<const AudioClip> clip, VoiceMix mix = {}, int bus = 0) {
        return server.play_voice(VoiceDesc{std::move(clip), bus, mix, false, {}});
    }

    AudioServer server{{.device = AudioDeviceKind::Offline}};
    std::vector<std::string> warnings;
};

} // namespace

TEST_F(AudioServerTest, VolumeSetsThePeakOnBothSides) {
    struct Case {
        float db;
        float expected_peak;
    };
    // A half-scale sine.
    for (const Case& c : {Case{0.0f, 0.5f}, Case{-6.0f, 0.5f * 0.50119f}, Case{-20.0f, 0.05f}}) {
        SCOPED_TRACE(c.db);
        const float g = db_to_linear(c.db);
        play(sine_clip(441.0, 0.5, 4410), {.gain_left = g, .gain_right = g});
        const auto out = server.pull(4410);
        // 441 Hz is 100 frames a period at 44100 Hz, so a sample falls right on the crest and the
        // measured peak is the true one. At -20 dB that is 0.5 * 0.1 = 0.05.
        EXPECT_NEAR(peak(channel(out, 0)), c.expected_peak, 2e-4f);
        EXPECT_NEAR(peak(channel(out, 1)), c.expected_peak, 2e-4f);
        server.update();
    }
}

TEST_F(AudioServerTest, PitchResamplesTheLength) {
    constexpr size_t N = 8000;
    for (float pitch : {1.0f, 2.0f, 0.5f, 1.5f}) {
        SCOPED_TRACE(pitch);
        play(level_clip(16000, N), {.pitch = pitch});
        // Pitch 0.5 lasts longest, 16000 frames, and still fits. Pitch 1.5 gives 8000 / 1.5 =
        // 5333.3, hence the tolerance of one frame.
        const auto left = channel(server.pull(20000), 0);
        EXPECT_NEAR(double(last_audible(left) + 1), double(N) / pitch, 1.0);
        server.update();
    }
    // A tone an octave up: 441 Hz at pitch 2 sounds at 882 Hz.
    play(sine_clip(441.0, 0.5, 8820), {.pitch = 2.0f});
    const auto left = channel(server.pull(4410), 0);
    // 4000 frames hold 80 whole periods of 882 Hz and 40 of 441 Hz, so neither tone leaks into the
    // other's reading.
    EXPECT_GT(tone_level(left, 882.0, 0, 4000), 0.45);
    EXPECT_LT(tone_level(left, 441.0, 0, 4000), 0.02);
}

TEST_F(AudioServerTest, FinishedRunsOnceInUpdateAfterTheMixReachesTheEnd) {
    int finished = 0;
    const VoiceId id =
        server.play_voice(VoiceDesc{level_clip(1000, 1000), 0, {}, false, [&] { ++finished; }});
    ASSERT_TRUE(id);
    server.pull(600);
    server.update();
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(server.is_voice_playing(id));
    // The clip's end at 1000 is passed in this pull, 1200 frames in total, yet the callback must
    // not run from inside the mix.
    server.pull(600);
    EXPECT_EQ(finished, 0) << "notifications wait for update()";
    server.update();
    server.update();
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(server.is_voice_playing(id));
    EXPECT_EQ(server.busy_voice_count(), 0);
}

TEST_F(AudioServerTest, StoppedVoiceFadesOutKeepsItsClipUntilAcknowledgedAndNeverFinishes) {
    int finished = 0;
    auto clip = level_clip(16000, 44100);
    // The clip is moved into the voice, so the server holds the last strong reference and watch
    // expires exactly when the server lets go.
    std::weak_ptr<const AudioClip> watch = clip;
    const VoiceId id = server.play_voice(VoiceDesc{std::move(clip), 0, {}, false, [&] { ++finished; }});
    server.pull(100);
    server.stop_voice(id);
    EXPECT_FALSE(server.is_voice_playing(id));
    // Nothing has been mixed since the stop, so this update() can't release the voice yet: its id
    // is dead, but the slot and the clip are still held.
    server.update();
    EXPECT_FALSE(watch.expired()) << "the mixer may still be reading it";
    EXPECT_EQ(server.busy_voice_count(), 1);

    const auto left = channel(server.pull(2048), 0);
    EXPECT_GT(left[0], 0.0f);
    EXPECT_LT(left[511], left[0]) << "a short fade, not a cut";
    EXPECT_EQ(peak(left, 512), 0.0f);
    server.update();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(server.busy_voice_count(), 0);
    EXPECT_EQ(finished, 0);

    server.stop_voice(id); // stale: nothing happens
    server.set_voice_mix(id, {});
    EXPECT_EQ(peak(channel(server.pull(512), 0)), 0.0f);
}

TEST_F(AudioServerTest, AllVoicesBusyRefusesMoreUntilOneEnds) {
    auto clip = level_clip(100, 256);
    for (int i = 0; i < AudioServer::MAX_VOICES; ++i) ASSERT_TRUE(play(clip)) << i;
    EXPECT_FALSE(play(clip));
    EXPECT_FALSE(play(clip));
    EXPECT_EQ(warnings.size(), 1u) << "warned once, not per dropped sound";
    // The clips are 256 frames long, so all the voices end in this one pull and update() frees
    // their slots together.
    server.pull(256);
    server.update();
    EXPECT_EQ(server.busy_voice_count(), 0);
    EXPECT_TRUE(play(clip));
}

// Five bad calls, one warning each: no clip, bus 3, bus -1, a volume on bus 7 and a reverb on bus
// 9, when index 0 is the one bus there is.
TEST_F(AudioServerTest, RejectsMissingClipsAndBadBuses) {
    EXPECT_FALSE(server.play_voice(VoiceDesc{}));
    EXPECT_FALSE(play(level_clip(1, 10), {}, 3));
    EXPECT_FALSE(play(level_clip(1, 10), {}, -1));
    server.set_bus_volume_db(7, -6.0f);
    EXPECT_FALSE(server.add_reverb(9));
    EXPECT_EQ(warnings.size(), 5u);
    EXPECT_EQ(server.busy_voice_count(), 0);
}

TEST_F(AudioServerTest, BusesAreNamedRoutedToMasterAndVolumeOrMuteApplyPerBus) {
    EXPECT_EQ(server.bus_count(), 1);
    EXPECT_EQ(server.bus_name(AudioServer::MASTER_BUS), "Master");
    const int world = server.add_bus("World");
    ASSERT_EQ(world, 1);
    EXPECT_EQ(server.bus_index("World"), 1);
    EXPECT_EQ(server.bus_index("world"), -1);
    EXPECT_EQ(server.add_bus("World"), -1);
    EXPECT_EQ(server.add_bus(""), -1);
    EXPECT_EQ(server.bus_name(5), "");

    // Left channel from the master bus, right from the world bus.
    auto clip = level_clip(16384, 44100);
    play(clip, {.gain_left = 1.0f, .gain_right = 0.0f}, AudioServer::MASTER_BUS);
    play(clip, {.gain_left = 0.0f, .gain_right = 1.0f}, world);
    server.set_bus_volume_db(world, -14.0f);
    EXPECT_FLOAT_EQ(server.bus_volume_db(world), -14.0f);
    auto out = server.pull(2048);
    EXPECT_NEAR(out[2 * 2000], 0.5f, 1e-4f);
    EXPECT_NEAR(out[2 * 2000 + 1], 0.5f * db_to_linear(-14.0f), 1e-4f);

    server.set_bus_mute(world, true);
    server.pull(1024); // the mute ramps over one block
    out = server.pull(1024);
    EXPECT_NEAR(out[2 * 500], 0.5f, 1e-4f);
    EXPECT_EQ(out[2 * 500 + 1], 0.0f);

    // The master bus scales everything.
    server.set_bus_mute(world, false);
    server.set_bus_volume_db(AudioServer::MASTER_BUS, -6.0f);
    server.pull(1024);
    out = server.pull(1024);
    EXPECT_NEAR(out[2 * 500], 0.5f * db_to_linear(-6.0f), 1e-4f);
    // Unmuting brought back the bus's own -14 dB, and Master's -6 dB adds to it: 0.5 * 0.1 = 0.05.
    EXPECT_NEAR(out[2 * 500 + 1], 0.5f * db_to_linear(-20.0f), 1e-4f);
}

TEST_F(AudioServerTest, OutputIsClampedToFullScale) {
    play(level_clip(30000, 2000), {.gain_left = 4.0f, .gain_right = 0.25f});
    const auto out = server.pull(1000);
    // 30000 / 32768 * 4 is about 3.66 and is cut to 1. The right side stays at about 0.229, so
    // clipping on one side doesn't turn down the other.
    EXPECT_EQ(out[2 * 500], 1.0f);
    EXPECT_NEAR(out[2 * 500 + 1], 0.25f * 30000.0f / 32768.0f, 1e-4f);
}

TEST_F(AudioServerTest, CommandsBeyondTheRingWaitInOrderAndAreNotLost) {
    // Far more commands than the ring holds, with no mixing in between: the last mix must win.
    const VoiceId id = play(level_clip(16384, 44100));
    for (int i = 0; i < 10000; ++i) {
        const float g = float(i % 100) / 100.0f;
        server.set_voice_mix(id, {.gain_left = g, .gain_right = g});
    }
    // The loop ends on a gain of 0.99, so if this command were lost the output would be near 0.495
    // on both sides and not 0.125 and 0.375.
    server.set_voice_mix(id, {.gain_left = 0.25f, .gain_right = 0.75f});
    for (int i = 0; i < 4; ++i) server.pull(512);
    const auto out = server.pull(512);
    EXPECT_NEAR(out[2 * 100], 0.125f, 1e-4f);
    EXPECT_NEAR(out[2 * 100 + 1], 0.375f, 1e-4f);
}

TEST_F(AudioServerTest, PausedVoiceHoldsItsPlace) {
    // A ramp clip: the value tells how far playback got.
    std::vector<int16_t> ramp(20000);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = int16_t(i);
    const VoiceId id = play(AudioClip::from_samples(std::move(ramp)));
    server.pull(1000);
    server.set_voice_paused(id, true);
    // Silent from the first frame: a pause has no fade-out, unlike a stop, and the clip position
    // must not move on during these 5000 frames.
    EXPECT_EQ(peak(server.pull(5000)), 0.0f);
    server.set_voice_paused(id, false);
    const auto out = server.pull(10);
    EXPECT_NEAR(out[0] * 32768.0f, 1000.0f, 0.5f);
}

TEST_F(AudioServerTest, OnlyTheOfflineDeviceCanBePulled) {
    AudioServer null_server({.device = AudioDeviceKind::Null});
    EXPECT_EQ(null_server.device_kind(), AudioDeviceKind::Null);
    EXPECT_EQ(null_server.driver_name(), "null");
    EXPECT_EQ(AudioServer::current(), &null_server);
    // Filled with ones so that the refused pull is seen to write silence and not merely leave the
    // buffer alone.
    std::vector<float> buf(64, 1.0f);
    EXPECT_FALSE(null_server.pull(std::span<float>(buf)));
    EXPECT_EQ(peak(buf), 0.0f);
}

TEST_F(AudioServerTest, CurrentIsTheNewestLiveServer) {
    EXPECT_EQ(AudioServer::current(), &server);
    {
        AudioServer newer({.device = AudioDeviceKind::Offline});
        EXPECT_EQ(AudioServer::current(), &newer);
    }
    EXPECT_EQ(AudioServer::current(), &server);
}

// The real devices run on the clock, so these wait (briefly) for short clips to end.
namespace {
// Polls for up to 400 rounds of at least 5 ms, so about two seconds or more before it gives up and
// returns false. update() runs here, on the calling thread, and so do the finished callbacks,
// which is why the tests can set a plain bool. The condition is checked once more after the loop,
// so the last round's update() counts.
template <class Fn> bool wait_until(AudioServer& server, Fn done, std::function<void(int)> each = {}) {
    for (int i = 0; i < 400 && !done(); ++i) {
        if (each) each(i);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        server.update();
    }
    return done();
}
} // namespace

TEST(AudioServerDevices, NullDeviceFinishesVoicesOnTime) {
    AudioServer server({.device = AudioDeviceKind::Null});
    bool done = false;
    const auto start = std::chrono::steady_clock::now();
    server.play_voice(VoiceDesc{level_clip(1000, 4410), 0, {}, false, [&] { done = true; }});
    server.update();
    EXPECT_FALSE(done);
    EXPECT_TRUE(wait_until(server, [&] { return done; }));
    // 4410 frames are 100 ms; a device that ran ahead of the clock would finish sooner. 95 leaves
    // a little slack.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(95));
}

TEST(AudioServerDevices, SdlDeviceOpensOrFallsBackAndTalksToItsCallbackThread) {
    set_log_sink([](LogLevel, std::string_view) {}); // no sound card here: the fallback warns
    {
        AudioServer server({.device = AudioDeviceKind::Sdl, .buffer_frames = 256});
        ASSERT_NE(server.device_kind(), AudioDeviceKind::Offline);
        EXPECT_FALSE(server.driver_name().empty());
        server.add_reverb(server.add_bus("World"));
        server.add_limiter(AudioServer::MASTER_BUS);
        // A long voice whose mix keeps changing while a short one plays out.
        const VoiceId hum = server.play_voice(VoiceDesc{level_clip(500, 44100), 1, {}, false, {}});
        bool done = false;
        server.play_voice(VoiceDesc{level_clip(1000, 2205), 0, {}, false, [&] { done = true; }});
        EXPECT_TRUE(wait_until(
            server, [&] { return done; },
            [&](int i) {
                const float g = float(i % 10) / 10.0f;
                server.set_voice_mix(hum, {.gain_left = g, .gain_right = 1.0f - g});
            }))
            << "driver " << server.driver_name();
        server.stop_voice(hum);
        // A stopped voice stays busy until the device has faded it out, so this shows that the
        // device still takes commands.
        EXPECT_TRUE(wait_until(server, [&] { return server.busy_voice_count() == 0; }));
    }
    set_log_sink({});
}

TEST(AudioServerDevices, AMissingSoundCardCostsOneLineOnTheTerminal) {
    // Everything written to stderr while the device opens, the sound libraries' own output too.
    char path[] = "/tmp/orvel_audio_stderr_XXXXXX";
    const int file = ::mkstemp(path);
    ASSERT_GE(file, 0);
    std::fflush(stderr);
    // Descriptor 2 itself is redirected, since a library that writes to stderr directly would
    // bypass the log sink; this copy is what restores it.
    const int saved = ::dup(2);
    ::dup2(file, 2);
    {
        AudioServer server({.device = AudioDeviceKind::Sdl, .buffer_frames = 256});
        EXPECT_NE(server.device_kind(), AudioDeviceKind::Offline);
    }
    // Has to come before descriptor 2 is switched back, or buffered text would go to the terminal
    // and be missing from the file.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    ::close(file);
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ::unlink(path);
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    // With a sound card nothing is written; without one, the warning that says so.
    EXPECT_LE(lines.size(), 1u) << all;
    EXPECT_EQ(all.find("ALSA lib"), std::string::npos) << all;
}

/*
 * Drives AudioPlayer nodes, and AudioPlayer3D in the pause test, through an offline AudioServer,
 * so audio time moves by the frames a test pulls and not by the clock. Three calls move things on:
 * server.pull(n) mixes n frames and returns them as interleaved stereo, server.update() reports
 * voices that ended, and tree.step() carries out queued frees and follows a change of pause. Clips
 * are ramps or constant levels, so a sample's value reads directly as a position or a gain.
 */
#include "audio_test_util.h"
#include "engine/audio/audio_player.h"
#include "engine/audio/audio_player_3d.h"
#include "engine/core/log.h"
#include "engine/scene/scene_tree.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace audio_test;

namespace {

// A ramp: the sample value tells how far into the clip playback is.
std::shared_ptr<const AudioClip> ramp_clip(size_t frames) {
    // int16_t ends at 32767, so a ramp can be 32768 frames at most before the value stops matching
    // the frame; the longest one here is 20000.
    std::vector<int16_t> s(frames);
    for (size_t i = 0; i < frames; ++i) s[i] = int16_t(i);
    return AudioClip::from_samples(std::move(s));
}

float at(const std::vector<float>& stereo, size_t frame, int ch = 0) {
    return stereo[2 * frame + size_t(ch)];
}

class AudioPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        set_log_sink([this](LogLevel level, std::string_view text) {
            if (level >= LogLevel::Warn) warnings.emplace_back(text);
        });
    }
    // The sink is global and its lambda holds a pointer to this fixture, so it has to go before
    // warnings is destroyed.
    void TearDown() override { set_log_sink({}); }

    AudioPlayer* add_player(std::shared_ptr<const AudioClip> clip, Node* parent = nullptr) {
        auto* p = (parent ? parent : tree.root())->add_new<AudioPlayer>();
        p->set_clip(std::move(clip));
        return p;
    }

    AudioServer server{{.device = AudioDeviceKind::Offline}}; // outlives the tree
    SceneTree tree;
    std::vector<std::string> warnings;
};

} // namespace

TEST_F(AudioPlayerTest, PlayRestartsFromTheStartAndOnlyTheLastPlayFinishes) {
    AudioPlayer* p = add_player(ramp_clip(3000));
    int finished = 0;
    p->finished.connect([&] { ++finished; });

    p->play();
    EXPECT_TRUE(p->is_playing());
    server.pull(1000);
    p->play(); // cuts the first sound (a one-block fade) and starts again
    const auto out = server.pull(1000);
    // The cut sound has faded out by frame 512, so frame 700 holds the new one alone: 700, where a
    // play() that did nothing would give 1700.
    EXPECT_NEAR(at(out, 700) * 32768.0f, 700.0f, 0.5f) << "playing from the start again";
    server.update();
    EXPECT_EQ(finished, 0);

    // The second run is 1000 frames in, so these 2000 bring it to the clip's end at 3000.
    server.pull(2000);
    server.update();
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(p->is_playing());
    EXPECT_EQ(server.busy_voice_count(), 0);
}

TEST_F(AudioPlayerTest, StopAndLeavingTheTreeSilenceWithoutFinished) {
    int finished = 0;
    AudioPlayer* a = add_player(level_clip(8000, 44100));
    AudioPlayer* b = add_player(level_clip(8000, 44100));
    a->finished.connect([&] { ++finished; });
    b->finished.connect([&] { ++finished; });
    a->play();
    b->play();
    server.pull(512);
    a->stop();
    b->queue_free();
    // queue_free() waits for the step; b leaves the tree here with its voice still sounding.
    tree.step(1.0 / 60.0);
    EXPECT_FALSE(a->is_playing());
    server.pull(512); // the fade-out block
    EXPECT_EQ(peak(server.pull(512)), 0.0f);
    server.update();
    EXPECT_EQ(server.busy_voice_count(), 0);
    EXPECT_EQ(finished, 0);
}

TEST_F(AudioPlayerTest, AFinishedHandlerMayFreeOrReplayThePlayer) {
    AudioPlayer* once = add_player(level_clip(100, 300));
    AudioPlayer* again = add_player(level_clip(100, 300));
    WeakRef<AudioPlayer> once_ref(once);
    int replays = 0;
    once->finished.connect(once, [once] { once->queue_free(); });
    // Finishes one and two replay, the third just counts. Each run is 300 frames and fits in one
    // 512-frame pull, so four rounds are enough for three runs.
    again->finished.connect(again, [&] {
        if (++replays < 3) again->play();
    });
    once->play();
    again->play();
    for (int i = 0; i < 4; ++i) {
        server.pull(512);
        server.update();
        tree.step(1.0 / 60.0);
    }
    EXPECT_FALSE(once_ref.is_valid());
    EXPECT_EQ(replays, 3);
    EXPECT_EQ(server.busy_voice_count(), 0);
}

TEST_F(AudioPlayerTest, BusByNameVolumeAndPitch) {
    const int world = server.add_bus("World");
    server.set_bus_volume_db(world, -14.0f);
    AudioPlayer* on_world = add_player(level_clip(16384, 8000));
    on_world->set_bus("World");
    on_world->set_volume_db(-6.0f);
    AudioPlayer* unknown = add_player(level_clip(16384, 8000));
    unknown->set_bus("Nope");
    unknown->set_pitch_scale(2.0f);

    on_world->play();
    auto out = server.pull(1000);
    // 16384 is half of full scale, and the player's -6 dB adds to the bus's -14 dB: 0.5 * 0.1 =
    // 0.05.
    EXPECT_NEAR(at(out, 800), 0.5f * db_to_linear(-20.0f), 1e-4f); // past the bus volume's ramp
    on_world->stop();
    server.pull(512);

    unknown->play();
    EXPECT_EQ(warnings.size(), 1u) << "a missing bus falls back to Master, with a warning";
    out = server.pull(2000);
    EXPECT_NEAR(at(out, 500), 0.5f, 1e-4f);
    unknown->set_volume_db(-12.0f); // applies while playing
    out = server.pull(4000);
    EXPECT_NEAR(at(out, 1000), 0.5f * db_to_linear(-12.0f), 1e-4f);
    // 2000 of the 4000 frames went by in the pull before, so the last sample is at index 1999 of
    // this one.
    EXPECT_EQ(last_audible(channel(out, 0)), 4000 - 2000 - 1) << "pitch 2 plays 8000 samples in 4000 frames";

    unknown->set_pitch_scale(0.0f); // refused
    unknown->set_pitch_scale(-1.0f);
    EXPECT_FLOAT_EQ(unknown->pitch_scale(), 2.0f);
}

TEST_F(AudioPlayerTest, PlayOutsideTheTreeDoesNothing) {
    AudioPlayer loose;
    loose.set_clip(level_clip(100, 100));
    loose.play();
    EXPECT_FALSE(loose.is_playing());
    EXPECT_EQ(server.busy_voice_count(), 0);
}

// Both kinds of player follow the same pause rules.
TEST_F(AudioPlayerTest, PlayersPauseWithTheTreeUnlessTheyAlwaysRun) {
    struct Case {
        ProcessMode parent_mode;
        bool plays_while_paused;
    };
    // The player keeps its default mode and follows its parent's; Inherit passes the question on
    // to the root, which pauses.
    const Case cases[] = {
        {ProcessMode::Inherit, false}, {ProcessMode::Pausable, false}, {ProcessMode::Always, true}};
    for (const Case& c : cases) {
        for (bool positional : {false, true}) {
            SCOPED_TRACE(testing::Message() << "mode " << int(c.parent_mode) << " positional " << positional);
            Node* parent = tree.root()->add_new<Node>("Parent");
            parent->set_process_mode(c.parent_mode);
            if (positional) {
                auto* p = parent->add_new<AudioPlayer3D>();
                p->set_clip(ramp_clip(20000));
                p->play();
            } else {
                add_player(ramp_clip(20000), parent)->play();
            }
            tree.step(1.0 / 60.0);
            server.pull(1000);

            tree.set_pause(true);
            tree.step(1.0 / 60.0);
            const auto paused = server.pull(1000);
            EXPECT_EQ(peak(paused) > 0.0f, c.plays_while_paused);

            tree.set_pause(false);
            tree.step(1.0 / 60.0);
            const auto resumed = server.pull(10);
            // 1000 frames were played before the pause; a player that kept running used another
            // 1000 during it.
            const float expected = c.plays_while_paused ? 2000.0f : 1000.0f;
            EXPECT_NEAR(at(resumed, 0) * 32768.0f, expected, 0.5f) << "resumes where it stopped";

            // Freeing the parent takes the player along; the pull lets its fade run out and
            // update() gives the voice back before voices are counted.
            parent->free();
            server.pull(1024);
            server.update();
            EXPECT_EQ(server.busy_voice_count(), 0);
        }
    }
}

TEST_F(AudioPlayerTest, StartingWhilePausedStartsPaused) {
    tree.set_pause(true);
    AudioPlayer* p = add_player(level_clip(8000, 4000));
    p->play();
    EXPECT_EQ(peak(server.pull(1000)), 0.0f);
    tree.set_pause(false);
    tree.step(1.0 / 60.0);
    // Full level is 8000 / 32768 = 0.244, so 0.2 is reached only if the held voice really started.
    EXPECT_GT(peak(server.pull(1000)), 0.2f);
}

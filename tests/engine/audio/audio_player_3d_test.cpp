#include "audio_test_util.h"
#include "engine/audio/audio_player_3d.h"
#include "engine/scene/scene_tree.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace audio_test;

namespace {

constexpr float LEVEL = 0.5f; // the level clip's value, as the mixer sees it

// A listener at the origin looking down -z (right is +x), as the root viewport's current camera,
// and a source with the game's settings for world sounds.
class AudioPlayer3DTest : public ::testing::Test {
protected:
    void SetUp() override {
        listener = tree.root()->add_new<Node3D>("Listener");
        tree.root()->set_current_camera(listener);
        source = tree.root()->add_new<AudioPlayer3D>("Source");
        source->set_unit_size(10.0f);
        source->set_max_distance(120.0f);
        source->set_lowpass_cutoff_hz(6000.0f);
        source->set_lowpass_db(-18.0f);
        source->set_clip(level_clip(16384, 44100));
    }

    // Left and right levels, once the voice has settled.
    std::pair<float, float> levels_at(const glm::vec3& where) {
        source->set_global_position(where);
        source->play();
        const auto out = server.pull(1024);
        return {out[2 * 1000], out[2 * 1000 + 1]};
    }

    AudioServer server{{.device = AudioDeviceKind::Offline}};
    SceneTree tree;
    Node3D* listener = nullptr;
    AudioPlayer3D* source = nullptr;
};

} // namespace

TEST_F(AudioPlayer3DTest, QuieterWithDistanceAndSilentPastTheMaximum) {
    struct Case {
        float distance;
        float gain;
    };
    const Case cases[] = {{0.0f, 1.0f},   {5.0f, 1.0f},   {10.0f, 1.0f},
                          {20.0f, 0.5f},  {40.0f, 0.25f}, {119.0f, 10.0f / 119.0f},
                          {121.0f, 0.0f}, {500.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        auto [l, r] = levels_at({0.0f, 0.0f, -c.distance});
        EXPECT_NEAR(l, LEVEL * c.gain, 1e-4f);
        EXPECT_NEAR(r, LEVEL * c.gain, 1e-4f) << "straight ahead is centred";
    }
    // Behind is as loud as in front; None keeps the level up to the cut.
    EXPECT_NEAR(levels_at({0.0f, 0.0f, 40.0f}).first, LEVEL * 0.25f, 1e-4f);
    source->set_attenuation_model(AttenuationModel::None);
    EXPECT_NEAR(levels_at({0.0f, 0.0f, -100.0f}).first, LEVEL, 1e-4f);
    EXPECT_EQ(levels_at({0.0f, 0.0f, -130.0f}).first, 0.0f);
}

TEST_F(AudioPlayer3DTest, PannedToTheSideItStandsOnSeenFromTheListener) {
    auto [l, r] = levels_at({5.0f, 0.0f, 0.0f}); // hard right
    EXPECT_NEAR(r, LEVEL, 1e-4f);
    EXPECT_NEAR(l, 0.0f, 1e-4f);
    std::tie(l, r) = levels_at({-3.0f, 0.0f, -3.0f}); // front left, 45 degrees
    EXPECT_NEAR(l, LEVEL, 1e-4f);
    EXPECT_GT(r, 0.2f * LEVEL);
    EXPECT_LT(r, 0.8f * LEVEL);

    // The listener turns around: the same spot is now on its left.
    listener->set_rotation_degrees({0.0f, 180.0f, 0.0f});
    std::tie(l, r) = levels_at({5.0f, 0.0f, 0.0f});
    EXPECT_NEAR(l, LEVEL, 1e-4f);
    EXPECT_NEAR(r, 0.0f, 1e-4f);
}

TEST_F(AudioPlayer3DTest, DullerWithDistance) {
    // Equal parts of a low and a high tone.
    std::vector<int16_t> s(44100);
    for (size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / RATE;
        s[i] = int16_t(
            std::lround(8000.0 * (std::sin(2 * M_PI * 200.0 * t) + std::sin(2 * M_PI * 12000.0 * t))));
    }
    source->set_clip(AudioClip::from_samples(std::move(s)));
    auto brightness = [&](float distance) {
        source->set_global_position({0.0f, 0.0f, -distance});
        source->play();
        const auto left = channel(server.pull(8192), 0);
        return tone_level(left, 12000.0, 2048, 8192) / tone_level(left, 200.0, 2048, 8192);
    };
    // Well above the cutoff the highs lose -18 dB times the share of the level the distance took.
    struct Case {
        float distance;
        float highs_db;
    };
    for (const Case& c :
         {Case{8.0f, 0.0f}, Case{30.0f, -12.0f}, Case{110.0f, -18.0f * (1.0f - 10.0f / 110.0f)}}) {
        SCOPED_TRACE(c.distance);
        EXPECT_NEAR(linear_to_db(float(brightness(c.distance))), c.highs_db, 0.75f);
    }
    source->set_lowpass_db(0.0f);
    EXPECT_NEAR(brightness(110.0f), 1.0, 0.01) << "0 dB turns the filter off";
}

TEST_F(AudioPlayer3DTest, FollowsTheSourceAndTheListenerEveryFrame) {
    auto [l, r] = levels_at({0.0f, 0.0f, -10.0f});
    EXPECT_NEAR(l, LEVEL, 1e-4f);
    source->set_global_position({0.0f, 0.0f, -40.0f});
    tree.step(1.0 / 60.0);
    auto out = server.pull(1024);
    EXPECT_NEAR(out[2 * 1000], LEVEL * 0.25f, 1e-4f);

    listener->set_global_position({0.0f, 0.0f, -30.0f}); // now 10 m away
    tree.step(1.0 / 60.0);
    out = server.pull(1024);
    EXPECT_NEAR(out[2 * 1000], LEVEL, 1e-4f);
}

TEST_F(AudioPlayer3DTest, TheListenerIsTheCameraOfTheViewportThatShowsTheSource) {
    // No camera: plain volume, centred.
    tree.root()->set_current_camera(nullptr);
    auto [l, r] = levels_at({50.0f, 0.0f, 0.0f});
    EXPECT_NEAR(l, LEVEL, 1e-4f);
    EXPECT_NEAR(r, LEVEL, 1e-4f);
    source->stop();

    // A sub-viewport with its own world and camera: its sources hear from that camera only.
    tree.root()->set_current_camera(listener);
    auto* sub = tree.root()->add_new<Viewport>("Sub");
    sub->set_own_world_3d(true);
    auto* sub_cam = sub->add_new<Node3D>("SubCamera");
    sub_cam->set_global_position({0.0f, 0.0f, -20.0f});
    sub->set_current_camera(sub_cam);
    auto* inner = sub->add_new<AudioPlayer3D>("Inner");
    inner->set_clip(level_clip(16384, 44100));
    inner->set_global_position({0.0f, 0.0f, 0.0f}); // 20 m from the sub camera, 0 m from the root one
    inner->play();
    const auto out = server.pull(1024);
    EXPECT_NEAR(out[2 * 1000], LEVEL * 0.5f, 1e-4f);
    EXPECT_NEAR(out[2 * 1000 + 1], LEVEL * 0.5f, 1e-4f);
}

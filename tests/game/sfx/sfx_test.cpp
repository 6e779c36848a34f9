// Sfx in a scene tree over the offline mixer: set-up, the phone cache, the pool, buses, positional sounds.
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_player.h"
#include "engine/audio/audio_player_3d.h"
#include "engine/audio/audio_server.h"
#include "engine/core/log.h"
#include "engine/io/byte_pack.h"
#include "engine/io/file_io.h"
#include "engine/io/user_data.h"
#include "engine/scene/node3d.h"
#include "engine/scene/scene_tree.h"
#include "game/sfx/sfx.h"
#include "game/sfx/sfx_cache.h"
#include "tests/game/core/fake_platform.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

using namespace orvel;

namespace {

// Returns the largest magnitude in the block, so negative swings count as much as positive ones.
// An empty block gives 0.
float peak(const std::vector<float>& x) {
    float p = 0.0f;
    for (float v : x) p = std::max(p, std::fabs(v));
    return p;
}

// Any status but Ok comes back as an empty vector, so callers see a missing cache as zero bytes,
// which then fails their decode or comparison.
std::vector<uint8_t> read_cache_file() {
    std::string data;
    if (engine::read_user_file(sound_cache::CACHE_FILE, data) != engine::FileStatus::Ok) return {};
    return std::vector<uint8_t>(data.begin(), data.end());
}

class SfxTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the trailing X characters in place, so it needs this mutable string.
        // Each test gets its own directory, and no cache written by one test can reach the next.
        std::string tmpl = (std::filesystem::temp_directory_path() / "orvel_sfx_XXXXXX").string();
        dir = mkdtemp(tmpl.data());
        engine::set_user_data_dir(dir);
        engine::set_log_sink([](engine::LogLevel, std::string_view) {});
    }
    void TearDown() override {
        engine::set_log_sink({});
        engine::set_user_data_dir("");
        // The error_code overload of remove_all does not throw, so a failed clean-up cannot fail
        // the test.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Not called from SetUp, so that a test can prepare the mixer, the cache file or the game
    // before the Sfx starts.
    Sfx* start(SfxOptions options = {}) { return tree.root()->add_new<Sfx>(options); }

    std::string dir;
    // Members are destroyed in reverse order of declaration, so this must stay above the tree.
    engine::AudioServer server{{.device = engine::AudioDeviceKind::Offline}}; // outlives the tree
    engine::SceneTree tree;
};

} // namespace

TEST_F(SfxTest, StartSetsUpTheMixerThePoolAndEveryClip) {
    Sfx* sfx = start();
    EXPECT_EQ(Sfx::current(), sfx);
    EXPECT_EQ(sfx->process_mode(), engine::ProcessMode::Always);

    const int world = server.bus_index("World");
    ASSERT_GT(world, 0);
    const auto world_fx = server.bus_effects(world);
    ASSERT_EQ(world_fx.size(), 1u);
    EXPECT_EQ(world_fx[0], sfx->reverb());
    const auto reverb = server.reverb(sfx->reverb());
    ASSERT_TRUE(reverb);
    EXPECT_FLOAT_EQ(reverb->room_size, 0.4f);
    EXPECT_FLOAT_EQ(reverb->damping, 0.6f);
    EXPECT_FLOAT_EQ(reverb->wet, 0.12f);
    EXPECT_FLOAT_EQ(reverb->dry, 1.0f);
    EXPECT_FLOAT_EQ(reverb->spread, 0.8f);
    const auto master_fx = server.bus_effects(engine::AudioServer::MASTER_BUS);
    ASSERT_EQ(master_fx.size(), 1u);
    ASSERT_TRUE(server.limiter(master_fx[0]));
    EXPECT_FLOAT_EQ(server.limiter(master_fx[0])->ceiling_db, -0.5f);

    for (int i = 0; i < Sfx::POOL_SIZE; ++i) ASSERT_NE(sfx->pooled_player(i), nullptr) << i;
    EXPECT_EQ(sfx->child_count(), size_t(Sfx::POOL_SIZE));

    // The expected clips form one flat list, ordered by sound with the variants of a sound side by
    // side. The index k runs on across the sounds and is not reset for each one.
    const auto made = synth::synthesize_all();
    size_t k = 0;
    for (int s = 0; s < SOUND_COUNT; ++s)
        for (const auto& clip : sfx->clips(Sound(s))) {
            // Guards the indexing below: a surplus clip ends the test here instead of reading past
            // the list.
            ASSERT_LT(k, made.size());
            EXPECT_EQ(made[k].sound, Sound(s));
            EXPECT_TRUE(std::ranges::equal(clip->samples(), made[k].samples)) << sound_name(Sound(s));
            ++k;
        }
    // The loop walks just the clips that the Sfx holds, so missing ones at the end would show up
    // only in this count.
    EXPECT_EQ(k, size_t(synth::CLIP_COUNT));
    // Desktops never touch the cache.
    EXPECT_FALSE(sfx->loaded_from_cache());
    EXPECT_FALSE(engine::user_file_exists(sound_cache::CACHE_FILE));
}

TEST_F(SfxTest, AnExistingWorldBusIsLeftAsItIs) {
    // Must come before start(): finding the bus already there is what makes the Sfx add neither
    // its reverb nor the limiter on Master.
    const int world = server.add_bus("World");
    Sfx* sfx = start();
    EXPECT_EQ(server.bus_index("World"), world);
    EXPECT_FALSE(sfx->reverb());
    EXPECT_TRUE(server.bus_effects(world).empty());
    EXPECT_TRUE(server.bus_effects(engine::AudioServer::MASTER_BUS).empty());
    sfx->set_room(0.9f, 0.5f); // nothing to change
    sfx->set_world_volume(-6.0f);
    EXPECT_FLOAT_EQ(server.bus_volume_db(world), -6.0f);
}

TEST_F(SfxTest, PhonesWriteTheCacheOnceAndReadItAfterwards) {
    Sfx* first = start({.mobile = true});
    EXPECT_FALSE(first->loaded_from_cache());
    const auto written = read_cache_file();
    std::vector<synth::Clip> stored;
    ASSERT_TRUE(sound_cache::decode(written, stored));

    // A second tree plays the part of the next launch. It shares the user data directory, and the
    // first Sfx stays alive so that the clips of both can be compared.
    engine::SceneTree again;
    auto* second = again.root()->add_new<Sfx>(SfxOptions{.mobile = true});
    EXPECT_TRUE(second->loaded_from_cache());
    for (int s = 0; s < SOUND_COUNT; ++s) {
        const auto a = first->clips(Sound(s));
        const auto b = second->clips(Sound(s));
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i)
            EXPECT_TRUE(std::ranges::equal(a[i]->samples(), b[i]->samples())) << sound_name(Sound(s));
    }
    EXPECT_EQ(read_cache_file(), written); // reading does not rewrite
}

TEST_F(SfxTest, PhonesReplaceAnOldOrDamagedCache) {
    // Also the expected result: the rewritten file is compared with it byte for byte, so synthesis
    // and encoding must give the same bytes on every run.
    std::vector<uint8_t> good = sound_cache::encode(synth::synthesize_all());
    std::vector<uint8_t> old = good;
    engine::store_u32_le(old.data() + 4, 3); // version 3 (its checksum no longer matches either)
    std::vector<uint8_t> cut(good.begin(), good.begin() + 1000);
    const std::vector<uint8_t> cases[] = {old, cut, std::vector<uint8_t>(5000, 0xab)};
    for (const auto& bad : cases) {
        ASSERT_TRUE(
            engine::write_user_file(sound_cache::CACHE_FILE,
                                    std::string_view(reinterpret_cast<const char*>(bad.data()), bad.size())));
        // A fresh tree in each round makes the start-up read the cache again.
        engine::SceneTree t;
        auto* sfx = t.root()->add_new<Sfx>(SfxOptions{.mobile = true});
        EXPECT_FALSE(sfx->loaded_from_cache());
        EXPECT_EQ(sfx->clips(Sound::Step).size(), 3u);
        EXPECT_EQ(read_cache_file(), good);
    }
}

TEST_F(SfxTest, PlayCyclesThePoolAndTheSeventeenthCutsTheFirst) {
    Sfx* sfx = start();
    for (int i = 0; i < Sfx::POOL_SIZE; ++i) {
        // next_player() names the slot that the coming play() will take. Each play moves it on by
        // one, and after the last slot it wraps to 0.
        EXPECT_EQ(sfx->next_player(), i);
        sfx->play("explosion");
    }
    EXPECT_EQ(sfx->next_player(), 0);
    // Nothing has been pulled from the mixer yet, so no sound has had time to end.
    for (int i = 0; i < Sfx::POOL_SIZE; ++i) EXPECT_TRUE(sfx->pooled_player(i)->is_playing()) << i;
    sfx->play("ui");
    engine::AudioPlayer* first = sfx->pooled_player(0);
    EXPECT_EQ(first->clip(), sfx->clips(Sound::Ui)[0]);
    EXPECT_TRUE(first->is_playing());
    EXPECT_EQ(sfx->next_player(), 1);
    // Just the oldest slot is taken over; its neighbour keeps the explosion.
    EXPECT_EQ(sfx->pooled_player(1)->clip(), sfx->clips(Sound::Explosion)[0]);
    // Mix a block and update before counting, so that the count reflects the takeover: the cut
    // sound must not hold a voice beyond the pool.
    server.pull(2048);
    server.update();
    EXPECT_LE(server.busy_voice_count(), Sfx::POOL_SIZE);
}

TEST_F(SfxTest, FeedbackSoundsPlayOnMasterAndTheRestOnWorld) {
    Sfx* sfx = start();
    const std::set<std::string_view> master = {"ui", "pickup", "hit", "kill", "headshot", "wave"};
    for (int s = 0; s < SOUND_COUNT; ++s) {
        // Read before play(), which moves the index on.
        const int slot = sfx->next_player();
        sfx->play(Sound(s), -3.0f);
        const engine::AudioPlayer* p = sfx->pooled_player(slot);
        const bool on_master = master.count(sound_name(Sound(s))) > 0;
        EXPECT_EQ(p->bus(), on_master ? "Master" : "World") << sound_name(Sound(s));
        EXPECT_EQ(Sfx::plays_on_master(Sound(s)), on_master);
        EXPECT_FLOAT_EQ(p->volume_db(), -3.0f);
    }
}

TEST_F(SfxTest, UnknownNamesAreIgnored) {
    Sfx* sfx = start();
    auto* level = tree.root()->add_new<engine::Node3D>("Level");
    // Names match exactly: a capital letter or a trailing space makes them unknown.
    for (std::string_view name : {"", "bogus", "Shot", "step "}) {
        sfx->play(name);
        sfx->play_at(name, {0, 0, 0}, level);
    }
    sfx->play(Sound(200));
    sfx->play_at(Sound(200), {0, 0, 0}, level);
    sfx->play_at("shot", {0, 0, 0}, nullptr);
    // An ignored call must not use up a slot either, so the index is still at the start.
    EXPECT_EQ(sfx->next_player(), 0);
    EXPECT_EQ(level->child_count(), 0u);
    for (int i = 0; i < Sfx::POOL_SIZE; ++i) EXPECT_FALSE(sfx->pooled_player(i)->is_playing());
}

TEST_F(SfxTest, VariantsAndPitchJitter) {
    Sfx* sfx = start();
    std::set<const engine::AudioClip*> used;
    // With three equally likely variants, the chance of missing one in 300 plays is about 3 *
    // (2/3)^300, which is negligible.
    for (int i = 0; i < 300; ++i) {
        const int slot = sfx->next_player();
        sfx->play("step");
        const engine::AudioPlayer* p = sfx->pooled_player(slot);
        used.insert(p->clip().get());
        EXPECT_GE(p->pitch_scale(), 0.95f);
        EXPECT_LE(p->pitch_scale(), 1.05f);
    }
    EXPECT_EQ(used.size(), 3u);

    struct Case {
        float jitter;
        float low, high;
    };
    // A jitter j keeps the pitch within 1 - j to 1 + j. The sign does not matter, so -0.2 gives
    // 0.8 to 1.2; NaN counts as no jitter; 5 is held to 0.9, giving 0.1 to 1.9, so the pitch stays
    // above zero.
    for (Case c : {Case{0.0f, 1.0f, 1.0f}, {NAN, 1.0f, 1.0f}, {-0.2f, 0.8f, 1.2f}, {5.0f, 0.1f, 1.9f}}) {
        const int slot = sfx->next_player();
        sfx->play("shot", 0.0f, c.jitter);
        const float pitch = sfx->pooled_player(slot)->pitch_scale();
        EXPECT_GE(pitch, c.low) << c.jitter;
        EXPECT_LE(pitch, c.high) << c.jitter;
    }
}

TEST_F(SfxTest, WorldVolumeAndRoomTouchOnlyTheWorld) {
    Sfx* sfx = start();
    sfx->set_world_volume(-14.0f);
    EXPECT_FLOAT_EQ(server.bus_volume_db(server.bus_index("World")), -14.0f);
    EXPECT_FLOAT_EQ(server.bus_volume_db(engine::AudioServer::MASTER_BUS), 0.0f);

    sfx->set_room(0.8f, 0.3f);
    const auto reverb = server.reverb(sfx->reverb());
    ASSERT_TRUE(reverb);
    EXPECT_FLOAT_EQ(reverb->room_size, 0.8f);
    EXPECT_FLOAT_EQ(reverb->wet, 0.3f);
    // set_room() takes only size and wetness, so the damping keeps its start-up value.
    EXPECT_FLOAT_EQ(reverb->damping, 0.6f);

    // A silenced world leaves the interface audible, also while the game is paused.
    sfx->set_world_volume(-80.0f);
    server.pull(1024); // the mixer glides to a new bus volume over one block
    tree.set_pause(true);
    tree.step(1.0 / 60.0);
    sfx->play("shot");
    tree.step(1.0 / 60.0);
    // -80 dB is a gain of 10^(-80/20) = 0.0001, so a shot that peaks below 1 stays under this
    // limit.
    EXPECT_LT(peak(server.pull(8192)), 1e-4f);
    // Goes to Master directly, so the World volume does not reach it. The Sfx runs in process mode
    // Always, which keeps it working under the pause.
    sfx->play("ui");
    tree.step(1.0 / 60.0);
    EXPECT_GT(peak(server.pull(2048)), 0.1f);
}

TEST_F(SfxTest, PlayAtMakesAPositionalOneShotThatFreesItself) {
    Sfx* sfx = start();
    auto* level = tree.root()->add_new<engine::Node3D>("Level");
    // The offset shows that play_at() takes world coordinates: if {1, 2, 3} were used as a local
    // position, the player would end up at x = 11.
    level->set_position({10, 0, 0});
    sfx->play_at("explosion", {1, 2, 3}, level, 6.0f);
    ASSERT_EQ(level->child_count(), 1u);
    auto* p = dynamic_cast<engine::AudioPlayer3D*>(level->child(0));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->is_playing());
    EXPECT_EQ(p->clip(), sfx->clips(Sound::Explosion)[0]);
    EXPECT_EQ(p->bus(), "World");
    EXPECT_FLOAT_EQ(p->volume_db(), 6.0f);
    EXPECT_FLOAT_EQ(p->unit_size(), 10.0f);
    EXPECT_FLOAT_EQ(p->max_distance(), 120.0f);
    EXPECT_FLOAT_EQ(p->lowpass_cutoff_hz(), 6000.0f);
    EXPECT_FLOAT_EQ(p->lowpass_db(), -18.0f);
    EXPECT_GE(p->pitch_scale(), 0.94f);
    EXPECT_LE(p->pitch_scale(), 1.06f);
    const glm::vec3 at = p->global_position();
    EXPECT_NEAR(at.x, 1.0f, 1e-5f);
    EXPECT_NEAR(at.y, 2.0f, 1e-5f);
    EXPECT_NEAR(at.z, 3.0f, 1e-5f);
    EXPECT_EQ(sfx->next_player(), 0); // the pool is not used

    // Once the clip has played out the player is gone.
    server.pull(int(2.4 * 44100 / 0.94) + 4096);
    server.update();
    // The order matters: the mixer has to run past the end of the clip and update before the tree
    // step after which the node is gone.
    tree.step(1.0 / 60.0);
    EXPECT_EQ(level->child_count(), 0u);

    // A level outside the tree cannot host sounds.
    engine::Node3D loose;
    sfx->play_at("shot", {0, 0, 0}, &loose);
    EXPECT_EQ(loose.child_count(), 0u);
}

TEST_F(SfxTest, AMatchStartBringsTheWorldsSoundBackUp) {
    FakeDevice dev;
    // Shares the fixture's directory, so TearDown also removes what the game writes there.
    dev.dir = dir;
    Game* game = tree.root()->add(make_game(dev));
    Sfx* sfx = start();
    const int world = server.bus_index(Sfx::WORLD_BUS);
    ASSERT_GE(world, 0);
    sfx->set_world_volume(-14.0f); // the menu's backdrop
    // The game is not handed the Sfx here, so it has to find the Sfx or its bus by itself.
    game->start_online();
    EXPECT_FLOAT_EQ(server.bus_volume_db(world), 0.0f);
}

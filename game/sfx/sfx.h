// Sfx: the game's sound effects, made in code at start and played by name from everywhere.
//
// When it enters the tree (before the first scene) Sfx sets up the mixer -- a "World" bus with a
// reverb for the sounds of the level, and a limiter on Master -- creates a pool of POOL_SIZE
// plain players, and makes every clip: synthesised, or on phones read back from the sound cache
// (and written there after a synthesis). Interface and feedback sounds ("ui", "pickup", "hit",
// "kill", "headshot", "wave") play on Master, untouched by the world's volume and reverb;
// everything else plays on "World".
//
// Sfx enters the tree after Game and from then on answers Game's online_starting by bringing the
// "World" bus back to 0 dB.
//
// Sfx and its pooled players keep running while the game is paused; positional players follow
// their parent. Variants and pitch jitter come from Sfx's own unseeded generator, so playing a
// sound never disturbs the seeded draws of a map build.
// Threading: main thread only.
#pragma once

#include "engine/audio/audio_server.h"
#include "engine/core/random.h"
#include "engine/scene/node.h"
#include "game/sfx/sfx_synth.h"

#include <array>
#include <glm/vec3.hpp>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace engine {
class AudioPlayer;
} // namespace engine

namespace orvel {

struct SfxOptions {
    bool mobile = false; // the platform is a phone: keep the clips in the sound cache
};

class Sfx : public engine::Node {
public:
    static constexpr int RATE = synth::RATE;
    static constexpr int POOL_SIZE = 16;
    static constexpr std::string_view WORLD_BUS = "World";
    // Positional sounds.
    static constexpr float UNIT_SIZE = 10.0f;         // metres of full volume
    static constexpr float MAX_DISTANCE = 120.0f;     // metres; nothing is heard beyond
    static constexpr float LOWPASS_HZ = 6000.0f;      // distance low-pass corner
    static constexpr float LOWPASS_DB = -18.0f;       // its strength at full distance
    static constexpr float POSITIONAL_JITTER = 0.06f; // pitch 1 +- this

    explicit Sfx(SfxOptions options = {});
    ~Sfx() override;
    const char* type_name() const override { return "Sfx"; }

    // The Sfx made most recently and still alive, or nullptr.
    static Sfx* current();

    // Plays a random variant of the sound on the next pooled player (cutting whatever it still
    // played); volume in dB, pitch 1 plus a random value in [-pitch_jitter, pitch_jitter].
    // An unknown name or a sound without clips is ignored.
    void play(std::string_view sound, float volume_db = 0.0f, float pitch_jitter = 0.05f);
    void play(Sound sound, float volume_db = 0.0f, float pitch_jitter = 0.05f);
    // A one-shot positional sound: a new player under parent (it goes with the parent) at the
    // global point position, on "World", freed when it ends. Needs parent inside the tree.
    void play_at(std::string_view sound, const glm::vec3& position, engine::Node* parent,
                 float volume_db = 0.0f);
    void play_at(Sound sound, const glm::vec3& position, engine::Node* parent, float volume_db = 0.0f);

    // Room size and wet level of the "World" reverb; nothing when Sfx did not add the reverb.
    void set_room(float size, float wet);
    // Volume of the "World" bus in dB, when it exists.
    void set_world_volume(float db);

    // Whether the sound goes to Master rather than "World".
    static bool plays_on_master(Sound sound);

    // --- Inspection ---
    // The clips of a sound in the order made (empty before the start or for a bad value).
    std::span<const std::shared_ptr<const engine::AudioClip>> clips(Sound sound) const;
    bool clips_ready() const { return _ready; }
    bool loaded_from_cache() const { return _from_cache; }
    engine::AudioPlayer* pooled_player(int index) const;
    int next_player() const { return _next; }
    engine::AudioEffectId reverb() const { return _reverb; }

protected:
    void on_enter_tree() override;

private:
    void _setup_buses();
    void _make_clips();
    std::shared_ptr<const engine::AudioClip> _pick(Sound sound);

    SfxOptions _options;
    std::array<std::vector<std::shared_ptr<const engine::AudioClip>>, SOUND_COUNT> _streams;
    std::array<engine::AudioPlayer*, POOL_SIZE> _players{};
    int _next = 0;
    engine::AudioEffectId _reverb;
    engine::Rng _rng; // variants and jitter; unseeded (randomised)
    bool _ready = false;
    bool _from_cache = false;
};

} // namespace orvel

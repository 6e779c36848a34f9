/*
 * Turns sound names or enum values into playing clips. On first entering the tree it sets up the
 * buses, a fixed pool of flat players and the clips, which are synthesized or loaded from a cache.
 * Flat sounds take the pool's players in turn, while positional ones get a node of their own that
 * frees itself when done. World sounds run through a separate bus with reverb, so their volume and
 * room can change without touching the interface sounds on Master.
 */
#include "game/sfx/sfx.h"

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_player.h"
#include "engine/audio/audio_player_3d.h"
#include "engine/core/log.h"
#include "engine/scene/node3d.h"
#include "game/core/game.h"
#include "game/sfx/sfx_cache.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace orvel {

namespace {

// Set by the constructor and borrowed, not owned; current() gives null before the first Sfx is
// made.
Sfx* g_instance = nullptr;

constexpr std::string_view MASTER_BUS = "Master";

// The bus set-up Sfx makes when the mixer has no "World" bus yet.
constexpr engine::ReverbParams WORLD_REVERB{
    .room_size = 0.4f, .damping = 0.6f, .wet = 0.12f, .dry = 1.0f, .spread = 0.8f};
constexpr engine::LimiterParams MASTER_LIMITER{.ceiling_db = -0.5f};

} // namespace

Sfx::Sfx(SfxOptions options) : engine::Node("Sfx"), _options(options) {
    _rng.randomize();
    g_instance = this;
}

Sfx::~Sfx() {
    // Clears the pointer only if it is still this one, so destroying an older Sfx does not cut off
    // a newer one.
    if (g_instance == this) g_instance = nullptr;
}

Sfx* Sfx::current() {
    return g_instance;
}

// These sounds skip the world bus, so set_world_volume and the room reverb leave them unchanged.
bool Sfx::plays_on_master(Sound sound) {
    switch (sound) {
    case Sound::Ui:
    case Sound::Pickup:
    case Sound::Hit:
    case Sound::Kill:
    case Sound::Headshot:
    case Sound::Wave:
        return true;
    default:
        return false;
    }
}

void Sfx::on_enter_tree() {
    if (_ready) return; // re-entering the tree keeps what was made
    // Keeps sounds going while the tree is paused.
    set_process_mode(engine::ProcessMode::Always);
    _setup_buses();
    for (int i = 0; i < POOL_SIZE; ++i)
        _players[size_t(i)] = add_new<engine::AudioPlayer>("Player" + std::to_string(i));
    _make_clips();
    _ready = true;
    // A match starts with the world at full volume, whatever the menu's backdrop left.
    if (Game* game = Game::current()) game->online_starting.connect(this, [this] { set_world_volume(0.0f); });
}

void Sfx::_setup_buses() {
    engine::AudioServer* server = engine::AudioServer::current();
    if (!server) {
        engine::log_warn("sfx: no audio server; sounds will be silent");
        return;
    }
    // In this case _reverb is never set, so set_room does nothing.
    if (server->bus_index(WORLD_BUS) >= 0) return; // a layout made elsewhere is kept as it is
    const int world = server->add_bus(WORLD_BUS);
    if (world < 0) {
        engine::log_warn("sfx: the \"World\" bus cannot be added; world sounds play on Master");
        return;
    }
    _reverb = server->add_reverb(world, WORLD_REVERB);
    server->add_limiter(engine::AudioServer::MASTER_BUS, MASTER_LIMITER);
}

void Sfx::_make_clips() {
    std::vector<synth::Clip> made;
    // The cache is tried on mobile only; if loading fails there, the clips are synthesized and
    // saved for the next start.
    _from_cache = _options.mobile && sound_cache::load(made);
    if (!_from_cache) {
        made = synth::synthesize_all();
        if (_options.mobile) sound_cache::save(made);
    }
    for (auto& list : _streams) list.clear();
    // Several clips may share one sound and become its variants. A clip whose sound number lies
    // outside the table is dropped.
    for (synth::Clip& c : made)
        if (size_t(c.sound) < _streams.size())
            _streams[size_t(c.sound)].push_back(engine::AudioClip::from_samples(std::move(c.samples)));
}

std::span<const std::shared_ptr<const engine::AudioClip>> Sfx::clips(Sound sound) const {
    const size_t i = size_t(sound);
    return i < _streams.size() ? std::span<const std::shared_ptr<const engine::AudioClip>>(_streams[i])
                               : std::span<const std::shared_ptr<const engine::AudioClip>>();
}

// Null for an index outside the pool.
engine::AudioPlayer* Sfx::pooled_player(int index) const {
    return index >= 0 && index < POOL_SIZE ? _players[size_t(index)] : nullptr;
}

std::shared_ptr<const engine::AudioClip> Sfx::_pick(Sound sound) {
    const size_t i = size_t(sound);
    if (i >= _streams.size() || _streams[i].empty()) return nullptr;
    const auto& list = _streams[i];
    // Picks a variant at random, so the same one can come twice in a row.
    return list.size() == 1 ? list.front() : list[_rng.below(uint32_t(list.size()))];
}

void Sfx::play(std::string_view sound, float volume_db, float pitch_jitter) {
    if (const auto s = find_sound(sound))
        play(*s, volume_db, pitch_jitter);
    else
        engine::log_debug("sfx: no sound named \"{}\"", sound);
}

void Sfx::play(Sound sound, float volume_db, float pitch_jitter) {
    auto clip = _pick(sound);
    engine::AudioPlayer* p = pooled_player(_next);
    if (!clip || !p) return;
    // Moves on only when something will play. Once the pool has gone round, the player used
    // longest ago is taken again even if it is still sounding.
    _next = (_next + 1) % POOL_SIZE;
    // A jitter of 1 or more could stop the sound or run it backwards; NaN means none.
    const float jitter = std::isfinite(pitch_jitter) ? std::min(std::fabs(pitch_jitter), 0.9f) : 0.0f;
    p->set_clip(std::move(clip));
    p->set_bus(std::string(plays_on_master(sound) ? MASTER_BUS : WORLD_BUS));
    p->set_volume_db(volume_db);
    // A jitter of 0.1 gives a pitch from 0.9 to 1.1; the cap of 0.9 keeps it at 0.1 or above.
    p->set_pitch_scale(1.0f + float(_rng.randf_range(-jitter, jitter)));
    p->play();
}

void Sfx::play_at(std::string_view sound, const glm::vec3& position, engine::Node* parent, float volume_db) {
    if (const auto s = find_sound(sound))
        play_at(*s, position, parent, volume_db);
    else
        engine::log_debug("sfx: no sound named \"{}\"", sound);
}

void Sfx::play_at(Sound sound, const glm::vec3& position, engine::Node* parent, float volume_db) {
    // The new player becomes a child of the parent, so freeing the parent also ends the sound.
    if (!parent || !parent->is_inside_tree()) return;
    auto clip = _pick(sound);
    if (!clip) return;
    auto* p = parent->add_new<engine::AudioPlayer3D>("Sfx3D");
    p->set_clip(std::move(clip));
    p->set_bus(std::string(WORLD_BUS));
    p->set_volume_db(volume_db);
    p->set_pitch_scale(1.0f + float(_rng.randf_range(-POSITIONAL_JITTER, POSITIONAL_JITTER)));
    p->set_attenuation_model(engine::AttenuationModel::Inverse);
    p->set_unit_size(UNIT_SIZE);
    p->set_max_distance(MAX_DISTANCE);
    p->set_lowpass_cutoff_hz(LOWPASS_HZ);
    p->set_lowpass_db(LOWPASS_DB);
    p->set_global_position(position);
    p->finished.connect(p, [p] { p->queue_free(); });
    p->play();
    // No free voice: nothing will finish, so do not leave the node behind.
    if (!p->is_playing()) p->queue_free();
}

void Sfx::set_room(float size, float wet) {
    engine::AudioServer* server = engine::AudioServer::current();
    if (!server || !_reverb) return;
    // Starts from the current settings so that damping, dry level and spread survive the change.
    auto params = server->reverb(_reverb);
    if (!params) return;
    params->room_size = size;
    params->wet = wet;
    server->set_reverb(_reverb, *params);
}

void Sfx::set_world_volume(float db) {
    engine::AudioServer* server = engine::AudioServer::current();
    if (!server) return;
    const int bus = server->bus_index(WORLD_BUS);
    // Without a world bus nothing happens; Master is left alone.
    if (bus >= 0) server->set_bus_volume_db(bus, db);
}

} // namespace orvel

/*
 * Keeps the main thread's record of voices, buses and effects and mirrors each change to the mixer
 * as a Command. The mixer is rendered by the SDL output, by pull() when offline, or by update()
 * itself when there is no device. Its Events come back through update(), which frees voice slots
 * and runs the finish callbacks, so update() has to be called regularly. A slot holds its clip
 * until the mixer reports that it is done with the voice, because the mixer reads the samples
 * through a bare pointer.
 */
#include "engine/audio/audio_server.h"

#include "engine/audio/limiter.h"
#include "engine/audio/mixer.h"
#include "engine/audio/reverb.h"
#include "engine/audio/sdl_audio_output.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

#include <algorithm>
#include <cmath>

namespace engine {

using audio_detail::Command;
using audio_detail::Event;

// Slot and bus indices are sent to the mixer as they are, so the public limits must equal its own;
// changing only one side stops the build.
static_assert(AudioServer::MAX_VOICES == audio_detail::MAX_VOICES);
static_assert(AudioServer::MAX_BUSES == audio_detail::MAX_BUSES);
static_assert(AudioServer::MAX_EFFECTS_PER_BUS == audio_detail::MAX_EFFECTS_PER_BUS);

namespace {

// Live servers, oldest first; the newest is current.
std::vector<AudioServer*>& live_servers() {
    static std::vector<AudioServer*> servers;
    return servers;
}

// Generations are unique across servers, so a handle from a server that is gone never matches.
uint32_t next_generation() {
    static uint32_t g = 0;
    // Skips 0 when the counter wraps, so no started voice carries generation 0.
    if (++g == 0) ++g;
    return g;
}

// Clamps, and maps NaN to `fallback`.
float clamp_or(float v, float lo, float hi, float fallback) {
    // std::clamp would pass NaN through, since neither comparison with the bounds holds.
    // Infinities need no such care and land on a bound.
    if (std::isnan(v)) return fallback;
    return std::clamp(v, lo, hi);
}

float clamp01(float v) {
    return clamp_or(v, 0.0f, 1.0f, 0.0f);
}

ReverbParams sanitized(const ReverbParams& p) {
    // The values are matched by position, so their order must follow the fields of ReverbParams.
    return {clamp01(p.room_size), clamp01(p.damping), clamp01(p.wet), clamp01(p.dry), clamp01(p.spread)};
}

LimiterParams sanitized(const LimiterParams& p) {
    return {clamp_or(p.ceiling_db, -60.0f, 0.0f, 0.0f)};
}

// Turns a caller's mix into values the mixer can use unchecked: gains up to 16 (about +24 dB),
// pitch from 1/16 to 16. A NaN gain becomes silence, a NaN pitch normal speed. The filter
// coefficients are computed here, on the calling side, so rendering does not pay for the
// trigonometry.
audio_detail::VoiceMixState mix_state(const VoiceMix& m) {
    audio_detail::VoiceMixState s;
    s.gain_left = clamp_or(m.gain_left, 0.0f, 16.0f, 0.0f);
    s.gain_right = clamp_or(m.gain_right, 0.0f, 16.0f, 0.0f);
    s.pitch = clamp_or(m.pitch, 1.0f / 16.0f, 16.0f, 1.0f);
    const float cut_db = clamp_or(m.highs_db, -80.0f, 0.0f, 0.0f);
    // With no cutoff or no cut in level, the shelf would change nothing, so the filter keeps its
    // default state.
    if (m.lowpass_hz > 0.0f && std::isfinite(m.lowpass_hz) && cut_db < 0.0f) {
        // High shelf with a slope of 1 (Bristow-Johnson's audio EQ cookbook), kept below Nyquist.
        const double hz = std::min(double(m.lowpass_hz), 0.45 * AudioServer::SAMPLE_RATE);
        // The divisor is 40 because the shelf's gain at the top is a squared: a cut of -12 dB
        // gives a of about 0.50 and leaves the highs at about 0.25, while the lowest frequencies
        // keep a gain of 1.
        const double a = std::pow(10.0, cut_db / 40.0);
        const double w0 = 2.0 * 3.14159265358979323846 * hz / AudioServer::SAMPLE_RATE;
        const double cosw = std::cos(w0);
        const double beta = 2.0 * std::sqrt(a) * std::sin(w0) / 2.0 * std::sqrt(2.0);
        const double b0 = a * ((a + 1) + (a - 1) * cosw + beta);
        const double b1 = -2 * a * ((a - 1) + (a + 1) * cosw);
        const double b2 = a * ((a + 1) + (a - 1) * cosw - beta);
        const double a0 = (a + 1) - (a - 1) * cosw + beta;
        const double a1 = 2 * ((a - 1) - (a + 1) * cosw);
        const double a2 = (a + 1) - (a - 1) * cosw - beta;
        s.filter = true;
        // Dividing by a0 makes the leading feedback coefficient 1, so only five numbers have to
        // travel with the command.
        s.b0 = float(b0 / a0);
        s.b1 = float(b1 / a0);
        s.b2 = float(b2 / a0);
        s.a1 = float(a1 / a0);
        s.a2 = float(a2 / a0);
    }
    return s;
}

} // namespace

float db_to_linear(float db) {
    // Everything at or below -80 dB is true silence rather than a tiny gain. Above it, -6 dB gives
    // about 0.5 and 0 dB gives 1.
    if (!(db > -80.0f)) return 0.0f; // also NaN
    return std::pow(10.0f, db / 20.0f);
}

float linear_to_db(float linear) {
    // 1e-4 is exactly -80 dB, so the floor matches db_to_linear(). The test also catches zero,
    // negative values and NaN, for which the logarithm has no use.
    if (!(linear > 1e-4f)) return -80.0f;
    return 20.0f * std::log10(linear);
}

AudioServer::AudioServer(const AudioServerDesc& desc) : _mixer(std::make_unique<audio_detail::Mixer>()) {
    _slots.resize(MAX_VOICES);
    // Master takes index 0, so a valid bus always exists.
    _buses.push_back(BusEntry{.name = "Master"});
    switch (desc.device) {
    case AudioDeviceKind::Offline:
        _kind = AudioDeviceKind::Offline;
        _driver = "offline";
        break;
    case AudioDeviceKind::Null:
        _kind = AudioDeviceKind::Null;
        break;
    case AudioDeviceKind::Sdl: {
        // Rounds the requested size up to a power of two between 128 and 4096: 1000 becomes 1024,
        // and 10 becomes 128.
        int frames = 128;
        while (frames < desc.buffer_frames && frames < 4096) frames *= 2;
        _sdl = std::make_unique<audio_detail::SdlAudioOutput>();
        if (_sdl->open(*_mixer, frames)) {
            _kind = AudioDeviceKind::Sdl;
            _driver = _sdl->driver();
        } else {
            // A failed open is not fatal. The server falls back to the null device, so voices
            // still advance and finish.
            log_warn("audio: no output; sound is mixed and discarded");
            _sdl.reset();
            _kind = AudioDeviceKind::Null;
        }
        break;
    }
    }
    // Tested after the switch so that a requested null device and a failed SDL open share one
    // setup. The clock starts now, so the first update() mixes only the time since construction.
    if (_kind == AudioDeviceKind::Null) {
        _driver = "null";
        _null_scratch.assign(2 * audio_detail::BLOCK_FRAMES, 0.0f);
        _null_clock_usec = ticks_usec();
    }
    live_servers().push_back(this);
}

AudioServer::~AudioServer() {
    // Stop the callback before the effects and clips it reads go away.
    _sdl.reset();
    // Erased by value, since servers may be destroyed in any order; if this one was the newest,
    // the one before it becomes current again.
    std::erase(live_servers(), this);
}

AudioServer* AudioServer::current() {
    return live_servers().empty() ? nullptr : live_servers().back();
}

// --- Commands ---

void AudioServer::_send(const Command& c) {
    _flush();
    if (!_overflow.empty() || !_mixer->send(c)) _overflow.push_back(c);
}

void AudioServer::_flush() {
    // Stops at the first command the ring refuses and keeps it and all later ones for the next
    // call.
    size_t sent = 0;
    while (sent < _overflow.size() && _mixer->send(_overflow[sent])) ++sent;
    _overflow.erase(_overflow.begin(), _overflow.begin() + std::ptrdiff_t(sent));
}

void AudioServer::update() {
    _flush();
    if (_kind == AudioDeviceKind::Null) {
        const uint64_t now = ticks_usec();
        // Whole frames only, rounded down. At 44,100 frames a second, 1,000 microseconds give 44
        // frames.
        uint64_t frames = (now - _null_clock_usec) * SAMPLE_RATE / 1000000;
        if (frames > SAMPLE_RATE / 4) {
            // A long stall (a debugger, a slow load): skip ahead rather than mix it all now.
            frames = SAMPLE_RATE / 4;
            _null_clock_usec = now;
        } else {
            // Advances by the time those frames cover, not to now, so the fraction is carried over
            // instead of being lost at each call: 44 frames move the clock 997 microseconds and
            // leave 3 for the next update.
            _null_clock_usec += frames * 1000000 / SAMPLE_RATE;
        }
        while (frames > 0) {
            // The scratch buffer holds one stereo block, so longer spans are mixed piece by piece.
            const auto n = int(std::min<uint64_t>(frames, audio_detail::BLOCK_FRAMES));
            _mixer->render(_null_scratch.data(), n);
            frames -= uint64_t(n);
        }
    }

    std::vector<std::function<void()>> due;
    Event e;
    while (_mixer->receive(e)) {
        if (e.slot >= _slots.size()) continue;
        Slot& s = _slots[e.slot];
        // The generation check drops an event meant for an earlier voice in the same slot.
        if (s.state == SlotState::Free || s.generation != e.generation) continue;
        // A voice that ends by itself after stop_voice() was called is already Stopping, so its
        // finish is not reported.
        const bool notify = e.type == Event::VOICE_FINISHED && s.state == SlotState::Playing;
        // Taken out before the slot is reset, which would destroy it.
        std::function<void()> fn = std::move(s.on_finished);
        s = Slot{}; // the mixer is done with the clip: release it
        // With a slot free again, the next time all voices are busy is worth a new warning.
        _warned_full = false;
        if (notify && fn) due.push_back(std::move(fn));
    }
    // After the bookkeeping, so a callback may start new voices.
    for (auto& fn : due) fn();
}

bool AudioServer::pull(std::span<float> out) {
    // Cleared first, so the caller gets silence even when the server is not offline and false is
    // returned.
    std::fill(out.begin(), out.end(), 0.0f);
    if (_kind != AudioDeviceKind::Offline) return false;
    _flush();
    // The buffer holds two floats per frame, left and right, hence half its size in frames.
    _mixer->render(out.data(), int(out.size() / 2));
    return true;
}

std::vector<float> AudioServer::pull(int frames) {
    // A negative frame count is treated as 0 and gives an empty result.
    std::vector<float> out(size_t(std::max(frames, 0)) * 2, 0.0f);
    pull(std::span<float>(out));
    return out;
}

// --- Buses ---

bool AudioServer::_valid_bus(int bus, const char* what) const {
    if (bus >= 0 && bus < bus_count()) return true;
    log_warn("audio: {} on bus {}, which does not exist (0..{})", what, bus, bus_count() - 1);
    return false;
}

// Sends volume and mute together from the stored entry, so the entry must be updated before this
// is called.
void AudioServer::_send_bus(int bus) {
    Command c;
    c.type = Command::SET_BUS;
    c.index = uint16_t(bus);
    c.value = db_to_linear(_buses[size_t(bus)].volume_db);
    c.flag = _buses[size_t(bus)].mute;
    _send(c);
}

int AudioServer::add_bus(std::string_view name) {
    // Names must be unique because bus_index() returns the first match, and a second bus of that
    // name could not be found.
    if (name.empty() || bus_index(name) >= 0) {
        log_warn("audio: a bus needs a name of its own (\"{}\" is empty or taken)", name);
        return -1;
    }
    if (bus_count() >= MAX_BUSES) {
        log_warn("audio: no room for bus \"{}\" (at most {} buses)", name, MAX_BUSES);
        return -1;
    }
    _buses.push_back(BusEntry{.name = std::string(name)});
    const int index = bus_count() - 1;
    _send_bus(index);
    return index;
}

int AudioServer::bus_index(std::string_view name) const {
    for (size_t i = 0; i < _buses.size(); ++i)
        if (_buses[i].name == name) return int(i);
    return -1;
}

const std::string& AudioServer::bus_name(int bus) const {
    // The function returns a reference, so an invalid index needs a string that outlives the call.
    static const std::string none;
    return bus >= 0 && bus < bus_count() ? _buses[size_t(bus)].name : none;
}

void AudioServer::set_bus_volume_db(int bus, float db) {
    if (!_valid_bus(bus, "set_bus_volume_db")) return;
    // NaN falls back to 0 dB, the unchanged level, and not to silence. The lower bound of -80 dB
    // becomes a gain of 0 in _send_bus().
    _buses[size_t(bus)].volume_db = clamp_or(db, -80.0f, 24.0f, 0.0f);
    _send_bus(bus);
}

float AudioServer::bus_volume_db(int bus) const {
    return bus >= 0 && bus < bus_count() ? _buses[size_t(bus)].volume_db : 0.0f;
}

void AudioServer::set_bus_mute(int bus, bool mute) {
    if (!_valid_bus(bus, "set_bus_mute")) return;
    _buses[size_t(bus)].mute = mute;
    _send_bus(bus);
}

bool AudioServer::is_bus_mute(int bus) const {
    return bus >= 0 && bus < bus_count() && _buses[size_t(bus)].mute;
}

// --- Effects ---

AudioEffectId AudioServer::_add_effect(int bus, EffectKind kind,
                                       std::unique_ptr<audio_detail::AudioEffect> dsp) {
    BusEntry& b = _buses[size_t(bus)];
    if (b.effects.size() >= size_t(MAX_EFFECTS_PER_BUS)) {
        log_warn("audio: bus \"{}\" already has {} effects", b.name, MAX_EFFECTS_PER_BUS);
        return {};
    }
    Command c;
    c.type = Command::ADD_EFFECT;
    c.index = uint16_t(bus);
    // Read before the move below empties dsp. The pointer stays good when _effects grows, because
    // only the unique_ptr moves and not the effect it owns.
    c.effect = dsp.get();
    _effects.push_back(EffectEntry{std::move(dsp), kind, bus, {}, {}});
    // Ids are the position in _effects plus one, taken after the push: the first effect gets 1,
    // and 0 is left to mean none.
    const AudioEffectId id{uint32_t(_effects.size())};
    b.effects.push_back(id);
    _send(c);
    return id;
}

AudioEffectId AudioServer::add_reverb(int bus, const ReverbParams& params) {
    if (!_valid_bus(bus, "add_reverb")) return {};
    // The same cleaned values go to the effect and to the stored copy, so reverb() reports what is
    // really in use.
    const ReverbParams p = sanitized(params);
    const AudioEffectId id = _add_effect(bus, EffectKind::Reverb, std::make_unique<audio_detail::Reverb>(p));
    if (id) _effects[id.v - 1].reverb = p;
    return id;
}

AudioEffectId AudioServer::add_limiter(int bus, const LimiterParams& params) {
    if (!_valid_bus(bus, "add_limiter")) return {};
    const LimiterParams p = sanitized(params);
    const AudioEffectId id =
        _add_effect(bus, EffectKind::Limiter, std::make_unique<audio_detail::Limiter>(p, SAMPLE_RATE));
    if (id) _effects[id.v - 1].limiter = p;
    return id;
}

AudioServer::EffectEntry* AudioServer::_effect(AudioEffectId id, EffectKind kind) {
    // The kind must match too, so a limiter's id given to set_reverb() finds nothing instead of
    // setting parameters with the wrong meaning.
    if (id.v == 0 || id.v > _effects.size() || _effects[id.v - 1].kind != kind) return nullptr;
    return &_effects[id.v - 1];
}

const AudioServer::EffectEntry* AudioServer::_effect(AudioEffectId id, EffectKind kind) const {
    // Casting const away is harmless here, as the other overload only looks the entry up.
    return const_cast<AudioServer*>(this)->_effect(id, kind);
}

bool AudioServer::set_reverb(AudioEffectId id, const ReverbParams& params) {
    EffectEntry* e = _effect(id, EffectKind::Reverb);
    if (!e) return false;
    const ReverbParams p = sanitized(params);
    const std::pair<int, float> values[] = {{audio_detail::Reverb::ROOM_SIZE, p.room_size},
                                            {audio_detail::Reverb::DAMPING, p.damping},
                                            {audio_detail::Reverb::WET, p.wet},
                                            {audio_detail::Reverb::DRY, p.dry},
                                            {audio_detail::Reverb::SPREAD, p.spread}};
    // A command carries a single parameter, so the set goes out as five commands in a row.
    for (auto [param, value] : values) {
        Command c;
        c.type = Command::SET_EFFECT;
        c.effect = e->dsp.get();
        c.param = param;
        c.value = value;
        _send(c);
    }
    // Kept for reverb(), which answers from this copy and never reads the effect that the audio
    // callback may be using.
    e->reverb = p;
    return true;
}

std::optional<ReverbParams> AudioServer::reverb(AudioEffectId id) const {
    const EffectEntry* e = _effect(id, EffectKind::Reverb);
    return e ? std::optional<ReverbParams>(e->reverb) : std::nullopt;
}

bool AudioServer::set_limiter(AudioEffectId id, const LimiterParams& params) {
    EffectEntry* e = _effect(id, EffectKind::Limiter);
    if (!e) return false;
    e->limiter = sanitized(params);
    Command c;
    c.type = Command::SET_EFFECT;
    c.effect = e->dsp.get();
    c.param = audio_detail::Limiter::CEILING_DB;
    c.value = e->limiter.ceiling_db;
    _send(c);
    return true;
}

std::optional<LimiterParams> AudioServer::limiter(AudioEffectId id) const {
    const EffectEntry* e = _effect(id, EffectKind::Limiter);
    return e ? std::optional<LimiterParams>(e->limiter) : std::nullopt;
}

std::vector<AudioEffectId> AudioServer::bus_effects(int bus) const {
    return bus >= 0 && bus < bus_count() ? _buses[size_t(bus)].effects : std::vector<AudioEffectId>{};
}

// --- Voices ---

AudioServer::Slot* AudioServer::_slot(VoiceId id) {
    if (!id || id.slot >= _slots.size()) return nullptr;
    Slot& s = _slots[id.slot];
    // Only a Playing slot of the same generation matches, so a handle goes dead as soon as its
    // voice is stopped or its slot is reused.
    return s.state == SlotState::Playing && s.generation == id.generation ? &s : nullptr;
}

const AudioServer::Slot* AudioServer::_slot(VoiceId id) const {
    return const_cast<AudioServer*>(this)->_slot(id);
}

VoiceId AudioServer::play_voice(VoiceDesc desc) {
    if (!desc.clip) {
        log_warn("audio: play_voice without a clip");
        return {};
    }
    if (!_valid_bus(desc.bus, "play_voice")) return {};
    // Slots that are still Stopping are skipped, since the mixer may still be reading their clips.
    size_t index = 0;
    while (index < _slots.size() && _slots[index].state != SlotState::Free) ++index;
    if (index == _slots.size()) {
        // Warns once and then stays quiet until update() frees a slot, so a burst of sounds does
        // not flood the log.
        if (!_warned_full) log_warn("audio: all {} voices are busy; sounds are dropped", MAX_VOICES);
        _warned_full = true;
        return {};
    }
    Slot& s = _slots[index];
    s.state = SlotState::Playing;
    s.generation = next_generation();
    s.on_finished = std::move(desc.on_finished);

    // The span points into the clip itself, so it stays valid when the shared pointer is moved
    // into the slot below.
    const auto samples = desc.clip->samples();
    Command c;
    c.type = Command::START_VOICE;
    c.index = uint16_t(index);
    c.generation = s.generation;
    c.bus = uint8_t(desc.bus);
    c.flag = desc.paused;
    c.samples = samples.data();
    c.length = uint32_t(std::min<size_t>(samples.size(), UINT32_MAX));
    c.mix = mix_state(desc.mix);
    // The slot must own the clip before the command is sent, because the mixer may start reading
    // the samples right after.
    s.clip = std::move(desc.clip);
    _send(c);
    return VoiceId{uint32_t(index), s.generation};
}

void AudioServer::stop_voice(VoiceId id) {
    Slot* s = _slot(id);
    if (!s) return;
    s->state = SlotState::Stopping; // the clip stays until the mixer acknowledges
    // Dropped at once, which releases whatever the callback captured.
    s->on_finished = nullptr;
    Command c;
    c.type = Command::STOP_VOICE;
    c.index = uint16_t(id.slot);
    c.generation = id.generation;
    _send(c);
}

void AudioServer::set_voice_mix(VoiceId id, const VoiceMix& mix) {
    if (!_slot(id)) return;
    Command c;
    c.type = Command::SET_VOICE;
    c.index = uint16_t(id.slot);
    c.generation = id.generation;
    // The mix is sent whole, so a caller must fill in every field and not only the one that
    // changed.
    c.mix = mix_state(mix);
    _send(c);
}

void AudioServer::set_voice_paused(VoiceId id, bool paused) {
    if (!_slot(id)) return;
    Command c;
    c.type = Command::PAUSE_VOICE;
    c.index = uint16_t(id.slot);
    c.generation = id.generation;
    c.flag = paused;
    _send(c);
}

bool AudioServer::is_voice_playing(VoiceId id) const {
    return _slot(id) != nullptr;
}

int AudioServer::busy_voice_count() const {
    // Counts Stopping slots as well, so the number can stay above zero after stop_voice() until
    // update() sees the mixer's answer.
    return int(std::count_if(_slots.begin(), _slots.end(),
                             [](const Slot& s) { return s.state != SlotState::Free; }));
}

} // namespace engine

// AudioServer: the mixer's front end on the main thread -- buses, bus effects and voices.
//
// Purpose: every sound the game makes is a voice (a clip being played) mixed into a bus; every
// bus is mixed into "Master", bus 0, which goes to the output device. Buses have a volume in dB, a
// mute switch and a chain of effects (reverb, limiter). The volume is applied before the effects,
// so a limiter holds its ceiling whatever the volume; mute applies after them.
//
// Threading: every function here is for the main thread. The mix runs in SDL's audio callback (the
// program's only other thread), or on the main thread for the null and offline devices. The two
// sides share nothing but two lock-free rings: commands go to the mixer, "voice ended" events come
// back. No call here blocks, and the callback never allocates. Commands that find the ring full wait
// in a main-thread queue and go out on the next call or update().
//
// Ownership: the server owns its effects. A voice's clip stays alive, held by the server, until the
// mixer has acknowledged the voice's end. Finished notifications run inside update(), which the
// program calls once per frame.
//
// Devices: Sdl opens the sound card, falling back to SDL's silent "dummy" driver and then to Null;
// Null mixes on the main thread at the pace of the clock and discards the sound, so voices still
// finish on time; Offline mixes only when pull() asks, for tests and benchmarks.
//
// Glossary: a *frame* is one stereo pair of samples at 44,100 per second (not a drawn image); a
// *voice* is one playing instance of a clip; a *bus* is a named mix stage.
#pragma once

#include "engine/audio/audio_clip.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

namespace audio_detail {
class AudioEffect;
class Mixer;
class SdlAudioOutput;
struct Command;
} // namespace audio_detail

// Decibels to a linear gain and back; -80 dB and below count as silence (0).
float db_to_linear(float db);
float linear_to_db(float linear);

enum class AudioDeviceKind : uint8_t {
    Sdl,     // SDL2 output; falls back to Null when no driver opens
    Null,    // no output; mixed on the main thread in update(), at real-time pace
    Offline, // no output; mixed when pull() asks
};

struct AudioServerDesc {
    AudioDeviceKind device = AudioDeviceKind::Sdl;
    int buffer_frames = 512; // frames per SDL callback (latency); a power of two, 128..4096
};

struct ReverbParams {
    float room_size = 0.8f; // 0..1: longer tail toward 1
    float damping = 0.5f;   // 0..1: how fast the highs die in the tail
    float wet = 0.33f;      // 0..1: level of the reverberated signal
    float dry = 1.0f;       // 0..1: level of the direct signal
    float spread = 1.0f;    // 0..1: stereo width of the tail (0 = mono)
};

struct LimiterParams {
    float ceiling_db = -0.1f; // dB, -60..0: no sample leaves the effect louder than this
};

// An effect on some bus; v = 0 means none.
struct AudioEffectId {
    uint32_t v = 0;
    explicit operator bool() const { return v != 0; }
    bool operator==(const AudioEffectId&) const = default;
};

// A voice; generation-checked, so a handle to a voice that ended resolves to nothing.
struct VoiceId {
    uint32_t slot = 0;
    uint32_t generation = 0; // 0 = none
    explicit operator bool() const { return generation != 0; }
    bool operator==(const VoiceId&) const = default;
};

// How a voice sounds; players compute it from volume, distance and panning.
struct VoiceMix {
    float gain_left = 1.0f;  // linear, 0..16
    float gain_right = 1.0f; // linear, 0..16
    float pitch = 1.0f;      // playback speed by resampling (2 = an octave up, half as long), 1/16..16
    // The distance filter: a high shelf that turns what lies above lowpass_hz down by highs_db
    // (half of it at the corner itself). lowpass_hz 0 or highs_db 0 = no filter.
    float lowpass_hz = 0.0f; // Hz
    float highs_db = 0.0f;   // dB, -80..0
};

struct VoiceDesc {
    std::shared_ptr<const AudioClip> clip; // required
    int bus = 0;                           // bus index; see bus_index()
    VoiceMix mix;
    bool paused = false;
    // Runs in update() once the clip has played to its end (not after stop_voice).
    std::function<void()> on_finished;
};

class AudioServer {
public:
    static constexpr int SAMPLE_RATE = 44100;
    static constexpr int MASTER_BUS = 0;
    static constexpr int MAX_VOICES = 64;
    static constexpr int MAX_BUSES = 16;
    static constexpr int MAX_EFFECTS_PER_BUS = 8;

    explicit AudioServer(const AudioServerDesc& desc = {});
    ~AudioServer();
    AudioServer(const AudioServer&) = delete;
    AudioServer& operator=(const AudioServer&) = delete;

    // The newest server still alive (players use it), or nullptr.
    static AudioServer* current();

    // The device that actually runs (an Sdl request may have fallen back to Null).
    AudioDeviceKind device_kind() const { return _kind; }
    // "null", "offline", or the SDL driver ("pulseaudio", "alsa", "dummy", ...).
    const std::string& driver_name() const { return _driver; }

    // Once per frame: sends queued commands, delivers finished notifications and, on the null
    // device, mixes the time that passed.
    void update();

    // Offline device only: mixes out.size() / 2 frames, interleaved left/right, in [-1, 1].
    // Returns false (and writes silence) on the other devices.
    bool pull(std::span<float> out);
    std::vector<float> pull(int frames);

    // --- Buses ---
    int bus_count() const { return int(_buses.size()); }
    // Adds a bus at the end, routed to Master; returns its index, or -1 when the name is empty or
    // taken, or all MAX_BUSES exist.
    int add_bus(std::string_view name);
    // The index of the bus with this name, or -1.
    int bus_index(std::string_view name) const;
    // The bus's name, or "" for a bad index.
    const std::string& bus_name(int bus) const;
    void set_bus_volume_db(int bus, float db); // dB, clamped to -80..24; default 0
    float bus_volume_db(int bus) const;
    void set_bus_mute(int bus, bool mute);
    bool is_bus_mute(int bus) const;

    // --- Bus effects (run in the order added) ---
    AudioEffectId add_reverb(int bus, const ReverbParams& params = {});
    AudioEffectId add_limiter(int bus, const LimiterParams& params = {});
    // Changes a reverb's parameters; false when id is not a reverb.
    bool set_reverb(AudioEffectId id, const ReverbParams& params);
    std::optional<ReverbParams> reverb(AudioEffectId id) const;
    bool set_limiter(AudioEffectId id, const LimiterParams& params);
    std::optional<LimiterParams> limiter(AudioEffectId id) const;
    // The effects on a bus, in processing order.
    std::vector<AudioEffectId> bus_effects(int bus) const;

    // --- Voices ---
    // Starts a voice; an invalid id when the clip is missing, the bus is bad or all voices are busy.
    VoiceId play_voice(VoiceDesc desc);
    // Stops a voice with a short fade; its on_finished does not run. A stale id does nothing.
    void stop_voice(VoiceId id);
    void set_voice_mix(VoiceId id, const VoiceMix& mix);
    void set_voice_paused(VoiceId id, bool paused);
    // True from play_voice until the voice finishes (seen in update()) or is stopped.
    bool is_voice_playing(VoiceId id) const;
    // Slots taken, including stopped voices whose end the mixer has not acknowledged yet.
    int busy_voice_count() const;

private:
    enum class EffectKind : uint8_t { Reverb, Limiter };
    struct EffectEntry {
        std::unique_ptr<audio_detail::AudioEffect> dsp;
        EffectKind kind;
        int bus;
        ReverbParams reverb;
        LimiterParams limiter;
    };
    struct BusEntry {
        std::string name;
        float volume_db = 0.0f;
        bool mute = false;
        std::vector<AudioEffectId> effects = {};
    };
    enum class SlotState : uint8_t { Free, Playing, Stopping };
    struct Slot {
        SlotState state = SlotState::Free;
        uint32_t generation = 0;
        std::shared_ptr<const AudioClip> clip;
        std::function<void()> on_finished;
    };

    void _send(const audio_detail::Command& c);
    void _flush();
    void _send_bus(int bus);
    AudioEffectId _add_effect(int bus, EffectKind kind, std::unique_ptr<audio_detail::AudioEffect> dsp);
    EffectEntry* _effect(AudioEffectId id, EffectKind kind);
    const EffectEntry* _effect(AudioEffectId id, EffectKind kind) const;
    Slot* _slot(VoiceId id);
    const Slot* _slot(VoiceId id) const;
    bool _valid_bus(int bus, const char* what) const;

    std::unique_ptr<audio_detail::Mixer> _mixer;
    std::unique_ptr<audio_detail::SdlAudioOutput> _sdl;
    AudioDeviceKind _kind = AudioDeviceKind::Null;
    std::string _driver;
    std::vector<audio_detail::Command> _overflow; // commands waiting for room in the ring, in order
    std::vector<BusEntry> _buses;
    std::vector<EffectEntry> _effects;
    std::vector<Slot> _slots;
    std::vector<float> _null_scratch;
    uint64_t _null_clock_usec = 0;
    bool _warned_full = false;
};

} // namespace engine

// Mixer: the half of the audio server that runs on the audio side (internal to the audio module).
//
// Threading: exactly one thread at a time calls render() -- SDL's audio callback, or the main
// thread for the null and offline devices. The main thread reaches the mixer only through the two
// rings: it sends Commands and receives Events. Everything render() touches is allocated by the
// constructor; render() itself never allocates, locks or waits.
//
// Voice lifetime: every START_VOICE command is answered by exactly one Event for that slot and
// generation, either VOICE_FINISHED (it played out) or VOICE_STOPPED (a STOP_VOICE reached it).
// The main thread keeps the slot and its clip until that event arrives, so the sample pointer a
// voice reads stays valid for as long as the voice exists.
#pragma once

#include "engine/audio/audio_effect.h"
#include "engine/audio/spsc_ring.h"

#include <array>
#include <cstdint>
#include <vector>

namespace engine::audio_detail {

constexpr int MAX_VOICES = 64;
constexpr int MAX_BUSES = 16;
constexpr int MAX_EFFECTS_PER_BUS = 8;
constexpr int BLOCK_FRAMES = 512; // the mixer works in blocks of at most this many frames

// How one voice sounds; the main thread computes it (panning, distance) and the mixer applies it.
struct VoiceMixState {
    float gain_left = 1.0f;
    float gain_right = 1.0f;
    float pitch = 1.0f; // source samples advanced per output frame
    // The distance filter, a high-shelf biquad (coefficients divided by a0); off = bypassed.
    bool filter = false;
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
};

struct Command {
    enum Type : uint8_t { START_VOICE, STOP_VOICE, SET_VOICE, PAUSE_VOICE, SET_BUS, ADD_EFFECT, SET_EFFECT };
    Type type = START_VOICE;
    bool flag = false;  // START_VOICE / PAUSE_VOICE: paused; SET_BUS: muted
    uint8_t bus = 0;    // START_VOICE
    uint16_t index = 0; // voice slot, or bus index
    uint32_t generation = 0;
    const int16_t* samples = nullptr; // START_VOICE
    uint32_t length = 0;              // START_VOICE
    VoiceMixState mix;                // START_VOICE, SET_VOICE
    float value = 0.0f;               // SET_BUS: linear volume; SET_EFFECT: the value
    int32_t param = 0;                // SET_EFFECT
    AudioEffect* effect = nullptr;    // ADD_EFFECT, SET_EFFECT
};

struct Event {
    enum Type : uint8_t { VOICE_FINISHED, VOICE_STOPPED };
    Type type = VOICE_FINISHED;
    uint16_t slot = 0;
    uint32_t generation = 0;
};

class Mixer {
public:
    Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // --- Main thread ---
    bool send(const Command& c) { return _commands.push(c); }
    bool receive(Event& e) { return _events.pop(e); }

    // --- Audio side ---
    // Applies pending commands, then mixes `frames` stereo frames, interleaved left/right, into out.
    void render(float* out, int frames);

private:
    struct Voice {
        bool active = false;
        bool paused = false;
        bool stopping = false; // fading out; ends after this block
        uint8_t bus = 0;
        uint32_t generation = 0;
        const int16_t* samples = nullptr;
        uint32_t length = 0;
        double pos = 0.0;
        VoiceMixState mix;      // target
        float gain_left = 0.0f; // current, ramped toward mix over a block
        float gain_right = 0.0f;
        float z1 = 0.0f, z2 = 0.0f; // filter state
    };
    struct Bus {
        bool active = false;
        bool touched = false; // something was mixed in this block
        float volume = 1.0f, volume_target = 1.0f;
        float unmuted = 1.0f, unmuted_target = 1.0f;
        std::array<AudioEffect*, MAX_EFFECTS_PER_BUS> effects{};
        int effect_count = 0;
        std::vector<float> left, right;
    };

    void _apply(const Command& c);
    void _end_voice(Voice& v, int slot, Event::Type why);
    void _mix_voice(Voice& v, int slot, int frames);
    void _mix_block(float* out, int frames);

    SpscRing<Command> _commands;
    SpscRing<Event> _events;
    std::array<Voice, MAX_VOICES> _voices;
    std::array<Bus, MAX_BUSES> _buses;
};

} // namespace engine::audio_detail

/*
 * Turns queued commands and 16-bit clip samples into interleaved stereo floats. Each render()
 * first drains the command ring, which sets up voices and buses, and then works block by block:
 * voices add into the buffers of their bus, the other buses are processed and added into bus 0,
 * and bus 0 runs last and is clamped into the output. Gain commands mostly set targets, which the
 * next block that uses them ramps to. A voice leaves only through _end_voice, which posts its
 * event.
 */
#include "engine/audio/mixer.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace engine::audio_detail {

namespace {

// Maps -32768 to exactly -1.0 and 32767 to just under 1.0.
constexpr float S16_SCALE = 1.0f / 32768.0f;

// Feedback filters (the reverb, the distance low-pass) decay into subnormal numbers, which are
// very slow on most CPUs; flush them to zero while mixing and restore the caller's mode after.
class DenormalGuard {
public:
#if defined(__x86_64__) || defined(__SSE__)
    DenormalGuard() : _saved(_mm_getcsr()) {
        _mm_setcsr(_saved | 0x8040);
    } // FTZ | DAZ
    ~DenormalGuard() {
        _mm_setcsr(_saved);
    }

private:
    unsigned _saved;
#elif defined(__aarch64__)
    DenormalGuard() {
        asm volatile("mrs %0, fpcr" : "=r"(_saved));
        asm volatile("msr fpcr, %0" ::"r"(_saved | (uint64_t(1) << 24))); // FZ
    }
    ~DenormalGuard() {
        asm volatile("msr fpcr, %0" ::"r"(_saved));
    }

private:
    uint64_t _saved;
#endif
};

// Multiplies a stereo block by a gain moving linearly from cur to target over the block.
void apply_gain(float* l, float* r, int n, float& cur, float target) {
    // The exact comparison works because a ramp ends by storing target itself in cur, not the
    // rounded sum.
    if (cur == target) {
        if (target == 1.0f) return;
        for (int i = 0; i < n; ++i) {
            l[i] *= target;
            r[i] *= target;
        }
        return;
    }
    const float step = (target - cur) / float(n);
    float g = cur;
    for (int i = 0; i < n; ++i) {
        // Stepping before use puts the last sample at the target: from 1 to 0 over 4 frames gives
        // 0.75, 0.5, 0.25, 0.
        g += step;
        l[i] *= g;
        r[i] *= g;
    }
    cur = target;
}

} // namespace

// The bus buffers hold BLOCK_FRAMES samples, so _mix_block must never be asked for more.
Mixer::Mixer() : _commands(4096), _events(MAX_VOICES * 2) {
    for (Bus& b : _buses) {
        b.left.assign(BLOCK_FRAMES, 0.0f);
        b.right.assign(BLOCK_FRAMES, 0.0f);
    }
    _buses[0].active = true; // the master bus always exists
}

void Mixer::render(float* out, int frames) {
    DenormalGuard guard;
    Command c;
    while (_commands.pop(c)) _apply(c);
    // A request of 1200 frames becomes blocks of 512, 512 and 176, so a ramp lasts one block, not
    // the whole call.
    while (frames > 0) {
        const int n = std::min(frames, BLOCK_FRAMES);
        _mix_block(out, n);
        out += 2 * n;
        frames -= n;
    }
}

void Mixer::_apply(const Command& c) {
    switch (c.type) {
    case Command::START_VOICE: {
        if (c.index >= MAX_VOICES || _voices[c.index].active) return; // the server never does this
        Voice& v = _voices[c.index];
        // Clears the position, the filter memory and the stopping flag left by the slot's previous
        // voice.
        v = Voice{};
        v.active = true;
        v.paused = c.flag;
        v.bus = c.bus < MAX_BUSES && _buses[c.bus].active ? c.bus : 0;
        v.generation = c.generation;
        v.samples = c.samples;
        v.length = c.length;
        v.mix = c.mix;
        // Starting at the target gain skips the ramp, so the attack of the clip is not softened.
        v.gain_left = c.mix.gain_left;
        v.gain_right = c.mix.gain_right;
        return;
    }
    case Command::STOP_VOICE:
    case Command::SET_VOICE:
    case Command::PAUSE_VOICE: {
        if (c.index >= MAX_VOICES) return;
        Voice& v = _voices[c.index];
        if (!v.active || v.generation != c.generation) return; // it already ended
        if (c.type == Command::STOP_VOICE) {
            // A paused voice is not mixed, so a fade would never run and the event would never be
            // sent; it ends here instead.
            if (v.paused) {
                _end_voice(v, c.index, Event::VOICE_STOPPED);
            } else {
                // Fade out over the next block rather than cut (a cut clicks).
                v.stopping = true;
                v.mix.gain_left = v.mix.gain_right = 0.0f;
            }
        } else if (c.type == Command::SET_VOICE) {
            // A mix change that arrives after the stop must not lift the gain target off zero, or
            // the fade would end in a click.
            if (!v.stopping) v.mix = c.mix;
        } else {
            v.paused = c.flag;
        }
        return;
    }
    case Command::SET_BUS: {
        if (c.index >= MAX_BUSES) return;
        Bus& b = _buses[c.index];
        b.volume_target = c.value;
        b.unmuted_target = c.flag ? 0.0f : 1.0f;
        // The first command for a bus brings it into use at its level at once; later ones ramp.
        // Bus 0 is active from the start, so it always ramps.
        if (!b.active) {
            b.active = true;
            b.volume = b.volume_target;
            b.unmuted = b.unmuted_target;
        }
        return;
    }
    case Command::ADD_EFFECT: {
        if (c.index >= MAX_BUSES || !c.effect) return;
        Bus& b = _buses[c.index];
        if (b.effect_count < MAX_EFFECTS_PER_BUS) b.effects[b.effect_count++] = c.effect;
        return;
    }
    case Command::SET_EFFECT:
        if (c.effect) c.effect->set(c.param, c.value);
        return;
    }
}

void Mixer::_end_voice(Voice& v, int slot, Event::Type why) {
    v.active = false;
    // Once the event is out, the main thread may release the clip, so the pointer is dropped first
    // and the push comes last.
    v.samples = nullptr;
    // The ring holds two events per slot and each start is answered once, so this cannot fail.
    _events.push(Event{why, uint16_t(slot), v.generation});
}

void Mixer::_mix_voice(Voice& v, int slot, int frames) {
    Bus& bus = _buses[v.bus];
    bus.touched = true;
    float* out_l = bus.left.data();
    float* out_r = bus.right.data();

    const float inv = 1.0f / float(frames);
    float gl = v.gain_left, gr = v.gain_right;
    const float dgl = (v.mix.gain_left - gl) * inv;
    const float dgr = (v.mix.gain_right - gr) * inv;
    const VoiceMixState& m = v.mix;
    const bool filter = m.filter;
    // With the filter off, the state is zeroed and stored back that way, so switching it on later
    // does not start from old samples.
    float z1 = filter ? v.z1 : 0.0f, z2 = filter ? v.z2 : 0.0f;
    const double step = m.pitch;
    const int16_t* samples = v.samples;
    const size_t length = v.length;
    double pos = v.pos;

    int i = 0;
    for (; i < frames; ++i) {
        // Linear interpolation: at pos 10.25, with samples 100 and 200 at 10 and 11, the value is
        // 125 before scaling. Past the last sample it blends toward zero.
        const auto idx = size_t(pos);
        if (idx >= length) break;
        const float frac = float(pos - double(idx));
        const float s0 = float(samples[idx]);
        const float s1 = idx + 1 < length ? float(samples[idx + 1]) : 0.0f;
        float x = (s0 + (s1 - s0) * frac) * S16_SCALE;
        if (filter) { // transposed direct form II
            const float y = m.b0 * x + z1;
            z1 = m.b1 * x - m.a1 * y + z2;
            z2 = m.b2 * x - m.a2 * y;
            x = y;
        }
        gl += dgl;
        gr += dgr;
        out_l[i] += x * gl;
        out_r[i] += x * gr;
        pos += step;
    }

    v.pos = pos;
    v.z1 = z1;
    v.z2 = z2;
    // Stores the exact target, dropping the rounding of the per-frame steps.
    v.gain_left = v.mix.gain_left;
    v.gain_right = v.mix.gain_right;
    // The second test catches a clip that ends exactly with the block: 512 samples at pitch 1 in
    // 512 frames finish now, not a block later. Being tested first, the end of the clip wins over
    // a stop in the same block, and only one event goes out.
    if (i < frames || size_t(pos) >= length)
        _end_voice(v, slot, Event::VOICE_FINISHED);
    else if (v.stopping)
        _end_voice(v, slot, Event::VOICE_STOPPED);
}

void Mixer::_mix_block(float* out, int frames) {
    for (Bus& b : _buses) {
        if (!b.active) continue;
        std::fill_n(b.left.begin(), frames, 0.0f);
        std::fill_n(b.right.begin(), frames, 0.0f);
        b.touched = false;
    }
    for (int s = 0; s < MAX_VOICES; ++s) {
        Voice& v = _voices[s];
        if (v.active && !v.paused) _mix_voice(v, s, frames);
    }

    // Volume first, so a limiter holds its ceiling whatever the volume; mute last.
    auto run_bus = [frames](Bus& b) {
        apply_gain(b.left.data(), b.right.data(), frames, b.volume, b.volume_target);
        for (int e = 0; e < b.effect_count; ++e) b.effects[e]->process(b.left.data(), b.right.data(), frames);
        // The effects run even while muted, so a reverb tail keeps decaying and unmuting picks it
        // up where it would have been.
        apply_gain(b.left.data(), b.right.data(), frames, b.unmuted, b.unmuted_target);
    };
    Bus& master = _buses[0];
    for (int i = 1; i < MAX_BUSES; ++i) {
        Bus& b = _buses[i];
        // A bus with nothing in it and no effect to ring on is silent.
        if (!b.active || (!b.touched && b.effect_count == 0)) continue;
        run_bus(b);
        for (int k = 0; k < frames; ++k) {
            master.left[k] += b.left[k];
            master.right[k] += b.right[k];
        }
    }
    // Master runs only after every other bus has been added, so its volume, effects and mute act
    // on the full sum.
    run_bus(master);
    for (int k = 0; k < frames; ++k) {
        // Sums can pass full scale: two voices at 0.8 make 1.6, which is cut to 1.0.
        out[2 * k] = std::clamp(master.left[k], -1.0f, 1.0f);
        out[2 * k + 1] = std::clamp(master.right[k], -1.0f, 1.0f);
    }
}

} // namespace engine::audio_detail

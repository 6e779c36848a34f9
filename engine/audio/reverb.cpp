/*
 * Adds a decaying stereo tail to a bus. Both channels are summed to mono and fed to two banks of
 * parallel comb filters, one per side; each bank's sum then passes through all-pass filters in
 * series, which thicken the echoes. Parameters are turned into gains by _update(), and process()
 * reads only those.
 */
#include "engine/audio/reverb.h"

#include "engine/audio/audio_server.h"

namespace engine::audio_detail {

namespace {

// Delay lengths in samples at 44,100 Hz; mutually prime-ish so the echoes do not line up.
constexpr int COMB_TUNING[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr int ALLPASS_TUNING[] = {556, 441, 341, 225};
// The right side's delays are 23 samples longer. Both sides get the same mono input, so with equal
// delays the tails would be identical and spread would have no effect.
constexpr int STEREO_OFFSET = 23;

constexpr float INPUT_GAIN = 0.015f; // keeps the sum of eight combs in range
constexpr float WET_SCALE = 3.0f;    // wet 1.0 is about as loud as the dry signal
constexpr float DAMP_SCALE = 0.4f;
constexpr float ROOM_SCALE = 0.28f;
constexpr float ROOM_OFFSET = 0.7f;
constexpr float ALLPASS_FEEDBACK = 0.5f;

} // namespace

Reverb::Reverb(const ReverbParams& p) {
    for (int i = 0; i < COMBS; ++i) {
        _comb_l[i].buf.assign(COMB_TUNING[i], 0.0f);
        _comb_r[i].buf.assign(COMB_TUNING[i] + STEREO_OFFSET, 0.0f);
    }
    for (int i = 0; i < ALLPASSES; ++i) {
        _ap_l[i].buf.assign(ALLPASS_TUNING[i], 0.0f);
        _ap_r[i].buf.assign(ALLPASS_TUNING[i] + STEREO_OFFSET, 0.0f);
    }
    _room = p.room_size;
    _damping = p.damping;
    _wet = p.wet;
    _dry = p.dry;
    _spread = p.spread;
    _update();
}

// The delay lines are left alone, so a tail that is already ringing carries on with the new gains.
void Reverb::set(int param, float value) {
    switch (param) {
    case ROOM_SIZE:
        _room = value;
        break;
    case DAMPING:
        _damping = value;
        break;
    case WET:
        _wet = value;
        break;
    case DRY:
        _dry = value;
        break;
    case SPREAD:
        _spread = value;
        break;
    default:
        return;
    }
    _update();
}

void Reverb::_update() {
    // Room size 0.8 gives 0.924. The top of the range gives 0.98, still below 1, so the tail
    // always dies away.
    _feedback = _room * ROOM_SCALE + ROOM_OFFSET;
    _damp1 = _damping * DAMP_SCALE;
    _damp2 = 1.0f - _damp1;
    const float wet = _wet * WET_SCALE;
    // The two gains add up to wet: spread 1 keeps each side's own tail, spread 0 gives both sides
    // the same even blend.
    _wet1 = wet * (_spread * 0.5f + 0.5f);
    _wet2 = wet * ((1.0f - _spread) * 0.5f);
}

void Reverb::process(float* left, float* right, int frames) {
    const float feedback = _feedback, damp1 = _damp1, damp2 = _damp2;
    auto comb = [&](Comb& c, float in) {
        float out = c.buf[c.pos];
        // A one-pole low-pass inside the loop, so highs lose more than lows on every pass.
        c.store = out * damp2 + c.store * damp1;
        c.buf[c.pos] = in + c.store * feedback;
        if (++c.pos == c.buf.size()) c.pos = 0;
        return out;
    };
    auto allpass = [](AllPass& a, float in) {
        float delayed = a.buf[a.pos];
        // A single 1 comes out as -1 at once, then 1, 0.5, 0.25 and so on, one delay length apart.
        a.buf[a.pos] = in + delayed * ALLPASS_FEEDBACK;
        if (++a.pos == a.buf.size()) a.pos = 0;
        return delayed - in;
    };
    for (int i = 0; i < frames; ++i) {
        const float in = (left[i] + right[i]) * INPUT_GAIN;
        float out_l = 0.0f, out_r = 0.0f;
        for (int k = 0; k < COMBS; ++k) {
            out_l += comb(_comb_l[k], in);
            out_r += comb(_comb_r[k], in);
        }
        for (int k = 0; k < ALLPASSES; ++k) {
            out_l = allpass(_ap_l[k], out_l);
            out_r = allpass(_ap_r[k], out_r);
        }
        const float dry_l = left[i], dry_r = right[i];
        left[i] = out_l * _wet1 + out_r * _wet2 + dry_l * _dry;
        right[i] = out_r * _wet1 + out_l * _wet2 + dry_r * _dry;
    }
}

} // namespace engine::audio_detail

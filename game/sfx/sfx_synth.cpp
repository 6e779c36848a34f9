// The synthesiser: portable maths and tables, the three layer generators, finishing.
//
// Speed matters (every clip is made before the first drawn image), so the sample loops use
// recurrences instead of transcendental calls: an envelope's exponential decay is one multiply
// per sample, a glide's frequency likewise, and sines come from a table.
#include "game/sfx/sfx_synth.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvel::synth {

size_t samples_for(double seconds) {
    const double product = seconds * double(RATE);
    if (!(product > 0.0)) return 0;
    if (product >= 1e12) return size_t(1e12); // no recipe comes near; keeps the cast defined
    return size_t(product);
}

// --- Portable maths ---

namespace math {
namespace {

constexpr double LN2_HI = 6.93147180369123816490e-01; // ln 2 with trailing zero bits: k x LN2_HI is exact
constexpr double LN2_LO = 1.90821492927058770002e-10;
constexpr double INV_LN2 = 1.44269504088896338700e+00;
constexpr double PI = 3.14159265358979323846;

// sin(x) for 0 <= x <= pi/2: Taylor series to x^27 (truncation error below 1e-19).
double sin_quarter(double x) {
    const double x2 = x * x;
    double p = 1.0;
    for (int k = 27; k >= 3; k -= 2) p = 1.0 - x2 / double(k * (k - 1)) * p;
    return x * p;
}

constexpr int SINE_SIZE = 4096; // table intervals per turn
constexpr int CLIP_SIZE = 2048; // table intervals over [0, CLIP_LIMIT]
constexpr double CLIP_LIMIT = 1.3;

struct Tables {
    float sine[SINE_SIZE + 1];
    double clip[CLIP_SIZE + 1];

    Tables() {
        for (int k = 0; k <= SINE_SIZE / 4; ++k) {
            const float q = float(sin_quarter(2.0 * PI * double(k) / double(SINE_SIZE)));
            sine[k] = q;
            sine[SINE_SIZE / 2 - k] = q;
            sine[SINE_SIZE / 2 + k] = -q;
            sine[SINE_SIZE - k] = -q;
        }
        sine[SINE_SIZE / 2] = 0.0f;
        for (int k = 0; k <= CLIP_SIZE; ++k) clip[k] = tanh(CLIP_LIMIT * double(k) / double(CLIP_SIZE));
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

// sin(2 pi phase) for phase in [0, 1).
inline double sine_at(const float* table, double phase) {
    const double pos = phase * double(SINE_SIZE);
    const int i = int(pos);
    const double f = pos - double(i);
    return double(table[i]) + f * double(table[i + 1] - table[i]);
}

inline double clip_at(const double* table, double x) {
    const double a = x < 0.0 ? -x : x;
    if (!(a < CLIP_LIMIT)) return tanh(x);
    const double pos = a * (double(CLIP_SIZE) / CLIP_LIMIT);
    int i = int(pos);
    if (i >= CLIP_SIZE) i = CLIP_SIZE - 1;
    const double f = pos - double(i);
    const double v = table[i] + f * (table[i + 1] - table[i]);
    return x < 0.0 ? -v : v;
}

} // namespace

double exp(double x) {
    if (std::isnan(x)) return x;
    if (x > 709.78) return HUGE_VAL;
    if (x < -745.2) return 0.0;
    // x = k ln2 + r with |r| <= ln2 / 2; e^r by its Taylor series to r^13 (error below 2e-17).
    const double k = std::floor(x * INV_LN2 + 0.5);
    const double r = (x - k * LN2_HI) - k * LN2_LO;
    double p = 1.0;
    for (int n = 13; n >= 1; --n) p = 1.0 + p * r / double(n);
    return std::ldexp(p, int(k));
}

double log(double x) {
    if (std::isnan(x) || x < 0.0) return std::numeric_limits<double>::quiet_NaN();
    if (x == 0.0) return -HUGE_VAL;
    if (std::isinf(x)) return x;
    // x = m 2^e with m in [sqrt(1/2), sqrt(2)); ln m = 2 atanh(s), s = (m - 1) / (m + 1), |s| < 0.172.
    int e = 0;
    double m = std::frexp(x, &e);
    if (m < 0.70710678118654752440) {
        m *= 2.0;
        --e;
    }
    const double s = (m - 1.0) / (m + 1.0);
    const double s2 = s * s;
    double p = 1.0 / 23.0;
    for (int k = 21; k >= 1; k -= 2) p = p * s2 + 1.0 / double(k);
    return double(e) * LN2_HI + (double(e) * LN2_LO + 2.0 * s * p);
}

double tanh(double x) {
    if (std::isnan(x)) return x;
    const double a = x < 0.0 ? -x : x;
    double t;
    if (a > 20.0) {
        t = 1.0;
    } else if (a < 0.01) {
        // Series: e^{2a} - 1 would lose digits here.
        const double a2 = a * a;
        t = a * (1.0 + a2 * (-1.0 / 3.0 + a2 * (2.0 / 15.0 + a2 * (-17.0 / 315.0))));
    } else {
        const double e = exp(2.0 * a);
        t = (e - 1.0) / (e + 1.0);
    }
    return x < 0.0 ? -t : t;
}

double sin_cycles(double x) {
    if (!std::isfinite(x)) return 0.0;
    double f = x - std::floor(x);
    if (f >= 1.0) f = 0.0;
    return sine_at(tables().sine, f);
}

double soft_clip(double x) {
    return clip_at(tables().clip, x);
}

} // namespace math

// --- Layers ---

namespace {

constexpr double TAU = 6.28318530717958647692;

// e^(-1 / (seconds x RATE)): what an exponential decay with that e-folding time keeps per sample.
double decay_per_sample(double seconds) {
    return math::exp(-1.0 / (std::max(seconds, 0.0001) * RATE));
}

// The part of a layer of n samples from start index s0 that lies inside a buffer of size size.
size_t inside_count(size_t size, size_t s0, size_t n) {
    return s0 < size ? std::min(n, size - s0) : 0;
}

} // namespace

void Synth::noise(std::span<float> b, double start, double length, double amp, double attack, double decay,
                  double lp, double hp) {
    const size_t s0 = samples_for(start);
    const size_t n = samples_for(length);
    const size_t inside = inside_count(b.size(), s0, n);
    // One-pole low-pass at lp, minus a one-pole low-pass at hp of that: a band between hp and lp.
    const double c_lp = lp > 0.0 ? 1.0 - math::exp(-TAU * lp / RATE) : 1.0;
    const double c_hp = hp > 0.0 ? 1.0 - math::exp(-TAU * hp / RATE) : 0.0;
    const double rise = 1.0 / (std::max(attack, 0.0001) * RATE);
    const double fall = decay_per_sample(decay);
    double s_lp = 0.0;
    double s_hp = 0.0;
    double env = amp;
    float* out = b.data() + (inside > 0 ? s0 : 0);
    for (size_t i = 0; i < inside; ++i) {
        const double x = _gen.bipolar();
        s_lp += (x - s_lp) * c_lp;
        s_hp += (s_lp - s_hp) * c_hp;
        const double ramp = std::min(double(i) * rise, 1.0);
        out[i] = float(double(out[i]) + (s_lp - s_hp) * env * ramp);
        env *= fall;
    }
    // The samples past the buffer's end are drawn too, so the stream does not depend on the cut.
    _gen.skip(n - inside);
}

void Synth::tone(std::span<float> b, double start, double length, double f0, double f1, double amp,
                 double decay, double attack) {
    const size_t s0 = samples_for(start);
    const size_t n = samples_for(length);
    const size_t inside = inside_count(b.size(), s0, n);
    if (inside == 0 || !(f0 > 0.0) || !(f1 > 0.0)) return;
    const float* table = math::tables().sine;
    // f0 (f1 / f0)^(t / length): the phase step grows by a constant ratio per sample.
    const double ratio = f0 == f1 ? 1.0 : math::exp(math::log(f1 / f0) / (length * RATE));
    const double rise = attack > 0.0 ? 1.0 / (attack * RATE) : HUGE_VAL;
    const double fall = decay_per_sample(decay);
    double step = f0 / RATE; // cycles per sample
    double phase = 0.0;
    double env = amp;
    float* out = b.data() + s0;
    for (size_t i = 0; i < inside; ++i) {
        phase += step;
        while (phase >= 1.0) phase -= 1.0;
        const double ramp = std::min(double(i) * rise, 1.0);
        out[i] = float(double(out[i]) + math::sine_at(table, phase) * env * ramp);
        env *= fall;
        step *= ratio;
    }
}

void Synth::ring(std::span<float> b, double start, std::span<const double> partials, double amp,
                 double decay) {
    constexpr size_t MAX_PARTIALS = 8;
    const size_t count = std::min(partials.size(), MAX_PARTIALS);
    const size_t s0 = samples_for(start);
    const size_t inside = inside_count(b.size(), s0, samples_for(6.0 * decay));
    if (count > 0 && inside > 0) {
        const float* table = math::tables().sine;
        double step[MAX_PARTIALS], phase[MAX_PARTIALS], env[MAX_PARTIALS], fall[MAX_PARTIALS];
        for (size_t k = 0; k < count; ++k) {
            step[k] = std::max(partials[k], 0.0) / RATE;
            while (step[k] >= 1.0) step[k] -= 1.0;
            phase[k] = 0.0;
            env[k] = amp / double(count);
            fall[k] = decay_per_sample(decay * (1.0 - 0.15 * double(k)));
        }
        float* out = b.data() + s0;
        for (size_t i = 0; i < inside; ++i) {
            double sum = 0.0;
            for (size_t k = 0; k < count; ++k) {
                sum += math::sine_at(table, phase[k]) * env[k];
                phase[k] += step[k];
                if (phase[k] >= 1.0) phase[k] -= 1.0;
                env[k] *= fall[k];
            }
            out[i] = float(double(out[i]) + sum);
        }
    }
    // The strike's click.
    noise(b, start, 0.004, 0.6 * amp, 0.0002, 0.0015, 0.0, 2000.0);
}

void Synth::add_layer(std::span<float> b, const Layer& l) {
    switch (l.kind) {
    case LayerKind::Noise:
        noise(b, l.start, l.length, l.amp, l.attack, l.decay, l.lp, l.hp);
        break;
    case LayerKind::Tone:
        tone(b, l.start, l.length, l.f0, l.f1, l.amp, l.decay, l.attack);
        break;
    case LayerKind::Ring:
        ring(b, l.start, std::span<const double>(l.partials, size_t(std::clamp(l.partial_count, 0, 3))),
             l.amp, l.decay);
        break;
    case LayerKind::Crackles:
        for (int c = 0; c < l.count; ++c) {
            const double u = _gen.range(0.0, 1.0);
            const double a = _gen.range(l.amp, l.amp_high);
            noise(b, l.start + l.spread * u, l.length, a, l.attack, l.decay, l.lp, l.hp);
        }
        break;
    }
}

void Synth::finish(std::span<const float> b, double gain, std::span<int16_t> out) {
    const size_t n = std::min(b.size(), out.size());
    const double* table = math::tables().clip;
    double peak = 0.0001;
    for (size_t i = 0; i < n; ++i) peak = std::max(peak, double(std::fabs(b[i])));
    constexpr size_t FADE = 132; // samples_for(0.003): 3 ms at each end
    for (size_t i = 0; i < n; ++i) {
        double v = math::clip_at(table, double(b[i]) / peak * 1.3) * gain;
        const size_t from_end = n - 1 - i;
        if (i < FADE || from_end < FADE)
            v *= std::min(1.0, double(i) / double(FADE)) * std::min(1.0, double(from_end) / double(FADE));
        v = std::clamp(v, -1.0, 1.0);
        out[i] = int16_t(v * 32000.0); // truncates toward zero
    }
}

std::vector<int16_t> Synth::make(const Recipe& recipe) {
    const size_t n = samples_for(recipe.seconds);
    _buffer.assign(n, 0.0f);
    for (const Layer& layer : recipe.layers) add_layer(_buffer, layer);
    std::vector<int16_t> out(n);
    finish(_buffer, recipe.gain, out);
    return out;
}

std::vector<Clip> Synth::make_all() {
    const auto all = recipes();
    size_t longest = 0;
    for (const Recipe& r : all) longest = std::max(longest, samples_for(r.seconds));
    _buffer.reserve(longest);
    std::vector<Clip> clips;
    clips.reserve(all.size());
    for (const Recipe& r : all) clips.push_back({r.sound, make(r)});
    return clips;
}

std::vector<Clip> synthesize_all() {
    Synth synth(SEED);
    return synth.make_all();
}

} // namespace orvel::synth

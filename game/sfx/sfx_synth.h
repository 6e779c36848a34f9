// The game's sound effects as code: the 33 sound names, the recipe of every clip, and the
// synthesiser that turns a recipe into 16-bit samples.
//
// A recipe is a buffer length, a list of layers added into a float buffer in order (filtered
// noise, gliding sine tones, ringing partials) and the gain of the finishing step, which
// normalises the buffer, clips it softly and fades both ends. Every noise sample comes from the
// synthesiser's own generator, seeded with SEED once before the first recipe, so every run makes
// the same clips. The synthesis uses only basic IEEE arithmetic and its own exp, log and tables
// (no libm in the sample loops), so the clips do not depend on the maths library either.
//
// Sections: sound names; recipes; portable maths; the generator; the synthesiser.
// Threading: no shared state; a Synth belongs to one thread.
// Glossary: a *sample* is one mono value at RATE per second; a *clip* is one finished variant of
// a sound ("step" has three, every other sound one).
#pragma once

#include "engine/core/random.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace orvel {

// --- Sound names, in synthesis order (also the order of the sound cache) ---

// clang-format off
enum class Sound : uint8_t {
    Shot, Pistol, Smg, Shotgun, Sniper,
    KnifeSlash, KnifeHit, KnifeDraw, KnifeFlip,
    EnemyShot, Explosion, Hit, Kill, Headshot, Empty,
    MagOut, MagIn, Charge, Switch, Pin, Clink,
    Step, Slide, Whoosh, Throw,
    Punch, Thud, Hurt, Ui, Pickup, Beep, Defuse, Wave,
};
// clang-format on

inline constexpr int SOUND_COUNT = 33;

// "shot", "knife_slash", ...; "" for a value outside the enumeration.
std::string_view sound_name(Sound sound);
// The sound with this exact name, or nothing.
std::optional<Sound> find_sound(std::string_view name);

namespace synth {

inline constexpr int RATE = 44100;     // samples per second
inline constexpr uint64_t SEED = 1234; // seed of the synthesis generator
inline constexpr int CLIP_COUNT = 35;  // clips of all sounds together ("step" has three)
// Bump whenever the synthesiser's output changes for the same recipes (it feeds recipe_digest).
inline constexpr uint32_t SYNTH_REVISION = 1;

// Whole samples in a span of seconds: floor(seconds x RATE), the product in double precision
// (0.7 s is 30,869 samples). Negative or NaN spans give 0.
size_t samples_for(double seconds);

// --- Recipes ---

enum class LayerKind : uint8_t {
    Noise,    // band of noise: start, length, amp, attack, decay, hp, lp
    Tone,     // sine gliding from f0 to f1 over its length: start, length, amp, f0, f1, decay, attack
    Ring,     // struck metal: partials for 6 x decay seconds, plus a click of noise
    Crackles, // `count` short noise layers at random starts and amplitudes (two draws each)
};

struct Layer {
    LayerKind kind = LayerKind::Noise;
    double start = 0.0;                   // seconds from the buffer's start (Crackles: the earliest start)
    double length = 0.0;                  // seconds (Ring: 6 x decay, which is what the partials last)
    double amp = 0.0;                     // amplitude (Crackles: the lowest)
    double attack = 0.0;                  // seconds of linear rise
    double decay = 0.0;                   // seconds of the exponential fall (e-folding time)
    double hp = 0.0;                      // noise: high-pass corner in Hz; 0 = off
    double lp = 0.0;                      // noise: low-pass corner in Hz; 0 = off
    double f0 = 0.0;                      // tone: start frequency in Hz
    double f1 = 0.0;                      // tone: end frequency in Hz
    double partials[3] = {0.0, 0.0, 0.0}; // ring: frequencies in Hz, the first partial_count used
    int partial_count = 0;
    int count = 0;         // crackles: how many
    double spread = 0.0;   // crackles: starts fall in [start, start + spread)
    double amp_high = 0.0; // crackles: amplitudes fall in [amp, amp_high)
};

struct Recipe {
    Sound sound;
    double seconds; // buffer length
    double gain;    // of the finishing step
    std::span<const Layer> layers;
};

// The CLIP_COUNT recipes in synthesis order (the variants of a sound next to each other).
std::span<const Recipe> recipes();
// The recipes of one sound (one, or three for "step").
std::span<const Recipe> recipes_of(Sound sound);
// A fingerprint of every recipe and of the synthesis revision: it changes whenever the clips
// would, so a stored copy of the clips can tell that it is stale.
uint64_t recipe_digest();

// --- Portable maths (basic IEEE operations only, the same results everywhere) ---

namespace math {
double exp(double x);
double log(double x); // x > 0
double tanh(double x);
// sin(2 pi x) from a table with linear interpolation, for any finite x; error below 4e-7.
double sin_cycles(double x);
// tanh(x) from a table with linear interpolation for |x| <= 1.3 (exact at 0 and +-1.3),
// the portable tanh beyond; error below 1e-7.
double soft_clip(double x);
} // namespace math

// --- The generator ---

// engine::Rng with the synthesis's own range mappings and a count of draws.
class Generator {
public:
    explicit Generator(uint64_t seed = SEED) : _rng(seed) {}

    // Uniform in [-1, 1).
    double bipolar() {
        ++_draws;
        return double(int32_t(_rng.next_u32())) * (1.0 / 2147483648.0);
    }
    // Uniform in [lo, hi).
    double range(double lo, double hi) {
        ++_draws;
        return _rng.randf_range(lo, hi);
    }
    // Makes n draws whose values are not needed.
    void skip(uint64_t n) {
        _draws += n;
        for (uint64_t i = 0; i < n; ++i) _rng.next_u32();
    }
    uint64_t draws() const { return _draws; }

private:
    engine::Rng _rng;
    uint64_t _draws = 0;
};

// --- The synthesiser ---

struct Clip {
    Sound sound;
    std::vector<int16_t> samples; // mono, RATE per second
};

class Synth {
public:
    explicit Synth(uint64_t seed = SEED) : _gen(seed) {}

    // Renders one recipe into a new clip (one draw per noise sample, in layer order).
    std::vector<int16_t> make(const Recipe& recipe);
    // Every recipe in order, from this synthesiser's generator.
    std::vector<Clip> make_all();

    // The layers, added into b (indices outside b are skipped; noise still draws for them).
    void noise(std::span<float> b, double start, double length, double amp, double attack, double decay,
               double lp = 0.0, double hp = 0.0);
    void tone(std::span<float> b, double start, double length, double f0, double f1, double amp, double decay,
              double attack = 0.002);
    void ring(std::span<float> b, double start, std::span<const double> partials, double amp, double decay);
    void add_layer(std::span<float> b, const Layer& layer);

    // Normalises b to its peak (at least 1e-4), clips softly (tanh of 1.3 x), applies the gain and
    // 132-sample fades at both ends, and truncates x 32,000 to 16 bits. out has b's size.
    static void finish(std::span<const float> b, double gain, std::span<int16_t> out);

    const Generator& generator() const { return _gen; }

private:
    Generator _gen;
    std::vector<float> _buffer; // reused between recipes
};

// All clips from a fresh generator seeded with SEED, in recipe order.
std::vector<Clip> synthesize_all();

} // namespace synth
} // namespace orvel

// The 33 sounds: their names and recipes, in synthesis order.
//
// The numbers are the sounds themselves. Noise layers read start, length, amplitude, attack,
// decay, then the band (high-pass, low-pass; 0 = that filter off); tones read start, length,
// amplitude, start and end frequency, decay and attack; rings read start, amplitude, decay and
// partials (they last 6 x decay, plus a 4 ms click).
#include "game/sfx/sfx_synth.h"

#include <array>
#include <bit>

namespace orvel {

namespace {

// Indexed by the value of Sound, so the order must follow the enum: sound_name reads by index and
// find_sound turns the index back into a Sound. The names are also written to the sound cache, so
// renaming one makes existing cache files mismatch.
constexpr std::array<std::string_view, SOUND_COUNT> SOUND_NAMES = {
    "shot",       "pistol",     "smg",        "shotgun",   "sniper", "knife_slash", "knife_hit",
    "knife_draw", "knife_flip", "enemy_shot", "explosion", "hit",    "kill",        "headshot",
    "empty",      "mag_out",    "mag_in",     "charge",    "switch", "pin",         "clink",
    "step",       "slide",      "whoosh",     "throw",     "punch",  "thud",        "hurt",
    "ui",         "pickup",     "beep",       "defuse",    "wave",
};

} // namespace

std::string_view sound_name(Sound sound) {
    // A value outside the enum becomes an index past the table and gives an empty view.
    const size_t i = size_t(sound);
    return i < SOUND_NAMES.size() ? SOUND_NAMES[i] : std::string_view();
}

// Linear search for an exact, case-sensitive match; nullopt when no name fits.
std::optional<Sound> find_sound(std::string_view name) {
    for (size_t i = 0; i < SOUND_NAMES.size(); ++i)
        if (SOUND_NAMES[i] == name) return Sound(i);
    return std::nullopt;
}

namespace synth {

namespace {

// The high-pass comes before the low-pass here, while Synth::noise takes them the other way round;
// add_layer does the swap. For example, 160, 2200 at the end of a layer keeps the band between 160
// and 2200 Hz.
constexpr Layer noise(double start, double length, double amp, double attack, double decay, double hp = 0.0,
                      double lp = 0.0) {
    Layer l;
    l.kind = LayerKind::Noise;
    l.start = start;
    l.length = length;
    l.amp = amp;
    l.attack = attack;
    l.decay = decay;
    l.hp = hp;
    l.lp = lp;
    return l;
}

// The amplitude precedes the frequencies, unlike in Synth::tone. The glide is geometric: 120 to 42
// Hz passes about 71 Hz halfway, not 81. Both frequencies must be above zero, or Synth::tone adds
// nothing.
constexpr Layer tone(double start, double length, double amp, double f0, double f1, double decay,
                     double attack = 0.002) {
    Layer l;
    l.kind = LayerKind::Tone;
    l.start = start;
    l.length = length;
    l.amp = amp;
    l.f0 = f0;
    l.f1 = f1;
    l.decay = decay;
    l.attack = attack;
    return l;
}

constexpr Layer ring(double start, double amp, double decay, double p0, double p1, double p2 = 0.0) {
    Layer l;
    l.kind = LayerKind::Ring;
    l.start = start;
    // After six decay times e^-6, about 0.25%, of the level is left, so the cut is hardly audible.
    // Synth::ring works the length out again from decay, so changing the factor here alone alters
    // the digest but not the sound.
    l.length = 6.0 * decay;
    l.amp = amp;
    l.decay = decay;
    l.partials[0] = p0;
    l.partials[1] = p1;
    l.partials[2] = p2;
    // A third partial of 0 means two partials. The count matters for level too, as Synth::ring
    // divides amp by it: 0.18 over three partials gives 0.06 each.
    l.partial_count = p2 > 0.0 ? 3 : 2;
    return l;
}

// `count` noise layers of `length` starting at start + spread x u, amplitude in [amp_low, amp_high).
constexpr Layer crackles(int count, double start, double spread, double length, double amp_low,
                         double amp_high, double attack, double decay, double hp, double lp) {
    // The low amplitude goes into amp, which add_layer uses as the lower bound of its draw, with
    // amp_high as the upper one. In EXPLOSION, 26 bursts of 30 ms start at random between 0.15 and
    // 1.75 s, each with an amplitude from 0.05 to 0.18.
    Layer l = noise(start, length, amp_low, attack, decay, hp, lp);
    l.kind = LayerKind::Crackles;
    l.count = count;
    l.spread = spread;
    l.amp_high = amp_high;
    return l;
}

// clang-format off

// --- Guns ---
constexpr Layer SHOT[] = {
    noise(0, 0.004, 0.8, 0.0002, 0.001, 3000),
    noise(0, 0.08, 1, 0.0005, 0.012, 2200),
    noise(0, 0.3, 1.2, 0.001, 0.07, 160, 2200),
    tone(0, 0.12, 1.1, 120, 42, 0.05),
    ring(0.045, 0.18, 0.012, 3100, 4300, 6200),
    noise(0.02, 0.65, 0.35, 0.02, 0.22, 80, 700),
};
constexpr Layer PISTOL[] = {
    noise(0, 0.003, 0.8, 0.0002, 0.0008, 3500),
    noise(0, 0.06, 1.1, 0.0004, 0.009, 2600),
    noise(0, 0.2, 1, 0.001, 0.05, 280, 2800),
    tone(0, 0.09, 0.8, 150, 60, 0.035),
    ring(0.035, 0.3, 0.01, 2600, 3700, 5200),
    noise(0.015, 0.45, 0.28, 0.02, 0.16, 100, 900),
};
constexpr Layer SMG[] = {
    noise(0, 0.003, 0.7, 0.0002, 0.0008, 3500),
    noise(0, 0.05, 1, 0.0004, 0.008, 2800),
    noise(0, 0.16, 0.9, 0.001, 0.04, 300, 3200),
    tone(0, 0.07, 0.6, 170, 70, 0.03),
    ring(0.03, 0.2, 0.008, 2900, 4100),
    noise(0.012, 0.3, 0.22, 0.015, 0.1, 120, 1100),
};
// The ring at 0.42 s comes well after the blast and lasts 6 x 0.02 = 0.12 s, so it ends at 0.54 s,
// inside the 0.95 s clip.
constexpr Layer SHOTGUN[] = {
    noise(0, 0.004, 1, 0.0002, 0.001, 2500),
    noise(0, 0.14, 1.3, 0.0006, 0.03, 1400),
    noise(0, 0.45, 1.4, 0.001, 0.11, 90, 1800),
    tone(0, 0.2, 1.5, 95, 32, 0.09),
    noise(0.03, 0.85, 0.45, 0.03, 0.3, 60, 600),
    ring(0.42, 0.22, 0.02, 900, 1800, 3400),
};
constexpr Layer SNIPER[] = {
    noise(0, 0.004, 1, 0.0002, 0.001, 3200),
    noise(0, 0.12, 1.3, 0.0004, 0.02, 2400),
    noise(0, 0.5, 1.2, 0.001, 0.13, 120, 1800),
    tone(0, 0.3, 1.6, 80, 28, 0.12),
    ring(0.05, 0.22, 0.03, 2400, 3600, 5200),
    noise(0.04, 1.3, 0.4, 0.04, 0.45, 50, 500),
};

// --- Knives ---
constexpr Layer KNIFE_SLASH[] = {
    noise(0, 0.22, 0.7, 0.06, 0.06, 1600, 7000),
    noise(0.03, 0.18, 0.35, 0.04, 0.05, 800, 4000),
};
constexpr Layer KNIFE_HIT[] = {
    noise(0, 0.05, 1, 0.0003, 0.012, 200, 3200),
    tone(0, 0.08, 0.9, 220, 90, 0.03),
    ring(0.008, 0.25, 0.015, 3500, 5200),
};
constexpr Layer KNIFE_DRAW[] = {
    ring(0, 0.55, 0.06, 3200, 4800, 6900),
    noise(0, 0.2, 0.3, 0.05, 0.05, 2500, 8000),
};
constexpr Layer KNIFE_FLIP[] = {
    noise(0, 0.3, 0.6, 0.1, 0.08, 1200, 6000),
    ring(0.3, 0.35, 0.02, 2600, 4100),
};

// --- Combat ---
constexpr Layer ENEMY_SHOT[] = {
    noise(0, 0.04, 0.5, 0.0005, 0.008, 1500),
    noise(0, 0.3, 1, 0.002, 0.08, 120, 1300),
    tone(0, 0.15, 0.9, 95, 38, 0.06),
    noise(0.03, 0.85, 0.5, 0.04, 0.3, 60, 500),
};
constexpr Layer EXPLOSION[] = {
    noise(0, 0.1, 1, 0.0005, 0.03, 900),
    noise(0, 1.2, 1.4, 0.003, 0.35, 40, 1000),
    tone(0, 1, 1.6, 70, 22, 0.4),
    noise(0.05, 2.3, 0.7, 0.05, 0.9, 20, 220),
    crackles(26, 0.15, 1.6, 0.03, 0.05, 0.18, 0.0005, 0.006, 1500, 6000),
};
constexpr Layer HIT[] = {
    tone(0, 0.05, 0.5, 1900, 1700, 0.012),
    noise(0, 0.01, 0.3, 0.0002, 0.002, 3000),
};
// The second tone starts at 0.07 s, 10 ms before the first one ends, and stops at 0.22 s, exactly
// the recipe's length.
constexpr Layer KILL[] = {
    tone(0, 0.08, 0.5, 1400, 1400, 0.03),
    tone(0.07, 0.15, 0.5, 2100, 2100, 0.05),
};
// The ring would last 6 x 0.09 = 0.54 s but the recipe is 0.5 s long, so the buffer cuts the tail
// and the closing fade in finish hides the edge.
constexpr Layer HEADSHOT[] = {
    ring(0, 0.6, 0.09, 2093, 3136, 4186),
};
constexpr Layer EMPTY[] = {
    ring(0, 0.6, 0.008, 2800, 4300),
};

// --- Weapon handling ---
constexpr Layer MAG_OUT[] = {
    noise(0, 0.08, 0.3, 0.005, 0.03, 600, 3000),
    ring(0.01, 0.8, 0.025, 1400, 2300, 3900),
};
constexpr Layer MAG_IN[] = {
    ring(0, 0.5, 0.02, 1100, 1900, 3100),
    ring(0.07, 0.9, 0.025, 1300, 2200, 3500),
    tone(0.07, 0.06, 0.6, 180, 120, 0.02),
};
constexpr Layer CHARGE[] = {
    noise(0, 0.1, 0.4, 0.01, 0.04, 800, 2500),
    ring(0, 0.4, 0.015, 1700, 2900),
    ring(0.11, 1, 0.02, 1500, 2600, 4200),
    tone(0.11, 0.05, 0.5, 160, 110, 0.015),
};
constexpr Layer SWITCH[] = {
    noise(0, 0.07, 0.6, 0.008, 0.025, 300, 2200),
    ring(0.05, 0.4, 0.01, 2200, 3400),
};
constexpr Layer PIN[] = {
    ring(0, 0.7, 0.03, 3500, 5100, 6900),
};
constexpr Layer CLINK[] = {
    ring(0, 0.8, 0.04, 2400, 3700, 5600),
};

// --- Movement ---
constexpr Layer STEP_1[] = {
    noise(0, 0.1, 1, 0.002, 0.025, 80, 900),
    tone(0, 0.05, 0.5, 80, 50, 0.018),
};
// The three step variants differ in noise decay (25, 29, 33 ms), low-pass (900, 1150, 1400 Hz) and
// starting tone (80, 92, 104 Hz), so repeated steps do not sound identical.
constexpr Layer STEP_2[] = {
    noise(0, 0.1, 1, 0.002, 0.029, 80, 1150),
    tone(0, 0.05, 0.5, 92, 50, 0.018),
};
constexpr Layer STEP_3[] = {
    noise(0, 0.1, 1, 0.002, 0.033, 80, 1400),
    tone(0, 0.05, 0.5, 104, 50, 0.018),
};
constexpr Layer SLIDE[] = {
    noise(0, 0.8, 1, 0.04, 0.3, 220, 1600),
    noise(0, 0.8, 0.5, 0.05, 0.4, 30, 250),
};
constexpr Layer WHOOSH[] = {
    noise(0, 0.25, 1, 0.07, 0.06, 400, 2200),
};
constexpr Layer THROW[] = {
    noise(0, 0.35, 1, 0.1, 0.08, 200, 1500),
};

// --- Impacts and feedback ---
constexpr Layer PUNCH[] = {
    tone(0, 0.1, 1, 130, 50, 0.03),
    noise(0, 0.08, 0.7, 0.001, 0.02, 60, 900),
    noise(0, 0.01, 0.4, 0.0002, 0.002, 2500),
};
constexpr Layer THUD[] = {
    tone(0, 0.08, 0.9, 95, 55, 0.025),
    noise(0, 0.08, 0.6, 0.001, 0.02, 40, 600),
};
constexpr Layer HURT[] = {
    tone(0, 0.2, 1, 90, 55, 0.07),
    noise(0, 0.3, 0.8, 0.003, 0.08, 60, 700),
};
constexpr Layer UI[] = {
    tone(0, 0.06, 0.5, 1250, 1150, 0.012),
};
constexpr Layer PICKUP[] = {
    tone(0, 0.15, 0.5, 784, 784, 0.06),
    tone(0.09, 0.25, 0.5, 1175, 1175, 0.08),
};
// The second tone is the octave of the first at a quarter of its amplitude, and it fades a little
// sooner.
constexpr Layer BEEP[] = {
    tone(0, 0.1, 0.6, 2400, 2400, 0.05, 0.001),
    tone(0, 0.1, 0.15, 4800, 4800, 0.04, 0.001),
};
// Eight equal ticks, 60 ms apart and 20 ms long; the last ends at 0.44 s of the 0.5 s clip. Each
// draws its own noise, so they differ slightly.
constexpr Layer DEFUSE[] = {
    noise(0, 0.02, 0.5, 0.001, 0.012, 900, 5200),
    noise(0.06, 0.02, 0.5, 0.001, 0.012, 900, 5200),
    noise(0.12, 0.02, 0.5, 0.001, 0.012, 900, 5200),
    noise(0.18, 0.02, 0.5, 0.001, 0.012, 900, 5200),
    noise(0.24, 0.02, 0.5, 0.001, 0.012, 900, 5200),
    noise(0.3, 0.02, 0.5, 0.001, 0.012, 900, 5200),
    noise(0.36, 0.02, 0.5, 0.001, 0.012, 900, 5200),
    noise(0.42, 0.02, 0.5, 0.001, 0.012, 900, 5200),
};
// Three notes, each with a quieter octave that fades faster, over a low noise bed. The 80 ms
// attack makes them swell in rather than strike.
constexpr Layer WAVE[] = {
    tone(0, 1.4, 0.4, 110, 110, 0.5, 0.08),
    tone(0, 1.4, 0.12, 220, 220, 0.35, 0.08),
    tone(0, 1.4, 0.4, 164.8, 164.8, 0.5, 0.08),
    tone(0, 1.4, 0.12, 329.6, 329.6, 0.35, 0.08),
    tone(0, 1.4, 0.4, 220, 220, 0.5, 0.08),
    tone(0, 1.4, 0.12, 440, 440, 0.35, 0.08),
    noise(0, 1, 0.15, 0.05, 0.3, 60, 400),
};

// Each row holds the sound, seconds, gain and layers. finish scales every clip by its own peak
// before applying the gain, so layer amplitudes matter mainly relative to each other and the gain
// sets the level. Recipes of one sound must stay together, or recipes_of returns the wrong rows.
// Order matters beyond that: make_all runs one random generator through the whole table, so moving
// a row, or changing the length of a noise layer, changes the noise in the clips after it.
const Recipe RECIPES[CLIP_COUNT] = {
    {Sound::Shot, 0.7, 0.95, SHOT},
    {Sound::Pistol, 0.5, 0.9, PISTOL},
    {Sound::Smg, 0.35, 0.85, SMG},
    {Sound::Shotgun, 0.95, 1, SHOTGUN},
    {Sound::Sniper, 1.4, 1, SNIPER},
    {Sound::KnifeSlash, 0.3, 0.6, KNIFE_SLASH},
    {Sound::KnifeHit, 0.25, 0.85, KNIFE_HIT},
    {Sound::KnifeDraw, 0.5, 0.5, KNIFE_DRAW},
    {Sound::KnifeFlip, 0.45, 0.55, KNIFE_FLIP},
    {Sound::EnemyShot, 0.9, 0.85, ENEMY_SHOT},
    {Sound::Explosion, 2.4, 1, EXPLOSION},
    {Sound::Hit, 0.05, 0.5, HIT},
    {Sound::Kill, 0.22, 0.45, KILL},
    {Sound::Headshot, 0.5, 0.4, HEADSHOT},
    {Sound::Empty, 0.08, 0.6, EMPTY},
    {Sound::MagOut, 0.25, 0.7, MAG_OUT},
    {Sound::MagIn, 0.3, 0.8, MAG_IN},
    {Sound::Charge, 0.3, 0.8, CHARGE},
    {Sound::Switch, 0.15, 0.5, SWITCH},
    {Sound::Pin, 0.3, 0.5, PIN},
    {Sound::Clink, 0.5, 0.5, CLINK},
    {Sound::Step, 0.12, 0.6, STEP_1},
    {Sound::Step, 0.12, 0.6, STEP_2},
    {Sound::Step, 0.12, 0.6, STEP_3},
    {Sound::Slide, 0.8, 0.6, SLIDE},
    {Sound::Whoosh, 0.25, 0.5, WHOOSH},
    {Sound::Throw, 0.35, 0.5, THROW},
    {Sound::Punch, 0.2, 0.8, PUNCH},
    {Sound::Thud, 0.15, 0.7, THUD},
    {Sound::Hurt, 0.35, 0.7, HURT},
    {Sound::Ui, 0.06, 0.35, UI},
    {Sound::Pickup, 0.35, 0.4, PICKUP},
    {Sound::Beep, 0.12, 0.5, BEEP},
    {Sound::Defuse, 0.5, 0.45, DEFUSE},
    {Sound::Wave, 1.4, 0.5, WAVE},
};

// clang-format on

// Where each sound's recipes sit in RECIPES (they are contiguous).
struct Span {
    size_t first = 0;
    size_t count = 0;
};

// Walks the table backwards so that the last write to first is the lowest index. Step sits at rows
// 21 to 23: first becomes 23, 22, then 21, and count ends at 3. A sound without recipes keeps 0
// and 0, an empty span.
std::array<Span, SOUND_COUNT> make_spans() {
    std::array<Span, SOUND_COUNT> spans{};
    for (size_t i = CLIP_COUNT; i-- > 0;) {
        Span& s = spans[size_t(RECIPES[i].sound)];
        s.first = i;
        ++s.count;
    }
    return spans;
}

// FNV-1a over the bytes of 64-bit values, least significant first (the same on every machine).
struct Fnv64 {
    uint64_t h = 14695981039346656037ull;
    void add(uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            h ^= (v >> (8 * i)) & 0xffu;
            h *= 1099511628211ull;
        }
    }
    // Hashes the exact bit pattern, so even the smallest change to a number gives another digest.
    void add(double d) { add(std::bit_cast<uint64_t>(d)); }
};

} // namespace

std::span<const Recipe> recipes() {
    return RECIPES;
}

// The spans are built once, at the first call. A value outside the enum gives an empty span.
std::span<const Recipe> recipes_of(Sound sound) {
    static const std::array<Span, SOUND_COUNT> spans = make_spans();
    const size_t i = size_t(sound);
    if (i >= spans.size()) return {};
    return std::span<const Recipe>(RECIPES).subspan(spans[i].first, spans[i].count);
}

// Identifies the recipes for the sound cache: decode refuses a file whose stored digest differs.
// It sees only numbers, not the synthesis code, so a change to how Synth computes its samples
// leaves old caches valid unless SYNTH_REVISION changes as well. Computed once, then kept.
uint64_t recipe_digest() {
    static const uint64_t digest = [] {
        Fnv64 f;
        f.add(uint64_t(SYNTH_REVISION));
        f.add(uint64_t(RATE));
        f.add(SEED);
        for (const Recipe& r : RECIPES) {
            f.add(uint64_t(r.sound));
            f.add(r.seconds);
            f.add(r.gain);
            // Hashing the layer count marks where one recipe's layers end and the next recipe
            // begins.
            f.add(uint64_t(r.layers.size()));
            for (const Layer& l : r.layers) {
                f.add(uint64_t(l.kind));
                // A new Layer field that affects the sound must be added here, or caches made with
                // its old value would still be accepted. Reordering the list changes the digest
                // and makes existing caches stale.
                for (double d : {l.start, l.length, l.amp, l.attack, l.decay, l.hp, l.lp, l.f0, l.f1,
                                 l.spread, l.amp_high, l.partials[0], l.partials[1], l.partials[2]})
                    f.add(d);
                f.add(uint64_t(l.partial_count));
                f.add(uint64_t(l.count));
            }
        }
        return f.h;
    }();
    return digest;
}

} // namespace synth
} // namespace orvel

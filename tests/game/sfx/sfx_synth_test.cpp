// Sound synthesis: names, recipe lengths, the layer generators, finishing, and pinned clips.
#include "game/sfx/sfx_synth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace orvel;
using namespace orvel::synth;

namespace {

// FNV-1a 32 over the samples as little-endian bytes.
uint32_t digest(const std::vector<int16_t>& samples) {
    // The bytes are taken by shifting, low one first, so the digest does not depend on the
    // machine's byte order. A sample of -2 becomes 0xfffe and is fed in as fe, ff.
    uint32_t h = 2166136261u;
    for (int16_t s : samples) {
        const uint16_t u = uint16_t(s);
        for (uint8_t b : {uint8_t(u), uint8_t(u >> 8)}) {
            h ^= b;
            h *= 16777619u;
        }
    }
    return h;
}

const std::vector<Clip>& all_clips() {
    static const std::vector<Clip> clips = synthesize_all();
    return clips;
}

// Works out from the recipe alone where its layers end. A ring has no use for its length, since it
// lasts six decays, and crackles are judged by the latest start their spread allows. Start and
// length are converted to samples separately and then added; a layer ending exactly at the
// buffer's end does not count as past it.
bool writes_past_end(const Recipe& r) {
    const size_t n = samples_for(r.seconds);
    for (const Layer& l : r.layers) {
        const double length = l.kind == LayerKind::Ring ? 6.0 * l.decay : l.length;
        const double latest = l.kind == LayerKind::Crackles ? l.start + l.spread : l.start;
        if (samples_for(latest) + samples_for(length) > n) return true;
    }
    return false;
}

} // namespace

TEST(SfxNames, EveryNameRoundTripsAndStrangersAreRefused) {
    // The casts rely on the sounds being numbered from 0 to SOUND_COUNT - 1 without gaps.
    for (int i = 0; i < SOUND_COUNT; ++i) {
        const std::string_view name = sound_name(Sound(i));
        ASSERT_FALSE(name.empty());
        EXPECT_EQ(find_sound(name), Sound(i)) << name;
    }
    EXPECT_EQ(sound_name(Sound::KnifeSlash), "knife_slash");
    EXPECT_EQ(sound_name(Sound::Wave), "wave");
    // Names must match in case and length. The last stranger is "wave" with a zero byte counted in
    // its length; a lookup that compared C strings would take it for the real one.
    for (std::string_view stranger :
         {std::string_view(""), std::string_view("bogus"), std::string_view("Shot"),
          std::string_view("shot "), std::string_view("step2"), std::string_view("wave\0", 5)})
        EXPECT_FALSE(find_sound(stranger)) << stranger;
    // A value outside the list gives an empty name and no recipes, so a lookup must not index its
    // tables with it unchecked.
    EXPECT_EQ(sound_name(Sound(200)), "");
    EXPECT_TRUE(recipes_of(Sound(200)).empty());
}

TEST(SfxLengths, SecondsBecomeWholeSamplesInDoublePrecision) {
    struct Case {
        double seconds;
        size_t samples;
    };
    // Fractions are cut off, not rounded. 0.7 s at 44100 a second would be 30870, but the double
    // nearest to 0.7 is slightly smaller and the result is 30869; in float the product would round
    // up to 30870. Negative and NaN lengths have to give 0 explicitly, since converting them to an
    // unsigned integer is undefined.
    for (Case c : {Case{0.7, 30869},
                   {0.35, 15434},
                   {1.4, 61739},
                   {0.003, 132},
                   {0.004, 176},
                   {2.4, 105840},
                   {0.0, 0},
                   {-1.0, 0},
                   {NAN, 0}})
        EXPECT_EQ(samples_for(c.seconds), c.samples) << c.seconds;
}

TEST(SfxRecipes, OrderVariantsAndTotals) {
    const auto all = recipes();
    ASSERT_EQ(all.size(), size_t(CLIP_COUNT));
    // Synthesis follows the name order; only "step" has more than one recipe.
    int expected = 0;
    // The counter moves only when the sound changes, so the three "step" recipes in a row share
    // one number. Together with the check after the loop this proves that the sounds appear in
    // order, without gaps, and to the last one.
    for (size_t i = 0; i < all.size(); ++i) {
        if (i > 0 && all[i].sound != all[i - 1].sound) ++expected;
        EXPECT_EQ(int(all[i].sound), expected) << i;
    }
    EXPECT_EQ(expected, SOUND_COUNT - 1);
    for (int i = 0; i < SOUND_COUNT; ++i)
        EXPECT_EQ(recipes_of(Sound(i)).size(), Sound(i) == Sound::Step ? 3u : 1u) << sound_name(Sound(i));

    // Adds up the real clips, not the recipe lengths, so it also shows that each buffer was made
    // at its full size.
    size_t total = 0;
    for (const Clip& c : all_clips()) total += c.samples.size();
    EXPECT_EQ(all_clips().size(), size_t(CLIP_COUNT));
    EXPECT_EQ(total, 716177u);
    EXPECT_EQ(total * 2, 1432354u); // bytes of the sound cache's samples

    // "headshot" is the only recipe whose layers run past the buffer's end.
    for (const Recipe& r : all)
        EXPECT_EQ(writes_past_end(r), r.sound == Sound::Headshot) << sound_name(r.sound);
}

// The pinned clips: any change to a recipe, the generator or the synthesis shows up here.
// When a change is intended, update this table AND bump SYNTH_REVISION, so that stored sound
// caches made by older builds are refused.
TEST(SfxRecipes, ClipsArePinned) {
    struct Pin {
        const char* name;
        size_t samples;
        uint32_t digest;
    };
    // The rows follow the order of synthesis, since the loop below compares by index. The three
    // "step" rows have equal names and lengths, so only the digest tells them apart.
    static const Pin PINS[CLIP_COUNT] = {
        {"shot", 30869, 0x9ea52d85u},       {"pistol", 22050, 0x72e91acfu},
        {"smg", 15434, 0x4d7840bau},        {"shotgun", 41895, 0x9024d5b2u},
        {"sniper", 61739, 0xa89cde82u},     {"knife_slash", 13230, 0x1baf99feu},
        {"knife_hit", 11025, 0x86a94182u},  {"knife_draw", 22050, 0x2f361987u},
        {"knife_flip", 19845, 0x2e7a6119u}, {"enemy_shot", 39690, 0xb9152bcau},
        {"explosion", 105840, 0x5cd57c35u}, {"hit", 2205, 0x87d83642u},
        {"kill", 9702, 0xa9cc5743u},        {"headshot", 22050, 0x8e1bacdbu},
        {"empty", 3528, 0x18fc9f26u},       {"mag_out", 11025, 0x473a1397u},
        {"mag_in", 13230, 0xf7b04150u},     {"charge", 13230, 0xba5c349eu},
        {"switch", 6615, 0x14149fe8u},      {"pin", 13230, 0x79b8cf52u},
        {"clink", 22050, 0xda7dd5fbu},      {"step", 5292, 0x76b56922u},
        {"step", 5292, 0x7a8d6851u},        {"step", 5292, 0xbb304f80u},
        {"slide", 35280, 0x6f090ed9u},      {"whoosh", 11025, 0x876916b5u},
        {"throw", 15434, 0x713acb74u},      {"punch", 8820, 0x36165a6au},
        {"thud", 6615, 0x5aed9b44u},        {"hurt", 15434, 0x3de46385u},
        {"ui", 2646, 0x34ce4470u},          {"pickup", 15434, 0x46c87167u},
        {"beep", 5292, 0xa83db025u},        {"defuse", 22050, 0x5d74a666u},
        {"wave", 61739, 0xc3987d95u},
    };
    const auto& clips = all_clips();
    ASSERT_EQ(clips.size(), size_t(CLIP_COUNT));
    std::string actual;
    // Uses EXPECT and not ASSERT inside the loop, so that one changed clip does not stop the rest
    // from being compared and collected.
    for (size_t i = 0; i < clips.size(); ++i) {
        EXPECT_EQ(sound_name(clips[i].sound), PINS[i].name) << i;
        EXPECT_EQ(clips[i].samples.size(), PINS[i].samples) << PINS[i].name;
        EXPECT_EQ(digest(clips[i].samples), PINS[i].digest) << PINS[i].name;
        char line[96];
        // Writes the row in the syntax of the table above, so the printed text can replace the
        // rows after an intended change.
        std::snprintf(line, sizeof line, "{\"%s\", %zu, 0x%08xu},\n", PINS[i].name, clips[i].samples.size(),
                      digest(clips[i].samples));
        actual += line;
    }
    // HasFailure covers this test's earlier checks, so the replacement rows are printed only when
    // something differed.
    if (HasFailure()) std::printf("actual pins:\n%s", actual.c_str());
}

// all_clips() holds the result of an earlier, separate call. Equality here means that synthesis
// carries nothing over from one call to the next.
TEST(SfxRecipes, TwoSynthesesAreIdentical) {
    const std::vector<Clip> again = synthesize_all();
    ASSERT_EQ(again.size(), all_clips().size());
    for (size_t i = 0; i < again.size(); ++i) EXPECT_EQ(again[i].samples, all_clips()[i].samples) << i;
}

// The order of the draws is what makes clips reproducible: one per noise sample of every layer
// (past the buffer's end too), 176 per ring's click, and two before each of the explosion's
// crackles.
TEST(SfxRecipes, GeneratorDrawCountFollowsTheLayers) {
    uint64_t expected = 0;
    for (const Recipe& r : recipes())
        for (const Layer& l : r.layers) {
            if (l.kind == LayerKind::Noise) expected += samples_for(l.length);
            // 176 samples are 0.004 s, the click at the start of a ring. The ring's tone draws
            // nothing, so its decay does not matter here.
            if (l.kind == LayerKind::Ring) expected += 176;
            // Ten crackles of 441 samples, for example, would take 10 * (2 + 441) = 4430 draws.
            if (l.kind == LayerKind::Crackles) expected += uint64_t(l.count) * (2 + samples_for(l.length));
        }
    // Uses a Synth directly, because synthesize_all() returns only the clips and the generator's
    // count would be out of reach.
    Synth synth;
    synth.make_all();
    EXPECT_EQ(synth.generator().draws(), expected);
    // The sum above follows the recipes and would move along with them; the fixed number shows
    // that they changed at all.
    EXPECT_EQ(expected, 732542u);
}

TEST(SfxLayers, NoiseDrawsForItsWholeLengthEvenPastTheEnd) {
    // Two fresh Synths start with the same generator state, so a difference between their outputs
    // can come only from the buffer size.
    Synth cut, whole;
    std::vector<float> small(100, 0.0f), big(1000, 0.0f);
    cut.noise(small, 0.0, 0.01, 1.0, 0.0, 1.0); // 441 samples into 100
    whole.noise(big, 0.0, 0.01, 1.0, 0.0, 1.0); // 441 samples into 1000
    EXPECT_EQ(cut.generator().draws(), 441u);
    EXPECT_EQ(whole.generator().draws(), 441u);
    // The same stream: the overlap is identical and nothing lands past the layer.
    for (size_t i = 0; i < small.size(); ++i) EXPECT_EQ(small[i], big[i]);
    // 0.01 s is 441 samples, so the layer fills indices 0 to 440 and this is the first one it must
    // leave alone.
    for (size_t i = 441; i < big.size(); ++i) ASSERT_EQ(big[i], 0.0f);
    // A layer that starts beyond the buffer adds nothing but still draws.
    std::vector<float> tiny(10, 0.0f);
    // Starts at sample 44100 of a buffer of 10. Its 0.001 s are 44.1 samples, cut to 44, and those
    // draws come on top of the 441 already made.
    cut.noise(tiny, 1.0, 0.001, 1.0, 0.0, 1.0);
    EXPECT_EQ(cut.generator().draws(), 441u + 44u);
    EXPECT_TRUE(std::all_of(tiny.begin(), tiny.end(), [](float v) { return v == 0.0f; }));
}

namespace {

// Rising zero crossings per second over [from, to) samples.
double frequency(const std::vector<float>& b, size_t from, size_t to) {
    // Counts only the upward crossings, one per cycle. The result is coarse: over 4410 samples, a
    // tenth of a second, 20 crossings give 200 Hz and one more or less shifts it by 10 Hz. The
    // tolerances below have to allow for that. `to` must be greater than `from`.
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i) crossings += b[i - 1] < 0.0f && b[i] >= 0.0f;
    return crossings * double(RATE) / double(to - from);
}

double rms(const std::vector<float>& b, size_t from, size_t to) {
    // Summed in double, so that adding many small squares does not lose precision as it would in
    // float.
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) sum += double(b[i]) * b[i];
    return std::sqrt(sum / double(to - from));
}

} // namespace

TEST(SfxLayers, ToneGlidesAndDecays) {
    Synth synth;
    std::vector<float> b(RATE, 0.0f);
    // The pitch moves by equal ratios, 200 * 4^t, and not by equal steps. The first window covers
    // 0 to 0.1 s, whose middle at t = 0.05 gives about 214 Hz; the last one, read from the end,
    // gives about 746 Hz.
    synth.tone(b, 0.0, 1.0, 200.0, 800.0, 1.0, 1000.0); // glide over a second, (almost) no decay
    EXPECT_NEAR(frequency(b, 0, 4410), 200.0 * std::pow(4.0, 0.05), 20.0);
    EXPECT_NEAR(frequency(b, RATE - 4410, RATE), 800.0 * std::pow(4.0, -0.05), 20.0);
    // A tone is free of noise, so adding one to a recipe leaves the draws of the other layers
    // where they were.
    EXPECT_EQ(synth.generator().draws(), 0u);

    std::vector<float> d(RATE, 0.0f);
    synth.tone(d, 0.1, 0.5, 440.0, 440.0, 1.0, 0.1); // starts at 0.1 s, decays with 0.1 s
    // Exactly zero and not just quiet: the tone starts at sample 4410 and must not touch the
    // buffer before that.
    EXPECT_EQ(rms(d, 0, 4410), 0.0);
    EXPECT_NEAR(frequency(d, 4410, 8820), 440.0, 15.0);
    // One e-folding time later the level is down by e.
    const size_t w = 4410 + 441; // past the attack
    // The two windows start 4410 samples apart, which is one decay of 0.1 s, so their ratio should
    // be 1/e, about 0.368. Each is 0.05 s long and holds 22 whole cycles of 440 Hz, so a cut cycle
    // does not distort the level.
    EXPECT_NEAR(rms(d, w + 4410, w + 4410 + 2205) / rms(d, w, w + 2205), std::exp(-1.0), 0.01);
    EXPECT_EQ(rms(d, 4410 + 22050, RATE), 0.0);
}

TEST(SfxLayers, RingLastsSixDecaysAndClicks) {
    Synth synth;
    std::vector<float> b(RATE, 0.0f);
    const double partials[] = {1000.0};
    synth.ring(b, 0.0, partials, 1.0, 0.01);
    EXPECT_EQ(synth.generator().draws(), 176u); // the click
    const size_t end = samples_for(0.06);
    // Checks both sides of the end: the last sample of the ring still sounds, and the loop below
    // finds nothing after it.
    EXPECT_NE(b[end - 1], 0.0f);
    for (size_t i = end; i < b.size(); ++i) ASSERT_EQ(b[i], 0.0f) << i;
    // Starts at 200, behind the 176 samples of the click, whose noise would add crossings of its
    // own.
    EXPECT_NEAR(frequency(b, 200, end), 1000.0, 40.0);
}

TEST(SfxLayers, NoiseBandShapesTheSpectrum) {
    Synth synth;
    std::vector<float> low(RATE, 0.0f), high(RATE, 0.0f);
    synth.noise(low, 0.0, 1.0, 1.0, 0.0, 100.0, 300.0, 0.0);   // low-pass 300 Hz
    synth.noise(high, 0.0, 1.0, 1.0, 0.0, 100.0, 0.0, 5000.0); // high-pass 5 kHz
    // Compares the two bands with each other and not with fixed numbers, since the crossing rate
    // of noise is only a rough measure of its pitch.
    EXPECT_LT(frequency(low, 0, RATE) * 3.0, frequency(high, 0, RATE));
    // A silent buffer has no crossings and would pass the check above, so the low band must also
    // be shown to hold sound.
    EXPECT_GT(rms(low, 0, RATE), 0.01);
}

TEST(SfxFinish, NormalisesClipsSoftlyFadesAndTruncates) {
    std::vector<float> b(1000, 0.25f);
    b[500] = 2.0f;  // the peak
    b[600] = -2.0f; // the same magnitude, negative
    b[0] = 2.0f;    // faded to nothing
    for (double gain : {1.0, 0.5, 0.35}) {
        std::vector<int16_t> out(b.size());
        Synth::finish(b, gain, out);
        // The peak is scaled to 1 and then bent by tanh(1.3 * x), so the loudest sample ends at
        // tanh(1.3) = 0.8617 of the range: 27575 at gain 1.
        const int full = int(std::tanh(1.3) * gain * 32000.0);
        EXPECT_EQ(out[500], full) << gain;
        EXPECT_EQ(out[600], -full) << gain; // toward zero, not down
        EXPECT_EQ(out[0], 0);
        EXPECT_EQ(out.back(), 0);
        // Sample 300 lies behind the 132-sample fade-in and so has its full level. Its 0.25
        // against a peak of 2 is 0.125, which gives 5154 at gain 1.
        EXPECT_EQ(out[300], int(std::tanh(0.125 * 1.3) * gain * 32000.0));
        // Fade-in: 66 of 132 samples in is half the level.
        EXPECT_EQ(out[66], int(std::tanh(0.125 * 1.3) * gain * 0.5 * 32000.0));
    }
    // Silence stays silence; tiny buffers do not underflow their fades.
    std::vector<float> zero(50, 0.0f);
    // Filled with 7 so that samples left unwritten would show. With silence the peak is 0, and
    // dividing by it would give NaN instead of zeros.
    std::vector<int16_t> out(50, 7);
    Synth::finish(zero, 1.0, out);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t v) { return v == 0; }));
    std::vector<float> one(1, 1.0f);
    // The only sample is both the first and the last, and both of those must be 0. The fades are
    // far longer than this buffer, so their positions must not be computed by plain unsigned
    // subtraction.
    std::vector<int16_t> single(1, 7);
    Synth::finish(one, 1.0, single);
    EXPECT_EQ(single[0], 0);
}

TEST(SfxFinish, EveryClipStartsAndEndsSilentWithinRange) {
    for (const Clip& c : all_clips()) {
        ASSERT_FALSE(c.samples.empty());
        EXPECT_EQ(c.samples.front(), 0) << sound_name(c.sound);
        EXPECT_EQ(c.samples.back(), 0) << sound_name(c.sound);
        int peak = 0;
        // Widened to int before abs, so that the lowest 16-bit value, -32768, can be negated.
        for (int16_t s : c.samples) peak = std::max(peak, std::abs(int(s)));
        EXPECT_LE(peak, 32000) << sound_name(c.sound);
        EXPECT_GT(peak, 3000) << sound_name(c.sound); // every sound is audible
    }
}

TEST(SfxMath, PortableFunctionsMatchTheLibrary) {
    double worst_exp = 0, worst_log = 0, worst_tanh = 0, worst_sin = 0, worst_clip = 0;
    for (double x = -40.0; x < 40.0; x += 0.0137) {
        // exp is judged by relative error, because its results run from about e^-40 to e^40 and an
        // absolute bound would mean nothing at either end. tanh stays within 1 and passes through
        // 0, so there the plain difference is used.
        worst_exp = std::max(worst_exp, std::fabs(math::exp(x) / std::exp(x) - 1.0));
        worst_tanh = std::max(worst_tanh, std::fabs(math::tanh(x) - std::tanh(x)));
        // The factor narrows the sweep to -2 to 2, which takes in the 1.3 that a normalised peak
        // reaches in the finishing test.
        worst_clip = std::max(worst_clip, std::fabs(math::soft_clip(x * 0.05) - std::tanh(x * 0.05)));
        worst_sin =
            std::max(worst_sin, std::fabs(math::sin_cycles(x * 0.173) - std::sin(2.0 * M_PI * x * 0.173)));
    }
    // Grows by a factor, so that tiny and huge inputs are sampled alike. The error is relative for
    // large logarithms but absolute near x = 1, where the logarithm goes to 0 and a division by it
    // would blow up.
    for (double x = 1e-30; x < 1e30; x *= 1.37)
        worst_log = std::max(worst_log,
                             std::fabs(math::log(x) - std::log(x)) / std::max(1.0, std::fabs(std::log(x))));
    EXPECT_LT(worst_exp, 1e-15);
    EXPECT_LT(worst_log, 1e-15);
    EXPECT_LT(worst_tanh, 1e-15);
    // This bound and the next are far wider than the others: the sine and the soft clip only have
    // to come close to the library, not agree to the last digits.
    EXPECT_LT(worst_sin, 4e-7);
    EXPECT_LT(worst_clip, 1e-7);
    // At the two ends of a clip's range, silence and peak, the soft clip must be exact and not
    // just close.
    EXPECT_EQ(math::soft_clip(1.3), math::tanh(1.3));
    EXPECT_EQ(math::soft_clip(0.0), 0.0);
    // Far outside what a double can hold: exp overflows a little above 709. The results must
    // settle at 0 and infinity instead of wrapping to some ordinary number.
    EXPECT_EQ(math::exp(-1000.0), 0.0);
    EXPECT_TRUE(std::isinf(math::exp(1000.0)));
    EXPECT_TRUE(std::isnan(math::log(-1.0)));
}

// Not a check: leaves a few clips as WAV files for listening (see the output folder).
TEST(SfxListen, WritesSomeClipsAsWav) {
    for (const Clip& c : all_clips()) {
        const std::string_view name = sound_name(c.sound);
        if (name != "shot" && name != "explosion" && name != "headshot" && name != "wave" && name != "ui")
            continue;
        const std::string path = std::string(ORVEL_TEST_OUTPUT_DIR) + "/sfx_" + std::string(name) + ".wav";
        std::ofstream f(path, std::ios::binary);
        // Both helpers write the low byte first by shifting, as WAV requires, whatever the
        // machine's own byte order.
        auto u32 = [&](uint32_t v) {
            for (int i = 0; i < 4; ++i) f.put(char(v >> (8 * i)));
        };
        auto u16 = [&](uint16_t v) {
            f.put(char(v));
            f.put(char(v >> 8));
        };
        const uint32_t bytes = uint32_t(c.samples.size() * 2);
        f.write("RIFF", 4);
        // The size counts what follows this field: 4 bytes of "WAVE", 24 of the format chunk, 8 of
        // the data chunk's header, then the samples. For "shot" that is 36 + 61738 = 61774.
        u32(36 + bytes);
        // Two fields in one write, the file type and the first chunk's name; the name has four
        // characters, so the trailing space belongs to it.
        f.write("WAVEfmt ", 8);
        // The format chunk's 16 bytes follow in fixed order: PCM, one channel, samples per second,
        // bytes per second, bytes per frame, bits per sample. The rate in bytes is RATE * 2
        // because a mono frame is one 16-bit sample.
        u32(16);
        u16(1);
        u16(1);
        u32(RATE);
        u32(RATE * 2);
        u16(2);
        u16(16);
        f.write("data", 4);
        u32(bytes);
        for (int16_t s : c.samples) u16(uint16_t(s));
        // Also false when the file could not be opened, so a missing output folder fails the test.
        EXPECT_TRUE(f.good()) << path;
    }
}

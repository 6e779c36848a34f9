// The sound cache: round trip, and refusal of every file that is not an intact cache of this build.
#include "engine/core/log.h"
#include "engine/io/byte_pack.h"
#include "engine/io/file_io.h"
#include "engine/io/user_data.h"
#include "game/sfx/sfx_cache.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace orvel;

namespace {

// Synthesised on the first call and then shared by the tests in this program, since making the
// whole set again for each test would be wasted work. It is const because the tests share it.
const std::vector<synth::Clip>& clips() {
    static const std::vector<synth::Clip> c = synth::synthesize_all();
    return c;
}

// The intact encoding that the damaged cases start from. They edit copies, so one case cannot
// spoil the next.
const std::vector<uint8_t>& good_file() {
    static const std::vector<uint8_t> bytes = sound_cache::encode(clips());
    return bytes;
}

// Rewrites the trailing checksum, so that a test reaches the checks behind it.
void reseal(std::vector<uint8_t>& bytes) {
    // Covers the bytes before the last eight, which hold the sum itself. The loop adds 8 to i
    // instead of subtracting it from the size, which would wrap for a short buffer; the store
    // below still needs at least eight bytes.
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i + 8 < bytes.size(); ++i) {
        h ^= bytes[i];
        h *= 1099511628211ull;
    }
    engine::store_u64_le(bytes.data() + bytes.size() - 8, h);
}

// Order counts: the same clips in another sequence are not equal.
bool same_clips(const std::vector<synth::Clip>& a, const std::vector<synth::Clip>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].sound != b[i].sound || a[i].samples != b[i].samples) return false;
    return true;
}

// Offsets in the file: magic 0, version 4, digest 8, sound count 16, then the first sound: its name
// length 20, its name 24, its clip count 28, its first clip's sample count 32.
constexpr size_t VERSION_AT = 4;
constexpr size_t DIGEST_AT = 8;
constexpr size_t COUNT_AT = 16;
constexpr size_t FIRST_NAME_AT = 24;                    // "shot"
// The 4 is the length of "shot". This offset and the next hold only while the first sound's name
// has four bytes.
constexpr size_t FIRST_VARIANTS_AT = FIRST_NAME_AT + 4; // u32 clip count of "shot"
constexpr size_t FIRST_SAMPLES_AT = FIRST_VARIANTS_AT + 4;

struct TempUserDir {
    std::string path;
    TempUserDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "orvel_sfx_XXXXXX").string();
        // mkdtemp replaces the XXXXXX in the buffer it is given, so it needs the writable tmpl and
        // not a literal.
        path = mkdtemp(tmpl.data());
        engine::set_user_data_dir(path);
        engine::set_log_sink([](engine::LogLevel, std::string_view) {}); // the failed writes below warn
    }
    ~TempUserDir() {
        // Cleared here as well as in the test: an ASSERT that fails leaves the test early, and the
        // fault would otherwise stay on for the tests after it.
        engine::set_write_fault_for_tests(engine::WriteFault::None);
        engine::set_log_sink({});
        engine::set_user_data_dir("");
        // The error_code form reports failure without throwing a filesystem error, which must not
        // leave a destructor.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    void write(const std::vector<uint8_t>& bytes) const {
        ASSERT_TRUE(engine::write_user_file(
            sound_cache::CACHE_FILE,
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
    }
};

} // namespace

TEST(SfxCache, RoundTripKeepsEveryClipInOrder) {
    const auto& bytes = good_file();
    // Samples plus names, counts, header and checksum.
    EXPECT_GT(bytes.size(), 1432354u);
    // The lower bound is the samples alone, 716177 of two bytes each; this one leaves a kilobyte
    // for everything else.
    EXPECT_LT(bytes.size(), 1432354u + 1024u);
    std::vector<synth::Clip> back;
    ASSERT_TRUE(sound_cache::decode(bytes, back));
    EXPECT_TRUE(same_clips(back, clips()));
    EXPECT_EQ(engine::load_u32_le(bytes.data() + VERSION_AT), 4u);
}

TEST(SfxCache, DamagedOrForeignFilesAreRefused) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    const auto& good = good_file();
    // Without the seal the checksum no longer fits and is what must refuse the file. With it the
    // checksum is right again, so only the check for the edited field can refuse it.
    auto with = [&](const char* what, auto edit, bool seal) {
        std::vector<uint8_t> b = good;
        edit(b);
        if (seal) reseal(b);
        cases.push_back({what, std::move(b)});
    };
    cases.push_back({"empty", {}});
    // Shorter than the eight-byte checksum, so a reader that subtracts 8 from the size before
    // checking it would wrap.
    cases.push_back({"seven bytes", std::vector<uint8_t>(good.begin(), good.begin() + 7)});
    cases.push_back(
        {"truncated to half", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2)});
    cases.push_back({"last byte missing", std::vector<uint8_t>(good.begin(), good.end() - 1)});
    with(
        "a sample byte flipped", [](auto& b) { b[b.size() / 2] ^= 0x10; }, false);
    with(
        "the checksum flipped", [](auto& b) { b.back() ^= 0x01; }, false);
    with(
        "another magic", [](auto& b) { b[0] = 'X'; }, true);
    with(
        "version 3", [](auto& b) { engine::store_u32_le(b.data() + VERSION_AT, 3); }, true);
    with(
        "other recipes", [](auto& b) { b[DIGEST_AT] ^= 0x01; }, true);
    // The pinned clips cover 33 different sounds, so 32 is one too few while the data behind it
    // still holds them all.
    with(
        "one sound fewer", [](auto& b) { engine::store_u32_le(b.data() + COUNT_AT, 32); }, true);
    with(
        "a renamed sound", [](auto& b) { b[FIRST_NAME_AT] = 'S'; }, true);
    // Four bytes before the name lies its length. Added to the offset 24 in 32 bits, this value
    // would wrap to 23 and look like a position inside the file.
    with(
        "a huge name length",
        [](auto& b) { engine::store_u32_le(b.data() + FIRST_NAME_AT - 4, 0xffffffffu); }, true);
    with(
        "two variants of shot", [](auto& b) { engine::store_u32_le(b.data() + FIRST_VARIANTS_AT, 2); }, true);
    // Twice this count is 4294967294 bytes, far beyond the end of the file, so it has to be
    // refused before samples are read or room is made for them.
    with(
        "a huge sample count",
        [](auto& b) { engine::store_u32_le(b.data() + FIRST_SAMPLES_AT, 0x7fffffffu); }, true);
    // One less than the 30869 samples of "shot". The count is plausible in itself, but the data
    // behind it would then be read two bytes too early.
    with(
        "a shorter clip", [](auto& b) { engine::store_u32_le(b.data() + FIRST_SAMPLES_AT, 30868); }, true);
    // Inserted before the checksum and sealed, so the sounds themselves are intact and only the
    // leftover bytes give the file away.
    with(
        "trailing bytes", [](auto& b) { b.insert(b.end() - 8, 2, uint8_t(0)); }, true);
    // A fixed pattern (7, 138, 13, ...) instead of random bytes, so a failure can be repeated. It
    // has the size of a good file, so the size alone cannot refuse it.
    std::vector<uint8_t> garbage(good.size());
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 131 + 7);
    cases.push_back({"garbage", garbage});

    for (const Case& c : cases) {
        // Starts with a recognisable clip, so that a decoder which clears or half fills the result
        // before it fails is caught.
        std::vector<synth::Clip> out = {{Sound::Ui, {1, 2, 3}}};
        EXPECT_FALSE(sound_cache::decode(c.bytes, out)) << c.what;
        ASSERT_EQ(out.size(), 1u) << c.what; // untouched on failure
        EXPECT_EQ(out[0].samples, (std::vector<int16_t>{1, 2, 3})) << c.what;
    }
}

TEST(SfxCache, SaveAndLoadInTheUserFolder) {
    TempUserDir dir;
    std::vector<synth::Clip> out;
    EXPECT_FALSE(sound_cache::load(out)); // no file yet

    ASSERT_TRUE(sound_cache::save(clips()));
    ASSERT_TRUE(sound_cache::load(out));
    EXPECT_TRUE(same_clips(out, clips()));

    // A failed write leaves the old file as it was.
    engine::set_write_fault_for_tests(engine::WriteFault::Rename);
    // Different from the stored set on purpose: had the failed save replaced the file, the load
    // below would return one clip and the comparison would fail.
    std::vector<synth::Clip> one = {clips().front()};
    EXPECT_FALSE(sound_cache::save(one));
    engine::set_write_fault_for_tests(engine::WriteFault::None);
    // Emptied so that the comparison below cannot pass on what the earlier load left behind.
    out.clear();
    ASSERT_TRUE(sound_cache::load(out));
    EXPECT_TRUE(same_clips(out, clips()));

    // Files far larger than any cache are not even read.
    std::vector<uint8_t> huge(sound_cache::MAX_FILE_BYTES + 1, 0);
    // One byte over the limit, written past sound_cache::save, which takes clips and not raw
    // bytes.
    dir.write(huge);
    EXPECT_FALSE(sound_cache::load(out));
}

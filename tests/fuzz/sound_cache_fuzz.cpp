// The sound cache: a file that is refused leaves the caller's clips untouched; a file that is
// taken holds exactly this build's clips, so writing them again gives the very same bytes. Every
// input is also tried with a checksum that holds, so the fields behind the checksum are reached.
#include "engine/io/user_data.h"
#include "game/sfx/sfx_cache.h"
#include "tests/fuzz/fuzz_check.h"

#include <vector>

namespace {

uint64_t fnv1a64(std::span<const uint8_t> bytes) {
    uint64_t h = 14695981039346656037ull;
    for (uint8_t b : bytes) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return h;
}

const std::vector<orvel::synth::Clip>& sentinel() {
    static const std::vector<orvel::synth::Clip> clips = {{orvel::Sound(0), {1, -2, 3}}};
    return clips;
}

bool same(const std::vector<orvel::synth::Clip>& a, const std::vector<orvel::synth::Clip>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].sound != b[i].sound || a[i].samples != b[i].samples) return false;
    return true;
}

void check_decode(std::span<const uint8_t> bytes) {
    std::vector<orvel::synth::Clip> out = sentinel();
    if (!orvel::sound_cache::decode(bytes, out)) {
        FUZZ_CHECK(same(out, sentinel()));
        return;
    }
    FUZZ_CHECK(out.size() == orvel::synth::CLIP_COUNT);
    const std::vector<uint8_t> written = orvel::sound_cache::encode(out);
    FUZZ_CHECK(written.size() == bytes.size() && std::equal(written.begin(), written.end(), bytes.begin()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_logs();
    engine::set_user_data_dir(fuzz::scratch_dir());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    check_decode(bytes);

    std::vector<uint8_t> fixed(bytes.begin(), bytes.end());
    const uint64_t sum = fnv1a64(bytes);
    for (int i = 0; i < 8; ++i) fixed.push_back(uint8_t(sum >> (8 * i)));
    check_decode(fixed);

    // Read from the user data folder, the file gives what its bytes give.
    fuzz::put_file(std::string(orvel::sound_cache::CACHE_FILE), fixed);
    std::vector<orvel::synth::Clip> loaded = sentinel();
    std::vector<orvel::synth::Clip> decoded = sentinel();
    const bool from_file = orvel::sound_cache::load(loaded);
    const bool from_bytes = orvel::sound_cache::decode(fixed, decoded);
    FUZZ_CHECK(from_file == (from_bytes && fixed.size() <= orvel::sound_cache::MAX_FILE_BYTES));
    if (from_file)
        FUZZ_CHECK(same(loaded, decoded));
    else
        FUZZ_CHECK(same(loaded, sentinel()));
    return 0;
}

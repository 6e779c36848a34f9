// The settings file. The sectioned reader: what it keeps is written back as text that reads
// again to the same contents, with valid names only. Game's load: every setting ends inside its
// range and choices whatever the file says, and what Game then saves loads back to the very same
// settings and bindings.
#include "engine/io/config_file.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/game/core/fake_platform.h"

#include <string>

namespace {

void check_config_round_trip(std::string_view text) {
    engine::ConfigFile first;
    const engine::ConfigFile::ParseReport report = first.parse(text);
    FUZZ_CHECK((report.dropped_lines == 0) == (report.first_dropped_line == 0));
    for (const std::string& section : first.sections()) {
        FUZZ_CHECK(engine::ConfigFile::is_valid_name(section));
        for (const std::string& key : first.keys(section)) FUZZ_CHECK(engine::ConfigFile::is_valid_name(key));
    }
    const std::string written = first.to_text();
    engine::ConfigFile second;
    const engine::ConfigFile::ParseReport again = second.parse(written);
    FUZZ_CHECK(again.dropped_lines == 0);
    FUZZ_CHECK(second.to_text() == written);
    FUZZ_CHECK(second.sections() == first.sections());
    for (const std::string& section : first.sections())
        FUZZ_CHECK(second.keys(section) == first.keys(section));
}

// Equal as stored: NaN is never a setting's value, so plain equality serves.
void check_same_settings(const orvel::Game& a, const orvel::Game& b) {
    for (const orvel::SettingInfo& s : orvel::Game::saved())
        FUZZ_CHECK(a.get_setting(s.name) == b.get_setting(s.name));
    FUZZ_CHECK(a.bindings == b.bindings);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silence_logs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = fuzz::as_text({data, size});
    check_config_round_trip(text);

    FakeDevice device;
    device.dir = fuzz::scratch_dir();
    fuzz::put_file("settings.cfg", text);
    auto game = make_game(device);
    game->load_settings();
    for (const orvel::SettingInfo& s : orvel::Game::saved()) {
        const engine::Variant v = game->get_setting(s.name);
        FUZZ_CHECK(v == v); // no NaN
        // Inside its range and choices: setting it again neither clamps nor refuses it.
        FUZZ_CHECK(game->set_setting(s.name, v));
        FUZZ_CHECK(game->get_setting(s.name) == v);
    }
    game->save_settings();
    auto reloaded = make_game(device);
    reloaded->load_settings();
    check_same_settings(*game, *reloaded);
    return 0;
}
